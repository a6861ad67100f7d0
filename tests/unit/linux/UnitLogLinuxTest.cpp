#include "app/UnitLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

// What is not a file on a disk takes the records as any log, with nothing to
// sync (fsync refuses them): /dev/null, a pipe, a terminal.
TEST (UnitLog, TakesRecordsWhereNothingCanBeSynced)
{
    int ends[2] = { -1, -1 };
    ASSERT_EQ (::pipe (ends), 0);

    const int terminal = ::posix_openpt (O_RDWR | O_NOCTTY);
    ASSERT_GE (terminal, 0);
    ASSERT_EQ (::grantpt (terminal), 0);
    ASSERT_EQ (::unlockpt (terminal), 0);

    const std::pair<const char*, juce::String> targets[] = {
        { "/dev/null", "/dev/null" },
        { "a pipe", "/proc/self/fd/" + juce::String (ends[1]) },
        { "a terminal", juce::String (::ptsname (terminal)) },
    };

    for (const auto& [what, path] : targets)
    {
        SCOPED_TRACE (what);
        juce::String why;
        UnitLog log;
        ASSERT_TRUE (log.open (juce::File (path), why)) << why;
        EXPECT_TRUE (log.append ("{\"a\": 1}", why)) << why;
        EXPECT_TRUE (log.append ("{\"b\": 2}", why)) << why;
    }

    char read[64] = {};
    EXPECT_EQ (::read (ends[0], read, sizeof (read) - 1), 18);
    EXPECT_STREQ (read, "{\"a\": 1}\n{\"b\": 2}\n");

    ::close (ends[0]);
    ::close (ends[1]);
    ::close (terminal);
}

// A record that cannot be written (a full disk) is refused, and why said.
TEST (UnitLog, ARecordThatCannotBeWrittenIsRefusedWithWhy)
{
    juce::String why;
    UnitLog log;
    ASSERT_TRUE (log.open (juce::File ("/dev/full"), why)) << why;
    EXPECT_FALSE (log.append ("{\"a\": 1}", why));
    EXPECT_EQ (why, juce::String (std::strerror (ENOSPC)));
}
