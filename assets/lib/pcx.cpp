// The PCX encoder and decoder of the asset builder.
#include "assets/lib/pcx.h"

#include <stdexcept>
#include <string>

namespace assets {
namespace {

// Encodes and decodes 8-bit palette pictures as a header, run-length coded rows and a palette
// trailer. WritePcx checks its input, fills the header at fixed offsets, then appends rows and
// palette. ReadPcx locates the palette by counting back from the end, which also fixes where pixel
// data must stop. Palette components are 0..63 in memory and four times that in the file.
void Put16(Bytes& out, std::size_t at, int value) {
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

int Get16(const Bytes& in, std::size_t at) {
    return in[at] | (in[at + 1] << 8);
}

constexpr std::size_t kHeaderSize = 128;
// One marker byte plus 256 entries of three bytes.
constexpr std::size_t kTrailerSize = 769;
constexpr std::uint8_t kTrailerMarker = 0x0C;
constexpr int kMaxRun = 63;  // the low 6 bits of a run code

}  // namespace

Bytes WritePcx(int width, int height, const std::vector<std::uint8_t>& pixels,
               const Palette& palette) {
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        throw std::invalid_argument("PCX size out of range");
    if (width % 2 != 0) throw std::invalid_argument("PCX width must be even (bytes per line)");
    // The cast makes the product a size_t, since 65534 * 65535 would overflow an int.
    if (pixels.size() != static_cast<std::size_t>(width) * height)
        throw std::invalid_argument("PCX pixel count " + std::to_string(pixels.size()) +
                                    " is not width*height");
    // The shift by two when writing needs the top two bits free: 64 would become 256 and be stored
    // as 0.
    for (const Rgb& c : palette)
        if (c.r > 63 || c.g > 63 || c.b > 63)
            throw std::invalid_argument("palette component above 63");

    // The header exists in full from the start, so fields can be set by offset and the rest stay
    // 0.
    Bytes out(kHeaderSize, 0);
    out[0] = 0x0A;  // manufacturer: ZSoft
    out[1] = 5;     // version 5: 256-colour palette at the end
    out[2] = 1;     // run-length encoding
    out[3] = 8;     // bits per pixel
    Put16(out, 4, 0);
    Put16(out, 6, 0);
    // The window stores the last column, not the width: 320 is written as 319 and ReadPcx adds the
    // 1 back.
    Put16(out, 8, width - 1);
    Put16(out, 10, height - 1);
    Put16(out, 12, 320);  // horizontal resolution, as 13h drew it
    Put16(out, 14, 200);
    out[65] = 1;  // planes
    Put16(out, 66, width);
    Put16(out, 68, 1);  // palette info: colour

    // An estimate, not a limit: isolated values of 0xC0 or more take two bytes each, and the
    // vector then grows.
    out.reserve(kHeaderSize + pixels.size() + kTrailerSize);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
        int x = 0;
        // Runs start afresh on each row, because ReadPcx rejects a run that crosses a line.
        while (x < width) {
            const std::uint8_t value = row[x];
            int run = 1;
            while (x + run < width && run < kMaxRun && row[x + run] == value) ++run;
            // Bytes from 0xC0 up mark a run, so even a single such pixel needs a run code: 0xC5
            // becomes C1 C5. A run of 100 equal pixels is split into 63 and 37, coded FF and E5,
            // each followed by the value.
            if (run == 1 && value < 0xC0) {
                out.push_back(value);
            } else {
                out.push_back(static_cast<std::uint8_t>(0xC0 | run));
                out.push_back(value);
            }
            x += run;
        }
    }

    out.push_back(kTrailerMarker);
    for (const Rgb& c : palette) {
        out.push_back(static_cast<std::uint8_t>(c.r << 2));
        out.push_back(static_cast<std::uint8_t>(c.g << 2));
        out.push_back(static_cast<std::uint8_t>(c.b << 2));
    }
    return out;
}

Indexed ReadPcx(const Bytes& bytes) {
    // Ensures that the header reads below are in range and that dataEnd does not fall before the
    // pixel data.
    if (bytes.size() < kHeaderSize + kTrailerSize) throw std::runtime_error("PCX too short");
    if (bytes[0] != 0x0A || bytes[3] != 8 || bytes[65] != 1)
        throw std::runtime_error("not an 8-bit one-plane PCX");
    const int width = Get16(bytes, 8) - Get16(bytes, 4) + 1;
    const int height = Get16(bytes, 10) - Get16(bytes, 6) + 1;
    const int bytesPerLine = Get16(bytes, 66);
    if (width <= 0 || height <= 0 || bytesPerLine < width)
        throw std::runtime_error("bad PCX window");

    Indexed image(width, height);
    const std::size_t dataEnd = bytes.size() - kTrailerSize;
    std::size_t at = kHeaderSize;
    // A file line may be wider than the picture, so it is decoded whole and its padding dropped
    // when the row is copied.
    std::vector<std::uint8_t> line(bytesPerLine);
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < bytesPerLine) {
            // Stopping at the trailer keeps palette bytes from being decoded as pixels.
            if (at >= dataEnd) throw std::runtime_error("PCX image data ends early");
            std::uint8_t code = bytes[at++];
            int run = 1;
            if (code >= 0xC0) {
                run = code & 0x3F;
                if (run == 0) continue;  // C0h sets no run: the next byte is a new code
                if (at >= dataEnd) throw std::runtime_error("PCX run without value");
                code = bytes[at++];
            }
            // Must precede the write loop, which would otherwise run past the end of line.
            if (x + run > bytesPerLine) throw std::runtime_error("PCX run crosses a line");
            for (int i = 0; i < run; ++i) line[x++] = code;
        }
        for (int i = 0; i < width; ++i) image.at(i, y) = line[i];
    }
    if (bytes[dataEnd] != kTrailerMarker) throw std::runtime_error("PCX palette marker missing");
    for (int i = 0; i < 256; ++i) {
        // Undoes the writer's shift, so 63 stored as 252 returns as 63; the low two bits of other
        // files' values are dropped.
        image.palette[i] = {static_cast<std::uint8_t>(bytes[dataEnd + 1 + 3 * i] >> 2),
                            static_cast<std::uint8_t>(bytes[dataEnd + 2 + 3 * i] >> 2),
                            static_cast<std::uint8_t>(bytes[dataEnd + 3 + 3 * i] >> 2)};
    }
    return image;
}

}  // namespace assets
