// The two wave tables of the plasmas, built in the tests by their rule: one sine period is about
// 256 entries (i / 40.74), rounded to the nearest integer, halves to even.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace showrun {

struct WaveTables {
    std::array<std::uint8_t, 512> small{};  // round(sin(i / 40.74) * 63 + 64): 1..127
    std::array<std::uint8_t, 256> large{};  // round(sin(i / 40.74) * 127 + 128): 1..255

    WaveTables() {
        for (int i = 0; i < 512; ++i) {
            small[i] = static_cast<std::uint8_t>(std::nearbyint(std::sin(i / 40.74) * 63 + 64));
        }
        for (int i = 0; i < 256; ++i) {
            large[i] = static_cast<std::uint8_t>(std::nearbyint(std::sin(i / 40.74) * 127 + 128));
        }
    }
};

}  // namespace showrun
