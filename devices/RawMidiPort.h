#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/**
    One open raw MIDI output of the system: a device's own byte stream, with an
    output buffer in the kernel that the device's driver empties as fast as the
    device takes the bytes. Unlike a sequencer port, it says when it is full.

    Results are byte counts, or a negative errno: -EAGAIN when the buffer has no
    room, -ENODEV (or another error) once the device has gone. Every call but
    getRoom comes from the one thread that sends; getRoom may also come from
    the message thread while a send runs. Deleting the port closes it without
    waiting for the device.
*/
class RawMidiPort
{
public:
    virtual ~RawMidiPort() = default;

    /** The size of the output buffer in bytes; fixed while the port is open. */
    virtual long getBufferSize() = 0;

    /** Bytes of room in the output buffer now, or a negative errno. */
    virtual long getRoom() = 0;

    /** Puts up to count bytes into the buffer without waiting; returns how many
        it took, or a negative errno (-EAGAIN when it took none for want of room). */
    virtual long write (const uint8_t* data, size_t count) = 0;

    /** Waits at most timeoutMs for room in the buffer: 1 when there is room, 0
        when the time ran out, a negative errno when the device has gone. */
    virtual int waitForRoom (int timeoutMs) = 0;

    /** Called once the buffer is empty: waits (for a bound of the driver's own)
        until the bytes the driver took have reached the device. 0 or a negative errno. */
    virtual int drainDriver() = 0;
};
