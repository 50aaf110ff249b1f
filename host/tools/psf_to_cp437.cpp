// Build tool: turns gzipped PSF console fonts (8 x 16, with a Unicode table) into the text
// screen's 256-glyph table in code page 437 order, written as a C++ source file.
//
//   psf_to_cp437 OUT.cpp FONT.psf.gz [MORE.psf.gz ...]
//
// Each code page 437 character is looked up through the fonts' Unicode tables, first font
// first (no single console font covers all 256 characters). A character that no font has gets
// the first font's replacement glyph (U+FFFD), or stays blank, and is named on stderr.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphHeight = 16;

// The Unicode characters that code page 437 shows for each of its 256 codes, first choice first.
// Code 0 and FFh show as blanks; the control codes 01h-1Fh and 7Fh show as the PC's symbols.
const std::vector<std::vector<char32_t>>& Cp437() {
    static const std::vector<std::vector<char32_t>> table = [] {
        std::vector<std::vector<char32_t>> t(256);
        const char32_t low[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                  0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                  0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                  0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
        const char32_t high[128] = {
            0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
            0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
            0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
            0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
            0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
            0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
            0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
            0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
            0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
            0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
            0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
            0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
        for (int c = 0; c < 32; ++c) t[c] = {low[c]};
        for (int c = 32; c < 127; ++c) t[c] = {static_cast<char32_t>(c)};
        t[0x7F] = {0x2302};
        for (int c = 0; c < 128; ++c) t[128 + c] = {high[c]};
        // Second choices where fonts name the same shape differently.
        t[0x10].push_back(0x25B6);
        t[0x11].push_back(0x25C0);
        t[0xE1].push_back(0x03B2);
        t[0xE4].push_back(0x2211);
        t[0xE6].push_back(0x03BC);
        t[0xEA].push_back(0x2126);
        t[0xED].insert(t[0xED].end(), {0x03D5, 0x2205, 0x00F8});
        t[0xEE].push_back(0x2208);
        t[0xF9].push_back(0x00B7);
        t[0xFF].push_back(0x0020);
        return t;
    }();
    return table;
}

bool ReadGzip(const std::string& path, std::vector<std::uint8_t>* out, std::string* error) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot open " + path;
        return false;
    }
    std::array<std::uint8_t, 8192> chunk;
    for (;;) {
        int n = gzread(file, chunk.data(), chunk.size());
        if (n < 0) {
            int code = 0;
            *error = path + ": " + gzerror(file, &code);
            gzclose(file);
            return false;
        }
        if (n == 0) break;
        out->insert(out->end(), chunk.begin(), chunk.begin() + n);
    }
    gzclose(file);
    return true;
}

struct Font {
    int glyphCount = 0;
    std::vector<std::uint8_t> glyphs;  // glyphCount x 16 bytes, one byte per row
    std::map<char32_t, int> glyphOf;   // first glyph that the Unicode table gives a character
};

// PSF version 1: magic 36h 04h, a mode byte (1 = 512 glyphs, 2 = Unicode table follows),
// the glyph height; rows of 8 pixels, one byte each, high bit leftmost.
bool ParsePsf1(const std::vector<std::uint8_t>& data, Font* font, std::string* error) {
    const std::uint8_t mode = data[2];
    if (data[3] != kGlyphHeight) {
        *error = "glyphs are " + std::to_string(data[3]) + " rows high, not 16";
        return false;
    }
    font->glyphCount = (mode & 1) ? 512 : 256;
    std::size_t pos = 4 + static_cast<std::size_t>(font->glyphCount) * kGlyphHeight;
    if (data.size() < pos) {
        *error = "glyph data is cut short";
        return false;
    }
    font->glyphs.assign(data.begin() + 4, data.begin() + pos);
    if (!(mode & 2)) {
        *error = "the font has no Unicode table";
        return false;
    }
    // Per glyph: 16-bit little-endian characters, FFFEh starts a sequence (skipped), FFFFh ends.
    for (int g = 0; g < font->glyphCount; ++g) {
        bool inSequence = false;
        for (;;) {
            if (pos + 2 > data.size()) {
                *error = "Unicode table is cut short";
                return false;
            }
            const char32_t u = data[pos] | (data[pos + 1] << 8);
            pos += 2;
            if (u == 0xFFFF) break;
            if (u == 0xFFFE) {
                inSequence = true;
                continue;
            }
            if (!inSequence) font->glyphOf.emplace(u, g);
        }
    }
    return true;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) |
           (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 character at pos; returns false on a malformed sequence.
bool NextUtf8(const std::vector<std::uint8_t>& d, std::size_t& pos, std::size_t end, char32_t* u) {
    const std::uint8_t b = d[pos++];
    int more = 0;
    if (b < 0x80) {
        *u = b;
    } else if ((b & 0xE0) == 0xC0) {
        *u = b & 0x1F;
        more = 1;
    } else if ((b & 0xF0) == 0xE0) {
        *u = b & 0x0F;
        more = 2;
    } else if ((b & 0xF8) == 0xF0) {
        *u = b & 0x07;
        more = 3;
    } else {
        return false;
    }
    for (; more > 0; --more) {
        if (pos >= end || (d[pos] & 0xC0) != 0x80) return false;
        *u = (*u << 6) | (d[pos++] & 0x3F);
    }
    return true;
}

// PSF version 2: a 32-byte little-endian header; the Unicode table holds UTF-8 strings,
// FEh starts a sequence, FFh ends a glyph's entry.
bool ParsePsf2(const std::vector<std::uint8_t>& data, Font* font, std::string* error) {
    if (data.size() < 32) {
        *error = "header is cut short";
        return false;
    }
    const std::uint32_t headerSize = Le32(data, 8), flags = Le32(data, 12);
    const std::uint32_t count = Le32(data, 16), bytesPerGlyph = Le32(data, 20);
    const std::uint32_t height = Le32(data, 24), width = Le32(data, 28);
    if (width != 8 || height != kGlyphHeight || bytesPerGlyph != kGlyphHeight) {
        *error =
            "glyphs are " + std::to_string(width) + " x " + std::to_string(height) + ", not 8 x 16";
        return false;
    }
    std::size_t pos = headerSize + static_cast<std::size_t>(count) * bytesPerGlyph;
    if (data.size() < pos) {
        *error = "glyph data is cut short";
        return false;
    }
    font->glyphCount = static_cast<int>(count);
    font->glyphs.assign(data.begin() + headerSize, data.begin() + pos);
    if (!(flags & 1)) {
        *error = "the font has no Unicode table";
        return false;
    }
    for (std::uint32_t g = 0; g < count; ++g) {
        bool inSequence = false;
        for (;;) {
            if (pos >= data.size()) {
                *error = "Unicode table is cut short";
                return false;
            }
            if (data[pos] == 0xFF) {
                ++pos;
                break;
            }
            if (data[pos] == 0xFE) {
                ++pos;
                inSequence = true;
                continue;
            }
            char32_t u = 0;
            if (!NextUtf8(data, pos, data.size(), &u)) {
                *error = "malformed UTF-8 in the Unicode table";
                return false;
            }
            if (!inSequence) font->glyphOf.emplace(u, static_cast<int>(g));
        }
    }
    return true;
}

bool ParsePsf(const std::vector<std::uint8_t>& data, Font* font, std::string* error) {
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) return ParsePsf1(data, font, error);
    if (data.size() >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A &&
        data[3] == 0x86)
        return ParsePsf2(data, font, error);
    *error = "not a PSF font";
    return false;
}

struct Glyph {
    const Font* font = nullptr;
    int index = -1;
};

Glyph FindGlyph(const std::vector<Font>& fonts, const std::vector<char32_t>& choices) {
    for (const Font& font : fonts)
        for (char32_t u : choices)
            if (auto it = font.glyphOf.find(u); it != font.glyphOf.end())
                return {&font, it->second};
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: psf_to_cp437 OUT.cpp FONT.psf.gz [MORE.psf.gz ...]\n";
        return 2;
    }
    const std::string outPath = argv[1];
    std::vector<Font> fonts;
    std::string fontNames;
    for (int i = 2; i < argc; ++i) {
        std::vector<std::uint8_t> data;
        std::string error;
        Font font;
        if (!ReadGzip(argv[i], &data, &error) || !ParsePsf(data, &font, &error)) {
            std::cerr << "psf_to_cp437: " << argv[i] << ": " << error << "\n";
            return 1;
        }
        fonts.push_back(std::move(font));
        fontNames += (i > 2 ? ", " : "") + std::string(argv[i]);
    }

    std::array<std::array<std::uint8_t, kGlyphHeight>, 256> table{};
    std::string missing;
    for (int c = 0; c < 256; ++c) {
        Glyph glyph = FindGlyph(fonts, Cp437()[c]);
        if (!glyph.font) {
            char name[16];
            std::snprintf(name, sizeof name, " %02Xh", c);
            missing += name;
            if (auto it = fonts[0].glyphOf.find(0xFFFD); it != fonts[0].glyphOf.end())
                glyph = {&fonts[0], it->second};
        }
        if (glyph.font)
            for (int row = 0; row < kGlyphHeight; ++row)
                table[c][row] =
                    glyph.font->glyphs[static_cast<std::size_t>(glyph.index) * kGlyphHeight + row];
    }
    // The blanks stay blank whatever a font draws for them.
    table[0x00] = {};
    table[0x20] = {};
    table[0xFF] = {};
    if (!missing.empty())
        std::cerr << "psf_to_cp437: no font has a glyph for code page 437" << missing << "\n";

    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out << "// Generated by psf_to_cp437 from " << fontNames << ": do not edit.\n"
        << "#include \"host/text_font.h\"\n\nnamespace host {\n\n"
        << "const std::uint8_t kTextFont[256][16] = {\n";
    for (int c = 0; c < 256; ++c) {
        out << "    {";
        for (int row = 0; row < kGlyphHeight; ++row) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", table[c][row]);
            out << hex << (row + 1 < kGlyphHeight ? ", " : "");
        }
        char comment[16];
        std::snprintf(comment, sizeof comment, "},  // %02Xh\n", c);
        out << comment;
    }
    out << "};\n\n}  // namespace host\n";
    out.close();
    if (!out) {
        std::cerr << "psf_to_cp437: cannot write " << outPath << "\n";
        return 1;
    }
    return 0;
}
