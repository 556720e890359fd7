#include "formats/csv_reader.h"

#include <utility>

namespace attenuator::formats {
namespace {

// Spreadsheets on Windows put it before the first byte of a UTF-8 file.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

constexpr std::string_view CARRIAGE_RETURN_ALONE = "a carriage return without a line feed";
constexpr std::string_view NUL_BYTE = "a NUL byte";

class CsvReader {
  public:
    explicit CsvReader(std::string_view text) : text_(text) {
        if (text_.starts_with(BYTE_ORDER_MARK)) {
            position_ = BYTE_ORDER_MARK.size();
        }
    }

    CsvRead read() {
        CsvRead out;
        while (position_ < text_.size()) {
            if (const std::size_t length = line_break(); length > 0) {
                // A line with nothing on it is no record, but counts as a line.
                position_ += length;
                ++line_;
                continue;
            }
            CsvRecord record{line_, {}};
            if (!read_record(record.fields)) {
                out.fault = std::move(fault_);
                return out;
            }
            out.records.push_back(std::move(record));
        }
        return out;
    }

  private:
    bool at(char c, std::size_t ahead = 0) const {
        return position_ + ahead < text_.size() && text_[position_ + ahead] == c;
    }

    // The length of the line break that starts here: 1 for LF, 2 for CR LF, 0 for none.
    std::size_t line_break() const {
        if (at('\n')) {
            return 1;
        }
        return at('\r') && at('\n', 1) ? 2 : 0;
    }

    // The blanks (spaces and tabs) from here on.
    std::size_t blanks_ahead() const {
        std::size_t count = 0;
        while (at(' ', count) || at('\t', count)) {
            ++count;
        }
        return count;
    }

    bool fail(std::size_t line, std::string_view what) {
        fault_ = CsvFault{line, std::string(what)};
        return false;
    }

    // The fields up to the end of the record, and past its line break.
    bool read_record(std::vector<std::string>& fields) {
        for (;;) {
            std::string& field = fields.emplace_back();
            // A quoted field may stand between blanks, as a hand-written list puts it after a
            // comma; the blanks are no part of it.
            const std::size_t blanks = blanks_ahead();
            const bool quoted = at('"', blanks);
            position_ += quoted ? blanks : 0;
            if (!(quoted ? read_quoted(field) : read_unquoted(field))) {
                return false;
            }
            if (at(',')) {
                ++position_;
                continue;
            }
            if (const std::size_t length = line_break(); length > 0) {
                position_ += length;
                ++line_;
            }
            return true;
        }
    }

    // Up to the comma, line break or end of the text that ends the field.
    bool read_unquoted(std::string& field) {
        const std::size_t start = position_;
        for (; position_ < text_.size(); ++position_) {
            const char c = text_[position_];
            if (c == ',' || c == '\n') {
                break;
            }
            if (c == '\r') {
                if (at('\n', 1)) {
                    break;
                }
                return fail(line_, CARRIAGE_RETURN_ALONE);
            }
            if (c == '"') {
                return fail(line_, "a quote inside an unquoted field");
            }
            if (c == '\0') {
                return fail(line_, NUL_BYTE);
            }
        }
        field.assign(text_.substr(start, position_ - start));
        return true;
    }

    // From the opening quote up to what follows the closing one, which must end the field.
    // Line breaks inside are the field's own (a lone CR too) and count as lines.
    bool read_quoted(std::string& field) {
        const std::size_t first_line = line_;
        ++position_;
        for (;;) {
            if (position_ == text_.size()) {
                return fail(first_line, "a quoted field is not closed");
            }
            const char c = text_[position_];
            if (c == '"') {
                if (!at('"', 1)) {
                    ++position_;
                    break;
                }
                ++position_;
            } else if (c == '\0') {
                return fail(line_, NUL_BYTE);
            } else if (c == '\n') {
                ++line_;
            }
            field += c;
            ++position_;
        }
        position_ += blanks_ahead();
        if (position_ == text_.size() || at(',') || line_break() > 0) {
            return true;
        }
        if (at('\r')) {
            return fail(line_, CARRIAGE_RETURN_ALONE);
        }
        if (at('\0')) {
            return fail(line_, NUL_BYTE);
        }
        return fail(line_, "text after a quoted field's closing quote");
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t line_ = 1;
    std::optional<CsvFault> fault_;
};

}  // namespace

CsvRead read_csv(std::string_view text) {
    return CsvReader(text).read();
}

}  // namespace attenuator::formats
