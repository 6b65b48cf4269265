// Parsing `selectByName "NAME"`. The name between the quotes is taken as it
// is: the export writes names without escapes, so a name may hold quotes.
#include "picker/picker_command.h"

#include "files/quoted_text.h"

namespace emu {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool selectByNameTarget(std::string_view command, std::string &name, std::string &reason) {
    constexpr std::string_view verb = "selectByName";
    std::string_view rest = trimBlanks(command);
    if (!rest.starts_with(verb) || (rest.size() > verb.size() && !isBlank(rest[verb.size()]))) {
        reason = "unknown command " + quotedText(rest) + " (a button runs selectByName \"NAME\")";
        return false;
    }
    rest = trimBlanks(rest.substr(verb.size()));
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        rest = rest.substr(1, rest.size() - 2);
    } else if (rest.empty() || rest.find_first_of(" \t\"") != std::string_view::npos) {
        reason = "selectByName needs one name in double quotes, not " + quotedText(rest);
        return false;
    }
    name.assign(rest);
    return true;
}

} // namespace emu
