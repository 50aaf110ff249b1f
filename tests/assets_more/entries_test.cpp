// Every entry of the landscape, member-list and flag parts: its size, the same bytes on a
// second generation, the picture format the part library's loader expects, and ImageMagick
// reading each picture to the same pixels and palette (the checks themselves are shared with
// the other asset group).
#include <gtest/gtest.h>

#include "tests/assets_support/entry_checks.h"

namespace assets_test {
namespace {

const EntryCase kEntries[] = {
    {"SUN.PCX", 0, 320, 200},     {"LANDSCP.PCX", 0, 320, 200}, {"LANDSCP2.PCX", 0, 320, 200},
    {"LAND.MOV", 1136, 0, 0},     {"LOGO04.PCX", 0, 320, 200},  {"LOGO05.PCX", 0, 320, 200},
    {"PATTERN.PCX", 0, 320, 256}, {"NORMAL.FNT", 760, 0, 0},    {"TEST.001", 6000, 0, 0},
    {"TEST.002", 6600, 0, 0},     {"TEST.003", 8400, 0, 0},     {"TEST.004", 5400, 0, 0},
    {"TEST.005", 7200, 0, 0},     {"TEST.006", 2400, 0, 0},     {"TEST.007", 9600, 0, 0},
    {"FONT.PCX", 0, 320, 200},    {"DEMOTXT.TXT", 7021, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Entries, EntryTest, testing::ValuesIn(kEntries), CaseName);
INSTANTIATE_TEST_SUITE_P(Pictures, PictureTest, testing::ValuesIn(Pictures(kEntries)), CaseName);

}  // namespace
}  // namespace assets_test
