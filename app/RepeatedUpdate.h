#pragma once

#include "app/UnitLog.h"
#include "ui/CommandLineOptions.h"
#include "ui/ExitStatus.h"

#include <juce_events/juce_events.h>

#include <array>
#include <functional>
#include <memory>

class MidiDeviceLayer;
class WindowlessUpdate;

/**
    A repair bench's run (--repeat N, without a window): pedal after pedal on
    the output that --output names. For each pedal it waits for a matching
    output, updates it (a WindowlessUpdate), then waits until that output is
    gone (the pedal restarts or is unplugged) before it looks for the next,
    so that a pedal left plugged in is not updated twice. N pedals, or with 0
    as many as come until a stop.

    A stop during a pedal's update stops that update as a stop does (what left
    reaches the pedal whole), then ends the run; a stop while waiting ends it
    at once. With --log, each pedal's record (WindowlessUpdate::getRecord) is
    appended to the log as it ends, whatever its outcome; a log that cannot be
    opened ends the run before anything is sent (5), and a record that cannot
    be appended ends it after that pedal, with 5.

    The exit status is 0 when every pedal's update completed, else that of the
    first that did not; a run stopped while waiting before its N pedals ends
    with 2, or with 3 when no pedal was updated at all. The last line counts
    each outcome.

    Message thread. It owns the update in progress and the log.
*/
class RepeatedUpdate : private juce::Timer
{
public:
    /** print, onTerminal and deviceLayer: as WindowlessUpdate's (its test seams). */
    RepeatedUpdate (const CommandLineOptions& options, std::function<void (const juce::String&)> print,
                    bool onTerminal, MidiDeviceLayer* deviceLayer = nullptr);
    ~RepeatedUpdate() override;

    void start();

    bool hasEnded() const noexcept      { return ended; }

    /** Once ended: whether a request to stop ended the run, the pedal being
        updated then (if any) stopped rather than failed. */
    bool wasStopped() const noexcept    { return stopped; }
    int getExitStatus() const noexcept  { return exitStatus; }
    int getPedalsUpdated() const noexcept { return pedalsDone; }

    /** Called on the message thread once the run has ended. */
    std::function<void()> onEnded;

    /** With --json: every JSON line of every pedal's update. Set before start(). */
    std::function<void (const juce::String&)> onJsonLine;

    /** The run's last line: how many pedals, and how many of each outcome. */
    static juce::String countsLine (const std::array<int, ExitStatus::count>& perExitStatus);

    /** The program's bench: WindowlessRun::toEnd with this run. The entry
        point's thread. */
    static int run (const CommandLineOptions& options);

private:
    void startPedal();
    void pedalEnded();
    void timerCallback() override;
    /** Ends the run after the pedals done so far; stoppedWaiting: by a stop
        while no pedal was being updated (sayStopped: one nobody has told of). */
    void endAfterPedals (bool stoppedWaiting, bool sayStopped);
    void end (int status, const juce::String& text);
    bool stopRequested() const noexcept;

    const CommandLineOptions options;
    const std::function<void (const juce::String&)> print;
    const bool onTerminal;
    MidiDeviceLayer& layer;                         // not owned

    UnitLog log;
    std::unique_ptr<WindowlessUpdate> update;       // the pedal's update in progress, or the last one
    juce::String goneIdentifier;                    // while waiting for the pedal updated last to go
    std::array<int, ExitStatus::count> outcomes {}; // pedals per exit status
    int pedalsDone = 0;
    int firstNotCompleted = 0;                      // its exit status; 0 while every pedal completed
    int stopRequestsSeen;
    bool pedalEndPending = false;                   // the update has ended; let go of it at the next tick
    bool ended = false;
    bool stopped = false;               // wasStopped()
    int exitStatus = ExitStatus::noTransfer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepeatedUpdate)
};
