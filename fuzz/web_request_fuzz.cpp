// Fuzz target of what `tessarune serve` reads from the network before the
// session sees it: the action decoder on the whole input, and the request
// guard on the input cut into method, Host, Origin, Cookie and query token.
// A decoded action must hold only values in its documented ranges; a refusal
// must give a reason of one printable line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/request_guard.h"
#include "web/web_action.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char &c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

void checkDecoded(const emu::WebAction &action) {
    require(action.buttons == 0 || action.buttons == 1);
    require(action.r >= 0 && action.r <= 255 && action.g >= 0 && action.g <= 255 && action.b >= 0 && action.b <= 255);
    require(action.instance >= 0);
    for (const std::string *text : {&action.label, &action.value, &action.name, &action.file})
        require(text->find('\0') == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view input(reinterpret_cast<const char *>(data), size);
    emu::WebAction action;
    std::string reason;
    if (emu::decodeAction(input, action, reason)) {
        checkDecoded(action);
    } else {
        require(!reason.empty());
        for (char c : reason) require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    }

    std::string_view parts[5];
    for (std::string_view &part : parts) {
        size_t end = input.find('\n');
        part = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    }
    emu::GuardConfig config{"0123456789abcdef0123456789abcdef", "127.0.0.1", 8080};
    emu::GuardVerdict verdict =
        emu::checkRequest(config, emu::RequestFacts{parts[0], parts[1], parts[2], parts[3], parts[4]});
    if (verdict.allowed) {
        // Only the run's token opens the door, and only for the server's own names.
        std::string host = lowered(parts[1]);
        require(host == "127.0.0.1:8080" || host == "localhost:8080");
        require(parts[4] == config.token ||
                emu::cookieValue(parts[3], emu::tokenCookieName(config.port)) == config.token);
        // A request that changes state carries the page's own Origin.
        if (parts[0] != "GET" && parts[0] != "HEAD") require(parts[2] == "http://" + std::string(parts[1]));
    }
    return 0;
}
