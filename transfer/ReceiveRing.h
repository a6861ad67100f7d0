#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/**
    The bytes of incoming MIDI messages, oldest first, until they are read: a
    ring of `size` slots, one of which always stays free, so it holds size - 1
    unread bytes. A byte that finds it full is dropped and counted, so what is
    in the ring stays in order and it never reads as empty.

    One writer thread (the MIDI layer's own) and one reader thread (any), and
    no lock: each index is changed by its own side only, the writer stores a
    byte before it advances its index, and the reader takes one before it
    advances its own. Neither side ever waits or allocates.
*/
class ReceiveRing
{
public:
    static constexpr int size = 256;

    /** The writer: appends count bytes, dropping those that do not fit. */
    void write (const uint8_t* bytes, int count) noexcept;

    /** The reader: copies up to length unread bytes, oldest first; returns the count. */
    unsigned long read (void* buffer, unsigned long length) noexcept;

    /** Bytes dropped because the ring was full. Any thread. */
    uint64_t getOverflowCount() const noexcept    { return overflows.load(); }

private:
    static int nextSlot (int slot) noexcept       { return (slot + 1) % size; }

    std::array<uint8_t, size> slots {};
    std::atomic<int> writeSlot { 0 };           // changed only by the writer
    std::atomic<int> readSlot { 0 };            // changed only by the reader
    std::atomic<uint64_t> overflows { 0 };      // changed only by the writer
};
