#include "ui/CommandLineOptions.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

// The manual page and the bash completion that the Debian package installs
// name the options of the one table, each of them and no other: an option
// added to the table and forgotten there, or one left there after it went,
// fails here.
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

TEST (CommandLineOptionsDocuments, TheBashCompletionOffersEachOptionOfTheHelpAndNoOther)
{
    const auto source = sourceFile ("resources/desktop/veltrava-updater.bash-completion");
    ASSERT_TRUE (source.contains ("local options=\""));

    // The words it completes where an option may come.
    const auto offered = source.fromFirstOccurrenceOf ("local options=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    auto offeredWords = juce::StringArray::fromTokens (offered, " \t\r\n", {});
    offeredWords.removeEmptyStrings();
    Names words;

    for (const auto& word : offeredWords)
        words.insert (word.toStdString());

    EXPECT_EQ (words, shownNames());

    // The options it completes the value of (its case arms: "--wait | --repeat)"),
    // so that no option is offered where a value belongs.
    static const std::regex arm ("^\\s*(--[a-z-]+(\\s*\\|\\s*--[a-z-]+)*)\\)\\s*$");
    std::string arms;

    for (const auto& line : juce::StringArray::fromLines (source))
        if (std::regex_match (line.toStdString(), arm))
            arms += line.toStdString() + "\n";

    EXPECT_EQ (optionWords (arms, false), shownNames (true));

    for (const auto& word : optionWords (source.toStdString(), false))
        EXPECT_EQ (shownNames().count (word), 1u) << word;
}
