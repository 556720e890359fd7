#include "command_design/parts_list.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "command_design/section_values.h"
#include "formats/number_text.h"
#include "report/text_grid.h"
#include "report/wrapped_text.h"
#include "standard/resistor_marking.h"

namespace attenuator::command_design {
namespace {

// The column gap of TextGrid.
constexpr std::size_t GAP = 2;

constexpr std::string_view TERMINATION = "termination";

// One kind of resistor a value goes to and its places, as ranges "2-5" or "7"; the
// termination has none.
struct UseGroup {
    std::string_view name;
    std::vector<std::string> ranges;
};

std::vector<UseGroup> use_groups(const PartsList& parts, const std::vector<model::Role>& roles,
                                 bool labels) {
    const topology::Topology& topology = topology::topology_of(parts.build);
    std::vector<UseGroup> groups;
    // The roles come by arm, each by place: a run of places is one range.
    for (std::size_t i = 0; i < roles.size();) {
        const model::Role role = roles[i];
        if (parts.termination && role == *parts.termination) {
            groups.push_back({TERMINATION, {}});
            ++i;
            continue;
        }
        const topology::RoleName& kind =
            role.arm == model::Arm::series ? topology.series_role : topology.shunt_role;
        if (groups.empty() || groups.back().name != (labels ? kind.label : kind.column)) {
            groups.push_back({labels ? kind.label : kind.column, {}});
        }
        std::size_t last = i;
        while (last + 1 < roles.size() && roles[last + 1].arm == role.arm &&
               roles[last + 1].place == roles[last].place + 1 &&
               !(parts.termination && roles[last + 1] == *parts.termination)) {
            ++last;
        }
        std::string range = std::to_string(role.place);
        if (last > i) {
            range.append("-").append(std::to_string(roles[last].place));
        }
        groups.back().ranges.push_back(std::move(range));
        i = last + 1;
    }
    return groups;
}

// The report's "Used at" of a value in lines of at most width characters (a single piece
// wider than that stands on a line of its own), broken after a separator: ", " between the
// places of one kind of resistor, "; " between kinds.
std::vector<std::string> used_at_lines(const std::vector<UseGroup>& groups, std::size_t width) {
    // Each piece with the separator in front of it: a kind's name with its first range,
    // then its further ranges.
    std::vector<ListPiece> pieces;
    for (const UseGroup& group : groups) {
        std::string named(group.name);
        if (!group.ranges.empty()) {
            named.append(" ").append(group.ranges.front());
        }
        pieces.push_back({pieces.empty() ? "" : "; ", std::move(named)});
        for (std::size_t r = 1; r < group.ranges.size(); ++r) {
            pieces.push_back({", ", group.ranges[r]});
        }
    }
    return list_lines(std::move(pieces), width);
}

}  // namespace

PartsList make_parts_list(const DesignRequest& request, const model::Build& build,
                          std::optional<model::Role> termination) {
    PartsList parts;
    parts.lines = standard::bill_of_materials(build, request.channels, request.level_v);
    parts.channels = request.channels;
    parts.level_v = request.level_v;
    parts.tolerance_pct = request.tolerance_pct;
    parts.build = request.build;
    parts.termination = termination;
    for (const standard::OrderLine& line : parts.lines) {
        parts.positions.push_back(positions_text(parts, line.roles));
    }
    return parts;
}

std::string positions_text(const PartsList& parts, const std::vector<model::Role>& roles) {
    std::string text;
    for (const UseGroup& group : use_groups(parts, roles, false)) {
        if (!text.empty()) {
            text.append(";");
        }
        text.append(group.name);
        for (std::size_t r = 0; r < group.ranges.size(); ++r) {
            text.append(r == 0 ? ":" : ",").append(group.ranges[r]);
        }
    }
    return text;
}

void put_parts_list(TextSink& sink, const PartsList& parts) {
    std::string heading = counted_text(parts.channels, "channel");
    if (parts.tolerance_pct) {
        heading.append(", ")
            .append(formats::shortest_text(*parts.tolerance_pct))
            .append(" % tolerance");
    }
    put_formatted(sink, "Parts list, %s:", {std::string_view(heading)});
    std::vector<std::array<std::string, 3>> rows{{"Value", "Quantity", "Power"}};
    std::int64_t total = 0;
    for (const standard::OrderLine& line : parts.lines) {
        rows.push_back({standard::order_code(line.value), whole_text(line.quantity),
                        standard::power_marking(line.power_max_w)});
        total += line.quantity;
    }
    // Where each value goes takes what the other columns leave of the line.
    std::size_t used = 0;
    for (std::size_t column = 0; column < 3; ++column) {
        std::size_t widest = 0;
        for (const auto& row : rows) {
            widest = std::max(widest, row[column].size());
        }
        used += widest + GAP;
    }
    using Align = TextGrid::Align;
    TextGrid list({Align::right, Align::right, Align::right, Align::left});
    list.add_row({rows[0][0], rows[0][1], rows[0][2], "Used at"});
    for (std::size_t i = 0; i < parts.lines.size(); ++i) {
        const std::vector<std::string> uses =
            used_at_lines(use_groups(parts, parts.lines[i].roles, true), REPORT_WIDTH - used);
        const auto& row = rows[i + 1];
        list.add_row({row[0], row[1], row[2], uses.front()});
        for (std::size_t more = 1; more < uses.size(); ++more) {
            list.add_row({"", "", "", uses[more]});
        }
    }
    list.add_row({"Total", whole_text(total)});
    list.put(sink);
    sink.put("\n");
    sink.put(wrapped_text(formatted_text(
        "Power: the most that one resistor of the value takes, whatever the setting,\nwith %s "
        "V rms across the input",
        {std::string_view(formats::shortest_text(parts.level_v))})));
}

formats::Table parts_table(const PartsList& parts, std::optional<std::string_view> part_kind) {
    formats::Table table;
    table.columns = {"value_ohm", "quantity"};
    if (part_kind) {
        table.columns.push_back("part");
    }
    table.columns.insert(table.columns.end(), {"positions", "power_max_w"});
    for (std::size_t i = 0; i < parts.lines.size(); ++i) {
        const standard::OrderLine& line = parts.lines[i];
        std::vector<formats::Cell> row{line.value, std::int64_t{line.quantity}};
        if (part_kind) {
            row.push_back(*part_kind);
        }
        row.push_back(std::string_view(parts.positions[i]));
        row.push_back(line.power_max_w);
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace attenuator::command_design
