// Truncating conversions of vector lanes to 32-bit integers, for quotients and roots that fit.
//
// SSE2's conversions give 0x80000000 for a lane outside the 32-bit range; WebAssembly's
// saturate it instead. Every caller converts values well inside the range (quotients of 32-bit
// numbers by divisors of at least 1, square roots of 32-bit numbers), where both truncate
// toward zero alike. The WebAssembly build uses its own instruction: emscripten's emmintrin.h
// spells the SSE2 ones out lane by lane, each with a rounding and a range test.
#pragma once

#include <emmintrin.h>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace engine3d::detail {

// The four lanes of v truncated toward zero (each within the 32-bit range).
inline __m128i TruncateLanes(__m128 v) {
#ifdef __wasm_simd128__
    return reinterpret_cast<__m128i>(wasm_i32x4_trunc_sat_f32x4(reinterpret_cast<v128_t>(v)));
#else
    return _mm_cvttps_epi32(v);
#endif
}

// The two lanes of v truncated toward zero into the low two 32-bit lanes; the upper two are 0.
inline __m128i TruncateLanes(__m128d v) {
#ifdef __wasm_simd128__
    return reinterpret_cast<__m128i>(wasm_i32x4_trunc_sat_f64x2_zero(reinterpret_cast<v128_t>(v)));
#else
    return _mm_cvttpd_epi32(v);
#endif
}

}  // namespace engine3d::detail
