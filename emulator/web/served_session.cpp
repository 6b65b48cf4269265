// The session thread: the queue, the actions as user actions on the
// session, requesters answered from the page, and what is published.
#include "web/served_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "files/input_file.h"
#include "loader/module_loader.h"
#include "lwglobsrv.h"
#include "lwpanel.h"
#include "scene/view_arrangement.h"
#include "script/session_player.h"
#include "services/layout_services.h"
#include "session/item_mirror.h"
#include "session/panel_reader.h"
#include "session/session.h"
#include "ui/panel_surface.h"
#include "web/content_path.h"

namespace emu {

namespace {

using json = nlohmann::json;

// Runs one module session on a thread of its own and lets other threads act on it through a queue
// of pending requests, each answered by a promise. The loop in run() applies a request through the
// table in Actions and gathers it in a batch, which is answered after publish(), so that a reply's
// version covers its own change. When the module asks for a file or colour inside such a call, the
// same thread publishes the question and waits there for the answer. queueMutex_ guards the queue,
// the stop flag, the open requester's kind and the deferred keys.
constexpr size_t kBatch = 256;
constexpr size_t kMaxDownload = 64 * 1024 * 1024;

ActionReply refused(std::string message) { return ActionReply{false, std::move(message), 0, {}}; }

// Names and messages may hold bytes that are not UTF-8; the replace handler substitutes them where
// the library's default would throw.
std::string dumped(const json &value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// "Delete#2": the second control labelled "Delete", as session scripts name it.
ControlRef controlNamed(const std::string &label) {
    ControlRef ref{label, 0};
    size_t hash = label.rfind('#');
    // At most two digits may follow the last "#", which keeps std::stoi in range. "Delete#2" gives
    // the label "Delete" with index 2, while "#2", "Delete#" and "Delete#123" stay whole labels
    // with index 0.
    if (hash != std::string::npos && hash > 0 && hash + 1 < label.size() && label.size() - hash <= 3 &&
        label.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
        ref.index = std::stoi(label.substr(hash + 1));
        ref.label = label.substr(0, hash);
    }
    return ref;
}

// The most entries of a folder looked at to find the file an export wrote.
constexpr size_t kMaxWatchedEntries = 10000;

// A Schematic place from a caller that did not decode it: within what the
// decoder lets through.
bool placeable(double value) { return std::isfinite(value) && std::fabs(value) <= kMaxCoordinate; }

const char *requesterWord(const std::string &kind) { return kind == "file" ? "a file requester" : "the colour picker"; }

std::string instanceCountText(const Session &host) {
    return "the scene holds " + std::to_string(host.instances.size()) + " master instances";
}

} // namespace

// One row per action type: what applying it does to the session. A refusal
// changes nothing the page sees. An action that may change what the scene
// file holds names the step it makes in the session's history (the mouse:
// from the press to the release).
struct ServedSession::Actions {
    using Apply = ActionReply (*)(ServedSession &, Session &, const WebAction &);
    using Step = std::string (*)(Session &, const WebAction &);
    struct Row {
        ActionType type;
        Apply apply;
        Step step; // null: changes nothing a save writes
    };

    static ActionReply mouse(ServedSession &, Session &host, const WebAction &action) {
        // Indexed by the value of PointerAction, so the entries must stand in that enum's order;
        // otherwise a press would reach the session as another event.
        static const MouseAction pointer[] = {MouseAction::Down, MouseAction::Move, MouseAction::Up};
        std::string reason;
        if (!host.mouse(pointer[static_cast<int>(action.pointer)], action.x, action.y, reason)) return refused(reason);
        return {};
    }

    static ActionReply key(ServedSession &, Session &host, const WebAction &action) {
        static const uint32_t codes[] = {LWK_CTRL, LWK_ALT, LWK_SHIFT}; // as Modifier lists them
        std::string reason;
        if (!host.key(action.pointer == PointerAction::Down, codes[static_cast<int>(action.key)], reason))
            return refused(reason);
        return {};
    }

    static ActionReply control(ServedSession &, Session &host, const WebAction &action) {
        std::string reason;
        Control *control = host.control(controlNamed(action.label), reason);
        if (control == nullptr) return refused(reason);
        // Press and SetValue share this handler, and the kind of control decides which of the two
        // fits: a button or area is pressed, anything else takes a value.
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

    static ActionReply closePanel(ServedSession &, Session &host, const WebAction &) {
        std::string reason;
        if (!host.closePanel(reason)) return refused(reason);
        return {};
    }

    static ActionReply openEditor(ServedSession &self, Session &host, const WebAction &action) {
        // Instance 0 means the first one here, while removeMaster() takes it as the last. With no
        // instances n is still 1, which the next test refuses.
        size_t n = action.instance == 0 ? 1 : static_cast<size_t>(action.instance);
        if (n > host.instances.size()) return refused(instanceCountText(host));
        // The pane has to hear of this before the panel opens, since it takes note of the instance
        // only while no editor is open.
        self.picker_.openingEditor(host, static_cast<int>(n));
        if (LWError failure = host.openOptions(host.instances[n - 1].get()))
            return refused(std::string("the editor did not open: ") + failure);
        return {};
    }

    static ActionReply addMaster(ServedSession &self, Session &host, const WebAction &) {
        std::string reason;
        if (host.addMaster(reason) == nullptr) return refused(reason);
        self.sceneChanged_ = true;
        return {};
    }

    static ActionReply removeMaster(ServedSession &self, Session &host, const WebAction &action) {
        // 0 stands for the last instance: with three in the scene it removes the third. In a scene
        // without any, n stays 0 and is refused, so n - 1 below cannot wrap around.
        size_t n = action.instance == 0 ? host.instances.size() : static_cast<size_t>(action.instance);
        if (n == 0 || n > host.instances.size()) return refused(instanceCountText(host));
        host.removeMaster(host.instances[n - 1].get());
        self.sceneChanged_ = true;
        return {};
    }

    static ActionReply select(ServedSession &, Session &host, const WebAction &action) {
        // All IDs are looked up before the selection is touched, so one unknown ID leaves it as it
        // was.
        for (uint32_t id : action.ids)
            if (host.scene.find(id) == nullptr) return refused("the scene has no item " + itemIdText(id));
        host.select(action.ids, action.add);
        return {};
    }

    // A locked item stays where it is (the session says so) and is named.
    static ActionReply moveItems(ServedSession &self, Session &host, const WebAction &action) {
        // The whole list is checked before the first item moves; a bad entry at its end must not
        // leave the earlier ones moved under a refused action.
        for (const ItemMove &move : action.moves) {
            if (host.scene.find(move.id) == nullptr) return refused("the scene has no item " + itemIdText(move.id));
            if (!placeable(move.x) || !placeable(move.y))
                return refused("the place of item " + itemIdText(move.id) + " is out of range");
        }
        std::vector<std::string> locked;
        for (const ItemMove &move : action.moves) {
            // The session's change counter tells whether the move did anything. A move without
            // effect then does not mark the scene as unsaved.
            uint64_t before = host.changes();
            host.moveItem(move.id, move.x, move.y);
            self.sceneChanged_ = self.sceneChanged_ || host.changes() != before;
            const Item *item = host.scene.find(move.id);
            if (item != nullptr && (item->flags & LWITEMF_LOCKED) != 0) locked.push_back(item->name);
        }
        if (!locked.empty()) self.notice(lockedSummary(locked));
        return {};
    }

    static std::string lockedSummary(const std::vector<std::string> &names) {
        // Five locked items A to E read: "A", "B", "C" and 2 more are locked and were not moved.
        // The list must hold at least one name, as names[0] is read unconditionally.
        constexpr size_t kNamed = 3;
        std::string text = "\"" + names[0] + "\"";
        for (size_t i = 1; i < names.size() && i < kNamed; ++i) text += ", \"" + names[i] + "\"";
        if (names.size() > kNamed) text += " and " + std::to_string(names.size() - kNamed) + " more";
        return text + (names.size() == 1 ? " is locked and was not moved" : " are locked and were not moved");
    }

    static ActionReply undo(ServedSession &self, Session &host, const WebAction &action) {
        std::string reason;
        if (!(action.type == ActionType::Redo ? host.redo(reason) : host.undo(reason))) return refused(reason);
        // Computed afresh rather than set: undoing back to the saved step makes the scene count as
        // saved again, and going past it in either direction makes it unsaved.
        self.sceneChanged_ = !host.history.atSaved();
        self.readAgain_ = true;
        return {};
    }

    // What the Undo and Redo buttons name each step.
    static std::string itemsNamed(Session &host, const std::vector<uint32_t> &ids) {
        // Only a single ID that the scene knows is given by name; three IDs read "3 items".
        const Item *item = ids.size() == 1 ? host.scene.find(ids[0]) : nullptr;
        return item != nullptr ? item->name : std::to_string(ids.size()) + " items";
    }
    static std::string controlStep(Session &host, const WebAction &action) {
        std::string reason;
        const Control *found = host.control(controlNamed(action.label), reason);
        // The control's own label is used where it is found, so that the history need not show the
        // "#2" by which the page told equal labels apart.
        std::string label = found != nullptr ? found->label : action.label;
        if (action.type == ActionType::Press) return "Press " + label;
        return (found != nullptr && found->kind == ControlKind::Bool ? "Toggle " : "Type ") + label;
    }
    static std::string moveStep(Session &host, const WebAction &action) {
        std::vector<uint32_t> ids;
        for (const ItemMove &move : action.moves) ids.push_back(move.id);
        return "Move " + itemsNamed(host, ids);
    }

    // Answers are taken inside the module's requester call; one that comes
    // on its own has nothing to answer.
    static ActionReply answer(ServedSession &, Session &, const WebAction &) { return refused("no requester is open"); }

    static ActionReply save(ServedSession &self, Session &host, const WebAction &) {
        std::string reason;
        if (!host.saveSceneFile(self.scenePath_, reason)) {
            self.notice("Save failed: " + reason);
            return refused(reason);
        }
        self.sceneChanged_ = false;
        // The pickers as saved become the new baseline. publish() compares the current ones with
        // it to tell whether the scene is dirty, so it is taken only once the file has been
        // written.
        self.savedPickers_ = savedPickers(host);
        host.markSaved();
        // The save may have added a file to the content directory, so the next publish lists it
        // again.
        self.filesStale_ = true;
        self.notice("Saved " + std::filesystem::path(self.scenePath_).filename().string() + " (" +
                    (host.scene.file.form == SceneForm::Binary ? "binary" : "text") + ")");
        return {};
    }

    // The scene is the session's even when an instance refused its block
    // (as in Layout); the refusal is the action's answer and a message.
    static ActionReply open(ServedSession &self, Session &host, const WebAction &action) {
        std::string full, reason;
        if (!contentFilePath(self.options_.contentDir, action.file, full, reason)) return refused(reason);
        // Remembers where the log ended, so that loadRefusal() below looks at the entries of this
        // load and not at a refusal from an earlier one.
        size_t logged = host.log.size();
        if (!host.loadSceneFile(full, reason)) return refused(reason);
        // The path moves on before a refusal is looked for, because the session already holds the
        // new scene. With the old path kept, the next save would write this scene over the
        // previous file.
        self.scenePath_ = full;
        self.sceneChanged_ = false;
        self.savedPickers_ = savedPickers(host);
        host.markSaved();
        std::string refusal = loadRefusal(host.log, logged);
        if (!refusal.empty()) {
            self.notice(refusal);
            return refused(refusal);
        }
        return {};
    }

    static ActionReply clickPicker(ServedSession &self, Session &host, const WebAction &action) {
        std::string reason;
        if (!self.picker_.click(host, action.tab, action.button, action.add, reason)) return refused(reason);
        return {};
    }

    static ActionReply openPicker(ServedSession &self, Session &host, const WebAction &action) {
        std::string reason;
        if (!self.picker_.open(host, self.options_.contentDir, action.file, action.instance, reason))
            return refused(reason);
        return {};
    }

    static ActionReply addNull(ServedSession &self, Session &host, const WebAction &action) {
        uint32_t added = 0;
        std::string reason;
        if (!host.addNull(action.name, action.parent, added, reason)) return refused(reason);
        // As in Layout, the new null is the selection.
        host.select({added});
        self.sceneChanged_ = true;
        return {};
    }

    static ActionReply renameItem(ServedSession &self, Session &host, const WebAction &action) {
        std::string reason;
        if (!host.renameItem(action.id, action.name, reason)) return refused(reason);
        self.sceneChanged_ = true;
        return {};
    }

    static ActionReply parentItem(ServedSession &self, Session &host, const WebAction &action) {
        std::string reason;
        if (!host.parentItem(action.id, action.parent, reason)) return refused(reason);
        self.sceneChanged_ = true;
        return {};
    }

    // The session renumbers the items after the deleted ones, the selection
    // and the instances with them; everything published is read afresh.
    static ActionReply deleteItems(ServedSession &self, Session &host, const WebAction &action) {
        // An empty list is refused here, whereas arrange() passes it on as a request for the
        // selection.
        if (action.ids.empty()) return refused("no items to delete");
        std::string reason;
        if (!host.deleteItems(action.ids, reason)) return refused(reason);
        self.sceneChanged_ = true;
        return {};
    }

    // No IDs: the selection, or every unlocked item when nothing is selected.
    static ActionReply arrange(ServedSession &self, Session &host, const WebAction &action) {
        ArrangeView view = ArrangeView::Front;
        std::string reason;
        if (!arrangeViewNamed(action.view, view)) return refused("no view \"" + action.view + "\"");
        // placeable() turns away NaN, infinities and values that are too large; zero and negative
        // scales need the second test. Without a scale in the action, the empty optional goes on
        // to the session.
        if (action.scale && (!placeable(*action.scale) || *action.scale <= 0))
            return refused("the scale must be positive and at most 1e9");
        uint64_t before = host.changes();
        if (!host.arrangeFromView(view, action.ids, ArrangeOptions{.scale = action.scale}, reason))
            return refused(reason);
        self.sceneChanged_ = self.sceneChanged_ || host.changes() != before;
        return {};
    }

    static ActionReply mirror(ServedSession &self, Session &host, const WebAction &action) {
        if (action.ids.empty()) return refused("no items to mirror");
        if (action.axis && !placeable(*action.axis)) return refused("the axis is out of range");
        MirrorReport report;
        std::string reason;
        if (!mirrorItems(host, action.ids, action.axis, report, reason)) return refused(reason);
        self.notice(mirrorSummary(report));
        // A mirror that moved nothing still gives its notice but leaves the scene's saved state
        // alone.
        self.sceneChanged_ = self.sceneChanged_ || !report.moved.empty();
        return {};
    }

    // What was done, or that there was nothing to do, is the page's notice.
    static ActionReply settingsToTabs(ServedSession &self, Session &host, const WebAction &action) {
        TabSettingsReport report;
        std::string reason;
        // The qualifier is needed: without it the name would find this member function and not the
        // one in the namespace that does the work.
        if (!emu::settingsToTabs(host, action.tabs, report, reason)) return refused(reason);
        self.notice(report.summary);
        return {};
    }

    // apply() looks an action up here by its type, and a type without a row is refused. Undo and
    // Redo share one function and have no step, since they move through the history and do not add
    // to it.
    static constexpr Row rows[] = {
        {ActionType::Mouse, mouse, [](Session &, const WebAction &) -> std::string { return kPanelDragStep; }},
        {ActionType::Key, key, nullptr},
        {ActionType::SetValue, control, controlStep},
        {ActionType::Press, control, controlStep},
        {ActionType::ClosePanel, closePanel, nullptr},
        {ActionType::OpenEditor, openEditor, nullptr},
        {ActionType::AddMaster, addMaster, [](Session &, const WebAction &) -> std::string { return "Add master"; }},
        {ActionType::RemoveMaster, removeMaster,
         [](Session &, const WebAction &) -> std::string { return "Remove master"; }},
        {ActionType::Select, select, nullptr},
        {ActionType::MoveItems, moveItems, moveStep},
        {ActionType::Answer, answer, nullptr},
        {ActionType::Save, save, nullptr},
        {ActionType::Open, open, nullptr},
        {ActionType::ClickPicker, clickPicker, nullptr},
        {ActionType::OpenPicker, openPicker, nullptr},
        {ActionType::AddNull, addNull, [](Session &, const WebAction &action) { return "Add null " + action.name; }},
        {ActionType::RenameItem, renameItem,
         [](Session &host, const WebAction &action) { return "Rename " + itemsNamed(host, {action.id}); }},
        {ActionType::DeleteItems, deleteItems,
         [](Session &host, const WebAction &action) { return "Delete " + itemsNamed(host, action.ids); }},
        {ActionType::ParentItem, parentItem,
         [](Session &host, const WebAction &action) { return "Parent " + itemsNamed(host, {action.id}); }},
        {ActionType::ArrangeFromView, arrange,
         [](Session &, const WebAction &action) { return "Arrange from the " + action.view + " view"; }},
        {ActionType::MirrorItems, mirror,
         [](Session &host, const WebAction &action) { return "Mirror " + itemsNamed(host, action.ids); }},
        {ActionType::SettingsToTabs, settingsToTabs,
         [](Session &, const WebAction &) -> std::string { return "Settings to all tabs"; }},
        {ActionType::Undo, undo, nullptr},
        {ActionType::Redo, undo, nullptr},
    };
};

ServedSession::ServedSession(ServeOptions options) : options_(std::move(options)) {}

ServedSession::~ServedSession() { stop(); }

bool ServedSession::start(std::string &error) {
    // The promise carries the error text out of the thread, with an empty text meaning that the
    // session runs. The caller is blocked until the module and the scene are loaded.
    std::promise<std::string> started;
    std::future<std::string> result = started.get_future();
    thread_ = std::thread([this, promise = std::move(started)]() mutable { run(std::move(promise)); });
    error = result.get();
    if (error.empty()) return true;
    // After a failure run() has reported and is returning, so this join is short, and thread_ is
    // no longer joinable when the destructor calls stop().
    thread_.join();
    return false;
}

void ServedSession::stop() {
    {
        std::lock_guard lock(queueMutex_);
        // Set under the lock the waiting thread tests it with, so the wake-up cannot fall between
        // its test and its wait.
        stop_ = true;
    }
    queueChanged_.notify_all();
    // Joined before published_.end(), so that the last state run() publishes still reaches the
    // waiters as a version. It must not be called on the session thread, which would then join
    // itself.
    if (thread_.joinable()) thread_.join();
    published_.end();
}

bool ServedSession::stopping() const { return published_.ended(); }

void ServedSession::queue(std::shared_ptr<Pending> pending) {
    {
        std::lock_guard lock(queueMutex_);
        // Tested under the same lock as the push. While the session thread runs, a request is
        // therefore either refused here or still in the queue when run() empties it at the end,
        // and no caller is left waiting on its future.
        if (stop_) {
            pending->reply.set_value(refused("the server is shutting down"));
            return;
        }
        if (!asking_.empty() && refuseWhileAsked(*pending)) return;
        queue_.push_back(std::move(pending));
    }
    queueChanged_.notify_all();
}

// Answers the request itself and returns true when it cannot go on while a requester is open. The
// caller must hold queueMutex_, as asking_ is read and deferredKeys_ is added to here.
bool ServedSession::refuseWhileAsked(Pending &pending) {
    if (pending.visit || pending.settle || pending.action.type == ActionType::Answer) return false;
    ActionReply reply;
    reply.version = published_.version();
    reply.waiting = asking_;
    // A modifier let go while the page's dialog has the focus: the module
    // hears of it once its requester has closed, so that it does not take
    // the key as still held.
    if (pending.action.type == ActionType::Key) {
        // The reply keeps its default success although the key has not reached the session yet;
        // applyDeferredKeys() delivers it later, in the order the keys came.
        deferredKeys_.push_back(pending.action);
    } else {
        reply.ok = false;
        reply.message = std::string(requesterWord(asking_)) + " is open: answer it first";
    }
    pending.reply.set_value(reply);
    return true;
}

void ServedSession::openRequester(const std::string &kind) {
    std::lock_guard lock(queueMutex_);
    // The kind is set and the queue swept under one lock, so no action can slip in between and
    // wait behind a requester that only an answer can close.
    asking_ = kind;
    // What was queued behind the action that opened it is answered too.
    for (auto it = queue_.begin(); it != queue_.end();) it = refuseWhileAsked(**it) ? queue_.erase(it) : std::next(it);
}

void ServedSession::closeRequester() {
    // requester_ belongs to the session thread and needs no lock; asking_ is also read by the
    // threads that queue actions.
    requester_.reset();
    std::lock_guard lock(queueMutex_);
    asking_.clear();
}

void ServedSession::applyDeferredKeys(Session &host) {
    std::vector<WebAction> keys;
    {
        std::lock_guard lock(queueMutex_);
        if (!asking_.empty()) return;
        // The keys are taken out under the lock and applied after it is released. A key calls into
        // the session, and a requester opened from there would lock queueMutex_ again.
        keys.swap(deferredKeys_);
    }
    for (const WebAction &key : keys) {
        ActionReply done = Actions::key(*this, host, key);
        if (options_.applied) options_.applied(key, done.ok);
    }
}

void ServedSession::trimLogs(Session &host) {
    auto trim = [](std::vector<std::string> &log) {
        // Cutting only at twice the limit makes the costly erase rare. run() trims between batches
        // and not within an action, so a log position noted by open() stays valid while it is
        // used.
        if (log.size() > 2 * kKeptLogEntries)
            log.erase(log.begin(), log.end() - static_cast<std::ptrdiff_t>(kKeptLogEntries));
    };
    trim(host.log);
    trim(host.commands);
}

// Blocks until the session thread has answered. Called on that thread it would wait for itself.
ActionReply ServedSession::perform(const WebAction &action) {
    auto pending = std::make_shared<Pending>();
    pending->action = action;
    std::future<ActionReply> reply = pending->reply.get_future();
    queue(pending);
    return reply.get();
}

void ServedSession::inspect(const std::function<void(Session &)> &visit) {
    auto pending = std::make_shared<Pending>();
    pending->visit = visit;
    std::future<ActionReply> reply = pending->reply.get_future();
    queue(pending);
    // Waiting here keeps what the visitor refers to in the caller's scope alive until it has run.
    reply.get();
}

void ServedSession::watch(bool listening) {
    // The postfix forms give the count before the change, so listening with 0 marks the first
    // listener, and a second one queues nothing.
    int before = listening ? listeners_++ : listeners_--;
    // The first listener: the session thread looks whether the pane is behind.
    if (listening && before == 0) {
        auto pending = std::make_shared<Pending>();
        // An empty visit is enough: after it run() publishes, and publish() works out whether the
        // pane is due. Nobody waits for its reply.
        pending->visit = [](Session &) {};
        queue(pending);
    }
}

// Returns once everything queued before it is applied and published, and a due pane export has run
// without waiting for its quiet time. With a requester open it returns at once instead.
void ServedSession::settle() {
    auto pending = std::make_shared<Pending>();
    pending->settle = true;
    std::future<ActionReply> reply = pending->reply.get_future();
    queue(pending);
    reply.get();
}

uint64_t ServedSession::paneExports() const { return paneExports_; }

std::string ServedSession::state() const { return *published_.whole(); }

std::shared_ptr<const std::string> ServedSession::wholeState() const { return published_.whole(); }

std::string ServedSession::changesSince(uint64_t since, uint64_t &version) const {
    return published_.changesSince(since, version);
}

uint64_t ServedSession::version() const { return published_.version(); }

uint64_t ServedSession::waitForChange(uint64_t seen, std::chrono::milliseconds timeout) const {
    return published_.waitForChange(seen, timeout);
}

bool ServedSession::download(uint64_t id, std::string &name, std::string &bytes) const {
    std::lock_guard lock(downloadMutex_);
    // Only the newest export is kept, so the URL of an earlier one stops working when the next is
    // remembered. The id 0 means that there is none yet.
    if (download_.id == 0 || download_.id != id) return false;
    name = download_.name;
    bytes = download_.bytes;
    return true;
}

std::shared_ptr<ServedSession::Pending> ServedSession::nextPending(Clock::time_point deadline) {
    std::unique_lock lock(queueMutex_);
    auto ready = [&] { return stop_ || !queue_.empty(); };
    // With replies still owed in batch_ the thread must not sleep, or their callers would wait for
    // the next unrelated request.
    if (batch_.empty()) {
        if (deadline == Clock::time_point::max())
            queueChanged_.wait(lock, ready);
        else
            queueChanged_.wait_until(lock, deadline, ready);
    }
    // Stopping wins over queued work, which run() then refuses. A null result can also mean that
    // the deadline passed; run() tells the two apart by stop_.
    if (stop_ || queue_.empty()) return nullptr;
    std::shared_ptr<Pending> next = queue_.front();
    queue_.pop_front();
    return next;
}

// The first queued answer; every other action stays queued in its order.
// A settle() meanwhile is answered at once: while the module waits, the
// state published with the requester is all there is.
std::shared_ptr<ServedSession::Pending> ServedSession::nextAnswer(Clock::time_point deadline) {
    std::unique_lock lock(queueMutex_);
    std::shared_ptr<Pending> found;
    // The predicate runs with the lock held and may therefore take entries out of the queue.
    // Visits are left in place, so an inspect() waits until the requester has closed. A null
    // result means a timeout or a stop.
    queueChanged_.wait_until(lock, deadline, [&] {
        if (stop_) return true;
        for (auto it = queue_.begin(); it != queue_.end();) {
            if ((*it)->settle) {
                (*it)->reply.set_value(ActionReply{});
                it = queue_.erase(it);
            } else if (!(*it)->visit && (*it)->action.type == ActionType::Answer) {
                found = *it;
                queue_.erase(it);
                return true;
            } else {
                ++it;
            }
        }
        return false;
    });
    return found;
}

ServedSession::Clock::time_point ServedSession::paneDeadline() const {
    if (!paneDue_) return Clock::time_point::max();
    // Each action pushes the first time back, but the second stays put. Were the quiet time 300 ms
    // and the longest delay 2 s, a pane due since 0 with its last action at 1.9 s would be
    // exported at 2 s and not at 2.2 s.
    return std::min(lastAction_ + options_.paneQuiet, paneDueSince_ + options_.paneMaxDelay);
}

void ServedSession::refreshPane(Session &host) {
    // Cleared before the early return: a flag left set would keep the passed deadline in force,
    // and run() would spin without sleeping. The next publish() sets it again if the pane is still
    // behind.
    paneDue_ = false;
    if (requester_ || listeners_ == 0) return;
    uint64_t before = picker_.exports();
    picker_.follow(host, PickerPane::inputs(host, view_), true);
    paneExports_ += picker_.exports() - before;
    // Publishes the new buttons and works out anew whether the pane is due, as the export may have
    // left it stale.
    publish(host);
}

void ServedSession::run(std::promise<std::string> started) {
    // The session lives on this thread, current from its construction on;
    // every call into the module is made from here.
    Session host;
    host.sceneTextInPlace = false; // the session outlives any one state of the file
    // Points at a local of this function, so it is reset on every way out. The requester code
    // reaches the session through it.
    host_ = &host;
    std::string error;
    std::error_code ignored;
    host.contentDirectory = !options_.contentDir.empty()
                                ? options_.contentDir
                                : std::filesystem::absolute(options_.scenePath, ignored).parent_path().string();
    // Stored back because later path checks, the file list and the picker read it from the
    // options. Without a given directory it is the folder of the scene file.
    options_.contentDir = host.contentDirectory;
    if (!loadModule(host, options_.modulePath, error) || !host.loadSceneFile(options_.scenePath, error)) {
        host_ = nullptr;
        // start() takes an empty text for success, so a failure without a message needs one of its
        // own.
        started.set_value(error.empty() ? "the session did not start" : error);
        return;
    }
    scenePath_ = options_.scenePath;
    savedPickers_ = savedPickers(host);
    host.markSaved();
    // Set only after the scene is loaded: until start() has returned, no page could answer a
    // requester.
    host.answerFileRequest = [this](LWFileReqLocal &request) { return askFile(request); };
    host.answerColorPick = [this](LWColorPickLocal &request) { return askColor(request); };
    // Comes before the promise is fulfilled, so that a caller finds a complete state as soon as
    // start() returns.
    publish(host);
    started.set_value({});

    for (;;) {
        std::shared_ptr<Pending> pending = nextPending(paneDeadline());
        if (pending == nullptr) {
            {
                std::lock_guard lock(queueMutex_);
                if (stop_) break;
            }
            refreshPane(host); // quiet for long enough
            continue;
        }
        // Lets showRequester() find the action that the module's question interrupts and answer it
        // before that action has finished.
        current_ = pending;
        if (pending->settle) {
            // Publishing first brings paneDue_ up to date with the actions of the current batch;
            // tested before that, the flag could miss an export they made necessary.
            publish(host); // what is due follows from what was applied so far
            if (paneDue_) refreshPane(host);
            pending->result = ActionReply{};
        } else if (pending->visit) {
            pending->visit(host);
            pending->result = ActionReply{};
            // A visitor may have changed anything in the session, so the view must not rely on its
            // own signs of change.
            readAgain_ = true;
        } else {
            // Only actions count as activity; visits and settle() calls do not put the pane's
            // export off.
            lastAction_ = Clock::now();
            pending->result = apply(host, pending->action);
            if (options_.applied) options_.applied(pending->action, pending->result.ok);
        }
        // Must come before the batch is published and answered, so that the state sent already
        // shows the modifiers released.
        applyDeferredKeys(host);
        // A requester may have put another pending (its answer) in charge.
        if (current_ != nullptr && !current_->answered) batch_.push_back(current_);
        current_ = nullptr;
        bool more = false;
        {
            std::lock_guard lock(queueMutex_);
            // A burst of queued requests shares one publish, but after 256 of them the state goes
            // out even if more are waiting, so a steady stream cannot hold it back.
            more = !queue_.empty() && batch_.size() < kBatch;
        }
        if (more) continue;
        trimLogs(host);
        publish(host);
        answerBatch();
        // Under a steady stream of actions the session is never quiet.
        if (paneDue_ && Clock::now() >= paneDueSince_ + options_.paneMaxDelay) refreshPane(host);
    }
    // A stop can come between two actions of a batch, whose callers are then still waiting for
    // their replies.
    publish(host);
    answerBatch();
    {
        // With stop_ set, queue() adds nothing more, so once this loop is through no request is
        // left unanswered.
        std::lock_guard lock(queueMutex_);
        for (const std::shared_ptr<Pending> &left : queue_)
            left->reply.set_value(refused("the server is shutting down"));
        queue_.clear();
    }
    // Removing the masters calls into the module. Without these callbacks a question asked there
    // cannot wait for a page that no longer gets answers.
    host.answerFileRequest = nullptr;
    host.answerColorPick = nullptr;
    host.removeAllMasters();
    host_ = nullptr;
}

void ServedSession::answerBatch() {
    // One version serves the whole batch: if three actions together moved the state from 7 to 8,
    // each reply says 8, and if nothing changed each says 7.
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
    // Locked only after the file has been read, so a running download() does not wait for the
    // disk. The bytes are held in memory, and a later change to the file does not alter what is
    // offered.
    std::lock_guard lock(downloadMutex_);
    download_ = Download{nextDownload_++, std::filesystem::path(path).filename().string(), std::move(bytes)};
}

ServedSession::ExportWatch ServedSession::watchExport(const std::string &full, const std::string &answered) {
    // Has to be called before the module writes, as the folder's contents at this moment are what
    // writtenExport() later compares with. For the answer "rigs/arm" the relative folder is
    // "rigs", for "arm" it is empty.
    return {watchWrittenFile(full, kMaxWatchedEntries), std::filesystem::path(answered).parent_path().generic_string()};
}

std::string ServedSession::writtenExport(const ExportWatch &watch) const {
    // The name is taken from the folder and not from the answer, since the module may have written
    // "arm.txt" when it was given "arm".
    std::string newest = writtenFileName(watch.files, kMaxWatchedEntries);
    if (newest.empty()) return {};
    return watch.relativeFolder.empty() ? newest : watch.relativeFolder + "/" + newest;
}

std::string ServedSession::exportFailure(const ExportWatch &watch) const {
    std::string folder =
        watch.relativeFolder.empty() ? "the content directory" : "the folder \"" + watch.relativeFolder + "\"";
    std::error_code failed;
    // Tested before the write access, because access() fails for a missing folder too and the
    // message would then name the wrong cause. An empty result means that neither explains the
    // failure.
    if (!std::filesystem::is_directory(watch.files.folder, failed))
        return "The export was not written: " + folder + " does not exist";
    if (::access(watch.files.folder.c_str(), W_OK) != 0) return "The export was not written: " + folder + " is not writable";
    return {};
}

ActionReply ServedSession::apply(Session &host, const WebAction &action) {
    for (const Actions::Row &row : Actions::rows) {
        if (row.type != action.type) continue;
        if (row.step == nullptr) return row.apply(*this, host, action);
        bool mouse = action.type == ActionType::Mouse;
        // The step is named before the action runs, while a deleted item can still be found and a
        // renamed one still has its old name. A drag begins its step at the press, and its moves
        // fall into that step.
        if (!mouse || action.pointer == PointerAction::Down) host.beginStep(row.step(host, action));
        ActionReply reply = row.apply(*this, host, action);
        // Ended whether or not the action was refused, so that later changes do not fall into a
        // step left open.
        if (!mouse || action.pointer == PointerAction::Up) host.endStep();
        return reply;
    }
    return refused(std::string("the session has no action \"") + actionTypeName(action.type) + "\"");
}

ServedSession::Clock::time_point ServedSession::showRequester(const Requester &asked) {
    requester_ = asked;
    // Done before publishing: once a page can see the requester, other actions are already being
    // refused and its answer is let through.
    openRequester(asked.kind);
    // The action that asked is answered now; the page sees the requester.
    std::shared_ptr<Pending> asking = current_;
    // There may be no action to answer, as when the module asks a second question after the first
    // was cancelled by the timeout, or during an export for the pane.
    if (asking != nullptr && !asking->answered) {
        asking->result.waiting = asked.kind;
        batch_.push_back(asking);
    }
    publish(*host_);
    answerBatch();
    // The asking action has its reply, and run() must not gather it a second time. The answer that
    // closes the requester takes its place.
    current_ = nullptr;
    return Clock::now() + options_.requesterTimeout;
}

bool ServedSession::askFile(LWFileReqLocal &request) {
    Requester asked;
    asked.kind = "file";
    asked.title = request.title != nullptr ? request.title : "";
    // The page gets only the last part of the suggested name, not the folder the module had in
    // mind.
    asked.name = request.baseName != nullptr ? std::filesystem::path(request.baseName).filename().string() : "";
    auto deadline = showRequester(asked);
    while (std::shared_ptr<Pending> answer = nextAnswer(deadline)) {
        const WebAction &given = answer->action;
        // An answer meant for the other kind of requester is refused at once and the wait goes on.
        // The deadline is not extended by it.
        if (given.answer == AnswerKind::Color) {
            answer->reply.set_value(refused("the open requester asks for a file name"));
            answer->answered = true;
            continue;
        }
        if (given.answer == AnswerKind::Cancel) {
            current_ = answer;
            closeRequester();
            return false;
        }
        // The module may add to the name (an extension); what it writes stays
        // in the answer's folder, and the file offered for download is the
        // one it wrote there.
        std::string full, message;
        bool fits = contentFilePath(options_.contentDir, given.name, full, message);
        // A name can be a valid path and still not fit the module's buffer; the requester then
        // stays open for a shorter one.
        if (fits && !fillFileRequest(full, request)) {
            fits = false;
            message = "\"" + given.name + "\": the name is too long for the requester";
        }
        if (!fits) {
            answer->reply.set_value(refused(message));
            answer->answered = true;
            continue;
        }
        // From here the answer stands for the interrupted action: run() replies to it once the
        // module has finished and the result is published.
        current_ = answer;
        closeRequester();
        // Taken last, just before control goes back to the module, which writes the file after
        // this returns. publish() uses it to find what was written.
        pendingExport_ = watchExport(full, given.name);
        return true;
    }
    // The wait ended by the timeout or by stop(); the module is told of a cancel either way, so
    // that its call can return.
    host_->log.push_back("file requester \"" + asked.title + "\" cancelled: no answer came");
    closeRequester();
    return false;
}

bool ServedSession::askColor(LWColorPickLocal &request) {
    Requester asked;
    asked.kind = "color";
    asked.title = request.title != nullptr ? request.title : "";
    // Clamped first, as a colour may lie outside 0 to 1, then rounded to the nearest step: 0.5
    // gives 127.5 + 0.5 = 128.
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
        closeRequester();
        // Leaves the module's colour untouched. Writing back the rounded value would change it
        // slightly: 0.5 was shown as 128, and 128 / 255 is about 0.502.
        if (given.answer == AnswerKind::Cancel) return false;
        request.red = static_cast<float>(given.r) / 255.0f;
        request.green = static_cast<float>(given.g) / 255.0f;
        request.blue = static_cast<float>(given.b) / 255.0f;
        return true;
    }
    host_->log.push_back("colour picker \"" + asked.title + "\" cancelled: no answer came");
    closeRequester();
    return false;
}

void ServedSession::publish(Session &host) {
    // Fewer messages than were seen means the list was emptied in between, so reading starts from
    // its beginning.
    if (host.messages.size() < seenMessages_) seenMessages_ = 0;
    if (pendingExport_) {
        bool failed = false;
        // Looks only at messages that came since the last publish, so an earlier error does not
        // count against this export. This must come before the loop below, which moves
        // seenMessages_ on.
        for (size_t i = seenMessages_; i < host.messages.size(); ++i)
            failed = failed || host.messages[i].kind == "error";
        std::string written = failed ? std::string() : writtenExport(*pendingExport_);
        // The module's message says what failed; the emulator adds why.
        std::string why = failed ? exportFailure(*pendingExport_) : std::string();
        if (!written.empty()) {
            std::string full, message;
            notices_.push_back("Exported " + written);
            if (contentFilePath(options_.contentDir, written, full, message))
                rememberExport(full);
            else
                notices_.push_back("The export cannot be offered for download: " + message);
        }
        // Dropped whatever the outcome: one answer is judged once, and a later publish must not
        // announce the same file again.
        pendingExport_.reset();
        if (!why.empty()) notices_.push_back(why);
    }
    size_t shown = messages_.size();
    for (; seenMessages_ < host.messages.size(); ++seenMessages_)
        messages_.push_back(host.messages[seenMessages_].text);
    // What was seen of the session's messages is kept here, bounded.
    host.messages.clear();
    seenMessages_ = 0;
    for (std::string &text : notices_) messages_.push_back(std::move(text));
    // Worked out before notices_ is cleared and before old messages are dropped, since either
    // would hide that something was added.
    bool added = messages_.size() != shown || !notices_.empty();
    notices_.clear();
    // Were the limit 100, the list would grow to 200 and then fall back to its last 100, so that
    // not every new message shifts the whole list.
    if (messages_.size() >= 2 * kKeptMessages)
        messages_.erase(messages_.begin(), messages_.end() - static_cast<std::ptrdiff_t>(kKeptMessages));
    // Otherwise the same shared text is handed over again, which PublishedState recognises by its
    // pointer.
    if (added || messagesText_ == nullptr) messagesText_ = std::make_shared<const std::string>(dumped(json(messages_)));
    if (filesStale_ || filesText_ == nullptr) {
        filesText_ = std::make_shared<const std::string>(dumped(listSceneFiles(options_.contentDir)));
        filesStale_ = false;
    }

    // What is costly to read is read again only when the session changed.
    bool read = view_.read(host, readAgain_);
    readAgain_ = false;
    if (read) {
        Panel *panel = visiblePanel(host);
        panel_.update(panel != nullptr ? &panel->framebuffer : nullptr);
    }
    PickerPane::Inputs inputs = PickerPane::inputs(host, view_);
    // Follows the editor's tab but never exports here: an export is slow, and refreshPane() runs
    // it when the deadline comes.
    picker_.follow(host, inputs, false);
    // Not while a requester is open, as the module is then in the middle of a call, and not
    // without a listener, as nobody would see the result.
    bool due = !requester_ && listeners_ > 0 && picker_.stale(inputs);
    // Noted only when the pane first falls behind. Renewed at each publish, it would let constant
    // changes postpone the export without end.
    if (due && !paneDue_) paneDueSince_ = Clock::now();
    paneDue_ = due;
    // Its buttons are marked by whether an item has their name.
    if (picker_.generation() != pickerTextGeneration_ || view_.namesGeneration() != pickerTextNames_ ||
        pickerText_ == nullptr) {
        pickerText_ = std::make_shared<const std::string>(picker_.state(view_));
        pickerTextGeneration_ = picker_.generation();
        pickerTextNames_ = view_.namesGeneration();
    }

    std::filesystem::path scene(scenePath_);
    // Two signs make the scene dirty: the flag set by scene edits, and pickers that differ from
    // the saved ones. Changes made through the module's panel show up in the second, which clears
    // by itself when the settings return to what was saved.
    json sceneFields = {{"file", scene.filename().string()},
                        {"form", host.scene.file.form == SceneForm::Binary ? "binary" : "text"},
                        {"dirty", sceneChanged_ || view_.pickers() != savedPickers_},
                        {"undo", host.history.undoLabel()},
                        {"redo", host.history.redoLabel()}};
    json requester = nullptr;
    if (requester_ && requester_->kind == "file") {
        requester = {{"kind", "file"}, {"title", requester_->title}, {"name", requester_->name}};
    } else if (requester_) {
        requester = {{"kind", "color"},
                     {"title", requester_->title},
                     {"r", requester_->r},
                     {"g", requester_->g},
                     {"b", requester_->b}};
    }
    json download = nullptr;
    {
        std::lock_guard lock(downloadMutex_);
        if (download_.id != 0)
            download = {{"name", download_.name}, {"url", "/api/download/" + std::to_string(download_.id)}};
    }
    // Names and order must be the same at each call, since PublishedState matches the parts by
    // position.
    std::vector<StatePart> parts;
    parts.reserve(10);
    parts.emplace_back("scene", dumped(sceneFields));
    parts.push_back({"selection", view_.selection()});
    parts.push_back({"instances", view_.instances()});
    parts.push_back({"panel", view_.panel(panel_.frame())});
    parts.push_back({"editorItems", view_.editorItems()});
    parts.push_back({"requester", dumped(requester)});
    parts.push_back({"messages", messagesText_});
    parts.push_back({"download", dumped(download)});
    parts.push_back({"files", filesText_});
    parts.push_back({"picker", pickerText_});
    ItemTexts items{view_.items(), view_.changedItems()};
    // The items go along by reference and are copied where they differ, so view_ must not be read
    // again before this returns. A null pointer spares looking at them at all.
    published_.publish(std::move(parts), view_.changedItems().empty() ? nullptr : &items);
}

} // namespace emu
