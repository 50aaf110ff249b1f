// A plain reading of the engine's rules for the tests: the Gouraud edge walk pixel by pixel, the
// vertex and face passes, the textbook depth sort with its exchanges written down, and the
// painter's draw. Slow and simple on purpose; the engine must give the same bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine3d/object.h"
#include "engine3d/p3d.h"
#include "engine3d/trig.h"

namespace reference {

enum class Pixel { Write, Add };

// Arithmetic here is done in int and cut back where the rules keep 16 bits, so overflow wraps:
// 40000 becomes -25536.
inline std::int16_t W16(std::int32_t v) {
    return static_cast<std::int16_t>(v);  // the low 16 bits, two's complement
}

// Change per row in 16.16 fixed point, truncated toward zero: from 0 to 10 over 4 rows gives
// 163840, which is 2.5. The difference wraps to 16 bits before it is scaled.
inline std::int32_t Slope(std::int16_t from, std::int16_t to, std::int32_t h) {
    const std::int64_t scaled = static_cast<std::int64_t>(W16(to - from)) * 65536;
    return static_cast<std::int32_t>(scaled / h);  // fits: |scaled| <= 2^31, h >= 1
}

// Adding as unsigned makes overflow wrap; signed overflow would be undefined.
inline std::int32_t Add32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t Sub32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// One Gouraud triangle. Every row and every pixel is tested against the screen (rows and
// columns as unsigned 16-bit numbers against 199 and 319); on screen that changes nothing.
inline void Triangle(std::uint8_t* frame, engine3d::GouraudCorner p0, engine3d::GouraudCorner p1,
                     engine3d::GouraudCorner p2, Pixel rule) {
    // Sorts the corners by y. Which corner of an equal pair becomes mid decides which edge is the
    // long one, and with it the rounding, so the >= tests must stay as they are.
    engine3d::GouraudCorner top, mid, bot;
    if (p0.y >= p1.y) {
        if (p0.y >= p2.y) {
            if (p1.y >= p2.y) {
                top = p2, mid = p1, bot = p0;
            } else {
                top = p1, mid = p2, bot = p0;
            }
        } else {
            top = p1, mid = p0, bot = p2;
        }
    } else if (p1.y >= p2.y) {
        if (p0.y >= p2.y) {
            top = p2, mid = p0, bot = p1;
        } else {
            top = p0, mid = p2, bot = p1;
        }
    } else {
        top = p0, mid = p1, bot = p2;
    }
    const std::int32_t h1 = mid.y - top.y, h2 = bot.y - mid.y;
    // A triangle without height draws nothing, and the long edge's slopes below would divide by
    // zero.
    if (h1 + h2 == 0) return;
    // A negative row turns into a large unsigned one, -2 into 65534, fails the screen test and
    // counts up through 65535 to 0.
    std::uint16_t y = static_cast<std::uint16_t>(top.y);
    std::int32_t xL = top.x * 65536, cL = top.c * 65536;
    // L is the long edge from top to bot and runs through both halves; S is the short edge,
    // replaced at mid.
    const std::int32_t dxL = Slope(top.x, bot.x, h1 + h2), dcL = Slope(top.c, bot.c, h1 + h2);
    std::int32_t xS = xL, cS = cL, dxS = 0, dcS = 0;
    // Draws one row between the edges, then steps both. With x from 10 to 14 and colour from 100
    // to 120, n is 5 and the step 4, giving 100, 104, 108, 112, 116: the right edge's colour is
    // not reached.
    const auto row = [&] {
        const std::int32_t d = Sub32(xS, xL);
        const std::int32_t diff = Sub32(cS, cL);
        std::int32_t start, c, n, step;
        if (d > 0) {
            start = xL, c = cL, n = (d >> 16) + 1;
            step = diff / n;
        } else {
            // S is on the left here, so the colour runs from S to L and the step is the negated
            // difference. At equal x, n is 1 and the pixel takes the colour of S.
            start = xS, c = cS, n = (Sub32(0, d) >> 16) + 1;  // n < 1 only when D wrapped
            step = n > 0 ? Sub32(0, diff / n) : 0;
        }
        if (y <= 199) {
            const std::int32_t x0 = start >> 16;
            for (std::int32_t k = 0; k < n; ++k) {
                // Columns left of the screen become large unsigned numbers and fail the test, but
                // c still advances, so the first visible pixel has the right colour.
                const std::uint16_t column = static_cast<std::uint16_t>(x0 + k);
                const auto value = static_cast<std::uint8_t>(static_cast<std::uint32_t>(c) >> 16);
                if (column <= 319) {
                    std::uint8_t& p = frame[y * 320 + column];
                    p = rule == Pixel::Write ? value : (p + value > 255 ? 255 : p + value);
                }
                c = Add32(c, step);
            }
        }
        xL = Add32(xL, dxL), cL = Add32(cL, dcL), xS = Add32(xS, dxS), cS = Add32(cS, dcS);
        ++y;
    };
    // Rows run from top.y to bot.y - 1. With corners at 10, 13 and 20 this half draws 10 to 12 and
    // the next 13 to 19.
    if (h1 > 0) {
        dxS = Slope(top.x, mid.x, h1), dcS = Slope(top.c, mid.c, h1);
        for (std::int32_t r = 0; r < h1; ++r) row();
    }
    if (h2 == 0) return;
    // The short edge restarts exactly at mid, which drops the rounding gathered above and also
    // sets the start of a flat-topped triangle.
    xS = mid.x * 65536, cS = mid.c * 65536;
    dxS = Slope(mid.x, bot.x, h2), dcS = Slope(mid.c, bot.c, h2);
    for (std::int32_t r = 0; r < h2; ++r) row();
}

// One swap of positions i < j. Equal keys are swapped too, so the log pins down the order among
// them.
struct Exchange {
    int i, j;
    bool operator==(const Exchange&) const = default;
};

// The textbook Hoare quicksort with the first key as pivot, recursing into both sides.
inline void Sort(std::vector<engine3d::P3dFace>& order, std::vector<std::int16_t>& keys, int lo,
                 int hi, std::vector<Exchange>* log) {
    if (lo >= hi) return;
    // Copied, because the exchanges move keys[lo]. Keys 5, 2, 5, 1 need one exchange, (0, 3),
    // giving 1, 2, 5, 5.
    const std::int16_t pivot = keys[lo];
    int i = lo - 1, j = hi + 1;
    for (;;) {
        do ++i;
        while (keys[i] < pivot);
        do --j;
        while (keys[j] > pivot);
        if (i >= j) break;
        std::swap(keys[i], keys[j]);
        std::swap(order[i], order[j]);
        if (log) log->push_back({i, j});
    }
    // j is always below hi here, so both parts are smaller than the range and the recursion ends.
    Sort(order, keys, lo, j, log);
    Sort(order, keys, j + 1, hi, log);
}

// Multiplies by a factor in which 128 stands for 1, so M(100, 64) is 50. The product wraps first:
// M(300, 128) is -212.
inline std::int16_t M(std::int16_t p, std::int16_t t) {
    return static_cast<std::int16_t>(W16(p * t) / 128);
}

// The rotating object as the rules describe it, with tables of its own.
struct Object {
    explicit Object(const engine3d::P3dObject& o) {
        for (int v = 0; v < o.vertexCount; ++v) {
            vertices.push_back(o.vertices[v]);
            lists.push_back(o.vertexInfo[v].list);
        }
        // Record 0 is the sentinel and is left out, so faces[i] is face number i + 1; shades keeps
        // a slot 0 to be indexed by face number.
        for (int f = 1; f <= o.faceCount; ++f) faces.push_back(o.faces[f]);
        order = faces;
        keys.assign(faces.size(), 0);
        shades.assign(faces.size() + 1, 0);
        rotated.resize(vertices.size());
        screen.resize(vertices.size());
    }

    // One frame at `angle` into `frame`; the sort's exchanges go to `log` when given.
    void Render(std::uint16_t angle, const engine3d::ObjectFrameParams& params, std::uint8_t* frame,
                std::vector<Exchange>* log = nullptr) {
        // The angle indexes the tables unchecked, so the caller must keep it within them.
        const std::int16_t s = engine3d::SinTab[angle], c = engine3d::CosTab[angle];
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const auto [x, y, z] = vertices[i];
            // Turns about the x axis, then about the z axis by the same angle. Outside Standard
            // mode y2 uses the already turned x2 in place of x.
            const std::int16_t y1 = W16(M(y, c) - M(z, s)), z1 = W16(M(y, s) + M(z, c));
            const std::int16_t x2 = W16(M(x, c) - M(y1, s));
            const std::int16_t y2 = params.rotation == engine3d::RotationMode::Standard
                                        ? W16(M(x, s) + M(y1, c))
                                        : W16(M(x2, s) + M(y1, c));
            rotated[i] = {x2, y2, z1};
            std::int16_t depth = W16(z1 + 305);
            // Keeps the divisions below from dividing by zero.
            if (depth == 0) depth = 1;
            // At z1 = 0 an x2 of 50 gives 6400 / 305 = 20, column 180. The product wraps to 16
            // bits before the division.
            screen[i] = {W16(W16(x2 * 128) / depth + 160), W16(W16(y2 * 128) / depth + 100)};
        }
        for (std::size_t i = 0; i < faces.size(); ++i) {
            // The key belongs to the face at place i of the drawing order left by the previous
            // frame, while the shade below belongs to face i in file order.
            const auto& o = order[i];
            keys[i] = static_cast<std::int16_t>(
                W16(rotated[o.a].z + rotated[o.b].z + rotated[o.c].z) / 3);
            const auto A = rotated[faces[i].a], B = rotated[faces[i].b], C = rotated[faces[i].c];
            const std::int16_t e1x = W16(B.x - A.x), e1y = W16(B.y - A.y), e1z = W16(B.z - A.z);
            const std::int16_t e2x = W16(C.x - A.x), e2y = W16(C.y - A.y), e2z = W16(C.z - A.z);
            std::int16_t nx = W16(W16(e1y * e2z) - W16(e1z * e2y));
            std::int16_t ny = W16(W16(e1z * e2x) - W16(e1x * e2z));
            std::int16_t nz = W16(W16(e1x * e2y) - W16(e1y * e2x));
            nx = W16(nx / params.normalDivisor);
            ny = W16(ny / params.normalDivisor);
            nz = W16(nz / params.normalDivisor);
            const std::uint32_t sum = static_cast<std::uint32_t>(nx * nx) +
                                      static_cast<std::uint32_t>(ny * ny) +
                                      static_cast<std::uint32_t>(nz * nz);
            // The squares can add up to more than 2^31 - 1; read as signed, such a sum is negative
            // and the shade stays 0, as it does for a zero normal.
            const auto L = static_cast<std::int32_t>(sum);
            std::uint16_t shade = 0;
            if (L > 0) {
                const auto r = static_cast<std::int32_t>(std::sqrt(static_cast<double>(L)));
                // The sign of nz is dropped, so both sides of a face shade alike. A normal of (0,
                // 3, 4) with a scale of 60 gives 4 * 60 / 5 = 48.
                shade = static_cast<std::uint16_t>(std::abs(nz) * params.shadeScale / r);
            }
            shades[i + 1] = shade;
        }
        Sort(order, keys, 0, static_cast<int>(order.size()) - 1, log);
        // A corner's colour is the mean shade of the faces in its vertex's list. The count must
        // not be 0.
        const auto corner = [&](std::uint16_t v) {
            std::uint16_t sum = 0;
            for (int k = 0; k < lists[v].count; ++k) {
                sum = static_cast<std::uint16_t>(sum + shades[lists[v].face[k]]);
            }
            return engine3d::GouraudCorner{screen[v].x, screen[v].y,
                                           static_cast<std::int16_t>(sum / lists[v].count)};
        };
        const Pixel rule =
            params.variant == engine3d::GouraudVariant::Add ? Pixel::Add : Pixel::Write;
        // Keys ascend with z, so the walk from the end draws the farthest face first and nearer
        // ones over it.
        for (int i = static_cast<int>(order.size()) - 1; i >= 0; --i) {
            Triangle(frame, corner(order[i].a), corner(order[i].b), corner(order[i].c), rule);
        }
    }

    std::vector<engine3d::P3dVertex> vertices;
    std::vector<engine3d::P3dFaceList> lists;
    // order is carried from frame to frame and decides how equal keys fall, so a comparison must
    // render the same sequence of frames.
    std::vector<engine3d::P3dFace> faces, order;  // file order; drawing order
    std::vector<std::int16_t> keys;
    std::vector<std::uint16_t> shades;  // per face number, 0 the sentinel
    std::vector<engine3d::RotatedVertex> rotated;
    std::vector<engine3d::ScreenPoint> screen;
};

}  // namespace reference
