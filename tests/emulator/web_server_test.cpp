// `tessarune serve` over loopback: the security refusals (each one changes
// nothing), the token exchange, the headers every answer carries, and the
// session driven through its actions: the editor, a requester answered from
// the page, the export offered for download, a Schematic move saved.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "session/session.h"
#include "test_files.h"
#include "ui/panel_surface.h"
#include "ui/raster.h"
#include "web/request_guard.h"
#include "web/served_session.h"
#include "web/web_server.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Runs a real server for each test: SetUp starts a session on a private copy of hero.lws, binds a
// WebServer to it and serves on a second thread, while the test body speaks HTTP from its own
// thread through client(), post() and state(). Tests that compare pixels also reach past HTTP into
// the session with inspect(). Nothing carries over between tests, because the folder, session,
// server and token holder are built anew each time and taken down in TearDown.
struct ServedFixture : ::testing::Test {
    fs::path folder;
    // Declared before the server that is built on it, so it is destroyed after the server.
    std::unique_ptr<emu::ServedSession> session;
    std::unique_ptr<emu::WebServer> server;
    std::thread listening;
    std::string origin;

    void SetUp() override {
        // The process ID keeps test processes running side by side out of each other's folder.
        // Tests within one process reuse the name, which is why whatever is left there is removed
        // first.
        folder = fs::temp_directory_path() / ("tessarune_web_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "content");
        // Tests save into this copy, so the example in the source tree stays as it was and can
        // serve as the reference for byte and size comparisons.
        fs::copy_file(fs::path(TESSARUNE_SOURCE_DIR) / "examples/hero.lws", folder / "content/hero.lws");
        // The Picker pane exports while a page listens, each export a version
        // of its own; these tests count versions, so it is brought up to date
        // once here, and later only by settle().
        session =
            std::make_unique<emu::ServedSession>(emu::ServeOptions{.scenePath = (folder / "content/hero.lws").string(),
                                                                   .contentDir = "",
                                                                   .modulePath = TESSARUNE_MODULE_PATH,
                                                                   .paneQuiet = std::chrono::hours(1),
                                                                   .paneMaxDelay = std::chrono::hours(1)});
        std::string error;
        ASSERT_TRUE(session->start(error)) << error;
        // Plays the listening page just long enough for settle() to bring the pane up to date. The
        // one-hour delays in the options keep the pane's own timing from adding a version in the
        // middle of a test.
        session->watch(true);
        session->settle();
        session->watch(false);
        server = std::make_unique<emu::WebServer>(*session, emu::WebServerOptions{});
        // Binding comes before the thread starts, so a failure is reported here on the test's
        // thread and port() is known when the origin is put together.
        ASSERT_TRUE(server->bind(error)) << error;
        listening = std::thread([this] { server->serve(); });
        origin = "http://127.0.0.1:" + std::to_string(server->port());
    }

    void TearDown() override {
        // The session first: it wakes the update streams the HTTP threads wait in.
        if (session) session->stop();
        // The null checks matter because gtest runs TearDown even after an ASSERT in SetUp has
        // failed, when the server or the thread may not exist yet.
        if (server) server->stop();
        // The thread must have ended before the fixture is destroyed: its lambda uses the server,
        // and destroying a std::thread that is still joinable terminates the process.
        if (listening.joinable()) listening.join();
        fs::remove_all(folder);
    }

    httplib::Client client() {
        httplib::Client c("127.0.0.1", server->port());
        // A server that stays silent for ten seconds gives an empty result, so the test fails
        // instead of hanging.
        c.set_read_timeout(10, 0);
        return c;
    }
    // What a page of this server would send: the cookie, which every API request needs, and the
    // Origin, which actions need as well. Reads pass without an Origin, so sending it there does
    // no harm. Host is left to httplib, which fills in the address and port of the client.
    httplib::Headers authorised() const {
        return {{"Cookie", server->cookieName() + "=" + server->token()}, {"Origin", origin}};
    }
    // Sends one action and returns its JSON answer. An action the session turns down still comes
    // with status 200 and says so in "ok", so callers test that field; other statuses belong to
    // requests refused before that, which tests send through client() directly.
    json post(const std::string &body) {
        auto result = client().Post("/api/action", authorised(), body, "application/json");
        EXPECT_TRUE(result);
        EXPECT_EQ(result->status, 200) << body << ": " << result->body;
        return json::parse(result->body);
    }
    // Fetches the whole state afresh on each call, so two calls around an action show what the
    // action did.
    json state() {
        auto result = client().Get("/api/state", authorised());
        EXPECT_TRUE(result);
        return json::parse(result->body);
    }
};

TEST_F(ServedFixture, TheTokenBecomesAStrictHttpOnlyCookie) {
    auto result = client().Get("/?token=" + server->token());
    ASSERT_TRUE(result);
    // httplib follows no redirect unless told to, so the 303 itself and its headers are what
    // arrives here.
    EXPECT_EQ(result->status, 303);
    EXPECT_EQ(result->get_header_value("Location"), "/");
    EXPECT_EQ(result->get_header_value("Set-Cookie"), "tessarune-" + std::to_string(server->port()) + "=" +
                                                          server->token() + "; HttpOnly; SameSite=Strict; Path=/");
    EXPECT_EQ(server->token().size(), 32u);
    EXPECT_EQ(server->token().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(server->url(), origin + "/?token=" + server->token());

    auto page = client().Get("/", authorised());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("<"), std::string::npos);
}

// One request that must be turned down, and how. The loop below completes the headers, so a row
// spells out only what is special about it.
struct Refusal {
    const char *what;
    const char *method;
    httplib::Headers headers; // beside Host, which every request carries
    // Adds the right cookie to the request. Rows that test the token leave it off and may bring a
    // Cookie header of their own.
    bool withCookie;
    const char *path;
    std::string body;
    int status;
    // A part of the expected body, not the whole of it; it tells apart refusals that share a
    // status, such as the 403 for the token, the Host and the Origin.
    const char *reason;
};

TEST_F(ServedFixture, RefusedRequestsChangeNothing) {
    std::string cookie = server->cookieName() + "=" + server->token();
    std::string host = "127.0.0.1:" + std::to_string(server->port());
    // A complete, valid action: if a guard let one of these requests through, there would be a
    // second instance, and the count after the loop would show it.
    const std::string save = R"({"type":"add-master"})";
    // Each row is otherwise in order, so the reason named is the one that refused it. The
    // oversized body, for example, is well-formed JSON with a value of 2 << 20 = 2097152
    // characters, twice the limit, and so fails for its size with 413 rather than as bad JSON with
    // 400. The row with a bad "since" on a GET has no Origin and still gets as far as the 400,
    // which shows that reads do not need one.
    const Refusal cases[] = {
        {"no token", "GET", {}, false, "/api/state", "", 403, "no valid access token"},
        {"a wrong token",
         "GET",
         {{"Cookie", server->cookieName() + "=0123456789abcdef0123456789abcdef"}},
         false,
         "/api/state",
         "",
         403,
         "no valid access token"},
        {"the token under the cookie name of another port",
         "GET",
         {{"Cookie", "tessarune-1=" + server->token()}},
         false,
         "/api/state",
         "",
         403,
         "no valid access token"},
        {"the token under the cookie name of every port before",
         "GET",
         {{"Cookie", "tessarune=" + server->token()}},
         false,
         "/api/state",
         "",
         403,
         "no valid access token"},
        {"a wrong token in the query", "GET", {}, false, "/api/state?token=00", "", 403, "no valid access token"},
        {"no token on an action",
         "POST",
         {{"Origin", origin}},
         false,
         "/api/action",
         save,
         403,
         "no valid access token"},
        {"a foreign Host (DNS rebinding)",
         "GET",
         {{"Host", "evil.example:" + std::to_string(server->port())}},
         true,
         "/api/state",
         "",
         403,
         "the Host header"},
        {"a Host with another port",
         "POST",
         {{"Host", "localhost:1"}, {"Origin", "http://localhost:1"}},
         true,
         "/api/action",
         save,
         403,
         "the Host header"},
        {"no Origin on an action", "POST", {}, true, "/api/action", save, 403, "Origin"},
        {"a cross-site Origin", "POST", {{"Origin", "http://evil.example"}}, true, "/api/action", save, 403, "Origin"},
        {"an Origin of another port",
         "POST",
         {{"Origin", "http://127.0.0.1:1"}},
         true,
         "/api/action",
         save,
         403,
         "Origin"},
        {"a body over 1 MiB",
         "POST",
         {{"Origin", origin}},
         true,
         "/api/action",
         R"({"type":"set-value","label":"Tab Name","value":")" + std::string(2 << 20, 'a') + "\"}",
         413,
         "1 MiB"},
        {"bad JSON", "POST", {{"Origin", origin}}, true, "/api/action", "{\"type\":", 400, "not valid JSON"},
        {"an unknown field",
         "POST",
         {{"Origin", origin}},
         true,
         "/api/action",
         R"({"type":"add-master","n":2})",
         400,
         "unknown field \"n\""},
        {"a frame that is no number", "GET", {}, true, "/api/panel/changes?since=x", "", 400, "frame number"},
        {"an action after a frame that is no number",
         "POST",
         {{"Origin", origin}},
         true,
         "/api/action?since=-1",
         R"({"type":"add-master"})",
         400,
         "frame number"},
    };
    json before = state();
    for (const Refusal &refusal : cases) {
        httplib::Headers headers = refusal.headers;
        // httplib's headers are a multimap, so emplace adds a second Cookie instead of replacing
        // one. Rows that bring their own Cookie therefore have withCookie off.
        if (refusal.withCookie) headers.emplace("Cookie", cookie);
        // Filled in only when the row has no Host of its own, so that the rows testing a foreign
        // Host or port send exactly theirs.
        if (headers.find("Host") == headers.end()) headers.emplace("Host", host);
        httplib::Client c = client();
        auto result = std::string(refusal.method) == "GET"
                          ? c.Get(refusal.path, headers)
                          : c.Post(refusal.path, headers, refusal.body, "application/json");
        ASSERT_TRUE(result) << refusal.what;
        EXPECT_EQ(result->status, refusal.status) << refusal.what;
        EXPECT_NE(result->body.find(refusal.reason), std::string::npos) << refusal.what << ": " << result->body;
        // The first line break must be the last character, which means one line, properly ended.
        // The check for the reason just above already rules out an empty body.
        EXPECT_EQ(result->body.find('\n'), result->body.size() - 1) << refusal.what << ": one line";
        EXPECT_EQ(result->get_header_value("Content-Security-Policy"), "default-src 'self'") << refusal.what;
        EXPECT_EQ(result->get_header_value("X-Content-Type-Options"), "nosniff") << refusal.what;
    }
    json after = state();
    // The version catches a change that the instance count and the file on disk would not show. It
    // can be compared because SetUp has already settled the pane.
    EXPECT_EQ(after["version"], before["version"]);
    EXPECT_EQ(after["instances"].size(), 1u);
    EXPECT_EQ(readFile(folder / "content/hero.lws"), readFile(fs::path(TESSARUNE_SOURCE_DIR) / "examples/hero.lws"));
}

TEST_F(ServedFixture, NamesOutsideTheContentDirectoryAreRefused) {
    // The file the names point to really exists and is a valid scene, so a refusal cannot come
    // from there being nothing to open.
    writeFile(folder / "outside.lws", readFile(folder / "content/hero.lws"));
    // Makes "up/outside.lws" look as if it were inside the content directory, with no ".." in it,
    // while it resolves to the file outside. Checking the text of the name alone would let it
    // pass.
    fs::create_symlink(folder, folder / "content/up");
    for (const std::string &name :
         std::vector<std::string>{"../outside.lws", "/etc/passwd", (folder / "outside.lws").string(), "up/outside.lws",
                                  "sub/../../outside.lws", "a\\b.lws"}) {
        // Built with the JSON library rather than as a raw string so that the backslash in one of
        // the names is escaped.
        json reply = post(json{{"type", "open"}, {"file", name}}.dump());
        EXPECT_FALSE(reply["ok"]) << name;
        EXPECT_FALSE(reply["message"].get<std::string>().empty()) << name;
    }
    // Following the link would list outside.lws too, and would come round to the content directory
    // again, since the link points at its parent.
    EXPECT_EQ(state()["files"], json::array({"hero.lws"})) << "the symbolic link is not followed";

    ASSERT_TRUE(post(R"({"type":"open-editor"})")["ok"]);
    // Pressing Export does not finish the export: the answer says what the module now waits for,
    // and the export goes on only once an "answer" action arrives.
    json asked = post(R"({"type":"press","label":"Export"})");
    EXPECT_EQ(asked["waiting"], "file");
    json refused = post(R"({"type":"answer","kind":"file","name":"up/outside.xml"})");
    EXPECT_FALSE(refused["ok"]);
    EXPECT_EQ(state()["requester"]["kind"], "file") << "the requester stays open";
    EXPECT_TRUE(post(R"({"type":"answer","cancel":true})")["ok"]);
    EXPECT_TRUE(state()["requester"].is_null());
    // Looks where "up/outside.xml" would have landed through the link, not in the content
    // directory.
    EXPECT_FALSE(fs::exists(folder / "outside.xml"));
}

TEST_F(ServedFixture, AnExportAnsweredFromThePageIsOfferedForDownload) {
    ASSERT_TRUE(post(R"({"type":"open-editor"})")["ok"]);
    json opened = state();
    ASSERT_TRUE(opened["panel"]["open"]);
    EXPECT_EQ(opened["panel"]["width"], 454);

    // The action succeeds although the value is out of range; the control then holds 1024, not the
    // 5000 that was sent.
    ASSERT_TRUE(post(R"({"type":"set-value","label":"Width","value":"5000"})")["ok"]);
    json controls = state()["panel"]["controls"];
    for (const json &control : controls) {
        if (control["label"] == "Width") {
            EXPECT_EQ(control["value"], "1024") << "the module clamps the width";
        }
    }

    // The colour picker: the page's answer reaches the module.
    json picked = post(R"({"type":"press","label":"Normal Color"})");
    EXPECT_EQ(picked["waiting"], "color");
    EXPECT_EQ(state()["requester"]["kind"], "color");
    // An answer of the wrong kind is refused without closing the requester, which is why the
    // colour sent next is still accepted.
    EXPECT_FALSE(post(R"({"type":"answer","kind":"file","name":"x"})")["ok"]) << "a colour is asked for";
    EXPECT_TRUE(post(R"({"type":"answer","kind":"color","r":10,"g":20,"b":30})")["ok"]);
    EXPECT_TRUE(state()["requester"].is_null());

    EXPECT_EQ(post(R"({"type":"press","label":"Export"})")["waiting"], "file");
    // The name is given without an extension; the download and the file on disk are both called
    // picker.xml.
    json done = post(R"({"type":"answer","kind":"file","name":"picker"})");
    EXPECT_TRUE(done["ok"]);
    json after = state();
    ASSERT_TRUE(after["download"].is_object()) << after.dump();
    EXPECT_EQ(after["download"]["name"], "picker.xml");
    auto file = client().Get(after["download"]["url"].get<std::string>(), authorised());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->get_header_value("Content-Disposition"), "attachment; filename=\"picker.xml\"");
    // The download must be byte for byte the file that the export wrote into the content
    // directory.
    EXPECT_EQ(file->body, readFile(folder / "content/picker.xml"));
    EXPECT_NE(file->body.find("charSelectPanel"), std::string::npos);
}

TEST_F(ServedFixture, PanelChangesComeAsBoxesOfTheFramebuffer) {
    ASSERT_TRUE(post(R"({"type":"open-editor"})")["ok"]);
    // Noted before the edit, so that asking for changes since this frame covers the edit and
    // leaves out the opening of the panel.
    uint64_t frame = state()["panel"]["frame"];
    auto full = client().Get("/api/panel/full.png", authorised());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->get_header_value("Content-Type"), "image/png");
    // A PNG file begins with the byte 0x89 and then the letters PNG, hence the offset of one.
    EXPECT_EQ(full->body.substr(1, 3), "PNG");

    ASSERT_TRUE(post(R"({"type":"set-value","label":"Tab Name","value":"Arms"})")["ok"]);
    auto changes = client().Get("/api/panel/changes?since=" + std::to_string(frame), authorised());
    ASSERT_TRUE(changes);
    json boxes = json::parse(changes->body);
    EXPECT_GT(boxes["frame"].get<uint64_t>(), frame);
    // Fatal, because with no boxes the loop below would pass without having checked anything.
    ASSERT_FALSE(boxes["rects"].empty());
    for (const json &box : boxes["rects"]) {
        // The whole panel is 454 × 540 = 245160 pixels; a box of that size would mean that
        // everything was sent again.
        EXPECT_LT(box["w"].get<int>() * box["h"].get<int>(), 454 * 540) << "only what changed";
        auto png = client().Get(box["url"].get<std::string>(), authorised());
        ASSERT_TRUE(png);
        EXPECT_EQ(png->status, 200);
    }
    // From before the panel was there: the whole panel first.
    auto old = client().Get("/api/panel/changes?since=0", authorised());
    json whole = json::parse(old->body);
    // Nothing is drawn between the two requests, so the older starting point yields the same boxes
    // with one for the whole panel in front. A page that draws them in order ends up with the same
    // picture.
    ASSERT_EQ(whole["rects"].size(), boxes["rects"].size() + 1);
    EXPECT_EQ(whole["rects"][0]["w"], 454);
    EXPECT_EQ(whole["rects"][0]["h"], 540);
}

// Standard base64 back to bytes, for the pixels an answer carries.
std::string unbase64(const std::string &text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    // Collects six bits per character and gives out a byte as soon as eight are there; `bits`
    // counts those not yet given out. For "TWFu", T is 19 and W is 22, so group is 19 << 6 | 22 =
    // 1238 with 12 bits, and 1238 >> 4 = 77 is 'M', leaving 4 bits for the next byte. Older bits
    // shifted out at the top of the unsigned group have already been used.
    uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        // Padding ends the data; the two or four bits still held then are only filler and are
        // dropped.
        if (c == '=') break;
        group = group << 6 | static_cast<uint32_t>(digits.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>(group >> bits & 0xFF);
        }
    }
    return bytes;
}

TEST_F(ServedFixture, AnActionAnswersThePanelPixelsItChanged) {
    ASSERT_TRUE(post(R"({"type":"open-editor"})")["ok"]);
    uint64_t frame = state()["panel"]["frame"];
    // Naming a frame in the query is what makes the answer carry pixels; the last check of this
    // test shows that they are absent without it.
    std::string path = "/api/action?since=" + std::to_string(frame);
    auto result = client().Post(path, authorised(), R"({"type":"set-value","label":"Tab Name","value":"Arms"})",
                                "application/json");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    json answer = json::parse(result->body);
    ASSERT_TRUE(answer["ok"]);
    ASSERT_TRUE(answer["panel"].is_object()) << result->body;
    // The answer's frame is the session's current one, so a page can send it as the next "since"
    // without asking for the state.
    EXPECT_EQ(answer["panel"]["frame"], state()["panel"]["frame"]);
    EXPECT_GT(answer["panel"]["frame"].get<uint64_t>(), frame);
    ASSERT_FALSE(answer["panel"]["rects"].empty());
    // Takes a copy of the framebuffer inside inspect(), so that the comparison can run after the
    // callback has returned.
    emu::Raster shown(0, 0);
    session->inspect([&](emu::Session &host) { shown = host.shownPanel()->framebuffer; });
    for (const json &box : answer["panel"]["rects"]) {
        int x = box["x"], y = box["y"], w = box["w"], h = box["h"];
        EXPECT_LT(w * h, 454 * 540) << "only what changed";
        std::string rgba = unbase64(box["rgba"]);
        // Four bytes a pixel and no padding between rows; the row offsets below rely on it.
        ASSERT_EQ(rgba.size(), static_cast<size_t>(w * h * 4));
        // Compared row by row because the two layouts differ: a box's rows follow each other
        // directly, while the framebuffer's are a whole panel width apart. For a box at x 10, y 2
        // on a panel 454 wide, the first row starts at (2 × 454 + 10) × 4 = 3672 bytes.
        for (int row = 0; row < h; ++row)
            ASSERT_EQ(rgba.compare(static_cast<size_t>(row * w * 4), static_cast<size_t>(w * 4),
                                   reinterpret_cast<const char *>(shown.rgba()) +
                                       (static_cast<size_t>(y + row) * static_cast<size_t>(shown.width()) +
                                        static_cast<size_t>(x)) * 4,
                                   static_cast<size_t>(w * 4)),
                      0)
                << "row " << row << " of the box at " << x << "," << y;
    }
    // The current frame: nothing to draw. Without a frame: no pixels.
    path = "/api/action?since=" + answer["panel"]["frame"].dump();
    result = client().Post(path, authorised(), R"({"type":"key","action":"up","key":"shift"})", "application/json");
    ASSERT_TRUE(result);
    // An empty list rather than no "panel" at all: the caller named a frame, and letting go of
    // shift has drawn nothing since.
    EXPECT_TRUE(json::parse(result->body)["panel"]["rects"].empty()) << result->body;
    EXPECT_FALSE(post(R"({"type":"key","action":"up","key":"shift"})").contains("panel"));
}

// The boxes an answer or a stream message lists, drawn onto `shown`'s size
// from `pixels` (each box's RGBA rows, one after another), must be what the
// session's framebuffer holds there.
void expectBoxesShowThePanel(const json &rects, const std::string &pixels, const emu::Raster &shown) {
    // Where the current box's pixels begin. With a box of 10 × 2 followed by one of 5 × 4, the
    // first takes 80 bytes, so the second starts at 80 and the total must be 160.
    size_t offset = 0;
    for (const json &box : rects) {
        int x = box["x"], y = box["y"], w = box["w"], h = box["h"];
        // Must come before the comparison, since a box reaching beyond the data would otherwise
        // read past its end. The ASSERT leaves only this helper, not the calling test.
        ASSERT_LE(offset + static_cast<size_t>(w * h * 4), pixels.size());
        for (int row = 0; row < h; ++row)
            ASSERT_EQ(pixels.compare(offset + static_cast<size_t>(row * w * 4), static_cast<size_t>(w * 4),
                                     reinterpret_cast<const char *>(shown.rgba()) +
                                         (static_cast<size_t>(y + row) * static_cast<size_t>(shown.width()) +
                                          static_cast<size_t>(x)) * 4,
                                     static_cast<size_t>(w * 4)),
                      0)
                << "row " << row << " of the box at " << x << "," << y;
        offset += static_cast<size_t>(w * h * 4);
    }
    EXPECT_EQ(offset, pixels.size()) << "nothing but the boxes' pixels";
}

// A binary body: the JSON's length, the JSON, then the pixels.
std::pair<json, std::string> binaryBody(const std::string &body) {
    EXPECT_GE(body.size(), 4u);
    uint32_t length = 0;
    // The length is little-endian, so the loop starts at the highest byte: 2C 01 00 00 gives 1 <<
    // 8 | 0x2C = 300. The cast to uint8_t is needed because char may be signed, and a byte of 0x80
    // or more would then set all the bits above it.
    for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<uint8_t>(body[static_cast<size_t>(i)]);
    EXPECT_LE(4 + length, body.size());
    return {json::parse(body.substr(4, length)), body.substr(4 + length)};
}

TEST_F(ServedFixture, AnActionAnswersThePanelPixelsAsBytesWhenAsked) {
    ASSERT_TRUE(post(R"({"type":"open-editor"})")["ok"]);
    uint64_t frame = state()["panel"]["frame"];
    // The same edit as in the base64 test, but "pixels=binary" puts the pixels as raw bytes behind
    // the JSON, and the boxes in it say only where they go.
    auto result = client().Post("/api/action?since=" + std::to_string(frame) + "&pixels=binary", authorised(),
                                R"({"type":"set-value","label":"Tab Name","value":"Arms"})", "application/json");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/octet-stream");
    auto [answer, pixels] = binaryBody(result->body);
    ASSERT_TRUE(answer["ok"]);
    ASSERT_TRUE(answer["panel"].is_object()) << answer.dump();
    EXPECT_EQ(answer["panel"]["frame"], state()["panel"]["frame"]);
    ASSERT_FALSE(answer["panel"]["rects"].empty());
    emu::Raster shown(0, 0);
    session->inspect([&](emu::Session &host) { shown = host.shownPanel()->framebuffer; });
    expectBoxesShowThePanel(answer["panel"]["rects"], pixels, shown);

    // A pixel format the server does not know is refused with an error naming the parameter,
    // instead of falling back to base64.
    auto bad = client().Post("/api/action?since=1&pixels=png", authorised(), R"({"type":"key","action":"up","key":"shift"})",
                             "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    EXPECT_NE(bad->body.find("\"pixels\""), std::string::npos) << bad->body;
}

// The panel stream as a page reads it: compressed on the wire, every message
// complete; drawing the messages in order gives the session's framebuffer.
TEST_F(ServedFixture, ThePanelStreamPushesTheBoxesOfEveryNewFrame) {
    ASSERT_TRUE(post(R"({"type":"open-editor"})")["ok"]);
    // The reader thread appends to `received` while the test replays it, so both hold
    // receivedMutex. `encoding` is set before the first append; the test reads it only after
    // draw() has taken the same mutex and seen data.
    std::string received, encoding;
    std::mutex receivedMutex;
    std::atomic<bool> enough{false};
    // The request does not return while the stream is open, so it needs a thread of its own.
    std::thread reader([&] {
        httplib::Client c = client();
        c.Get(
            "/api/panel/stream?since=0", {{"Cookie", server->cookieName() + "=" + server->token()}},
            [&](const httplib::Response &response) {
                // httplib inflates the body before handing it on, so this header is the only trace
                // of the compression that the test can see.
                encoding = response.get_header_value("Content-Encoding");
                return true;
            },
            [&](const char *data, size_t size) {
                std::lock_guard lock(receivedMutex);
                received.append(data, size);
                // Returning false ends the request, but this is looked at only when data arrives;
                // setting `enough` on its own does not wake the reader.
                return !enough;
            });
    });
    // What the messages received so far draw: a canvas of width × 4 bytes a row.
    struct Canvas {
        int width = 0, height = 0;
        std::string rgba;
        // Zero means that no complete message has been drawn yet.
        uint64_t frame = 0;
    };
    // Replays every message from the beginning, so it expects an empty canvas. Chunks can end
    // anywhere, even inside the length; a message that is not complete yet is left for the next
    // call.
    auto draw = [&](Canvas &canvas) {
        std::lock_guard lock(receivedMutex);
        size_t at = 0;
        while (at + 4 <= received.size()) {
            uint32_t length = 0;
            for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<uint8_t>(received[at + i]);
            if (at + 4 + length > received.size()) break;
            json message = json::parse(received.substr(at + 4, length));
            size_t pixels = 0;
            // The JSON gives no byte count for the pixels, so the end of the message follows from
            // the sizes of its boxes.
            for (const json &box : message["rects"]) pixels += box["w"].get<size_t>() * box["h"].get<size_t>() * 4;
            if (at + 4 + length + pixels > received.size()) break;
            // Also true for the first message, as the canvas starts at 0 × 0. A new size clears
            // everything, so the boxes that come with it have to cover the panel for the final
            // comparison to hold.
            if (canvas.width != message["width"] || canvas.height != message["height"]) {
                canvas.width = message["width"];
                canvas.height = message["height"];
                canvas.rgba.assign(static_cast<size_t>(canvas.width * canvas.height * 4), '\0');
            }
            size_t from = at + 4 + length;
            for (const json &box : message["rects"]) {
                int x = box["x"], y = box["y"], w = box["w"], h = box["h"];
                for (int row = 0; row < h; ++row)
                    canvas.rgba.replace(static_cast<size_t>(((y + row) * canvas.width + x) * 4),
                                        static_cast<size_t>(w * 4), received, from + static_cast<size_t>(row * w * 4),
                                        static_cast<size_t>(w * 4));
                from += static_cast<size_t>(w * h * 4);
            }
            canvas.frame = message["frame"];
            at += 4 + length + pixels;
        }
    };
    // The stream runs beside the test, so the frame wanted is read from the state first and then
    // waited for, up to 500 × 10 ms = 5 s, before the pixels are compared.
    auto expectShown = [&](const char *when) {
        uint64_t wanted = state()["panel"]["frame"];
        Canvas canvas;
        for (int tries = 0; tries < 500 && canvas.frame != wanted; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Needed because draw() starts over from the first message each time.
            canvas = Canvas{};
            draw(canvas);
        }
        ASSERT_EQ(canvas.frame, wanted) << when;
        emu::Raster shown(0, 0);
        session->inspect([&](emu::Session &host) { shown = host.shownPanel()->framebuffer; });
        ASSERT_EQ(canvas.width, shown.width()) << when;
        ASSERT_EQ(canvas.height, shown.height()) << when;
        // The size checks above make sure that canvas.rgba.size() bytes exist in the framebuffer.
        // Comparing inside EXPECT_TRUE keeps a failure from printing whole pictures.
        EXPECT_TRUE(canvas.rgba == std::string(reinterpret_cast<const char *>(shown.rgba()), canvas.rgba.size()))
            << when;
    };
    expectShown("the whole panel first");
    ASSERT_TRUE(post(R"({"type":"set-value","label":"Tab Name","value":"Arms"})")["ok"]);
    expectShown("after a value was typed");
    ASSERT_TRUE(post(R"({"type":"press","label":"Add"})")["ok"]);
    expectShown("after a press");
    EXPECT_EQ(encoding, "deflate");
    enough = true;
    // The reader ends with the next message: the session's next frame.
    ASSERT_TRUE(post(R"({"type":"set-value","label":"Tab Name","value":"Legs"})")["ok"]);
    // The reader uses locals of this test, so it has to end before they go out of scope.
    reader.join();
}

TEST_F(ServedFixture, AStateReadNamingAVersionGetsWhatChangedSince) {
    json before = state();
    uint64_t version = before["version"];
    ASSERT_TRUE(post(R"({"type":"select","ids":["10000003"]})")["ok"]);
    auto read = [&](uint64_t since) {
        auto result = client().Get("/api/state?since=" + std::to_string(since), authorised());
        EXPECT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        return json::parse(result->body);
    };
    // Asks from the version before the selection, so the answer holds the selection and leaves out
    // the parts that stayed the same.
    json selected = read(version);
    EXPECT_EQ(selected["since"], version);
    EXPECT_EQ(selected["selection"], json::array({"10000003"}));
    EXPECT_FALSE(selected.contains("items")) << "the items did not change";
    EXPECT_FALSE(selected.contains("itemChanges"));
    EXPECT_FALSE(selected.contains("panel"));

    // The next read starts from the version this answer carried, the way a page would go on, so
    // that the selection is not reported again.
    uint64_t now = selected["version"];
    ASSERT_TRUE(post(R"({"type":"move-items","moves":[{"id":"10000001","x":1.5,"y":-2}]})")["ok"]);
    json moved = read(now);
    // One item moved, so one entry comes instead of the whole list. Its "index" is the place in
    // the state's "items", which lets a page replace that element; the comparison with items[1]
    // below confirms both.
    ASSERT_EQ(moved["itemChanges"].size(), 1u) << moved.dump();
    EXPECT_EQ(moved["itemChanges"][0]["index"], 1);
    EXPECT_EQ(moved["itemChanges"][0]["item"]["id"], "10000001");
    EXPECT_EQ(moved["itemChanges"][0]["item"]["x"], 1.5);
    EXPECT_EQ(moved["scene"]["dirty"], true);
    EXPECT_EQ(moved["itemChanges"][0]["item"], state()["items"][1]) << "the same item as the whole state has";

    auto bad = client().Get("/api/state?since=x", authorised());
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
}

// Reads events of /api/updates (with `headers` beside the cookie) until
// `wanted` of them came, and answers them with their IDs.
std::vector<std::pair<std::string, json>> updateEvents(httplib::Client &c, const std::string &path,
                                                      const std::string &cookie, httplib::Headers headers,
                                                      size_t wanted) {
    std::string received;
    std::vector<std::pair<std::string, json>> events;
    headers.emplace("Cookie", cookie);
    c.Get(path, headers, [&](const char *data, size_t size) {
        received.append(data, size);
        // An event ends with an empty line. A chunk may bring several events or part of one, so
        // complete ones are taken off the front and the rest waits for more data. "id: 7\ndata:
        // {}\n\n" has its end at 14; 16 characters are removed, and the event becomes the pair of
        // "7" and {}.
        for (size_t end; (end = received.find("\n\n")) != std::string::npos;) {
            std::string event = received.substr(0, end);
            received.erase(0, end + 2);
            std::string id;
            json data;
            for (size_t at = 0; at < event.size();) {
                size_t line = event.find('\n', at);
                std::string text = event.substr(at, line == std::string::npos ? std::string::npos : line - at);
                // rfind with position 0 matches only at the start of the line, without searching
                // the rest of it.
                if (text.rfind("id: ", 0) == 0) id = text.substr(4);
                if (text.rfind("data: ", 0) == 0) data = json::parse(text.substr(6));
                at = line == std::string::npos ? event.size() : line + 1;
            }
            // Still null when the event had no data line; such an event does not count towards
            // `wanted`.
            if (!data.is_null()) events.emplace_back(id, data);
        }
        // Ends the request once enough events are there. One chunk may bring more than were asked
        // for, so callers check the exact number.
        return events.size() < wanted;
    });
    return events;
}

TEST_F(ServedFixture, UpdatesBringTheChangesToAPageThatNamesItsVersion) {
    std::string cookie = server->cookieName() + "=" + server->token();
    uint64_t version = state()["version"];
    std::vector<std::pair<std::string, json>> events;
    std::thread listener([&] {
        httplib::Client c = client();
        events = updateEvents(c, "/api/updates?since=" + std::to_string(version), cookie, {}, 2);
    });
    // Gives the listener time to connect. If it came after both actions, the first event would
    // hold both changes at once, as the resumed read below shows, and the second event it waits
    // for would not come.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    uint64_t selected = post(R"({"type":"select","ids":["10000002"]})")["version"];
    uint64_t added = post(R"({"type":"add-master"})")["version"];
    listener.join();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, std::to_string(selected));
    EXPECT_EQ(events[0].second["since"], version);
    EXPECT_EQ(events[0].second["selection"], json::array({"10000002"}));
    EXPECT_FALSE(events[0].second.contains("items"));
    EXPECT_EQ(events[1].first, std::to_string(added));
    // Each event starts at the version where the one before ended, so a page applying them in
    // order misses nothing.
    EXPECT_EQ(events[1].second["since"], selected);
    EXPECT_EQ(events[1].second["instances"].size(), 2u);

    // A browser that lost the stream names the last event it got: the first
    // event then holds everything after it.
    httplib::Client again = client();
    // The path has no "since" here: the Last-Event-ID header, which a browser's EventSource sends
    // when it reconnects, takes its place. Both actions are already done, so one event brings the
    // selection and the new instance together.
    auto resumed = updateEvents(again, "/api/updates", cookie, {{"Last-Event-ID", std::to_string(version)}}, 1);
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_EQ(resumed[0].first, std::to_string(added));
    EXPECT_EQ(resumed[0].second["selection"], json::array({"10000002"}));
    EXPECT_EQ(resumed[0].second["instances"].size(), 2u);
}

TEST_F(ServedFixture, UpdatesArePushedToEveryListener) {
    std::string cookie = server->cookieName() + "=" + server->token();
    std::string received;
    std::thread listener([&] {
        httplib::Client c = client();
        c.Get("/api/updates", {{"Cookie", cookie}}, [&](const char *data, size_t size) {
            received.append(data, size);
            // Goes on until a second "data:" has arrived. While there is none at all, find gives
            // npos, and npos + 1 wraps to 0, so the outer search simply starts at the beginning
            // and the reading continues.
            return received.find("data:", received.find("data:") + 1) == std::string::npos;
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    uint64_t version = post(R"({"type":"add-master"})")["version"];
    listener.join();
    // A listener that names no version is told only the new version number, not the changes
    // themselves.
    EXPECT_NE(received.find("data: {\"version\": " + std::to_string(version) + "}"), std::string::npos) << received;
}

TEST_F(ServedFixture, AMovedItemIsSavedInItsSchematicLine) {
    ASSERT_TRUE(post(R"({"type":"move-items","moves":[{"id":"10000001","x":1.5,"y":-2}]})")["ok"]);
    json moved = state();
    EXPECT_TRUE(moved["scene"]["dirty"]);
    for (const json &item : moved["items"]) {
        if (item["id"] == "10000001") {
            EXPECT_EQ(item["x"], 1.5);
        }
    }
    ASSERT_TRUE(post(R"({"type":"save"})")["ok"]);
    EXPECT_FALSE(state()["scene"]["dirty"]);
    std::string saved = readFile(folder / "content/hero.lws");
    EXPECT_NE(saved.find("SchematicPosition 1.500000 -2.000000\n"), std::string::npos);
    // Only the position may differ from the example: "1.500000 -2.000000" has 18 characters and
    // replaces "0 3" with 3, so the saved file must be exactly 15 bytes longer.
    EXPECT_EQ(saved.size(), readFile(fs::path(TESSARUNE_SOURCE_DIR) / "examples/hero.lws").size() +
                                std::string("1.500000 -2.000000").size() - std::string("0 3").size());
}

// The unsaved mark follows what a Save would write: looking at the editor,
// pointing at it and pressing Export leave it off; typing a value sets it,
// Save clears it, and typing the old value back after a change clears it too.
TEST_F(ServedFixture, TheUnsavedMarkFollowsWhatASaveWouldWrite) {
    // An action and the unsaved mark expected right after it. The steps share one session and
    // build on each other, so their order matters: 321 counts as unchanged near the end only
    // because the save before it wrote 321.
    struct Step {
        const char *action;
        bool dirty;
    } steps[] = {
        {R"({"type":"open-editor","instance":1})", false},
        {R"({"type":"mouse","action":"move","x":200,"y":300,"buttons":0})", false},
        {R"({"type":"key","action":"down","key":"shift"})", false},
        {R"({"type":"key","action":"up","key":"shift"})", false},
        {R"({"type":"set-value","label":"Width","value":"321"})", true},
        {R"({"type":"save"})", false},
        {R"({"type":"set-value","label":"Width","value":"322"})", true},
        {R"({"type":"set-value","label":"Width","value":"321"})", false},
        {R"({"type":"add-master"})", true},
    };
    for (const Step &step : steps) {
        ASSERT_TRUE(post(step.action)["ok"]) << step.action;
        // Read from a fresh state after each step, so a mark that is set or cleared too late is
        // blamed on the action that caused it.
        EXPECT_EQ(state()["scene"]["dirty"], step.dirty) << step.action;
    }
}

} // namespace
