// zorven_contact_sheet DATADIR OUT.png: every data entry of the show on one sheet, in
// directory order: pictures with their palettes, the objects rendered, the camera path over
// its map, the font, the mesh key frames and the scroller text.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "assets/lib/image.h"
#include "assets/lib/p3d.h"
#include "assets/lib/pcx.h"
#include "assets/lib/quantize.h"
#include "assets/lib/render3d.h"
#include "assets/lib/text.h"
#include "container/show_layout.h"

namespace {

using namespace assets;

// Draws one PNG on which the show's data can be checked by eye. main takes the names in
// container::kDataEntries in order, loads each file, picks a renderer by the file extension, and
// sets the resulting Canvas with its captions into a tile that goes into a grid five wide. The
// renderers share no state; colours stay in floating point until WritePng clamps and rounds them
// to bytes. LANDSCP.PCX and BRUK2.PCX are read before the loop, because the camera path and the
// textured object need them wherever they stand in the directory.
constexpr int kTileW = 320, kPictureH = 256, kStripH = 8, kCaptionH = 30;
// 256 + 8 + 30 = 294 pixels: the picture area, the palette strip and two caption lines. main
// places the strip and the captions by the same constants, so a change here moves them together.
constexpr int kTileH = kPictureH + kStripH + kCaptionH;
constexpr int kGap = 8, kColumns = 5;
constexpr int kHeaderH = 28;

const Colour kSheet = Rgb8(34, 34, 38);
const Colour kEmpty = Rgb8(20, 20, 22);
const Colour kInk = Rgb8(230, 230, 230);

// How the show uses an entry, where its raw picture looks otherwise than on the screen.
std::string Note(const std::string& name) {
    static const std::pair<const char*, const char*> notes[] = {
        {"LOGO03.PCX", "texture: the emblem is centred on the view's pivot (64, 78), wrapping"},
        {"PRESENT.PCX", "the intro shows the top 200 rows"},
        {"XCOORD.PCX", "angle per pixel (colour wheel), 0 in the hole"},
        {"YCOORD.PCX", "depth per pixel, 0 in the hole"},
        {"BRUK2.PCX", "tunnel and face texture: the left 256 x 256 tile"},
        {"CHRMFACE.P3D", "shown with its texture, BRUK2.PCX"},
        {"MEMBER.PCX", "heat values; the fire part shows rows 0-99 four scan lines high"},
        {"PLOVIK2.PCX", "values 0-15, shown in the overblend part's first colours"},
    };
    // The match is exact, capitals included. An entry that is not listed gets an empty note, which
    // leaves its second caption line blank.
    for (const auto& [entry, note] : notes)
        if (name == entry) return note;
    return "";
}

// Replaces out with the whole file. False means that the file could not be opened; an empty file
// gives true and no bytes, so the renderers must accept zero length.
bool Load(const std::filesystem::path& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Copies tile with its top left corner at (x0, y0). Pixels that would land outside the sheet are
// dropped one by one, so an oversized picture is cut off at the edge.
void Blit(Canvas& sheet, const Canvas& tile, int x0, int y0) {
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x)
            if (sheet.Inside(x0 + x, y0 + y)) sheet.at(x0 + x, y0 + y) = tile.at(x, y);
}

void Write(Canvas& c, Font& font, double size, int x, int baseline, const std::string& text,
           Colour ink) {
    // The mask is as large as the whole canvas, so x and baseline are canvas coordinates and the
    // mask lies exactly over c when it is painted.
    Coverage mask(c.width, c.height);
    TextStyle style;
    style.pixelHeight = size;
    font.Draw(mask, x, baseline, text, style);
    c.Paint(FieldFromCoverage(mask), ink);
}

// Resolves palette numbers into real colours, because the result gets dimmed and drawn over, and
// arithmetic on palette numbers would give unrelated colours.
Canvas FromIndexed(const Indexed& image) {
    Canvas c(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) c.at(x, y) = FromDac(image.palette[image.at(x, y)]);
    return c;
}

// The object in two views, a three-quarter view and one from the side, lit from the upper
// left: the textured object shows its texture, the others the amber ramp of the object parts.
Canvas RenderObject(const P3dMesh& object, const Indexed* texture) {
    Canvas c(kTileW, kPictureH, kEmpty);
    // Starts far behind the objects, which lie around z = 620, so the first surface on a pixel
    // counts as nearer. Both views can share the buffer because each is centred in its own half of
    // the canvas.
    std::vector<double> depth(static_cast<std::size_t>(c.width) * c.height, 1e30);
    const bool textured = texture && !object.texCoords.empty();
    for (int view = 0; view < 2; ++view) {
        Mesh mesh;
        const double turn = view == 0 ? 0.55 : 1.45;
        const double tilt = textured ? 0.0 : (view == 0 ? 0.6 : 0.2);
        for (const auto& v : object.vertices) {
            Vec3 p{double(v.x), double(v.y), double(v.z)};
            p = RotateX(RotateY(p, turn), tilt);
            // The turn comes before the shift: the object spins about its own origin and is then
            // moved in front of the camera. Vertices keep their order, so the face indices stay
            // valid for both mesh and object.
            mesh.vertices.push_back(p + Vec3{0, 0, 620});
        }
        for (const auto& f : object.faces) mesh.faces.push_back({f.a, f.b, f.c});
        View camera;
        camera.focal = 250;
        // The centre of the left or right half: 320 / 4 = 80 for the first view, 80 + 160 = 240
        // for the second.
        camera.cx = kTileW / 4.0 + view * kTileW / 2.0;
        camera.cy = kPictureH / 2.0;
        RenderMesh(c, depth, mesh, camera, [&](const Surface& s) {
            // Faces turned away from the light give a negative product; raising it to 0 leaves
            // them the constant part of the shade instead of a negative colour.
            const double lambert = std::max(0.0, Dot(s.normal, Normalize(Vec3{-0.5, -0.6, -0.65})));
            if (textured) {
                const auto& f = mesh.faces[s.face];
                double u = 0, v = 0;
                // Blends the texture coordinates of the three corners by their weights at this
                // point. texCoords is indexed by vertex number, so it needs one entry for each
                // vertex the faces use.
                for (int k = 0; k < 3; ++k) {
                    u += s.weight[k] * object.texCoords[f[k]].u;
                    v += s.weight[k] * object.texCoords[f[k]].v;
                }
                // Coordinates count texels. One on the far edge, such as u equal to the width, is
                // held at width - 1 so that the lookup stays inside the texture.
                const int tu = std::clamp(static_cast<int>(u), 0, texture->width - 1);
                const int tv = std::clamp(static_cast<int>(v), 0, texture->height - 1);
                return FromDac(texture->palette[texture->at(tu, tv)]) * (0.35 + 0.85 * lambert);
            }
            // Full light gives i = 255, so red is 63.75 / 63, a touch over 1 and clamped in
            // WritePng, and green about 0.67. With no light i is 38.25, which leaves red about
            // 0.15 and green 0.10.
            const double i = 255 * (0.15 + 0.85 * lambert);
            return Colour{i / 4 / 63, i / 6 / 63, 0};
        });
    }
    return c;
}

// Marks each record as a 2 x 2 dot, green at the start of the path and turning red toward its end.
// Without a map the dots go on a plain 320 x 200 field.
Canvas RenderPath(const Bytes& path, const Indexed* map) {
    Canvas c = map ? FromIndexed(*map) : Canvas(320, 200, kEmpty);
    // Dims the map first so that the dots, drawn at full strength, stand out from it.
    for (auto& p : c.px) p = p * 0.45;
    // A record is four bytes, x and then y. The i + 3 test skips an incomplete record at the end.
    for (std::size_t i = 0; i + 3 < path.size(); i += 4) {
        // Low byte first. The 16-bit cast restores the sign: FFh FFh joins to 65535 and becomes
        // -1.
        const int x = static_cast<std::int16_t>(path[i] | path[i + 1] << 8);
        const int y = static_cast<std::int16_t>(path[i + 2] | path[i + 3] << 8);
        const double t = double(i) / path.size();
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                if (c.Inside(x + dx, y + dy))
                    c.at(x + dx, y + dy) =
                        Gradient({{0, Rgb8(80, 255, 120)}, {1, Rgb8(255, 80, 60)}}, t);
    }
    return c;
}

Canvas RenderFont(const Bytes& font) {
    Canvas c(kTileW, 200, kEmpty);
    const int glyphs = static_cast<int>(font.size() / 8);
    for (int g = 0; g < glyphs; ++g) {
        // Sixteen glyphs to a row, 19 pixels apart across and 30 down: glyph 17 starts at (27,
        // 38).
        const int gx = 8 + (g % 16) * 19, gy = 8 + (g / 16) * 30;
        // One byte per glyph row, the top bit leftmost. Each set bit becomes a 2 x 2 block, but
        // rows are 3 apart, which leaves a blank line between them and makes the glyph taller than
        // wide.
        for (int row = 0; row < 8; ++row)
            for (int bit = 0; bit < 8; ++bit)
                if (font[g * 8 + row] & (0x80 >> bit))
                    for (int k = 0; k < 4; ++k)
                        if (c.Inside(gx + bit * 2 + k % 2, gy + row * 3 + k / 2))
                            c.at(gx + bit * 2 + k % 2, gy + row * 3 + k / 2) = kInk;
    }
    return c;
}

// Every key frame's mesh outline, the first blue, the last yellow.
Canvas RenderKeyFrames(const Bytes& frames) {
    Canvas c(320, 200, kEmpty);
    // A frame is 600 bytes: 150 points of 4 bytes, read as 10 rows of 15. An incomplete last frame
    // is ignored, and a file shorter than one frame leaves the canvas empty.
    const std::size_t n = frames.size() / 600;
    auto point = [&](std::size_t f, int k, double& x, double& y) {
        const std::size_t at = f * 600 + 4 * k;
        x = static_cast<std::int16_t>(frames[at] | frames[at + 1] << 8);
        y = static_cast<std::int16_t>(frames[at + 2] | frames[at + 3] << 8);
    };
    for (std::size_t f = 0; f < n; ++f) {
        // The n > 1 test keeps a single frame from dividing by zero; it takes the first colour.
        const Colour ink = Gradient({{0, Rgb8(70, 120, 255)}, {1, Rgb8(255, 230, 80)}},
                                    n > 1 ? double(f) / (n - 1) : 0);
        for (int k = 0; k < 150; ++k) {
            // Each point is joined to its right and lower neighbours only, so no edge is drawn
            // twice. Point 14 ends its row and joins only 29; point 149 is the last corner and
            // joins nothing.
            for (int next : {k % 15 < 14 ? k + 1 : -1, k + 15 < 150 ? k + 15 : -1}) {
                if (next < 0) continue;
                double x0, y0, x1, y1;
                point(f, k, x0, y0);
                point(f, next, x1, y1);
                // One step more than the longer side keeps samples less than a pixel apart, so
                // lines have no gaps, and keeps steps above zero when both ends coincide.
                const int steps =
                    static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
                for (int s = 0; s <= steps; ++s) {
                    const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * s / steps));
                    const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * s / steps));
                    if (c.Inside(x, y)) c.at(x, y) = Mix(c.at(x, y), ink, 0.6);
                }
            }
        }
    }
    return c;
}

Canvas RenderText(const Bytes& text, Font& mono) {
    Canvas c(kTileW, kPictureH, kEmpty);
    std::string line;
    int row = 0;
    // Runs one position past the end, where a made-up line end writes out the last unfinished
    // line. It stops after 23 rows, whose last baseline is 12 + 22 * 11 = 254, still inside the
    // 256-pixel picture.
    for (std::size_t i = 0; i <= text.size() && row < 23; ++i) {
        const char ch = i < text.size() ? static_cast<char>(text[i]) : '\n';
        if (ch == '\r') continue;
        // A full line is written before ch is added. A line end is then used up, while any other
        // character goes on to start the next line.
        if (ch == '\n' || line.size() >= 52) {
            Write(c, mono, 10, 4, 12 + row * 11, line, kInk);
            line.clear();
            ++row;
            if (ch == '\n') continue;
        }
        line += (static_cast<unsigned char>(ch) >= 32 && static_cast<unsigned char>(ch) < 127)
                    ? ch
                    : '.';
    }
    return c;
}

void WritePng(const std::string& path, const Canvas& c) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns nonzero. The file is
    // closed and the error becomes an exception, which main prints.
    if (setjmp(png_jmpbuf(png))) {
        std::fclose(f);
        throw std::runtime_error("libpng failed on " + path);
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, c.width, c.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(c.width) * 3);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const Colour& p = c.at(x, y);
            // Clamped before scaling because shading can push a component above 1, and the byte
            // would otherwise wrap round to a dark value.
            row[3 * x] = static_cast<png_byte>(std::lround(Clamp01(p.r) * 255));
            row[3 * x + 1] = static_cast<png_byte>(std::lround(Clamp01(p.g) * 255));
            row[3 * x + 2] = static_cast<png_byte>(std::lround(Clamp01(p.b) * 255));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATADIR OUT.png\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        Font sans("DejaVuSans.ttf"), bold("DejaVuSans-Bold.ttf"), mono("DejaVuSansMono.ttf");
        const int count = static_cast<int>(container::kDataEntries.size());
        // Rounds up so that a partly filled last row still gets its space: 31 entries need 35 / 5
        // = 7 rows.
        const int rows = (count + kColumns - 1) / kColumns;
        Canvas sheet(kGap + kColumns * (kTileW + kGap), kHeaderH + kGap + rows * (kTileH + kGap),
                     kSheet);
        Write(sheet, bold, 15, kGap, 20, "ZORVEN: the show's data entries 1-30", kInk);
        Write(sheet, sans, 11, 420, 20,
              "pixels shown square (the VGA shows them 1.2 times as tall); strip: the picture's "
              "256 colours",
              Rgb8(170, 170, 170));

        Bytes mapBytes;
        Indexed landMap;
        // The comma expression runs ReadPcx only after Load succeeds and then yields true. A
        // missing file merely turns the map off, but an exception from ReadPcx here reaches the
        // outer handler and no sheet is written.
        const bool haveMap =
            Load(dir / "LANDSCP.PCX", mapBytes) && (landMap = ReadPcx(mapBytes), true);
        Bytes textureBytes;
        Indexed texture;
        const bool haveTexture =
            Load(dir / "BRUK2.PCX", textureBytes) && (texture = ReadPcx(textureBytes), true);

        int missing = 0;
        for (int i = 0; i < count; ++i) {
            const std::string name(container::kDataEntries[i]);
            const int x0 = kGap + (i % kColumns) * (kTileW + kGap);
            const int y0 = kHeaderH + kGap + (i / kColumns) * (kTileH + kGap);
            Canvas tile(kTileW, kTileH, kEmpty);
            Bytes bytes;
            std::string info;
            if (!Load(dir / name, bytes)) {
                info = "missing";
                ++missing;
            } else {
                info = std::to_string(bytes.size()) + " bytes";
                // Everything behind the first dot. A name without a dot makes find return npos,
                // and npos + 1 is 0, so the whole name is compared and ends in the last branch.
                const std::string ext = name.substr(name.find('.') + 1);
                Canvas picture;
                // Caught per entry, so that one unreadable file puts its reason into its own
                // caption and the loop goes on.
                try {
                    if (ext == "PCX") {
                        const Indexed image = ReadPcx(bytes);
                        picture = FromIndexed(image);
                        info = std::to_string(image.width) + "x" + std::to_string(image.height) +
                               ", " + info;
                        // One column per palette colour, starting at (320 - 256) / 2 = 32 to
                        // centre the strip.
                        for (int k = 0; k < 256; ++k)
                            for (int y = 0; y < kStripH - 2; ++y)
                                for (int x = 0; x < 1; ++x)
                                    tile.at(32 + k + x, kPictureH + 1 + y) =
                                        FromDac(image.palette[k]);
                    } else if (ext == "P3D") {
                        const P3dMesh mesh = ReadP3d(bytes);
                        picture = RenderObject(
                            mesh, haveTexture && !mesh.texCoords.empty() ? &texture : nullptr);
                        info = std::to_string(mesh.vertices.size()) + " vertices, " +
                               std::to_string(mesh.faces.size()) + " faces, " + info;
                    } else if (ext == "MOV") {
                        picture = RenderPath(bytes, haveMap ? &landMap : nullptr);
                        info = std::to_string(bytes.size() / 4) + " records, " + info;
                    } else if (ext == "FNT") {
                        picture = RenderFont(bytes);
                    } else if (ext == "TXT") {
                        picture = RenderText(bytes, mono);
                    } else {
                        // Any other extension is taken to hold key frames, so a new kind of entry
                        // needs its own branch above.
                        picture = RenderKeyFrames(bytes);
                        info = std::to_string(bytes.size() / 600) + " key frames, " + info;
                    }
                } catch (const std::exception& e) {
                    info = std::string("unreadable: ") + e.what();
                }
                Blit(tile, picture, 0, 0);
            }
            Write(tile, bold, 11, 4, kPictureH + kStripH + 13, std::to_string(i + 1) + "  " + name,
                  kInk);
            Write(tile, sans, 10, 130, kPictureH + kStripH + 13, info, Rgb8(170, 170, 170));
            Write(tile, sans, 9, 4, kPictureH + kStripH + 26, Note(name), Rgb8(140, 150, 170));
            Blit(sheet, tile, x0, y0);
        }
        WritePng(argv[2], sheet);
        // Missing entries are only counted; the exit code is still 0 once the sheet is written.
        std::printf("zorven_contact_sheet: %d entries, %d missing, written to %s\n", count, missing,
                    argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorven_contact_sheet: %s\n", e.what());
        return 1;
    }
    return 0;
}
