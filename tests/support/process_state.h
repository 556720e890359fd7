// What /proc tells about a process the tests started: whether it is stopped, what it waits
// in, which process started it and which processes it started.
#pragma once

#include <sys/types.h>

#include <vector>

namespace attenuator::testing {

// The state letter of /proc/PID/stat ('R', 'S', 'T' for stopped, 'Z'...); 0 when the
// process is gone.
char process_state(pid_t pid);

// Whether the process waits for its standard input: it sleeps in a read of descriptor 0
// or in a poll (the program under test polls nothing else while it waits for input).
bool waits_for_input(pid_t pid);

// The parent of the process; -1 when the process is gone.
pid_t parent_of(pid_t pid);

// The children of the process (the threads' children together).
std::vector<pid_t> children_of(pid_t pid);

}  // namespace attenuator::testing
