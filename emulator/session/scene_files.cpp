// Scene loading and saving over buffers, and the file shell around them.
// A load is all or nothing: the file is read and checked in full, and the
// instances for it are created, before anything of the session changes.
#include <algorithm>
#include <filesystem>

#include "files/atomic_file.h"
#include "files/input_file.h"
#include "scene/binary_blocks.h"
#include "scene/object_points.h"
#include "scene/scene_binary_reader.h"
#include "scene/scene_text_reader.h"
#include "scene/scene_writer.h"
#include "session/editor_screen.h"
#include "session/session.h"

namespace emu {

namespace {

void loadBody(MasterInstance &master, const PluginBody &body, std::vector<std::string> &log) {
    if (master.funcs.load == nullptr) return;
    LWError error = nullptr;
    if (body.tree.data() != nullptr) {
        BinaryBlockReader reader(body.tree);
        error = master.funcs.load(master.instance, reader.state());
    } else {
        TextBlockReader reader(body.text);
        error = master.funcs.load(master.instance, reader.state());
    }
    if (error != nullptr) log.push_back(body.where + ": the instance's load function answered: " + error);
}

} // namespace

bool Session::loadScene(std::string_view bytes, const std::string &fileName, std::string &error) {
    return loadSceneFrom(bytes, nullptr, fileName, error);
}

bool Session::loadSceneFrom(std::string_view bytes, std::string *owned, const std::string &fileName,
                            std::string &error) {
    SceneFileContents contents;
    bool read = isBinaryScene(bytes) ? readBinaryScene(bytes, fileName, kServerName, contents, error)
                                     : readTextScene(bytes, fileName, kServerName, contents, error,
                                                     owned != nullptr ? PlainText::Deferred : PlainText::Copied);
    if (!read) return false;

    std::vector<MasterInstance *> created;
    for (const PluginBody &body : contents.bodies) {
        std::string why;
        MasterInstance *master = addMaster(why, kServerName);
        if (master == nullptr) {
            for (MasterInstance *made : created) removeMaster(made);
            error = body.where + ": " + why;
            return false;
        }
        created.push_back(master);
    }
    std::vector<MasterInstance *> previous;
    for (const auto &owned : instances)
        if (std::find(created.begin(), created.end(), owned.get()) == created.end()) previous.push_back(owned.get());
    for (MasterInstance *old : previous) removeMaster(old);

    for (size_t i = 0; i < created.size(); ++i)
        contents.scene.file.segments[contents.bodies[i].segment].instance = created[i];
    scene = std::move(contents.scene);
    for (size_t i = 0; i < created.size(); ++i) loadBody(*created[i], contents.bodies[i], log);
    if (owned != nullptr) takePlainText(scene.file, contents.plainSpans, std::move(*owned));
    ++changes_;
    return true;
}

std::string Session::saveScene(SceneForm form) { return writeScene(scene, *this, form); }

bool Session::loadSceneFile(const std::string &path, std::string &error) {
    std::string bytes;
    if (!readInputFile(path, bytes, error)) return false;
    if (!loadSceneFrom(bytes, &bytes, path, error)) return false;
    resolveObjectPoints(scene, std::filesystem::path(path).parent_path().string(), contentDirectory);
    return true;
}

bool Session::saveSceneFile(const std::string &path, std::string &error, SceneForm form) {
    AtomicFile file;
    if (!file.open(path, error)) return false;
    writeScene(scene, *this, form, [&file](std::string_view piece) { file.write(piece); });
    return file.commit(error);
}

} // namespace emu
