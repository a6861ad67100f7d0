#pragma once

#include "firmware/FirmwareFormFileClass.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

/**
    Files that exist but can never become an image, each with what the loader
    makes of it: its outcome, and the end of its message box's title, which
    reads "File " + the path + titleEnd.
*/
struct UnreadableFile
{
    const char* name;
    std::function<juce::File (const TempFolder&)> make;
    FirmwareFormFileClass::Outcome outcome;
    const char* titleEnd;
    const char* skipWhy;        // non-null: the case cannot be made on this machine

    static std::vector<UnreadableFile> all()
    {
        using Outcome = FirmwareFormFileClass::Outcome;
        const char* const cannotRead = " could not be read";
        const char* const tooLarge = " is too large";

        const auto sparseCases = std::vector<UnreadableFile> {
            { "sparse, 3 GiB",      [] (const TempFolder& t) { return t.sparse ("huge.syx", int64_t (3) << 30); },
                                    Outcome::tooLarge, tooLarge, nullptr },
            { "sparse, one byte over the limit",
                                    [] (const TempFolder& t) { return t.sparse ("over.syx", FirmwareFormFileClass::maxFileSize + 1); },
                                    Outcome::tooLarge, tooLarge, nullptr },
        };

       #if JUCE_WINDOWS
        // Names that Windows keeps for devices, in any folder and with any extension.
        std::vector<UnreadableFile> cases {
            { "NUL with an extension",  [] (const TempFolder& t) { return t.child ("nul.syx"); },
                                        Outcome::notAFile, cannotRead, nullptr },
            { "a serial port's name",   [] (const TempFolder& t) { return t.child ("COM1.syx"); },
                                        Outcome::notAFile, cannotRead, nullptr },
        };
       #else
        // A file of sysfs: a regular file whose size (a page) is more than a read yields.
        const juce::File shortReading ("/sys/kernel/mm/transparent_hugepage/enabled");

        std::vector<UnreadableFile> cases {
            { "a named pipe",       [] (const TempFolder& t)
                                    {
                                        auto f = t.child ("pipe.syx");
                                        EXPECT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0);
                                        return f;
                                    },
                                    Outcome::notAFile, cannotRead, nullptr },
            { "/dev/zero",          [] (const TempFolder&) { return juce::File ("/dev/zero"); },
                                    Outcome::notAFile, cannotRead, nullptr },
            { "/dev/null",          [] (const TempFolder&) { return juce::File ("/dev/null"); },
                                    Outcome::notAFile, cannotRead, nullptr },
            { "no read permission", [] (const TempFolder& t)
                                    {
                                        auto f = t.write ("locked.syx", { 0xF0, 0x01, 0xF7 });
                                        EXPECT_EQ (::chmod (f.getFullPathName().toRawUTF8(), 0), 0);
                                        return f;
                                    },
                                    Outcome::unreadable, cannotRead,
                                    ::geteuid() == 0 ? "root reads files whatever their permissions" : nullptr },
            { "reads shorter than its size", [shortReading] (const TempFolder&) { return shortReading; },
                                    Outcome::unreadable, cannotRead,
                                    shortReading.existsAsFile() ? nullptr : "no sysfs here" },
        };
       #endif

        cases.insert (cases.end(), sparseCases.begin(), sparseCases.end());
        return cases;
    }
};
