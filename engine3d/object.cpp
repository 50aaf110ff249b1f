// The rotating object: vertex pass, face pass, depth sort and draw pass of one frame.
#include "engine3d/object.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "engine3d/fixed.h"
#include "engine3d/gouraud_fill.h"
#include "engine3d/gouraud_fill_avx2.h"
#include "engine3d/trig.h"
#include "engine3d/vector_truncate.h"

namespace engine3d {
namespace {

using detail::TruncateLanes;

constexpr std::int16_t kObjectDepth = 305;  // the object offset (0, 0, 305), added for projection

// A product of two 16-bit values, taken in 16 bits.
constexpr std::int16_t Mul16(std::int16_t a, std::int16_t b) {
    return Wrap16(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(a)) *
                                  static_cast<std::uint32_t>(static_cast<std::int32_t>(b))));
}

// The rotated vertices and their screen points as one table per coordinate, for the passes of
// a frame; one slot past the largest object holds a zero for corners that name no vertex.
struct VertexColumns {
    alignas(16) std::int16_t x[kP3dMaxVertices + 8], y[kP3dMaxVertices + 8], z[kP3dMaxVertices + 8];
    alignas(16) std::int16_t column[kP3dMaxVertices], row[kP3dMaxVertices];
};
constexpr int kNoVertex = kP3dMaxVertices;

// m(p, t) in eight 16-bit lanes: the product's low 16 bits divided by 128, truncated toward
// zero (a negative product is raised by 127 before the arithmetic shift).
inline __m128i MulTab8(__m128i p, __m128i t) {
    const __m128i m = _mm_mullo_epi16(p, t);
    return _mm_srai_epi16(
        _mm_add_epi16(m, _mm_and_si128(_mm_srai_epi16(m, 15), _mm_set1_epi16(127))), 7);
}

// a div b + offset in eight 16-bit lanes, the sum cut to 16 bits (b != 0). The quotient of two
// 16-bit numbers is exact in single precision: |a| < 2^24, so rounding cannot reach the next
// whole number, which lies at least 1 / |b| from a quotient that is not whole.
inline __m128i Divide8(__m128i a, __m128i b, int offset) {
    const auto half = [&](__m128i a32, __m128i b32) {
        const __m128i q = TruncateLanes(_mm_div_ps(_mm_cvtepi32_ps(a32), _mm_cvtepi32_ps(b32)));
        const __m128i sum = _mm_add_epi32(q, _mm_set1_epi32(offset));
        return _mm_srai_epi32(_mm_slli_epi32(sum, 16), 16);  // the low 16 bits, signed
    };
    const auto low = [](__m128i v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); };
    const auto high = [](__m128i v) { return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16); };
    return _mm_packs_epi32(half(low(a), low(b)), half(high(a), high(b)));
}

// The vertex pass eight vertices at a time: RotateVertex and ProjectPoint of every vertex.
void TransformVertices(const P3dObject& object, int vertexCount, std::uint16_t angle,
                       RotationMode mode, VertexColumns& v) {
    for (int i = 0; i < vertexCount; ++i) {
        v.x[i] = object.vertices[i].x;
        v.y[i] = object.vertices[i].y;
        v.z[i] = object.vertices[i].z;
    }
    const int padded = (vertexCount + 7) & ~7;
    for (int i = vertexCount; i < padded; ++i) v.x[i] = v.y[i] = v.z[i] = 0;
    const __m128i s = _mm_set1_epi16(SinTab[angle % kAngleSteps]);
    const __m128i c = _mm_set1_epi16(CosTab[angle % kAngleSteps]);
    const __m128i depth = _mm_set1_epi16(kObjectDepth);
    for (int i = 0; i < padded; i += 8) {
        const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(v.x + i));
        const __m128i y = _mm_load_si128(reinterpret_cast<const __m128i*>(v.y + i));
        const __m128i z = _mm_load_si128(reinterpret_cast<const __m128i*>(v.z + i));
        // About the x axis, then about the z axis; the sheared mode feeds the new x into y.
        const __m128i y1 = _mm_sub_epi16(MulTab8(y, c), MulTab8(z, s));
        const __m128i z1 = _mm_add_epi16(MulTab8(y, s), MulTab8(z, c));
        const __m128i x2 = _mm_sub_epi16(MulTab8(x, c), MulTab8(y1, s));
        const __m128i y2 =
            _mm_add_epi16(MulTab8(mode == RotationMode::Standard ? x : x2, s), MulTab8(y1, c));
        // Perspective: a depth of 0 counts as 1.
        __m128i d = _mm_add_epi16(z1, depth);
        d = _mm_sub_epi16(d, _mm_cmpeq_epi16(d, _mm_setzero_si128()));
        const __m128i column = Divide8(_mm_slli_epi16(x2, 7), d, 160);
        const __m128i row = Divide8(_mm_slli_epi16(y2, 7), d, 100);
        _mm_store_si128(reinterpret_cast<__m128i*>(v.x + i), x2);
        _mm_store_si128(reinterpret_cast<__m128i*>(v.y + i), y2);
        _mm_store_si128(reinterpret_cast<__m128i*>(v.z + i), z1);
        _mm_store_si128(reinterpret_cast<__m128i*>(v.column + i), column);
        _mm_store_si128(reinterpret_cast<__m128i*>(v.row + i), row);
    }
    v.x[kNoVertex] = v.y[kNoVertex] = v.z[kNoVertex] = 0;
}

// The face pass's normals: for every face record, |nz| * ShadeScale and the squared length of
// the normal (squares and sum in 32 bits, so a wrapped, negative length is no light); a face
// with a corner beyond the vertices gets neither. Divisor: NormalDivisor when it divides.
template <int kDivisor>
void FaceNormals(const P3dObject& object, int vertexCount, int faceCount, std::int16_t divisor,
                 std::int16_t scale, const VertexColumns& v, std::int32_t* lit,
                 std::int32_t* length) {
    for (int i = 0; i < faceCount; ++i) {
        const P3dFace& f = object.faces[i + 1];
        if (f.a >= vertexCount || f.b >= vertexCount || f.c >= vertexCount) {
            lit[i] = length[i] = 0;
            continue;
        }
        const std::int16_t e1x = Wrap16(v.x[f.b] - v.x[f.a]), e1y = Wrap16(v.y[f.b] - v.y[f.a]);
        const std::int16_t e1z = Wrap16(v.z[f.b] - v.z[f.a]), e2x = Wrap16(v.x[f.c] - v.x[f.a]);
        const std::int16_t e2y = Wrap16(v.y[f.c] - v.y[f.a]), e2z = Wrap16(v.z[f.c] - v.z[f.a]);
        std::int16_t nx = Wrap16(Mul16(e1y, e2z) - Mul16(e1z, e2y));
        std::int16_t ny = Wrap16(Mul16(e1z, e2x) - Mul16(e1x, e2z));
        std::int16_t nz = Wrap16(Mul16(e1x, e2y) - Mul16(e1y, e2x));
        if constexpr (kDivisor == 8) {
            nx = static_cast<std::int16_t>(nx / 8);
            ny = static_cast<std::int16_t>(ny / 8);
            nz = static_cast<std::int16_t>(nz / 8);
        } else if constexpr (kDivisor != 1) {
            nx = static_cast<std::int16_t>(nx / divisor);
            ny = static_cast<std::int16_t>(ny / divisor);
            nz = static_cast<std::int16_t>(nz / divisor);
        }
        const auto square = [](std::int16_t n) {
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(n) * n);
        };
        length[i] = static_cast<std::int32_t>(square(nx) + square(ny) + square(nz));
        lit[i] = std::abs(static_cast<std::int32_t>(nz)) * scale;
    }
}

// Shade of every face, two at a time: lit div r, r the square root of the length truncated,
// 0 for a length <= 0. Both steps in double precision, exact as DivTrunc and as the reference
// square root are, stored as 16 bits.
void FaceShades(P3dObject& object, int faceCount, std::int32_t* lit, std::int32_t* length) {
    lit[faceCount] = length[faceCount] = 0;  // the partner of an odd last face
    for (int i = 0; i < faceCount; i += 2) {
        const __m128i l = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(length + i));
        const __m128i n = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lit + i));
        const __m128i positive = _mm_cmpgt_epi32(l, _mm_setzero_si128());
        const __m128i safe =
            _mm_or_si128(_mm_and_si128(positive, l), _mm_andnot_si128(positive, _mm_set1_epi32(1)));
        const __m128i r = TruncateLanes(_mm_sqrt_pd(_mm_cvtepi32_pd(safe)));
        const __m128i q = TruncateLanes(_mm_div_pd(_mm_cvtepi32_pd(n), _mm_cvtepi32_pd(r)));
        const __m128i shade = _mm_and_si128(q, positive);
        object.faces[i + 1].shade = static_cast<std::uint16_t>(_mm_cvtsi128_si32(shade));
        if (i + 1 < faceCount) {
            object.faces[i + 2].shade =
                static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_srli_si128(shade, 4)));
        }
    }
}

// sum div count for sum < 2^16 and count 1..16: sum * ceil(2^20 / count) >> 20, exact since the
// reciprocal's excess times sum stays below 2^20.
constexpr std::array<std::uint32_t, kP3dListSlots + 1> kListReciprocal = [] {
    std::array<std::uint32_t, kP3dListSlots + 1> r{};
    for (int n = 1; n <= kP3dListSlots; ++n) r[n] = ((1u << 20) + n - 1) / n;
    return r;
}();

// Painter's order: FaceOrder[faceCount - 1] first, FaceOrder[0] (the nearest) last. The
// fillers' edge walk is inlined here, once for SSE2 alone and once for AVX2. fast[v]: corner v
// lies in columns 0..319 and rows 0..199 with a shade of 0..255, so a triangle of three such
// corners takes the grouped walk with single-precision divisions at once.
template <class PixelRule>
void DrawFaces(const ObjectTables& tables, const std::uint8_t* fast, int vertexCount, int faceCount,
               std::uint8_t* frame) {
    const GouraudCorner* corners = tables.Corners.data();
    for (int i = faceCount - 1; i >= 0; --i) {
        const P3dFace& f = tables.FaceOrder[i];
        if (f.a >= vertexCount || f.b >= vertexCount || f.c >= vertexCount) continue;  // damaged
        if ((fast[f.a] & fast[f.b] & fast[f.c]) != 0) {
            GouraudCorner top, mid, bot;
            detail::GouraudOrder(corners[f.a], corners[f.b], corners[f.c], top, mid, bot);
            const std::int32_t h1 = mid.y - top.y, h2 = bot.y - mid.y;
            if (h1 + h2 == 0) continue;
            detail::GouraudRowsByFour<true>(frame, top, mid, bot, h1, h2, PixelRule{});
        } else {
            detail::GouraudFill(frame, corners[f.a], corners[f.b], corners[f.c], PixelRule{});
        }
    }
}

#if ZORVEN_X86_VECTORS
template <class PixelRule>
ENGINE3D_AVX2 void DrawFacesAvx2(const ObjectTables& tables, const std::uint8_t* fast,
                                 int vertexCount, int faceCount, std::uint8_t* frame) {
    const GouraudCorner* corners = tables.Corners.data();
    for (int i = faceCount - 1; i >= 0; --i) {
        const P3dFace& f = tables.FaceOrder[i];
        if (f.a >= vertexCount || f.b >= vertexCount || f.c >= vertexCount) continue;  // damaged
        if ((fast[f.a] & fast[f.b] & fast[f.c]) != 0) {
            GouraudCorner top, mid, bot;
            detail::GouraudOrder(corners[f.a], corners[f.b], corners[f.c], top, mid, bot);
            const std::int32_t h1 = mid.y - top.y, h2 = bot.y - mid.y;
            if (h1 + h2 == 0) continue;
            detail::GouraudRowsByEight<true>(frame, top, mid, bot, h1, h2, PixelRule{});
        } else {
            detail::GouraudFillAvx2(frame, corners[f.a], corners[f.b], corners[f.c], PixelRule{});
        }
    }
}
#endif

template <class PixelRule>
void Draw(const ObjectTables& tables, const std::uint8_t* fast, int vertexCount, int faceCount,
          std::uint8_t* frame) {
#if ZORVEN_X86_VECTORS
    if (detail::WideVectors()) {
        DrawFacesAvx2<PixelRule>(tables, fast, vertexCount, faceCount, frame);
        return;
    }
#endif
    DrawFaces<PixelRule>(tables, fast, vertexCount, faceCount, frame);
}

}  // namespace

ScreenPoint ProjectPoint(std::int16_t x, std::int16_t y, std::int16_t z) {
    if (z == 0) z = 1;
    return {Wrap16(Wrap16(x * 128) / z + 160), Wrap16(Wrap16(y * 128) / z + 100)};
}

RotatedVertex RotateVertex(P3dVertex v, std::uint16_t angle, RotationMode mode) {
    const std::int16_t s = SinTab[angle % kAngleSteps];
    const std::int16_t c = CosTab[angle % kAngleSteps];
    // About the x axis.
    const std::int16_t x1 = v.x;
    const std::int16_t y1 = Wrap16(MulTab(v.y, c) - MulTab(v.z, s));
    const std::int16_t z1 = Wrap16(MulTab(v.y, s) + MulTab(v.z, c));
    // About the z axis; the sheared mode feeds the new x into y.
    const std::int16_t x2 = Wrap16(MulTab(x1, c) - MulTab(y1, s));
    const std::int16_t y2 = mode == RotationMode::Standard ? Wrap16(MulTab(x1, s) + MulTab(y1, c))
                                                           : Wrap16(MulTab(x2, s) + MulTab(y1, c));
    return {x2, y2, z1};
}

void InitFaceOrder(const P3dObject& object, ObjectTables& tables) {
    const int faceCount = std::clamp<int>(object.faceCount, 0, kP3dMaxFaces);
    std::copy_n(object.faces.begin() + 1, faceCount, tables.FaceOrder.begin());
}

std::int16_t VertexShade(const P3dObject& object, int v) {
    assert(v >= 0 && v < kP3dMaxVertices && "VertexShade: vertex outside the tables");
    const int faceCount = std::clamp<int>(object.faceCount, 0, kP3dMaxFaces);
    const P3dFaceList& list = object.vertexInfo[v].list;
    const int count = std::min<int>(list.count, kP3dListSlots);
    if (count == 0) return 0;  // a damaged list: no faces, no light
    std::uint16_t sum = 0;
    for (int k = 0; k < count; ++k) {
        const std::uint16_t face = list.face[k];
        // A face number beyond the object is damage and counts as the sentinel (shade 0).
        if (face <= faceCount) sum = static_cast<std::uint16_t>(sum + object.faces[face].shade);
    }
    return static_cast<std::int16_t>(sum / count);
}

void RenderObjectFrame(P3dObject& object, ObjectTables& tables, std::uint16_t angle,
                       const ObjectFrameParams& params, std::uint8_t* frame) {
    const int vertexCount = std::clamp<int>(object.vertexCount, 0, kP3dMaxVertices);
    const int faceCount = std::clamp<int>(object.faceCount, 0, kP3dMaxFaces);

    VertexColumns v;
    TransformVertices(object, vertexCount, angle, params.rotation, v);
    for (int i = 0; i < vertexCount; ++i) {
        tables.RotatedVertices[i] = {v.x[i], v.y[i], v.z[i]};
        object.vertexInfo[i].screenX = tables.Corners[i].x = v.column[i];
        object.vertexInfo[i].screenY = tables.Corners[i].y = v.row[i];
    }

    const auto z = [&](std::uint16_t corner) -> std::int32_t {
        return v.z[corner < vertexCount ? corner : kNoVertex];
    };
    for (int i = 0; i < faceCount; ++i) {
        const P3dFace& order = tables.FaceOrder[i];
        tables.DepthKey[i] =
            static_cast<std::int16_t>(Wrap16(z(order.a) + z(order.b) + z(order.c)) / 3);
    }
    std::int32_t lit[kP3dMaxFaces + 1], length[kP3dMaxFaces + 1];
    if (params.normalDivisor == 8) {
        FaceNormals<8>(object, vertexCount, faceCount, 8, params.shadeScale, v, lit, length);
    } else if (params.normalDivisor > 1) {
        FaceNormals<0>(object, vertexCount, faceCount, params.normalDivisor, params.shadeScale, v,
                       lit, length);
    } else {
        FaceNormals<1>(object, vertexCount, faceCount, 1, params.shadeScale, v, lit, length);
    }
    FaceShades(object, faceCount, lit, length);

    SortFaces(tables, 0, faceCount - 1);

    // A corner's shade depends only on the face shades of this frame: once per vertex, as
    // VertexShade gives it.
    std::uint8_t fast[kP3dMaxVertices];
    for (int i = 0; i < vertexCount; ++i) {
        const P3dFaceList& list = object.vertexInfo[i].list;
        const int count = std::min<int>(list.count, kP3dListSlots);
        std::uint32_t sum = 0;
        for (int k = 0; k < count; ++k) {
            const std::uint16_t face = list.face[k];
            if (face <= faceCount) sum += object.faces[face].shade;
        }
        GouraudCorner& corner = tables.Corners[i];
        corner.c = static_cast<std::int16_t>(
            ((sum & 0xFFFFu) * std::uint64_t{kListReciprocal[count]}) >> 20);
        fast[i] = static_cast<std::uint16_t>(corner.x) < kFrameWidth &&
                  static_cast<std::uint16_t>(corner.y) < kFrameHeight &&
                  static_cast<std::uint16_t>(corner.c) <= 255;
    }

    // The plain and the clipping filler are one (every filler keeps to the screen).
    if (params.variant == GouraudVariant::Add) {
        Draw<detail::AddShadeSaturated>(tables, fast, vertexCount, faceCount, frame);
    } else {
        Draw<detail::WriteShade>(tables, fast, vertexCount, faceCount, frame);
    }
}

}  // namespace engine3d
