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
constexpr double RIGHT = 24.0;
constexpr double TOP = 12.0;
constexpr double TITLE_PITCH = 22.0;     // lines of the 16 px heading
constexpr double SUBTITLE_PITCH = 17.0;  // and of the 12 px text
constexpr double LEGEND_PITCH = 20.0;
constexpr double ABOVE_PANELS = 12.0;
constexpr double PLOT_HEIGHT = 180.0;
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

struct MarkStyle {
    std::string_view css_class;
    std::string_view colour;
};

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

std::string coordinate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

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

    double operator()(double value) const {
        return to_low + (value - from_low) / (from_high - from_low) * (to_high - to_low);
    }
};

void put_text(std::string& out, double x, double y, std::string_view anchor, std::string_view text,
              std::string_view attributes = "") {
    out.append("<text x=\"")
        .append(coordinate(x))
        .append("\" y=\"")
        .append(coordinate(y))
        .append("\" text-anchor=\"")
        .append(anchor)
        .append("\"");
    if (!attributes.empty()) {
        out.append(" ").append(attributes);
    }
    out.append(">").append(escaped(text)).append("</text>\n");
}

void put_line(std::string& out, double x1, double y1, double x2, double y2,
              std::string_view colour) {
    out.append("<line x1=\"")
        .append(coordinate(x1))
        .append("\" y1=\"")
        .append(coordinate(y1))
        .append("\" x2=\"")
        .append(coordinate(x2))
        .append("\" y2=\"")
        .append(coordinate(y2))
        .append("\" stroke=\"")
        .append(colour)
        .append("\"/>\n");
}

// A list of points for a polyline or polygon, a few to a line of the document.
void put_points(std::string& out, const std::vector<std::pair<double, double>>& points) {
    out.append(" points=\"");
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            out.append(i % 8 == 0 ? "\n" : " ");
        }
        out.append(coordinate(points[i].first)).append(",").append(coordinate(points[i].second));
    }
    out.append("\"");
}

struct LegendEntry {
    Mark mark;
    std::string_view label;
};

std::vector<LegendEntry> legend_entries(const Chart& chart) {
    std::vector<LegendEntry> entries;
    for (const ChartPanel& panel : chart.panels) {
        for (const ChartSeries& series : panel.series) {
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
    out.append("<g id=\"legend\">\n");
    double x = LEFT;
    for (const LegendEntry& entry : entries) {
        const double width =
            SWATCH_WIDTH + 6.0 + CHARACTER_WIDTH * static_cast<double>(entry.label.size());
        if (x > LEFT && x + width > WIDTH - RIGHT) {
            x = LEFT;
            baseline += LEGEND_PITCH;
        }
        const MarkStyle style = style_of(entry.mark);
        const double middle = baseline - 4.0;
        if (is_band(entry.mark)) {
            out.append("<rect x=\"")
                .append(coordinate(x))
                .append("\" y=\"")
                .append(coordinate(middle - 6.0))
                .append("\" width=\"")
                .append(coordinate(SWATCH_WIDTH))
                .append("\" height=\"12.00\" fill=\"")
                .append(style.colour)
                .append("\"/>\n");
        } else if (entry.mark == Mark::line) {
            out.append("<line x1=\"")
                .append(coordinate(x))
                .append("\" y1=\"")
                .append(coordinate(middle))
                .append("\" x2=\"")
                .append(coordinate(x + SWATCH_WIDTH))
                .append("\" y2=\"")
                .append(coordinate(middle))
                .append("\" stroke=\"")
                .append(style.colour)
                .append("\" stroke-width=\"2\"/>\n");
        } else {
            out.append("<circle cx=\"")
                .append(coordinate(x + SWATCH_WIDTH / 2.0))
                .append("\" cy=\"")
                .append(coordinate(middle))
                .append("\" r=\"3.50\" fill=\"")
                .append(style.colour)
                .append("\"/>\n");
        }
        put_text(out, x + SWATCH_WIDTH + 6.0, baseline, "start", entry.label);
        x += width + 18.0;
    }
    out.append("</g>\n");
    return baseline;
}

struct ValueRange {
    double low = 0.0;
    double high = 0.0;
};

ValueRange value_range(const ChartPanel& panel) {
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
    if (series.x.empty()) {
        return;
    }
    const MarkStyle style = style_of(series.mark);
    std::vector<std::pair<double, double>> points;
    if (is_band(series.mark)) {
        // Along the high edge, back along the low one; a single place is a bar.
        const bool single = series.x.size() == 1;
        for (std::size_t i = 0; i < series.x.size(); ++i) {
            if (single) {
                points.emplace_back(x_map(series.x[i]) - half_width, y_map(series.y_high[i]));
                points.emplace_back(x_map(series.x[i]) + half_width, y_map(series.y_high[i]));
            } else {
                points.emplace_back(x_map(series.x[i]), y_map(series.y_high[i]));
            }
        }
        for (std::size_t i = series.x.size(); i-- > 0;) {
            if (single) {
                points.emplace_back(x_map(series.x[i]) + half_width, y_map(series.y[i]));
                points.emplace_back(x_map(series.x[i]) - half_width, y_map(series.y[i]));
            } else {
                points.emplace_back(x_map(series.x[i]), y_map(series.y[i]));
            }
        }
        out.append("<polygon class=\"").append(style.css_class).append("\" fill=\"");
        out.append(style.colour).append("\" stroke=\"none\"");
        put_points(out, points);
        out.append("/>\n");
        return;
    }
    if (series.mark == Mark::line) {
        for (std::size_t i = 0; i < series.x.size(); ++i) {
            points.emplace_back(x_map(series.x[i]), y_map(series.y[i]));
        }
        if (points.size() == 1) {
            // A single place: a short level stroke through it.
            const auto [x, y] = points.front();
            points = {{x - half_width, y}, {x + half_width, y}};
        }
        out.append("<polyline class=\"line\" fill=\"none\" stroke=\"");
        out.append(style.colour).append("\" stroke-width=\"2\" stroke-linejoin=\"round\"");
        put_points(out, points);
        out.append("/>\n");
        return;
    }
    out.append("<g class=\"points\" fill=\"").append(style.colour).append("\">\n");
    for (std::size_t i = 0; i < series.x.size(); ++i) {
        out.append("<circle cx=\"")
            .append(coordinate(x_map(series.x[i])))
            .append("\" cy=\"")
            .append(coordinate(y_map(series.y[i])))
            .append("\" r=\"")
            .append(coordinate(radius))
            .append("\"/>\n");
    }
    out.append("</g>\n");
}

void put_panel(std::string& out, const Chart& chart, const ChartPanel& panel, double top) {
    const NumberedAxis& axis = chart.axis;
    const double right = WIDTH - RIGHT;
    const double bottom = top + PLOT_HEIGHT;
    const double last_place = axis.extra_label.empty() ? axis.last : extra_place(axis);
    const Map x_map{axis.first - 0.5, last_place + 0.5, LEFT, right};
    const ValueRange range = value_range(panel);
    const AxisScale values = value_scale(range.low, range.high, VALUE_INTERVALS, panel.minimum_span,
                                         panel.unit_exponent);
    const Map y_map{values.low, values.high, bottom, top};
    // A place's share of the width, for bars and dots that stay apart.
    const double spacing = (right - LEFT) / (last_place - axis.first + 1.0);
    const double half_width = std::clamp(spacing * 0.3, 2.0, 12.0);
    const double radius = std::clamp(spacing * 0.3, 1.5, 4.0);

    out.append("<g id=\"panel-").append(panel.id).append("\">\n");
    for (const AxisTick& tick : values.ticks) {
        out.append("<g class=\"y-tick\">\n");
        put_line(out, LEFT, y_map(tick.value), right, y_map(tick.value), GRID);
        put_text(out, LEFT - 6.0, y_map(tick.value) + 4.0, "end", tick.label);
        out.append("</g>\n");
    }
    AxisScale numbers =
        whole_scale(axis.first, axis.last, NUMBERED_TICKS_MAX, !axis.extra_label.empty());
    if (!axis.extra_label.empty()) {
        numbers.ticks.push_back({extra_place(axis), axis.extra_label});
    }
    for (const AxisTick& tick : numbers.ticks) {
        out.append("<g class=\"x-tick\">\n");
        put_line(out, x_map(tick.value), top, x_map(tick.value), bottom, GRID);
        put_text(out, x_map(tick.value), bottom + 16.0, "middle", tick.label);
        out.append("</g>\n");
    }
    out.append("<rect class=\"frame\" x=\"")
        .append(coordinate(LEFT))
        .append("\" y=\"")
        .append(coordinate(top))
        .append("\" width=\"")
        .append(coordinate(right - LEFT))
        .append("\" height=\"")
        .append(coordinate(PLOT_HEIGHT))
        .append("\" fill=\"none\" stroke=\"")
        .append(INK)
        .append("\"/>\n");
    const double middle = top + PLOT_HEIGHT / 2.0;
    const std::string rotation = "transform=\"rotate(-90 18.00 " + coordinate(middle) + ")\"";
    put_text(out, 18.0, middle, "middle", panel.quantity + " (" + panel.unit + ")",
             "class=\"axis-title\" " + rotation);
    put_text(out, (LEFT + right) / 2.0, bottom + 34.0, "middle", axis.title,
             "class=\"axis-title\"");
    for (const Mark mark : {Mark::outer_band, Mark::inner_band, Mark::line, Mark::points}) {
        for (const ChartSeries& series : panel.series) {
            if (series.mark == mark) {
                put_series(out, series, x_map, y_map, half_width, radius);
            }
        }
    }
    out.append("</g>\n");
}

}  // namespace

std::string svg_text(const Chart& chart) {
    std::string body;
    double baseline = TOP;
    for (std::size_t i = 0; i < chart.title_lines.size(); ++i) {
        baseline += TITLE_PITCH;
        put_text(body, WIDTH / 2.0, baseline, "middle", chart.title_lines[i],
                 "font-size=\"16\" font-weight=\"bold\"");
    }
    for (const std::string& line : chart.subtitle_lines) {
        baseline += SUBTITLE_PITCH;
        put_text(body, WIDTH / 2.0, baseline, "middle", line);
    }
    const std::vector<LegendEntry> entries = legend_entries(chart);
    if (!entries.empty()) {
        baseline = put_legend(body, entries, baseline + LEGEND_PITCH);
    }
    double top = baseline + ABOVE_PANELS;
    for (const ChartPanel& panel : chart.panels) {
        put_panel(body, chart, panel, top);
        top += PLOT_HEIGHT + BELOW_PLOT + PANEL_GAP;
    }
    const std::string height = coordinate(top - PANEL_GAP + BOTTOM);

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out.append("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"")
        .append(coordinate(WIDTH))
        .append("\" height=\"")
        .append(height)
        .append("\" viewBox=\"0 0 ")
        .append(coordinate(WIDTH))
        .append(" ")
        .append(height)
        .append("\" font-family=\"sans-serif\" font-size=\"12\">\n");
    out.append("<title>").append(escaped(chart.title)).append("</title>\n");
    out.append("<rect width=\"100%\" height=\"100%\" fill=\"").append(BACKGROUND).append("\"/>\n");
    out.append(body);
    out.append("</svg>\n");
    return out;
}

}  // namespace attenuator::formats
