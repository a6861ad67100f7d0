#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/**
    Asks a Windows console to act on the escape sequences written to it
    (virtual terminal processing) for as long as the object lives. Consoles of
    Windows 10 and later take the mode; older ones refuse it; and Wine's takes
    any mode but writes the sequences as text. Where the console does not act
    on them, what is written to it must do without.

    Where it turned the mode on, the destructor gives the console back the mode
    it had; where the console took the mode to no effect, it has it back at once.

    Built and deleted on one thread; the console handle is not owned and must
    stay open while the object lives.
*/
class VirtualTerminalMode
{
public:
    /** GetConsoleMode and SetConsoleMode on a console handle (a HANDLE), and a
        look at whether the console acts on a sequence. */
    struct ConsoleCalls
    {
        std::function<bool (void* console, uint32_t& mode)> getMode;
        std::function<bool (void* console, uint32_t mode)> setMode;
        std::function<bool()> actsOnSequences;
    };

    /** Windows' own calls. The look writes a sequence that moves the cursor to
        a screen buffer of the process's console that is never shown. */
    static ConsoleCalls systemCalls();

    /** calls: the test seam. */
    explicit VirtualTerminalMode (void* console, ConsoleCalls calls = systemCalls());
    ~VirtualTerminalMode();

    enum class State
    {
        notAConsole,    // a file or a pipe, which has no mode: left as it is
        wasOn,          // the console had the mode already, and acts on sequences
        turnedOn,       // the console took the mode, and acts on sequences
        refused,        // the console did not take the mode
        takenAsText     // it took the mode, and writes sequences as text all the same
    };

    State getState() const noexcept            { return state; }

    /** Whether escape sequences may be written: not to a console that does
        not act on them. */
    bool allowsEscapes() const noexcept        { return state != State::refused && state != State::takenAsText; }

    /** ENABLE_VIRTUAL_TERMINAL_PROCESSING. */
    static constexpr uint32_t processingFlag = 0x0004;

private:
    void* const console;
    const ConsoleCalls calls;
    uint32_t modeBefore = 0;
    State state = State::notAConsole;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VirtualTerminalMode)
};
