// Times whole processes: the program through a scripted 64-step session (answers from a
// file, report to /dev/null) against the start-up floor, alternating the two, and compares
// the medians of wall time and of peak memory (maximum resident set size, as /usr/bin/time
// reports it: posix_spawn's child shares this process's memory until it executes, so its
// own rusage would count this driver).
//
//   process_bench PROGRAM FLOOR [RUNS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int DEFAULT_RUNS = 101;
constexpr char SESSION[] = "10\n100\n1\n64\nn\nn\n";

// Runs argv once with standard input from input_path and output to /dev/null; returns the
// wall time in microseconds.
double run_once(const std::vector<const char*>& arguments, const char* input_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input_path, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const char* argument : arguments) {
        argv.push_back(const_cast<char*>(argument));
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not end with status 0\n", argv[0]);
        std::exit(1);
    }
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// Peak memory of one run of program in KiB, measured by /usr/bin/time.
double peak_memory_kib(const char* program, const char* input_path, const char* report_path) {
    run_once({"/usr/bin/time", "-f", "%M", "-o", report_path, program}, input_path);
    FILE* report = std::fopen(report_path, "r");
    double kib = 0;
    if (report == nullptr || std::fscanf(report, "%lf", &kib) != 1) {
        std::fprintf(stderr, "no figure from /usr/bin/time\n");
        std::exit(1);
    }
    std::fclose(report);
    return kib;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM FLOOR [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : DEFAULT_RUNS;
    char input_path[] = "/tmp/attenuator-session-XXXXXX";
    const int fd = mkstemp(input_path);
    if (fd < 0 ||
        write(fd, SESSION, sizeof SESSION - 1) != static_cast<ssize_t>(sizeof SESSION - 1)) {
        std::perror("session file");
        return 1;
    }
    close(fd);

    const std::string report_path = std::string(input_path) + ".time";
    std::vector<double> program_wall, floor_wall, program_rss, floor_rss;
    run_once({argv[1]}, input_path);  // warm the page cache for both
    run_once({argv[2]}, input_path);
    for (int i = 0; i < runs; ++i) {
        program_wall.push_back(run_once({argv[1]}, input_path));
        floor_wall.push_back(run_once({argv[2]}, input_path));
        program_rss.push_back(peak_memory_kib(argv[1], input_path, report_path.c_str()));
        floor_rss.push_back(peak_memory_kib(argv[2], input_path, report_path.c_str()));
    }
    unlink(input_path);
    unlink(report_path.c_str());

    const double wall_ratio = median(program_wall) / median(floor_wall);
    const double rss_ratio = median(program_rss) / median(floor_rss);
    std::printf("runs each:          %d (alternating)\n", runs);
    std::printf("median wall time:   program %.1f us, floor %.1f us, ratio %.3f\n",
                median(program_wall), median(floor_wall), wall_ratio);
    std::printf("median peak memory: program %.0f KiB, floor %.0f KiB, ratio %.3f\n",
                median(program_rss), median(floor_rss), rss_ratio);
    return 0;
}
