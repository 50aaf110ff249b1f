// Test fixtures for the part runtime library: a private machine, a scratch folder as the current
// directory, a container builder, a PCX builder and a trace reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace partlib_test {

using Bytes = std::vector<std::uint8_t>;

// One entry of a container: the 12 name bytes as stored (padded with blanks when shorter) and
// the entry's bytes. Offset and size default to the layout's (back to back); a test that
// damages the directory sets them.
struct Entry {
    std::string name;
    Bytes data;
    std::optional<std::uint32_t> offset = std::nullopt;
    std::optional<std::uint32_t> size = std::nullopt;
};

// Writes a container: the entries back to back, then one 20-byte record per entry (name,
// offset LE32, size LE32), then the count LE16 (`count` overrides it). Returns each entry's
// offset as laid out.
std::vector<std::uint32_t> WriteContainer(const std::string& fileName,
                                          const std::vector<Entry>& entries,
                                          std::optional<std::uint16_t> count = std::nullopt);

struct PcxHeader {
    std::uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    std::uint8_t manufacturer = 10;
    std::uint8_t bitsPerPixel = 8;
};
// A PCX file: the 128-byte header, `data` as the encoded image, then the trailer when
// `marker` is set (the marker byte and 768 palette bytes).
Bytes MakePcx(const PcxHeader& header, const Bytes& data, std::optional<std::uint8_t> marker,
              const Bytes& palette768);
// A palette trailer's 768 bytes with every byte below C0h (so it decodes as literals).
Bytes TestPalette();

// The trace of the machine: started by StartTrace, lines without their time stamps.
class Trace {
  public:
    Trace();
    ~Trace();
    std::vector<std::string> Lines() const;

  private:
    std::FILE* file_;
};

// Every test runs in its own scratch folder with a fresh private machine in virtual time and
// the library variables at their initial values.
class LibraryTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Number of open file descriptors of this process.
    static int OpenFiles();

    std::filesystem::path previous_;
    std::filesystem::path scratch_;
};

}  // namespace partlib_test
