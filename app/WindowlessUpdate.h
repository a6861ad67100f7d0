#pragma once

#include "app/UnattendedPolicy.h"
#include "app/UnitLog.h"
#include "ui/CommandLineOptions.h"
#include "ui/OutputChoice.h"
#include "ui/ProgressSteps.h"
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

    It refuses to start, having sent nothing, on an option it does not know or
    an option's value that is missing or wrong (5), a --file that is not a
    readable image, no output to open, an --output text that names none or
    several, no output named where not exactly one is a device's own port, or
    an output another program holds (3). It never guesses an output. With
    --wait it first waits that long for the output to appear and to open (a
    pedal plugged in after the start, whose device may refuse this user for a
    moment); with nothing named, only a device's own port that appears after
    the start is taken. Then the transfer ends completed (0), failed (1) or
    stopped by a request from the terminal (2): the message being written
    still goes whole, and every message sent reaches the device before the
    run ends; a second request ends that wait at once. A request during the
    wait or the start stops the run too (2), with nothing sent. A device that
    goes, or refuses data, during a stop fails the transfer (1).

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

    /** What the update is to whoever runs it: a single update, or one pedal
        of a bench's (RepeatedUpdate), which keeps the log and says what it
        waits for itself. */
    struct Role
    {
        int pedal = 0;                  ///< the pedal's number on a bench, from 1; 0 for a single update
        bool waitsWithoutEnd = false;   ///< waits for its output for as long as it takes
        bool keepsItsLog = true;        ///< opens --log and appends its own record
        bool saysItWaits = true;        ///< says that it waits for its output

        /** Pedal `number` of a bench: it waits without end unless --wait bounds it. */
        static Role pedalOfBench (int number, const CommandLineOptions& options) noexcept;
    };

    /** Before start(); a single update's unless set. */
    void setRole (const Role& r) noexcept    { role = r; }

    /** Once it has begun a transfer: the output it used, as the list showed
        it; nullptr when none opened. */
    const OutputChoice::Listed* getOutputUsed() const noexcept   { return outputOpened ? &outputUsed : nullptr; }

    bool hasEnded() const noexcept      { return ended; }
    int getExitStatus() const noexcept  { return exitStatus; }

    /** Once ended: whether a request to stop ended it (the transfer stopped,
        or the wait or the start before it), rather than its own end or a
        failure; such a run ends with transferInterrupted. */
    bool wasStopped() const noexcept    { return stopped; }

    /** Called on the message thread once the update has ended (from start()
        when it could not begin). */
    std::function<void()> onEnded;

    /** Once ended: the outcome as the JSON lines' "end" tells it (JsonLines),
        which is also the record a bench's log keeps of the update. A record
        that --log cannot append makes the exit status 5. */
    const juce::var& getRecord() const noexcept     { return record; }

    /** With --json: takes each JSON line (JsonLines' "waiting_for_output",
        "start", "progress" at every 10 % and change of status, and one "end"),
        without its line break; standard output in the program. Set before start(). */
    std::function<void (const juce::String&)> onJsonLine;

    /** A request to stop, as Ctrl-C makes one: the transfer ends after the
        message being written, as stopped, once the device has taken what was
        sent. A second request ends that wait at once (the last message may
        then be cut); further ones change nothing. */
    void requestStop();

    /** The program's update without a window: WindowlessRun::toEnd with a
        single update. The entry point's thread. */
    static int run (const CommandLineOptions& options);

    static const char* const stoppedText;

    /** The line after stoppedText: the messages sent of the total, and whether
        the pedal took every one of them whole (drained) or the last may be cut. */
    static juce::String stoppedCount (uint64_t sent, uint64_t total, bool pedalTookThem);


private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    /** Chooses the output and opens it; true when the update has begun or has
        ended, false when it may still begin (whyNotYet says why not now).
        mayWait: nothing that a wait may mend ends the update. */
    bool beginWhenReady (bool mayWait);
    void beginTransfer (const OutputChoice::Result& choice);
    /** One of JsonLines' lines, to onJsonLine where it is set. */
    void writeJson (const juce::var& line);
    /** JsonLines::image of the image loaded, or its source alone before then. */
    juce::var imageJson() const;
    bool stopRequested() const noexcept;
    /** The progress line; withStatus adds the engine's status text when it
        says more than that the update runs. */
    void showProgress (bool withStatus = true);
    void end (int status, const juce::String& text);
    /** end() for a run that a request to stop ended. */
    void endStopped (const juce::String& text);

    const CommandLineOptions options;
    OutputChoice::Request outputRequest;                // with --wait and nothing named: what was there before
    const UnattendedPolicy policy;
    const std::function<void (const juce::String&)> print;
    MidiDeviceLayer& layer;                             // not owned
    TerminalProgress progress;
    ProgressSteps jsonSteps;                            // which states get a JSON line

    std::unique_ptr<WindowlessTransport> transport;
    std::unique_ptr<FirmwareBaseClass> image;
    std::unique_ptr<BasicSysexProtocolClass> protocol;  // uses the two above: deleted first

    uint64_t totalMessages = 0;
    double runStartedAt = 0.0;                          // ms, on the high-resolution clock: start()
    double waitUntil = 0.0;                             // the same clock: the end of --wait
    juce::String whyNotYet;                             // while waiting: why the output did not open
    juce::var chosenOutput;                             // JsonLines::output of the output opened; void before
    OutputChoice::Listed outputUsed;                    // getOutputUsed()'s, once outputOpened
    bool outputOpened = false;
    juce::var record;                                   // getRecord()
    UnitLog log;                                        // --log's, for a single update
    int stopRequestsSeen;                               // StopRequests::count() when last read
    int stopsAsked = 0;                                 // requestStop calls during the transfer
    Role role;                                          // setRole's
    bool ended = false;
    bool stopped = false;                               // wasStopped()
    int exitStatus = ExitStatus::noTransfer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowlessUpdate)
};
