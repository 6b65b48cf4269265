// Process runs with wall time and peak memory (wait4's rusage), medians of
// interleaved runs, and the report lines.
#include "support/command_runs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace bench {

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    if (n == 0) return 0;
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

Run run(const std::vector<std::string> &argv, const std::string &out, bool showErrors) {
    std::vector<char *> args;
    for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (output >= 0) dup2(output, 1);
        if (!showErrors) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
        }
        execvp(args[0], args.data());
        std::perror(args[0]);
        _exit(127);
    }
    Run result;
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) < 0) {
        result.status = -1;
        return result;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakKiB = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

Run shell(const std::string &command, const std::string &out) { return run({"/bin/sh", "-c", command}, out); }

Comparison compare(const std::vector<std::string> &command, const std::string &floor, int runs) {
    std::vector<double> commandTimes, floorTimes;
    Comparison result;
    for (int i = -1; i < runs; ++i) {
        Run base = shell(floor);
        Run timed = run(command);
        if (timed.status != 0) {
            std::fprintf(stderr, "%s failed with status %d\n", command[0].c_str(), timed.status);
            std::exit(timed.status > 0 ? timed.status : 1);
        }
        if (i < 0) continue; // the warm-up
        floorTimes.push_back(base.seconds);
        commandTimes.push_back(timed.seconds);
        result.commandPeakKiB = std::max(result.commandPeakKiB, timed.peakKiB);
    }
    result.command = median(commandTimes);
    result.floor = median(floorTimes);
    return result;
}

bool report(const std::string &name, const Comparison &comparison, double target) {
    bool met = comparison.ratio() <= target;
    std::printf("%s: %.2fx (command %.3f s, floor %.3f s; target at most %.1fx): %s\n", name.c_str(),
                comparison.ratio(), comparison.command, comparison.floor, target, met ? "ok" : "MISSED");
    std::fflush(stdout);
    return met;
}

bool reportMemory(const std::string &name, long peakKiB, double inputBytes, double target) {
    double ratio = inputBytes > 0 ? peakKiB * 1024.0 / inputBytes : 0;
    bool met = ratio <= target;
    std::printf("%s: peak %.1f MiB = %.2fx the input of %.1f MiB (target at most %.1fx): %s\n", name.c_str(),
                peakKiB / 1024.0, ratio, inputBytes / 1048576.0, target, met ? "ok" : "MISSED");
    std::fflush(stdout);
    return met;
}

std::string machineLoad() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one.empty() ? "unknown" : one;
}

} // namespace bench
