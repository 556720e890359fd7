// Parameter entry: the banner and the four questions at the start of every run.
#pragma once

#include <cstddef>
#include <string_view>

namespace attenuator {

// The most characters an answer can hold.
inline constexpr std::size_t ENTRY_LINE_MAX = 17;
// The line buffer of all four questions: capacity byte, count byte, then the text area of
// ENTRY_LINE_MAX characters and the CR that ends them (a NUL once read_entry_line is done).
inline constexpr std::size_t ENTRY_LINE_SIZE = 2 + ENTRY_LINE_MAX + 1;
extern unsigned char entry_line[ENTRY_LINE_SIZE];

// Reads one answer into line (a buffer laid out as entry_line, its capacity byte set) and
// returns its text, NUL-terminated. When the input has ended, no answer can come: ends the
// program with a message and EXIT_STATUS_INPUT_ENDED (a read that fails ends it with
// EXIT_STATUS_INPUT_FAILED, see read_answer_line).
const char* read_entry_line(unsigned char* line);

// Resets the parameters and extremes of the design record, prints the banner, and asks
// each question until its answer is accepted: source load and wiper load above 0 and below
// 1000 kOhm, attenuation per step above 0 and below 20 dB, 1 to MAX_STEPS steps. A refused
// answer is taken back from the terminal (take_back_answer) before its prompt is repeated.
void enter_parameters();

}  // namespace attenuator
