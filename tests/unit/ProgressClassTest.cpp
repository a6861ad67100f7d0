/*
 * Pins down two rules of the progress object: what it stores is rounded to hundredths, and only a
 * difference in the stored value or text is announced to listeners.
 */
#include "support/ChangeCounter.h"
#include "support/MessageLoop.h"
#include "transfer/ProgressClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

TEST (Progress, RoundsToHundredthsWithHalvesToEvenAndOnlyOneGivesOne)
{
    // The first row scales to 12.5 and goes to the even 12, the second to 37.5 and goes to 38.
    const std::pair<double, double> table[] = {
        { 0.125, 0.12 }, { 0.375, 0.38 }, { 0.015, 0.02 }, { 0.005, 0.0 },
        { 0.5, 0.5 },    { 0.0, 0.0 },    { 0.985, 0.98 }, { 0.994, 0.99 },
        // Near 1: a bar that reads 100 % means that the last byte has gone.
        { 0.99, 0.99 },  { 0.995, 0.99 }, { 0.9951, 0.99 }, { 0.999999, 0.99 },
        { std::nextafter (1.0, 0.0), 0.99 }, { 1.0, 1.0 },
    };

    for (auto [in, out] : table)
    {
        ProgressClass p;
        p.setProgress (in);
        EXPECT_EQ (p.getProgress(), out) << "setProgress(" << in << ")";
    }
}

TEST (Progress, OnlyAChangeSendsAChangeMessage)
{
    ProgressClass p;
    ChangeCounter counter (p);

    p.setProgress (0.001);          // rounds to the stored 0
    p.setProgressText ("");         // equal to the stored text
    // Messages are delivered by the loop, so the count means something only after a flush.
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_EQ (counter.count, 0);

    p.setProgress (0.5);
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_EQ (counter.count, 1);

    // 0.504 rounds to the stored 0.5, so the text alone accounts for the step from 1 to 2.
    p.setProgress (0.504);
    p.setProgressText ("Busy");
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_EQ (counter.count, 2);
    EXPECT_EQ (p.getProgress(), 0.5);
    EXPECT_EQ (p.getProgressText(), "Busy");

    p.setProgressText ("Busy");
    ASSERT_TRUE (MessageLoop::flush());
    EXPECT_EQ (counter.count, 2);
}
