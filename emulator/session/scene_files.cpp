// Scene loading and saving over buffers, and the file shell around them.
// A load is all or nothing: the file is read and checked in full, and the
// instances for it are created, before anything of the session changes.
#include <unistd.h>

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
#include "session/instance_load.h"
#include "session/session.h"

namespace emu {

void loadInstanceBlock(MasterInstance &master, const PluginBody &body, std::vector<std::string> &log) {
    if (master.funcs.load == nullptr) return;
    LWError error = nullptr;
    if (body.tree.data() != nullptr) {
        BinaryBlockReader reader(body.tree);
        error = master.funcs.load(master.instance, reader.state());
    } else {
        TextBlockReader reader(body.text, body.storage != nullptr ? WalkedText::HandedBack : WalkedText::Kept);
        error = master.funcs.load(master.instance, reader.state());
    }
    if (error != nullptr) log.push_back(body.where + ": the instance's load function answered: " + error);
}

bool Session::loadScene(std::string_view bytes, const std::string &fileName, std::string &error) {
    SceneFileContents contents;
    bool read = isBinaryScene(bytes) ? readBinaryScene(bytes, fileName, kServerName, contents, error)
                                     : readTextScene(bytes, fileName, kServerName, contents, error);
    return read && adoptScene(contents, error);
}

bool Session::adoptScene(SceneFileContents &contents, std::string &error) {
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
    history.clear(); // the states before belong to another scene
    for (size_t i = 0; i < created.size(); ++i) loadInstanceBlock(*created[i], contents.bodies[i], log);
    ++changes_;
    return true;
}

std::string Session::saveScene(SceneForm form) { return writeScene(scene, *this, form); }

// Either form is read from the file a piece at a time into the buffers it
// is kept in.
bool Session::loadSceneFile(const std::string &path, std::string &error) {
    int fd = -1;
    uint64_t size = 0;
    if (!openInputFile(path, fd, size, error)) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    char magic[4] = {};
    size_t got = 0;
    if (!readInputAt(fd, 0, magic, sizeof magic, got, path, error)) return false;
    uint64_t offset = 0;
    SceneSource source = [&](char *into, size_t room, size_t &read, std::string &why) {
        if (!readInputAt(fd, offset, into, room, read, path, why)) return false;
        offset += read;
        return true;
    };
    SceneFileContents contents;
    bool read = isBinaryScene(std::string_view(magic, got))
                    ? readBinaryScene(source, size, path, kServerName, contents, error)
                    : readTextScene(source, size, path, kServerName, contents, error);
    if (!read || !adoptScene(contents, error)) return false;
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
