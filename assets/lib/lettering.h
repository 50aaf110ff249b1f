// Lettering for the pictures: text masks placed on a canvas, and the usual treatments of
// a logo: chrome or lit relief, an outline, a glow, a drop shadow.
#pragma once

#include <string_view>
#include <vector>

#include "assets/lib/image.h"
#include "assets/lib/relief.h"
#include "assets/lib/text.h"

namespace assets {

// A canvas-sized mask (0..1) of one line of text, centred on column `centreX` with its
// baseline on row `baseline`.
Field TextMask(Font& font, std::string_view text, const TextStyle& style, int width, int height,
               double centreX, double baseline);

// The style scaled (size, emboldening, spacing) so that the text is `width` pixels wide.
TextStyle FitWidth(Font& font, std::string_view text, TextStyle style, double width);

// The union (maximum) of two masks of the same size.
Field Union(const Field& a, const Field& b);

// A mask grown by `radius` pixels (with a soft edge of one pixel).
Field Grow(const Field& mask, double radius);

struct ChromeStyle {
    double bevel = 4;                     // pixels of rounded edge
    double depth = 4;                     // how steep the relief reads
    std::vector<ColourStop> environment;  // sky (0) to ground (1)
    Vec3 light{0.5, 0.7, 0.6};            // direction the light travels
    double top = 0, bottom = 0;           // rows between which the horizon shift runs
    double shiftTop = -0.15, shiftBottom = 0.25;
    double shininess = 40, highlight = 0.8;
};

// Paints the mask as polished metal reflecting the style's environment.
void PaintChrome(Canvas& c, const Field& mask, const ChromeStyle& style);

// Paints a band of `width` pixels around the mask (under it) in a colour.
void PaintOutline(Canvas& c, const Field& mask, double width, Colour colour);

// Adds a soft glow of the mask, blurred by `radius`.
void AddGlow(Canvas& c, const Field& mask, int radius, Colour colour);

// Darkens the canvas under the mask moved by (dx, dy) and blurred by `radius`.
void PaintShadow(Canvas& c, const Field& mask, int dx, int dy, int radius, double opacity);

}  // namespace assets
