// The camera path read from a container: one frame before the first record, one after each
// whole record, and nothing read beyond the entry.
#include "parts/landscape/camera_path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "container/container.h"
#include "machine/machine.h"
#include "partlib/screen.h"

namespace landscape {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A scratch folder as the current directory, holding a container whose path entry (if any) is
// followed by an entry of other bytes.
struct PathFixture : ::testing::Test {
    std::filesystem::path previous, scratch;

    void SetUp() override {
        previous = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "landscape-XXXXXX").string();
        scratch = mkdtemp(pattern.data());
        std::filesystem::current_path(scratch);
        machine::CreateLocal();
        partlib::InitLibrary();
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(scratch);
    }

    static void WriteContainer(const std::string& pathName, const Bytes& path) {
        std::vector<container::NamedEntry> entries = {
            {"KELPRUN.EXE", Bytes(40, 0x90)},
            {pathName, path},
            {"NEXT.BIN", {0x21, 0x43, 0x65, 0x07, 0x11, 0x22, 0x33, 0x44}},
            {"PLAYLIST", {0}},
        };
        std::string why;
        const auto bytes = container::Assemble(entries, &why);
        ASSERT_TRUE(bytes) << why;
        std::ofstream("ZORVEN.EXE", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()),
                   static_cast<std::streamsize>(bytes->size()));
    }

    // The offsets of every frame of the flight along the container's "land.mov".
    static std::vector<std::pair<int, int>> Flight() {
        std::vector<std::pair<int, int>> frames;
        CameraPath path = OpenCameraPath("ZORVEN.EXE", "land.mov");
        CameraOffset offset;
        const int count = FlyAlongPath(path, offset, [&frames](const CameraOffset& at) {
            frames.emplace_back(at.CamX, at.CamY);
        });
        CloseCameraPath(path);
        EXPECT_EQ(count, static_cast<int>(frames.size()));
        return frames;
    }
};

TEST_F(PathFixture, OneFrameBeforeTheFirstRecordAndOneAfterEachWholeRecord) {
    using Frames = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        std::string name;
        Bytes path;
        Frames frames;
    };
    const Case cases[] = {
        {"no records", "LAND.MOV", {}, {{0, 0}}},
        {"two records, little-endian and signed",
         "LAND.MOV",
         {0xA0, 0x00, 0x63, 0x00, 0xFF, 0xFF, 0x00, 0x80},
         {{0, 0}, {160, 99}, {-1, -32768}}},
        // The two bytes left over are not a record: the next entry's bytes are never taken in.
        {"a record and a half",
         "LAND.MOV",
         {0x40, 0x01, 0x79, 0x00, 0x05, 0x00},
         {{0, 0}, {320, 121}}},
        {"no path entry", "LANDSCAPE.MV", {0x01, 0x00, 0x02, 0x00}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        WriteContainer(c.name, c.path);
        EXPECT_EQ(Flight(), c.frames) << c.what;
    }
}

TEST_F(PathFixture, ShippedLengthGives285Frames) {
    // 1,136 bytes: record r is (r + 1, 2r + 1).
    Bytes path;
    for (int r = 0; r < 284; ++r) {
        for (int v : {r + 1, 2 * r + 1}) {
            path.push_back(static_cast<std::uint8_t>(v & 0xFF));
            path.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    ASSERT_EQ(path.size(), 1136u);
    WriteContainer("LAND.MOV", path);
    const auto frames = Flight();
    ASSERT_EQ(frames.size(), 285u);
    EXPECT_EQ(frames[0], std::make_pair(0, 0));
    EXPECT_EQ(frames[1], std::make_pair(1, 1));
    EXPECT_EQ(frames[284], std::make_pair(284, 567));
}

}  // namespace
}  // namespace landscape
