#include "transfer/MidiInterfaceClass.h"

#include <chrono>
#include <functional>

namespace
{
    constexpr int captionBand = 20;     // room above each list for its caption
    constexpr int selectorHeight = 30;
}

MidiInterfaceClass::MidiInterfaceClass (bool shouldHaveOutput, bool shouldHaveInput, MidiDeviceLayer* deviceLayer)
    : wantInput (shouldHaveInput),
      wantOutput (shouldHaveOutput),
      layer (deviceLayer != nullptr ? *deviceLayer : MidiDeviceLayer::getCurrent()),
      output (layer)
{
    // The message thread closes an output that a send found gone.
    output.onGone = [this] { triggerAsyncUpdate(); };

    if (wantOutput)
    {
        outputSide = std::make_unique<DeviceListSide> (*this, "Output Selector", "Select an output device:",
                                                       noteWhyNoOutputs (layer.getOutputs()), *this);
        outputSide->getSelector().setColour (juce::ComboBox::buttonColourId, juce::Colours::white);
    }

    if (wantInput)
        inputSide = std::make_unique<DeviceListSide> (*this, "Input Selector", "Select an input device:",
                                                      layer.getInputs(), *this);

    if (wantOutput || wantInput)
        layer.addListener (this);
}

MidiInterfaceClass::~MidiInterfaceClass()
{
    // Once this returns no report of a change reaches the transport; the
    // AsyncUpdater's destructor drops one still pending.
    layer.removeListener (this);
    stopTimer();

    // 1. The child components: each side's caption, then its list.
    outputSide.reset();
    inputSide.reset();

    // 2. The input: once it is deleted no callback can reach the ring.
    closeInput();

    // 3. The output, under its lock.
    closeOutput();
}

//==============================================================================
void MidiInterfaceClass::openOutputDevice (int id)
{
    const auto* present = outputSide != nullptr ? outputSide->presentDeviceFor (id, layer.getOutputs()) : nullptr;

    // On a refusal the list shows what is open, so that picking the entry
    // again, once the cause is gone, is a change that opens it.
    openOutputOn (output, present != nullptr ? *present : juce::MidiDeviceInfo(),
                  [this] { outputSide->showDisconnected(); });
}

bool MidiInterfaceClass::isOutputEntryOpen (int id) const
{
    const auto* device = outputSide != nullptr ? outputSide->getList().deviceFor (id) : nullptr;
    return output.isOpen() && device != nullptr && device->identifier == output.getOpenIdentifier();
}

void MidiInterfaceClass::openInputDevice (int id)
{
    closeInput();

    const auto* present = inputSide != nullptr ? inputSide->presentDeviceFor (id, layer.getInputs()) : nullptr;

    if (present == nullptr)
        return;

    const auto device = *present;
    midiInput = layer.openInput (device.identifier, this);

    if (midiInput != nullptr)
    {
        openInputIdentifier = device.identifier;
        midiInput->start();
        inputOpen.store (true);
    }
}

void MidiInterfaceClass::closeOutput()
{
    output.close();
}

void MidiInterfaceClass::closeInput()
{
    if (midiInput == nullptr)
        return;

    inputOpen.store (false);
    midiInput->stop();
    midiInput.reset();
    openInputIdentifier.clear();
}

void MidiInterfaceClass::setOutputDisconnected()
{
    closeOutput();
}

void MidiInterfaceClass::setInputDisconnected()
{
    closeInput();
}

//==============================================================================
void MidiInterfaceClass::setOutputDevice (int id)
{
    if (outputSide != nullptr)
        outputSide->getSelector().setSelectedId (id, juce::sendNotificationAsync);

    sendChangeMessage();
    openOutputDevice (id);
}

void MidiInterfaceClass::selectOutput (const juce::MidiDeviceInfo& device)
{
    const auto entryFor = [this, &device]
    {
        const auto& list = outputSide->getList();

        for (int id = 1; id <= list.size(); ++id)
            if (const auto* d = list.deviceFor (id); d != nullptr && d->identifier == device.identifier)
                return id;

        return 0;
    };

    if (outputSide == nullptr)
        return;

    int id = device.identifier.isNotEmpty() ? entryFor() : 0;

    // The device may have come after the list was last built.
    if (id == 0 && device.identifier.isNotEmpty())
    {
        refreshDeviceLists();
        id = entryFor();
    }

    setOutputDevice (id);
}

void MidiInterfaceClass::setInputDevice (int id)
{
    if (inputSide != nullptr)
        inputSide->getSelector().setSelectedId (id, juce::sendNotificationAsync);

    sendChangeMessage();
    openInputDevice (id);
}

void MidiInterfaceClass::comboBoxChanged (juce::ComboBox* box)
{
    /** A pick in one side's list: the entry's device opens (0, no item shown,
        closes and opens none), or "(Disconnected)" closes; a change message
        follows either. */
    const auto followPick = [this, box] (DeviceListSide* side, const std::function<void (int)>& open,
                                         const std::function<void()>& close)
    {
        if (side == nullptr || ! side->isSelector (box))
            return;

        const int selected = box->getSelectedId();

        if (selected <= side->getList().size())
            open (selected);
        else if (selected == side->getList().disconnectedId())
            close();
        else
            return;

        sendChangeMessage();
    };

    followPick (outputSide.get(),
                [this] (int id)
                {
                    // The entry's device may be open already, as when setOutputDevice
                    // acted on this selection before its notification came: reopening
                    // would close an output that a transfer may be writing to, and drop
                    // what it had not sent yet.
                    if (! isOutputEntryOpen (id))
                        openOutputDevice (id);
                },
                [this] { closeOutput(); });

    followPick (inputSide.get(), [this] (int id) { openInputDevice (id); }, [this] { closeInput(); });
}

//==============================================================================
int MidiInterfaceClass::Tx (const void* data, unsigned long length)
{
    return output.send (data, length);
}

int MidiInterfaceClass::Flush()
{
    return output.drain (std::chrono::milliseconds (stallLimitMs));
}

bool MidiInterfaceClass::IsConnected()
{
    const bool hasOutput = output.isOpen();
    const bool hasInput = midiInput != nullptr;

    if (wantOutput && wantInput)
        return hasOutput && hasInput;

    if (wantOutput)
        return hasOutput;

    if (wantInput)
        return hasInput;

    return false;
}

int MidiInterfaceClass::getHeight()
{
    return (wantOutput && wantInput) ? 2 * (captionBand + selectorHeight)
                                     : captionBand + selectorHeight;
}

void MidiInterfaceClass::resized()
{
    const int width = getWidth();
    int y = captionBand;

    if (outputSide != nullptr)
    {
        outputSide->getSelector().setBounds (0, y, width, selectorHeight);
        y += selectorHeight + captionBand;
    }

    if (inputSide != nullptr)
        inputSide->getSelector().setBounds (0, y, width, selectorHeight);
}

//==============================================================================
void MidiInterfaceClass::midiDevicesChanged()
{
    triggerAsyncUpdate();
}

void MidiInterfaceClass::handleAsyncUpdate()
{
    refreshDeviceLists();
}

void MidiInterfaceClass::timerCallback()
{
    stopTimer();
    refreshDeviceLists();
}

void MidiInterfaceClass::enablementChanged()
{
    if (isEnabled() && refreshWaiting)
        triggerAsyncUpdate();
}

void MidiInterfaceClass::refreshDeviceLists()
{
    const bool menuOpen = (outputSide != nullptr && outputSide->isMenuOpen())
                       || (inputSide != nullptr && inputSide->isMenuOpen());

    switch (MidiDeviceList::whenToRebuild (isEnabled(), menuOpen))
    {
        case MidiDeviceList::Rebuild::whenEnabled:
            // A transfer runs: an output that goes now fails it through Tx,
            // and the lists follow once it is over.
            refreshWaiting = true;
            return;

        case MidiDeviceList::Rebuild::afterMenuCloses:
            startTimer (250);
            return;

        case MidiDeviceList::Rebuild::now:
            break;
    }

    refreshWaiting = false;
    bool closedOne = false;

    // An open output whose device has gone, even where a device of the same
    // name and identifier has taken its place (a pedal that restarted), or
    // whose sends found it gone.
    const bool openOutputDead = output.hasGone();

    if (outputSide != nullptr && outputSide->refresh (noteWhyNoOutputs (layer.getOutputs()), output.getOpenIdentifier()))
    {
        closeOutput();
        closedOne = true;
    }

    if (openOutputDead)
    {
        closeOutput();
        outputSide->showDisconnected();
        closedOne = true;
    }

    if (inputSide != nullptr && inputSide->refresh (layer.getInputs(), openInputIdentifier))
    {
        closeInput();
        closedOne = true;
    }

    if (closedOne)
        sendChangeMessage();
}

juce::Array<juce::MidiDeviceInfo> MidiInterfaceClass::noteWhyNoOutputs (const juce::Array<juce::MidiDeviceInfo>& outputs)
{
    // Asked only of an empty list: the layer may have to try the system for it.
    whyNoOutputs = outputs.isEmpty() ? layer.whyNoMidi() : juce::String();
    return outputs;
}

//==============================================================================
void MidiInterfaceClass::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    ring.write (message.getRawData(), message.getRawDataSize());
}

unsigned long MidiInterfaceClass::Rx (void* buffer, unsigned long length)
{
    if (! inputOpen.load())
        return 0;

    return ring.read (buffer, length);
}

uint64_t MidiInterfaceClass::getRxOverflowCount() const noexcept
{
    return ring.getOverflowCount();
}
