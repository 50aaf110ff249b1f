// The timeline bar: a darkened panel along the bottom of the picture, the parts as blocks
// along the show's length, a marker where it stands, labels in the text screen's font.
#include "host/timeline_bar.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "host/text_font.h"
#include "host/window_keys.h"
#include "machine/state.h"

namespace host {

namespace {

constexpr std::uint32_t kLabel = 0xFFE8E8E8u;
constexpr std::uint32_t kDim = 0xFFA0A8B8u;
constexpr std::uint32_t kMarker = 0xFFFFFFFFu;
constexpr std::uint32_t kEdge = 0xFF10141Cu;
// Parts in turn take one of two shades; the played stretch is lighter.
constexpr std::uint32_t kPart[2] = {0xFF2C3A56u, 0xFF233046u};
constexpr std::uint32_t kPlayed[2] = {0xFF4E6EA8u, 0xFF43608Fu};

struct Canvas {
    std::uint32_t* pixels;
    int stride;
    PictureArea clip;

    void Fill(int x, int y, int w, int h, std::uint32_t colour) {
        const int x0 = std::max(x, clip.x), x1 = std::min(x + w, clip.x + clip.width);
        const int y0 = std::max(y, clip.y), y1 = std::min(y + h, clip.y + clip.height);
        for (int row = y0; row < y1; ++row)
            std::fill(pixels + static_cast<std::size_t>(row) * stride + x0,
                      pixels + static_cast<std::size_t>(row) * stride + std::max(x0, x1), colour);
    }

    // A quarter of the picture's brightness shows through.
    void Darken(int x, int y, int w, int h) {
        const int x0 = std::max(x, clip.x), x1 = std::min(x + w, clip.x + clip.width);
        const int y0 = std::max(y, clip.y), y1 = std::min(y + h, clip.y + clip.height);
        for (int row = y0; row < y1; ++row) {
            std::uint32_t* p = pixels + static_cast<std::size_t>(row) * stride;
            for (int col = x0; col < x1; ++col) p[col] = 0xFF000000u | ((p[col] >> 2) & 0x3F3F3Fu);
        }
    }

    // Text in the 8 x 16 font, each dot `scale` x `scale`, cut at `right`.
    void Text(int x, int y, int scale, std::string_view text, std::uint32_t colour, int right) {
        for (unsigned char c : text) {
            if (x + kGlyphWidth * scale > right) return;
            for (int gy = 0; gy < kGlyphHeight; ++gy) {
                const std::uint8_t bits = kTextFont[c][gy];
                for (int gx = 0; gx < kGlyphWidth; ++gx)
                    if (bits & (0x80 >> gx))
                        Fill(x + gx * scale, y + gy * scale, scale, scale, colour);
            }
            x += kGlyphWidth * scale;
        }
    }
};

struct Layout {
    int scale, pad, line, barHeight, gap;
    int top, help, bar, info, height;
    std::vector<std::string> keys;  // the key lines shown while paused
};

Layout LayoutOf(const show::BarModel& overlay, const PictureArea& area) {
    Layout l{};
    l.scale = TimelineTextScale(area);
    l.pad = 4 * l.scale;
    l.line = kGlyphHeight * l.scale;
    l.barHeight = l.line + 4 * l.scale;
    l.gap = 4 * l.scale;
    const int fixed = l.pad + l.barHeight + l.gap + l.line + l.pad;
    if (overlay.paused) {
        // The key lines that fit the width, as many whole lines as keep the panel within a
        // fifth of the picture.
        const int columns = (area.width - 4 * l.pad) / (kGlyphWidth * l.scale);
        l.keys = BarKeyLines(static_cast<std::size_t>(std::max(columns, 1)));
        const int room = std::max(0, (area.height / 5 - fixed - l.gap) / l.line);
        if (l.keys.size() > static_cast<std::size_t>(room)) l.keys.resize(room);
    }
    const int keysHeight = l.keys.empty() ? 0 : static_cast<int>(l.keys.size()) * l.line + l.gap;
    l.height = fixed + keysHeight;
    l.top = area.y + area.height - l.height;
    l.help = l.top + l.pad;
    l.bar = l.help + keysHeight;
    l.info = l.bar + l.barHeight + l.gap;
    return l;
}

}  // namespace

std::string ShowTimeText(std::int64_t retrace) {
    const std::int64_t centis =
        std::max<std::int64_t>(retrace, 0) * 100 / machine::kRetracesPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(centis / 6000),
                  static_cast<long long>(centis / 100 % 60), static_cast<long long>(centis % 100));
    return text;
}

int TimelineTextScale(const PictureArea& area) {
    return std::max(1, std::min(area.width / 640, area.height / 480));
}

PictureArea TimelinePanel(const show::BarModel& overlay, const PictureArea& area) {
    const Layout l = LayoutOf(overlay, area);
    return {area.x, l.top, area.width, l.height};
}

PictureArea TimelineStrip(const show::BarModel& overlay, const PictureArea& area) {
    const Layout l = LayoutOf(overlay, area);
    const int left = area.x + 2 * l.pad, right = area.x + area.width - 2 * l.pad;
    return {left, l.bar, std::max(right - left, 1), l.barHeight};
}

std::int64_t TimelineRetraceAt(const show::BarModel& overlay, const PictureArea& area, int x) {
    const PictureArea strip = TimelineStrip(overlay, area);
    const std::int64_t length = std::max<std::int64_t>(overlay.length, 1);
    const std::int64_t along = std::clamp(x - strip.x, 0, strip.width);
    return std::min(along * length / strip.width, length - 1);
}

void DrawTimelineBar(const show::BarModel& overlay, const PictureArea& area, std::uint32_t* pixels,
                     int stride) {
    if (area.width <= 0 || area.height <= 0) return;
    const Layout l = LayoutOf(overlay, area);
    Canvas canvas{pixels, stride, area};
    canvas.Darken(area.x, l.top, area.width, l.height);
    const int left = area.x + 2 * l.pad, right = area.x + area.width - 2 * l.pad;
    const int width = std::max(right - left, 1);

    for (std::size_t i = 0; i < l.keys.size(); ++i)
        canvas.Text(left, l.help + static_cast<int>(i) * l.line, l.scale, l.keys[i], kLabel, right);

    const std::int64_t length = std::max<std::int64_t>(overlay.length, 1);
    auto xOf = [&](std::int64_t retrace) {
        return left +
               static_cast<int>(std::clamp<std::int64_t>(retrace, 0, length) * width / length);
    };
    const int markerX = xOf(overlay.position);
    for (std::size_t i = 0; i < overlay.parts.size(); ++i) {
        const show::BarSegment& part = overlay.parts[i];
        const int x0 = xOf(part.first), x1 = xOf(part.end);
        if (x1 <= x0) continue;
        const int played = std::clamp(markerX, x0, x1);
        canvas.Fill(x0, l.bar, played - x0, l.barHeight, kPlayed[i % 2]);
        canvas.Fill(played, l.bar, x1 - played, l.barHeight, kPart[i % 2]);
        canvas.Fill(x0, l.bar, l.scale, l.barHeight, kEdge);
        // The name where it fits, shortened to the block.
        const int room = (x1 - x0 - 4 * l.scale) / (kGlyphWidth * l.scale);
        if (room >= 2) {
            std::string_view name = part.name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".EXE") name.remove_suffix(4);
            canvas.Text(x0 + 2 * l.scale, l.bar + 2 * l.scale, l.scale, name.substr(0, room),
                        kLabel, x1);
        }
    }
    canvas.Fill(markerX - l.scale, l.bar - 2 * l.scale, 2 * l.scale, l.barHeight + 4 * l.scale,
                kMarker);

    if (overlay.hover >= 0) {
        // The part and the time under the pointer, in a box above the strip.
        std::string name = "closing";
        for (const show::BarSegment& part : overlay.parts)
            if (overlay.hover >= part.first && overlay.hover < part.end) name = part.name;
        const std::string text = name + " " + ShowTimeText(overlay.hover);
        const int cell = kGlyphWidth * l.scale;
        const int boxWidth = static_cast<int>(text.size()) * cell + 2 * l.pad;
        const int boxX = std::clamp(xOf(overlay.hover) - boxWidth / 2, area.x,
                                    std::max(area.x, area.x + area.width - boxWidth));
        const int boxY = l.bar - l.line - 2 * l.scale - l.pad / 2;
        canvas.Fill(boxX, boxY, boxWidth, l.line + l.pad / 2, kEdge);
        canvas.Text(boxX + l.pad, boxY + l.pad / 4, l.scale, text, kLabel, boxX + boxWidth);
    }

    std::string where = ShowTimeText(overlay.position) + "  r" + std::to_string(overlay.position);
    if (!overlay.pace.empty()) where += "  " + overlay.pace;
    canvas.Text(left, l.info, l.scale, where, kLabel, right);
    const std::string total = ShowTimeText(overlay.length);
    const int totalX = right - static_cast<int>(total.size()) * kGlyphWidth * l.scale;
    if (totalX > left + static_cast<int>(where.size() + 2) * kGlyphWidth * l.scale)
        canvas.Text(totalX, l.info, l.scale, total, kDim, right);
}

namespace {

// The info panel's cells: a swatch is this many font dots square, one dot apart.
constexpr int kSwatchDots = 5;

}  // namespace

std::vector<std::string> InfoLines(const InfoPanel& info, const DisplaySnapshot& shown) {
    char mode[80];
    std::snprintf(mode, sizeof mode, "mode %02Xh  register 9: %02Xh  display %s", shown.videoMode,
                  shown.crtcMaxScanLine, shown.displayEnabled ? "on" : "off");
    return {info.running + "  r" + std::to_string(info.retrace) + "  " + ShowTimeText(info.retrace),
            mode};
}

PictureArea InfoPanelArea(const PictureArea& area) {
    const int scale = TimelineTextScale(area), pad = 4 * scale;
    const int cell = (kSwatchDots + 1) * scale;
    const int width = std::max(40 * kGlyphWidth * scale, 16 * cell) + 2 * pad;
    const int height = 2 * kGlyphHeight * scale + pad + 16 * cell + 2 * pad;
    return {area.x + pad, area.y + pad, std::min(width, area.width - 2 * pad),
            std::min(height, area.height - 2 * pad)};
}

void DrawInfoPanel(const InfoPanel& info, const DisplaySnapshot& shown, const PictureArea& area,
                   std::uint32_t* pixels, int stride) {
    if (area.width <= 0 || area.height <= 0) return;
    const int scale = TimelineTextScale(area), pad = 4 * scale, line = kGlyphHeight * scale;
    const PictureArea panel = InfoPanelArea(area);
    Canvas canvas{pixels, stride, panel};
    canvas.Darken(panel.x, panel.y, panel.width, panel.height);
    const int right = panel.x + panel.width - pad;
    const std::vector<std::string> lines = InfoLines(info, shown);
    for (std::size_t i = 0; i < lines.size(); ++i)
        canvas.Text(panel.x + pad, panel.y + pad + static_cast<int>(i) * line, scale, lines[i],
                    kLabel, right);
    const int cell = (kSwatchDots + 1) * scale;
    const int top = panel.y + pad + 2 * line + pad;
    for (int i = 0; i < 256; ++i)
        canvas.Fill(panel.x + pad + (i % 16) * cell, top + (i / 16) * cell, kSwatchDots * scale,
                    kSwatchDots * scale, DacColour(shown, i));
}

}  // namespace host
