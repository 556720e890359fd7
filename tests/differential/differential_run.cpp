/*
 * Turns the command line into run options and runs a randomized check over several threads. The
 * cases are cut into chunks that the workers claim from one shared atomic counter, each chunk
 * seeding its own generator, so the cases do not depend on which thread takes them. A shared flag
 * stops the workers after a disagreement, and the calling thread reports once all are joined.
 * Options come from parse_run_options first: run_cases starts exactly the threads it is given, and
 * with zero it would check nothing.
 */
#include "differential_run.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace attenuator::differential {
namespace {

// Cases per chunk: large enough to keep the threads busy, small enough to stop soon.
constexpr std::uint64_t CHUNK_CASES = 1 << 14;

// SplitMix64: turns the run's seed and a chunk number into well-spread generator seeds.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Writes value only on success, so a failed try leaves the caller's value alone and the next
// option name can be tried. An empty number, a sign or a blank is refused.
bool read_number(const char* argument, const char* name, std::uint64_t& value) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0 || argument[length] == '\0') {
        return false;
    }
    std::uint64_t result = 0;
    for (const char* c = argument + length; *c != '\0'; ++c) {
        // Tested before the multiplication: a result within this bound still has room for a
        // further digit 9, so the product cannot wrap.
        if (*c < '0' || *c > '9' || result > (UINT64_MAX - 9) / 10) {
            return false;
        }
        result = result * 10 + static_cast<std::uint64_t>(*c - '0');
    }
    value = result;
    return true;
}

// The cores this process may run on, which in a container can be fewer than the machine's.
unsigned usable_cores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&cores));
    }
    // hardware_concurrency may return 0 when it cannot tell, and a run needs at least one worker.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::optional<RunOptions> parse_run_options(int argc, char** argv) {
    RunOptions options;
    bool seed_given = false;
    for (int i = 1; i < argc; ++i) {
        std::uint64_t value = 0;
        if (read_number(argv[i], "--count=", value)) {
            options.count = value;
        } else if (read_number(argv[i], "--seed=", value)) {
            options.seed = value;
            seed_given = true;
        } else if (read_number(argv[i], "--threads=", value) && value > 0 && value <= 1024) {
            options.threads = static_cast<unsigned>(value);
        } else {
            std::fprintf(stderr, "usage: %s [--count=N] [--seed=N] [--threads=N]\n", argv[0]);
            return std::nullopt;
        }
    }
    if (!seed_given) {
        std::random_device device;
        // random_device yields 32 bits a call, so two draws fill the upper and the lower half of
        // the seed.
        options.seed = (std::uint64_t{device()} << 32) ^ device();
    }
    // Zero can only mean that the option was absent, since --threads=0 ends in the usage text
    // above.
    if (options.threads == 0) {
        options.threads = usable_cores();
    }
    return options;
}

int run_cases(const char* what, const RunOptions& options, const CaseCheck& check) {
    std::printf("%s: %" PRIu64 " cases, seed %" PRIu64 ", %u threads\n", what, options.count,
                options.seed, options.threads);
    // Flushed at once, so that the seed is already out should a check crash the process.
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();

    // Rounded up, so a partial chunk counts: 10,000,000 cases make 611 chunks, the last one of
    // 5,760.
    const std::uint64_t chunks = (options.count + CHUNK_CASES - 1) / CHUNK_CASES;
    std::atomic<std::uint64_t> next_chunk{0};
    std::atomic<std::uint64_t> checked{0};
    std::atomic<bool> failed{false};
    std::mutex failure_lock;
    std::string failure;

    auto worker = [&] {
        for (;;) {
            const std::uint64_t chunk = next_chunk.fetch_add(1);
            // The flag is read only between chunks, so a worker finishes the chunk it is on after
            // another has failed.
            if (chunk >= chunks || failed.load()) {
                return;
            }
            // The inner mix spreads neighbouring chunk numbers before they meet the seed. Seeding
            // by thread instead would make a run impossible to repeat with another thread count.
            std::mt19937_64 rng(mix(options.seed ^ mix(chunk)));
            const std::uint64_t first = chunk * CHUNK_CASES;
            const std::uint64_t cases = std::min(CHUNK_CASES, options.count - first);
            for (std::uint64_t i = 0; i < cases; ++i) {
                if (auto mismatch = check(rng)) {
                    const std::lock_guard<std::mutex> lock(failure_lock);
                    // Only the first worker to get here keeps its text; later disagreements are
                    // dropped.
                    if (!failed.exchange(true)) {
                        failure = *mismatch;
                    }
                    return;
                }
            }
            checked.fetch_add(cases);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < options.threads; ++t) {
        threads.emplace_back(worker);
    }
    // After the joins no worker is left to write, so failure can be read without the lock.
    for (auto& thread : threads) {
        thread.join();
    }

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed.load()) {
        std::printf("MISMATCH %s\n", failure.c_str());
        std::printf("repeat with --seed=%" PRIu64 " --count=%" PRIu64 "\n", options.seed,
                    options.count);
        return EXIT_STATUS_MISMATCH;
    }
    std::printf("%s: %" PRIu64 " cases agreed with the reference in %.1f s\n", what, checked.load(),
                seconds);
    return EXIT_STATUS_AGREED;
}

std::string quoted_bytes(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Where char is signed, a byte such as 0xa0 would be negative and print as a long octal
        // number; unsigned it gives \240.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\' && c != '"') {
            quoted += c;
        } else {
            // Octal takes at most three digits, so a following digit stays itself.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            quoted += escape;
        }
    }
    return quoted + "\"";
}

}  // namespace attenuator::differential
