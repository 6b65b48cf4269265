// The plain segments are scanned as the reader scanned them, so that the
// n-th declaration found is the n-th item and lines inside other plug-ins'
// bodies are never read. Envelopes are the one kind of { } block read here:
//
//   Channel 4
//   { Envelope
//     2
//     Key 0 0 0 0 0 0 0 0 0
//     Key 1.5707963 1 3 0 0 0 0 0 0
//     Behaviors 1 1
//   }
//
// a Key line holding the value, the time in seconds and the span type (then
// the span's parameters, not needed for linear spans). Only the envelopes of
// the Channel lines that follow an item's motion line are its motion.
#include "scene/item_motions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "scene/scene_line_scanner.h"

namespace emu {

namespace {

std::string_view takeWord(std::string_view &rest) {
    size_t begin = 0;
    while (begin < rest.size() && (rest[begin] == ' ' || rest[begin] == '\t')) ++begin;
    size_t end = begin;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
    std::string_view word = rest.substr(begin, end - begin);
    rest.remove_prefix(end);
    return word;
}

// A finite decimal, as Layout writes them.
bool takeNumber(std::string_view &rest, double &value) {
    std::string_view word = takeWord(rest);
    if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
    const char *end = word.data() + word.size();
    auto [stop, result] = std::from_chars(word.data(), end, value, std::chars_format::general);
    return !word.empty() && result == std::errc() && stop == end && std::isfinite(value);
}

bool takeVector(std::string_view rest, Vec3 &vector) {
    Vec3 read;
    if (!takeNumber(rest, read.x) || !takeNumber(rest, read.y) || !takeNumber(rest, read.z)) return false;
    vector = read;
    return true;
}

bool isMotionLine(std::string_view key) {
    return key == "ObjectMotion" || key == "BoneMotion" || key == "LightMotion" || key == "CameraMotion";
}

// Braces opened less those closed, as the scanner counts them on a line
// that begins with one.
int braceBalance(std::string_view text) {
    int balance = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        balance += c == '{' ? 1 : c == '}' ? -1 : 0;
    }
    return balance;
}

// Where the scan stands in the lines of the item declared last.
struct MotionScan {
    ItemMotion *item = nullptr;
    bool inMotion = false;        // after its motion line, among its Channel lines
    int channel = -1;             // the Channel line just read, for the envelope after it
    Envelope *envelope = nullptr; // the envelope being read
    int depth = 0;                // { } blocks open within it
};

void readTopLevel(std::string_view key, std::string_view rest, MotionScan &scan, SceneMotions &motions,
                  bool &sawFirstFrame, bool &sawRate) {
    double number = 0;
    if (key == "FirstFrame" && !sawFirstFrame && takeNumber(rest, number)) {
        motions.firstFrame = number;
        sawFirstFrame = true;
    } else if (key == "FramesPerSecond" && !sawRate && takeNumber(rest, number) && number > 0) {
        motions.framesPerSecond = number;
        sawRate = true;
    }
    if (scan.item == nullptr) return;
    ItemMotion &item = *scan.item;
    if (key == "Channel" && scan.inMotion) {
        bool known = takeNumber(rest, number) && number >= 0 && number < static_cast<double>(kMotionChannels);
        scan.channel = known ? static_cast<int>(number) : -1;
        return;
    }
    if (key == "NumChannels" && scan.inMotion) return;
    scan.inMotion = isMotionLine(key);
    scan.channel = -1;
    Vec3 vector;
    if (key == "PivotPosition" && takeVector(rest, vector))
        item.pivot = vector;
    else if (key == "PivotRotation" && takeVector(rest, vector))
        item.pivotRotation = vector;
    else if (key == "BoneRestPosition" && takeVector(rest, vector))
        item.restPosition = vector;
    else if (key == "BoneRestDirection" && takeVector(rest, vector))
        item.restDirection = vector;
    else if (key == "BoneRestLength" && takeNumber(rest, number) && number >= 0)
        item.restLength = number;
}

void readEnvelopeLine(std::string_view key, std::string_view rest, std::string_view text, MotionScan &scan) {
    if (key[0] == '{' || key[0] == '}') {
        scan.depth += braceBalance(text);
        return;
    }
    Envelope::Key read;
    if (scan.depth == 1 && key == "Key" && takeNumber(rest, read.value) && takeNumber(rest, read.time))
        scan.envelope->keys.push_back(read);
}

} // namespace

double Envelope::valueAt(double time) const {
    if (keys.empty()) return 0;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    auto after =
        std::upper_bound(keys.begin(), keys.end(), time, [](double t, const Key &key) { return t < key.time; });
    const Key &from = *(after - 1), &to = *after;
    double span = to.time - from.time;
    return span > 0 ? from.value + (to.value - from.value) * (time - from.time) / span : to.value;
}

SceneMotions readItemMotions(const Scene &scene) {
    SceneMotions motions;
    motions.items.resize(scene.items.size());
    SceneLineScanner scanner;
    MotionScan scan;
    size_t declared = 0;
    bool sawFirstFrame = false, sawRate = false;
    std::string ignored;
    for (const SceneSegment &segment : scene.file.segments) {
        if (segment.isBlock()) continue;
        forEachLine(segment.text, 1, [&](const SceneLine &line) {
            bool top = scanner.atTopLevel();
            std::string_view rest;
            std::string_view key = firstWord(line.text, &rest);
            scanner.line(line.text, line.number, ignored);
            if (key.empty()) return true;
            if (!top) {
                if (scan.envelope != nullptr) {
                    if (scanner.atTopLevel()) {
                        scan.envelope = nullptr;
                        scan.channel = -1;
                    } else {
                        readEnvelopeLine(key, rest, line.text, scan);
                    }
                }
                return true;
            }
            if (key == "Plugin") {
                scan.inMotion = false;
                return true;
            }
            if (key[0] == '{' || key[0] == '}') {
                // An envelope that opens and closes on one line holds no keys.
                if (!scanner.atTopLevel() && scan.inMotion && scan.channel >= 0 && takeWord(rest) == "Envelope") {
                    scan.envelope = &scan.item->channels[static_cast<size_t>(scan.channel)];
                    scan.depth = 1;
                }
                return true;
            }
            if (SceneItemsReader::isDeclaration(key)) {
                scan = MotionScan{};
                if (declared < motions.items.size()) scan.item = &motions.items[declared];
                declared += 1;
                return true;
            }
            readTopLevel(key, rest, scan, motions, sawFirstFrame, sawRate);
            return true;
        });
    }
    for (ItemMotion &item : motions.items)
        for (Envelope &channel : item.channels)
            std::stable_sort(channel.keys.begin(), channel.keys.end(),
                             [](const Envelope::Key &a, const Envelope::Key &b) { return a.time < b.time; });
    return motions;
}

} // namespace emu
