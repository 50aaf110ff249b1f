// Checking part images before anything is started.
#include "launcher/part_image.h"

#include <elf.h>

#include <cstring>

#include "machine/part_marker.h"

namespace launcher {

namespace {

// Copies with memcpy because an offset taken from the file need not be aligned for T.
template <typename T>
bool ReadAt(std::span<const std::uint8_t> image, std::uint64_t offset, T& out) {
    // The offset is tested first so that the subtraction cannot wrap: with 100 bytes and offset
    // 60, 40 are left, too few for a 64-byte header.
    if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, image.data() + offset, sizeof(T));
    return true;
}

// Never forms offset + size, which could wrap for huge values from the file.
bool Inside(std::span<const std::uint8_t> image, std::uint64_t offset, std::uint64_t size) {
    return offset <= image.size() && size <= image.size() - offset;
}

std::uint64_t Align4(std::uint64_t v) {
    return (v + 3) & ~std::uint64_t{3};
}

// Walks the notes of one PT_NOTE segment looking for the part marker.
bool HasMarker(std::span<const std::uint8_t> notes) {
    std::uint64_t pos = 0;
    while (pos + sizeof(Elf64_Nhdr) <= notes.size()) {
        Elf64_Nhdr header;
        std::memcpy(&header, notes.data() + pos, sizeof header);
        std::uint64_t nameAt = pos + sizeof header;
        std::uint64_t descAt = nameAt + Align4(header.n_namesz);
        std::uint64_t next = descAt + Align4(header.n_descsz);
        if (next > notes.size()) return false;
        std::string_view name(reinterpret_cast<const char*>(notes.data() + nameAt),
                              header.n_namesz);
        if (!name.empty() && name.back() == '\0') name.remove_suffix(1);
        if (header.n_type == machine::kPartNoteType && name == machine::kPartNoteName) return true;
        pos = next;
    }
    return false;
}

}  // namespace

ImageVerdict CheckPartImage(std::span<const std::uint8_t> image) {
    Elf64_Ehdr eh;
    if (!ReadAt(image, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
        return ImageVerdict::NotElf;
    if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB ||
        (eh.e_type != ET_EXEC && eh.e_type != ET_DYN))
        return ImageVerdict::WrongMachine;
#if defined(__x86_64__)
    if (eh.e_machine != EM_X86_64) return ImageVerdict::WrongMachine;
#endif
    if (eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0 ||
        !Inside(image, eh.e_phoff, std::uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr)))
        return ImageVerdict::Damaged;
    if (eh.e_shnum != 0 &&
        (eh.e_shentsize != sizeof(Elf64_Shdr) ||
         !Inside(image, eh.e_shoff, std::uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr))))
        return ImageVerdict::Damaged;

    bool marked = false;
    for (std::uint16_t i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        ReadAt(image, eh.e_phoff + std::uint64_t{i} * sizeof ph, ph);
        if (!Inside(image, ph.p_offset, ph.p_filesz)) return ImageVerdict::Damaged;
        if (ph.p_type == PT_NOTE && HasMarker(image.subspan(ph.p_offset, ph.p_filesz)))
            marked = true;
    }
    if (eh.e_shnum != 0) {
        for (std::uint16_t i = 0; i < eh.e_shnum; ++i) {
            Elf64_Shdr sh;
            ReadAt(image, eh.e_shoff + std::uint64_t{i} * sizeof sh, sh);
            if (sh.sh_type != SHT_NOBITS && !Inside(image, sh.sh_offset, sh.sh_size))
                return ImageVerdict::Damaged;
        }
    }
    return marked ? ImageVerdict::Part : ImageVerdict::NoMarker;
}

std::string_view Describe(ImageVerdict verdict) {
    switch (verdict) {
        case ImageVerdict::Part:
            return "a part image";
        case ImageVerdict::NotElf:
            return "not an executable";
        case ImageVerdict::WrongMachine:
            return "an executable for another machine";
        case ImageVerdict::Damaged:
            return "a damaged or truncated executable";
        case ImageVerdict::NoMarker:
            return "an executable that is not one of the show's parts";
    }
    return "unknown";
}

}  // namespace launcher
