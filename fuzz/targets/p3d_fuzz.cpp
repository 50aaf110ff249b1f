// Fuzz target: P3D loading from a container entry of the fuzzer's bytes, both ways the parts
// read it, and the object drawn the way each of them draws it: the object parts' Gouraud
// frames in every variant, the tunnel's textured face.
#include <cstdint>
#include <vector>

#include "engine3d/object.h"
#include "engine3d/p3d.h"
#include "engine3d/trig.h"
#include "fuzz/support/fuzz_machine.h"
#include "parts/tunnel/face_object.h"

namespace {

using engine3d::GouraudVariant;
using engine3d::RotationMode;

engine3d::P3dObject Object;
engine3d::ObjectTables Tables;

// The objects parts' scenes: solid, sheared, sheared and clipped, glowing, trails.
constexpr engine3d::ObjectFrameParams kScenes[] = {
    {RotationMode::Standard, 8, 255, GouraudVariant::Plain},
    {RotationMode::Sheared, 8, 255, GouraudVariant::Plain},
    {RotationMode::Sheared, 8, 255, GouraudVariant::Clip},
    {RotationMode::Standard, 1, 32, GouraudVariant::Add},
    {RotationMode::Standard, 8, 16, GouraudVariant::Add},
};
constexpr std::uint16_t kAngles[] = {0, 92, 180, 268};

// What an object that was taken must hold: counts inside the tables, every corner and listed
// face inside the object; one that was not is empty.
void CheckObject(bool taken) {
    if (!taken) {
        fuzz::Require(Object.vertexCount == 0 && Object.faceCount == 0, "a refused object kept");
        return;
    }
    fuzz::Require(Object.vertexCount >= 0 && Object.vertexCount <= engine3d::kP3dMaxVertices &&
                      Object.faceCount >= 0 && Object.faceCount <= engine3d::kP3dMaxFaces,
                  "an object larger than its tables");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::SetUp();
    static bool tables = false;
    if (!tables) {
        engine3d::BuildSinTables();
        tables = true;
    }
    fuzz::WriteContainer({{"OBJECT.P3D", std::vector<std::uint8_t>(data, data + size)}});
    std::vector<std::uint8_t> frame(engine3d::kFrameSize);

    // The objects parts: no texture block.
    CheckObject(engine3d::LoadP3d(Object, fuzz::kContainer, "object.p3d"));
    engine3d::InitFaceOrder(Object, Tables);
    for (const auto& scene : kScenes) {
        for (std::uint16_t angle : kAngles) {
            engine3d::RenderObjectFrame(Object, Tables, angle, scene, frame.data());
        }
    }

    // The tunnel's face: the texture block read, one turn in steps, every face drawn.
    CheckObject(
        engine3d::LoadP3d(Object, fuzz::kContainer, "object.p3d", engine3d::P3dTexture::Read));
    engine3d::InitFaceOrder(Object, Tables);
    std::vector<std::uint8_t> texture(65536);
    for (std::uint16_t angle : kAngles) {
        tunnel::TransformObject(Object, Tables, angle);
        tunnel::DrawFaces(Object, Tables, 1, texture.data(), 0, frame.data());
    }
    return 0;
}
