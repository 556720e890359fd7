#include "tolerance/random.h"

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

}  // namespace attenuator::tolerance
