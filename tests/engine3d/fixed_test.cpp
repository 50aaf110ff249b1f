// The fillers' division: DivTrunc must give exactly the truncated quotient of the built-in `/`
// over the whole range the fillers use it for (|a| <= 2^31, 0 < n < 2^22), and the grouped
// walk's edge slopes for every edge a triangle on the screen can have.
#include "engine3d/fixed.h"

#include <emmintrin.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "engine3d/gouraud_fill.h"

namespace {

TEST(DivTrunc, TruncatesTowardZero) {
    struct Case {
        std::int32_t a, n, q;
    };
    for (Case c :
         {Case{-7, 2, -3}, Case{7, 2, 3}, Case{-1, 128, 0}, Case{-100 * 65536, 11, -595781},
          Case{std::numeric_limits<std::int32_t>::min(), 1,
               std::numeric_limits<std::int32_t>::min()},
          Case{std::numeric_limits<std::int32_t>::min(), 3, -715827882},
          Case{std::numeric_limits<std::int32_t>::max(), 65535, 32768}}) {
        EXPECT_EQ(engine3d::DivTrunc(c.a, c.n), c.q) << c.a << " div " << c.n;
    }
}

// Quotients next to whole numbers are where a rounded division would slip.
TEST(DivTrunc, AgreesWithTheBuiltInDivisionNextToWholeQuotients) {
    std::mt19937 random(1701);
    std::uniform_int_distribution<std::int32_t> divisor(1, (1 << 22) - 1);
    std::uniform_int_distribution<std::int32_t> quotient(-(1 << 30), 1 << 30);
    for (int i = 0; i < 200000; ++i) {
        const std::int32_t n = i % 4 == 0 ? (i / 4) % 1025 + 1 : divisor(random);
        const std::int64_t whole = static_cast<std::int64_t>(quotient(random) / n) * n;
        for (std::int64_t a : {whole - 1, whole, whole + 1}) {
            if (a < std::numeric_limits<std::int32_t>::min() ||
                a > std::numeric_limits<std::int32_t>::max())
                continue;
            const auto a32 = static_cast<std::int32_t>(a);
            ASSERT_EQ(engine3d::DivTrunc(a32, n), a32 / n) << a32 << " div " << n;
        }
    }
}

// Every 16-bit difference v over every row count of an edge on the screen: the slope is
// (v * 65536) div rows, truncated toward zero, whole quotients included.
TEST(EdgeSlopes, AreTheTruncatedQuotientsForEveryEdgeOnTheScreen) {
    for (std::int32_t rows = 1; rows < engine3d::kFrameHeight; ++rows) {
        for (std::int32_t v = -32768; v < 32768; v += 2) {
            const std::int32_t a = v * 65536, b = (v + 1) * 65536;
            alignas(16) std::int32_t q[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(q),
                            engine3d::detail::EdgeSlopes(_mm_setr_epi32(a, b, 0, 0), rows));
            ASSERT_EQ(q[0], static_cast<std::int32_t>(std::int64_t{a} / rows)) << v << " " << rows;
            ASSERT_EQ(q[1], static_cast<std::int32_t>(std::int64_t{b} / rows))
                << v + 1 << " " << rows;
        }
    }
}

}  // namespace
