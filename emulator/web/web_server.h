// The HTTP side of `tessarune serve` (cpp-httplib): the page's files, the
// state, the pushed updates (Server-Sent Events), the panel's pixels, the
// actions and the download of the last export, every request through the
// guard first. See README-api.md beside this file for the endpoints, and
// http_connections.h for how connections are read.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "web/request_guard.h"

namespace emu {

class ConnectionServer;
class ServedSession;

struct WebServerOptions {
    std::string host = "127.0.0.1";
    int port = 0; // 0: a free port
    bool verbose = false;
    std::FILE *log = stdout; // where verbose writes one line per request
};

// True for a host that only this machine reaches: a name is resolved, and
// every address it gives must be a loopback one.
bool isLoopbackHost(const std::string &host);

// Untrusted text fit for a terminal or a log: printable ASCII as it is, a
// backslash doubled, every other byte as \xHH; at most `limit` bytes of
// `text`, "..." marking the cut.
std::string printableText(std::string_view text, size_t limit = 80);

class WebServer {
  public:
    WebServer(ServedSession &session, WebServerOptions options);
    ~WebServer();
    WebServer(const WebServer &) = delete;
    WebServer &operator=(const WebServer &) = delete;

    // Makes the token and binds the port; false with `error`, which names
    // the address and port (a port another server listens on is refused).
    bool bind(std::string &error);
    int port() const { return port_; }
    const std::string &token() const { return guard_.token; }
    // The name of the cookie the token is given in, "tessarune-PORT".
    std::string cookieName() const { return tokenCookieName(port_); }
    // The address to open, with the token.
    std::string url() const;

    // Answers requests until stop() is called (from any thread).
    void serve();
    void stop();

  private:
    void routes();

    ServedSession &session_;
    WebServerOptions options_;
    std::unique_ptr<ConnectionServer> server_;
    GuardConfig guard_;
    int port_ = 0;
};

} // namespace emu
