#include "transfer/MidiInterfaceClass.h"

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

    juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray names;

        for (auto& d : devices)
            names.add (d.name);

        return names;
    }

    /** Builds a list of "(Disconnected)" and the devices, makes it a visible child
        of parent with a caption above it, and selects "(Disconnected)". */
    void buildSelector (juce::Component& parent, juce::ComboBox& selector, juce::Label& caption,
                        const juce::StringArray& names)
    {
        parent.addAndMakeVisible (selector);
        caption.attachToComponent (&selector, false);

        const int disconnectedId = names.size() + 1;
        selector.addItem (disconnectedText, disconnectedId);

        // JUCE keeps a trailing separator, so one goes in only when devices follow.
        if (! names.isEmpty())
            selector.addSeparator();

        for (int i = 0; i < names.size(); ++i)
            selector.addItem (names[i], i + 1);

        selector.setSelectedId (disconnectedId, juce::sendNotificationAsync);
    }
}

MidiInterfaceClass::MidiInterfaceClass (bool shouldHaveOutput, bool shouldHaveInput, MidiDeviceLayer* deviceLayer)
    : wantInput (shouldHaveInput),
      wantOutput (shouldHaveOutput),
      layer (deviceLayer != nullptr ? *deviceLayer : MidiDeviceLayer::getCurrent())
{
    if (wantOutput)
    {
        outputNames = namesOf (layer.getOutputs());
        numOutputs = outputNames.size();

        outputSelector = std::make_unique<juce::ComboBox> ("Output Selector");
        outputLabel = std::make_unique<juce::Label> (juce::String(), "Select an output device:");
        outputSelector->setColour (juce::ComboBox::buttonColourId, juce::Colours::white);
        buildSelector (*this, *outputSelector, *outputLabel, outputNames);
        outputSelector->addListener (this);
    }

    if (wantInput)
    {
        inputNames = namesOf (layer.getInputs());
        numInputs = inputNames.size();

        inputSelector = std::make_unique<juce::ComboBox> ("Input Selector");
        inputLabel = std::make_unique<juce::Label> (juce::String(), "Select an input device:");
        buildSelector (*this, *inputSelector, *inputLabel, inputNames);
        inputSelector->addListener (this);
    }
}

MidiInterfaceClass::~MidiInterfaceClass()
{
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
    // The list is taken fresh, so a stale identifier is never opened.
    const auto devices = (id >= 1 && id <= numOutputs) ? layer.getOutputs()
                                                       : juce::Array<juce::MidiDeviceInfo>();

    // Held across the close and the open: a Tx finishes on the old output, or
    // waits and then sends on the new one.
    const juce::ScopedLock sl (deviceLock);

    midiOutput.reset();

    if (juce::isPositiveAndBelow (id - 1, devices.size()))
        midiOutput = layer.openOutput (devices.getReference (id - 1).identifier);
}

void MidiInterfaceClass::openInputDevice (int id)
{
    closeInput();

    if (id < 1 || id > numInputs)
        return;

    const auto devices = layer.getInputs();

    if (! juce::isPositiveAndBelow (id - 1, devices.size()))
        return;

    midiInput = layer.openInput (devices.getReference (id - 1).identifier, this);

    if (midiInput != nullptr)
    {
        midiInput->start();
        inputOpen.store (true);
    }
}

void MidiInterfaceClass::closeOutput()
{
    const juce::ScopedLock sl (deviceLock);
    midiOutput.reset();
}

void MidiInterfaceClass::closeInput()
{
    if (midiInput == nullptr)
        return;

    inputOpen.store (false);
    midiInput->stop();
    midiInput.reset();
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

        if (selected <= numOutputs)
        {
            openOutputDevice (selected);    // 0, no item shown: closes and opens none
            sendChangeMessage();
        }
        else if (selected == numOutputs + 1)
        {
            closeOutput();
            sendChangeMessage();
        }
    }

    if (box == inputSelector.get())
    {
        const int selected = box->getSelectedId();

        if (selected <= numInputs)
        {
            openInputDevice (selected);
            sendChangeMessage();
        }
        else if (selected == numInputs + 1)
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

    if (length > 0 && length <= static_cast<unsigned long> (std::numeric_limits<int>::max()))
        midiOutput->sendMessageNow (juce::MidiMessage (data, static_cast<int> (length), 0.0));

    return txSent;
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
