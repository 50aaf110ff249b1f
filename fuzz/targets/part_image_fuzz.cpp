// Fuzz target: the launcher's check that a container entry is a part image, on the fuzzer's
// bytes; a verdict of "a part image" must mean that every header and segment lies inside.
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/support/fuzz_machine.h"
#include "launcher/part_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size on the heap: a read past it is caught.
    const std::vector<std::uint8_t> image(data, data + size);
    const launcher::ImageVerdict verdict = launcher::CheckPartImage(image);
    fuzz::Require(!launcher::Describe(verdict).empty(), "a verdict without words");
    if (verdict != launcher::ImageVerdict::Part) return 0;

    // What the starter relies on: the headers, and every segment's bytes, inside the image.
    Elf64_Ehdr eh;
    fuzz::Require(size >= sizeof eh, "a part image shorter than its header");
    std::memcpy(&eh, image.data(), sizeof eh);
    fuzz::Require(
        eh.e_phoff <= size && std::uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr) <= size - eh.e_phoff,
        "program headers outside a part image");
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        std::memcpy(&ph, image.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
        fuzz::Require(ph.p_offset <= size && ph.p_filesz <= size - ph.p_offset,
                      "a segment outside a part image");
    }
    return 0;
}
