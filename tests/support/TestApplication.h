#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/**
    A JUCEApplication object that is never run: it only makes
    JUCEApplicationBase::getInstance() answer, and counts quit requests.
*/
class TestApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override    { return "Test"; }
    const juce::String getApplicationVersion() override { return "0"; }
    bool moreThanOneInstanceAllowed() override          { return true; }
    void initialise (const juce::String&) override      {}
    void shutdown() override                            {}
    void systemRequestedQuit() override                 { ++quitRequests; }

    std::atomic<int> quitRequests { 0 };
};
