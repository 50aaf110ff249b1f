// Sixteen texels at sixteen 16-bit addresses, gathered into one vector: the inner step of the
// effects that walk a 256 x 256 texture (the rotozoomer and the tunnel).
//
// Two builds that give the same bytes: Packed runs on every x86-64 processor, Inserted needs
// SSE4.1 and is what the effects take where the processor has it.
#pragma once

#include <emmintrin.h>
#include <smmintrin.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace partlib {

enum class TexelFetch { Packed, Inserted };

inline bool CanInsertTexels() {
    static const bool sse41 = (__builtin_cpu_init(), __builtin_cpu_supports("sse4.1"));
    return sse41;
}

// Eight texels to a 64-bit word, two words to the vector.
struct PackedFetch {
    static __m128i Sixteen(const std::uint8_t* __restrict texture,
                           const std::uint16_t* __restrict address) {
        std::uint64_t low = 0, high = 0;
        for (int k = 0; k < 8; ++k) {
            low |= std::uint64_t{texture[address[k]]} << (8 * k);
            high |= std::uint64_t{texture[address[k + 8]]} << (8 * k);
        }
        return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    }
    // `old` where `keep` is all ones, `texels` elsewhere.
    static __m128i Merge(__m128i old, __m128i texels, __m128i keep) {
        return _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, texels));
    }
};

// Each texel inserted straight into its byte of the vector.
struct InsertFetch {
    template <std::size_t... K>
    [[gnu::target("sse4.1")]] static __m128i Sixteen(const std::uint8_t* __restrict texture,
                                                     const std::uint16_t* __restrict address,
                                                     std::index_sequence<K...>) {
        // The sixteen addresses come as four 64-bit words taken apart in registers: the inserts
        // are what this loop runs out of first, and a shift is cheaper for them than a load.
        std::uint64_t words[4];
        std::memcpy(words, address, sizeof words);
        __m128i texels = _mm_setzero_si128();
        ((texels = _mm_insert_epi8(texels, texture[(words[K / 4] >> (16 * (K % 4))) & 0xFFFF], K)),
         ...);
        return texels;
    }
    [[gnu::target("sse4.1")]] static __m128i Sixteen(const std::uint8_t* __restrict texture,
                                                     const std::uint16_t* __restrict address) {
        return Sixteen(texture, address, std::make_index_sequence<16>());
    }
    [[gnu::target("sse4.1")]] static __m128i Merge(__m128i old, __m128i texels, __m128i keep) {
        return _mm_blendv_epi8(texels, old, keep);
    }
};

}  // namespace partlib
