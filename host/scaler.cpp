// The display scaled to any output: per-axis tables of source pixel and blend weight, one
// horizontal pass per source row, and output rows copied or blended from those.
#include "host/scaler.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace host {

std::string_view ScaleModeName(ScaleMode mode) {
    for (const ScalerEntry& s : kScalers)
        if (s.mode == mode) return s.name;
    return kScalers[0].name;
}

std::optional<ScaleMode> ParseScaleMode(std::string_view name) {
    for (const ScalerEntry& s : kScalers)
        if (s.name == name) return s.mode;
    return std::nullopt;
}

ScaleMode NextScaleMode(ScaleMode mode) {
    const std::size_t count = std::size(kScalers);
    for (std::size_t i = 0; i < count; ++i)
        if (kScalers[i].mode == mode) return kScalers[(i + 1) % count].mode;
    return kScalers[0].mode;
}

PictureArea Area43(int width, int height, bool evenScanLines) {
    // 640 x 400 shown at 4:3: scan lines are 1.2 times as tall as a dot is wide.
    int h = std::min(height, width * 3 / 4);
    const int linesEach = h / kDisplayHeight;
    if (evenScanLines && linesEach >= 1 && linesEach * kDisplayHeight * 8 >= h * 7)
        h = linesEach * kDisplayHeight;
    const int w = std::min(width, (h * 8 + 3) / 6);  // h * 4 / 3, rounded
    return {(width - w) / 2, (height - h) / 2, w, h};
}

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

// One axis of the source: `count` pixels, each `units` long (dots across, scan lines down) of
// the axis's `total`; the last one is cut short where `units` does not divide `total`.
struct Axis {
    int total, units, count;
};

using Kind = DisplayContent;

struct Source {
    Kind kind;
    Axis across, down;
};

Source SourceOf(const DisplaySnapshot& snapshot) {
    const Kind kind = ShownContent(snapshot);
    if (kind == Kind::Graphics) {
        return {Kind::Graphics,
                {kDisplayWidth, 2, machine::kScreenWidth},
                {kDisplayHeight, machine::ScanLinesPerRow(snapshot.crtcMaxScanLine),
                 ShownPixelRows(snapshot)}};
    }
    if (kind == Kind::Text)
        return {Kind::Text, {kDisplayWidth, 1, kDisplayWidth}, {kDisplayHeight, 1, kDisplayHeight}};
    return {Kind::Black,
            {kDisplayWidth, 2, machine::kScreenWidth},
            {kDisplayHeight, 2, machine::kScreenHeight}};
}

// The whole-multiple placement: k device pixels a source pixel across, and `down` device rows
// every `perDown` units of the axis down (the mode's own rows: mode 13h's two scan lines a
// pixel row whatever register 9 says, a text dot row), so that the picture keeps its size when
// the scan-line register changes.
struct Multiple {
    int across, down, perDown;
    PictureArea area;
};

std::optional<Multiple> LargestMultiple(const Source& source, int width, int height) {
    const int base = source.kind == Kind::Text ? source.down.units : 2;
    // A source pixel's height over its width in the 4:3 picture: a scan line is 1.2 dots.
    for (int k = width / source.across.count; k >= 1; --k) {
        const int m = (12 * k * base + 5 * source.across.units) / (10 * source.across.units);
        const int w = k * source.across.count;
        const int h = (m * source.down.total + base / 2) / base;
        if (w <= width && h <= height)
            return Multiple{k, m, base, {(width - w) / 2, (height - h) / 2, w, h}};
    }
    return std::nullopt;
}

// A device pixel takes source pixel `index` and, by weight/256, the one after it.
struct Tap {
    std::uint16_t index;
    std::uint16_t weight;
};

// Sharp: each device pixel takes the source pixels it covers in proportion to their shares of
// it. At one device pixel per source pixel or more it covers at most one edge; below that the
// axis is bilinear at the device pixel's centre.
void SharpAxis(const Axis& axis, int n, std::vector<Tap>& taps) {
    taps.resize(n);
    const std::int64_t total = axis.total,
                       pixel = std::int64_t{axis.units} * n;  // in units times n
    if (pixel >= total) {
        for (int d = 0; d < n; ++d) {
            const std::int64_t start = d * total, end = start + total;
            const std::int64_t j = std::min<std::int64_t>(start / pixel, axis.count - 1);
            const std::int64_t edge = (j + 1) * pixel;
            std::int64_t weight = 0;
            if (end > edge && j + 1 < axis.count) weight = ((end - edge) * 256 + total / 2) / total;
            taps[d] = {static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(weight)};
        }
    } else {
        for (int d = 0; d < n; ++d) {
            // The centre in 1/256 source pixels, less half a pixel: between two pixel centres.
            std::int64_t at = (2 * d + 1) * total * 256 / (2 * pixel) - 128;
            at = std::max<std::int64_t>(at, 0);
            std::int64_t j = at >> 8, weight = at & 255;
            if (j >= axis.count - 1) j = axis.count - 1, weight = 0;
            taps[d] = {static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(weight)};
        }
    }
}

// `each` device pixels every `per` units: each device pixel takes the source pixel under its
// centre, so that a source pixel is a whole block wherever `each` device pixels are a whole
// number of its units, and blocks one apart in height otherwise.
void MultipleAxis(const Axis& axis, int n, int each, int per, std::vector<Tap>& taps) {
    taps.resize(n);
    const std::int64_t span = 2 * std::int64_t{each} * axis.units;
    for (int d = 0; d < n; ++d) {
        const std::int64_t index = (2 * std::int64_t{d} + 1) * per / span;
        taps[d] = {static_cast<std::uint16_t>(std::min<std::int64_t>(index, axis.count - 1)), 0};
    }
}

void NearestAxis(const Axis& axis, int n, std::vector<Tap>& taps) {
    taps.resize(n);
    for (int d = 0; d < n; ++d) {
        const std::int64_t unit = (2 * d + 1) * std::int64_t{axis.total} / (2 * std::int64_t{n});
        taps[d] = {
            static_cast<std::uint16_t>(std::min<std::int64_t>(unit / axis.units, axis.count - 1)),
            0};
    }
}

struct Layout {
    PictureArea area;
    std::optional<Multiple> multiple;  // pixel-perfect where it fits
};

Layout LayoutOf(const Source& source, ScaleMode mode, int width, int height) {
    if (mode == ScaleMode::PixelPerfect)
        if (auto multiple = LargestMultiple(source, width, height))
            return {multiple->area, multiple};
    return {Area43(width, height, mode == ScaleMode::Nearest), std::nullopt};
}

// a and b mixed by weight/256 of b (0 to 256), two channels a multiply: red and blue share one
// 32-bit product without reaching each other, green has its own.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t rb = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
    const std::uint32_t g = (((a & 0xFF00u) * keep + (b & 0xFF00u) * weight) >> 8) & 0xFF00u;
    return kBlack | rb | g;
}

// Row `out` = a and b mixed by weight/256 of b, byte by byte: each 8-bit channel times its
// 9-bit weight fits 16 bits, which vectorises with plain SSE2.
void MixRow(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight,
            std::uint32_t* out, int n) {
    const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
    const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
    auto* po = reinterpret_cast<std::uint8_t*>(out);
    const std::uint16_t wb = static_cast<std::uint16_t>(weight),
                        wa = static_cast<std::uint16_t>(256 - weight);
    int i = 0;
    const int bytes = 4 * n;
#if defined(__wasm_simd128__)
    // The same sums sixteen bytes at a time, in 16-bit lanes (the compiler does not find it).
    const v128_t va = wasm_i16x8_splat(static_cast<std::int16_t>(wa)),
                 vb = wasm_i16x8_splat(static_cast<std::int16_t>(wb));
    for (; i + 16 <= bytes; i += 16) {
        const v128_t x = wasm_v128_load(pa + i), y = wasm_v128_load(pb + i);
        const v128_t low =
            wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(x), va),
                                          wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(y), vb)),
                           8);
        const v128_t high =
            wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(x), va),
                                          wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(y), vb)),
                           8);
        wasm_v128_store(po + i, wasm_u8x16_narrow_i16x8(low, high));
    }
#endif
    for (; i < bytes; ++i)
        po[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(pa[i] * wa + pb[i] * wb) >> 8);
}

// One source row scaled across; `colour(i)` is source pixel i's colour.
template <class Colour>
void ScaleAcross(const Tap* __restrict taps, int n, std::uint32_t* __restrict out, Colour colour) {
    for (int x = 0; x < n; ++x) {
        const Tap t = taps[x];
        const std::uint32_t c = colour(t.index);
        out[x] = t.weight ? Mix(c, colour(t.index + 1), t.weight) : c;
    }
}

// An 0xAARRGGBB colour as `order` lays it out.
inline std::uint32_t InOrder(std::uint32_t argb, PixelOrder order) {
    if (order == PixelOrder::Argb) return argb;
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// A stretch of device pixels that all take one source pixel.
struct Run {
    std::uint16_t index, count;
};

// The same where every device pixel takes a single source pixel: each source pixel's colour
// looked up once and stored `count` times.
template <class Colour>
void ScaleAcross(const Run* __restrict runs, int n, std::uint32_t* __restrict out, Colour colour) {
    for (int r = 0; r < n; ++r) {
        const std::uint32_t c = colour(runs[r].index);
        for (int k = runs[r].count; k > 0; --k) *out++ = c;
    }
}

// The same where every run is `Count` long (a whole multiple across): a loop the compiler
// unrolls.
template <int Count, class Colour>
void ScaleAcrossEvenly(const Run* __restrict runs, int n, std::uint32_t* __restrict out,
                       Colour colour) {
    for (int r = 0; r < n; ++r) {
        const std::uint32_t c = colour(runs[r].index);
        for (int k = 0; k < Count; ++k) out[Count * r + k] = c;
    }
}

// The tables for one output size and source shape, and the rows of the current frame.
struct Scaler {
    ScaleMode mode{};
    int width = -1, height = -1, acrossUnits = 0, downUnits = 0;
    PictureArea area{};
    std::vector<Tap> across, down;
    std::vector<Run>
        runs;           // `across` as runs where it blends nowhere and runs are long, else empty
    int runLength = 0;  // the length of every run where they are all one length, else 0
    std::vector<std::uint32_t> rows[2];  // horizontally scaled source rows
    int rowIndex[2] = {-1, -1};
    std::uint32_t palette[256];
    std::uint32_t colours[kDisplayWidth];
    std::vector<std::uint32_t> text;  // the text screen's dots

    void Prepare(const Source& source, ScaleMode m, int w, int h) {
        if (m == mode && w == width && h == height && source.across.units == acrossUnits &&
            source.down.units == downUnits)
            return;
        mode = m;
        width = w;
        height = h;
        acrossUnits = source.across.units;
        downUnits = source.down.units;
        const Layout layout = LayoutOf(source, m, w, h);
        area = layout.area;
        if (layout.multiple) {
            MultipleAxis(source.across, area.width, layout.multiple->across, source.across.units,
                         across);
            MultipleAxis(source.down, area.height, layout.multiple->down, layout.multiple->perDown,
                         down);
        } else if (m == ScaleMode::Nearest) {
            NearestAxis(source.across, area.width, across);
            NearestAxis(source.down, area.height, down);
        } else {
            SharpAxis(source.across, area.width, across);
            SharpAxis(source.down, area.height, down);
        }
        for (auto& row : rows) row.resize(area.width);
        runs.clear();
        bool flat = true;
        for (const Tap& t : across) flat = flat && t.weight == 0;
        for (std::size_t x = 0; flat && x < across.size(); ++x) {
            if (!runs.empty() && runs.back().index == across[x].index)
                ++runs.back().count;
            else
                runs.push_back({across[x].index, 1});
        }
        if (runs.size() * 2 > across.size())
            runs.clear();  // mostly one device pixel a pixel: taps are quicker
        runLength = runs.empty() ? 0 : runs[0].count;
        for (const Run& r : runs)
            if (r.count != runLength) runLength = 0;
    }

    template <class Colour>
    void Across(std::uint32_t* out, Colour colour) const {
        const int n = static_cast<int>(runs.size());
#if defined(__wasm__)
        // Runs all of one length, in WebAssembly only: there it draws in half the time, while
        // with these beside it g++ made the blending path below a tenth slower on x86.
        if (runLength == 2) return ScaleAcrossEvenly<2>(runs.data(), n, out, colour);
        if (runLength == 3) return ScaleAcrossEvenly<3>(runs.data(), n, out, colour);
        if (runLength == 4) return ScaleAcrossEvenly<4>(runs.data(), n, out, colour);
#endif
        if (!runs.empty())
            ScaleAcross(runs.data(), n, out, colour);
        else
            ScaleAcross(across.data(), area.width, out, colour);
    }

    // Source row `j` scaled across, computed once a frame; `other` is the slot not to reuse.
    const std::uint32_t* Row(const DisplaySnapshot& snapshot, Kind kind, int j, int other) {
        for (int s = 0; s < 2; ++s)
            if (rowIndex[s] == j) return rows[s].data();
        int slot = rowIndex[0] < rowIndex[1] ? 0 : 1;
        if (slot == other) slot = 1 - slot;
        std::uint32_t* out = rows[slot].data();
        if (kind == Kind::Graphics) {
            const std::uint32_t* pal = palette;
            const std::uint32_t start = static_cast<std::uint32_t>(j) * machine::kScreenWidth;
            if (start + machine::kScreenWidth <= sizeof snapshot.video) {
                const std::uint8_t* pixels = snapshot.video + start;
                Across(out, [pal, pixels](int i) { return pal[pixels[i]]; });
            } else {
                // Rows past the end of the 64 KiB wrap to its start, as the CRTC's address counter
                // does.
                for (int x = 0; x < machine::kScreenWidth; ++x)
                    colours[x] = pal[snapshot.video[(start + x) & 0xFFFF]];
                const std::uint32_t* row = colours;
                Across(out, [row](int i) { return row[i]; });
            }
        } else {
            const std::uint32_t* row = text.data() + static_cast<std::size_t>(j) * kDisplayWidth;
            Across(out, [row](int i) { return row[i]; });
        }
        rowIndex[slot] = j;
        return out;
    }

    int SlotOf(int j) const {
        return rowIndex[0] == j ? 0 : 1;
    }

    // The colours are put in the output's order before scaling: a blend mixes each byte with
    // the same byte of the other colour, and black is the same word in both orders.
    void Draw(const DisplaySnapshot& snapshot, const Source& source, std::uint32_t* out, int stride,
              PixelOrder order) {
        rowIndex[0] = rowIndex[1] = -1;
        if (source.kind == Kind::Graphics) {
            for (int i = 0; i < 256; ++i) palette[i] = InOrder(DacColour(snapshot, i), order);
        } else {
            text.resize(kDisplayPixels);
            Render(snapshot, std::span<std::uint32_t, kDisplayPixels>(text.data(), kDisplayPixels));
            if (order != PixelOrder::Argb)
                for (std::uint32_t& c : text) c = InOrder(c, order);
        }
        const std::size_t right = static_cast<std::size_t>(width - area.x - area.width);
        for (int y = 0; y < height; ++y) {
            std::uint32_t* line = out + static_cast<std::size_t>(y) * stride;
            const int row = y - area.y;
            if (row < 0 || row >= area.height) {
                std::fill_n(line, width, kBlack);
                continue;
            }
            std::fill_n(line, area.x, kBlack);
            std::fill_n(line + area.x + area.width, right, kBlack);
            std::uint32_t* dst = line + area.x;
            const Tap t = down[row];
            const std::uint32_t* a = Row(snapshot, source.kind, t.index, -1);
            if (t.weight == 0) {
                std::memcpy(dst, a, static_cast<std::size_t>(area.width) * sizeof *dst);
            } else {
                const std::uint32_t* b = Row(snapshot, source.kind, t.index + 1, SlotOf(t.index));
                MixRow(a, b, t.weight, dst, area.width);
            }
        }
    }
};

}  // namespace

PictureArea PlacePicture(const DisplaySnapshot& snapshot, ScaleMode mode, int width, int height) {
    return LayoutOf(SourceOf(snapshot), mode, width, height).area;
}

void ScaleDisplay(const DisplaySnapshot& snapshot, ScaleMode mode, std::uint32_t* out, int width,
                  int height, int stride, PixelOrder order) {
    if (width <= 0 || height <= 0) return;
    const Source source = SourceOf(snapshot);
    if (source.kind == Kind::Black) {
        for (int y = 0; y < height; ++y)
            std::fill_n(out + static_cast<std::size_t>(y) * stride, width, kBlack);
        return;
    }
#if defined(__wasm__) && !defined(__wasm_atomics__)
    static Scaler scaler;  // WebAssembly without threads: one thread, and no thread storage
#else
    thread_local Scaler scaler;
#endif
    scaler.Prepare(source, mode, width, height);
    scaler.Draw(snapshot, source, out, stride, order);
}

}  // namespace host
