// Argument readers; their reasons are the script reader's messages.
#include "script/script_arguments.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "files/path_confinement.h"
#include "files/quoted_text.h"

namespace emu {

bool argumentCount(const Words &args, size_t low, size_t high, std::string &reason) {
    if (args.size() >= low && args.size() <= high) return true;
    if (low == high)
        reason = "takes " + std::to_string(low) + (low == 1 ? " argument" : " arguments");
    else if (high == SIZE_MAX)
        reason = "takes at least " + std::to_string(low) + (low == 1 ? " argument" : " arguments");
    else
        reason = "takes " + std::to_string(low) + " to " + std::to_string(high) + " arguments";
    reason += ", not " + std::to_string(args.size());
    return false;
}

bool integerArgument(const std::string &word, long low, long high, const char *what, int &out, std::string &reason) {
    errno = 0;
    char *end = nullptr;
    long value = word.empty() ? 0 : std::strtol(word.c_str(), &end, 10);
    if (word.empty() || end == word.c_str() || *end != '\0' || errno == ERANGE) {
        reason = std::string(what) + " must be an integer, not " + quotedText(word);
        return false;
    }
    if (value < low || value > high) {
        reason = std::string(what) + " must be " + std::to_string(low) + " to " + std::to_string(high) + ", not " +
                 boundedText(word);
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

bool integerArguments(const Words &args, size_t from, long low, long high, const char *what, std::vector<int> &out,
                      std::string &reason) {
    for (size_t i = from; i < args.size(); ++i) {
        int value = 0;
        if (!integerArgument(args[i], low, high, what, value, reason)) return false;
        out.push_back(value);
    }
    return true;
}

bool pathArgument(const Words &args, std::string &path, std::string &reason) {
    if (!argumentCount(args, 1, 1, reason)) return false;
    if (args[0].empty()) {
        reason = "the path is empty";
        return false;
    }
    path = args[0];
    return true;
}

bool outputPathArgument(const Words &args, std::string &path, std::string &reason) {
    return pathArgument(args, path, reason) && staysInside(path, "the output folder", reason);
}

bool controlArgument(const std::string &word, ControlRef &ref, std::string &reason) {
    ref.label = word;
    ref.index = 0;
    size_t hash = word.rfind('#');
    if (hash != std::string::npos && hash > 0 && hash + 1 < word.size() &&
        word.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
        if (!integerArgument(word.substr(hash + 1), 1, 99, "the control index", ref.index, reason)) return false;
        ref.label = word.substr(0, hash);
    }
    if (ref.label.empty()) {
        reason = "a control label is empty";
        return false;
    }
    return true;
}

bool pointArgument(const Words &args, size_t from, Point &point, std::string &reason) {
    constexpr long kLimit = 100000;
    return integerArgument(args[from], -kLimit, kLimit, "a coordinate", point.x, reason) &&
           integerArgument(args[from + 1], -kLimit, kLimit, "a coordinate", point.y, reason);
}

bool colourArgument(const Words &args, size_t from, Rgb &colour, std::string &reason) {
    int components[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!integerArgument(args[from + i], 0, 255, "a colour component", components[i], reason)) return false;
    colour = {static_cast<uint8_t>(components[0]), static_cast<uint8_t>(components[1]),
              static_cast<uint8_t>(components[2])};
    return true;
}

bool namesArgument(const Words &args, bool noneAllowed, std::vector<std::string> &names, std::string &reason) {
    if (noneAllowed && args.size() == 1 && args[0] == "none") {
        names.clear();
        return true;
    }
    if (!argumentCount(args, 1, SIZE_MAX, reason)) return false;
    names = args;
    return true;
}

namespace {

bool decimalArgument(const std::string &word, double &out, std::string &reason) {
    const char *end = word.data() + word.size();
    auto [stop, result] = std::from_chars(word.data(), end, out, std::chars_format::general);
    if (word.empty() || result != std::errc() || stop != end || !std::isfinite(out)) {
        reason = "a Schematic coordinate must be a decimal number, not " + quotedText(word);
        return false;
    }
    return true;
}

} // namespace

bool namedPlaceArgument(const Words &args, std::string &name, double &x, double &y, std::string &reason) {
    if (!argumentCount(args, 3, 3, reason) || !decimalArgument(args[1], x, reason) ||
        !decimalArgument(args[2], y, reason))
        return false;
    name = args[0];
    return true;
}

} // namespace emu
