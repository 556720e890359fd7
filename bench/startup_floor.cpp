// The floor a whole run of the program is measured against: a process that starts, writes
// one line and ends, built by the same compiler with the same options.
#include <cstdio>

int main() {
    return std::puts("Constant source load log attenuator") < 0 ? 1 : 0;
}
