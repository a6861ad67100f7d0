#include "transfer/BasicSysexProtocolClass.h"

#include "firmware/FirmwareBaseClass.h"
#include "firmware/FirmwareImageCheck.h"
#include "transfer/InterfaceBaseClass.h"
#include "ui/AutoUpdate.h"

const char* const BasicSysexProtocolClass::uploadingText = "Uploading firmware";
const char* const BasicSysexProtocolClass::completedText = "Update completed";
const char* const BasicSysexProtocolClass::noOutputText =
    "Update failed: the MIDI output is closed. Select the pedal and press update again.";

namespace
{
    constexpr uint8_t sysexEnd = 0xF7;

    // After an exit request the pause in progress still runs out, but for no
    // longer than this. However long the message was, the worker then returns
    // well within the 2000 ms that the destructor waits before JUCE would end
    // it by force (which aborts the process).
    constexpr uint32_t longestPauseAfterExitRequest = 1000;
}

BasicSysexProtocolClass::BasicSysexProtocolClass (InterfaceBaseClass* transport, FirmwareBaseClass* image)
    : ProtocolBaseClass (transport, image)
{
}

BasicSysexProtocolClass::~BasicSysexProtocolClass()
{
    // The worker must be gone before the transport, the image or this object's
    // fields can go.
    stopThread (2000);
}

uint32_t BasicSysexProtocolClass::pauseAfter (unsigned long messageLength, bool fullSpeed) noexcept
{
    return fullSpeed ? 15u : static_cast<uint32_t> (messageLength / 3 + 10);
}

double BasicSysexProtocolClass::getFraction() const
{
    const juce::ScopedLock sl (fractionLock);
    return fraction;
}

void BasicSysexProtocolClass::Upload()
{
    const bool running = isThreadRunning();

    const juce::ScopedLock sl (fractionLock);

    if (running)
    {
        // Sending: nothing changes. Completing: the worker has sent its last
        // message; reset what the next transfer starts from.
        if (fraction == 1.0)
        {
            fraction = 0.0;
            setProgress (0.0);
        }

        return;
    }

    failed = false;
    fraction = 0.0;
    setProgress (0.0);
    startThread();
}

uint32_t BasicSysexProtocolClass::pauseFor (unsigned long messageLength)
{
    return pauseAfter (messageLength, firmware->getFullSpeed() != 0);
}

void BasicSysexProtocolClass::pauseSleep (int milliseconds)
{
    juce::Thread::sleep (milliseconds);
}

void BasicSysexProtocolClass::setTransportEnabled (bool shouldBeEnabled)
{
    // Gives way to an exit request, so that a message thread waiting for this
    // worker cannot deadlock with it; the call is then skipped.
    const juce::MessageManagerLock mml (this);

    if (mml.lockWasGained())
        interface->setEnabled (shouldBeEnabled);
}

void BasicSysexProtocolClass::fail (const juce::String& reason)
{
    // The flag goes first, so that a listener woken by the text sees it.
    failed = true;
    setProgressText (reason);
    setTransportEnabled (true);
}

void BasicSysexProtocolClass::run()
{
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

    const double totalBytes = static_cast<double> (total);
    uint64_t sent = 0;

    while (! threadShouldExit())
    {
        setTransportEnabled (false);

        // The check guarantees a 0xF0 here and a 0xF7 before the end; the scan
        // stays inside the image all the same.
        const uint8_t* const messageBegin = cursor;
        unsigned long length = 0;

        while (cursor < end)
        {
            const uint8_t b = *cursor++;
            ++length;

            if (b == sysexEnd)
                break;
        }

        messageStart = KVTimeGet();

        if (interface->Tx (messageBegin, length) != InterfaceBaseClass::txSent)
        {
            fail (noOutputText);
            return;
        }

        // The pause runs from just before the send, so a slow Tx counts toward it.
        // An exit request cuts it short only after longestPauseAfterExitRequest.
        const uint32_t pause = pauseFor (length);
        bool exitSeen = false;
        uint32_t exitSeenAt = 0;

        while (KVTimeElapsed (messageStart) < pause)
        {
            if (! exitSeen && threadShouldExit())
            {
                exitSeen = true;
                exitSeenAt = KVTimeGet();
            }

            if (exitSeen && KVTimeElapsed (exitSeenAt) >= longestPauseAfterExitRequest)
                break;

            pauseSleep (2);
        }

        sent += length;
        const double quotient = static_cast<double> (sent) / totalBytes;

        setProgress (quotient);

        {
            const juce::ScopedLock sl (fractionLock);
            fraction = quotient;
        }

        if (quotient == 1.0)
            break;
    }

    if (threadShouldExit())
        return;

    setProgressText (completedText);
    cursor = firmware->getCodePtr();
    setTransportEnabled (true);

    if (autoupdate)
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
}
