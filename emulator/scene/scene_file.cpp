// Scene loading and saving over buffers, and the file shell around them.
#include "scene_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "layout_host.h"
#include "scene_items_reader.h"

namespace emu {

bool loadScene(LayoutHost &host, std::string_view bytes, const std::string &fileName, std::string &error) {
    Scene scene;
    if (!readSceneItems(bytes, fileName, scene, error)) return false;
    scene.file.segments.push_back({std::string(bytes), nullptr, {}, "\n"});
    host.destroyAllInstances();
    host.scene = std::move(scene);
    return true;
}

bool saveScene(LayoutHost &host, std::string &out, std::string &, SceneForm) {
    out.clear();
    for (const SceneSegment &segment : host.scene.file.segments) out += segment.text;
    return true;
}

bool loadSceneFile(LayoutHost &host, const std::string &path, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return loadScene(host, buffer.str(), path, error);
}

bool saveSceneFile(LayoutHost &host, const std::string &path, std::string &error, SceneForm form) {
    std::string bytes;
    if (!saveScene(host, bytes, error, form)) return false;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

} // namespace emu
