/*
 * Checks the generators and the jump arithmetic in two ways: against fixed published values, and
 * against a slower computation of the same result. The raw generators and the two largest jumps
 * are compared with constants. Stream seeding is compared with a seeder run from its start, and
 * short jumps with plain stepping. Jumps too long to step through are tied together by adding up:
 * two in a row must equal one of the summed length.
 */
#include "tolerance/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "test_seed.h"

namespace attenuator::tolerance {
namespace {

// The authors' reference sequences: SplitMix64 from seed 0 and from 1477776061723855037,
// xoshiro256** from state {1, 2, 3, 4}.
TEST(Random, SplitMix64MatchesItsReferenceOutputs) {
    struct Case {
        std::uint64_t seed;
        std::vector<std::uint64_t> outputs;
    };
    // next() adds GAMMA before it scrambles. Scrambling alone maps 0 to 0, so seed 0 gives a
    // nonzero first output only because of that order.
    const std::vector<Case> cases = {
        {0,
         {0xe220a8397b1dcdafULL, 0x6e789e6aa1b965f4ULL, 0x06c45d188009454fULL,
          0xf88bb8a8724c81ecULL, 0x1b39896a51a8749bULL}},
        {1477776061723855037ULL,
         {1985237415132408290ULL, 2979275885539914483ULL, 13511426838097143398ULL,
          8488337342461049707ULL, 15141737807933549159ULL}},
    };
    for (const Case& c : cases) {
        SplitMix64 generator(c.seed);
        for (std::size_t i = 0; i < c.outputs.size(); ++i) {
            EXPECT_EQ(generator.next(), c.outputs[i]) << "seed " << c.seed << " output " << i;
        }
    }
}

TEST(Random, Xoshiro256StarStarMatchesItsReferenceOutputs) {
    const std::uint64_t expected[] = {11520ULL,
                                      0ULL,
                                      1509978240ULL,
                                      1215971899390074240ULL,
                                      1216172134540287360ULL,
                                      607988272756665600ULL,
                                      16172922978634559625ULL,
                                      8476171486693032832ULL,
                                      10595114339597558777ULL,
                                      2904607092377533576ULL};
    // An output reads word 1 of the state alone: 2 * 5 = 10, rotated left by 7 is 1280, times 9 is
    // 11520. The update then leaves that word as 2 ^ (3 ^ 1) = 0, hence the second output of 0.
    Xoshiro256StarStar generator({1, 2, 3, 4});
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(generator.next(), expected[i]) << "output " << i;
    }
}

// Stream i takes SplitMix64 outputs 4i+1 ... 4i+4 of the seed, as if stepped through from
// the start, so it can be set up without the streams before it.
TEST(Random, StreamsAreSeededByConsecutiveSplitMix64Outputs) {
    const std::uint64_t seed = 1;
    // Declared outside the loop so that it runs on from stream to stream: index 1 takes outputs 5
    // to 8.
    SplitMix64 seeder(seed);
    for (std::uint64_t index = 0; index < 5; ++index) {
        std::array<std::uint64_t, 4> state{};
        for (auto& word : state) {
            word = seeder.next();
        }
        Xoshiro256StarStar expected(state);
        Xoshiro256StarStar stream = Xoshiro256StarStar::stream(seed, index);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(stream.next(), expected.next()) << "stream " << index;
        }
    }
    EXPECT_NE(Xoshiro256StarStar::stream(1, 0).next(), Xoshiro256StarStar::stream(2, 0).next());
}

// A jump of n lands where n steps do, for short jumps that can be stepped through, shortest
// first and then seeded at random up to a million.
TEST(StreamJump, LandsWhereSteppingLands) {
    // Length 0 leaves the polynomial 1, which must return the state unchanged. x^255 is still
    // below the degree, while x^256 is the first power that has to be reduced.
    std::vector<std::uint64_t> lengths = {0, 1, 2, 63, 64, 65, 255, 256, 257, 511, 4096, 65537};
    Xoshiro256StarStar chooser =
        Xoshiro256StarStar::stream(testing::test_seed("jump lengths", 25), 0);
    for (int i = 0; i < 8; ++i) {
        // The remainder bounds the cost, as every length is also stepped through one output at a
        // time.
        lengths.push_back(chooser.next() % 1'000'000);
    }
    for (const std::uint64_t steps : lengths) {
        const Xoshiro256StarStar start = Xoshiro256StarStar::stream(7, steps);
        Xoshiro256StarStar stepped = start;
        for (std::uint64_t i = 0; i < steps; ++i) {
            stepped.next();
        }
        Xoshiro256StarStar jumped = StreamJump(steps).applied(start);
        // One output depends on word 1 alone; the later ones bring in the other words of the
        // state.
        for (int output = 0; output < 4; ++output) {
            EXPECT_EQ(jumped.next(), stepped.next()) << steps << " steps, output " << output;
        }
    }
}

// Beyond stepping: 2^128 and 2^192 steps give the authors' JUMP and LONG_JUMP tables, and
// jumps far apart add up.
TEST(StreamJump, MatchesThePublishedJumpsAndComposes) {
    const std::array<std::uint64_t, 4> jump = {0x180ec6d33cfd0abaULL, 0xd5a61266f0c9392cULL,
                                               0xa9582618e03fc9aaULL, 0x39abdc4529b1661cULL};
    const std::array<std::uint64_t, 4> long_jump = {0x76e15d3efefdcbbfULL, 0xc5004e441c522fb3ULL,
                                                    0x77710069854ee241ULL, 0x39109bb02acbe635ULL};
    EXPECT_EQ(StreamJump::power_of_two(128).coefficients(), jump);
    EXPECT_EQ(StreamJump::power_of_two(192).coefficients(), long_jump);
    // 2^40 fits a 64-bit count, so repeated squaring of x and the constructor's walk over the bits
    // of the count must reach the same residue.
    EXPECT_EQ(StreamJump::power_of_two(40).coefficients(), StreamJump(1ULL << 40).coefficients());

    const std::uint64_t a = 0x1234'5678'9abcULL;
    const std::uint64_t b = 0xfedc'ba98'7654ULL;
    const Xoshiro256StarStar start = Xoshiro256StarStar::stream(3, 1);
    Xoshiro256StarStar twice = StreamJump(b).applied(StreamJump(a).applied(start));
    // The sum is 0x1'1111'1111'1110, well within 64 bits, so the count does not wrap.
    Xoshiro256StarStar once = StreamJump(a + b).applied(start);
    EXPECT_EQ(twice.state(), once.state());
    // A jump one step longer must differ, so the equality above does tell neighbouring lengths
    // apart.
    EXPECT_NE(once.state(), StreamJump(a + b + 1).applied(start).state());
}

TEST(Random, UnitIntervalTakesTheTop53Bits) {
    EXPECT_EQ(unit_interval(0), 0.0);
    EXPECT_EQ(unit_interval(0x7ffULL), 0.0);  // the low 11 bits never count
    EXPECT_EQ(unit_interval(1ULL << 11), 0x1.0p-53);
    // 2^63 shifted right by 11 is 2^52, and 2^52 · 2^-53 = 0.5.
    EXPECT_EQ(unit_interval(1ULL << 63), 0.5);
    // The largest input keeps 2^53 - 1, which a double holds exactly, so the result stays below 1
    // instead of rounding up to it.
    EXPECT_EQ(unit_interval(~0ULL), 1.0 - 0x1.0p-53);
}

}  // namespace
}  // namespace attenuator::tolerance
