/*
 * Runs the image file loader on real files in a temporary folder. Each test puts something at a
 * path, or leaves it missing, builds the loader on that path, and checks the outcome, the bytes
 * and the product name, then the message boxes that the load caused. The boxes pile up in one
 * record during a test, so tests that load several files check either the whole list in order or
 * its growth per load. The Linux tests also watch what the loader opens, and swap the file between
 * its check by name and its open.
 */
#include "firmware/FirmwareFormFileClass.h"
#include "support/ModalBoxes.h"
#include "support/TempFolder.h"
#include "support/UnreadableFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#if JUCE_LINUX
 #include <sys/inotify.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    // Compared as exact text, so the leading line break and the spelling must stay equal to what
    // the loader's boxes say.
    const juce::String fallback = "\n The application will use the build-in firmware version.";

    // GoogleTest builds a new fixture object for each test, so no test sees the files or the boxes
    // of another.
    class FirmwareFile : public ::testing::Test
    {
    protected:
        juce::File write (const juce::String& name, const std::vector<uint8_t>& bytes)
        {
            return folder.write (name, bytes);
        }

        TempFolder folder { "images" };
        ModalBoxes boxes;
    };
}

TEST_F (FirmwareFile, ReadsTheWholeFileAndNamesTheProductAfterIt)
{
    const std::vector<uint8_t> bytes { 0xF0, 0x01, 0x02, 0xF7, 0xF0, 0xF7 };

    // Only the part from the last dot on is cut, so "Veltrava.v2.syx" keeps its ".v2". The one dot
    // of ".hidden" comes first and cuts nothing, since the product would otherwise be empty.
    const std::pair<const char*, const char*> names[] = {
        { "Veltrava.v2.syx", "Veltrava.v2" },
        { "plain",           "plain" },
        { ".hidden",         ".hidden" },
        { "a.b",             "a" },
    };

    for (auto [fileName, product] : names)
    {
        SCOPED_TRACE (fileName);
        const auto f = write (fileName, bytes);
        FirmwareFormFileClass image (f.getFullPathName());

        EXPECT_EQ (image.getOutcome(), FirmwareFormFileClass::Outcome::loaded);
        EXPECT_EQ (image.getProduct(), product);
        EXPECT_EQ (image.getVersion(), "");
        EXPECT_EQ (image.getRevision(), 0);
        EXPECT_EQ (image.getFullSpeed(), 0);
        // These two must stop the test: the vector below reads getSize() bytes from the pointer,
        // which a wrong size or a null pointer would take out of bounds.
        ASSERT_EQ (image.getSize(), bytes.size());
        ASSERT_NE (image.getCodePtr(), nullptr);
        EXPECT_EQ (std::vector<uint8_t> (image.getCodePtr(), image.getCodePtr() + image.getSize()), bytes);
    }

    EXPECT_TRUE (boxes.seen().empty());
}

TEST_F (FirmwareFile, MissingFilesShowTheNotFoundBox)
{
    const juce::String missing = folder.child ("nope.syx").getFullPathName();

    // The empty path leaves two spaces in a row in its title. The last path does exist, but as a
    // folder, and the loader reports that as not found too.
    const std::pair<juce::String, juce::String> paths[] = {
        { missing,                 "File " + missing + " not found" },
        { "",                      "File  not found" },
        { folder.getFolder().getFullPathName(),   "File " + folder.getFolder().getFullPathName() + " not found" },
    };

    for (auto& [path, title] : paths)
    {
        FirmwareFormFileClass image (path);
        EXPECT_EQ (image.getCodePtr(), nullptr);
        EXPECT_EQ (image.getSize(), 0u);
        EXPECT_EQ (image.getProduct(), "");
        EXPECT_EQ (image.getOutcome(), FirmwareFormFileClass::Outcome::notFound);
    }

    // Boxes and paths are matched by index, so each load must cause exactly one box, in order.
    // Stopping here keeps the loop from indexing past a shorter record.
    ASSERT_EQ (boxes.seen().size(), 3u);

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& b = boxes.seen()[i];
        EXPECT_EQ (b.title, paths[i].second);
        EXPECT_EQ (b.message, "A firmware file was specified, but it could not be found." + fallback);
        EXPECT_EQ (b.icon, juce::MessageBoxIconType::NoIcon);
        EXPECT_EQ (b.buttons.size(), 1);
    }
}

TEST_F (FirmwareFile, RelativePathIsResolvedButShownAsPassed)
{
    write ("rel.syx", { 0xF0, 0xF7 });
    // The working directory belongs to the whole process. It is put back before the ASSERT on the
    // boxes, which could otherwise leave the test with the directory still changed.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (folder.getFolder().setAsCurrentWorkingDirectory());

    {
        FirmwareFormFileClass found ("rel.syx");
        EXPECT_EQ (found.getSize(), 2u);
        EXPECT_EQ (found.getProduct(), "rel");

        // The title checked below holds this path as passed, not the full path it resolves to.
        FirmwareFormFileClass missing ("sub/missing.syx");
        EXPECT_EQ (missing.getCodePtr(), nullptr);
    }

    previous.setAsCurrentWorkingDirectory();
    ASSERT_EQ (boxes.seen().size(), 1u);
    EXPECT_EQ (boxes.seen()[0].title, "File sub/missing.syx not found");
}

// An empty file differs from a missing one: it has no bytes either, but it keeps its product name
// and causes no box.
TEST_F (FirmwareFile, EmptyFileHasNoBytesAndNoBox)
{
    const auto f = write ("empty.syx", {});
    FirmwareFormFileClass image (f.getFullPathName());

    EXPECT_EQ (image.getCodePtr(), nullptr);
    EXPECT_EQ (image.getSize(), 0u);
    EXPECT_EQ (image.getProduct(), "empty");
    EXPECT_EQ (image.getOutcome(), FirmwareFormFileClass::Outcome::empty);
    EXPECT_TRUE (boxes.seen().empty());
}

TEST_F (FirmwareFile, FilesThatCannotBeReadWholeNeverBecomeTheImage)
{
    for (auto& c : UnreadableFile::all())
    {
        SCOPED_TRACE (c.name);

        // A case with a reason to skip is printed and passed over; GTEST_SKIP would leave the
        // whole test and lose the cases after it.
        if (c.skipWhy != nullptr)
        {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << c.skipWhy << std::endl;
            continue;
        }

        const auto path = c.make (folder).getFullPathName();
        // The record still holds the boxes of earlier cases, so only the growth from here on
        // belongs to this load.
        const auto boxesBefore = boxes.seen().size();

        FirmwareFormFileClass image (path);     // must not block or read gigabytes
        EXPECT_EQ (image.getOutcome(), c.outcome);
        EXPECT_EQ (image.getCodePtr(), nullptr);
        EXPECT_EQ (image.getSize(), 0u);

        ASSERT_EQ (boxes.seen().size(), boxesBefore + 1);
        const auto& box = boxes.seen().back();
        EXPECT_EQ (box.title, "File " + path + c.titleEnd);
        EXPECT_TRUE (box.message.endsWith (fallback));

        // A file past the size limit is refused for its size, so its box need not give a read
        // error in brackets; every other outcome here must.
        if (c.outcome != FirmwareFormFileClass::Outcome::tooLarge)
        {
            EXPECT_TRUE (box.message.contains ("could not be read (")) << box.message;
        }
    }
}

// Named pipes, device nodes and the kernel's report of every open are Linux's.
#if JUCE_LINUX
TEST_F (FirmwareFile, OnlyARegularFileIsEverOpened)
{
    // Opening a pipe to read can block until a writer comes, so the loader has to refuse it by its
    // type, without an open.
    const auto fifo = folder.child ("pipe.syx");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto regular = write ("regular.syx", { 0xF0, 0xF7 });

    // The kernel reports every open of a watched path, whoever opens it.
    const struct { juce::File file; bool opened; } cases[] = {
        { fifo,    false },
        { regular, true },      // shows that the watch sees the loader's open
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        // Non-blocking, so that the read below returns at once with EAGAIN when no open was
        // reported, where it would otherwise wait for ever.
        const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE (watch, 0);
        // Added only after the file was made and written, so that the test's own open is not
        // counted as the loader's.
        ASSERT_GE (::inotify_add_watch (watch, c.file.getFullPathName().toRawUTF8(), IN_OPEN), 0);

        {
            FirmwareFormFileClass image (c.file.getFullPathName());
        }

        // Room for at least one event; read() fails with EINVAL when the next event does not fit
        // the buffer.
        char events[4096];
        const auto got = ::read (watch, events, sizeof (events));
        // Kept before close(), which may change errno.
        const int readError = errno;
        ::close (watch);

        if (c.opened)
            EXPECT_GT (got, 0);
        else
            EXPECT_TRUE (got < 0 && readError == EAGAIN) << "the loader opened it";
    }
}

TEST_F (FirmwareFile, WhatThePathLeadsToWhenOpenedIsCheckedAgain)
{
    /** Puts something else at the path after the loader's check by name. */
    class SwapBeforeOpen : public FirmwareFormFileClass::Seam
    {
    public:
        explicit SwapBeforeOpen (std::function<void (const juce::File&)> swapToMake) : swap (std::move (swapToMake)) {}
        void beforeOpen (const juce::File& file) override { swap (file); }

    private:
        std::function<void (const juce::File&)> swap;
    };

    // Both swaps happen after a regular file has passed the check by name, so only a second check,
    // of what the path now leads to, can give notAFile. Reading /dev/zero would never reach an end
    // of file.
    const struct { const char* name; std::function<void (const juce::File&)> swap; } cases[] = {
        { "a named pipe",         [] (const juce::File& f) { f.deleteFile();
                                                             ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); } },
        { "a link to /dev/zero",  [] (const juce::File& f) { f.deleteFile();
                                                             juce::File ("/dev/zero").createSymbolicLink (f, true); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto f = write ("swapped.syx", { 0xF0, 0xF7 });
        const auto boxesBefore = boxes.seen().size();

        // Declared before the image, so that it outlives it.
        SwapBeforeOpen seam (c.swap);
        FirmwareFormFileClass image (f.getFullPathName(), &seam);

        EXPECT_EQ (image.getOutcome(), FirmwareFormFileClass::Outcome::notAFile);
        EXPECT_EQ (image.getCodePtr(), nullptr);
        EXPECT_EQ (image.getSize(), 0u);
        ASSERT_EQ (boxes.seen().size(), boxesBefore + 1);
        EXPECT_EQ (boxes.seen().back().title, "File " + f.getFullPathName() + " could not be read");
        // Removes what the swap left, so that the next case's write makes a new regular file and
        // does not go into the pipe or through the link.
        f.deleteFile();
    }
}

#endif

// The object is deleted through a pointer to its base, which needs a virtual destructor there to
// reach the derived class's cleanup. The bytes hold no message start, yet all 1000 are kept: the
// loader does not check the format.
TEST_F (FirmwareFile, DeletingThroughTheBaseFreesTheBytes)
{
    const auto f = write ("x.syx", std::vector<uint8_t> (1000, 0x10));
    std::unique_ptr<FirmwareBaseClass> image (new FirmwareFormFileClass (f.getFullPathName()));
    EXPECT_EQ (image->getSize(), 1000u);
    image.reset();  // the leak detector and the address sanitizer watch this
}
