// One reading of frame dumps for the tests: the PNG's colour indices, its palette and its text
// chunks by key.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct Frame {
    std::vector<std::uint8_t> pixels;          // width x height colour indices
    std::vector<std::uint8_t> palette;         // 256 x RGB, 8 bits each, as the PNG holds them
    std::string mode;                          // the "mode" chunk
    std::map<std::string, std::string> texts;  // every chunk by key
    int width = 0, height = 0;
};

// False when the file is missing or is not an 8-bit palette PNG.
bool ReadFrame(const std::string& path, Frame& frame);

// The name a dump of retrace n has in its folder: six digits and ".png".
std::string DumpName(std::int64_t retrace);

}  // namespace testsupport
