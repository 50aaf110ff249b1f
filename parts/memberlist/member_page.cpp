// The member page: font, colour maps, engraving, the pattern tile and its dissolve.
#include "parts/memberlist/member_page.h"

#include "machine/machine.h"
#include "partlib/io.h"
#include "partlib/partlib.h"

namespace memberlist {

// Brightens and darkens pixels of a patterned frame through colour maps so that text looks cut
// into it, and draws the pattern tile at once or by random picks. LoadBitmapFont and
// BuildShadeTable have to run before the first EngraveText, the latter once the palette is set,
// since the maps hold indices into the palette it reads. DrawMemberPage lays out a page by calls
// to EngraveText, which takes its glyph rows from GlyphOf. DissolvePatternTile works on video
// memory, not on PageFrame.
std::uint8_t BitmapFont[kLoadedGlyphs * 8];
ShadeMaps ShadeTable;
std::uint8_t ShadePalette[768];
std::uint8_t* PageFrame;
std::uint8_t* PatternTile;
std::uint32_t RandSeed;

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kLongRun = 32000;  // picks after which a run that hit a filled pixel stops
}  // namespace

void LoadBitmapFont() {
    std::int32_t offset = 0;
    std::int32_t size = 0;
    partlib::FindEntry(partlib::kContainerName, "Normal.fnt", offset, size);
    // Not found, the offset is -1: the seek fails and stops the part. An entry shorter than the
    // glyphs is a short read too: the bytes behind it belong to another entry.
    const int file = partlib::io::OpenOrStop(partlib::kContainerName, "LoadBitmapFont");
    partlib::io::SeekOrStop(file, offset, "LoadBitmapFont");
    if (size < static_cast<std::int32_t>(sizeof BitmapFont)) {
        partlib::io::CloseAndStop(file, partlib::kErrorDiskRead,
                                  "LoadBitmapFont: the font entry is shorter than its glyphs");
    }
    partlib::io::ReadExactOrStop(file, BitmapFont, sizeof BitmapFont, "LoadBitmapFont");
    machine::FileClose(file);
}

const std::uint8_t* GlyphOf(char ch) {
    int code = static_cast<unsigned char>(ch);
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    // By now 'a' (61h) has become 41h, so its index is 32 and its rows start at byte 256; '{'
    // (7Bh) is not folded and gets no glyph.
    if (code < kFirstGlyph || code >= kFirstGlyph + kLoadedGlyphs) return nullptr;
    return BitmapFont + 8 * (code - kFirstGlyph);
}

std::uint8_t NearestColour(std::uint8_t c, bool brighter) {
    const int shift = brighter ? 8 : -8;
    int shifted[3];
    for (int k = 0; k < 3; ++k) {
        const int value = ShadePalette[c * 3 + k] + shift;
        // 60 + 8 is held to 63 and 3 - 8 to 0, so the darker map leads from black back to black.
        shifted[k] = value < 0 ? 0 : value > 63 ? 63 : value;
    }
    // Entry C itself lies within 3 * 8 * 8 = 192 of the shifted colour, so some entry wins.
    int best = 1000;
    std::uint8_t result = c;
    for (int i = 0; i < 256; ++i) {
        const int dr = shifted[0] - ShadePalette[i * 3 + 0];
        const int dg = shifted[1] - ShadePalette[i * 3 + 1];
        const int db = shifted[2] - ShadePalette[i * 3 + 2];
        const int d = dg * dg + dr * dr + db * db;
        if (d < best) {
            best = d;
            result = static_cast<std::uint8_t>(i);
        }
    }
    return result;
}

void BuildShadeTable() {
    partlib::GetPalette(0, 256, ShadePalette);
    for (int c = 0; c < 256; ++c) {
        ShadeTable.Darker[c] = NearestColour(static_cast<std::uint8_t>(c), false);
        ShadeTable.Brighter[c] = NearestColour(static_cast<std::uint8_t>(c), true);
    }
}

void EngraveText(std::string_view text, std::int16_t x, std::int16_t y, int passes) {
    const int length = static_cast<int>(text.size());
    int left = x;
    if (x == kCentred) {
        left = 154 - 4 * length;
    } else if (x > 2000) {
        // Six characters at 2300 give left = 252: the first cell starts at column 259 and the last
        // ends at 306.
        left = x - 2000 - 8 * length;
    }
    // Passes over one cell touch no other cell, so each pixel can take all its passes at once.
    for (int i = 0; i < length; ++i) {
        const std::uint8_t* glyph = GlyphOf(text[i]);
        // The index still advances, so a blank keeps its eight columns.
        if (glyph == nullptr) continue;
        const int cellLeft = left + 7 + 8 * i;
        for (int r = 0; r < 8; ++r) {
            const int row = y + r;
            if (row < 0 || row >= kHeight) continue;
            const unsigned ink = glyph[r];
            // Shadow: ink one pixel to the left (bit b + 1) or one row up, inside the cell.
            const unsigned above = r > 0 ? glyph[r - 1] : 0u;
            // Ink 38h under an empty row gives 1Ch without 38h, which is 04h: the one pixel right
            // of the stroke. The shift drops bit 0, so no shadow enters the next cell.
            const unsigned shadow = ((ink >> 1) | above) & ~ink;
            for (int b = 7; b >= 0; --b) {
                const int column = cellLeft + 7 - b;
                if (column < 0 || column >= kWidth) continue;
                const std::uint8_t* map = nullptr;
                if ((ink >> b) & 1u) {
                    map = ShadeTable.Brighter;
                } else if ((shadow >> b) & 1u) {
                    map = ShadeTable.Darker;
                } else {
                    continue;
                }
                std::uint8_t& pixel = PageFrame[row * kWidth + column];
                // Each pass looks up the result of the pass before, so the colour moves through
                // the map entry by entry and stays put at one that maps to itself.
                for (int pass = 0; pass < passes; ++pass) pixel = map[pixel];
            }
        }
    }
}

// Engraving alters the pixels already in PageFrame, so the band needs fresh tiles before another
// page, or the old text would show under the new.
void DrawMemberPage(int m) {
    static constexpr std::string_view kCaptions[] = {
        "AGE:", "JOB:", "GROUPWORX:", "HOBBYS:", "MORE:"};
    EngraveText(kTitleGroup, kCentred, 80, 9);
    EngraveText(kTitleEvent, kCentred, 90, 9);
    EngraveText("--------------------------", kCentred, 100, 5);
    for (int i = 0; i < 5; ++i) {
        EngraveText(kCaptions[i], 10, static_cast<std::int16_t>(120 + 10 * i), 9);
    }
    // Six fields meet five captions: the last one, on row 170, continues the field beside "MORE:".
    for (int f = 0; f < kFields; ++f) {
        EngraveText(MemberList[m].fields[f], kRightAligned, static_cast<std::int16_t>(120 + 10 * f),
                    5);
    }
}

void DrawPatternTile(int x, int y, std::uint8_t* target) {
    for (int v = 0; v < kTile; ++v) {
        if (y + v < 0 || y + v >= kHeight) continue;
        for (int u = 0; u < kTile; ++u) {
            if (x + u < 0 || x + u >= kWidth) continue;
            target[(y + v) * kWidth + x + u] = PatternTile[v * kTile + u];
        }
    }
}

void Randomize() {
    // The run-time's Randomize keeps the DOS time's registers as the seed, CX above DX: hours in
    // bits 24..31, minutes 16..23, seconds 8..15, hundredths 0..7.
    const machine::DosTime t = machine::GetTime();
    RandSeed = std::uint32_t{t.hours} << 24 | std::uint32_t{t.minutes} << 16 |
               std::uint32_t{t.seconds} << 8 | t.hundredths;
}

std::uint16_t Random(std::uint16_t range) {
    RandSeed = RandSeed * 134775813u + 1u;
    // The product needs 64 bits: a seed of 80000000h with range 64 gives 2000000000h, whose upper
    // half is 32.
    return static_cast<std::uint16_t>((std::uint64_t{RandSeed} * range) >> 32);
}

// A pixel of 0 counts as not yet filled, so the area has to be black beforehand. Picks off the
// screen neither fill a pixel nor count as a hit.
void DissolvePatternTile(int x, int y) {
    std::uint8_t* screen = machine::VideoMemory();
    for (int emptyRuns = 0; emptyRuns < kLongRun; ++emptyRuns) {
        int count = 0;
        bool hit = false;
        do {
            const int u = Random(kTile);
            const int v = Random(kTile);
            const int column = x + u;
            const int row = y + v;
            if (column >= 0 && column < kWidth && row >= 0 && row < kHeight) {
                std::uint8_t& pixel = screen[row * kWidth + column];
                if (pixel != 0) {
                    hit = true;
                } else {
                    pixel = PatternTile[v * kTile + u];
                }
            }
            ++count;
        } while (hit && count <= kLongRun);
        if (count > kLongRun) break;
    }
    // For a tile wholly on the screen, 32,001 picks among 4,096 pixels miss a given one with a
    // chance of about e^-7.8, so one or two are likely still empty; this copy fills them.
    DrawPatternTile(x, y, screen);
}

}  // namespace memberlist
