// The one formatter that builds every line of the screen report and of the hardcopy.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/text_sink.h"

namespace attenuator {

using platform::TextSink;

// One value for a conversion of a report format.
class ReportArg {
  public:
    ReportArg(double real) : real_(real), is_count_(false) {}          // NOLINT: for "%8.4f"
    ReportArg(std::int16_t count) : count_(count), is_count_(true) {}  // NOLINT: for "%2d"

    double real() const { return real_; }
    std::int16_t count() const { return count_; }
    bool is_count() const { return is_count_; }

  private:
    double real_ = 0.0;
    std::int16_t count_ = 0;
    bool is_count_;
};

// Expands format, whose only conversions are "%8.4f" (a real argument) and "%2d" (a count
// argument), with args in order, and puts the whole text into sink in one call.
void put_formatted(TextSink& sink, std::string_view format, std::initializer_list<ReportArg> args);

}  // namespace attenuator
