// Fuzz target: the parts' entry lookup and whole-entry reading (FindEntry, LoadEntry) over a
// container file of the fuzzer's bytes, for every name the show looks up and every name the
// directory holds.
#include <cstdint>
#include <string>
#include <vector>

#include "container/show_layout.h"
#include "fuzz/support/fuzz_machine.h"
#include "partlib/entries.h"
#include "partlib/runerror.h"

namespace {

// The entry's end may lie no further than the directory's start (its size taken in 16 bits, as
// the lookup takes it) nor past the file.
void CheckLookup(std::string_view name, std::size_t fileSize) {
    std::int32_t offset = 0, size = 0;
    const bool found = partlib::FindEntry(fuzz::kContainer, name, offset, size);
    if (!found) {
        fuzz::Require(offset == -1 && size == -1, "a failed lookup that names bytes");
        return;
    }
    fuzz::Require(offset >= 0 && size >= 0, "a found entry with a negative field");
    fuzz::Require(std::int64_t{offset} + size + 2 <= static_cast<std::int64_t>(fileSize),
                  "a found entry reaching past the directory");

    // Read whole: the low 16 bits of the size, into a buffer of exactly that many bytes.
    const std::size_t count = static_cast<std::uint16_t>(size);
    std::vector<std::uint8_t> buffer(count);
    std::size_t got = 0;
    const bool read = fuzz::Survives(
        [&] { got = partlib::LoadEntry(fuzz::kContainer, name, buffer.data(), buffer.size()); });
    fuzz::Require(!read || got == count, "LoadEntry read another count than the size's");

    // One byte short of room: a range-check error, nothing written.
    if (count > 0) {
        std::vector<std::uint8_t> small(count - 1);
        int code = 0;
        try {
            partlib::LoadEntry(fuzz::kContainer, name, small.data(), small.size());
        } catch (const fuzz::PartStopped& stop) {
            code = stop.code;
        }
        fuzz::Require(code == partlib::kErrorRangeCheck, "LoadEntry overran a small buffer");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::SetUp();
    fuzz::WriteFile(fuzz::kContainer, std::span<const std::uint8_t>(data, size));

    std::vector<std::string> names(container::kDataEntries.begin(), container::kDataEntries.end());
    names.emplace_back("Normal.fnt");  // the lookup upper-cases the name it is given
    // The names the directory holds (as the lookup reads it: the last 20 * N bytes before the
    // count), trailing blanks removed.
    if (size >= 2) {
        const unsigned count = data[size - 2] | data[size - 1] << 8;
        const std::size_t directory = static_cast<std::uint16_t>(20 * count);
        for (unsigned i = 0;
             i < count && i < 64 && 20 * (i + 1) <= directory && directory + 2 <= size; ++i) {
            const std::uint8_t* record = data + size - 2 - directory + 20 * i;
            std::string name(reinterpret_cast<const char*>(record), 12);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            names.push_back(name);
        }
    }
    for (const std::string& name : names) {
        fuzz::Survives([&] { CheckLookup(name, size); });
    }
    return 0;
}
