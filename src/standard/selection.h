// The rule that picks standard values among candidates. The source load is what this
// attenuator keeps constant, so attenuation is not all: among the candidates whose
// attenuation error is within a slack of the best one, the one whose input resistance is
// nearest to the source load. A slack of 0 gives attenuation first, input on a tie.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

namespace attenuator::standard {

// The default slack in dB: well below what 1 % parts do to a deep position (up to about
// 0.17 dB with R1 and R2 off in opposite directions), yet room enough to bring the input
// resistance several times nearer the source load in the finer series.
inline constexpr double DEFAULT_SLACK_DB = 0.05;

// How much a pair (two values joined) must lower the input error, in percent of the source
// load, to be taken over a single value that comes within the slack: a second part to
// solder and to buy is worth a real gain, not a hundredth of a percent.
inline constexpr double PAIR_MARGIN_PERCENT = 1.0;

// The rule's settings: the slack, and the window of candidates, whose meaning each build
// states (series values on each side of an ideal value, or series steps around it).
struct ChoiceRule {
    double slack_db = DEFAULT_SLACK_DB;
    int window = 1;
};

struct Score {
    double error_db = 0.0;         // attenuation_db - target, dB
    double input_deviation = 0.0;  // |input_resistance - source|, ohms
};

// The score of R1 and R2 (none: no shunt) with the load attached, against target_db.
Score score_of(double r1, std::optional<double> r2, double source, double load, double target_db);

// The score of a mute position's R1 (the output tied to ground behind it): no loss to miss,
// and the source sees R1 itself.
Score mute_score(double r1, double source);

struct Scored {
    Score score;
    int parts = 0;  // the parts to solder: one per single value, two per pair
};

// The input deviation by which a pair must beat a single value: PAIR_MARGIN_PERCENT of source.
double pair_margin_ohm(double source);

// The index of the rule's choice among scored (not empty). Of the candidates within
// slack_db of the smallest |error_db|, the best (the smallest input deviation, then the
// smaller |error_db|, then the earlier) of those with the fewest parts, replaced by the best
// with more parts only where that lowers the input deviation by more than margin_ohm, count
// by count: each pair must earn its place. So no choice is beaten on both errors by a
// candidate with no more parts.
std::size_t choose(std::span<const Scored> scored, double slack_db, double margin_ohm);

// A whole build's choice within a limit on its worst |attenuation error|, with its worst
// input deviation in ohms.
template <typename Choice>
struct SettledChoice {
    Choice choice;
    double deviation_ohm = 0.0;
};

// The same rule for a build chosen for its worst position (or code): the choice with pairs
// is taken only where no choice of single values comes within slack_db of the smallest worst
// error, or where it lowers the worst input deviation by more than pair_margin_ohm(source).
// least_single_db and least_paired_db are the smallest worst |attenuation error| with single
// values and with pairs; settle_singles(limit) and settle_pairs(limit, single) give the
// choice with the smallest worst input deviation within limit, the latter also starting from
// the single values' choice where one was settled (else single is null).
template <typename Choice, typename SettleSingles, typename SettlePairs>
Choice settle_with_pairs(double least_single_db, double least_paired_db, double slack_db,
                         double source, SettleSingles settle_singles, SettlePairs settle_pairs) {
    const double limit = std::min(least_paired_db, least_single_db) + slack_db;
    if (!(least_single_db <= limit)) {
        return settle_pairs(limit, nullptr).choice;
    }
    SettledChoice<Choice> single = settle_singles(limit);
    SettledChoice<Choice> paired = settle_pairs(limit, &single.choice);
    if (paired.deviation_ohm < single.deviation_ohm - pair_margin_ohm(source)) {
        return std::move(paired.choice);
    }
    return std::move(single.choice);
}

}  // namespace attenuator::standard
