// Whether this build compiles the x86 vector paths: the AVX2 builds of the inner loops and the
// processor feature test that picks them at run time.
//
// They need x86-64 and g++'s dialect (target attributes, __builtin_cpu_supports, immintrin.h).
// A build for another target (WebAssembly in a browser has none of these) or one that defines
// ZORVEN_PORTABLE compiles only the portable paths, which give the same bytes. SSE2 code is not
// behind this switch: it is the portable paths' own instruction set, which such targets offer
// through their emmintrin.h.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZORVEN_PORTABLE)
#define ZORVEN_X86_VECTORS 1
#else
#define ZORVEN_X86_VECTORS 0
// A portable build cannot reach the feature test by mistake.
#pragma GCC poison __builtin_cpu_supports __builtin_cpu_init
#endif

namespace partlib {

inline constexpr bool kX86VectorPaths = ZORVEN_X86_VECTORS != 0;

}  // namespace partlib
