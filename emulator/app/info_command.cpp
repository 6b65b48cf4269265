// Lists a scene's items, one per line.
#include "info_command.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "scene.h"
#include "scene_items_reader.h"

namespace emu {

namespace {

bool readFile(const std::string &path, std::string &text, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

void printItems(const Scene &scene) {
    std::printf("%-8s  %-6s  %-24s  %-8s  %-17s  %6s  %s\n", "ID", "TYPE", "NAME", "PARENT", "SCHEMATIC", "POINTS",
                "FLAGS");
    for (const Item &item : scene.items) {
        double x = 0, y = 0;
        scene.schemaPos(item, x, y);
        char parent[16] = "-";
        if (item.parent != 0) std::snprintf(parent, sizeof parent, "%08X", item.parent);
        char position[40];
        std::snprintf(position, sizeof position, "%g %g%s", x, y, item.placed ? "" : " *");
        char points[16] = "?";
        if (item.points >= 0) std::snprintf(points, sizeof points, "%d", item.points);
        std::printf("%08X  %-6s  %-24s  %-8s  %-17s  %6s  %u\n", item.id, itemTypeName(item.type), item.name.c_str(),
                    parent, position, points, item.flags);
    }
}

} // namespace

void addInfoCommand(CLI::App &app, int &exitCode) {
    auto *command = app.add_subcommand("info", "List the items of a scene (ID, type, name, parent, Schematic "
                                               "position, points, flags). A position marked * is the default of "
                                               "an item never placed in the Schematic.");
    static std::string scenePathStorage;
    std::string *scenePath = &scenePathStorage;
    command->add_option("SCENE", *scenePath, "Layout scene file (.lws)")->required();
    command->callback([scenePath, &exitCode] {
        std::string text, error;
        Scene scene;
        if (!readFile(*scenePath, text, error) || !readSceneItems(text, *scenePath, scene, error)) {
            std::fprintf(stderr, "tessarune info: %s\n", error.c_str());
            exitCode = 1;
            return;
        }
        printItems(scene);
    });
}

} // namespace emu
