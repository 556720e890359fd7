// The standard descriptors as the program was started with them.
#pragma once

namespace attenuator::platform {

// Makes a standard descriptor (0, 1, 2) that is closed at start stay closed for all the
// program does with it: a placeholder that refuses every read and write with EBADF, as a
// closed descriptor would, holds its number, so that no descriptor the program opens later
// (the terminal for the echo, the spooler's pipe) takes that number and gets the text
// meant for it. The placeholder closes on exec, so a program started later finds the
// descriptor closed too. Called first thing at program start.
void hold_closed_standard_descriptors() noexcept;

}  // namespace attenuator::platform
