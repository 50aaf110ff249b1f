// The rotozoomer: per row one start point and one step, then a walk through the texture.
#include "parts/intro/rotozoom.h"

#include <emmintrin.h>

#include <cstring>
#include <type_traits>

#include "partlib/vector_paths.h"
#include "parts/intro/intro_tables.h"

namespace intro {

namespace {
// Columns side by side in 16-bit lanes, which wrap at 65,536 by themselves. Sixteen lanes are one
// register where the build has AVX2, two SSE2 registers elsewhere.
using EightColumns = std::uint16_t __attribute__((vector_size(16)));
using SixteenColumns = std::uint16_t __attribute__((vector_size(32)));

// A 32-bit product divided by 128, truncated toward zero, kept as 16 bits.
std::uint16_t Scaled(std::int16_t factor, std::int32_t zoom) {
    return static_cast<std::uint16_t>((static_cast<std::int32_t>(factor) * zoom) / 128);
}

// Colour 0 is transparent: the frame keeps its pixel there.
template <class Fetch>
[[gnu::always_inline]] inline void DrawSixteen(const std::uint8_t* __restrict texture,
                                               const std::uint16_t* __restrict address,
                                               std::uint8_t* __restrict out) {
    const __m128i texels = Fetch::Sixteen(texture, address);
    const __m128i keep = _mm_cmpeq_epi8(texels, _mm_setzero_si128());
    auto* dest = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(dest, Fetch::Merge(_mm_loadu_si128(dest), texels, keep));
}

template <class Fetch, bool kTile>
void DrawRows(const std::uint8_t* __restrict texture, RotozoomSteps s, std::uint16_t uStart,
              std::uint16_t vStart, std::uint8_t* __restrict frameBuffer) {
    // The tile stays in the cache whichever way the walk goes. The whole texture does not: a walk
    // down its columns reads lines 512 bytes apart, which share a few cache sets, and a row of
    // 320 of them drives out the lines that the next row would read again. In strips of 64
    // columns the next row finds them.
    constexpr int kStripWidth = kTile ? 320 : 64;
    // Tile mode keeps the low six bits of the texel row and of the column.
    constexpr std::uint16_t kMask = kTile ? 0x3F3F : 0xFFFF;
    // Sixteen columns a step, one AVX2 register, pay off in the tile's long rows of the inserted
    // build; in the short strips and in the SSE2 build eight did better.
    constexpr bool kSixteen = kTile && !std::is_same_v<Fetch, partlib::PackedFetch>;
    constexpr int kStep = kSixteen ? 16 : 8;
    using Columns = std::conditional_t<kSixteen, SixteenColumns, EightColumns>;
    alignas(32) std::uint16_t address[kStripWidth];
    for (int x0 = 0; x0 < 320; x0 += kStripWidth) {
        // Columns x0 + 1 ... x0 + kStep. From one row to the next u grows by t3 + (x + 1): the
        // column step grows by 1/256 texel per row, so the picture shears as it goes down. v grows
        // by t4.
        Columns column;
        for (int k = 0; k < kStep; ++k) column[k] = static_cast<std::uint16_t>(x0 + 1 + k);
        Columns uRow = uStart + s.t1 * column;
        Columns vRow = vStart + s.t2 * column;
        const Columns uDown = s.t3 + column;
        std::uint8_t* out = frameBuffer + x0;
        for (int y = 0; y < 200; ++y) {
            Columns u = uRow, v = vRow;
            const auto du = static_cast<std::uint16_t>(kStep * (s.t1 + y));
            const auto dv = static_cast<std::uint16_t>(kStep * s.t2);
#pragma GCC unroll 20
            for (int x = 0; x < kStripWidth; x += kStep) {
                // The high bytes are the texel row and column: (v & 0xFF00) | (u >> 8).
                const Columns at = ((v & 0xFF00) | (u >> 8)) & kMask;
                std::memcpy(address + x, &at, sizeof at);
                u += du;
                v += dv;
            }
            // Two groups of sixteen a step.
            for (int x = 0; x < kStripWidth; x += 32) {
                DrawSixteen<Fetch>(texture, address + x, out + x);
                DrawSixteen<Fetch>(texture, address + x + 16, out + x + 16);
            }
            uRow += uDown;
            vRow += s.t4;
            out += 320;
        }
    }
}

// Flattened, so that each fetch is built into the loop with its caller's instruction set.
[[gnu::flatten]] void DrawRowsPacked(RotozoomMode mode, const std::uint8_t* texture,
                                     RotozoomSteps s, std::uint16_t uStart, std::uint16_t vStart,
                                     std::uint8_t* frameBuffer) {
    if (mode == RotozoomMode::Tile) {
        DrawRows<partlib::PackedFetch, true>(texture, s, uStart, vStart, frameBuffer);
    } else {
        DrawRows<partlib::PackedFetch, false>(texture, s, uStart, vStart, frameBuffer);
    }
}
#if ZORVEN_X86_VECTORS
[[gnu::flatten, gnu::target("avx2")]] void DrawRowsInserted(RotozoomMode mode,
                                                            const std::uint8_t* texture,
                                                            RotozoomSteps s, std::uint16_t uStart,
                                                            std::uint16_t vStart,
                                                            std::uint8_t* frameBuffer) {
    if (mode == RotozoomMode::Tile) {
        DrawRows<partlib::InsertFetch, true>(texture, s, uStart, vStart, frameBuffer);
    } else {
        DrawRows<partlib::InsertFetch, false>(texture, s, uStart, vStart, frameBuffer);
    }
}
#endif
}  // namespace

RotozoomSteps RotozoomStepsFor(std::uint16_t angle, std::int32_t zoom) {
    const int a = angle & 0xFF;
    return {Scaled(ZoomCos[a], zoom), Scaled(ZoomSin[a], zoom), Scaled(ZoomRowU[a], zoom),
            Scaled(ZoomRowV[a], zoom)};
}

void DrawRotozoomWith(TexelFetch fetch, RotozoomMode mode, const std::uint8_t* texture,
                      std::uint16_t angle, std::int32_t zoom, std::uint16_t centerU,
                      std::uint16_t centerV, std::uint8_t* frameBuffer) {
    const RotozoomSteps s = RotozoomStepsFor(angle, zoom);
    const auto uStart = static_cast<std::uint16_t>(centerU - 100 * s.t3 - 160 * s.t1);
    const auto vStart = static_cast<std::uint16_t>(centerV - 100 * s.t4 - 160 * s.t2);
#if ZORVEN_X86_VECTORS
    if (fetch == TexelFetch::Inserted) {
        DrawRowsInserted(mode, texture, s, uStart, vStart, frameBuffer);
        return;
    }
#else
    (void)fetch;  // Inserted draws with Packed in this build
#endif
    DrawRowsPacked(mode, texture, s, uStart, vStart, frameBuffer);
}

void DrawRotozoom(RotozoomMode mode, const std::uint8_t* texture, std::uint16_t angle,
                  std::int32_t zoom, std::uint16_t centerU, std::uint16_t centerV,
                  std::uint8_t* frameBuffer) {
    DrawRotozoomWith(CanInsertTexels() ? TexelFetch::Inserted : TexelFetch::Packed, mode, texture,
                     angle, zoom, centerU, centerV, frameBuffer);
}

}  // namespace intro
