#include "ui/ContentComp.h"

#include "firmware/FirmwareBaseClass.h"
#include "firmware/FirmwareFormFileClass.h"
#include "firmware/TamselDelayFirmwareClass.h"
#include "devices/VisibleText.h"
#include "transfer/BasicSysexProtocolClass.h"
#include "transfer/MidiInterfaceClass.h"
#include "ui/CommandLineOptions.h"
#include "ui/ConsoleStreams.h"
#include "ui/LightLookAndFeel.h"
#include "ui/OutputChoice.h"
#include "ui/TamselHelpWindowClass.h"

#include <utility>

namespace
{
    juce::String describeUpdate (const FirmwareBaseClass& image)
    {
        return "This software updater will update your " + image.getProduct() + " firmware to version "
                 + FirmwareBaseClass::versionWithRevision (image.getVersion(), image.getRevision());
    }

    std::unique_ptr<juce::Label> makeLabel (const juce::String& text)
    {
        return std::make_unique<juce::Label> (juce::String(), text);
    }
}

juce::Colour ContentComp::readyColour()   { return juce::Colours::green.brighter (0.99f); }
juce::Colour ContentComp::waitingColour() { return juce::Colours::red.brighter (0.99f); }

ContentComp::ContentComp (MainWindow* window, const juce::String& commandLine)
    : ContentComp (window, CommandLineOptions::parse (commandLine))
{
}

ContentComp::ContentComp (MainWindow* window, const CommandLineOptions& options)
    : mainWindow (window)
{
    helpWindow = std::make_unique<TamselHelpWindowClass>();

    interface = std::make_unique<MidiInterfaceClass> (true, false);

    // Told at the next change message, which follows every pick, or at once
    // in the unattended start: a box here would run a modal loop inside the
    // transport's own handling of the pick.
    interface->onOutputRefused = [this] (InterfaceBaseClass::Refusal why, const juce::String& name)
    {
        refusalToTell = why;
        refusedOutputName = name;
    };

    // At the faster pace in the unattended mode, as an update without a
    // window takes it; a file's image replacing it below keeps its own pace.
    firmware = TamselDelayFirmwareClass::forUpdate (options.autoupdate);

    protocol = std::make_unique<BasicSysexProtocolClass> (interface.get(), firmware.get());

    applyCommandLine (options);

    addAndMakeVisible (interface.get());

    // After the command line, so that the panel hears the protocol in use.
    protocol->addChangeListener (this);
    interface->addChangeListener (this);

    infoLabel = makeLabel (describeUpdate (*firmware));
    addAndMakeVisible (infoLabel.get());

    step1Label = makeLabel ("STEP1");
    addAndMakeVisible (step1Label.get());
    step2Label = makeLabel ("STEP2");
    addAndMakeVisible (step2Label.get());

    updateButton = std::make_unique<juce::TextButton> ("update", "click here to update the product");
    addAndMakeVisible (updateButton.get());
    updateButton->addListener (this);
    updateButton->setConnectedEdges (juce::Button::ConnectedOnLeft);

    showState();

    progressValue = 0.0;
    progressBar = std::make_unique<juce::ProgressBar> (progressValue);
    addAndMakeVisible (progressBar.get());
    progressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colours::white);

    progressLabel = makeLabel ("Update progress:");
    progressLabel->attachToComponent (progressBar.get(), false);

    whyNoOutputsLabel = makeLabel ({});
    whyNoOutputsLabel->setJustificationType (juce::Justification::topLeft);
    whyNoOutputsLabel->setMinimumHorizontalScale (1.0f);     // wrapped, never squeezed
    addChildComponent (whyNoOutputsLabel.get());
    showWhyNoOutputs();

    helpButton = std::make_unique<juce::TextButton> ("Help", "click here to get help");
    addAndMakeVisible (helpButton.get());
    helpButton->setColour (juce::TextButton::buttonColourId, juce::Colour (LightLookAndFeel::windowBackgroundArgb));
    helpButton->addListener (this);

    if (autoupdate)
        startUnattended();
}

ContentComp::~ContentComp()
{
    // 1. The protocol, 2. the children, the transport last among them, 3. the
    //    image in use, then 4. the help window.
    ProtocolBaseClass::tearDown (protocol, interface, firmware, [this]
    {
        progressLabel.reset();
        whyNoOutputsLabel.reset();
        progressBar.reset();
        updateButton.reset();
        helpButton.reset();
        infoLabel.reset();
        step1Label.reset();
        step2Label.reset();
    });

    helpWindow.reset();
}

void ContentComp::applyCommandLine (const CommandLineOptions& options)
{
    autoupdate = options.autoupdate;
    unattendedOutput = OutputChoice::Request::from (options, false);
    // No person to answer a box: the panel shows none about the output.
    showsOutputBoxes = ! options.quitOnFailure;

    if (! options.fileNamed)
        return;

    if (showsOutputBoxes)
        LoadFirmwareFromFile (options.path);    // a person reads the box; the built-in image stays
    else
        fileRefused = ! loadFileOrNothing (options.path);
}

bool ContentComp::loadFileOrNothing (const juce::String& path)
{
    // Nobody reads a box, and the script named this file: its image or none.
    juce::String problem;
    auto image = FirmwareFormFileClass::loadImageOrNothing (path, problem);

    if (image == nullptr)
    {
        ConsoleStreams::printError (VisibleText::ofLines (problem) + "\nNothing was sent.\n");
        return false;
    }

    useImage (std::move (image));
    return true;
}

void ContentComp::useImage (std::unique_ptr<FirmwareBaseClass> image)
{
    // No transfer has started yet: the old protocol's worker never ran.
    protocol.reset();
    firmware = std::move (image);
    protocol = std::make_unique<BasicSysexProtocolClass> (interface.get(), firmware.get());
}

void ContentComp::startUnattended()
{
    // The file the script named cannot be sent, and nothing else is: no output
    // is opened, no transfer runs.
    if (fileRefused)
        return;

    // --output's text or --outputid's number names one of the outputs listed
    // now, which opens by its identifier, or none is opened.
    const auto choice = OutputChoice::choose (unattendedOutput, MidiDeviceLayer::getCurrent());

    if (choice.found != OutputChoice::Found::one && unattendedOutput.text.isNotEmpty())
        ConsoleStreams::printError (choice.whyNot + "\n");

    interface->selectOutput (choice.output);
    tellAboutRefusedOutputs();

    // Without an output nothing starts; whether the program then ends is the
    // main window's decision, from the protocol that never ran.
    if (interface->IsConnected() || showsOutputBoxes)
        buttonClicked (updateButton.get());
}

void ContentComp::tellAboutRefusedOutputs()
{
    const auto why = std::exchange (refusalToTell, InterfaceBaseClass::Refusal::none);

    // Cleared before the box: its modal loop may deliver the next change message.
    if (why == InterfaceBaseClass::Refusal::none || ! showsOutputBoxes)
        return;

    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, InterfaceBaseClass::refusalTitle (why),
                                       InterfaceBaseClass::refusalText (why, refusedOutputName), {}, nullptr);
}

bool ContentComp::LoadFirmwareFromFile (const juce::String& path)
{
    auto image = std::make_unique<FirmwareFormFileClass> (path);

    if (image->getCodePtr() == nullptr)
        return false;

    useImage (std::move (image));
    return true;
}

void ContentComp::showState()
{
    // From what holds now, never from what was shown before: however many
    // change messages were merged into one callback, the result is the same.
    const bool running = protocol->isTransferRunning();
    const bool connected = interface->IsConnected();

    interface->setEnabled (! running);
    updateButton->setColour (juce::TextButton::buttonColourId, connected ? readyColour() : waitingColour());
    updateButton->setEnabled (connected && ! running && ! fileRefused);
}

void ContentComp::showWhyNoOutputs()
{
    // Where the system's MIDI cannot be reached, the status line says so, and
    // the lines below the bar why, in full: the thing to do is at its end.
    const auto why = interface->getWhyNoOutputs();
    whyNoOutputsLabel->setVisible (why.isNotEmpty());

    if (why.isEmpty())
        return;

    whyNoOutputsLabel->setText (why.substring (0, 1).toUpperCase() + why.substring (1) + ".", juce::dontSendNotification);

    if (! protocol->isTransferRunning())
        progressLabel->setText (OutputChoice::noOutputsText ({}), juce::dontSendNotification);
}

void ContentComp::resized()
{
    const int w = getWidth();

    infoLabel->setBounds (10, 15, w - 20, 50);
    helpButton->setBounds (w - 104, 70, 94, 30);
    step1Label->setBounds (10, infoLabel->getBottom() + 5, w - 20, 30);
    interface->setBounds (10, step1Label->getBottom() + 5, w - 20, interface->getHeight());
    step2Label->setBounds (10, interface->getBottom() + 10, w - 20, 30);
    updateButton->setBounds (w - 104, step2Label->getBottom() + 20, 94, 30);
    progressBar->setBounds (10, step2Label->getBottom() + 20, w - 114, 30);
    whyNoOutputsLabel->setBounds (10, progressBar->getBottom() + 15, w - 20, 70);

    helpWindow->centreWithSize (550, 400);
}

void ContentComp::buttonClicked (juce::Button* button)
{
    if (button == updateButton.get())
    {
        if (fileRefused)
            return;

        if (interface->IsConnected())
        {
            // A press during a transfer changes nothing, the bar included.
            if (! protocol->isTransferRunning())
                progressValue = 0.0;

            protocol->Upload();

            // The transport and the button stay disabled until the transfer
            // announces its end; when none runs after all, nothing changes.
            showState();
        }
        else if (interface->getLastRefusal() == InterfaceBaseClass::Refusal::none && showsOutputBoxes)
        {
            // (An output refused for a reason of its own has had a box saying so.)
            juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, {},
                                               "Please select an output device:", {}, nullptr);
        }
    }
    else if (button == helpButton.get())
    {
        helpWindow->setVisible (! helpWindow->isVisible());
        helpWindow->centreWithSize (550, 400);
    }
}

void ContentComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == interface.get())
    {
        tellAboutRefusedOutputs();
        showWhyNoOutputs();
    }
    else if (source == protocol.get())
    {
        progressValue = protocol->getProgress();
        progressLabel->setText ("Update progress: " + protocol->getProgressText(), juce::dontSendNotification);
    }

    showState();
    repaint();
}
