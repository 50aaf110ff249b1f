// The checks every generated entry and every generated picture gets, as parameterised tests:
// each test group lists its entries in a table of EntryCase and instantiates EntryTest over
// all of them and PictureTest over its pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.h"

namespace assets_test {

struct EntryCase {
    const char* name;
    std::size_t size;   // 0: set by the art
    int width, height;  // 0: not a picture
};
void PrintTo(const EntryCase& c, std::ostream* os);

// The cases that are pictures.
std::vector<EntryCase> Pictures(std::span<const EntryCase> entries);
// The entry's name as a test name: NAME.PCX becomes NAME_PCX.
std::string CaseName(const testing::TestParamInfo<EntryCase>& info);

// The entry's size where the format fixes it, and the same bytes on a second generation.
class EntryTest : public testing::TestWithParam<EntryCase> {};
// The loader's format, and ImageMagick reading the same pixels and palette.
class PictureTest : public testing::TestWithParam<EntryCase> {};

// A PCX entry as ImageMagick's own reader sees it: 8-bit RGB triples, row by row, read back
// from the PPM that `convert` writes. `error` says what went wrong, empty when nothing did.
struct ImageMagickPicture {
    std::string error;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};
ImageMagickPicture ReadWithImageMagick(const assets::Bytes& pcx, std::string_view name);

}  // namespace assets_test
