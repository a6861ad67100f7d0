// Files that no firmware image should be, named with --file as a user would:
// through the main window, with the fake MIDI devices. None may hang or crash
// the program; only a readable regular file within the loader's limit becomes
// the image in use; and not one byte of a broken image goes out.

#include "app/MainWindow.h"
#include "firmware/FirmwareBaseClass.h"
#include "firmware/FirmwareFormFileClass.h"
#include "support/ComponentFinder.h"
#include "support/FakeMidiDeviceLayer.h"
#include "support/MemoryImage.h"
#include "support/MessageLoop.h"
#include "support/ModalBoxes.h"
#include "support/ScopedMidiDeviceLayer.h"
#include "support/TestApplication.h"
#include "transfer/BasicSysexProtocolClass.h"
#include "transfer/AutoUpdate.h"
#include "ui/ContentComp.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace CF = ComponentFinder;

namespace
{
    using Bytes = std::vector<uint8_t>;

    /** Installs a hook between the loader's size check and its read, for the
        lifetime of this object. */
    class ScopedBeforeRead
    {
    public:
        explicit ScopedBeforeRead (void (*hook) (const juce::File&)) { FirmwareFormFileClass::beforeRead = hook; }
        ~ScopedBeforeRead() { FirmwareFormFileClass::beforeRead = nullptr; }

    private:
        JUCE_DECLARE_NON_COPYABLE (ScopedBeforeRead)
    };

    constexpr int64_t limit = FirmwareFormFileClass::maxFileSize;
    const juce::String builtInTitle = "Veltrava version 1.0.01 - R473";

    /** One message of exactly `length` bytes. */
    Bytes oneMessage (size_t length)
    {
        return MemoryImage::makeMessages ({ length });
    }

    class HostileFiles : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            fake.setOutputs ({ "Pedal" });
            dir = juce::File::createTempFile ("hostile");
            ASSERT_TRUE (dir.createDirectory());
        }

        void TearDown() override
        {
            window.reset();
            autoupdate = false;
            dir.deleteRecursively();
        }

        juce::File write (const juce::String& name, const Bytes& bytes)
        {
            auto f = dir.getChildFile (name);
            EXPECT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
            return f;
        }

        juce::File sparse (const juce::String& name, int64_t length)
        {
            auto f = dir.getChildFile (name);
            EXPECT_TRUE (f.create().wasOk());
            EXPECT_EQ (::truncate (f.getFullPathName().toRawUTF8(), static_cast<off_t> (length)), 0);
            return f;
        }

        /** Opens the window as the program does with this command line, picks
            the output, and presses the update button. */
        void openAndPressUpdate (const juce::String& commandLine)
        {
            window = std::make_unique<MainWindow> (commandLine);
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

        FakeMidiDeviceLayer fake;
        ScopedMidiDeviceLayer installed { fake };
        TestApplication app;
        ModalBoxes boxes;
        juce::File dir;
        std::unique_ptr<MainWindow> window;
    };
}

TEST_F (HostileFiles, OnlyAReadableRegularFileWithinTheLimitBecomesTheImage)
{
    const auto fifo = dir.getChildFile ("pipe.syx");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const Bytes valid = MemoryImage::makeMessages ({ 9, 30, 9 });
    const Bytes longer = MemoryImage::makeMessages ({ 9, 30, 9, 30, 9 });
    const auto locked = write ("locked.syx", valid);
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    // A file of sysfs: a regular file whose size (a page) is more than a read yields.
    const juce::File shortReading ("/sys/kernel/mm/transparent_hugepage/enabled");

    const struct
    {
        const char* name;
        std::function<juce::File()> make;
        void (*beforeRead) (const juce::File&);
        const char* skipWhy;        // non-null: the case cannot be made here
        const char* boxTitleEnd;    // nullptr: the file is loaded, no box
        Bytes loaded;               // the image's bytes when loaded
    } cases[] = {
        { "a directory",            [&] { auto d = dir.getChildFile ("folder.syx"); d.createDirectory(); return d; },
                                    nullptr, nullptr, " not found", {} },
        { "a named pipe",           [&] { return fifo; }, nullptr, nullptr, " could not be read", {} },
        { "/dev/zero",              [] { return juce::File ("/dev/zero"); }, nullptr, nullptr, " could not be read", {} },
        { "no read permission",     [&] { return locked; }, nullptr,
                                    ::geteuid() == 0 ? "root reads files whatever their permissions" : nullptr,
                                    " could not be read", {} },
        { "shrinks before the read", [&] { return write ("shrinks.syx", valid); },
                                    [] (const juce::File& f) { ::truncate (f.getFullPathName().toRawUTF8(), 5); },
                                    nullptr, " could not be read", {} },
        { "emptied before the read", [&] { return write ("emptied.syx", valid); },
                                    [] (const juce::File& f) { ::truncate (f.getFullPathName().toRawUTF8(), 0); },
                                    nullptr, " could not be read", {} },
        { "grows before the read",  [&] { return write ("grows.syx", valid); },
                                    [] (const juce::File& f) { f.appendData ("\xF0\x01\xF7", 3); },
                                    nullptr, nullptr, valid },
        { "reads shorter than its size", [&] { return shortReading; }, nullptr,
                                    shortReading.existsAsFile() ? nullptr : "no sysfs here",
                                    " could not be read", {} },
        { "sparse, 3 GiB",          [&] { return sparse ("huge.syx", int64_t (3) << 30); }, nullptr, nullptr,
                                    " is too large", {} },
        { "sparse, one byte over the limit", [&] { return sparse ("over.syx", limit + 1); }, nullptr, nullptr,
                                    " is too large", {} },
        { "longer image",           [&] { return write ("longer.syx", longer); }, nullptr, nullptr, nullptr, longer },
    };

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

        {
            const ScopedBeforeRead hook (c.beforeRead);
            window = std::make_unique<MainWindow> ("--file " + path);
        }

        auto* image = window->getContent()->getFirmware();

        if (c.boxTitleEnd != nullptr)
        {
            ASSERT_EQ (boxes.seen().size(), boxesBefore + 1);
            EXPECT_EQ (boxes.seen().back().title, "File " + path + c.boxTitleEnd);
            EXPECT_EQ (window->getName(), builtInTitle) << "the built-in image stays in use";
            EXPECT_EQ (image->getSize(), 295325u);
        }
        else
        {
            EXPECT_EQ (boxes.seen().size(), boxesBefore);
            EXPECT_EQ (window->getName(), file.getFileNameWithoutExtension() + " version ");
            ASSERT_EQ (image->getSize(), c.loaded.size());
            EXPECT_EQ (Bytes (image->getCodePtr(), image->getCodePtr() + image->getSize()), c.loaded);
        }

        window.reset();
    }

    EXPECT_EQ (fake.getSentCount(), 0u);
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
