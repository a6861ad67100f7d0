// Files that no firmware image should be, named with --file as a user would:
// through the main window, with the fake MIDI devices. None may hang or crash
// the program; only a readable regular file within the loader's limit becomes
// the image in use; and not one byte of a broken image goes out.

#include "app/MainWindow.h"
#include "ui/CommandLineOptions.h"
#include "firmware/FirmwareBaseClass.h"
#include "firmware/FirmwareFormFileClass.h"
#include "support/ComponentFinder.h"
#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/UnreadableFile.h"
#include "support/UpdaterFixture.h"
#include "transfer/BasicSysexProtocolClass.h"
#include "ui/ContentComp.h"

#include <gtest/gtest.h>

#include <functional>

namespace CF = ComponentFinder;

namespace
{
    using Bytes = std::vector<uint8_t>;

    /** Changes the file between the loader's size check and its read. */
    class ChangeBeforeRead : public FirmwareFormFileClass::Seam
    {
    public:
        explicit ChangeBeforeRead (std::function<void (const juce::File&)> changeToMake)
            : change (std::move (changeToMake)) {}

        void beforeRead (const juce::File& file) override { change (file); }

    private:
        std::function<void (const juce::File&)> change;
    };

    constexpr int64_t limit = FirmwareFormFileClass::maxFileSize;
    const juce::String builtInTitle = "Veltrava version 1.0.01 - R473";

    /** One message of exactly `length` bytes. */
    Bytes oneMessage (size_t length)
    {
        return MemoryImage::makeMessages ({ length });
    }

    class HostileFiles : public UpdaterFixture
    {
    protected:
        HostileFiles() : UpdaterFixture ({ "Pedal" }, "hostile") {}

        juce::File write (const juce::String& name, const Bytes& bytes) { return folder.write (name, bytes); }
        juce::File sparse (const juce::String& name, int64_t length)    { return folder.sparse (name, length); }

        /** Opens the window as the program does with this command line, picks
            the output, and presses the update button. */
        void openAndPressUpdate (const juce::String& commandLine)
        {
            window = std::make_unique<MainWindow> (CommandLineOptions::parse (commandLine));
            window->centreWithSize (650, 400);
            window->setVisible (true);

            auto* selector = CF::comboBox (*window, "Output Selector");
            ASSERT_NE (selector, nullptr);
            selector->setSelectedId (1, juce::sendNotificationAsync);
            ASSERT_TRUE (MessageLoop::flush());
            ASSERT_TRUE (MessageLoop::flush());     // the transport's change message follows

            window->getContent()->buttonClicked (CF::button (*window, "update"));
        }

        ProtocolBaseClass& protocol() { return *window->getContent()->getProtocol(); }

        std::unique_ptr<MainWindow> window;
    };
}

TEST_F (HostileFiles, OnlyAReadableRegularFileWithinTheLimitBecomesTheImage)
{
    const Bytes longer = MemoryImage::makeMessages ({ 9, 30, 9, 30, 9 });

    struct Case
    {
        const char* name;
        std::function<juce::File()> make;
        const char* skipWhy;        // non-null: the case cannot be made here
        const char* boxTitleEnd;    // nullptr: the file is loaded, no box
        Bytes loaded;               // the image's bytes when loaded
    };

    std::vector<Case> cases {
        { "a directory",            [&] { auto d = folder.child ("folder.syx"); d.createDirectory(); return d; },
                                    nullptr, " not found", {} },
        { "longer image",           [&] { return write ("longer.syx", longer); }, nullptr, nullptr, longer },
    };

    for (auto& u : UnreadableFile::all())
        cases.push_back ({ u.name, [this, make = u.make] { return make (folder); }, u.skipWhy, u.titleEnd, {} });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.skipWhy != nullptr)
        {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << c.skipWhy << std::endl;
            continue;
        }

        const auto file = c.make();
        const auto path = file.getFullPathName();
        const auto boxesBefore = boxes.seen().size();

        window = std::make_unique<MainWindow> (CommandLineOptions::parse ("--file " + path));

        auto* firmware = window->getContent()->getFirmware();

        if (c.boxTitleEnd != nullptr)
        {
            ASSERT_EQ (boxes.seen().size(), boxesBefore + 1);
            EXPECT_EQ (boxes.seen().back().title, "File " + path + c.boxTitleEnd);
            EXPECT_EQ (window->getName(), builtInTitle) << "the built-in image stays in use";
            EXPECT_EQ (firmware->getSize(), 295325u);
        }
        else
        {
            EXPECT_EQ (boxes.seen().size(), boxesBefore);
            EXPECT_EQ (window->getName(), file.getFileNameWithoutExtension() + " version ");
            ASSERT_EQ (firmware->getSize(), c.loaded.size());
            EXPECT_EQ (Bytes (firmware->getCodePtr(), firmware->getCodePtr() + firmware->getSize()), c.loaded);
        }

        window.reset();
    }

    EXPECT_EQ (fake.getSentCount(), 0u);
}

TEST_F (HostileFiles, AFileThatChangesBeforeTheReadNeverGivesMoreThanWasRead)
{
    const Bytes valid = MemoryImage::makeMessages ({ 9, 30, 9 });

    const struct
    {
        const char* fileName;
        std::function<void (const juce::File&)> change;     // between the size check and the read
        const char* boxTitleEnd;                            // nullptr: the file is loaded, no box
        Bytes loaded;                                       // the image's bytes when loaded
    } cases[] = {
        { "shrinks.syx", [] (const juce::File& f) { TempFolder::setLength (f, 5); },
                         " could not be read", {} },
        { "emptied.syx", [] (const juce::File& f) { TempFolder::setLength (f, 0); },
                         " could not be read", {} },
        { "grows.syx",   [] (const juce::File& f) { f.appendData ("\xF0\x01\xF7", 3); }, nullptr, valid },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto path = write (c.fileName, valid).getFullPathName();
        const auto boxesBefore = boxes.seen().size();

        ChangeBeforeRead seam (c.change);
        const FirmwareFormFileClass loader (path, &seam);

        if (c.boxTitleEnd != nullptr)
        {
            ASSERT_EQ (boxes.seen().size(), boxesBefore + 1);
            EXPECT_EQ (boxes.seen().back().title, "File " + path + c.boxTitleEnd);
            EXPECT_EQ (loader.getCodePtr(), nullptr) << "so the built-in image stays in use";
            EXPECT_EQ (loader.getSize(), 0u);
        }
        else
        {
            EXPECT_EQ (boxes.seen().size(), boxesBefore);
            EXPECT_EQ (loader.getProduct(), juce::File (path).getFileNameWithoutExtension());
            ASSERT_EQ (loader.getSize(), c.loaded.size());
            EXPECT_EQ (Bytes (loader.getCodePtr(), loader.getCodePtr() + loader.getSize()), c.loaded);
        }
    }
}

TEST_F (HostileFiles, BrokenImagesThatLoadSendNothing)
{
    // These are regular files within the limit, so they load; the engine then
    // refuses them whole.
    Bytes lacksItsEnd = MemoryImage::makeMessages ({ 9, 599, 599 });
    lacksItsEnd.pop_back();

    const struct { const char* name; juce::File file; const char* mention; } cases[] = {
        { "last message lacks its 0xF7", write ("open-end.syx", lacksItsEnd), "has no end" },
        { "zeros, exactly the limit",   sparse ("zeros.syx", limit),         "byte 0 (0x00" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        openAndPressUpdate ("--file " + c.file.getFullPathName());
        EXPECT_EQ (window->getName(), c.file.getFileNameWithoutExtension() + " version ") << "it is the image in use";

        ASSERT_TRUE (MessageLoop::runUntil ([&] { return ! protocol().isThreadRunning(); }));
        ASSERT_TRUE (MessageLoop::flush());

        EXPECT_EQ (fake.getSentCount(), 0u) << "not one byte";
        EXPECT_TRUE (protocol().lastTransferFailed());
        EXPECT_TRUE (protocol().getProgressText().startsWith ("Update failed")) << protocol().getProgressText();
        EXPECT_TRUE (protocol().getProgressText().contains (c.mention)) << protocol().getProgressText();
        EXPECT_TRUE (protocol().getProgressText().contains ("Nothing was sent"));
        EXPECT_NE (CF::label (*window, "Update progress: Update failed"), nullptr) << "the user is told";

        window.reset();
    }

    EXPECT_TRUE (boxes.seen().empty());
}

TEST_F (HostileFiles, OneMessageOfOneMegabyteGoesWholeAndTheWindowStillCloses)
{
    // A valid image, so it is sent: in one send, followed by the pause such a
    // message is owed (about six minutes). Closing the window must not wait
    // for all of that, nor leave the worker to be killed.
    const Bytes huge = oneMessage (1 << 20);
    openAndPressUpdate ("--file " + write ("huge.syx", huge).getFullPathName());

    // The worker takes the message-thread lock before each send: the loop must run.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return fake.getSentCount() >= 1; }, 20000));
    EXPECT_EQ (fake.getSent ("Pedal"), std::vector<Bytes> { huge }) << "one message, whole";
    ASSERT_TRUE (protocol().isThreadRunning()) << "still in the pause after the message";

    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    window->closeButtonPressed();
    const auto closeTook = juce::Time::getMillisecondCounterHiRes() - t0;

    EXPECT_LT (closeTook, 5000.0);
    EXPECT_FALSE (protocol().isThreadRunning()) << "the worker returned within the close's wait";
    EXPECT_EQ (app.quitRequests.load(), 1);

    const auto t1 = juce::Time::getMillisecondCounterHiRes();
    window.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t1, 2000.0);

    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_EQ (fake.getSentCount(), 1u);
    EXPECT_FALSE (fake.isOutputOpen ("Pedal"));
}
