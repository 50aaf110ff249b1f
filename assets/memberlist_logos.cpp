// The member logos ("logo04.pcx" with members 1-4, "logo05.pcx" with members 5-7): each
// member's name set in a DejaVu face, bevelled, lit from the upper left and filled with a
// chrome gradient in the member's own ramp, with a dark rim and a drop shadow, one logo per
// 50-row band on colour 0. Column 245 carries a guide line with the band labels to its right.
#include <algorithm>
#include <array>
#include <cmath>
#include <queue>
#include <string>
#include <string_view>

#include "assets/asset.h"
#include "assets/lib/pcx.h"
#include "assets/lib/text.h"
#include "assets/memberlist_font.h"
#include "assets/memberlist_palette.h"

namespace assets::memberlist {
namespace {

constexpr int kBandRows = 50;
constexpr int kLogoWidth = 239;  // columns 0..238 are what the mesh samples
constexpr int kLogoTop = 1;      // rows 1..44 of a band: the rows every member's morph shows
constexpr int kLogoBottom = 44;
constexpr int kGuideColumn = 245;

struct LogoDesign {
    std::string_view name;
    std::string_view face;
    Ramp ramp;
    double slant;
    double spacing;
};

// Member m's logo is design m.
constexpr std::array<LogoDesign, 7> kLogos = {{
    {"KRANOX", "DejaVuSans-Bold.ttf", kSteel, 0.0, 2},
    {"VELDRA", "DejaVuSerif-Bold.ttf", kGold, 0.0, 2},
    {"TUMBLIX", "DejaVuSans-BoldOblique.ttf", kFire, 0.0, 1},
    {"OKKARI", "DejaVuSansCondensed-Bold.ttf", kJade, 0.0, 4},
    {"ZEPHRON", "DejaVuSerif-BoldItalic.ttf", kViolet, 0.0, 1},
    {"MIRKWELD", "DejaVuSansCondensed-BoldOblique.ttf", kIce, 0.0, 1},
    {"QUASTRO", "DejaVuSans-Bold.ttf", kCopper, 0.18, 1},
}};

// The largest size at which the name fits the band, leaving room for rim and shadow.
Coverage FitName(const LogoDesign& design) {
    Font font(design.face);
    constexpr int kMaxWidth = kLogoWidth - 8;
    constexpr int kMaxHeight = kLogoBottom - kLogoTop + 1 - 6;
    Coverage best;
    for (int size = 72; size >= 12; --size) {
        TextStyle style;
        style.pixelHeight = size;
        style.slant = design.slant;
        style.letterSpacing = design.spacing;
        style.embolden = size / 24.0;
        Coverage mask = RenderText(font, design.name, style, 0);
        if (mask.width <= kMaxWidth && mask.height <= kMaxHeight) return mask;
    }
    throw std::logic_error("logo name does not fit its band");
}

// Distance in pixels from each inked pixel to the nearest pixel without ink (city-block),
// limited to `limit`.
std::vector<int> InsideDistance(const Coverage& mask, int limit) {
    const int w = mask.width, h = mask.height;
    std::vector<int> d(std::size_t(w) * h, 0);
    std::queue<int> open;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool ink = mask.at(x, y) >= 128;
            d[std::size_t(y) * w + x] = ink ? limit : 0;
            if (!ink) open.push(y * w + x);
        }
    // Pixels outside the mask count as empty: seed the border too.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && d[std::size_t(y) * w + x] > 1) {
                d[std::size_t(y) * w + x] = 1;
                open.push(y * w + x);
            }
    while (!open.empty()) {
        const int k = open.front();
        open.pop();
        const int x = k % w, y = k / w;
        const int next = d[k] + 1;
        const int nb[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& n : nb) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
            int& dn = d[std::size_t(n[1]) * w + n[0]];
            if (dn > next) {
                dn = next;
                open.push(n[1] * w + n[0]);
            }
        }
    }
    return d;
}

// Draws member design's logo into the band whose top row is `top`.
void DrawLogo(Indexed& image, const LogoDesign& design, int top) {
    const Coverage mask = FitName(design);
    const int ox = (kLogoWidth - mask.width) / 2 - 2;
    const int oy = top + kLogoTop + (kLogoBottom - kLogoTop + 1 - mask.height) / 2 - 2;
    constexpr int kBevel = 3;
    const std::vector<int> dist = InsideDistance(mask, kBevel + 1);
    auto bevel = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return 0.0;
        return std::min(dist[std::size_t(y) * mask.width + x], kBevel) / double(kBevel);
    };
    auto ink = [&](int x, int y) { return mask.at(x, y) / 255.0; };

    const Ramp& ramp = design.ramp;
    for (int y = -3; y < mask.height + 5; ++y) {
        for (int x = -3; x < mask.width + 5; ++x) {
            const int px = ox + x, py = oy + y;
            if (px < 0 || px >= kLogoWidth || py < top + kLogoTop || py > top + kLogoBottom)
                continue;
            const double a = ink(x, y);
            // The rim: ink grown by two pixels; the shadow: the rim moved down and right.
            double rim = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (dx * dx + dy * dy <= 5) rim = std::max(rim, ink(x + dx, y + dy));
            double shadow = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (dx * dx + dy * dy <= 5)
                        shadow = std::max(shadow, ink(x - 3 + dx, y - 3 + dy));
            if (a <= 0 && rim < 0.5 && shadow < 0.5) continue;

            double t;
            if (a > 0) {
                // Chrome: a bright sky above the middle, a dark horizon, a warm ground below.
                const double v = (y + 0.5) / mask.height;
                double fill =
                    v < 0.52 ? 0.95 - 0.55 * (v / 0.52) : 0.22 + 0.6 * ((v - 0.52) / 0.48);
                // The bevel, lit from the upper left.
                const double gx = bevel(x + 1, y) - bevel(x - 1, y);
                const double gy = bevel(x, y + 1) - bevel(x, y - 1);
                const double light = 0.5 * (gx * 0.7 + gy * 0.7);  // > 0 on slopes facing the light
                fill =
                    std::clamp(fill * (0.55 + 0.45 * bevel(x, y)) + 1.1 * light + 0.15, 0.08, 1.0);
                // Anti-aliased edge: blend towards the rim's dark tint along the ramp.
                t = 0.12 + (fill - 0.12) * a;
            } else if (rim >= 0.5) {
                t = 0.12;
            } else {
                t = 0.03;
            }
            image.at(px, py) = static_cast<std::uint8_t>(ramp.At(t));
        }
    }
}

// Text in the bitmap font, for the labels beside the guide line.
void DrawLabel(Indexed& image, int x, int y, std::string_view text, int colour) {
    const auto& font = BitmapFont();
    for (char c : text) {
        if (c >= kFirstGlyph && c < kFirstGlyph + kGlyphCount) {
            for (int r = 0; r < 8; ++r) {
                const std::uint8_t bits = font[(c - kFirstGlyph) * 8 + r];
                for (int b = 0; b < 8; ++b)
                    if ((bits & (0x80 >> b)) && x + b < image.width)
                        image.at(x + b, y + r) = static_cast<std::uint8_t>(colour);
            }
        }
        x += 8;
    }
}

Bytes MakeLogoPicture(int firstMember, int members) {
    Indexed image(320, 200);
    image.palette = MemberPalette();
    const int guide = kSteel.At(0.45), label = kSteel.At(0.7);
    for (int y = 0; y < image.height; ++y)
        image.at(kGuideColumn, y) = static_cast<std::uint8_t>(guide);
    for (int band = 0; band < 4; ++band) {
        const int top = band * kBandRows;
        for (int x = kGuideColumn + 1; x < kGuideColumn + 6; ++x)
            image.at(x, top) = static_cast<std::uint8_t>(guide);
        if (band < members) {
            const int m = firstMember + band;
            DrawLogo(image, kLogos[m], top);
            DrawLabel(image, kGuideColumn + 4, top + 12, "MEMBER " + std::to_string(m + 1), label);
            DrawLabel(image, kGuideColumn + 4, top + 24, kLogos[m].name, label);
        } else {
            DrawLabel(image, kGuideColumn + 4, top + 12, "EMPTY", label);
        }
    }
    return WritePcx(image);
}

Bytes MakeFirstLogos() {
    return MakeLogoPicture(0, 4);
}
Bytes MakeLastLogos() {
    return MakeLogoPicture(4, 3);
}

}  // namespace
}  // namespace assets::memberlist

ZORVEN_ASSET("LOGO04.PCX", assets::memberlist::MakeFirstLogos);
ZORVEN_ASSET("LOGO05.PCX", assets::memberlist::MakeLastLogos);
