#include "tolerance/random.h"

#include <bitset>
#include <cstddef>
#include <stdexcept>

namespace attenuator::tolerance {

Xoshiro256StarStar Xoshiro256StarStar::stream(std::uint64_t seed, std::uint64_t index) {
    // SplitMix64's state after k outputs is seed + k·GAMMA, so stream `index` starts there
    // without stepping through the streams before it.
    SplitMix64 seeder(seed + 4 * index * SplitMix64::GAMMA);
    std::array<std::uint64_t, 4> state{};
    for (auto& word : state) {
        word = seeder.next();
    }
    return Xoshiro256StarStar(state);
}

namespace {

constexpr std::size_t DEGREE = 256;

// Polynomials over GF(2), the coefficient of x^i in bit i % 64 of word i / 64.
using Residue = std::array<std::uint64_t, 4>;  // below degree 256
using Product = std::array<std::uint64_t, 8>;  // below degree 512

// The coefficient of x^i.
template <std::size_t WORDS>
bool bit(const std::array<std::uint64_t, WORDS>& p, std::size_t i) {
    return ((p[i / 64] >> (i % 64)) & 1U) != 0;
}

// The characteristic polynomial of the state update, x^256 left implicit: found by
// Berlekamp-Massey from one state bit over 512 steps. The generator's period is 2^256 - 1,
// so the polynomial is primitive and every nonzero bit sequence of the state has it as its
// minimal polynomial.
Residue characteristic_polynomial() {
    constexpr std::size_t LENGTH = 2 * DEGREE;
    std::bitset<LENGTH> sequence;
    Xoshiro256StarStar generator({1, 2, 3, 4});
    for (std::size_t t = 0; t < LENGTH; ++t) {
        sequence[t] = (generator.state()[0] & 1U) != 0;
        generator.next();
    }
    using Connection = std::bitset<LENGTH + 1>;
    Connection c;  // the connection polynomial found so far
    Connection b;  // the one before the last length change
    c[0] = true;
    b[0] = true;
    std::size_t length = 0;
    std::size_t shift = 1;
    for (std::size_t n = 0; n < LENGTH; ++n) {
        bool discrepancy = sequence[n];
        for (std::size_t i = 1; i <= length; ++i) {
            discrepancy ^= c[i] && sequence[n - i];
        }
        if (!discrepancy) {
            ++shift;
            continue;
        }
        const Connection before = c;
        c ^= b << shift;
        if (2 * length <= n) {
            length = n + 1 - length;
            b = before;
            shift = 1;
        } else {
            ++shift;
        }
    }
    if (length != DEGREE || !c[DEGREE]) {
        throw std::logic_error("xoshiro256's characteristic polynomial is not of degree 256");
    }
    // The characteristic polynomial is the connection polynomial reversed.
    Residue lower{};
    for (std::size_t i = 0; i < DEGREE; ++i) {
        if (c[DEGREE - i]) {
            lower[i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }
    return lower;
}

const Residue& modulus() {
    static const Residue lower = characteristic_polynomial();
    return lower;
}

// p modulo the characteristic polynomial: each term x^i of degree 256 or more is replaced by
// x^(i - 256) times the lower part, from the top down.
Residue reduced(Product p) {
    const Residue& lower = modulus();
    for (std::size_t i = 2 * DEGREE - 1; i >= DEGREE; --i) {
        if (!bit(p, i)) {
            continue;
        }
        p[i / 64] ^= std::uint64_t{1} << (i % 64);
        const std::size_t offset = i - DEGREE;
        const std::size_t words = offset / 64;
        const unsigned bits = static_cast<unsigned>(offset % 64);
        for (std::size_t w = 0; w < 4; ++w) {
            p[w + words] ^= lower[w] << bits;
            if (bits != 0) {
                p[w + words + 1] ^= lower[w] >> (64 - bits);
            }
        }
    }
    return {p[0], p[1], p[2], p[3]};
}

// r(x)^2: over GF(2) the square of a sum is the sum of the squares, so bit i goes to 2i.
Residue squared(const Residue& r) {
    Product p{};
    for (std::size_t i = 0; i < DEGREE; ++i) {
        if (bit(r, i)) {
            p[(2 * i) / 64] |= std::uint64_t{1} << ((2 * i) % 64);
        }
    }
    return reduced(p);
}

Residue times_x(const Residue& r) {
    Product p{};
    for (std::size_t w = 0; w < 4; ++w) {
        p[w] |= r[w] << 1;
        p[w + 1] |= r[w] >> 63;
    }
    return reduced(p);
}

}  // namespace

StreamJump::StreamJump(std::uint64_t steps) : coefficients_{1, 0, 0, 0} {
    // x^steps by squaring, from the top bit down.
    for (int b = 63; b >= 0; --b) {
        coefficients_ = squared(coefficients_);
        if (((steps >> b) & 1U) != 0) {
            coefficients_ = times_x(coefficients_);
        }
    }
}

StreamJump StreamJump::power_of_two(unsigned exponent) {
    Residue r = times_x({1, 0, 0, 0});
    for (unsigned i = 0; i < exponent; ++i) {
        r = squared(r);
    }
    return StreamJump(r);
}

Xoshiro256StarStar StreamJump::applied(const Xoshiro256StarStar& generator) const {
    // r(T)·s = the sum of T^i·s over the coefficients of r that are set.
    Xoshiro256StarStar stepped = generator;
    std::array<std::uint64_t, 4> sum{};
    for (std::size_t i = 0; i < DEGREE; ++i) {
        if (bit(coefficients_, i)) {
            for (std::size_t w = 0; w < 4; ++w) {
                sum[w] ^= stepped.state()[w];
            }
        }
        stepped.next();
    }
    return Xoshiro256StarStar(sum);
}

}  // namespace attenuator::tolerance
