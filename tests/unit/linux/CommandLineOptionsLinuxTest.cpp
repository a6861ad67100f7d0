#include "ui/CommandLineOptions.h"
#include "ui/CommandLineTool.h"
#include "ui/ExitStatus.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

// The manual page and the completions for bash, zsh and fish that the Debian
// package installs name the options of the one table, each of them and no
// other: an option added to the table and forgotten there, or one left there
// after it went, fails here.
namespace
{
    using Names = std::set<std::string>;

    juce::String sourceFile (const char* path)
    {
        return juce::File (VELTRAVA_SOURCE_DIR).getChildFile (path).loadFileAsString();
    }

    /** The names, long and short, of the options the help shows (of those that
        take a value, with onlyWithValue). */
    Names shownNames (bool onlyWithValue = false)
    {
        Names names;

        for (const auto& option : CommandLineOptions::options())
        {
            if (option.help == nullptr || (onlyWithValue && option.valueName == nullptr))
                continue;

            names.insert (option.name);

            if (option.shortName != nullptr)
                names.insert (option.shortName);
        }

        return names;
    }

    /** The words in text that look like options: "--" (or, with singleDash,
        "-") and a letter, not inside another word. */
    Names optionWords (const std::string& text, bool singleDash)
    {
        static const std::regex longWord ("(^|[^A-Za-z0-9-])(--[A-Za-z][A-Za-z0-9-]*)");
        static const std::regex anyWord ("(^|[^A-Za-z0-9-])(--?[A-Za-z][A-Za-z0-9-]*)");
        Names words;

        for (std::sregex_iterator i (text.begin(), text.end(), singleDash ? anyWord : longWord), end; i != end; ++i)
            words.insert ((*i)[2]);

        return words;
    }

    /** The manual page's text with roff's escaped dashes and font changes as
        a reader sees them. */
    std::string manualText()
    {
        const auto source = sourceFile ("resources/desktop/veltrava-updater.1.in");
        return source.replace ("\\-", "-").replace ("\\fB", "").replace ("\\fI", "")
                     .replace ("\\fR", "").replace ("\\fP", "").toStdString();
    }
}

TEST (CommandLineOptionsDocuments, TheManualPageDescribesEachOptionOfTheHelpAndNoOther)
{
    const auto text = manualText();
    ASSERT_FALSE (text.empty());

    // The tags of the OPTIONS section: the line after each .TP.
    const auto lines = juce::StringArray::fromLines (juce::String (text));
    const auto start = lines.indexOf (".SH OPTIONS");
    ASSERT_GE (start, 0);
    std::string tags;

    for (int i = start + 1; i < lines.size() && ! lines[i].startsWith (".SH"); ++i)
        if (lines[i - 1] == ".TP")
            tags += lines[i].fromFirstOccurrenceOf (" ", false, false).toStdString() + "\n";

    EXPECT_EQ (optionWords (tags, true), shownNames());

    // Anywhere else, it names no option that the program does not take as
    // the help shows it (the -v it warns of is not "--").
    for (const auto& word : optionWords (text, false))
        EXPECT_EQ (shownNames().count (word), 1u) << word;
}

namespace
{
    /** The words of text that the regular expression's first group matches,
        each with prefix before it. */
    Names matches (const std::string& text, const char* expression, const char* prefix = "")
    {
        const std::regex re (expression, std::regex::multiline);
        Names words;

        for (std::sregex_iterator i (text.begin(), text.end(), re), end; i != end; ++i)
            words.insert (prefix + (*i)[1].str());

        return words;
    }

    /** bash's: the words of its "local options" string. */
    Names bashOffers (const std::string& source)
    {
        const auto start = source.find ("local options=\"");

        if (start == std::string::npos)
            return {};

        const auto words = source.substr (start + 15, source.find ('"', start + 15) - start - 15);
        return matches (words, "(\\S+)");
    }

    /** zsh's: the first field of each 'option:description' of its _describe list. */
    Names zshOffers (const std::string& source) { return matches (source, "^\\s*'(--?[A-Za-z][A-Za-z0-9-]*):"); }

    /** fish's: its "complete ... -l NAME" and "-s X" lines. */
    Names fishOffers (const std::string& source)
    {
        auto words = matches (source, "^complete \\$option -l ([a-z-]+)", "--");
        words.merge (matches (source, "^complete \\$option -s ([A-Za-z])", "-"));
        return words;
    }
}

// Each completion offers, where an option may come, the options the help
// shows and no other; it names the options it completes the value of (bash's
// and zsh's case arms, "--wait | --repeat)", fish's "case --output ..."), so
// that no option is offered where a value belongs; and it names no option
// anywhere else that the program does not take.
TEST (CommandLineOptionsDocuments, TheCompletionsOfferEachOptionOfTheHelpAndNoOther)
{
    static const struct
    {
        const char* path;
        Names (*offers) (const std::string&);
    } completions[] = {
        { "resources/desktop/veltrava-updater.bash-completion", bashOffers },
        { "resources/desktop/veltrava-updater.zsh-completion", zshOffers },
        { "resources/desktop/veltrava-updater.fish", fishOffers },
    };
    static const std::regex arm ("^\\s*(case\\s+--[a-z-]+(\\s+--[a-z-]+)*|--[a-z-]+(\\s*\\|\\s*--[a-z-]+)*\\))\\s*$");

    for (const auto& completion : completions)
    {
        SCOPED_TRACE (completion.path);
        const auto source = sourceFile (completion.path).toStdString();
        ASSERT_FALSE (source.empty());

        EXPECT_EQ (completion.offers (source), shownNames());

        std::string arms;

        for (const auto& line : juce::StringArray::fromLines (juce::String (source)))
            if (std::regex_match (line.toStdString(), arm))
                arms += line.toStdString() + "\n";

        EXPECT_EQ (optionWords (arms, false), shownNames (true));

        for (const auto& word : optionWords (source, false))
            EXPECT_EQ (shownNames().count (word), 1u) << word;
    }
}

// The manual page's EXIT STATUS and the guide's table of statuses each list
// every status the program ends with, and no other.
TEST (CommandLineOptionsDocuments, TheManualPageAndTheGuideListEveryExitStatus)
{
    Names statuses { "128 + N" };

    for (int status = 0; status < ExitStatus::count; ++status)
        statuses.insert (std::to_string (status));

    ASSERT_EQ (statuses.count (std::to_string (ExitStatus::noMidiSystem)), 1u);

    // The manual page's tags, the line after each .TP of its EXIT STATUS.
    const auto lines = juce::StringArray::fromLines (juce::String (manualText()));
    const auto start = lines.indexOf (".SH EXIT STATUS");
    ASSERT_GE (start, 0);
    Names tagged;

    for (int i = start + 1; i < lines.size() && ! lines[i].startsWith (".SH"); ++i)
        if (lines[i - 1] == ".TP")
            tagged.insert (lines[i].fromFirstOccurrenceOf (".B ", false, false).trim().toStdString());

    EXPECT_EQ (tagged, statuses);

    // The guide's table: the first cell of each row below "| status |".
    const auto guide = sourceFile ("docs/using.md").toStdString();
    const auto table = guide.find ("| status |");
    ASSERT_NE (table, std::string::npos);
    EXPECT_EQ (matches (guide.substr (table, guide.find ("\n\n", table) - table), "^\\| ([0-9]([^|]*[^ |])?) \\|"), statuses);
}
