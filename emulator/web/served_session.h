// One emulated Layout session served to browser pages. The module is called
// from one thread only, as Layout calls it: the session thread owns the
// session, and every action of every page is queued into it and applied in
// the order it arrived. After each run of actions the thread publishes what
// the pages read (the state's parts and their versions, the panel's changed
// boxes); HTTP threads read only what was published, so a page can read the
// state while the module waits inside a requester.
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

#include "web/panel_changes.h"
#include "web/picker_state.h"
#include "web/published_state.h"
#include "web/session_state.h"
#include "web/web_action.h"

struct st_LWFileReqLocal;
struct st_LWColorPickLocal;

namespace emu {

class Session;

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

    void run(std::promise<std::string> started);
    void queue(std::shared_ptr<Pending> pending);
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
    bool sceneChanged_ = false;         // items edited or moved, instances added or removed since loading or saving
    std::string savedPickers_;          // what the instances saved when the scene was loaded or saved
    std::vector<std::string> notices_;  // the server's own messages (a failed save)
    std::vector<std::string> messages_; // every message shown, oldest first
    std::string messagesText_;          // messages_ as JSON
    size_t seenMessages_ = 0;           // of the host's messages
    std::string pendingExport_;         // the file a requester answer named, offered once written
    std::string filesText_;             // the scene files of the content directory, as JSON
    bool filesStale_ = true;
    uint64_t nextDownload_ = 1;
    bool readAgain_ = true; // the session may have changed behind its change count
    SessionView view_;
    PanelChanges panel_;
    PickerPane picker_;
    std::string pickerText_;
    uint64_t pickerTextGeneration_ = 0, pickerTextNames_ = 0;
    bool paneDue_ = false; // a page listens and the pane is behind
    Clock::time_point paneDueSince_, lastAction_;
};

} // namespace emu
