// Seeded pseudo-random numbers for the Monte Carlo analysis, the same on every run and
// every build: SplitMix64 (Steele, Lea and Flood, 2014) seeds xoshiro256** (Blackman and
// Vigna, 2018), both as published by their authors, with their reference constants.
#pragma once

#include <array>
#include <cstdint>

namespace attenuator::tolerance {

// SplitMix64: a 64-bit counter stepped by the golden gamma and scrambled. next() returns
// the published sequence for the given seed (seed 0 starts 0xe220a8397b1dcdaf).
class SplitMix64 {
  public:
    // The golden gamma: the step of the counter, so the state after k outputs is seed + k·GAMMA.
    static constexpr std::uint64_t GAMMA = 0x9e3779b97f4a7c15ULL;

    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += GAMMA);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

  private:
    std::uint64_t state_;
};

// xoshiro256**: 256 bits of state, period 2^256 - 1. next() returns the published sequence
// for the given state (state {1, 2, 3, 4} starts 11520, 0, 1509978240). The state must not
// be all zero.
class Xoshiro256StarStar {
  public:
    explicit Xoshiro256StarStar(const std::array<std::uint64_t, 4>& state) : s_(state) {}

    // Stream `index` of `seed`: its four state words are the SplitMix64 outputs number
    // 4·index + 1 to 4·index + 4 of that seed, the authors' recommended seeding. Streams of
    // one seed start at unrelated points of the period; they never start all zero.
    static Xoshiro256StarStar stream(std::uint64_t seed, std::uint64_t index);

    const std::array<std::uint64_t, 4>& state() const { return s_; }

    std::uint64_t next() {
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

  private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::array<std::uint64_t, 4> s_;
};

// A generator moved on by a number of outputs without producing them. xoshiro256**'s state
// update is linear over GF(2), a matrix T, so n steps multiply the state by T^n, and T^n is
// r(T) with r(x) = x^n modulo T's characteristic polynomial, of degree 256. Finding r costs
// microseconds; applying it to a generator costs 256 steps. So work split among threads can
// start each stream at its own trial.
class StreamJump {
  public:
    explicit StreamJump(std::uint64_t steps);

    // 2^exponent steps, beyond what a 64-bit count holds (the authors' jump is 2^128).
    static StreamJump power_of_two(unsigned exponent);

    // The generator `steps` outputs on.
    Xoshiro256StarStar applied(const Xoshiro256StarStar& generator) const;

    // r's coefficients, that of x^i in bit i % 64 of word i / 64: the authors' JUMP table
    // for 2^128 steps.
    const std::array<std::uint64_t, 4>& coefficients() const { return coefficients_; }

  private:
    explicit StreamJump(const std::array<std::uint64_t, 4>& coefficients)
        : coefficients_(coefficients) {}

    std::array<std::uint64_t, 4> coefficients_;
};

// The top 53 bits of x as a double in [0, 1): (x >> 11) · 2^-53, exact, every multiple of
// 2^-53 equally likely.
inline double unit_interval(std::uint64_t x) {
    return static_cast<double>(static_cast<std::int64_t>(x >> 11)) * 0x1.0p-53;
}

}  // namespace attenuator::tolerance
