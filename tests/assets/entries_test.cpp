// Every entry of the intro, tunnel, object, overblend, fire and landscape still: its size
// where the format fixes it, the same bytes on a second generation, the picture format the
// part library's loader expects, and ImageMagick reading each picture to the same pixels and
// palette (the checks themselves are shared with the other asset group).
#include <gtest/gtest.h>

#include "tests/assets_support/entry_checks.h"

namespace assets_test {
namespace {

const EntryCase kEntries[] = {
    {"NAME.PCX", 0, 320, 200},     {"LOGO01.PCX", 0, 320, 200},   {"LOGO03.PCX", 0, 320, 256},
    {"PRESENT.PCX", 0, 320, 256},  {"XCOORD.PCX", 0, 320, 200},   {"YCOORD.PCX", 0, 320, 200},
    {"BRUK2.PCX", 0, 320, 256},    {"CHRMFACE.P3D", 27925, 0, 0}, {"DONUT.P3D", 24197, 0, 0},
    {"TEST1701.PCX", 0, 320, 200}, {"MEMBER.PCX", 0, 320, 200},   {"SMARTY.P3D", 23125, 0, 0},
    {"PLOVIK2.PCX", 0, 320, 200},
};

INSTANTIATE_TEST_SUITE_P(Entries, EntryTest, testing::ValuesIn(kEntries), CaseName);
INSTANTIATE_TEST_SUITE_P(Pictures, PictureTest, testing::ValuesIn(Pictures(kEntries)), CaseName);

}  // namespace
}  // namespace assets_test
