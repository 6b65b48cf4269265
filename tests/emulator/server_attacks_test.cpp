// `tessarune serve` against clients that try to stop it: slow, silent or
// numerous connections, a second server on the port, a second server in the
// same browser, hosts named by address, untrusted text in the log, bodies
// over the limits. Through it all the page's own requests are answered.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"
#include "web/http_connections.h"
#include "web/request_guard.h"
#include "web/served_session.h"
#include "web/web_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives the caller an open TCP connection to the loopback address on `port`, or -1 whether the
// socket or the connect failed, so a test has one value to check. The caller owns the descriptor
// and must close it.
int connectTo(int port) {
    // SOCK_CLOEXEC keeps these sockets out of the command that a test starts with std::system.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        // No descriptor reaches the caller on this path, so the socket has to be closed here.
        close(fd);
        return -1;
    }
    return fd;
}

// Writes the bytes in as many sends as it takes, since one send may accept only a part. An error
// ends it quietly: the tests expect the server to close some connections while bytes are still
// going out, and they judge by what comes back instead.
void sendAll(int fd, const std::string &bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and end the whole test program. With it, send returns -1 and the loop stops.
        ssize_t count = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) return;
        sent += static_cast<size_t>(count);
    }
}

// What the server sends on `fd` until it closes the connection, for at most
// `wait`; `drip` is sent again every 100 ms meanwhile. `closed` tells whether
// the server closed it.
std::string readUntilClosed(int fd, const std::string &drip, bool &closed, std::chrono::milliseconds wait = 5s) {
    std::string received;
    closed = false;
    // The steady clock keeps the deadline right even if the system time is set during the test.
    auto until = std::chrono::steady_clock::now() + wait;
    while (!closed && std::chrono::steady_clock::now() < until) {
        pollfd polled{fd, POLLIN, 0};
        // The 100 ms timeout is also the drip's pace: a poll that times out leads to the `else`
        // branch, so the drip goes out only while the server is silent.
        if (poll(&polled, 1, 100) > 0) {
            char buffer[4096];
            ssize_t count = recv(fd, buffer, sizeof buffer, 0);
            if (count > 0) received.append(buffer, static_cast<size_t>(count));
            // Zero is an orderly close and -1 an error such as a reset. Both count as closed,
            // because a server that closes with unread bytes of ours pending, as with an oversized
            // head, may cause a reset.
            closed = count <= 0;
        } else if (!drip.empty()) {
            sendAll(fd, drip);
        }
    }
    return received;
}

// Counts where `part` starts in `text`, moving on one character after a match. The tests pass a
// status line, so the result is the number of answers in a received stream.
size_t occurrences(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Runs any number of servers on one session. The scene is a copy in a folder of its own, the
// servers run on threads beside the test, and TearDown stops and joins them.
struct AttackedFixture : ::testing::Test {
    fs::path folder;
    std::unique_ptr<emu::ServedSession> session;
    // A server stays paired with the thread that runs its serve(), so that TearDown can stop the
    // one and join the other. Declared after `session`, the list is destroyed before it, and the
    // servers were built on that session.
    std::vector<std::pair<std::unique_ptr<emu::WebServer>, std::thread>> servers;

    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("tessarune_attacks_" + std::to_string(::getpid()));
        // An earlier process with the same id may have left its folder behind, and copy_file fails
        // when the target exists.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Serving a copy keeps the example in the source tree as it is, even when a test posts an
        // action.
        fs::copy_file(fs::path(TESSARUNE_SOURCE_DIR) / "examples/hero.lws", folder / "hero.lws");
        session = std::make_unique<emu::ServedSession>(emu::ServeOptions{
            .scenePath = (folder / "hero.lws").string(), .contentDir = "", .modulePath = TESSARUNE_MODULE_PATH});
        std::string error;
        ASSERT_TRUE(session->start(error)) << error;
    }

    void TearDown() override {
        // The pointer is still null if SetUp failed before making the session.
        if (session) session->stop();
        for (auto &[server, listening] : servers) {
            // The order matters: join waits for serve() to return, and stop() is what ends it. A
            // thread still joinable when `servers` is destroyed would end the program.
            server->stop();
            if (listening.joinable()) listening.join();
        }
        fs::remove_all(folder);
    }

    // A server on the session, serving; null with `error` when it cannot bind.
    emu::WebServer *serve(emu::WebServerOptions options, std::string &error) {
        auto server = std::make_unique<emu::WebServer>(*session, std::move(options));
        // Binding happens on the test's own thread, before the serving thread exists. A failure
        // can thus be returned at once with its reason, and a returned server already has its
        // port. On failure the server is destroyed here and never enters `servers`.
        if (!server->bind(error)) return nullptr;
        // The plain pointer is taken before the unique_ptr is moved into the list. It stays good
        // when the vector grows, because only the owning pointers move and not the server itself.
        emu::WebServer *bound = server.get();
        servers.emplace_back(std::move(server), std::thread([bound] { bound->serve(); }));
        return bound;
    }
    // For tests that count on the bind working: it records a failure with the reason, so the test
    // itself needs no error string.
    emu::WebServer &serve(emu::WebServerOptions options = {}) {
        std::string error;
        emu::WebServer *server = serve(std::move(options), error);
        EXPECT_NE(server, nullptr) << error;
        return *server;
    }

    static httplib::Client client(const emu::WebServer &server) {
        httplib::Client c("127.0.0.1", server.port());
        // The limits of 5 seconds turn a server that no longer answers into a failed result
        // instead of a test that hangs.
        c.set_connection_timeout(5, 0);
        c.set_read_timeout(5, 0);
        return c;
    }
    // The cookie's name differs between servers, so it is asked of the server along with the
    // token.
    static httplib::Headers withToken(const emu::WebServer &server) {
        return {{"Cookie", server.cookieName() + "=" + server.token()}};
    }
    // The page as the browser asks for it: status 200 when answered.
    static int pageStatus(const emu::WebServer &server) {
        auto result = client(server).Get("/", withToken(server));
        // No answer at all gives -1, which no HTTP status can equal, so a comparison with 200
        // fails cleanly.
        return result ? result->status : -1;
    }
};

// One way of occupying the server. `what` goes into the failure messages, since the rows share one
// loop.
struct Attack {
    const char *what;
    size_t connections;
    std::string opening; // what each connection sends at once
    std::string drip;    // sent by each again every 500 ms while the page asks
};

// The answering threads number 48.
TEST_F(AttackedFixture, ThePageIsAnsweredWhileClientsHoldConnections) {
    emu::WebServer &server = serve();
    std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    std::string cookie = "Cookie: " + server.cookieName() + "=" + server.token() + "\r\n";
    // Four rows open more connections than there are threads. The last opens 16 but keeps sending:
    // its drip is 8007 bytes with no line end, so the header line grows by that much every half
    // second and never finishes.
    const Attack attacks[] = {
        {"header lines dripped without the token, by more clients than there are threads", 64,
         "GET /api/state HTTP/1.1\r\n" + host, "X-Slow: 1\r\n"},
        {"connections opened and left silent", 200, "", ""},
        {"requests without the token whose answers are never read", 100, "GET /api/state HTTP/1.1\r\n" + host + "\r\n",
         ""},
        {"connections with the token kept alive and idle after their answer", 100,
         "GET /api/state HTTP/1.1\r\n" + host + cookie + "\r\n", ""},
        {"heads without end, beyond any head's size", 16, "GET / HTTP/1.1\r\n" + host,
         "X-Pad: " + std::string(8000, 'a')},
    };
    for (const Attack &attack : attacks) {
        std::vector<int> connections;
        for (size_t i = 0; i < attack.connections; ++i) {
            int fd = connectTo(server.port());
            ASSERT_GE(fd, 0) << attack.what;
            sendAll(fd, attack.opening);
            connections.push_back(fd);
        }
        // Shared between the test and the dripping thread, hence atomic.
        std::atomic<bool> done{false};
        std::thread dripping([&] {
            // A row with an empty drip leaves this loop at once, so its thread has nothing to do
            // and joins without delay.
            while (!done && !attack.drip.empty()) {
                for (int fd : connections) sendAll(fd, attack.drip);
                // The pause of 500 ms is cut into five ticks, so that `done` is noticed within
                // about 100 ms.
                for (int tick = 0; tick < 5 && !done; ++tick) std::this_thread::sleep_for(100ms);
            }
        });
        // Gives the server time to take up the connections. Asked sooner, the page might be
        // answered before the load is there, and the test would prove nothing.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(pageStatus(server), 200) << attack.what << ": the page is answered";
        auto state = client(server).Get("/api/state", withToken(server));
        // The result is tested before its status is read, since a failed request has no response
        // to look into.
        EXPECT_TRUE(state && state->status == 200) << attack.what << ": the state is answered";
        done = true;
        // The thread is joined before the descriptors are closed. Otherwise it could still write
        // to a closed number, which the system may already have given to another connection.
        dripping.join();
        for (int fd : connections) close(fd);
    }
}

// Each connection's time and size limits, on a server of short ones.
TEST(ConnectionLimits, SlowSilentAndOversizedConnectionsAreClosedUnanswered) {
    // The limits are chosen so that one can be told from another: a drip every 100 ms never lets
    // 300 ms of silence pass, so a dripped head can only run into the 600 ms for a request. A pad
    // of 2000 bytes passes the 1024 allowed for a head.
    emu::ConnectionLimits limits{.idle = 300ms, .request = 600ms, .write = 1s, .headBytes = 1024, .threads = 2};
    emu::ConnectionServer server(limits);
    server.Get("/", [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.serve(); });

    // HTTP/1.1 keeps a connection open after the answer unless told otherwise, so here it is the
    // server's idle limit that must close it.
    const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case {
        const char *what;
        std::string opening;
        std::string drip; // again every 100 ms
        // The count separates a close after an answer from a close without one. With a whole
        // request and the start of a second, the first is answered and the unfinished one is not,
        // which gives 1.
        size_t answers;   // before the server closes the connection
    } cases[] = {
        {"a request, then silence", request, "", 1},
        {"a request with the start of another", request + "GET / HT", "", 1},
        {"a head dripped line by line past its time", "GET / HTTP/1.1\r\n", "X-Slow: 1\r\n", 0},
        {"nothing at all", "", "", 0},
        {"a head larger than any head", "GET / HTTP/1.1\r\nX-Pad: " + std::string(2000, 'a'), "", 0},
    };
    for (const Case &c : cases) {
        int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        sendAll(fd, c.opening);
        bool closed = false;
        // The default wait of 5 s is far above the limits being tested, so a connection still open
        // by then was not closed by them.
        std::string received = readUntilClosed(fd, c.drip, closed);
        EXPECT_TRUE(closed) << c.what;
        EXPECT_EQ(occurrences(received, "HTTP/1.1 200 OK"), c.answers) << c.what << ": " << received;
        close(fd);
    }

    // Serving has to be stopped first, as join waits for serve() to return.
    server.stopServing();
    serving.join();
}

TEST(ConnectionLimits, AKeptAliveConnectionIsAnsweredRequestAfterRequest) {
    // One thread and a short idle limit: the same connection must be taken up again for the later
    // requests, and closed once no more come.
    emu::ConnectionServer server(emu::ConnectionLimits{.idle = 300ms, .threads = 1});
    server.Get("/", [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.serve(); });
    int fd = connectTo(port);
    std::string received;
    for (int i = 1; i <= 3; ++i) {
        sendAll(fd, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        // `received` keeps growing over the rounds, so round 2 waits until two status lines have
        // arrived in total. An answer that comes in several pieces is simply read on.
        while (occurrences(received, "HTTP/1.1 200 OK") < static_cast<size_t>(i)) {
            pollfd polled{fd, POLLIN, 0};
            char buffer[4096];
            // A wait of 5 s without data gives 0, just as a connection closed by the server does,
            // so the one assertion below covers both.
            ssize_t count = poll(&polled, 1, 5000) > 0 ? recv(fd, buffer, sizeof buffer, 0) : 0;
            ASSERT_GT(count, 0) << "request " << i << " answered on the same connection";
            received.append(buffer, static_cast<size_t>(count));
        }
    }
    bool closed = false;
    // No fourth request is sent, so the only thing left to wait for is the close.
    readUntilClosed(fd, "", closed);
    EXPECT_TRUE(closed) << "closed once idle";
    close(fd);
    server.stopServing();
    serving.join();
}

TEST(ConnectionLimits, BeyondTheWaitingLimitTheLongestWaitingIsClosed) {
    // With 60 s of idle time allowed, no connection can run out of it during the test. A close can
    // then come only from the limit of 4 waiting connections.
    emu::ConnectionServer server(emu::ConnectionLimits{.idle = 60s, .waiting = 4, .threads = 1});
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.serve(); });
    int first = connectTo(port);
    // Lets the server take in the first connection alone, so that it is surely the one waiting
    // longest.
    std::this_thread::sleep_for(200ms);
    std::vector<int> later;
    // Four more make five, one above the limit, so exactly one has to go.
    for (int i = 0; i < 4; ++i) later.push_back(connectTo(port));
    bool closed = false;
    readUntilClosed(first, "", closed);
    EXPECT_TRUE(closed) << "the first connection makes room";
    // readUntilClosed sets `closed` to false again, so the result above does not carry over. The
    // shorter wait is enough, because here nothing is expected to happen.
    readUntilClosed(later.back(), "", closed, 300ms);
    EXPECT_FALSE(closed) << "the newest stays";
    close(first);
    for (int fd : later) close(fd);
    server.stopServing();
    serving.join();
}

// Cookies are kept per host, not per port: the browser sends both servers'
// cookies to each of them.
TEST_F(AttackedFixture, TwoServersInOneBrowserKeepTheirOwnCookies) {
    emu::WebServer &one = serve();
    emu::WebServer &two = serve();
    // Stands in for the browser's store and is keyed by cookie name. Two servers using one name
    // would overwrite each other's entry and leave a size of 1.
    std::map<std::string, std::string> jar;
    for (emu::WebServer *server : {&one, &two}) {
        // This first visit carries the token in the address and no cookie; the answer sets the
        // cookie.
        auto welcome = client(*server).Get("/?token=" + server->token());
        ASSERT_TRUE(welcome);
        std::string cookie = welcome->get_header_value("Set-Cookie");
        // What follows the first semicolon are attributes, which a browser does not send back.
        std::string pair = cookie.substr(0, cookie.find(';'));
        jar[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
    }
    ASSERT_EQ(jar.size(), 2u) << "two names";
    EXPECT_EQ(jar[one.cookieName()], one.token());
    EXPECT_EQ(jar[two.cookieName()], two.token());
    std::string header;
    // Joins the pairs as a browser does, in the form `a=1; b=2`.
    for (const auto &[name, value] : jar) header += (header.empty() ? "" : "; ") + name + "=" + value;
    for (emu::WebServer *server : {&one, &two}) {
        // Both servers get the same header with both cookies, so each has to find its own and not
        // be put off by the other.
        auto state = client(*server).Get("/api/state", {{"Cookie", header}});
        ASSERT_TRUE(state);
        EXPECT_EQ(state->status, 200) << "port " << server->port() << ": " << state->body;
    }
}

TEST_F(AttackedFixture, ASecondServerOnATakenPortIsRefused) {
    emu::WebServer &first = serve();
    std::string taken = "127.0.0.1:" + std::to_string(first.port());
    std::string error;
    // Asking for the port that `first` holds makes bind fail, so serve returns null and only
    // `first` stays in the list.
    EXPECT_EQ(serve(emu::WebServerOptions{.port = first.port()}, error), nullptr);
    EXPECT_NE(error.find(taken), std::string::npos) << error;
    EXPECT_NE(error.find("taken"), std::string::npos) << error;

    fs::path out = folder / "out", err = folder / "err";
    // The same case through the command line. `timeout` ends a command that serves instead of
    // giving up; its exit status would then be 124 and not the expected 1.
    std::string command = "timeout 30 " + std::string(TESSARUNE_CLI_PATH) + " serve " + (folder / "hero.lws").string() +
                          " --port " + std::to_string(first.port()) + " >" + out.string() + " 2>" + err.string();
    int status = std::system(command.c_str());
    // The status from std::system is a wait status, and the exit code in it means something only
    // after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(readFile(err).find("cannot listen on " + taken + ": the port is taken"), std::string::npos)
        << readFile(err);
    // Whoever reads the address from standard output must not get one from a server that never
    // listened.
    EXPECT_EQ(readFile(out), "") << "no address printed";
    EXPECT_EQ(pageStatus(first), 200) << "the first server still answers";
}

// A non-loopback IPv4 address of this machine, or empty.
std::string machineAddress() {
    std::string found;
    ifaddrs *interfaces = nullptr;
    // When the interfaces cannot be listed the result is empty, and the test that needs an address
    // is skipped.
    if (getifaddrs(&interfaces) != 0) return found;
    for (ifaddrs *at = interfaces; at != nullptr && found.empty(); at = at->ifa_next) {
        // An interface may have no address at all, so the null check comes before the family is
        // read.
        if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN];
        auto *ip = &reinterpret_cast<sockaddr_in *>(at->ifa_addr)->sin_addr;
        if ((ntohl(ip->s_addr) >> 24) != 127 && inet_ntop(AF_INET, ip, text, sizeof text)) found = text;
    }
    // `found` holds its own copy of the text, so the list can be freed before it is returned.
    freeifaddrs(interfaces);
    return found;
}

TEST(LoopbackHosts, NamesAreResolvedBeforeTheyCountAsLoopback) {
    const std::pair<const char *, bool> hosts[] = {
        {"127.0.0.1", true},
        {"127.8.9.10", true},
        {"::1", true},
        {"localhost", true},
        {"0.0.0.0", false},
        {"192.0.2.1", false},
        {"127.attacker.invalid", false},
    };
    for (const auto &[host, loopback] : hosts) EXPECT_EQ(emu::isLoopbackHost(host), loopback) << host;
}

TEST(HostCheck, TheServersOwnNamesPassAndOthersDoNot) {
    emu::GuardConfig config{.token = "0123456789abcdef0123456789abcdef",
                            .boundHost = "0.0.0.0",
                            .port = 8080,
                            .ownNames = {"192.0.2.7", "fd00::2", "machine"}};
    // The cookie is right in all rows, so only the host can decide the outcome.
    std::string cookie = emu::tokenCookieName(8080) + "=" + config.token;
    const std::pair<const char *, bool> hosts[] = {
        {"192.0.2.7:8080", true}, {"[fd00::2]:8080", true},  {"MACHINE:8080", true},
        {"localhost:8080", true}, {"192.0.2.8:8080", false}, {"192.0.2.7:8081", false},
        {"0.0.0.0:8080", false},  {"fd00::2:8080", false},   {"evil.example:8080", false},
    };
    for (const auto &[host, allowed] : hosts)
        EXPECT_EQ(emu::checkRequest(config, {"GET", host, "", cookie, ""}).allowed, allowed) << host;
}

TEST_F(AttackedFixture, ServingEveryAddressAcceptsTheMachinesOwnAddress) {
    std::string address = machineAddress();
    // With loopback alone there is no second address to name, so the test is skipped and not
    // failed.
    if (address.empty()) GTEST_SKIP() << "this machine has no address but loopback";
    emu::WebServer &server = serve(emu::WebServerOptions{.host = "0.0.0.0"});
    std::string port = ":" + std::to_string(server.port());
    std::string cookie = server.cookieName() + "=" + server.token();
    struct Case {
        const char *what;
        std::string host, origin; // origin: a POST with it, else a GET
        int status;
    } cases[] = {
        {"the machine's address", address + port, "", 200},
        {"loopback", "127.0.0.1" + port, "", 200},
        {"an action from the page at the machine's address", address + port, "http://" + address + port, 200},
        {"a foreign name", "evil.example" + port, "", 403},
        {"the machine's address with another port", address + ":1", "", 403},
        {"an action from a foreign page", address + port, "http://evil.example", 403},
    };
    for (const Case &c : cases) {
        httplib::Headers headers = {{"Host", c.host}, {"Cookie", cookie}};
        // The last two action rows differ in the origin alone: the same host passes with the
        // page's own origin and gets 403 with a foreign one.
        if (!c.origin.empty()) headers.emplace("Origin", c.origin);
        auto result = c.origin.empty()
                          ? client(server).Get("/api/state", headers)
                          : client(server).Post("/api/action", headers, R"({"type":"select","ids":["10000002"]})",
                                                "application/json");
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, c.status) << c.what << ": " << result->body;
    }
}

TEST_F(AttackedFixture, TheVerboseLogShowsPathsEscapedAndCut) {
    // A temporary file vanishes by itself once closed, so nothing needs to be removed.
    std::FILE *log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    emu::WebServer &server = serve(emu::WebServerOptions{.verbose = true, .log = log});
    std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    // Decoded, the first path holds an escape character, a line break and text that looks like a
    // log entry of its own. Neither request carries the token, so both are answered with 403.
    for (const std::string &path : {std::string("/%1b%5b2J%0aGET%20/forged%20200%5c"), "/" + std::string(300, 'a')}) {
        int fd = connectTo(server.port());
        // The request is written by hand so that the path goes out exactly as given. `Connection:
        // close` makes the server end the connection after the answer, so the read below does not
        // wait for an idle limit.
        sendAll(fd, "GET " + path + " HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
        bool closed = false;
        EXPECT_NE(readUntilClosed(fd, "", closed).find(" 403 "), std::string::npos) << path;
        close(fd);
    }
    // Pushes out what is still buffered before the same stream is read from its start.
    std::fflush(log);
    std::rewind(log);
    std::string written;
    // fgetc's result stays an int until it is compared, so that a byte of 0xFF is not mistaken for
    // the end.
    for (int c; (c = std::fgetc(log)) != EOF;) written += static_cast<char>(c);
    std::fclose(log);
    // Control characters appear as \x and two digits and a backslash is doubled, so the first
    // request stays on one line. The second path has 301 characters, of which the slash and 79
    // letters, 80 in all, are shown before the dots.
    EXPECT_EQ(written, "GET /\\x1b[2J\\x0aGET /forged 200\\\\ 403\n"
                       "GET /" +
                           std::string(79, 'a') + "... 403\n");
}

TEST_F(AttackedFixture, BodiesOverTheLimitsAreRefusedNamingTheLimitApplied) {
    emu::WebServer &server = serve();
    httplib::Headers headers = withToken(server);
    // With the token and the page's own origin in place, a refusal can only be about the body.
    headers.emplace("Origin", "http://127.0.0.1:" + std::to_string(server.port()));
    const std::string form = "application/x-www-form-urlencoded";
    // The sizes lie clearly on one side of a limit: 9218 bytes against 8192, 4098 below it, and 2
    // MiB against 1 MiB. The middle row passes the size check and fails later with 400, because
    // its content is not JSON.
    struct Case {
        const char *what;
        std::string body, type;
        int status;
        const char *reason;
    } cases[] = {
        {"a form-encoded body over 8 KiB", "a=" + std::string(9 * 1024, 'b'), form, 413, "larger than 8 KiB"},
        {"a form-encoded body under 8 KiB reaches the decoder", "a=" + std::string(4 * 1024, 'b'), form, 400, "JSON"},
        {"a JSON body over 1 MiB", std::string(2 << 20, ' '), "application/json", 413, "larger than 1 MiB"},
    };
    for (const Case &c : cases) {
        auto result = client(server).Post("/api/action", headers, c.body, c.type);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, c.status) << c.what;
        // Both limits answer with 413, so only the text shows which of them was applied.
        EXPECT_NE(result->body.find(c.reason), std::string::npos) << c.what << ": " << result->body;
    }
}

} // namespace
