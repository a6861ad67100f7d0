#pragma once

#include "transfer/ProtocolBaseClass.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ContentComp;

/**
    The main window: 650 x 400, a close button only, titled with the identity
    of the image that the panel will send. It owns the panel.

    It is the one place that ends the program: on its close button, and in
    the unattended mode when the panel's transfer has ended (or none could
    start) as quitsAfter says. It hears the protocol's change messages on the
    message thread and reads the outcome then, so merged messages change nothing.
*/
class MainWindow : public juce::DocumentWindow,
                   private juce::ChangeListener
{
public:
    explicit MainWindow (const juce::String& commandLine);
    ~MainWindow() override;

    /** Stops a running transfer (waiting at most 5000 ms), then asks the
        application to quit. Called on the message thread. */
    void closeButtonPressed() override;

    /** The title for an image's identity. */
    static juce::String titleFor (const juce::String& product, const juce::String& version, int revision);

    ContentComp* getContent() const noexcept { return content; }

    /** Whether a run ends by itself, its last transfer having ended so (none:
        no transfer could start). Only unattended runs do: after a completed
        transfer, and with quitOnFailure after a failed one or none at all. */
    static bool quitsAfter (bool unattended, bool quitOnFailure, ProtocolBaseClass::Outcome lastTransfer) noexcept;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void quitWhenTheRunIsOver();

    ContentComp* content = nullptr;     // owned through setContentOwned; deleted with the window
    ProtocolBaseClass* protocol = nullptr;  // the panel's; not owned, heard until the window goes
    bool unattended = false;
    bool quitOnFailure = false;
    bool quitRequested = false;         // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
