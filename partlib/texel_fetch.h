// Sixteen texels at sixteen 16-bit addresses, gathered into one vector: the inner step of the
// effects that walk a 256 x 256 texture (the rotozoomer and the tunnel).
//
// Two builds that give the same bytes: Packed runs on every x86-64 processor, Inserted needs
// AVX2 and is what the effects take where the processor has it: the inserts are SSE4.1's, and
// the loops around them are built with the three-operand forms of AVX, which need no register
// copies. A build without the x86 vector paths (vector_paths.h) has Packed only.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "partlib/vector_paths.h"

#if ZORVEN_X86_VECTORS
#include <immintrin.h>
#endif

namespace partlib {

// Inserted asked of a build without it draws with Packed.
enum class TexelFetch { Packed, Inserted };

inline bool CanInsertTexels() {
#if ZORVEN_X86_VECTORS
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2;
#else
    return false;
#endif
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

#if ZORVEN_X86_VECTORS
// Each texel inserted straight into its byte of the vector.
struct InsertFetch {
    [[gnu::target("avx2")]] static __m128i Sixteen(const std::uint8_t* __restrict texture,
                                                   const std::uint16_t* __restrict address) {
        std::uint64_t words[4];
        std::memcpy(words, address, sizeof words);
        // Two halves of eight, joined at the end: each chain of inserts waits on half as many.
        __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
        low = FourFromWord<0>(low, texture, words[0]);
        high = FourFromWord<0>(high, texture, words[2]);
        low = FourFromWord<4>(low, texture, words[1]);
        high = FourFromWord<4>(high, texture, words[3]);
        return _mm_unpacklo_epi64(low, high);
    }
    [[gnu::target("avx2")]] static __m128i Merge(__m128i old, __m128i texels, __m128i keep) {
        return _mm_blendv_epi8(texels, old, keep);
    }

  private:
    // The addresses come as 64-bit words taken apart in registers: the inserts are what this
    // loop runs out of first, and a shift is cheaper for them than a load. Each word gives its
    // low 16 bits, then moves down 16 bits in place; the empty asm keeps the compiler from
    // turning that back into a copy, a longer shift and a mask for every address.
    [[gnu::always_inline]] static std::uint64_t DownOneAddress(std::uint64_t word) {
        word >>= 16;
        asm("" : "+r"(word));
        return word;
    }
    template <int kFirst>
    [[gnu::target("avx2"), gnu::always_inline]] static __m128i FourFromWord(
        __m128i texels, const std::uint8_t* __restrict texture, std::uint64_t word) {
        texels = _mm_insert_epi8(texels, texture[word & 0xFFFF], kFirst);
        word = DownOneAddress(word);
        texels = _mm_insert_epi8(texels, texture[word & 0xFFFF], kFirst + 1);
        word = DownOneAddress(word);
        texels = _mm_insert_epi8(texels, texture[word & 0xFFFF], kFirst + 2);
        return _mm_insert_epi8(texels, texture[word >> 16], kFirst + 3);
    }
};
#endif

}  // namespace partlib
