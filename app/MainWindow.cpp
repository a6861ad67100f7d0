#include "app/MainWindow.h"

#include "firmware/FirmwareBaseClass.h"
#include "resources/AppIcon.h"
#include "transfer/ProtocolBaseClass.h"
#include "ui/CommandLineOptions.h"
#include "ui/ContentComp.h"
#include "ui/LightLookAndFeel.h"

MainWindow::MainWindow (const CommandLineOptions& options)
    : juce::DocumentWindow ({}, juce::Colour (LightLookAndFeel::windowBackgroundArgb),
                            juce::DocumentWindow::closeButton, true),
      policy (options)
{
    // The panel applies the command line while it is built; message boxes it
    // opens come up before this window is on screen.
    content = new ContentComp (this, options);
    setResizable (true, false);
    setContentOwned (content, false);

    const auto* image = content->getFirmware();
    setName (titleFor (image->getProduct(), image->getVersion(), image->getRevision()));
    setIcon (AppIcon::get());
    setVisible (true);

    // The panel is built, with its last protocol: an unattended transfer has
    // started by now, or none could.
    protocol = content->getProtocol();
    protocol->addChangeListener (this);

    if (policy.isUnattended())
        quitWhenTheRunIsOver();
}

MainWindow::~MainWindow()
{
    // Before the panel, and with it the protocol, goes.
    if (protocol != nullptr)
        protocol->removeChangeListener (this);
}

ProtocolBaseClass::Outcome MainWindow::getLastOutcome() const
{
    return protocol != nullptr ? protocol->getOutcome() : ProtocolBaseClass::Outcome::none;
}

void MainWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    quitWhenTheRunIsOver();
}

void MainWindow::quitWhenTheRunIsOver()
{
    if (quitRequested || ! policy.quitsAfter (getLastOutcome()))
        return;

    quitRequested = true;

    // From the message loop: the window may still be under construction here.
    juce::MessageManager::callAsync ([]
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });
}

juce::String MainWindow::titleFor (const juce::String& product, const juce::String& version, int revision)
{
    return product + " version " + FirmwareBaseClass::versionWithRevision (version, revision);
}

void MainWindow::closeButtonPressed()
{
    if (protocol != nullptr && protocol->isThreadRunning())
    {
        // First a stop that cuts nothing: the message being written goes
        // whole, and the pedal gets what was sent before the output closes.
        // Only a pedal that takes nothing for that long has the rest cut, by
        // an exit request, which the worker answers within about 1 s, whatever
        // it waits on.
        protocol->stopAfterMessage();

        if (! protocol->waitForThreadToExit (stopBeforeCloseMs))
        {
            protocol->signalThreadShouldExit();
            protocol->waitForThreadToExit (closeWaitMs - stopBeforeCloseMs);
        }
    }

    quitRequested = true;
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
