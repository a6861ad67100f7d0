/*
 * Drives a MidiInterfaceClass on fake MIDI devices and checks what it lists, opens, sends and
 * receives. The fixture owns the fake devices, the transport and, for transfers, an image and a
 * protocol. A case builds a transport with make or makeSettled, changes devices or picks entries,
 * runs the message loop, then compares the fake's log and sent messages with what it expects. List
 * notifications and change messages arrive asynchronously, so expectations about them need the
 * loop to have run first. Two cases change the output while another thread is sending, and check
 * that no message is cut, lost or doubled.
 */
#include "support/ChangeCounter.h"
#include "support/FakeMidiDeviceLayer.h"
#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/ModalBoxes.h"
#include "support/NumberedMessages.h"
#include "support/ScopedMidiDeviceLayer.h"
#include "transfer/BasicSysexProtocolClass.h"
#include "transfer/MidiInterfaceClass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

namespace juce
{
    // Readable failure messages.
    inline void PrintTo (const StringArray& a, std::ostream* os)     { *os << "[" << a.joinIntoString (", ") << "]"; }
    // GoogleTest finds PrintTo by argument-dependent lookup, so both overloads have to sit in
    // namespace juce beside the types they print. Anywhere else they would not be found, and a
    // failure would fall back to generic printing.
    inline void PrintTo (const Rectangle<int>& r, std::ostream* os)  { *os << r.toString(); }
}

namespace
{
    using Bytes = std::vector<uint8_t>;

    /** A list of the transport's by its component name, or nullptr. */
    juce::ComboBox* findSelector (juce::Component& transport, const juce::String& name)
    {
        // Searches direct children only and returns the first match. The name compared is the
        // component's name, such as "Output Selector", not the text the box shows.
        for (auto* child : transport.getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                if (box->getName() == name)
                    return box;

        // A valid answer, not an error: the layout case relies on it to tell that a side was not
        // built.
        return nullptr;
    }

    /** The caption attached to a list, among the transport's children, or nullptr. */
    juce::Label* findCaption (juce::Component& transport, juce::Component* selector)
    {
        // Matches by attachment rather than by text or position, so that callers can check the
        // caption's text and bounds independently.
        for (auto* child : transport.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (label->getAttachedComponent() == selector)
                    return label;

        return nullptr;
    }

    /** The list's entries in menu order: "text=id", and "---" for a separator. */
    juce::StringArray describeItems (const juce::ComboBox& box)
    {
        juce::StringArray items;

        // The iterator stays on the top level of the menu, which is where the devices and
        // "(Disconnected)" are. With one device A the result reads "(Disconnected)=2", "---",
        // "A=1".
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        {
            const auto& item = it.getItem();
            items.add (item.isSeparator ? juce::String ("---") : item.text + "=" + juce::String (item.itemID));
        }

        return items;
    }

    // The length counts the two framing bytes: sysex (6) is F0 00 01 02 03 F7, that is four data
    // bytes counting up from 0.
    Bytes sysex (size_t length, int first = 0)
    {
        return MemoryImage::makeMessage (length, first);
    }

    // MidiMessage copies the bytes, so a temporary vector may be passed in, as several cases do.
    juce::MidiMessage toMessage (const Bytes& bytes)
    {
        return juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size()));
    }

    /** Reads whatever Rx gives, with a buffer of `chunk` bytes, until it gives 0. */
    Bytes drain (MidiInterfaceClass& t, size_t chunk = 1000)
    {
        Bytes all, buffer (chunk);

        // A return of 0 ends the loop, and Rx also gives 0 when no input is open. An empty result
        // therefore does not prove that nothing is waiting, and the input must be open before this
        // is called.
        while (auto n = t.Rx (buffer.data(), chunk))
            all.insert (all.end(), buffer.begin(), buffer.begin() + static_cast<long> (n));

        return all;
    }

    // Entry ids are list positions counted from 1, so A, B and C are 1, 2 and 3, and
    // "(Disconnected)" takes the number after the last device, here 4. Ids such as 0 and 9 belong
    // to no entry.
    const juce::StringArray threeOutputs { "A", "B", "C" };

    //==============================================================================
    class MidiTransport : public ::testing::Test
    {
    protected:
        // GoogleTest also calls this after a failed ASSERT has left the test body, so a protocol
        // that was still in use at that point goes before its transport here too.
        void TearDown() override
        {
            // The protocol stops its worker before the transport goes, and the
            // transport goes before the devices it opened.
            protocol.reset();
            transport.reset();
        }

        /** Builds a transport 300 pixels wide on the fake devices. */
        MidiInterfaceClass& make (bool wantOutput, bool wantInput,
                                  const juce::StringArray& outputNames = threeOutputs,
                                  const juce::StringArray& inputNames = { "In" })
        {
            // The devices must be in place before the transport is built, because its lists are
            // filled during construction. Setting them again makes new devices even when the names
            // are the same.
            devices.setOutputs (outputNames);
            devices.setInputs (inputNames);
            // On a repeated call the new transport is built before the assignment destroys the old
            // one. Whatever the old one closes is thus logged late, after the new one exists, so a
            // loop that compares the log has to clear it after this call.
            transport = std::make_unique<MidiInterfaceClass> (wantOutput, wantInput, &devices);
            // Only the width is imposed. The height stays as the constructor chose it, which is
            // what the layout case checks.
            transport->setSize (300, transport->getHeight());
            return *transport;
        }

        /** Builds one and lets the construction's own notification through. */
        MidiInterfaceClass& makeSettled (bool wantOutput, bool wantInput,
                                         const juce::StringArray& outputNames = threeOutputs)
        {
            auto& t = make (wantOutput, wantInput, outputNames);
            // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns
            // void.
            EXPECT_TRUE (MessageLoop::flush());
            // Starts the log afresh for the case. The messages already sent are not cleared here,
            // so a loop that counts them has to call clearSent itself.
            devices.clearLog();
            return t;
        }

        // Needs a transport built with an output side. The reference is good only until the next
        // make, which replaces the transport and its lists.
        juce::ComboBox& outputList()
        {
            auto* box = findSelector (*transport, "Output Selector");
            jassert (box != nullptr);
            return *box;
        }

        juce::ComboBox& inputList()
        {
            auto* box = findSelector (*transport, "Input Selector");
            jassert (box != nullptr);
            return *box;
        }

        /** As a user's pick from the list does it, then runs the message loop until the
            transport has dealt with it. */
        static void pick (juce::ComboBox& box, int id)
        {
            // The notification is asynchronous, so the transport acts on the pick only when the
            // loop runs. Setting the id already shown notifies nobody, hence a pick has an effect
            // only if it differs from the current entry.
            box.setSelectedId (id, juce::sendNotificationAsync);
            ASSERT_TRUE (MessageLoop::flush());
        }

        // Members are destroyed in reverse order of declaration: protocol, transport, image,
        // devices. That matches TearDown, so a new member that others point to belongs above them.
        FakeMidiDeviceLayer devices;                    // outlives the transport
        std::unique_ptr<MemoryImage> image;             // outlives the protocol
        std::unique_ptr<MidiInterfaceClass> transport;
        std::unique_ptr<BasicSysexProtocolClass> protocol;
    };
}

//==============================================================================
TEST_F (MidiTransport, ListsDisconnectedThenTheDevicesWithTheirIds)
{
    const struct
    {
        bool output;
        juce::StringArray names;
        juce::StringArray items;
        // One more than the number of devices: 4 for three devices and 1 for none. Without devices
        // there is no separator either.
        int shownId;
    } cases[] = {
        { true,  threeOutputs, { "(Disconnected)=4", "---", "A=1", "B=2", "C=3" }, 4 },
        { true,  {},           { "(Disconnected)=1" },                             1 },
        { false, threeOutputs, { "(Disconnected)=4", "---", "A=1", "B=2", "C=3" }, 4 },
        { false, {},           { "(Disconnected)=1" },                             1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ((c.output ? "outputs " : "inputs ") + c.names.joinIntoString (","));

        // Builds exactly one side per case but gives both kinds of device the same names, so one
        // table serves for outputs and inputs.
        auto& t = make (c.output, ! c.output, c.names, c.names);
        auto& box = c.output ? outputList() : inputList();

        EXPECT_EQ (describeItems (box), c.items);
        EXPECT_EQ (box.getSelectedId(), c.shownId);
        EXPECT_EQ (box.getText(), "(Disconnected)");
        // findColour falls back to the look-and-feel when a box has no colour of its own, so it
        // could not show by itself that the colour was set on this box. Only the output list is
        // expected to have one.
        EXPECT_EQ (box.isColourSpecified (juce::ComboBox::buttonColourId), c.output);

        if (c.output)
        {
            EXPECT_EQ (box.findColour (juce::ComboBox::buttonColourId).getARGB(), juce::Colours::white.getARGB());
        }

        auto* caption = findCaption (t, &box);
        ASSERT_NE (caption, nullptr);
        EXPECT_EQ (caption->getText(), c.output ? "Select an output device:" : "Select an input device:");

        EXPECT_FALSE (t.IsConnected());
        EXPECT_TRUE (devices.getLog().isEmpty()) << "building opens nothing";
    }
}

// Each side takes 50 pixels: 20 for the caption's space and 30 for the list. With both sides the
// input list starts at 50 + 20 = 70 and ends at the full height of 100. A lone input moves up to
// the first place, and with neither side the height is still 50.
TEST_F (MidiTransport, LayoutByTheSidesBuilt)
{
    using Area = std::optional<juce::Rectangle<int>>;

    const struct
    {
        bool output, input;
        int height;
        Area outputBounds, inputBounds;
        int children;   // lists and their captions
    } cases[] = {
        { true,  true,  100, juce::Rectangle<int> (0, 20, 300, 30), juce::Rectangle<int> (0, 70, 300, 30), 4 },
        { true,  false, 50,  juce::Rectangle<int> (0, 20, 300, 30), std::nullopt,                          2 },
        { false, true,  50,  std::nullopt,                          juce::Rectangle<int> (0, 20, 300, 30), 2 },
        { false, false, 50,  std::nullopt,                          std::nullopt,                          0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("output ") + (c.output ? "yes" : "no") + ", input " + (c.input ? "yes" : "no"));

        auto& t = make (c.output, c.input);
        EXPECT_EQ (t.getHeight(), c.height);
        EXPECT_EQ (t.getNumChildComponents(), c.children);
        EXPECT_FALSE (t.IsConnected());

        const std::pair<const char*, const Area*> sides[] = { { "Output Selector", &c.outputBounds },
                                                              { "Input Selector", &c.inputBounds } };

        for (auto [name, bounds] : sides)
        {
            auto* box = findSelector (t, name);
            ASSERT_EQ (box != nullptr, bounds->has_value()) << name;

            // The ASSERT above has tied the box to its expected bounds, so past this point the
            // optional holds a value and may be dereferenced.
            if (box == nullptr)
                continue;

            EXPECT_EQ (box->getBounds(), **bounds) << name;
            EXPECT_TRUE (box->isVisible());

            // The caption sits directly above its list, as wide as it.
            auto* caption = findCaption (t, box);
            ASSERT_NE (caption, nullptr);
            EXPECT_EQ (caption->getBottom(), box->getY()) << name;
            EXPECT_EQ (caption->getX(), box->getX());
            EXPECT_EQ (caption->getWidth(), box->getWidth());
        }

        // A new width reaches the lists.
        t.setSize (420, t.getHeight());

        for (auto* child : t.getChildren())
        {
            if (dynamic_cast<juce::ComboBox*> (child) != nullptr)
            {
                EXPECT_EQ (child->getWidth(), 420);
            }
        }
    }
}

// The rule behind the table: at least one side was built, and each side that was built has its
// device open. The last row shows why the first half matters: with no sides there is nothing left
// unopened, yet the transport must not count as connected.
TEST_F (MidiTransport, IsConnectedWhenEverySideBuiltHasADeviceOpen)
{
    const struct
    {
        bool output, input, openOutput, openInput, connected;
    } cases[] = {
        { true,  true,  false, false, false },
        { true,  true,  true,  false, false },
        { true,  true,  false, true,  false },
        { true,  true,  true,  true,  true  },
        { true,  false, false, false, false },
        { true,  false, true,  false, true  },
        { false, true,  false, true,  true  },
        { false, true,  false, false, false },
        { false, false, true,  true,  false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("sides ") + juce::String ((int) c.output) + juce::String ((int) c.input)
                      + ", opened " + juce::String ((int) c.openOutput) + juce::String ((int) c.openInput));

        // The construction's notification may stay pending here, because opening is immediate and
        // the loop does not run before IsConnected is read.
        auto& t = make (c.output, c.input);

        if (c.openOutput)
            t.openOutputDevice (1);

        if (c.openInput)
            t.openInputDevice (1);

        EXPECT_EQ (t.IsConnected(), c.connected);
    }
}

// The calls must be harmless on a transport with no lists at all: no device is touched, and Tx
// reports that no output is open rather than a failure of the device.
TEST_F (MidiTransport, WithoutASideNothingOpensOnThatSide)
{
    auto& t = makeSettled (false, false);
    ChangeCounter changes (t);

    t.openOutputDevice (1);
    t.openInputDevice (1);
    t.setOutputDevice (1);
    t.setInputDevice (1);
    ASSERT_TRUE (MessageLoop::flush());

    EXPECT_TRUE (devices.getLog().isEmpty());
    EXPECT_FALSE (t.IsConnected());
    // A lower bound, since change messages posted before the loop runs are merged and their number
    // is no part of the contract.
    EXPECT_GE (changes.count, 1) << "setOutputDevice still announces a change";

    const Bytes m = sysex (9);
    EXPECT_EQ (t.Tx (m.data(), m.size()), txNoOutput);
}

TEST_F (MidiTransport, ConstructionSelectionIsHeardOnceTheLoopRuns)
{
    // Uses make because makeSettled would run the loop and use up the very notification this case
    // is about.
    auto& t = make (true, false);
    ChangeCounter changes (t);      // registered after construction, before the loop runs

    ASSERT_TRUE (MessageLoop::flush());

    EXPECT_EQ (changes.count, 1);
    EXPECT_TRUE (devices.getLog().isEmpty()) << "\"(Disconnected)\" closes nothing and opens nothing";
    EXPECT_FALSE (t.IsConnected());
}

// The log is not cleared between the picks, so each expectation is the whole history so far. It
// shows that the old output is closed before the next one is opened, and that each real change is
// announced once.
TEST_F (MidiTransport, PickingBThenCThenDisconnected)
{
    auto& t = makeSettled (true, false);
    auto& box = outputList();
    ChangeCounter changes (t);

    pick (box, 2);
    EXPECT_EQ (devices.getLog(), juce::StringArray ({ "open B" }));
    EXPECT_EQ (changes.count, 1);
    EXPECT_TRUE (t.IsConnected());

    pick (box, 3);
    EXPECT_EQ (devices.getLog(), juce::StringArray ({ "open B", "close B", "open C" }));
    EXPECT_EQ (changes.count, 2);
    EXPECT_TRUE (t.IsConnected());

    pick (box, 4);
    EXPECT_EQ (devices.getLog(), juce::StringArray ({ "open B", "close B", "open C", "close C" }));
    EXPECT_EQ (changes.count, 3);
    EXPECT_FALSE (t.IsConnected());

    // Picking the entry already shown is no change.
    pick (box, 4);
    EXPECT_EQ (changes.count, 3);
    EXPECT_EQ (devices.getLog().size(), 4);
}

TEST_F (MidiTransport, SetOutputDeviceRightAfterConstruction)
{
    // As the unattended start does it: the construction's notification is still
    // pending when the number is set, and merges with the one this makes. The
    // output opens once: the notification finds it open (a transfer may be
    // writing to it by then) and leaves it be.
    const struct
    {
        int id;
        // An id that no entry has leaves the list with nothing selected: id 0 and empty text. That
        // differs from "(Disconnected)", which is an entry with an id of its own, although both
        // end with no output open.
        int shownId;
        const char* shownText;
        juce::StringArray logOnReturn, logAfterLoop;
        bool connected;
    } cases[] = {
        { 2, 2, "B",              { "open B" }, { "open B" },                      true  },
        { 4, 4, "(Disconnected)", {},           {},                                false },
        { 9, 0, "",               {},           {},                                false },
        { 0, 0, "",               {},           {},                                false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("setOutputDevice(" + juce::String (c.id) + ")");

        auto& t = make (true, false);
        ChangeCounter changes (t);
        // Drops what the previous case's transport logged when make replaced it, such as the
        // closing of B after the first row.
        devices.clearLog();

        t.setOutputDevice (c.id);
        EXPECT_EQ (devices.getLog(), c.logOnReturn) << "opened before it returns";
        EXPECT_EQ (t.IsConnected(), c.connected);
        EXPECT_EQ (outputList().getSelectedId(), c.shownId);
        EXPECT_EQ (outputList().getText(), c.shownText);

        ASSERT_TRUE (MessageLoop::flush());
        EXPECT_EQ (devices.getLog(), c.logAfterLoop);
        EXPECT_EQ (t.IsConnected(), c.connected);
        EXPECT_EQ (outputList().getSelectedId(), c.shownId);
        EXPECT_GE (changes.count, 1);
    }
}

TEST_F (MidiTransport, TheNotificationAfterSetOutputDeviceLeavesTheOpenOutputBe)
{
    // Opened once: a device that would refuse a second open is not asked.
    auto& t = make (true, false);
    t.setOutputDevice (2);
    ASSERT_TRUE (t.IsConnected());

    // The refusal applies to opens from here on, not to the one already made. Were the pending
    // notification to close and reopen B, the reopening would fail and the transport would end up
    // disconnected.
    devices.setRefuseOpen ("B", true);
    ASSERT_TRUE (MessageLoop::flush());

    EXPECT_TRUE (t.IsConnected());
    EXPECT_EQ (devices.getLog(), juce::StringArray ({ "open B" }));
    const Bytes m = sysex (9);
    EXPECT_EQ (t.Tx (m.data(), m.size()), txSent);
    EXPECT_EQ (devices.getSent ("B"), std::vector<Bytes> ({ m }));
}

// An entry stands for the device it showed, not for a position or a name. With X put in front,
// position 2 is A, and with A gone it is C, yet B is opened both times. When all devices are
// replaced, the new B is not the one that was shown, so nothing opens.
TEST_F (MidiTransport, AnEntryOpensTheDeviceItShowedOrNothing)
{
    // The list shows A, B, C; the devices change before the list has followed.
    const struct
    {
        const char* change;
        std::function<void (FakeMidiDeviceLayer&)> apply;
        // Also decides the other expectations: a non-empty log means connected, txSent and one
        // message counted, an empty one means not connected, txNoOutput and none.
        juce::StringArray log;
    } cases[] = {
        { "none",                       [] (auto&)   {},                              { "open B" } },
        { "X plugged in before A",      [] (auto& d) { d.addOutput ("X", 0); },       { "open B" } },
        { "A unplugged",                [] (auto& d) { d.removeOutput ("A"); },       { "open B" } },
        { "B unplugged",                [] (auto& d) { d.removeOutput ("B"); },       {} },
        { "all replaced, same names",   [] (auto& d) { d.setOutputs (threeOutputs); }, {} },
        { "B refuses to open",          [] (auto& d) { d.setRefuseOpen ("B", true); }, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.change);

        auto& t = makeSettled (true, false);
        c.apply (devices);

        t.openOutputDevice (2);     // before the list has followed
        EXPECT_EQ (devices.getLog(), c.log);
        EXPECT_EQ (t.IsConnected(), ! c.log.isEmpty());

        const Bytes m = sysex (9);
        EXPECT_EQ (t.Tx (m.data(), m.size()), c.log.isEmpty() ? txNoOutput
                                                                : txSent);
        EXPECT_EQ (devices.getSentCount(), c.log.isEmpty() ? 0u : 1u);

        // The fake devices are shared by all rows, so the refusal and the sent messages are undone
        // here. Otherwise the count of sent messages would add up from row to row.
        devices.setRefuseOpen ("B", false);
        devices.clearSent();
    }
}

TEST_F (MidiTransport, APickMadeAsTheDevicesChangeOpensThePickedDevice)
{
    auto& t = makeSettled (true, false);
    ChangeCounter changes (t);

    // The user picks B (entry 2 of A, B, C) just as X is plugged in before A.
    devices.addOutput ("X", 0);
    // Id 2 is B's number in the list as it still stands. By the time the loop is done the list has
    // followed the devices and B is entry 3, so the selection has to be carried over by device and
    // not by number.
    pick (outputList(), 2);

    EXPECT_EQ (devices.getLog(), juce::StringArray ({ "open B" }));
    EXPECT_EQ (describeItems (outputList()),
               juce::StringArray ({ "(Disconnected)=5", "---", "X=1", "A=2", "B=3", "C=4" }));
    EXPECT_EQ (outputList().getText(), "B");
    EXPECT_TRUE (t.IsConnected());
    // The change message is posted while the pick is dealt with, after the
    // flush's own: it may come a dispatch later.
    EXPECT_TRUE (MessageLoop::runUntil ([&] { return changes.count >= 1; })) << changes.count;
}

TEST_F (MidiTransport, TheListFollowsTheDevicesAndKeepsTheSelection)
{
    auto& t = makeSettled (true, false);
    auto& box = outputList();
    pick (box, 2);
    ASSERT_TRUE (t.IsConnected());
    devices.clearLog();
    ChangeCounter changes (t);

    // The steps build on each other: A B C becomes X A B C, then X A B C D, then X B C D, then B
    // D. B's id goes 2, 3, 3, 2, 1 while it stays the selected entry.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        juce::StringArray items;
        const char* shown;
    } steps[] = {
        { "X plugged in first", [&] { devices.addOutput ("X", 0); },
          { "(Disconnected)=5", "---", "X=1", "A=2", "B=3", "C=4" }, "B" },
        { "D plugged in last",  [&] { devices.addOutput ("D"); },
          { "(Disconnected)=6", "---", "X=1", "A=2", "B=3", "C=4", "D=5" }, "B" },
        { "A unplugged",        [&] { devices.removeOutput ("A"); },
          { "(Disconnected)=5", "---", "X=1", "B=2", "C=3", "D=4" }, "B" },
        { "X and C unplugged",  [&] { devices.removeOutput ("X"); devices.removeOutput ("C"); },
          { "(Disconnected)=3", "---", "B=1", "D=2" }, "B" },
    };

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.change);
        step.apply();
        // Device changes reach the list asynchronously, so the wait is for the new entries
        // themselves. The checks below would otherwise look at the old list.
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return describeItems (box) == step.items; }));
        EXPECT_EQ (box.getText(), step.shown);
        EXPECT_TRUE (t.IsConnected());
        EXPECT_TRUE (devices.getLog().isEmpty()) << "the open output stays open, not reopened";
    }

    // Renumbering with the same output open is not announced. This also makes the count of 1
    // awaited below belong to the unplugging of B alone.
    EXPECT_EQ (changes.count, 0);

    // The open output unplugged while idle: closed, "(Disconnected)", a change message.
    devices.removeOutput ("B");
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return changes.count == 1; }));
    EXPECT_EQ (describeItems (box), juce::StringArray ({ "(Disconnected)=2", "---", "D=1" }));
    EXPECT_EQ (box.getText(), "(Disconnected)");
    EXPECT_FALSE (t.IsConnected());
    EXPECT_EQ (devices.getLog(), juce::StringArray ({ "close B" }));

    const Bytes m = sysex (9);
    EXPECT_EQ (t.Tx (m.data(), m.size()), txNoOutput);

    // Plugged in again: listed, not opened by itself.
    devices.addOutput ("B", 0);
    // getNumItems leaves out separators: the three are "(Disconnected)", B and D.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return box.getNumItems() == 3; }));
    EXPECT_EQ (describeItems (box), juce::StringArray ({ "(Disconnected)=3", "---", "B=1", "D=2" }));
    EXPECT_EQ (box.getText(), "(Disconnected)");
    EXPECT_FALSE (t.IsConnected());
}

// Equal names are numbered from the second one on, in list order. The number is only a label
// worked out for the current list, so it cannot serve to identify a device.
TEST_F (MidiTransport, DevicesOfOneNameAreToldApart)
{
    auto& t = makeSettled (true, false, { "Pedal", "Pedal", "X", "Pedal" });
    EXPECT_EQ (describeItems (outputList()),
               juce::StringArray ({ "(Disconnected)=5", "---", "Pedal=1", "Pedal (2)=2", "X=3", "Pedal (3)=4" }));

    // Entry 2 is the second device: it keeps working when the first goes.
    pick (outputList(), 2);
    devices.removeOutput ("Pedal");
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return outputList().getNumItems() == 4; }));

    EXPECT_EQ (describeItems (outputList()),
               juce::StringArray ({ "(Disconnected)=4", "---", "Pedal=1", "X=2", "Pedal (2)=3" }));
    // The picked device was entry 2, shown as "Pedal (2)". With the first one gone the same device
    // is entry 1 and plain "Pedal", and the output opened on it still sends.
    EXPECT_EQ (outputList().getSelectedId(), 1);
    const Bytes m = sysex (9);
    EXPECT_EQ (t.Tx (m.data(), m.size()), txSent);
}

// A name's control characters, which a window would draw as nothing, are
// shown as --list-outputs shows them; the entry opens the device it names.
TEST_F (MidiTransport, ANameWithControlCharactersIsShownAsCharacters)
{
    auto& t = makeSettled (true, false, { "Pedal\x1b[2J", "Other\rPedal\n" });
    // Each control character becomes a backslash, an x and two hex digits, so the carriage return
    // in the second name reads \x0d. The printable characters around it are left as they are.
    EXPECT_EQ (describeItems (outputList()),
               juce::StringArray ({ "(Disconnected)=3", "---", "Pedal\\x1b[2J=1", "Other\\x0dPedal\\x0a=2" }));

    pick (outputList(), 2);
    EXPECT_EQ (outputList().getText(), "Other\\x0dPedal\\x0a");
    const Bytes m = sysex (9);
    EXPECT_EQ (t.Tx (m.data(), m.size()), txSent);
    // Looked up by the raw name: the escaping is for display, and the device keeps its own name.
    EXPECT_EQ (devices.getSent ("Other\rPedal\n").size(), 1u);
}

TEST_F (MidiTransport, WhileDisabledTheListWaitsAndTxReportsTheOutputGone)
{
    // As during a transfer: the open output goes, Tx says so; the list follows
    // once the transport is enabled again.
    auto& t = makeSettled (true, false);
    pick (outputList(), 2);
    ChangeCounter changes (t);

    t.setEnabled (false);
    devices.removeOutput ("B");
    ASSERT_TRUE (MessageLoop::flush());

    EXPECT_EQ (outputList().getText(), "B");
    // The transport still holds the output, so it counts as connected although the device has
    // left. The difference shows in Tx: txGone means an open output whose device went, txNoOutput
    // means that none is open.
    EXPECT_TRUE (t.IsConnected());
    const Bytes m = sysex (9);
    EXPECT_EQ (t.Tx (m.data(), m.size()), txGone);
    EXPECT_EQ (changes.count, 0);

    t.setEnabled (true);
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return changes.count == 1; }));
    EXPECT_EQ (describeItems (outputList()), juce::StringArray ({ "(Disconnected)=3", "---", "A=1", "C=2" }));
    EXPECT_EQ (outputList().getText(), "(Disconnected)");
    EXPECT_FALSE (t.IsConnected());
    EXPECT_EQ (t.Tx (m.data(), m.size()), txNoOutput);
}

// A device that another program holds cannot be written to: picking it opens
// nothing, and the listener is told, with the output's name (the panel tells
// the user); once the other program lets go, a pick opens it.
TEST_F (MidiTransport, AnOutputHeldByAnotherProgramOpensNothingAndTheRefusalIsTold)
{
    auto& t = makeSettled (true, false);
    ModalBoxes boxes;
    devices.setOutputInUse ("B", true);
    ChangeCounter changes (t);
    juce::StringArray told;
    t.onOutputRefused = [&] (InterfaceBaseClass::Refusal why, const juce::String& name)
    {
        told.add (juce::String ((int) why) + " " + name);
    };

    pick (outputList(), 2);
    // Waits for the change message, which may come a dispatch after the pick has been dealt with.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return changes.count >= 1; }));

    EXPECT_FALSE (t.IsConnected());
    EXPECT_FALSE (devices.isOutputOpen ("B"));
    EXPECT_EQ (outputList().getText(), "(Disconnected)") << "so that picking B again is a change";
    EXPECT_EQ (t.getLastRefusal(), InterfaceBaseClass::Refusal::inUse);
    EXPECT_EQ (told, juce::StringArray ({ juce::String ((int) InterfaceBaseClass::Refusal::inUse) + " B" }));
    EXPECT_TRUE (boxes.seen().empty()) << "the transport shows no box itself";

    devices.setOutputInUse ("B", false);
    pick (outputList(), 2);
    EXPECT_TRUE (t.IsConnected());
    EXPECT_EQ (outputList().getText(), "B");
    // A successful open clears the last refusal, so the value speaks of the latest attempt and not
    // of an earlier one. The listener is not called again.
    EXPECT_EQ (t.getLastRefusal(), InterfaceBaseClass::Refusal::none);
    EXPECT_EQ (told.size(), 1);

    // An open refused for any other reason is no such refusal.
    devices.setRefuseOpen ("C", true);
    pick (outputList(), 3);
    EXPECT_FALSE (t.IsConnected());
    EXPECT_EQ (t.getLastRefusal(), InterfaceBaseClass::Refusal::none);
    EXPECT_EQ (told.size(), 1);
}

// A device that restarts comes back under the same name and identifier: the
// list reads as before, but the output opened on the old device is dead. It
// is closed and "(Disconnected)" shown; picking the entry again opens the
// device that is there now.
TEST_F (MidiTransport, AnOutputWhoseDeviceRestartedIsClosedThoughTheListLooksTheSame)
{
    auto& t = makeSettled (true, false);
    pick (outputList(), 2);
    const auto itemsBefore = describeItems (outputList());
    ChangeCounter changes (t);

    devices.replugOutput ("B");
    // The entries read the same before and after, so they cannot show that the restart has been
    // dealt with. The change message can.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return changes.count == 1; }));

    EXPECT_EQ (describeItems (outputList()), itemsBefore);
    EXPECT_EQ (outputList().getText(), "(Disconnected)");
    EXPECT_FALSE (t.IsConnected());
    EXPECT_FALSE (devices.isOutputOpen ("B"));

    // This pick takes effect because the list has gone back to "(Disconnected)". Had it stayed on
    // B, choosing B again would have been no change and nothing would have opened.
    pick (outputList(), 2);
    ASSERT_TRUE (t.IsConnected());
    const Bytes m = sysex (9);
    EXPECT_EQ (t.Tx (m.data(), m.size()), txSent);
    EXPECT_EQ (devices.getSent ("B"), std::vector<Bytes> ({ m }));
}

// The same when a transfer finds it first (as on a system whose list is read
// only now and then): the send reports it gone, and once the transport is
// enabled again the output is closed.
TEST_F (MidiTransport, AnOutputThatASendFoundGoneIsClosedOnceTheTransportIsEnabled)
{
    auto& t = makeSettled (true, false);
    pick (outputList(), 2);
    ChangeCounter changes (t);

    t.setEnabled (false);
    devices.replugOutput ("B", false);      // no word of it: only the send can tell
    const Bytes m = sysex (9);
    // A device of the same name is back, but the open output belongs to the old one, so the send
    // must report it gone and not look for a namesake.
    EXPECT_EQ (t.Tx (m.data(), m.size()), txGone);
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_TRUE (t.IsConnected()) << "not while a transfer may run";

    t.setEnabled (true);
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return changes.count == 1; }));
    EXPECT_EQ (outputList().getText(), "(Disconnected)");
    EXPECT_FALSE (t.IsConnected());
}

// These calls act at once, leave the lists as they are and announce nothing, unlike
// setOutputDevice, which moves the selection and sends a change message. Code that uses them must
// not expect the list to show what is open.
TEST_F (MidiTransport, OpenAndCloseWithoutTouchingTheList)
{
    auto& t = makeSettled (true, true);
    ChangeCounter changes (t);

    t.openOutputDevice (1);
    t.openInputDevice (1);
    EXPECT_TRUE (t.IsConnected());
    t.openOutputDevice (3);
    t.setInputDisconnected();
    EXPECT_FALSE (t.IsConnected());
    t.setOutputDisconnected();
    t.setOutputDisconnected();      // nothing left to close

    ASSERT_TRUE (MessageLoop::flush());
    // Opening output 3 while A is open closes A first, and the second setOutputDisconnected adds
    // no entry: "close C" stands there once.
    EXPECT_EQ (devices.getLog(), juce::StringArray ({ "open A", "open input In", "start input In", "close A", "open C",
                                                      "stop input In", "close input In", "close C" }));
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (outputList().getText(), "(Disconnected)");
    EXPECT_EQ (inputList().getText(), "(Disconnected)");
}

TEST_F (MidiTransport, DestructionClosesTheInputBeforeTheOutput)
{
    auto& t = makeSettled (true, true);
    pick (outputList(), 2);
    pick (inputList(), 1);
    ASSERT_TRUE (t.IsConnected());
    devices.clearLog();

    // Done inside the body so that the log can be read afterwards. The reset in TearDown then
    // finds nothing to do.
    transport.reset();

    EXPECT_EQ (devices.getLog(), juce::StringArray ({ "stop input In", "close input In", "close B" }));

    // Nothing is left to call back.
    devices.deliver ("In", toMessage (sysex (4)));
    EXPECT_FALSE (devices.isInputOpen ("In"));
}

TEST_F (MidiTransport, BuiltWithoutALayerUsesTheInstalledOne)
{
    FakeMidiDeviceLayer installed;
    installed.setOutputs ({ "Pedal" });
    const ScopedMidiDeviceLayer scope (installed);

    // Declared after the fake layer and its installation, so the transport is destroyed while both
    // still exist. Being a local, it is searched with findSelector, as outputList looks at the
    // fixture's transport.
    MidiInterfaceClass t (true, false);
    auto* box = findSelector (t, "Output Selector");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (describeItems (*box),
               juce::StringArray ({ "(Disconnected)=2", "---", "Pedal=1" }));

    t.setOutputDevice (1);
    EXPECT_TRUE (installed.isOutputOpen ("Pedal"));
}

//==============================================================================
TEST_F (MidiTransport, TxReportsThatNoOutputIsOpen)
{
    auto& t = makeSettled (true, false);
    const Bytes m = sysex (9);

    EXPECT_EQ (t.Tx (m.data(), m.size()), txNoOutput) << "never opened";
    EXPECT_EQ (t.Flush(), txNoOutput);

    pick (outputList(), 1);
    ASSERT_EQ (t.Tx (m.data(), m.size()), txSent);

    t.setOutputDisconnected();
    EXPECT_EQ (t.Tx (m.data(), m.size()), txNoOutput) << "closed";

    t.openOutputDevice (1);
    // setOutputDisconnected and openOutputDevice leave the list alone, so it still shows A from
    // the earlier pick. Choosing entry 4 is therefore a change and closes the output.
    pick (outputList(), 4);
    EXPECT_EQ (t.Tx (m.data(), m.size()), txNoOutput) << "\"(Disconnected)\" picked";

    EXPECT_EQ (devices.getSentCount(), 1u);
}

//==============================================================================
TEST_F (MidiTransport, RxReadsTheBytesInArrivalOrderInPieces)
{
    auto& t = makeSettled (false, true);
    t.openInputDevice (1);
    ASSERT_TRUE (t.IsConnected());

    const Bytes first = sysex (6), second = { 0x90, 0x3C, 0x7F, 0x80 };
    devices.deliver ("In", toMessage (first));
    // Only three of the four bytes belong to the message. The trailing 0x80 must not turn up in
    // what Rx returns.
    devices.deliver ("In", juce::MidiMessage (second.data(), 3));
    devices.deliver ("In", juce::MidiMessage (0xF8, 0.0));

    const Bytes expected { 0xF0, 0x00, 0x01, 0x02, 0x03, 0xF7, 0x90, 0x3C, 0x7F, 0xF8 };

    Bytes buffer (100, 0xAA);
    // A request for no bytes takes none: the next read still starts at the first byte.
    EXPECT_EQ (t.Rx (buffer.data(), 0), 0u);
    ASSERT_EQ (t.Rx (buffer.data(), 4), 4u);
    EXPECT_EQ (Bytes (buffer.begin(), buffer.begin() + 4), Bytes (expected.begin(), expected.begin() + 4));
    // Ten bytes arrived, 6 + 3 + 1, and four were taken, so six are left however many are asked
    // for. Rx keeps no message boundaries: this piece starts inside the first message and runs
    // through the two after it.
    ASSERT_EQ (t.Rx (buffer.data(), 100), 6u);
    EXPECT_EQ (Bytes (buffer.begin(), buffer.begin() + 6), Bytes (expected.begin() + 4, expected.end()));
    EXPECT_EQ (buffer[6], 0xAA) << "nothing written past the bytes returned";
    EXPECT_EQ (t.Rx (buffer.data(), 100), 0u);
    EXPECT_EQ (t.getRxOverflowCount(), 0u);
}

TEST_F (MidiTransport, RxGivesNothingWhileNoInputIsOpenAndKeepsTheRing)
{
    auto& t = makeSettled (false, true);
    Bytes buffer (100);

    EXPECT_EQ (t.Rx (buffer.data(), buffer.size()), 0u) << "never opened";

    t.setInputDevice (1);
    const Bytes kept = sysex (10);
    devices.deliver ("In", toMessage (kept));

    pick (inputList(), 2);              // "(Disconnected)"
    ASSERT_FALSE (devices.isInputOpen ("In"));
    EXPECT_EQ (t.Rx (buffer.data(), buffer.size()), 0u) << "closed, with bytes in the ring";

    devices.deliver ("In", toMessage (sysex (5)));     // no open input: goes nowhere

    t.openInputDevice (1);
    // Equality shows two things: the ten bytes outlived the closing, and the five-byte message
    // delivered while no input was open was not stored.
    EXPECT_EQ (drain (t), kept) << "the ring was not cleared";
}

//==============================================================================
TEST_F (MidiTransport, TxWhileOutputsChangeLandsEveryMessageWholeOnOneDevice)
{
    auto& t = makeSettled (true, false);
    auto& box = outputList();
    devices.setSlowDevices (true);
    // An output has to be open before the worker starts, or message 0 would find none and break
    // the rule that nothing fails while outputs are only switched.
    pick (box, 1);

    std::atomic<bool> stop { false };
    std::atomic<int> attempts { 0 };
    std::vector<int> results;       // the worker's alone until it is joined

    std::thread worker ([&]
    {
        for (int n = 0; ! stop.load(); ++n)
        {
            const auto m = NumberedMessages::make (n);
            results.push_back (t.Tx (m.data(), m.size()));
            // Stored after the result is recorded, so a count of k means that messages 0 to k - 1
            // have returned. The message number is also its index in results.
            attempts.store (n + 1);
        }
    });

    const auto stopWorker = [&]
    {
        stop.store (true);

        // Runs twice in a passing test, once by call and once from the guard below. The joinable
        // check makes the second time do nothing.
        if (worker.joinable())
            worker.join();
    };

    // A failed ASSERT returns from the body, and destroying a std::thread that is still joinable
    // ends the program. Declared after the worker, this guard is destroyed first and joins it.
    struct StopOnExit { std::function<void()> f; ~StopOnExit() { f(); } } stopOnExit { stopWorker };

    const auto letSomeThrough = [&]
    {
        // One Tx may already be under way when the count is read. Three more returns mean that at
        // least two sends began after the change and met its result.
        const int target = attempts.load() + 3;
        return MessageLoop::runUntil ([&] { return attempts.load() >= target; });
    };

    // First from one output to another only: no Tx may then find none open,
    // not even while an output is closed and the next one opened.
    const std::function<void()> switches[] = {
        [&] { pick (box, 2); },
        [&] { pick (box, 3); },
        [&] { t.setOutputDevice (1); },
        [&] { t.openOutputDevice (2); },
        [&] { t.openOutputDevice (2); },
        [&] { t.setOutputDevice (3); },
        [&] { pick (box, 1); },
    };

    // Generic because the two arrays differ in length. It returns false instead of asserting, as
    // an ASSERT cannot be used in a lambda that returns a value.
    const auto runRounds = [&] (const auto& changes)
    {
        for (int round = 0; round < 10; ++round)
        {
            for (auto& change : changes)
            {
                change();

                if (! letSomeThrough())
                    return false;
            }
        }

        return true;
    };

    ASSERT_TRUE (runRounds (switches)) << "the worker stopped sending";
    // Messages numbered below this had returned before any output was closed without a successor,
    // so each of them must have been sent.
    const int beforeFirstClose = attempts.load();

    const std::function<void()> switchesAndCloses[] = {
        [&] { t.setOutputDisconnected(); },
        [&] { t.openOutputDevice (3); },
        [&] { pick (box, 4); },
        [&] { pick (box, 2); },
        [&] { t.setOutputDevice (9); },
        [&] { t.setOutputDevice (1); },
        [&] { t.openOutputDevice (0); },
        [&] { pick (box, 3); },
    };

    ASSERT_TRUE (runRounds (switchesAndCloses)) << "the worker stopped sending";

    pick (box, 2);
    pick (box, 4);      // "(Disconnected)", processed once pick returns
    ASSERT_FALSE (t.IsConnected());
    const size_t sentAtDisconnect = devices.getSentCount();
    // If 120 is read here, messages 0 to 119 have returned and 120 may be under way. The check at
    // the end therefore starts at 121.
    const int attemptsAtDisconnect = attempts.load();

    // The outcome is kept and asserted only after the worker has been joined. Fifty further
    // attempts give a late send the chance to show up in the count.
    const bool workerWentOn = MessageLoop::runUntil ([&] { return attempts.load() >= attemptsAtDisconnect + 50; });
    stopWorker();
    ASSERT_TRUE (workerWentOn);

    EXPECT_EQ (devices.getSentCount(), sentAtDisconnect) << "nothing sent after \"(Disconnected)\"";
    EXPECT_EQ (devices.getCutSends(), 0) << "no output closed in the middle of a send";

    // Every message reported sent is on exactly one device, whole; none other is anywhere.
    int reportedSent = 0;
    // The call also fills in reportedSent, which the totals at the end compare with the devices'
    // own count.
    EXPECT_TRUE (NumberedMessages::eachSentMessageWholeOnExactlyOneOutput (devices, threeOutputs, results, reportedSent));

    for (auto& name : threeOutputs)
        EXPECT_FALSE (devices.getSent (name).empty()) << name << " was never used";

    for (int n = 0; n < static_cast<int> (results.size()); ++n)
    {
        const bool wasSent = results[static_cast<size_t> (n)] == txSent;

        if (n < beforeFirstClose)
        {
            EXPECT_TRUE (wasSent) << "message " << n << " found no output while outputs were only switched";
        }

        // The one Tx that may have held the lock when "(Disconnected)" came is
        // counted in attempts only after it returned.
        if (n > attemptsAtDisconnect)
        {
            EXPECT_FALSE (wasSent) << "message " << n;
        }
    }

    EXPECT_EQ (static_cast<size_t> (reportedSent), sentAtDisconnect);
    EXPECT_LT (reportedSent, static_cast<int> (results.size())) << "some Tx met no output";
}

//==============================================================================
TEST_F (MidiTransport, DeviceChangeDuringATransfer)
{
    const struct
    {
        const char* name;
        std::function<void (MidiInterfaceClass&, juce::ComboBox&)> change;
        const char* goesOnOn;     // nullptr: the transfer fails
    } cases[] = {
        { "\"(Disconnected)\" picked",  [] (auto&, auto& box) { box.setSelectedId (4, juce::sendNotificationAsync); }, nullptr },
        { "output closed",              [] (auto& t, auto&)   { t.setOutputDisconnected(); },                          nullptr },
        { "C picked",                   [] (auto&, auto& box) { box.setSelectedId (3, juce::sendNotificationAsync); }, "C" },
        { "output 1 set",               [] (auto& t, auto&)   { t.setOutputDevice (1); },                              "A" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto& t = makeSettled (true, false);
        devices.clearSent();
        pick (outputList(), 2);

        // Sixty messages of 30 bytes each, so that many are still to come when the output changes
        // after the third.
        std::vector<size_t> lengths (60, 30);
        image = std::make_unique<MemoryImage> (MemoryImage::makeMessages (lengths));
        image->setFullSpeed (1);
        // Cuts the image at the known lengths, at offsets 0, 30, 60 and so on, to give the list of
        // messages that the devices should receive.
        const auto imageMessages = [&]
        {
            std::vector<Bytes> all;
            const auto* p = image->getCodePtr();

            for (auto length : lengths)
            {
                all.emplace_back (p, p + length);
                p += length;
            }

            return all;
        }();

        protocol = std::make_unique<BasicSysexProtocolClass> (&t, image.get());
        protocol->Upload();
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return devices.getSent ("B").size() >= 3; }));

        c.change (t, outputList());
        // The wait has to run the message loop: the pick is delivered through it, and the worker
        // takes the message-thread lock before each send.
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return ! protocol->isThreadRunning(); }, 20000));
        ASSERT_TRUE (MessageLoop::flush());

        const auto onB = devices.getSent ("B");
        const auto onNew = c.goesOnOn != nullptr ? devices.getSent (c.goesOnOn) : std::vector<Bytes>();

        // B has the first messages, whole and in order; the new output the rest.
        ASSERT_LT (onB.size(), imageMessages.size()) << "the change came before the end";
        EXPECT_EQ (onB, std::vector<Bytes> (imageMessages.begin(), imageMessages.begin() + static_cast<long> (onB.size())));
        // The transfer disables the transport while it runs and must enable it again whether it
        // succeeded or failed.
        EXPECT_TRUE (t.isEnabled());

        if (c.goesOnOn == nullptr)
        {
            EXPECT_TRUE (protocol->lastTransferFailed());
            EXPECT_EQ (protocol->getProgressText(), BasicSysexProtocolClass::noOutputText);
            EXPECT_EQ (devices.getSentCount(), onB.size()) << "nothing went anywhere else";
        }
        else
        {
            EXPECT_FALSE (protocol->lastTransferFailed());
            EXPECT_EQ (protocol->getProgressText(), BasicSysexProtocolClass::completedText);
            // The new output starts with exactly the message after B's last. If B got 5, it must
            // hold numbers 5 to 59, and the total stays 60, so none is lost or sent twice at the
            // switch.
            EXPECT_EQ (onNew, std::vector<Bytes> (imageMessages.begin() + static_cast<long> (onB.size()), imageMessages.end()));
            EXPECT_EQ (devices.getSentCount(), imageMessages.size());
        }

        // The protocol points to the transport and the image, so it goes first. The next round
        // replaces both, which must not happen while it exists.
        protocol.reset();
        transport.reset();
    }
}
