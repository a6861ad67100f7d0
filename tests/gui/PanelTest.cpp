/*
 * Drives a real ContentComp over the fixture's fake MIDI outputs and checks what a user would see:
 * the buttons, their colours, the status line, the bar and the message boxes. Each test calls
 * build(), which creates the panel and looks up its controls, before it touches them. Tests that
 * need an output then let the queue settle and call choose(), which picks an entry in the list and
 * delivers the messages that follow. A press is a direct call of the panel's buttonClicked(). The
 * worker's results reach the controls through the message loop, so tests run the loop before they
 * check a transfer's outcome.
 */
#include "support/ChangeCounter.h"
#include "support/ComponentFinder.h"
#include "support/MessageLoop.h"
#include "support/UpdaterFixture.h"
#include "firmware/FirmwareBaseClass.h"
#include "transfer/BasicSysexProtocolClass.h"
#include "transfer/ProtocolBaseClass.h"
#include "ui/ContentComp.h"

#include <gtest/gtest.h>

namespace CF = ComponentFinder;

namespace
{
    class Panel : public UpdaterFixture
    {
    protected:
        // With these two outputs the list's ids are 1 for "Pedal A", 2 for "Pedal B" and 3 for
        // "(Disconnected)"; the numbers passed to choose() depend on this.
        Panel() : UpdaterFixture ({ "Pedal A", "Pedal B" }, "panel") {}

        void build (const juce::String& commandLine = {})
        {
            // When a test builds twice, the new panel is constructed before the old one is
            // destroyed. The raw pointers below belong to the panel, so they must be looked up
            // again each time.
            panel = std::make_unique<ContentComp> (nullptr, commandLine);
            panel->setSize (650, 400);
            panel->addToDesktop (0);    // on screen, as in its window
            panel->setVisible (true);
            updateButton = CF::button (*panel, "update");
            helpButton = CF::button (*panel, "Help");
            selector = CF::comboBox (*panel, "Output Selector");
            // Needed before the label is looked up, because the predicate below compares with it:
            // while bar is null, a label attached to nothing would match.
            bar = CF::progressBar (*panel);
            // The status line: the label that sits on the bar.
            status = CF::find<juce::Label> (*panel, [this] (juce::Label& l) { return l.getAttachedComponent() == bar; });
            ASSERT_NE (updateButton, nullptr);
            ASSERT_NE (helpButton, nullptr);
            ASSERT_NE (selector, nullptr);
            ASSERT_NE (status, nullptr);
            ASSERT_NE (bar, nullptr);
        }

        /** A short image file of its own, sent at the normal pace. */
        juce::String writeImage (const std::vector<size_t>& lengths)
        {
            // The qualified name is required, since this one-argument overload hides the fixture's
            // writeImage() and an unqualified call would not find it.
            return UpdaterFixture::writeImage ("short.syx", lengths);
        }

        // Picks a list entry by its id, not by its index, and returns once the panel has had the
        // chance to react.
        void choose (int id)
        {
            // The notification is asynchronous, so the selection is handled inside the first flush
            // and not within this call.
            selector->setSelectedId (id, juce::sendNotificationAsync);
            ASSERT_TRUE (MessageLoop::flush());
            ASSERT_TRUE (MessageLoop::flush());    // the transport's own change message follows
        }

        juce::Colour buttonColour() const { return updateButton->findColour (juce::TextButton::buttonColourId); }
        // Reached as the selector's parent, so the combo box must stay a direct child of the
        // transport. Tests cast the result to a ChangeBroadcaster reference, which throws if it is
        // not one.
        juce::Component& transport() const { return *selector->getParentComponent(); }

        // Compares only the start of the line, so "Update progress: Update failed" matches
        // whatever reason follows it. Gives false when the time runs out first.
        bool runUntilStatus (const juce::String& prefix, int timeoutMs = 20000)
        {
            return MessageLoop::runUntil ([&] { return status->getText().startsWith (prefix); }, timeoutMs);
        }

        std::unique_ptr<ContentComp> panel;
        juce::TextButton* updateButton = nullptr;
        juce::TextButton* helpButton = nullptr;
        juce::ComboBox* selector = nullptr;
        juce::Label* status = nullptr;
        juce::ProgressBar* bar = nullptr;
    };
}

TEST_F (Panel, StartsWaitingForAnOutput)
{
    build();
    // Attached before the message loop has run since build(), while the change message for the
    // initial selection is still undelivered; after a flush it would be missed.
    ChangeCounter fromTransport (dynamic_cast<juce::ChangeBroadcaster&> (transport()));

    EXPECT_NE (CF::label (*panel, "This software updater will update your Veltrava firmware to version 1.0.01 - R473"), nullptr);
    EXPECT_NE (CF::label (*panel, "STEP1"), nullptr);
    EXPECT_NE (CF::label (*panel, "STEP2"), nullptr);
    EXPECT_EQ (status->getText(), "Update progress:");
    EXPECT_EQ (CF::progressOf (*bar), 0.0);
    EXPECT_FALSE (updateButton->isEnabled());
    EXPECT_EQ (buttonColour(), ContentComp::waitingColour());
    EXPECT_EQ (updateButton->getTooltip(), "click here to update the product");
    EXPECT_EQ (helpButton->getTooltip(), "click here to get help");
    EXPECT_EQ (helpButton->findColour (juce::TextButton::buttonColourId), juce::Colour (0xffeff2f3));
    EXPECT_EQ (bar->findColour (juce::ProgressBar::backgroundColourId), juce::Colours::white);

    // The selection's change message comes a hop or two later; how many
    // messages the queue delivers in one go differs between systems.
    transport().setEnabled (false);
    // Waits for the first message, then flushes once more so that a surplus second one would be
    // counted too.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return fromTransport.count >= 1; }));
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_EQ (fromTransport.count, 1) << "one change message for the initial selection";
    // The test itself disabled the transport before the loop ran, so finding it enabled shows that
    // the panel handled the change message and set the state anew.
    EXPECT_TRUE (transport().isEnabled());
    EXPECT_FALSE (updateButton->isEnabled());
}

TEST_F (Panel, ButtonFollowsTheOutput)
{
    build();
    ASSERT_TRUE (MessageLoop::flush());

    choose (2);
    // Picking the output already opens it; no press of the button is needed for that.
    EXPECT_TRUE (fake.isOutputOpen ("Pedal B"));
    EXPECT_TRUE (updateButton->isEnabled());
    EXPECT_EQ (buttonColour(), ContentComp::readyColour());
    // Pins the shade itself: with the comparison above alone, a change inside readyColour() would
    // go unnoticed.
    EXPECT_EQ (buttonColour(), juce::Colours::green.brighter (0.99f));

    choose (3);    // "(Disconnected)"
    EXPECT_FALSE (fake.isOutputOpen ("Pedal B"));
    EXPECT_FALSE (updateButton->isEnabled());
    EXPECT_EQ (buttonColour(), juce::Colours::red.brighter (0.99f));
}

TEST_F (Panel, LayoutAt650By400)
{
    // No flush is needed, because setSize() lays out the children before it returns.
    build();

    // Bounds are relative to each component's parent. A margin of 10 on both sides leaves 650 - 20
    // = 630 for the full-width rows. The buttons end at 546 + 94 = 640, and the bar ends at 10 +
    // 536 = 546, exactly where the update button begins.
    const std::pair<juce::Component*, juce::Rectangle<int>> table[] = {
        { CF::label (*panel, "This software"), { 10, 15, 630, 50 } },
        { helpButton,                          { 546, 70, 94, 30 } },
        { CF::label (*panel, "STEP1"),         { 10, 70, 630, 30 } },
        { &transport(),                        { 10, 105, 630, 50 } },
        { CF::label (*panel, "STEP2"),         { 10, 165, 630, 30 } },
        { updateButton,                        { 546, 215, 94, 30 } },
        { bar,                                 { 10, 215, 536, 30 } },
    };

    for (auto& [component, bounds] : table)
    {
        // Stops here when a label was not found, before the null pointer is used for its bounds.
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
    }

    // Relative to the transport, not the panel: 20 + 30 = 50 fills the transport's height to its
    // lower edge.
    EXPECT_EQ (selector->getBounds(), juce::Rectangle<int> (0, 20, 630, 30));
    EXPECT_EQ (status->getBottom(), bar->getY()) << "the status line sits on the bar";
    EXPECT_EQ (status->getWidth(), bar->getWidth());
}

TEST_F (Panel, HelpButtonTogglesTheHelpWindow)
{
    build();
    // Searched among the desktop's components, as the help window is a top-level window and no
    // child of the panel. It exists, hidden, as soon as the panel is built, and the same pointer
    // is used across all three presses.
    auto* help = [] () -> juce::Component* {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i))
                if (c->getName() == "Firmware Update Help")
                    return c;
        return nullptr;
    }();
    ASSERT_NE (help, nullptr);
    EXPECT_FALSE (help->isVisible());

    panel->buttonClicked (helpButton);
    EXPECT_TRUE (help->isVisible());
    EXPECT_EQ (help->getWidth(), 550);
    EXPECT_EQ (help->getHeight(), 400);

    help->setTopLeftPosition (3, 3);   // the user moves it; the next press centres it again
    panel->buttonClicked (helpButton);
    EXPECT_FALSE (help->isVisible());
    panel->buttonClicked (helpButton);
    EXPECT_TRUE (help->isVisible());
    EXPECT_NE (help->getPosition(), juce::Point<int> (3, 3));
}

TEST_F (Panel, PressWithoutAnOutputShowsTheWarning)
{
    build();
    ASSERT_TRUE (MessageLoop::flush());

    // Calls the handler directly, because the button is disabled while no output is open and a
    // real click would not get through.
    panel->buttonClicked (updateButton);

    // An assertion rather than an expectation, since the lines below index the first box.
    ASSERT_EQ (boxes.seen().size(), 1u);
    EXPECT_EQ (boxes.seen()[0].title, "");
    EXPECT_EQ (boxes.seen()[0].message, "Please select an output device:");
    EXPECT_EQ (boxes.seen()[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (boxes.seen()[0].buttons.size(), 1);
    EXPECT_EQ (status->getText(), "Update progress:");
    EXPECT_FALSE (panel->getProtocol()->isThreadRunning());
}

TEST_F (Panel, WholeUpdateThroughTheDevice)
{
    build ("--file " + writeImage ({ 9, 40, 9, 2 }));
    ASSERT_TRUE (MessageLoop::flush());
    choose (1);

    panel->buttonClicked (updateButton);
    // Holds right after the press, before any message is delivered, so a second click cannot slip
    // in between.
    EXPECT_FALSE (updateButton->isEnabled());

    ASSERT_TRUE (runUntilStatus ("Update progress: Update completed"));
    // The text may appear before the last queued messages are handled; the flush lets the enabled
    // states settle.
    ASSERT_TRUE (MessageLoop::flush());

    EXPECT_EQ (status->getText(), "Update progress: Update completed");
    EXPECT_EQ (CF::progressOf (*bar), 1.0);
    EXPECT_TRUE (updateButton->isEnabled());
    EXPECT_TRUE (transport().isEnabled());

    std::vector<uint8_t> received;
    for (auto& m : fake.getSent ("Pedal A"))
        received.insert (received.end(), m.begin(), m.end());
    // The number of messages is checked apart from the bytes, because the joined bytes would be
    // equal even if the image had been split at other places.
    EXPECT_EQ (fake.getSent ("Pedal A").size(), 4u);
    EXPECT_EQ (received, image);
}

TEST_F (Panel, OutputDisconnectedDuringTheUpdateFailsAndAllowsARetry)
{
    build ("--file " + writeImage ({ 599, 599, 599, 599 }));
    ASSERT_TRUE (MessageLoop::flush());
    choose (1);

    panel->buttonClicked (updateButton);
    // Disconnecting only after the first message has gone out makes sure that the transfer is
    // interrupted midway and not refused at the start.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return fake.getSent ("Pedal A").size() >= 1; }));

    // The transport is disabled while a message is out; the user's choice of
    // "(Disconnected)" goes through the selector all the same.
    choose (3);
    ASSERT_TRUE (runUntilStatus ("Update progress: Update failed"));
    ASSERT_TRUE (MessageLoop::flush());

    // Fewer than the image's four messages shows that the worker stopped early.
    EXPECT_LT (fake.getSent ("Pedal A").size(), 4u);
    EXPECT_FALSE (panel->getProtocol()->isThreadRunning());
    EXPECT_LT (CF::progressOf (*bar), 1.0);
    EXPECT_TRUE (transport().isEnabled());
    // The end of the transfer frees the transport, but the button also needs an open output, and
    // the list still stands at "(Disconnected)".
    EXPECT_FALSE (updateButton->isEnabled());
    EXPECT_EQ (buttonColour(), ContentComp::waitingColour());

    // After the failure a transport change enables the transport as when idle.
    choose (2);
    EXPECT_TRUE (transport().isEnabled());
    EXPECT_TRUE (updateButton->isEnabled());
    EXPECT_EQ (buttonColour(), ContentComp::readyColour());
}

// The panel alone sets what is enabled, from the transfer's state and the
// output's as they are at each change message: device announcements during a
// transfer, however many and however merged, leave the transport and the
// button disabled; the end of the transfer enables both.
TEST_F (Panel, ChangesDuringATransferNeverEnableWhatItDisabled)
{
    // Six messages keep the worker busy while the rounds below announce new outputs.
    build ("--file " + writeImage ({ 300, 300, 300, 300, 300, 300 }));
    ASSERT_TRUE (MessageLoop::flush());
    choose (1);

    panel->buttonClicked (updateButton);
    EXPECT_FALSE (transport().isEnabled());
    EXPECT_FALSE (updateButton->isEnabled());

    // Each round adds an output; rounds 0, 2 and 4 also send an explicit change message, so the
    // panel meets both single and possibly merged notifications.
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        fake.addOutput ("Visitor " + juce::String (round));
        ASSERT_TRUE (MessageLoop::flush());
        if (round % 2 == 0)
            dynamic_cast<juce::ChangeBroadcaster&> (transport()).sendChangeMessage();    // merged or not
        ASSERT_TRUE (MessageLoop::flush());

        // Once the transfer is over, enabled controls are correct, so the checks below no longer
        // apply and the loop ends early.
        if (! panel->getProtocol()->isTransferRunning())
            break;

        EXPECT_FALSE (transport().isEnabled());
        EXPECT_FALSE (updateButton->isEnabled());
    }

    ASSERT_TRUE (runUntilStatus ("Update progress: Update completed"));
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_TRUE (transport().isEnabled());
    EXPECT_TRUE (updateButton->isEnabled());
    // All six messages went to the output chosen at the start, although others appeared meanwhile.
    EXPECT_EQ (fake.getSent ("Pedal A").size(), 6u);
}

// An output that another program holds: a box for each refused pick, naming
// it, however many change messages follow; no box without anyone to read it.
TEST_F (Panel, EachPickOfAnOutputHeldElsewhereGetsOneBox)
{
    fake.setOutputInUse ("Pedal B", true);
    build();
    ASSERT_TRUE (MessageLoop::flush());

    choose (2);
    // A change message without a new pick: the count of one below shows that the refusal is not
    // reported again.
    dynamic_cast<juce::ChangeBroadcaster&> (transport()).sendChangeMessage();
    ASSERT_TRUE (MessageLoop::flush());
    ASSERT_EQ (boxes.seen().size(), 1u);
    EXPECT_EQ (boxes.seen()[0].title, "MIDI output in use");
    EXPECT_EQ (boxes.seen()[0].message, InterfaceBaseClass::refusalText (InterfaceBaseClass::Refusal::inUse, "Pedal B"));
    EXPECT_TRUE (boxes.seen()[0].message.contains ("\"Pedal B\" is in use by another program"));
    EXPECT_EQ (boxes.seen()[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_FALSE (updateButton->isEnabled());

    // Picking the same refused output again is a new attempt and earns a second box; after the
    // output is released, the third pick opens it and the count stays at two.
    choose (2);
    EXPECT_EQ (boxes.seen().size(), 2u);
    fake.setOutputInUse ("Pedal B", false);
    choose (2);
    EXPECT_EQ (boxes.seen().size(), 2u);
    EXPECT_TRUE (updateButton->isEnabled());
}

// A device's own port whose raw MIDI device cannot be opened (Linux): never
// written another way; a box names it and why, nothing is sent, and a press
// of the button asks for no other output on top of that box.
TEST_F (Panel, ADevicesPortWithoutItsRawDeviceGetsABoxAndNothingIsSent)
{
    fake.setOutputOpenFailure ("Pedal B", MidiDeviceLayer::OpenFailure::noRawDevice);
    build();
    ASSERT_TRUE (MessageLoop::flush());

    choose (2);
    ASSERT_TRUE (MessageLoop::flush());
    ASSERT_EQ (boxes.seen().size(), 1u);
    EXPECT_EQ (boxes.seen()[0].title, "MIDI output cannot be written");
    EXPECT_EQ (boxes.seen()[0].message, InterfaceBaseClass::refusalText (InterfaceBaseClass::Refusal::noRawDevice, "Pedal B"));
    EXPECT_TRUE (boxes.seen()[0].message.contains ("\"Pedal B\" is a device's own port, but its raw MIDI device"));
    EXPECT_FALSE (updateButton->isEnabled());

    // With no output open, a press would normally bring up "Please select an output device:". The
    // count must stay at one, because the refusal has already been explained.
    panel->buttonClicked (updateButton);
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_EQ (boxes.seen().size(), 1u);
    // An outcome of none shows that the press did not even start a transfer that then failed.
    EXPECT_EQ (panel->getProtocol()->getOutcome(), ProtocolBaseClass::Outcome::none);
    EXPECT_TRUE (fake.getSent ("Pedal B").empty());
}

TEST_F (Panel, EveryPressOnADamagedImageEndsWithTheButtonUsableAgain)
{
    // A SysEx start byte with no closing 0xF7, so the file holds no complete message.
    const auto f = folder.write ("open.syx", { 0xF0, 0x01, 0x02 });
    build ("--file " + f.getFullPathName());
    ASSERT_TRUE (MessageLoop::flush());
    choose (1);

    // From the second press on, the result is the same as before, which is the case where a panel
    // that reacts only to differences would leave the button disabled.
    for (int press = 1; press <= 3; ++press)
    {
        SCOPED_TRACE (press);
        panel->buttonClicked (updateButton);
        // Waits on the protocol and not on the status text, which may still show the failure of
        // the previous press and would then end the wait too early.
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return ! panel->getProtocol()->isTransferRunning(); }));
        ASSERT_TRUE (MessageLoop::flush());

        EXPECT_TRUE (status->getText().startsWith ("Update progress: Update failed")) << status->getText();
        EXPECT_TRUE (updateButton->isEnabled()) << "the same failure again must still be heard";
        EXPECT_EQ (buttonColour(), ContentComp::readyColour());
        EXPECT_TRUE (transport().isEnabled());
    }

    EXPECT_TRUE (fake.getSent ("Pedal A").empty());
}

TEST_F (Panel, PressAtTheMomentOfDoneNeverLeavesAStaleState)
{
    build ("--file " + writeImage ({ 9, 9, 9 }));
    ASSERT_TRUE (MessageLoop::flush());
    choose (1);

    // Presses update as soon as the bar is full, in the same delivery that
    // tells the panel.
    struct PressAtDone : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            // The flag limits this to one press; otherwise each later notification at Done would
            // start yet another transfer.
            if (! pressed && panel.getProtocol()->getProgress() == ProtocolBaseClass::Done)
            {
                // Set before the press, so that a callback arriving during it cannot press again.
                pressed = true;
                panel.buttonClicked (&button);
            }
        }

        PressAtDone (ContentComp& p, juce::TextButton& b) : panel (p), button (b) {}
        ContentComp& panel;
        juce::TextButton& button;
        bool pressed = false;
    } presser (*panel, *updateButton);

    panel->getProtocol()->addChangeListener (&presser);
    panel->buttonClicked (updateButton);

    // All three conditions are needed: the completed text alone could belong to the first
    // transfer, before the extra press has taken its course.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return presser.pressed && ! panel->getProtocol()->isTransferRunning()
                                                      && status->getText() == "Update progress: Update completed"; }));
    ASSERT_TRUE (MessageLoop::flush());
    // The listener is a local of this test, while the panel is a fixture member that outlives the
    // test body, so it must be taken off before it goes out of scope.
    panel->getProtocol()->removeChangeListener (&presser);

    EXPECT_EQ (status->getText(), "Update progress: Update completed");
    EXPECT_EQ (CF::progressOf (*bar), 1.0) << "never 0 % beside \"Update completed\"";
    EXPECT_TRUE (updateButton->isEnabled());
    EXPECT_TRUE (transport().isEnabled());
}

TEST_F (Panel, EveryFailureAndWaitingTextFitsTheStatusLineUnsqueezed)
{
    build();

    // The room for text is the label's size less its border, so comparing with the full width
    // would accept lines that are too long.
    const auto area = status->getBorderSize().subtractedFrom (status->getLocalBounds());
    // The font is taken from the look-and-feel because that is what the label is drawn with. Text
    // wider than its area is squeezed horizontally, which this test rules out.
    const auto font = status->getLookAndFeel().getLabelFont (*status);

    for (auto* text : { BasicSysexProtocolClass::noOutputText, BasicSysexProtocolClass::outputGoneText,
                        BasicSysexProtocolClass::stalledText, BasicSysexProtocolClass::lostText,
                        BasicSysexProtocolClass::waitingText, ProtocolBaseClass::noWorkerText })
    {
        // The prefix shares the line with each text, so it counts towards the width.
        const auto line = "Update progress: " + juce::String (text);
        EXPECT_LE (font.getStringWidthFloat (line), (float) area.getWidth()) << line;
    }
}

// Where the system's MIDI cannot be reached, the status line says there is no
// output, and the lines below the bar why and what to do, whole; where it can,
// an empty list shows nothing more.
TEST_F (Panel, WithoutTheSystemsMidiTheStatusLineSaysWhy)
{
    // Begins in lower case and has no full stop, as the panel is expected to turn it into a
    // sentence.
    const juce::String why = "the ALSA sequencer's device /dev/snd/seq is missing; load its kernel module with "
                             "\"sudo modprobe snd-seq\" (and add snd-seq to /etc/modules to keep it loaded)";

    // The case with a reason comes first, so the second round also shows that nothing of it
    // carries over into a newly built panel.
    for (const bool systemTells : { true, false })
    {
        SCOPED_TRACE (systemTells ? "the system tells why" : "no reason");
        // The outputs and the reason are set before build(), so the new panel meets them from the
        // start.
        fake.setOutputs ({});
        fake.setWhyNoMidi (systemTells ? why : juce::String());
        build();

        // Found by its capitalised opening words; null when the panel shows no such label, which
        // is what the second round expects.
        auto* detail = CF::label (*panel, "The ALSA sequencer's device");

        if (! systemTells)
        {
            EXPECT_EQ (status->getText(), "Update progress:");
            EXPECT_EQ (detail, nullptr);
            continue;
        }

        EXPECT_EQ (status->getText(), "There is no MIDI output.");
        ASSERT_NE (detail, nullptr);
        EXPECT_TRUE (detail->isVisible());
        // The reason with its first letter raised and a full stop added: "the ALSA ... loaded)"
        // becomes "The ALSA ... loaded).".
        EXPECT_EQ (detail->getText(), "T" + why.substring (1) + ".");
        // Below the bar, inside the panel, and tall enough for the words to wrap.
        EXPECT_GE (detail->getY(), bar->getBottom());
        EXPECT_LE (detail->getBottom(), panel->getHeight());
        // Room for at least three lines of text, with the font height cut to whole pixels before
        // it is multiplied.
        EXPECT_GE (detail->getHeight(), 3 * (int) detail->getFont().getHeight());
        EXPECT_FALSE (updateButton->isEnabled());
    }
}
