#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    juce::JUCEApplicationBase* noApplication() { return nullptr; }
}

// The main thread is JUCE's message thread for every test.
int main (int argc, char** argv)
{
    // A process that creates its application objects itself: this keeps JUCE's
    // Linux windowing from asking a bare X server about window-manager state.
    juce::JUCEApplicationBase::createInstance = &noApplication;

    ::testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
