// Reading a frame dump with libpng.
#include "tests/support/dump_reader.h"

#include <png.h>

#include <cstdio>

namespace testsupport {

// A file refused by the format check leaves frame untouched, while a libpng error during the later
// reads can leave it partly filled.
bool ReadFrame(const std::string& path, Frame& frame) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, libpng reports an error by jumping back here, so a damaged
    // file ends in false with both resources released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    // The row size below allows only one or three bytes a pixel, so grey, alpha and 16-bit
    // pictures are refused.
    if ((colourType != PNG_COLOR_TYPE_PALETTE && colourType != PNG_COLOR_TYPE_RGB) ||
        png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    frame.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    png_colorp colours = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &colours, &count)) count = 0;
    frame.paletteEntries = count;
    // The palette has 768 bytes whatever the PLTE holds, so any 8-bit index can be looked up.
    frame.palette.assign(256 * 3, 0);
    for (int i = 0; i < count && i < 256; ++i) {
        frame.palette[i * 3 + 0] = colours[i].red;
        frame.palette[i * 3 + 1] = colours[i].green;
        frame.palette[i * 3 + 2] = colours[i].blue;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (frame.indexed ? 1 : 3);
    frame.width = static_cast<int>(width);
    frame.height = static_cast<int>(height);
    frame.pixels.assign(rowBytes * height, 0);
    std::vector<png_bytep> rows(height);
    // libpng writes through one pointer a row: at 320 indices a row, row 2 starts at byte 640.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = frame.pixels.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, info);
    png_textp texts = nullptr;
    int textCount = 0;
    png_get_text(png, info, &texts, &textCount);
    frame.texts.clear();
    for (int i = 0; i < textCount; ++i) frame.texts[texts[i].key] = texts[i].text;
    // Without such a chunk this yields an empty mode and adds an empty "mode" key to texts.
    frame.mode = frame.texts["mode"];
    // The colours and texts belong to info, so they are copied before this frees them.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

std::string DumpName(std::int64_t retrace) {
    char name[32];
    // Six is a minimum width: 1700 gives 001700.png, and a seven-digit retrace keeps all its
    // digits.
    std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(retrace));
    return name;
}

}  // namespace testsupport
