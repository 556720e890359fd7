#include "tolerance/monte_carlo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_seed.h"
#include "tolerance/ideal_build.h"
#include "tolerance/reference_positions.h"
#include "tolerance/worst_case.h"

namespace attenuator::tolerance {
namespace {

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

// The ideal 10k source, 100k load, 2 dB design of 24 positions.
std::vector<IdealPosition> ideal_24() {
    return testing::ideal_positions(1.0e4, 1.0e5, 2.0, 24);
}

// A ladder with joined pairs in series and in parallel, and a position without a shunt.
Build mixed_ladder() {
    Build build;
    build.wiper_load = 47000.0;
    build.resistors = {Resistor::single(12000.0),
                       Resistor::series(2200.0, 150.0),
                       Resistor::parallel(22000.0, 33000.0),
                       Resistor::parallel(8200.0, 6800.0),
                       Resistor::series(4700.0, 4700.0),
                       Resistor::single(6800.0)};
    build.positions = {{{}, 0}, {{1}, 2}, {{3}, 4}, {{5}, std::nullopt}};
    return build;
}

void expect_within_worst_case(const Build& build, double percent, std::uint64_t trials) {
    const std::vector<WorstCase> corners = worst_case(build, percent);
    const Spread spread = monte_carlo(build, percent, seeded(trials));
    ASSERT_EQ(spread.positions.size(), corners.size());
    for (std::size_t n = 0; n < corners.size(); ++n) {
        SCOPED_TRACE("position " + std::to_string(n + 1));
        const PositionSpread& p = spread.positions[n];
        const WorstCase& w = corners[n];
        // No sampled build lies outside the corners, not even by rounding.
        EXPECT_LE(w.attenuation_db.low, p.sampled_attenuation_db.low);
        EXPECT_LE(p.sampled_attenuation_db.high, w.attenuation_db.high);
        EXPECT_LE(w.input_ohms.low, p.sampled_input_ohms.low);
        EXPECT_LE(p.sampled_input_ohms.high, w.input_ohms.high);
        EXPECT_LE(p.sampled_mismatch_db, w.mismatch_db());
        // The 99 % figures lie among the samples.
        EXPECT_LE(p.sampled_attenuation_db.low, p.attenuation_db.low);
        EXPECT_LE(p.attenuation_db.low, p.attenuation_db.high);
        EXPECT_LE(p.attenuation_db.high, p.sampled_attenuation_db.high);
        EXPECT_LE(p.sampled_input_ohms.low, p.input_ohms.low);
        EXPECT_LE(p.input_ohms.high, p.sampled_input_ohms.high);
        EXPECT_LE(p.mismatch_db, p.sampled_mismatch_db);
        EXPECT_TRUE(p.attenuation_db.contains(w.nominal_attenuation_db) ||
                    p.attenuation_db.width() == 0.0);
        EXPECT_TRUE(p.input_ohms.contains(w.nominal_input_ohms));
    }
}

TEST(MonteCarlo, EverySampledBuildLiesWithinTheWorstCase) {
    const std::vector<IdealPosition> ideal = testing::ideal_positions(1.0e4, 1.0e5, 3.0, 12);
    {
        SCOPED_TRACE("ladder");
        expect_within_worst_case(ladder_build(1.0e5, ideal), 1.0, 20000);
    }
    {
        SCOPED_TRACE("string");
        expect_within_worst_case(string_build(1.0e5, ideal), 1.0, 20000);
    }
    {
        SCOPED_TRACE("joined pairs at 20 %");
        expect_within_worst_case(mixed_ladder(), 20.0, 20000);
    }
}

// One position of two parts per channel: with 10^6 trials some channel builds come within a
// hundredth of the half-band of each corner (the chance of one build doing so is about
// 10^-4), and some pairs of channels within a tenth of the largest mismatch.
TEST(MonteCarlo, AMillionTrialsReachTheCorners) {
    Build build;
    build.wiper_load = 1.0e5;
    build.resistors = {Resistor::single(6018.9), Resistor::single(4187.5)};
    build.positions = {{{0}, 1}};
    const double percent = 1.0;
    const WorstCase w = worst_case(build, percent).front();
    const PositionSpread p = monte_carlo(build, percent, seeded(1000000)).positions.front();
    const double att_margin = 0.01 * (w.attenuation_db.high - w.nominal_attenuation_db);
    const double input_margin = 0.01 * (w.input_ohms.high - w.nominal_input_ohms);
    EXPECT_LT(p.sampled_attenuation_db.low - w.attenuation_db.low, att_margin);
    EXPECT_LT(w.attenuation_db.high - p.sampled_attenuation_db.high, att_margin);
    EXPECT_LT(p.sampled_input_ohms.low - w.input_ohms.low, input_margin);
    EXPECT_LT(w.input_ohms.high - p.sampled_input_ohms.high, input_margin);
    EXPECT_GT(p.sampled_mismatch_db, 0.9 * w.mismatch_db());
    EXPECT_LE(p.sampled_mismatch_db, w.mismatch_db());
}

// To first order the spread is proportional to the tolerance; the same seed draws the same
// places within the bands, so the ratio is 10 up to second-order terms.
TEST(MonteCarlo, TheSpreadScalesWithTheTolerance) {
    const Build build = ladder_build(1.0e5, ideal_24());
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
    EXPECT_EQ(p.sampled_attenuation_db.low, q.sampled_attenuation_db.low);
    EXPECT_EQ(p.sampled_attenuation_db.high, q.sampled_attenuation_db.high);
    EXPECT_EQ(p.sampled_input_ohms.low, q.sampled_input_ohms.low);
    EXPECT_EQ(p.sampled_input_ohms.high, q.sampled_input_ohms.high);
    EXPECT_EQ(p.sampled_mismatch_db, q.sampled_mismatch_db);
    ASSERT_EQ(p.step_db.has_value(), q.step_db.has_value());
    if (p.step_db) {
        EXPECT_EQ(p.step_db->low, q.step_db->low);
        EXPECT_EQ(p.step_db->high, q.step_db->high);
    }
}

void expect_identical(const Spread& a, const Spread& b) {
    ASSERT_EQ(a.positions.size(), b.positions.size());
    for (std::size_t n = 0; n < a.positions.size(); ++n) {
        SCOPED_TRACE("position " + std::to_string(n + 1));
        expect_same(a.positions[n], b.positions[n]);
    }
    EXPECT_EQ(a.worst_mismatch_position, b.worst_mismatch_position);
    EXPECT_EQ(a.worst_mismatch_db, b.worst_mismatch_db);
    EXPECT_EQ(a.widest_interval_position, b.widest_interval_position);
    EXPECT_EQ(a.widest_interval_db, b.widest_interval_db);
}

TEST(MonteCarlo, TheSameSeedGivesTheSameResultsBitForBit) {
    const Build build = string_build(1.0e5, ideal_24());
    MonteCarloOptions options = seeded(30000, 7);
    options.step_intervals = true;
    expect_identical(monte_carlo(build, 1.0, options), monte_carlo(build, 1.0, options));
}

// Each part's draw belongs to (trial, part, channel), not to the order of the work: a
// position gives the same figures whether its R1 sum is carried over from the position
// before or summed afresh, and a position that repeats an earlier one repeats its figures.
TEST(MonteCarlo, DrawsDoNotDependOnTheOrderOfTheWork) {
    Build chain = mixed_ladder();
    chain.positions = {{{1}, 0}, {{1, 3}, 2}, {{5}, 4}, {{1}, 0}};
    Build alone = chain;
    alone.positions = {{{1, 3}, 2}};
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

// Another seed draws other builds, but the 99 % bounds of 40000 channel builds move by far
// less than 3 % of the interval: the 0.5 % point's rank varies by about 14 of the 200
// samples beyond it, a fraction of a percent of the width for these smooth distributions.
TEST(MonteCarlo, AnotherSeedGivesOtherSamplesWithinTheStatisticalMargin) {
    const Build build = ladder_build(1.0e5, ideal_24());
    const Spread one = monte_carlo(build, 1.0, seeded(20000, 1));
    const Spread two = monte_carlo(build, 1.0, seeded(20000, 2));
    std::size_t differing = 0;
    for (std::size_t n = 1; n < build.positions.size(); ++n) {
        SCOPED_TRACE("position " + std::to_string(n + 1));
        const PositionSpread& a = one.positions[n];
        const PositionSpread& b = two.positions[n];
        differing += a.sampled_attenuation_db.low != b.sampled_attenuation_db.low;
        const double width = a.attenuation_db.width();
        EXPECT_NEAR(a.attenuation_db.low, b.attenuation_db.low, 0.03 * width);
        EXPECT_NEAR(a.attenuation_db.high, b.attenuation_db.high, 0.03 * width);
        EXPECT_NEAR(a.input_ohms.low, b.input_ohms.low, 0.03 * a.input_ohms.width());
        EXPECT_NEAR(a.input_ohms.high, b.input_ohms.high, 0.03 * a.input_ohms.width());
        EXPECT_NEAR(a.mismatch_db, b.mismatch_db, 0.05 * a.mismatch_db);
    }
    EXPECT_EQ(differing, build.positions.size() - 1);
}

// The build with every position given its own copies of the resistors it uses: the same
// positions, none of them sharing a part with another.
Build unshared(const Build& build) {
    Build copy;
    copy.wiper_load = build.wiper_load;
    for (const Position& position : build.positions) {
        Position own;
        for (const std::size_t index : position.r1) {
            own.r1.push_back(copy.resistors.size());
            copy.resistors.push_back(build.resistors[index]);
        }
        if (position.r2) {
            own.r2 = copy.resistors.size();
            copy.resistors.push_back(build.resistors[*position.r2]);
        }
        copy.positions.push_back(own);
    }
    return copy;
}

// In a string, neighbouring positions share every string resistor up to the nearer tap, so
// the step between them varies with one string resistor and two shunts, besides the shared
// sum. Drawn independently per position, as a draw per position rather than per part would
// do, each position alone spreads the same but the step between them spreads wider. The
// shunts of the ideal string hide part of that; a string into the load alone shows it whole.
TEST(MonteCarlo, StringPositionsStayCorrelated) {
    Build bare;
    bare.wiper_load = 10000.0;
    bare.resistors.assign(9, Resistor::single(1000.0));
    for (std::size_t n = 0; n < 10; ++n) {
        Position position;
        for (std::size_t i = 0; i < n; ++i) {
            position.r1.push_back(i);
        }
        bare.positions.push_back(position);
    }
    struct Case {
        const char* what;
        Build string;
        double at_most;  // of the independent step's spread, from position 3 on
    };
    const Case cases[] = {
        {"ideal string", string_build(1.0e5, ideal_24()), 0.95},
        {"string into the load alone", bare, 0.5},
    };
    MonteCarloOptions options = seeded(20000);
    options.step_intervals = true;
    for (const Case& c : cases) {
        const Spread shared = monte_carlo(c.string, 1.0, options);
        const Spread independent = monte_carlo(unshared(c.string), 1.0, options);
        const std::vector<WorstCase> nominal = worst_case(c.string, 1.0);
        EXPECT_FALSE(shared.positions[0].step_db);
        for (std::size_t n = 1; n < c.string.positions.size(); ++n) {
            SCOPED_TRACE(std::string(c.what) + ", position " + std::to_string(n + 1));
            const PositionSpread& s = shared.positions[n];
            const PositionSpread& i = independent.positions[n];
            ASSERT_TRUE(s.step_db);
            ASSERT_TRUE(i.step_db);
            const double step =
                nominal[n].nominal_attenuation_db - nominal[n - 1].nominal_attenuation_db;
            EXPECT_TRUE(s.step_db->contains(step));
            EXPECT_TRUE(i.step_db->contains(step));
            if (n >= 2) {
                EXPECT_LT(s.step_db->width(), c.at_most * i.step_db->width());
            }
            EXPECT_NEAR(s.attenuation_db.width(), i.attenuation_db.width(),
                        0.03 * i.attenuation_db.width());
        }
    }
}

TEST(MonteCarlo, TheWorstOverPositions) {
    const Spread spread = monte_carlo(ladder_build(1.0e5, ideal_24()), 1.0, seeded(5000));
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
// channel builds, which a rank from the 100000 trials of one channel would halve.
TEST(MonteCarloClosedForm, TheIntervalIsRankedOverTheBuildsOfBothChannels) {
    struct Case {
        const char* what;
        Resistor r1;
        double percent;
        double (*cdf)(double);
    };
    const Case cases[] = {
        {"one part", Resistor::single(10000.0), 1.0, uniform_cdf},
        {"one part at 20 %", Resistor::single(4700.0), 20.0, uniform_cdf},
        {"two equal parts in series", Resistor::series(4700.0, 4700.0), 1.0, triangular_cdf},
        {"two equal parts in series at 20 %", Resistor::series(2200.0, 2200.0), 20.0,
         triangular_cdf},
        {"two equal parts in parallel", Resistor::parallel(22000.0, 22000.0), 1.0e-4,
         triangular_cdf},
    };
    const double load = 100000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build build;
        build.wiper_load = load;
        build.resistors = {c.r1};
        build.positions = {{{0}, std::nullopt}};
        const PositionSpread p =
            monte_carlo(build, c.percent, seeded(CLOSED_FORM_TRIALS)).positions.front();
        const double t = c.percent / 100.0;
        const double r1 = nominal(c.r1);
        const auto below = [&](double ohms) { return c.cdf(band_place(ohms, r1, t)); };
        const auto check = [&](double low_ohms, double high_ohms, const std::string& what) {
            expect_rank_share(below(low_ohms), INTERVAL_RANK, CHANNEL_BUILDS, what + " low");
            expect_rank_share(1.0 - below(high_ohms), INTERVAL_RANK, CHANNEL_BUILDS,
                              what + " high");
        };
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
    build.wiper_load = 1.0e7;
    build.resistors = {Resistor::single(10.0)};
    build.positions = {{{0}, std::nullopt}};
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
    broken.positions[1].r2 = 99;
    EXPECT_THROW(monte_carlo(broken, 1.0, seeded(10)), std::invalid_argument);
}

}  // namespace
}  // namespace attenuator::tolerance
