#include "app/WindowlessUpdate.h"

#include "app/StopRequests.h"
#include "firmware/FirmwareFormFileClass.h"
#include "firmware/FirmwareImageCheck.h"
#include "firmware/TamselDelayFirmwareClass.h"
#include "transfer/BasicSysexProtocolClass.h"
#include "transfer/WindowlessTransport.h"
#include "ui/ConsoleStreams.h"
#include "ui/ContentComp.h"
#include "ui/OutputChoice.h"

const char* const WindowlessUpdate::stoppedText =
    "Update stopped before its end: the pedal did not get the whole firmware. Run the update again.";

const char* const WindowlessUpdate::programName = "Veltrava";

namespace
{
    // How often the update looks for a request to stop and redraws the time left.
    constexpr int tickMs = 100;
}

WindowlessUpdate::WindowlessUpdate (const CommandLineOptions& commandLine, std::function<void (const juce::String&)> printer,
                                    bool onTerminal, MidiDeviceLayer* deviceLayer)
    : options (commandLine),
      policy (true, true),
      print (std::move (printer)),
      layer (deviceLayer != nullptr ? *deviceLayer : MidiDeviceLayer::getCurrent()),
      progress (onTerminal, print),
      stopRequestsSeen (StopRequests::count())
{
}

WindowlessUpdate::~WindowlessUpdate()
{
    stopTimer();

    // 1. The engine: its destructor stops the worker, so no transfer outlives
    //    the transport or the image. 2. The transport, 3. the image.
    if (protocol != nullptr)
        protocol->removeChangeListener (this);

    protocol.reset();
    transport.reset();
    image.reset();
}

void WindowlessUpdate::start()
{
    if (! options.unknownOptions.isEmpty())
    {
        end (UnattendedPolicy::cannotStart,
             juce::String (programName) + ": unknown option " + options.unknownOptions.joinIntoString (" ")
               + ". Nothing was sent; --help lists the options.");
        return;
    }

    if (options.fileNamed)
    {
        juce::String problem;
        image = FirmwareFormFileClass::loadImageOrNothing (options.path, problem);

        if (image == nullptr)
        {
            end (UnattendedPolicy::noTransfer, problem + "\nNothing was sent.");
            return;
        }
    }
    else
    {
        // The built-in image, at full speed, as an unattended window sends it.
        auto builtIn = std::make_unique<TamselDelayFirmwareClass>();
        builtIn->setProduct ("Veltrava");
        builtIn->setFullSpeed (1);
        image = std::move (builtIn);
    }

    transport = std::make_unique<WindowlessTransport> (&layer);

    juce::String whyNot;
    const int number = OutputChoice::find (options.outputText, options.outputNumber, layer, whyNot);

    if (number > 0)
    {
        beginTransfer (number);
        return;
    }

    if (options.waitSeconds <= 0 || number < 0)
    {
        end (UnattendedPolicy::noTransfer, whyNot);
        return;
    }

    // The pedal may be plugged in after the start: its output is looked for
    // at every tick until the wait is over.
    waitUntil = juce::Time::getMillisecondCounterHiRes() + options.waitSeconds * 1000.0;
    print ("Waiting up to " + juce::String (options.waitSeconds) + " s for the MIDI output to appear.\n");
    startTimer (tickMs);
}

void WindowlessUpdate::beginTransfer (int outputNumber)
{
    if (! openOutput (outputNumber))
        return;

    totalMessages = FirmwareImageCheck::check (image->getCodePtr(), image->getSize()).messageCount;

    protocol = std::make_unique<BasicSysexProtocolClass> (transport.get(), image.get());
    protocol->addChangeListener (this);

    print ("Updating the pedal on the MIDI output \"" + transport->getChosenOutput().name + "\".\n");

    startedAt = juce::Time::getMillisecondCounterHiRes();
    protocol->Upload();
    startTimer (tickMs);
}

bool WindowlessUpdate::openOutput (int number)
{
    transport->setOutputDevice (number);

    if (transport->IsConnected())
        return true;

    const auto name = transport->getChosenOutput().name;

    switch (transport->getLastRefusal())
    {
        case InterfaceBaseClass::Refusal::inUse:
            end (UnattendedPolicy::noTransfer, ContentComp::inUseMessage (name) + "\nNothing was sent.");
            break;

        case InterfaceBaseClass::Refusal::noRawDevice:
            end (UnattendedPolicy::noTransfer, ContentComp::noRawDeviceMessage (name) + "\nNothing was sent.");
            break;

        case InterfaceBaseClass::Refusal::none:
            end (UnattendedPolicy::noTransfer, "The MIDI output \"" + name + "\" could not be opened. Nothing was sent.");
            break;
    }

    return false;
}

void WindowlessUpdate::requestStop()
{
    if (protocol != nullptr && protocol->isTransferRunning())
        protocol->stopAfterMessage();
}

void WindowlessUpdate::showProgress (bool withStatus)
{
    const auto status = protocol->getProgressText();

    progress.show (protocol->getFraction(), protocol->getMessagesSent(), totalMessages,
                   (juce::Time::getMillisecondCounterHiRes() - startedAt) / 1000.0,
                   ! withStatus || status == BasicSysexProtocolClass::uploadingText ? juce::String() : status);
}

void WindowlessUpdate::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (ended || protocol == nullptr)
        return;

    const auto outcome = protocol->getOutcome();

    if (outcome == ProtocolBaseClass::Outcome::running)
    {
        showProgress();
        return;
    }

    // The bar as it stood at the end, full only when every message went;
    // the outcome follows on its own line.
    showProgress (false);
    end (policy.exitStatusAfter (outcome),
         outcome == ProtocolBaseClass::Outcome::stopped ? juce::String (stoppedText) : protocol->getProgressText());
}

void WindowlessUpdate::timerCallback()
{
    const int requests = StopRequests::count();

    if (protocol == nullptr)
    {
        // Waiting for the output: a stop request ends the wait, with nothing sent.
        juce::String whyNot;
        const int number = requests != stopRequestsSeen
                               ? -1 : OutputChoice::find (options.outputText, options.outputNumber, layer, whyNot);

        if (number > 0)
        {
            stopTimer();
            beginTransfer (number);
        }
        else if (number < 0 || juce::Time::getMillisecondCounterHiRes() >= waitUntil)
        {
            end (requests != stopRequestsSeen ? UnattendedPolicy::transferInterrupted : UnattendedPolicy::noTransfer,
                 requests != stopRequestsSeen ? juce::String ("Stopped while waiting for the MIDI output. Nothing was sent.")
                                              : whyNot);
        }

        return;
    }

    if (requests != stopRequestsSeen)
    {
        stopRequestsSeen = requests;
        requestStop();
    }

    if (protocol != nullptr && protocol->isTransferRunning())
        showProgress();
}

void WindowlessUpdate::end (int status, const juce::String& text)
{
    if (ended)
        return;

    ended = true;
    exitStatus = status;
    stopTimer();

    if (protocol != nullptr)
        progress.finish (text);
    else
        print (text + "\n");

    if (onEnded)
        onEnded();
}

int WindowlessUpdate::run (const CommandLineOptions& options)
{
    // First, as JUCE may write to standard error as it starts (a debug build
    // prints its version), and a closed one must not end the run.
    StopRequests::install();

    // JUCE's message manager, though no window: the engine and the device
    // layer post their news to it.
    const juce::ScopedJuceInitialiser_GUI initialised;

    int status = UnattendedPolicy::noTransfer;

    {
        WindowlessUpdate update (options, [] (const juce::String& text) { ConsoleStreams::printError (text); },
                                 ConsoleStreams::errorIsTerminal());
        update.onEnded = [] { juce::MessageManager::getInstance()->stopDispatchLoop(); };
        update.start();

        if (! update.hasEnded())
            juce::MessageManager::getInstance()->runDispatchLoop();

        status = update.getExitStatus();
    }

    return status;
}
