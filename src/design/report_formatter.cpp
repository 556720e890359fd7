/*
 * Expands a report format into a buffer on the stack in one pass from left to right, taking the
 * arguments in order, and hands the finished text to the sink.
 */
#include "design/report_formatter.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "design/number_format.h"

namespace attenuator {
namespace {

constexpr std::string_view REAL_CONVERSION = "%8.4f";
constexpr std::string_view COUNT_CONVERSION = "%2d";
// The longest report format with four real values fits with room to spare.
constexpr std::size_t TEXT_CAPACITY = 128 + 4 * FIXED_TEXT_MAX;

}  // namespace

void put_formatted(TextSink& sink, std::string_view format, std::initializer_list<ReportArg> args) {
    std::array<char, TEXT_CAPACITY> text;
    std::size_t length = 0;
    const ReportArg* arg = args.begin();
    std::size_t position = 0;
    while (position < format.size()) {
        const std::string_view rest = format.substr(position);
        // A conversion is expanded only if an argument is left and is of its kind. Otherwise its
        // percent sign is copied like any other character and the argument stays in place for a
        // later conversion, so "%2d" given a real value prints as "%2d".
        if (rest.starts_with(REAL_CONVERSION) && arg != args.end() && !arg->is_count()) {
            length += format_fixed_8_4(arg++->real(), text.data() + length);
            position += REAL_CONVERSION.size();
        } else if (rest.starts_with(COUNT_CONVERSION) && arg != args.end() && arg->is_count()) {
            length += format_int_2(arg++->count(), text.data() + length);
            position += COUNT_CONVERSION.size();
        } else {
            text[length++] = format[position++];
        }
    }
    sink.put(std::string_view(text.data(), length));
}

}  // namespace attenuator
