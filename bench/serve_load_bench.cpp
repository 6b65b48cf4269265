// Load test of `tessarune serve` over loopback (serve_load_bench [CLIENTS]
// [EVENTS]; default 8 clients of 10,000 events each). Every client sends its
// own stream of panel mouse events, modifier keys, typed tab names and sizes,
// tab and item edits, selections and Schematic moves, each waiting for its
// answer, all at once, while a page watches as a browser's would: the
// updates of the state and the panel's pixels streamed to it, and so the
// Picker pane kept up to date. Afterwards: every event was applied exactly
// once (the session's record of applied actions holds exactly the events
// sent), and playing those actions in the order they were applied as one
// session script gives the same saved scene and the same panel pixels.
// Prints the events per second against the target; exits non-zero when it
// is missed or on any difference.
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "loader/module_loader.h"
#include "support/command_runs.h"
#include "script/session_player.h"
#include "session/session.h"
#include "script/session_script.h"
#include "ui/panel_surface.h"
#include "web/request_guard.h"
#include "web/served_session.h"
#include "web/session_state.h"
#include "web/web_action.h"
#include "web/web_server.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Events applied per second, all clients together.
constexpr double kTargetEventsPerSecond = 3000;

// Items the streams move and select: every one of hero.lws but the locked
// "Eye Target", which the Schematic does not let move.
const char *const kItems[][2] = {
    {"10000000", "Hero_Root"}, {"10000001", "Hips"},   {"10000002", "Chest"},  {"10000003", "Head"},
    {"10000004", "Arm L"},     {"10000005", "Hand L"}, {"10000006", "Arm R"},  {"10000007", "Hand R"},
    {"10000008", "Leg L"},     {"10000009", "Foot L"}, {"1000000A", "Leg R"},  {"1000000B", "Foot R"},
    {"1000000D", "HeroBody"},  {"20000000", "Key Light"}, {"30000000", "Camera"},
};
constexpr int kItemCount = sizeof kItems / sizeof kItems[0];

struct Random {
    uint64_t state;
    uint32_t next(uint32_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33) % bound;
    }
};

// Event `i` of client `c`, as the page sends it. Mouse events stay inside the
// tab list (rows picked, tabs dragged) so that no requester opens.
std::string event(int c, int i, Random &random) {
    auto mouse = [&](const char *action) {
        int x = 8 + static_cast<int>(random.next(110)), y = 66 + static_cast<int>(random.next(140));
        return json{{"type", "mouse"}, {"action", action}, {"x", x}, {"y", y}, {"buttons", action[0] == 'u' ? 0 : 1}};
    };
    json body;
    if (i % 1000 == 999) return json{{"type", "press"}, {"label", "Add"}}.dump();
    if (i % 250 == 249) return json{{"type", "press"}, {"label", "Add Select Item"}}.dump();
    switch (random.next(10)) {
    case 0:
    case 1:
    case 2: body = mouse("move"); break;
    case 3: body = mouse("down"); break;
    case 4: body = mouse("up"); break;
    case 5: {
        static const char *const keys[] = {"ctrl", "alt", "shift"};
        body = {{"type", "key"}, {"action", random.next(2) ? "down" : "up"}, {"key", keys[random.next(3)]}};
        break;
    }
    case 6:
        body = {{"type", "set-value"}, {"label", "Tab Name"}, {"value", "c" + std::to_string(c) + "-" + std::to_string(i)}};
        break;
    case 7: {
        static const char *const sizes[] = {"Width", "Height#1", "Button Width", "Height#2"};
        body = {{"type", "set-value"}, {"label", sizes[random.next(4)]}, {"value", std::to_string(random.next(3000))}};
        break;
    }
    case 8: {
        double x = (static_cast<int>(random.next(2000000)) - 1000000) / 1e5;
        double y = (static_cast<int>(random.next(2000000)) - 1000000) / 1e5;
        body = {{"type", "move-items"}, {"moves", {{{"id", kItems[random.next(kItemCount)][0]}, {"x", x}, {"y", y}}}}};
        break;
    }
    default:
        body = {{"type", "select"},
                {"ids", {kItems[random.next(kItemCount)][0], kItems[random.next(kItemCount)][0]}},
                {"add", random.next(2) == 1}};
        break;
    }
    return body.dump();
}

const char *itemName(uint32_t id) {
    std::string text = emu::itemIdText(id);
    for (const auto &item : kItems)
        if (text == item[0]) return item[1];
    return "?";
}

std::string quoted(const std::string &text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

// The session script line that does what `action` does.
std::string scriptLine(const emu::WebAction &action) {
    using emu::ActionType;
    static const char *const keys[] = {"ctrl", "alt", "shift"};
    static const char *const pointer[] = {"down", "move", "up"};
    switch (action.type) {
    case ActionType::Mouse:
        return std::string("mouse ") + pointer[static_cast<int>(action.pointer)] + " " + std::to_string(action.x) +
               " " + std::to_string(action.y);
    case ActionType::Key:
        return std::string("key ") + (action.pointer == emu::PointerAction::Down ? "down " : "up ") +
               keys[static_cast<int>(action.key)];
    case ActionType::SetValue: return "type " + quoted(action.label) + " " + quoted(action.value);
    case ActionType::Press: return "press " + quoted(action.label);
    case ActionType::OpenEditor: return "open";
    case ActionType::Select: {
        std::string line = action.add ? "add-to-selection" : "select";
        for (uint32_t id : action.ids) line += " " + quoted(itemName(id));
        return line;
    }
    case ActionType::MoveItems: {
        std::string line;
        for (const emu::ItemMove &move : action.moves) {
            char place[80];
            std::snprintf(place, sizeof place, " %.17g %.17g", move.x, move.y);
            line += (line.empty() ? "" : "\n") + std::string("move-item ") + quoted(itemName(move.id)) + place;
        }
        return line;
    }
    case ActionType::Save: return "save replayed.lws";
    default: return "# " + std::string(emu::actionTypeName(action.type));
    }
}

std::vector<uint8_t> panelPixels(const emu::Session &session) {
    emu::Panel *panel = emu::visiblePanel(session);
    if (panel == nullptr) return {};
    const emu::Raster &frame = panel->framebuffer;
    return std::vector<uint8_t>(frame.rgba(), frame.rgba() + size_t(frame.width()) * size_t(frame.height()) * 4);
}

int fail(const std::string &what) {
    std::fprintf(stderr, "serve_load_bench: %s\n", what.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    int clients = argc > 1 ? std::atoi(argv[1]) : 8;
    int events = argc > 2 ? std::atoi(argv[2]) : 10000;
    const char *module = std::getenv("TESSARUNE_MODULE");
    std::string modulePath = module != nullptr ? module : TESSARUNE_MODULE_PATH;

    fs::path folder = fs::temp_directory_path() / ("tessarune_load_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fs::path(TESSARUNE_SOURCE_DIR) / "examples/hero.lws", folder / "hero.lws");
    fs::copy_file(folder / "hero.lws", folder / "original.lws");

    std::vector<emu::WebAction> applied; // in the order the session applied them
    std::vector<bool> accepted;
    std::vector<std::string> sent;
    std::mutex sentMutex;
    std::vector<uint8_t> servedPixels;
    double seconds = 0;
    uint64_t exports = 0;
    std::string watched;
    std::atomic<int> refusedHttp{0};
    {
        emu::ServedSession session(emu::ServeOptions{.scenePath = (folder / "hero.lws").string(),
                                                     .contentDir = folder.string(),
                                                     .modulePath = modulePath,
                                                     .applied = [&](const emu::WebAction &action, bool ok) {
                                                         applied.push_back(action);
                                                         accepted.push_back(ok);
                                                     }});
        std::string error;
        if (!session.start(error)) return fail(error);
        emu::WebServer server(session, emu::WebServerOptions{});
        if (!server.bind(error)) return fail(error);
        std::thread listening([&] { server.serve(); });
        httplib::Headers headers = {{"Cookie", server.cookieName() + "=" + server.token()},
                                    {"Origin", "http://127.0.0.1:" + std::to_string(server.port())}};
        // The watching page: both its streams read until the run ends.
        std::atomic<bool> done{false};
        std::atomic<size_t> updates{0}, panelBytes{0};
        // `count`: the events (each ends in an empty line) or the bytes received.
        auto watch = [&](const std::string &path, std::atomic<size_t> &count, bool events) {
            return std::thread([&, path, events] {
                httplib::Client client("127.0.0.1", server.port());
                client.set_read_timeout(60, 0);
                char last = 0;
                client.Get(path, headers, [&](const char *data, size_t size) {
                    for (size_t i = 0; events && i < size; last = data[i++])
                        if (data[i] == '\n' && last == '\n') ++count;
                    if (!events) count += size;
                    return !done;
                });
            });
        };
        std::thread watchingUpdates = watch("/api/updates?since=" + std::to_string(session.version()), updates, true);
        std::thread watchingPanel = watch("/api/panel/stream?since=0", panelBytes, false);
        auto post = [&](httplib::Client &client, const std::string &body) {
            auto result = client.Post("/api/action", headers, body, "application/json");
            if (!result || result->status != 200) ++refusedHttp;
        };
        {
            httplib::Client client("127.0.0.1", server.port());
            post(client, R"({"type":"open-editor","instance":1})");
        }
        auto started = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", server.port());
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                client.set_read_timeout(60, 0);
                Random random{static_cast<uint64_t>(c) * 7919 + 1};
                std::vector<std::string> mine;
                for (int i = 0; i < events; ++i) {
                    mine.push_back(event(c, i, random));
                    post(client, mine.back());
                }
                std::lock_guard lock(sentMutex);
                sent.insert(sent.end(), mine.begin(), mine.end());
            });
        for (std::thread &thread : threads) thread.join();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        done = true;
        {
            httplib::Client client("127.0.0.1", server.port());
            post(client, R"({"type":"save"})");
        }
        session.inspect([&](emu::Session &served) { servedPixels = panelPixels(served); });
        exports = session.paneExports();
        // The session's end wakes the streams, which then see `done`.
        session.stop();
        server.stop();
        listening.join();
        watchingUpdates.join();
        watchingPanel.join();
        watched = "a page watching: " + std::to_string(updates.load()) + " updates, " +
                  std::to_string(panelBytes.load() / 1024) + " KiB of panel pixels, " + std::to_string(exports) +
                  " Picker pane exports";
    }
    double rate = clients * events / seconds;
    bool met = rate >= kTargetEventsPerSecond;
    std::printf("%d clients x %d events over loopback (%s; load average %s): %.2f s\n", clients, events,
                watched.c_str(), bench::machineLoad().c_str(), seconds);
    std::printf("serve load: %.0f events/s (target at least %.0f): %s\n", rate, kTargetEventsPerSecond,
                met ? "ok" : "MISSED");
    if (refusedHttp > 0) return fail(std::to_string(refusedHttp.load()) + " requests were not answered with 200");

    // Exactly the events sent reached the session, each once: nothing lost,
    // nothing applied twice.
    std::vector<std::string> appliedLines, sentLines;
    for (const emu::WebAction &action : applied) appliedLines.push_back(scriptLine(action));
    size_t refusedBySession = static_cast<size_t>(std::count(accepted.begin(), accepted.end(), false));
    std::printf("actions applied: %zu of %zu sent, %zu of them refused as they would be for a user\n",
                applied.size(), sent.size() + 2, refusedBySession);
    if (applied.size() != sent.size() + 2) return fail("the session applied another number of actions than were sent");
    for (const std::string &body : sent) {
        emu::WebAction action;
        std::string reason;
        if (!emu::decodeAction(body, action, reason)) return fail("a sent event does not decode: " + reason);
        sentLines.push_back(scriptLine(action));
    }
    std::vector<std::string> appliedEvents(appliedLines.begin() + 1, appliedLines.end() - 1);
    std::sort(appliedEvents.begin(), appliedEvents.end());
    std::sort(sentLines.begin(), sentLines.end());
    if (appliedEvents != sentLines) return fail("the actions applied are not the events sent");

    // The same actions, in the order they were applied, as one script.
    // A refused action changed nothing, so the script leaves it out.
    std::string script = "load original.lws\n";
    for (size_t i = 0; i < appliedLines.size(); ++i)
        if (accepted[i]) script += appliedLines[i] + "\n";
    emu::Script parsed;
    std::string error;
    if (!emu::parseScript(script, "replay.tess", parsed, error)) return fail(error);
    std::vector<uint8_t> replayedPixels;
    {
        emu::Session replay;
        if (!emu::loadModule(replay, modulePath, error)) return fail(error);
        emu::SessionPlayer player(replay, emu::PlayOptions{.inputDir = folder.string(), .outputDir = folder.string()});
        if (!player.play(parsed, error)) return fail("the replay failed: " + error);
        replayedPixels = panelPixels(replay);
    }
    auto read = [](const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    bool sameScene = read(folder / "hero.lws") == read(folder / "replayed.lws");
    bool samePixels = !servedPixels.empty() && servedPixels == replayedPixels;
    fs::remove_all(folder);
    if (!sameScene) return fail("the served session saved another scene than the replay");
    if (!samePixels) return fail("the served panel shows other pixels than the replay's");
    std::printf("replayed as one script: the same saved scene and the same panel pixels\n");
    return met ? 0 : 1;
}
