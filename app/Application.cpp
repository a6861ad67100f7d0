#include "app/Application.h"

#include "app/MainWindow.h"
#include "ui/LightLookAndFeel.h"

Application::Application() = default;

Application::~Application() = default;

const juce::String Application::getApplicationName()    { return "Sondrel by Kelvaro"; }
const juce::String Application::getApplicationVersion() { return "1.0"; }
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
