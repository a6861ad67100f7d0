/*
 * Checks what a firmware image without bytes reports, and that its product name and full-speed
 * value can be replaced.
 */
#include "firmware/FirmwareBaseClass.h"

#include <gtest/gtest.h>

TEST (FirmwareBase, NewImageHasNoBytesAndKeepsItsIdentity)
{
    FirmwareBaseClass image ("Pedal", "2.3", 0);

    EXPECT_EQ (image.getCodePtr(), nullptr);
    EXPECT_EQ (image.getSize(), 0u);
    EXPECT_EQ (image.getFullSpeed(), 0);
    EXPECT_EQ (image.getProduct(), "Pedal");
    EXPECT_EQ (image.getVersion(), "2.3");
    EXPECT_EQ (image.getRevision(), 0);

    // Appending to the returned text must leave the name the image holds as it was.
    auto copy = image.getProduct();
    copy << "X";
    EXPECT_EQ (image.getProduct(), "Pedal");

    image.setProduct ("Other");
    image.setFullSpeed (-7);
    EXPECT_EQ (image.getProduct(), "Other");
    EXPECT_EQ (image.getFullSpeed(), -7);
}
