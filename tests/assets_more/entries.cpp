// Entry lookup among the generators and the strict PCX reading for the checks.
#include "entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace assets_more {
namespace {

// A linear search in which the first generator with the name wins. The pointer leads into the list
// itself, so it is good only while that list lives.
const assets::Generator* Find(std::string_view name) {
    for (const auto& g : assets::Generators())
        if (g.entryName == name) return &g;
    return nullptr;
}

}  // namespace

const assets::Bytes& Entry(std::string_view name) {
    // The transparent comparator lets find take the string_view without building a string. Map
    // nodes do not move, so references handed out earlier stay valid as entries are added.
    static std::map<std::string, assets::Bytes, std::less<>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    const assets::Generator* g = Find(name);
    if (!g) {
        // This failure does not stop the caller, which goes on with no bytes. The miss is not
        // cached, so a further lookup reports it again.
        ADD_FAILURE() << "no generator registers " << name;
        static const assets::Bytes empty;
        return empty;
    }
    return cache.emplace(std::string(name), g->generate()).first->second;
}

assets::Bytes Regenerate(std::string_view name) {
    // Goes past the cache of Entry, so that comparing the two sets separate runs against each
    // other.
    const assets::Generator* g = Find(name);
    return g ? g->generate() : assets::Bytes{};
}

Picture ReadPicture(const assets::Bytes& bytes) {
    Picture p;
    // With fewer than 897 bytes the header reads and the subtraction for dataEnd would leave the
    // buffer; the caller gets a Picture of width 0.
    if (bytes.size() < 128 + 769) return p;
    auto word = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    p.manufacturer = bytes[0];
    p.version = bytes[1];
    p.encoding = bytes[2];
    p.bitsPerPixel = bytes[3];
    // The corners are inclusive: 0 and 319 give 320.
    p.width = word(8) - word(4) + 1;
    p.height = word(10) - word(6) + 1;
    p.planes = bytes[65];
    p.bytesPerLine = word(66);

    // Scan lines top to bottom; C0h-FFh is a run of (low 6 bits) copies of the next byte.
    p.pixels.assign(static_cast<std::size_t>(p.width) * p.height, 0);
    const std::size_t dataEnd = bytes.size() - 769;
    std::size_t at = 128;
    for (int y = 0; y < p.height; ++y) {
        int x = 0;
        while (x < p.width) {
            if (at >= dataEnd) {
                p.dataEndsEarly = true;
                return p;
            }
            int count = 1, value = bytes[at++];
            if (value >= 0xC0) {
                count = value & 0x3F;
                // Such a run still consumes its value byte but writes no pixel, so x stands still.
                if (count == 0) p.zeroRun = true;
                if (at >= dataEnd) {
                    p.dataEndsEarly = true;
                    return p;
                }
                value = bytes[at++];
            }
            // The surplus is dropped: a run of 5 at x = 318 of 320 writes two pixels, and the next
            // line starts with the next code.
            if (x + count > p.width) p.runCrossesLine = true;
            for (int k = 0; k < count && x < p.width; ++k) p.pixels[static_cast<std::size_t>(y) * p.width + x++] = static_cast<std::uint8_t>(value);
        }
    }
    p.bytesBeforeTrailer = dataEnd - at;
    p.paletteMarker = bytes[dataEnd];
    for (int i = 0; i < 768; ++i) p.trailer[i] = bytes[dataEnd + 1 + i];
    for (int i = 0; i < 256; ++i) p.palette[i] = {p.trailer[3 * i] >> 2, p.trailer[3 * i + 1] >> 2, p.trailer[3 * i + 2] >> 2};
    return p;
}

std::array<int, 256> ShadeMap(const DacPalette& palette, bool brighter) {
    std::array<int, 256> map{};
    const int step = brighter ? 8 : -8;
    for (int c = 0; c < 256; ++c) {
        const int r = std::clamp(palette[c].r + step, 0, 63);
        const int g = std::clamp(palette[c].g + step, 0, 63);
        const int b = std::clamp(palette[c].b + step, 0, 63);
        // Above any distance that can win: for 6-bit levels, colour c itself lies at most 3 * 8 *
        // 8 = 192 from its moved self.
        int best = 1000;
        for (int i = 0; i < 256; ++i) {
            const int d = (g - palette[i].g) * (g - palette[i].g) + (r - palette[i].r) * (r - palette[i].r) +
                          (b - palette[i].b) * (b - palette[i].b);
            if (d < best) {
                best = d;
                map[c] = i;
            }
        }
    }
    return map;
}

}  // namespace assets_more
