// The P3D encoder and decoder of the asset builder.
#include "assets/lib/p3d.h"

#include <stdexcept>
#include <string>

namespace assets {
namespace {

// Converts triangle meshes to and from a five-byte header followed by blocks of 16-bit values, low
// byte first. WriteP3d validates the mesh, derives the face lists with FacesOfVertices and appends
// the blocks in a fixed order. ReadP3d walks the same order, rebuilds the lists from the decoded
// faces and requires the stored ones to match. The block sizes appear in both functions, so a
// layout change has to be made in both.
void Put16(Bytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

int GetU16(const Bytes& in, std::size_t at) {
    // Does no bounds check; ReadP3d's exact size test keeps its offsets inside the data.
    return in[at] | (in[at + 1] << 8);
}
int GetS16(const Bytes& in, std::size_t at) {
    // Reinterprets the upper half of the range as negative: 0xFFFE reads as 65534 and becomes -2.
    return static_cast<std::int16_t>(GetU16(in, at));
}

bool FitsS16(int v) {
    return v >= -32768 && v <= 32767;
}

}  // namespace

std::vector<std::vector<int>> FacesOfVertices(const P3dMesh& mesh) {
    std::vector<std::vector<int>> lists(mesh.vertices.size());
    const int nv = static_cast<int>(mesh.vertices.size());
    for (int f = 0; f < static_cast<int>(mesh.faces.size()); ++f) {
        const P3dFace& face = mesh.faces[f];
        for (int v : {face.a, face.b, face.c}) {
            // Checked before the index is used on lists, so a bad face raises an error instead of
            // reaching outside the vector.
            if (v < 0 || v >= nv)
                throw std::invalid_argument("face " + std::to_string(f) + " names vertex " +
                                            std::to_string(v));
            // Faces are visited in ascending order, so each list comes out sorted and comparing
            // with its last entry is enough to drop a repeat within one face.
            if (lists[v].empty() || lists[v].back() != f) lists[v].push_back(f);
        }
    }
    return lists;
}

Bytes WriteP3d(const P3dMesh& mesh) {
    const int nv = static_cast<int>(mesh.vertices.size());
    const int nf = static_cast<int>(mesh.faces.size());
    // The upper limit also keeps the 1-based face numbers in the lists within a positive signed
    // 16-bit value.
    if (nv < 1 || nv > 32767 || nf < 1 || nf > 32767)
        throw std::invalid_argument("P3D counts out of range");
    const bool textured = !mesh.texCoords.empty();
    if (textured && static_cast<int>(mesh.texCoords.size()) != nv)
        throw std::invalid_argument("P3D texture block needs one pair per vertex");
    // FacesOfVertices merges repeated corners silently, so they have to be rejected here.
    for (int f = 0; f < nf; ++f) {
        const P3dFace& face = mesh.faces[f];
        if (face.a == face.b || face.b == face.c || face.a == face.c)
            throw std::invalid_argument("face " + std::to_string(f) + " repeats a vertex");
    }
    const auto lists = FacesOfVertices(mesh);
    for (int v = 0; v < nv; ++v) {
        const auto n = lists[v].size();
        if (n < 1 || n > kP3dMaxFacesPerVertex)
            throw std::invalid_argument("vertex " + std::to_string(v) + " is on " +
                                        std::to_string(n) + " faces");
    }

    Bytes out;
    // Per item: 6 bytes for three coordinates, 8 for three indices and the shade, 4 for a texture
    // pair, 34 for a count and 16 slots. One untextured triangle takes 5 + 18 + 8 + 102 = 133
    // bytes.
    out.reserve(5 + 6 * nv + 8 * nf + (textured ? 4 * nv : 0) + 34 * nv);
    Put16(out, nv);
    Put16(out, nf);
    out.push_back(textured ? 1 : 0);
    for (const P3dVertex& p : mesh.vertices) {
        // Put16 keeps just the low 16 bits, so without this test 40000 would read back as -25536.
        if (!FitsS16(p.x) || !FitsS16(p.y) || !FitsS16(p.z))
            throw std::invalid_argument("vertex outside 16 bits");
        Put16(out, p.x);
        Put16(out, p.y);
        Put16(out, p.z);
    }
    for (const P3dFace& face : mesh.faces) {
        Put16(out, face.a);
        Put16(out, face.b);
        Put16(out, face.c);
        Put16(out, 0);  // shade: filled in by the engine every frame
    }
    if (textured) {
        for (const P3dTexCoord& t : mesh.texCoords) {
            if (t.u < 0 || t.u > 255 || t.v < 0 || t.v > 255)
                throw std::invalid_argument("texture coordinate outside 0..255");
            Put16(out, t.u);
            Put16(out, t.v);
        }
    }
    for (const auto& list : lists) {
        Put16(out, static_cast<int>(list.size()));
        // Adding 1 leaves 0 free to mark an unused slot: faces 0 and 4 are stored as 2, 1, 5 and
        // fourteen zeros.
        for (int k = 0; k < kP3dMaxFacesPerVertex; ++k)
            Put16(out, k < static_cast<int>(list.size()) ? list[k] + 1 : 0);
    }
    return out;
}

P3dMesh ReadP3d(const Bytes& bytes) {
    if (bytes.size() < 5) throw std::runtime_error("P3D too short");
    const int nv = GetU16(bytes, 0);
    const int nf = GetU16(bytes, 2);
    const int flag = bytes[4];
    // Requiring the exact size here is what allows the loops below to read without further length
    // tests.
    const std::size_t expected = 5 + 6u * nv + 8u * nf + (flag == 1 ? 4u * nv : 0) + 34u * nv;
    if (bytes.size() != expected)
        throw std::runtime_error("P3D size " + std::to_string(bytes.size()) + ", counts say " +
                                 std::to_string(expected));

    P3dMesh mesh;
    // One offset runs through all the blocks, so the loops must stay in file order.
    std::size_t at = 5;
    for (int i = 0; i < nv; ++i, at += 6)
        mesh.vertices.push_back({GetS16(bytes, at), GetS16(bytes, at + 2), GetS16(bytes, at + 4)});
    for (int i = 0; i < nf; ++i, at += 8) {
        mesh.faces.push_back({GetU16(bytes, at), GetU16(bytes, at + 2), GetU16(bytes, at + 4)});
        if (GetU16(bytes, at + 6) != 0) throw std::runtime_error("P3D face shade not 0");
    }
    if (flag == 1)
        for (int i = 0; i < nv; ++i, at += 4)
            mesh.texCoords.push_back({GetU16(bytes, at), GetU16(bytes, at + 2)});

    std::vector<std::vector<int>> lists;
    try {
        lists = FacesOfVertices(mesh);
    } catch (const std::invalid_argument& e) {
        // Bad indices in a file surface as the same exception type as other malformed data, not as
        // a caller's argument error.
        throw std::runtime_error(e.what());
    }
    for (int v = 0; v < nv; ++v, at += 34) {
        const int count = GetU16(bytes, at);
        // Comparing the counts first makes lists[v][k] valid for k < count below.
        if (count != static_cast<int>(lists[v].size()))
            throw std::runtime_error("P3D list of vertex " + std::to_string(v) +
                                     " has the wrong count");
        for (int k = 0; k < kP3dMaxFacesPerVertex; ++k) {
            const int slot = GetU16(bytes, at + 2 + 2 * k);
            // Unused slots are compared as well, so stray values after the last face are rejected.
            const int want = k < count ? lists[v][k] + 1 : 0;
            if (slot != want)
                throw std::runtime_error("P3D list of vertex " + std::to_string(v) +
                                         " differs from its faces");
        }
    }
    return mesh;
}

}  // namespace assets
