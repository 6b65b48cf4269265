// The session thread: the queue, the actions as user actions on the
// session, requesters answered from the page, and what is published.
#include "web/served_session.h"

#include <algorithm>
#include <filesystem>

#include "files/input_file.h"
#include "loader/module_loader.h"
#include "script/panel_reader.h"
#include "services/layout_services.h"
#include "session/session.h"
#include "ui/panel_surface.h"
#include "web/content_path.h"
#include "web/session_state.h"

namespace emu {

namespace {

using json = nlohmann::json;

constexpr size_t kBatch = 256;
constexpr size_t kMaxDownload = 64 * 1024 * 1024;
constexpr uint32_t kKeyCodes[] = {4193, 4194, 4192}; // ctrl, alt, shift

ActionReply refused(std::string message) { return ActionReply{false, std::move(message), 0, {}}; }

// "Delete#2": the second control labelled "Delete", as session scripts name it.
ControlRef controlNamed(const std::string &label) {
    ControlRef ref{label, 0};
    size_t hash = label.rfind('#');
    if (hash != std::string::npos && hash > 0 && hash + 1 < label.size() && label.size() - hash <= 3 &&
        label.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
        ref.index = std::stoi(label.substr(hash + 1));
        ref.label = label.substr(0, hash);
    }
    return ref;
}

// The name the module writes for a requester answer: `.xml` appended when
// the name has none, as the Export button does.
std::string exportedName(const std::string &path) {
    if (path.find(".xml") != std::string::npos || path.find(".XML") != std::string::npos || path.size() >= 256)
        return path;
    return path + ".xml";
}

} // namespace

ServedSession::ServedSession(ServeOptions options) : options_(std::move(options)) {}

ServedSession::~ServedSession() { stop(); }

bool ServedSession::start(std::string &error) {
    std::promise<std::string> started;
    std::future<std::string> result = started.get_future();
    thread_ = std::thread([this, promise = std::move(started)]() mutable { run(std::move(promise)); });
    error = result.get();
    if (error.empty()) return true;
    thread_.join();
    return false;
}

void ServedSession::stop() {
    {
        std::lock_guard lock(queueMutex_);
        stop_ = true;
    }
    queueChanged_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(stateMutex_);
    ended_ = true;
    stateChanged_.notify_all();
}

bool ServedSession::stopping() const {
    std::lock_guard lock(stateMutex_);
    return ended_;
}

ActionReply ServedSession::perform(const WebAction &action) {
    auto pending = std::make_shared<Pending>();
    pending->action = action;
    std::future<ActionReply> reply = pending->reply.get_future();
    {
        std::lock_guard lock(queueMutex_);
        if (stop_) return refused("the server is shutting down");
        queue_.push_back(pending);
    }
    queueChanged_.notify_all();
    return reply.get();
}

void ServedSession::inspect(const std::function<void(Session &)> &visit) {
    auto pending = std::make_shared<Pending>();
    pending->visit = visit;
    std::future<ActionReply> reply = pending->reply.get_future();
    {
        std::lock_guard lock(queueMutex_);
        if (stop_) return;
        queue_.push_back(pending);
    }
    queueChanged_.notify_all();
    reply.get();
}

std::string ServedSession::state() const {
    std::lock_guard lock(stateMutex_);
    return published_;
}

uint64_t ServedSession::version() const {
    std::lock_guard lock(stateMutex_);
    return version_;
}

uint64_t ServedSession::waitForChange(uint64_t seen, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(stateMutex_);
    stateChanged_.wait_for(lock, timeout, [&] { return version_ != seen || ended_; });
    return version_;
}

bool ServedSession::download(uint64_t id, std::string &name, std::string &bytes) const {
    std::lock_guard lock(stateMutex_);
    if (download_.id == 0 || download_.id != id) return false;
    name = download_.name;
    bytes = download_.bytes;
    return true;
}

std::shared_ptr<ServedSession::Pending> ServedSession::nextPending() {
    std::unique_lock lock(queueMutex_);
    if (batch_.empty()) queueChanged_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (stop_ || queue_.empty()) return nullptr;
    std::shared_ptr<Pending> next = queue_.front();
    queue_.pop_front();
    return next;
}

// The first queued answer; every other action stays queued in its order.
std::shared_ptr<ServedSession::Pending> ServedSession::nextAnswer(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(queueMutex_);
    std::shared_ptr<Pending> found;
    queueChanged_.wait_until(lock, deadline, [&] {
        if (stop_) return true;
        for (auto it = queue_.begin(); it != queue_.end(); ++it)
            if (!(*it)->visit && (*it)->action.type == ActionType::Answer) {
                found = *it;
                queue_.erase(it);
                return true;
            }
        return false;
    });
    return found;
}

void ServedSession::run(std::promise<std::string> started) {
    // The session lives on this thread, current from its construction on;
    // every call into the module is made from here.
    Session host;
    host_ = &host;
    std::string error;
    std::error_code ignored;
    host.contentDirectory = !options_.contentDir.empty()
                                ? options_.contentDir
                                : std::filesystem::absolute(options_.scenePath, ignored).parent_path().string();
    options_.contentDir = host.contentDirectory;
    if (!loadModule(host, options_.modulePath, error) || !host.loadSceneFile(options_.scenePath, error)) {
        host_ = nullptr;
        started.set_value(error.empty() ? "the session did not start" : error);
        return;
    }
    scenePath_ = options_.scenePath;
    savedPickers_ = savedPickers(host);
    host.answerFileRequest = [this](LWFileReqLocal &request) { return askFile(request); };
    host.answerColorPick = [this](LWColorPickLocal &request) { return askColor(request); };
    publish(host);
    started.set_value({});

    while (std::shared_ptr<Pending> pending = nextPending()) {
        current_ = pending;
        if (pending->visit) {
            pending->visit(host);
            pending->result = ActionReply{};
        } else {
            pending->result = apply(host, pending->action);
            if (options_.applied) options_.applied(pending->action, pending->result.ok);
        }
        // A requester may have put another pending (its answer) in charge.
        if (current_ != nullptr && !current_->answered) batch_.push_back(current_);
        current_ = nullptr;
        bool more = false;
        {
            std::lock_guard lock(queueMutex_);
            more = !queue_.empty() && batch_.size() < kBatch;
        }
        if (!more) {
            publish(host);
            answerBatch();
        }
    }
    publish(host);
    answerBatch();
    {
        std::lock_guard lock(queueMutex_);
        for (const std::shared_ptr<Pending> &left : queue_)
            left->reply.set_value(refused("the server is shutting down"));
        queue_.clear();
    }
    host.answerFileRequest = nullptr;
    host.answerColorPick = nullptr;
    host.removeAllMasters();
    host_ = nullptr;
}

void ServedSession::answerBatch() {
    uint64_t now = version();
    for (const std::shared_ptr<Pending> &pending : batch_) {
        pending->result.version = now;
        pending->answered = true;
        pending->reply.set_value(pending->result);
    }
    batch_.clear();
}

void ServedSession::notice(std::string text) { notices_.push_back(std::move(text)); }

void ServedSession::rememberExport(const std::string &path) {
    std::string bytes, error;
    if (!readInputFile(path, bytes, error, kMaxDownload)) {
        notice("The export cannot be offered for download: " + error);
        return;
    }
    std::lock_guard lock(stateMutex_);
    download_ = Download{nextDownload_++, std::filesystem::path(path).filename().string(), std::move(bytes)};
}

ActionReply ServedSession::apply(Session &host, const WebAction &action) {
    std::string reason;
    switch (action.type) {
    case ActionType::Mouse: {
        static const MouseAction pointer[] = {MouseAction::Down, MouseAction::Move, MouseAction::Up};
        if (!host.mouse(pointer[static_cast<int>(action.pointer)], action.x, action.y, reason)) return refused(reason);
        return {};
    }
    case ActionType::Key:
        if (!host.key(action.pointer == PointerAction::Down, kKeyCodes[static_cast<int>(action.key)], reason))
            return refused(reason);
        return {};
    case ActionType::SetValue:
    case ActionType::Press: {
        Control *control = host.control(controlNamed(action.label), reason);
        if (control == nullptr) return refused(reason);
        bool pressable = control->kind == ControlKind::Button || control->kind == ControlKind::Area;
        if (action.type == ActionType::Press) {
            if (!pressable) return refused("\"" + action.label + "\" is not a button or area");
            if (!host.press(*control, reason)) return refused(reason);
        } else if (pressable) {
            return refused("\"" + action.label + "\" is a button, not a field");
        } else if (control->kind == ControlKind::Bool && action.value != "0" && action.value != "1") {
            return refused("a check box takes 0 or 1");
        } else if (!host.setValue(*control, action.value, reason)) {
            return refused(reason);
        }
        return {};
    }
    case ActionType::ClosePanel:
        if (!host.closePanel(reason)) return refused(reason);
        return {};
    case ActionType::OpenEditor: {
        size_t n = action.instance == 0 ? 1 : static_cast<size_t>(action.instance);
        if (n > host.instances.size())
            return refused("the scene holds " + std::to_string(host.instances.size()) + " master instances");
        if (LWError failure = host.openOptions(host.instances[n - 1].get()))
            return refused(std::string("the editor did not open: ") + failure);
        return {};
    }
    case ActionType::AddMaster:
        if (host.addMaster(reason) == nullptr) return refused(reason);
        sceneChanged_ = true;
        return {};
    case ActionType::RemoveMaster: {
        size_t n = action.instance == 0 ? host.instances.size() : static_cast<size_t>(action.instance);
        if (n == 0 || n > host.instances.size())
            return refused("the scene holds " + std::to_string(host.instances.size()) + " master instances");
        host.removeMaster(host.instances[n - 1].get());
        sceneChanged_ = true;
        return {};
    }
    case ActionType::Select:
        for (uint32_t id : action.ids)
            if (host.scene.find(id) == nullptr) return refused("the scene has no item " + itemIdText(id));
        host.select(action.ids, action.add);
        return {};
    case ActionType::MoveItems:
        for (const ItemMove &move : action.moves)
            if (host.scene.find(move.id) == nullptr) return refused("the scene has no item " + itemIdText(move.id));
        for (const ItemMove &move : action.moves) {
            const Item *item = host.scene.find(move.id);
            bool moves =
                (item->flags & 8u) == 0 && (!item->placed || item->schemaX != move.x || item->schemaY != move.y);
            host.moveItem(move.id, move.x, move.y);
            sceneChanged_ = sceneChanged_ || moves;
        }
        return {};
    case ActionType::Answer: return refused("no requester is open");
    case ActionType::Save:
        if (!host.saveSceneFile(scenePath_, reason)) {
            notice("Save failed: " + reason);
            return refused(reason);
        }
        sceneChanged_ = false;
        savedPickers_ = savedPickers(host);
        filesStale_ = true;
        return {};
    case ActionType::Open: {
        std::string full;
        if (!contentFilePath(options_.contentDir, action.file, full, reason)) return refused(reason);
        if (!host.loadSceneFile(full, reason)) return refused(reason);
        scenePath_ = full;
        sceneChanged_ = false;
        savedPickers_ = savedPickers(host);
        return {};
    }
    case ActionType::ClickPicker:
        if (!picker_.click(host, action.tab, action.button, action.add, reason)) return refused(reason);
        return {};
    case ActionType::OpenPicker:
        if (!picker_.open(options_.contentDir, action.file, reason)) return refused(reason);
        return {};
    case ActionType::AddNull: {
        uint32_t added = 0;
        if (!host.addNull(action.name, action.parent, added, reason)) return refused(reason);
        // As in Layout, the new null is the selection.
        host.select({added});
        sceneChanged_ = true;
        return {};
    }
    case ActionType::RenameItem:
        if (!host.renameItem(action.id, action.name, reason)) return refused(reason);
        sceneChanged_ = true;
        return {};
    case ActionType::ParentItem:
        if (!host.parentItem(action.id, action.parent, reason)) return refused(reason);
        sceneChanged_ = true;
        return {};
    case ActionType::DeleteItems:
        if (action.ids.empty()) return refused("no items to delete");
        // The session renumbers the items after the deleted ones, the
        // selection and the instances with them; everything published is
        // read afresh from it.
        if (!host.deleteItems(action.ids, reason)) return refused(reason);
        sceneChanged_ = true;
        return {};
    }
    return {};
}

std::chrono::steady_clock::time_point ServedSession::showRequester(const Requester &asked) {
    requester_ = asked;
    // The action that asked is answered now; the page sees the requester.
    std::shared_ptr<Pending> asking = current_;
    if (asking != nullptr && !asking->answered) {
        asking->result.waiting = asked.kind;
        batch_.push_back(asking);
    }
    publish(*host_);
    answerBatch();
    current_ = nullptr;
    return std::chrono::steady_clock::now() + options_.requesterTimeout;
}

bool ServedSession::askFile(LWFileReqLocal &request) {
    Requester asked;
    asked.kind = "file";
    asked.title = request.title != nullptr ? request.title : "";
    asked.name = request.baseName != nullptr ? std::filesystem::path(request.baseName).filename().string() : "";
    auto deadline = showRequester(asked);
    while (std::shared_ptr<Pending> answer = nextAnswer(deadline)) {
        const WebAction &given = answer->action;
        if (given.answer == AnswerKind::Color) {
            answer->reply.set_value(refused("the open requester asks for a file name"));
            answer->answered = true;
            continue;
        }
        if (given.answer == AnswerKind::Cancel) {
            current_ = answer;
            requester_.reset();
            return false;
        }
        std::string full, message;
        bool fits = contentFilePath(options_.contentDir, given.name, full, message) &&
                    contentFilePath(options_.contentDir, exportedName(given.name), full, message) &&
                    contentFilePath(options_.contentDir, given.name, full, message);
        if (fits && !fillFileRequest(full, request)) {
            fits = false;
            message = "\"" + given.name + "\": the name is too long for the requester";
        }
        if (!fits) {
            answer->reply.set_value(refused(message));
            answer->answered = true;
            continue;
        }
        current_ = answer;
        requester_.reset();
        pendingExport_ = exportedName(full);
        return true;
    }
    host_->log.push_back("file requester \"" + asked.title + "\" cancelled: no answer came");
    requester_.reset();
    return false;
}

bool ServedSession::askColor(LWColorPickLocal &request) {
    Requester asked;
    asked.kind = "color";
    asked.title = request.title != nullptr ? request.title : "";
    auto component = [](float value) { return static_cast<int>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    asked.r = component(request.red);
    asked.g = component(request.green);
    asked.b = component(request.blue);
    auto deadline = showRequester(asked);
    while (std::shared_ptr<Pending> answer = nextAnswer(deadline)) {
        const WebAction &given = answer->action;
        if (given.answer == AnswerKind::File) {
            answer->reply.set_value(refused("the open requester asks for a colour"));
            answer->answered = true;
            continue;
        }
        current_ = answer;
        requester_.reset();
        if (given.answer == AnswerKind::Cancel) return false;
        request.red = static_cast<float>(given.r) / 255.0f;
        request.green = static_cast<float>(given.g) / 255.0f;
        request.blue = static_cast<float>(given.b) / 255.0f;
        return true;
    }
    host_->log.push_back("colour picker \"" + asked.title + "\" cancelled: no answer came");
    requester_.reset();
    return false;
}

void ServedSession::publish(Session &host) {
    if (!pendingExport_.empty()) {
        bool failed = false;
        for (size_t i = seenMessages_; i < host.messages.size(); ++i)
            failed = failed || host.messages[i].kind == "error";
        if (!failed) rememberExport(pendingExport_);
        pendingExport_.clear();
    }
    if (host.messages.size() < seenMessages_) seenMessages_ = 0;
    for (; seenMessages_ < host.messages.size(); ++seenMessages_)
        messages_.push_back(host.messages[seenMessages_].text);
    for (std::string &text : notices_) messages_.push_back(std::move(text));
    notices_.clear();
    // Not while a requester is open: the module is inside a call of its own.
    if (!requester_) picker_.refresh(host);
    if (filesStale_) {
        files_ = listSceneFiles(options_.contentDir);
        filesStale_ = false;
    }

    Panel *panel = visiblePanel(host);
    panel_.update(panel != nullptr ? &panel->framebuffer : nullptr);
    json state = sessionState(host);
    if (state["panel"].is_object()) state["panel"]["frame"] = panel_.frame();
    std::filesystem::path scene(scenePath_);
    std::string form = host.scene.file.form == SceneForm::Binary ? "binary" : "text";
    state["scene"] = {{"file", scene.filename().string()},
                      {"form", form},
                      {"dirty", sceneChanged_ || savedPickers(host) != savedPickers_}};
    if (!requester_) {
        state["requester"] = nullptr;
    } else if (requester_->kind == "file") {
        state["requester"] = {{"kind", "file"}, {"title", requester_->title}, {"name", requester_->name}};
    } else {
        state["requester"] = {{"kind", "color"},
                              {"title", requester_->title},
                              {"r", requester_->r},
                              {"g", requester_->g},
                              {"b", requester_->b}};
    }
    state["messages"] = messages_;
    state["files"] = files_;
    state["picker"] = picker_.state(host);
    {
        std::lock_guard lock(stateMutex_);
        state["download"] = download_.id == 0 ? json(nullptr)
                                              : json{{"name", download_.name},
                                                     {"url", "/api/download/" + std::to_string(download_.id)}};
    }
    std::string body = state.dump(-1, ' ', false, json::error_handler_t::replace);
    std::lock_guard lock(stateMutex_);
    if (body == lastBody_ && !published_.empty()) return;
    lastBody_ = body;
    version_ += 1;
    published_ = "{\"version\":" + std::to_string(version_) + "," + body.substr(1);
    stateChanged_.notify_all();
}

} // namespace emu
