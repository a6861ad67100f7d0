#pragma once

/**
    What became of a message handed on to be sent, from a device's output up
    to the upload engine: the one result of the device layer's sends and
    drains, and of the transport's Tx and Flush (which return it as an int).
*/
enum TxResult : int
{
    txSent     = 0,     ///< the message went, whole, to an open output
    txNoOutput = -1,    ///< no output was open: nothing was sent
    txBusy     = -2,    ///< the receiver cannot take it now (its buffer is full): nothing
                        ///< was sent, and the same message may be tried again shortly
    txGone     = -3,    ///< the output's device has gone: nothing was sent, and nothing will be
    txLost     = -4,    ///< the receiver refused it, and with that dropped messages it had
                        ///< taken before: what was sent cannot be counted on
    txStalled  = -5,    ///< the device began to take the message and did not finish in
                        ///< time, or its waits were interrupted; it was cut off there
    txTaking   = -6     ///< as txBusy, but the device has taken data since the last
                        ///< offer: it is slow, not stopped
};

/** How long a device may take no data at all before a send or a drain through
    it gives up as stalled, counted from the last data it took. A pedal that
    erases flash pauses (a 128 KiB sector of a common microcontroller takes up
    to 1 to 4 s); as messages only ever go whole, waiting costs nothing but
    time on a pedal that is really dead, and an unplug is seen at once. */
constexpr int txStallLimitMs = 10000;
