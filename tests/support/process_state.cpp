#include "process_state.h"

#include <sys/syscall.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace attenuator::testing {

namespace {

// /proc/PID/stat from behind the command's name: "state ppid ...". The name may hold blanks
// and parentheses, so it ends at the last ") ". Empty when the process is gone.
std::string stat_after_name(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(") ");
    return close != std::string::npos ? text.substr(close + 2) : std::string();
}

}  // namespace

char process_state(pid_t pid) {
    const std::string fields = stat_after_name(pid);
    return fields.empty() ? '\0' : fields[0];
}

pid_t parent_of(pid_t pid) {
    std::istringstream fields(stat_after_name(pid));
    char state = '\0';
    pid_t parent = -1;
    return fields >> state >> parent ? parent : -1;
}

bool waits_for_input(pid_t pid) {
    if (process_state(pid) != 'S') {
        return false;
    }
    // "number arg0 arg1 ...", or "running" while it runs.
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string first_argument;
    if (!(file >> number >> first_argument)) {
        return false;
    }
    if (number == SYS_read) {
        return first_argument == "0x0";
    }
#ifdef SYS_poll
    if (number == SYS_poll) {
        return true;
    }
#endif
    return number == SYS_ppoll;
}

std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream file(task.path() / "children");
        pid_t child = 0;
        while (file >> child) {
            children.push_back(child);
        }
    }
    return children;
}

}  // namespace attenuator::testing
