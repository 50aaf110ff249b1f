// Value and gradient noise over a lattice, with an optional period so that textures tile,
// and fractal sums of them. Pure functions of their arguments and the seed.
#pragma once

#include <cstdint>

namespace assets {

// Period 0 means no wrap. With a period p (in lattice cells) the noise at x and x + p is equal,
// so a texture of p cells per side tiles seamlessly.
struct NoisePeriod {
    int x = 0;
    int y = 0;
};

// Value noise in [0, 1]: smoothly interpolated random values at the lattice points.
double ValueNoise(double x, double y, std::uint32_t seed, NoisePeriod period = {});

// Gradient (Perlin-style) noise, about -1..1, 0 at every lattice point.
double GradientNoise(double x, double y, std::uint32_t seed, NoisePeriod period = {});

// Fractal sums: octaves of noise, each twice the frequency (and period) and `gain` times the
// amplitude of the one before, normalised to the range of one octave.
double FractalValue(double x, double y, int octaves, double gain, std::uint32_t seed,
                    NoisePeriod period = {});
double FractalGradient(double x, double y, int octaves, double gain, std::uint32_t seed,
                       NoisePeriod period = {});
// Sum of |gradient noise| octaves ("turbulence"), 0..about 1.
double Turbulence(double x, double y, int octaves, double gain, std::uint32_t seed,
                  NoisePeriod period = {});

// Smoothstep on [e0, e1], clamped.
double SmoothStep(double e0, double e1, double x);

}  // namespace assets
