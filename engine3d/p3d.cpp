// Reading P3D objects: the byte layout into a P3dObject, guarded against short and damaged data.
#include "engine3d/p3d.h"

#include <algorithm>
#include <vector>

#include "machine/machine.h"
#include "partlib/entries.h"

namespace engine3d {
namespace {

constexpr std::size_t kHeaderSize = 5;
constexpr std::size_t kVertexSize = 6;
constexpr std::size_t kFaceSize = 8;
constexpr std::size_t kTexCoordSize = 4;
constexpr std::size_t kFaceListSize = 34;

// Little-endian reading through a byte span whose length has been checked beforehand.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint16_t U16() {
        const std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
    std::uint8_t U8() { return bytes_[pos_++]; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

void MakeEmpty(P3dObject& object) {
    object.vertexCount = 0;
    object.faceCount = 0;
    object.faces[0].shade = 0;
}

// A face naming a corner past the vertices, or a list whose count or face numbers leave the
// object, is damage: the engine would follow it out of its tables.
bool Intact(const P3dObject& object) {
    const int nv = object.vertexCount;
    const int nf = object.faceCount;
    for (int f = 1; f <= nf; ++f) {
        const P3dFace& face = object.faces[f];
        if (face.a >= nv || face.b >= nv || face.c >= nv) return false;
    }
    for (int v = 0; v < nv; ++v) {
        const P3dFaceList& list = object.vertexInfo[v].list;
        if (list.count < 1 || list.count > kP3dListSlots) return false;
        for (int k = 0; k < list.count; ++k) {
            if (list.face[k] < 1 || list.face[k] > nf) return false;
        }
    }
    return true;
}

}  // namespace

std::size_t P3dSize(int vertexCount, int faceCount, bool hasTexture) {
    const auto nv = static_cast<std::size_t>(vertexCount);
    const auto nf = static_cast<std::size_t>(faceCount);
    return kHeaderSize + kVertexSize * nv + kFaceSize * nf + (hasTexture ? kTexCoordSize * nv : 0) +
           kFaceListSize * nv;
}

bool ParseP3d(std::span<const std::uint8_t> bytes, P3dObject& object, P3dTexture texture) {
    MakeEmpty(object);
    if (bytes.size() < kHeaderSize) return false;
    ByteReader in(bytes);
    const std::uint16_t nv = in.U16();
    const std::uint16_t nf = in.U16();
    const bool readTexture = in.U8() == 1 && texture == P3dTexture::Read;
    if (nv > kP3dMaxVertices || nf > kP3dMaxFaces) return false;
    if (bytes.size() < P3dSize(nv, nf, readTexture)) return false;

    for (int i = 0; i < nv; ++i) {
        P3dVertex& v = object.vertices[i];
        v.x = in.S16();
        v.y = in.S16();
        v.z = in.S16();
    }
    for (int i = 1; i <= nf; ++i) {
        P3dFace& f = object.faces[i];
        f.a = in.U16();
        f.b = in.U16();
        f.c = in.U16();
        f.shade = in.U16();
    }
    if (readTexture) {
        for (int i = 0; i < nv; ++i) {
            object.texCoords[i].u = in.U16();
            object.texCoords[i].v = in.U16();
        }
    }
    for (int i = 0; i < nv; ++i) {
        P3dFaceList& list = object.vertexInfo[i].list;  // the screen position is left alone
        list.count = in.U16();
        for (std::uint16_t& face : list.face) face = in.U16();
    }
    object.vertexCount = static_cast<std::int16_t>(nv);
    object.faceCount = static_cast<std::int16_t>(nf);
    if (!Intact(object)) {
        MakeEmpty(object);
        return false;
    }
    return true;
}

bool LoadP3d(P3dObject& object, std::string_view containerName, std::string_view entryName,
             P3dTexture texture) {
    MakeEmpty(object);
    std::int32_t offset = -1, size = -1;
    partlib::FindEntry(containerName, entryName, offset, size);
    if (offset < 0 || size <= 0) return false;
    // No valid object is larger than the tables allow; a bigger entry is read only that far.
    const std::size_t largest = P3dSize(kP3dMaxVertices, kP3dMaxFaces, true);
    std::vector<std::uint8_t> bytes(std::min<std::size_t>(static_cast<std::size_t>(size), largest));
    const int file = machine::FileOpen(containerName);
    if (file < 0) return false;
    std::int64_t got = -1;
    if (machine::FileSeek(file, offset)) got = machine::FileRead(file, bytes.data(), bytes.size());
    machine::FileClose(file);
    if (got < 0) return false;
    bytes.resize(static_cast<std::size_t>(got));
    return ParseP3d(bytes, object, texture);
}

}  // namespace engine3d
