// Text set in a TrueType face with FreeType, as a coverage mask for the pictures to shade.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

// The folder of the DejaVu faces (Debian packages fonts-dejavu-core and fonts-dejavu-extra).
inline constexpr std::string_view kFontDir = "/usr/share/fonts/truetype/dejavu/";

// Full path of a face in kFontDir, e.g. FontPath("DejaVuSans-Bold.ttf").
// Throws std::runtime_error naming the file and the package when it is not installed.
std::string FontPath(std::string_view fileName);

// An 8-bit mask: 0 = no ink, 255 = full ink.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;

    Coverage() = default;
    Coverage(int w, int h) : width(w), height(h), alpha(static_cast<std::size_t>(w) * h, 0) {}
    std::uint8_t at(int x, int y) const {
        return (x < 0 || y < 0 || x >= width || y >= height)
                   ? 0
                   : alpha[static_cast<std::size_t>(y) * width + x];
    }
    std::uint8_t& ref(int x, int y) { return alpha[static_cast<std::size_t>(y) * width + x]; }
};

struct TextStyle {
    double pixelHeight = 32;   // em height in pixels
    double embolden = 0;       // outline growth in pixels (0 = the face as drawn)
    double slant = 0;          // horizontal shear: x += slant * height above the baseline
    double letterSpacing = 0;  // extra advance between letters, in pixels
    double stretchX = 1;       // horizontal scale of the glyphs
};

// One face, opened once. Glyphs are rendered unhinted and anti-aliased.
class Font {
  public:
    // Throws std::runtime_error when the file is missing or FreeType cannot read it.
    explicit Font(std::string_view fileName);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Width in pixels of a line of text (UTF-8) in the style, from the pen start to the last
    // advance.
    double Measure(std::string_view text, const TextStyle& style);

    // Draws a line of text (UTF-8) into the mask: the pen starts at x, the baseline is row y.
    // Ink is combined with what the mask holds by maximum. Parts outside the mask are cut.
    void Draw(Coverage& mask, double x, double y, std::string_view text, const TextStyle& style);

    // Ascender of the face at the style's size, in pixels.
    double Ascender(const TextStyle& style) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A mask of the text alone, tightly around its ink plus `margin` pixels on every side.
Coverage RenderText(Font& font, std::string_view text, const TextStyle& style, int margin = 0);

}  // namespace assets
