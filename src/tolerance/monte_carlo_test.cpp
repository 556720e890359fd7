#include "tolerance/monte_carlo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/ideal_design.h"
#include "reference_design.h"
#include "test_seed.h"
#include "tolerance/tail_select.h"
#include "tolerance/worst_case.h"
#include "topology/ladder_topology.h"
#include "topology/relay_topology.h"
#include "topology/string_topology.h"

namespace attenuator::tolerance {
namespace {

using model::Arm;
using model::Build;
using model::in_parallel;
using model::in_series;
using model::Position;
using model::Resistor;
using model::Section;
using model::single;
using topology::ideal_ladder;
using topology::ideal_string;

// The seed of the cases that name none, printed once.
std::uint64_t default_seed() {
    static const std::uint64_t seed = attenuator::testing::test_seed("Monte Carlo", 1);
    return seed;
}

MonteCarloOptions seeded(std::uint64_t trials, std::uint64_t seed = default_seed()) {
    MonteCarloOptions options;
    options.trials = trials;
    options.seed = seed;
    return options;
}

// A part at place n of one arm, its value the one the design asked for.
model::Part part(const Resistor& resistor, int place, Arm arm) {
    return {resistor, {place, arm}, resistor.value};
}

// The ideal 10k source, 100k load, 2 dB design of 24 positions.
model::IdealDesign ideal_24() {
    return testing::reference_design(1.0e4, 1.0e5, 2.0, 24);
}

// A ladder with joined pairs in series and in parallel, and a position without a shunt.
Build mixed_ladder() {
    Build build;
    build.load = 47000.0;
    build.parts = {part(single(12000.0), 1, Arm::shunt),
                   part(in_series(2200.0, 150.0), 2, Arm::series),
                   part(in_parallel(22000.0, 33000.0), 2, Arm::shunt),
                   part(in_parallel(8200.0, 6800.0), 3, Arm::series),
                   part(in_series(4700.0, 4700.0), 3, Arm::shunt),
                   part(single(6800.0), 4, Arm::series)};
    build.positions = {{{Section{{}, 0}}},
                       {{Section{{1}, 2}}},
                       {{Section{{3}, 4}}},
                       {{Section{{5}, std::nullopt}}}};
    return build;
}

// The build with a mute position after its last, as each build makes it: the ladder's one
// part of about S with no shunt; the string's whole string, its last resistor the rest of it
// to S; the relay build's every stage and the termination. Each grounded.
Build with_ladder_mute(Build build, double source) {
    const int place = static_cast<int>(build.positions.size()) + 1;
    const std::size_t r1 = model::add_part(build, part(single(source), place, Arm::series));
    build.positions.push_back(Position{{Section{{r1}, std::nullopt}}, true});
    return build;
}
Build with_string_mute(Build build, double source) {
    const int place = static_cast<int>(build.positions.size()) + 1;
    Section whole = build.positions.back().sections.front();
    const double rest = source - model::series_resistance(build, whole);
    whole.series.push_back(model::add_part(build, part(single(rest), place, Arm::series)));
    whole.shunt.reset();
    build.positions.push_back(Position{{whole}, true});
    return build;
}
Build with_relay_mute(Build build) {
    Position mute = build.positions.back();  // every stage switched in
    mute.grounded = true;
    build.positions.push_back(mute);
    return build;
}

// With fewer than 100 trials no sample lies beyond the 99 % interval or above the 99th
// percentile, so the figures of a run are the least and the most of its sample.
constexpr std::uint64_t WHOLE_SAMPLE_TRIALS = 99;

// The least and the most of every channel build (and of every |left - right|) of `runs`
// runs of WHOLE_SAMPLE_TRIALS trials each, seeded first_seed, first_seed + 1, ...
std::vector<PositionSpread> sampled_extremes(const Build& build, double percent, std::uint64_t runs,
                                             std::uint64_t first_seed) {
    EXPECT_EQ(tail_rank(2 * WHOLE_SAMPLE_TRIALS, INTERVAL_TAIL_PER_MILLE), 1u);
    EXPECT_EQ(tail_rank(WHOLE_SAMPLE_TRIALS, PERCENTILE_TAIL_PER_MILLE), 1u);
    std::vector<PositionSpread> extremes;
    for (std::uint64_t run = 0; run < runs; ++run) {
        const Spread spread =
            monte_carlo(build, percent, seeded(WHOLE_SAMPLE_TRIALS, first_seed + run));
        if (run == 0) {
            extremes = spread.positions;
            continue;
        }
        for (std::size_t n = 0; n < extremes.size(); ++n) {
            PositionSpread& e = extremes[n];
            const PositionSpread& p = spread.positions[n];
            e.attenuation_db = {std::min(e.attenuation_db.low, p.attenuation_db.low),
                                std::max(e.attenuation_db.high, p.attenuation_db.high)};
            e.input_ohms = {std::min(e.input_ohms.low, p.input_ohms.low),
                            std::max(e.input_ohms.high, p.input_ohms.high)};
            e.mismatch_db = std::max(e.mismatch_db, p.mismatch_db);
        }
    }
    return extremes;
}

// 200 runs of 99 trials draw every position of the build 39600 times.
void expect_within_worst_case(const Build& build, double percent) {
    const std::vector<WorstCase> corners = worst_case(build, percent);
    const std::vector<PositionSpread> sampled =
        sampled_extremes(build, percent, 200, default_seed());
    const Spread spread = monte_carlo(build, percent, seeded(20000));
    ASSERT_EQ(sampled.size(), corners.size());
    ASSERT_EQ(spread.positions.size(), corners.size());
    for (std::size_t n = 0; n < corners.size(); ++n) {
        SCOPED_TRACE("position " + std::to_string(n + 1));
        const PositionSpread& s = sampled[n];
        const PositionSpread& p = spread.positions[n];
        const WorstCase& w = corners[n];
        // No sampled build lies outside the corners, not even by rounding.
        EXPECT_LE(w.attenuation_db.low, s.attenuation_db.low);
        EXPECT_LE(s.attenuation_db.high, w.attenuation_db.high);
        EXPECT_LE(w.input_ohms.low, s.input_ohms.low);
        EXPECT_LE(s.input_ohms.high, w.input_ohms.high);
        EXPECT_LE(s.mismatch_db, w.mismatch_db());
        // Nor do the 99 % figures of many trials, which hold the nominal build.
        EXPECT_LE(w.attenuation_db.low, p.attenuation_db.low);
        EXPECT_LE(p.attenuation_db.low, p.attenuation_db.high);
        EXPECT_LE(p.attenuation_db.high, w.attenuation_db.high);
        EXPECT_LE(w.input_ohms.low, p.input_ohms.low);
        EXPECT_LE(p.input_ohms.low, p.input_ohms.high);
        EXPECT_LE(p.input_ohms.high, w.input_ohms.high);
        EXPECT_LE(p.mismatch_db, w.mismatch_db());
        EXPECT_TRUE(p.attenuation_db.contains(w.nominal_attenuation_db) ||
                    p.attenuation_db.width() == 0.0);
        EXPECT_TRUE(p.input_ohms.contains(w.nominal_input_ohms));
    }
}

TEST(MonteCarlo, EverySampledBuildLiesWithinTheWorstCase) {
    const model::IdealDesign ideal = testing::reference_design(1.0e4, 1.0e5, 3.0, 12);
    {
        SCOPED_TRACE("ladder");
        expect_within_worst_case(ideal_ladder(ideal), 1.0);
    }
    {
        SCOPED_TRACE("string");
        expect_within_worst_case(ideal_string(ideal), 1.0);
    }
    {
        SCOPED_TRACE("ladder with a mute position");
        expect_within_worst_case(with_ladder_mute(ideal_ladder(ideal), ideal.source), 1.0);
    }
    {
        SCOPED_TRACE("string with a mute position");
        expect_within_worst_case(with_string_mute(ideal_string(ideal), ideal.source), 1.0);
    }
    {
        SCOPED_TRACE("relay build with a mute position at 5 %");
        expect_within_worst_case(
            with_relay_mute(topology::ideal_relay(topology::relay_design(10e3, 100e3, 3.0, 3))),
            5.0);
    }
    {
        SCOPED_TRACE("joined pairs at 20 %");
        expect_within_worst_case(mixed_ladder(), 20.0);
    }
}

// One position of two parts per channel: with 10^6 trials (10102 runs of 99) some channel
// builds come within a hundredth of the half-band of each corner (the chance of one build
// doing so is about 10^-4), and some pairs of channels within a tenth of the largest
// mismatch.
TEST(MonteCarlo, AMillionTrialsReachTheCorners) {
    Build build;
    build.load = 1.0e5;
    build.parts = {part(single(6018.9), 1, Arm::series), part(single(4187.5), 1, Arm::shunt)};
    build.positions = {{{Section{{0}, 1}}}};
    const double percent = 1.0;
    const WorstCase w = worst_case(build, percent).front();
    const std::uint64_t runs = (1000000 + WHOLE_SAMPLE_TRIALS - 1) / WHOLE_SAMPLE_TRIALS;
    const PositionSpread p = sampled_extremes(build, percent, runs, default_seed()).front();
    const double att_margin = 0.01 * (w.attenuation_db.high - w.nominal_attenuation_db);
    const double input_margin = 0.01 * (w.input_ohms.high - w.nominal_input_ohms);
    EXPECT_LT(p.attenuation_db.low - w.attenuation_db.low, att_margin);
    EXPECT_LT(w.attenuation_db.high - p.attenuation_db.high, att_margin);
    EXPECT_LT(p.input_ohms.low - w.input_ohms.low, input_margin);
    EXPECT_LT(w.input_ohms.high - p.input_ohms.high, input_margin);
    EXPECT_GT(p.mismatch_db, 0.9 * w.mismatch_db());
    EXPECT_LE(p.mismatch_db, w.mismatch_db());
}

// To first order the spread is proportional to the tolerance; the same seed draws the same
// places within the bands, so the ratio is 10 up to second-order terms.
TEST(MonteCarlo, TheSpreadScalesWithTheTolerance) {
    const Build build = ideal_ladder(ideal_24());
    const Spread coarse = monte_carlo(build, 1.0, seeded(20000));
    const Spread fine = monte_carlo(build, 0.1, seeded(20000));
    const Spread none = monte_carlo(build, 1e-9, seeded(20000));
    const std::vector<WorstCase> nominal = worst_case(build, 1.0);
    for (std::size_t n = 1; n < build.positions.size(); ++n) {
        SCOPED_TRACE("position " + std::to_string(n + 1));
        const PositionSpread& c = coarse.positions[n];
        const PositionSpread& f = fine.positions[n];
        EXPECT_NEAR(c.attenuation_db.width() / f.attenuation_db.width(), 10.0, 0.2);
        EXPECT_NEAR(c.input_ohms.width() / f.input_ohms.width(), 10.0, 0.2);
        EXPECT_NEAR(c.mismatch_db / f.mismatch_db, 10.0, 0.2);
        const PositionSpread& z = none.positions[n];
        const double centre = nominal[n].nominal_attenuation_db;
        EXPECT_NEAR(z.attenuation_db.low, centre, 1e-9);
        EXPECT_NEAR(z.attenuation_db.high, centre, 1e-9);
        EXPECT_LT(z.attenuation_db.width(), 1e-9);
        EXPECT_LT(z.mismatch_db, 1e-9);
        EXPECT_LT(z.input_ohms.width(), 1e-9 * nominal[n].nominal_input_ohms);
        EXPECT_GT(c.attenuation_db.width(), 0.01);
    }
    EXPECT_NEAR(coarse.worst_mismatch_db / fine.worst_mismatch_db, 10.0, 0.2);
}

void expect_same(const PositionSpread& p, const PositionSpread& q) {
    EXPECT_EQ(p.attenuation_db.low, q.attenuation_db.low);
    EXPECT_EQ(p.attenuation_db.high, q.attenuation_db.high);
    EXPECT_EQ(p.input_ohms.low, q.input_ohms.low);
    EXPECT_EQ(p.input_ohms.high, q.input_ohms.high);
    EXPECT_EQ(p.mismatch_db, q.mismatch_db);
}

// The first count positions of a and b, and their worst figures, bit for bit.
void expect_same_spread(const Spread& a, const Spread& b, std::size_t count) {
    ASSERT_GE(a.positions.size(), count);
    ASSERT_GE(b.positions.size(), count);
    for (std::size_t n = 0; n < count; ++n) {
        SCOPED_TRACE("position " + std::to_string(n + 1));
        expect_same(a.positions[n], b.positions[n]);
    }
    EXPECT_EQ(a.worst_mismatch_position, b.worst_mismatch_position);
    EXPECT_EQ(a.worst_mismatch_db, b.worst_mismatch_db);
    EXPECT_EQ(a.widest_interval_position, b.widest_interval_position);
    EXPECT_EQ(a.widest_interval_db, b.widest_interval_db);
}

void expect_identical(const Spread& a, const Spread& b) {
    ASSERT_EQ(a.positions.size(), b.positions.size());
    expect_same_spread(a, b, a.positions.size());
}

// Both at the 99 % ranks and where the figures are the least and the most of the sample.
TEST(MonteCarlo, TheSameSeedGivesTheSameResultsBitForBit) {
    const Build build = ideal_string(ideal_24());
    for (const std::uint64_t trials : {std::uint64_t{30000}, WHOLE_SAMPLE_TRIALS}) {
        SCOPED_TRACE(std::to_string(trials) + " trials");
        const MonteCarloOptions options = seeded(trials, 7);
        expect_identical(monte_carlo(build, 1.0, options), monte_carlo(build, 1.0, options));
    }
}

// How the work is done changes nothing: every sample kept and selected (the figures are the
// order statistics of all of them, as the selection's own tests show) gives bit for bit what
// the threads give with the pilot's thresholds, also with a pilot too small to place any
// (the collectors narrowing), a position at a time, and thresholds placed too far out, whose
// figures are found again without them. Over a string, ladder and relay build with their mute
// positions and a build of chains among single dividers, from fewer trials than a pilot to
// more than a default one.
TEST(MonteCarlo, HowTheWorkIsDoneChangesNothing) {
    const model::IdealDesign ideal = testing::reference_design(1.0e4, 1.0e5, 3.0, 12);
    Build mixed = mixed_ladder();
    Build relay = topology::ideal_relay(topology::relay_design(10e3, 100e3, 2.0, 3));
    for (std::size_t i = 0; i < relay.parts.size(); i += 2) {
        const double v = relay.parts[i].resistor.value;
        relay.parts[i].resistor = in_series(0.5 * v, 0.5 * v);
    }
    const std::vector<std::pair<std::string, Build>> builds = {
        {"string with a mute position", with_string_mute(ideal_string(ideal), ideal.source)},
        {"ladder with a mute position", with_ladder_mute(ideal_ladder(ideal), ideal.source)},
        {"relay build of pairs with a mute position", with_relay_mute(relay)},
        {"chains among single dividers",
         [&] {
             Build chains = mixed;
             chains.positions.insert(chains.positions.begin() + 1,
                                     Position{{Section{{1}, 0}, Section{{3}, 2}}});
             chains.positions.push_back(Position{{Section{{5}, 4}, Section{{1}, 0}}, true});
             return chains;
         }()},
    };
    struct Way {
        std::string name;
        unsigned threads;
        std::uint64_t pilot_trials;
        double threshold_margin;
        std::size_t group_bytes;
    };
    const std::vector<Way> ways = {
        {"one thread", 1, DEFAULT_PILOT_TRIALS, 4.0, DEFAULT_GROUP_BYTES},
        {"two threads", 2, DEFAULT_PILOT_TRIALS, 4.0, DEFAULT_GROUP_BYTES},
        {"seven threads, a pilot of one trial", 7, 1, 4.0, DEFAULT_GROUP_BYTES},
        {"three threads, a position at a time", 3, 300, 4.0, 1},
        {"four threads, thresholds too far out", 4, DEFAULT_PILOT_TRIALS, -8.0, 1 << 16},
    };
    for (const auto& [name, build] : builds) {
        for (const std::uint64_t trials :
             {std::uint64_t{700}, std::uint64_t{9001}, std::uint64_t{70001}}) {
            SCOPED_TRACE(name + ", " + std::to_string(trials) + " trials");
            MonteCarloOptions every = seeded(trials);
            every.keep_every_sample = true;
            const Spread expected = monte_carlo(build, 2.0, every);
            for (const Way& way : ways) {
                SCOPED_TRACE(way.name);
                MonteCarloOptions options = seeded(trials);
                options.threads = way.threads;
                options.pilot_trials = way.pilot_trials;
                options.threshold_margin = way.threshold_margin;
                options.group_bytes = way.group_bytes;
                expect_identical(monte_carlo(build, 2.0, options), expected);
            }
        }
    }
}

// Each part's draw belongs to (trial, part, channel), not to the order of the work: a
// position gives the same figures whether its R1 sum is carried over from the position
// before or summed afresh, and a position that repeats an earlier one repeats its figures.
TEST(MonteCarlo, DrawsDoNotDependOnTheOrderOfTheWork) {
    Build chain = mixed_ladder();
    chain.positions = {
        {{Section{{1}, 0}}}, {{Section{{1, 3}, 2}}}, {{Section{{5}, 4}}}, {{Section{{1}, 0}}}};
    Build alone = chain;
    alone.positions = {{{Section{{1, 3}, 2}}}};
    const Spread spread = monte_carlo(chain, 5.0, seeded(20000));
    {
        SCOPED_TRACE("repeated position");
        expect_same(spread.positions[3], spread.positions[0]);
    }
    {
        SCOPED_TRACE("carried over or summed afresh");
        expect_same(spread.positions[1], monte_carlo(alone, 5.0, seeded(20000)).positions[0]);
    }
}

// A chain of dividers is drawn part by part like a single divider: a divider behind an empty
// one (no series part, no shunt) spreads exactly as on its own, the input to a rounding of
// 1/(1/Z), also where the chain runs between single dividers that carry an R1 sum.
TEST(MonteCarlo, AChainDrawsItsPartsAsOneDividerDoes) {
    Build ladder = mixed_ladder();
    Build chained = ladder;
    chained.positions = {{{Section{{1}, 2}}},
                         {{Section{}, Section{{1}, 2}}},
                         {{Section{{1, 3}, 4}}},
                         {{Section{{1, 3}, 4}}},
                         {{Section{}, Section{{1, 3}, 4}}}};
    ladder.positions = {{{Section{{1}, 2}}}};
    const Spread chain = monte_carlo(chained, 5.0, seeded(20000));
    const PositionSpread alone = monte_carlo(ladder, 5.0, seeded(20000)).positions[0];
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE("position " + std::to_string(n + 1));
        EXPECT_EQ(chain.positions[n].attenuation_db.low, alone.attenuation_db.low);
        EXPECT_EQ(chain.positions[n].attenuation_db.high, alone.attenuation_db.high);
        EXPECT_EQ(chain.positions[n].mismatch_db, alone.mismatch_db);
        EXPECT_NEAR(chain.positions[n].input_ohms.low, alone.input_ohms.low,
                    1e-15 * alone.input_ohms.low);
        EXPECT_NEAR(chain.positions[n].input_ohms.high, alone.input_ohms.high,
                    1e-15 * alone.input_ohms.high);
    }
    // The R1 sum carried over a chain is still the sum of its parts.
    expect_same(chain.positions[3], chain.positions[2]);
    // A chain's series arm of two parts is summed as a single divider's.
    EXPECT_EQ(chain.positions[4].attenuation_db.low, chain.positions[2].attenuation_db.low);
    EXPECT_EQ(chain.positions[4].attenuation_db.high, chain.positions[2].attenuation_db.high);
    EXPECT_EQ(chain.positions[4].mismatch_db, chain.positions[2].mismatch_db);
}

// Every code of a relay build of pairs spreads within its worst case.
TEST(MonteCarlo, RelayCodesSpreadWithinTheirCorners) {
    const model::IdealDesign design = topology::relay_design(10e3, 100e3, 1.0, 4);
    Build build = topology::ideal_relay(design);
    for (std::size_t i = 0; i < build.parts.size(); i += 3) {
        const double v = build.parts[i].resistor.value;
        build.parts[i].resistor = in_parallel(2.0 * v, 2.0 * v);
    }
    const Spread spread = monte_carlo(build, 1.0, seeded(20000));
    const std::vector<WorstCase> corners = worst_case(build, 1.0);
    for (std::size_t code = 0; code < build.positions.size(); ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        EXPECT_GE(spread.positions[code].attenuation_db.low, corners[code].attenuation_db.low);
        EXPECT_LE(spread.positions[code].attenuation_db.high, corners[code].attenuation_db.high);
        EXPECT_GE(spread.positions[code].input_ohms.low, corners[code].input_ohms.low);
        EXPECT_LE(spread.positions[code].input_ohms.high, corners[code].input_ohms.high);
        EXPECT_LE(spread.positions[code].mismatch_db, corners[code].mismatch_db());
        if (code > 0) {
            EXPECT_GT(spread.positions[code].attenuation_db.width(),
                      0.3 * corners[code].attenuation_db.width());
        }
    }
    // Each part is drawn once per build, and every code that switches its stage in uses that
    // draw: a code with the build's parts and no other code spreads bit for bit the same.
    for (const std::size_t code : {std::size_t{5}, std::size_t{15}}) {
        SCOPED_TRACE("code " + std::to_string(code) + " alone");
        Build alone = build;
        alone.positions = {build.positions[code]};
        expect_same(monte_carlo(alone, 1.0, seeded(20000)).positions[0], spread.positions[code]);
    }
}

// Another seed draws other builds, but the 99 % bounds of 40000 channel builds move by far
// less than 3 % of the interval: the 0.5 % point's rank varies by about 14 of the 200
// samples beyond it, a fraction of a percent of the width for these smooth distributions.
TEST(MonteCarlo, AnotherSeedGivesOtherSamplesWithinTheStatisticalMargin) {
    const Build build = ideal_ladder(ideal_24());
    const Spread one = monte_carlo(build, 1.0, seeded(20000, 1));
    const Spread two = monte_carlo(build, 1.0, seeded(20000, 2));
    std::size_t differing = 0;
    for (std::size_t n = 1; n < build.positions.size(); ++n) {
        SCOPED_TRACE("position " + std::to_string(n + 1));
        const PositionSpread& a = one.positions[n];
        const PositionSpread& b = two.positions[n];
        differing += a.attenuation_db.low != b.attenuation_db.low;
        const double width = a.attenuation_db.width();
        EXPECT_NEAR(a.attenuation_db.low, b.attenuation_db.low, 0.03 * width);
        EXPECT_NEAR(a.attenuation_db.high, b.attenuation_db.high, 0.03 * width);
        EXPECT_NEAR(a.input_ohms.low, b.input_ohms.low, 0.03 * a.input_ohms.width());
        EXPECT_NEAR(a.input_ohms.high, b.input_ohms.high, 0.03 * a.input_ohms.width());
        EXPECT_NEAR(a.mismatch_db, b.mismatch_db, 0.05 * a.mismatch_db);
    }
    EXPECT_EQ(differing, build.positions.size() - 1);
}

// The build with every position given its own copies of the parts it uses: the same
// positions, none of them sharing a part with another.
Build unshared(const Build& build) {
    Build copy;
    copy.load = build.load;
    for (const Position& position : build.positions) {
        Position own;
        own.grounded = position.grounded;
        for (const model::Section& section : position.sections) {
            model::Section copied;
            for (const std::size_t index : section.series) {
                copied.series.push_back(model::add_part(copy, build.parts[index]));
            }
            if (section.shunt) {
                copied.shunt = model::add_part(copy, build.parts[*section.shunt]);
            }
            own.sections.push_back(copied);
        }
        copy.positions.push_back(own);
    }
    return copy;
}

// In a string, neighbouring positions share every string resistor up to the nearer tap, so
// in each channel R1(n + 1) is R1(n) and one more part. A string of 1k parts at 1 % into the
// load alone shows it in one trial: its interval is the lesser and the greater of the two
// channels' input resistance R1 + RL (R1 alone at the mute position after the last tap, the
// whole string and one part more into the short), and each bound's R1 grows by 990 ... 1010
// from tap to tap, which parts drawn anew for each position would break. Each position alone
// spreads the same either way.
TEST(MonteCarlo, StringPositionsStayCorrelated) {
    Build bare;
    bare.load = 10000.0;
    bare.tapped_chain = true;
    for (int place = 2; place <= 11; ++place) {
        model::add_part(bare, part(single(1000.0), place, Arm::series));
    }
    for (std::size_t n = 0; n <= 10; ++n) {
        model::Section tap;
        for (std::size_t i = 0; i < n; ++i) {
            tap.series.push_back(i);
        }
        bare.positions.push_back({{tap}, n == 10});
    }
    ASSERT_EQ(tail_rank(2, INTERVAL_TAIL_PER_MILLE), 1u);
    // Whether both bounds of one trial grew by one part's band at every tap.
    const auto steps_within_one_part = [](const Build& build, std::uint64_t seed) {
        const Spread spread = monte_carlo(build, 1.0, seeded(1, seed));
        const auto r1 = [&](std::size_t n) {
            const Interval& input = spread.positions[n].input_ohms;
            const double behind = build.positions[n].grounded ? 0.0 : build.load;
            return Interval{input.low - behind, input.high - behind};
        };
        const double slack = 1e-9;
        for (std::size_t n = 1; n < spread.positions.size(); ++n) {
            const Interval before = r1(n - 1);
            const Interval after = r1(n);
            for (const double step : {after.low - before.low, after.high - before.high}) {
                if (!(990.0 - slack <= step && step <= 1010.0 + slack)) {
                    return false;
                }
            }
        }
        return true;
    };
    const Build independent = unshared(bare);
    std::size_t broken = 0;
    for (std::uint64_t run = 0; run < 100; ++run) {
        EXPECT_TRUE(steps_within_one_part(bare, default_seed() + run)) << "run " << run;
        broken += !steps_within_one_part(independent, default_seed() + run);
    }
    // The check tells the two apart: parts drawn per position break it in most runs.
    EXPECT_GT(broken, 50u);

    for (const Build& string : {ideal_string(ideal_24()), bare}) {
        const Spread shared = monte_carlo(string, 1.0, seeded(20000));
        const Spread own = monte_carlo(unshared(string), 1.0, seeded(20000));
        for (std::size_t n = 1; n < string.positions.size(); ++n) {
            SCOPED_TRACE("position " + std::to_string(n + 1) + " of " +
                         std::to_string(string.positions.size()));
            EXPECT_NEAR(shared.positions[n].attenuation_db.width(),
                        own.positions[n].attenuation_db.width(),
                        0.03 * own.positions[n].attenuation_db.width());
        }
    }
}

TEST(MonteCarlo, TheWorstOverPositions) {
    const Spread spread = monte_carlo(ideal_ladder(ideal_24()), 1.0, seeded(5000));
    double worst = 0.0;
    double widest = 0.0;
    for (const PositionSpread& p : spread.positions) {
        worst = std::max(worst, p.mismatch_db);
        widest = std::max(widest, p.attenuation_db.width());
    }
    EXPECT_EQ(spread.worst_mismatch_db, worst);
    EXPECT_EQ(spread.positions[spread.worst_mismatch_position].mismatch_db, worst);
    EXPECT_EQ(spread.widest_interval_db, widest);
    EXPECT_EQ(spread.positions[spread.widest_interval_position].attenuation_db.width(), widest);
    // Position 1 is a wire: it cannot be the worst.
    EXPECT_GT(spread.worst_mismatch_position, 0u);
    EXPECT_EQ(spread.positions[0].mismatch_db, 0.0);
    EXPECT_EQ(spread.positions[0].attenuation_db.width(), 0.0);
}

// A mute position after the last leaves every other position's draws as they were, so they
// spread bit for bit as without it, and the worst over the positions leaves it out: also
// where, simulated as a plain divider, it would be the worst (the ladder of 0.1 dB steps, whose
// mute part of S into the load would lose the most). It spreads as it does alone, the string's
// R1 sums carried over into it or not, and within its corners.
TEST(MonteCarlo, AMutePositionLeavesTheOthersAsTheyWere) {
    const model::IdealDesign small_steps = testing::reference_design(1.0e4, 1.0e5, 0.1, 4);
    const Build ladder = ideal_ladder(small_steps);
    const Build string = ideal_string(ideal_24());
    const Build relay = topology::ideal_relay(topology::relay_design(10e3, 100e3, 1.0, 4));
    struct Case {
        const char* what;
        const Build& build;
        Build muted;
        bool worst_if_plain;
    };
    const Case cases[] = {
        {"ladder of small steps", ladder, with_ladder_mute(ladder, small_steps.source), true},
        {"string", string, with_string_mute(string, ideal_24().source), false},
        // As a plain chain the mute repeats the last code, which comes first of the equals.
        {"relay build", relay, with_relay_mute(relay), false},
    };
    constexpr double percent = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t mute = c.build.positions.size();
        const Spread before = monte_carlo(c.build, percent, seeded(20000));
        std::feclearexcept(FE_ALL_EXCEPT);
        const Spread after = monte_carlo(c.muted, percent, seeded(20000));
        // The short is never divided by, though the program runs with that trap armed.
        EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0);
        ASSERT_EQ(after.positions.size(), mute + 1);
        expect_same_spread(after, before, mute);

        const PositionSpread& muted = after.positions[mute];
        EXPECT_EQ(muted.attenuation_db.low, 0.0);
        EXPECT_EQ(muted.attenuation_db.high, 0.0);
        EXPECT_EQ(muted.mismatch_db, 0.0);
        const WorstCase corners = worst_case(c.muted, percent)[mute];
        EXPECT_LE(corners.input_ohms.low, muted.input_ohms.low);
        EXPECT_LT(muted.input_ohms.low, corners.nominal_input_ohms);
        EXPECT_GT(muted.input_ohms.high, corners.nominal_input_ohms);
        EXPECT_LE(muted.input_ohms.high, corners.input_ohms.high);
        Build alone = c.muted;
        alone.positions = {c.muted.positions.back()};
        expect_same(monte_carlo(alone, percent, seeded(20000)).positions.front(), muted);

        Build plain = c.muted;
        plain.positions.back().grounded = false;
        const Spread unmuted = monte_carlo(plain, percent, seeded(20000));
        EXPECT_EQ(unmuted.worst_mismatch_position == mute, c.worst_if_plain);
        EXPECT_EQ(unmuted.widest_interval_position == mute, c.worst_if_plain);
    }
}

// The worst over the positions leaves the grounded ones out, ties too: without a position
// that is not grounded the figures are 0 at index 0, as for a build without loss (a wire
// alone), though the grounded positions spread in their input; a wire behind a grounded
// position is the worst, at 0, itself.
TEST(MonteCarlo, TheWorstLeavesGroundedPositionsOut) {
    const Position first{{Section{{0}, std::nullopt}}, true};
    const Position second{{Section{{1}, std::nullopt}}, true};
    const Position wire{{Section{}}, false};
    struct Case {
        const char* what;
        std::vector<Position> positions;
        std::size_t worst;
    };
    const Case cases[] = {
        {"grounded positions only", {first, second}, 0},
        {"a wire alone", {wire}, 0},
        {"a wire behind a grounded position", {first, wire}, 1},
    };
    Build build;
    build.load = 1.0e5;
    build.parts = {part(single(1.0e4), 1, Arm::series), part(single(2.0e4), 2, Arm::series)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build.positions = c.positions;
        const Spread spread = monte_carlo(build, 5.0, seeded(1000));
        EXPECT_EQ(spread.worst_mismatch_position, c.worst);
        EXPECT_EQ(spread.worst_mismatch_db, 0.0);
        EXPECT_EQ(spread.widest_interval_position, c.worst);
        EXPECT_EQ(spread.widest_interval_db, 0.0);
        for (std::size_t n = 0; n < c.positions.size(); ++n) {
            EXPECT_EQ(spread.positions[n].input_ohms.width() > 0.0, c.positions[n].grounded) << n;
        }
    }
}

// The closed forms below hold for one position whose R1 is a single part or a pair into the
// load, without a shunt: its attenuation and input resistance are monotonic in R1, so each
// bound the analysis gives is one drawn R1, and F, the distribution function of R1, says what
// share of all builds lies beyond it. For the k-th smallest of n independent samples that
// share is Beta(k, n + 1 - k) distributed whatever the distribution: mean k / (n + 1),
// variance k (n + 1 - k) / ((n + 1)^2 (n + 2)). A figure strays five standard deviations from
// the mean once in 1.7 million seeds; a fault in the rank or in the draws moves it ten or more.
constexpr std::size_t CLOSED_FORM_TRIALS = 100000;
constexpr std::size_t CHANNEL_BUILDS = 2 * CLOSED_FORM_TRIALS;
// The documented ranks: 0.5 % of the channel builds of both channels lie beyond each bound
// of the 99 % interval, 1 % of the trials above the 99th percentile of the mismatch, and the
// bound is the next sample in: the 1001st from either end of 200000, the 1001st of 100000.
constexpr std::size_t INTERVAL_RANK = CHANNEL_BUILDS * 5 / 1000 + 1;
constexpr std::size_t MISMATCH_RANK = CLOSED_FORM_TRIALS * 10 / 1000 + 1;

void expect_rank_share(double share, std::size_t k, std::size_t n, const std::string& what) {
    const double count = static_cast<double>(n);
    const double rank = static_cast<double>(k);
    const double mean = rank / (count + 1.0);
    const double sd =
        std::sqrt(rank * (count + 1.0 - rank) / ((count + 1.0) * (count + 1.0) * (count + 2.0)));
    EXPECT_NEAR(share, mean, 5.0 * sd)
        << what << ": the share of builds beyond the bound, expected that of the " << k << "th of "
        << n << " samples";
}

// Where R lies in the band of a resistor of nominal value `nominal`: 0 at nominal·(1 - t), 1
// at nominal·(1 + t).
double band_place(double ohms, double nominal, double t) {
    return (ohms / nominal - 1.0 + t) / (2.0 * t);
}

// One part: uniform over its band.
double uniform_cdf(double v) {
    return v;
}

// Two equal parts in series: the mean of two independent uniform places, triangular on
// [0, 1]. Two equal parts in parallel give the same to first order in t, the rest being
// -t·(u1 - u2)^2 / 2, so with t = 10^-6 the difference is far below the statistical margin.
// Parts drawn alike would keep R1 uniform, and put a hundredth of the share beyond its 0.5 %
// points.
double triangular_cdf(double v) {
    return v <= 0.5 ? 2.0 * v * v : 1.0 - 2.0 * (1.0 - v) * (1.0 - v);
}

// R1 from the attenuation or the input resistance of a position without a shunt.
double r1_of_attenuation(double db, double load) {
    return load * std::expm1(db * std::log(10.0) / 20.0);
}
double r1_of_input(double ohms, double load) {
    return ohms - load;
}

// The 99 % interval holds 99 % of the builds of both channels pooled: at the ranks of 200000
// channel builds, which a rank from the 100000 trials of one channel would halve. Grounded,
// the position's input is R1 itself and it has no loss: for one part v the interval is
// v·(1 ± 0.99 t) within the sampling error of the rank.
TEST(MonteCarloClosedForm, TheIntervalIsRankedOverTheBuildsOfBothChannels) {
    struct Case {
        const char* what;
        Resistor r1;
        double percent;
        double (*cdf)(double);
        bool grounded;
    };
    const Case cases[] = {
        {"one part", single(10000.0), 1.0, uniform_cdf, false},
        {"one part at 20 %", single(4700.0), 20.0, uniform_cdf, false},
        {"two equal parts in series", in_series(4700.0, 4700.0), 1.0, triangular_cdf, false},
        {"two equal parts in series at 20 %", in_series(2200.0, 2200.0), 20.0, triangular_cdf,
         false},
        {"two equal parts in parallel", in_parallel(22000.0, 22000.0), 1.0e-4, triangular_cdf,
         false},
        {"one part grounded", single(10000.0), 1.0, uniform_cdf, true},
        {"one part grounded at 20 %", single(4700.0), 20.0, uniform_cdf, true},
    };
    const double load = 100000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build build;
        build.load = load;
        build.parts = {part(c.r1, 1, Arm::series)};
        build.positions = {Position{{Section{{0}, std::nullopt}}, c.grounded}};
        const PositionSpread p =
            monte_carlo(build, c.percent, seeded(CLOSED_FORM_TRIALS)).positions.front();
        const double t = c.percent / 100.0;
        const double r1 = model::joined(c.r1);
        const auto below = [&](double ohms) { return c.cdf(band_place(ohms, r1, t)); };
        const auto check = [&](double low_ohms, double high_ohms, const std::string& what) {
            expect_rank_share(below(low_ohms), INTERVAL_RANK, CHANNEL_BUILDS, what + " low");
            expect_rank_share(1.0 - below(high_ohms), INTERVAL_RANK, CHANNEL_BUILDS,
                              what + " high");
        };
        if (c.grounded) {
            EXPECT_EQ(p.attenuation_db.low, 0.0);
            EXPECT_EQ(p.attenuation_db.high, 0.0);
            EXPECT_EQ(p.mismatch_db, 0.0);
            check(p.input_ohms.low, p.input_ohms.high, "input into the short");
            continue;
        }
        check(r1_of_attenuation(p.attenuation_db.low, load),
              r1_of_attenuation(p.attenuation_db.high, load), "attenuation");
        check(r1_of_input(p.input_ohms.low, load), r1_of_input(p.input_ohms.high, load), "input");
    }
}

// The two channels of a trial are drawn independently, so their places u and w in the band
// differ by more than d with probability (1 - d)^2: the 99th percentile of |u - w| is 0.9.
// With R1 a millionth of the load the attenuation is linear in the place to a few parts in
// 10^7, so the mismatch is |u - w| times the worst-case width; its rank among the 100000
// trials gives the share beyond. The 98th percentile (a rank from 200000) has twice that
// share, the 90th ten times.
TEST(MonteCarloClosedForm, TheMismatchIsThe99thPercentileOfTheDifferenceOfTwoDraws) {
    Build build;
    build.load = 1.0e7;
    build.parts = {part(single(10.0), 1, Arm::series)};
    build.positions = {{{Section{{0}, std::nullopt}}}};
    const double percent = 20.0;
    const PositionSpread p =
        monte_carlo(build, percent, seeded(CLOSED_FORM_TRIALS)).positions.front();
    const double x = 10.0 / 1.0e7;
    const double t = percent / 100.0;
    const double width =
        20.0 / std::log(10.0) * (std::log1p(x * (1.0 + t)) - std::log1p(x * (1.0 - t)));
    const double d = p.mismatch_db / width;
    EXPECT_GT(d, 0.0);
    EXPECT_LT(d, 1.0);
    expect_rank_share((1.0 - d) * (1.0 - d), MISMATCH_RANK, CLOSED_FORM_TRIALS, "mismatch");
}

TEST(MonteCarlo, RejectsBadArguments) {
    const Build build = mixed_ladder();
    MonteCarloOptions options;
    options.trials = 0;
    EXPECT_THROW(monte_carlo(build, 1.0, options), std::invalid_argument);
    options.trials = MAX_TRIALS + 1;
    EXPECT_THROW(monte_carlo(build, 1.0, options), std::invalid_argument);
    EXPECT_THROW(monte_carlo(build, 0.0, seeded(10)), std::invalid_argument);
    EXPECT_THROW(monte_carlo(build, 20.5, seeded(10)), std::invalid_argument);
    Build broken = build;
    broken.positions[1].sections[0].shunt = 99;
    EXPECT_THROW(monte_carlo(broken, 1.0, seeded(10)), std::invalid_argument);
}

}  // namespace
}  // namespace attenuator::tolerance
