// The emulated Layout session: the loaded module, its master instances, the
// scene, the global services, and the front end's answers to whatever the
// module asks of the user (file requester, colour picker, messages).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "loader/module_loader.h"
#include "lwglobsrv.h"
#include "lwmaster.h"
#include "scene/scene.h"
#include "services/service_table.h"

namespace emu {

struct MasterInstance {
    LWInstanceFuncs funcs{};
    LWItemFuncs itemFuncs{};
    LWMasterHandler handler{};
    LWInstance instance = nullptr;
    std::string server;
};

struct Message {
    std::string kind; // "info", "error", "warning"
    std::string text;
};

class LayoutHost {
  public:
    LayoutHost();
    ~LayoutHost();
    LayoutHost(const LayoutHost &) = delete;
    LayoutHost &operator=(const LayoutHost &) = delete;

    Scene scene;
    ServiceTable services;
    std::string contentDirectory;

    // Front end. A requester without an answer is cancelled; a colour picker
    // without an answer is cancelled.
    std::function<bool(LWFileReqLocal &)> answerFileRequest;
    std::function<bool(LWColorPickLocal &)> answerColorPick;
    std::vector<Message> messages;
    std::vector<std::string> commands; // every command text the module issued
    std::vector<std::string> log;      // what the emulator refused, and why

    bool loadModule(const std::string &path, std::string &error);
    LoadedModule &module() { return module_; }

    // Activates the module's server of that class with the given version and
    // record; -1 when the module has no such server.
    int activate(const char *className, int version, void *local, GlobalFunc *global = globalFunc);

    // Adds the plug-in to the scene: activates the MasterHandler and creates
    // an instance. Null with `error` set when that fails.
    MasterInstance *addMaster(std::string &error, const char *server = nullptr);
    void destroyInstance(MasterInstance *master);
    void destroyAllInstances();
    std::vector<std::unique_ptr<MasterInstance>> instances;

    // The MasterInterface's options entry on an instance.
    LWError openOptions(MasterInstance *master);

    // Runs a command text as Layout would; false when it was refused.
    // Besides the module's "SelectItem %x" and "AddToSelection %x" it takes
    // the picker tool's `selectByName "NAME"` (picker/picker_command.h).
    bool runCommand(const char *command);

    // What a picker button does: selects the first item of that name in
    // scene order, replacing the selection, or adding to it when `add` (a
    // Shift-click). A name no item has changes nothing and shows a message;
    // false then.
    bool selectByName(std::string_view name, bool add);

    // The selection as the interface info hands it out, null-terminated.
    const LWItemID *selectedItems();

  private:
    LoadedModule module_;
    std::vector<LWItemID> selected_;
};

// The session the global services answer from.
LayoutHost *currentHost();

} // namespace emu
