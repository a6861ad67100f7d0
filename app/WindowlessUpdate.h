#pragma once

#include "app/UnattendedPolicy.h"
#include "ui/CommandLineOptions.h"
#include "ui/TerminalProgress.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

class BasicSysexProtocolClass;
class FirmwareBaseClass;
class MidiDeviceLayer;
class WindowlessTransport;

/**
    An update with no window (--no-window, or --autoupdate where no display can
    be opened): the same image checks, engine, pauses, device paths and bounds
    as the window's, its progress on standard error (TerminalProgress), and an
    exit status for every outcome (UnattendedPolicy).

    It refuses to start, having sent nothing, on an option it does not know (5),
    a --file that is not a readable image, no output to open, an --output text
    that names none or several, or an output another program holds (3). With
    --wait it first waits that long for the output to appear (a pedal plugged
    in after the start); a stop request ends the wait (2). Then
    the transfer ends completed (0), failed (1) or stopped by a request from
    the terminal (2): the message being written still goes whole.

    Message thread. It owns the transport, the image and the engine, and
    deletes the engine first.
*/
class WindowlessUpdate : private juce::ChangeListener,
                         private juce::Timer
{
public:
    /** print: takes every text the update has to say (standard error in the
        program); onTerminal: whether a progress line is redrawn in place.
        deviceLayer: not owned, nullptr for MidiDeviceLayer::getCurrent().
        print and the layer are the update's test seams. */
    WindowlessUpdate (const CommandLineOptions& options, std::function<void (const juce::String&)> print,
                      bool onTerminal, MidiDeviceLayer* deviceLayer = nullptr);
    ~WindowlessUpdate() override;

    /** Checks the command line, loads the image, opens the output and starts
        the transfer. When one of these fails, the update has ended already. */
    void start();

    bool hasEnded() const noexcept      { return ended; }
    int getExitStatus() const noexcept  { return exitStatus; }

    /** Called on the message thread once the update has ended (from start()
        when it could not begin). */
    std::function<void()> onEnded;

    /** A request to stop, as Ctrl-C makes one: the transfer ends after the
        message being written, as stopped. Further requests change nothing. */
    void requestStop();

    /** The program without a window: JUCE's message loop runs until the update
        has ended; the result is its exit status. The entry point's thread. */
    static int run (const CommandLineOptions& options);

    static const char* const stoppedText;
    static const char* const programName;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    void beginTransfer (int outputNumber);
    bool openOutput (int number);
    /** The progress line; withStatus adds the engine's status text when it
        says more than that the update runs. */
    void showProgress (bool withStatus = true);
    void end (int status, const juce::String& text);

    const CommandLineOptions options;
    const UnattendedPolicy policy;
    const std::function<void (const juce::String&)> print;
    MidiDeviceLayer& layer;                             // not owned
    TerminalProgress progress;

    std::unique_ptr<WindowlessTransport> transport;
    std::unique_ptr<FirmwareBaseClass> image;
    std::unique_ptr<BasicSysexProtocolClass> protocol;  // uses the two above: deleted first

    uint64_t totalMessages = 0;
    double startedAt = 0.0;                             // ms, on the high-resolution clock
    double waitUntil = 0.0;                             // the same clock: the end of --wait
    int stopRequestsSeen;                               // StopRequests::count() when last read
    bool ended = false;
    int exitStatus = UnattendedPolicy::noTransfer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowlessUpdate)
};
