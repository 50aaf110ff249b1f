// The text screen: the BIOS teletype (cursor, line ends, scrolling) and console output.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "machine/machine.h"

namespace machine {

namespace {

// Keeps the emulated text screen in step with what the program prints. ConsoleWrite sends its text
// to standard output, then through TextWrite into the shared cells, and last to the trace when
// tracing is on. TextWrite and TextClearToEndOfLine index the cells by the cursor, so they reach
// it through Screen(), which clamps it first.
constexpr std::uint16_t kBlankCell = 0x0720;  // a blank in light grey on black

void ScrollUp(TextScreen& t) {
    // Rows 1 to 24 move onto rows 0 to 23; the two ranges overlap, hence memmove and not memcpy.
    std::memmove(t.cells, t.cells + kTextColumns,
                 sizeof(t.cells[0]) * kTextColumns * (kTextRows - 1));
    for (int c = 0; c < kTextColumns; ++c) t.cells[(kTextRows - 1) * kTextColumns + c] = kBlankCell;
}

// The screen with its cursor brought onto it: the cursor is shared with the running part, which
// may have written anything there.
TextScreen& Screen() {
    TextScreen& t = State().pc.text;
    if (t.cursorRow >= kTextRows) t.cursorRow = kTextRows - 1;
    if (t.cursorColumn >= kTextColumns) t.cursorColumn = kTextColumns - 1;
    return t;
}

void LineFeed(TextScreen& t) {
    if (t.cursorRow + 1 < kTextRows)
        ++t.cursorRow;
    else
        ScrollUp(t);
}

}  // namespace

void TextWrite(std::string_view text) {
    TextScreen& t = Screen();
    for (char ch : text) {
        switch (ch) {
            case '\r':
                t.cursorColumn = 0;
                break;
            case '\n':
                LineFeed(t);
                break;
            case '\b':
                if (t.cursorColumn > 0) --t.cursorColumn;
                break;
            case '\a':
                break;
            default:
                // The cast to an unsigned byte keeps a character of 80h or above from
                // sign-extending over the 07h attribute in the high byte.
                t.cells[t.cursorRow * kTextColumns + t.cursorColumn] =
                    static_cast<std::uint16_t>(0x0700 | static_cast<std::uint8_t>(ch));
                // Wraps at once after column 79, so the stored column stays below 80 and a
                // character in the bottom right cell scrolls immediately.
                if (++t.cursorColumn == kTextColumns) {
                    t.cursorColumn = 0;
                    LineFeed(t);
                }
        }
    }
}

void TextSetCursor(int row, int column) {
    TextScreen& t = State().pc.text;
    // Clamped as int before narrowing: row 256 gives 24, where casting first would give 0.
    t.cursorRow = static_cast<std::uint8_t>(row < 0 ? 0 : row >= kTextRows ? kTextRows - 1 : row);
    t.cursorColumn = static_cast<std::uint8_t>(column < 0               ? 0
                                               : column >= kTextColumns ? kTextColumns - 1
                                                                        : column);
}

int TextCursorRow() {
    return State().pc.text.cursorRow;
}
int TextCursorColumn() {
    return State().pc.text.cursorColumn;
}

void TextClearToEndOfLine() {
    TextScreen& t = Screen();
    for (int c = t.cursorColumn; c < kTextColumns; ++c)
        t.cells[t.cursorRow * kTextColumns + c] = kBlankCell;
}

void TextClear() {
    TextScreen& t = State().pc.text;
    for (auto& cell : t.cells) cell = kBlankCell;
    t.cursorRow = t.cursorColumn = 0;
    TraceEvent("textclear");
}

void ConsoleWrite(std::string_view text) {
    State();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    TextWrite(text);
    if (!Tracing()) return;
    std::string quoted = "\"";
    for (char ch : text) {
        // Line ends are escaped to keep the event on one trace line, and backslashes so that a
        // literal backslash and n differs from a line feed.
        if (ch == '\r')
            quoted += "\\r";
        else if (ch == '\n')
            quoted += "\\n";
        else if (ch == '"' || ch == '\\')
            (quoted += '\\') += ch;
        else
            quoted += ch;
    }
    quoted += '"';
    TraceEvent("text", quoted);
}

}  // namespace machine
