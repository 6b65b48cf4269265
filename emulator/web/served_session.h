// One emulated Layout session served to browser pages. The module is called
// from one thread only, as Layout calls it: the session thread owns the
// session, and every action of every page is queued into it and applied in
// the order it arrived. After each run of actions the thread publishes what
// the pages read (the state's parts and their versions, the panel's changed
// boxes); HTTP threads read only what was published, so a page can read the
// state while the module waits inside a requester.
//
// While the module waits inside a requester only the answer can reach it:
// any other action is refused at once (a modifier key's change is kept and
// given to the module once the requester has closed), so that no page's
// actions hold the threads that take requests, and the answer is never
// queued behind them.
//
// What a long session keeps is bounded: the messages shown (the last
// kKeptMessages to twice as many), the session's command and refusal logs.
// The large parts of the state (the Picker pane's buttons, the messages,
// the files) are made once per change and handed to the published state
// as shared texts, never copied or compared again for a later publish.
//
// The Picker pane's export is the one costly thing a publish may need, and
// it is deferred: it runs only while a page listens for updates, once the
// session has been quiet for a moment after the actions that changed what
// it shows, or at the latest a little while after the first of them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/written_file_watch.h"
#include "web/panel_changes.h"
#include "web/picker_state.h"
#include "web/published_state.h"
#include "web/session_state.h"
#include "web/web_action.h"

struct st_LWFileReqLocal;
struct st_LWColorPickLocal;

namespace emu {

class Session;

// The messages the state lists: once twice as many were shown, the oldest
// are dropped down to this many (a page then shows the kept ones afresh).
constexpr size_t kKeptMessages = 100;
// The entries of the session's command and refusal logs kept.
constexpr size_t kKeptLogEntries = 1000;

struct ServeOptions {
    std::string scenePath;
    std::string contentDir; // default: the scene's folder
    std::string modulePath;
    // How long the module waits inside a requester for the page's answer.
    std::chrono::milliseconds requesterTimeout = std::chrono::minutes(10);
    // Called on the session thread after each action taken from the queue,
    // in the order they were applied, with whether it was accepted (answers
    // to a requester, taken inside the module's call, are not reported).
    // Load tests use it to replay the session as one script.
    std::function<void(const WebAction &, bool accepted)> applied = nullptr;
    // The Picker pane is exported again once no action came for paneQuiet,
    // or paneMaxDelay after the first action that left it behind.
    std::chrono::milliseconds paneQuiet = std::chrono::milliseconds(30);
    std::chrono::milliseconds paneMaxDelay = std::chrono::milliseconds(250);
};

struct ActionReply {
    bool ok = true;
    std::string message;  // why the action was refused, for the page to show
    uint64_t version = 0; // the state's version once the action was applied
    std::string waiting;  // "file" or "color" when the action left a requester open
};

class ServedSession {
  public:
    explicit ServedSession(ServeOptions options);
    ~ServedSession();
    ServedSession(const ServedSession &) = delete;
    ServedSession &operator=(const ServedSession &) = delete;

    // Starts the session thread: the module loaded, the scene read. False
    // with `error` when either failed (the thread has ended then).
    bool start(std::string &error);
    // Cancels an open requester, ends the session as Layout quits, joins.
    void stop();

    // Queues the action and waits for its reply.
    ActionReply perform(const WebAction &action);

    // The published state (PublishedState: whole, or what changed after a
    // version) and its version.
    std::string state() const;
    std::shared_ptr<const std::string> wholeState() const;
    std::string changesSince(uint64_t since, uint64_t &version) const;
    uint64_t version() const;
    // Waits until the version differs from `seen`, the timeout passes or the
    // session stops; answers the version then.
    uint64_t waitForChange(uint64_t seen, std::chrono::milliseconds timeout) const;
    bool stopping() const;

    // A page starts (true) or stops (false) listening for updates: the
    // Picker pane is exported only while one does.
    void watch(bool listening);
    // Runs what was deferred (the Picker pane's export) and publishes; for
    // tests that read the state at once.
    void settle();
    // How many exports the Picker pane ran.
    uint64_t paneExports() const;

    PanelChanges &panel() { return panel_; }

    // The last exported file, when its download ID is `id`.
    bool download(uint64_t id, std::string &name, std::string &bytes) const;

    // The session, for tests and benchmarks that compare it: runs `visit` on
    // the session thread between actions and waits for it.
    void inspect(const std::function<void(Session &)> &visit);

  private:
    struct Actions; // the table of what each action does
    friend struct Actions;

    struct Pending {
        WebAction action;
        std::function<void(Session &)> visit; // instead of an action
        bool settle = false;                  // instead of an action: settle()
        std::promise<ActionReply> reply;
        ActionReply result;
        bool answered = false;
    };
    struct Requester {
        std::string kind; // "file" or "color"
        std::string title;
        std::string name;
        int r = 0, g = 0, b = 0;
    };
    using Clock = std::chrono::steady_clock;

  public:
    // The folder a file requester's answer names, as it was before the
    // module wrote there: the file the module wrote is the one that changed.
    struct ExportWatch {
        WrittenFileWatch files;     // the answer's folder; the module may add to its file name
        std::string relativeFolder; // the same folder, as the page named it
    };

  private:
    void run(std::promise<std::string> started);
    void queue(std::shared_ptr<Pending> pending);
    // Under queueMutex_, while a requester is open: answers an action that is
    // not the answer at once (true), keeping a key for later.
    bool refuseWhileAsked(Pending &pending);
    void openRequester(const std::string &kind);
    void closeRequester();
    // The keys that came while a requester was open, given to the module.
    void applyDeferredKeys(Session &host);
    // Bounds what the session and the state keep of a long session.
    void trimLogs(Session &host);
    static ExportWatch watchExport(const std::string &full, const std::string &answered);
    // The name (relative to the content directory) of the file the module
    // wrote after `watch` was taken, or empty.
    std::string writtenExport(const ExportWatch &watch) const;
    // Why an export into `watch`'s folder cannot have been written.
    std::string exportFailure(const ExportWatch &watch) const;
    ActionReply apply(Session &host, const WebAction &action);
    void publish(Session &host);
    void answerBatch();
    // The next queued action, waiting for one until `deadline`; null when the
    // deadline passed or the session stops.
    std::shared_ptr<Pending> nextPending(Clock::time_point deadline);
    std::shared_ptr<Pending> nextAnswer(Clock::time_point deadline);
    // When the deferred export of the Picker pane is to run.
    Clock::time_point paneDeadline() const;
    void refreshPane(Session &host);
    // Shows the requester, answers the action that opened it, and gives the
    // time until which the page's answer is awaited.
    Clock::time_point showRequester(const Requester &asked);
    bool askFile(st_LWFileReqLocal &request);
    bool askColor(st_LWColorPickLocal &request);
    void notice(std::string text);
    void rememberExport(const std::string &path);

    ServeOptions options_;
    std::thread thread_;

    mutable std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<std::shared_ptr<Pending>> queue_;
    bool stop_ = false;
    std::string asking_;                  // the open requester's kind, or empty
    std::vector<WebAction> deferredKeys_; // keys that came while it was open

    PublishedState published_;
    std::atomic<int> listeners_{0};
    std::atomic<uint64_t> paneExports_{0};

    mutable std::mutex downloadMutex_;
    struct Download {
        uint64_t id = 0;
        std::string name;
        std::string bytes;
    } download_;

    // Session thread only.
    Session *host_ = nullptr;
    std::vector<std::shared_ptr<Pending>> batch_; // applied, answered after the next publish
    std::shared_ptr<Pending> current_;            // the action being applied
    std::optional<Requester> requester_;
    std::string scenePath_;
    bool sceneChanged_ = false;        // items edited or moved, instances added or removed since loading or saving
    std::string savedPickers_;         // what the instances saved when the scene was loaded or saved
    std::vector<std::string> notices_; // the server's own messages (a failed save)
    std::deque<std::string> messages_; // the messages shown, oldest first (bounded: kKeptMessages)
    std::shared_ptr<const std::string> messagesText_; // messages_ as JSON
    size_t seenMessages_ = 0;                         // of the host's messages
    std::optional<ExportWatch> pendingExport_;     // where a requester answer was to be written, offered once written
    std::shared_ptr<const std::string> filesText_; // the scene files of the content directory, as JSON
    bool filesStale_ = true;
    uint64_t nextDownload_ = 1;
    bool readAgain_ = true; // the session may have changed behind its change count
    SessionView view_;
    PanelChanges panel_;
    PickerPane picker_;
    std::shared_ptr<const std::string> pickerText_;
    uint64_t pickerTextGeneration_ = 0, pickerTextNames_ = 0;
    bool paneDue_ = false; // a page listens and the pane is behind
    Clock::time_point paneDueSince_, lastAction_;
};

} // namespace emu
