// Routes and their answers. Every response carries the content security
// policy and nosniff; refusals are plain text of one line.
#include "web/web_server.h"

#include <httplib.h>

#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "web/action_answer.h"
#include "web/deflate_stream.h"
#include "web/page_assets.h"
#include "web/request_guard.h"
#include "web/served_session.h"

namespace emu {

namespace {

// Server-Sent Events connections each hold one HTTP thread while open.
constexpr size_t kThreads = 48;
constexpr auto kKeepAliveComment = std::chrono::seconds(15);

void refuse(httplib::Response &res, int status, const std::string &reason) {
    res.status = status;
    res.set_content(reason + "\n", "text/plain; charset=utf-8");
}

// Sends `body` uncompressed. The library compresses a body set as content
// whenever the browser accepts it, Brotli at its slowest level: seconds for
// the state of a 10,000-item scene, to save nothing worth having over
// loopback. A body given through a sized provider goes out as it is.
void sendAsIs(httplib::Response &res, std::shared_ptr<const std::string> body, const std::string &type) {
    size_t size = body->size();
    res.set_content_provider(size, type, [body](size_t offset, size_t length, httplib::DataSink &sink) {
        return sink.write(body->data() + offset, length);
    });
}

void sendAsIs(httplib::Response &res, std::string body, const std::string &type) {
    sendAsIs(res, std::make_shared<const std::string>(std::move(body)), type);
}

void sendAsset(httplib::Response &res, const PageAsset &asset) {
    res.set_content_provider(asset.size, std::string(asset.contentType),
                             [&asset](size_t offset, size_t length, httplib::DataSink &sink) {
                                 return sink.write(reinterpret_cast<const char *>(asset.bytes) + offset, length);
                             });
}

bool decimal(const std::string &text, uint64_t &value) {
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoull(text);
    return true;
}

} // namespace

bool isLoopbackHost(const std::string &host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

WebServer::WebServer(ServedSession &session, WebServerOptions options)
    : session_(session), options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {}

WebServer::~WebServer() { stop(); }

bool WebServer::bind(std::string &error) {
    token_ = newAccessToken();
    if (token_.empty()) {
        error = "the operating system's random source could not be read";
        return false;
    }
    server_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    server_->set_payload_max_length(kMaxRequestBody);
    server_->set_keep_alive_max_count(100000);
    // An answer goes out as headers and body in two writes; without this the
    // body waits for the client's delayed ACK (some 40 ms) on every request.
    server_->set_tcp_nodelay(true);
    server_->set_default_headers({{"Content-Security-Policy", "default-src 'self'"},
                                  {"X-Content-Type-Options", "nosniff"},
                                  {"Cache-Control", "no-store"},
                                  {"Referrer-Policy", "no-referrer"}});
    routes();
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.host);
    } else {
        port_ = server_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
        return false;
    }
    return true;
}

std::string WebServer::url() const {
    bool ipv6 = options_.host.find(':') != std::string::npos;
    std::string host = options_.host == "0.0.0.0" || options_.host == "::" ? "127.0.0.1"
                       : ipv6                                              ? "[" + options_.host + "]"
                                                                           : options_.host;
    return "http://" + host + ":" + std::to_string(port_) + "/?token=" + token_;
}

void WebServer::serve() { server_->listen_after_bind(); }

void WebServer::stop() {
    if (server_ != nullptr) server_->stop();
}

void WebServer::routes() {
    httplib::Server &server = *server_;
    server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        GuardConfig config{token_, options_.host, port_};
        std::string host = req.get_header_value("Host"), origin = req.get_header_value("Origin");
        std::string cookie = req.get_header_value("Cookie"), query = req.get_param_value("token");
        GuardVerdict verdict = checkRequest(config, RequestFacts{req.method, host, origin, cookie, query});
        if (verdict.allowed) return httplib::Server::HandlerResponse::Unhandled;
        refuse(res, 403, verdict.reason);
        return httplib::Server::HandlerResponse::Handled;
    });
    if (options_.verbose)
        server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
            std::printf("%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
            std::fflush(stdout);
        });
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty())
            refuse(res, res.status,
                   res.status == 413   ? "the request body is larger than 1 MiB"
                   : res.status == 404 ? "no such page"
                                       : "the request was refused");
    });

    // The token in the address becomes a cookie the page's scripts cannot
    // read, and leaves the address bar.
    server.Get("/", [this](const httplib::Request &req, httplib::Response &res) {
        if (req.has_param("token")) {
            res.status = 303;
            res.set_header("Location", "/");
            res.set_header("Set-Cookie",
                           std::string(kTokenCookie) + "=" + token_ + "; HttpOnly; SameSite=Strict; Path=/");
            return;
        }
        sendAsset(res, *findPageAsset("/"));
    });
    server.Get(R"(/([A-Za-z0-9_.-]+))", [](const httplib::Request &req, httplib::Response &res) {
        const PageAsset *asset = findPageAsset(req.path);
        if (asset == nullptr) return refuse(res, 404, "no such file");
        sendAsset(res, *asset);
    });

    // With ?since=V only what changed after version V.
    server.Get("/api/state", [this](const httplib::Request &req, httplib::Response &res) {
        if (!req.has_param("since")) return sendAsIs(res, session_.wholeState(), "application/json");
        uint64_t since = 0, version = 0;
        if (!decimal(req.get_param_value("since"), since)) return refuse(res, 400, "\"since\" must be a version");
        sendAsIs(res, session_.changesSince(since, version), "application/json");
    });
    // One event per new version: {"version": N}, or, for a page that holds
    // version V (?since=V, or the Last-Event-ID a reconnecting browser
    // sends), the changes themselves as /api/state?since gives them, each
    // event with its version as its ID. Either way a page listens, and the
    // Picker pane is kept up to date for it.
    server.Get("/api/updates", [this](const httplib::Request &req, httplib::Response &res) {
        uint64_t since = 0;
        bool changes = decimal(req.get_header_value("Last-Event-ID"), since);
        if (!changes && req.has_param("since")) {
            if (!decimal(req.get_param_value("since"), since)) return refuse(res, 400, "\"since\" must be a version");
            changes = true;
        }
        auto seen = std::make_shared<uint64_t>(since);
        session_.watch(true);
        auto provider = [this, seen, changes](size_t, httplib::DataSink &sink) {
            // The plain stream starts with the version there is now.
            uint64_t now = !changes && *seen == 0 ? session_.version()
                                                  : session_.waitForChange(*seen, kKeepAliveComment);
            if (session_.stopping()) {
                sink.done();
                return true;
            }
            std::string event;
            if (now == *seen) {
                event = ": alive\n\n";
            } else if (changes) {
                std::string delta = session_.changesSince(*seen, now);
                event = "id: " + std::to_string(now) + "\ndata: " + delta + "\n\n";
            } else {
                event = "data: {\"version\": " + std::to_string(now) + "}\n\n";
            }
            *seen = now;
            return sink.write(event.data(), event.size());
        };
        res.set_chunked_content_provider("text/event-stream", provider,
                                         [this](bool) { session_.watch(false); });
    });

    server.Get("/api/panel/full.png", [this](const httplib::Request &, httplib::Response &res) {
        std::vector<uint8_t> png = session_.panel().fullPng();
        if (png.empty()) return refuse(res, 404, "no panel is open");
        res.set_content(reinterpret_cast<const char *>(png.data()), png.size(), "image/png");
    });
    server.Get("/api/panel/changes", [this](const httplib::Request &req, httplib::Response &res) {
        uint64_t since = 0, frame = 0;
        if (!decimal(req.get_param_value("since"), since)) return refuse(res, 400, "\"since\" must be a frame number");
        nlohmann::json rects = nlohmann::json::array();
        for (const PanelBox &box : session_.panel().changesSince(since, frame))
            rects.push_back({{"x", box.x},
                             {"y", box.y},
                             {"w", box.w},
                             {"h", box.h},
                             {"url", "/api/panel/rect/" + std::to_string(box.id) + ".png"}});
        sendAsIs(res, nlohmann::json{{"frame", frame}, {"rects", rects}}.dump(), "application/json");
    });
    // The panel's pixels as they change, pushed: one message (action_answer.h)
    // per new frame with the boxes changed since the last message, the first
    // with those after ?since=FRAME, compressed as they go (deflate_stream.h).
    // A page draws from it the moment the session has drawn, without asking.
    server.Get("/api/panel/stream", [this](const httplib::Request &req, httplib::Response &res) {
        uint64_t since = 0;
        if (req.has_param("since") && !decimal(req.get_param_value("since"), since))
            return refuse(res, 400, "\"since\" must be a frame number");
        auto sent = std::make_shared<uint64_t>(since);
        auto version = std::make_shared<uint64_t>(0);
        auto started = std::make_shared<bool>(false);
        auto deflate = std::make_shared<DeflateStream>();
        auto provider = [this, sent, version, started, deflate](size_t, httplib::DataSink &sink) {
            // The first message at once; then one per new frame (every new
            // frame moves the state's version on), or one without boxes
            // after a quiet while, which keeps the connection known alive.
            if (*started) {
                for (;;) {
                    uint64_t now = session_.waitForChange(*version, kKeepAliveComment);
                    bool quiet = now == *version;
                    *version = now;
                    if (session_.stopping() || quiet || session_.panel().frame() != *sent) break;
                }
            } else {
                *started = true;
                *version = session_.version();
            }
            if (session_.stopping()) {
                sink.done();
                return true;
            }
            uint64_t frame = 0;
            std::string message = deflate->compress(panelMessage(session_.panel(), *sent, frame));
            *sent = frame;
            return !message.empty() && sink.write(message.data(), message.size());
        };
        res.set_header("Content-Encoding", "deflate");
        res.set_chunked_content_provider("application/octet-stream", provider);
    });
    server.Get(R"(/api/panel/rect/(\d{1,19})\.png)", [this](const httplib::Request &req, httplib::Response &res) {
        uint64_t id = 0;
        if (!decimal(req.matches[1], id)) return refuse(res, 400, "bad rectangle number");
        std::vector<uint8_t> png = session_.panel().boxPng(id);
        if (png.empty()) return refuse(res, 404, "that rectangle is no longer kept");
        res.set_content(reinterpret_cast<const char *>(png.data()), png.size(), "image/png");
    });

    server.Post("/api/action", [this](const httplib::Request &req, httplib::Response &res) {
        WebAction action;
        std::string reason;
        if (!decodeAction(req.body, action, reason)) return refuse(res, 400, reason);
        // With ?since=FRAME the answer carries the panel's boxes changed
        // after FRAME, with &pixels=binary as raw bytes after the JSON.
        uint64_t since = 0;
        PixelForm form = PixelForm::None;
        if (req.has_param("since")) {
            if (!decimal(req.get_param_value("since"), since))
                return refuse(res, 400, "\"since\" must be a frame number");
            std::string pixels = req.get_param_value("pixels");
            if (pixels != "" && pixels != "base64" && pixels != "binary")
                return refuse(res, 400, "\"pixels\" must be base64 or binary");
            form = pixels == "binary" ? PixelForm::Binary : PixelForm::Base64;
        }
        ActionAnswer answer = actionAnswer(session_.perform(action), session_.panel(), since, form);
        sendAsIs(res, std::move(answer.body), answer.contentType);
    });

    server.Get(R"(/api/download/(\d{1,19}))", [this](const httplib::Request &req, httplib::Response &res) {
        uint64_t id = 0;
        std::string name, bytes;
        if (!decimal(req.matches[1], id) || !session_.download(id, name, bytes))
            return refuse(res, 404, "no such export");
        std::string safe;
        for (char c : name) safe += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
        res.set_header("Content-Disposition", "attachment; filename=\"" + safe + "\"");
        sendAsIs(res, std::move(bytes), "application/xml");
    });
}

} // namespace emu
