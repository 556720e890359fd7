#include "child_command.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace attenuator::testing {

namespace {

// This process's environment with the settings put on top.
std::vector<std::string> child_environment(const EnvironmentSettings& settings) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const bool replaced = std::any_of(
            settings.begin(), settings.end(),
            [&](const auto& variable) { return text.substr(0, text.find('=')) == variable.first; });
        if (!replaced) {
            result.emplace_back(text);
        }
    }
    for (const auto& [name, value] : settings) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// A vector of pointers to the strings, ended by a null pointer, as exec takes them.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& text : strings) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

ChildCommand::ChildCommand(std::vector<std::string> argv, const EnvironmentSettings& settings)
    : arguments_(std::move(argv)), environment_(child_environment(settings)) {
    if (arguments_.empty()) {
        throw std::invalid_argument("a child needs a program to run");
    }
    argv_ = pointers(arguments_);
    envp_ = pointers(environment_);
}

void ChildCommand::exec() {
    // Set as the whole environment, so that execvp also searches the child's PATH.
    environ = envp_.data();
    ::execvp(argv_[0], argv_.data());
    _exit(127);
}

}  // namespace attenuator::testing
