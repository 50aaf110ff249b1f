// Entry lookup by name, the name helpers, and reading a whole entry.
#include "partlib/entries.h"

#include <gtest/gtest.h>

#include <cstring>

#include "container/show_layout.h"
#include "tests/partlib/fixture.h"

namespace partlib_test {
namespace {

using namespace partlib;

// The parts open the file that the launcher builds and runs from.
TEST(ContainerName, IsTheLaunchersName) {
    EXPECT_EQ(kContainerName, container::kContainerName);
}

TEST(NameHelpers, UpCaseStrChangesOnlyLettersAToZ) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Normal.fnt", "NORMAL.FNT"},
        {"DemoTXT.txt", "DEMOTXT.TXT"},
        {"`az{@AZ[", "`AZ{@AZ["},  // the bytes next to a-z stay as they are
        {"\xE4\x84gr\xFC\xDF", "\xE4\x84GR\xFC\xDF"},
        {std::string("a\0b", 3), std::string("A\0B", 3)},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UpCaseStr(c.in), c.out) << c.in;
}

TEST(NameHelpers, TrimBlanksRemovesOnlyTrailingBlanks) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"NORMAL.FNT  ", "NORMAL.FNT"},
        {"TEST1701.PCX", "TEST1701.PCX"},
        {"  A B ", "  A B"},
        {"A\t", "A\t"},
        {std::string("A\0", 2), std::string("A\0", 2)},
        {"            ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TrimBlanks(c.in), c.out) << c.in;
}

class FindEntryTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        offsets_ = WriteContainer("ZORVEN.EXE", {{"KELPRUN.EXE", Bytes(37, 1)},
                                                 {"NORMAL.FNT", Bytes(760, 2)},
                                                 {"TEST1701.PCX", Bytes(5, 3)},
                                                 {"lower.dat", Bytes(4, 4)},
                                                 {"DUP.BIN", Bytes(6, 5)},
                                                 {"DUP.BIN", Bytes(7, 6)},
                                                 {"ZORVEN_Q.RUN", Bytes(10, 7)}});
    }
    std::vector<std::uint32_t> offsets_;
};

TEST_F(FindEntryTest, MatchesTheTrimmedStoredNameAgainstTheUpCasedSoughtName) {
    struct Case {
        const char* sought;
        int entry;  // -1: not found
    } cases[] = {
        {"Normal.fnt", 1},
        {"normal.FNT", 1},
        {"NORMAL.FNT", 1},
        {"test1701.pcx", 2},  // 12 characters: the record has no padding blank
        {"zorven_q.run", 6},
        {"kelprun.exe", 0},
        {"NORMAL.FNT ", -1},  // only the stored name is trimmed
        {"lower.dat", -1},
        {"LOWER.DAT", -1},  // stored names are never upper-cased
        {"DUP.BIN", 4},     // the first matching record wins
        {"NORMAL", -1},
        {"", -1},
        {"NORMAL.FNT\t", -1},
    };
    const std::int32_t sizes[] = {37, 760, 5, 4, 6, 7, 10};
    for (const Case& c : cases) {
        std::int32_t offset = 0, size = 0;
        bool found = FindEntry("ZORVEN.EXE", c.sought, offset, size);
        if (c.entry < 0) {
            EXPECT_FALSE(found) << c.sought;
            EXPECT_EQ(offset, -1) << c.sought;
            EXPECT_EQ(size, -1) << c.sought;
        } else {
            EXPECT_TRUE(found) << c.sought;
            EXPECT_EQ(offset, std::int32_t(offsets_[c.entry])) << c.sought;
            EXPECT_EQ(size, sizes[c.entry]) << c.sought;
        }
    }
}

TEST_F(FindEntryTest, OpensTheContainerInAnyLetterCaseAndClosesIt) {
    const int before = OpenFiles();
    std::int32_t offset = 0, size = 0;
    EXPECT_TRUE(FindEntry("Zorven.exe", "normal.fnt", offset, size));
    EXPECT_EQ(offset, 37);
    EXPECT_FALSE(FindEntry("zorven.EXE", "missing.bin", offset, size));
    EXPECT_FALSE(FindEntry("NOSUCH.EXE", "normal.fnt", offset, size));  // quietly
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(OpenFiles(), before);
}

TEST_F(LibraryTest, FindEntryHandlesTheLargestCountThatFitsSixteenBits) {
    // 3,276 records are 65,520 directory bytes, still a 16-bit quantity.
    std::vector<Entry> entries(3276, Entry{"E.BIN", {}});
    entries.back() = Entry{"LAST.BIN", Bytes(3, 9)};
    WriteContainer("ZORVEN.EXE", entries);
    std::int32_t offset = 0, size = 0;
    EXPECT_TRUE(FindEntry("ZORVEN.EXE", "last.bin", offset, size));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(size, 3);
}

// A directory that the lookup cannot read to its end stops the part with a read error.
TEST_F(LibraryTest, FindEntryStopsWithReadErrorOnUnreadableDirectory) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::optional<std::uint16_t> count;
    } cases[] = {
        // 20 * 3,277 wraps to 4 in 16 bits: the directory seems to start 6 bytes from the end
        // and its first record runs past the end of the file.
        {"count 3277", std::vector<Entry>(3277, Entry{"E.BIN", {}}), std::nullopt},
        // The count promises more records than the file holds in front of it.
        {"count too large", {{"A.BIN", Bytes(10, 0)}}, 40},
    };
    for (const Case& c : cases) {
        WriteContainer("ZORVEN.EXE", c.entries, c.count);
        std::int32_t offset = 0, size = 0;
        EXPECT_EXIT(FindEntry("ZORVEN.EXE", "X.BIN", offset, size), ::testing::ExitedWithCode(100),
                    "Runtime error 100")
            << c.what;
    }
    std::FILE* f = std::fopen("ZORVEN.EXE", "wb");
    std::fputc(1, f);  // one byte: not even the count can be read
    std::fclose(f);
    std::int32_t offset = 0, size = 0;
    EXPECT_EXIT(FindEntry("ZORVEN.EXE", "X.BIN", offset, size), ::testing::ExitedWithCode(100),
                "Runtime error 100");
}

// A record that points outside the entries is refused, as if the name were not there.
TEST_F(LibraryTest, FindEntryRefusesRecordsOutsideTheEntries) {
    // Entries: A (10 bytes at 0), B (20 bytes at 10): the directory starts at 30.
    struct Case {
        const char* what;
        std::uint32_t offset, size;
        bool found;
    } cases[] = {
        {"ends at the directory", 10, 20, true},
        {"whole entry area", 0, 30, true},
        {"empty at the directory", 30, 0, true},
        {"runs into the directory", 10, 21, false},
        {"starts past the file", 100000, 1, false},
        {"negative offset", 0x80000000u, 1, false},
        {"negative size", 10, 0xFFFFFFF0u, false},
        {"sum wraps 32 bits", 0x7FFFFFFFu, 0x7FFFFFFFu, false},
    };
    for (const Case& c : cases) {
        WriteContainer("ZORVEN.EXE",
                       {{"A.BIN", Bytes(10, 1)}, {"B.BIN", Bytes(20, 2), c.offset, c.size}});
        std::int32_t offset = 0, size = 0;
        EXPECT_EQ(FindEntry("ZORVEN.EXE", "b.bin", offset, size), c.found) << c.what;
        EXPECT_EQ(offset, c.found ? std::int32_t(c.offset) : -1) << c.what;
        EXPECT_EQ(size, c.found ? std::int32_t(c.size) : -1) << c.what;
    }
}

TEST_F(LibraryTest, LoadEntryReadsTheLowSixteenBitsOfTheSize) {
    Bytes big(65536 + 10);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13 + 1);
    Bytes font(760);
    for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<std::uint8_t>(i);
    WriteContainer("ZORVEN.EXE", {{"KELPRUN.EXE", Bytes(100, 0xEE)},
                                  {"NORMAL.FNT", font},
                                  {"BIG.BIN", big},
                                  {"MAX.BIN", Bytes(65535, 0x5A)}});
    const int before = OpenFiles();

    Bytes buf(1000, 0xAA);
    EXPECT_EQ(LoadEntry("zorven.exe", "Normal.fnt", buf.data(), buf.size()), 760u);
    EXPECT_TRUE(std::equal(font.begin(), font.end(), buf.begin()));
    EXPECT_EQ(buf[760], 0xAA);

    // 65,546 bytes: only the low 16 bits, 10, are read.
    std::fill(buf.begin(), buf.end(), 0xAA);
    EXPECT_EQ(LoadEntry("ZORVEN.EXE", "big.bin", buf.data(), 10), 10u);
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 10, buf.begin()));
    EXPECT_EQ(buf[10], 0xAA);

    Bytes max(65535);
    EXPECT_EQ(LoadEntry("ZORVEN.EXE", "MAX.BIN", max.data(), max.size()), 65535u);
    EXPECT_EQ(max, Bytes(65535, 0x5A));
    EXPECT_EQ(OpenFiles(), before);
}

TEST_F(LibraryTest, LoadEntryStopsWithRunTimeErrors) {
    WriteContainer("ZORVEN.EXE", {{"KELPRUN.EXE", Bytes(100, 0)}, {"NORMAL.FNT", Bytes(760, 1)}});
    Bytes buf(1000);
    EXPECT_EXIT(LoadEntry("MISSING.EXE", "normal.fnt", buf.data(), buf.size()),
                ::testing::ExitedWithCode(2), "Runtime error 2");
    EXPECT_EXIT(LoadEntry("ZORVEN.EXE", "absent.fnt", buf.data(), buf.size()),
                ::testing::ExitedWithCode(100), "Runtime error 100");
    // One byte too small: refused before anything is read.
    EXPECT_EXIT(LoadEntry("ZORVEN.EXE", "normal.fnt", buf.data(), 759),
                ::testing::ExitedWithCode(201), "Runtime error 201");
}

TEST_F(LibraryTest, LoadEntryStopsWhenTheEntryRunsPastTheFile) {
    // The record claims 50 bytes where the directory leaves only 40: nothing to read.
    WriteContainer("ZORVEN.EXE", {{"A.BIN", Bytes(40, 1), 0, 50}});
    Bytes buf(100);
    EXPECT_EXIT(LoadEntry("ZORVEN.EXE", "a.bin", buf.data(), buf.size()),
                ::testing::ExitedWithCode(100), "Runtime error 100");
}

}  // namespace
}  // namespace partlib_test
