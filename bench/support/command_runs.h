// Whole commands timed against a floor: a plain tool doing the least the job
// needs on the same bytes (`wc -l` scans them, `cat` copies them, `dd
// conv=fsync` writes them durably), run in the same process tree and
// interleaved with the command, so that both see the same machine. Each
// measure is the median of its runs, after one warm-up run of each that
// brings the files into the page cache.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Run {
    double seconds = 0;
    long peakKiB = 0; // the child's peak resident set
    int status = 0;   // its exit status; -1 when it did not exit normally
};

// Runs `argv` (argv[0] found on PATH) with standard output to `out` and
// standard error to /dev/null unless `showErrors`, and waits for it.
Run run(const std::vector<std::string> &argv, const std::string &out = "/dev/null", bool showErrors = true);
// The same through /bin/sh -c, for floors that are pipelines.
Run shell(const std::string &command, const std::string &out = "/dev/null");

struct Comparison {
    double command = 0;     // median seconds
    double floor = 0;       // median seconds
    long commandPeakKiB = 0; // the largest peak over the command's runs
    double ratio() const { return floor > 0 ? command / floor : 0; }
};

// `runs` interleaved pairs (floor, command) after a warm-up of each; a run
// of the command that fails ends the program with its status.
Comparison compare(const std::vector<std::string> &command, const std::string &floor, int runs = 5);

// Prints "NAME: R× (command S s, floor F s; target at most T×): ok" or
// "... MISSED", and answers whether the target was met.
bool report(const std::string &name, const Comparison &comparison, double target);
// Peak memory against a size: "NAME: peak P MiB = R× the input (target at
// most T×): ok".
bool reportMemory(const std::string &name, long peakKiB, double inputBytes, double target);

// The one-minute load average, for the figures' context.
std::string machineLoad();

} // namespace bench
