// The logo mesh: the morph step, the texture's two layouts and the masked fill.
#include "parts/memberlist/logo_mesh.h"

#include <cstring>

#include "partlib/io.h"
#include "partlib/partlib.h"
#include "parts/memberlist/member_page.h"

namespace memberlist {

// Walks a grid of points from one key frame to the next and draws it as a textured sheet. StepMesh
// moves MeshPos towards MeshTarget, and its result tells the frame loop when to read a new target
// or slide the texture with SetMeshTex. DrawLogoMesh then pairs MeshPos with MeshTex and fills
// from LogoTexture into WorkFrame, which must already hold the background.
MeshPoints MeshPos;
MeshPoints MeshTarget;
MeshPoints MeshTex;
std::uint8_t* LogoTexture;
std::uint8_t* WorkFrame;

namespace {

// One coordinate's step: up by two while below the target, then down by two while above it.
// An odd distance so ends one below the target, from either side.
std::int16_t StepTowards(std::int16_t value, std::int16_t target) {
    int next = value;
    // For target 100, 101 drops to 99; from then on 99 rises to 101 and falls back within one
    // call, so the point rests.
    if (next < target) next += 2;
    if (next > target) next -= 2;
    return static_cast<std::int16_t>(next);
}

// The slack of one pixel is needed: an odd distance never closes, so an exact test would never
// report arrival.
bool Near(int value, int target) {
    return value >= target - 1 && value <= target + 1;
}

}  // namespace

MeshPoints RestGrid() {
    MeshPoints grid{};
    for (int k = 0; k < kMeshPoints; ++k) {
        grid[k] = {static_cast<std::int16_t>(30 + 17 * (k % kMeshColumns)),
                   static_cast<std::int16_t>(5 * (k / kMeshColumns))};
    }
    return grid;
}

MeshPoints KeyFrameFromBytes(const std::uint8_t* bytes) {
    MeshPoints frame{};
    for (int k = 0; k < kMeshPoints; ++k) {
        frame[k] = {static_cast<std::int16_t>(partlib::io::Le16(bytes + 4 * k)),
                    static_cast<std::int16_t>(partlib::io::Le16(bytes + 4 * k + 2))};
    }
    return frame;
}

bool StepMesh() {
    bool arrived = true;
    for (int k = 0; k < kMeshPoints; ++k) {
        MeshPoint& p = MeshPos[k];
        const MeshPoint& t = MeshTarget[k];
        if (!Near(p.x, t.x) || !Near(p.y, t.y)) arrived = false;
        p.x = StepTowards(p.x, t.x);
        p.y = StepTowards(p.y, t.y);
    }
    return arrived;
}

void SetMeshTex(std::int16_t offset) {
    for (int k = 0; k < kMeshPoints; ++k) {
        MeshTex[k] = {static_cast<std::int16_t>(17 * (k % kMeshColumns)),
                      static_cast<std::int16_t>(5 * (k / kMeshColumns) + offset)};
    }
}

void RearrangeLogoTexture() {
    // 16,000 bytes are 62.5 rows, more than one band; the load from row 50 on overwrites the
    // surplus, so the move must come first. Offset 0 then shows what offset 150 showed before.
    std::memmove(LogoTexture, LogoTexture + 150 * 256, 16000);
    partlib::RowWidth = 256;
    partlib::LoadPcx(partlib::kContainerName, "logo05.pcx", 0, 50, 200, LogoTexture,
                     kLogoTextureSize);
}

void MaskedTexTriangle(const engine3d::TexCorner& a, const engine3d::TexCorner& b,
                       const engine3d::TexCorner& c) {
    // Texel 0 keeps the frame's pixel.
    engine3d::WalkTexels(a, b, c, LogoTexture, WorkFrame,
                         [](std::uint8_t& out, std::uint8_t texel) {
                             if (texel != 0) out = texel;
                         });
}

void DrawLogoMesh() {
    auto corner = [](int k) {
        return engine3d::TexCorner{MeshPos[k].x, MeshPos[k].y, MeshTex[k].x, MeshTex[k].y};
    };
    for (int q = 0; q < (kMeshColumns - 1) * (kMeshRows - 1); ++q) {
        // Skips the last column, which starts no quad: q = 14 gives v = 15, not 14.
        const int v = kMeshColumns * (q / (kMeshColumns - 1)) + q % (kMeshColumns - 1);
        MaskedTexTriangle(corner(v), corner(v + 1), corner(v + 16));
        MaskedTexTriangle(corner(v), corner(v + 15), corner(v + 16));
    }
}

}  // namespace memberlist
