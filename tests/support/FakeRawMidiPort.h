#pragma once

#include "devices/RawMidiPort.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

/**
    A raw MIDI port for tests: an output buffer of a given size that the test
    (standing for the device) empties with take(), or that empties itself as
    fast as bytes come while keepTaking is on. Records every byte that entered
    the buffer and every byte the device took, in order. Thread-safe.
*/
class FakeRawMidiPort : public RawMidiPort
{
public:
    explicit FakeRawMidiPort (long bufferSize);
    ~FakeRawMidiPort() override;

    /** The device takes up to n bytes out of the buffer; returns how many. */
    size_t take (size_t n);

    /** From now on, the device takes every byte as soon as it is written, until
        it has taken `limit` in all (then it stops taking). */
    void keepTaking (size_t limit = SIZE_MAX);

    /** The device goes away: every call fails with -ENODEV from now on. */
    void unplug();

    /** Bytes waiting in the buffer now. */
    size_t getPending() const;

    std::vector<uint8_t> getWritten() const;
    std::vector<uint8_t> getTaken() const;
    int getDriverDrains() const;

    // RawMidiPort
    long getBufferSize() override;
    long getRoom() override;
    long write (const uint8_t* data, size_t count) override;
    int waitForRoom (int timeoutMs) override;
    int drainDriver() override;

private:
    size_t takeLocked (size_t n);

    const long size;
    mutable std::mutex mutex;
    std::condition_variable roomCame;
    std::vector<uint8_t> written, taken;
    size_t pending = 0;
    size_t autoTakeLimit = 0;   // keepTaking: take at once while taken.size() is below it
    bool gone = false;
    int driverDrains = 0;
};
