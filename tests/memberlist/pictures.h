// Small PCX pictures written byte for byte for the member list's tests.
#pragma once

#include <cstdint>
#include <functional>

#include "tests/engine3d/p3d_fixture.h"

namespace memberlist_test {

// A width x height picture (8 bits, one plane, version 5) whose pixel (x, y) is pixel(x, y),
// which must stay below C0h so that every byte is a literal; palette entry i is (i mod 64) on
// every component.
inline fixture::Bytes MakePcx(int width, int height, const std::function<int(int, int)>& pixel) {
    fixture::Bytes pcx(128, 0);
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
    fixture::Poke16(pcx, 8, width - 1);
    fixture::Poke16(pcx, 10, height - 1);
    pcx[65] = 1;
    fixture::Poke16(pcx, 66, width);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pcx.push_back(static_cast<std::uint8_t>(pixel(x, y)));
    }
    pcx.push_back(0x0C);
    for (int i = 0; i < 768; ++i) pcx.push_back(static_cast<std::uint8_t>(((i / 3) % 64) << 2));
    return pcx;
}

}  // namespace memberlist_test
