// The image file loader on arbitrary file contents, sizes and names.
//
// Input layout: one flag byte, then
//   - when flag bit 0 is set, a size: two bytes m and one byte e; the file is
//     cut or extended (sparse, with zeros) to m bytes, or, for e of 0xF0 and
//     above, to m << (e - 0xE4) bytes, which reaches far past the loader's
//     limit (such files are kept rare: each costs a message box);
//   - when flag bit 1 is set, a name: one length byte n, then n bytes, mapped
//     to printable ASCII without '/';
//   - the file's contents: all the rest.
// The loader must then give exactly one of: an empty file (no bytes, no box),
// the file's bytes whole (no box), or, past its limit, no bytes and the "too
// large" box; the product is the name without its extension.
//
// The loader answers a refused file with a modal message box, so this target
// needs a display (Xvfb); the default look here dismisses each box as soon as
// it is shown.

#include "FuzzSupport.h"

#include "firmware/FirmwareFormFileClass.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    /** The default look, except for alert boxes: each is noted, made bare (its
        title alone: laying out the message text is most of a box's cost), and
        dismissed the moment it is shown, before its modal loop would wait for a
        click. Message thread only. */
    class AnsweringLookAndFeel : public juce::LookAndFeel_V4,
                                 private juce::ComponentListener
    {
    public:
        juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                              const juce::String& button1, const juce::String& button2,
                                              const juce::String& button3, juce::MessageBoxIconType icon,
                                              int numButtons, juce::Component* associated) override
        {
            juce::ignoreUnused (message, button1, button2, button3, numButtons);
            titles.add (title);
            auto* box = new juce::AlertWindow (title, {}, icon, associated);
            box->addComponentListener (this);
            return box;
        }

        juce::StringArray titles;   // of every box made since the last clear

    private:
        // Called from inside enterModalState, once the box is modal.
        void componentVisibilityChanged (juce::Component& c) override
        {
            if (c.isVisible())
                c.exitModalState (0);
        }

        void componentBeingDeleted (juce::Component& c) override
        {
            c.removeComponentListener (this);
        }
    };

    AnsweringLookAndFeel* boxes = nullptr;     // the default look; lives until the process ends

    juce::File workDir;

    struct Input
    {
        bool hasSize = false;
        uint64_t size = 0;
        std::string name = "image.syx";
        const uint8_t* contents = nullptr;
        size_t contentsSize = 0;
    };

    bool decode (const uint8_t* data, size_t size, Input& in)
    {
        if (size == 0)
            return false;

        const uint8_t flags = data[0];
        size_t pos = 1;

        if ((flags & 1) != 0)
        {
            if (size - pos < 3)
                return false;

            const uint64_t m = static_cast<uint64_t> (data[pos]) | (static_cast<uint64_t> (data[pos + 1]) << 8);
            in.hasSize = true;
            const uint8_t e = data[pos + 2];
            in.size = e >= 0xF0 ? m << (e - 0xE4) : m;
            pos += 3;
        }

        if ((flags & 2) != 0)
        {
            if (size - pos < 1)
                return false;

            const size_t n = std::min<size_t> (data[pos], size - pos - 1);
            std::string name;

            for (size_t i = 0; i < n; ++i)
            {
                const auto c = static_cast<char> (0x20 + data[pos + 1 + i] % 0x5F);    // ' ' to '~'
                name.push_back (c == '/' ? '_' : c);
            }

            pos += 1 + n;

            // Names the file system or juce::File treat specially are not file
            // names (juce::File takes one that starts with '~' for a path from
            // the home folder).
            if (! name.empty() && name != "." && name != ".." && name.back() != ' ' && name.front() != ' '
                && name.front() != '~')
                in.name = name;
        }

        in.contents = data + pos;
        in.contentsSize = size - pos;
        return true;
    }

    /** The name without its extension: cut before the last dot, unless that dot comes first. */
    juce::String productFor (const std::string& name)
    {
        const auto dot = name.rfind ('.');
        return juce::String (dot == std::string::npos || dot == 0 ? name : name.substr (0, dot));
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialiseJuce();
    boxes = new AnsweringLookAndFeel();
    juce::LookAndFeel::setDefaultLookAndFeel (boxes);

    workDir = juce::File::createTempFile ("fuzz-images");
    workDir.createDirectory();
    std::atexit ([] { workDir.deleteRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Input in;

    if (! decode (data, size, in))
        return 0;

    const auto file = workDir.getChildFile (juce::String (in.name));
    const auto path = file.getFullPathName();

    {
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        FUZZ_CHECK (fd >= 0);

        size_t written = 0;

        while (written < in.contentsSize)
        {
            const auto n = ::write (fd, in.contents + written, in.contentsSize - written);
            FUZZ_CHECK (n > 0);
            written += static_cast<size_t> (n);
        }

        const bool sized = ! in.hasSize || ::ftruncate (fd, static_cast<off_t> (in.size)) == 0;
        ::close (fd);

        if (! sized)    // beyond what this file system holds: not an input for the loader
        {
            file.deleteFile();
            return 0;
        }
    }

    const uint64_t fileSize = in.hasSize ? in.size : in.contentsSize;

    {
        boxes->titles.clear();
        FirmwareFormFileClass image (path);

        if (fileSize == 0)
        {
            FUZZ_CHECK (image.getOutcome() == FirmwareFormFileClass::Outcome::empty);
            FUZZ_CHECK (image.getCodePtr() == nullptr && image.getSize() == 0);
            FUZZ_CHECK (image.getProduct() == productFor (in.name));
            FUZZ_CHECK (boxes->titles.isEmpty());
        }
        else if (fileSize <= static_cast<uint64_t> (FirmwareFormFileClass::maxFileSize))
        {
            FUZZ_CHECK (image.getOutcome() == FirmwareFormFileClass::Outcome::loaded);
            FUZZ_CHECK (image.getCodePtr() != nullptr && image.getSize() == fileSize);
            FUZZ_CHECK (image.getProduct() == productFor (in.name));
            FUZZ_CHECK (image.getVersion().isEmpty() && image.getRevision() == 0 && image.getFullSpeed() == 0);
            FUZZ_CHECK (boxes->titles.isEmpty());

            // The contents as written, then the zeros of an extension.
            const auto kept = static_cast<size_t> (std::min<uint64_t> (fileSize, in.contentsSize));
            FUZZ_CHECK (std::memcmp (image.getCodePtr(), in.contents, kept) == 0);

            static const std::vector<uint8_t> zeros (1 << 16, 0);

            for (uint64_t i = kept; i < fileSize; i += zeros.size())
            {
                const auto n = static_cast<size_t> (std::min<uint64_t> (zeros.size(), fileSize - i));
                FUZZ_CHECK (std::memcmp (image.getCodePtr() + i, zeros.data(), n) == 0);
            }
        }
        else
        {
            FUZZ_CHECK (image.getOutcome() == FirmwareFormFileClass::Outcome::tooLarge);
            FUZZ_CHECK (image.getCodePtr() == nullptr && image.getSize() == 0);
            FUZZ_CHECK (image.getProduct().isEmpty());
            FUZZ_CHECK (boxes->titles == juce::StringArray ("File " + path + " is too large"));
        }
    }

    file.deleteFile();
    FuzzSupport::flushMessages();
    return 0;
}
