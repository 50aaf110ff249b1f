// Fuzz target: the launcher's reading of a container: the directory, every entry's bytes, the
// playlist and the steps it names, the lookup by name.
#include <cstdint>
#include <vector>

#include "container/container.h"
#include "fuzz/support/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    auto c = container::Container::FromBytes(std::vector<std::uint8_t>(data, data + size), &why);
    if (!c) {
        fuzz::Require(!why.empty(), "a refused container without a reason");
        return 0;
    }
    const std::span<const std::uint8_t> file = c->Bytes();
    const std::int64_t directoryStart = container::DirectoryStart(
        static_cast<std::int64_t>(size), static_cast<std::uint32_t>(c->Count()));
    fuzz::Require(c->Count() >= 1 && directoryStart >= 0, "a directory outside the file");

    unsigned sum = 0;
    for (std::size_t i = 0; i < c->Count(); ++i) {
        const std::span<const std::uint8_t> entry = c->EntryBytes(i);
        fuzz::Require(entry.data() >= file.data() &&
                          entry.data() + entry.size() <= file.data() + directoryStart,
                      "an entry reaching into the directory or past the file");
        for (std::uint8_t b : entry.first(std::min<std::size_t>(entry.size(), 64))) sum += b;
        fuzz::Require(c->Directory()[i].name.size() <= container::kNameSize, "a long name");
        // The lookup upper-cases the name it is given, never the stored one: it finds the first
        // record whose name is the upper-cased one, which is this one or an earlier one when
        // the stored name holds no lower-case letter.
        const std::string& name = c->Directory()[i].name;
        const int found = c->Find(name);
        fuzz::Require(found < 0 || c->Directory()[found].name == container::UpperCase(name),
                      "a lookup that found another name");
        if (container::UpperCase(name) == name)
            fuzz::Require(found >= 0 && found <= static_cast<int>(i), "a stored name not found");
    }
    // The launcher's walk: each step names a directory index; those inside the directory are
    // looked at, the others skipped.
    for (std::uint8_t step : c->Playlist()) {
        if (step < c->Count()) sum += static_cast<unsigned>(c->EntryBytes(step).size());
    }
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
