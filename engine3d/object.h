// The rotating object: vertex transform and projection, face shading, depth order, drawing.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine3d/gouraud.h"
#include "engine3d/p3d.h"

namespace engine3d {

enum class RotationMode : std::uint8_t {
    Standard,  // about the x axis, then about the z axis
    Sheared,   // the second turn uses the new x for y: not a rotation, flat at 90 degrees
};

enum class GouraudVariant : std::uint8_t { Plain, Clip, Add };

struct RotatedVertex {
    std::int16_t x, y, z;  // rotated, before the object offset
};

// The engine's per-frame tables for one object.
struct ObjectTables {
    std::array<RotatedVertex, kP3dMaxVertices> RotatedVertices{};
    // The drawing order: copies of the face records, reordered in place by every frame's sort.
    std::array<P3dFace, kP3dMaxFaces> FaceOrder{};
    std::array<std::int16_t, kP3dMaxFaces> DepthKey{};  // DepthKey[i] belongs to FaceOrder[i]
    // Every vertex as a triangle corner in the current frame: its screen point and its
    // VertexShade, which is the same for every face that uses it.
    std::array<GouraudCorner, kP3dMaxVertices> Corners{};
};

// What one scene draws with.
struct ObjectFrameParams {
    RotationMode rotation = RotationMode::Standard;
    std::int16_t normalDivisor = 8;  // 1 or 8
    std::int16_t shadeScale = 255;   // the shade of a face seen head-on
    GouraudVariant variant = GouraudVariant::Plain;
};

struct ScreenPoint {
    std::int16_t x, y;
};

// m(p, t) = (p * t) div 128, the product cut to 16 bits: the engine's table multiplication.
constexpr std::int16_t MulTab(std::int16_t p, std::int16_t t) {
    return static_cast<std::int16_t>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p * t)) /
                                     128);
}

// Perspective onto the 320 x 200 screen: column (x*128 as 16-bit) div z + 160, row likewise
// + 100; a depth of 0 counts as 1. No clipping.
ScreenPoint ProjectPoint(std::int16_t x, std::int16_t y, std::int16_t z);

// Rotates one vertex by the angle (whole degrees, 0..359) in the given mode.
RotatedVertex RotateVertex(P3dVertex v, std::uint16_t angle, RotationMode mode);

// Sorts faceOrder[lo..hi] together with depthKey[lo..hi], ascending by key (signed 16-bit):
// a quicksort with Hoare partitioning and the first key of a range as pivot. It is not
// stable, and the exact exchanges decide the order of equal keys, which carries over to the
// next frame. The ranges still to sort wait on a list of their own, not on the call stack.
void SortFaces(std::span<P3dFace> faceOrder, std::span<std::int16_t> depthKey, int lo, int hi);
inline void SortFaces(ObjectTables& tables, int lo, int hi) {
    SortFaces(tables.FaceOrder, tables.DepthKey, lo, hi);
}

// Copies the object's faces, in file order, into FaceOrder (once, after loading).
void InitFaceOrder(const P3dObject& object, ObjectTables& tables);

// Brightness of the faces around vertex v: the mean of their shade words (summed as unsigned
// 16-bit, divided by the list's count).
std::int16_t VertexShade(const P3dObject& object, int v);

// One frame: rotates and projects every vertex by `angle`, shades every face, computes the
// depth keys, sorts FaceOrder and draws all faces farthest first into `frame` (64,000 bytes).
// The caller prepares the frame before and advances the angle after.
void RenderObjectFrame(P3dObject& object, ObjectTables& tables, std::uint16_t angle,
                       const ObjectFrameParams& params, std::uint8_t* frame);

}  // namespace engine3d
