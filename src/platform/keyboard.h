// The keyboard: buffered line input for the answers and one-key input for the questions,
// from a terminal or, line by line, from a pipe or a file.
#pragma once

namespace attenuator::platform {

// Reads one answer line into buffer, laid out as buffer[0] the capacity (characters plus
// the ending CR), buffer[1] the count of characters stored, then the text ended by a CR.
// On a terminal the line is edited with echo (see LineEditor), the line is first erased
// from the cursor on, and pending standard output is written out before the wait. From a
// pipe or a file the first capacity - 1 characters of the next line are taken and the rest
// of that line dropped. Returns false when the input has ended and no line was read.
bool buffered_keyboard_input(unsigned char* buffer);

// Reads one key without echo and without Enter and returns its code (KEY_WITHOUT_CHARACTER
// for a key of several bytes). From a pipe or a file: the first character of the next
// line, CR for an empty line or the end of input.
int direct_console_input();

// Shows key code at the terminal's cursor (see key_echo); nothing when standard input is
// not a terminal.
void echo_key(int code);

}  // namespace attenuator::platform
