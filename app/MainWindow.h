#pragma once

#include "app/UnattendedPolicy.h"
#include "transfer/ProtocolBaseClass.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CommandLineOptions;
class ContentComp;

/**
    The main window: 650 x 400, a close button only, titled with the identity
    of the image that the panel will send. It owns the panel.

    It is the one place that ends the program: on its close button, and in
    the unattended mode when the panel's transfer has ended (or none could
    start) as its UnattendedPolicy says. It hears the protocol's change messages on the
    message thread and reads the outcome then, so merged messages change nothing.
*/
class MainWindow : public juce::DocumentWindow,
                   private juce::ChangeListener
{
public:
    /** Builds the panel for these options, which it hands down. */
    explicit MainWindow (const CommandLineOptions& options);
    ~MainWindow() override;

    /** Stops a running transfer (waiting at most 5000 ms), then asks the
        application to quit. Called on the message thread. */
    void closeButtonPressed() override;

    /** The title for an image's identity. */
    static juce::String titleFor (const juce::String& product, const juce::String& version, int revision);

    ContentComp* getContent() const noexcept { return content; }

    /** How the panel's last transfer ended (none: no transfer started). */
    ProtocolBaseClass::Outcome getLastOutcome() const;

    /** The close button waits at most closeWaitMs for a running transfer to
        end: for stopBeforeCloseMs as a stop that lets the pedal take what was
        sent, then as an exit request, which the worker answers within 1 s. */
    static constexpr int closeWaitMs = 5000;
    static constexpr int stopBeforeCloseMs = 3500;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void quitWhenTheRunIsOver();

    ContentComp* content = nullptr;     // owned through setContentOwned; deleted with the window
    ProtocolBaseClass* protocol = nullptr;  // the panel's; not owned, heard until the window goes
    const UnattendedPolicy policy;
    bool quitRequested = false;         // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
