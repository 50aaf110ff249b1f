// The textured face: its rotation about the vertical axis, depth order and drawing.
#pragma once

#include <cstdint>

#include "engine3d/object.h"
#include "engine3d/p3d.h"

namespace tunnel {

constexpr std::int16_t kFaceDepth = 300;  // the object sits at (0, 0, 300)

// Rotates every vertex by faceAngle (whole degrees, 0..359) about the vertical axis, projects
// it at depth 300 into vertexInfo's screen point, gives every FaceOrder position the mean
// rotated depth of its corners as DepthKey and sorts FaceOrder nearest first. FaceOrder is
// permuted in place: each frame's sort starts from the order the previous frame left.
// engine3d::BuildSinTables must have run.
void TransformObject(engine3d::P3dObject& object, engine3d::ObjectTables& tables,
                     std::uint16_t faceAngle);

// Draws the FaceOrder positions faceCount - faceCut down to 0 with TexTriangle: farther faces
// first, the nearest last. faceCut = faceCount draws only the nearest face. Positions past
// the object's faces are never read, whatever faceCut holds.
void DrawFaces(const engine3d::P3dObject& object, const engine3d::ObjectTables& tables, int faceCut,
               const std::uint8_t* objectTexture, std::int16_t colourOffset,
               std::uint8_t* frameBuffer);

// The face as the scenes drive it.
struct FaceScene {
    engine3d::P3dObject* object = nullptr;
    engine3d::ObjectTables* tables = nullptr;
    std::uint16_t FaceAngle = 0;  // whole degrees, 0..359
    std::int16_t FaceCut = 1;     // FaceOrder positions faceCount - FaceCut down to 0 are drawn
    std::int16_t ColourOffset = 0;
    const std::uint8_t* ObjectTexture = nullptr;  // 256 x 256
};

enum class Backdrop {
    Picture,  // a 320 x 200 frame copied whole
    Plasma,   // the 256 x 256 plasma, its top 200 rows at columns 32..287
};

// One object frame: TransformObject (when `transform`), the backdrop into frameBuffer, the faces
// over it, frameBuffer to the Screen; a transforming frame then turns the face by 4 degrees.
void ObjectFrame(FaceScene& face, bool transform, Backdrop kind, const std::uint8_t* backdrop,
                 std::uint8_t* frameBuffer);

}  // namespace tunnel
