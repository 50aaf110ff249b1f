// The part marker: an ELF note ("ZORVEN", type 1) that the launcher looks for before it runs an
// image. A WebAssembly part carries it as its custom section instead (kPartSectionName), which the
// web build adds to the linked image, since the linker keeps no custom section of its own.
#include "machine/part_marker.h"

#if !defined(__wasm__)
__asm__(
    ".pushsection .note.zorven.part,\"a\",@note\n"
    ".balign 4\n"
    ".long 7\n"  // name size: "ZORVEN" and its terminator
    ".long 4\n"  // descriptor size
    ".long 1\n"  // note type: part image
    ".asciz \"ZORVEN\"\n"
    ".balign 4\n"
    ".long 1\n"  // descriptor: marker version
    ".balign 4\n"
    ".popsection\n");
#endif
