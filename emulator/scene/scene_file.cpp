// Scene loading and saving over buffers, and the file shell around them.
// A load is all or nothing: the file is read and checked in full, and the
// instances for it are created, before anything of the session changes.
#include "scene/scene_file.h"

#include <algorithm>
#include <filesystem>

#include "files/atomic_file.h"
#include "files/input_file.h"
#include "loader/layout_host.h"
#include "scene/binary_blocks.h"
#include "scene/object_points.h"
#include "scene/scene_binary_reader.h"
#include "scene/scene_text_reader.h"
#include "scene/scene_writer.h"

namespace emu {

namespace {

void loadBody(MasterInstance &master, const PluginBody &body, LayoutHost &host) {
    if (master.funcs.load == nullptr) return;
    LWError error = nullptr;
    if (body.tree.data() != nullptr) {
        BinaryBlockReader reader(body.tree);
        error = master.funcs.load(master.instance, reader.state());
    } else {
        TextBlockReader reader(body.text);
        error = master.funcs.load(master.instance, reader.state());
    }
    if (error != nullptr) host.log.push_back(body.where + ": the instance's load function answered: " + error);
}

} // namespace

bool loadScene(LayoutHost &host, std::string_view bytes, const std::string &fileName, std::string &error) {
    SceneFileContents contents;
    bool read = isBinaryScene(bytes) ? readBinaryScene(bytes, fileName, contents, error)
                                     : readTextScene(bytes, fileName, contents, error);
    if (!read) return false;

    std::vector<MasterInstance *> created;
    for (const PluginBody &body : contents.bodies) {
        std::string why;
        MasterInstance *master = host.addMaster(why, "Tessarune");
        if (master == nullptr) {
            for (MasterInstance *made : created) host.destroyInstance(made);
            error = body.where + ": " + why;
            return false;
        }
        created.push_back(master);
    }
    std::vector<MasterInstance *> previous;
    for (const auto &owned : host.instances)
        if (std::find(created.begin(), created.end(), owned.get()) == created.end()) previous.push_back(owned.get());
    for (MasterInstance *old : previous) host.destroyInstance(old);

    for (size_t i = 0; i < created.size(); ++i)
        contents.scene.file.segments[contents.bodies[i].segment].instance = created[i];
    host.scene = std::move(contents.scene);
    for (size_t i = 0; i < created.size(); ++i) loadBody(*created[i], contents.bodies[i], host);
    return true;
}

bool saveScene(LayoutHost &host, std::string &out, std::string &, SceneForm form) {
    out = writeScene(host, form);
    return true;
}

bool loadSceneFile(LayoutHost &host, const std::string &path, std::string &error) {
    std::string bytes;
    if (!readInputFile(path, bytes, error)) return false;
    if (!loadScene(host, bytes, path, error)) return false;
    resolveObjectPoints(host.scene, std::filesystem::path(path).parent_path().string(), host.contentDirectory);
    return true;
}

bool saveSceneFile(LayoutHost &host, const std::string &path, std::string &error, SceneForm form) {
    AtomicFile file;
    if (!file.open(path, error)) return false;
    writeScene(host, form, [&file](std::string_view piece) { file.write(piece); });
    return file.commit(error);
}

} // namespace emu
