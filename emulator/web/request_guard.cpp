// Host, token and Origin checks of every request, and the run's token.
#include "web/request_guard.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace emu {

namespace {

// Decides from its Host, token and Origin whether a request may go on, and makes the token for a
// run. checkRequest() tests the host first, then the token from the query or from the cookie named
// after the port, and last, for methods other than GET and HEAD, the Origin; the first test that
// fails gives the reason. When newAccessToken() fails, its empty result makes checkRequest()
// refuse every request.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// A name as the Host header gives it: an IPv6 address in brackets.
std::string hostForm(const std::string &name) {
    // "::1" becomes "[::1]", so with port 8080 the header must read "[::1]:8080". An empty name
    // has no colon, so front() is not reached for it.
    bool ipv6 = name.find(':') != std::string::npos && name.front() != '[';
    return ipv6 ? "[" + name + "]" : name;
}

// The names the Host header may give: loopback, localhost, the bound
// address and the server's own names, each with the port.
bool knownHost(const GuardConfig &config, std::string_view host) {
    std::string port = ":" + std::to_string(config.port);
    std::vector<std::string> names = {"127.0.0.1", "localhost"};
    // The wildcard addresses say where to listen and are not names a browser would be sent to.
    if (!config.boundHost.empty() && config.boundHost != "0.0.0.0" && config.boundHost != "::")
        names.push_back(config.boundHost);
    names.insert(names.end(), config.ownNames.begin(), config.ownNames.end());
    return std::any_of(names.begin(), names.end(), [&](const std::string &name) {
        return !name.empty() && equalsIgnoringCase(hostForm(name) + port, host);
    });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

} // namespace

std::string tokenCookieName(int port) { return "tessarune-" + std::to_string(port); }

std::string_view cookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        size_t end = header.find(';');
        std::string_view pair = trimmed(header.substr(0, end));
        // The rest is cut off before the pair is judged, so a pair without "=" is skipped and the
        // loop still ends.
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
        size_t equals = pair.find('=');
        if (equals != std::string_view::npos && trimmed(pair.substr(0, equals)) == name)
            return trimmed(pair.substr(equals + 1));
    }
    return {};
}

bool sameSecret(std::string_view a, std::string_view b) {
    // Only the length decides early; for equal lengths every byte is visited, and the differences
    // are gathered with OR.
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

GuardVerdict checkRequest(const GuardConfig &config, const RequestFacts &request) {
    if (!knownHost(config, request.host)) return {false, "the Host header does not name this server"};
    bool hasToken = (!request.queryToken.empty() && sameSecret(request.queryToken, config.token)) ||
                    sameSecret(cookieValue(request.cookie, tokenCookieName(config.port)), config.token);
    // An absent cookie is an empty string and would equal an empty configured token, hence the
    // separate test for that.
    if (config.token.empty() || !hasToken) return {false, "no valid access token: open the URL the server printed"};
    bool reads = request.method == "GET" || request.method == "HEAD";
    if (!reads && request.origin != "http://" + std::string(request.host))
        return {false, "the request does not come from this server's page (Origin)"};
    return {true, {}};
}

std::string newAccessToken() {
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        // getrandom() may be interrupted by a signal or deliver fewer bytes than asked, so the
        // loop goes on from what is filled.
        ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return {};
        filled += static_cast<size_t>(got);
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (uint8_t byte : bytes) {
        // High half first: the byte 0x3f adds "3f", and 16 bytes make 32 digits.
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

} // namespace emu
