#include "app/Application.h"

#include "app/MainWindow.h"
#include "ui/LightLookAndFeel.h"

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

    mainWindow = std::make_unique<MainWindow> (commandLine);
    mainWindow->centreWithSize (650, 400);
    mainWindow->setVisible (true);
    mainWindow->setResizeLimits (650, 400, 650, 400);
}

void Application::shutdown()
{
    // The window deletes the panel, which stops the transfer before anything else.
    mainWindow.reset();

    // After the last window: its destructor puts JUCE's default look back.
    lookAndFeel.reset();
}

void Application::anotherInstanceStarted (const juce::String&)
{
}
