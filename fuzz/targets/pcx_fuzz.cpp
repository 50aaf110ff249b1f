// Fuzz target: the PCX loader on an entry of the fuzzer's bytes, into a buffer of exactly the
// size each part gives it, at every row width, start position and row limit the parts use.
#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_machine.h"
#include "machine/machine.h"
#include "partlib/pcx.h"
#include "partlib/screen.h"

namespace {

struct Load {
    std::uint16_t rowWidth, x, y, maxRows;
    std::size_t destSize;
    std::uint8_t quiet;
};

// The parts' loads: frame buffers, the screen and its 64 KiB window, 256-wide textures, the
// glyph sheet, the pattern tile, the lower bands of the logo texture.
constexpr Load kLoads[] = {
    {320, 0, 0, 200, 64000, 1}, {320, 0, 0, 200, 65536, 1},  {320, 32, 0, 200, 65536, 1},
    {256, 0, 0, 256, 65536, 1}, {256, 0, 50, 200, 65536, 1}, {320, 0, 0, 100, 32000, 1},
    {64, 0, 0, 64, 4096, 1},    {320, 0, 0, 200, 64000, 0},  // with the progress text
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::SetUp();
    fuzz::WriteContainer({{"PICTURE.PCX", std::vector<std::uint8_t>(data, data + size)}});
    for (const Load& load : kLoads) {
        partlib::RowWidth = load.rowWidth;
        partlib::QuietLoad = load.quiet;
        partlib::SkipPalette = 0;
        // A heap block of exactly the destination's size: a write past it is caught.
        std::vector<std::uint8_t> dest(load.destSize);
        fuzz::Survives([&] {
            partlib::LoadPcx(fuzz::kContainer, "picture.pcx", load.x, load.y, load.maxRows,
                             dest.data(), dest.size());
        });
    }
    partlib::InitLibrary();
    return 0;
}
