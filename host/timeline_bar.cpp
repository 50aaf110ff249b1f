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

// Fully opaque colours, 0xAARRGGBB. Fill stores them without blending, so the picture shows only
// where Darken alone has touched the panel.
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
            // The shift pushes each channel's low two bits into its neighbour, and the mask drops
            // them: 0x80C0FF becomes 0x20303F. It works on what is already there, so a second pass
            // over the same pixels would darken them again.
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

    void Label(int x, int y, int scale, const FittedLabel& label, std::uint32_t colour) {
        Text(x, y, scale, label.text, colour, x + label.width);
        if (!label.ellipsis) return;
        const int at = x + static_cast<int>(label.text.size()) * kGlyphWidth * scale;
        for (int dot = 0; dot < 3; ++dot)
            Fill(at + 3 * dot * scale, y + 12 * scale, 2 * scale, 2 * scale, colour);
    }
};

// An ellipsis: three dots of 2 x 2 font dots on the baseline, in a cell as wide as a glyph.
constexpr int kEllipsisDots = 8;

std::string_view ShortName(std::string_view name) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".EXE") name.remove_suffix(4);
    return name;
}

struct Layout {
    int scale, pad, line, barHeight, gap;
    int top, help, bar, info, height;
    std::vector<std::string> keys;  // the key lines shown while paused
    bool above;                     // a row of labels above the strip
};

int StripLeft(const PictureArea& area, int scale) {
    return area.x + 8 * scale;
}
int StripWidth(const PictureArea& area, int scale) {
    return std::max(area.width - 16 * scale, 1);
}

Layout LayoutOf(const show::BarModel& overlay, const PictureArea& area) {
    Layout l{};
    l.scale = TimelineTextScale(area);
    l.pad = 4 * l.scale;
    l.line = kGlyphHeight * l.scale;
    l.barHeight = l.line + 4 * l.scale;
    l.gap = 4 * l.scale;
    for (const BarLabel& label : BarLabels(overlay, area)) l.above = l.above || label.above;
    const int fixed = l.pad + (l.above ? l.line : 0) + l.barHeight + l.gap + l.line + l.pad;
    if (overlay.paused) {
        // The key lines that fit the width, as many whole lines as keep the panel within a
        // fifth of the picture.
        const int columns = (area.width - 4 * l.pad) / (kGlyphWidth * l.scale);
        l.keys = BarKeyLines(static_cast<std::size_t>(std::max(columns, 1)));
        const int room = std::max(0, (area.height / 5 - fixed - (l.above ? 0 : l.gap)) / l.line);
        if (l.keys.size() > static_cast<std::size_t>(room)) l.keys.resize(room);
    } else if (!overlay.hint.empty()) {
        // The hint, cut after the last of its parts (two spaces apart) that fits the width.
        const auto columns = static_cast<std::size_t>(
            std::max(0, (area.width - 4 * l.pad) / (kGlyphWidth * l.scale)));
        std::string hint = overlay.hint;
        while (hint.size() > columns) {
            const std::size_t cut = hint.rfind("  ");
            hint = cut == std::string::npos ? "" : hint.substr(0, cut);
        }
        if (!hint.empty()) l.keys = {hint};
    }
    // Key lines right above a row of labels need no gap: a line of text has its own.
    const int keysHeight =
        l.keys.empty() ? 0 : static_cast<int>(l.keys.size()) * l.line + (l.above ? 0 : l.gap);
    l.height = fixed + keysHeight;
    l.top = area.y + area.height - l.height;
    l.help = l.top + l.pad;
    l.bar = l.help + keysHeight + (l.above ? l.line : 0);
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
    return {StripLeft(area, l.scale), l.bar, StripWidth(area, l.scale), l.barHeight};
}

FittedLabel FitLabel(std::string_view name, int room, int scale) {
    name = ShortName(name);
    const int cell = kGlyphWidth * scale, ellipsis = kEllipsisDots * scale;
    const int whole = static_cast<int>(name.size()) * cell;
    if (whole <= room) return {std::string(name), false, whole};
    if (room < ellipsis) return {};
    const std::size_t fit =
        std::min(name.size(), static_cast<std::size_t>((room - ellipsis) / cell));
    return {std::string(name.substr(0, fit)), true, static_cast<int>(fit) * cell + ellipsis};
}

std::vector<BarLabel> BarLabels(const show::BarModel& overlay, const PictureArea& area) {
    const int scale = TimelineTextScale(area), margin = 2 * scale;
    const int left = StripLeft(area, scale), width = StripWidth(area, scale);
    const std::int64_t length = std::max<std::int64_t>(overlay.length, 1);
    auto xOf = [&](std::int64_t retrace) {
        return left +
               static_cast<int>(std::clamp<std::int64_t>(retrace, 0, length) * width / length);
    };
    std::vector<BarLabel> labels;
    int aboveEnd = area.x;  // where the row above is free from
    for (std::size_t i = 0; i < overlay.parts.size(); ++i) {
        const show::BarSegment& part = overlay.parts[i];
        const int x0 = xOf(part.first), x1 = xOf(part.end);
        BarLabel label{FitLabel(part.name, x1 - x0 - 2 * margin, scale), x0 + margin, false};
        if (label.label.text.empty() && x1 > x0) {
            // Above the strip, centred over the block where the label before it and the strip's
            // end leave room, else right after that label; cut at the strip's end.
            const FittedLabel whole = FitLabel(part.name, width, scale);
            const int x = std::max(
                aboveEnd, std::min((x0 + x1 - whole.width) / 2, left + width - whole.width));
            const int limit = std::max(x1, left + width) - x;
            label = {FitLabel(part.name, std::min(limit, whole.width), scale), x, true};
            aboveEnd = x + label.label.width + 2 * kGlyphWidth * scale;
        }
        labels.push_back(label);
    }
    return labels;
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
    const int left = StripLeft(area, l.scale), width = StripWidth(area, l.scale);
    const int right = left + width;

    for (std::size_t i = 0; i < l.keys.size(); ++i)
        canvas.Text(left, l.help + static_cast<int>(i) * l.line, l.scale, l.keys[i], kLabel, right);

    const std::int64_t length = std::max<std::int64_t>(overlay.length, 1);
    auto xOf = [&](std::int64_t retrace) {
        return left +
               static_cast<int>(std::clamp<std::int64_t>(retrace, 0, length) * width / length);
    };
    const int markerX = xOf(overlay.position);
    const std::vector<BarLabel> labels = BarLabels(overlay, area);
    for (std::size_t i = 0; i < overlay.parts.size(); ++i) {
        const show::BarSegment& part = overlay.parts[i];
        const int x0 = xOf(part.first), x1 = xOf(part.end);
        if (x1 <= x0) continue;
        const int played = std::clamp(markerX, x0, x1);
        if (part.name == "closing" && i + 1 == overlay.parts.size()) {
            // The closing waits for a key: an open end, hatched and without an edge of its own.
            for (int x = x0; x < x1; ++x)
                for (int y = 0; y < l.barHeight; y += l.scale)
                    if ((x - x0 + y) / (2 * l.scale) % 2 == 0)
                        canvas.Fill(x, l.bar + y, 1, l.scale,
                                    x < played ? kPlayed[i % 2] : kPart[i % 2]);
        } else {
            canvas.Fill(x0, l.bar, played - x0, l.barHeight, kPlayed[i % 2]);
            canvas.Fill(played, l.bar, x1 - played, l.barHeight, kPart[i % 2]);
        }
        // Every part's mark: its start, across the strip.
        const BarLabel& label = labels[i];
        canvas.Fill(x0, l.bar, l.scale, l.barHeight, kEdge);
        if (label.above)
            canvas.Label(label.x, l.bar - l.line, l.scale, label.label, kDim);
        else
            canvas.Label(label.x, l.bar + 2 * l.scale, l.scale, label.label, kLabel);
    }
    canvas.Fill(markerX - l.scale, l.bar - 2 * l.scale, 2 * l.scale, l.barHeight + 4 * l.scale,
                kMarker);

    if (overlay.hover >= 0) {
        // The part (its whole name) and the time under the pointer, in a box above the strip.
        std::string name = "closing";
        for (const show::BarSegment& part : overlay.parts)
            if (overlay.hover >= part.first && overlay.hover < part.end) name = part.name;
        const std::string text = name + " " + ShowTimeText(overlay.hover);
        const int cell = kGlyphWidth * l.scale;
        const int boxWidth = static_cast<int>(text.size()) * cell + 2 * l.pad;
        const int boxX = std::clamp(xOf(overlay.hover) - boxWidth / 2, area.x,
                                    std::max(area.x, area.x + area.width - boxWidth));
        // Over the row of labels above the strip, when there is one, not on it.
        const int boxY = l.bar - (l.above ? 2 : 1) * l.line - 2 * l.scale - l.pad / 2;
        canvas.Fill(boxX, boxY, boxWidth, l.line + l.pad / 2, kEdge);
        canvas.Text(boxX + l.pad, boxY + l.pad / 4, l.scale, text, kLabel, boxX + boxWidth);
    }

    // The running part's name first, then its time.
    std::string running;
    for (const show::BarSegment& part : overlay.parts)
        if (overlay.position >= part.first) running = ShortName(part.name);
    std::string where = (running.empty() ? "" : running + "  ") + ShowTimeText(overlay.position) +
                        "  r" + std::to_string(overlay.position);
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
