// The spread of a build over many simulated builds of it: every part drawn independently and
// uniformly within its band (a maker guarantees the band, not the shape inside it). Each
// trial builds a left and a right channel from the same build, each part of each channel
// drawn once per trial, so positions that share string resistors stay correlated as in a
// real build and the two channels differ as two real ones do.
// A grounded position (a mute position) passes nothing: of it only the input spreads, that
// of its chain ending in the short, from the same draws of its parts as every other position
// uses; it has no attenuation figures and takes no part in the worst over the positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/build.h"
#include "tolerance/band.h"
#include "tolerance/interval.h"

namespace attenuator::tolerance {

inline constexpr std::uint64_t MAX_TRIALS = 10'000'000;
inline constexpr std::uint64_t DEFAULT_PILOT_TRIALS = 65536;
inline constexpr std::size_t DEFAULT_GROUP_BYTES = std::size_t{48} << 20;

struct MonteCarloOptions {
    std::uint64_t trials = 100000;  // stereo builds, each a left and a right channel
    std::uint64_t seed = 1;
    // How the work is done, never what it gives (see monte_carlo): the threads that share it
    // (at least 1); the most trials of the pilot that places the thresholds (at least 1), and
    // by how many standard deviations of its count they lie nearer the middle than expected
    // (fewer place them too far out, as chance rarely does, and the figures are found again
    // without them); about the most memory the samples of the positions simulated together
    // take; and, as the tests compare the rest with, every sample kept and selected.
    unsigned threads = 1;
    std::uint64_t pilot_trials = DEFAULT_PILOT_TRIALS;
    double threshold_margin = 4.0;
    std::size_t group_bytes = DEFAULT_GROUP_BYTES;
    bool keep_every_sample = false;
};

// Shares of samples beyond each bound, per mille (see tail_select.h for the rank rule): 5 at
// each end of a 99 % interval, 10 above the 99th percentile.
inline constexpr std::size_t INTERVAL_TAIL_PER_MILLE = 5;
inline constexpr std::size_t PERCENTILE_TAIL_PER_MILLE = 10;

// One position over all trials. Attenuation and input pool both channels of every trial
// (2·trials channel builds); the mismatch is |left - right| of each trial. A grounded
// position has its input interval only: attenuation_db {0, 0} and mismatch_db 0.
struct PositionSpread {
    Interval attenuation_db;   // holds 99 % of the channel builds
    Interval input_ohms;       // holds 99 % of the channel builds
    double mismatch_db = 0.0;  // the 99th percentile of |left - right|
};

// The worst figures are over the positions that are not grounded; a build with none of
// those has them 0, at index 0, as a build without loss has.
struct Spread {
    std::vector<PositionSpread> positions;    // in position order
    std::size_t worst_mismatch_position = 0;  // index of the largest mismatch_db (first of equals)
    double worst_mismatch_db = 0.0;
    std::size_t widest_interval_position = 0;  // index of the widest attenuation_db
    double widest_interval_db = 0.0;
};

// Simulates options.trials stereo builds of `build` with every part within ±tolerance_percent.
// The draws come from xoshiro256** streams seeded by SplitMix64 from options.seed, one stream
// per (part, channel), its t-th output giving that part in trial t; so the same arguments give
// the same result bit for bit, whatever the threads, the pilot or the memory. A part of value
// v becomes v·(1 + P/100·(2u - 1)) with u the stream's output as unit_interval, inside the
// worst-case band exactly. Throws std::invalid_argument for a build or tolerance that
// check_build or check_tolerance rejects, or unless 1 <= trials <= MAX_TRIALS.
// The work: consecutive positions are simulated together, a block of trials at a time, so
// that the parts they share are drawn once per trial; the threads take shares of the trials,
// each stream jumped to its share's first. Of every figure's samples only those beyond a
// threshold are kept, which a pilot of the first trials (a sixty-fourth, at most
// pilot_trials) places a little nearer the middle than the figure; where it was placed too
// far out, the positions are simulated again beyond a wider one, and then without one. So
// the memory is about a position's samples of the pilot, or about 1.2 times the samples
// beyond its figures, whichever is more, times the positions simulated together (as many as
// group_bytes holds, one at least), and the threads' buffers, of which no more are made
// than 24 MiB holds.
Spread monte_carlo(const model::Build& build, double tolerance_percent,
                   const MonteCarloOptions& options = {});

}  // namespace attenuator::tolerance
