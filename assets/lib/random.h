// A small deterministic random generator: the same seed gives the same sequence everywhere.
#pragma once

#include <cstdint>

namespace assets {

// SplitMix64: one 64-bit state, good enough statistics for art, identical on every build.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next64() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t Next32() { return static_cast<std::uint32_t>(Next64() >> 32); }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next64() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform in [lo, hi).
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // Uniform integer in lo..hi, both included.
    int Range(int lo, int hi) {
        return lo + static_cast<int>(Next64() % static_cast<std::uint64_t>(hi - lo + 1));
    }

  private:
    std::uint64_t state_;
};

// A stateless hash of lattice coordinates and a seed, for noise.
inline std::uint32_t Hash3(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA77u;
    h = (h << 13 | h >> 19) * 5u + 0xE6546B64u;
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
    h = (h << 13 | h >> 19) * 5u + 0xE6546B64u;
    h ^= static_cast<std::uint32_t>(z) * 0x27D4EB2Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

}  // namespace assets
