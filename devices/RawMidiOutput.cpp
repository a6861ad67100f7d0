#include "devices/RawMidiOutput.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace
{

    // Longest single wait for room in a part-by-part write: short enough that
    // the bound is checked often.
    constexpr int roomWaitSliceMs = 10;

    // How often a drain looks at the buffer while it empties. The buffer is
    // usually empty by the time a drain starts (the last message's pause has
    // run out), so this is seldom waited at all.
    constexpr auto drainPollInterval = std::chrono::milliseconds (2);
}

RawMidiOutput::RawMidiOutput (std::unique_ptr<RawMidiPort> portToUse, std::chrono::milliseconds bound)
    : port (std::move (portToUse)), stallBound (bound)
{
    jassert (port != nullptr);
}

RawMidiOutput::~RawMidiOutput() = default;

TxResult RawMidiOutput::goneNow()
{
    gone.store (true);
    return txGone;
}

bool RawMidiOutput::isAlive()
{
    return ! gone.load() && port->getRoom() >= 0;
}

TxResult RawMidiOutput::sendMessageNow (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto length = static_cast<size_t> (message.getRawDataSize());

    if (gone.load())
        return txGone;

    if (length == 0)
        return txSent;

    const long room = port->getRoom();

    if (room < 0)
        return goneNow();

    const long bufferSize = port->getBufferSize();

    // A message larger than the buffer starts on an empty one, so that its
    // parts follow one another as fast as the device takes them.
    const auto needed = std::min (static_cast<long> (length), bufferSize);

    if (room < needed)
    {
        // More room than at the last refusal: the device took data since.
        const bool took = roomAtLastRefusal >= 0 && room > roomAtLastRefusal;
        roomAtLastRefusal = room;
        return took ? txTaking : txBusy;
    }

    roomAtLastRefusal = -1;

    if (static_cast<long> (length) > bufferSize)
        return writeRest (data, length, 0);

    const long taken = port->write (data, length);

    if (taken == static_cast<long> (length))
        return txSent;

    if (taken == -EAGAIN)
        return txBusy;

    if (taken < 0)
        return goneNow();

    // The room was there, and this is the buffer's only writer; should the
    // buffer take less all the same, the rest follows as room comes.
    return writeRest (data, length, static_cast<size_t> (taken));
}

TxResult RawMidiOutput::writeRest (const uint8_t* data, size_t length, size_t written)
{
    auto lastProgress = Clock::now();

    while (written < length)
    {
        const long taken = port->write (data + written, length - written);

        if (taken > 0)
        {
            written += static_cast<size_t> (taken);
            lastProgress = Clock::now();
            continue;
        }

        if (taken < 0 && taken != -EAGAIN)
            return goneNow();

        const auto waited = Clock::now() - lastProgress;

        if (waited >= stallBound || shouldStopWaiting())
            return txStalled;

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (stallBound - waited).count();
        const int ready = port->waitForRoom (static_cast<int> (std::clamp<long long> (left, 1, roomWaitSliceMs)));

        if (ready < 0)
            return goneNow();
    }

    return txSent;
}

TxResult RawMidiOutput::drain (std::chrono::milliseconds bound)
{
    if (gone.load())
        return txGone;

    const long bufferSize = port->getBufferSize();
    long lastRoom = -1;
    auto lastProgress = Clock::now();

    for (;;)
    {
        const long room = port->getRoom();

        if (room < 0)
            return goneNow();

        if (room >= bufferSize)
            break;

        // The bound is on a device that takes nothing, not on the whole drain.
        if (room > lastRoom)
        {
            lastRoom = room;
            lastProgress = Clock::now();
        }
        else if (Clock::now() - lastProgress >= bound)
        {
            return txStalled;
        }

        if (shouldStopWaiting())
            return txStalled;

        std::this_thread::sleep_for (drainPollInterval);
    }

    return port->drainDriver() < 0 ? goneNow() : txSent;
}
