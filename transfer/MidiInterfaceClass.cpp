#include "transfer/MidiInterfaceClass.h"

#include <chrono>
#include <functional>
#include <limits>

namespace
{
    const char* const disconnectedText = "(Disconnected)";

    constexpr int captionBand = 20;     // room above each list for its caption
    constexpr int selectorHeight = 30;

    int nextSlot (int slot) noexcept
    {
        return (slot + 1) % MidiInterfaceClass::ringSize;
    }

    /** The device is still present, under the name that its entry showed. */
    bool stillPresent (const juce::Array<juce::MidiDeviceInfo>& now, const juce::MidiDeviceInfo& device)
    {
        return now.contains (device);
    }

    /** Fills a list with "(Disconnected)" and the devices, without notification. */
    void fillSelector (juce::ComboBox& selector, const juce::StringArray& names)
    {
        selector.clear (juce::dontSendNotification);
        selector.addItem (disconnectedText, names.size() + 1);

        // JUCE keeps a trailing separator, so one goes in only when devices follow.
        if (! names.isEmpty())
            selector.addSeparator();

        for (int i = 0; i < names.size(); ++i)
            selector.addItem (names[i], i + 1);
    }

    /** Builds a list of "(Disconnected)" and the devices, makes it a visible child
        of parent with a caption above it, and selects "(Disconnected)". */
    void buildSelector (juce::Component& parent, juce::ComboBox& selector, juce::Label& caption,
                        const juce::StringArray& names)
    {
        parent.addAndMakeVisible (selector);
        caption.attachToComponent (&selector, false);
        fillSelector (selector, names);
        selector.setSelectedId (names.size() + 1, juce::sendNotificationAsync);
    }
}

MidiInterfaceClass::MidiInterfaceClass (bool shouldHaveOutput, bool shouldHaveInput, MidiDeviceLayer* deviceLayer)
    : wantInput (shouldHaveInput),
      wantOutput (shouldHaveOutput),
      layer (deviceLayer != nullptr ? *deviceLayer : MidiDeviceLayer::getCurrent())
{
    if (wantOutput)
    {
        outputs = MidiDeviceList (layer.getOutputs());

        outputSelector = std::make_unique<juce::ComboBox> ("Output Selector");
        outputLabel = std::make_unique<juce::Label> (juce::String(), "Select an output device:");
        outputSelector->setColour (juce::ComboBox::buttonColourId, juce::Colours::white);
        buildSelector (*this, *outputSelector, *outputLabel, outputs.getNames());
        outputSelector->addListener (this);
    }

    if (wantInput)
    {
        inputs = MidiDeviceList (layer.getInputs());

        inputSelector = std::make_unique<juce::ComboBox> ("Input Selector");
        inputLabel = std::make_unique<juce::Label> (juce::String(), "Select an input device:");
        buildSelector (*this, *inputSelector, *inputLabel, inputs.getNames());
        inputSelector->addListener (this);
    }

    if (wantOutput || wantInput)
        layer.addListener (this);
}

MidiInterfaceClass::~MidiInterfaceClass()
{
    // Once this returns no report of a change reaches the transport; the
    // AsyncUpdater's destructor drops one still pending.
    layer.removeListener (this);
    stopTimer();

    // 1. The child components: the captions, then the lists.
    outputLabel.reset();
    inputLabel.reset();
    outputSelector.reset();
    inputSelector.reset();

    // 2. The input: once it is deleted no callback can reach the ring.
    closeInput();

    // 3. The output, under deviceLock.
    closeOutput();
}

//==============================================================================
void MidiInterfaceClass::openOutputDevice (int id)
{
    // The entry's own device, and only while it is still there under its name:
    // an identifier that a new device took over opens nothing.
    const auto* listed = outputs.deviceFor (id);
    const auto device = listed != nullptr ? *listed : juce::MidiDeviceInfo();
    const bool present = listed != nullptr && stillPresent (layer.getOutputs(), device);
    auto failure = MidiDeviceLayer::OpenFailure::none;

    interruptOutput();

    {
        // Held across the close and the open: a Tx finishes on the old output
        // (at once: its waits were interrupted), or waits and then sends on
        // the new one.
        const juce::ScopedLock sl (deviceLock);

        midiOutput.reset();
        openOutputIdentifier.clear();
        outputFailed.store (false);
        closingOutput.store (false);

        if (present)
            midiOutput = layer.openOutput (device.identifier, &failure);

        if (midiOutput != nullptr)
            openOutputIdentifier = device.identifier;
    }

    // Nothing can be sent to a device that another program holds, or to a
    // device's port whose raw device is missing, and the user can do
    // something about either: counted, for the listeners to say so.
    lastRefusal = midiOutput != nullptr                                   ? Refusal::none
                : failure == MidiDeviceLayer::OpenFailure::inUse         ? Refusal::inUse
                : failure == MidiDeviceLayer::OpenFailure::noRawDevice   ? Refusal::noRawDevice
                                                                         : Refusal::none;

    if (lastRefusal != Refusal::none)
    {
        ++refusals;
        lastRefusedName = device.name;

        // The list shows what is open, so that picking the entry again, once
        // the cause is gone, is a change that opens it.
        if (outputSelector != nullptr)
            outputSelector->setSelectedId (outputs.disconnectedId(), juce::dontSendNotification);   // "(Disconnected)"
    }
}

bool MidiInterfaceClass::isOutputEntryOpen (int id) const
{
    const auto* device = outputs.deviceFor (id);
    return midiOutput != nullptr && device != nullptr && device->identifier == openOutputIdentifier;
}

InterfaceBaseClass::Refusal MidiInterfaceClass::getLastRefusal()
{
    return lastRefusal;
}

int MidiInterfaceClass::getRefusalCount()
{
    return refusals;
}

juce::String MidiInterfaceClass::getLastRefusedOutputName()
{
    return lastRefusedName;
}

void MidiInterfaceClass::openInputDevice (int id)
{
    closeInput();

    const auto* listed = inputs.deviceFor (id);

    if (listed == nullptr)
        return;

    const auto device = *listed;

    if (! stillPresent (layer.getInputs(), device))
        return;

    midiInput = layer.openInput (device.identifier, this);

    if (midiInput != nullptr)
    {
        openInputIdentifier = device.identifier;
        midiInput->start();
        inputOpen.store (true);
    }
}

void MidiInterfaceClass::interruptOutput()
{
    // midiOutput is written on this thread only, so it is read here without
    // the lock: a send that waits on a slow device gives up, and the close
    // that follows takes the lock within moments, never behind that device.
    if (midiOutput != nullptr)
    {
        closingOutput.store (true);
        midiOutput->interruptWaits();
    }
}

void MidiInterfaceClass::closeOutput()
{
    interruptOutput();

    const juce::ScopedLock sl (deviceLock);
    midiOutput.reset();
    openOutputIdentifier.clear();
    outputFailed.store (false);
    closingOutput.store (false);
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
    if (outputSelector != nullptr)
        outputSelector->setSelectedId (id, juce::sendNotificationAsync);

    sendChangeMessage();
    openOutputDevice (id);
}

void MidiInterfaceClass::setInputDevice (int id)
{
    if (inputSelector != nullptr)
        inputSelector->setSelectedId (id, juce::sendNotificationAsync);

    sendChangeMessage();
    openInputDevice (id);
}

void MidiInterfaceClass::comboBoxChanged (juce::ComboBox* box)
{
    if (box == nullptr)
        return;

    if (box == outputSelector.get())
    {
        const int selected = box->getSelectedId();

        if (selected <= outputs.size())
        {
            // The entry's device may be open already, as when setOutputDevice
            // acted on this selection before its notification came: reopening
            // would close an output that a transfer may be writing to, and drop
            // what it had not sent yet.
            if (! isOutputEntryOpen (selected))
                openOutputDevice (selected);    // 0, no item shown: closes and opens none

            sendChangeMessage();
        }
        else if (selected == outputs.disconnectedId())
        {
            closeOutput();
            sendChangeMessage();
        }
    }

    if (box == inputSelector.get())
    {
        const int selected = box->getSelectedId();

        if (selected <= inputs.size())
        {
            openInputDevice (selected);
            sendChangeMessage();
        }
        else if (selected == inputs.disconnectedId())
        {
            closeInput();
            sendChangeMessage();
        }
    }
}

//==============================================================================
int MidiInterfaceClass::Tx (const void* data, unsigned long length)
{
    const juce::ScopedLock sl (deviceLock);

    if (midiOutput == nullptr)
        return txNoOutput;

    // An empty message has nothing to send; the result still tells that the
    // output is open. No MidiMessage holds more than INT_MAX bytes.
    jassert (length <= static_cast<unsigned long> (std::numeric_limits<int>::max()));

    if (length == 0 || length > static_cast<unsigned long> (std::numeric_limits<int>::max()))
        return txSent;

    const int result = noteGone (midiOutput->sendMessageNow (juce::MidiMessage (data, static_cast<int> (length), 0.0)));

    // A send cut short because the output is being closed.
    return result != txSent && closingOutput.load() ? txNoOutput : result;
}

int MidiInterfaceClass::Flush()
{
    const juce::ScopedLock sl (deviceLock);

    if (midiOutput == nullptr)
        return txNoOutput;

    const int result = noteGone (midiOutput->drain (std::chrono::milliseconds (stallLimitMs)));
    return result != txSent && closingOutput.load() ? txNoOutput : result;
}

TxResult MidiInterfaceClass::noteGone (TxResult result)
{
    // An output found gone is of no more use, even should a device of its name
    // be back before the list is read again (as after a quick replug): the
    // message thread closes it.
    if (result == txGone)
    {
        outputFailed.store (true);
        triggerAsyncUpdate();
    }

    return result;
}

bool MidiInterfaceClass::IsConnected()
{
    // midiOutput is written only on this (the message) thread, so it is read here without the lock.
    const bool hasOutput = midiOutput != nullptr;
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

    if (outputSelector != nullptr)
    {
        outputSelector->setBounds (0, y, width, selectorHeight);
        y += selectorHeight + captionBand;
    }

    if (inputSelector != nullptr)
        inputSelector->setBounds (0, y, width, selectorHeight);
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
    const bool menuOpen = (outputSelector != nullptr && outputSelector->isPopupActive())
                       || (inputSelector != nullptr && inputSelector->isPopupActive());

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
    // whose sends found it gone. midiOutput is written only on this thread.
    const bool openOutputDead = midiOutput != nullptr && (outputFailed.load() || ! midiOutput->isAlive());

    /** Rebuilds one side's list; the entry shown stays on its device. Returns
        true when the side's open device had gone and was closed. */
    const auto refreshSide = [] (juce::ComboBox& selector, MidiDeviceList& list,
                                 const juce::Array<juce::MidiDeviceInfo>& now,
                                 const juce::String& openIdentifier, const std::function<void()>& close)
    {
        const auto u = list.update (now, selector.getSelectedId(), openIdentifier);

        if (! u.changed)
            return false;

        fillSelector (selector, list.getNames());

        if (u.selectId > 0)
            selector.setSelectedId (u.selectId, juce::dontSendNotification);

        if (u.openGone)
            close();

        return u.openGone;
    };

    if (outputSelector != nullptr)
        closedOne = refreshSide (*outputSelector, outputs, layer.getOutputs(),
                                 openOutputIdentifier, [this] { closeOutput(); }) || closedOne;

    if (openOutputDead)
    {
        if (midiOutput != nullptr)
            closeOutput();

        outputSelector->setSelectedId (outputs.disconnectedId(), juce::dontSendNotification);   // "(Disconnected)"
        closedOne = true;
    }

    if (inputSelector != nullptr)
        closedOne = refreshSide (*inputSelector, inputs, layer.getInputs(),
                                 openInputIdentifier, [this] { closeInput(); }) || closedOne;

    if (closedOne)
        sendChangeMessage();
}

//==============================================================================
void MidiInterfaceClass::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto* bytes = message.getRawData();
    const int count = message.getRawDataSize();

    int write = rxWrite.load (std::memory_order_relaxed);   // only this thread changes it

    for (int i = 0; i < count; ++i)
    {
        const int next = nextSlot (write);

        // Full: the newest byte is dropped, so what is in the ring stays in order
        // and the ring never reads as empty.
        if (next == rxRead.load (std::memory_order_acquire))
        {
            rxOverflows.fetch_add (1, std::memory_order_relaxed);
            continue;
        }

        rxBuffer[static_cast<size_t> (write)] = bytes[i];
        write = next;
        rxWrite.store (write, std::memory_order_release);
    }
}

unsigned long MidiInterfaceClass::Rx (void* buffer, unsigned long length)
{
    if (! inputOpen.load() || length == 0 || buffer == nullptr)
        return 0;

    auto* out = static_cast<uint8_t*> (buffer);
    const int write = rxWrite.load (std::memory_order_acquire);
    int read = rxRead.load (std::memory_order_relaxed);     // only this thread changes it
    unsigned long copied = 0;

    while (copied < length && read != write)
    {
        out[copied++] = rxBuffer[static_cast<size_t> (read)];
        read = nextSlot (read);
    }

    rxRead.store (read, std::memory_order_release);
    return copied;
}

uint64_t MidiInterfaceClass::getRxOverflowCount() const noexcept
{
    return rxOverflows.load();
}
