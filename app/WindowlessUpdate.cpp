#include "app/WindowlessUpdate.h"

#include <cmath>
#include <limits>

#include "app/StopRequests.h"
#include "app/WindowlessRun.h"
#include "firmware/FirmwareFormFileClass.h"
#include "firmware/FirmwareImageCheck.h"
#include "firmware/TamselDelayFirmwareClass.h"
#include "devices/VisibleText.h"
#include "transfer/BasicSysexProtocolClass.h"
#include "transfer/WindowlessTransport.h"
#include "ui/CommandLineTool.h"
#include "ui/ConsoleStreams.h"
#include "ui/ImageReport.h"
#include "ui/JsonLines.h"
#include "ui/LinkSummary.h"

const char* const WindowlessUpdate::stoppedText =
    "Update stopped before its end: the pedal did not get the whole firmware. Run the update again.";

juce::String WindowlessUpdate::stoppedCount (uint64_t sent, uint64_t total, bool pedalTookThem)
{
    const auto counted = juce::String ((juce::int64) sent) + " of " + juce::String ((juce::int64) total) + " messages";

    return pedalTookThem ? "The pedal took " + counted + ", each whole."
                         : "Stopped again before the pedal had taken what was sent (" + counted
                             + "): the last message may be cut.";
}

namespace
{
    // How often the update looks for a request to stop and redraws the time left.
    constexpr int tickMs = 100;

    const char* const stoppedBeforeText = "Stopped before the update began. Nothing was sent.";
}

WindowlessUpdate::WindowlessUpdate (const CommandLineOptions& commandLine, std::function<void (const juce::String&)> printer,
                                    bool onTerminal, MidiDeviceLayer* deviceLayer)
    : options (commandLine),
      outputRequest (OutputChoice::Request::from (commandLine, true)),
      policy (true, true),
      print (std::move (printer)),
      layer (deviceLayer != nullptr ? *deviceLayer : MidiDeviceLayer::getCurrent()),
      progress (onTerminal, print),
      stopRequestsSeen (StopRequests::count())
{
}

WindowlessUpdate::~WindowlessUpdate()
{
    stopTimer();

    if (protocol != nullptr)
        protocol->removeChangeListener (this);

    ProtocolBaseClass::tearDown (protocol, transport, image);
}

bool WindowlessUpdate::stopRequested() const noexcept
{
    return StopRequests::count() != stopRequestsSeen;
}

void WindowlessUpdate::start()
{
    if (const auto problem = CommandLineTool::problemOf (options); problem.isNotEmpty())
    {
        end (ExitStatus::cannotStart, CommandLineTool::refusal (problem, true));
        return;
    }

    // A single update keeps its own record (one of several: the repeated
    // update keeps theirs). A log that cannot be written: nothing is sent.
    if (options.logPath.isNotEmpty() && role.keepsItsLog)
    {
        const auto why = log.openNamed (options.logPath);

        if (why.isNotEmpty())
        {
            end (ExitStatus::cannotStart, CommandLineTool::refusal (why, false));
            return;
        }
    }

    if (options.fileNamed)
    {
        juce::String problem;
        image = CommandLineTool::loadNamedImage (options, problem);

        if (image == nullptr)
        {
            end (ExitStatus::noTransfer, problem + "\nNothing was sent.");
            return;
        }
    }
    else
    {
        image = TamselDelayFirmwareClass::forUpdate (true);
    }

    totalMessages = FirmwareImageCheck::check (image->getCodePtr(), image->getSize()).messageCount;
    runStartedAt = juce::Time::getMillisecondCounterHiRes();
    transport = std::make_unique<WindowlessTransport> (&layer);

    // The pedal may be plugged in after the start: its output is looked for
    // at every tick until the wait is over.
    const bool waitsWithoutEnd = role.waitsWithoutEnd;
    waitUntil = waitsWithoutEnd ? std::numeric_limits<double>::max()
                                : juce::Time::getMillisecondCounterHiRes() + options.waitSeconds * 1000.0;

    const bool mayWait = waitsWithoutEnd || options.waitSeconds > 0;

    // Nothing named: what is plugged in already (a keyboard, an audio
    // interface) is not the pedal that the wait is for.
    if (mayWait && outputRequest.namesNothing())
        outputRequest.notePresent (OutputChoice::readOutputs (layer));

    if (beginWhenReady (mayWait))
        return;

    // (One pedal of several: the bench has said what it waits for.)
    if (role.saysItWaits)
        print ("Waiting up to " + juce::String (options.waitSeconds) + " s for the "
               + (outputRequest.newDeviceOnly ? "pedal to be plugged in (only a device plugged in from now on is taken)"
                                              : "MIDI output to appear")
               + ".\n");

    writeJson (JsonLines::waitingForOutput (juce::Time::getCurrentTime(), options.waitSeconds, role.pedal));
    startTimer (tickMs);
}

bool WindowlessUpdate::beginWhenReady (bool mayWait)
{
    // A stop during the start (the file read, the output opened): nothing is sent.
    if (stopRequested())
    {
        endStopped (stoppedBeforeText);
        return true;
    }

    const auto outputs = OutputChoice::readOutputs (layer);
    outputRequest.forgetGone (outputs);
    const auto choice = OutputChoice::choose (outputRequest, outputs, outputs.isEmpty() ? layer.whyNoMidi() : juce::String());

    if (choice.found == OutputChoice::Found::one)
    {
        // By the identifier of the output chosen: a device that came or went
        // since the list was read shifts nothing.
        transport->selectOutput (choice.output);

        if (transport->IsConnected())
        {
            beginTransfer (choice);
            return true;
        }

        // Refused: on a desktop a device just plugged in refuses its user for
        // a moment, until its nodes are given to the user; a wait looks again.
        whyNotYet = InterfaceBaseClass::refusalText (transport->getLastRefusal(), choice.output.name, true)
                    + "\nNothing was sent.";
    }
    else
    {
        whyNotYet = choice.whyNot;
    }

    if (mayWait && choice.found != OutputChoice::Found::several)
        return false;

    end (ExitStatus::noTransfer, whyNotYet);
    return true;
}

void WindowlessUpdate::writeJson (const juce::var& line)
{
    if (onJsonLine)
        onJsonLine (JsonLines::line (line));
}

void WindowlessUpdate::beginTransfer (const OutputChoice::Result& choice)
{
    // The last moment to stop with nothing sent.
    if (stopRequested())
    {
        transport->selectOutput ({});
        endStopped (stoppedBeforeText);
        return;
    }

    protocol = std::make_unique<BasicSysexProtocolClass> (transport.get(), image.get());
    protocol->addChangeListener (this);

    // Which output, where it is plugged in, and, where nothing named it, why this one.
    print ((role.pedal > 0 ? "Pedal " + juce::String (role.pedal) + ": updating" : juce::String ("Updating"))
           + " the pedal on the MIDI output \"" + VisibleText::of (transport->getChosenOutput().name) + "\""
           + (choice.listed.usbPort.isNotEmpty() ? " (USB port " + choice.listed.usbPort + ")" : juce::String())
           + (choice.whyThisOne.isNotEmpty() ? ", " + choice.whyThisOne : juce::String()) + ".\n");

    chosenOutput = JsonLines::output (choice.listed, choice.number);
    outputUsed = choice.listed;
    outputOpened = true;
    writeJson (JsonLines::start (juce::Time::getCurrentTime(), chosenOutput, imageJson(), role.pedal));

    protocol->Upload();

    // No thread to send with: nothing was sent.
    if (protocol->workerFailedToStart())
    {
        end (ExitStatus::noTransfer, juce::String (ProtocolBaseClass::noWorkerText) + " Nothing was sent.");
        return;
    }

    startTimer (tickMs);
}

juce::var WindowlessUpdate::imageJson() const
{
    const auto source = JsonLines::imageSource (options);
    return image != nullptr ? JsonLines::image (ImageReport::of (*image), source) : JsonLines::unreadImage (source);
}

void WindowlessUpdate::requestStop()
{
    if (protocol == nullptr || ! protocol->isTransferRunning())
        return;

    // The first request lets the message being written go whole, and waits
    // for the pedal to take what was sent; the second ends that wait.
    if (++stopsAsked == 1)
        protocol->stopAfterMessage();
    else if (stopsAsked == 2)
        protocol->signalThreadShouldExit();
}

void WindowlessUpdate::showProgress (bool withStatus)
{
    // While it runs, the status says more than that the update runs only when
    // the pedal is waited for.
    const bool waiting = withStatus && protocol->isWaitingForReceiver();
    const auto fraction = protocol->getFraction();
    const auto sent = protocol->getMessagesSent();
    // The engine's own clock of the transfer, as the end's record has it.
    const auto elapsed = protocol->getLink().elapsedSeconds;

    progress.show (fraction, sent, totalMessages, elapsed,
                   waiting ? juce::String (BasicSysexProtocolClass::waitingText) : juce::String());

    if (onJsonLine && jsonSteps.isNewStep (fraction, waiting ? "waiting_for_pedal" : "sending"))
        writeJson (JsonLines::progress (juce::Time::getCurrentTime(), fraction, sent, totalMessages, elapsed, waiting,
                                        role.pedal));
}

void WindowlessUpdate::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (ended || protocol == nullptr)
        return;

    const auto outcome = protocol->getOutcome();

    if (outcome == ProtocolBaseClass::Outcome::running)
    {
        showProgress();
        return;
    }

    // The bar as it stood at the end, full only when every message went;
    // the outcome follows on its own line.
    showProgress (false);

    // A failure on the output in a terminal's words; any other end as the status says it.
    const auto onTerminal = protocol->getFailureTextForTerminal();
    const auto text = onTerminal.isNotEmpty() ? onTerminal : protocol->getProgressText();

    // After a stop, how much of the image the pedal took, which a log's
    // progress lines (one at every 10 %) do not say.
    if (outcome == ProtocolBaseClass::Outcome::stopped)
    {
        endStopped (juce::String (stoppedText) + "\n"
                    + stoppedCount (protocol->getMessagesSent(), totalMessages, ! protocol->endedWithMessagesPending()));
        return;
    }

    end (policy.exitStatusAfter (outcome), text);
}

void WindowlessUpdate::timerCallback()
{
    if (protocol == nullptr)
    {
        // Waiting for the output: a stop request ends the wait, with nothing
        // sent; at its end the output gets a last look.
        if (stopRequested())
            endStopped ("Stopped while waiting for the MIDI output. Nothing was sent.");
        else if (beginWhenReady (juce::Time::getMillisecondCounterHiRes() < waitUntil))
            stopTimer();

        return;
    }

    for (const int requests = StopRequests::count(); stopRequestsSeen != requests;)
    {
        ++stopRequestsSeen;
        requestStop();
    }

    if (protocol != nullptr && protocol->isTransferRunning())
        showProgress();
}

void WindowlessUpdate::endStopped (const juce::String& text)
{
    stopped = true;
    end (ExitStatus::transferInterrupted, text);
}

void WindowlessUpdate::end (int status, const juce::String& text)
{
    if (ended)
        return;

    ended = true;
    exitStatus = status;
    stopTimer();

    // The text may hold a name or a path, which a terminal must not obey.
    if (protocol != nullptr)
        progress.finish (VisibleText::ofLines (text));
    else
        print (VisibleText::ofLines (text) + "\n");

    // What the link was like, after the outcome, where a transfer began.
    const auto sent = protocol != nullptr ? protocol->getMessagesSent() : 0;
    const auto link = protocol != nullptr ? protocol->getLink() : BasicSysexProtocolClass::Link();

    if (protocol != nullptr)
        print (LinkSummary::describe (link, sent, totalMessages) + "\n");

    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto when = juce::Time::getCurrentTime();
    JsonLines::End facts;
    facts.outcome = status;
    facts.exitStatus = status;
    facts.output = chosenOutput;
    facts.image = imageJson();
    facts.sent = sent;
    facts.total = totalMessages;
    facts.link = link;
    facts.runSeconds = runStartedAt > 0 ? (now - runStartedAt) / 1000.0 : 0.0;
    facts.message = text;
    facts.pedal = role.pedal;
    record = JsonLines::end (when, facts);

    // A record that cannot be kept ends the run with 5, whatever the pedal
    // took: the bench cannot vouch for this pedal. The JSON line says so too.
    juce::String why;

    if (log.isOpen() && ! log.append (JsonLines::line (record), why))
    {
        const auto notKept = log.notKeptText ("the update", why);
        print (VisibleText::ofLines (notKept) + "\n");
        exitStatus = ExitStatus::cannotStart;
        facts.exitStatus = exitStatus;
        facts.message = text + "\n" + notKept;
        record = JsonLines::end (when, facts);
    }

    if (onJsonLine)
        onJsonLine (JsonLines::line (record));

    if (onEnded)
        onEnded();
}

WindowlessUpdate::Role WindowlessUpdate::Role::pedalOfBench (int number, const CommandLineOptions& options) noexcept
{
    Role r;
    r.pedal = number;
    r.waitsWithoutEnd = options.waitSeconds == 0;
    r.keepsItsLog = false;
    r.saysItWaits = false;
    return r;
}

int WindowlessUpdate::run (const CommandLineOptions& options)
{
    return WindowlessRun::toEnd<WindowlessUpdate> (options);
}
