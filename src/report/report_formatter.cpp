/*
 * Expands a format from left to right and takes the next argument only when a conversion fits its
 * kind. The two report conventions are recognised by their literal text and go to the
 * number_format functions; any other conversion passes through read_conversion and matches to
 * append_converted, which uses std::to_chars for numbers. The result grows in one string, which
 * put_formatted hands to the sink in a single put.
 */
#include "report/report_formatter.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

#include "report/number_format.h"

namespace attenuator {
namespace {

constexpr std::string_view REAL_CONVERSION = "%8.4f";
constexpr std::string_view COUNT_CONVERSION = "%2d";

struct Conversion {
    bool left = false;
    bool plus = false;
    std::size_t width = 0;
    // Stands when the format has no point, as in printf; a point without digits gives 0.
    int precision = 6;
    char type = '\0';
    std::size_t length = 0;  // of its text in the format
};

// Reads the conversion at the front of text, which starts with '%'; type '\0' when there is
// none.
Conversion read_conversion(std::string_view text) {
    Conversion conversion;
    // Skips the %. At most one flag is read, so in "%-+5d" the + stops the parse and no type is
    // found.
    std::size_t at = 1;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        conversion.left = text[at] == '-';
        conversion.plus = text[at] == '+';
        ++at;
    }
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        conversion.width = conversion.width * 10 + static_cast<std::size_t>(text[at] - '0');
        ++at;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        conversion.precision = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            conversion.precision = conversion.precision * 10 + (text[at] - '0');
            ++at;
        }
    }
    if (at < text.size() && (text[at] == 'f' || text[at] == 'd' || text[at] == 's')) {
        conversion.type = text[at];
        conversion.length = at + 1;
    }
    return conversion;
}

bool matches(const Conversion& conversion, ReportArg::Kind kind) {
    switch (conversion.type) {
        case 'f':
            return kind == ReportArg::Kind::real;
        case 'd':
            return kind == ReportArg::Kind::count;
        case 's':
            return kind == ReportArg::Kind::text;
        default:
            return false;
    }
}

void append_aligned(std::string& out, std::string_view text, const Conversion& conversion) {
    // The comparison keeps the unsigned subtraction from wrapping: "wire" in width 2 gets pad 0.
    const std::size_t pad = conversion.width > text.size() ? conversion.width - text.size() : 0;
    if (!conversion.left) {
        out.append(pad, ' ');
    }
    out += text;
    if (conversion.left) {
        out.append(pad, ' ');
    }
}

void append_converted(std::string& out, const Conversion& conversion, const ReportArg& arg) {
    char text[FIXED_TEXT_MAX + 2];
    std::size_t length = 0;
    switch (conversion.type) {
        case 'f': {
            const double value = arg.real();
            // signbit also catches -0.0 and lets a negative value that rounds to zero keep its
            // minus: -0.0004 under "%+7.3f" gives " -0.000". Converting the fabs magnitude below
            // avoids a second sign.
            if (std::signbit(value)) {
                text[length++] = '-';
            } else if (conversion.plus) {
                text[length++] = '+';
            }
            length = static_cast<std::size_t>(
                std::to_chars(text + length, text + sizeof text, std::fabs(value),
                              std::chars_format::fixed, conversion.precision)
                    .ptr -
                text);
            break;
        }
        case 'd': {
            const std::int64_t value = arg.count();
            // to_chars writes a minus itself, so just the plus is added here; zero gets one too.
            if (conversion.plus && value >= 0) {
                text[length++] = '+';
            }
            length = static_cast<std::size_t>(
                std::to_chars(text + length, text + sizeof text, value).ptr - text);
            break;
        }
        default:
            append_aligned(out, arg.text(), conversion);
            return;
    }
    append_aligned(out, std::string_view(text, length), conversion);
}

}  // namespace

std::string formatted_text(std::string_view format, std::initializer_list<ReportArg> args) {
    std::string text;
    text.reserve(format.size() + 16 * args.size());
    const ReportArg* arg = args.begin();
    std::size_t position = 0;
    while (position < format.size()) {
        const std::string_view rest = format.substr(position);
        // Past this test either an argument is left or rest starts with "%%", which the next
        // branch consumes, so arg is valid wherever it is dereferenced below.
        if (rest[0] != '%' || (arg == args.end() && !rest.starts_with("%%"))) {
            text += format[position++];
            continue;
        }
        if (rest.starts_with("%%")) {
            text += '%';
            position += 2;
            continue;
        }
        char number[FIXED_TEXT_MAX];
        // Compared before the general parse, because to_chars would print the exact digits of a
        // large value, while format_fixed_8_4 prints zeros after 18 significant digits from 1e14
        // on.
        if (rest.starts_with(REAL_CONVERSION) && arg->kind() == ReportArg::Kind::real) {
            text.append(number, format_fixed_8_4(arg++->real(), number));
            position += REAL_CONVERSION.size();
        } else if (rest.starts_with(COUNT_CONVERSION) && arg->kind() == ReportArg::Kind::count) {
            text.append(number, format_int_2(static_cast<std::int16_t>(arg++->count()), number));
            position += COUNT_CONVERSION.size();
        } else if (const Conversion conversion = read_conversion(rest);
                   matches(conversion, arg->kind())) {
            append_converted(text, conversion, *arg++);
            position += conversion.length;
        } else {
            // Copies the % alone and keeps the argument: in "100% %8.4f" no type follows the first
            // %, and 1.0 waits for the second.
            text += format[position++];
        }
    }
    return text;
}

void put_formatted(TextSink& sink, std::string_view format, std::initializer_list<ReportArg> args) {
    sink.put(formatted_text(format, args));
}

}  // namespace attenuator
