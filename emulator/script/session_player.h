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
    // `outputDir` (the script reader refuses a written path that is
    // absolute or climbs out with ".."). A relative path the script wrote
    // earlier names that file.
    std::string inputDir = ".";
    std::string outputDir = ".";
    bool verbose = false; // report every step, not only the files written
};

// The first entry of the session's log from `from` on in which an instance's
// load function refused its block of a scene being read; empty when none.
// Such a load leaves the scene loaded, as Layout does, but the front end
// that asked for it reports the refusal.
std::string loadRefusal(const std::vector<std::string> &log, size_t from);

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

    // What the steps work with.
    Session &session() { return session_; }
    // The panel the user sees; null with `reason` when none is shown.
    Panel *shownPanel(std::string &reason) const;
    std::string inputPath(const std::string &path) const;
    // A path the script writes, in `full`; reading it later names the same
    // file. False with `reason` when it would lead out of the output folder
    // (through a link there, say).
    bool outputPath(const std::string &path, std::string &full, std::string &reason);
    // Where a file the script expects is looked for; false as for outputPath.
    bool expectedPath(const std::string &path, std::string &full, std::string &reason) const;
    void reported(std::string line) { report_.push_back(std::move(line)); }
    // Answers for the requesters the module opens, taken in order;
    // nullopt cancels.
    void answerColourPicker(std::optional<Rgb> colour) { colourAnswers_.push_back(colour); }
    void answerFileRequester(std::optional<std::string> path) { fileAnswers_.push_back(std::move(path)); }
    // An answer for the very next file requester, before those queued; false
    // (the answer withdrawn) when no requester took it by the time of the
    // matching `withdrawUntakenAnswer`.
    void answerNextFileRequester(const std::string &path) { fileAnswers_.push_front(path); }
    bool withdrawUntakenAnswer(const std::string &path);

  private:
    Session &session_;
    PlayOptions options_;
    std::deque<std::optional<Rgb>> colourAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::set<std::string> written_;
    std::vector<std::string> report_;
};

} // namespace emu
