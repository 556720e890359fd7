// Writes the bash completion, made from the option table, to the file named by its one
// argument; the build runs it, and the installation ships what it wrote.
#include <cstdio>
#include <fstream>

#include "cli/completion_script.h"
#include "exit_status.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: attenuator_completion FILE\n", stderr);
        return attenuator::EXIT_STATUS_BAD_ARGUMENT;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << attenuator::cli::bash_completion_script();
    file.close();
    if (!file) {
        std::perror(argv[1]);
        return attenuator::EXIT_STATUS_OUTPUT_FAILED;
    }
    return attenuator::EXIT_STATUS_SUCCESS;
}
