// The member pictures' palette: a long steel ramp for the pattern band and six shorter
// coloured ramps for the logos, each from near black to a pale tint, and white at 255.
#include "assets/memberlist_palette.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace assets::memberlist {
namespace {

struct Stop {
    int index;
    int r, g, b;
};

void Fill(Palette& p, std::initializer_list<Stop> stops) {
    const Stop* s = stops.begin();
    for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
        const Stop& a = s[k];
        const Stop& b = s[k + 1];
        for (int i = a.index; i <= b.index; ++i) {
            const double t = double(i - a.index) / (b.index - a.index);
            p[i] = Rgb{static_cast<std::uint8_t>(std::lround(a.r + (b.r - a.r) * t)),
                       static_cast<std::uint8_t>(std::lround(a.g + (b.g - a.g) * t)),
                       static_cast<std::uint8_t>(std::lround(a.b + (b.b - a.b) * t))};
        }
    }
}

Palette Build() {
    Palette p{};
    Fill(p, {{1, 1, 1, 2}, {63, 50, 55, 62}});                                          // steel
    Fill(p, {{64, 3, 1, 0}, {76, 34, 18, 2}, {88, 58, 44, 12}, {95, 63, 60, 42}});      // gold
    Fill(p, {{96, 4, 0, 0}, {108, 44, 6, 0}, {120, 63, 38, 4}, {127, 63, 60, 36}});     // fire
    Fill(p, {{128, 0, 3, 1}, {140, 4, 30, 12}, {152, 24, 56, 30}, {159, 50, 63, 52}});  // jade
    Fill(p, {{160, 3, 0, 5}, {172, 28, 6, 40}, {184, 52, 32, 60}, {191, 60, 52, 63}});  // violet
    Fill(p, {{192, 0, 2, 4}, {204, 4, 24, 40}, {216, 30, 52, 62}, {223, 52, 62, 63}});  // ice
    Fill(p, {{224, 4, 1, 1}, {236, 40, 14, 8}, {248, 60, 40, 28}, {254, 62, 56, 48}});  // copper
    p[kBlack] = Rgb{0, 0, 0};
    p[kWhite] = Rgb{63, 63, 63};
    return p;
}

}  // namespace

int Ramp::At(double t) const {
    const int k = static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * (count - 1)));
    return first + k;
}

const Palette& MemberPalette() {
    static const Palette palette = Build();
    return palette;
}

}  // namespace assets::memberlist
