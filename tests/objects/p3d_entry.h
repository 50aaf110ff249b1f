// A P3D entry's bytes laid into the engine's object record by the file's layout alone, for the
// tests that work frames out from the rules (no reader of the engine or the parts involved).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/p3d.h"

namespace fixture {

// Counts, flag, vertices, faces (into records 1..NF), the texture block when the flag is 1 and
// `withTexture` asks for it (it is skipped over otherwise), then one face list per vertex.
// Returns nothing when the bytes are too short or the counts pass the record's tables.
inline std::unique_ptr<engine3d::P3dObject> P3dFromBytes(const std::vector<std::uint8_t>& b,
                                                         bool withTexture) {
    if (b.size() < 5) return nullptr;
    const auto word = [&b](std::size_t at) {
        return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
    };
    const int nv = word(0), nf = word(2);
    const bool hasTexture = b[4] == 1;
    const std::size_t texture = 5 + 6 * nv + 8 * nf;
    const std::size_t lists = texture + (hasTexture ? 4 * nv : 0);
    if (nv > engine3d::kP3dMaxVertices || nf > engine3d::kP3dMaxFaces || b.size() < lists + 34 * nv)
        return nullptr;
    auto object = std::make_unique<engine3d::P3dObject>();
    object->vertexCount = static_cast<std::int16_t>(nv);
    object->faceCount = static_cast<std::int16_t>(nf);
    for (int v = 0; v < nv; ++v) {
        object->vertices[v] = {static_cast<std::int16_t>(word(5 + 6 * v)),
                               static_cast<std::int16_t>(word(7 + 6 * v)),
                               static_cast<std::int16_t>(word(9 + 6 * v))};
        if (hasTexture && withTexture) {
            object->texCoords[v] = {word(texture + 4 * v), word(texture + 4 * v + 2)};
        }
        engine3d::P3dFaceList& list = object->vertexInfo[v].list;
        list.count = word(lists + 34 * v);
        for (int k = 0; k < engine3d::kP3dListSlots; ++k)
            list.face[k] = word(lists + 34 * v + 2 + 2 * k);
    }
    for (int f = 0; f < nf; ++f) {
        const std::size_t at = 5 + 6 * nv + 8 * f;
        object->faces[f + 1] = {word(at), word(at + 2), word(at + 4), word(at + 6)};
    }
    return object;
}

}  // namespace fixture
