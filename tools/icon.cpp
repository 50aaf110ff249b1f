// zorven-icon: the desktop icon drawn from the show's own art: the intro's gold emblem
// (LOGO03.PCX), its colour 0 transparent, at the sizes of the icon theme.
//
// The emblem's texture is a 256 x 256 tile that repeats, with the emblem centred on texel
// (64, 78), so the icon reads the tile round that centre, wrapping. Each icon pixel is the mean
// of the texels it covers, weighted by how much of each it covers, with the alpha
// premultiplied so that the transparent texels add no dark fringe. At 256 px every icon pixel
// is one texel.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/lib/pcx.h"

namespace {

constexpr int kTile = 256;                   // the repeating texture's size, in texels
constexpr int kCentreU = 64, kCentreV = 78;  // where the emblem's centre lies in the tile

// A DAC value (6 bits) as 8 bits, the top bits repeated below, as the display shows it.
int DacTo8(int v) {
    return (v << 2) | (v >> 4);
}

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0..255
};

Rgba Texel(const assets::Indexed& tile, int u, int v) {
    const int x = ((kCentreU - kTile / 2 + u) % kTile + kTile) % kTile;
    const int y = ((kCentreV - kTile / 2 + v) % kTile + kTile) % kTile;
    const std::uint8_t index = tile.at(x, y);
    if (index == 0) return {};
    const assets::Rgb& c = tile.palette[index];
    return {double(DacTo8(c.r)), double(DacTo8(c.g)), double(DacTo8(c.b)), 255.0};
}

// How much of the texel [t, t+1) the span [from, to) covers.
double Overlap(int t, double from, double to) {
    return std::max(0.0, std::min(to, t + 1.0) - std::max(from, double(t)));
}

std::vector<png_byte> Draw(const assets::Indexed& tile, int size) {
    std::vector<png_byte> rgba(static_cast<std::size_t>(size) * size * 4);
    const double step = double(kTile) / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double u0 = x * step, u1 = (x + 1) * step, v0 = y * step, v1 = (y + 1) * step;
            Rgba sum;
            for (int v = int(std::floor(v0)); v < int(std::ceil(v1)); ++v) {
                for (int u = int(std::floor(u0)); u < int(std::ceil(u1)); ++u) {
                    const double w = Overlap(u, u0, u1) * Overlap(v, v0, v1);
                    const Rgba t = Texel(tile, u, v);
                    sum.r += w * t.r;
                    sum.g += w * t.g;
                    sum.b += w * t.b;
                    sum.a += w * t.a;
                }
            }
            const double area = step * step;
            const double a = sum.a / area;
            png_byte* out = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            // Back from premultiplied: the colour of what is there, its coverage as alpha.
            out[0] = png_byte(a > 0 ? std::lround(std::min(255.0, sum.r / sum.a * 255.0)) : 0);
            out[1] = png_byte(a > 0 ? std::lround(std::min(255.0, sum.g / sum.a * 255.0)) : 0);
            out[2] = png_byte(a > 0 ? std::lround(std::min(255.0, sum.b / sum.a * 255.0)) : 0);
            out[3] = png_byte(std::lround(a));
        }
    }
    return rgba;
}

bool WritePng(const std::filesystem::path& path, int size, const std::vector<png_byte>& rgba) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
        png_write_row(png, &rgba[static_cast<std::size_t>(y) * size * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: zorven-icon LOGO03.PCX OUT_DIR SIZE...\n"
                     "writes OUT_DIR/SIZExSIZE/apps/zorven.png for each size\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const assets::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    assets::Indexed tile;
    try {
        tile = assets::ReadPcx(bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorven-icon: %s: %s\n", argv[1], e.what());
        return 1;
    }
    if (tile.width < kTile || tile.height < kTile) {
        std::fprintf(stderr, "zorven-icon: %s: the emblem's tile is %d x %d, not 256 x 256\n",
                     argv[1], tile.width, tile.height);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > kTile) {
            std::fprintf(stderr, "zorven-icon: size '%s' is not 1 to %d\n", argv[i], kTile);
            return 2;
        }
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[2]) / name / "apps";
        std::filesystem::create_directories(folder);
        if (!WritePng(folder / "zorven.png", size, Draw(tile, size))) {
            std::fprintf(stderr, "zorven-icon: cannot write %s\n", (folder / "zorven.png").c_str());
            return 1;
        }
    }
    return 0;
}
