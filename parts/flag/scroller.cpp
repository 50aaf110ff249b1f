// The scroller's glyphs, its line feed and its blend onto the flag.
#include "parts/flag/scroller.h"

#include <cassert>
#include <cstring>

#include "parts/flag/flag.h"

namespace flag {

std::uint8_t* GlyphSheet;
std::uint8_t* ScrollSheet;
std::uint8_t* ScrollText;
std::size_t ScrollTextSize;
std::uint8_t ScrollFine;
std::uint32_t TextPos;
bool ExitRequested;

namespace {

constexpr int kWidth = 320;
constexpr int kCellsPerRow = 20;
constexpr int kSheetGlyphs = kCellsPerRow * (kGlyphRows / kCell);  // 120: six rows of cells
constexpr std::size_t kBlendBytes = kWindowRows * kWidth;          // 32,000

}  // namespace

void DrawGlyph(std::uint8_t c, std::uint16_t x, std::uint16_t y) {
    assert(x <= kWidth - kCell && y <= 200 - kCell && "DrawGlyph: cell outside ScrollSheet");
    if (c < kFirstGlyphCode) return;
    const int n = c - kFirstGlyphCode;
    std::uint8_t* dest = ScrollSheet + y * kWidth + x;
    if (n >= kSheetGlyphs) {
        for (int j = 0; j < kCell; ++j) std::memset(dest + j * kWidth, 0, kCell);
        return;
    }
    const std::uint8_t* src =
        GlyphSheet + (kCell * (n / kCellsPerRow)) * kWidth + kCell * (n % kCellsPerRow);
    for (int j = 0; j < kCell; ++j) {
        for (int i = 0; i < kCell; ++i) {
            const std::uint8_t p = src[j * kWidth + i];
            dest[j * kWidth + i] = p != 0 ? static_cast<std::uint8_t>(p + kGlyphOffset) : 0;
        }
    }
}

void FeedScrollLine() {
    // 35,200 bytes: rows 110..125 keep the line drawn last until it is drawn over.
    std::memmove(ScrollSheet, ScrollSheet + kCell * kWidth, kNewLineRow * kWidth);
    for (int k = 0; k < kLineLength; ++k) {
        const std::size_t pos = TextPos + k;
        const std::uint8_t c = pos < ScrollTextSize ? ScrollText[pos] : 0;
        DrawGlyph(c, static_cast<std::uint16_t>(kCell * k), kNewLineRow);
    }
    TextPos += kLineLength;
    if (TextPos >= ScrollTextSize) ExitRequested = true;
}

void BlendScroller() {
    const std::uint8_t* text = ScrollSheet + ScrollFine * kWidth;
    std::uint8_t* frame = FlagFrame + kWindowTop * kWidth;
    // Every byte is written back, unchanged where t is 0: a loop of selects, which the compiler
    // turns into vector code, where skipping those bytes would cost a branch per pixel.
    for (std::size_t k = 0; k < kBlendBytes; ++k) {
        const std::uint8_t t = text[k];
        const std::uint8_t d = frame[k];
        const std::uint8_t red = d >= kGreyBase ? static_cast<std::uint8_t>(d - kGreyBase) : d;
        frame[k] = t != 0 ? static_cast<std::uint8_t>(red + t) : d;
    }
}

}  // namespace flag
