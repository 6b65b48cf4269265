// Instance lifecycle and command handling of the emulated Layout.
#include "loader/layout_host.h"

#include <cstdio>
#include <cstring>

#include "picker/picker_command.h"
#include "services/layout_services.h"
#include "ui/panel_services.h"
#include "ui/raster_services.h"

namespace emu {

namespace {
// Runs the host's side of a session: it offers the global services, activates servers found in the
// loaded module, keeps the instances they create and carries out command texts. The host built
// last is the current one, reached through this pointer. A module is loaded before anything is
// activated, since servers are looked up in it. Commands end as a change of the scene's selection
// or as an entry in the log or messages.
LayoutHost *current = nullptr;
}

LayoutHost *currentHost() { return current; }

LayoutHost::LayoutHost() {
    current = this;
    setCurrentServices(&services);
    registerLayoutServices(services);
    registerPanelServices(services);
    registerRasterServices(services);
}

// Instances go before the module is unloaded, because their destroy functions are code inside it.
// The globals are cleared only if they still belong to this host, so an older host's end does not
// detach a newer one.
LayoutHost::~LayoutHost() {
    destroyAllInstances();
    module_.unload();
    if (current == this) {
        current = nullptr;
        setCurrentServices(nullptr);
    }
}

bool LayoutHost::loadModule(const std::string &path, std::string &error) { return module_.load(path, error); }

int LayoutHost::activate(const char *className, int version, void *local, GlobalFunc *global) {
    const ServerRecord *server = module_.findServer(className, nullptr);
    // A server record without an activate function also gives -1.
    if (server == nullptr || server->activate == nullptr) return -1;
    return server->activate(version, global, local, nullptr);
}

MasterInstance *LayoutHost::addMaster(std::string &error, const char *serverName) {
    const ServerRecord *server = module_.findServer(LWMASTER_HCLASS, serverName);
    if (server == nullptr) {
        error = module_.path() + ": no " LWMASTER_HCLASS " server" + (serverName ? std::string(" ") + serverName : "");
        return nullptr;
    }
    // Owned locally until creation has succeeded, so each early return below frees the record and
    // leaves `instances` as it was.
    auto master = std::make_unique<MasterInstance>();
    // The handler points into the same heap object, so these addresses stay good when the
    // unique_ptr moves into `instances`.
    master->handler.inst = &master->funcs;
    master->handler.item = &master->itemFuncs;
    master->server = server->name;
    int result = server->activate(LWMASTER_VERSION, globalFunc, &master->handler, nullptr);
    if (result != AFUNC_OK) {
        error = module_.path() + ": " + server->name + " refused activation (" + std::to_string(result) + ")";
        return nullptr;
    }
    if (master->funcs.create == nullptr) {
        error = module_.path() + ": " + server->name + " has no create function";
        return nullptr;
    }
    LWError createError = nullptr;
    master->instance = master->funcs.create(master->funcs.priv, nullptr, &createError);
    // Either sign counts as failure: an error text, or no instance even without one.
    if (createError != nullptr || master->instance == nullptr) {
        error = module_.path() + ": " + server->name + " could not create an instance" +
                (createError ? std::string(": ") + createError : "");
        return nullptr;
    }
    instances.push_back(std::move(master));
    return instances.back().get();
}

// The plug-in's own destroy runs first, then the scene drops its reference, and only then is the
// record freed; `master` dangles afterwards. A pointer not in the list does nothing.
void LayoutHost::destroyInstance(MasterInstance *master) {
    for (auto it = instances.begin(); it != instances.end(); ++it) {
        if (it->get() != master) continue;
        if (master->funcs.destroy != nullptr) master->funcs.destroy(master->instance);
        scene.forgetInstance(master); // its block is left out of the next save
        instances.erase(it);
        return;
    }
}

void LayoutHost::destroyAllInstances() {
    while (!instances.empty()) destroyInstance(instances.back().get());
}

LWError LayoutHost::openOptions(MasterInstance *master) {
    LWInterface ui{};
    ui.inst = master->instance;
    // Null is also the result when no options entry could be reached, so it does not prove that
    // one ran.
    if (activate(LWMASTER_ICLASS, LWMASTER_VERSION, &ui) != AFUNC_OK || ui.options == nullptr) return nullptr;
    return ui.options(ui.inst);
}

bool LayoutHost::selectByName(std::string_view name, bool add) {
    for (const Item &item : scene.items) {
        if (item.name != name) continue;
        return add ? scene.addToSelection(item.id) : scene.select(item.id);
    }
    messages.push_back({"warning", "selectByName: no item named \"" + std::string(name) + "\" in the scene"});
    return false;
}

bool LayoutHost::runCommand(const char *command) {
    // Recorded before it is parsed, so refused commands are listed too, a null one as an empty
    // text.
    commands.emplace_back(command != nullptr ? command : "");
    unsigned int id = 0;
    char tail = 0;
    bool done = false;
    std::string name, reason;
    if (command != nullptr && selectByNameTarget(command, name, reason)) return selectByName(name, false);
    // The final %c catches trailing text: "SelectItem 1a" converts one value and is accepted,
    // "SelectItem 1a z" converts two and is refused.
    if (command != nullptr && std::sscanf(command, "SelectItem %x %c", &id, &tail) == 1)
        done = scene.select(id);
    else if (command != nullptr && std::sscanf(command, "AddToSelection %x %c", &id, &tail) == 1)
        done = scene.addToSelection(id);
    else {
        log.push_back(std::string("command refused: ") + (command ? command : "(null)"));
        return false;
    }
    if (!done) log.push_back(std::string("command refused, no such item: ") + command);
    return done;
}

// The array is rebuilt on each call, so a pointer from an earlier call must not be kept. An empty
// selection gives just the closing null.
const LWItemID *LayoutHost::selectedItems() {
    selected_.clear();
    for (uint32_t id : scene.selection) selected_.push_back(toItemID(id));
    selected_.push_back(nullptr);
    return selected_.data();
}

} // namespace emu
