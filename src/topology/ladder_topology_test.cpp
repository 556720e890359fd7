#include "topology/ladder_topology.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "design_cases.h"
#include "model/build.h"
#include "reference_design.h"
#include "standard/build_figures.h"
#include "standard/candidates.h"

namespace attenuator::topology {
namespace {

using model::Arm;
using model::IdealDesign;
using model::IdealPosition;
using standard::BuildFigures;
using standard::PositionFigures;
using standard::Series;
using standard::testing::DesignCase;
using standard::testing::DESIGNS;
using standard::testing::loss;
using standard::testing::named;
using standard::testing::nearest_in;
using testing::reference_design;

// The chosen ladder and its figures.
BuildFigures chosen_ladder(const IdealDesign& design, Series series, bool combine) {
    return standard::figures_of(design, series, combine, standard_ladder(design, series, combine));
}

// The resistor soldered at position n's arm, if any.
std::optional<model::Resistor> own(const model::Build& build, int n, Arm arm) {
    const std::optional<std::size_t> index = model::part_at(build, {n, arm});
    return index ? std::optional<model::Resistor>(build.parts[*index].resistor) : std::nullopt;
}

TEST(LadderBuild, EachPositionTheBestPairOfItsCandidates) {
    for (const DesignCase& d : DESIGNS) {
        for (Series series : {Series::e12, Series::e24, Series::e96}) {
            SCOPED_TRACE(named(d, series));
            const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
            const BuildFigures built = chosen_ladder(design, series, false);
            ASSERT_EQ(built.positions.size(), design.positions.size());
            for (std::size_t i = 1; i < design.positions.size(); ++i) {
                const IdealPosition& ideal = design.positions[i];
                const PositionFigures& chosen = built.positions[i];
                const int n = static_cast<int>(i + 1);
                const double target = static_cast<double>(i) * d.step_db;
                std::vector<std::optional<double>> shunts;
                if (ideal.r2) {
                    for (double r2 : standard::values_around(series, *ideal.r2, 2).values) {
                        shunts.emplace_back(r2);
                    }
                } else {
                    shunts.emplace_back(std::nullopt);
                }
                double best = INFINITY;
                for (double r1 : standard::values_around(series, ideal.r1, 2).values) {
                    for (std::optional<double> r2 : shunts) {
                        best = std::min(best, std::fabs(loss(r1, r2, d.load) - target));
                    }
                }
                EXPECT_TRUE(own(built.build, n, Arm::series).has_value()) << "position " << n;
                EXPECT_EQ(own(built.build, n, Arm::shunt).has_value(), ideal.r2.has_value())
                    << "position " << n;
                EXPECT_LE(std::fabs(chosen.attenuation_error_db), best) << "position " << n;

                // Rounding each on its own is one of the candidate pairs.
                const std::optional<double> rounded_r2 =
                    ideal.r2 ? std::optional<double>(nearest_in(series, *ideal.r2)) : std::nullopt;
                const double rounded =
                    std::fabs(loss(nearest_in(series, ideal.r1), rounded_r2, d.load) - target);
                EXPECT_LE(std::fabs(chosen.attenuation_error_db), rounded) << "position " << n;
            }
        }
    }
}

TEST(LadderBuild, FirstPositionIsAWireWithTheNearestShunt) {
    for (const DesignCase& d : DESIGNS) {
        const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
        for (bool combine : {false, true}) {
            SCOPED_TRACE(named(d, Series::e24) + (combine ? " combined" : ""));
            const BuildFigures built = chosen_ladder(design, Series::e24, combine);
            const PositionFigures& first = built.positions[0];
            EXPECT_TRUE(built.build.positions[0].series.empty());
            EXPECT_FALSE(own(built.build, 1, Arm::series).has_value());
            EXPECT_EQ(first.real_r1, 0.0);
            EXPECT_EQ(first.attenuation_db, 0.0);
            const std::optional<model::Resistor> r2 = own(built.build, 1, Arm::shunt);
            if (d.load > d.source) {
                ASSERT_TRUE(r2.has_value());
                const double ideal = d.source * d.load / (d.load - d.source);
                EXPECT_EQ(r2->value, standard::nearest_resistor(Series::e24, ideal, combine).value);
                if (!combine) {
                    EXPECT_EQ(r2->value, nearest_in(Series::e24, ideal));
                }
            } else {
                EXPECT_FALSE(r2.has_value());
                EXPECT_FALSE(built.build.positions[0].shunt.has_value());
            }
        }
    }
}

// Combining, each position picks from a set that holds the single values too, so no
// position is worse; and pairs must really help, by at least a factor of ten, where the
// design can be met (with a load below the source no R1 near the ideal one reaches the
// target without a shunt).
TEST(LadderBuild, PairsNeverWorseThanSingles) {
    for (const DesignCase& d : DESIGNS) {
        for (Series series : {Series::e12, Series::e24, Series::e96}) {
            SCOPED_TRACE(named(d, series));
            const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
            const BuildFigures singles = chosen_ladder(design, series, false);
            const BuildFigures pairs = chosen_ladder(design, series, true);
            for (std::size_t i = 0; i < design.positions.size(); ++i) {
                EXPECT_LE(std::fabs(pairs.positions[i].attenuation_error_db),
                          std::fabs(singles.positions[i].attenuation_error_db))
                    << "position " << i + 1;
            }
            if (d.load > d.source) {
                EXPECT_LE(std::fabs(pairs.worst_attenuation_db.error),
                          std::fabs(singles.worst_attenuation_db.error) / 10.0);
            }
        }
    }
}

}  // namespace
}  // namespace attenuator::topology
