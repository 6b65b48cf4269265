// Counterparts by name, the axis, and the moves through the session, so that
// a locked item stays where it is as in a drag.
#include "session/item_mirror.h"

#include <cctype>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "files/quoted_text.h"
#include "lwglobsrv.h"

namespace emu {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '_' || c == '.'; }

// The other side of one word, keeping its case, or empty.
std::string otherSide(const std::string &word) {
    std::string lower;
    for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string other = lower == "l" ? "r" : lower == "r" ? "l" : lower == "left" ? "right" : lower == "right" ? "left" : "";
    if (other.empty()) return other;
    bool upper = std::isupper(static_cast<unsigned char>(word[0])) != 0;
    bool allUpper = word.size() > 1 && std::isupper(static_cast<unsigned char>(word[1])) != 0;
    for (size_t i = 0; i < other.size(); ++i)
        if ((i == 0 && upper) || allUpper) other[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(other[i])));
    return other;
}

std::string format(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string joined(const std::vector<std::string> &names) {
    std::string out;
    for (const std::string &name : names) out += (out.empty() ? "" : ", ") + quotedText(name);
    return out;
}

} // namespace

std::string counterpartName(const std::string &name) {
    std::string out;
    bool sided = false;
    for (size_t at = 0; at < name.size();) {
        if (isSeparator(name[at])) {
            out += name[at++];
            continue;
        }
        size_t end = at;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        std::string word = name.substr(at, end - at);
        std::string other = otherSide(word);
        sided = sided || !other.empty();
        out += other.empty() ? word : other;
        at = end;
    }
    return sided ? out : std::string();
}

bool mirrorItems(Session &session, const std::vector<uint32_t> &ids, std::optional<double> axis, MirrorReport &report,
                 std::string &error) {
    report = {};
    std::vector<const Item *> chosen;
    for (uint32_t id : ids) {
        const Item *item = session.scene.find(id);
        if (item == nullptr) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", id);
            error = std::string("no item has the ID ") + hex;
            return false;
        }
        chosen.push_back(item);
    }
    std::unordered_set<uint32_t> selected(ids.begin(), ids.end());
    std::unordered_map<uint32_t, const Item *> counterpart;
    double sum = 0;
    int centred = 0;
    for (const Item *item : chosen) {
        std::string other = counterpartName(item->name);
        const Item *match = other.empty() ? nullptr : session.itemNamed(other);
        if (match == nullptr || match == item) {
            report.unmatched.push_back(item->name);
            double x = 0, y = 0;
            session.scene.schemaPos(*item, x, y);
            sum += x;
            ++centred;
            continue;
        }
        counterpart[item->id] = match;
    }
    report.axis = axis ? *axis : centred > 0 ? sum / centred : 0.0;
    std::unordered_set<uint32_t> pairsNamed;
    for (const Item *item : chosen) {
        auto found = counterpart.find(item->id);
        if (found == counterpart.end()) continue;
        const Item *match = found->second;
        if (selected.count(match->id) != 0) {
            if (pairsNamed.insert(std::min(item->id, match->id)).second)
                report.bothSelected.push_back(item->name + " / " + match->name);
            continue;
        }
        double x = 0, y = 0;
        session.scene.schemaPos(*item, x, y);
        if ((match->flags & LWITEMF_LOCKED) != 0) {
            report.locked.push_back(match->name);
            continue;
        }
        std::string name = match->name;
        session.moveItem(match->id, 2 * report.axis - x, y);
        report.moved.push_back(name);
    }
    return true;
}

std::string mirrorSummary(const MirrorReport &report) {
    std::string text = "Mirrored about X = " + format(report.axis) + ": ";
    text += report.moved.empty() ? "nothing moved" : "moved " + joined(report.moved);
    if (!report.bothSelected.empty()) text += "; both sides selected, left alone: " + joined(report.bothSelected);
    if (!report.unmatched.empty()) text += "; no counterpart: " + joined(report.unmatched);
    if (!report.locked.empty()) text += "; locked, not moved: " + joined(report.locked);
    return text;
}

} // namespace emu
