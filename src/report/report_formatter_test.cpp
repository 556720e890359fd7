#include "report/report_formatter.h"

#include <gtest/gtest.h>

#include <string>

namespace attenuator {
namespace {

class TextCollector final : public TextSink {
  public:
    void put(std::string_view text) override {
        text_ += text;
        ++calls_;
    }
    std::string text_;
    int calls_ = 0;
};

std::string formatted(std::string_view format, std::initializer_list<ReportArg> args) {
    TextCollector sink;
    put_formatted(sink, format, args);
    EXPECT_EQ(sink.calls_, 1) << "one line, one call";
    return sink.text_;
}

TEST(ReportFormatter, ReportConventionsAndFurtherConversions) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        // The report's own conversions, with their caps and signs.
        {formatted("%2d|%8.4f", {std::int16_t{5}, 2.92054}), " 5|  2.9205"},
        {formatted("%8.4f", {-0.0}), " -0.0000"},
        {formatted("%8.4f", {1e14}), "100000000000000.0000"},
        // Further precisions, signs and alignments.
        {formatted("%+7.3f", {0.0004}), " +0.000"},
        {formatted("%+7.3f", {-0.0004}), " -0.000"},
        {formatted("%7.3f", {-2.0}), " -2.000"},
        {formatted("%.2f", {1.005}), "1.00"},  // the double lies below the tie
        {formatted("%.1f", {0.25}), "0.2"},    // an exact tie goes to the even digit
        {formatted("%-6s|", {"2.2k"}), "2.2k  |"},
        {formatted("%6s|", {std::string_view("10k")}), "   10k|"},
        {formatted("%2s", {"wire"}), "wire"},  // a longer text is whole
        {formatted("%5d", {ReportArg::whole(123456)}), "123456"},
        {formatted("%+d", {ReportArg::whole(3)}), "+3"},
        // A conversion whose argument is of another kind, or missing, stands as written.
        {formatted("%2d %s", {1.5}), "%2d %s"},
        {formatted("100% %8.4f", {1.0}), "100%   1.0000"},
        {formatted("%8.4f %", {1.0}), "  1.0000 %"},
        {formatted("%+.2f %%", {1.5}), "+1.50 %"},
        {formatted("100%%", {}), "100%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected);
    }
}

}  // namespace
}  // namespace attenuator
