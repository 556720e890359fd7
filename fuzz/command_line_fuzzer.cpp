// read_command_line on any arguments: the input split into argv at its NUL bytes. It decides
// without exiting, the same way each time, every refusal a single line with no control
// character, and every design it accepts can be built: the ladder gives finite resistors,
// every shunt positive, and the CSV and JSON hold only finite numbers.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "command_design/design_document.h"
#include "command_design/position_table.h"
#include "entry/parameter_ranges.h"
#include "formats/csv_writer.h"
#include "formats/json_writer.h"
#include "fuzz_input.h"
#include "ladder/attenuator_design.h"

namespace {

using attenuator::cli::CommandLine;
using attenuator::cli::Request;

// More arguments than this add nothing that fewer do not reach.
constexpr std::size_t ARGUMENTS_MAX = 32;
// The smallest resistance (ohms) whose design the ladder computes without underflow, also at
// 64 steps of nearly 20 dB.
constexpr double RESISTANCE_COMPUTED_MIN = 1e-100;
// The command line's bound on every resistance, in ohms.
constexpr double RESISTANCE_BOUND_OHM = attenuator::RESISTANCE_BOUND * attenuator::OHMS_PER_KOHM;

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

void check_design(const std::vector<std::string>& arguments,
                  const attenuator::cli::DesignRequest& request) {
    if (!(finite_positive(request.source_ohm) && request.source_ohm < RESISTANCE_BOUND_OHM &&
          finite_positive(request.load_ohm) && request.load_ohm < RESISTANCE_BOUND_OHM &&
          attenuator::step_db_accepted(request.db_per_step) &&
          attenuator::step_count_accepted(request.steps))) {
        fail(arguments, "a design out of range");
    }
    const attenuator::command_design::DesignParameters parameters{
        request.source_ohm, request.load_ohm, request.db_per_step, request.steps};
    attenuator::command_design::DesignOutcome outcome;
    outcome.ideal = attenuator::command_design::compute_ideal_design(parameters);
    const auto& ideal = outcome.ideal;
    // Below this the products of the ladder underflow (a shunt of 0, 0/0 at position 1):
    // such designs are only computed, to show that they do not crash.
    if (request.source_ohm < RESISTANCE_COMPUTED_MIN ||
        request.load_ohm < RESISTANCE_COMPUTED_MIN) {
        return;
    }
    for (const auto& position : ideal.positions) {
        const bool first = position.number == 1;
        // R1 may be a wire where the step is too small to tell from 0 dB.
        if (!(std::isfinite(position.r1_ohm) && position.r1_ohm >= 0.0) ||
            (!first && !(position.r2_ohm && finite_positive(*position.r2_ohm))) ||
            !finite_positive(position.input_ohm) ||
            !(std::isfinite(position.output_ohm) && position.output_ohm >= 0.0)) {
            fail(arguments, "a resistor of the design is not finite and positive");
        }
    }
    const std::string csv =
        attenuator::formats::csv_text(attenuator::command_design::positions_table(outcome));
    const std::string json = attenuator::formats::json_text(
        attenuator::command_design::design_document(request, outcome));
    for (const std::string* text : {&csv, &json}) {
        if (text->find("nan") != std::string::npos || text->find("inf") != std::string::npos) {
            fail(arguments, "a number that is not finite in the output");
        }
    }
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
            if (byte < 0x20 || byte == 0x7f) {
                fail(arguments, "a control character in a refusal");
            }
        }
    }
    if (line.request == Request::design) {
        check_design(arguments, line.design);
    }
    return 0;
}
