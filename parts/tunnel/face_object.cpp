// The face's transform (one turn about the vertical axis) and its painter's-order drawing.
#include "parts/tunnel/face_object.h"

#include <algorithm>

#include "engine3d/affine_triangle.h"
#include "engine3d/fixed.h"
#include "engine3d/trig.h"
#include "partlib/screen.h"
#include "parts/tunnel/plasma.h"

namespace tunnel {

using engine3d::MulTab;
using engine3d::TexCorner;
using engine3d::TexTriangle;
using engine3d::Wrap16;

// Turns every vertex by faceAngle, projects it and re-sorts the faces, leaving the results in the
// tables and vertexInfo for DrawFaces. The angle indexes the sine tables directly, and ObjectFrame
// keeps it below 360.
void TransformObject(engine3d::P3dObject& object, engine3d::ObjectTables& tables,
                     std::uint16_t faceAngle) {
    const std::int16_t s = engine3d::SinTab[faceAngle];
    const std::int16_t c = engine3d::CosTab[faceAngle];
    for (int i = 0; i < object.vertexCount; ++i) {
        const engine3d::P3dVertex& v = object.vertices[i];
        const std::int16_t x = Wrap16(MulTab(v.z, s) + MulTab(v.x, c));
        const std::int16_t z = Wrap16(MulTab(v.z, c) - MulTab(v.x, s));
        tables.RotatedVertices[i] = {x, v.y, z};
        // kFaceDepth goes into the projection only; the stored z stays relative to the object, and
        // a shift common to all faces would not alter their order.
        const engine3d::ScreenPoint p = engine3d::ProjectPoint(x, v.y, Wrap16(z + kFaceDepth));
        object.vertexInfo[i].screenX = p.x;
        object.vertexInfo[i].screenY = p.y;
    }
    for (int i = 0; i < object.faceCount; ++i) {
        const engine3d::P3dFace& f = tables.FaceOrder[i];
        const int sum = tables.RotatedVertices[f.a].z + tables.RotatedVertices[f.b].z +
                        tables.RotatedVertices[f.c].z;
        // Key i belongs to the face now in slot i, so keys are rebuilt before each sort. It is the
        // truncated mean z: 100, 200 and 301 give 601 / 3 = 200.
        tables.DepthKey[i] = static_cast<std::int16_t>(Wrap16(sum) / 3);
    }
    engine3d::SortFaces(tables, 0, object.faceCount - 1);
}

void DrawFaces(const engine3d::P3dObject& object, const engine3d::ObjectTables& tables, int faceCut,
               const std::uint8_t* objectTexture, std::int16_t colourOffset,
               std::uint8_t* frameBuffer) {
    auto corner = [&](std::uint16_t v) {
        const engine3d::VertexInfo& info = object.vertexInfo[v];
        const engine3d::P3dTexCoord& t = object.texCoords[v];
        return TexCorner{info.screenX, info.screenY, static_cast<std::int16_t>(t.u),
                         static_cast<std::int16_t>(t.v)};
    };
    // A cut below 1 would start past the last face: the sequence keeps it at 1 or more.
    const int first = object.faceCount - std::max(faceCut, 1);
    // Later faces paint over earlier ones, so slot 0 ends on top. With 100 faces, a cut of 1
    // starts at slot 99 and a cut of 5 at 95, leaving out the last four; a cut above faceCount
    // draws none.
    for (int i = first; i >= 0; --i) {
        const engine3d::P3dFace& f = tables.FaceOrder[i];
        TexTriangle(corner(f.a), corner(f.b), corner(f.c), objectTexture, colourOffset,
                    frameBuffer);
    }
}

void ObjectFrame(FaceScene& face, bool transform, Backdrop kind, const std::uint8_t* backdrop,
                 std::uint8_t* frameBuffer) {
    // Without a transform the face holds its last pose, so one must have run before.
    if (transform) TransformObject(*face.object, *face.tables, face.FaceAngle);
    if (kind == Backdrop::Picture) {
        partlib::CopyBuffer(backdrop, frameBuffer);
    } else {
        CopyPlasmaToFrame(backdrop, frameBuffer);
    }
    DrawFaces(*face.object, *face.tables, face.FaceCut, face.ObjectTexture, face.ColourOffset,
              frameBuffer);
    partlib::CopyToScreen(frameBuffer);
    if (transform) {
        face.FaceAngle = static_cast<std::uint16_t>(face.FaceAngle + 4);
        // 356 + 4 wraps to 0: from 0, a turn takes 90 transformed frames.
        if (face.FaceAngle >= 360) face.FaceAngle = 0;
    }
}

}  // namespace tunnel
