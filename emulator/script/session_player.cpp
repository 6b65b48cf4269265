// The player: the requester answers, the paths a script reads and writes,
// and the steps played in order.
#include "script/session_player.h"

#include <cstdio>
#include <filesystem>

#include "files/path_confinement.h"
#include "services/layout_services.h"

namespace emu {

SessionPlayer::SessionPlayer(Session &session, PlayOptions options) : session_(session), options_(std::move(options)) {
    session_.answerColorPick = [this](LWColorPickLocal &request) {
        if (colourAnswers_.empty()) {
            session_.log.push_back("colour picker \"" + std::string(request.title ? request.title : "") +
                                   "\" cancelled: the script gave no answer");
            return false;
        }
        std::optional<Rgb> answer = colourAnswers_.front();
        colourAnswers_.pop_front();
        if (!answer) return false;
        request.red = static_cast<float>(answer->r) / 255.0f;
        request.green = static_cast<float>(answer->g) / 255.0f;
        request.blue = static_cast<float>(answer->b) / 255.0f;
        return true;
    };
    session_.answerFileRequest = [this](LWFileReqLocal &request) {
        if (fileAnswers_.empty()) {
            session_.log.push_back("file requester \"" + std::string(request.title ? request.title : "") +
                                   "\" cancelled: the script gave no answer");
            return false;
        }
        std::optional<std::string> answer = fileAnswers_.front();
        fileAnswers_.pop_front();
        if (!answer) return false;
        written_.insert(*answer);
        return fillFileRequest(*answer, request);
    };
}

SessionPlayer::~SessionPlayer() {
    session_.answerColorPick = nullptr;
    session_.answerFileRequest = nullptr;
}

std::string SessionPlayer::inputPath(const std::string &path) const {
    std::filesystem::path given(path);
    if (given.is_absolute()) return path;
    for (const std::string &written : written_)
        if (written == (std::filesystem::path(options_.outputDir) / given).string()) return written;
    return (std::filesystem::path(options_.inputDir) / given).string();
}

bool SessionPlayer::outputPath(const std::string &path, std::string &full, std::string &reason) {
    if (!confinedWritePath(options_.outputDir, path, "the output folder", full, reason)) return false;
    written_.insert(full);
    return true;
}

Panel *SessionPlayer::shownPanel(std::string &reason) const {
    Panel *panel = session_.shownPanel();
    if (panel == nullptr) reason = "no panel is open";
    return panel;
}

bool SessionPlayer::expectedPath(const std::string &path, std::string &full, std::string &reason) const {
    return confinedWritePath(options_.outputDir, path, "the output folder", full, reason);
}

bool SessionPlayer::withdrawUntakenAnswer(const std::string &path) {
    if (fileAnswers_.empty() || fileAnswers_.front() != path) return false;
    fileAnswers_.pop_front();
    return true;
}

std::string loadRefusal(const std::vector<std::string> &log, size_t from) {
    static const std::string kRefused = ": the instance's load function answered: ";
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].find(kRefused) != std::string::npos) return log[i];
    return {};
}

bool SessionPlayer::play(const Script &script, std::string &error) {
    for (const std::unique_ptr<ScriptStep> &step : script.steps) {
        std::string reason;
        if (options_.verbose) report_.push_back(std::to_string(step->line) + ": " + step->source);
        size_t logged = session_.log.size();
        bool done = step->play(*this, reason);
        if (done && session_.log.size() >= logged) {
            reason = loadRefusal(session_.log, logged);
            done = reason.empty();
        }
        if (!done) {
            error = script.fileName + ":" + std::to_string(step->line) + ": " + step->source + ": " + reason;
            return false;
        }
    }
    return true;
}

} // namespace emu
