// The rule that picks standard values among candidates. The source load is what this
// attenuator keeps constant, so attenuation is not all: among the candidates whose
// attenuation error is within a slack of the best one, the one whose input resistance is
// nearest to the source load. A slack of 0 gives attenuation first, input on a tie.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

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

}  // namespace attenuator::standard
