/*
 * Numbers removals from one rising counter and keeps the latest number per device instance, so
 * whether a device went after a mark is one comparison.
 */
#include "devices/RemovedDevices.h"

juce::int64 RemovedDevices::mark() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return removals;
}

void RemovedDevices::recordRemoval (const juce::String& interfacePath)
{
    const auto instance = deviceInstanceOf (interfacePath);

    if (instance.isEmpty())
        return;

    const std::lock_guard<std::mutex> hold (lock);
    // Counting up before storing keeps the later test strict: with a mark of 3, the next removal
    // stores 4, and 4 > 3.
    lastRemoval[instance] = ++removals;
}

bool RemovedDevices::removedSince (const juce::String& identifier, juce::int64 markTaken) const
{
    const auto instance = deviceInstanceOf (identifier);

    if (instance.isEmpty())
        return false;

    const std::lock_guard<std::mutex> hold (lock);
    const auto found = lastRemoval.find (instance);
    return found != lastRemoval.end() && found->second > markTaken;
}

juce::String RemovedDevices::deviceInstanceOf (const juce::String& identifier)
{
    // "\\?\" (or "\??\", as some announcements spell it), then the instance's
    // parts joined by '#', then "#{" and the interface class.
    if (! (identifier.startsWith ("\\\\?\\") || identifier.startsWith ("\\??\\")))
        return {};

    const int classStart = identifier.indexOf ("#{");

    // Rejects a missing class (-1) and an empty instance (4) alike.
    if (classStart <= 4)
        return {};

    // For \\?\USB#A#1#{x}, classStart is 11 and the result usb#a#1.
    return identifier.substring (4, classStart).toLowerCase();
}
