// The PCX loader: header check, run-length decode in 2,048-byte chunks, palette trailer.
#include "partlib/pcx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "machine/machine.h"
#include "partlib/entries.h"
#include "partlib/io.h"
#include "partlib/runerror.h"
#include "partlib/screen.h"

namespace partlib {

namespace {

constexpr std::size_t kChunkSize = 2048;  // one buffer for image data and palette trailer
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kTrailerSize = 769;  // marker 0Ch + 256 x (R, G, B), 8 bits each
constexpr std::uint8_t kTrailerMarker = 0x0C;
constexpr std::uint8_t kRunCode = 0xC0;  // both top bits set: low 6 bits are a count
constexpr std::uint16_t kVideoSegment = 0xA000;
constexpr const char* kLineEnd = "\r\n";

// Reads up to `count` bytes of the entry, never past EntryEnd.
std::size_t ReadEntryBytes(int file, std::uint8_t* buffer, std::size_t count) {
    const std::int64_t left = std::int64_t{EntryEnd} - machine::FilePosition(file);
    if (left <= 0) return 0;
    count = static_cast<std::size_t>(std::min<std::int64_t>(left, std::int64_t(count)));
    return io::ReadOrStop(file, buffer, count, "LoadPcx");
}

// A segment and offset that name the buffer: A000h and the offset for video memory, the
// address split at 64 KiB otherwise.
std::string SegmentOffset(const void* buffer) {
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    const auto video = reinterpret_cast<std::uintptr_t>(machine::VideoMemory());
    if (address >= video && address < video + machine::kVideoMemorySize) {
        return std::to_string(kVideoSegment) + " : " + std::to_string(address - video);
    }
    return std::to_string(address >> 16) + " : " + std::to_string(address & 0xFFFF);
}

// Rewrites the single progress line: up one line (same column), clear it, write the text.
void RewriteLine(std::string_view text) {
    const int row = machine::TextCursorRow();
    machine::TextSetCursor(row > 0 ? row - 1 : 0, machine::TextCursorColumn());
    machine::TextClearToEndOfLine();
    machine::ConsoleWrite(text);
}

// P " <what> " S " : " O "  " L " Bytes left...": P the share of the whole container read so
// far (nearest, halves to even), L the bytes of the container still ahead.
void ShowProgress(int file, std::string_view what, const void* buffer) {
    const std::int64_t position = machine::FilePosition(file);
    const std::int64_t size = machine::FileSize(file);
    const auto percent =
        static_cast<long long>(std::nearbyint(double(position) * (100.0 / double(size))));
    RewriteLine(std::to_string(percent) + std::string(what) + SegmentOffset(buffer) + "  " +
                std::to_string(size - position) + " Bytes left..." + kLineEnd);
}

// Where the decoder puts one image row: its first byte (column X) and how many of its columns
// may be stored: those left of RowWidth and inside the destination.
struct RowTarget {
    std::uint8_t* start = nullptr;
    std::uint64_t columns = 0;
};

RowTarget TargetRow(std::uint64_t row, std::uint16_t x, std::uint8_t* dest, std::size_t destSize) {
    RowTarget t;
    if (x >= RowWidth) return t;
    const std::uint64_t first = row * RowWidth + x;
    if (first >= destSize) return t;
    t.start = dest + first;
    t.columns = std::min<std::uint64_t>(RowWidth - x, destSize - first);
    return t;
}

}  // namespace

void DecodePcx(int file, std::uint16_t x, std::uint16_t y, std::uint16_t maxRows,
               std::uint8_t* dest, std::size_t destSize) {
    std::uint8_t chunk[kChunkSize];
    const std::int64_t entryStart = machine::FilePosition(file);

    if (ReadEntryBytes(file, chunk, kHeaderSize) < kHeaderSize || chunk[0] != 10 || chunk[3] != 8) {
        machine::FileClose(file);
        return;
    }
    // Window sizes are 16-bit quantities.
    const auto width = static_cast<std::uint16_t>(io::Le16(chunk + 8) - io::Le16(chunk + 4) + 1);
    const auto height = static_cast<std::uint16_t>(io::Le16(chunk + 10) - io::Le16(chunk + 6) + 1);
    if (maxRows > height) maxRows = height;

    std::uint8_t run = 0;      // pending run count
    std::uint64_t column = 0;  // never wraps: a run past the row end leaves the rest clipped
    std::uint64_t row = y;
    const std::uint64_t endRow = std::uint64_t{y} + maxRows;
    RowTarget target = TargetRow(row, x, dest, destSize);

    if (QuietLoad == 0) machine::ConsoleWrite(std::string("Loading...") + kLineEnd);
    std::size_t got = 0;
    do {
        if (QuietLoad == 0) {
            ShowProgress(file, " % loaded to address ", dest);
            machine::Delay(5000);
        }
        got = ReadEntryBytes(file, chunk, kChunkSize);
        for (std::size_t i = 0; i < got && row < endRow; ++i) {
            const std::uint8_t b = chunk[i];
            if (run != 0) {
                if (column < target.columns) {
                    std::memset(target.start + column, b,
                                std::min<std::uint64_t>(run, target.columns - column));
                }
                column += run;
                run = 0;
            } else if (b >= kRunCode) {
                run = b & 0x3F;
            } else {
                if (column < target.columns) target.start[column] = b;
                ++column;
            }
            if (column == width) {
                column = 0;
                ++row;
                target = TargetRow(row, x, dest, destSize);
            }
        }
    } while (got != 0 && row != endRow);

    // The palette trailer: the entry's last 769 bytes, found from its end.
    const std::int64_t trailerStart = std::int64_t{EntryEnd} - std::int64_t(kTrailerSize);
    if (trailerStart < entryStart) {
        io::CloseAndStop(file, kErrorDiskRead, "LoadPcx: entry too short for a palette");
    }
    io::SeekOrStop(file, trailerStart, "LoadPcx");
    io::ReadExactOrStop(file, chunk, kTrailerSize, "LoadPcx");

    if (QuietLoad == 0) {
        ShowProgress(file, " % palette loading to buffer ", chunk + 1);
        machine::Delay(5000);
        RewriteLine("100 %  Graphic loaded to memory");
        machine::Delay(1000);
    }
    if (chunk[0] == kTrailerMarker && SkipPalette == 0) {
        for (std::size_t i = 1; i < kTrailerSize; ++i) chunk[i] >>= 2;  // 8-bit to 6-bit DAC
        WaitRetrace();
        SetPalette(0, 256, chunk + 1);
    }
    machine::FileClose(file);
}

void LoadPcx(std::string_view fileName, std::string_view entryName, std::uint16_t x,
             std::uint16_t y, std::uint16_t maxRows, std::uint8_t* dest, std::size_t destSize) {
    const int file = io::OpenOrStop(fileName, "LoadPcx");
    std::int32_t offset = 0;
    std::int32_t size = 0;
    if (!FindEntry(fileName, entryName, offset, size)) {
        machine::FileClose(file);
        return;
    }
    io::SeekOrStop(file, offset, "LoadPcx");
    EntryEnd = offset + size;  // FindEntry keeps the entry inside the container
    DecodePcx(file, x, y, maxRows, dest, destSize);
}

void LoadPcxToScreen(std::string_view fileName, std::string_view entryName, std::uint16_t x,
                     std::uint16_t y, std::uint16_t maxRows) {
    LoadPcx(fileName, entryName, x, y, maxRows, machine::VideoMemory(), machine::kVideoMemorySize);
}

}  // namespace partlib
