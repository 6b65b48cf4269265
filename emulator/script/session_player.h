// Plays a session script against an emulated Layout session: each step is
// done as the user would do it, each `expect` reads what the screen and the
// session show. Playing stops at the first step that fails.
#pragma once

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "loader/layout_host.h"
#include "script/session_script.h"
#include "ui/palette.h"

namespace emu {

struct Panel;

struct PlayOptions {
    // Relative paths to read (scenes) are taken from `inputDir`, paths to
    // write (scenes, exports, snapshots, requester answers) go to
    // `outputDir`. A relative path the script wrote earlier names that file.
    std::string inputDir = ".";
    std::string outputDir = ".";
    bool verbose = false; // report every step, not only the files written
};

class SessionPlayer {
  public:
    SessionPlayer(LayoutHost &host, PlayOptions options);
    ~SessionPlayer();
    SessionPlayer(const SessionPlayer &) = delete;
    SessionPlayer &operator=(const SessionPlayer &) = delete;

    // False with `error` reading "FILE:LINE: what failed".
    bool play(const Script &script, std::string &error);

    // What the steps did: files written, with their paths; every step when verbose.
    const std::vector<std::string> &report() const { return report_; }

    // The panel the user sees: the newest panel that is shown, else null.
    static Panel *shownPanel();

  private:
    bool run(const ScriptStep &step, std::string &reason);
    bool check(const ScriptStep &step, std::string &reason);
    std::string inputPath(const std::string &path) const;
    std::string outputPath(const std::string &path);

    LayoutHost &host_;
    PlayOptions options_;
    std::deque<std::optional<Rgb>> colourAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::set<std::string> written_;
    std::vector<std::string> report_;
};

} // namespace emu
