// The keyboard: buffered line input for the answers and one-key input for the questions,
// from a terminal or, line by line, from a pipe or a file.
//
// A read that fails (standard input a directory, closed, or a device that reports an
// error) ends the program with a message on standard error naming the failure and
// EXIT_STATUS_INPUT_FAILED; the end of the input is no failure.
#pragma once

namespace attenuator::platform {

// Reads one answer line into buffer, laid out as buffer[0] the capacity (characters plus
// the ending CR), buffer[1] the count of characters stored, then the text ended by a CR.
// On a terminal the line is edited with echo (see LineEditor and LineEcho) and pending
// standard output is written out before the wait; when standard output does not reach the
// terminal (a file), what earlier echoes left on the terminal's line is erased first. From
// a pipe or a file the first capacity - 1 characters of the next line are taken and the
// rest of that line dropped. Returns false when the input has ended and no line was read.
bool read_answer_line(unsigned char* buffer);

// Says that the answer line just read was refused and will be asked for again. On a
// terminal its prompt and its echo, over all the rows they took, go from the screen, and
// the cursor waits where the prompt began, so that the prompt asked again shows alone with
// the next answer. Writes nothing to standard output.
void take_back_answer();

// Reads one key without echo and without Enter and returns its code (KEY_WITHOUT_CHARACTER
// for a key of several bytes). The suspend key (Ctrl-Z) stops the program as during an answer
// line, and after the suspension the question's line is shown again; the interrupt key
// (Ctrl-C) is a key like others, with code 3.
// From a pipe or a file: the first character of the next line, CR for an empty line or the
// end of input.
int read_key();

// Shows key code at the terminal's cursor (see key_echo); nothing when standard input is
// not a terminal.
void echo_key(int code);

}  // namespace attenuator::platform
