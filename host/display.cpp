// The display's picture of the machine's video state, and when two states show the same one.
#include "host/display.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/text_font.h"

namespace host {

// Turns the machine's video state into a 640 x 400 picture and tells whether two states would give
// the same one. TakeSnapshot copies the state first, and the later steps read that copy alone.
// ShownContent then chooses between graphics, text and black, and both Render and SamePicture
// branch on its answer. The comparison has to follow the drawing code: whatever a renderer reads
// must be compared, or a changed picture would count as the same.
void TakeSnapshot(const machine::SharedState& state, DisplaySnapshot* snapshot) {
    std::memcpy(snapshot->video, state.pc.video, sizeof snapshot->video);
    std::memcpy(snapshot->dac, state.pc.dac.reg, sizeof snapshot->dac);
    snapshot->videoMode = state.pc.videoMode;
    snapshot->displayEnabled = state.pc.displayEnabled != 0;
    snapshot->crtcMaxScanLine = state.pc.crtcMaxScanLine;
    std::memcpy(snapshot->textCells, state.pc.text.cells, sizeof snapshot->textCells);
    snapshot->cursorRow = state.pc.text.cursorRow;
    snapshot->cursorColumn = state.pc.text.cursorColumn;
}

// The index is masked to 0..255, so 256 reads register 0. A register holding (63, 0, 32) gives
// 0xFFFF0082, since 63 widens to 255 and 32 to 130.
std::uint32_t DacColour(const DisplaySnapshot& snapshot, int index) {
    const std::uint8_t* rgb = snapshot.dac[index & 0xFF];
    return 0xFF000000u | (std::uint32_t{DacTo8(rgb[0])} << 16) |
           (std::uint32_t{DacTo8(rgb[1])} << 8) | DacTo8(rgb[2]);
}

DisplayContent ShownContent(const DisplaySnapshot& snapshot) {
    // Tested before the mode, so a display that is off is black even in a mode that could be
    // drawn.
    if (!snapshot.displayEnabled) return DisplayContent::Black;
    if (snapshot.videoMode == machine::kModeGraphics) return DisplayContent::Graphics;
    if (snapshot.videoMode == machine::kModeText) return DisplayContent::Text;
    return DisplayContent::Black;
}

int ShownPixelRows(const DisplaySnapshot& snapshot) {
    const int lines = machine::ScanLinesPerRow(snapshot.crtcMaxScanLine);
    return (kDisplayHeight + lines - 1) / lines;
}

namespace {

bool CursorShown(const DisplaySnapshot& s) {
    return s.cursorRow < machine::kTextRows && s.cursorColumn < machine::kTextColumns;
}

bool SameGraphics(const DisplaySnapshot& a, const DisplaySnapshot& b) {
    // Compares the derived row height, so two register values that give the same height count as
    // equal.
    if (machine::ScanLinesPerRow(a.crtcMaxScanLine) != machine::ScanLinesPerRow(b.crtcMaxScanLine))
        return false;
    // At 1 line per row the 400 rows would need 128000 bytes, more than the array holds, and the
    // wrapped rows only repeat bytes already compared. At 2 lines per row 64000 bytes count, and a
    // change beyond them is not seen.
    const std::size_t bytes = std::min(
        sizeof a.video, static_cast<std::size_t>(ShownPixelRows(a)) * machine::kScreenWidth);
    return std::memcmp(a.dac, b.dac, sizeof a.dac) == 0 &&
           std::memcmp(a.video, b.video, bytes) == 0;
}

bool SameText(const DisplaySnapshot& a, const DisplaySnapshot& b) {
    // A cursor off the grid is not drawn, so two hidden cursors match wherever they are.
    if (CursorShown(a) != CursorShown(b)) return false;
    if (CursorShown(a) && (a.cursorRow != b.cursorRow || a.cursorColumn != b.cursorColumn))
        return false;
    for (const std::uint8_t reg : machine::kTextColourRegister)
        if (std::memcmp(a.dac[reg], b.dac[reg], sizeof a.dac[reg]) != 0) return false;
    // Bit 15, the attribute's blink bit, is not shown.
    for (std::size_t i = 0; i < std::size(a.textCells); ++i)
        if ((a.textCells[i] ^ b.textCells[i]) & 0x7FFF) return false;
    return true;
}

}  // namespace

bool SamePicture(const DisplaySnapshot& a, const DisplaySnapshot& b) {
    const DisplayContent content = ShownContent(a);
    if (content != ShownContent(b)) return false;
    switch (content) {
        case DisplayContent::Black:
            return true;
        case DisplayContent::Graphics:
            return SameGraphics(a, b);
        case DisplayContent::Text:
            return SameText(a, b);
    }
    return false;
}

namespace {

void RenderMode13(const DisplaySnapshot& snapshot, std::uint32_t* out) {
    std::uint32_t palette[256];
    // Converted once per picture, so that each pixel costs only a table lookup.
    for (int i = 0; i < 256; ++i) palette[i] = DacColour(snapshot, i);
    // Rows past the end of the 64 KiB wrap to its start, as the CRTC's address counter does.
    const int linesPerRow = machine::ScanLinesPerRow(snapshot.crtcMaxScanLine);
    for (int line = 0; line < kDisplayHeight; ++line) {
        const std::uint32_t rowStart =
            static_cast<std::uint32_t>(line / linesPerRow) * machine::kScreenWidth;
        std::uint32_t* dst = out + static_cast<std::size_t>(line) * kDisplayWidth;
        for (int x = 0; x < machine::kScreenWidth; ++x) {
            const std::uint32_t colour = palette[snapshot.video[(rowStart + x) & 0xFFFF]];
            dst[2 * x] = colour;
            dst[2 * x + 1] = colour;
        }
    }
}

void RenderText(const DisplaySnapshot& snapshot, std::uint32_t* out) {
    std::uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = DacColour(snapshot, machine::kTextColourRegister[i]);
    for (int row = 0; row < machine::kTextRows; ++row) {
        for (int column = 0; column < machine::kTextColumns; ++column) {
            // The character is in the low byte and the attribute in the high one: 0x1F41 is glyph
            // 0x41 in colour 15 on colour 1.
            const std::uint16_t cell = snapshot.textCells[row * machine::kTextColumns + column];
            const std::uint8_t* glyph = kTextFont[cell & 0xFF];
            const std::uint8_t attribute = static_cast<std::uint8_t>(cell >> 8);
            const std::uint32_t fg = colours[attribute & 0x0F];
            const std::uint32_t bg = colours[(attribute >> 4) & 0x07];  // bit 7 is blink, not shown
            const bool cursorHere = row == snapshot.cursorRow && column == snapshot.cursorColumn;
            for (int y = 0; y < kGlyphHeight; ++y) {
                // The BIOS's mode 3 cursor covers scan lines 13 and 14 of the cell.
                const std::uint8_t bits = (cursorHere && (y == 13 || y == 14)) ? 0xFF : glyph[y];
                std::uint32_t* dst =
                    out + static_cast<std::size_t>(row * kGlyphHeight + y) * kDisplayWidth +
                    column * kGlyphWidth;
                // The glyph's top bit is its leftmost pixel. A cursor line has all bits set and so
                // comes out solid in the cell's foreground colour.
                for (int x = 0; x < kGlyphWidth; ++x) dst[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
}

}  // namespace

// Each branch writes the whole buffer, so its earlier contents do not matter.
void Render(const DisplaySnapshot& snapshot, std::span<std::uint32_t, kDisplayPixels> argb) {
    switch (ShownContent(snapshot)) {
        case DisplayContent::Graphics:
            RenderMode13(snapshot, argb.data());
            break;
        case DisplayContent::Text:
            RenderText(snapshot, argb.data());
            break;
        case DisplayContent::Black:
            std::fill(argb.begin(), argb.end(), 0xFF000000u);
            break;
    }
}

std::vector<std::uint32_t> RenderDisplay(const machine::SharedState& state) {
    // On the heap because the snapshot contains the whole video memory, a lot for a stack frame.
    auto snapshot = std::make_unique<DisplaySnapshot>();
    TakeSnapshot(state, snapshot.get());
    std::vector<std::uint32_t> image(kDisplayPixels);
    Render(*snapshot, std::span<std::uint32_t, kDisplayPixels>(image.data(), kDisplayPixels));
    return image;
}

}  // namespace host
