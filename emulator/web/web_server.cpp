// Routes and their answers, each handler beside the others and the table
// that names them at the end; the door every request passes first; binding.
// Every response carries the content security policy and nosniff; refusals
// are plain text of one line.
#include "web/web_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "web/action_answer.h"
#include "web/deflate_stream.h"
#include "web/http_connections.h"
#include "web/page_assets.h"
#include "web/served_session.h"

namespace emu {

namespace {

constexpr auto kKeepAliveComment = std::chrono::seconds(15);
constexpr char kFormType[] = "application/x-www-form-urlencoded";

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

bool loopbackAddress(const sockaddr *address) {
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr) >> 24) == 127;
    if (address->sa_family != AF_INET6) return false;
    const in6_addr &ip = reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&ip) || (IN6_IS_ADDR_V4MAPPED(&ip) && ip.s6_addr[12] == 127);
}

// The numeric form of an address, without an IPv6 zone (a Host header
// carries none).
std::string numericHost(const sockaddr *address, socklen_t length) {
    char text[NI_MAXHOST];
    if (getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) return {};
    std::string host = text;
    return host.substr(0, host.find('%'));
}

// The addresses `host` resolves to, numeric; empty when it does not.
std::vector<std::string> resolved(const std::string &host, bool &loopbackOnly) {
    std::vector<std::string> addresses;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    loopbackOnly = false;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return addresses;
    loopbackOnly = found != nullptr;
    for (addrinfo *at = found; at != nullptr; at = at->ai_next) {
        loopbackOnly = loopbackOnly && loopbackAddress(at->ai_addr);
        addresses.push_back(numericHost(at->ai_addr, at->ai_addrlen));
    }
    freeaddrinfo(found);
    return addresses;
}

bool wildcardHost(const std::string &host) { return host == "0.0.0.0" || host == "::"; }

// The names a Host header may give for a server on `host` besides loopback
// and `host` itself: bound to every address, the machine's addresses and
// its name; bound to a name, the addresses the name resolves to.
std::vector<std::string> ownNames(const std::string &host) {
    bool loopbackOnly = false;
    if (!wildcardHost(host)) return resolved(host, loopbackOnly);
    std::vector<std::string> names;
    ifaddrs *interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        for (ifaddrs *at = interfaces; at != nullptr; at = at->ifa_next) {
            if (at->ifa_addr == nullptr) continue;
            int family = at->ifa_addr->sa_family;
            if (family != AF_INET && (family != AF_INET6 || host != "::")) continue;
            names.push_back(numericHost(at->ifa_addr, family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6)));
        }
        freeifaddrs(interfaces);
    }
    char machine[256] = {};
    if (gethostname(machine, sizeof machine - 1) == 0 && machine[0] != '\0') names.push_back(machine);
    return names;
}

std::string hostAndPort(const std::string &host, int port) {
    bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Why `host`:`port` cannot be listened on, found by trying as the library did.
std::string bindFailure(const std::string &host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
        return "the address cannot be resolved";
    int failure = 0;
    int sock = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (sock < 0) {
        failure = errno;
    } else {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(sock, found->ai_addr, found->ai_addrlen) != 0) failure = errno;
        close(sock);
    }
    freeaddrinfo(found);
    switch (failure) {
    case EADDRINUSE: return "the port is taken: another program (another tessarune serve?) listens on it";
    case EACCES: return "permission denied (ports below 1024 need privileges)";
    case EADDRNOTAVAIL: return "the address is not one of this machine's";
    case 0: return "the port could not be listened on";
    default: return std::strerror(failure);
    }
}

// A route's handler reaches the session and the run's door through this.
struct RouteContext {
    ServedSession &session;
    const GuardConfig &guard;
};

// The token in the address becomes a cookie the page's scripts cannot read,
// and leaves the address bar.
void servePage(RouteContext &served, const httplib::Request &req, httplib::Response &res) {
    if (req.has_param("token")) {
        res.status = 303;
        res.set_header("Location", "/");
        res.set_header("Set-Cookie", tokenCookieName(served.guard.port) + "=" + served.guard.token +
                                         "; HttpOnly; SameSite=Strict; Path=/");
        return;
    }
    sendAsset(res, *findPageAsset("/"));
}

void serveAsset(RouteContext &, const httplib::Request &req, httplib::Response &res) {
    const PageAsset *asset = findPageAsset(req.path);
    if (asset == nullptr) return refuse(res, 404, "no such file");
    sendAsset(res, *asset);
}

// With ?since=V only what changed after version V.
void serveState(RouteContext &served, const httplib::Request &req, httplib::Response &res) {
    if (!req.has_param("since")) return sendAsIs(res, served.session.wholeState(), "application/json");
    uint64_t since = 0, version = 0;
    if (!decimal(req.get_param_value("since"), since)) return refuse(res, 400, "\"since\" must be a version");
    sendAsIs(res, served.session.changesSince(since, version), "application/json");
}

// One event per new version: {"version": N}, or, for a page that holds
// version V (?since=V, or the Last-Event-ID a reconnecting browser sends),
// the changes themselves as /api/state?since gives them, each event with its
// version as its ID. Either way a page listens, and the Picker pane is kept
// up to date for it.
void streamUpdates(RouteContext &served, const httplib::Request &req, httplib::Response &res) {
    uint64_t since = 0;
    bool changes = decimal(req.get_header_value("Last-Event-ID"), since);
    if (!changes && req.has_param("since")) {
        if (!decimal(req.get_param_value("since"), since)) return refuse(res, 400, "\"since\" must be a version");
        changes = true;
    }
    ServedSession *session = &served.session;
    auto seen = std::make_shared<uint64_t>(since);
    session->watch(true);
    auto provider = [session, seen, changes](size_t, httplib::DataSink &sink) {
        // The plain stream starts with the version there is now.
        uint64_t now = !changes && *seen == 0 ? session->version() : session->waitForChange(*seen, kKeepAliveComment);
        if (session->stopping()) {
            sink.done();
            return true;
        }
        std::string event;
        if (now == *seen) {
            event = ": alive\n\n";
        } else if (changes) {
            std::string delta = session->changesSince(*seen, now);
            event = "id: " + std::to_string(now) + "\ndata: " + delta + "\n\n";
        } else {
            event = "data: {\"version\": " + std::to_string(now) + "}\n\n";
        }
        *seen = now;
        return sink.write(event.data(), event.size());
    };
    res.set_chunked_content_provider("text/event-stream", provider, [session](bool) { session->watch(false); });
}

void serveFullPanel(RouteContext &served, const httplib::Request &, httplib::Response &res) {
    std::vector<uint8_t> png = served.session.panel().fullPng();
    if (png.empty()) return refuse(res, 404, "no panel is open");
    res.set_content(reinterpret_cast<const char *>(png.data()), png.size(), "image/png");
}

void servePanelChanges(RouteContext &served, const httplib::Request &req, httplib::Response &res) {
    uint64_t since = 0, frame = 0;
    if (!decimal(req.get_param_value("since"), since)) return refuse(res, 400, "\"since\" must be a frame number");
    nlohmann::json rects = nlohmann::json::array();
    for (const PanelBox &box : served.session.panel().changesSince(since, frame))
        rects.push_back({{"x", box.x},
                         {"y", box.y},
                         {"w", box.w},
                         {"h", box.h},
                         {"url", "/api/panel/rect/" + std::to_string(box.id) + ".png"}});
    sendAsIs(res, nlohmann::json{{"frame", frame}, {"rects", rects}}.dump(), "application/json");
}

// The panel's pixels as they change, pushed: one message (action_answer.h)
// per new frame with the boxes changed since the last message, the first
// with those after ?since=FRAME, compressed as they go (deflate_stream.h).
// A page draws from it the moment the session has drawn, without asking.
void streamPanel(RouteContext &served, const httplib::Request &req, httplib::Response &res) {
    uint64_t since = 0;
    if (req.has_param("since") && !decimal(req.get_param_value("since"), since))
        return refuse(res, 400, "\"since\" must be a frame number");
    ServedSession *session = &served.session;
    auto sent = std::make_shared<uint64_t>(since);
    auto version = std::make_shared<uint64_t>(0);
    auto started = std::make_shared<bool>(false);
    auto deflate = std::make_shared<DeflateStream>();
    auto provider = [session, sent, version, started, deflate](size_t, httplib::DataSink &sink) {
        // The first message at once; then one per new frame (every new
        // frame moves the state's version on), or one without boxes after a
        // quiet while, which keeps the connection known alive.
        if (*started) {
            for (;;) {
                uint64_t now = session->waitForChange(*version, kKeepAliveComment);
                bool quiet = now == *version;
                *version = now;
                if (session->stopping() || quiet || session->panel().frame() != *sent) break;
            }
        } else {
            *started = true;
            *version = session->version();
        }
        if (session->stopping()) {
            sink.done();
            return true;
        }
        uint64_t frame = 0;
        std::string message = deflate->compress(panelMessage(session->panel(), *sent, frame));
        *sent = frame;
        return !message.empty() && sink.write(message.data(), message.size());
    };
    res.set_header("Content-Encoding", "deflate");
    res.set_chunked_content_provider("application/octet-stream", provider);
}

void servePanelBox(RouteContext &served, const httplib::Request &req, httplib::Response &res) {
    uint64_t id = 0;
    if (!decimal(req.matches[1], id)) return refuse(res, 400, "bad rectangle number");
    std::vector<uint8_t> png = served.session.panel().boxPng(id);
    if (png.empty()) return refuse(res, 404, "that rectangle is no longer kept");
    res.set_content(reinterpret_cast<const char *>(png.data()), png.size(), "image/png");
}

// With ?since=FRAME the answer carries the panel's boxes changed after
// FRAME, with &pixels=binary as raw bytes after the JSON.
void performAction(RouteContext &served, const httplib::Request &req, httplib::Response &res) {
    WebAction action;
    std::string reason;
    if (!decodeAction(req.body, action, reason)) return refuse(res, 400, reason);
    uint64_t since = 0;
    PixelForm form = PixelForm::None;
    if (req.has_param("since")) {
        if (!decimal(req.get_param_value("since"), since)) return refuse(res, 400, "\"since\" must be a frame number");
        std::string pixels = req.get_param_value("pixels");
        if (pixels != "" && pixels != "base64" && pixels != "binary")
            return refuse(res, 400, "\"pixels\" must be base64 or binary");
        form = pixels == "binary" ? PixelForm::Binary : PixelForm::Base64;
    }
    ActionAnswer answer = actionAnswer(served.session.perform(action), served.session.panel(), since, form);
    sendAsIs(res, std::move(answer.body), answer.contentType);
}

void serveDownload(RouteContext &served, const httplib::Request &req, httplib::Response &res) {
    uint64_t id = 0;
    std::string name, bytes;
    if (!decimal(req.matches[1], id) || !served.session.download(id, name, bytes))
        return refuse(res, 404, "no such export");
    std::string safe;
    for (char c : name) safe += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    res.set_header("Content-Disposition", "attachment; filename=\"" + safe + "\"");
    sendAsIs(res, std::move(bytes), "application/xml");
}

struct Route {
    const char *method; // "GET" or "POST"
    const char *pattern;
    void (*handler)(RouteContext &, const httplib::Request &, httplib::Response &);
};

const Route kRoutes[] = {
    {"GET", "/", servePage},
    {"GET", R"(/([A-Za-z0-9_.-]+))", serveAsset},
    {"GET", "/api/state", serveState},
    {"GET", "/api/updates", streamUpdates},
    {"GET", "/api/panel/full.png", serveFullPanel},
    {"GET", "/api/panel/changes", servePanelChanges},
    {"GET", "/api/panel/stream", streamPanel},
    {"GET", R"(/api/panel/rect/(\d{1,19})\.png)", servePanelBox},
    {"POST", "/api/action", performAction},
    {"GET", R"(/api/download/(\d{1,19}))", serveDownload},
};

} // namespace

bool isLoopbackHost(const std::string &host) {
    bool loopbackOnly = false;
    resolved(host, loopbackOnly);
    return loopbackOnly;
}

std::string printableText(std::string_view text, size_t limit) {
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    for (char c : text.substr(0, limit)) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            shown += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 15];
        }
    }
    if (text.size() > limit) shown += "...";
    return shown;
}

WebServer::WebServer(ServedSession &session, WebServerOptions options)
    : session_(session), options_(std::move(options)), server_(std::make_unique<ConnectionServer>()) {}

WebServer::~WebServer() { stop(); }

bool WebServer::bind(std::string &error) {
    std::string token = newAccessToken();
    if (token.empty()) {
        error = "the operating system's random source could not be read";
        return false;
    }
    server_->set_payload_max_length(kMaxRequestBody);
    server_->set_keep_alive_max_count(100000);
    // An answer goes out as headers and body in two writes; without this the
    // body waits for the client's delayed ACK (some 40 ms) on every request.
    server_->set_tcp_nodelay(true);
    // One server per port. The library's default lets a second listener
    // share the port (SO_REUSEPORT), and the kernel then splits the
    // connections between two sessions; SO_REUSEADDR alone still allows a
    // restart while old connections linger.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_->set_default_headers({{"Content-Security-Policy", "default-src 'self'"},
                                  {"X-Content-Type-Options", "nosniff"},
                                  {"Cache-Control", "no-store"},
                                  {"Referrer-Policy", "no-referrer"}});
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.host);
    } else {
        port_ = server_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        error = "cannot listen on " + hostAndPort(options_.host, options_.port) + ": " +
                bindFailure(options_.host, options_.port);
        return false;
    }
    guard_ =
        GuardConfig{.token = token, .boundHost = options_.host, .port = port_, .ownNames = ownNames(options_.host)};
    routes();
    return true;
}

std::string WebServer::url() const {
    std::string host = wildcardHost(options_.host) ? "127.0.0.1" : options_.host;
    return "http://" + hostAndPort(host, port_) + "/?token=" + guard_.token;
}

void WebServer::serve() { server_->serve(); }

void WebServer::stop() {
    if (server_ != nullptr) server_->stopServing();
}

void WebServer::routes() {
    ConnectionServer &server = *server_;
    server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        std::string host = req.get_header_value("Host"), origin = req.get_header_value("Origin");
        std::string cookie = req.get_header_value("Cookie"), query = req.get_param_value("token");
        GuardVerdict verdict = checkRequest(guard_, RequestFacts{req.method, host, origin, cookie, query});
        if (verdict.allowed) return httplib::Server::HandlerResponse::Unhandled;
        refuse(res, 403, verdict.reason);
        return httplib::Server::HandlerResponse::Handled;
    });
    // Paths are the client's text, decoded: shown escaped and cut short.
    if (options_.verbose)
        server.set_logger([log = options_.log](const httplib::Request &req, const httplib::Response &res) {
            std::fprintf(log, "%s %s %d\n", printableText(req.method, 16).c_str(), printableText(req.path).c_str(),
                         res.status);
            std::fflush(log);
        });
    server.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
        if (!res.body.empty()) return;
        // The library holds a form-encoded body to a limit of its own.
        bool form = req.get_header_value("Content-Type").rfind(kFormType, 0) == 0;
        std::string tooLarge =
            form ? "the form-encoded request body is larger than " +
                       std::to_string(CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH / 1024) + " KiB"
                 : "the request body is larger than " + std::to_string(kMaxRequestBody >> 20) + " MiB";
        refuse(res, res.status,
               res.status == 413   ? tooLarge
               : res.status == 404 ? "no such page"
                                   : "the request was refused");
    });
    for (const Route &route : kRoutes) {
        auto handler = [this, &route](const httplib::Request &req, httplib::Response &res) {
            RouteContext served{session_, guard_};
            route.handler(served, req, res);
        };
        if (std::string_view(route.method) == "POST") {
            server.Post(route.pattern, handler);
        } else {
            server.Get(route.pattern, handler);
        }
    }
}

} // namespace emu
