#include "app/MainWindow.h"
#include "ui/CommandLineOptions.h"
#include "support/ComponentFinder.h"
#include "support/MessageLoop.h"
#include "support/UnreadableFile.h"
#include "support/UpdaterFixture.h"
#include "firmware/FirmwareFormFileClass.h"
#include "transfer/ProtocolBaseClass.h"
#include "ui/ContentComp.h"

#include <gtest/gtest.h>

#include <iostream>

namespace CF = ComponentFinder;

namespace
{
    class MainWindowTest : public UpdaterFixture
    {
    protected:
        MainWindowTest() : UpdaterFixture ({ "Pedal A", "Pedal B" }, "window") {}

        /** The window as the application opens it. */
        void open (const juce::String& commandLine = {})
        {
            window = std::make_unique<MainWindow> (CommandLineOptions::parse (commandLine));
            window->centreWithSize (650, 400);
            window->setVisible (true);
            window->setResizeLimits (650, 400, 650, 400);
        }

        std::vector<uint8_t> received (const juce::String& output) const
        {
            std::vector<uint8_t> all;
            for (auto& m : fake.getSent (output))
                all.insert (all.end(), m.begin(), m.end());
            return all;
        }

        std::unique_ptr<MainWindow> window;
    };
}

TEST (MainWindowTitle, FollowsTheImagesIdentity)
{
    EXPECT_EQ (MainWindow::titleFor ("Veltrava", "1.0.01", 473), "Veltrava version 1.0.01 - R473");
    EXPECT_EQ (MainWindow::titleFor ("Veltrava", "1.0.01", 0), "Veltrava version 1.0.01");
    EXPECT_EQ (MainWindow::titleFor ("my image", "", 0), "my image version ");
}

TEST_F (MainWindowTest, OpensFixedSizeWithACloseButtonOnly)
{
    open();

    EXPECT_EQ (window->getName(), "Veltrava version 1.0.01 - R473");
    EXPECT_EQ (window->getWidth(), 650);
    EXPECT_EQ (window->getHeight(), 400);
    EXPECT_NE (window->getCloseButton(), nullptr);
    EXPECT_EQ (window->getMinimiseButton(), nullptr);
    EXPECT_EQ (window->getMaximiseButton(), nullptr);
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xffeff2f3));

    // A drag on the border goes through the constrainer (the program test drags it for real).
    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (juce::Rectangle<int> (limits->getMinimumWidth(), limits->getMinimumHeight(),
                                     limits->getMaximumWidth(), limits->getMaximumHeight()),
               juce::Rectangle<int> (650, 400, 650, 400));
}

TEST_F (MainWindowTest, ClosingWhileIdleQuitsAtOnce)
{
    open();
    window->closeButtonPressed();
    EXPECT_EQ (app.quitRequests.load(), 1);
}

TEST_F (MainWindowTest, ClosingDuringATransferStopsItFirst)
{
    open ("--file " + writeImage ("long.syx", { 599, 599, 599, 599, 599, 599 }));
    EXPECT_EQ (window->getName(), "long version ");

    auto* selector = CF::comboBox (*window, "Output Selector");
    selector->setSelectedId (1, juce::sendNotificationAsync);
    ASSERT_TRUE (MessageLoop::flush());
    ASSERT_TRUE (MessageLoop::flush());

    window->getContent()->buttonClicked (CF::button (*window, "update"));
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return fake.getSent ("Pedal A").size() >= 1; }));

    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    window->closeButtonPressed();
    const auto took = juce::Time::getMillisecondCounterHiRes() - t0;

    EXPECT_LT (took, 5000.0);
    EXPECT_FALSE (window->getContent()->getProtocol()->isThreadRunning());
    EXPECT_EQ (app.quitRequests.load(), 1);

    const auto sent = fake.getSent ("Pedal A").size();
    EXPECT_LT (sent, 6u);

    // What was sent reached the device before the output closed.
    EXPECT_EQ (fake.getDrainCount ("Pedal A"), 1);
    EXPECT_EQ (fake.getSentAtLastDrain ("Pedal A"), sent);
    window.reset();
    ASSERT_TRUE (MessageLoop::flush());

    EXPECT_EQ (fake.getSent ("Pedal A").size(), sent) << "nothing sent after the close";
    EXPECT_EQ (fake.getCutSends(), 0);
    EXPECT_FALSE (fake.isOutputOpen ("Pedal A"));
}

TEST_F (MainWindowTest, UnattendedUpdateSendsTheBuiltInImageAtFullSpeedAndQuits)
{
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    open ("--autoupdate --outputid 2");
    EXPECT_TRUE (window->getContent()->getProtocol()->isThreadRunning()) << "started before the window showed";
    EXPECT_EQ (window->getContent()->getFirmware()->getFullSpeed(), 1);

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return app.quitRequests.load() > 0; }, 30000));
    const auto took = juce::Time::getMillisecondCounterHiRes() - t0;

    const auto messages = fake.getSent ("Pedal B");
    ASSERT_EQ (messages.size(), 495u);
    EXPECT_EQ (messages.front().size(), 9u);
    EXPECT_EQ (messages[1].size(), 599u);
    EXPECT_EQ (messages.back().size(), 9u);
    EXPECT_TRUE (fake.getSent ("Pedal A").empty());

    const auto* firmware = window->getContent()->getFirmware();
    EXPECT_EQ (received ("Pedal B"), std::vector<uint8_t> (firmware->getCodePtr(), firmware->getCodePtr() + firmware->getSize()));
    EXPECT_GE (took, 495 * 15 - 495.0) << "at least about 15 ms a message";
    EXPECT_EQ (app.quitRequests.load(), 1);
    EXPECT_TRUE (boxes.seen().empty());
}

TEST_F (MainWindowTest, UnattendedUpdateOfAFileUsesTheNormalPace)
{
    const auto path = writeImage ("pedal.syx", { 9, 60, 9 });
    open ("--autoupdate --file " + path);

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return app.quitRequests.load() > 0; }, 10000));
    EXPECT_EQ (window->getName(), "pedal version ");
    EXPECT_EQ (window->getContent()->getFirmware()->getFullSpeed(), 0);
    EXPECT_EQ (received ("Pedal A"), image);
}

TEST_F (MainWindowTest, UnattendedWithoutThatOutputWarnsAndStays)
{
    for (auto* commandLine : { "--autoupdate --outputid 3", "--autoupdate --outputid 9" })
    {
        SCOPED_TRACE (commandLine);
        open (commandLine);
        ASSERT_TRUE (MessageLoop::flush());

        EXPECT_FALSE (window->getContent()->getProtocol()->isThreadRunning());
        EXPECT_EQ (fake.getSentCount(), 0u);
        EXPECT_EQ (app.quitRequests.load(), 0);
        window.reset();
    }

    ASSERT_EQ (boxes.seen().size(), 2u);
    EXPECT_EQ (boxes.seen()[0].message, "Please select an output device:");
}

// --output TEXT names the pedal in the window as without one: by a part of its
// name, ignoring case, and over --outputid. A text that names none or several
// opens nothing, lists the outputs on standard error, and ends a run that
// was told to end on a failure.
TEST_F (MainWindowTest, UnattendedOutputByNameOpensThatOneOrNone)
{
    const auto path = writeImage ("pedal.syx", { 9, 60, 9 });
    open ("--autoupdate --output \"pedal b\" --outputid 1 --file " + path);
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return app.quitRequests.load() > 0; }, 10000));
    EXPECT_EQ (received ("Pedal B"), image);
    EXPECT_TRUE (fake.getSent ("Pedal A").empty());
    window.reset();
    fake.clearSent();

    for (auto* text : { "pedal", "organ" })
    {
        SCOPED_TRACE (text);
        const int before = app.quitRequests.load();

        ::testing::internal::CaptureStderr();
        open (juce::String ("--autoupdate --quit-on-failure --output ") + text);
        const auto said = juce::String (::testing::internal::GetCapturedStderr());

        ASSERT_TRUE (MessageLoop::runUntil ([&] { return app.quitRequests.load() > before; }));
        EXPECT_TRUE (said.contains (juce::String ("MIDI output matches \"") + text + "\". Nothing was sent.\n"
                                    "The MIDI outputs:\n1\tPedal A\t")) << said;
        EXPECT_TRUE (boxes.seen().empty());
        EXPECT_EQ (window->getContent()->getProtocol()->getOutcome(), ProtocolBaseClass::Outcome::none);
        EXPECT_EQ (fake.getSentCount(), 0u);
        window.reset();
    }
}

// The pedal's port held by another program: one box, which says so (not the
// box that asks for an output), nothing sent, and the window stays.
TEST_F (MainWindowTest, UnattendedWithTheOutputHeldByAnotherProgramSaysSoAndSendsNothing)
{
    fake.setOutputInUse ("Pedal B", true);
    open ("--autoupdate --outputid 2");
    ASSERT_TRUE (MessageLoop::flush());

    ASSERT_EQ (boxes.seen().size(), 1u);
    EXPECT_EQ (boxes.seen()[0].title, "MIDI output in use");
    EXPECT_TRUE (boxes.seen()[0].message.contains ("\"Pedal B\" is in use by another program")) << boxes.seen()[0].message;
    EXPECT_EQ (fake.getSentCount(), 0u);
    EXPECT_FALSE (fake.isOutputOpen ("Pedal B"));
    EXPECT_EQ (window->getContent()->getProtocol()->getOutcome(), ProtocolBaseClass::Outcome::none);
    EXPECT_EQ (app.quitRequests.load(), 0);
}

// --quit-on-failure: an unattended run that cannot update ends by itself, with
// no box for a person to answer: no output, a port held elsewhere, a device's
// port without its raw device, or an update that fails part way.
TEST_F (MainWindowTest, UnattendedWithQuitOnFailureEndsWithoutABoxWhenNoUpdateCanHappen)
{
    fake.setOutputInUse ("Pedal B", true);
    fake.setOutputOpenFailure ("Pedal A", MidiDeviceLayer::OpenFailure::noRawDevice);

    for (auto* commandLine : { "--autoupdate --quit-on-failure --outputid 9",
                               "--autoupdate --quit-on-failure --outputid 2",
                               "--autoupdate --quit-on-failure --outputid 1" })
    {
        SCOPED_TRACE (commandLine);
        const int before = app.quitRequests.load();
        open (commandLine);
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return app.quitRequests.load() > before; }));

        EXPECT_TRUE (boxes.seen().empty());
        EXPECT_EQ (window->getContent()->getProtocol()->getOutcome(), ProtocolBaseClass::Outcome::none);
        EXPECT_EQ (fake.getSentCount(), 0u);
        window.reset();
    }
}

// A script's --file, with --quit-on-failure: that file's image or nothing.
// Whatever the file's fault, no box (nobody would answer it), the box's text on
// standard error, no output opened, nothing sent, and the run ends as one in
// which no update ran. The built-in image is never sent in its place.
TEST_F (MainWindowTest, ScriptsFileThatCannotBeSentEndsTheRunWithNothingSent)
{
    const auto unreadable = UnreadableFile::all().front();     // a named pipe; on Windows, a device's name
    const struct { const char* what; juce::String path; juce::String titleEnd; } files[] = {
        { "missing",        folder.child ("nope.syx").getFullPathName(),                   " not found" },
        { "a folder",       folder.getFolder().getFullPathName(),                          " not found" },
        { "too large",      folder.sparse ("huge.syx", FirmwareFormFileClass::maxFileSize + 1).getFullPathName(),
                                                                                           " is too large" },
        { "unreadable",     unreadable.make (folder).getFullPathName(),                    unreadable.titleEnd },
        { "empty",          folder.write ("empty.syx", {}).getFullPathName(),              " is not a firmware image" },
        { "not an image",   folder.write ("text.syx", { 'h', 'i', 0x0A }).getFullPathName(), " is not a firmware image" },
        { "cut short",      folder.write ("cut.syx", { 0xF0, 0x01, 0xF7, 0xF0, 0x02 }).getFullPathName(),
                                                                                           " is not a firmware image" },
    };

    for (auto& f : files)
    {
        SCOPED_TRACE (f.what);
        const int before = app.quitRequests.load();

        ::testing::internal::CaptureStderr();
        open ("--autoupdate --quit-on-failure --outputid 1 --file " + f.path);
        const auto said = juce::String (::testing::internal::GetCapturedStderr());

        ASSERT_TRUE (MessageLoop::runUntil ([&] { return app.quitRequests.load() > before; }));
        EXPECT_TRUE (boxes.seen().empty());
        // (A Debug build of the framework prints its own X errors there too.)
        EXPECT_TRUE (said.contains ("File " + f.path + f.titleEnd + "\nA firmware file was specified, but ")) << said;
        EXPECT_TRUE (said.contains (".\nNothing was sent.\n")) << said;
        EXPECT_FALSE (said.contains ("build-in")) << "the built-in image is not used";
        EXPECT_EQ (window->getContent()->getProtocol()->getOutcome(), ProtocolBaseClass::Outcome::none);
        EXPECT_FALSE (fake.isOutputOpen ("Pedal A"));
        EXPECT_EQ (fake.getSentCount(), 0u);
        window.reset();
    }

    // Without --quit-on-failure a person reads the box: the built-in image stays.
    open ("--autoupdate --outputid 1 --file " + files[0].path);
    ASSERT_EQ (boxes.seen().size(), 1u);
    EXPECT_EQ (boxes.seen()[0].title, "File " + files[0].path + " not found");
    ASSERT_TRUE (fake.waitForSent ("Pedal A", 1, 20000));
    EXPECT_EQ (window->getName(), "Veltrava version 1.0.01 - R473");
}

TEST_F (MainWindowTest, UnattendedWithQuitOnFailureEndsWhenTheUpdateFails)
{
    open ("--autoupdate --quit-on-failure --outputid 1");
    ASSERT_TRUE (fake.waitForSent ("Pedal A", 10, 20000));
    fake.replugOutput ("Pedal A", false);     // the device went: the next send fails

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return app.quitRequests.load() > 0; }));
    EXPECT_EQ (window->getContent()->getProtocol()->getOutcome(), ProtocolBaseClass::Outcome::failed);
    EXPECT_TRUE (boxes.seen().empty());
    EXPECT_TRUE (MessageLoop::flush());
    EXPECT_EQ (app.quitRequests.load(), 1) << "once";
}

// The close button during a send that never finishes: the worker gives up
// the send at the exit request and ends, well within the close's wait, so
// that no thread is ever ended by force; the transfer counts as stopped.
// The close first lets the pedal take what was sent, then, as this one takes
// nothing, cuts the send: the worker has ended within the close's wait.
TEST_F (MainWindowTest, ClosingDuringASendThatNeverFinishesEndsTheWorkerWithinTheCloseWait)
{
    fake.setNeverFinishes ("Pedal B", true);
    open ("--autoupdate --outputid 2");
    auto* protocol = window->getContent()->getProtocol();
    ASSERT_TRUE (fake.waitForHangingSend ("Pedal B", 10000));

    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    window->closeButtonPressed();
    const auto took = juce::Time::getMillisecondCounterHiRes() - t0;

    // The figure, for the record.
    std::cout << "[ measure  ] close to the worker's end: " << took << " ms" << std::endl;
    EXPECT_GE (took, (double) MainWindow::stopBeforeCloseMs) << "the pedal was given its time";
    EXPECT_LT (took, (double) MainWindow::closeWaitMs);
    EXPECT_FALSE (protocol->isThreadRunning());
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::stopped);
    EXPECT_EQ (app.quitRequests.load(), 1);
    EXPECT_TRUE (fake.getSent ("Pedal B").empty());
}

TEST_F (MainWindowTest, FileNamedBeforeAutoupdateIsNotFoundAndTheBuiltInImageGoesAtFullSpeed)
{
    fake.setOutputs ({});
    open ("--file /nonexistent/x.syx --autoupdate");

    ASSERT_EQ (boxes.seen().size(), 2u);
    EXPECT_EQ (boxes.seen()[0].title, "File /nonexistent/x.syx --autoupdate not found");
    EXPECT_EQ (boxes.seen()[1].message, "Please select an output device:");
    EXPECT_EQ (window->getName(), "Veltrava version 1.0.01 - R473");
    EXPECT_EQ (window->getContent()->getFirmware()->getFullSpeed(), 1);
}
