/*
 * Passes bytes between two threads through a pair of indices. Each side publishes its own index
 * with a release store that the other side's acquire load pairs with, so slot contents are visible
 * before the index that covers them.
 */
#include "transfer/ReceiveRing.h"

void ReceiveRing::write (const uint8_t* bytes, int count) noexcept
{
    int write = writeSlot.load (std::memory_order_relaxed);    // only this thread changes it

    for (int i = 0; i < count; ++i)
    {
        const int next = nextSlot (write);

        // With the reader at 0 and the writer at 255, next wraps to 0: 255 bytes are unread, and
        // this one is dropped.
        if (next == readSlot.load (std::memory_order_acquire))
        {
            overflows.fetch_add (1, std::memory_order_relaxed);
            continue;
        }

        slots[static_cast<std::size_t> (write)] = bytes[i];
        write = next;
        writeSlot.store (write, std::memory_order_release);
    }
}

unsigned long ReceiveRing::read (void* buffer, unsigned long length) noexcept
{
    if (length == 0 || buffer == nullptr)
        return 0;

    auto* out = static_cast<uint8_t*> (buffer);
    // Read once, so bytes that arrive during the copy wait for the next call.
    const int write = writeSlot.load (std::memory_order_acquire);
    int read = readSlot.load (std::memory_order_relaxed);      // only this thread changes it
    unsigned long copied = 0;

    while (copied < length && read != write)
    {
        out[copied++] = slots[static_cast<std::size_t> (read)];
        read = nextSlot (read);
    }

    readSlot.store (read, std::memory_order_release);
    return copied;
}
