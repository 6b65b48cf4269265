// Scene loading and saving over buffers, and the file shell around them.
// A load is all or nothing: the file is read and checked in full, and the
// instances for it are created, before anything of the session changes.
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "files/atomic_file.h"
#include "files/input_file.h"
#include "files/mapped_input.h"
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
        // Nothing reads a body's bytes again once it is loaded.
        TextBlockReader reader(body.text, body.held != nullptr ? WalkedText::HandedBack : WalkedText::Kept);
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
    sceneFile_.reset();
    scene = std::move(contents.scene);
    history.clear(); // the states before belong to another scene
    for (size_t i = 0; i < created.size(); ++i) loadInstanceBlock(*created[i], contents.bodies[i], log);
    ++changes_;
    return true;
}

std::string Session::saveScene(SceneForm form) { return writeScene(scene, *this, form); }

// A text file is mapped and read in place where it can be, else read whole;
// a binary one is read a piece at a time into the buffers it is kept in.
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
    std::shared_ptr<const MappedInput> mapped;
    bool read = false;
    if (isBinaryScene(std::string_view(magic, got))) {
        read = readBinaryScene(source, size, path, kServerName, contents, error);
    } else {
        std::string unmapped;
        if (sceneTextInPlace && size > 0) mapped = MappedInput::map(fd, size, path, unmapped);
        read = mapped != nullptr
                   ? readTextScene(HeldBytes{mapped, mapped->bytes(), true}, path, kServerName, contents, error)
                   : readTextScene(source, size, path, kServerName, contents, error);
    }
    if (!read || !adoptScene(contents, error)) return false;
    sceneFile_ = std::move(mapped);
    resolveObjectPoints(scene, std::filesystem::path(path).parent_path().string(), contentDirectory);
    return true;
}

bool Session::sceneFileIntact(std::string &error) const {
    if (sceneFile_ == nullptr || sceneFile_.use_count() == 1 || sceneFile_->unchanged()) return true;
    error = sceneFile_->path() +
            ": changed on disk since it was loaded, and the scene's unedited lines are read from it: load it again";
    return false;
}

bool Session::saveSceneFile(const std::string &path, std::string &error, SceneForm form) {
    if (!sceneFileIntact(error)) return false;
    AtomicFile file;
    if (!file.open(path, error)) return false;
    writeScene(scene, *this, form, [&file](std::string_view piece) { file.write(piece); });
    return file.commit(error);
}

} // namespace emu
