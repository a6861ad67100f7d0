#include "transfer/DeviceListSide.h"

#include "devices/VisibleText.h"

DeviceListSide::DeviceListSide (juce::Component& parent, const juce::String& selectorName,
                                const juce::String& captionText, const juce::Array<juce::MidiDeviceInfo>& devices,
                                juce::ComboBox::Listener& listener)
    : list (devices),
      selector (selectorName),
      caption (juce::String(), captionText)
{
    parent.addAndMakeVisible (selector);
    caption.attachToComponent (&selector, false);
    fill();
    selector.setSelectedId (list.disconnectedId(), juce::sendNotificationAsync);
    selector.addListener (&listener);
}

DeviceListSide::~DeviceListSide() = default;

void DeviceListSide::fill()
{
    const auto& names = list.getNames();

    selector.clear (juce::dontSendNotification);
    selector.addItem ("(Disconnected)", list.disconnectedId());

    // JUCE keeps a trailing separator, so one goes in only when devices follow.
    if (! names.isEmpty())
        selector.addSeparator();

    // As the terminal shows them, and --output matches them: a control
    // character in a name, which a window would draw as nothing, is shown.
    for (int i = 0; i < names.size(); ++i)
        selector.addItem (VisibleText::of (names[i]), i + 1);
}

const juce::MidiDeviceInfo* DeviceListSide::presentDeviceFor (int id, const juce::Array<juce::MidiDeviceInfo>& now) const
{
    // The entry's own device, and only while it is still there under its
    // name: an identifier that a new device took over opens nothing.
    const auto* listed = list.deviceFor (id);
    return listed != nullptr && now.contains (*listed) ? listed : nullptr;
}

void DeviceListSide::showDisconnected()
{
    selector.setSelectedId (list.disconnectedId(), juce::dontSendNotification);
}

bool DeviceListSide::refresh (const juce::Array<juce::MidiDeviceInfo>& now, const juce::String& openIdentifier)
{
    const auto u = list.update (now, selector.getSelectedId(), openIdentifier);

    if (! u.changed)
        return false;

    fill();

    if (u.selectId > 0)
        selector.setSelectedId (u.selectId, juce::dontSendNotification);

    return u.openGone;
}
