#include "transfer/BasicSysexProtocolClass.h"

#include "firmware/FirmwareBaseClass.h"
#include "firmware/FirmwareImageCheck.h"
#include "transfer/InterfaceBaseClass.h"

#include <algorithm>

// Failure texts are short enough for the status line to show them whole.
const char* const BasicSysexProtocolClass::uploadingText = "Uploading firmware";
const char* const BasicSysexProtocolClass::waitingText = "Waiting for the pedal to take data";
const char* const BasicSysexProtocolClass::completedText = "Update completed";
const char* const BasicSysexProtocolClass::noOutputText =
    "Update failed: the MIDI output was closed. Select it, retry.";
const char* const BasicSysexProtocolClass::outputGoneText =
    "Update failed: the MIDI output went away. Reconnect, retry.";
const char* const BasicSysexProtocolClass::lostText =
    "Update failed: data was lost; the pedal could not keep up.";
const char* const BasicSysexProtocolClass::stalledText =
    "Update failed: the pedal stopped accepting data. Retry.";

namespace
{
    // After an exit request the pause in progress still runs out, but for no
    // longer than this. However long the message was, the worker then returns
    // well within the 2000 ms that the destructor waits before JUCE would end
    // it by force (which aborts the process).
    constexpr auto longestPauseAfterExitRequest = std::chrono::milliseconds (1000);

    // How long the worker waits before it offers a refused message again.
    constexpr auto retryInterval = std::chrono::milliseconds (5);
}

/** Wakes the worker's sleep when the thread is asked to exit. JUCE calls it on
    the thread that makes the request. */
class BasicSysexProtocolClass::ExitWake : public juce::Thread::Listener
{
public:
    explicit ExitWake (UploadTiming::Wake& w) : wakeToSignal (w) {}
    void exitSignalSent() override { wakeToSignal.signal(); }

private:
    UploadTiming::Wake& wakeToSignal;   // not owned; a sibling member of the protocol

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExitWake)
};

BasicSysexProtocolClass::BasicSysexProtocolClass (InterfaceBaseClass* transportToUse, FirmwareBaseClass* image,
                                                  UploadTiming* timingToUse)
    : ProtocolBaseClass (transportToUse, image),
      timing (timingToUse != nullptr ? *timingToUse : UploadTiming::standard()),
      exitWake (std::make_unique<ExitWake> (wake))
{
    addListener (exitWake.get());
}

BasicSysexProtocolClass::~BasicSysexProtocolClass()
{
    // The worker must be gone before the transport, the image or this object's
    // fields can go.
    stopThread (2000);
    removeListener (exitWake.get());
}

double BasicSysexProtocolClass::getFraction() const
{
    const juce::ScopedLock sl (fractionLock);
    return fraction;
}

void BasicSysexProtocolClass::stopAfterMessage()
{
    stopAsked.store (true);
    wake.signal();
}

bool BasicSysexProtocolClass::isWaitingForReceiver() const
{
    return waitingForReceiver.load();
}

bool BasicSysexProtocolClass::endedWithMessagesPending() const
{
    return stopUndrained.load();
}

uint64_t BasicSysexProtocolClass::getMessagesSent() const
{
    const juce::ScopedLock sl (fractionLock);
    return messagesSent;
}

BasicSysexProtocolClass::Link BasicSysexProtocolClass::getLink() const
{
    const juce::ScopedLock sl (fractionLock);
    auto now = link;

    if (! transferTimed && transferStart != UploadTiming::Clock::time_point())
        now.elapsedSeconds = std::chrono::duration<double> (timing.now() - transferStart).count();

    return now;
}

void BasicSysexProtocolClass::noteIdle (UploadTiming::Clock::duration idle, bool waitShown)
{
    const auto seconds = std::chrono::duration<double> (idle).count();
    const juce::ScopedLock sl (fractionLock);

    if (waitShown)
        ++link.pedalPauses;

    if (seconds > link.longestIdleSeconds)
    {
        link.longestIdleSeconds = seconds;
        link.longestIdleAtMessage = messagesSent + 1;
    }
}

void BasicSysexProtocolClass::Upload()
{
    {
        const juce::ScopedLock sl (fractionLock);

        if (isTransferRunning())
            return;

        fraction = 0.0;
        messagesSent = 0;
        link = {};
        transferStart = {};
        transferTimed = false;
        stopAsked.store (false);
        stopUndrained.store (false);
        waitingForReceiver.store (false);
        failedOn.store (txSent);
    }

    ProtocolBaseClass::Upload();
}

const char* BasicSysexProtocolClass::failureText (int txResult, bool onTerminal) noexcept
{
    switch (txResult)
    {
        case txGone:
            return onTerminal ? "Update failed: the MIDI output went away. Plug the pedal in again, then run the update again."
                              : outputGoneText;
        case txBusy:
        case txStalled:
            return onTerminal ? "Update failed: the pedal stopped accepting data. Run the update again."
                              : stalledText;
        case txLost:
            return onTerminal ? "Update failed: data was lost; the pedal could not keep up. Run the update again."
                              : lostText;
        default:
            return onTerminal ? "Update failed: the MIDI output was closed. Run the update again."
                              : noOutputText;
    }
}

void BasicSysexProtocolClass::failOn (int txResult)
{
    failedOn.store (txResult == txSent ? (int) txNoOutput : txResult);
    fail (failureText (txResult, false));
}

juce::String BasicSysexProtocolClass::getFailureTextForTerminal() const
{
    const auto result = failedOn.load();
    return result == txSent ? juce::String() : juce::String (failureText (result, true));
}

void BasicSysexProtocolClass::fail (const juce::String& reason)
{
    setProgressText (reason);
    endLinkTiming();
    finishTransfer (Outcome::failed);
}

void BasicSysexProtocolClass::endLinkTiming()
{
    const juce::ScopedLock sl (fractionLock);

    if (transferStart != UploadTiming::Clock::time_point())
        link.elapsedSeconds = std::chrono::duration<double> (timing.now() - transferStart).count();

    transferTimed = true;
}

int BasicSysexProtocolClass::sendWhenAccepted (const uint8_t* message, unsigned long length)
{
    // The bound is on a receiver that takes nothing, not on one that is slow:
    // it counts from the last data the receiver took, or from the first offer.
    auto lastProgress = timing.now();
    bool waitingShown = false, refused = false, waitedLong = false;

    const auto showWaiting = [this, &waitingShown, &waitedLong] (bool waiting)
    {
        if (waiting != waitingShown)
        {
            waitingForReceiver.store (waiting);
            setProgressText (waiting ? waitingText : uploadingText);
        }

        waitingShown = waiting;
        waitedLong = waitedLong || waiting;
    };

    // A time the receiver took nothing, as it ends: by taking data, or not.
    const auto idleEnds = [this, &refused, &lastProgress, &waitedLong] (UploadTiming::Clock::time_point at)
    {
        if (refused)
            noteIdle (at - lastProgress, waitedLong);

        refused = false;
        waitedLong = false;
    };

    for (;;)
    {
        messageStart = timing.now();
        const int result = interface->Tx (message, length);

        if (result != txBusy && result != txTaking)
        {
            idleEnds (timing.now());
            showWaiting (false);
            return result;
        }

        // A full receiver: offer the same message again shortly, unless it has
        // taken nothing for too long or the thread is asked to exit.
        const auto now = timing.now();

        if (result == txTaking)
        {
            idleEnds (now);
            lastProgress = now;
        }
        else
        {
            refused = true;
        }

        const auto idle = now - lastProgress;

        // Nothing of this message was taken yet: a stop asked for ends here.
        if (threadShouldExit() || stopAsked.load() || idle >= timing.stallLimit())
        {
            idleEnds (now);
            showWaiting (false);
            return txBusy;
        }

        // The bar keeps its percentage; the status says why nothing moves.
        showWaiting (idle >= timing.waitNoticeAfter());
        timing.sleepUntil (now + retryInterval, wake);
    }
}

void BasicSysexProtocolClass::pauseAfterSend (unsigned long length)
{
    const auto deadline = messageStart + timing.pauseAfter (length, firmware->getFullSpeed() != 0);
    auto until = deadline;
    bool exitSeen = false;

    for (;;)
    {
        const auto now = timing.now();

        if (now >= until)
            return;

        if (! exitSeen && threadShouldExit())
        {
            exitSeen = true;
            until = std::min (deadline, now + longestPauseAfterExitRequest);
            continue;
        }

        // Ends at the deadline, or early once for an exit request.
        timing.sleepUntil (until, wake);
    }
}

void BasicSysexProtocolClass::run()
{
    UploadTiming::prepareWorkerThread();

    const uint64_t total = firmware->getSize();
    const uint8_t* const first = firmware->getCodePtr();

    // Nothing of a broken image may reach the device: check it whole first.
    const auto check = FirmwareImageCheck::check (first, total);

    if (! check.isValid())
    {
        fail ("Update failed: " + check.describe() + ". Nothing was sent.");
        return;
    }

    const uint8_t* const end = first + total;
    cursor = first;

    setProgressText (uploadingText);

    {
        const juce::ScopedLock sl (fractionLock);
        transferStart = timing.now();
    }

    const double totalBytes = static_cast<double> (total);
    uint64_t sent = 0;
    bool completed = false;

    while (! threadShouldExit() && ! stopAsked.load())
    {
        // The check guarantees a 0xF0 here and a 0xF7 before the end; the scan
        // stays inside the image all the same.
        const uint8_t* const messageBegin = cursor;
        const auto length = static_cast<unsigned long> (
            FirmwareImageCheck::scanMessage (cursor, static_cast<uint64_t> (end - cursor)).length);
        cursor += length;

        const int result = sendWhenAccepted (messageBegin, length);

        if (result != txSent)
        {
            // The send gave up because the thread is asked to exit, or, with
            // nothing of the message taken, because the stop was asked for:
            // stopped. A device that went, or refused data, while a stop was
            // asked for is the failure it is.
            if (threadShouldExit() || (stopAsked.load() && result == txBusy))
                break;

            failOn (result);
            return;
        }

        // The pause runs from just before the accepted send, so a slow Tx counts toward it.
        pauseAfterSend (length);

        sent += length;

        // Complete only once the last byte has left the computer: an output
        // that buffers may still hold the end of the image.
        if (sent == total)
        {
            const int drained = interface->Flush();

            if (drained != txSent)
            {
                if (threadShouldExit())
                    break;

                failOn (drained);
                return;
            }
        }
        const double quotient = static_cast<double> (sent) / totalBytes;

        setProgress (quotient);

        {
            const juce::ScopedLock sl (fractionLock);
            fraction = quotient;
            ++messagesSent;
            link.pauseFloorMs += (uint64_t) std::chrono::duration_cast<std::chrono::milliseconds> (
                                     timing.pauseAfter (length, firmware->getFullSpeed() != 0)).count();
        }

        if (quotient == 1.0)
        {
            completed = true;
            break;
        }
    }

    // A request to stop that came once the last message had gone (during its
    // pause, say) stops nothing: every byte reached the output.
    if (! completed)
    {
        // What went before the stop reaches the device whole: the output may
        // still hold it, and closing the output would drop it. An exit request
        // (now, or during the drain) leaves it to the output's close.
        const bool exiting = threadShouldExit();
        const int drained = sent == 0 || exiting ? (int) txSent : interface->Flush();

        // The device went, or dropped what it had taken, as it was stopped:
        // that is no stop but the failure it is. One that only took too long
        // leaves the last message in doubt, which the stop says.
        if ((drained == txGone || drained == txLost || drained == txNoOutput) && ! threadShouldExit())
        {
            failOn (drained);
            return;
        }

        stopUndrained.store (sent > 0 && (exiting || drained != txSent));
        endLinkTiming();
        finishTransfer (Outcome::stopped);
        return;
    }

    setProgressText (completedText);
    cursor = firmware->getCodePtr();
    endLinkTiming();
    finishTransfer (Outcome::completed);
}
