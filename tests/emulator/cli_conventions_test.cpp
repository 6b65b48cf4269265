// What a command-line user expects of every command, run on the real
// binary: exit statuses (0 done, 1 failed, 2 a usage error with the
// command's usage), output lost to a full disk is a failure, "-" for
// standard output, one success line on stderr silenced by --quiet,
// --version and --help, the panel font required, and messages that quote
// only a short, escaped piece of what they were given.
#include <gtest/gtest.h>

#include <app/version.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/quoted_text.h"
#include "command_folder.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// The usage and help tests walk this list. A command added here must treat a call without
// arguments as a usage error and show "Usage: tessarune NAME [OPTIONS]" in its help.
const std::vector<std::string> kCommands = {"info", "export", "convert", "render", "run", "preview", "check", "serve"};

struct CliConventions : CommandFolder {
    // The base class goes first, because the lines after it write into its folder.
    void SetUp() override {
        CommandFolder::SetUp();
        fs::copy_file(fs::path(TESSARUNE_SOURCE_DIR) / "examples" / "hero.lws", folder / "hero.lws");
        // Two lines, which are the "2 steps played" that the success line of `run` is expected to
        // report.
        writeFile(folder / "quiet.tess", "load hero.lws\nexpect instances 1\n");
    }
};

TEST_F(CliConventions, UsageErrorsExitTwoWithTheCommandsUsage) {
    // Both texts are matched as beginnings only. Where a message stops after the command's name,
    // the wording that follows is left open.
    struct Case {
        const char *what;
        std::string arguments;
        std::string message; // the first line on stderr
        std::string usage;   // the line after it
    };
    // A vector and not an array, because the loop below adds one row for each command.
    std::vector<Case> cases = {
        {"no arguments", "", "Tessarune: a character picker", "Usage: tessarune [OPTIONS] SUBCOMMAND"},
        {"unknown command", "frob hero.lws", "tessarune: unknown command \"frob\"",
         "Usage: tessarune [OPTIONS] SUBCOMMAND"},
        {"unknown option", "check --bogus " + path("hero.lws"),
         "tessarune check: ", "Usage: tessarune check [OPTIONS] SCENE"},
        {"one argument too many", "export " + path("hero.lws") + " a.xml b.xml",
         "tessarune export: ", "Usage: tessarune export [OPTIONS] SCENE OUT"},
        {"options that exclude each other", "convert --text --binary " + path("hero.lws") + " " + path("x.lws"),
         "tessarune convert: --binary excludes --text", "Usage: tessarune convert [OPTIONS] IN OUT"},
        {"a value of the wrong kind", "info --frame soon " + path("hero.lws"),
         "tessarune info: ", "Usage: tessarune info [OPTIONS] SCENE"},
        {"--quiet with --verbose", "run --quiet --verbose " + path("quiet.tess"),
         "tessarune run: ", "Usage: tessarune run [OPTIONS] SCRIPT"},
    };
    for (const std::string &command : kCommands)
        cases.push_back({"no arguments to a command", command, "tessarune " + command + ": ",
                         "Usage: tessarune " + command + " [OPTIONS]"});
    for (const Case &c : cases) {
        // The brackets matter: they join the second literal to a std::string first. Without them
        // two character pointers would be added, which does not compile.
        SCOPED_TRACE(c.what + (": " + c.arguments));
        EXPECT_EQ(run(c.arguments), 2);
        EXPECT_EQ(out, "");
        // rfind with position 0 can match only at the start, so this tests how stderr begins
        // without searching the rest.
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        size_t line = err.find('\n');
        ASSERT_NE(line, std::string::npos) << err;
        // The usage must start right after the first line break. If nothing follows that break,
        // line + 1 equals the size, which compare() accepts and reports as a difference.
        EXPECT_EQ(err.compare(line + 1, c.usage.size(), c.usage), 0) << err;
    }
    // The row with --text and --binary names x.lws as its output. A usage error must be found
    // before any file is created.
    EXPECT_FALSE(fs::exists(folder / "x.lws"));
}

TEST_F(CliConventions, HelpAndVersionGoToStdoutWithStatusZero) {
    EXPECT_EQ(run("--version"), 0);
    // The version is joined to the literals by the preprocessor's rules for adjacent strings, so
    // the macro must be a string literal. The whole output is compared, so nothing else may be
    // printed.
    EXPECT_EQ(out, "tessarune " TESSARUNE_VERSION "\n");
    EXPECT_EQ(err, "");
    for (const std::string &command : kCommands) {
        SCOPED_TRACE(command);
        EXPECT_EQ(run(command + " --help"), 0);
        EXPECT_NE(out.find("Usage: tessarune " + command + " [OPTIONS]"), std::string::npos) << out;
        EXPECT_EQ(err, "");
    }
}

// Every write to standard output is checked before the command reports
// success; `check` keeps 2 for a report it could not give.
TEST_F(CliConventions, OutputLostToAFullDiskIsAFailure) {
    // The preview case reads this picker, so it is made while standard output still works.
    ASSERT_EQ(run("export " + path("hero.lws") + " " + path("hero.xml")), 0) << err;
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"info " + path("hero.lws"), 1},
        {"info --help", 1},
        {"--version", 1},
        {"check " + path("hero.lws"), 2},
        {"export " + path("hero.lws") + " -", 1},
        {"convert " + path("hero.lws") + " -", 1},
        {"preview " + path("hero.xml") + " -", 1},
        {"render " + path("hero.lws") + " -", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        // Writes to /dev/full fail with "no space left". With buffered output the error may appear
        // only at the flush, so a command that checks just its single writes could still report
        // success.
        EXPECT_EQ(run(c.arguments, ">/dev/full"), c.status);
        EXPECT_NE(err.find("standard output"), std::string::npos) << err;
        // A command that announces success before its output is flushed would leave one of these
        // lines next to the error.
        EXPECT_EQ(err.find("written: "), std::string::npos) << err;
        EXPECT_EQ(err.find("exported: "), std::string::npos) << err;
    }
}

// "-" writes exactly the bytes the command writes to a file, and nothing
// else goes to stdout: the success line is on stderr.
TEST_F(CliConventions, DashWritesTheFileToStandardOutput) {
    ASSERT_EQ(run("export " + path("hero.lws") + " " + path("hero.xml")), 0) << err;
    // Each case runs twice, once into the file and once with "-", and the two results must be the
    // same bytes.
    struct Case {
        std::string arguments; // OUT last
        std::string file;      // written by the same arguments with this file as OUT
        std::string line;      // on stderr with "-"
    };
    const Case cases[] = {
        {"export " + path("hero.lws"), "picker.xml", "picker exported: standard output\n"},
        {"convert " + path("hero.lws"), "hero.lwsb", "scene saved: standard output (binary)\n"},
        {"convert --text " + path("hero.lws"), "hero.lws.txt", "scene saved: standard output (text)\n"},
        {"preview --all " + path("hero.xml"), "all.png", "picker drawn: standard output ("},
        {"render " + path("hero.lws"), "panel.png", "panel written: standard output\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        // The file is written first and read back as the expected bytes. This relies on the
        // command giving the same output for the same input.
        ASSERT_EQ(run(c.arguments + " " + path(c.file)), 0) << err;
        std::string file = readFile(folder / c.file);
        // Two empty results would also be equal, so the file must hold something for the
        // comparison to mean anything.
        ASSERT_FALSE(file.empty());
        ASSERT_EQ(run(c.arguments + " -"), 0) << err;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both values on a failure, and
        // these can be whole PNG images.
        EXPECT_TRUE(out == file) << "stdout differs from the file written";
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
        // The first line break is also the last character, so there is exactly one line. For an
        // empty stderr both sides would be npos and this would hold, which is why the check of the
        // line's beginning is needed too.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
    // A command that took "-" for a file name would have created it in the working directory or in
    // the test's folder.
    EXPECT_FALSE(fs::exists("-"));
    EXPECT_FALSE(fs::exists(folder / "-"));
}

// PNG and a binary scene would garble a terminal; text goes there as it is.
TEST_F(CliConventions, BinaryOutputIsNotWrittenToATerminal) {
    ASSERT_EQ(run("export " + path("hero.lws") + " " + path("hero.xml")), 0) << err;
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"preview " + path("hero.xml") + " -", 1},
        {"render " + path("hero.lws") + " -", 1},
        {"convert " + path("hero.lws") + " -", 1},
        {"convert --text " + path("hero.lws") + " -", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        // A pseudoterminal stands in for the user's terminal. O_NOCTTY keeps it from becoming the
        // controlling terminal of the test process.
        int terminal = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        // The other end of the pair can be opened only after both grantpt() and unlockpt(), so
        // these come before the shell is given its name.
        ASSERT_EQ(grantpt(terminal), 0);
        ASSERT_EQ(unlockpt(terminal), 0);
        // The command line is built here and not by run(), so stderr goes to a file that is read
        // into `err` by hand. Nothing reads the terminal's master end, so what the --text case
        // prints must fit in the terminal's buffer, or the command would wait.
        std::string command =
            quoted(TESSARUNE_CLI_PATH) + " " + c.arguments + " >" + ptsname(terminal) + " 2>" + path("err");
        int status = std::system(command.c_str());
        // Closed only after the command has ended, because closing the master end hangs up the
        // terminal the command is writing to.
        close(terminal);
        err = readFile(folder / "err");
        // A shell that did not exit normally counts as -1, which no case expects.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << err;
        if (c.status != 0) {
            EXPECT_NE(err.find("standard output is a terminal"), std::string::npos) << err;
        }
    }
}

TEST_F(CliConventions, OneSuccessLineOnStderrThatQuietSilences) {
    ASSERT_EQ(run("export " + path("hero.lws") + " " + path("hero.xml")), 0) << err;
    struct Case {
        std::string arguments;
        std::string line;
    };
    // The line names the file really written: the export to "bare" reports bare.xml. A convert to
    // a .lws name without --text is reported as binary.
    const Case cases[] = {
        {"export " + path("hero.lws") + " " + path("a.xml"), "picker exported: " + (folder / "a.xml").string()},
        {"export " + path("hero.lws") + " " + path("bare"), "picker exported: " + (folder / "bare.xml").string()},
        {"convert " + path("hero.lws") + " " + path("a.lws"),
         "scene saved: " + (folder / "a.lws").string() + " (binary)"},
        {"render " + path("hero.lws") + " " + path("a.png"), "panel written: " + (folder / "a.png").string()},
        {"preview " + path("hero.xml") + " " + path("b.png"), "picker drawn: " + (folder / "b.png").string() + " ("},
        {"run " + path("quiet.tess"), (folder / "quiet.tess").string() + ": 2 steps played"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        ASSERT_EQ(run(c.arguments), 0) << err;
        EXPECT_EQ(out, "");
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        // The same command runs again over the file it has just written, so an existing output
        // must not be an error. --quiet comes after the positional arguments and must be accepted
        // there.
        ASSERT_EQ(run(c.arguments + " --quiet"), 0) << err;
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, "");
    }
}

// Without its font the panel would be drawn without texts and the export
// would lay buttons out at other widths: that is an error, not a result.
TEST_F(CliConventions, AMissingFontIsAClearError) {
    // Made before the font is taken away: preview needs this picker, and the export itself fails
    // without a font.
    ASSERT_EQ(run("export " + path("hero.lws") + " " + path("hero.xml")), 0) << err;
    const std::string missing = (folder / "no-such-font.ttf").string();
    // Quoted so that the path stays one value whatever characters the folder's name holds.
    const std::string environment = "TESSARUNE_FONT=" + quoted(missing);
    struct Case {
        std::string arguments;
        int status;
        std::string written; // must not exist afterwards
    };
    const Case cases[] = {
        {"render " + path("hero.lws") + " " + path("a.png"), 1, "a.png"},
        {"export " + path("hero.lws") + " " + path("a.xml"), 1, "a.xml"},
        {"preview " + path("hero.xml") + " " + path("b.png"), 1, "b.png"},
        {"run " + path("quiet.tess"), 1, ""},
        {"check " + path("hero.lws"), 2, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run(c.arguments, "", environment), c.status);
        EXPECT_NE(err.find(missing + ": cannot load the panel font (named by TESSARUNE_FONT)"), std::string::npos)
            << err;
        // Joining an empty name gives the folder itself, which exists, so the cases that write no
        // file must skip this check.
        if (!c.written.empty()) {
            EXPECT_FALSE(fs::exists(folder / c.written));
        }
    }
    // What draws nothing needs no font.
    EXPECT_EQ(run("info " + path("hero.lws"), "", environment), 0) << err;
    EXPECT_EQ(run("convert " + path("hero.lws") + " " + path("c.lws"), "", environment), 0) << err;
}

TEST(QuotedText, QuotesAShortEscapedPiece) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    // The cut comes after 80 bytes: 80 are quoted whole, while 81 give the first 80 and "... (81
    // bytes)" after the closing quote. Control bytes without a short escape become \x and two
    // capital hex digits. Bytes from 0x80 up stay as they are, and so does the backslash byte 0x5c
    // in the case that holds one.
    const Case cases[] = {
        {"Hips", "\"Hips\""},
        {"", "\"\""},
        {"Tab\tName\r\n", "\"Tab\\tName\\r\\n\""},
        {"\x1b[2J\x01\x7f", "\"\\x1B[2J\\x01\\x7F\""},
        {"\x8e\xe8\x95\x5c", "\"\x8e\xe8\x95\x5c\""},
        {std::string(80, 'a'), "\"" + std::string(80, 'a') + "\""},
        {std::string(81, 'a'), "\"" + std::string(80, 'a') + "\"... (81 bytes)"},
    };
    for (const Case &c : cases) EXPECT_EQ(emu::quotedText(c.text), c.quoted);
}

// A script of one 50 MB word gives a line of an error, not 50 MB of one.
TEST_F(CliConventions, ScriptMessagesQuoteAShortPieceOfAHugeWord) {
    // 50 << 20 is 52428800 bytes, so the expected piece is 80 letters in quotes followed by "...
    // (52428800 bytes)", about a hundred characters in all.
    const std::string huge(50 << 20, 'w');
    const std::string piece = "\"" + std::string(80, 'w') + "\"... (" + std::to_string(huge.size()) + " bytes)";
    struct Case {
        std::string line;
        std::string message;
    };
    // The huge word stands in a different place each time, as the step, as the check and as a
    // coordinate, and each of these messages must shorten it.
    const Case cases[] = {
        {huge, "huge.tess:1: unknown step " + piece},
        {"expect " + huge, "huge.tess:1: expect: unknown check " + piece},
        {"mouse down " + huge + " 5",
         "huge.tess:1: mouse down|move|up X Y: a coordinate must be an integer, not " + piece},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        writeFile(folder / "huge.tess", c.line + "\n");
        EXPECT_EQ(run("run " + path("huge.tess")), 1);
        // The limit leaves room for the message and the folder's path, but is far below the size
        // of the word.
        EXPECT_LT(err.size(), 400u);
        // The line break is part of the match, so nothing may follow the shortened piece on its
        // line. A failure prints at most 400 characters of stderr, even if the word was not cut.
        EXPECT_NE(err.find(c.message + "\n"), std::string::npos) << err.substr(0, 400);
    }
}

} // namespace
