// Standard output a pipe whose reader has gone, as in `attenuator ... | head -c 10`: every
// output of the program ends quietly by SIGPIPE, as the shell's other tools do, with nothing
// on standard error and nothing left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "program_run.h"

namespace attenuator::testing {
namespace {

// One output of the program: its arguments and the answers on its standard input.
struct Output {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    // It writes more than a pipe holds at the least (checked), so that it still writes
    // when a reader that stops after the first bytes has gone.
    bool beyond_a_pipe;
};

void PrintTo(const Output& output, std::ostream* out) {
    *out << output.name;
}

std::vector<std::string> design(std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"--source", "10k", "--load",  "100k",
                                          "--db",     "3",   "--steps", "64"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

const std::vector<Output> OUTPUTS = {
    {"Report", design({"--format", "report"}), "", true},
    {"Csv", design({"--format", "csv"}), "", true},
    {"Json", design({"--format", "json"}), "", true},
    {"ReportE24", design({"--series", "E24"}), "", true},
    {"CsvE24", design({"--series", "E24", "--format", "csv"}), "", true},
    {"JsonE24", design({"--series", "E24", "--format", "json"}), "", true},
    {"ReportTolerance", design({"--tolerance", "1", "--trials", "1000"}), "", true},
    {"CsvTolerance", design({"--tolerance", "1", "--trials", "1000", "--format", "csv"}), "", true},
    {"JsonTolerance", design({"--tolerance", "1", "--trials", "1000", "--format", "json"}), "",
     true},
    {"PartsCsv", design({"--series", "E24", "--parts", "--format", "csv"}), "", false},
    {"Help", {"--help"}, "", false},
    {"Dialogue", {}, "10\n100\n3\n64\nn\nn\n", true},
};

// How standard output's reader leaves: before the program starts, or after the first bytes.
enum class Reader { gone_at_start, gone_after_first_bytes };

void PrintTo(Reader reader, std::ostream* out) {
    *out << (reader == Reader::gone_at_start ? "gone at start" : "gone after the first bytes");
}

constexpr std::size_t FIRST_BYTES = 10;

std::vector<Output> outputs_beyond_a_pipe() {
    std::vector<Output> result;
    for (const Output& output : OUTPUTS) {
        if (output.beyond_a_pipe) {
            result.push_back(output);
        }
    }
    return result;
}

// A fresh directory for the program to work in, and its temporary files too.
class WorkDirectory {
  public:
    explicit WorkDirectory(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("closed_output_" + std::to_string(::getpid()) + "_" + name)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directory(path_);
    }
    ~WorkDirectory() { std::filesystem::remove_all(path_); }
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool empty() const { return std::filesystem::is_empty(path_); }

  private:
    std::filesystem::path path_;
};

class ClosedOutput : public ::testing::TestWithParam<std::tuple<Output, Reader>> {};

TEST_P(ClosedOutput, EndsQuietlyBySigpipe) {
    const auto& [output, reader] = GetParam();
    ProgramRun run;
    run.argv = {ATTENUATOR_BINARY};
    run.argv.insert(run.argv.end(), output.arguments.begin(), output.arguments.end());
    run.input = output.input;
    // Each run in a directory of its own, also for its temporary files.
    auto work_in = [&](const WorkDirectory& directory) {
        run.directory = directory.path();
        run.environment = {{"TMPDIR", directory.path().string()}};
    };

    // Read to its end, the output is whole and the program content.
    const WorkDirectory whole_directory(std::string(output.name) + "_whole");
    work_in(whole_directory);
    const ProgramResult whole = run_program(run);
    ASSERT_EQ(whole.exit_code(), EXIT_SUCCESS_STATUS) << whole.err;
    ASSERT_EQ(whole.err, "");
    ASSERT_FALSE(whole.out.empty());
    if (reader == Reader::gone_after_first_bytes) {
        ASSERT_GT(whole.out.size(), least_pipe_size() + FIRST_BYTES)
            << "the program could write all of it before the reader goes";
    }

    const WorkDirectory directory(output.name);
    work_in(directory);
    run.output_read_limit = reader == Reader::gone_at_start ? 0 : FIRST_BYTES;
    const ProgramResult cut = run_program(run);
    EXPECT_FALSE(cut.timed_out) << "something held standard error open";
    EXPECT_EQ(cut.signal(), SIGPIPE) << "wait status " << cut.wait_status;
    EXPECT_EQ(cut.err, "");
    EXPECT_EQ(cut.out, whole.out.substr(0, *run.output_read_limit));
    EXPECT_FALSE(cut.group_outlived) << "a process the program started outlived it";
    EXPECT_TRUE(directory.empty()) << "files were left in " << directory.path();
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<Output, Reader>>& info) {
    return std::get<0>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(ReaderGoneAtStart, ClosedOutput,
                         ::testing::Combine(::testing::ValuesIn(OUTPUTS),
                                            ::testing::Values(Reader::gone_at_start)),
                         case_name);

INSTANTIATE_TEST_SUITE_P(ReaderGoneAfterFirstBytes, ClosedOutput,
                         ::testing::Combine(::testing::ValuesIn(outputs_beyond_a_pipe()),
                                            ::testing::Values(Reader::gone_after_first_bytes)),
                         case_name);

}  // namespace
}  // namespace attenuator::testing
