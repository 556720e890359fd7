#include "standard/bill_of_materials.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "design_cases.h"
#include "reference_design.h"

namespace attenuator::standard {
namespace {

using attenuator::testing::reference_design;
using model::Arm;

TEST(BillOfMaterials, QuantitiesAddUpToResistorsTimesChannels) {
    const model::IdealDesign designs[] = {reference_design(10e3, 100e3, 2.0, 24),
                                          reference_design(10e3, 5e3, 1.0, 12)};
    for (const model::IdealDesign& design : designs) {
        for (bool combine : {false, true}) {
            for (bool tapped : {false, true}) {
                SCOPED_TRACE(std::string(tapped ? "string" : "ladder") +
                             (combine ? " combined " : " ") + std::to_string(design.load));
                const model::Build build =
                    testing::nearest_build(design, Series::e24, combine, tapped);
                // What is soldered, counted here from each position's own resistors, so a
                // string link shared by later positions counts once.
                std::map<double, int> soldered;
                int resistors = 0;
                for (int n = 1; n <= static_cast<int>(build.positions.size()); ++n) {
                    for (Arm arm : {Arm::series, Arm::shunt}) {
                        const std::optional<std::size_t> index = model::part_at(build, {n, arm});
                        if (!index) {
                            continue;
                        }
                        const model::Resistor& r = build.parts[*index].resistor;
                        ++soldered[r.first];
                        ++resistors;
                        if (r.join != model::Join::single) {
                            ++soldered[r.second];
                            ++resistors;
                        }
                    }
                }
                EXPECT_EQ(resistor_count(build), resistors);
                for (int channels : {1, 2}) {
                    const std::vector<OrderLine> lines = bill_of_materials(build, channels);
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
    const model::IdealDesign design = reference_design(10e3, 5e3, 1.0, 1);
    const model::Build build = testing::nearest_build(design, Series::e24, false, false);
    ASSERT_EQ(build.positions.size(), 1u);
    EXPECT_EQ(resistor_count(build), 0);
    EXPECT_TRUE(bill_of_materials(build, 2).empty());
}

}  // namespace
}  // namespace attenuator::standard
