// One reading of frame dumps for the tests: the PNG's colour indices, its palette and its text
// chunks by key.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A mode 13h dump is an 8-bit palette picture of the 320 x 200 indices; a text-mode dump is the
// 640 x 400 RGB picture of the screen.
struct Frame {
    int width = 0, height = 0;
    bool indexed = false;               // a palette picture (else RGB)
    std::vector<std::uint8_t> pixels;   // row by row: one index a pixel, or R, G, B a pixel
    std::vector<std::uint8_t> palette;  // 256 x RGB, 8 bits each; zero past the PLTE's entries
    int paletteEntries = 0;             // how many entries the PLTE chunk holds
    std::string mode;                   // the "mode" chunk
    std::map<std::string, std::string> texts;  // every chunk by key
};

// False when the file is missing or is not an 8-bit palette or 8-bit RGB PNG.
bool ReadFrame(const std::string& path, Frame& frame);

// The name a dump of retrace n has in its folder: six digits and ".png".
std::string DumpName(std::int64_t retrace);

}  // namespace testsupport
