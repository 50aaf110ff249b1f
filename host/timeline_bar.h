// The timeline bar the window draws over the picture: the show's parts along its length with
// their names, where it stands (time and retrace), and while paused the keys that move it.
// Only the window shows it; frame dumps and videos never do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/display.h"
#include "host/scaler.h"
#include "show/bar.h"

namespace host {

// "m:ss.cc" of a retrace of the show (70 a second).
std::string ShowTimeText(std::int64_t retrace);

// The bar's text is the 8 x 16 text font, each dot a square of this many device pixels: 1 for
// a picture below 1280 x 960, 2 from there, and so on.
int TimelineTextScale(const PictureArea& area);

// Where the bar's panel goes: along the bottom of the picture, the whole picture's width.
PictureArea TimelinePanel(const show::BarModel& overlay, const PictureArea& area);

// The strip along which the parts lie, the show's first retrace at its left end.
PictureArea TimelineStrip(const show::BarModel& overlay, const PictureArea& area);

// The retrace of the show at column `x` along the strip, within 0..length-1 however far
// outside the strip `x` lies (the inverse of where the marker goes).
std::int64_t TimelineRetraceAt(const show::BarModel& overlay, const PictureArea& area, int x);

// A part's name as the bar writes it in `room` device pixels of text at `scale`: whole where it
// fits, else as many characters as fit before an ellipsis, else the ellipsis alone, else
// nothing. An entry's ".EXE" is left out (the hover gives the whole name).
struct FittedLabel {
    std::string text;
    bool ellipsis = false;
    int width = 0;  // device pixels
    bool operator==(const FittedLabel&) const = default;
};
FittedLabel FitLabel(std::string_view name, int room, int scale);

// Where each part's label goes: inside its block where its first character and an ellipsis fit
// there, else in the row of labels above the strip (`above`), over its block as near as the
// labels beside it allow.
struct BarLabel {
    FittedLabel label;
    int x = 0;  // its left end
    bool above = false;
};
std::vector<BarLabel> BarLabels(const show::BarModel& overlay, const PictureArea& area);

// Draws the bar into `pixels` (0xAARRGGBB, `stride` pixels a row) over the picture at `area`.
void DrawTimelineBar(const show::BarModel& overlay, const PictureArea& area, std::uint32_t* pixels,
                     int stride);

// The information panel the window can show over the top left of the picture: the running
// program and the retrace on screen; the rest is read from what the display shows (the mode,
// register 9, the display on or off, the 256 DAC entries as swatches).
struct InfoPanel {
    std::string running;
    std::int64_t retrace = 0;
    bool operator==(const InfoPanel&) const = default;
};

// The panel's text lines, as drawn.
std::vector<std::string> InfoLines(const InfoPanel& info, const DisplaySnapshot& shown);

// Where the panel goes: its text lines, then the swatches, 16 a row.
PictureArea InfoPanelArea(const PictureArea& area);

void DrawInfoPanel(const InfoPanel& info, const DisplaySnapshot& shown, const PictureArea& area,
                   std::uint32_t* pixels, int stride);

}  // namespace host
