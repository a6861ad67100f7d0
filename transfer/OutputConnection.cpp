#include "transfer/OutputConnection.h"

#include <limits>

OutputConnection::OutputConnection (MidiDeviceLayer& devices)
    : layer (devices)
{
}

OutputConnection::~OutputConnection()
{
    close();
}

MidiDeviceLayer::OpenFailure OutputConnection::open (const juce::String& identifier)
{
    auto failure = MidiDeviceLayer::OpenFailure::none;

    interruptWaits();

    // Held across the close and the open: a send finishes on the old output
    // (at once: its waits were interrupted), or waits and then goes to the new one.
    const juce::ScopedLock sl (deviceLock);

    output.reset();
    openIdentifier.clear();
    failed.store (false);
    closing.store (false);

    if (identifier.isNotEmpty())
        output = layer.openOutput (identifier, &failure);

    if (output != nullptr)
        openIdentifier = identifier;

    return failure;
}

void OutputConnection::close()
{
    open ({});
}

void OutputConnection::interruptWaits()
{
    // output is written on this thread only, so it is read here without the
    // lock: a send that waits on a slow device gives up, and the close that
    // follows takes the lock within moments, never behind that device.
    if (output != nullptr)
    {
        closing.store (true);
        output->interruptWaits();
    }
}

bool OutputConnection::hasGone() const
{
    return output != nullptr && (failed.load() || ! output->isAlive());
}

TxResult OutputConnection::send (const void* data, unsigned long length)
{
    const juce::ScopedLock sl (deviceLock);

    if (output == nullptr)
        return txNoOutput;

    // An empty message has nothing to send; the result still tells that the
    // output is open. No MidiMessage holds more than INT_MAX bytes.
    jassert (length <= static_cast<unsigned long> (std::numeric_limits<int>::max()));

    if (length == 0 || length > static_cast<unsigned long> (std::numeric_limits<int>::max()))
        return txSent;

    const auto result = noteGone (output->sendMessageNow (juce::MidiMessage (data, static_cast<int> (length), 0.0)));

    // A send cut short because the output is being closed.
    return result != txSent && closing.load() ? txNoOutput : result;
}

TxResult OutputConnection::drain (std::chrono::milliseconds bound)
{
    const juce::ScopedLock sl (deviceLock);

    if (output == nullptr)
        return txNoOutput;

    const auto result = noteGone (output->drain (bound));
    return result != txSent && closing.load() ? txNoOutput : result;
}

TxResult OutputConnection::noteGone (TxResult result)
{
    // An output found gone is of no more use, even should a device of its name
    // be back before anyone looks again (as after a quick replug).
    if (result == txGone)
    {
        failed.store (true);

        if (onGone)
            onGone();
    }

    return result;
}
