#include "command_design/buy_section.h"

#include <string>

#include "command_design/section_values.h"
#include "formats/number_text.h"
#include "report/wrapped_text.h"

namespace attenuator::command_design {
namespace {

std::string percent_text(double pct) {
    return formats::shortest_text(pct) + " %";
}

// How many of the stocks simulated, as the section says it of each figure: "m of the 200".
std::string of_stocks(std::int64_t matched, const matching::BuyQuestion& question) {
    return whole_text(matched) + " of the " + whole_text(question.effort.stocks);
}

}  // namespace

BuyAnalysis estimate_buying(const DesignRequest& request, const standard::BuildFigures& chosen) {
    BuyAnalysis analysis;
    analysis.question = {*request.tolerance_pct, *request.match_db, request.channels, request.seed,
                         request.match_effort};
    analysis.estimate =
        matching::estimate_buy(chosen.build, standard::target_losses(chosen), analysis.question);
    return analysis;
}

void note_spares(PartsList& parts, const BuyAnalysis& analysis) {
    parts.with_match = true;
    if (analysis.estimate.spares) {
        parts.match_spares = *analysis.estimate.spares;
    }
}

void put_buy_section(TextSink& sink, const BuyAnalysis& analysis, const PartsList& parts,
                     topology::BuildKind build) {
    const matching::BuyQuestion& question = analysis.question;
    const matching::BuyEstimate& estimate = analysis.estimate;
    const std::string needed = whole_text(pieces_needed(parts));
    const int enough = matching::stocks_enough(question.effort.stocks);
    const auto sentence = [&sink](const std::string& text) {
        sink.put(wrapped_text(text));
        sink.put("\n");
    };
    sentence("Buying to match: " + counted_text(question.channels, "channel") + " within " +
             formats::shortest_text(question.match_db) + " dB at every " +
             std::string(numbering_of(build).name) + ", of " +
             percent_text(question.tolerance_pct) + " parts");
    sentence(whole_text(question.effort.stocks) +
             " simulated stocks, each piece drawn uniformly within its band, seed " +
             std::to_string(question.seed) + "; a count is enough where at least " +
             whole_text(enough) + " of them (" + whole_text(matching::BUY_CONFIDENCE_PERCENT) +
             " %) match");
    std::string matched = "Measured and matched as --stock matches them: ";
    if (const std::optional<std::int64_t> pieces = pieces_to_match(parts)) {
        matched +=
            "each value's quantity" +
            (*parts.match_spares == 0 ? std::string()
                                      : " and " + whole_text(*parts.match_spares) + " more") +
            ", " + counted_text(*pieces, "piece") + ", match in " +
            of_stocks(estimate.matched, question);
    } else {
        matched += "with each value's quantity and up to " + whole_text(matching::SPARES_MAX) +
                   " more, the program's matching reaches fewer than " + whole_text(enough);
    }
    sentence(matched);
    const bool enough_as_they_come = estimate.matched_as_they_come >= enough;
    sentence("As they come, without measuring: the " + needed + " pieces match in " +
             of_stocks(estimate.matched_as_they_come, question) +
             (enough_as_they_come ? ", enough without measuring" : ""));
    if (enough_as_they_come) {
        return;
    }
    if (estimate.tighter_pct) {
        sentence("Or buy " + percent_text(*estimate.tighter_pct) + " parts: as they come, the " +
                 needed + " pieces match in " + of_stocks(estimate.tighter_matched, question));
    } else if (question.tolerance_pct > std::end(matching::SOLD_TOLERANCES_PCT)[-1]) {
        sentence("No tighter tolerance, down to " +
                 percent_text(std::end(matching::SOLD_TOLERANCES_PCT)[-1]) +
                 ", matches as they come in at least " + whole_text(enough) + " of the stocks");
    } else {
        sentence("No tighter tolerance is sold");
    }
}

std::vector<formats::Field> buy_document(const BuyAnalysis& analysis, const PartsList& parts) {
    const matching::BuyEstimate& estimate = analysis.estimate;
    // A count that stands only beside what it counts.
    const auto count_if = [](bool given, int count) {
        return given ? formats::Cell{std::int64_t{count}} : formats::Cell{};
    };
    std::vector<formats::Field> fields;
    const matching::BuyEffort& effort = analysis.question.effort;
    fields.push_back({"stocks", std::int64_t{effort.stocks}});
    fields.push_back(
        {"stocks_matched_least", std::int64_t{matching::stocks_enough(effort.stocks)}});
    fields.push_back({"spares_per_value", optional_cell(parts.match_spares)});
    fields.push_back({"pieces", optional_cell(pieces_to_match(parts))});
    fields.push_back(
        {"stocks_matched", count_if(parts.match_spares.has_value(), estimate.matched)});
    fields.push_back({"pieces_as_they_come", pieces_needed(parts)});
    fields.push_back({"stocks_matched_as_they_come", std::int64_t{estimate.matched_as_they_come}});
    fields.push_back({"tighter_tolerance_pct", optional_cell(estimate.tighter_pct)});
    fields.push_back({"stocks_matched_tighter",
                      count_if(estimate.tighter_pct.has_value(), estimate.tighter_matched)});
    return fields;
}

void append_buy_parameters(std::vector<formats::Field>& parameters, const BuyAnalysis& analysis) {
    parameters.push_back({"match_db", analysis.question.match_db});
}

}  // namespace attenuator::command_design
