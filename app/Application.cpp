#include "app/Application.h"

#include "app/MainWindow.h"
#include "transfer/AutoUpdate.h"
#include "ui/CommandLineOptions.h"
#include "ui/ContentComp.h"
#include "ui/LightLookAndFeel.h"
#include "ui/XEventQueueGuard.h"

Application::Application() = default;

Application::~Application() = default;

// Both from the build (the project's name and version in CMakeLists.txt).
const juce::String Application::getApplicationName()    { return JUCE_APPLICATION_NAME_STRING; }
const juce::String Application::getApplicationVersion() { return JUCE_APPLICATION_VERSION_STRING; }
bool Application::moreThanOneInstanceAllowed()          { return false; }

void Application::initialise (const juce::String& commandLine)
{
    lookAndFeel = std::make_unique<LightLookAndFeel>();
    lookAndFeel->installAsDefault();

    // Without it, a click can wait unseen in Xlib's queue (XEventQueueGuard.h).
    xEvents = std::make_unique<XEventQueueGuard>();

    mainWindow = std::make_unique<MainWindow> (commandLine);
    mainWindow->centreWithSize (650, 400);
    mainWindow->setVisible (true);
    mainWindow->setResizeLimits (650, 400, 650, 400);
}

int Application::exitStatusFor (bool unattended, ProtocolBaseClass::Outcome lastTransfer) noexcept
{
    if (! unattended)
        return completedOrInteractive;

    switch (lastTransfer)
    {
        case ProtocolBaseClass::Outcome::completed:  return completedOrInteractive;
        case ProtocolBaseClass::Outcome::failed:     return transferFailed;
        case ProtocolBaseClass::Outcome::running:
        case ProtocolBaseClass::Outcome::stopped:    return transferInterrupted;
        case ProtocolBaseClass::Outcome::none:       break;
    }

    return noTransfer;
}

void Application::shutdown()
{
    // A second copy: JUCE handed its command line to the running copy (which
    // ignores it) and never called initialise. An unattended update asked of
    // it did not happen, and the script that asked must not read success.
    if (mainWindow == nullptr && CommandLineOptions::parse (getCommandLineParameters()).autoupdate)
        setApplicationReturnValue (anotherCopyRunning);

    // A script that runs the update unattended learns from the status whether
    // the pedal got its firmware.
    if (mainWindow != nullptr)
        if (auto* content = mainWindow->getContent())
            if (auto* protocol = content->getProtocol())
                setApplicationReturnValue (exitStatusFor (autoupdate, protocol->getOutcome()));

    // The window deletes the panel, which stops the transfer before anything else.
    mainWindow.reset();
    xEvents.reset();

    // After the last window: its destructor puts JUCE's default look back.
    lookAndFeel.reset();
}

void Application::anotherInstanceStarted (const juce::String&)
{
}
