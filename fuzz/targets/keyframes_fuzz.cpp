// Fuzz target: the member list's key frames read from a container entry of the fuzzer's bytes
// and the mesh walked through them as the part walks it, one step a frame, drawn on the way.
//
// The key-frame reader is internal to the part's sequence, so its source is compiled into this
// target whole.
#include <vector>

#include "fuzz/support/fuzz_machine.h"
#include "parts/memberlist/member_sequence.cpp"

namespace {

constexpr int kDrawEvery = 32;  // frames between drawings of the mesh, besides each arrival

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::SetUp();
    static std::vector<std::uint8_t> texture(memberlist::kLogoTextureSize, 1);
    static std::vector<std::uint8_t> work(64000);
    memberlist::LogoTexture = texture.data();
    memberlist::WorkFrame = work.data();

    fuzz::WriteContainer({{"TEST.001", std::vector<std::uint8_t>(data, data + size)}});
    memberlist::MeshPos = memberlist::RestGrid();
    memberlist::SetMeshTex(0);
    fuzz::Survives([&] {
        memberlist::OpenKeyFrames(0);
        for (long frame = 0;; ++frame) {
            const bool arrived = memberlist::StepMesh();
            if (arrived || frame % kDrawEvery == 0) memberlist::DrawLogoMesh();
            if (arrived && memberlist::KeyFramesLeft()) {
                memberlist::ReadKeyFrame();
            } else if (arrived) {
                break;
            }
        }
        memberlist::CloseKeyFrames();
    });
    return 0;
}
