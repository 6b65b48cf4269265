// The history of states, and the session's side of it: a state captured as a
// save writes it and restored in place, through the module's load on the
// instances that stay.
#include "session/session_history.h"

#include <algorithm>
#include <unordered_map>

#include "scene/binary_blocks.h"
#include "scene/scene_binary_reader.h"
#include "scene/scene_contents.h"
#include "scene/scene_text_reader.h"
#include "session/editor_screen.h"
#include "session/instance_load.h"
#include "session/session.h"

namespace emu {

// Lets the user step back and forth between whole states, each made of the scene's saved bytes,
// the keys of its instances and its point counts. beginStep takes the state before a change and
// endStep the one after, and only a difference becomes a step. Undo and redo hand the present
// state to the history together with restoreState, which puts the chosen one in place. Instances
// are known by key, because one may be destroyed and made again at another address. The size of
// each stored step is summed in bytes_, which trim holds to the limit.
size_t HistoryState::bytes() const {
    return sizeof(HistoryState) + scene.size() + instances.size() * sizeof(uint64_t) +
           points.size() * sizeof(points[0]);
}

// An instance replaced by another with the same block still makes a difference, because the keys
// differ.
bool HistoryState::operator==(const HistoryState &other) const {
    return scene == other.scene && instances == other.instances && points == other.points;
}

// At least one step is allowed, and lower limits take effect at once.
void SessionHistory::setLimits(size_t steps, size_t bytes) {
    maxSteps_ = std::max<size_t>(steps, 1);
    maxBytes_ = bytes;
    trim();
}

const std::string &SessionHistory::undoLabel() const {
    static const std::string none;
    return past_.empty() ? none : past_.back().label;
}

const std::string &SessionHistory::redoLabel() const {
    static const std::string none;
    return future_.empty() ? none : future_.back().label;
}

// A known instance keeps its key and a new one takes the next. With A as 1, B as 2 and nextKey_ at
// 3, the living B and C give 2 and 3, and A is dropped from keys_.
std::vector<uint64_t> SessionHistory::keysOf(const std::vector<const MasterInstance *> &living) {
    std::vector<std::pair<const MasterInstance *, uint64_t>> kept;
    std::vector<uint64_t> keys;
    for (const MasterInstance *master : living) {
        auto known = std::find_if(keys_.begin(), keys_.end(), [&](const auto &entry) { return entry.first == master; });
        uint64_t key = known != keys_.end() ? known->second : nextKey_++;
        kept.emplace_back(master, key);
        keys.push_back(key);
    }
    keys_ = std::move(kept);
    return keys;
}

// The result may point to an instance already destroyed, so compare it with the living ones before
// using it.
MasterInstance *SessionHistory::instanceWithKey(uint64_t key) const {
    for (const auto &entry : keys_)
        if (entry.second == key) return const_cast<MasterInstance *>(entry.first);
    return nullptr;
}

void SessionHistory::setKeys(const std::vector<MasterInstance *> &living, const std::vector<uint64_t> &keys) {
    keys_.clear();
    for (size_t i = 0; i < living.size() && i < keys.size(); ++i) keys_.emplace_back(living[i], keys[i]);
}

void SessionHistory::begin(SharedState before, std::string label) {
    // Copied before the next line moves `before` away.
    live = before;
    open_ = Step{std::move(before), std::move(label)};
}

void SessionHistory::end(SharedState after) {
    if (!open_) return;
    Step step = std::move(*open_);
    open_.reset();
    live = after;
    // The same shared state needs no comparing. Returning here also keeps the redo steps, which
    // only a real change discards.
    if (step.state == after || *step.state == *after) return;
    for (const Step &undone : future_) bytes_ -= undone.state->bytes();
    future_.clear();
    push(past_, std::move(step));
}

void SessionHistory::push(std::deque<Step> &to, Step step) {
    bytes_ += step.state->bytes();
    to.push_back(std::move(step));
    trim();
}

// With three steps of 40 bytes and a limit of 100, one goes and 80 remain. The last step stays
// even if it alone is over the limit, and the deque chosen is never empty.
void SessionHistory::trim() {
    while ((steps() > maxSteps_ || bytes_ > maxBytes_) && steps() > 1) {
        // The oldest step goes; the farthest redo only once it is the last undo left.
        std::deque<Step> &from = past_.size() > 1 || future_.empty() ? past_ : future_;
        bytes_ -= from.front().state->bytes();
        from.pop_front();
    }
}

// nextKey_ is left as it is, so a key from before is not given out again.
void SessionHistory::clear() {
    past_.clear();
    future_.clear();
    open_.reset();
    bytes_ = 0;
    live = nullptr;
    saved = nullptr;
    keys_.clear();
}

SharedState Session::captureState() {
    auto state = std::make_shared<HistoryState>();
    state->scene = saveScene(SceneForm::AsLoaded); // the layout is synced: every instance has its block
    // Keys follow the blocks in file order, not the instance list, so that restoreState can match
    // them by index with the bodies it reads.
    std::vector<const MasterInstance *> blocks;
    for (const SceneSegment &segment : scene.file.segments)
        if (segment.isBlock() && segment.instance != nullptr) blocks.push_back(segment.instance);
    state->instances = history.keysOf(blocks);
    state->points.reserve(scene.items.size());
    for (const Item &item : scene.items) state->points.emplace_back(item.id, item.points);
    std::sort(state->points.begin(), state->points.end()); // whatever order the items stand in
    history.live = state;
    // Taken after the save, so that changes made while saving are counted as captured.
    history.liveChanges = changes();
    return state;
}

SharedState Session::currentState() {
    if (history.live != nullptr && history.liveChanges == changes()) return history.live;
    return captureState();
}

// Reads the state in full before touching the session, then settles the instances, swaps the scene
// and lastly loads the blocks. A failure up to the making of instances leaves the old scene in
// place.
bool Session::restoreState(const HistoryState &state, std::string &error) {
    static const std::string where = "the scene's earlier state";
    SceneFileContents contents;
    std::string_view bytes = state.scene;
    bool read = isBinaryScene(bytes) ? readBinaryScene(bytes, where, kServerName, contents, error)
                                     : readTextScene(bytes, where, kServerName, contents, error);
    if (!read) return false;
    // The loops below use one index for keys, targets and bodies, so the counts must agree.
    if (contents.bodies.size() != state.instances.size()) {
        error = where + " holds " + std::to_string(contents.bodies.size()) + " blocks for " +
                std::to_string(state.instances.size()) + " instances";
        return false;
    }

    // The instances of both states stay; the others are made or destroyed.
    std::vector<MasterInstance *> targets, created;
    for (uint64_t key : state.instances) {
        MasterInstance *master = history.instanceWithKey(key);
        // One destroyed since the key was given is made anew.
        bool living = std::any_of(instances.begin(), instances.end(), [&](const auto &m) { return m.get() == master; });
        if (!living) {
            master = addMaster(error, kServerName);
            if (master == nullptr) {
                // Takes back the instances made so far, so that a failure leaves the list as it
                // was.
                for (MasterInstance *made : created) removeMaster(made);
                return false;
            }
            created.push_back(master);
        }
        targets.push_back(master);
    }
    // Collected first, because removeMaster erases from the list being walked.
    std::vector<MasterInstance *> gone;
    for (const std::unique_ptr<MasterInstance> &owned : instances)
        if (std::find(targets.begin(), targets.end(), owned.get()) == targets.end()) gone.push_back(owned.get());
    for (MasterInstance *old : gone) removeMaster(old);
    // In file order, as a load would make them.
    std::vector<std::unique_ptr<MasterInstance>> ordered;
    // With A, B and C living and C, A wanted, B is already gone and the new order is C, A.
    for (MasterInstance *target : targets) {
        auto owned = std::find_if(instances.begin(), instances.end(), [&](const auto &m) { return m.get() == target; });
        ordered.push_back(std::move(*owned));
        instances.erase(owned);
    }
    instances = std::move(ordered);
    // A remade instance takes over the key of the one it replaces, so later steps find it.
    history.setKeys(targets, state.instances);
    for (size_t i = 0; i < targets.size(); ++i) {
        contents.scene.file.segments[contents.bodies[i].segment].instance = targets[i];
    }

    // Saved before the scene is replaced; IDs that the restored scene lacks are dropped.
    std::vector<uint32_t> selection = std::move(scene.selection);
    sceneFile_.reset();
    scene = std::move(contents.scene);
    for (uint32_t id : selection)
        if (scene.find(id) != nullptr) scene.addToSelection(id);
    // Point counts are kept beside the scene's bytes and put back by item ID.
    std::unordered_map<uint32_t, int> points;
    for (const auto &[id, count] : state.points) points.emplace(id, count);
    for (Item &item : scene.items) {
        auto known = points.find(item.id);
        if (known != points.end()) item.points = known->second;
    }
    // Loaded last, so that a module asking for items meanwhile sees the restored scene.
    for (size_t i = 0; i < targets.size(); ++i) loadInstanceBlock(*targets[i], contents.bodies[i], log);
    ++changes_;
    return true;
}

void Session::beginStep(std::string label) {
    // A step left open is closed as its own step, not lost or merged into the new one.
    if (history.stepOpen()) endStep();
    history.begin(currentState(), std::move(label));
}

void Session::endStep() {
    // Captures afresh instead of going by the change count.
    if (history.stepOpen()) history.end(captureState());
}

// Pass `error` in empty: the text for an empty history is set only if restoring left no reason of
// its own.
bool Session::undo(std::string &error) {
    SharedState now = history.stepOpen() ? captureState() : currentState();
    bool done = history.undo(now, [&](const SharedState &state) { return restoreState(*state, error); });
    if (!done && error.empty()) error = "there is nothing to undo";
    // Restoring raised the count; noting it here lets currentState go on using history.live.
    if (done) history.liveChanges = changes();
    return done;
}

bool Session::redo(std::string &error) {
    SharedState now = history.stepOpen() ? captureState() : currentState();
    bool done = history.redo(now, [&](const SharedState &state) { return restoreState(*state, error); });
    if (!done && error.empty()) error = "there is nothing to redo";
    if (done) history.liveChanges = changes();
    return done;
}

// Shares the live capture when nothing changed since it was made.
void Session::markSaved() { history.saved = currentState(); }

} // namespace emu
