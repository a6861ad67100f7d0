#pragma once

#include "transfer/MidiDeviceList.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    One side of the transport, outputs or inputs: the devices' entries
    (MidiDeviceList), the drop-down list that shows them, and its caption.

    The list reads "(Disconnected)" (id: the number of devices + 1), a
    separator when devices follow, then the devices with ids 1 to their number.
    Message thread only.
*/
class DeviceListSide
{
public:
    /** Fills the list with these devices, makes it a visible child of parent
        with the caption above it, selects "(Disconnected)" (the notification
        reaches listener once the message loop runs) and registers listener
        (not owned; it must outlive the side). */
    DeviceListSide (juce::Component& parent, const juce::String& selectorName, const juce::String& captionText,
                    const juce::Array<juce::MidiDeviceInfo>& devices, juce::ComboBox::Listener& listener);

    /** Deletes the caption, then the list. */
    ~DeviceListSide();

    bool isSelector (const juce::ComboBox* box) const noexcept    { return box == &selector; }
    juce::ComboBox& getSelector() noexcept                         { return selector; }
    const MidiDeviceList& getList() const noexcept                 { return list; }
    int getSelectedId() const                                      { return selector.getSelectedId(); }
    bool isMenuOpen() const                                        { return selector.isPopupActive(); }

    /** The device that entry id stands for, while a device of its identifier
        and name is among `now`; nullptr otherwise. */
    const juce::MidiDeviceInfo* presentDeviceFor (int id, const juce::Array<juce::MidiDeviceInfo>& now) const;

    /** Shows "(Disconnected)", with no notification. */
    void showDisconnected();

    /** Takes the devices present now: where they differ from the list's, the
        list is rebuilt and the entry shown stays on its device. Returns true
        when the device open through this side (openIdentifier; empty for none)
        has gone: the caller closes it. */
    bool refresh (const juce::Array<juce::MidiDeviceInfo>& now, const juce::String& openIdentifier);

private:
    void fill();

    MidiDeviceList list;
    juce::ComboBox selector;
    juce::Label caption;            // deleted before the list it is attached to

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceListSide)
};
