#include "app/DisplayRetry.h"
#include "ui/CommandLineTool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace
{
    // One scripted try: how long it takes, and what it gives.
    struct Step
    {
        int tookMs = 0;
        bool opened = false;
        int error = 0;
        const char* said = "";
    };

    // A display whose tries follow a script (its last step repeats), on a
    // clock that only the tries and the pauses move.
    struct ScriptedDisplay
    {
        explicit ScriptedDisplay (std::vector<Step> steps, juce::String why = {})
            : script (std::move (steps)), cannotTry (std::move (why))
        {
        }

        std::vector<Step> script;
        juce::String cannotTry;
        double clock = 1000.0;
        int tries = 0;
        std::vector<int> pauses;
        juce::StringArray namesTried;

        DisplayRetry::Hooks hooks()
        {
            DisplayRetry::Hooks h;
            h.prepare = [this] { return cannotTry; };
            h.open = [this] (const juce::String& name)
            {
                namesTried.addIfNotAlreadyThere (name);
                const auto& step = script[(size_t) juce::jmin (tries++, (int) script.size() - 1)];
                clock += step.tookMs;
                return DisplayRetry::Try { step.opened, step.error, step.said };
            };
            h.nowMs = [this] { return clock; };
            h.pause = [this] (int ms) { pauses.push_back (ms); clock += ms; };
            return h;
        }
    };

    const Step refused (int error, int tookMs = 0, const char* said = "") { return { tookMs, false, error, said }; }
    const Step opens { 0, true, 0, "" };
}

// Which refusals are tried again and for how long: every refusal, whatever
// errno it leaves, until the patience has passed and three tries were made;
// a DISPLAY that is not set or empty is no display, with no try.
TEST (DisplayRetry, EveryRefusalIsTriedAgainUntilThePatienceEnds)
{
    constexpr auto patience = DisplayRetry::patienceMs;
    const char* const unset = nullptr;

    const struct
    {
        const char* what;
        const char* display;
        std::vector<Step> script;
        const char* cannotTry;
        bool opened;
        int tries;          // -1: as many as fit in the patience
        int elapsedAtLeast;
        int elapsedBelow;
    } table[] = {
        { "DISPLAY not set",           unset,   { opens },                        "", false, 0, 0, 1 },
        { "DISPLAY empty",             "",      { opens },                        "", false, 0, 0, 1 },
        { "opens at once",             ":1",    { opens },                        "", true,  1, 0, 1 },
        { "each errno is retried",     ":1",    { refused (EAGAIN), refused (ECONNRESET), refused (EINTR),
                                                  refused (ENOENT), refused (ECONNREFUSED), refused (0),
                                                  refused (EPIPE), refused (EACCES, 0, "Authorization required"),
                                                  opens },                        "", true,  9, 0, patience },
        { "a reset that holds a try",  ":1",    { refused (ENOENT, 6000), opens },"", true,  2, 6000, 6100 },
        { "nothing there",             ":7399", { refused (ECONNREFUSED) },       "", false, -1, patience, patience + 1 },
        { "slow refusals",             ":1",    { refused (EAGAIN, 3000) },       "", false, 3, 9000, 9100 },
        { "a refusal at the deadline", ":1",    { refused (EAGAIN, 4990), refused (EAGAIN, 20), opens },
                                                                                  "", true,  3, 5010, 5100 },
        { "no X library",              ":1",    { opens },            "no libX11", false, 0, 0, 1 },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.what);
        ScriptedDisplay display (row.script, row.cannotTry);
        const auto outcome = DisplayRetry::open (row.display, display.hooks());

        EXPECT_EQ (outcome.opened, row.opened);
        EXPECT_EQ (outcome.tries, display.tries);
        EXPECT_EQ (outcome.refusals.size(), outcome.tries - (row.opened ? 1 : 0));

        if (row.tries >= 0)
        {
            EXPECT_EQ (outcome.tries, row.tries);
        }

        EXPECT_GE (outcome.elapsedMs, row.elapsedAtLeast);
        EXPECT_LT (outcome.elapsedMs, row.elapsedBelow);

        if (display.tries > 0)
        {
            EXPECT_EQ (display.namesTried, juce::StringArray (row.display));
        }

        // The pauses grow and stay short; each refused try but a last one is
        // followed by one.
        EXPECT_EQ ((int) display.pauses.size(), juce::jmax (0, outcome.tries - 1));

        for (size_t i = 0; i < display.pauses.size(); ++i)
        {
            EXPECT_GE (display.pauses[i], 1);
            EXPECT_LE (display.pauses[i], DisplayRetry::pauseAfter ((int) i + 1));
        }

        // Each refused try is recorded with its errno, what was said, and when.
        for (const auto& refusal : outcome.refusals)
        {
            const auto& step = row.script[(size_t) juce::jmin (refusal.number - 1, (int) row.script.size() - 1)];
            EXPECT_EQ (refusal.error, step.error);
            EXPECT_EQ (refusal.said, juce::String (step.said));
            EXPECT_EQ (refusal.tookMs, step.tookMs);
        }

        // Where nothing opened, the last try started when the patience had
        // passed, or the three tries were slower than it.
        if (! row.opened && outcome.tries > 0)
        {
            EXPECT_GE (outcome.refusals.getLast().atMs + outcome.refusals.getLast().tookMs, patience);
        }
    }
}

TEST (DisplayRetry, PausesDoubleFromTenMillisecondsToAtMostTwoHundred)
{
    const int expected[][2] = { { 1, 10 }, { 2, 20 }, { 3, 40 }, { 4, 80 }, { 5, 160 }, { 6, 200 }, { 7, 200 }, { 1000, 200 } };

    for (const auto& [refused, pause] : expected)
        EXPECT_EQ (DisplayRetry::pauseAfter (refused), pause) << "after " << refused << " refused tries";
}

// The words for standard error: the reason names the display and what its
// last try met; the tries are a line per run of the same refusal, and say when
// the display opened in the end.
TEST (DisplayRetry, WordsNameTheDisplayAndWhatItsTriesMet)
{
    {
        ScriptedDisplay display ({ refused (ECONNREFUSED, 0, "Maximum number of clients reached") });
        const auto outcome = DisplayRetry::open (":7399", display.hooks());
        const auto reason = outcome.reason();

        EXPECT_TRUE (reason.startsWith ("the display \":7399\" refused " + juce::String (outcome.tries) + " tries over 5.0 s;"))
            << reason;
        EXPECT_TRUE (reason.contains ("errno was ECONNREFUSED (")) << reason;
        EXPECT_TRUE (reason.endsWith ("the X library said \"Maximum number of clients reached\"")) << reason;

        const auto lines = juce::StringArray::fromLines (outcome.triesText().trimEnd());
        ASSERT_EQ (lines.size(), 1);
        EXPECT_TRUE (lines[0].startsWith (CommandLineTool::programName() + ": display \":7399\", tries 1-" + juce::String (outcome.tries) + " at 0-5000 ms"))
            << lines[0];
    }
    {
        const auto* const noCookie = "Authorization required,\nbut no authorization protocol specified\n";
        ScriptedDisplay display ({ refused (ENOENT, 40), refused (EAGAIN, 2, noCookie), refused (EAGAIN, 3, noCookie), opens });
        const auto outcome = DisplayRetry::open (":1", display.hooks());

        EXPECT_TRUE (outcome.opened);
        EXPECT_EQ (outcome.reason(), "");

        const auto lines = juce::StringArray::fromLines (outcome.triesText().trimEnd());
        ASSERT_EQ (lines.size(), 3);
        EXPECT_EQ (lines[0], CommandLineTool::programName() + ": display \":1\", try 1 at 0 ms (took 40 ms) refused; errno after it: ENOENT ("
                                 + juce::String (std::generic_category().message (ENOENT)) + ")");
        EXPECT_TRUE (lines[1].startsWith (CommandLineTool::programName() + ": display \":1\", tries 2-3 at 50-72 ms (each took at most 3 ms) refused; "
                                          "errno after each: EAGAIN (")) << lines[1];
        EXPECT_TRUE (lines[1].endsWith ("the X library said \"Authorization required, / but no authorization protocol specified\""))
            << lines[1];
        EXPECT_EQ (lines[2], CommandLineTool::programName() + ": display \":1\" opened at try 4, 115 ms after the first.");
    }

    const struct { const char* display; const char* cannotTry; const char* reason; } untried[] = {
        { nullptr, "",          "DISPLAY is not set" },
        { "",      "",          "DISPLAY is empty" },
        { ":1",    "no libX11", "the display \":1\" could not be tried: no libX11" },
    };

    for (const auto& row : untried)
    {
        ScriptedDisplay display ({ opens }, row.cannotTry);
        const auto outcome = DisplayRetry::open (row.display, display.hooks());
        EXPECT_EQ (outcome.reason(), row.reason);
        EXPECT_EQ (outcome.triesText(), "");
    }

    EXPECT_EQ (DisplayRetry::errorName (0), "0 (none set)");
    EXPECT_TRUE (DisplayRetry::errorName (9999).startsWith ("errno 9999 ("));
}
