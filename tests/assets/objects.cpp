// Reading the object entries by the rules of their format, and the engine's arithmetic.
#include "objects.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace assets_test {
namespace {

// Decodes little-endian object bytes into a P3d, then checks its faces and its per-vertex face
// lists against each other. ReadP3d fills the vectors only when the length fits, so sizeMatches
// must be tested before they are indexed, as ObjectProblems does. Mul128 and Project work on plain
// ints and go through Wrap16 to get 16-bit overflow.
int Word(const assets::Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}
int Signed(const assets::Bytes& b, std::size_t at) {
    return static_cast<std::int16_t>(Word(b, at));
}
int Wrap16(long v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

}  // namespace

P3d ReadP3d(const assets::Bytes& b) {
    P3d o;
    if (b.size() < 5) return o;
    o.vertexCount = Word(b, 0);
    o.faceCount = Word(b, 2);
    o.texFlag = b[4];
    const std::size_t nv = o.vertexCount, nf = o.faceCount;
    // With 432 vertices, 864 faces and no texture block this is 5 + 2592 + 6912 + 14688 = 24197
    // bytes.
    const std::size_t size = 5 + 6 * nv + 8 * nf + (o.texFlag == 1 ? 4 * nv : 0) + 34 * nv;
    o.sizeMatches = b.size() == size;
    // The reads below have no bounds checks of their own; this exact match keeps them inside b.
    if (!o.sizeMatches) return o;
    std::size_t at = 5;
    for (std::size_t i = 0; i < nv; ++i, at += 6)
        o.vertices.push_back({Signed(b, at), Signed(b, at + 2), Signed(b, at + 4)});
    for (std::size_t i = 0; i < nf; ++i, at += 8)
        o.faces.push_back({Word(b, at), Word(b, at + 2), Word(b, at + 4), Word(b, at + 6)});
    if (o.texFlag == 1)
        for (std::size_t i = 0; i < nv; ++i, at += 4)
            o.tex.push_back({Word(b, at), Word(b, at + 2)});
    for (std::size_t i = 0; i < nv; ++i, at += 34) {
        std::array<int, 17> list{};
        for (int k = 0; k < 17; ++k) list[k] = Word(b, at + 2 * k);
        o.lists.push_back(list);
    }
    return o;
}

std::string ObjectProblems(const P3d& o) {
    if (!o.sizeMatches) return "the file's size does not match its counts";
    std::vector<std::vector<int>> using_(o.vertexCount);
    for (int f = 0; f < o.faceCount; ++f) {
        const auto& face = o.faces[f];
        for (int k = 0; k < 3; ++k)
            if (face[k] >= o.vertexCount)
                return "face " + std::to_string(f + 1) + " names a missing vertex";
        if (face[0] == face[1] || face[1] == face[2] || face[0] == face[2])
            return "face " + std::to_string(f + 1) + " repeats a vertex";
        if (face[3] != 0) return "face " + std::to_string(f + 1) + " has a shade in the file";
        // Faces are visited in ascending order, so each list here is already sorted as the file's
        // slots must be.
        for (int k = 0; k < 3; ++k) using_[face[k]].push_back(f + 1);
    }
    for (int v = 0; v < o.vertexCount; ++v) {
        const auto& list = o.lists[v];
        const auto& want = using_[v];
        if (want.empty() || want.size() > 16)
            return "vertex " + std::to_string(v) + " is on " + std::to_string(want.size()) +
                   " faces";
        if (list[0] != static_cast<int>(want.size()))
            return "vertex " + std::to_string(v) + " has the wrong count";
        for (int k = 0; k < 16; ++k) {
            const int expected = k < static_cast<int>(want.size()) ? want[k] : 0;
            if (list[1 + k] != expected)
                return "vertex " + std::to_string(v) + " slot " + std::to_string(k) + " is wrong";
        }
    }
    return "";
}

int SinTab(int degrees) {
    return static_cast<int>(std::lround(std::sin(degrees * M_PI / 180) * 128));
}
int CosTab(int degrees) {
    return static_cast<int>(std::lround(std::cos(degrees * M_PI / 180) * 128));
}

int Mul128(int p, int t) {
    // The wrap comes before the division: 255 * 128 = 32640 still fits, but 300 * 128 = 38400
    // becomes -27136 and gives -212 instead of 300.
    return Wrap16(static_cast<long>(p) * t) / 128;
}

std::array<int, 2> Project(int x, int y, int z) {
    if (z == 0) z = 1;
    // For x = 180 and z = 305, 23040 / 305 truncates to 75, so the column is 235.
    return {Wrap16(x * 128L) / z + 160, Wrap16(y * 128L) / z + 100};
}

}  // namespace assets_test
