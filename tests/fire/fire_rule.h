// The fire step read straight from its rule, pixel by pixel in the rule's order: what the
// part's own step is held to.
#pragma once

#include <cstdint>

namespace firetest {

inline void PlainFireStep(std::uint16_t& counter, std::uint8_t* screen) {
    ++counter;
    const int p = counter & 1;
    for (int k = 100; k >= 0; --k) {
        const int r = k - p;
        if (r < 0) continue;
        for (int c = k % 2; c < 320; c += 2) {
            const int s = r * 320 + c;
            screen[s] = static_cast<std::uint8_t>(
                (screen[s + 319] + screen[s + 320] + screen[s + 321] + screen[s]) / 4);
        }
    }
}

}  // namespace firetest
