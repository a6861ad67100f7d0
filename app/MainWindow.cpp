#include "app/MainWindow.h"

#include "firmware/FirmwareBaseClass.h"
#include "resources/AppIcon.h"
#include "transfer/ProtocolBaseClass.h"
#include "ui/ContentComp.h"
#include "ui/LightLookAndFeel.h"

MainWindow::MainWindow (const juce::String& commandLine)
    : juce::DocumentWindow ({}, juce::Colour (LightLookAndFeel::windowBackgroundArgb),
                            juce::DocumentWindow::closeButton, true)
{
    // The panel applies the command line while it is built; message boxes it
    // opens come up before this window is on screen.
    content = new ContentComp (this, commandLine);
    setResizable (true, false);
    setContentOwned (content, false);

    const auto* image = content->getFirmware();
    setName (titleFor (image->getProduct(), image->getVersion(), image->getRevision()));
    setIcon (AppIcon::get());
    setVisible (true);
}

MainWindow::~MainWindow() = default;

juce::String MainWindow::titleFor (const juce::String& product, const juce::String& version, int revision)
{
    return product + " version " + FirmwareBaseClass::versionWithRevision (version, revision);
}

void MainWindow::closeButtonPressed()
{
    if (content != nullptr)
    {
        if (auto* protocol = content->getProtocol())
        {
            // The worker's waits for the message-thread lock give way to this
            // request, so it returns within about one message's pause.
            protocol->signalThreadShouldExit();
            protocol->waitForThreadToExit (5000);
        }
    }

    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
