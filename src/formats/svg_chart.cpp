/*
 * Lays a chart out from top to bottom in px and writes it as SVG by appending to a string.
 * svg_text moves a baseline down through heading, subtitle and legend, then hands each panel its
 * top edge; the page height is known only after that, so the body is built first and the root
 * element is put before it. Each panel turns places and values into px through two straight maps,
 * the horizontal one the same for all panels, the vertical one fitted to the panel's values. SVG
 * paints later elements over earlier ones, so the order of writing is also the order of stacking:
 * grid, frame, bands, lines, dots.
 */
#include "formats/svg_chart.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <utility>

#include "formats/axis_scale.h"

namespace attenuator::formats {
namespace {

// The page, in px: the value labels and the rotated axis title take the left margin.
constexpr double WIDTH = 800.0;
constexpr double LEFT = 84.0;
// Between the two margins the plot runs from 84 to 776 px, 692 px wide in every panel.
constexpr double RIGHT = 24.0;
constexpr double TOP = 12.0;
constexpr double TITLE_PITCH = 22.0;     // lines of the 16 px heading
constexpr double SUBTITLE_PITCH = 17.0;  // and of the 12 px text
constexpr double LEGEND_PITCH = 20.0;
constexpr double ABOVE_PANELS = 12.0;
constexpr double PLOT_HEIGHT = 180.0;
// put_panel sets the numbers 16 px and the axis title 34 px below the plot, so a change there has
// to fit in here.
constexpr double BELOW_PLOT = 44.0;  // the numbers and the axis title
constexpr double PANEL_GAP = 16.0;
constexpr double BOTTOM = 8.0;
constexpr int VALUE_INTERVALS = 5;
constexpr int NUMBERED_TICKS_MAX = 17;
// A 12 px sans-serif character's width, about, to lay out the legend.
constexpr double CHARACTER_WIDTH = 6.8;
constexpr double SWATCH_WIDTH = 22.0;

constexpr std::string_view BACKGROUND = "#ffffff";
constexpr std::string_view GRID = "#e4e4e4";
constexpr std::string_view INK = "#000000";

// Both views point at string literals, so a style can be copied and kept freely.
struct MarkStyle {
    std::string_view css_class;
    std::string_view colour;
};

// Points leave the switch for the final return, so that every path returns a value without a
// default label, which would keep a compiler from warning about a new mark without a style.
MarkStyle style_of(Mark mark) {
    switch (mark) {
        case Mark::outer_band:
            return {"outer-band", "#d4e9c9"};
        case Mark::inner_band:
            return {"inner-band", "#8fc776"};
        case Mark::line:
            return {"line", "#1f5fbf"};
        case Mark::points:
            break;
    }
    return {"points", "#d9480f"};
}

bool is_band(Mark mark) {
    return mark == Mark::outer_band || mark == Mark::inner_band;
}

// Gives 84.0 as "84.00". The decimal sign is the C locale's and has to be a point, since
// points_text separates x from y with a comma.
std::string coordinate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Works in one pass, so the '&' of an entity it has just written is not escaped again. Other bytes
// pass unchanged, which keeps UTF-8 sequences whole.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A straight map from values to px.
struct Map {
    double from_low;
    double from_high;
    double to_low;
    double to_high;

    // The target ends may run downwards, as they do for y, where the low value maps to the larger
    // px. The source ends must differ, as their distance is the divisor.
    double operator()(double value) const {
        return to_low + (value - from_low) / (from_high - from_low) * (to_high - to_low);
    }
};

// An element written attribute by attribute, then ended empty, with its text, or opened
// for the elements inside it: Element(out, "line").at("x1", 84.0).at("stroke", GRID).end().
class Element {
  public:
    // The start of the tag goes out at once and no destructor completes it, so each element needs
    // exactly one end or open after its attributes. The string and the characters of the name must
    // outlive the element.
    Element(std::string& out, std::string_view name) : out_(out), name_(name) {
        out_.append("<").append(name);
    }
    // The value is written as it stands, unlike the text given to end, so it must not hold a
    // quote, '&' or '<'. This is why a panel's id is limited to plain characters.
    Element& at(std::string_view name, std::string_view value) {
        out_.append(" ").append(name).append("=\"").append(value).append("\"");
        return *this;
    }
    // Numbers come here and get two decimals, while literals take the overload above: 12.0 becomes
    // "12.00" and "12" stays "12".
    Element& at(std::string_view name, double px) { return at(name, coordinate(px)); }
    void end() { out_.append("/>\n"); }
    void end(std::string_view text) {
        out_.append(">").append(escaped(text)).append("</").append(name_).append(">\n");
    }
    // The elements inside follow; close_group ends them.
    void open() { out_.append(">\n"); }

  private:
    std::string& out_;
    std::string_view name_;
};

// Fits only elements opened as "g"; the root element's end is written out in svg_text.
void close_group(std::string& out) {
    out.append("</g>\n");
}

// Returned before its tag is complete, so that a caller can add attributes and then give the text
// to end. The y is the baseline of the letters, not their top.
Element text_at(std::string& out, double x, double y, std::string_view anchor) {
    Element text(out, "text");
    text.at("x", x).at("y", y).at("text-anchor", anchor);
    return text;
}

void put_line(std::string& out, double x1, double y1, double x2, double y2,
              std::string_view colour) {
    Element(out, "line")
        .at("x1", x1)
        .at("y1", y1)
        .at("x2", x2)
        .at("y2", y2)
        .at("stroke", colour)
        .end();
}

// The points of a polyline or polygon, a few to a line of the document.
std::string points_text(const std::vector<std::pair<double, double>>& points) {
    std::string text;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            // A line break separates points as well as a space does; the ninth point starts the
            // second line.
            text.append(i % 8 == 0 ? "\n" : " ");
        }
        text.append(coordinate(points[i].first)).append(",").append(coordinate(points[i].second));
    }
    return text;
}

// The label is a view into the chart, which has to outlive the entries.
struct LegendEntry {
    Mark mark;
    std::string_view label;
};

std::vector<LegendEntry> legend_entries(const Chart& chart) {
    std::vector<LegendEntry> entries;
    for (const ChartPanel& panel : chart.panels) {
        for (const ChartSeries& series : panel.series) {
            // A series without a label stays out of the legend. Panels that repeat a series share
            // one entry, in the order of first appearance, but the same label under another mark
            // gets its own.
            if (series.label.empty() || std::ranges::any_of(entries, [&](const LegendEntry& e) {
                    return e.mark == series.mark && e.label == series.label;
                })) {
                continue;
            }
            entries.push_back({series.mark, series.label});
        }
    }
    return entries;
}

// The legend in rows from the left margin; returns the baseline of its last row.
double put_legend(std::string& out, const std::vector<LegendEntry>& entries, double baseline) {
    Element(out, "g").at("id", "legend").open();
    double x = LEFT;
    for (const LegendEntry& entry : entries) {
        // Ten letters take 22 + 6 + 68 = 96 px, and the next entry starts 18 px behind that. The
        // size counts bytes, so letters outside ASCII are given more room.
        const double width =
            SWATCH_WIDTH + 6.0 + CHARACTER_WIDTH * static_cast<double>(entry.label.size());
        // An entry too wide for a whole row stays at the left margin if it is first there; without
        // the first condition it would leave an empty row above itself.
        if (x > LEFT && x + width > WIDTH - RIGHT) {
            x = LEFT;
            baseline += LEGEND_PITCH;
        }
        const MarkStyle style = style_of(entry.mark);
        // Lifts the swatch from the baseline to about the middle of the letters.
        const double middle = baseline - 4.0;
        if (is_band(entry.mark)) {
            Element(out, "rect")
                .at("x", x)
                .at("y", middle - 6.0)
                .at("width", SWATCH_WIDTH)
                .at("height", 12.0)
                .at("fill", style.colour)
                .end();
        } else if (entry.mark == Mark::line) {
            Element(out, "line")
                .at("x1", x)
                .at("y1", middle)
                .at("x2", x + SWATCH_WIDTH)
                .at("y2", middle)
                .at("stroke", style.colour)
                .at("stroke-width", "2")
                .end();
        } else {
            Element(out, "circle")
                .at("cx", x + SWATCH_WIDTH / 2.0)
                .at("cy", middle)
                .at("r", 3.5)
                .at("fill", style.colour)
                .end();
        }
        text_at(out, x + SWATCH_WIDTH + 6.0, baseline, "start").end(entry.label);
        x += width + 18.0;
    }
    close_group(out);
    return baseline;
}

struct ValueRange {
    double low = 0.0;
    double high = 0.0;
};

ValueRange value_range(const ChartPanel& panel) {
    // Tells the first value from the zeros the range starts with: 40 and 50 give 40 to 50, not 0
    // to 50. A panel without values keeps 0 to 0. For marks other than bands y_high is empty and
    // adds nothing.
    bool any = false;
    ValueRange range;
    const auto take = [&](double value) {
        range.low = any ? std::min(range.low, value) : value;
        range.high = any ? std::max(range.high, value) : value;
        any = true;
    };
    for (const ChartSeries& series : panel.series) {
        std::ranges::for_each(series.y, take);
        std::ranges::for_each(series.y_high, take);
    }
    return range;
}

void put_series(std::string& out, const ChartSeries& series, const Map& x_map, const Map& y_map,
                double half_width, double radius) {
    // Without this a series with no places would still write an empty element.
    if (series.x.empty()) {
        return;
    }
    const MarkStyle style = style_of(series.mark);
    // Each place's px and its value's; a single place spreads about it, so that it shows.
    const auto edge = [&](const std::vector<double>& values) {
        // The values are indexed by place, so they must be at least as many as series.x.
        std::vector<std::pair<double, double>> points;
        for (std::size_t i = 0; i < series.x.size(); ++i) {
            const double x = x_map(series.x[i]);
            if (series.x.size() == 1) {
                points.emplace_back(x - half_width, y_map(values[i]));
                points.emplace_back(x + half_width, y_map(values[i]));
            } else {
                points.emplace_back(x, y_map(values[i]));
            }
        }
        return points;
    };
    if (is_band(series.mark)) {
        // Along the high edge, back along the low one: a single place is a bar.
        std::vector<std::pair<double, double>> points = edge(series.y_high);
        const std::vector<std::pair<double, double>> low = edge(series.y);
        // The low edge runs backwards, or the outline would cross itself: two places give high 1,
        // high 2, low 2, low 1. For a single place the same order gives the four corners of the
        // bar.
        points.insert(points.end(), low.rbegin(), low.rend());
        Element(out, "polygon")
            .at("class", style.css_class)
            .at("fill", style.colour)
            .at("stroke", "none")
            .at("points", points_text(points))
            .end();
    } else if (series.mark == Mark::line) {
        // A single place is a short level stroke through it.
        Element(out, "polyline")
            .at("class", style.css_class)
            .at("fill", "none")
            .at("stroke", style.colour)
            .at("stroke-width", "2")
            .at("stroke-linejoin", "round")
            .at("points", points_text(edge(series.y)))
            .end();
    } else {
        // The circles inherit the fill from their group, which also carries the class.
        Element(out, "g").at("class", style.css_class).at("fill", style.colour).open();
        for (std::size_t i = 0; i < series.x.size(); ++i) {
            Element(out, "circle")
                .at("cx", x_map(series.x[i]))
                .at("cy", y_map(series.y[i]))
                .at("r", radius)
                .end();
        }
        close_group(out);
    }
}

void put_panel(std::string& out, const Chart& chart, const ChartPanel& panel, double top) {
    const NumberedAxis& axis = chart.axis;
    const double right = WIDTH - RIGHT;
    const double bottom = top + PLOT_HEIGHT;
    const double last_place = axis.extra_label.empty() ? axis.last : extra_place(axis);
    // Half a place of margin on both sides keeps the end marks off the frame and the range above
    // zero when first equals last: a lone place 1 maps 0.5 to 1.5 onto the plot and sits in its
    // middle, at 430 px.
    const Map x_map{axis.first - 0.5, last_place + 0.5, LEFT, right};
    const ValueRange range = value_range(panel);
    const AxisScale values = value_scale(range.low, range.high, VALUE_INTERVALS, panel.minimum_span,
                                         panel.unit_exponent);
    // Uses the ends of the value scale, not those of the data, so that grid lines and marks go
    // through the same map. Bottom comes before top because y grows downwards in SVG.
    const Map y_map{values.low, values.high, bottom, top};
    // A place's share of the width, for bars and dots that stay apart.
    const double spacing = (right - LEFT) / (last_place - axis.first + 1.0);
    // At 0.3 to each side a mark takes 60% of its share. With 23 places a share is about 30 px, so
    // half_width is 9 and the radius stops at 4; with 70 it is about 9.9 px and both are near 3.
    // The lower bounds keep marks visible on crowded axes. Only a series with a single place uses
    // half_width.
    const double half_width = std::clamp(spacing * 0.3, 2.0, 12.0);
    const double radius = std::clamp(spacing * 0.3, 1.5, 4.0);

    Element(out, "g").at("id", "panel-" + panel.id).open();
    for (const AxisTick& tick : values.ticks) {
        Element(out, "g").at("class", "y-tick").open();
        put_line(out, LEFT, y_map(tick.value), right, y_map(tick.value), GRID);
        // Lowering the baseline by 4 px centres the label on its grid line.
        text_at(out, LEFT - 6.0, y_map(tick.value) + 4.0, "end").end(tick.label);
        close_group(out);
    }
    AxisScale numbers =
        whole_scale(axis.first, axis.last, NUMBERED_TICKS_MAX, !axis.extra_label.empty());
    if (!axis.extra_label.empty()) {
        // The extra place gets its name instead of a number. With last = 23 it lies at 24, and
        // x_map already reaches to 24.5 because last_place counts it.
        numbers.ticks.push_back({extra_place(axis), axis.extra_label});
    }
    for (const AxisTick& tick : numbers.ticks) {
        Element(out, "g").at("class", "x-tick").open();
        put_line(out, x_map(tick.value), top, x_map(tick.value), bottom, GRID);
        text_at(out, x_map(tick.value), bottom + 16.0, "middle").end(tick.label);
        close_group(out);
    }
    // Comes after the grid, so that it covers the ends of the grid lines.
    Element(out, "rect")
        .at("class", "frame")
        .at("x", LEFT)
        .at("y", top)
        .at("width", right - LEFT)
        .at("height", PLOT_HEIGHT)
        .at("fill", "none")
        .at("stroke", INK)
        .end();
    const double middle = top + PLOT_HEIGHT / 2.0;
    // Turns about its own anchor point, so the title stays where x and y put it. The 18.00 in the
    // rotation has to match the x given here.
    text_at(out, 18.0, middle, "middle")
        .at("class", "axis-title")
        .at("transform", "rotate(-90 18.00 " + coordinate(middle) + ")")
        .end(panel.quantity + " (" + panel.unit + ")");
    text_at(out, (LEFT + right) / 2.0, bottom + 34.0, "middle")
        .at("class", "axis-title")
        .end(axis.title);
    // One pass per mark, so that a band listed after a line does not cover it. Series with the
    // same mark keep the panel's order.
    for (const Mark mark : {Mark::outer_band, Mark::inner_band, Mark::line, Mark::points}) {
        for (const ChartSeries& series : panel.series) {
            if (series.mark == mark) {
                put_series(out, series, x_map, y_map, half_width, radius);
            }
        }
    }
    close_group(out);
}

}  // namespace

std::string svg_text(const Chart& chart) {
    std::string body;
    // Each line moves the baseline before it is written, so the first heading line sits at 12 + 22
    // = 34 px.
    double baseline = TOP;
    for (std::size_t i = 0; i < chart.title_lines.size(); ++i) {
        baseline += TITLE_PITCH;
        text_at(body, WIDTH / 2.0, baseline, "middle")
            .at("font-size", "16")
            .at("font-weight", "bold")
            .end(chart.title_lines[i]);
    }
    for (const std::string& line : chart.subtitle_lines) {
        baseline += SUBTITLE_PITCH;
        text_at(body, WIDTH / 2.0, baseline, "middle").end(line);
    }
    const std::vector<LegendEntry> entries = legend_entries(chart);
    if (!entries.empty()) {
        // Takes back the baseline of the last row, since the legend may wrap. Without entries no
        // space is used for it.
        baseline = put_legend(body, entries, baseline + LEGEND_PITCH);
    }
    double top = baseline + ABOVE_PANELS;
    for (const ChartPanel& panel : chart.panels) {
        put_panel(body, chart, panel, top);
        // One panel and the gap behind it take 180 + 44 + 16 = 240 px.
        top += PLOT_HEIGHT + BELOW_PLOT + PANEL_GAP;
    }
    // Takes back the gap behind the last panel. One heading line, no legend and one panel give 46
    // + 240 - 16 + 8 = 278 px.
    const double height = top - PANEL_GAP + BOTTOM;

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The viewBox repeats width and height, so one unit in the body is one px of the picture.
    // Texts inherit the 12 px size, and the heading sets its own.
    Element(out, "svg")
        .at("xmlns", "http://www.w3.org/2000/svg")
        .at("version", "1.1")
        .at("width", WIDTH)
        .at("height", height)
        .at("viewBox", "0 0 " + coordinate(WIDTH) + " " + coordinate(height))
        .at("font-family", "sans-serif")
        .at("font-size", "12")
        .open();
    Element(out, "title").end(chart.title);
    // Must come before the body, or it would paint over the whole chart.
    Element(out, "rect").at("width", "100%").at("height", "100%").at("fill", BACKGROUND).end();
    out.append(body);
    out.append("</svg>\n");
    return out;
}

}  // namespace attenuator::formats
