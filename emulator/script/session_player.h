// Plays a session script against an emulated Layout session: each step is
// done as the user would do it, each `expect` reads what the screen and the
// session show. Playing stops at the first step that fails. While a player
// lives it answers the session's requesters.
#pragma once

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "script/session_script.h"
#include "session/session.h"
#include "ui/palette.h"

namespace emu {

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
    SessionPlayer(Session &session, PlayOptions options);
    ~SessionPlayer();
    SessionPlayer(const SessionPlayer &) = delete;
    SessionPlayer &operator=(const SessionPlayer &) = delete;

    // False with `error` reading "FILE:LINE: what failed".
    bool play(const Script &script, std::string &error);

    // What the steps did: files written, with their paths; every step when verbose.
    const std::vector<std::string> &report() const { return report_; }

  private:
    bool run(const ScriptStep &step, std::string &reason);
    bool check(const ScriptStep &step, std::string &reason);
    std::string inputPath(const std::string &path) const;
    std::string outputPath(const std::string &path);

    Session &session_;
    PlayOptions options_;
    std::deque<std::optional<Rgb>> colourAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::set<std::string> written_;
    std::vector<std::string> report_;
};

} // namespace emu
