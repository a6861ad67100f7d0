#include "app/UnitLog.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cstring>
#include <vector>

// Each line is appended whole and on the disk before append returns; other
// runs' lines stay.
TEST (UnitLog, AppendsWholeLinesAndKeepsWhatWasThere)
{
    TempFolder folder ("unitlog");
    const auto file = folder.write ("log.jsonl", { '{', '}', '\n' });
    juce::String why;

    {
        UnitLog log;
        ASSERT_TRUE (log.open (file, why)) << why;
        EXPECT_TRUE (log.append ("{\"a\": 1}", why)) << why;
        EXPECT_TRUE (log.append ("{\"b\": 2}", why)) << why;
    }

    EXPECT_EQ (file.loadFileAsString(), "{}\n{\"a\": 1}\n{\"b\": 2}\n");

    UnitLog closed;
    EXPECT_FALSE (closed.append ("x", why));
    EXPECT_FALSE (closed.open (folder.child ("no/such/folder/log"), why));
    EXPECT_TRUE (why.isNotEmpty());
}

// A last line cut short (a power cut, a full disk, another program) gets a
// line break before the next record, so that the record is a line of its
// own; a log that ends whole, or is empty, gets none.
TEST (UnitLog, ALineCutShortIsEndedBeforeTheNextRecord)
{
    TempFolder folder ("unitlog");
    const struct { const char* before; const char* after; } table[] = {
        { nullptr,                  "{\"c\": 3}\n" },                           // a new log
        { "",                       "{\"c\": 3}\n" },
        { "{\"a\": 1}\n",           "{\"a\": 1}\n{\"c\": 3}\n" },
        { "{\"a\": 1}\n{\"b\": ",   "{\"a\": 1}\n{\"b\": \n{\"c\": 3}\n" },
        { "{",                      "{\n{\"c\": 3}\n" },
    };

    int n = 0;

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.before != nullptr ? c.before : "(none)");
        const auto file = folder.child ("log" + juce::String (++n) + ".jsonl");

        if (c.before != nullptr)
            folder.write (file.getFileName(), std::vector<uint8_t> (c.before, c.before + std::strlen (c.before)));

        juce::String why;
        UnitLog log;
        ASSERT_TRUE (log.open (file, why)) << why;
        EXPECT_TRUE (log.append ("{\"c\": 3}", why)) << why;
        EXPECT_EQ (file.loadFileAsString(), c.after);
    }

    // Torn while the log is open, by another writer: seen at the next record.
    const auto shared = folder.child ("shared.jsonl");
    juce::String why;
    UnitLog log;
    ASSERT_TRUE (log.open (shared, why)) << why;
    EXPECT_TRUE (log.append ("{\"a\": 1}", why)) << why;
    // (Written as another program would, sharing the file: JUCE's own
    // stream would not open it on Windows while the log holds it for writing.)
    {
        auto* other = std::fopen (shared.getFullPathName().toRawUTF8(), "ab");
        ASSERT_NE (other, nullptr);
        EXPECT_GE (std::fputs ("{\"other\": ", other), 0);
        EXPECT_EQ (std::fclose (other), 0);
    }
    EXPECT_TRUE (log.append ("{\"b\": 2}", why)) << why;
    EXPECT_TRUE (log.append ("{\"c\": 3}", why)) << why;
    EXPECT_EQ (shared.loadFileAsString(), "{\"a\": 1}\n{\"other\": \n{\"b\": 2}\n{\"c\": 3}\n");
}
