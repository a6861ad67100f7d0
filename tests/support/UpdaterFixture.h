#pragma once

#include "support/FakeMidiDeviceLayer.h"
#include "support/MemoryImage.h"
#include "support/ModalBoxes.h"
#include "support/ScopedMidiDeviceLayer.h"
#include "support/TempFolder.h"
#include "support/TestApplication.h"

#include <gtest/gtest.h>

/**
    What a test of the panel or the main window runs with: fake MIDI outputs
    installed as the device layer, an application object that counts quit
    requests, the message boxes answered, and a folder for image files.

    The derived fixture holds the windows or panels under test as members, so
    they are deleted (which stops their transfers) before anything here; then
    the autoupdate flag is false again. Message thread only.
*/
class UpdaterFixture : public ::testing::Test
{
protected:
    UpdaterFixture (const juce::StringArray& outputs, const juce::String& folderPrefix)
        : folder (folderPrefix)
    {
        fake.setOutputs (outputs);
    }

    /** Writes an image of messages of these lengths into the folder and keeps
        its bytes in `image`; returns the file's full path. */
    juce::String writeImage (const juce::String& name, const std::vector<size_t>& lengths)
    {
        image = MemoryImage::makeMessages (lengths);
        return folder.write (name, image).getFullPathName();
    }

    FakeMidiDeviceLayer fake;
    ScopedMidiDeviceLayer installed { fake };
    TestApplication app;
    ModalBoxes boxes;
    TempFolder folder;
    std::vector<uint8_t> image;
};
