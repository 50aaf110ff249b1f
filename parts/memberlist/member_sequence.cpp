// The member list's sequence: start-up, the frame loop over the seven members, the fade.
#include "parts/memberlist/member_sequence.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "partlib/io.h"
#include "partlib/partlib.h"
#include "parts/memberlist/logo_mesh.h"
#include "parts/memberlist/member_page.h"

using namespace partlib;

namespace memberlist {
namespace {

constexpr std::size_t kTileSize = kTile * kTile;
constexpr int kBandTop = 71;     // the pattern band: rows 71..198
constexpr int kScrollRows = 50;  // one band of the logo texture

std::int16_t MemberIndex;
std::int16_t ScrollOffset;
bool LogoSwitched;

// The open key-frame entry of the current member.
int KeyFrameFile = -1;
std::int32_t KeyFrameOffset;
std::int32_t KeyFrameSize;

// A key frame point is a screen position. One off the screen, which only a damaged entry holds,
// is held to the screen's edge: the mesh walks two pixels a frame, and a target 32,000 pixels
// away would hold the show for minutes per key frame.
MeshPoint OnScreen(MeshPoint p) {
    return {std::clamp<std::int16_t>(p.x, 0, 319), std::clamp<std::int16_t>(p.y, 0, 199)};
}

// Reads the next key frame into MeshTarget: only the entry's own bytes; a short last record
// leaves the rest of the target as it was.
void ReadKeyFrame() {
    std::uint8_t bytes[kKeyFrameBytes] = {};
    const std::int64_t left =
        KeyFrameOffset + std::int64_t{KeyFrameSize} - machine::FilePosition(KeyFrameFile);
    const std::size_t count = left < 0 ? 0
                              : left < static_cast<std::int64_t>(kKeyFrameBytes)
                                  ? static_cast<std::size_t>(left)
                                  : kKeyFrameBytes;
    const std::size_t got = io::ReadOrStop(KeyFrameFile, bytes, count, "ReadKeyFrame");
    const MeshPoints frame = KeyFrameFromBytes(bytes);
    for (std::size_t k = 0; k < got / 4; ++k) MeshTarget[k] = OnScreen(frame[k]);
}

bool KeyFramesLeft() {
    return machine::FilePosition(KeyFrameFile) - KeyFrameOffset < KeyFrameSize;
}

// Member n's sequence is "test.00" followed by n + 1; its first key frame becomes the target.
void OpenKeyFrames(int n) {
    const std::string name = "test.00" + std::to_string(n + 1);
    FindEntry(kContainerName, name, KeyFrameOffset, KeyFrameSize);
    KeyFrameFile = io::OpenOrStop(kContainerName, "OpenKeyFrames");
    io::SeekOrStop(KeyFrameFile, KeyFrameOffset, "OpenKeyFrames");
    ReadKeyFrame();
}

void CloseKeyFrames() {
    machine::FileClose(KeyFrameFile);
    KeyFrameFile = -1;
}

void AllocateBuffers() {
    LogoTexture = static_cast<std::uint8_t*>(GetMem(kLogoTextureSize));
    WorkFrame = static_cast<std::uint8_t*>(GetMem(machine::kScreenSize));
    PageFrame = static_cast<std::uint8_t*>(GetMem(machine::kScreenSize));
    PatternTile = static_cast<std::uint8_t*>(GetMem(kTileSize));
}

void ReleaseBuffers() {
    FreeMem(PatternTile, kTileSize);
    FreeMem(PageFrame, machine::kScreenSize);
    FreeMem(WorkFrame, machine::kScreenSize);
    FreeMem(LogoTexture, kLogoTextureSize);
}

// The font, the first four logos and the pattern tile; the colour maps from their palette.
void LoadPictures() {
    LoadBitmapFont();
    RowWidth = 256;
    LoadPcx(kContainerName, "logo04.pcx", 0, 0, 256, LogoTexture, kLogoTextureSize);
    RowWidth = kTile;
    LoadPcx(kContainerName, "Pattern.pcx", 0, 0, kTile, PatternTile, kTileSize);
    RowWidth = 320;
    BuildShadeTable();
}

// Ten tiles, two rows of five, each coming up pixel by pixel on the black screen; the band
// then becomes the page frame's.
void DissolveInPatternBand() {
    ClearScreen();
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 5; ++i) DissolvePatternTile(kTile * i, kBandTop + kTile * j);
    }
    ClearBuffer(PageFrame);
    CopyFromScreen(PageFrame);
}

// The next member's page on a fresh band.
void TurnPage() {
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 5; ++i) DrawPatternTile(kTile * i, kBandTop + kTile * j, PageFrame);
    }
    DrawMemberPage(MemberIndex);
}

// One frame after a member's last key frame: the texture slides one row further down the logos
// (member 3's scroll starts by bringing in the second picture), and after 50 rows the next
// member takes over.
void ScrollLogo() {
    std::int16_t offset = 0;
    if (MemberIndex == 3 && !LogoSwitched) {
        RearrangeLogoTexture();
        LogoSwitched = true;
        offset = 0;
        ScrollOffset = 1;
    } else {
        offset = ScrollOffset;
        ++ScrollOffset;
    }
    SetMeshTex(offset);
    if (ScrollOffset % kScrollRows == 0) {
        ++MemberIndex;
        if (MemberIndex < kMembers) {
            CloseKeyFrames();
            OpenKeyFrames(MemberIndex);
            TurnPage();
        }
    }
}

// The mesh over the page: frames as fast as they can be drawn, 2,482 with the shipped key frames.
void ShowMembers() {
    MeshPos = RestGrid();
    SetMeshTex(0);
    MemberIndex = 0;
    ScrollOffset = 0;
    LogoSwitched = false;
    OpenKeyFrames(0);
    DrawMemberPage(0);
    while (MemberIndex < kMembers) {
        const bool arrived = StepMesh();
        if (arrived && KeyFramesLeft()) {
            ReadKeyFrame();
        } else if (arrived) {
            ScrollLogo();
        }
        CopyBuffer(PageFrame, WorkFrame);
        std::fill(WorkFrame, WorkFrame + kBandTop * 320, std::uint8_t{0});
        DrawLogoMesh();
        CopyToScreen(WorkFrame);
        machine::PaceFrame();
    }
}

}  // namespace

void PlayMemberList() {
    Randomize();
    SetMode13();
    AllocateBuffers();
    LoadPictures();
    DissolveInPatternBand();
    ShowMembers();
    FadeOut();
    CloseKeyFrames();
    ReleaseBuffers();
}

}  // namespace memberlist
