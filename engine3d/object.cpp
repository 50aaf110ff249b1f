// The rotating object: vertex pass, face pass, depth sort and draw pass of one frame.
#include "engine3d/object.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "engine3d/fixed.h"
#include "engine3d/gouraud_fill.h"
#include "engine3d/gouraud_fill_avx2.h"
#include "engine3d/trig.h"

namespace engine3d {
namespace {

constexpr std::int16_t kObjectDepth = 305;  // the object offset (0, 0, 305), added for projection

// A product of two 16-bit values, taken in 16 bits.
constexpr std::int16_t Mul16(std::int16_t a, std::int16_t b) {
    return Wrap16(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(a)) *
                                  static_cast<std::uint32_t>(static_cast<std::int32_t>(b))));
}

// Brightness of a face from its rotated corners: |nz| * scale div |n|, 0 for a zero normal.
std::uint16_t FaceShade(RotatedVertex A, RotatedVertex B, RotatedVertex C,
                        const ObjectFrameParams& params) {
    const std::int16_t e1x = Wrap16(B.x - A.x), e1y = Wrap16(B.y - A.y), e1z = Wrap16(B.z - A.z);
    const std::int16_t e2x = Wrap16(C.x - A.x), e2y = Wrap16(C.y - A.y), e2z = Wrap16(C.z - A.z);
    std::int16_t nx = Wrap16(Mul16(e1y, e2z) - Mul16(e1z, e2y));
    std::int16_t ny = Wrap16(Mul16(e1z, e2x) - Mul16(e1x, e2z));
    std::int16_t nz = Wrap16(Mul16(e1x, e2y) - Mul16(e1y, e2x));
    if (params.normalDivisor > 1) {
        nx = static_cast<std::int16_t>(nx / params.normalDivisor);
        ny = static_cast<std::int16_t>(ny / params.normalDivisor);
        nz = static_cast<std::int16_t>(nz / params.normalDivisor);
    }
    // The squares and their sum are 32-bit and may wrap; a wrapped, negative length is no light.
    const auto square = [](std::int16_t v) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) * v);
    };
    const auto length2 = static_cast<std::int32_t>(square(nx) + square(ny) + square(nz));
    if (length2 <= 0) return 0;
    const auto r = static_cast<std::int32_t>(std::sqrt(static_cast<double>(length2)));
    const std::int32_t shade = std::abs(static_cast<std::int32_t>(nz)) * params.shadeScale / r;
    return static_cast<std::uint16_t>(shade);
}

// Painter's order: FaceOrder[faceCount - 1] first, FaceOrder[0] (the nearest) last. The
// fillers' edge walk is inlined here, once for SSE2 alone and once for AVX2.
template <class PixelRule>
void DrawFaces(const ObjectTables& tables, int vertexCount, int faceCount, std::uint8_t* frame) {
    const GouraudCorner* corners = tables.Corners.data();
    for (int i = faceCount - 1; i >= 0; --i) {
        const P3dFace& f = tables.FaceOrder[i];
        if (f.a >= vertexCount || f.b >= vertexCount || f.c >= vertexCount) continue;  // damaged
        detail::GouraudFill(frame, corners[f.a], corners[f.b], corners[f.c], PixelRule{});
    }
}

template <class PixelRule>
ENGINE3D_AVX2 void DrawFacesAvx2(const ObjectTables& tables, int vertexCount, int faceCount,
                                 std::uint8_t* frame) {
    const GouraudCorner* corners = tables.Corners.data();
    for (int i = faceCount - 1; i >= 0; --i) {
        const P3dFace& f = tables.FaceOrder[i];
        if (f.a >= vertexCount || f.b >= vertexCount || f.c >= vertexCount) continue;  // damaged
        detail::GouraudFillAvx2(frame, corners[f.a], corners[f.b], corners[f.c], PixelRule{});
    }
}

template <class PixelRule>
void Draw(const ObjectTables& tables, int vertexCount, int faceCount, std::uint8_t* frame) {
    if (detail::WideVectors()) {
        DrawFacesAvx2<PixelRule>(tables, vertexCount, faceCount, frame);
    } else {
        DrawFaces<PixelRule>(tables, vertexCount, faceCount, frame);
    }
}

}  // namespace

ScreenPoint ProjectPoint(std::int16_t x, std::int16_t y, std::int16_t z) {
    if (z == 0) z = 1;
    return {Wrap16(Wrap16(x * 128) / z + 160), Wrap16(Wrap16(y * 128) / z + 100)};
}

RotatedVertex RotateVertex(P3dVertex v, std::uint16_t angle, RotationMode mode) {
    const std::int16_t s = SinTab[angle % kAngleSteps];
    const std::int16_t c = CosTab[angle % kAngleSteps];
    // About the x axis.
    const std::int16_t x1 = v.x;
    const std::int16_t y1 = Wrap16(MulTab(v.y, c) - MulTab(v.z, s));
    const std::int16_t z1 = Wrap16(MulTab(v.y, s) + MulTab(v.z, c));
    // About the z axis; the sheared mode feeds the new x into y.
    const std::int16_t x2 = Wrap16(MulTab(x1, c) - MulTab(y1, s));
    const std::int16_t y2 = mode == RotationMode::Standard ? Wrap16(MulTab(x1, s) + MulTab(y1, c))
                                                           : Wrap16(MulTab(x2, s) + MulTab(y1, c));
    return {x2, y2, z1};
}

void InitFaceOrder(const P3dObject& object, ObjectTables& tables) {
    const int faceCount = std::clamp<int>(object.faceCount, 0, kP3dMaxFaces);
    std::copy_n(object.faces.begin() + 1, faceCount, tables.FaceOrder.begin());
}

std::int16_t VertexShade(const P3dObject& object, int v) {
    assert(v >= 0 && v < kP3dMaxVertices && "VertexShade: vertex outside the tables");
    const int faceCount = std::clamp<int>(object.faceCount, 0, kP3dMaxFaces);
    const P3dFaceList& list = object.vertexInfo[v].list;
    const int count = std::min<int>(list.count, kP3dListSlots);
    if (count == 0) return 0;  // a damaged list: no faces, no light
    std::uint16_t sum = 0;
    for (int k = 0; k < count; ++k) {
        const std::uint16_t face = list.face[k];
        // A face number beyond the object is damage and counts as the sentinel (shade 0).
        if (face <= faceCount) sum = static_cast<std::uint16_t>(sum + object.faces[face].shade);
    }
    return static_cast<std::int16_t>(sum / count);
}

void RenderObjectFrame(P3dObject& object, ObjectTables& tables, std::uint16_t angle,
                       const ObjectFrameParams& params, std::uint8_t* frame) {
    const int vertexCount = std::clamp<int>(object.vertexCount, 0, kP3dMaxVertices);
    const int faceCount = std::clamp<int>(object.faceCount, 0, kP3dMaxFaces);
    auto& rotated = tables.RotatedVertices;

    for (int i = 0; i < vertexCount; ++i) {
        const RotatedVertex r = RotateVertex(object.vertices[i], angle, params.rotation);
        rotated[i] = r;
        const ScreenPoint p = ProjectPoint(r.x, r.y, Wrap16(r.z + kObjectDepth));
        object.vertexInfo[i].screenX = p.x;
        object.vertexInfo[i].screenY = p.y;
    }

    const auto z = [&](std::uint16_t v) -> std::int32_t {
        return v < vertexCount ? rotated[v].z : 0;
    };
    for (int i = 0; i < faceCount; ++i) {
        const P3dFace& order = tables.FaceOrder[i];
        tables.DepthKey[i] =
            static_cast<std::int16_t>(Wrap16(z(order.a) + z(order.b) + z(order.c)) / 3);
        P3dFace& face = object.faces[i + 1];
        face.shade = face.a < vertexCount && face.b < vertexCount && face.c < vertexCount
                         ? FaceShade(rotated[face.a], rotated[face.b], rotated[face.c], params)
                         : 0;
    }

    SortFaces(tables, 0, faceCount - 1);

    // A corner's shade depends only on the face shades of this frame: once per vertex.
    for (int v = 0; v < vertexCount; ++v) {
        const VertexInfo& info = object.vertexInfo[v];
        tables.Corners[v] = {info.screenX, info.screenY, VertexShade(object, v)};
    }

    // The plain and the clipping filler are one (every filler keeps to the screen).
    if (params.variant == GouraudVariant::Add) {
        Draw<detail::AddShadeSaturated>(tables, vertexCount, faceCount, frame);
    } else {
        Draw<detail::WriteShade>(tables, vertexCount, faceCount, frame);
    }
}

}  // namespace engine3d
