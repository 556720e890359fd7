// The seed of a test's random cases: a fixed default, so that every run checks the same
// cases and a failure repeats, or ATTENUATOR_TEST_SEED from the environment to try others.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace attenuator::testing {

// The seed to use, printed with what it seeds so that a failing run can be repeated.
inline std::uint64_t test_seed(std::string_view what, std::uint64_t fixed_default) {
    std::uint64_t seed = fixed_default;
    if (const char* given = std::getenv("ATTENUATOR_TEST_SEED"); given != nullptr && *given) {
        seed = std::strtoull(given, nullptr, 0);
    }
    std::printf("%.*s: seed %" PRIu64 " (ATTENUATOR_TEST_SEED=%" PRIu64 " repeats it)\n",
                static_cast<int>(what.size()), what.data(), seed, seed);
    return seed;
}

}  // namespace attenuator::testing
