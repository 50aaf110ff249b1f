// Fixed-point and integer conventions of the polygon engine, written down once.
//
// Fixed (16.16): a signed 32-bit value whose low 16 bits are the fraction. A 16-bit integer v
// enters as v * 65536; the integer part of f is f >> 16, an arithmetic shift, i.e. the floor
// (-0.5 has the integer part -1). Additions wrap like the 32-bit registers the engine was
// designed for; FixedAdd and FixedSub do that without undefined behaviour.
//
// Division: every "div" of the engine truncates toward zero (-7 div 2 = -3, -1 div 128 = 0), as
// C++'s built-in `/` on signed integers does. The fillers divide once per row and once per
// edge, in double precision as DivTrunc does (exactly the quotient of `/`), or in single
// precision where the dividend stays below 2^24 in magnitude, which is exact for the same reason;
// the four-row walk takes its edges' quotients as products with a reciprocal made a little
// larger (EdgeSlopes in gouraud_fill.h), exact for the edges of a triangle on the screen.
//
// 16-bit arithmetic: where a sum or product is "taken in 16 bits" it is computed in int and
// then cut to its low 16 bits as a signed value (Wrap16), exactly as a 16-bit register holds it.
#pragma once

#include <cstdint>

namespace engine3d {

using Fixed = std::int32_t;
constexpr int kFixedShift = 16;

// Low 16 bits of v as a signed value (two's complement).
constexpr std::int16_t Wrap16(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}

constexpr Fixed ToFixed(std::int16_t v) {
    return static_cast<Fixed>(static_cast<std::uint32_t>(static_cast<std::int32_t>(v))
                              << kFixedShift);
}

// The integer part (floor) of a 16.16 value.
constexpr std::int32_t FixedFloor(Fixed f) {
    return f >> kFixedShift;
}

// Bits 16..23 of f: the low byte of the integer part, what a pixel receives.
constexpr std::uint8_t FixedByte(Fixed f) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(f) >> kFixedShift);
}

constexpr Fixed FixedAdd(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr Fixed FixedSub(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr Fixed FixedNeg(Fixed a) {
    return static_cast<Fixed>(0u - static_cast<std::uint32_t>(a));
}

// a div n for 0 < n < 2^22, truncating toward zero: the value of a / n, computed in double
// precision, which the fillers can overlap with their other work. It is exact: a and n are
// exact doubles, the rounded quotient is off by at most |a / n| * 2^-53 <= 2^-22, and a
// quotient that is not a whole number lies at least 1 / n > 2^-22 away from one, so the
// truncation never crosses a whole number.
constexpr std::int32_t DivTrunc(std::int32_t a, std::int32_t n) {
    return static_cast<std::int32_t>(static_cast<double>(a) / static_cast<double>(n));
}

// Per-row increment of an edge from `from` to `to` over h rows (h > 0):
// ((to - from) * 65536) div h, the difference taken in 16 bits.
constexpr Fixed FixedSlope(std::int16_t from, std::int16_t to, std::int32_t h) {
    return DivTrunc(ToFixed(Wrap16(to - from)), h);
}

}  // namespace engine3d
