// One emulated Layout session: the hosted module and its master instances,
// the scene, the global services, the screen (display, font, panels,
// controls, rasters), the messages the module showed and the front end's
// answers to its requesters. Everything a session made goes with it.
//
// The module's service tables carry no session, so one session is current at
// a time: `globalFunc` and every service answer from it. The one current
// pointer is kept here, and the services' host (currentServiceHost) and the
// screen (Screen::current) are the current session's. A session is current
// from its construction on (or after makeCurrent); a front end that owns one
// session on one thread drives it through the calls below, each of which
// runs the module's callbacks to completion before it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lwglobsrv.h"
#include "scene/instance_blocks.h"
#include "scene/scene.h"
#include "scene/view_arrangement.h"
#include "services/service_host.h"
#include "services/service_table.h"
#include "session/control_lookup.h"
#include "session/master_instance.h"
#include "session/module_servers.h"
#include "session/session_history.h"
#include "ui/screen.h"

namespace emu {

struct SceneFileContents;
class MappedInput;

struct Panel;
struct Control;

struct Message {
    std::string kind; // "info", "error", "warning"
    std::string text;
};

enum class MouseAction { Down, Move, Up };

class Session final : private ServiceHost, private InstanceBlocks {
  public:
    Session();
    // Instances first (the module destroys its panels with them), then the
    // module, then whatever panels and rasters were left. A session that was
    // current before stays current.
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    static Session *current();
    void makeCurrent();

    // The hosted module (see loader/module_loader.h for loading one).
    void attachModule(std::unique_ptr<ModuleServers> module);
    const std::string &modulePath() const;
    // Activates the module's first server of the class with the given
    // version and record; -1 when the module has no such server.
    int activate(const char *className, int version, void *local, GlobalFunc *global = nullptr);

    // Scene files of either form. A load replaces the scene and its
    // instances: one instance per block of the module's server, each handed
    // its block through its load function; on failure nothing changes and
    // `error` reads "FILE:LINE: reason" (text) or "FILE: byte N: reason"
    // (binary). A file load also counts the points of objects whose files
    // are found beside the scene or under the content directory.
    bool loadScene(std::string_view bytes, const std::string &fileName, std::string &error);
    bool loadSceneFile(const std::string &path, std::string &error);
    // A text scene file's lines are read in place, from the system's cache
    // of the file, and stay there until they are edited: a save checks that
    // the file is still as it was read. A session that lives on (a server)
    // takes its own copy instead, so that the file may change under it.
    bool sceneTextInPlace = true;
    // The scene's bytes: every part of the loaded file that is not one of the
    // module's blocks as it was read, each instance's block through its save
    // function, instances added since the load in new blocks after the last
    // master handler block (or before the first item when there is none).
    std::string saveScene(SceneForm form = SceneForm::AsLoaded);
    // Written beside `path` and renamed over it only when complete; on
    // failure the old file is untouched.
    bool saveSceneFile(const std::string &path, std::string &error, SceneForm form = SceneForm::AsLoaded);

    // Items, their Schematic positions and Layout's item selection.
    Scene scene;
    const Item *itemNamed(const std::string &name) const;
    // Places the item in the Schematic view, as a drag there does (a locked
    // item stays where it is); saving writes its SchematicPosition line.
    // False for an unknown ID.
    bool moveItem(uint32_t id, double x, double y);
    // The Schematic arranged from the items' world positions at a frame, as
    // one of Layout's views shows them (scene/view_arrangement.h): the items
    // of `ids`, locked ones included, or with none the selection (else every
    // item) less the locked ones. Saving writes their SchematicPosition
    // lines. False with `error`, changing nothing, when it cannot be done.
    bool arrangeFromView(ArrangeView view, const std::vector<uint32_t> &ids, const ArrangeOptions &options,
                         std::string &error);
    // Scene edits as Layout makes them (scene/item_edits.h): each is done in
    // full or refused with `error`, changing nothing. A deletion renumbers
    // the items after the deleted ones and tells every instance through its
    // changeID (old and new IDs in pairs, a null new ID for a deleted item,
    // ended by a null pair); it is refused when another plug-in's block
    // holds an ID it would change ("line N: …", counted in the text form).
    bool addNull(const std::string &name, uint32_t parent, uint32_t &added, std::string &error);
    bool renameItem(uint32_t id, const std::string &name, std::string &error);
    bool parentItem(uint32_t id, uint32_t parent, std::string &error); // parent 0: none
    bool deleteItems(const std::vector<uint32_t> &ids, std::string &error);
    // The items an instance refers to, as its useItems answers them.
    std::vector<uint32_t> usedItems(const MasterInstance &master) const;
    // Replaces the selection with these items (or adds them to it), in order.
    void select(const std::vector<uint32_t> &ids, bool addToSelection = false);
    // What a picker button does: selects the first item of that name in
    // scene order, replacing the selection, or adding to it when `add` (a
    // Shift-click). A name no item has changes nothing and shows a message;
    // false then.
    bool selectByName(std::string_view name, bool add);

    // Master instances, in the order they were added. `addMaster` activates
    // the module's MasterHandler (the named server, else the first) and
    // creates an instance; null with `error` set when that fails.
    std::vector<std::unique_ptr<MasterInstance>> instances;
    MasterInstance *addMaster(std::string &error, const char *server = nullptr);
    void removeMaster(MasterInstance *master);
    void removeAllMasters();
    // The first instance of the module's server, or null.
    MasterInstance *firstPicker() const;
    // The MasterInterface's options entry on an instance: opens the editor.
    LWError openOptions(MasterInstance *master);

    // Panels. The user sees the newest shown panel; its framebuffer and
    // controls are `shownPanel()->framebuffer` and `->state.controls`.
    Screen screen;
    Panel *shownPanel() const { return screen.shownPanel(); }
    // What the user does to the shown panel; false with `reason` when no
    // panel is shown (or the control cannot take the action).
    bool closePanel(std::string &reason);
    bool mouse(MouseAction action, int x, int y, std::string &reason);
    bool key(bool down, uint32_t keyCode, std::string &reason);
    Control *control(const ControlRef &ref, std::string &reason);
    // A button or area: its event fires.
    bool press(Control &control, std::string &reason);
    // An edit or number field takes the text; a check box takes "0" or "1".
    // The control shows the value, then its event fires.
    bool setValue(Control &control, const std::string &text, std::string &reason);
    bool toggle(Control &control, std::string &reason);

    // The global services by name (a test may withhold any).
    ServiceTable services;
    std::string contentDirectory;

    // What the module showed and did.
    std::vector<Message> messages;
    std::vector<std::string> commands; // every command text the module issued
    std::vector<std::string> log;      // what the emulator refused, and why

    // The front end answers the module's requesters synchronously, while the
    // module waits: true with the request filled in, false to cancel. A
    // requester without a hook is cancelled.
    std::function<bool(LWFileReqLocal &)> answerFileRequest;
    std::function<bool(LWColorPickLocal &)> answerColorPick;

    // Grows whenever something a front end shows may have changed: the
    // scene, the selection, instances, messages, what a panel shows.
    uint64_t changes() const { return changes_ + screen.changes(); }

    // Undo and redo of what the user changes (session/session_history.h). A
    // front end brackets each change with beginStep, naming it ("Move Hand
    // L"), and endStep; a step that changed nothing is no step. Undo and redo restore a state in place: the
    // scene is read again from its bytes, the instances of both states stay
    // and load their blocks (an open editor stays open and shows what was
    // loaded), the others are made or destroyed; the selection keeps the
    // items still there. False with `error` when there is nothing to undo or
    // redo, or the state cannot be restored (nothing changes then). A scene
    // load clears the history.
    SessionHistory history;
    void beginStep(std::string label);
    void endStep();
    bool undo(std::string &error);
    bool redo(std::string &error);
    // The session as it is now is what the scene file holds (after a load
    // or a save): `history.atSaved()` answers whether it is back there.
    void markSaved();

  private:
    friend ServiceHost *currentServiceHost();

    // The line of the scene's text form at which a plain segment's byte stands.
    size_t lineNumberAt(size_t segment, size_t offset) const;
    // Makes a scene read in full the session's, with its instances created
    // and loaded; false with `error`, changing nothing, when one cannot be.
    bool adoptScene(SceneFileContents &contents, std::string &error);
    // False with `error` when the scene's text views a file that was written
    // or cut short since it was read.
    bool sceneFileIntact(std::string &error) const;
    // The state as a save would write it, captured now or, while nothing
    // changed since the last capture, that one; and one restored in place.
    SharedState captureState();
    SharedState currentState();
    bool restoreState(const HistoryState &state, std::string &error);
    // ServiceHost
    const Scene &servedScene() const override { return scene; }
    const char *contentFolder() const override;
    void showMessage(MessageKind kind, std::string text) override;
    bool requestFile(LWFileReqLocal &request) override;
    bool pickColor(LWColorPickLocal &request) override;
    // Besides the module's "SelectItem %x" and "AddToSelection %x" it takes
    // the picker tool's `selectByName "NAME"` (picker/picker_command.h).
    bool runCommand(const char *command) override;
    const LWItemID *selectedItems() override;
    // InstanceBlocks
    std::vector<const MasterInstance *> blockInstances() const override;
    std::string blockServer(const MasterInstance *master) const override;
    void saveBlock(const MasterInstance *master, const LWSaveState *state) const override;

    std::unique_ptr<ModuleServers> module_;
    std::shared_ptr<const MappedInput> sceneFile_; // the mapped scene file the scene's text may view
    LWInterfaceInfo interfaceInfo_{};              // this session's, rebuilt at each request
    std::vector<LWItemID> selected_;
    uint64_t changes_ = 0;
};

// The `GlobalFunc` handed to the module: the current session's services.
void *globalFunc(const char *name, int useCode);

} // namespace emu
