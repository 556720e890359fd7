// Arguments quoted for a message, so that what a user typed shows as typed and no control
// character of it reaches the terminal.
#pragma once

#include <string>
#include <string_view>

namespace attenuator::cli {

// text in single quotes, as GNU tools quote a file name: a quote inside as '\'', control
// characters and DEL as C escapes (\n, \t, \e ...) or octal (\033), each shown within
// $'...' (shell quoting that reads back as the same bytes).
std::string quote_argument(std::string_view text);

}  // namespace attenuator::cli
