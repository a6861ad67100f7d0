/*
 * Stands in for a MIDI connection by storing each accepted message with its arrival time. The
 * number of stored messages serves as the index of the next one, and refusals, the slow send and
 * the callback all go by that index. One mutex guards the state, but Tx releases it while it
 * sleeps and while it runs the callback, so other threads can query or change settings meanwhile.
 */
#include "RecordingTransport.h"

#include <chrono>

RecordingTransport::RecordingTransport() = default;
RecordingTransport::~RecordingTransport() = default;

unsigned long RecordingTransport::Rx (void*, unsigned long)
{
    return 0;
}

int RecordingTransport::Tx (const void* data, unsigned long length)
{
    Record r;
    // Taken before the lock and the delay, so a slow send doesn't shift its own arrival time.
    r.counterMs = juce::Time::getMillisecondCounter();
    r.hiResMs = juce::Time::getMillisecondCounterHiRes();

    size_t index = 0;
    int delay = 0;
    std::function<void (size_t)> callback;

    {
        std::lock_guard<std::mutex> lock (mutex);

        // Checked before the planned refusals, so offers made without an output don't use those
        // up.
        if (! hasOutput)
        {
            ++refused;
            changed.notify_all();
            return txNoOutput;
        }

        index = records.size();

        // A refused message adds no record, so its retry meets the same index. After setRefusals
        // (2, 3, txBusy), the third message is refused three times and its fourth offer is stored
        // at index 2.
        if (index == refuseIndex && refusalsLeft > 0)
        {
            --refusalsLeft;
            ++refused;
            changed.notify_all();
            return refusalResult;
        }

        delay = (index == slowIndex) ? slowMs : 0;
        // Copied under the lock, so replacing or clearing the callback during this send can't
        // destroy the one about to run; this send still calls the old one.
        callback = onTx;
    }

    if (delay > 0)
        juce::Thread::sleep (delay);   // the slow device itself, not a test waiting

    const auto* bytes = static_cast<const uint8_t*> (data);
    r.bytes.assign (bytes, bytes + length);

    {
        std::lock_guard<std::mutex> lock (mutex);
        records.push_back (std::move (r));
    }

    changed.notify_all();

    // Runs with the mutex released and the message already stored, so the callback may call this
    // object's getters and finds its own message counted.
    if (callback)
        callback (index);

    return txSent;
}

bool RecordingTransport::IsConnected()
{
    std::lock_guard<std::mutex> lock (mutex);
    return hasOutput;
}

void RecordingTransport::setOutputDevice (int id)
{
    // Ids of 0 or below mean no output. The setter releases the mutex before the change message is
    // sent, and that message goes out even if the state stayed the same.
    setHasOutput (id > 0);
    sendChangeMessage();
}

int RecordingTransport::Flush()
{
    std::lock_guard<std::mutex> lock (mutex);
    ++flushes;
    // Noted even without an output, so a test can tell how many messages preceded the request.
    countAtLastFlush = records.size();
    return hasOutput ? flushResult : txNoOutput;
}

void RecordingTransport::setFlushResult (int result)
{
    std::lock_guard<std::mutex> lock (mutex);
    flushResult = result;
}

int RecordingTransport::getFlushCount() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return flushes;
}

size_t RecordingTransport::getCountAtLastFlush() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return countAtLastFlush;
}

void RecordingTransport::setHasOutput (bool b)
{
    std::lock_guard<std::mutex> lock (mutex);
    hasOutput = b;
}

void RecordingTransport::clear()
{
    std::lock_guard<std::mutex> lock (mutex);
    records.clear();
    refused = 0;
    hasOutput = true;
    // No message reaches this index, which switches the refusals off, as it does the slow send
    // below. refusalResult and slowMs can keep their old values, since their setters replace them
    // together with the index.
    refuseIndex = SIZE_MAX;
    refusalsLeft = 0;
    slowIndex = SIZE_MAX;
    onTx = nullptr;
    flushResult = txSent;
    flushes = 0;
    countAtLastFlush = 0;
}

void RecordingTransport::setRefusals (size_t index, int times, int result)
{
    std::lock_guard<std::mutex> lock (mutex);
    refuseIndex = index;
    refusalsLeft = times;
    refusalResult = result;
}

void RecordingTransport::setSlowTx (size_t index, int ms)
{
    std::lock_guard<std::mutex> lock (mutex);
    slowIndex = index;
    slowMs = ms;
}

void RecordingTransport::setOnTx (std::function<void (size_t)> callback)
{
    std::lock_guard<std::mutex> lock (mutex);
    onTx = std::move (callback);
}

std::vector<RecordingTransport::Record> RecordingTransport::getRecords() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return records;
}

size_t RecordingTransport::getCount() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return records.size();
}

size_t RecordingTransport::getRefusedCount() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return refused;
}

bool RecordingTransport::waitForCount (size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    // The count is checked before sleeping, so messages stored earlier satisfy the wait at once;
    // false means fewer than n were there when time ran out.
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                             [&] { return records.size() >= n; });
}

std::vector<uint8_t> RecordingTransport::concatenated() const
{
    std::lock_guard<std::mutex> lock (mutex);
    std::vector<uint8_t> all;

    for (auto& r : records)
        all.insert (all.end(), r.bytes.begin(), r.bytes.end());

    return all;
}
