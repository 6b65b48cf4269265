// Lists a scene's items, one per line, then the picker of each Tessarune
// instance as the instance saves it: its name, its tabs with their settings,
// and the items of each tab.
#include "app/info_command.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/command_guard.h"
#include "app/session_setup.h"
#include "files/quoted_text.h"
#include "scene/item_motions.h"
#include "scene/item_pose.h"
#include "scene/scene.h"
#include "scene/text_blocks.h"

namespace emu {

namespace {

// Turning by whole quarters in floating point leaves crumbs such as 6e-17.
double shown(double value) { return std::fabs(value) < 1e-9 ? 0.0 : value; }

// With `poses`, a last column of each item's world position (and a bone's
// tip); without it the table is as it always was.
void printItems(const Scene &scene, const std::vector<ItemPose> *poses) {
    std::printf("%-8s  %-6s  %-24s  %-8s  %-17s  %6s  %s\n", "ID", "TYPE", "NAME", "PARENT", "SCHEMATIC", "POINTS",
                poses != nullptr ? "FLAGS  WORLD" : "FLAGS");
    for (const Item &item : scene.items) {
        double x = 0, y = 0;
        scene.schemaPos(item, x, y);
        char parent[16] = "-";
        if (item.parent != 0) std::snprintf(parent, sizeof parent, "%08X", item.parent);
        char position[40];
        std::snprintf(position, sizeof position, "%g %g%s", x, y, item.placed ? "" : " *");
        char points[16] = "?";
        if (item.points >= 0) std::snprintf(points, sizeof points, "%d", item.points);
        char flags[160];
        std::snprintf(flags, sizeof flags, "%u", item.flags);
        if (poses != nullptr) {
            const ItemPose &pose = (*poses)[scene.indexOf(item)];
            int used = std::snprintf(flags, sizeof flags, "%-5u  %.6g %.6g %.6g", item.flags, shown(pose.position.x),
                                     shown(pose.position.y), shown(pose.position.z));
            if (item.type == ItemType::Bone && used > 0)
                std::snprintf(flags + used, sizeof flags - static_cast<size_t>(used), "  tip %.6g %.6g %.6g",
                              shown(pose.tip.x), shown(pose.tip.y), shown(pose.tip.z));
        }
        // Escaped, so that a name cannot drive the terminal.
        std::string name = escapedText(item.name);
        std::printf("%08X  %-6s  %-24s  %-8s  %-17s  %6s  %s\n", item.id, itemTypeName(item.type), name.c_str(), parent,
                    position, points, flags);
    }
}

// The values of a leaf as they stand in the text form.
std::string valuesOf(const TextBlocks &blocks, size_t open) {
    std::string text;
    for (size_t i = open + 1; i < blocks.tokens[open].value; ++i) {
        const TextToken &token = blocks.tokens[i];
        text += ' ';
        if (token.kind == TextToken::String) text += '"';
        text += blocks.source.substr(token.offset, token.length);
        if (token.kind == TextToken::String) text += '"';
    }
    return text;
}

bool isLeaf(const TextBlocks &blocks, size_t open) {
    for (size_t i = open + 1; i < blocks.tokens[open].value; ++i)
        if (blocks.tokens[i].kind == TextToken::Open) return false;
    return true;
}

std::string_view tokenOf(const TextBlocks &blocks, size_t open) {
    return blocks.source.substr(blocks.tokens[open].offset, blocks.tokens[open].length);
}

// The item a leaf's single number names, as "  (ID NAME)"; an item ID that
// names no item of the scene is marked "  missing".
std::string itemNamed(const Scene &scene, const TextBlocks &blocks, size_t open) {
    const TextToken &value = blocks.tokens[open + 1];
    if (value.kind != TextToken::Number || open + 2 != blocks.tokens[open].value) return {};
    const Item *item = scene.find(value.value);
    if (item == nullptr) return tokenOf(blocks, open) == "id" ? "  missing" : "";
    char id[16];
    std::snprintf(id, sizeof id, "%08X", item->id);
    return std::string("  (") + id + " " + escapedText(item->name) + ")";
}

// The sub-blocks of `open` (of the whole body for npos): the leaves of the
// first two levels on the line of their block, deeper leaves one per line
// with the item they name, each block of sub-blocks on a line of its own.
void printBlock(const Scene &scene, const TextBlocks &blocks, size_t open, int level, std::string line) {
    size_t begin = open == std::string::npos ? 0 : open + 1;
    size_t end = open == std::string::npos ? blocks.tokens.size() : blocks.tokens[open].value;
    std::string indent(2 * static_cast<size_t>(level + 1), ' ');
    std::vector<size_t> nested;
    for (size_t i = begin; i < end; ++i) {
        if (blocks.tokens[i].kind != TextToken::Open) continue;
        if (!isLeaf(blocks, i)) {
            nested.push_back(i);
        } else if (level < 2) {
            line += " " + std::string(tokenOf(blocks, i)) + valuesOf(blocks, i);
        } else {
            if (!line.empty()) std::printf("%s\n", line.c_str());
            line = indent + std::string(tokenOf(blocks, i)) + valuesOf(blocks, i) + itemNamed(scene, blocks, i);
        }
        i = blocks.tokens[i].value;
    }
    if (!line.empty()) std::printf("%s\n", line.c_str());
    for (size_t child : nested)
        printBlock(scene, blocks, child, level + 1, indent + std::string(tokenOf(blocks, child)) + ":");
}

struct InfoOptions {
    std::string scene;
    bool pose = false;
    std::optional<double> frame;
};

void printPickers(Session &session) {
    int number = 0;
    for (const auto &master : session.instances) {
        number += 1;
        std::string text;
        if (master->funcs.save != nullptr) {
            TextBlockWriter writer(text, "\n");
            master->funcs.save(master->instance, writer.state());
            writer.finish();
        }
        TextBlockParser parser(text);
        std::string reason;
        int lineNumber = 0;
        bool sound = true;
        size_t start = 0;
        while (sound && start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            sound = parser.addLine(std::string_view(text).substr(start, end - start), ++lineNumber, reason);
            start = end + 1;
        }
        std::string title = "\nPicker " + std::to_string(number) + " (" + escapedText(master->server) + "):";
        if (!sound) {
            std::printf("%s its data does not read back: line %d: %s\n", title.c_str(), lineNumber, reason.c_str());
            continue;
        }
        printBlock(session.scene, parser.take(), std::string::npos, 0, title);
    }
}

} // namespace

void addInfoCommand(CLI::App &app, int &exitCode) {
    auto *command = app.add_subcommand("info", "List the items of a scene (ID, type, name, parent, Schematic "
                                               "position, points, flags) and the picker of each Tessarune "
                                               "instance. A position marked * is the default of an item never "
                                               "placed in the Schematic.");
    static InfoOptions options;
    command->add_option("SCENE", options.scene, "Layout scene file, text (LWSC) or binary (LWSB)")->required();
    command->add_flag("--pose", options.pose,
                      "add a WORLD column: each item's world position (X Y Z) at the scene's FirstFrame, from its "
                      "keys, pivot and parents, and a bone's tip");
    command->add_option("--frame", options.frame, "the frame of the WORLD column (implies --pose)");
    command->callback([&exitCode] {
        runCommand("info", options.scene, exitCode, [](std::string &error) {
            Session session;
            if (!startSession(session, "", error, false) || !session.loadSceneFile(options.scene, error)) return false;
            if (!options.pose && !options.frame) {
                printItems(session.scene, nullptr);
            } else {
                SceneMotions motions = readItemMotions(session.scene);
                double frame = options.frame.value_or(motions.firstFrame);
                if (!std::isfinite(frame)) {
                    error = "--frame must be a finite number";
                    return false;
                }
                std::printf("World positions at frame %g (%g s at %g frames per second)\n", frame,
                            frame / motions.framesPerSecond, motions.framesPerSecond);
                std::vector<ItemPose> poses = poseAtFrame(session.scene, motions, frame);
                printItems(session.scene, &poses);
            }
            printPickers(session);
            return true;
        });
    });
}

} // namespace emu
