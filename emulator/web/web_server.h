// The HTTP side of `tessarune serve` (cpp-httplib): the page's files, the
// state, the pushed updates (Server-Sent Events), the panel's pixels, the
// actions and the download of the last export, every request through the
// guard first. See README-api.md beside this file for the endpoints.
#pragma once

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace emu {

class ServedSession;

struct WebServerOptions {
    std::string host = "127.0.0.1";
    int port = 0; // 0: a free port
    bool verbose = false;
};

// True for the addresses that only this machine reaches.
bool isLoopbackHost(const std::string &host);

class WebServer {
  public:
    WebServer(ServedSession &session, WebServerOptions options);
    ~WebServer();
    WebServer(const WebServer &) = delete;
    WebServer &operator=(const WebServer &) = delete;

    // Makes the token and binds the port; false with `error`.
    bool bind(std::string &error);
    int port() const { return port_; }
    const std::string &token() const { return token_; }
    // The address to open, with the token.
    std::string url() const;

    // Answers requests until stop() is called (from any thread).
    void serve();
    void stop();

  private:
    void routes();

    ServedSession &session_;
    WebServerOptions options_;
    std::unique_ptr<httplib::Server> server_;
    std::string token_;
    int port_ = 0;
};

} // namespace emu
