// A command stopped at a chosen moment of writing a file, and sent a signal
// there: the child runs under ptrace, is held at the entry of the system
// call that marks the moment (on a file in a given folder), gets the signal
// while held, and is let go. So the signal lands at the same point of the
// write on every run, with nothing in the program built for the test.
//
// A file system without unnamed files (O_TMPFILE) is stood in for by a
// seccomp filter that refuses them as such a file system does.
#pragma once

#include <string>
#include <vector>

namespace testchild {

enum class Moment {
    FirstWrite, // the first write to a file in the folder
    Flush,      // fsync of a file in the folder (not of the folder itself)
    Link,       // linkat to a name in the folder
    Rename,     // rename to a name in the folder
};
const char *momentName(Moment moment);

enum class Temporaries { AsTheSystemHas, NamedOnly };

struct Interrupted {
    bool reached = false; // the moment came and the signal was sent
    int status = -1;      // as waitpid gives it
    std::string stopped;  // the call and its file, for messages
    std::vector<std::string> entries; // the folder's entries at that moment, sorted
    std::string unavailable;          // why the child could not be run so, if it could not
};

// Runs `argv` (argv[0] a path) with stdout and stderr to `output`.
Interrupted interruptAt(const std::vector<std::string> &argv, const std::string &folder, Moment moment, int signal,
                        Temporaries temporaries, const std::string &output);

// From now on this process and what it executes get EOPNOTSUPP for an
// O_TMPFILE open. False when the filter cannot be installed.
bool refuseUnnamedFiles();

// The process's umask, read without setting it; -1 when it cannot be read.
int currentUmask();

} // namespace testchild
