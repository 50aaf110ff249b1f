// FreeType text for the logos and captions.
#include "assets/lib/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace assets {
namespace {

// Decodes one code point from UTF-8; malformed bytes come out as themselves.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    // The caller must make sure that i is inside the string. i moves past each byte read.
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
    // Keeps the payload bits of the lead byte, and each following byte adds six more. C3h A9h
    // gives 3, then 3 * 64 + 41 = 233. A sequence cut off by the end of the string stops there.
    char32_t cp = b0 & (0x3F >> extra);
    while (extra-- > 0 && i < s.size())
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

FT_Library Library() {
    // Started on first use and shared by all fonts until the program ends. If the start throws,
    // the static stays unset and the next call tries again.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("FreeType cannot start");
        return lib;
    }();
    return library;
}

}  // namespace

std::string FontPath(std::string_view fileName) {
    std::filesystem::path path = std::filesystem::path(kFontDir) / fileName;
    // Checked ahead of FreeType so that the error can name the packages to install.
    if (!std::filesystem::is_regular_file(path))
        throw std::runtime_error(
            "font " + path.string() +
            " is not installed (Debian packages fonts-dejavu-core and fonts-dejavu-extra)");
    return path.string();
}

// Keeps the FreeType types out of text.h.
struct Font::Impl {
    FT_Face face = nullptr;
};

// If this throws, the destructor does not run, but impl_ still frees its memory.
Font::Font(std::string_view fileName) : impl_(std::make_unique<Impl>()) {
    const std::string path = FontPath(fileName);
    if (FT_New_Face(Library(), path.c_str(), 0, &impl_->face) != 0)
        throw std::runtime_error("FreeType cannot read " + path);
}

Font::~Font() {
    if (impl_->face) FT_Done_Face(impl_->face);
}

double Font::Ascender(const TextStyle& style) const {
    // Converts font units to pixels. The multiplication by pixelHeight comes first and keeps the
    // division in floating point: 32 * 1900 / 2048 is about 29.7.
    return style.pixelHeight * impl_->face->ascender / impl_->face->units_per_EM;
}

namespace {

// Loads and renders one glyph with the style; the pen position's fraction goes into the
// transform so that glyphs are placed to 1/64 pixel.
FT_GlyphSlot RenderGlyph(FT_Face face, char32_t cp, const TextStyle& style, double penFraction) {
    // Render at 64 units per pixel; the size is set on the face once per call.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(style.pixelHeight * 64)), 72, 72);
    // Entries are 16.16 fixed point, so 10000h is 1.0. The transform stays on the face, so it is
    // set anew for each glyph and before loading, when FreeType applies it.
    FT_Matrix m;
    m.xx = static_cast<FT_Fixed>(std::lround(style.stretchX * 65536));
    m.xy = static_cast<FT_Fixed>(std::lround(style.slant * 65536));
    m.yx = 0;
    m.yy = 0x10000;
    // In 1/64 pixel: a pen fraction of 0.25 becomes 16.
    FT_Vector delta{static_cast<FT_Pos>(std::lround(penFraction * 64)), 0};
    FT_Set_Transform(face, &m, &delta);
    // A character that the face lacks gets index 0, the face's missing-glyph shape.
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    // Embedded bitmaps are refused because the matrix and the emboldening need an outline.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        throw std::runtime_error("FreeType cannot load a glyph");
    // Has to happen between loading and rendering, since rendering replaces the outline with a
    // bitmap.
    if (style.embolden > 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&face->glyph->outline,
                            static_cast<FT_Pos>(std::lround(style.embolden * 64)));
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        throw std::runtime_error("FreeType cannot render a glyph");
    // The slot belongs to the face and is overwritten by the next load, so callers must finish
    // with it before they ask for another glyph.
    return face->glyph;
}

double Advance(FT_GlyphSlot slot, const TextStyle& style) {
    // The advance after the transform, plus the growth of emboldening and the spacing.
    return slot->advance.x / 64.0 + style.embolden + style.letterSpacing;
}

}  // namespace

double Font::Measure(std::string_view text, const TextStyle& style) {
    double pen = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        FT_GlyphSlot slot = RenderGlyph(impl_->face, cp, style, 0);
        pen += Advance(slot, style);
    }
    // Spacing belongs between letters, so the one after the last letter is taken off: three
    // advances of 12 that include a spacing of 2 measure 34.
    return pen - style.letterSpacing;
}

void Font::Draw(Coverage& mask, double x, double y, std::string_view text, const TextStyle& style) {
    double pen = x;
    const int baseline = static_cast<int>(std::lround(y));
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        // Floor, not truncation, keeps the fraction from 0 up to 1 for a negative pen too: -0.25
        // splits into -1 and 0.75.
        const double whole = std::floor(pen);
        FT_GlyphSlot slot = RenderGlyph(impl_->face, cp, style, pen - whole);
        const FT_Bitmap& bm = slot->bitmap;
        const int ox = static_cast<int>(whole) + slot->bitmap_left;
        // bitmap_top counts upwards from the baseline while mask rows run down: baseline 40 and
        // top 23 put the first row at 17.
        const int oy = baseline - slot->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r) {
            for (unsigned c = 0; c < bm.width; ++c) {
                const int px = ox + static_cast<int>(c), py = oy + static_cast<int>(r);
                if (px < 0 || py < 0 || px >= mask.width || py >= mask.height) continue;
                // Bitmap rows lie pitch bytes apart, which can be more than the width.
                const std::uint8_t a = bm.buffer[r * bm.pitch + c];
                std::uint8_t& d = mask.ref(px, py);
                // With the maximum, the empty part of one glyph's box cannot erase its neighbour,
                // and overlaps cannot exceed 255.
                d = std::max(d, a);
            }
        }
        pen += Advance(slot, style);
    }
}

Coverage RenderText(Font& font, std::string_view text, const TextStyle& style, int margin) {
    // Draw into a generous mask, then cut it to the ink.
    const double width = font.Measure(text, style);
    // Leaves room on each side for slanted, thickened or overhanging ink, since Draw cuts what
    // falls outside. Height 32 with slant 0.25 and no emboldening gives 24 + 2 = 26.
    const int pad = static_cast<int>(std::ceil(style.pixelHeight * (0.5 + std::fabs(style.slant)) +
                                               style.embolden)) +
                    2;
    const int w = static_cast<int>(std::ceil(width)) + 2 * pad;
    const int h =
        static_cast<int>(std::ceil(style.pixelHeight * 1.6 + 2 * style.embolden)) + 2 * pad;
    Coverage wide(w, h);
    font.Draw(wide, pad, pad + font.Ascender(style) + style.embolden, text, style);

    // The box starts inverted, so the first inked pixel sets all four sides, and x1 still at -1
    // means that no ink was found.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (wide.at(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    // Text without ink, such as spaces, yields just the margins, and a 0 by 0 mask when margin is
    // 0.
    if (x1 < 0) return Coverage(2 * margin, 2 * margin);
    // Both ends are included, hence the + 1: ink in columns 5 to 14 with margin 3 makes a mask 16
    // wide.
    Coverage out(x1 - x0 + 1 + 2 * margin, y1 - y0 + 1 + 2 * margin);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.ref(x - x0 + margin, y - y0 + margin) = wide.at(x, y);
    return out;
}

}  // namespace assets
