#include "devices/Utf8Text.h"

#include <vector>

juce::String Utf8Text::decode (const char* bytes)
{
    constexpr juce::juce_wchar replacement = 0xfffd;
    std::vector<juce::juce_wchar> decoded;

    if (bytes == nullptr)
        return {};

    const auto* b = reinterpret_cast<const unsigned char*> (bytes);

    while (*b != 0)
    {
        const unsigned char lead = *b;

        if (lead < 0x80)
        {
            decoded.push_back ((juce::juce_wchar) lead);
            ++b;
            continue;
        }

        // How many continuation bytes the lead byte asks for, and the range of
        // the first one (which rules out overlong forms, surrogates and code
        // points above U+10FFFF).
        int needed = 0;
        unsigned char low = 0x80, high = 0xbf;
        juce::juce_wchar c = 0;

        if (lead >= 0xc2 && lead <= 0xdf)       { needed = 1; c = (juce::juce_wchar) (lead & 0x1f); }
        else if (lead >= 0xe0 && lead <= 0xef)  { needed = 2; c = (juce::juce_wchar) (lead & 0x0f); low = lead == 0xe0 ? 0xa0 : 0x80; high = lead == 0xed ? 0x9f : 0xbf; }
        else if (lead >= 0xf0 && lead <= 0xf4)  { needed = 3; c = (juce::juce_wchar) (lead & 0x07); low = lead == 0xf0 ? 0x90 : 0x80; high = lead == 0xf4 ? 0x8f : 0xbf; }

        ++b;
        bool complete = needed > 0;

        for (int i = 0; i < needed; ++i)
        {
            // A byte out of range ends the stretch before it (the zero at the
            // end included): it is read again as a start of its own.
            if (*b < low || *b > high)
            {
                complete = false;
                break;
            }

            c = (juce::juce_wchar) ((c << 6) | (*b & 0x3f));
            ++b;
            low = 0x80;
            high = 0xbf;
        }

        decoded.push_back (complete ? c : replacement);
    }

    decoded.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (decoded.data()));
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

    return decode (bytes.c_str());
}
