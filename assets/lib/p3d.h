// P3D triangle meshes: vertices, faces, optional texture coordinates and, per vertex, the
// ascending list of the faces that use it.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/asset.h"

namespace assets {

struct P3dVertex {
    int x = 0, y = 0, z = 0;  // object units; x right, y down, z away from the viewer
};
struct P3dFace {
    int a = 0, b = 0, c = 0;  // 0-based vertex indices
};
struct P3dTexCoord {
    int u = 0, v = 0;  // texel column and row in a 256-wide texture
};

struct P3dMesh {
    std::vector<P3dVertex> vertices;
    std::vector<P3dFace> faces;
    std::vector<P3dTexCoord> texCoords;  // empty, or one per vertex
};

// The most faces a vertex list can name.
constexpr int kP3dMaxFacesPerVertex = 16;

// Encodes a mesh: counts, texture flag, vertex block, face block (shade 0), texture block when
// there are texture coordinates, then for every vertex its count and 16 slots: the 1-based
// numbers of the faces that use it, ascending, zero-filled.
// Throws std::invalid_argument when a coordinate does not fit 16 bits, an index is out of
// range, a face repeats a vertex, a vertex is on no face or on more than 16, or the texture
// block does not have one pair per vertex.
Bytes WriteP3d(const P3dMesh& mesh);

// Decodes a P3D (the lists are checked against the faces). Throws std::runtime_error on
// a malformed file. Used by the contact sheet and the checks on the generated entries.
P3dMesh ReadP3d(const Bytes& bytes);

// Per vertex, the 0-based indices of the faces that use it, ascending.
std::vector<std::vector<int>> FacesOfVertices(const P3dMesh& mesh);

}  // namespace assets
