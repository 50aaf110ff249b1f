// Loading the show's PCX pictures (8 bits per pixel, one plane, run-length encoded, 256-colour
// palette trailer) from the container into a buffer or the Screen.
//
// The library variables that steer the loader (QuietLoad, SkipPalette, RowWidth, EntryEnd) are
// declared in partlib/screen.h.
//
// Pixel (x, y) of the destination is byte y * RowWidth + x. A decoded pixel at image column c
// goes to column X + c of its row when X + c < RowWidth, and is dropped otherwise; on top of
// that a pixel whose byte would lie at or beyond destSize is dropped too, so a header whose
// width, height or window (or X, Y, MaxRows) reach past the destination can never write past
// it. Everything a correct picture relies on is unchanged by that second clip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace partlib {

// Decodes the picture EntryName of the container FileName into dest (destSize bytes), its top
// left pixel at (X, Y), at most MaxRows image rows, and sends its palette to the DAC unless
// SkipPalette is set. An entry that is not found, or whose header is short, not manufacturer
// 10 or not 8 bits per pixel, draws nothing and leaves the palette alone. Sets EntryEnd.
// Run-time errors: 2 when the container cannot be opened, 100 when the palette trailer cannot
// be read in full.
void LoadPcx(std::string_view fileName, std::string_view entryName, std::uint16_t x,
             std::uint16_t y, std::uint16_t maxRows, std::uint8_t* dest, std::size_t destSize);

// LoadPcx into the Screen. The clip is the 64 KiB of video memory at A000h: rows below the
// 200th land in the memory behind the Screen, as on the real adapter, and no further.
void LoadPcxToScreen(std::string_view fileName, std::string_view entryName, std::uint16_t x,
                     std::uint16_t y, std::uint16_t maxRows);

// The decoder behind LoadPcx. File is an open handle of the machine's file layer positioned at
// the entry's first byte; EntryEnd must hold the position just past the entry. After the
// 128-byte header the image data is read in 2,048-byte chunks, never beyond EntryEnd: image
// data that ends early leaves the remaining rows as they were. The palette trailer is the
// entry's last 769 bytes. DecodePcx closes the file on every path.
void DecodePcx(int file, std::uint16_t x, std::uint16_t y, std::uint16_t maxRows,
               std::uint8_t* dest, std::size_t destSize);

}  // namespace partlib
