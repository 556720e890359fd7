#include "standard/string_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "standard/design_cases.h"
#include "standard/reference_designs.h"

namespace attenuator::standard {
namespace {

using testing::DesignCase;
using testing::DESIGNS;
using testing::loss;
using testing::named;
using testing::nearest_in;

// The test's own working of the simple strategies, from the series list alone.

// The smallest |error| a single series shunt gives behind r1: the two values on each side
// of the shunt that would be exact.
double best_error_behind(Series series, double r1, const IdealPosition& ideal, double load,
                         double target) {
    if (!ideal.r2) {
        return std::fabs(loss(r1, std::nullopt, load) - target);
    }
    const double q = std::pow(10.0, -target / 20.0);
    const double p = q * r1 / (1.0 - q);
    const double exact = p < load ? p * load / (load - p) : 1e300;
    const std::span<const double> values = series_values(series);
    const std::size_t at = static_cast<std::size_t>(
        std::lower_bound(values.begin(), values.end(), exact) - values.begin());
    double best = INFINITY;
    for (std::size_t j = at >= 2 ? at - 2 : 0; j < std::min(values.size(), at + 2); ++j) {
        best = std::min(best, std::fabs(loss(r1, values[j], load) - target));
    }
    return best;
}

double strategy_worst(Series series, const IdealDesign& design, bool track_sum) {
    double sum = 0.0;
    double worst = 0.0;
    for (std::size_t i = 1; i < design.positions.size(); ++i) {
        const double aim = track_sum ? design.positions[i].r1 - sum
                                     : design.positions[i].r1 - design.positions[i - 1].r1;
        sum += nearest_in(series, aim);
        worst = std::max(worst, best_error_behind(series, sum, design.positions[i], design.load,
                                                  static_cast<double>(i) * design.step_db));
    }
    return worst;
}

TEST(StringBuild, SearchNoWorseThanEitherSimpleStrategy) {
    for (const DesignCase& d : DESIGNS) {
        for (Series series : {Series::e12, Series::e24, Series::e96}) {
            const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
            const double round_each = strategy_worst(series, design, false);
            const double track_sum = strategy_worst(series, design, true);
            const BuildFigures searched = string_build(design, series, false);
            const double found = std::fabs(searched.worst_attenuation_db.error);
            EXPECT_LE(found, std::min(round_each, track_sum))
                << named(d, series) << ": search " << found << " dB, rounding each " << round_each
                << " dB, tracking the sum " << track_sum << " dB";
            // The library's own simple methods come to the same figures.
            EXPECT_DOUBLE_EQ(std::fabs(string_build(design, series, false, StringMethod::round_each)
                                           .worst_attenuation_db.error),
                             round_each)
                << named(d, series);
            EXPECT_DOUBLE_EQ(std::fabs(string_build(design, series, false, StringMethod::track_sum)
                                           .worst_attenuation_db.error),
                             track_sum)
                << named(d, series);
        }
    }
}

TEST(StringBuild, StringSumsToR1AndShuntsAreBestForTheRealR1) {
    const DesignCase d = DESIGNS[0];
    const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
    for (Series series : {Series::e24, Series::e96}) {
        SCOPED_TRACE(named(d, series));
        const BuildFigures built = string_build(design, series, false);
        EXPECT_EQ(built.kind, BuildKind::string);
        EXPECT_FALSE(built.positions[0].string_resistor.has_value());
        double sum = 0.0;
        for (std::size_t i = 1; i < built.positions.size(); ++i) {
            const PositionFigures& position = built.positions[i];
            ASSERT_TRUE(position.string_resistor.has_value());
            EXPECT_FALSE(position.r1.has_value());
            sum += position.string_resistor->value;
            EXPECT_EQ(position.real_r1, sum);
            EXPECT_EQ(std::fabs(position.attenuation_error_db),
                      best_error_behind(series, sum, design.positions[i], d.load,
                                        static_cast<double>(i) * d.step_db))
                << "position " << i + 1;
        }
    }
}

bool is_series_value(Series series, double ohms) {
    const std::span<const double> values = series_values(series);
    return std::binary_search(values.begin(), values.end(), ohms);
}

TEST(StringBuild, PairsAreSeriesValuesAndNeverWorse) {
    for (const DesignCase& d : DESIGNS) {
        for (Series series : {Series::e12, Series::e24}) {
            SCOPED_TRACE(named(d, series));
            const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
            const BuildFigures singles = string_build(design, series, false);
            const BuildFigures pairs = string_build(design, series, true);
            EXPECT_LE(std::fabs(pairs.worst_attenuation_db.error),
                      std::fabs(singles.worst_attenuation_db.error));
            for (const PositionFigures& position : pairs.positions) {
                for (const std::optional<Resistor>& resistor :
                     {position.string_resistor, position.r2}) {
                    if (!resistor) {
                        continue;
                    }
                    EXPECT_TRUE(is_series_value(series, resistor->first)) << resistor->first;
                    if (resistor->join == Join::none) {
                        EXPECT_EQ(resistor->value, resistor->first);
                        continue;
                    }
                    EXPECT_TRUE(is_series_value(series, resistor->second)) << resistor->second;
                    const double joined = resistor->join == Join::series
                                              ? resistor->first + resistor->second
                                              : resistor->first * resistor->second /
                                                    (resistor->first + resistor->second);
                    EXPECT_EQ(resistor->value, joined);
                }
            }
        }
    }
}

TEST(StringBuild, OnePositionHasNoString) {
    const IdealDesign design = reference_design(10e3, 100e3, 2.0, 1);
    const BuildFigures built = string_build(design, Series::e24, true);
    ASSERT_EQ(built.positions.size(), 1u);
    EXPECT_FALSE(built.positions[0].string_resistor.has_value());
    EXPECT_FALSE(built.worst_step_db.has_value());
    EXPECT_EQ(built.worst_attenuation_db.error, 0.0);
}

}  // namespace
}  // namespace attenuator::standard
