#include "app/DisplayRetry.h"

#include "ui/CommandLineTool.h"

#include <cerrno>
#include <cmath>
#include <system_error>

namespace
{
    // The errnos that a refused open leaves, or could: no socket, a refusal,
    // a server that closed or reset the connection, an interrupted call, an
    // authority file not found, a denial, no descriptors left.
    struct ErrorSymbol
    {
        int error;
        const char* symbol;
    };

    // errorName searches this from start to end, so the order is free; an errno that is missing
    // here still gets its number and text.
    const ErrorSymbol errorSymbols[] = {
        { ENOENT, "ENOENT" },             { ECONNREFUSED, "ECONNREFUSED" }, { EAGAIN, "EAGAIN" },
        { ECONNRESET, "ECONNRESET" },     { EINTR, "EINTR" },               { EPIPE, "EPIPE" },
        { EACCES, "EACCES" },             { EPERM, "EPERM" },               { ETIMEDOUT, "ETIMEDOUT" },
        { ENOTCONN, "ENOTCONN" },         { EINVAL, "EINVAL" },             { EBADF, "EBADF" },
        { ENOMEM, "ENOMEM" },             { EMFILE, "EMFILE" },             { ENFILE, "ENFILE" },
        { EHOSTUNREACH, "EHOSTUNREACH" }, { ENETUNREACH, "ENETUNREACH" },   { EADDRNOTAVAIL, "EADDRNOTAVAIL" },
    };

    // One decimal is kept: 5230 ms gives "5.2 s".
    juce::String seconds (int ms)
    {
        return juce::String (ms / 1000.0, 1) + " s";
    }

    // What a library printed, on one line.
    juce::String oneLine (const juce::String& said)
    {
        // Trimmed first, so that line breaks at either end add no separator; the lines a and b
        // become "a / b".
        return juce::StringArray::fromLines (said.trim()).joinIntoString (" / ");
    }

    juce::String refusalWords (const DisplayRetry::Refusal& refusal, const char* after = "errno after it")
    {
        juce::String words = juce::String (after) + ": " + DisplayRetry::errorName (refusal.error);

        if (refusal.said.trim().isNotEmpty())
            words << "; the X library said \"" << oneLine (refusal.said) << "\"";

        return words;
    }

    // The number and the times are left out, since they differ from try to try and would keep runs
    // from forming.
    bool sameRefusal (const DisplayRetry::Refusal& a, const DisplayRetry::Refusal& b)
    {
        return a.error == b.error && a.said.trim() == b.said.trim();
    }
}

DisplayRetry::Outcome DisplayRetry::open (const char* displayVariable, const Hooks& hooks)
{
    Outcome outcome;
    // An unset and an empty variable both leave named false; set tells them apart for reason().
    outcome.set = displayVariable != nullptr;
    outcome.display = juce::String::fromUTF8 (outcome.set ? displayVariable : "");
    outcome.named = outcome.display.isNotEmpty();

    if (! outcome.named)
        return outcome;

    // Without a prepare hook cannotTry stays empty and the tries go ahead.
    if (hooks.prepare != nullptr)
        outcome.cannotTry = hooks.prepare();

    if (outcome.cannotTry.isNotEmpty())
        return outcome;

    const auto start = hooks.nowMs();

    for (;;)
    {
        const auto tryStart = hooks.nowMs();
        const auto result = hooks.open (outcome.display);
        const auto tryEnd = hooks.nowMs();
        outcome.tries += 1;
        outcome.elapsedMs = juce::roundToInt (tryEnd - start);

        if (result.opened)
        {
            outcome.opened = true;
            return outcome;
        }

        // Recorded before the end is decided, so that the last refusal is in the list that
        // reason() reads.
        outcome.refusals.add ({ outcome.tries, juce::roundToInt (tryStart - start),
                                juce::roundToInt (tryEnd - tryStart), result.error, result.said });

        // Time left of the patience; the last pause is cut so that the last
        // try starts when the patience ends.
        const auto left = patienceMs - (tryEnd - start);

        // Both limits must be met. If the first try alone takes 6000 ms, left is -1000 but only
        // one try was made, so two more follow, after pauses of 10 and 20 ms.
        if (left <= 0 && outcome.tries >= minimumTries)
            return outcome;

        const auto pause = pauseAfter (outcome.tries);
        // Rounded up, because a pause cut to whole milliseconds would start the last try before
        // the patience ends: with 37.2 ms left, a pause of 200 becomes 38.
        hooks.pause (left > 0 ? juce::jmin (pause, (int) std::ceil (left)) : pause);
    }
}

int DisplayRetry::pauseAfter (int refusedTries)
{
    // The shift is held to 0..5, so a long run of refusals cannot overflow it: the first gives 10,
    // the fifth 160, the sixth 320, which is cut to 200.
    return juce::jmin (200, 10 << juce::jlimit (0, 5, refusedTries - 1));
}

juce::String DisplayRetry::errorName (int error)
{
    if (error == 0)
        return "0 (none set)";

    // The number stands in for the symbol unless the table knows a better one.
    juce::String symbol = "errno " + juce::String (error);

    for (const auto& known : errorSymbols)
        if (known.error == error)
            symbol = known.symbol;

    return symbol + " (" + juce::String (std::generic_category().message (error)) + ")";
}

juce::String DisplayRetry::Outcome::reason() const
{
    // Asked before named, which is false for an unset variable too.
    if (! set)
        return "DISPLAY is not set";

    if (! named)
        return "DISPLAY is empty";

    if (opened)
        return {};

    const auto name = "the display \"" + display + "\"";

    if (cannotTry.isNotEmpty())
        return name + " could not be tried: " + cannotTry;

    // After open() this point is reached only with refused tries behind it, so there is a last
    // entry.
    const auto& last = refusals.getLast();
    juce::String words = name + " refused " + juce::String (tries) + (tries == 1 ? " try" : " tries") + " over "
                       + seconds (elapsedMs) + "; after the last, errno was " + errorName (last.error);

    if (last.said.trim().isNotEmpty())
        words << " and the X library said \"" << oneLine (last.said) << "\"";

    return words;
}

juce::String DisplayRetry::Outcome::triesText() const
{
    juce::String text;
    const auto prefix = CommandLineTool::programName() + ": display \"" + display + "\", ";

    for (int first = 0; first < refusals.size();)
    {
        // A run of tries that met the same refusal is one line.
        auto last = first;

        while (last + 1 < refusals.size() && sameRefusal (refusals.getReference (last + 1), refusals.getReference (first)))
            ++last;

        const auto& a = refusals.getReference (first);
        const auto& b = refusals.getReference (last);

        if (first == last)
        {
            text << prefix << "try " << a.number << " at " << a.atMs << " ms (took " << a.tookMs << " ms) refused; ";
        }
        else
        {
            int longest = 0;

            for (auto i = first; i <= last; ++i)
                longest = juce::jmax (longest, refusals.getReference (i).tookMs);

            text << prefix << "tries " << a.number << "-" << b.number << " at " << a.atMs << "-" << b.atMs
                 << " ms (each took at most " << longest << " ms) refused; ";
        }

        text << refusalWords (a, first == last ? "errno after it" : "errno after each") << "\n";
        first = last + 1;
    }

    if (opened && text.isNotEmpty())
        text << CommandLineTool::programName() << ": display \"" << display << "\" opened at try " << tries << ", " << elapsedMs
             << " ms after the first.\n";

    return text;
}
