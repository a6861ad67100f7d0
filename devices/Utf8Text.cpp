/*
 * Decodes possibly broken UTF-8 in one strict loop, which both fromBytes forms and
 * fromByteCharacters end in. JUCE is handed finished UTF-32 code points, so it never parses the
 * raw bytes itself.
 */
#include "devices/Utf8Text.h"

#include <cstring>

std::u32string Utf8Text::decode (const char* bytes, size_t size)
{
    std::u32string text;
    const auto* s = reinterpret_cast<const uint8_t*> (bytes);
    const auto* end = s + (bytes != nullptr ? size : 0);

    while (s < end && *s != 0)
    {
        const uint8_t lead = *s++;

        if (lead < 0x80)
        {
            text += (char32_t) lead;
            continue;
        }

        int extra = 0;
        uint32_t c = 0;
        uint8_t low = 0x80, high = 0xbf;   // the second byte's range

        // The narrowed second byte shuts out overlong forms (after e0 and f0), surrogates (after
        // ed) and values above U+10FFFF (after f4). Leads 80 to c1 and f5 to ff leave extra at 0.
        if (lead >= 0xc2 && lead <= 0xdf)      { extra = 1; c = lead & 0x1fu; }
        else if (lead >= 0xe0 && lead <= 0xef) { extra = 2; c = lead & 0x0fu; low = lead == 0xe0 ? 0xa0 : 0x80;
                                                 high = lead == 0xed ? 0x9f : 0xbf; }
        else if (lead >= 0xf0 && lead <= 0xf4) { extra = 3; c = lead & 0x07u; low = lead == 0xf0 ? 0x90 : 0x80;
                                                 high = lead == 0xf4 ? 0x8f : 0xbf; }

        bool whole = extra > 0;

        for (int i = 0; i < extra; ++i)
        {
            // The byte that does not fit stays unread and is tried as a lead next: e2 41 gives
            // U+FFFD, then A.
            if (s == end || *s < (i == 0 ? low : 0x80) || *s > (i == 0 ? high : 0xbf))
            {
                whole = false;
                break;
            }

            // For e2 82 ac, c goes 0x2, 0x82, 0x20ac.
            c = (c << 6) | (*s++ & 0x3fu);
        }

        text += whole ? (char32_t) c : U'\xfffd';
    }

    return text;
}

juce::String Utf8Text::fromBytes (const char* bytes, size_t size)
{
    const auto text = decode (bytes, size);
    // decode stops at a zero byte, so the terminator is the only zero JUCE meets.
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (text.c_str())));
}

juce::String Utf8Text::fromBytes (const char* nulTerminated)
{
    return nulTerminated != nullptr ? fromBytes (nulTerminated, std::strlen (nulTerminated)) : juce::String();
}

juce::String Utf8Text::fromByteCharacters (const juce::String& text)
{
    std::string bytes;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c > 0xff)
            return text;

        bytes.push_back ((char) (unsigned char) c);
    }

    return fromBytes (bytes.data(), bytes.size());
}
