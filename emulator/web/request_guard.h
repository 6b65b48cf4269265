// The door of `tessarune serve`: which requests may reach the session. A
// request passes when its Host header names the server (refusing DNS
// rebinding), it carries the run's token (as the cookie the page was given,
// or in the query), and, when it is not a GET or HEAD, its Origin is the
// page's own (refusing requests from other sites).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace emu {

// The name of the cookie that carries the token: "tessarune-PORT". A browser
// sends a host's cookies to every port of it, so servers on one machine
// each need their own name, or the page of one would carry the other's.
std::string tokenCookieName(int port);

struct GuardConfig {
    std::string token;     // the run's secret, 32 lowercase hex digits
    std::string boundHost; // the address the server listens on, e.g. "127.0.0.1"
    int port = 0;
    // Further names the Host header may give for this server, without the
    // port: for a server others may reach, the addresses it is reached by.
    std::vector<std::string> ownNames = {};
};

// What the guard reads of a request. Absent headers are empty.
struct RequestFacts {
    std::string_view method;
    std::string_view host;
    std::string_view origin;
    std::string_view cookie;     // the whole Cookie header
    std::string_view queryToken; // the "token" query parameter
};

struct GuardVerdict {
    bool allowed = false;
    std::string reason; // one line, for the 403 body, when refused
};

GuardVerdict checkRequest(const GuardConfig &config, const RequestFacts &request);

// The value of cookie `name` in a Cookie header; empty when it is absent.
std::string_view cookieValue(std::string_view header, std::string_view name);

// Equal strings, compared in time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

// A fresh token of 128 bits from the operating system's random source, as 32
// lowercase hexadecimal digits; empty when the source cannot be read.
std::string newAccessToken();

} // namespace emu
