// The session's life, its instances, the user's actions on the shown panel,
// and what the services ask of it.
#include "session/session.h"

#include <algorithm>
#include <cstdio>

#include "picker/picker_command.h"
#include "scene/item_edits.h"
#include "scene/scene_writer.h"
#include "scene/text_blocks.h"
#include "services/layout_services.h"
#include "session/editor_screen.h"
#include "ui/panel_controls.h"
#include "ui/panel_input.h"
#include "ui/panel_services.h"
#include "ui/panel_surface.h"
#include "ui/raster_services.h"

namespace emu {

namespace {

// Drives a hosted plug-in module the way Layout would and keeps what comes of it. The module's
// requests enter through globalFunc, go to the service table of the session this pointer names and
// reach the session through its ServiceHost overrides, so the pointer must name the right session
// whenever module code runs. Scene edits are handed to the scene's own functions and raise
// changes_ when they take effect; the history goes by that count to tell whether its last capture
// still holds. User actions go to the shown panel and, without one, return false with a reason.
Session *currentSession = nullptr; // the one current session

// The switch has no default, so a compiler can warn when a new kind is left out; a value outside
// the enum gives an empty string.
const char *messageKindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::Info: return "info";
    case MessageKind::Error: return "error";
    case MessageKind::Warning: return "warning";
    }
    return "";
}

// Returns false so that a bool action can fail in one statement; control() returns a pointer and
// uses only the reason.
bool noPanel(std::string &reason) {
    reason = "no panel is open";
    return false;
}

} // namespace

Session::Session() {
    registerLayoutServices(services, interfaceInfo_);
    registerPanelServices(services);
    registerRasterServices(services);
    // The screen keeps a pointer to this session's own log, so the session must stay at one
    // address.
    screen.log = &log;
    makeCurrent();
}

Session::~Session() {
    // The module tears its instances and panels down through the services,
    // which must reach this session's screen, whichever session is current.
    Session *previous = currentSession != this ? currentSession : nullptr;
    makeCurrent();
    // The destroy callbacks are the module's code, so they have to run while module_ still holds
    // it.
    removeAllMasters();
    module_.reset();
    // Null when this session was itself the current one, so the pointer is not left on a destroyed
    // object.
    currentSession = previous;
}

Session *Session::current() { return currentSession; }

void Session::makeCurrent() { currentSession = this; }

// The services and the screen have no current pointer of their own: they are
// reached through the current session.
ServiceHost *currentServiceHost() { return currentSession; }

Screen *Screen::current() { return currentSession != nullptr ? &currentSession->screen : nullptr; }

// Instances hold function pointers into the module that made them, so they go before it is
// replaced.
void Session::attachModule(std::unique_ptr<ModuleServers> module) {
    removeAllMasters();
    module_ = std::move(module);
}

const std::string &Session::modulePath() const {
    // A static empty string gives the returned reference something lasting to name when there is
    // no module.
    static const std::string none;
    return module_ != nullptr ? module_->path() : none;
}

// Hands back the server's own activation result. A non-null `global` replaces globalFunc, so a
// caller can put its own service lookup before the module.
int Session::activate(const char *className, int version, void *local, GlobalFunc *global) {
    const ServerRecord *server = module_ != nullptr ? module_->findServer(className, nullptr) : nullptr;
    if (server == nullptr || server->activate == nullptr) return -1;
    return server->activate(version, global != nullptr ? global : globalFunc, local, nullptr);
}

// With duplicate names the first in scene order wins. The pointer leads into scene.items, so do
// not keep it across an edit or a load.
const Item *Session::itemNamed(const std::string &name) const {
    for (const Item &item : scene.items)
        if (item.name == name) return &item;
    return nullptr;
}

// True means the ID is known, not that the item moved. changes_ rises only for a real move; a
// change left uncounted would let currentState hand out an old capture.
bool Session::moveItem(uint32_t id, double x, double y) {
    if (scene.find(id) == nullptr) return false;
    if (scene.moveItem(id, x, y)) ++changes_;
    return true;
}

bool Session::arrangeFromView(ArrangeView view, const std::vector<uint32_t> &ids, const ArrangeOptions &options,
                              std::string &error) {
    size_t moved = 0;
    if (!emu::arrangeFromView(scene, view, ids, options, moved, error)) return false;
    if (moved > 0) ++changes_;
    return true;
}

// The layout is synced first, so that the edit works on a file layout that matches the present
// instances.
bool Session::addNull(const std::string &name, uint32_t parent, uint32_t &added, std::string &error) {
    syncSceneLayout(scene, *this);
    if (!addNullObject(scene, name, parent, added, error)) return false;
    ++changes_;
    return true;
}

bool Session::renameItem(uint32_t id, const std::string &name, std::string &error) {
    syncSceneLayout(scene, *this);
    // The emu:: is needed: inside the class the member of the same name hides the free function.
    if (!emu::renameItem(scene, id, name, error)) return false;
    ++changes_;
    return true;
}

bool Session::parentItem(uint32_t id, uint32_t parent, std::string &error) {
    syncSceneLayout(scene, *this);
    if (!emu::parentItem(scene, id, parent, error)) return false;
    ++changes_;
    return true;
}

bool Session::deleteItems(const std::vector<uint32_t> &ids, std::string &error) {
    syncSceneLayout(scene, *this);
    std::vector<IdChange> changes;
    ForeignReference refusal;
    if (!emu::deleteItems(scene, ids, changes, refusal, error)) {
        // A refusal that names a holder also says where its reference stands, and that place is
        // turned into a line number for the user.
        if (!refusal.holder.empty()) error = "line " + std::to_string(lineNumberAt(refusal.segment, refusal.offset)) + ": " + error;
        return false;
    }
    ++changes_;
    if (changes.empty()) return true;
    // A flat list of old and new IDs. If A is deleted and B takes its ID, it reads A, null, B, A,
    // null, null, so only a pair with a null old ID ends it, not the first null.
    std::vector<LWItemID> list;
    for (const IdChange &change : changes) {
        list.push_back(toItemID(change.from));
        list.push_back(toItemID(change.to));
    }
    list.push_back(nullptr);
    list.push_back(nullptr);
    // The scene is already edited here, so a module that asks for items from within changeID sees
    // the new state.
    for (const std::unique_ptr<MasterInstance> &master : instances) {
        // Each instance gets the list afresh, whatever the one before did to it.
        std::vector<LWItemID> copy = list;
        if (master->itemFuncs.changeID != nullptr) master->itemFuncs.changeID(master->instance, copy.data());
    }
    return true;
}

// The module answers with an array ended by a null ID. A missing callback or a null answer counts
// as no items.
std::vector<uint32_t> Session::usedItems(const MasterInstance &master) const {
    std::vector<uint32_t> used;
    const LWItemID *ids = master.itemFuncs.useItems != nullptr ? master.itemFuncs.useItems(master.instance) : nullptr;
    for (size_t i = 0; ids != nullptr && ids[i] != nullptr; ++i) used.push_back(fromItemID(ids[i]));
    return used;
}

// One plus the line ends before the position: with three of them ahead, the answer is 4. A block
// with an instance has its body written out through the module's save function, since the text to
// count is what a save would give now.
size_t Session::lineNumberAt(size_t segment, size_t offset) const {
    auto lines = [](std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); };
    size_t number = 1;
    for (size_t s = 0; s < segment && s < scene.file.segments.size(); ++s) {
        const SceneSegment &part = scene.file.segments[s];
        number += lines(part.text) + lines(part.closing);
        // Plain text and blocks without an instance have no body to add.
        if (!part.isBlock() || part.instance == nullptr) continue;
        std::string body;
        TextBlockWriter writer(body, part.eol);
        saveBlock(part.instance, writer.state());
        writer.finish();
        number += lines(body);
    }
    if (segment < scene.file.segments.size())
        number += lines(std::string_view(scene.file.segments[segment].text).substr(0, offset));
    return number;
}

// Counts as a change even if the selection ends up the same. An empty list without addToSelection
// clears it.
void Session::select(const std::vector<uint32_t> &ids, bool addToSelection) {
    if (!addToSelection) scene.selection.clear();
    for (uint32_t id : ids) scene.addToSelection(id);
    ++changes_;
}

// Only the first match is tried, and its result is returned even when the scene declines it. The
// warning for an unknown name raises changes_ too, through showMessage.
bool Session::selectByName(std::string_view name, bool add) {
    for (const Item &item : scene.items) {
        if (item.name != name) continue;
        bool done = add ? scene.addToSelection(item.id) : scene.select(item.id);
        if (done) ++changes_;
        return done;
    }
    showMessage(MessageKind::Warning, "selectByName: no item named \"" + std::string(name) + "\" in the scene");
    return false;
}

// Finds the server, lets its activation fill the callback tables, then calls create. The instance
// joins the list only after all of that succeeded; on an earlier return the unique_ptr frees the
// record.
MasterInstance *Session::addMaster(std::string &error, const char *serverName) {
    const ServerRecord *server = module_ != nullptr ? module_->findServer(LWMASTER_HCLASS, serverName) : nullptr;
    if (server == nullptr) {
        error = modulePath() + ": no " LWMASTER_HCLASS " server" + (serverName ? std::string(" ") + serverName : "");
        return nullptr;
    }
    auto master = std::make_unique<MasterInstance>();
    // The handler points into the same heap object, so these addresses still hold after the
    // unique_ptr moves into the list.
    master->handler.inst = &master->funcs;
    master->handler.item = &master->itemFuncs;
    master->server = server->name;
    int result = server->activate(LWMASTER_VERSION, globalFunc, &master->handler, nullptr);
    if (result != AFUNC_OK) {
        error = modulePath() + ": " + server->name + " refused activation (" + std::to_string(result) + ")";
        return nullptr;
    }
    // Create is the one callback an instance cannot do without; destroy, save, changeID and
    // useItems are tested where they are used and may be null.
    if (master->funcs.create == nullptr) {
        error = modulePath() + ": " + server->name + " has no create function";
        return nullptr;
    }
    LWError createError = nullptr;
    master->instance = master->funcs.create(master->funcs.priv, nullptr, &createError);
    if (createError != nullptr || master->instance == nullptr) {
        error = modulePath() + ": " + server->name + " could not create an instance" +
                (createError ? std::string(": ") + createError : "");
        return nullptr;
    }
    instances.push_back(std::move(master));
    ++changes_;
    // The list owns pointers, not records, so this address stays good while the list grows, until
    // the instance is removed.
    return instances.back().get();
}

// A pointer that is not in the list is ignored. Erasing frees the record, so the module's destroy
// and the scene's forgetting come first, and `master` must not be used afterwards.
void Session::removeMaster(MasterInstance *master) {
    for (auto it = instances.begin(); it != instances.end(); ++it) {
        if (it->get() != master) continue;
        if (master->funcs.destroy != nullptr) master->funcs.destroy(master->instance);
        scene.forgetInstance(master); // its block is left out of the next save
        instances.erase(it);
        ++changes_;
        return;
    }
}

// Last added goes first; each call erases one entry, which is what ends the loop.
void Session::removeAllMasters() {
    while (!instances.empty()) removeMaster(instances.back().get());
}

MasterInstance *Session::firstPicker() const {
    for (const std::unique_ptr<MasterInstance> &master : instances)
        if (master->server == kServerName && master->instance != nullptr) return master.get();
    return nullptr;
}

// Layout opens nothing when the interface server is missing or refuses;
// the caller hears why instead of taking it for an open editor.
LWError Session::openOptions(MasterInstance *master) {
    if (master == nullptr) return "there is no master instance";
    LWInterface ui{};
    ui.inst = master->instance;
    // The interface server is looked up under the name of the handler server that made the
    // instance.
    const ServerRecord *server =
        module_ != nullptr ? module_->findServer(LWMASTER_ICLASS, master->server.c_str()) : nullptr;
    if (server == nullptr || server->activate == nullptr) return "the module has no interface server for it";
    if (server->activate(LWMASTER_VERSION, globalFunc, &ui, nullptr) != AFUNC_OK)
        return "the module's interface server refused to start";
    if (ui.options == nullptr) return "the module's interface has no options entry";
    // Uses ui.inst as activation left it, in case the server put its own value there. A null
    // answer means no error.
    return ui.options(ui.inst);
}

// For this, mouse and key, true says only that a shown panel received the action.
bool Session::closePanel(std::string &reason) {
    Panel *panel = shownPanel();
    if (panel == nullptr) return noPanel(reason);
    emu::closePanel(*panel);
    return true;
}

bool Session::mouse(MouseAction action, int x, int y, std::string &reason) {
    Panel *panel = shownPanel();
    if (panel == nullptr) return noPanel(reason);
    if (action == MouseAction::Move)
        mouseMove(*panel, x, y);
    else
        mouseButton(*panel, action == MouseAction::Down, x, y);
    return true;
}

bool Session::key(bool down, uint32_t keyCode, std::string &reason) {
    Panel *panel = shownPanel();
    if (panel == nullptr) return noPanel(reason);
    keyEvent(*panel, down, keyCode);
    return true;
}

// The control belongs to the shown panel, so look it up again after anything that may close or
// change that panel.
Control *Session::control(const ControlRef &ref, std::string &reason) {
    Panel *panel = shownPanel();
    if (panel == nullptr) {
        noPanel(reason);
        return nullptr;
    }
    return findControl(*panel, ref, reason);
}

bool Session::press(Control &control, std::string &reason) {
    if (control.kind != ControlKind::Button && control.kind != ControlKind::Area) {
        reason = "\"" + control.label + "\" is a " + controlTypeName(control.kind) + ", not a button or area";
        return false;
    }
    pressControl(control);
    return true;
}

// A check box is toggled only when its state differs: "1" on a box that holds 0 toggles it, while
// "1" on one already set succeeds without firing an event.
bool Session::setValue(Control &control, const std::string &text, std::string &reason) {
    if (control.kind != ControlKind::Bool) return typeIntoControl(control, text, reason);
    if (text != "0" && text != "1") {
        reason = "\"" + control.label + "\" is a check box; its value is 0 or 1, not \"" + text + "\"";
        return false;
    }
    if ((control.number != 0) != (text == "1")) toggleControl(control);
    return true;
}

bool Session::toggle(Control &control, std::string &reason) {
    if (control.kind != ControlKind::Bool) {
        reason = "\"" + control.label + "\" is a " + controlTypeName(control.kind) + ", not a check box";
        return false;
    }
    toggleControl(control);
    return true;
}

// The pointer is good only until contentDirectory is changed.
const char *Session::contentFolder() const { return contentDirectory.empty() ? nullptr : contentDirectory.c_str(); }

void Session::showMessage(MessageKind kind, std::string text) {
    messages.push_back({messageKindName(kind), std::move(text)});
    ++changes_;
}

bool Session::requestFile(LWFileReqLocal &request) { return answerFileRequest && answerFileRequest(request); }

bool Session::pickColor(LWColorPickLocal &request) { return answerColorPick && answerColorPick(request); }

bool Session::runCommand(const char *command) {
    // Recorded before it is judged, so refused commands are listed too, and a null one as an empty
    // string.
    commands.emplace_back(command != nullptr ? command : "");
    unsigned int id = 0;
    char tail = 0;
    bool done = false;
    std::string name, reason;
    if (command != nullptr && selectByNameTarget(command, name, reason)) return selectByName(name, false);
    // The extra %c catches trailing text: "SelectItem 1f" converts one value, ID 31, and is
    // accepted, while "SelectItem 1f x" converts two and is refused. Trailing blanks do no harm.
    if (command != nullptr && std::sscanf(command, "SelectItem %x %c", &id, &tail) == 1)
        done = scene.select(id);
    else if (command != nullptr && std::sscanf(command, "AddToSelection %x %c", &id, &tail) == 1)
        done = scene.addToSelection(id);
    else {
        log.push_back(std::string("command refused: ") + (command ? command : "(null)"));
        return false;
    }
    if (!done) log.push_back(std::string("command refused, no such item: ") + command);
    if (done) ++changes_;
    return done;
}

// The list ends with a null ID, which is all it holds for an empty selection. It lives in
// selected_, so the next call overwrites it.
const LWItemID *Session::selectedItems() {
    selected_.clear();
    for (uint32_t id : scene.selection) selected_.push_back(toItemID(id));
    selected_.push_back(nullptr);
    return selected_.data();
}

std::vector<const MasterInstance *> Session::blockInstances() const {
    std::vector<const MasterInstance *> living;
    for (const std::unique_ptr<MasterInstance> &master : instances) living.push_back(master.get());
    return living;
}

std::string Session::blockServer(const MasterInstance *master) const { return master->server; }

// An instance without a save callback writes nothing.
void Session::saveBlock(const MasterInstance *master, const LWSaveState *state) const {
    if (master->funcs.save != nullptr) master->funcs.save(master->instance, state);
}

// Gives null when no session is current, as a lookup that finds no service.
void *globalFunc(const char *name, int useCode) {
    Session *session = Session::current();
    return session != nullptr ? session->services.request(name, useCode) : nullptr;
}

} // namespace emu
