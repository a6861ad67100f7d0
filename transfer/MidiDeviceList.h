#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/**
    The bookkeeping behind one of the transport's lists, with no window: which
    device each entry stands for, the names the entries show, and what a fresh
    reading of the devices does to the list.

    Entries are numbered 1 to size() in the system's order; "(Disconnected)" is
    size() + 1. Two devices of one name read "Name" and "Name (2)". An entry
    stands for its device by identifier and name, as they were when the list
    was read. Message thread only.
*/
class MidiDeviceList
{
public:
    explicit MidiDeviceList (const juce::Array<juce::MidiDeviceInfo>& devices = {});

    int size() const noexcept                           { return devices.size(); }
    int disconnectedId() const noexcept                 { return size() + 1; }
    const juce::StringArray& getNames() const noexcept  { return names; }

    /** The device that entry id stands for; nullptr outside 1 to size(). */
    const juce::MidiDeviceInfo* deviceFor (int id) const noexcept;

    /** The entry of the device with that identifier, or 0. */
    int entryOf (const juce::String& identifier) const;

    /** What a new reading of the devices did to the list. */
    struct Update
    {
        bool changed = false;   ///< the list differs from before: it was rebuilt
        int selectId = 0;       ///< the entry to show now (when changed; 0: leave the list as it is)
        bool openGone = false;  ///< the device open through this list is no longer present
    };

    /** Takes the devices present now. Where they differ from the list's, the
        list is rebuilt; the entry shown (shownId) stays on its device where
        that device is still there, and shows "(Disconnected)" where it went,
        or where the open device (openIdentifier, empty for none) went. */
    Update update (const juce::Array<juce::MidiDeviceInfo>& now, int shownId, const juce::String& openIdentifier);

    /** The names as the lists show them: a second device of one name reads
        "Name (2)", and so on. */
    static juce::StringArray namesAsListed (const juce::Array<juce::MidiDeviceInfo>& devices);

    /** When the lists may be rebuilt: not while a transfer runs (the transport
        is disabled then: the rebuild waits until it is enabled), and never
        under a menu that is open (ids change with the list: it is tried again
        shortly). */
    enum class Rebuild { now, whenEnabled, afterMenuCloses };
    static Rebuild whenToRebuild (bool transportEnabled, bool menuOpen) noexcept;

private:
    juce::Array<juce::MidiDeviceInfo> devices;      // what each entry stands for
    juce::StringArray names;                        // as shown: duplicates numbered

    JUCE_LEAK_DETECTOR (MidiDeviceList)
};
