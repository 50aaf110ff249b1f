// The container layout: writing, reading back, and refusing files that do not fit.
#include "container/container.h"

#include <gtest/gtest.h>

namespace {

using container::Assemble;
using container::Container;
using container::NamedEntry;
using Bytes = std::vector<std::uint8_t>;

Bytes Fill(std::size_t n, std::uint8_t v) {
    return Bytes(n, v);
}

Bytes Build(const std::vector<NamedEntry>& entries) {
    std::string why;
    auto bytes = Assemble(entries, &why);
    EXPECT_TRUE(bytes) << why;
    return bytes ? *bytes : Bytes{};
}

TEST(Container, LayoutPositionsMatchTheShippedTable) {
    // The shipped container: 828,693 bytes, 41 entries, directory at 0xCA1DF.
    EXPECT_EQ(container::DirectoryStart(828693, 41), 0xCA1DF);
    // The last record starts 22 bytes before the end of the file, and its offset field lies 12
    // bytes into it: 828,693 - 22 + 12 = 828,683.
    EXPECT_EQ(container::PlaylistOffsetPosition(828693), 828683);
    // The offset field of record i, the launcher's way and the direct way, agree.
    for (std::uint32_t i : {0u, 1u, 32u, 40u})
        EXPECT_EQ(container::OffsetFieldPosition(828693, 41, i), 0xCA1DF + 20 * i + 12);
}

TEST(Container, AssembledFileReadsBack) {
    Bytes playlist = {2, 0};
    Bytes file = Build({{"KELPRUN.EXE", Fill(7, 0xAA)},
                        {"CHRMFACE.P3D", Fill(3, 0x11)},  // 12 characters: no padding blank
                        {"A.B", Fill(5, 0x22)},
                        {"ZORVEN_Q.RUN", playlist}});
    ASSERT_EQ(file.size(), 7u + 3 + 5 + 2 + 4 * 20 + 2);
    // Directory records by hand: name padded with blanks, offset, size little-endian.
    const std::size_t dir = 17;
    // The directory starts at 17, after 7 + 3 + 5 + 2 bytes of entry data.
    EXPECT_EQ(std::string(file.begin() + dir, file.begin() + dir + 12), "KELPRUN.EXE ");
    EXPECT_EQ(std::string(file.begin() + dir + 20, file.begin() + dir + 32), "CHRMFACE.P3D");
    EXPECT_EQ(file[dir + 40 + 12], 10);  // "A.B" at offset 7 + 3
    EXPECT_EQ(file[dir + 40 + 16], 5);
    EXPECT_EQ(file[file.size() - 2], 4);
    EXPECT_EQ(file[file.size() - 1], 0);

    std::string why;
    auto c = Container::FromBytes(file, &why);
    ASSERT_TRUE(c) << why;
    ASSERT_EQ(c->Count(), 4u);
    EXPECT_EQ(c->Directory()[1].name, "CHRMFACE.P3D");
    // Lookup ignores case and returns the directory index, or -1 when nothing matches.
    EXPECT_EQ(c->Find("chrmface.p3d"), 1);
    EXPECT_EQ(c->Find("a.b"), 2);
    EXPECT_EQ(c->Find("A.B "), -1);  // only the stored name is trimmed
    // The terminating 0 is stored in the entry but is not part of the playlist returned.
    EXPECT_EQ(c->Playlist(), Bytes{2});
    EXPECT_EQ(c->EntryBytes(2).size(), 5u);
    EXPECT_EQ(c->EntryBytes(2)[0], 0x22);
}

TEST(Container, PlaylistWithoutTerminatorEndsWithItsEntry) {
    Bytes file = Build({{"L", Fill(1, 1)}, {"P", Bytes{1, 1}}});
    auto c = Container::FromBytes(file, nullptr);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Playlist(), (Bytes{1, 1}));
}

TEST(Container, FilesThatDoNotFitAreRefused) {
    Bytes good = Build({{"L", Fill(4, 1)}, {"P", Bytes{0}}});
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes countTooLarge = good;
    // Only the low byte changes, giving 255 records, or 5,100 bytes of directory in a file of 47.
    countTooLarge[good.size() - 2] = 0xFF;
    Bytes countZero = good;
    countZero[good.size() - 2] = 0;
    Bytes entryPastDirectory = good;
    // The playlist starts at offset 4, so a size of 200 would end at 204, while the directory
    // begins at 5.
    entryPastDirectory[good.size() - 2 - 20 + 16] = 200;  // the playlist's size
    std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {1}},
        {"count only", {1, 0}},
        {"count larger than the file", countTooLarge},
        {"count zero", countZero},
        {"entry reaching into the directory", entryPastDirectory},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(Container::FromBytes(c.file, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(Container, AssembleRefusesBadNames) {
    std::string why;
    EXPECT_FALSE(Assemble({{"THIRTEENCHARS", {}}}, &why));
    EXPECT_FALSE(Assemble({{"lower.pcx", {}}}, &why));
    EXPECT_FALSE(Assemble({}, &why));
    // The limit falls where the directory would outgrow 64 KiB: 3,276 records of 20 bytes take
    // 65,520 bytes, 3,277 take 65,540.
    std::vector<NamedEntry> tooMany(3277, NamedEntry{"X", {}});
    EXPECT_FALSE(Assemble(tooMany, &why));
    std::vector<NamedEntry> limit(3276, NamedEntry{"X", {}});
    EXPECT_TRUE(Assemble(limit, &why));
}

// Names reach the terminal with their control bytes shown, not acted on.
TEST(PrintableName, ControlBytesAreShownAsHex) {
    struct Case {
        std::string name, shown;
    };
    const Case cases[] = {
        {"FAHNE.EXE", "FAHNE.EXE"},
        {"\x1B]0;HI\x07", "\\x1B]0;HI\\x07"},
        {std::string("A\0B", 3), "A\\x00B"},
        {"\x7F\x1F ~", "\\x7F\\x1F ~"},
        {"\x9B"
         "2J",
         "\\x9B"
         "2J"},                    // the 8-bit control sequence introducer
        {"\xC4\xD6", "\xC4\xD6"},  // code page 437 letters stay: a terminal shows them
    };
    for (const Case& c : cases) EXPECT_EQ(container::PrintableName(c.name), c.shown) << c.shown;
}

}  // namespace
