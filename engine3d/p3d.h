// P3D polygon objects: the file's records, the in-memory object and its reader.
//
// A P3D entry is little-endian, without a signature or gaps:
//   u16 vertexCount NV, u16 faceCount NF, u8 texFlag,
//   NV x P3dVertex (6 bytes), NF x P3dFace (8 bytes),
//   NV x P3dTexCoord (4 bytes, only when texFlag = 1),
//   NV x P3dFaceList (34 bytes, one per vertex in vertex order).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace engine3d {

// Capacity of the object tables: the largest shipped object has 488 vertices and 864 faces.
constexpr int kP3dMaxVertices = 512;
constexpr int kP3dMaxFaces = 1024;
constexpr int kP3dListSlots = 16;

struct P3dVertex {
    std::int16_t x, y, z;  // object units; x right, y down, z away from the viewer
};

struct P3dFace {
    std::uint16_t a, b, c;  // 0-based vertex indices, the corners in drawing order
    std::uint16_t shade;    // 0 in the file; the object parts write the face brightness here
};

struct P3dTexCoord {
    std::uint16_t u, v;  // texel column and row in a texture 256 texels wide
};

struct P3dFaceList {
    std::uint16_t count;                            // 1..16 faces use the vertex
    std::array<std::uint16_t, kP3dListSlots> face;  // 1-based face numbers, ascending, then 0s
};

struct VertexInfo {
    std::int16_t screenX, screenY;  // written by the projection every frame
    P3dFaceList list;
};

struct P3dObject {
    std::int16_t vertexCount = 0;
    std::int16_t faceCount = 0;
    std::array<P3dVertex, kP3dMaxVertices> vertices{};
    // Record 0 is a sentinel with shade 0; the file's faces are records 1..faceCount, so a face
    // number from a vertex list indexes this table directly.
    std::array<P3dFace, kP3dMaxFaces + 1> faces{};
    std::array<P3dTexCoord, kP3dMaxVertices> texCoords{};  // only filled when read
    std::array<VertexInfo, kP3dMaxVertices> vertexInfo{};
};

// Whether the reader takes the texture block when the file's flag announces one. The tunnel
// part does; the object parts read the flag and never read a texture block.
enum class P3dTexture : std::uint8_t { Skip, Read };

// Size in bytes of an entry with these counts, read the way `texture` says.
std::size_t P3dSize(int vertexCount, int faceCount, bool hasTexture);

// Fills `object` from the bytes of a P3D entry. An entry that is too short, whose counts exceed
// the tables, or that is damaged (a corner >= NV, a list count outside 1..16, a listed face
// outside 1..NF) leaves the empty object: both counts 0, nothing drawn. Returns whether the
// object was taken.
bool ParseP3d(std::span<const std::uint8_t> bytes, P3dObject& object, P3dTexture texture);

// Reads the entry `entryName` of the container `containerName` into `object` (FindEntry, then
// the bytes at its offset). A missing entry or unreadable container gives the empty object.
bool LoadP3d(P3dObject& object, std::string_view containerName, std::string_view entryName,
             P3dTexture texture = P3dTexture::Skip);

}  // namespace engine3d
