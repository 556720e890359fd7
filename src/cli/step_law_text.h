// A step law as a builder writes it on the command line: the loss of every position in dB,
// comma-separated and rising, runs of equal steps written FROM:STEP:TO (0:2:34,38,42,46).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command_design/design_request.h"
#include "entry/parameter_ranges.h"

namespace attenuator::cli {

// Every loss of a law lies below this, in dB: 63 of the largest steps the command line
// takes, so that every design of equal steps can be written as a law.
inline constexpr double LAW_DB_BOUND = (MAX_STEPS - 1) * STEP_DB_BOUND;

// The law of a text, or the rule the text breaks (one phrase, naming the entry at fault);
// and whether it ends in a mute position.
struct LawRead {
    std::optional<command_design::StepLaw> law;
    std::string refusal;
    bool mute = false;
};

// The last entry of a law that ends in a mute position.
inline constexpr std::string_view MUTE_ENTRY = "mute";

// Each entry is an attenuation as read_decibels reads it (3, 1.5, 0.75dB) or a range
// FROM:STEP:TO of such numbers, which stands for FROM, FROM + STEP, ... up to TO, each the
// exact decimal sum correctly rounded, and which STEP must reach exactly. Every loss is 0 or
// more and below LAW_DB_BOUND, each above the one before by at least the command line's
// smallest step (a first loss above 0 dB by that much above 0), at most MAX_STEPS in all.
// The last entry may be MUTE_ENTRY, behind at least one loss: a mute position, which counts
// among the MAX_STEPS and is not one of the law's losses; the law's text then ends in it.
LawRead read_step_law(std::string_view text);

// Ends law in a mute position, as a last entry MUTE_ENTRY does; false, and law as it was,
// where its positions leave no room for one.
bool end_in_mute(command_design::StepLaw& law);

}  // namespace attenuator::cli
