/*
 * Entries are numbered from 1 in the order of the devices, 0 means no entry, and the number after
 * the last device is "(Disconnected)". update takes a new reading and tells the caller whether
 * anything changed, which entry to select and whether the open device has gone. whenToRebuild
 * decides separately when the shown list may be rebuilt.
 */
#include "transfer/MidiDeviceList.h"

#include <gtest/gtest.h>

namespace
{
    juce::MidiDeviceInfo device (const char* name, const char* identifier) { return { name, identifier }; }

    // a and c share a name but not an identifier, so a match by name would confuse them.
    const auto a = device ("Pedal", "1"), b = device ("Synth", "2"), c = device ("Pedal", "3"), d = device ("Desk", "4");
}

TEST (MidiDeviceList, EntriesStandForTheirDevicesAndDuplicateNamesAreNumbered)
{
    const MidiDeviceList list ({ a, b, c });

    EXPECT_EQ (list.getNames(), juce::StringArray ({ "Pedal", "Synth", "Pedal (2)" }));
    EXPECT_EQ (list.size(), 3);
    EXPECT_EQ (list.disconnectedId(), 4);
    ASSERT_NE (list.deviceFor (3), nullptr);
    EXPECT_EQ (*list.deviceFor (3), c);
    EXPECT_EQ (list.deviceFor (0), nullptr);
    EXPECT_EQ (list.deviceFor (4), nullptr) << "(Disconnected) stands for no device";
    EXPECT_EQ (list.entryOf ("2"), 2);
    // An unknown identifier and an empty one both give 0, the number that stands for no entry.
    EXPECT_EQ (list.entryOf ("9"), 0);
    EXPECT_EQ (list.entryOf (""), 0);
}

// A new reading of the devices: the entry shown stays on its device wherever
// it moved, and "(Disconnected)" is shown when it went or when the open
// device went; an unchanged reading changes nothing.
TEST (MidiDeviceList, AnUpdateKeepsTheShownEntryOnItsDevice)
{
    struct Case
    {
        const char* what;
        juce::Array<juce::MidiDeviceInfo> now;
        int shown;
        const char* open;
        MidiDeviceList::Update expected;
    };

    // Devices are followed by identifier: a renamed one counts as a change but keeps entry 2. With
    // two devices left, "(Disconnected)" is entry 3, and with four it is 5, so a selection on it
    // has to move with the size. When the open device goes while another is shown, the shown entry
    // stays and only openGone tells. In the unchanged row selectId is 0 although entry 2 is shown,
    // so it means something only when changed is true.
    const Case cases[] = {
        { "unchanged",                    { a, b, c }, 2, "2", { false, 0, false } },
        { "shown device moved",           { d, a, b, c }, 2, "2", { true, 3, false } },
        { "shown device gone",            { a, c }, 2, "", { true, 3, false } },
        { "open device gone, other shown", { a, c }, 1, "2", { true, 1, true } },
        { "open device gone, none shown", { a, c }, 0, "2", { true, 3, true } },
        { "(Disconnected) shown",          { a, b, c, d }, 4, "", { true, 5, false } },
        { "nothing shown",                 { a }, 0, "", { true, 0, false } },
        { "a device renamed",              { a, device ("Synth II", "2"), c }, 2, "", { true, 2, false } },
    };

    for (auto& t : cases)
    {
        SCOPED_TRACE (t.what);
        // update replaces the list's contents, so each case starts from a new one.
        MidiDeviceList list ({ a, b, c });
        const auto u = list.update (t.now, t.shown, t.open);

        EXPECT_EQ (u.changed, t.expected.changed);
        EXPECT_EQ (u.selectId, t.expected.selectId);
        EXPECT_EQ (u.openGone, t.expected.openGone);
        EXPECT_EQ (list.size(), t.now.size());
        EXPECT_EQ (list.getNames(), MidiDeviceList::namesAsListed (t.now));
    }
}

TEST (MidiDeviceList, RebuildsWaitForTheTransferAndForAnOpenMenu)
{
    using R = MidiDeviceList::Rebuild;
    // The first argument outranks the second: while it is false the rebuild waits for whenEnabled,
    // whether a menu is open or not.
    EXPECT_EQ (MidiDeviceList::whenToRebuild (true, false), R::now);
    EXPECT_EQ (MidiDeviceList::whenToRebuild (true, true), R::afterMenuCloses);
    EXPECT_EQ (MidiDeviceList::whenToRebuild (false, false), R::whenEnabled);
    EXPECT_EQ (MidiDeviceList::whenToRebuild (false, true), R::whenEnabled);
}
