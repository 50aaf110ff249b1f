// The generated entries under test, read strictly by the formats' own rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.h"

namespace assets_test {

// The bytes of one registered entry, generated once per run; fails the test when no
// generator has that name.
const assets::Bytes& Entry(std::string_view name);
// The entry generated once more (for the check that generation is deterministic).
assets::Bytes Regenerate(std::string_view name);

struct Dac {
    int r = 0, g = 0, b = 0;  // 6-bit, as the loader sends the trailer to the DAC (byte >> 2)
    friend bool operator==(const Dac&, const Dac&) = default;
};

// A PCX entry decoded as the part library's loader decodes it, with what a strict reading
// finds wrong on the way.
struct Pcx {
    int manufacturer = 0, version = 0, encoding = 0, bitsPerPixel = 0, planes = 0, bytesPerLine = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    bool runCrossesLine = false, zeroRun = false, endsEarly = false;
    std::size_t leftover = 0;  // image bytes between the last scan line and the trailer
    int marker = -1;
    std::array<std::uint8_t, 768> trailer{};
    std::array<Dac, 256> palette{};
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Pcx ReadPcx(const assets::Bytes& bytes);

struct P3d {
    int vertexCount = 0, faceCount = 0, texFlag = -1;
    std::vector<std::array<int, 3>> vertices;  // x, y, z
    std::vector<std::array<int, 4>> faces;     // a, b, c, shade
    std::vector<std::array<int, 2>> tex;       // u, v
    std::vector<std::array<int, 17>> lists;    // count and 16 face numbers
    bool sizeMatches = false;                  // the file is exactly as long as its counts say
};
P3d ReadP3d(const assets::Bytes& bytes);

// What is wrong with an object's faces and vertex lists, empty when nothing is: faces name
// existing vertices and no vertex twice, each list's count is the number of faces using the
// vertex (1..16), followed by those faces' 1-based numbers ascending and zeros after them.
std::string ObjectProblems(const P3d& o);

// The polygon engine's tables: entry i is sin(i degrees) * 128 (cos), rounded.
int SinTab(int degrees);
int CosTab(int degrees);
// The engine's m(p, t): the product as a 16-bit value, divided by 128 truncating toward zero.
int Mul128(int p, int t);
// ProjectPoint: column and row of a point, products as 16-bit values, z = 0 taken as 1.
std::array<int, 2> Project(int x, int y, int z);

}  // namespace assets_test
