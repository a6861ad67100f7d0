#include "ui/windows/VirtualTerminalMode.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace
{
    /** A console as the calls see it: its mode, and what it does with a new one. */
    struct FakeConsole
    {
        bool isConsole;
        uint32_t mode;
        bool acceptsFlag;       // SetConsoleMode answers yes to the mode with the flag
        bool keepsFlag;         // and the mode read back has it
        bool acts;              // a sequence written moves the cursor as it says
        std::vector<uint32_t> modesSet;

        VirtualTerminalMode::ConsoleCalls calls()
        {
            return {
                [this] (void*, uint32_t& read) { read = mode; return isConsole; },
                [this] (void*, uint32_t wanted)
                {
                    modesSet.push_back (wanted);
                    const bool withFlag = (wanted & VirtualTerminalMode::processingFlag) != 0;

                    if (withFlag && ! acceptsFlag)
                        return false;

                    mode = withFlag && ! keepsFlag ? wanted & ~VirtualTerminalMode::processingFlag : wanted;
                    return true;
                },
                [this] { return acts; }
            };
        }
    };

    HANDLE openConsoleOutput()
    {
        return ::CreateFileW (L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    }

    bool underWine()
    {
        return ::GetProcAddress (::GetModuleHandleW (L"ntdll.dll"), "wine_get_version") != nullptr;
    }
}

// What the console is asked, whether escape sequences may then be written,
// and the mode it has once the object is gone: its own again.
TEST (VirtualTerminalMode, EscapesOnlyWhereTheConsoleActsOnThem)
{
    using S = VirtualTerminalMode::State;
    constexpr uint32_t plain = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    constexpr uint32_t vt = plain | VirtualTerminalMode::processingFlag;

    const struct { const char* console; FakeConsole fake; S state; bool escapes; std::vector<uint32_t> modesSet; } table[] = {
        { "a file or a pipe",                { false, 0,     true,  true,  true,  {} }, S::notAConsole, true,  {} },
        { "Windows 10, the mode on already", { true,  vt,    true,  true,  true,  {} }, S::wasOn,       true,  {} },
        { "Windows 10",                      { true,  plain, true,  true,  true,  {} }, S::turnedOn,    true,  { vt, plain } },
        { "before Windows 10",               { true,  plain, false, false, false, {} }, S::refused,     false, { vt } },
        { "one that says yes, keeps no",     { true,  plain, true,  false, true,  {} }, S::refused,     false, { vt } },
        { "Wine",                            { true,  plain, true,  true,  false, {} }, S::takenAsText, false, { vt, plain } },
        { "Wine, the mode on already",       { true,  vt,    true,  true,  false, {} }, S::takenAsText, false, {} },
    };

    for (auto& row : table)
    {
        SCOPED_TRACE (row.console);
        auto fake = row.fake;

        {
            const VirtualTerminalMode mode (nullptr, fake.calls());
            EXPECT_EQ (mode.getState(), row.state);
            EXPECT_EQ (mode.allowsEscapes(), row.escapes);
        }

        EXPECT_EQ (fake.modesSet, row.modesSet);
        EXPECT_EQ (fake.mode, row.fake.mode);
    }
}

// Windows' own calls on a real console. Wine's takes the mode, and any other,
// but writes sequences as text: the line does without them there. Under ctest
// Wine gives the test no console of use (its streams are pipes), so it makes
// one of its own: a console window, on the display that ctest runs under.
TEST (VirtualTerminalMode, ARealConsoleIsAskedAndTriedWithASequence)
{
    DWORD before = 0;
    auto console = openConsoleOutput();
    const bool ownConsole = console == INVALID_HANDLE_VALUE || ! ::GetConsoleMode (console, &before);

    if (ownConsole)
    {
        if (console != INVALID_HANDLE_VALUE)
            ::CloseHandle (console);

        ::FreeConsole();
        ASSERT_TRUE (::AllocConsole()) << ::GetLastError();
        console = openConsoleOutput();
        ASSERT_NE (console, INVALID_HANDLE_VALUE) << ::GetLastError();
        ASSERT_TRUE (::GetConsoleMode (console, &before)) << ::GetLastError();
    }

    const DWORD plain = before & ~(DWORD) VirtualTerminalMode::processingFlag;
    ASSERT_TRUE (::SetConsoleMode (console, plain));

    {
        const VirtualTerminalMode mode (console);
        EXPECT_EQ (mode.getState(), underWine() ? VirtualTerminalMode::State::takenAsText
                                                : VirtualTerminalMode::State::turnedOn);

        DWORD now = 0;
        EXPECT_TRUE (::GetConsoleMode (console, &now));
        EXPECT_EQ (now, mode.allowsEscapes() ? plain | VirtualTerminalMode::processingFlag : plain);
    }

    DWORD after = 0;
    EXPECT_TRUE (::GetConsoleMode (console, &after));
    EXPECT_EQ (after, plain);

    ::SetConsoleMode (console, before);
    ::CloseHandle (console);

    if (ownConsole)
        ::FreeConsole();
}
