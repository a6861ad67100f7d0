#pragma once

#include "transfer/InterfaceBaseClass.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

/**
    A transport for tests: keeps every Tx whole with the time it arrived, can
    act as having no open output, and can make its Tx slow.
*/
class RecordingTransport : public InterfaceBaseClass
{
public:
    struct Record
    {
        std::vector<uint8_t> bytes;
        uint32_t counterMs = 0;     // juce::Time::getMillisecondCounter() on entry
        double hiResMs = 0.0;       // juce::Time::getMillisecondCounterHiRes() on entry
    };

    RecordingTransport();
    ~RecordingTransport() override;

    // InterfaceBaseClass
    unsigned long Rx (void* buffer, unsigned long length) override;
    int Tx (const void* data, unsigned long length) override;
    bool IsConnected() override;
    int getHeight() override { return 50; }
    void setOutputDevice (int id) override;
    void setInputDevice (int) override {}
    int Flush() override;
    void selectOutput (const juce::MidiDeviceInfo&) override  { setOutputDevice (1); }

    /** Forgets every record and refusal, and every setting made since construction. */
    void clear();

    /** When false, Tx records nothing and reports that no output was open. */
    void setHasOutput (bool);

    /** Makes the first `times` offers of message `index` (0-based, counting
        messages taken) be answered with `result` (txBusy or txGone) and not recorded. */
    void setRefusals (size_t index, int times, int result);

    /** Makes Tx number `index` (0-based) take `ms` milliseconds before it returns. */
    void setSlowTx (size_t index, int ms);

    /** What Flush returns from now on (txSent at first). */
    void setFlushResult (int result);

    /** Flushes asked so far, and the messages recorded when the last one was asked. */
    int getFlushCount() const;
    size_t getCountAtLastFlush() const;

    /** Called on the worker thread after each recorded Tx, with its 0-based index. */
    void setOnTx (std::function<void (size_t)> callback);

    std::vector<Record> getRecords() const;
    size_t getCount() const;
    /** Offers answered with anything but txSent. */
    size_t getRefusedCount() const;

    /** Blocks until at least n messages were recorded, or the timeout ran out. */
    bool waitForCount (size_t n, int timeoutMs) const;

    /** All recorded messages, back to back. */
    std::vector<uint8_t> concatenated() const;

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Record> records;
    size_t refused = 0;
    size_t refuseIndex = SIZE_MAX;
    int refusalsLeft = 0;
    int refusalResult = txBusy;
    bool hasOutput = true;
    size_t slowIndex = SIZE_MAX;
    int slowMs = 0;
    std::function<void (size_t)> onTx;
    int flushResult = txSent;
    int flushes = 0;
    size_t countAtLastFlush = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingTransport)
};
