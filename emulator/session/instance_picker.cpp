// Reading an instance's picker back through its save function, and exporting
// it through the editor panel into a temporary file that is read back.
#include "session/instance_picker.h"

#include <cstdlib>
#include <filesystem>

#include "files/input_file.h"
#include "picker/picker_reader.h"
#include "scene/text_blocks.h"
#include "session/editor_screen.h"
#include "ui/panel_input.h"
#include "ui/panel_services.h"
#include "ui/panel_state.h"
#include "ui/panel_surface.h"

namespace emu {

namespace {

std::string_view tokenOf(const TextBlocks &blocks, size_t open) {
    return blocks.source.substr(blocks.tokens[open].offset, blocks.tokens[open].length);
}

// The first string of a leaf, decoded; empty when it holds none.
std::string stringOf(const TextBlocks &blocks, size_t open) {
    size_t value = open + 1;
    if (value >= blocks.tokens[open].value || blocks.tokens[value].kind != TextToken::String) return {};
    char buffer[kNameBufferSize];
    int stored = decodeString(blocks.source.substr(blocks.tokens[value].offset, blocks.tokens[value].length), buffer,
                              kNameBufferSize);
    return stored > 0 ? std::string(buffer, static_cast<size_t>(stored - 1)) : std::string();
}

// Calls `visit` with each sub-block of `open` (of the whole body for npos).
template <typename Visit> void eachBlock(const TextBlocks &blocks, size_t open, Visit visit) {
    size_t begin = open == std::string::npos ? 0 : open + 1;
    size_t end = open == std::string::npos ? blocks.tokens.size() : blocks.tokens[open].value;
    for (size_t i = begin; i < end; ++i) {
        if (blocks.tokens[i].kind != TextToken::Open) continue;
        visit(i, tokenOf(blocks, i));
        i = blocks.tokens[i].value;
    }
}

Control *exportButton(const Session &session, Panel *&shown) {
    for (Panel *panel : session.screen.panels()) {
        if (!panel->state.isOpen) continue;
        for (const std::unique_ptr<Control> &control : panel->state.controls)
            if (control->label == kExportLabel && control->kind == ControlKind::Button) {
                shown = panel;
                return control.get();
            }
    }
    return nullptr;
}

bool wroteExport(const std::string &path, std::string &error) {
    std::error_code failed;
    if (std::filesystem::exists(path, failed)) return true;
    error = "pressing \"Export\" wrote no file";
    return false;
}

} // namespace

bool storedPicker(MasterInstance &master, StoredPicker &picker, std::string &error) {
    std::string text;
    if (master.funcs.save != nullptr) {
        TextBlockWriter writer(text, "\n");
        master.funcs.save(master.instance, writer.state());
        writer.finish();
    }
    TextBlockParser parser(text);
    int lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string reason;
        if (!parser.addLine(std::string_view(text).substr(start, end - start), ++lineNumber, reason)) {
            error = "the instance's data does not read back: line " + std::to_string(lineNumber) + ": " + reason;
            return false;
        }
        start = end + 1;
    }
    TextBlocks blocks = parser.take();
    StoredPicker read;
    eachBlock(blocks, std::string::npos, [&](size_t open, std::string_view token) {
        if (token == "name") read.character = stringOf(blocks, open);
        if (token != "tab") return;
        StoredTab &tab = read.tabs.emplace_back();
        eachBlock(blocks, open, [&](size_t field, std::string_view fieldToken) {
            if (fieldToken == "name") tab.name = stringOf(blocks, field);
            if (fieldToken != "itemid") return;
            eachBlock(blocks, field, [&](size_t item, std::string_view itemToken) {
                const TextToken &value = blocks.tokens[item + 1];
                if (itemToken == "id" && value.kind == TextToken::Number) tab.items.push_back(value.value);
            });
        });
    });
    picker = std::move(read);
    return true;
}

bool readExport(Session &session, MasterInstance &master, const std::function<bool(const std::string &path)> &read,
                std::string &error, const std::string &folder) {
    Panel *panel = nullptr;
    Control *button = exportButton(session, panel);
    bool opened = false;
    if (button == nullptr) {
        session.openOptions(&master);
        button = exportButton(session, panel);
        opened = button != nullptr;
    }
    if (button == nullptr) {
        error = "the editor panel has no \"Export\" button";
        return false;
    }

    std::string folderTemplate = (std::filesystem::temp_directory_path() / "tessarune-export-XXXXXX").string();
    if (folder.empty() && ::mkdtemp(folderTemplate.data()) == nullptr) {
        error = "cannot make a temporary folder for the export";
        if (opened) closePanel(*panel);
        return false;
    }
    std::string path = (std::filesystem::path(folder.empty() ? folderTemplate : folder) / "picker.xml").string();

    // Only the full name is answered, so the folder the requester starts in
    // next time stays the user's.
    auto previousAnswer = std::move(session.answerFileRequest);
    session.answerFileRequest = [&path](LWFileReqLocal &request) {
        if (request.fullName == nullptr || request.bufLen <= 0 || path.size() >= static_cast<size_t>(request.bufLen))
            return false;
        path.copy(request.fullName, path.size());
        request.fullName[path.size()] = '\0';
        return true;
    };
    size_t before = session.messages.size();
    pressControl(*button);
    session.answerFileRequest = std::move(previousAnswer);

    bool done = true;
    for (size_t i = before; i < session.messages.size(); ++i)
        if (session.messages[i].kind == "error") {
            error = "the export failed: " + session.messages[i].text;
            done = false;
        }
    if (done) done = wroteExport(path, error) && read(path);
    std::error_code ignored;
    if (folder.empty())
        std::filesystem::remove_all(folderTemplate, ignored);
    else
        std::filesystem::remove(path, ignored);
    if (opened && panel->state.isOpen) closePanel(*panel);
    return done;
}

bool exportedPicker(Session &session, MasterInstance &master, std::string &bytes, std::string &error,
                    const std::string &folder) {
    auto read = [&](const std::string &path) { return readInputFile(path, bytes, error, kMaxPickerFileBytes); };
    return readExport(session, master, read, error, folder);
}

} // namespace emu
