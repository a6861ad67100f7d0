#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <vector>

/**
    A new folder in the system's temporary folder for the files a test
    writes; deleted with everything in it when this object goes.
*/
class TempFolder
{
public:
    explicit TempFolder (const juce::String& prefix)
        : folder (juce::File::createTempFile (prefix))
    {
        EXPECT_TRUE (folder.createDirectory().wasOk()) << folder.getFullPathName();
    }

    ~TempFolder()
    {
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept          { return folder; }

    /** A file or folder in it, which need not exist. */
    juce::File child (const juce::String& name) const    { return folder.getChildFile (name); }

    /** A file holding exactly these bytes (none: an empty file). */
    juce::File write (const juce::String& name, const std::vector<uint8_t>& bytes) const
    {
        auto f = child (name);
        // replaceWithData deletes the file when given no bytes.
        EXPECT_TRUE (bytes.empty() ? f.create().wasOk() : f.replaceWithData (bytes.data(), bytes.size()));
        return f;
    }

    /** A sparse file of this length, all zeros, that takes no room on disk. */
    juce::File sparse (const juce::String& name, int64_t length) const
    {
        auto f = child (name);
        EXPECT_TRUE (setLength (f, length)) << f.getFullPathName();
        return f;
    }

    /** Cuts a file to this length, or makes it longer with zeros (which take
        no room on disk where the file system allows). */
    static bool setLength (const juce::File& f, int64_t length)
    {
        juce::FileOutputStream out (f);
        return out.openedOk() && out.setPosition (length) && out.truncate().wasOk();
    }

private:
    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempFolder)
};
