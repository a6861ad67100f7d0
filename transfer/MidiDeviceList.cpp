/*
 * Maps entry ids to devices by array position plus one. An update compares the new reading with
 * the stored one, replaces the list if they differ, and finds the shown device again by its
 * identifier.
 */
#include "transfer/MidiDeviceList.h"

MidiDeviceList::MidiDeviceList (const juce::Array<juce::MidiDeviceInfo>& present)
    : devices (present), names (namesAsListed (present))
{
}

const juce::MidiDeviceInfo* MidiDeviceList::deviceFor (int id) const noexcept
{
    return juce::isPositiveAndBelow (id - 1, devices.size()) ? &devices.getReference (id - 1) : nullptr;
}

int MidiDeviceList::entryOf (const juce::String& identifier) const
{
    if (identifier.isEmpty())
        return 0;

    for (int i = 0; i < devices.size(); ++i)
        if (devices.getReference (i).identifier == identifier)
            return i + 1;

    return 0;
}

MidiDeviceList::Update MidiDeviceList::update (const juce::Array<juce::MidiDeviceInfo>& now, int shownId,
                                               const juce::String& openIdentifier)
{
    Update u;

    if (devices == now)
        return u;

    // The identifier is copied before devices is replaced: shown points into the old array, and
    // shownId may then mean another device.
    const auto* shown = deviceFor (shownId);
    const auto shownIdentifier = shown != nullptr ? shown->identifier : juce::String();

    devices = now;
    names = namesAsListed (devices);
    u.changed = true;
    u.openGone = openIdentifier.isNotEmpty() && entryOf (openIdentifier) == 0;

    // With A, B, C listed and entry 3 shown, losing A selects 2; losing C selects 3, by then the
    // disconnected id.
    if (const int entry = entryOf (shownIdentifier); entry > 0)
        u.selectId = entry;
    else if (shownId != 0 || u.openGone)
        u.selectId = disconnectedId();

    return u;
}

juce::StringArray MidiDeviceList::namesAsListed (const juce::Array<juce::MidiDeviceInfo>& list)
{
    juce::StringArray listed;

    for (auto& d : list)
        listed.add (d.name);

    listed.appendNumbersToDuplicates (false, false);
    return listed;
}

MidiDeviceList::Rebuild MidiDeviceList::whenToRebuild (bool transportEnabled, bool menuOpen) noexcept
{
    // Tested first, so a disabled transport waits to be enabled even with a menu open.
    if (! transportEnabled)
        return Rebuild::whenEnabled;

    return menuOpen ? Rebuild::afterMenuCloses : Rebuild::now;
}
