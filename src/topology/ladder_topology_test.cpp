#include "standard/ladder_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "standard/candidates.h"
#include "standard/design_cases.h"
#include "standard/reference_designs.h"

namespace attenuator::standard {
namespace {

using testing::DesignCase;
using testing::DESIGNS;
using testing::loss;
using testing::named;
using testing::nearest_in;

TEST(LadderBuild, EachPositionTheBestPairOfItsCandidates) {
    for (const DesignCase& d : DESIGNS) {
        for (Series series : {Series::e12, Series::e24, Series::e96}) {
            SCOPED_TRACE(named(d, series));
            const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
            const BuildFigures built = ladder_build(design, series, false);
            ASSERT_EQ(built.positions.size(), design.positions.size());
            for (std::size_t i = 1; i < design.positions.size(); ++i) {
                const IdealPosition& ideal = design.positions[i];
                const PositionFigures& chosen = built.positions[i];
                const double target = static_cast<double>(i) * d.step_db;
                std::vector<std::optional<double>> shunts;
                if (ideal.r2) {
                    for (double r2 : values_around(series, *ideal.r2, 2).values) {
                        shunts.emplace_back(r2);
                    }
                } else {
                    shunts.emplace_back(std::nullopt);
                }
                double best = INFINITY;
                for (double r1 : values_around(series, ideal.r1, 2).values) {
                    for (std::optional<double> r2 : shunts) {
                        best = std::min(best, std::fabs(loss(r1, r2, d.load) - target));
                    }
                }
                ASSERT_TRUE(chosen.r1.has_value());
                EXPECT_EQ(chosen.r2.has_value(), ideal.r2.has_value());
                EXPECT_LE(std::fabs(chosen.attenuation_error_db), best) << "position " << i + 1;

                // Rounding each on its own is one of the candidate pairs.
                const std::optional<double> rounded_r2 =
                    ideal.r2 ? std::optional<double>(nearest_in(series, *ideal.r2)) : std::nullopt;
                const double rounded =
                    std::fabs(loss(nearest_in(series, ideal.r1), rounded_r2, d.load) - target);
                EXPECT_LE(std::fabs(chosen.attenuation_error_db), rounded) << "position " << i + 1;
            }
        }
    }
}

TEST(LadderBuild, FirstPositionIsAWireWithTheNearestShunt) {
    for (const DesignCase& d : DESIGNS) {
        const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
        for (bool pairs : {false, true}) {
            const PositionFigures first = ladder_build(design, Series::e24, pairs).positions[0];
            EXPECT_FALSE(first.r1.has_value());
            EXPECT_EQ(first.real_r1, 0.0);
            EXPECT_EQ(first.attenuation_db, 0.0);
            if (d.load > d.source) {
                ASSERT_TRUE(first.r2.has_value());
                const double ideal = d.source * d.load / (d.load - d.source);
                EXPECT_EQ(first.r2->value, nearest_resistor(Series::e24, ideal, pairs).value);
                if (!pairs) {
                    EXPECT_EQ(first.r2->value, nearest_in(Series::e24, ideal));
                }
            } else {
                EXPECT_FALSE(first.r2.has_value());
            }
        }
    }
}

// With pairs each position picks from a set that holds the single values too, so no
// position is worse; and pairs must really help, by at least a factor of ten, where the
// design can be met (with a load below the source no R1 near the ideal one reaches the
// target without a shunt).
TEST(LadderBuild, PairsNeverWorseThanSingles) {
    for (const DesignCase& d : DESIGNS) {
        for (Series series : {Series::e12, Series::e24, Series::e96}) {
            SCOPED_TRACE(named(d, series));
            const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
            const BuildFigures singles = ladder_build(design, series, false);
            const BuildFigures pairs = ladder_build(design, series, true);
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
}  // namespace attenuator::standard
