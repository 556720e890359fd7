#include "formats/svg_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "test_seed.h"

namespace attenuator::formats {
namespace {

struct Tick {
    double place;  // px along its axis
    std::string label;
};

// The pieces of text that begin with start ("<circle ", "<g class=\"y-tick\">"), each up
// to the next such piece or the end.
std::vector<std::string> pieces_of(const std::string& text, const std::string& start) {
    std::vector<std::string> pieces;
    for (std::size_t at = text.find(start); at != std::string::npos;) {
        const std::size_t next = text.find(start, at + 1);
        pieces.push_back(text.substr(at, next == std::string::npos ? next : next - at));
        at = next;
    }
    return pieces;
}

// The first value of attribute name in piece; empty where there is none.
std::string attribute(const std::string& piece, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const std::size_t at = piece.find(key);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t begin = at + key.size();
    return piece.substr(begin, piece.find('"', begin) - begin);
}

double number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// The ticks of one class ("x-tick", "y-tick") in a panel's text: the grid line's place (x1
// or y1) and the label.
std::vector<Tick> ticks_in(const std::string& panel, const std::string& css_class) {
    std::vector<Tick> ticks;
    for (const std::string& tick : pieces_of(panel, "<g class=\"" + css_class + "\">")) {
        const std::size_t label = tick.find('>', tick.find("<text")) + 1;
        ticks.push_back({number(attribute(tick, css_class == "x-tick" ? "x1" : "y1")),
                         tick.substr(label, tick.find("</text>", label) - label)});
    }
    return ticks;
}

// The value at px place on the axis of ticks, from its two numbered ends.
double value_at(const std::vector<Tick>& ticks, double place) {
    const double low = std::strtod(ticks.front().label.c_str(), nullptr);
    const double high = std::strtod(ticks.back().label.c_str(), nullptr);
    return low + (place - ticks.front().place) / (ticks.back().place - ticks.front().place) *
                     (high - low);
}

std::string panel_text(const std::string& svg, const std::string& id) {
    const std::size_t start = svg.find("<g id=\"panel-" + id + "\">");
    EXPECT_NE(start, std::string::npos) << id;
    const std::size_t end = svg.find("<g id=\"panel-", start + 1);
    return svg.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

Chart chart_with(std::vector<ChartPanel> panels, int first, int last) {
    Chart chart;
    chart.title = "A chart";
    chart.title_lines = {chart.title};
    chart.axis = {"Position", first, last, ""};
    chart.panels = std::move(panels);
    return chart;
}

// Random dots on random axes: each one read back through its panel's labelled grid is the
// value it was drawn for, to the hundredth of a px the document keeps.
TEST(SvgChart, DotsSitWhereTheLabelsSayTheirValuesAre) {
    std::mt19937_64 random(testing::test_seed("chart dots", 3));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 200; ++round) {
        const int first = round % 2;
        const int last = first + static_cast<int>(unit(random) * 70.0);
        const double scale = std::pow(10.0, unit(random) * 8.0 - 2.0);
        const double offset = (unit(random) - 0.5) * scale * 10.0;
        ChartSeries dots{Mark::points, "dots", {}, {}, {}};
        for (int place = first; place <= last; ++place) {
            dots.x.push_back(place);
            dots.y.push_back(offset + scale * unit(random));
        }
        const int unit_exponent = (round % 3) * 3;
        const std::string svg = svg_text(
            chart_with({ChartPanel{"values", "Value", "unit", unit_exponent, scale * 1e-3, {dots}}},
                       first, last));
        const std::string panel = panel_text(svg, "values");
        const std::vector<Tick> x_ticks = ticks_in(panel, "x-tick");
        const std::vector<Tick> y_ticks = ticks_in(panel, "y-tick");
        ASSERT_GE(y_ticks.size(), 2u);
        ASSERT_EQ(x_ticks.front().label, std::to_string(first));
        const std::vector<std::string> circles = pieces_of(panel, "<circle ");
        ASSERT_EQ(circles.size(), dots.x.size());
        for (std::size_t index = 0; index < circles.size(); ++index) {
            const double x = number(attribute(circles[index], "cx"));
            const double y = number(attribute(circles[index], "cy"));
            const double px_per_place =
                x_ticks.size() > 1
                    ? (x_ticks.back().place - x_ticks.front().place) /
                          (std::strtod(x_ticks.back().label.c_str(), nullptr) - first)
                    : 1.0;
            EXPECT_NEAR(x, x_ticks.front().place + (dots.x[index] - first) * px_per_place, 0.01);
            const double value_per_px = (std::strtod(y_ticks.back().label.c_str(), nullptr) -
                                         std::strtod(y_ticks.front().label.c_str(), nullptr)) *
                                        std::pow(10.0, unit_exponent) /
                                        (y_ticks.front().place - y_ticks.back().place);
            EXPECT_NEAR(value_at(y_ticks, y) * std::pow(10.0, unit_exponent), dots.y[index],
                        0.006 * value_per_px)
                << round;
        }
    }
}

TEST(SvgChart, TextsAreEscaped) {
    Chart chart = chart_with({ChartPanel{"values", "A <b> & \"c\"", "dB", 0, 1.0, {}}}, 1, 3);
    chart.title = "law <1> & 'two'";
    const std::string svg = svg_text(chart);
    EXPECT_NE(svg.find("<title>law &lt;1&gt; &amp; 'two'</title>"), std::string::npos);
    EXPECT_NE(svg.find(">A &lt;b&gt; &amp; &quot;c&quot; (dB)</text>"), std::string::npos);
    EXPECT_EQ(svg.find("<b>"), std::string::npos);
}

// A single place still shows: a band as a bar, a line as a level stroke, both about it.
TEST(SvgChart, ASinglePlaceIsABarAndAStroke) {
    const ChartSeries band{Mark::outer_band, "band", {1.0}, {-1.0}, {1.0}};
    const ChartSeries line{Mark::line, "line", {1.0}, {0.0}, {}};
    const std::string panel = panel_text(
        svg_text(chart_with({ChartPanel{"one", "Value", "dB", 0, 1.0, {band, line}}}, 1, 1)),
        "one");
    const std::vector<std::string> bands = pieces_of(panel, "<polygon class=\"outer-band\"");
    const std::vector<std::string> lines = pieces_of(panel, "<polyline class=\"line\"");
    ASSERT_EQ(bands.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::ranges::count(attribute(bands.front(), "points"), ','), 4);
    EXPECT_EQ(std::ranges::count(attribute(lines.front(), "points"), ','), 2);
}

}  // namespace
}  // namespace attenuator::formats
