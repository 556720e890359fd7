#include "standard/bill_of_materials.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "standard/ladder_build.h"
#include "standard/reference_designs.h"
#include "standard/string_build.h"

namespace attenuator::standard {
namespace {

TEST(BillOfMaterials, QuantitiesAddUpToResistorsTimesChannels) {
    const IdealDesign designs[] = {reference_design(10e3, 100e3, 2.0, 24),
                                   reference_design(10e3, 5e3, 1.0, 12)};
    for (const IdealDesign& design : designs) {
        for (bool pairs : {false, true}) {
            for (const BuildFigures& built : {ladder_build(design, Series::e24, pairs),
                                              string_build(design, Series::e24, pairs)}) {
                SCOPED_TRACE(std::string(built.kind == BuildKind::ladder ? "ladder" : "string") +
                             (pairs ? " pairs " : " ") + std::to_string(design.load));
                // What is soldered, counted here from the positions.
                std::map<double, int> soldered;
                int resistors = 0;
                for (const PositionFigures& p : built.positions) {
                    const std::optional<Resistor>& arm =
                        built.kind == BuildKind::ladder ? p.r1 : p.string_resistor;
                    for (const std::optional<Resistor>& r : {arm, p.r2}) {
                        if (!r) {
                            continue;
                        }
                        ++soldered[r->first];
                        ++resistors;
                        if (r->join != Join::none) {
                            ++soldered[r->second];
                            ++resistors;
                        }
                    }
                }
                EXPECT_EQ(resistor_count(built), resistors);
                for (int channels : {1, 2}) {
                    const std::vector<OrderLine> lines = bill_of_materials(built, channels);
                    int total = 0;
                    ASSERT_EQ(lines.size(), soldered.size());
                    auto expected = soldered.begin();
                    for (const OrderLine& line : lines) {
                        EXPECT_EQ(line.value, expected->first);
                        EXPECT_EQ(line.quantity, expected->second * channels);
                        total += line.quantity;
                        ++expected;
                    }
                    EXPECT_EQ(total, resistors * channels);
                }
            }
        }
    }
}

TEST(BillOfMaterials, WireAndMissingShuntBuyNothing) {
    const IdealDesign design = reference_design(10e3, 5e3, 1.0, 1);
    const BuildFigures built = ladder_build(design, Series::e24, false);
    EXPECT_EQ(resistor_count(built), 0);
    EXPECT_TRUE(bill_of_materials(built, 2).empty());
}

}  // namespace
}  // namespace attenuator::standard
