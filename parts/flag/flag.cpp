// The flag's palette, sine table, mesh, displacement and drawing.
#include "parts/flag/flag.h"

#include <cmath>
#include <initializer_list>

#include "engine3d/gouraud.h"
#include "partlib/screen.h"

namespace flag {

std::int16_t FlagSinTab[256];
FlagPoint* FlagVertex;
FlagPoint* FlagRest;
FlagFace* FlagTriangle;
std::uint8_t* FlagFrame;
std::uint8_t FlagPhase;

namespace {

constexpr int kLeft = 69;  // rest column of vertex column 0
constexpr int kTop = 30;   // rest row of vertex row 0
constexpr int kSpacing = 7;
constexpr int kFirstWhiteQuadRow = 6;
constexpr int kLastWhiteQuadRow = 12;

// Trunc(63 * n / 120), the quotient taken in floating point.
std::uint8_t Ramp(int n) {
    return static_cast<std::uint8_t>(std::trunc(63.0 * n / 120.0));
}

}  // namespace

void SetFlagPalette() {
    for (int i = 0; i < 256; ++i) {
        const auto index = static_cast<std::uint8_t>(i);
        if (i < 120) {
            partlib::SetColor(index, Ramp(i), 0, 0);
        } else if (i <= 240) {
            const std::uint8_t v = Ramp(i - 120);
            partlib::SetColor(index, v, v, v);
        } else {
            const auto v = static_cast<std::uint8_t>(58 - 4 * (i - 241));
            partlib::SetColor(index, v, v, static_cast<std::uint8_t>(v + 5));
        }
    }
}

void BuildFlagSinTab() {
    // No value lies halfway, so the rounding mode does not matter.
    for (int i = 0; i < 256; ++i) {
        FlagSinTab[i] = static_cast<std::int16_t>(std::lround(std::sin(i * M_PI / 128) * 64));
    }
}

void BuildFlagMesh() {
    for (int j = 0; j < kRows; ++j) {
        for (int i = 0; i < kColumns; ++i) {
            FlagVertex[kColumns * j + i] = {static_cast<std::int16_t>(kLeft + kSpacing * i),
                                            static_cast<std::int16_t>(kTop + kSpacing * j), 0};
        }
    }
    for (int k = 0; k < kVertices; ++k) FlagRest[k] = FlagVertex[k];
    for (int j = 0; j < kRows - 1; ++j) {
        const bool white = j >= kFirstWhiteQuadRow && j <= kLastWhiteQuadRow;
        const auto base = static_cast<std::uint16_t>(white ? kGreyBase : kRedBase);
        for (int i = 0; i < kColumns - 1; ++i) {
            const auto v = static_cast<std::uint16_t>(kColumns * j + i);
            const int t = 2 * ((kColumns - 1) * j + i);
            FlagTriangle[t] = {v, static_cast<std::uint16_t>(v + 1),
                               static_cast<std::uint16_t>(v + kColumns + 1), base};
            FlagTriangle[t + 1] = {v, static_cast<std::uint16_t>(v + kColumns),
                                   static_cast<std::uint16_t>(v + kColumns + 1), base};
        }
    }
}

void DisplaceFlag() {
    const int p = FlagPhase;
    for (int j = 0; j < kRows; ++j) {
        const std::int16_t z = FlagSinTab[(8 * j + p) & 0xFF];
        for (int i = 0; i < kColumns; ++i) {
            // Division truncates toward zero: -45 div 4 = -11.
            const int w = FlagSinTab[(5 * i + 2 * p) & 0xFF] / 4;
            const FlagPoint& rest = FlagRest[kColumns * j + i];
            FlagVertex[kColumns * j + i] = {static_cast<std::int16_t>(rest.x + z),
                                            static_cast<std::int16_t>(rest.y + w),
                                            static_cast<std::int16_t>(z + w)};
        }
    }
}

void DrawFlagTriangles() {
    // The corners of all triangles first, then the whole mesh in one call, which draws the same
    // bytes as a call per triangle without a call's cost for each of them.
    static engine3d::GouraudCorner corners[3 * kTriangles];
    engine3d::GouraudCorner* out = corners;
    for (int t = 0; t < kTriangles; ++t) {
        const FlagFace& f = FlagTriangle[t];
        for (const std::uint16_t k : {f.a, f.b, f.c}) {
            const FlagPoint& v = FlagVertex[k];
            *out++ = {v.x, v.y, FlagShade(f.base, v.z)};
        }
    }
    engine3d::GouraudTriangles(FlagFrame, corners, kTriangles);
}

void DrawFlag() {
    partlib::ClearBuffer(FlagFrame);
    DrawFlagTriangles();
}

}  // namespace flag
