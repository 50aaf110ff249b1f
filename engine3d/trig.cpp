// Builds the engine's sine and cosine tables.
#include "engine3d/trig.h"

#include <cmath>
#include <numbers>

namespace engine3d {

std::array<std::int16_t, kAngleSteps> SinTab{};
std::array<std::int16_t, kAngleSteps> CosTab{};

void BuildSinTables() {
    for (int i = 0; i < kAngleSteps; ++i) {
        const double radians = i * std::numbers::pi / 180.0;
        // nearbyint rounds halves to even, as the coprocessor does; no entry is near a half.
        SinTab[i] = static_cast<std::int16_t>(std::nearbyint(std::sin(radians) * 128.0));
        CosTab[i] = static_cast<std::int16_t>(std::nearbyint(std::cos(radians) * 128.0));
    }
}

}  // namespace engine3d
