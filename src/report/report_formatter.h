// The one formatter that builds every line of the reports: the screen report, the printed
// report and the sections that follow them in a design from the command line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/text_sink.h"

namespace attenuator {

using platform::TextSink;

// One value for a conversion of a report format. The constructors are implicit on purpose,
// so that a call lists its values as they stand: put_formatted(sink, format, {n, r1}).
class ReportArg {
  public:
    enum class Kind { real, count, text };

    ReportArg(double real) : real_(real), kind_(Kind::real) {}            // for "%8.4f", "%+7.3f"
    ReportArg(std::int16_t count) : count_(count), kind_(Kind::count) {}  // for "%2d"
    ReportArg(std::string_view text) : text_(text), kind_(Kind::text) {}  // for "%-8s"
    ReportArg(const char* text) : text_(text), kind_(Kind::text) {}
    // A whole number beyond a step count's range, such as a quantity of parts.
    static ReportArg whole(std::int64_t value) {
        ReportArg arg(std::int16_t{0});
        arg.count_ = value;
        return arg;
    }

    double real() const { return real_; }
    std::int64_t count() const { return count_; }
    std::string_view text() const { return text_; }
    Kind kind() const { return kind_; }

  private:
    double real_ = 0.0;
    std::int64_t count_ = 0;
    std::string_view text_;
    Kind kind_;
};

// The text of format with args expanded in order. A conversion is "%" with an optional
// flag ("-" left-aligns, "+" signs every number), a field width, for f a precision, and f
// (a real), d (a count) or s (a text); it is right-aligned in its width unless "-" is
// given, and a longer text is written whole. "%8.4f" and "%2d" are the report conventions
// of format_fixed_8_4 and format_int_2; any other precision is the exact decimal value
// rounded half to even. "%%" is a "%"; any other "%" that does not start a conversion
// matching its argument is written as it stands.
std::string formatted_text(std::string_view format, std::initializer_list<ReportArg> args);

// Puts the text formatted_text makes of format and args into sink in one call.
void put_formatted(TextSink& sink, std::string_view format, std::initializer_list<ReportArg> args);

}  // namespace attenuator
