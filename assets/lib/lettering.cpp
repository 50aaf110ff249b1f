// Logo treatments.
#include "assets/lib/lettering.h"

#include <algorithm>
#include <cmath>

namespace assets {

// Turns a line of text into a canvas-sized opacity field and paints such fields as metal,
// outlines, glows and shadows. TextMask draws 8-bit coverage and converts it to 0..1 for the
// painting functions. These combine with what the canvas already holds, so call order is layer
// order: a shadow or outline has to be painted before the chrome that covers it.
Field TextMask(Font& font, std::string_view text, const TextStyle& style, int width, int height,
               double centreX, double baseline) {
    Coverage mask(width, height);
    font.Draw(mask, centreX - font.Measure(text, style) / 2, baseline, text, style);
    return FieldFromCoverage(mask);
}

TextStyle FitWidth(Font& font, std::string_view text, TextStyle style, double width) {
    for (int i = 0; i < 4;
         ++i) {  // emboldening does not scale with the size, so settle in a few rounds
        // The measured width must not be 0. A text measuring 200 for a target of 300 is scaled by
        // 1.5, then measured again.
        const double k = width / font.Measure(text, style);
        style.pixelHeight *= k;
        style.embolden *= k;
        style.letterSpacing *= k;
    }
    return style;
}

Field Union(const Field& a, const Field& b) {
    Field u = a;
    for (std::size_t i = 0; i < u.v.size(); ++i) u.v[i] = std::max(a.v[i], b.v[i]);
    return u;
}

Field Grow(const Field& mask, double radius) {
    const Field d = DistanceOutside(mask);
    Field g(mask.width, mask.height);
    // With radius 3, distances up to 2.5 give 1, 3 gives 0.5 and 3.5 or more gives 0. Taking the
    // maximum keeps soft mask edges from becoming fainter.
    for (std::size_t i = 0; i < g.v.size(); ++i)
        g.v[i] = mask.v[i] >= 0.5 ? 1.0 : std::max(mask.v[i], Clamp01(radius + 0.5 - d.v[i]));
    return g;
}

void PaintChrome(Canvas& c, const Field& mask, const ChromeStyle& style) {
    const Field height = BevelHeight(mask, style.bevel);
    for (int y = 0; y < c.height; ++y) {
        // Equal rows, as in the default style, use the midpoint: -0.15 + 0.4 * 0.5 = 0.05.
        const double t =
            style.bottom > style.top ? Clamp01((y - style.top) / (style.bottom - style.top)) : 0.5;
        const double shift = style.shiftTop + (style.shiftBottom - style.shiftTop) * t;
        for (int x = 0; x < c.width; ++x) {
            // The loops run over the canvas, so the mask must cover at least its size.
            const double a = mask.at(x, y);
            if (a <= 0) continue;
            const Vec3 n = NormalAt(height, x, y, style.depth);
            const Colour metal =
                Chrome(n, style.environment, style.light, shift, style.shininess, style.highlight);
            c.at(x, y) = Mix(c.at(x, y), metal, Clamp01(a));
        }
    }
}

void PaintOutline(Canvas& c, const Field& mask, double width, Colour colour) {
    c.Paint(Grow(mask, width), colour);
}

void AddGlow(Canvas& c, const Field& mask, int radius, Colour colour) {
    c.Add(Blur(mask, radius), colour);
}

void PaintShadow(Canvas& c, const Field& mask, int dx, int dy, int radius, double opacity) {
    const Field soft = Blur(mask, radius);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Looks back from the shaded pixel to its source: with dx = 4, column 10 reads mask
            // column 6.
            const int sx = x - dx, sy = y - dy;
            if (sx < 0 || sy < 0 || sx >= c.width || sy >= c.height) continue;
            c.at(x, y) = c.at(x, y) * (1 - opacity * Clamp01(soft.at(sx, sy)));
        }
}

}  // namespace assets
