/*
 * Answers what can be known from a request before its design is computed: format names, the
 * parameters as fields, where standard values come from and by which rule, and whether a wiper
 * load can be built. Format names are spelled once, in format_name, and parse_format reads them
 * back through it. chooses_values and choice_values test the same two sources and have to change
 * together.
 */
#include "command_design/design_request.h"

#include "ladder/attenuator_design.h"

namespace attenuator::command_design {

std::string_view format_name(OutputFormat format) {
    switch (format) {
        case OutputFormat::csv:
            return "csv";
        case OutputFormat::json:
            return "json";
        case OutputFormat::svg:
            return "svg";
        // There is no default label, so a new format without a case can be noticed at build time;
        // the return below serves the report.
        case OutputFormat::report:
            break;
    }
    return "report";
}

std::optional<OutputFormat> parse_format(std::string_view name) {
    for (const OutputFormat format : ALL_FORMATS) {
        if (name == format_name(format)) {
            return format;
        }
    }
    return std::nullopt;
}

std::vector<formats::Field> design_parameters(const DesignRequest& request) {
    std::vector<formats::Field> parameters;
    parameters.push_back({"source_ohm", request.source_ohm});
    parameters.push_back({"load_ohm", request.load_ohm});
    if (request.law) {
        std::vector<formats::Cell> law;
        for (const double loss : request.law->attenuation_db) {
            law.emplace_back(loss);
        }
        // The mute position adds an empty cell at the end: a law of 0, 3 and 6 dB with a mute
        // gives four cells.
        if (request.mute) {
            law.emplace_back();
        }
        parameters.push_back({"law_db", std::move(law)});
    } else {
        parameters.push_back({"db_per_step", request.db_per_step});
        if (request.build == topology::BuildKind::relay) {
            parameters.push_back({"stages", std::int64_t{request.stages}});
        } else {
            parameters.push_back({"steps", std::int64_t{request.steps}});
        }
    }
    if (request.mute) {
        parameters.push_back({"mute", formats::Flag{true}});
    }
    return parameters;
}

bool chooses_values(const DesignRequest& request) {
    return request.series || (request.stock_only && request.stock);
}

std::optional<standard::ValueSet> choice_values(const DesignRequest& request) {
    // The stock is tested first, so it wins over a series when the request holds both.
    if (request.stock_only && request.stock) {
        return standard::stock_values(*request.stock);
    }
    if (request.series) {
        return standard::ValueSet(*request.series);
    }
    return std::nullopt;
}

standard::ChoiceRule choice_rule(const DesignRequest& request) {
    return standard::ChoiceRule{
        request.slack_db,
        request.window.value_or(topology::topology_of(request.build).default_window)};
}

// Step 2 of equal steps of the least loss is the position with it.
WiperLoadCheck::WiperLoadCheck(double source_ohm, double least_loss_db)
    : source_ohm_(source_ohm),
      least_loss_db_(least_loss_db),
      limit_kohm_(step_divider_value(ladder_record(source_ohm, 0.0, least_loss_db, 0), 2)) {}

// The constructor worked out the limit once, with a load of 0, so only the load changes between
// calls.
bool WiperLoadCheck::builds(double load_ohm) const {
    return ladder_record(source_ohm_, load_ohm, least_loss_db_, 0).wiper_load > limit_kohm_;
}

double WiperLoadCheck::limit_ohm() const {
    // Meant for telling the limit in ohms; builds compares in kOhm, and the conversion may round a
    // load at the very edge differently.
    return limit_kohm_ * OHMS_PER_KOHM;
}

}  // namespace attenuator::command_design
