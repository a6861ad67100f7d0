#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>

/**
    The devices the system has announced as removed, so that an output opened
    before a removal knows it is dead even when a device of the same name and
    identifier has come back in its place (a pedal that restarts faster than
    the list is read).

    Devices are known by their device interface paths ("\\?\USB#VID_...#...#{class}..."):
    every interface of one device instance shares the part before the class, so
    the removal of any of them marks the device. An identifier that is no such
    path (a name) is never marked.

    Any thread: the device watcher records, outputs ask.
*/
class RemovedDevices
{
public:
    RemovedDevices() = default;

    /** A mark to compare later removals with: take it before opening a device. */
    juce::int64 mark() const;

    /** Records that the device of this interface path was removed. */
    void recordRemoval (const juce::String& interfacePath);

    /** True when the device of this identifier was removed after the mark was taken. */
    bool removedSince (const juce::String& identifier, juce::int64 markTaken) const;

    /** The device instance an interface path belongs to, in lower case; empty
        for an identifier that is no interface path. */
    static juce::String deviceInstanceOf (const juce::String& identifier);

private:
    mutable std::mutex lock;
    juce::int64 removals = 0;                       // removals recorded so far
    std::map<juce::String, juce::int64> lastRemoval; // device instance -> its latest removal's number

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemovedDevices)
};
