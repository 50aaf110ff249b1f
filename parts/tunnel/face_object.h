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
void DrawFaces(const engine3d::P3dObject& object, const engine3d::ObjectTables& tables,
               int faceCut, const std::uint8_t* objectTexture, std::int16_t colourOffset,
               std::uint8_t* frameBuffer);

}  // namespace tunnel
