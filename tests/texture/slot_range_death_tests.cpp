// A slot number outside its table ends the program with a message that names the
// operation and the slot, before any memory outside the table is touched.
#include <gtest/gtest.h>

#include "orvane/texture/textures.h"

using namespace orvane;

namespace {

TEST(SlotRangeDeathTest, OutOfRangeSlotsEndTheProgramNamingOperationAndSlot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TEXTURELOADID("none.bmp", 501), "TEXTURELOADID: slot 501 is out of range \\(0 to 500\\)");
    EXPECT_DEATH(TEXTURELOADID("none.bmp", -1), "TEXTURELOADID: slot -1 is out of range \\(0 to 500\\)");
    EXPECT_DEATH(TEXTURESELECTID(501), "TEXTURESELECTID: slot 501 is out of range \\(0 to 500\\)");
    EXPECT_DEATH(TEXTURESELECTID(INT32_MIN), "TEXTURESELECTID: slot -2147483648 is out of range");
    EXPECT_DEATH(TEXTURELOADTGAID("none.tga", 201), "TEXTURELOADTGAID: slot 201 is out of range \\(0 to 200\\)");
    EXPECT_DEATH(TEXTURETGASELECTID(201), "TEXTURETGASELECTID: slot 201 is out of range \\(0 to 200\\)");
    EXPECT_DEATH(TEXTURETGASELECTID(-7), "TEXTURETGASELECTID: slot -7 is out of range \\(0 to 200\\)");
}

}  // namespace
