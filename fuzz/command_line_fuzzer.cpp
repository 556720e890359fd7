// read_command_line on any arguments: the input split into argv at its NUL bytes. It decides
// without exiting, the same way each time, every refusal a single line of printable ASCII,
// and every design it accepts can be built: the ladder gives finite resistors, every shunt
// positive, and the whole design the program writes for it (the report with its
// standard-value and tolerance sections, the CSV of the positions or of the parts, and the
// JSON) computes without a refusal and holds only finite numbers on lines of sane length;
// every tolerance figure lies within its worst case. The builder's options alone give the
// dialogue, whose sections, for values the dialogue takes, compute and mark exactly the
// positions its wiper load makes unbuildable. The text given to --stock is taken as the stock
// list itself (the fuzzer reads no files): one that is read gives its stock to the design.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/option_limits.h"
#include "cli/step_law_text.h"
#include "cli/stock_list.h"
#include "command_design/design_document.h"
#include "command_design/design_outcome.h"
#include "command_design/dialogue_sections.h"
#include "command_design/position_table.h"
#include "entry/parameter_ranges.h"
#include "fuzz_input.h"
#include "ladder/attenuator_design.h"
#include "platform/text_sink.h"
#include "standard/series.h"
#include "topology/relay_topology.h"

namespace {

using attenuator::cli::CommandLine;
using attenuator::cli::Request;

// More arguments than this add nothing that fewer do not reach.
constexpr std::size_t ARGUMENTS_MAX = 32;
// The command line's range of every resistance, in ohms, both ends included: the range of the
// standard series.
constexpr double RESISTANCE_LOWEST_OHM = attenuator::standard::LOWEST_VALUE;
constexpr double RESISTANCE_HIGHEST_OHM = attenuator::standard::HIGHEST_VALUE;
// Each input stays cheap (a few tens of milliseconds under the sanitizers): the fewest trials
// the command line takes, and few enough positions for the string build's search, whose work
// grows steeply with the steps and more so among pairs.
constexpr std::int64_t TRIALS_RUN = 100;
// The buy estimate's hundreds of searches likewise: a few stocks, each searched briefly.
constexpr attenuator::matching::BuyEffort MATCH_EFFORT_RUN{4, 20'000};
constexpr std::int16_t STRING_STEPS_MAX = 8;
constexpr std::int16_t STRING_PAIRS_STEPS_MAX = 4;
// The longest line of each form: the report fits a terminal of 80 columns; a CSV row and a
// JSON position of every column hold about 45 numbers of at most 24 characters, with their
// names; a JSON assignment row the pieces of the deepest relay code, up to 34 of about 240
// characters each (a label of 32 escaped ones among them).
constexpr std::size_t REPORT_LINE_MAX = 80;
constexpr std::size_t DATA_LINE_MAX = 4096;
constexpr std::size_t JSON_LINE_MAX = 16384;

[[noreturn]] void fail(const std::vector<std::string>& arguments, const char* what) {
    std::fprintf(stderr, "read_command_line:");
    for (const std::string& argument : arguments) {
        std::fprintf(stderr, " [");
        attenuator::fuzz::print_escaped(stderr, argument);
        std::fprintf(stderr, "]");
    }
    std::fprintf(stderr, ": %s\n", what);
    std::abort();
}

// A fresh argv each time, since getopt may reorder it.
CommandLine read(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return attenuator::cli::read_command_line(static_cast<int>(arguments.size()), argv.data());
}

bool finite_positive(double value) {
    return std::isfinite(value) && value > 0.0;
}

bool resistance_in_range(double ohms) {
    return ohms >= RESISTANCE_LOWEST_OHM && ohms <= RESISTANCE_HIGHEST_OHM;
}

using attenuator::platform::TextCollector;

void check_text(const std::vector<std::string>& arguments, const std::string& text,
                std::size_t line_max, const char* form) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos) {
        fail(arguments, (std::string("a number that is not finite in the ") + form).c_str());
    }
    if (!std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        fail(arguments, (std::string("a byte that is not ASCII in the ") + form).c_str());
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end - start > line_max) {
            fail(arguments, (std::string("a line too long in the ") + form).c_str());
        }
        start = end + 1;
    }
}

// Every position's (or code's) worst case holds its nominal figures and the 99 % figures of
// the random builds, and the channel mismatch is no more than two opposite corners give.
void check_tolerance(const std::vector<std::string>& arguments,
                     const attenuator::command_design::ToleranceAnalysis& analysis) {
    if (analysis.worst.size() != analysis.spread.positions.size()) {
        fail(arguments, "the tolerance analysis lacks positions");
    }
    // A relative margin for the last bits of the corners' and the trials' own arithmetic.
    constexpr double MARGIN = 1e-12;
    const auto inside = [](const attenuator::tolerance::Interval& outer,
                           const attenuator::tolerance::Interval& inner, double scale) {
        return std::isfinite(outer.low) && std::isfinite(outer.high) &&
               outer.low - MARGIN * scale <= inner.low && inner.low <= inner.high &&
               inner.high <= outer.high + MARGIN * scale;
    };
    for (std::size_t i = 0; i < analysis.worst.size(); ++i) {
        const attenuator::tolerance::WorstCase& worst = analysis.worst[i];
        const attenuator::tolerance::PositionSpread& spread = analysis.spread.positions[i];
        const double db_scale = 1.0 + worst.attenuation_db.high;
        const double nominal_db = worst.nominal_attenuation_db;
        if (!inside(worst.attenuation_db, {nominal_db, nominal_db}, db_scale) ||
            !inside(worst.attenuation_db, spread.attenuation_db, db_scale) ||
            !inside(worst.input_ohms, spread.input_ohms, worst.input_ohms.high) ||
            !(spread.mismatch_db >= 0.0 &&
              spread.mismatch_db <= worst.mismatch_db() + MARGIN * db_scale)) {
            fail(arguments, "a tolerance figure outside its worst case");
        }
    }
}

// The most positions a request is run with: the string build's search of standard values
// only a few, the others all.
std::int16_t steps_run(const attenuator::command_design::DesignRequest& request) {
    if ((request.series || request.stock_only) &&
        request.build == attenuator::topology::BuildKind::string) {
        return request.combine ? STRING_PAIRS_STEPS_MAX : STRING_STEPS_MAX;
    }
    return attenuator::MAX_STEPS;
}

// The stock of request's --stock text, read as the stock list's text; false where that is
// refused, or leaves --stock-only nothing to choose from, as the program refuses it. A stock
// that is read has rows of finite values in range and counts within bounds.
bool take_stock(const std::vector<std::string>& arguments,
                attenuator::command_design::DesignRequest& request) {
    if (!request.stock_file) {
        return true;
    }
    auto read = attenuator::cli::read_stock_list(*request.stock_file);
    auto* stock = std::get_if<attenuator::standard::Stock>(&read);
    if (stock == nullptr) {
        const auto& refusal = std::get<attenuator::cli::StockRefusal>(read);
        if (refusal.rule.empty() || refusal.rule.find('\n') != std::string::npos) {
            fail(arguments, "a stock list refused without a one-line rule");
        }
        return false;
    }
    std::size_t line = 1;
    for (const attenuator::standard::StockRow& row : stock->rows) {
        const bool measured_ok =
            !row.measured_ohm ||
            (finite_positive(*row.measured_ohm) && row.count == 1 &&
             std::fabs(*row.measured_ohm - row.value_ohm) <=
                 attenuator::cli::MEASURED_DEVIATION_MAX_PERCENT / 100.0 * row.value_ohm);
        if (!resistance_in_range(row.value_ohm) || row.count < 0 ||
            row.count > attenuator::cli::STOCK_COUNT_MAX || !measured_ok || row.line <= line ||
            row.label.size() > attenuator::cli::STOCK_LABEL_MAX) {
            fail(arguments, "a stock row out of its bounds");
        }
        line = row.line;
    }
    request.stock = std::move(*stock);
    return !request.stock_only || attenuator::standard::stock_values(*request.stock).has_value();
}

// The whole design as the program computes it for the request, in each form it can write.
// Every piece of the stock in one place at most, of its place's marking, and what the pieces
// do finite.
void check_assignment(const std::vector<std::string>& arguments,
                      const attenuator::command_design::DesignRequest& request,
                      const attenuator::command_design::StockAssignment& assigned,
                      const attenuator::model::Build& build) {
    const attenuator::standard::Stock& stock = *request.stock;
    std::vector<std::int64_t> used(stock.rows.size(), 0);
    const std::vector<attenuator::matching::PieceSlot> slots =
        attenuator::matching::piece_slots(build);
    for (const std::vector<attenuator::matching::Piece>& channel : assigned.assignment.pieces) {
        if (channel.size() != slots.size()) {
            fail(arguments, "an assignment of a channel without a piece for every place");
        }
        for (std::size_t s = 0; s < slots.size(); ++s) {
            const attenuator::matching::Piece& piece = channel[s];
            const double marking = attenuator::matching::slot_marking(build, slots[s]);
            if (!finite_positive(piece.ohms) ||
                (piece.row && (stock.rows[*piece.row].value_ohm != marking ||
                               ++used[*piece.row] > stock.rows[*piece.row].count))) {
                fail(arguments, "a stock piece used twice or out of its place");
            }
        }
    }
    for (const auto& channel : assigned.figures.channels) {
        for (const attenuator::model::Response& response : channel) {
            if (!std::isfinite(response.attenuation_db) || !finite_positive(response.input) ||
                !(std::isfinite(response.output) && response.output >= 0.0)) {
                fail(arguments, "what the assigned pieces do is not finite");
            }
        }
    }
    if (!std::isfinite(assigned.figures.mismatch_worst_db) ||
        !std::isfinite(assigned.figures.error_worst_db)) {
        fail(arguments, "the assignment's worst figures are not finite");
    }
}

// A count of spares within its bounds, enough where there is one, counts of the stocks
// simulated, and a tighter tolerance tighter than the one asked about.
void check_buy(const std::vector<std::string>& arguments,
               const attenuator::command_design::DesignRequest& request,
               const attenuator::command_design::BuyAnalysis& analysis) {
    const attenuator::matching::BuyEstimate& estimate = analysis.estimate;
    const int stocks = request.match_effort.stocks;
    const int enough = attenuator::matching::stocks_enough(stocks);
    const auto counted = [stocks](int count) { return count >= 0 && count <= stocks; };
    if ((estimate.spares &&
         (*estimate.spares < 0 || *estimate.spares > attenuator::matching::SPARES_MAX ||
          estimate.matched < enough || !counted(estimate.matched))) ||
        !counted(estimate.matched_as_they_come) ||
        (estimate.tighter_pct &&
         (!(*estimate.tighter_pct < *request.tolerance_pct) || estimate.tighter_matched < enough ||
          !counted(estimate.tighter_matched) || estimate.matched_as_they_come >= enough))) {
        fail(arguments, "a buy estimate out of its bounds");
    }
}

void check_outcome(const std::vector<std::string>& arguments,
                   const attenuator::command_design::DesignRequest& request) {
    namespace design = attenuator::command_design;
    design::DesignOutcome outcome;
    try {
        outcome = design::compute_outcome(request);
    } catch (const std::exception& refused) {
        fail(arguments, (std::string("an accepted design refused: ") + refused.what()).c_str());
    }
    if (outcome.relay) {
        for (const attenuator::model::Part& part : outcome.relay->build.parts) {
            if (!finite_positive(part.resistor.value)) {
                fail(arguments, "a resistor of the relay build is not finite and positive");
            }
        }
        // The codes, then the mute position, whose output is tied to ground.
        for (const attenuator::model::IdealPosition& code : outcome.relay->design.positions) {
            if (!finite_positive(code.input) || !std::isfinite(code.attenuation_db) ||
                !(std::isfinite(code.output) && code.output >= 0.0) ||
                (code.mute && code.output != 0.0)) {
                fail(arguments, "a code of the relay build is not finite");
            }
        }
        if (const auto& chosen = outcome.relay->chosen) {
            for (const attenuator::standard::PositionFigures& code : chosen->positions) {
                if (!finite_positive(code.input_resistance) ||
                    !std::isfinite(code.attenuation_error_db) ||
                    !(std::isfinite(code.output_resistance) && code.output_resistance >= 0.0)) {
                    fail(arguments, "a code of the relay build's standard values is not finite");
                }
            }
        }
        if (const auto& tolerance = outcome.relay->tolerance) {
            check_tolerance(arguments, *tolerance);
        }
    }
    if (outcome.tolerance) {
        check_tolerance(arguments, *outcome.tolerance);
    }
    if (outcome.assignment) {
        check_assignment(arguments, request, *outcome.assignment, outcome.chosen->build);
    }
    if (outcome.buy) {
        check_buy(arguments, request, *outcome.buy);
    }
    if (outcome.relay && outcome.relay->buy) {
        check_buy(arguments, request, *outcome.relay->buy);
    }
    if (outcome.relay && outcome.relay->assignment) {
        check_assignment(arguments, request, *outcome.relay->assignment,
                         outcome.relay->chosen->build);
    }
    for (const auto& position : outcome.ladder.ideal.positions) {
        const bool first = position.number == 1;
        // R1 may be a wire where the step is too small to tell from 0 dB.
        // A mute position has R1 the source load and no shunt, its output tied to ground.
        if (!(std::isfinite(position.r1) && position.r1 >= 0.0) ||
            (position.mute ? position.r2.has_value() || position.r1 != outcome.ladder.ideal.source
                           : !first && !(position.r2 && finite_positive(*position.r2))) ||
            !finite_positive(position.input) ||
            !(std::isfinite(position.output) && position.output >= 0.0)) {
            fail(arguments, "a resistor of the design is not finite and positive");
        }
    }
    struct Form {
        attenuator::command_design::OutputFormat format;
        bool parts;
        bool assignment;
        std::size_t line_max;
        const char* name;
    };
    const Form forms[] = {
        {attenuator::command_design::OutputFormat::report, false, false, REPORT_LINE_MAX, "report"},
        {attenuator::command_design::OutputFormat::csv, false, false, DATA_LINE_MAX, "CSV"},
        {attenuator::command_design::OutputFormat::csv, true, false, DATA_LINE_MAX, "parts list"},
        {attenuator::command_design::OutputFormat::csv, false, true, DATA_LINE_MAX, "assignment"},
        {attenuator::command_design::OutputFormat::json, false, false, JSON_LINE_MAX, "JSON"},
        {attenuator::command_design::OutputFormat::svg, false, false, DATA_LINE_MAX, "SVG"}};
    const bool chosen = outcome.chosen || (outcome.relay && outcome.relay->chosen);
    for (const Form& form : forms) {
        if ((form.parts && !chosen) || (form.assignment && !request.stock)) {
            continue;
        }
        attenuator::command_design::DesignRequest written = request;
        written.format = form.format;
        written.parts = form.parts;
        written.assignment = form.assignment;
        TextCollector text;
        design::put_outcome(text, written, outcome);
        check_text(arguments, text.text(), form.line_max, form.name);
        if (form.format == attenuator::command_design::OutputFormat::svg &&
            !(text.text().starts_with("<?xml ") && text.text().ends_with("</svg>\n"))) {
            fail(arguments, "an SVG document that is not whole");
        }
    }
}

void check_design(const std::vector<std::string>& arguments,
                  const attenuator::command_design::DesignRequest& accepted) {
    const bool relay = accepted.build == attenuator::topology::BuildKind::relay;
    if (accepted.law) {
        const std::vector<double>& law = accepted.law->attenuation_db;
        bool rising = !law.empty() && law.size() <= attenuator::MAX_STEPS;
        for (std::size_t i = 0; rising && i < law.size(); ++i) {
            rising = law[i] >= 0.0 && law[i] < attenuator::cli::LAW_DB_BOUND &&
                     (i == 0 ? law[i] == 0.0 || law[i] >= attenuator::cli::STEP_DB_LOWEST
                             : law[i] - law[i - 1] >= attenuator::cli::STEP_DB_LOWEST);
        }
        if (relay || !rising || accepted.steps != 0 || accepted.db_per_step != 0.0 ||
            accepted.stages != 0 || !resistance_in_range(accepted.source_ohm) ||
            !resistance_in_range(accepted.load_ohm)) {
            fail(arguments, "a law out of range");
        }
    } else if (!(resistance_in_range(accepted.source_ohm) &&
                 resistance_in_range(accepted.load_ohm) &&
                 attenuator::step_db_accepted(accepted.db_per_step) &&
                 (relay
                      ? accepted.steps == 0 &&
                            accepted.stages >= attenuator::topology::RELAY_STAGES_MIN &&
                            accepted.stages <= attenuator::topology::RELAY_STAGES_MAX &&
                            accepted.load_ohm >= accepted.source_ohm
                      : attenuator::step_count_accepted(accepted.steps) && accepted.stages == 0))) {
        fail(arguments, "a design out of range");
    }
    // A mute position counts among the positions, and a law that has one names it last.
    const std::size_t positions = accepted.law ? accepted.law->attenuation_db.size()
                                               : static_cast<std::size_t>(accepted.steps);
    if (accepted.mute && ((!relay && positions + 1 > attenuator::MAX_STEPS) ||
                          (accepted.law && !accepted.law->text.ends_with(",mute")))) {
        fail(arguments, "a mute position beyond the positions taken");
    }
    attenuator::command_design::DesignRequest request = accepted;
    if (!take_stock(arguments, request)) {
        return;
    }
    request.trials = TRIALS_RUN;
    request.match_effort = MATCH_EFFORT_RUN;
    const std::int16_t most = steps_run(request);
    request.steps = std::min(request.steps, most);
    if (request.law && request.law->attenuation_db.size() > static_cast<std::size_t>(most)) {
        request.law->attenuation_db.resize(static_cast<std::size_t>(most));
    }
    check_outcome(arguments, request);
}

// Values the dialogue takes at the ends of its ranges and beyond what the analyses take, and
// wiper loads that leave positions unbuildable, in kOhm: source, load, step, count.
struct Entered {
    double source_kohm;
    double load_kohm;
    double step_db;
    std::int16_t steps;
};
constexpr Entered ENTERED[] = {
    {10.0, 100.0, 2.0, 24},  {10.0, 1.0, 3.0, 10},        {999.999, 0.001, 19.99, 64},
    {10.0, 1.0, 1e-4, 64},   {0.001, 999.0, 19.99, 64},   {10.0, 9.99999999, 1e-8, 3},
    {0.0005, 100.0, 2.0, 6}, {1e-300, 1.0, 19.0, 64},     {10.0, 100.0, 1e-301, 5},
    {4.7, 4.7, 0.5, 1},      {999.999, 999.999, 1e-6, 2}, {0.0011, 0.0012, 6.0, 12},
};

// The sections the dialogue adds for the builder's options, for values of the input's own
// choosing (its bytes hashed): computed without a refusal, ASCII, only finite numbers, every
// line ended, an unbuildable position's mark explained.
void check_dialogue(const std::vector<std::string>& arguments,
                    const attenuator::command_design::DesignRequest& options) {
    if ((!options.series && !options.stock_only && !options.tolerance_pct) ||
        options.build == attenuator::topology::BuildKind::relay) {
        fail(arguments, "dialogue sections without a series or a tolerance, or for relays");
    }
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::string& argument : arguments) {
        for (const char c : argument) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        }
    }
    const Entered values = ENTERED[hash % std::size(ENTERED)];
    attenuator::command_design::DesignRequest request = options;
    if (!take_stock(arguments, request)) {
        return;
    }
    request.trials = TRIALS_RUN;
    request.match_effort = MATCH_EFFORT_RUN;
    const std::int16_t steps = std::min(values.steps, steps_run(request));
    const attenuator::AttenuatorDesign record =
        attenuator::entered_record(values.source_kohm, values.load_kohm, values.step_db, steps);
    // The dialogue computes every step before its sections; a step that divides by zero ends
    // the program there, with no sections.
    bool unbuildable = false;
    for (std::int16_t n = 2; n <= steps; ++n) {
        attenuator::AttenuatorDesign step = record;
        attenuator::compute_step(step, n);
        if (!std::isfinite(step.r2[n])) {
            return;
        }
        unbuildable = unbuildable || step.r2[n] < 0.0;
    }
    const std::string text = attenuator::command_design::dialogue_sections(request, record);
    if (text.empty() || !text.ends_with('\n') ||
        text.find("cannot be computed") != std::string::npos ||
        text.find("not enough memory") != std::string::npos) {
        fail(arguments, "the dialogue's sections are refused or not ended");
    }
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        fail(arguments, "a byte outside ASCII in the dialogue's sections");
    }
    // A row marked unbuildable: its number, then the mark.
    bool marked = false;
    for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
        std::size_t at = text.find_first_not_of(' ', start);
        const std::size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        marked = marked || (at > digits && at < text.size() && text[at] == '*');
    }
    const bool noted = text.find("\n* unbuildable: ") != std::string::npos;
    if (!text.starts_with("No standard values") &&
        (marked != unbuildable || noted != unbuildable)) {
        fail(arguments, "unbuildable positions not marked and noted, or others marked");
    }
    check_text(arguments, text, REPORT_LINE_MAX, "dialogue's sections");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments = {"attenuator"};
    std::string current;
    for (std::size_t i = 0; i < size && arguments.size() <= ARGUMENTS_MAX; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (size > 0 && arguments.size() <= ARGUMENTS_MAX) {
        arguments.push_back(current);
    }

    const CommandLine line = read(arguments);
    const CommandLine again = read(arguments);
    if (again.request != line.request || again.refusals != line.refusals) {
        fail(arguments, "a second reading differs");
    }
    if ((line.request == Request::refused) == line.refusals.empty()) {
        fail(arguments, "refusals without the refused request, or the other way round");
    }
    if (arguments.size() == 1 && line.request != Request::dialogue) {
        fail(arguments, "no arguments but not the dialogue");
    }
    for (const std::string& refusal : line.refusals) {
        for (const char c : refusal) {
            const auto byte = static_cast<unsigned char>(c);
            // Printable ASCII only: no byte of an argument may reach the terminal raw.
            if (byte < 0x20 || byte >= 0x7f) {
                fail(arguments, "a byte outside printable ASCII in a refusal");
            }
        }
    }
    if (line.request == Request::design) {
        check_design(arguments, line.design);
    }
    if (line.dialogue_sections && line.request == Request::dialogue) {
        check_dialogue(arguments, line.design);
    } else if (line.dialogue_sections) {
        fail(arguments, "dialogue sections for a request other than the dialogue");
    }
    return 0;
}
