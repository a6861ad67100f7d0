#include "app/RepeatedUpdate.h"

#include "app/StopRequests.h"
#include "app/UnattendedPolicy.h"
#include "app/WindowlessRun.h"
#include "app/WindowlessUpdate.h"
#include "devices/MidiDeviceLayer.h"
#include "ui/CommandLineTool.h"
#include "ui/JsonLines.h"

namespace
{
    // How often the run looks whether the pedal updated last has gone.
    constexpr int tickMs = 100;
}

// The stop count is read here, so stops counted before construction do not end this run.
RepeatedUpdate::RepeatedUpdate (const CommandLineOptions& commandLine, std::function<void (const juce::String&)> printer,
                                bool terminal, MidiDeviceLayer* deviceLayer)
    : options (commandLine),
      print (std::move (printer)),
      onTerminal (terminal),
      layer (deviceLayer != nullptr ? *deviceLayer : MidiDeviceLayer::getCurrent()),
      stopRequestsSeen (StopRequests::count())
{
}

RepeatedUpdate::~RepeatedUpdate()
{
    // The timer goes first, so that no tick comes while the update is being released.
    stopTimer();
    update.reset();
}

bool RepeatedUpdate::stopRequested() const noexcept
{
    return StopRequests::count() != stopRequestsSeen;
}

juce::String RepeatedUpdate::countsLine (const std::array<int, ExitStatus::count>& perExitStatus)
{
    int total = 0;
    juce::StringArray parts;

    for (size_t status = 0; status < perExitStatus.size(); ++status)
    {
        total += perExitStatus[status];

        if (perExitStatus[status] > 0)
            parts.add (juce::String (perExitStatus[status]) + " "
                       + juce::String (ExitStatus::outcomeName ((int) status)).replaceCharacter ('_', ' '));
    }

    if (total == 0)
        return "No pedal was updated.";

    return juce::String (total) + (total == 1 ? " pedal: " : " pedals: ") + parts.joinIntoString (", ") + ".";
}

void RepeatedUpdate::start()
{
    // The single update's own checks (unknown options, values) come first.
    auto problem = CommandLineTool::problemOf (options);

    if (problem.isEmpty() && options.outputText.isEmpty())
        problem = "--repeat needs --output TEXT, the output that each pedal shows up as";

    if (problem.isNotEmpty())
    {
        end (ExitStatus::cannotStart, CommandLineTool::refusal (problem, true));
        return;
    }

    if (options.logPath.isNotEmpty())
    {
        const auto why = log.openNamed (options.logPath);

        if (why.isNotEmpty())
        {
            end (ExitStatus::cannotStart, CommandLineTool::refusal (why, false));
            return;
        }
    }

    startPedal();
}

void RepeatedUpdate::startPedal()
{
    const int number = pedalsDone + 1;

    print ("Pedal " + juce::String (number)
           + (options.repeatCount > 0 ? " of " + juce::String (options.repeatCount) : juce::String())
           + ": waiting for a MIDI output that matches \"" + options.outputText + "\" (Ctrl-C ends).\n");

    update = std::make_unique<WindowlessUpdate> (options, print, onTerminal, &layer);
    update->setRole (WindowlessUpdate::Role::pedalOfBench (number, options));
    update->onJsonLine = onJsonLine;
    // Told from inside the update's own end: the update is let go at the
    // next turn of the message loop, not in its own call.
    update->onEnded = [this] { pedalEndPending = true; startTimer (1); };
    update->start();
}

void RepeatedUpdate::pedalEnded()
{
    const int status = update->getExitStatus();
    const auto record = update->getRecord();
    const auto* used = update->getOutputUsed();
    const bool noOutput = used == nullptr;
    const auto usedIdentifier = noOutput ? juce::String() : used->device.identifier;
    const auto usedName = noOutput ? juce::String() : used->listedName;
    update.reset();     // its output closed

    // A stop ends the run, unless the pedal's update failed meanwhile:
    // that failure is what the run reports.
    stopped = stopRequested() && status != ExitStatus::transferFailed;

    // A stop while waiting for the pedal ends the run: no pedal was there.
    if (noOutput && stopRequested())
    {
        endAfterPedals (true, false);   // (the update has said so)
        return;
    }

    ++pedalsDone;
    ++outcomes[(size_t) juce::jlimit (0, (int) outcomes.size() - 1, status)];

    if (firstNotCompleted == ExitStatus::completedOrInteractive)
        firstNotCompleted = status;

    if (log.isOpen())
    {
        juce::String why;

        // A bench that cannot keep its records stops before the next pedal,
        // and says so with its status.
        if (! log.append (JsonLines::line (record), why))
        {
            end (ExitStatus::cannotStart,
                 log.notKeptText ("pedal " + juce::String (pedalsDone), why) + " " + countsLine (outcomes));
            return;
        }
    }

    // A stop, the last pedal, or a pedal that never came (its --wait ran
    // out, or the text named several outputs) ends the run.
    if (stopRequested() || (options.repeatCount > 0 && pedalsDone >= options.repeatCount) || noOutput)
    {
        endAfterPedals (false, false);
        return;
    }

    goneIdentifier = usedIdentifier;
    print ("Waiting for the pedal on \"" + usedName
           + "\" to go (unplugged, or restarting) before the next one (Ctrl-C ends).\n");
    startTimer (tickMs);
}

void RepeatedUpdate::timerCallback()
{
    if (pedalEndPending)
    {
        pedalEndPending = false;
        stopTimer();
        pedalEnded();
        return;
    }

    if (stopRequested())
    {
        stopped = true;
        endAfterPedals (true, true);
        return;
    }

    for (const auto& device : layer.getOutputs())
        if (device.identifier == goneIdentifier)
            return;

    stopTimer();
    goneIdentifier.clear();
    startPedal();
}

void RepeatedUpdate::endAfterPedals (bool stoppedWaiting, bool sayStopped)
{
    // Every pedal completed: 0, unless the run was stopped short of the
    // pedals it was asked for (2), or before any (3).
    int status = firstNotCompleted;

    const bool allCompleted = status == ExitStatus::completedOrInteractive;

    if (allCompleted && pedalsDone == 0)
        status = ExitStatus::noTransfer;
    else if (allCompleted && stoppedWaiting && options.repeatCount > 0 && pedalsDone < options.repeatCount)
        status = ExitStatus::transferInterrupted;

    end (status, (sayStopped ? "Stopped while waiting for the pedal to go. " : "") + countsLine (outcomes));
}

void RepeatedUpdate::end (int status, const juce::String& text)
{
    if (ended)
        return;

    ended = true;
    exitStatus = status;
    stopTimer();
    print (text + "\n");

    if (onJsonLine)
    {
        onJsonLine (JsonLines::line (JsonLines::summary (juce::Time::getCurrentTime(), status, pedalsDone, outcomes, text)));
    }

    if (onEnded)
        onEnded();
}

int RepeatedUpdate::run (const CommandLineOptions& options)
{
    return WindowlessRun::toEnd<RepeatedUpdate> (options);
}
