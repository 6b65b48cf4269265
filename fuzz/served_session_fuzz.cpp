// Fuzz target of the served session: the input is a run of actions, each
// of any type with every numeric field over the whole range of its type
// (past what the decoder lets through, as a caller that skips it would),
// applied to one live session of the real module (loaded as Layout loads
// it) on the example scene. File names come from a short list, so that the
// files the session writes stay few. After each input the session must
// still take an action and publish a state that is JSON.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "web/served_session.h"
#include "web/web_action.h"

namespace {

namespace fs = std::filesystem;
using emu::ActionType;
using emu::WebAction;

// Upper bound on the actions of one input; a run ends sooner once the input bytes are used up.
constexpr int kMaxActions = 48;
const char *const kLabels[] = {"Export",   "Add",      "Delete",         "Normal Color",    "Select Color", "Width",
                               "Height",   "Tab Name", "Character Name", "Add Select Item", "Up",           "Down",
                               "Delete#2", ""};
const char *const kFiles[] = {"hero.lws", "out", "out.xml", "sub/out",   "missing/out",
                              "hero",     "",    "../out",  "saved.lwsb"};
const char *const kNames[] = {"Null", "Hips", "Hand L", "", "Arm R", "A \"quoted\" name"};
const uint32_t kIds[] = {0u, 0x10000000u, 0x10000001u, 0x10000004u, 0x1000000Cu, 0x20000000u, 0xffffffffu};
const char *const kViews[] = {"front", "side", "top", "back"};

// Prints the reason before aborting, since the abort is what libFuzzer records as a crash for the
// current input.
[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "served session fuzz: %s\n", what);
    std::abort();
}

struct Served {
    fs::path content;
    std::unique_ptr<emu::ServedSession> session;
};

// The lambda runs on the first call and its result serves every later input, so session state
// carries over between inputs unless the entry point resets it. The object is never deleted; the
// static pointer keeps it reachable, so leak checking does not report it. The process id in the
// directory name keeps fuzzers running side by side apart, and remove_all clears what an earlier
// process with the same id left.
Served &served() {
    static Served *made = [] {
        auto *s = new Served;
        s->content = fs::temp_directory_path() / ("tessarune-served-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(s->content);
        fs::create_directories(s->content / "sub");
        fs::copy_file(TESSARUNE_SOURCE_DIR "/examples/hero.lws", s->content / "hero.lws");
        s->session =
            std::make_unique<emu::ServedSession>(emu::ServeOptions{.scenePath = (s->content / "hero.lws").string(),
                                                                   .contentDir = s->content.string(),
                                                                   .modulePath = TESSARUNE_FUZZ_MODULE,
                                                                   .requesterTimeout = std::chrono::milliseconds(200)});
        std::string error;
        if (!s->session->start(error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            fail("the session did not start");
        }
        return s;
    }();
    return *made;
}

// Draws of 2 and 3 both reach the default case, so half the draws give a value from -50 to 600, a
// quarter an edge value and a quarter any int.
int anyInt(FuzzedDataProvider &in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegral<int>();
    case 1: return in.PickValueInArray({std::numeric_limits<int>::min(), -1, 0, 1, std::numeric_limits<int>::max()});
    default: return in.ConsumeIntegralInRange(-50, 600);
    }
}

// ConsumeFloatingPoint yields finite values, so the infinities and NaN come only from the edge
// list.
double anyDouble(FuzzedDataProvider &in) {
    if (in.ConsumeBool()) return in.ConsumeFloatingPoint<double>();
    static const double kEdges[] = {-INFINITY, INFINITY, NAN, -1e9, 1e9, 0.0, -0.5, 3.25, 1e300};
    return kEdges[in.ConsumeIntegralInRange<size_t>(0, std::size(kEdges) - 1)];
}

uint32_t anyId(FuzzedDataProvider &in) {
    return in.ConsumeBool() ? kIds[in.ConsumeIntegralInRange<size_t>(0, std::size(kIds) - 1)]
                            : in.ConsumeIntegral<uint32_t>();
}

// One draw in eight gives free text of at most 24 bytes, the rest an entry of the list. The count
// must be at least 1, as count - 1 would wrap around at zero.
std::string anyText(FuzzedDataProvider &in, const char *const *list, size_t count) {
    if (in.ConsumeIntegralInRange(0, 7) == 0) return in.ConsumeRandomLengthString(24);
    return list[in.ConsumeIntegralInRange<size_t>(0, count - 1)];
}

// Fills the fields whatever the type drawn, so an action also carries values its type may not use.
// The order and ranges of the draws decide what the input bytes mean: changing them makes saved
// inputs replay as different actions.
WebAction nextAction(FuzzedDataProvider &in) {
    WebAction a;
    // MirrorItems is the highest type drawn; an enumerator placed after it would not be reached
    // until this bound moves.
    a.type = static_cast<ActionType>(in.ConsumeIntegralInRange(0, static_cast<int>(ActionType::MirrorItems)));
    a.pointer = static_cast<emu::PointerAction>(in.ConsumeIntegralInRange(0, 2));
    a.key = static_cast<emu::Modifier>(in.ConsumeIntegralInRange(0, 2));
    a.answer = static_cast<emu::AnswerKind>(in.ConsumeIntegralInRange(0, 2));
    a.x = anyInt(in);
    a.y = anyInt(in);
    a.buttons = anyInt(in);
    a.instance = anyInt(in);
    a.tab = anyInt(in);
    a.button = anyInt(in);
    a.r = anyInt(in);
    a.g = anyInt(in);
    a.b = anyInt(in);
    a.add = in.ConsumeBool();
    a.id = anyId(in);
    a.parent = anyId(in);
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) a.ids.push_back(anyId(in));
    // Braces evaluate their elements from left to right, so the id is drawn before the two doubles
    // and an input replays the same way.
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        a.moves.push_back({anyId(in), anyDouble(in), anyDouble(in)});
    // Without a draw, scale and axis keep the state a new WebAction gives them.
    if (in.ConsumeBool()) a.scale = anyDouble(in);
    if (in.ConsumeBool()) a.axis = anyDouble(in);
    a.view = kViews[in.ConsumeIntegralInRange<size_t>(0, std::size(kViews) - 1)];
    a.label = anyText(in, kLabels, std::size(kLabels));
    a.value = in.ConsumeBool() ? std::to_string(anyInt(in)) : in.ConsumeRandomLengthString(16);
    a.name = in.ConsumeBool() ? anyText(in, kFiles, std::size(kFiles)) : anyText(in, kNames, std::size(kNames));
    a.file = anyText(in, kFiles, std::size(kFiles));
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Served &s = served();
    // Each input starts from the example scene as shipped, no requester open.
    // What the last one wrote (saves, exports under any name) goes.
    std::error_code ignored;
    // The directory "sub" stays, so that the listed name "sub/out" has a directory to go to; its
    // contents are cleared separately below.
    for (const fs::directory_entry &entry : fs::directory_iterator(s.content, ignored))
        if (entry.path().filename() != "sub") fs::remove_all(entry.path(), ignored);
    for (const fs::directory_entry &entry : fs::directory_iterator(s.content / "sub", ignored))
        fs::remove_all(entry.path(), ignored);
    fs::copy_file(TESSARUNE_SOURCE_DIR "/examples/hero.lws", s.content / "hero.lws",
                  fs::copy_options::overwrite_existing, ignored);
    // Cancel goes first so that Open does not meet a requester left by the previous input. Both
    // replies are ignored here.
    WebAction reset;
    reset.type = ActionType::Answer;
    reset.answer = emu::AnswerKind::Cancel;
    s.session->perform(reset);
    reset.type = ActionType::Open;
    reset.file = "hero.lws";
    s.session->perform(reset);

    // Made after the reset, which therefore uses no input bytes.
    FuzzedDataProvider in(data, size);
    for (int i = 0; i < kMaxActions && in.remaining_bytes() > 0; ++i) {
        emu::ActionReply reply = s.session->perform(nextAction(in));
        // Refusals are expected with such values; only one that gives no message counts as a
        // failure.
        if (!reply.ok && reply.message.empty()) fail("a refusal without a reason");
    }
    // The actions may have left a requester open, so it is cancelled before AddMaster, whose
    // success is required.
    WebAction check;
    check.type = ActionType::Answer;
    check.answer = emu::AnswerKind::Cancel;
    s.session->perform(check);
    check.type = ActionType::AddMaster;
    if (!s.session->perform(check).ok) fail("the session no longer takes an action");
    s.session->settle();
    // accept only checks the syntax and returns false on bad text instead of throwing, so the
    // failure is reported through fail.
    if (!nlohmann::json::accept(s.session->state())) fail("the state is not JSON");
    return 0;
}
