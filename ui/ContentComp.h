#pragma once

#include "transfer/InterfaceBaseClass.h"
#include "ui/OutputChoice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CommandLineOptions;
class FirmwareBaseClass;
class HelpWindowbaseClass;
class MainWindow;
class ProtocolBaseClass;

/**
    The updater panel: names the update, lets the user pick the MIDI output
    (STEP1), starts the transfer (STEP2), shows its progress and toggles the
    help window.

    It owns the transport (a child), the image in use, the upload protocol and
    the help window. It alone decides what is enabled and shown: on every
    change message, from the protocol's outcome and the transport's state as
    they are then (a running transfer disables the transport and the button). The protocol is deleted first, so that its worker is gone
    before the transport and the image it uses. Everything here runs on the
    message thread.
*/
class ContentComp : public juce::Component,
                    public juce::Button::Listener,
                    public juce::ChangeListener
{
public:
    /** Builds the panel for the options read from the command line; in the
        unattended mode the transfer starts before this returns. */
    ContentComp (MainWindow* window, const CommandLineOptions& options);
    ContentComp (MainWindow* window, const juce::String& commandLine);
    ~ContentComp() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Reads an image from a file and, when it holds bytes, puts it in place of
        the image in use, with a new protocol bound to it. Only while the panel
        is built, before any transfer can have started. */
    bool LoadFirmwareFromFile (const juce::String& path);

    /** The image in use and its protocol; read by the main window. */
    FirmwareBaseClass* getFirmware() const noexcept     { return firmware.get(); }
    ProtocolBaseClass* getProtocol() const noexcept     { return protocol.get(); }

    /** The light green and light red of the update button. */
    static juce::Colour readyColour();
    static juce::Colour waitingColour();

private:
    void applyCommandLine (const CommandLineOptions& options);
    bool loadFileOrNothing (const juce::String& path);
    void useImage (std::unique_ptr<FirmwareBaseClass> image);
    void startUnattended();
    void showState();
    void tellAboutRefusedOutputs();
    void showWhyNoOutputs();

    // Owned; deleted first in the destructor, which stops its worker.
    std::unique_ptr<ProtocolBaseClass> protocol;
    std::unique_ptr<HelpWindowbaseClass> helpWindow;
    // Not owned. Kept, unused: the window that holds the panel, for code that
    // may need it; no operation of the panel reads it.
    [[maybe_unused]] MainWindow* mainWindow;

    // Children, deleted after the protocol.
    std::unique_ptr<InterfaceBaseClass> interface;
    std::unique_ptr<juce::TextButton> updateButton;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<juce::Label> progressLabel;
    double progressValue = 0.0;                     // shown by progressBar; message thread only
    std::unique_ptr<juce::TextButton> helpButton;
    std::unique_ptr<juce::Label> infoLabel;
    std::unique_ptr<juce::Label> step1Label;
    std::unique_ptr<juce::Label> step2Label;
    std::unique_ptr<juce::Label> whyNoOutputsLabel;     // below the bar: why the system has no output, when it tells

    std::unique_ptr<FirmwareBaseClass> firmware;    // the image in use; deleted after the children
    juce::TooltipWindow tooltipWindow { nullptr, 700 };

    bool autoupdate = false;                        // the unattended mode, from the command line
    OutputChoice::Request unattendedOutput;         // from the command line, for the unattended start
    bool showsOutputBoxes = true;                   // false when no person watches (--quit-on-failure)
    bool fileRefused = false;                       // the named file cannot be sent, and nothing is instead
    InterfaceBaseClass::Refusal refusalToTell = InterfaceBaseClass::Refusal::none;  // a refused output not yet told of
    juce::String refusedOutputName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentComp)
};
