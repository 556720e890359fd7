#include "tolerance/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace attenuator::tolerance {
namespace {

// The authors' reference sequences: SplitMix64 from seed 0 and from 1477776061723855037,
// xoshiro256** from state {1, 2, 3, 4}.
TEST(Random, SplitMix64MatchesItsReferenceOutputs) {
    struct Case {
        std::uint64_t seed;
        std::vector<std::uint64_t> outputs;
    };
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
    Xoshiro256StarStar generator({1, 2, 3, 4});
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(generator.next(), expected[i]) << "output " << i;
    }
}

// Stream i takes SplitMix64 outputs 4i+1 ... 4i+4 of the seed, as if stepped through from
// the start, so it can be set up without the streams before it.
TEST(Random, StreamsAreSeededByConsecutiveSplitMix64Outputs) {
    const std::uint64_t seed = 1;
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

TEST(Random, UnitIntervalTakesTheTop53Bits) {
    EXPECT_EQ(unit_interval(0), 0.0);
    EXPECT_EQ(unit_interval(0x7ffULL), 0.0);  // the low 11 bits never count
    EXPECT_EQ(unit_interval(1ULL << 11), 0x1.0p-53);
    EXPECT_EQ(unit_interval(1ULL << 63), 0.5);
    EXPECT_EQ(unit_interval(~0ULL), 1.0 - 0x1.0p-53);
}

}  // namespace
}  // namespace attenuator::tolerance
