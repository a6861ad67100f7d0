#pragma once

#include "transfer/InterfaceBaseClass.h"
#include "transfer/OutputConnection.h"

/**
    The transport of an update without a window: an output connection and the
    device layer's list of outputs, with no list on the screen. It is a
    component only because the transport's base class is one; it is never
    shown, and needs no display.

    Outputs are numbered as --list-outputs numbers them (1-based, the layer's
    order). It sends and receives nothing else: Rx gives
    nothing, and there is no input.

    Message thread, except Tx and Flush, which the upload engine's worker calls.
*/
class WindowlessTransport : public InterfaceBaseClass
{
public:
    /** deviceLayer: not owned; nullptr for MidiDeviceLayer::getCurrent(). It is
        the transport's test seam. */
    explicit WindowlessTransport (MidiDeviceLayer* deviceLayer = nullptr);
    ~WindowlessTransport() override;

    /** The output opened last (empty before any, or when it did not open). */
    const juce::MidiDeviceInfo& getChosenOutput() const noexcept    { return chosen; }

    unsigned long Rx (void* buffer, unsigned long length) override;
    int Tx (const void* data, unsigned long length) override;
    bool IsConnected() override;
    int getHeight() override                    { return 0; }

    /** Opens output number id of the layer's outputs (closes the open one
        first); 0 or a number past the end opens none. */
    void setOutputDevice (int id) override;
    void setInputDevice (int) override          {}

    int Flush() override;

    /** Opens the output with that device's identifier (closes the open one
        first); an empty identifier opens none. */
    void selectOutput (const juce::MidiDeviceInfo& device) override;

private:
    MidiDeviceLayer& layer;                     // not owned; outlives this
    OutputConnection output;
    juce::MidiDeviceInfo chosen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowlessTransport)
};
