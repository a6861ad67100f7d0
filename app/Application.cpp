#include "app/Application.h"

#include "app/MainWindow.h"
#include "app/ScreenCheck.h"
#include "ui/LightLookAndFeel.h"
#include "ui/XEventQueueGuard.h"

Application::Application (const CommandLineOptions& commandLineOptions)
    : options (commandLineOptions),
      policy (commandLineOptions)
{
}

Application::~Application() = default;

// Both from the build (the project's name and version in CMakeLists.txt).
const juce::String Application::getApplicationName()    { return JUCE_APPLICATION_NAME_STRING; }
const juce::String Application::getApplicationVersion() { return JUCE_APPLICATION_VERSION_STRING; }
bool Application::moreThanOneInstanceAllowed()          { return false; }

void Application::initialise (const juce::String&)
{
    lookAndFeel = std::make_unique<LightLookAndFeel>();
    lookAndFeel->installAsDefault();

    // Without it, a click can wait unseen in Xlib's queue (XEventQueueGuard.h).
    xEvents = std::make_unique<XEventQueueGuard>();

    mainWindow = std::make_unique<MainWindow> (options);
    mainWindow->centreWithSize (650, 400);
    mainWindow->setVisible (true);
    mainWindow->setResizeLimits (650, 400, 650, 400);

    // JUCE's window system has its own connection to the display now.
    ScreenCheck::releaseDisplay();
}

void Application::shutdown()
{
    // A script that runs the update unattended learns from the status whether
    // the pedal got its firmware. A second copy has no window: JUCE handed its
    // command line to the running copy (which ignores it) and never called
    // initialise, so an unattended update asked of it did not happen.
    setApplicationReturnValue (mainWindow == nullptr ? policy.exitStatusBesideAnotherCopy()
                                                     : policy.exitStatusAfter (mainWindow->getLastOutcome()));

    // The window deletes the panel, which stops the transfer before anything else.
    mainWindow.reset();
    xEvents.reset();

    // After the last window: its destructor puts JUCE's default look back.
    lookAndFeel.reset();
}

void Application::anotherInstanceStarted (const juce::String&)
{
}
