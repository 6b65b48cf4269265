// Steps as user actions on the emulated session, and the checks of `expect`.
#include "script/session_player.h"

#include <cstdio>
#include <filesystem>

#include "picker/picker_preview.h"
#include "script/panel_reader.h"
#include "script/picker_clicks.h"
#include "services/layout_services.h"
#include "session/editor_screen.h"
#include "ui/panel_controls.h"
#include "ui/panel_input.h"
#include "ui/panel_surface.h"
#include "ui/png_writer.h"

namespace emu {

namespace {

std::string quotedList(const std::vector<std::string> &words) {
    if (words.empty()) return "nothing";
    std::string text;
    for (const std::string &word : words) text += (text.empty() ? "\"" : ", \"") + word + "\"";
    return text;
}

std::string numberList(const std::vector<int> &numbers) {
    if (numbers.empty()) return "none";
    std::string text;
    for (int n : numbers) {
        if (!text.empty()) text += ' ';
        text += std::to_string(n);
    }
    return text;
}

std::string rgbText(Rgb c) { return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b); }

bool panelNeeded(const Session &session, Panel *&panel, std::string &reason) {
    panel = session.shownPanel();
    if (panel == nullptr) reason = "no panel is open";
    return panel != nullptr;
}

} // namespace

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

std::string SessionPlayer::outputPath(const std::string &path) {
    std::filesystem::path given(path);
    std::string full = given.is_absolute() ? path : (std::filesystem::path(options_.outputDir) / given).string();
    written_.insert(full);
    return full;
}

bool SessionPlayer::play(const Script &script, std::string &error) {
    for (const ScriptStep &step : script.steps) {
        std::string reason;
        if (options_.verbose) report_.push_back(std::to_string(step.line) + ": " + step.source);
        bool done = step.kind == StepKind::Expect ? check(step, reason) : run(step, reason);
        if (!done) {
            error = script.fileName + ":" + std::to_string(step.line) + ": " + step.source + ": " + reason;
            return false;
        }
    }
    return true;
}

bool SessionPlayer::run(const ScriptStep &step, std::string &reason) {
    Panel *panel = nullptr;
    switch (step.kind) {
    case StepKind::Load: return session_.loadSceneFile(inputPath(step.words[0]), reason);
    case StepKind::Save: {
        static const SceneForm forms[] = {SceneForm::AsLoaded, SceneForm::Text, SceneForm::Binary};
        std::string path = outputPath(step.words[0]);
        if (!session_.saveSceneFile(path, reason, forms[step.numbers[0]])) return false;
        report_.push_back("scene saved: " + path);
        return true;
    }
    case StepKind::Select:
    case StepKind::AddToSelection: {
        std::vector<uint32_t> ids;
        for (const std::string &name : step.words) {
            const Item *item = session_.itemNamed(name);
            if (item == nullptr) {
                reason = "the scene has no item named \"" + name + "\"";
                return false;
            }
            ids.push_back(item->id);
        }
        session_.select(ids, step.kind == StepKind::AddToSelection);
        return true;
    }
    case StepKind::AddMaster: return session_.addMaster(reason) != nullptr;
    case StepKind::RemoveMaster: {
        if (session_.instances.empty()) {
            reason = "the scene holds no master instance";
            return false;
        }
        size_t n = step.numbers.empty() ? session_.instances.size() : static_cast<size_t>(step.numbers[0]);
        if (n > session_.instances.size()) {
            reason = "the scene holds " + std::to_string(session_.instances.size()) + " instances";
            return false;
        }
        session_.removeMaster(session_.instances[n - 1].get());
        return true;
    }
    case StepKind::Open: {
        size_t n = step.numbers.empty() ? 1 : static_cast<size_t>(step.numbers[0]);
        if (n > session_.instances.size()) {
            reason = "the scene holds " + std::to_string(session_.instances.size()) + " instances";
            return false;
        }
        if (LWError failure = session_.openOptions(session_.instances[n - 1].get())) {
            reason = std::string("the options entry failed: ") + failure;
            return false;
        }
        return true;
    }
    case StepKind::Close: return session_.closePanel(reason);
    case StepKind::Press:
    case StepKind::Type:
    case StepKind::Toggle: {
        Control *control = session_.control(step.control, reason);
        if (control == nullptr) return false;
        if (step.kind == StepKind::Type) return typeIntoControl(*control, step.words[0], reason);
        if (step.kind == StepKind::Toggle) return session_.toggle(*control, reason);
        return session_.press(*control, reason);
    }
    case StepKind::AnswerColor:
        if (step.cancel)
            colourAnswers_.push_back(std::nullopt);
        else
            colourAnswers_.push_back(Rgb{static_cast<uint8_t>(step.numbers[0]), static_cast<uint8_t>(step.numbers[1]),
                                         static_cast<uint8_t>(step.numbers[2])});
        return true;
    case StepKind::AnswerFile:
        if (step.cancel)
            fileAnswers_.push_back(std::nullopt);
        else
            fileAnswers_.push_back(outputPath(step.words[0]));
        return true;
    case StepKind::MouseDown:
    case StepKind::MouseUp:
    case StepKind::MouseMove: {
        MouseAction action = step.kind == StepKind::MouseDown ? MouseAction::Down
                             : step.kind == StepKind::MouseUp ? MouseAction::Up
                                                              : MouseAction::Move;
        return session_.mouse(action, step.numbers[0], step.numbers[1], reason);
    }
    case StepKind::Drag: {
        if (!panelNeeded(session_, panel, reason)) return false;
        const std::vector<int> &n = step.numbers;
        LWPanelID id = panelID(panel);
        mouseButton(*panel, true, n[0], n[1]);
        for (int i = 1; i <= n[4] && panelFromID(id) != nullptr; ++i)
            mouseMove(*panel, n[0] + (n[2] - n[0]) * i / n[4], n[1] + (n[3] - n[1]) * i / n[4]);
        if (panelFromID(id) != nullptr) mouseButton(*panel, false, n[2], n[3]);
        return true;
    }
    case StepKind::KeyDown:
    case StepKind::KeyUp:
        return session_.key(step.kind == StepKind::KeyDown, static_cast<uint32_t>(step.numbers[0]), reason);
    case StepKind::Export: {
        Control *control = session_.control(ControlRef{kExportLabel, 0}, reason);
        if (control == nullptr) return false;
        std::string path = outputPath(step.words[0]);
        size_t before = session_.messages.size();
        fileAnswers_.push_front(path);
        pressControl(*control);
        if (!fileAnswers_.empty() && fileAnswers_.front() == path) {
            fileAnswers_.pop_front();
            reason = "pressing \"Export\" asked for no file";
            return false;
        }
        for (size_t i = before; i < session_.messages.size(); ++i)
            if (session_.messages[i].kind == "error") {
                reason = "the export failed: " + session_.messages[i].text;
                return false;
            }
        report_.push_back("picker exported: " + path);
        return true;
    }
    case StepKind::Snapshot: {
        if (!panelNeeded(session_, panel, reason)) return false;
        std::string path = outputPath(step.words[0]);
        if (!writePng(panel->framebuffer, path, reason)) return false;
        report_.push_back("panel written: " + path);
        return true;
    }
    case StepKind::Display: session_.screen.setDisplaySize(step.numbers[0], step.numbers[1]); return true;
    case StepKind::ClickPicker: {
        PickerFile picker;
        return currentPicker(session_, picker, reason) &&
               clickPickerButton(session_, picker, step.words[0], step.words[1], step.flag, reason);
    }
    case StepKind::Expect: return check(step, reason);
    }
    return true;
}

bool SessionPlayer::check(const ScriptStep &step, std::string &reason) {
    Panel *panel = nullptr;
    auto lists = [&](const std::vector<std::string> &shown, const char *what) {
        std::vector<std::string> expected = step.none ? std::vector<std::string>{} : step.words;
        if (shown == expected) return true;
        reason = std::string(what) + " " + quotedList(shown) + ", expected " + quotedList(expected);
        return false;
    };
    switch (step.expect) {
    case ExpectKind::Value:
    case ExpectKind::Color: {
        if (!panelNeeded(session_, panel, reason)) return false;
        Control *control = session_.control(step.control, reason);
        if (control == nullptr) return false;
        if (step.expect == ExpectKind::Color) {
            Rgb shown = activeColour(*panel, *control);
            Rgb expected{static_cast<uint8_t>(step.numbers[0]), static_cast<uint8_t>(step.numbers[1]),
                         static_cast<uint8_t>(step.numbers[2])};
            if (shown == expected) return true;
            reason = "\"" + control->label + "\" shows " + rgbText(shown) + ", expected " + rgbText(expected);
            return false;
        }
        std::string shown = shownValue(*control);
        if (shown == step.words[0]) return true;
        reason = "\"" + control->label + "\" shows \"" + shown + "\", expected \"" + step.words[0] + "\"";
        return false;
    }
    case ExpectKind::CurrentTab: {
        if (!panelNeeded(session_, panel, reason)) return false;
        Control *field = session_.control(ControlRef{kTabNameLabel, 0}, reason);
        if (field == nullptr) return false;
        const std::string &name = step.words[0];
        if (field->text != name) {
            reason = std::string("\"") + kTabNameLabel + "\" shows \"" + field->text + "\", expected \"" + name + "\"";
            return false;
        }
        std::optional<std::string> row = highlightedTab(*panel);
        if (step.flag) {
            if (!row) return true;
            reason = "the tab list highlights \"" + *row + "\", expected no highlighted row";
            return false;
        }
        if (row && *row == name) return true;
        reason = row ? "the tab list highlights \"" + *row + "\", expected \"" + name + "\""
                     : "the tab list highlights no row, expected \"" + name + "\"";
        return false;
    }
    case ExpectKind::Tabs: return panelNeeded(session_, panel, reason) && lists(tabNames(*panel), "the tab list shows");
    case ExpectKind::Items:
        return panelNeeded(session_, panel, reason) && lists(itemNames(*panel), "the item list shows");
    case ExpectKind::Checked: {
        if (!panelNeeded(session_, panel, reason)) return false;
        std::vector<int> shown = checkedRows(*panel);
        std::vector<int> expected = step.none ? std::vector<int>{} : step.numbers;
        if (shown == expected) return true;
        reason = "checked rows " + numberList(shown) + ", expected " + numberList(expected);
        return false;
    }
    case ExpectKind::Selection: {
        std::vector<std::string> shown;
        for (uint32_t id : session_.scene.selection) {
            const Item *item = session_.scene.find(id);
            shown.push_back(item != nullptr ? item->name : "?");
        }
        return lists(shown, "the scene selection is");
    }
    case ExpectKind::Panel: {
        std::string state = session_.screen.panels().empty()   ? "none"
                            : session_.shownPanel() != nullptr ? "open"
                                                               : "closed";
        if (state == step.words[0]) return true;
        reason = "the panel is " + state + ", expected " + step.words[0];
        return false;
    }
    case ExpectKind::PanelPlace: {
        if (!panelNeeded(session_, panel, reason)) return false;
        if (panel->state.x == step.numbers[0] && panel->state.y == step.numbers[1]) return true;
        reason = "the panel stands at " + std::to_string(panel->state.x) + " " + std::to_string(panel->state.y) +
                 ", expected " + std::to_string(step.numbers[0]) + " " + std::to_string(step.numbers[1]);
        return false;
    }
    case ExpectKind::Instances: {
        size_t expected = static_cast<size_t>(step.numbers[0]);
        if (session_.instances.size() == expected) return true;
        reason = "the scene holds " + std::to_string(session_.instances.size()) + " instances, expected " +
                 std::to_string(expected);
        return false;
    }
    case ExpectKind::File: {
        // Written files are looked for in the output folder (the module may
        // have added an extension to the requester's answer).
        std::filesystem::path given(step.words[0]);
        std::string path =
            given.is_absolute() ? step.words[0] : (std::filesystem::path(options_.outputDir) / given).string();
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored)) return true;
        reason = path + " was not written";
        return false;
    }
    case ExpectKind::Message: {
        std::vector<std::string> shown;
        for (const Message &message : session_.messages) shown.push_back(message.text);
        if (step.none) {
            if (shown.empty()) return true;
            reason = "messages shown: " + quotedList(shown);
            return false;
        }
        for (const std::string &text : shown)
            if (text == step.words[0]) return true;
        reason = "no message \"" + step.words[0] + "\" was shown (shown: " + quotedList(shown) + ")";
        return false;
    }
    case ExpectKind::PickerSelected: {
        PickerFile picker;
        if (!currentPicker(session_, picker, reason)) return false;
        PreviewOptions options;
        options.selected = selectedNames(session_.scene);
        return lists(selectedButtons(picker, options), "the picker shows selected");
    }
    }
    return true;
}

} // namespace emu
