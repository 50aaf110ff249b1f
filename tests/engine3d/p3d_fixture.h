// Small P3D objects and containers written byte for byte, for the engine's and the parts' tests.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

struct Mesh {
    std::vector<std::array<std::int16_t, 3>> vertices;
    std::vector<std::array<std::uint16_t, 3>> faces;
    std::vector<std::array<std::uint16_t, 2>> texCoords;  // written when texFlag is 1
};

inline void Put16(Bytes& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// The entry's bytes: counts, flag, vertices, faces (shade 0), texture block when the flag is 1,
// then per vertex the ascending 1-based numbers of the faces that use it, zero-filled to 16.
inline Bytes P3dBytes(const Mesh& mesh, std::uint8_t texFlag = 0) {
    Bytes out;
    Put16(out, static_cast<int>(mesh.vertices.size()));
    Put16(out, static_cast<int>(mesh.faces.size()));
    out.push_back(texFlag);
    for (const auto& v : mesh.vertices) {
        for (std::int16_t c : v) Put16(out, c);
    }
    for (const auto& f : mesh.faces) {
        for (std::uint16_t c : f) Put16(out, c);
        Put16(out, 0);
    }
    if (texFlag == 1) {
        for (const auto& t : mesh.texCoords) {
            Put16(out, t[0]);
            Put16(out, t[1]);
        }
    }
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        std::vector<int> faces;
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            const auto& face = mesh.faces[f];
            if (face[0] == v || face[1] == v || face[2] == v)
                faces.push_back(static_cast<int>(f) + 1);
        }
        Put16(out, static_cast<int>(faces.size()));
        for (int k = 0; k < 16; ++k) Put16(out, k < static_cast<int>(faces.size()) ? faces[k] : 0);
    }
    return out;
}

// Overwrites the 16-bit value at a byte offset.
inline void Poke16(Bytes& bytes, std::size_t offset, int v) {
    bytes[offset] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// A four-vertex object of two faces that share the edge 0-1:
// face 1 (0, 1, 2) faces the viewer, face 2 (0, 3, 1) lies in a plane holding the z axis.
inline Mesh TwoFaces() {
    return {{{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}}, {{0, 1, 2}, {0, 3, 1}}, {}};
}

// A container in the show's layout: the entries back to back, then one 20-byte record per entry
// (name padded with blanks to 12 bytes, offset, size), then the 16-bit count.
inline void WriteContainer(const std::filesystem::path& path,
                           const std::vector<std::pair<std::string, Bytes>>& entries) {
    Bytes out;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
    for (const auto& [name, bytes] : entries) {
        places.emplace_back(static_cast<std::uint32_t>(out.size()),
                            static_cast<std::uint32_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string name = entries[i].first;
        name.resize(12, ' ');
        out.insert(out.end(), name.begin(), name.end());
        for (std::uint32_t v : {places[i].first, places[i].second}) {
            Put16(out, static_cast<int>(v & 0xFFFF));
            Put16(out, static_cast<int>(v >> 16));
        }
    }
    Put16(out, static_cast<int>(entries.size()));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// Runs a test inside a fresh directory of its own (the parts open the container by bare name).
class ScopedDirectory {
  public:
    explicit ScopedDirectory(const std::string& name)
        : previous_(std::filesystem::current_path()),
          path_(std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~ScopedDirectory() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace fixture
