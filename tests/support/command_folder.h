// A test's own folder and the `tessarune` command run on files in it, its
// standard output and error captured.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_files.h"

// A word for the shell, taken as it is.
inline std::string quoted(const std::string &text) { return "'" + text + "'"; }

struct CommandFolder : ::testing::Test {
    std::filesystem::path folder;
    std::string out, err;

    // Named by the process and the test, so that tests run side by side
    // never share one.
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("tessarune-command-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string path(const std::string &name) const { return quoted((folder / name).string()); }

    // The exit status of `tessarune ARGUMENTS`, -1 when it did not exit;
    // `stdoutTo` replaces the capture of stdout (e.g. ">/dev/full") and
    // `environment` goes before the command.
    int run(const std::string &arguments, const std::string &stdoutTo = {}, const std::string &environment = {}) {
        std::string command = environment + " " + quoted(TESSARUNE_CLI_PATH) + " " + arguments + " " +
                              (stdoutTo.empty() ? ">" + path("out") : stdoutTo) + " 2>" + path("err");
        int status = std::system(command.c_str());
        out = readFile(folder / "out");
        err = readFile(folder / "err");
        std::filesystem::remove(folder / "out");
        std::filesystem::remove(folder / "err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};
