// A chart of figures against numbered places (switch positions, relay codes), written as one
// self-contained SVG picture: a heading, a legend, and panels stacked one above the other
// that share the numbered axis, each with its own value axis, grid and labels.
// The picture holds what a reader needs to measure it: every panel is a group with the id
// "panel-" and its id; its ticks are groups of class "x-tick" or "y-tick", each a grid line
// at the tick and a text with its label; its marks are elements of class "outer-band",
// "inner-band", "line" or "points", coloured by their fill or stroke.
#pragma once

#include <string>
#include <vector>

namespace attenuator::formats {

// How a series is drawn: a band between two edges (the outer one under the inner one), a
// line through its points, or a dot at each point; bands first, points on top.
enum class Mark { outer_band, inner_band, line, points };

struct ChartSeries {
    Mark mark = Mark::line;
    std::string label;           // in the legend; series of the same mark and label share it
    std::vector<double> x;       // places on the numbered axis
    std::vector<double> y;       // the values; a band's low edge
    std::vector<double> y_high;  // a band's high edge, as long as y; empty for other marks

    void add(double at, double value) {
        x.push_back(at);
        y.push_back(value);
    }
    void add(double at, double low, double high) {
        add(at, low);
        y_high.push_back(high);
    }
};

struct ChartPanel {
    std::string id;             // letters, digits and '-' alone: "input-resistance"
    std::string quantity;       // the value axis's title before its unit: "Attenuation"
    std::string unit;           // "dB", "kOhm"
    int unit_exponent = 0;      // the labels in units of 10^unit_exponent of the values
    double minimum_span = 1.0;  // the least range of the value axis (see value_scale)
    std::vector<ChartSeries> series;
};

// The numbered axis: first to last, and behind last one more place with a name of its own
// (a mute position) where extra_label is not empty.
struct NumberedAxis {
    std::string title;  // "Position"
    int first = 1;      // 0 <= first <= last
    int last = 1;
    std::string extra_label;
};

struct Chart {
    std::string title;                        // the document's, as a browser names it
    std::vector<std::string> title_lines;     // the heading, large
    std::vector<std::string> subtitle_lines;  // below it
    NumberedAxis axis;
    std::vector<ChartPanel> panels;
};

// The place of a numbered axis's extra label: one behind its last number.
inline double extra_place(const NumberedAxis& axis) {
    return axis.last + 1.0;
}

// The chart as an SVG document (UTF-8, every byte ASCII where its texts are). Every value
// must be finite; texts are escaped.
std::string svg_text(const Chart& chart);

}  // namespace attenuator::formats
