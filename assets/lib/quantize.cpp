// Palette choice and colour mapping.
#include "assets/lib/quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

namespace assets {
namespace {

// Distance weights: the eye is most sensitive to green, least to blue.
constexpr double kWr = 3, kWg = 4, kWb = 2;

// One distinct histogram colour. Its weight is the number of canvas pixels that round to it, so a
// common colour pulls an average harder than a rare one.
struct Sample {
    std::array<double, 3> c;  // 6-bit scale
    double weight;
};

// Returns the weighted distance squared. Callers only compare results, so the square root is not
// needed.
double Dist(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    const double dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return kWr * dr * dr + kWg * dg * dg + kWb * db * db;
}

// Packs the three 6-bit components into 18 bits with red highest: (1, 2, 3) gives 4096 + 128 + 3 =
// 4227. Canvas colours that round to the same DAC value share a key, and FromKey undoes the
// packing.
int Key(const Colour& c) {
    const Rgb d = ToDac(c);
    return (d.r << 12) | (d.g << 6) | d.b;
}

std::array<double, 3> FromKey(int k) {
    return {static_cast<double>((k >> 12) & 63), static_cast<double>((k >> 6) & 63),
            static_cast<double>(k & 63)};
}

struct Box {
    std::vector<Sample> s;
    double weight = 0;
    int axis = 0;
    double spread = 0;  // weighted extent along the axis, the split priority
    // Must run again whenever s changes, because the split loop relies on weight, axis and spread
    // matching the samples.
    void Measure() {
        weight = 0;
        std::array<double, 3> lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
        for (const auto& x : s) {
            weight += x.weight;
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], x.c[i]);
                hi[i] = std::max(hi[i], x.c[i]);
            }
        }
        // Square roots, because Dist applies the weights to squared differences. An extent of 10
        // counts as 20 in green but about 17.3 in red.
        const std::array<double, 3> w{std::sqrt(kWr), std::sqrt(kWg), std::sqrt(kWb)};
        axis = 0;
        double best = -1;
        for (int i = 0; i < 3; ++i)
            if ((hi[i] - lo[i]) * w[i] > best) best = (hi[i] - lo[i]) * w[i], axis = i;
        // Balances extent against pixel count: a box of extent 20 with 100 pixels scores 200 and
        // is split before one of extent 30 with 25 pixels, which scores 150.
        spread = best * std::sqrt(weight);
    }
};

}  // namespace

// Rounds to the nearest step, so 0.5 becomes 31.5 and then 32. A value from FromDac comes back
// unchanged.
Rgb ToDac(const Colour& c) {
    auto q = [](double v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 63)); };
    return {q(c.r), q(c.g), q(c.b)};
}

Colour FromDac(const Rgb& c) {
    return {c.r / 63.0, c.g / 63.0, c.b / 63.0};
}

std::vector<std::uint8_t> QuantizeInto(const Canvas& canvas, Palette& palette, int first, int count,
                                       const std::vector<std::uint8_t>& use, std::uint8_t outside) {
    // Checked before the palette is touched: first 240 with count 16 just fits, with count 17 it
    // throws.
    if (count < 1 || first < 0 || first + count > 256) throw std::invalid_argument("palette range");
    const std::size_t n = canvas.px.size();
    auto used = [&](std::size_t i) { return use.empty() || use[i] != 0; };

    // An ordered map, so the colours are visited in key order and ties below are settled the same
    // way on each run.
    std::map<int, double> histogram;
    for (std::size_t i = 0; i < n; ++i)
        if (used(i)) histogram[Key(canvas.px[i])] += 1;

    std::vector<std::array<double, 3>> centres;
    // When the distinct colours fit into count, each becomes a centre as it is and no averaging
    // takes place.
    if (static_cast<int>(histogram.size()) <= count) {
        for (const auto& [k, w] : histogram) centres.push_back(FromKey(k));
    } else {
        // Median cut on the distinct 6-bit colours, weighted by their pixel counts.
        std::vector<Box> boxes(1);
        for (const auto& [k, w] : histogram) boxes[0].s.push_back({FromKey(k), w});
        boxes[0].Measure();
        while (static_cast<int>(boxes.size()) < count) {
            std::size_t pick = 0;
            for (std::size_t i = 1; i < boxes.size(); ++i)
                if (boxes[i].spread > boxes[pick].spread) pick = i;
            // This reference points into boxes, so it must not be used after the push_back below,
            // which may move the elements.
            Box& b = boxes[pick];
            // Distinct colours give a box of two or more a spread above 0. If the largest spread
            // belongs to a single colour, no box can be split.
            if (b.s.size() < 2) break;
            const int axis = b.axis;
            std::stable_sort(b.s.begin(), b.s.end(), [axis](const Sample& x, const Sample& y) {
                return x.c[axis] < y.c[axis];
            });
            double acc = 0;
            // Cuts at the weighted median but leaves at least one sample on each side. Weights 5,
            // 1, 1, 1 have half 4, so the cut stays at 1 and the first colour gets its own box.
            std::size_t cut = 1;
            for (; cut < b.s.size() - 1; ++cut) {
                acc += b.s[cut - 1].weight;
                if (acc >= b.weight / 2) break;
            }
            Box other;
            other.s.assign(b.s.begin() + static_cast<std::ptrdiff_t>(cut), b.s.end());
            b.s.resize(cut);
            b.Measure();
            other.Measure();
            boxes.push_back(std::move(other));
        }
        for (const Box& b : boxes) {
            std::array<double, 3> m{0, 0, 0};
            for (const auto& x : b.s)
                for (int i = 0; i < 3; ++i) m[i] += x.c[i] * x.weight;
            for (int i = 0; i < 3; ++i) m[i] /= b.weight;
            centres.push_back(m);
        }
        // A few rounds of k-means over the distinct colours.
        for (int round = 0; round < 6; ++round) {
            // Slots 0 to 2 sum the weighted components and slot 3 sums the weights.
            std::vector<std::array<double, 4>> acc(centres.size(), {0, 0, 0, 0});
            for (const auto& [k, w] : histogram) {
                const auto c = FromKey(k);
                std::size_t best = 0;
                double bd = std::numeric_limits<double>::max();
                for (std::size_t j = 0; j < centres.size(); ++j) {
                    const double d = Dist(c, centres[j]);
                    if (d < bd) bd = d, best = j;
                }
                for (int i = 0; i < 3; ++i) acc[best][i] += c[i] * w;
                acc[best][3] += w;
            }
            // A centre that attracted no colour keeps its position, which also avoids dividing by
            // zero.
            for (std::size_t j = 0; j < centres.size(); ++j)
                if (acc[j][3] > 0)
                    for (int i = 0; i < 3; ++i) centres[j][i] = acc[j][i] / acc[j][3];
        }
    }
    // Registers hold whole numbers, so centres are rounded before the final mapping, which then
    // measures against the colours really stored.
    for (auto& c : centres)
        for (auto& v : c) v = std::clamp(std::round(v), 0.0, 63.0);
    // Sorting has to come before indices are handed out, because a centre's position here becomes
    // its palette entry.
    std::stable_sort(centres.begin(), centres.end(), [](const auto& a, const auto& b) {
        return kWr * a[0] + kWg * a[1] + kWb * a[2] < kWr * b[0] + kWg * b[1] + kWb * b[2];
    });
    // With fewer centres than count, the last and brightest one fills the rest: two centres and
    // count 4 give c0, c1, c1, c1. Entries outside the range keep their values.
    for (int j = 0; j < count; ++j) {
        const auto& c = centres[std::min<std::size_t>(j, centres.size() - 1)];
        palette[first + j] = {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                              static_cast<std::uint8_t>(c[2])};
    }

    // Finds the nearest entry once per distinct colour, so the pixel loop needs only a lookup. The
    // strict comparison gives equal distances to the lower index.
    std::map<int, std::uint8_t> chosen;
    for (const auto& [k, w] : histogram) {
        const auto c = FromKey(k);
        int best = 0;
        double bd = std::numeric_limits<double>::max();
        for (int j = 0; j < static_cast<int>(centres.size()) && j < count; ++j) {
            const double d = Dist(c, centres[j]);
            if (d < bd) bd = d, best = j;
        }
        chosen[k] = static_cast<std::uint8_t>(first + best);
    }
    std::vector<std::uint8_t> out(n, outside);
    for (std::size_t i = 0; i < n; ++i)
        if (used(i)) out[i] = chosen[Key(canvas.px[i])];
    return out;
}

// Dividing by count - 1 puts the last entry exactly on position 1: count 5 samples 0, 0.25, 0.5,
// 0.75 and 1. A count of 1 takes position 0 instead of dividing by zero.
void RampInto(Palette& palette, int first, int count, const std::vector<ColourStop>& stops) {
    for (int j = 0; j < count; ++j)
        palette[first + j] =
            ToDac(Gradient(stops, count > 1 ? static_cast<double>(j) / (count - 1) : 0));
}

}  // namespace assets
