/*
 * Models an output buffer with one byte log and a counter: write appends to the log and raises the
 * count of waiting bytes, and taking copies the oldest waiting ones to a second log and lowers it.
 * One mutex guards all state that changes. Calls that can make room or unplug the port wake the
 * threads blocked in waitForRoom.
 */
#include "FakeRawMidiPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

FakeRawMidiPort::FakeRawMidiPort (long bufferSize) : size (bufferSize) {}
FakeRawMidiPort::~FakeRawMidiPort() = default;

// The caller must hold the mutex. Waiting bytes are the tail of written: with 10 written and 4
// pending, taking 3 copies indexes 6 to 8 and leaves 1 pending.
size_t FakeRawMidiPort::takeLocked (size_t n)
{
    const auto count = std::min (n, pending);
    const auto from = written.end() - static_cast<std::ptrdiff_t> (pending);
    taken.insert (taken.end(), from, from + static_cast<std::ptrdiff_t> (count));
    pending -= count;
    return count;
}

size_t FakeRawMidiPort::take (size_t n)
{
    size_t count = 0;

    {
        std::lock_guard<std::mutex> lock (mutex);
        count = takeLocked (n);
    }

    roomCame.notify_all();
    return count;
}

void FakeRawMidiPort::keepTaking (size_t limit)
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        autoTakeLimit = limit;

        // The limit counts bytes taken earlier too: with 5 already taken, a limit of 8 lets at
        // most 3 more go.
        if (taken.size() < autoTakeLimit)
            takeLocked (autoTakeLimit - taken.size());
    }

    roomCame.notify_all();
}

void FakeRawMidiPort::unplug()
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        gone = true;
    }

    roomCame.notify_all();
}

size_t FakeRawMidiPort::getPending() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return pending;
}

std::vector<uint8_t> FakeRawMidiPort::getWritten() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return written;
}

std::vector<uint8_t> FakeRawMidiPort::getTaken() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return taken;
}

int FakeRawMidiPort::getDriverDrains() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return driverDrains;
}

long FakeRawMidiPort::getBufferSize()
{
    return size;
}

long FakeRawMidiPort::getRoom()
{
    std::lock_guard<std::mutex> lock (mutex);
    return gone ? -ENODEV : size - static_cast<long> (pending);
}

long FakeRawMidiPort::write (const uint8_t* data, size_t count)
{
    std::lock_guard<std::mutex> lock (mutex);

    if (gone)
        return -ENODEV;

    const auto room = static_cast<size_t> (size) - pending;

    if (room == 0)
        return -EAGAIN;

    // Accepts only what fits, so pending never exceeds size; with room for 3, a write of 5 returns
    // 3 and the caller must offer the rest again.
    const auto n = std::min (count, room);
    written.insert (written.end(), data, data + n);
    pending += n;

    // Needs no notify: waiters sleep only while the buffer is full, and then write has already
    // returned -EAGAIN.
    if (taken.size() < autoTakeLimit)
        takeLocked (autoTakeLimit - taken.size());

    return static_cast<long> (n);
}

int FakeRawMidiPort::waitForRoom (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    roomCame.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                       [this] { return gone || static_cast<long> (pending) < size; });

    if (gone)
        return -ENODEV;

    // 0 means the time ran out with the buffer still full.
    return static_cast<long> (pending) < size ? 1 : 0;
}

int FakeRawMidiPort::drainDriver()
{
    std::lock_guard<std::mutex> lock (mutex);
    // Counted even when the port is gone; pending bytes are neither awaited nor removed.
    ++driverDrains;
    return gone ? -ENODEV : 0;
}
