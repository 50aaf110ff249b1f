// The tunnel's inner loop: pure table lookup, the 8-bit wrap of u and v is the texture's repeat.
#include "parts/tunnel/tunnel_renderer.h"

#include <emmintrin.h>

#include "machine/state.h"
#include "partlib/vector_paths.h"

namespace tunnel {

namespace {
template <class Fetch>
void DrawRows(const std::uint8_t* __restrict angleMap, const std::uint8_t* __restrict depthMap,
              const std::uint8_t* __restrict texture, std::uint8_t uOffset, std::uint8_t vOffset,
              std::uint8_t* __restrict screen) {
    // Angle and depth side by side make the address angle | depth << 8; the offsets are added
    // byte by byte, so u and v each wrap at 256 on their own.
    const __m128i offsets = _mm_set1_epi16(static_cast<short>(uOffset | vOffset << 8));
    alignas(16) std::uint16_t address[320];
    for (int row = 0; row < static_cast<int>(machine::kScreenSize); row += 320) {
        const std::uint8_t* angle = angleMap + row;
        const std::uint8_t* depth = depthMap + row;
        __m128i lowestAngle = _mm_set1_epi8(-1);
#pragma GCC unroll 20
        for (int x = 0; x < 320; x += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(angle + x));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + x));
            lowestAngle = _mm_min_epu8(lowestAngle, a);
            _mm_store_si128(reinterpret_cast<__m128i*>(address + x),
                            _mm_add_epi8(_mm_unpacklo_epi8(a, d), offsets));
            _mm_store_si128(reinterpret_cast<__m128i*>(address + x + 8),
                            _mm_add_epi8(_mm_unpackhi_epi8(a, d), offsets));
        }
        std::uint8_t* out = screen + row;
        // An angle of 0 marks the hole in the middle: the screen keeps its pixel there. Most rows
        // do not cross it and are stored as they come, two groups of sixteen a step, the loop
        // unrolled once more (further unrolling lost a fifth on this machine).
        const __m128i zero = _mm_setzero_si128();
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(lowestAngle, zero)) == 0) {
#pragma GCC unroll 2
            for (int x = 0; x < 320; x += 32) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                                 Fetch::Sixteen(texture, address + x));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 16),
                                 Fetch::Sixteen(texture, address + x + 16));
            }
            continue;
        }
        // In a row that does, few groups touch the hole; the others skip the merge.
        for (int x = 0; x < 320; x += 16) {
            const __m128i texels = Fetch::Sixteen(texture, address + x);
            const __m128i hole =
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(angle + x)), zero);
            auto* dest = reinterpret_cast<__m128i*>(out + x);
            if (_mm_movemask_epi8(hole) == 0) {
                _mm_storeu_si128(dest, texels);
            } else {
                _mm_storeu_si128(dest, Fetch::Merge(_mm_loadu_si128(dest), texels, hole));
            }
        }
    }
}

// Flattened, so that each fetch is built into the loop with its caller's instruction set.
[[gnu::flatten]] void DrawRowsPacked(const std::uint8_t* angleMap, const std::uint8_t* depthMap,
                                     const std::uint8_t* texture, std::uint8_t uOffset,
                                     std::uint8_t vOffset, std::uint8_t* screen) {
    DrawRows<partlib::PackedFetch>(angleMap, depthMap, texture, uOffset, vOffset, screen);
}
#if ZORVEN_X86_VECTORS
[[gnu::flatten, gnu::target("avx2")]] void DrawRowsInserted(
    const std::uint8_t* angleMap, const std::uint8_t* depthMap, const std::uint8_t* texture,
    std::uint8_t uOffset, std::uint8_t vOffset, std::uint8_t* screen) {
    DrawRows<partlib::InsertFetch>(angleMap, depthMap, texture, uOffset, vOffset, screen);
}
#endif
}  // namespace

void TunnelFrameWith(TexelFetch fetch, const std::uint8_t* angleMap, const std::uint8_t* depthMap,
                     const std::uint8_t* tunnelTexture, std::uint8_t uOffset, std::uint8_t vOffset,
                     std::uint8_t* screen) {
#if ZORVEN_X86_VECTORS
    if (fetch == TexelFetch::Inserted) {
        DrawRowsInserted(angleMap, depthMap, tunnelTexture, uOffset, vOffset, screen);
        return;
    }
#else
    (void)fetch;  // Inserted draws with Packed in this build
#endif
    DrawRowsPacked(angleMap, depthMap, tunnelTexture, uOffset, vOffset, screen);
}

void TunnelFrame(const std::uint8_t* angleMap, const std::uint8_t* depthMap,
                 const std::uint8_t* tunnelTexture, std::uint8_t uOffset, std::uint8_t vOffset,
                 std::uint8_t* screen) {
    TunnelFrameWith(CanInsertTexels() ? TexelFetch::Inserted : TexelFetch::Packed, angleMap,
                    depthMap, tunnelTexture, uOffset, vOffset, screen);
}

void MoveTunnel(TunnelMotion& motion) {
    motion.UOffset = static_cast<std::uint8_t>(motion.UOffset + motion.USpeed);
    motion.VOffset = static_cast<std::uint8_t>(motion.VOffset - motion.VSpeed);
}

}  // namespace tunnel
