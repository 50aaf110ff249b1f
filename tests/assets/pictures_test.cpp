// What the intro, overblend and fire parts rely on in their pictures.
#include <gtest/gtest.h>

#include "tests/assets_support/entries.h"
#include "tests/assets_support/pcx.h"

namespace assets_test {
namespace {

TEST(IntroLogo, ColoursBelow240AndNothingRightOfTheTexture) {
    const Pcx p = ReadPcx(Entry("LOGO03.PCX"));
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 256);
    int clear = 0, drawn = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 320; ++x) {
            ASSERT_LT(p.at(x, y), 240) << "at " << x << "," << y;  // 240..255 are the plasma's
            if (x >= 256) {
                ASSERT_EQ(p.at(x, y), 0) << "at " << x << "," << y;
            } else {
                (p.at(x, y) == 0 ? clear : drawn)++;
            }
        }
    // Colour 0 lets the plasma through: the logo needs both.
    EXPECT_GT(clear, 256 * 256 / 10);
    EXPECT_GT(drawn, 256 * 256 / 10);
}

TEST(OverblendPicture, SixteenValuesOnly) {
    const Pcx p = ReadPcx(Entry("PLOVIK2.PCX"));
    ASSERT_EQ(p.pixels.size(), 64000u);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) ASSERT_LT(p.pixels[i], 16) << "pixel " << i;
}

// The fire palette: a blue glow to register 10 and back to black at 20, red to 84, yellow to
// 148, toward white to 250, yellow again for the last five.
Colour FireColour(int i) {
    if (i <= 10) return {0, 0, 2 * i};
    if (i <= 20) return {0, 0, 2 * (20 - i)};
    if (i <= 84) return {i - 21, 0, 0};
    if (i <= 148) return {63, i - 85, 0};
    if (i <= 250) return {63, 63, (i - 148) / 2};
    return {63, 63, 0};
}

TEST(FirePicture, DrawingInTheTopHundredRowsOnTheFirePalette) {
    const Pcx p = ReadPcx(Entry("MEMBER.PCX"));
    ASSERT_EQ(p.height, 200);
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (y >= 100) {
                ASSERT_EQ(p.at(x, y), 0) << "at " << x << "," << y;
            } else {
                drawn += p.at(x, y) != 0;
            }
        }
    EXPECT_GT(drawn, 320 * 100 / 10);
    // The picture's own palette is on screen for a moment before the part sets the fire
    // palette: it is the same.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(p.palette[i], FireColour(i)) << "register " << i;
}

}  // namespace
}  // namespace assets_test
