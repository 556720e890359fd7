/*
 * Builds the shopping list of a design and writes it as report text or as a table. make_parts_list
 * fills a PartsList whose vectors run in parallel: entry i of the positions, the stock takes and
 * the stock places belongs to order line i. The counting functions and the writers read that
 * structure and index these vectors together, so the order must not change after it is filled.
 * Roles pass through use_groups, which both the compact positions text and the wrapped "Used at"
 * column are made from.
 */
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
    // A view, not a copy: the text it points to must outlive the group.
    std::string_view name;
    std::vector<std::string> ranges;
};

// Walks the roles once, joining neighbours into ranges and ranges into groups; labels picks the
// report's names over the column names. One arm at places 2, 3, 4, 5 and 7 gives "2-5" and then
// "7". It does not sort: places 3, 2 would come out as two ranges.
std::vector<UseGroup> use_groups(const PartsList& parts, const std::vector<model::Role>& roles,
                                 bool labels) {
    std::vector<UseGroup> groups;
    // The roles come by arm, each by place: a run of places is one range.
    for (std::size_t i = 0; i < roles.size();) {
        const model::Role role = roles[i];
        // Tested before the range logic, which would otherwise give the termination a place
        // number.
        if (parts.termination && role == *parts.termination) {
            groups.push_back({TERMINATION, {}});
            ++i;
            continue;
        }
        const topology::RoleName kind = role_name(role, parts.build, parts.termination);
        // Compares with the last group alone, so roles of one kind share a group when they stand
        // next to each other.
        if (groups.empty() || groups.back().name != (labels ? kind.label : kind.column)) {
            groups.push_back({labels ? kind.label : kind.column, {}});
        }
        std::size_t last = i;
        // Stops at a gap, a change of arm, a repeated place or the termination. For places 2, 3, 5
        // it halts at 3, giving "2-3", and the next pass starts at 5.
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
        // Resumes behind the whole run, so a place already covered by the range is not listed
        // again.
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
        // The name and its first range form one piece, so that a kind is not parted from its first
        // place. Kind A at 2-5 and 7, then kind B at 7, gives "A 2-5", ", 7" and "; B 7".
        pieces.push_back({pieces.empty() ? "" : "; ", std::move(named)});
        for (std::size_t r = 1; r < group.ranges.size(); ++r) {
            pieces.push_back({", ", group.ranges[r]});
        }
    }
    return list_lines(std::move(pieces), width);
}

}  // namespace

topology::RoleName role_name(const model::Role& role, topology::BuildKind build,
                             const std::optional<model::Role>& termination) {
    // The termination carries an arm like other roles, so it must be recognised before the arm
    // decides the name.
    if (termination && role == *termination) {
        return {TERMINATION, TERMINATION};
    }
    const topology::Topology& topology = topology::topology_of(build);
    return role.arm == model::Arm::series ? topology.series_role : topology.shunt_role;
}

std::string stock_place(const standard::StockRow& row) {
    return row.label.empty() ? "line " + std::to_string(row.line) : row.label;
}

// The match fields keep their defaults here: whoever wants the spares counted sets with_match and
// match_spares on the result.
PartsList make_parts_list(const DesignRequest& request, const model::Build& build,
                          std::optional<model::Role> termination,
                          const matching::Assignment* assignment) {
    PartsList parts;
    parts.lines = standard::bill_of_materials(build, request.channels, request.level_v);
    parts.channels = request.channels;
    parts.level_v = request.level_v;
    parts.tolerance_pct = request.tolerance_pct;
    // positions_text reads build and termination from parts, so both must be set before the loop
    // below.
    parts.build = request.build;
    parts.termination = termination;
    for (const standard::OrderLine& line : parts.lines) {
        parts.positions.push_back(positions_text(parts, line.roles));
    }
    // Without both a stock and an assignment, with_stock stays false and the stock vectors stay
    // empty; code that indexes them has to test the flag first.
    if (request.stock && assignment != nullptr) {
        parts.with_stock = true;
        // The result must hold one entry per order line, in the same order, because the writers
        // read stock[i] beside lines[i].
        parts.stock = matching::stock_takes(build, *assignment, parts.lines);
        for (const standard::StockTake& take : parts.stock) {
            std::vector<std::string> from;
            for (const standard::StockPieces& pieces : take.taken) {
                // The row number indexes the request's own stock, so the assignment must have been
                // made from that same stock.
                const standard::StockRow& row = request.stock->rows[pieces.row];
                std::string place = stock_place(row);
                if (!row.measured_ohm) {
                    place.append(" x").append(std::to_string(pieces.count));
                }
                from.push_back(std::move(place));
            }
            parts.stock_from.push_back(std::move(from));
        }
    }
    return parts;
}

std::int64_t pieces_in_stock(const PartsList& parts) {
    std::int64_t count = 0;
    for (const standard::StockTake& take : parts.stock) {
        count += take.in_stock;
    }
    return count;
}

std::int64_t pieces_to_buy(const PartsList& parts) {
    std::int64_t count = 0;
    for (const standard::StockTake& take : parts.stock) {
        count += take.to_buy;
    }
    return count;
}

std::int64_t pieces_needed(const PartsList& parts) {
    std::int64_t count = 0;
    for (const standard::OrderLine& line : parts.lines) {
        count += line.quantity;
    }
    return count;
}

// The spares are added to each line in full, not shared among them: 8 pieces with 3 spares make
// 11. The index is not checked, so it must be below the number of lines.
std::optional<std::int64_t> buy_to_match(const PartsList& parts, std::size_t line) {
    if (!parts.match_spares) {
        return std::nullopt;
    }
    return parts.lines[line].quantity + *parts.match_spares;
}

std::optional<std::int64_t> pieces_to_match(const PartsList& parts) {
    if (!parts.match_spares) {
        return std::nullopt;
    }
    std::int64_t count = 0;
    for (std::size_t line = 0; line < parts.lines.size(); ++line) {
        // buy_to_match is empty just when match_spares is, which was ruled out above. Lines of 8
        // and 4 pieces with 3 spares add up to 11 + 7 = 18.
        count += *buy_to_match(parts, line);
    }
    return count;
}

std::string positions_text(const PartsList& parts, const std::vector<model::Role>& roles) {
    std::string text;
    for (const UseGroup& group : use_groups(parts, roles, false)) {
        if (!text.empty()) {
            text.append(";");
        }
        text.append(group.name);
        for (std::size_t r = 0; r < group.ranges.size(); ++r) {
            // A colon leads the first range and commas the later ones; the termination has no
            // ranges and stays a bare name.
            text.append(r == 0 ? ":" : ",").append(group.ranges[r]);
        }
    }
    return text;
}

// Works in two passes: the narrow columns are filled and measured first, and the width they leave
// then decides how "Used at" is wrapped. Optional columns are added under the same conditions in
// the headings, the rows and the totals; a change to one must be made in all three.
void put_parts_list(TextSink& sink, const PartsList& parts) {
    std::string heading = counted_text(parts.channels, "channel");
    if (parts.tolerance_pct) {
        heading.append(", ")
            .append(formats::shortest_text(*parts.tolerance_pct))
            .append(" % tolerance");
    }
    put_formatted(sink, "Parts list, %s:", {std::string_view(heading)});
    std::vector<std::string> headings{"Value", "Quantity"};
    if (parts.with_stock) {
        headings.insert(headings.end(), {"Stock", "Buy"});
    }
    // Where no count of spares is enough, the buy estimate's section says so alone.
    const bool match_column = parts.match_spares.has_value();
    if (match_column) {
        headings.push_back("To match");
    }
    headings.push_back("Power");
    // Row 0 holds the headings, so order line i is found in rows[i + 1].
    std::vector<std::vector<std::string>> rows{headings};
    for (std::size_t i = 0; i < parts.lines.size(); ++i) {
        const standard::OrderLine& line = parts.lines[i];
        std::vector<std::string> row{standard::order_code(line.value), whole_text(line.quantity)};
        if (parts.with_stock) {
            row.insert(row.end(),
                       {whole_text(parts.stock[i].in_stock), whole_text(parts.stock[i].to_buy)});
        }
        if (match_column) {
            row.push_back(whole_text(*buy_to_match(parts, i)));
        }
        row.push_back(standard::power_marking(line.power_max_w));
        rows.push_back(std::move(row));
    }
    // Where each value goes takes what the other columns leave of the line.
    std::size_t used = 0;
    // Adds up the widest cell of each column and a gap behind it. Columns 5, 8 and 5 wide use 18 +
    // 3 x 2 = 24 characters.
    for (std::size_t column = 0; column < headings.size(); ++column) {
        std::size_t widest = 0;
        for (const auto& row : rows) {
            widest = std::max(widest, row[column].size());
        }
        used += widest + GAP;
    }
    using Align = TextGrid::Align;
    std::vector<Align> aligns(headings.size(), Align::right);
    aligns.push_back(Align::left);
    TextGrid list(aligns);
    // Added after the measuring, and to the copy in rows: headings keeps the count of the narrow
    // columns.
    rows[0].push_back("Used at");
    list.add_row(rows[0]);
    for (std::size_t i = 0; i < parts.lines.size(); ++i) {
        // The subtraction is unsigned: if used exceeded REPORT_WIDTH, the result would wrap to a
        // huge width.
        const std::vector<std::string> uses =
            used_at_lines(use_groups(parts, parts.lines[i].roles, true), REPORT_WIDTH - used);
        std::vector<std::string> row = rows[i + 1];
        row.push_back(uses.front());
        list.add_row(std::move(row));
        for (std::size_t more = 1; more < uses.size(); ++more) {
            // Blank cells for the narrow columns put the continued text under "Used at".
            std::vector<std::string> continued(headings.size());
            continued.push_back(uses[more]);
            list.add_row(std::move(continued));
        }
    }
    // Ends before Power and "Used at", since a largest power and a list of places have no total.
    std::vector<std::string> totals{"Total", whole_text(pieces_needed(parts))};
    if (parts.with_stock) {
        totals.insert(totals.end(),
                      {whole_text(pieces_in_stock(parts)), whole_text(pieces_to_buy(parts))});
    }
    if (match_column) {
        totals.push_back(whole_text(*pieces_to_match(parts)));
    }
    list.add_row(std::move(totals));
    list.put(sink);
    sink.put("\n");
    sink.put(wrapped_text(formatted_text(
        "Power: the most that one resistor of the value takes, whatever the setting,\nwith %s "
        "V rms across the input",
        {std::string_view(formats::shortest_text(parts.level_v))})));
}

void put_stock_places(TextSink& sink, const PartsList& parts) {
    if (!parts.with_stock) {
        return;
    }
    sink.put("\nFrom the stock, each piece by its label (or its line in the stock list):");
    using Align = TextGrid::Align;
    TextGrid from({Align::right, Align::left});
    from.add_row({"Value", "Pieces"});
    std::size_t widest = 0;
    for (const standard::OrderLine& line : parts.lines) {
        widest = std::max(widest, standard::order_code(line.value).size());
    }
    // The first column is at least as wide as its heading "Value", five characters, even if the
    // order codes are shorter.
    const std::size_t width = REPORT_WIDTH - std::max(widest, std::size_t{5}) - GAP;
    bool any = false;
    for (std::size_t i = 0; i < parts.lines.size(); ++i) {
        // A line that takes nothing has no places either, and lines.front() below needs at least
        // one.
        if (parts.stock[i].taken.empty()) {
            continue;
        }
        std::vector<ListPiece> pieces;
        for (const std::string& place : parts.stock_from[i]) {
            pieces.push_back({pieces.empty() ? "" : ", ", place});
        }
        const std::vector<std::string> lines = list_lines(std::move(pieces), width);
        from.add_row({standard::order_code(parts.lines[i].value), lines.front()});
        for (std::size_t more = 1; more < lines.size(); ++more) {
            from.add_row({"", lines[more]});
        }
        any = true;
    }
    // Decides between the grid and a plain sentence, so that headings are not printed over an
    // empty list.
    if (any) {
        from.put(sink);
    } else {
        sink.put("\nnone of the values");
    }
    sink.put("\n");
}

// Column names and cells are appended in two separate places, so their order and conditions must
// agree or values land under the wrong name. A given part_kind is repeated in each row.
formats::Table parts_table(const PartsList& parts, std::optional<std::string_view> part_kind) {
    formats::Table table;
    table.columns = {"value_ohm", "quantity"};
    if (part_kind) {
        table.columns.push_back("part");
    }
    table.columns.insert(table.columns.end(), {"positions", "power_max_w"});
    if (parts.with_stock) {
        table.columns.insert(table.columns.end(), {"in_stock", "to_buy"});
    }
    // Tests with_match, not match_spares as the report does: the column remains, with empty cells,
    // when no count of spares is enough.
    if (parts.with_match) {
        table.columns.push_back("buy_to_match");
    }
    for (std::size_t i = 0; i < parts.lines.size(); ++i) {
        const standard::OrderLine& line = parts.lines[i];
        std::vector<formats::Cell> row{line.value, std::int64_t{line.quantity}};
        if (part_kind) {
            row.push_back(*part_kind);
        }
        row.push_back(std::string_view(parts.positions[i]));
        row.push_back(line.power_max_w);
        if (parts.with_stock) {
            row.push_back(parts.stock[i].in_stock);
            row.push_back(parts.stock[i].to_buy);
        }
        if (parts.with_match) {
            row.push_back(optional_cell(buy_to_match(parts, i)));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace attenuator::command_design
