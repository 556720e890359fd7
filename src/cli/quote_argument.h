// Arguments quoted for a message, so that what a user typed shows as typed and nothing of it
// can act on the terminal: no control, no byte of a multibyte character, no bidirectional
// override reaches it, whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace attenuator::cli {

// The bytes a terminal shows as themselves in every locale: printable ASCII.
bool is_printable_ascii(char c);

// text in shell quoting that reads back as the same bytes, itself printable ASCII only:
// printable ASCII in single quotes, as GNU tools quote a file name, a quote as \'; every
// other byte (controls, DEL, and each byte from 0x80 on, in UTF-8 or not) as a C escape
// (\n, \t, \e ...) or in octal (\302\233) within $'...'. The empty text is ''.
std::string quote_argument(std::string_view text);

}  // namespace attenuator::cli
