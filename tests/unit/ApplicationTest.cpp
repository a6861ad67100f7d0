#include "app/Application.h"

#include <gtest/gtest.h>

// The name is also how JUCE recognises a second running copy; the version is
// the updater's own, unrelated to the firmware's.
TEST (Application, NameAndVersion)
{
    Application app { CommandLineOptions() };
    EXPECT_EQ (app.getApplicationName(), "Sondrel by Kelvaro");
    EXPECT_EQ (app.getApplicationVersion(), "1.0");
    EXPECT_FALSE (app.moreThanOneInstanceAllowed());
}
