// The served session under hostile input, applied in process (past the
// decoder, as a caller that skips it would): extreme numbers in every numeric
// field of every action; a page that keeps sending while a requester is
// open; a long session that must not grow without bound; and failures the
// session once reported as success (an interface server missing or
// refusing, an instance refusing its block of a scene being opened).
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "loader/module_loader.h"
#include "lwmaster.h"
#include "script/session_player.h"
#include "script/session_script.h"
#include "services/service_table.h"
#include "session/session.h"
#include "test_files.h"
#include "ui/panel_surface.h"
#include "web/served_session.h"
#include "web/session_state.h"
#include "web/web_action.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using emu::ActionType;
using emu::WebAction;

// The ends of int and their neighbours, small values, and 1000001 on both sides, one past the last
// integer the decoder accepts. Negating INT_MIN overflows, which matters wherever a value's sign
// is turned.
const int kInts[] = {INT_MIN, INT_MIN + 1, -1000001, -1, 0, 1, 1000001, INT_MAX - 1, INT_MAX};
// Zero and one, two items of the scene (1000000C is the locked "Eye Target"), and the values
// around the top bit, where an ID kept as a signed int would turn negative.
const uint32_t kIds[] = {0u, 1u, 0x10000000u, 0x1000000Cu, 0x7fffffffu, 0x80000000u, 0xffffffffu};
// Values that are not finite, the largest finite ones, and the decoder's limit of 1e9 with a value
// just past it on the negative side. Zero, -1 and DBL_MIN matter where the number is a scale.
const double kDoubles[] = {-INFINITY, INFINITY, NAN, -DBL_MAX, DBL_MAX, -1e9 - 1, 1e300, -1, 0, DBL_MIN, 1e9};

// Runs a session on its own copy of hero.lws in a folder named by the process ID, so saves and
// exports never touch the example. Tests send actions through act(), which decodes JSON, or
// attack(), which hands over a WebAction directly.
struct AttackFixture : ::testing::Test {
    fs::path folder;
    std::unique_ptr<emu::ServedSession> session;
    // Guards `applied`, which the session's callback fills while tests read and clear it.
    std::mutex appliedMutex;
    // Actions in the order the session reported them through its callback, which need not be the
    // order they were sent in.
    std::vector<WebAction> applied;

    void SetUp() override {
        folder = fs::temp_directory_path() / ("tessarune_attacks_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "content");
        fs::copy_file(fs::path(TESSARUNE_SOURCE_DIR) / "examples/hero.lws", folder / "content/hero.lws");
        // The timeout of an hour keeps an open requester from ending by itself, so a requester
        // that closes during a test was answered or cancelled.
        session = std::make_unique<emu::ServedSession>(emu::ServeOptions{
            .scenePath = (folder / "content/hero.lws").string(),
            .contentDir = "",
            .modulePath = TESSARUNE_MODULE_PATH,
            .requesterTimeout = std::chrono::hours(1),
            .applied =
                [this](const WebAction &action, bool) {
                    std::lock_guard lock(appliedMutex);
                    applied.push_back(action);
                },
        });
        std::string error;
        ASSERT_TRUE(session->start(error)) << error;
    }
    void TearDown() override {
        // Members are destroyed in reverse order, `applied` and its mutex before the session,
        // whose callback uses both. The session is therefore stopped while they still exist. It is
        // null if SetUp threw before making it, and TearDown runs even then.
        if (session) session->stop();
        fs::remove_all(folder);
    }

    emu::ActionReply act(const std::string &body) {
        WebAction action;
        std::string reason;
        // A body the decoder refuses is a mistake in the test, and is reported with its reason.
        EXPECT_TRUE(emu::decodeAction(body, action, reason)) << body << ": " << reason;
        return session->perform(action);
    }
    // Applied as it is: a refusal must say why; a requester it opened is
    // cancelled, so that the next action reaches the module.
    void attack(const WebAction &action, const std::string &what) {
        emu::ActionReply reply = session->perform(action);
        // Either outcome is accepted, since many of the values are legal somewhere; what is not
        // accepted is a refusal without a message.
        if (!reply.ok) {
            EXPECT_FALSE(reply.message.empty()) << what;
        }
        if (!reply.waiting.empty()) {
            ASSERT_TRUE(act(R"({"type":"answer","cancel":true})").ok) << what;
        }
    }
    json state() {
        session->settle();
        return json::parse(session->state());
    }
    // Copies the labels out, because the panel and its controls belong to the host session and are
    // reached only inside inspect. With no panel shown the list is empty.
    std::vector<std::string> numberFields() {
        std::vector<std::string> labels;
        session->inspect([&](emu::Session &host) {
            if (emu::Panel *panel = host.shownPanel())
                for (const std::unique_ptr<emu::Control> &control : panel->state.controls)
                    if (control->kind == emu::ControlKind::Number) labels.push_back(control->label);
        });
        return labels;
    }
};

WebAction of(ActionType type) {
    WebAction action;
    action.type = type;
    return action;
}

// Goes through the actions in an order that keeps targets available: the editor is opened first,
// then come input and edits, and the removal of instances and items is left to the end. The checks
// are that refusals explain themselves, that the state can still be read and that one more action
// works.
TEST_F(AttackFixture, ExtremeNumbersInEveryNumericFieldLeaveTheSessionSound) {
    session->watch(true); // the Picker pane shows the editor's export: click-picker reaches its buttons
    ASSERT_TRUE(act(R"({"type":"open-editor"})").ok);
    ASSERT_TRUE(state()["picker"].is_object());

    for (emu::PointerAction pointer : {emu::PointerAction::Down, emu::PointerAction::Move, emu::PointerAction::Up})
        for (int a : kInts)
            for (int b : {a, 10, 200}) {
                // Each extreme goes with itself and with two ordinary coordinates, first as x and
                // then as y, so that a check on one axis can't hide a missing check on the other.
                // The same extreme is also sent as the button value.
                WebAction mouse = of(ActionType::Mouse);
                mouse.pointer = pointer;
                mouse.buttons = a;
                mouse.x = a, mouse.y = b;
                attack(mouse, "mouse " + std::to_string(a) + " " + std::to_string(b));
                mouse.x = b, mouse.y = a;
                attack(mouse, "mouse " + std::to_string(b) + " " + std::to_string(a));
            }
    // A drag held at the far ends: the module measures from where it began.
    for (int far : {INT_MIN, INT_MAX}) {
        // The start is an ordinary point, so the distance itself is extreme: from x = 20 to
        // INT_MIN is -2147483668, which does not fit in an int.
        WebAction mouse = of(ActionType::Mouse);
        mouse.pointer = emu::PointerAction::Down, mouse.x = 20, mouse.y = 90;
        attack(mouse, "drag start");
        mouse.pointer = emu::PointerAction::Move, mouse.x = far, mouse.y = far;
        attack(mouse, "drag far");
        mouse.pointer = emu::PointerAction::Up;
        attack(mouse, "drag end");
    }
    // The labels are gathered once, before any value is typed. Besides the ends of int, the texts
    // include numbers of twenty digits, which are too large even for 64 bits.
    for (const std::string &label : numberFields())
        for (const char *text :
             {"-2147483648", "2147483647", "-99999999999999999999", "99999999999999999999", "-1", "0"}) {
            WebAction typed = of(ActionType::SetValue);
            typed.label = label, typed.value = text;
            attack(typed, label + " = " + text);
        }
    for (int n : kInts) {
        WebAction click = of(ActionType::ClickPicker);
        // One field is extreme while the other is 0, so a refusal of the tab can't keep the button
        // number from being looked at.
        click.tab = n, click.button = 0;
        attack(click, "tab " + std::to_string(n));
        click.tab = 0, click.button = n;
        attack(click, "button " + std::to_string(n));
        WebAction open = of(ActionType::OpenEditor);
        // Whether this opens or is refused, the press below needs the editor's panel with its
        // "Normal Color" button, so a bad instance number must not take the panel away.
        open.instance = n;
        attack(open, "open-editor " + std::to_string(n));
        // The colour picker open: the answer's components reach the module.
        ASSERT_EQ(act(R"({"type":"press","label":"Normal Color"})").waiting, "color");
        WebAction colour = of(ActionType::Answer);
        colour.answer = emu::AnswerKind::Color;
        // Green gets the opposite sign, so -1 gives -1, 1, -1. INT_MIN has no positive counterpart
        // in int, and INT_MAX takes its place. Unlike the other actions this one must succeed with
        // each value.
        colour.r = n, colour.g = n == INT_MIN ? INT_MAX : -n, colour.b = n;
        EXPECT_TRUE(session->perform(colour).ok) << "colour " << n;
    }
    for (uint32_t id : kIds) {
        WebAction select = of(ActionType::Select);
        select.ids = {id};
        attack(select, "select " + emu::itemIdText(id));
        WebAction rename = of(ActionType::RenameItem);
        rename.id = id, rename.name = "Renamed";
        attack(rename, "rename " + emu::itemIdText(id));
        WebAction parent = of(ActionType::ParentItem);
        // The child is a fixed item and only the new parent varies, so 0 and IDs that name no item
        // are tried as parents too.
        parent.id = 0x10000003u, parent.parent = id;
        attack(parent, "parent " + emu::itemIdText(id));
        WebAction added = of(ActionType::AddNull);
        added.name = "Null", added.parent = id;
        attack(added, "add-null under " + emu::itemIdText(id));
        for (double x : kDoubles) {
            WebAction move = of(ActionType::MoveItems);
            // The same item twice in one action, with the doubtful number first as x and then as
            // y.
            move.moves = {{id, x, 1}, {id, 1, x}};
            attack(move, "move " + emu::itemIdText(id) + " to " + std::to_string(x));
        }
    }
    for (double d : kDoubles) {
        WebAction arrange = of(ActionType::ArrangeFromView);
        // The scales include 0, negative numbers and NaN. NaN compares false with everything, so a
        // test such as `scale <= 0` alone lets it through.
        arrange.view = "front", arrange.scale = d;
        attack(arrange, "arrange scale " + std::to_string(d));
        WebAction mirror = of(ActionType::MirrorItems);
        mirror.ids = {0x10000004u}, mirror.axis = d;
        attack(mirror, "mirror axis " + std::to_string(d));
    }
    for (int n : kInts) {
        WebAction remove = of(ActionType::RemoveMaster);
        remove.instance = n;
        attack(remove, "remove-master " + std::to_string(n));
        // An add follows each removal, so that when a number did name an instance there is again
        // one for the next round.
        attack(of(ActionType::AddMaster), "add-master");
    }
    // Deletion comes after the other item actions because it takes away the items they aim at.
    for (uint32_t id : kIds) {
        WebAction remove = of(ActionType::DeleteItems);
        remove.ids = {id};
        attack(remove, "delete " + emu::itemIdText(id));
    }

    // No place the page reads was made from a number that is not one.
    json after = state();
    for (const json &item : after["items"])
        for (const char *axis : {"x", "y"})
            if (item.contains(axis)) {
                // JSON has no form for NaN or infinity, and nlohmann::json writes both as null, so
                // such a place would show here as a value that is no number. An item may also lack
                // x and y altogether.
                EXPECT_TRUE(item[axis].is_number()) << item.dump();
            }
    EXPECT_TRUE(act(R"({"type":"add-null","name":"After"})").ok) << "the session still takes actions";
}

// The limits themselves are accepted and what lies beyond them is refused: 1000000 passes for an
// integer field and 1000001 does not, while coordinates pass at 1e9 and an axis or a scale of 1e10
// is refused. A colour component may not be negative.
TEST(ExtremeNumbersTest, TheDecoderBoundsEveryNumericField) {
    struct Case {
        std::string body;
        bool accepted;
    };
    const auto mouse = [](const std::string &x) {
        return R"({"type":"mouse","action":"move","x":)" + x + R"(,"y":0})";
    };
    const Case cases[] = {
        {mouse("1000000"), true},
        {mouse("-1000000"), true},
        {mouse("1000001"), false},
        {mouse("-2147483648"), false},
        {R"({"type":"click-picker","tab":1000000,"button":0})", true},
        {R"({"type":"click-picker","tab":2147483647,"button":0})", false},
        {R"({"type":"click-picker","tab":0,"button":1000001})", false},
        {R"({"type":"open-editor","instance":1000000})", true},
        {R"({"type":"remove-master","instance":2147483647})", false},
        {R"({"type":"move-items","moves":[{"id":"1","x":-1e9,"y":1e9}]})", true},
        {R"({"type":"mirror-items","ids":["1"],"axis":1e10})", false},
        {R"({"type":"arrange-from-view","view":"top","scale":1e10})", false},
        {R"({"type":"answer","kind":"color","r":-1,"g":0,"b":0})", false},
    };
    for (const Case &c : cases) {
        WebAction action;
        std::string reason;
        EXPECT_EQ(emu::decodeAction(c.body, action, reason), c.accepted) << c.body << ": " << reason;
        if (!c.accepted) {
            // The reason is checked as well, so that a body refused for something else, such as a
            // misspelt field, does not pass for a working limit.
            EXPECT_NE(reason.find("is out of range"), std::string::npos) << c.body << ": " << reason;
        }
    }
}

// While the file requester is open, many actions at once: each is answered
// at once (refused, or a key kept for later), so the answer that comes after
// them still finds the session, and the module gets the key after it.
TEST_F(AttackFixture, ActionsWhileARequesterIsOpenAreAnsweredAtOnceAndTheAnswerGoesThrough) {
    ASSERT_TRUE(act(R"({"type":"open-editor"})").ok);
    ASSERT_EQ(act(R"({"type":"press","label":"Export"})").waiting, "file");

    constexpr int kSenders = 64; // more than the threads that take requests
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<emu::ActionReply> replies(kSenders);
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i)
        senders.emplace_back([&, i] {
            WebAction action;
            std::string reason;
            // The four kinds take turns, 16 of each. Only the key is kept for later; the other
            // three must be refused.
            const char *body = i % 4 == 0   ? R"({"type":"key","action":"up","key":"shift"})"
                               : i % 4 == 1 ? R"({"type":"mouse","action":"move","x":5,"y":5})"
                               : i % 4 == 2 ? R"({"type":"add-null","name":"Late"})"
                                            : R"({"type":"save"})";
            emu::decodeAction(body, action, reason);
            replies[static_cast<size_t>(i)] = session->perform(action);
        });
    // The requester is still open here, so the joins return only if no perform() call waits for
    // its answer.
    for (std::thread &sender : senders) sender.join();
    for (int i = 0; i < kSenders; ++i) {
        const emu::ActionReply &reply = replies[static_cast<size_t>(i)];
        // Kept and refused actions alike name the requester in their reply, which lets a caller
        // learn what is holding things up.
        EXPECT_EQ(reply.waiting, "file") << i;
        if (i % 4 == 0) {
            EXPECT_TRUE(reply.ok) << "a key is kept for after the requester";
        } else {
            EXPECT_FALSE(reply.ok) << i;
            EXPECT_EQ(reply.message, "a file requester is open: answer it first") << i;
        }
    }
    {
        // Drops what was recorded so far, so the count below covers only what the answer sets
        // going. The braces release the mutex before the answer is sent: the callback takes the
        // same mutex, and holding it across the call could block the session for good.
        std::lock_guard lock(appliedMutex);
        applied.clear();
    }
    EXPECT_TRUE(act(R"({"type":"answer","kind":"file","name":"hero"})").ok);
    json after = state();
    EXPECT_TRUE(after["requester"].is_null());
    // The answer gave "hero" without an extension; the file, the download and the message all
    // carry "hero.xml".
    EXPECT_TRUE(fs::is_regular_file(folder / "content/hero.xml"));
    EXPECT_EQ(after["download"]["name"], "hero.xml");
    EXPECT_EQ(after["messages"].back(), "Exported hero.xml");
    for (const json &item : after["items"]) EXPECT_NE(item["name"], "Late") << "no refused action was applied";
    std::lock_guard lock(appliedMutex);
    // The press that opened the requester ends with the answer; then come the kept keys.
    ASSERT_EQ(applied.size(), static_cast<size_t>(1 + kSenders / 4));
    // kSenders / 4 is 16, so there are 17 entries: the press at index 0 and the keys at 1 to 16. A
    // key ahead of the press would mean it reached the module while the requester was still open.
    EXPECT_EQ(applied.front().type, ActionType::Press);
    for (size_t i = 1; i < applied.size(); ++i) EXPECT_EQ(applied[i].type, ActionType::Key) << i;
}

TEST_F(AttackFixture, AFailedExportSaysWhyBesideTheModulesMessage) {
    ASSERT_TRUE(act(R"({"type":"open-editor"})").ok);
    ASSERT_EQ(act(R"({"type":"press","label":"Export"})").waiting, "file");
    // The answer itself is taken, so its reply is ok although the write fails. The failure is
    // visible only in the messages and in the missing download.
    EXPECT_TRUE(act(R"({"type":"answer","kind":"file","name":"missing/hero"})").ok);
    json after = state();
    std::vector<std::string> messages = after["messages"];
    // The host's reason has to come after at least one other message, which it adds to and does
    // not replace.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.back(), "The export was not written: the folder \"missing\" does not exist");
    EXPECT_TRUE(after["download"].is_null());
}

TEST_F(AttackFixture, ALongSessionKeepsBoundedMessagesAndLogs) {
    // Each move of the locked item is refused with a message naming it.
    constexpr size_t kMoves = 2 * emu::kKeptMessages + 7;
    for (size_t i = 0; i < kMoves; ++i) {
        std::string body =
            R"({"type":"move-items","moves":[{"id":"1000000C","x":)" + std::to_string(i) + R"(,"y":0}]})";
        // The action is ok even though the item stays put: a locked item gives a message, not a
        // refusal.
        ASSERT_TRUE(act(body).ok);
    }
    std::vector<std::string> messages = state()["messages"];
    // The range lets the list be cut back in batches instead of at every message. With 2 *
    // kKeptMessages + 7 moves, a list that is never cut would exceed the upper bound.
    EXPECT_GE(messages.size(), emu::kKeptMessages);
    EXPECT_LT(messages.size(), 2 * emu::kKeptMessages);
    EXPECT_EQ(messages.back(), "\"Eye Target\" is locked and was not moved");

    session->inspect([](emu::Session &host) {
        // Fills both lists directly, well past their limits, since ordinary actions would take
        // long to do so. The save below is a complete action after which the limits must hold
        // again.
        for (size_t i = 0; i < 5 * emu::kKeptLogEntries; ++i) {
            host.log.push_back("refused " + std::to_string(i));
            host.commands.push_back("SelectItem 10000000");
        }
    });
    ASSERT_TRUE(act(R"({"type":"save"})").ok);
    EXPECT_EQ(state()["messages"].back(), "Saved hero.lws (text)");
    session->inspect([](emu::Session &host) {
        EXPECT_LE(host.log.size(), 2 * emu::kKeptLogEntries);
        EXPECT_LE(host.commands.size(), 2 * emu::kKeptLogEntries);
        ASSERT_FALSE(host.log.empty());
        // The newest entry has to survive the cut, so entries are dropped from the front.
        EXPECT_EQ(host.log.back(), "refused " + std::to_string(5 * emu::kKeptLogEntries - 1));
        // Holds because state() was called just above, after the save: reading the state moves the
        // messages out of the host.
        EXPECT_TRUE(host.messages.empty()) << "what the state took of them";
    });
}

TEST(ServiceRequestLogTest, KeepsTheLastRequestsAndCountsThemAll) {
    emu::ServiceTable table;
    int service = 0;
    table.add("Some Service", &service);
    constexpr size_t kAsked = 3 * emu::ServiceTable::kKeptRequests + 5;
    // Each request carries its index as the use code, and the last one asks for a name that was
    // not added. The table must return the address given to add, or null for the unknown name.
    for (size_t i = 0; i < kAsked; ++i)
        EXPECT_EQ(table.request(i + 1 == kAsked ? "Missing" : "Some Service", static_cast<int>(i)),
                  i + 1 == kAsked ? nullptr : &service);
    ASSERT_EQ(table.requests().size(), emu::ServiceTable::kKeptRequests);
    EXPECT_EQ(table.requests().back().name, "Missing");
    // Index 0 to kAsked - 1 were asked and the last kKeptRequests are kept, so the oldest kept one
    // is kAsked - kKeptRequests, here 2 * kKeptRequests + 5.
    EXPECT_EQ(table.requests().front().useCode, static_cast<int>(kAsked - emu::ServiceTable::kKeptRequests));
    // The count goes on for requests that are no longer listed: all but the last were for this
    // name.
    EXPECT_EQ(table.requestCount("Some Service"), static_cast<int>(kAsked - 1));
    EXPECT_EQ(table.requestCount("Missing"), 1);
    table.clearRequests();
    EXPECT_TRUE(table.requests().empty());
    EXPECT_EQ(table.requestCount("Some Service"), 0);
}

// The real module with one server doctored: the interface server missing or
// refusing to start, or the master handler's instances refusing their blocks.
enum class Doctoring { NoInterface, RefusingInterface, RefusingLoad };

// An activation function is a plain pointer and can't carry state, so findServer leaves the
// module's own function here for refusingLoadsActivate to call.
ActivateFunc *realMasterActivate = nullptr;

// Answers with an error code and leaves `local` untouched.
int refusingActivate(int, GlobalFunc *, void *, void *) { return AFUNC_BADAPP; }
// A load function reports failure by returning a text; null would mean success. A literal stays
// valid after the return.
LWError refuseBlock(LWInstance, const LWLoadState *) { return "the block is not one this module reads"; }
// Lets the module activate normally and then swaps only the load function, so instances are
// created and work as usual until a block of a scene is given to them.
int refusingLoadsActivate(int version, GlobalFunc *global, void *local, void *data) {
    int result = realMasterActivate(version, global, local, data);
    auto *handler = static_cast<LWMasterHandler *>(local);
    // The table is touched only after a successful activation that filled in `inst`; otherwise
    // there is nothing to change.
    if (result == AFUNC_OK && handler->inst != nullptr) handler->inst->load = refuseBlock;
    return result;
}

// Wraps the real module and alters one answer of findServer, so the rest of the session runs on
// real servers. Records are altered in a copy, which leaves the loaded module as it was.
class DoctoredModule final : public emu::ModuleServers {
  public:
    DoctoredModule(Doctoring doctoring) : doctoring_(doctoring) {
        std::string error;
        // ASSERT_TRUE returns from its function and can't be used in a constructor, so a failed
        // load is only recorded here.
        EXPECT_TRUE(real_.load(TESSARUNE_MODULE_PATH, error)) << error;
    }
    const ServerRecord *findServer(const char *className, const char *name) const override {
        const ServerRecord *found = real_.findServer(className, name);
        if (found == nullptr) return nullptr;
        // Any class other than the interface one counts as the handler, so RefusingLoad applies to
        // whatever else is looked up.
        bool interface = std::string(className) == LWMASTER_ICLASS;
        if (interface && doctoring_ == Doctoring::NoInterface) return nullptr;
        doctored_ = *found;
        if (interface && doctoring_ == Doctoring::RefusingInterface) doctored_.activate = refusingActivate;
        if (!interface && doctoring_ == Doctoring::RefusingLoad) {
            // Must be set before the record is returned, because the replacement calls through it.
            realMasterActivate = found->activate;
            doctored_.activate = refusingLoadsActivate;
        }
        return &doctored_;
    }
    const std::string &path() const override { return real_.path(); }

  private:
    Doctoring doctoring_;
    emu::LoadedModule real_;
    // Mutable because findServer is const yet returns a pointer to it. There is only one, so the
    // next successful lookup overwrites what an earlier pointer shows.
    mutable ServerRecord doctored_{};
};

TEST_F(AttackFixture, OpenEditorFailsWhenTheInterfaceServerIsMissingOrRefuses) {
    const std::pair<Doctoring, const char *> cases[] = {
        {Doctoring::NoInterface, "the editor did not open: the module has no interface server for it"},
        {Doctoring::RefusingInterface, "the editor did not open: the module's interface server refused to start"},
    };
    for (const auto &[doctoring, message] : cases) {
        // The second case attaches its module to the session the first one used, so a failed open
        // must leave the session able to go on.
        session->inspect([&](emu::Session &host) { host.attachModule(std::make_unique<DoctoredModule>(doctoring)); });
        // Succeeds in both cases, as only the interface server is doctored, and so leaves the
        // interface as the one reason for the open to fail.
        ASSERT_TRUE(act(R"({"type":"add-master"})").ok);
        emu::ActionReply opened = act(R"({"type":"open-editor"})");
        EXPECT_FALSE(opened.ok);
        EXPECT_EQ(opened.message, message);
        json panel = state()["panel"];
        // The null test comes first: get<bool>() would throw on a panel that is null.
        EXPECT_TRUE(panel.is_null() || !panel["open"].get<bool>()) << panel.dump();
    }
}

TEST_F(AttackFixture, AnInstanceRefusingItsBlockFailsTheOpen) {
    session->inspect(
        [](emu::Session &host) { host.attachModule(std::make_unique<DoctoredModule>(Doctoring::RefusingLoad)); });
    emu::ActionReply opened = act(R"({"type":"open","file":"hero.lws"})");
    EXPECT_FALSE(opened.ok);
    // Searched for, not compared whole, because the message may have other text around the
    // module's own words.
    EXPECT_NE(opened.message.find("the instance's load function answered: the block is not one this module reads"),
              std::string::npos)
        << opened.message;
    EXPECT_EQ(state()["messages"].back(), opened.message) << "the page shows it";
}

// `failure` is matched against the end only, which leaves the player free to put the place in the
// script before it.
struct ScriptCase {
    Doctoring doctoring;
    const char *script;
    const char *failure; // the end of the player's error
};

TEST(SessionScriptFailuresTest, StepsFailWhenTheModuleRefuses) {
    const ScriptCase cases[] = {
        {Doctoring::NoInterface, "add-master\nopen\n",
         "open: the options entry failed: the module has no interface server for it"},
        {Doctoring::RefusingInterface, "add-master\nopen\n",
         "open: the options entry failed: the module's interface server refused to start"},
        {Doctoring::RefusingLoad, "load hero.lws\n",
         "the instance's load function answered: the block is not one this module reads"},
    };
    for (const ScriptCase &c : cases) {
        emu::Session session;
        session.attachModule(std::make_unique<DoctoredModule>(c.doctoring));
        emu::Script script;
        std::string error;
        ASSERT_TRUE(emu::parseScript(c.script, "doctored.tess", script, error)) << error;
        // Scripts name their files relative to inputDir, so `load hero.lws` finds the example. The
        // load itself is the step that fails in the last case.
        emu::SessionPlayer player(
            session, emu::PlayOptions{.inputDir = TESSARUNE_SOURCE_DIR "/examples", .outputDir = testing::TempDir()});
        EXPECT_FALSE(player.play(script, error)) << c.script;
        // The size is checked first because the subtraction below is unsigned: with a shorter
        // error it would wrap to a huge offset and substr would throw.
        ASSERT_GE(error.size(), std::string(c.failure).size()) << error;
        EXPECT_EQ(error.substr(error.size() - std::string(c.failure).size()), c.failure) << error;
    }
}

// A link in the output folder that leads out of it: the player refuses to
// write through it, and a check does not look through it.
TEST(SessionScriptFailuresTest, PathsLeadingOutOfTheOutputFolderFailTheirSteps) {
    fs::path folder = fs::temp_directory_path() / ("tessarune_confined_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    fs::create_directories(folder / "elsewhere");
    // "out" is the folder the player may write in, and "elsewhere" lies beside it, so
    // out/link/hero.lws looks inside by its text and is outside once the link is followed.
    fs::create_directory_symlink(folder / "elsewhere", folder / "out/link");
    const char *scripts[] = {"save link/hero.lws\n", "answer-file link/picker.xml\n", "expect file link/any.xml\n"};
    for (const char *text : scripts) {
        // A new session for each script, so a step that failed before can't be the cause of the
        // next failure.
        emu::Session session;
        std::string error;
        ASSERT_TRUE(emu::loadModule(session, TESSARUNE_MODULE_PATH, error)) << error;
        ASSERT_TRUE(session.loadSceneFile(TESSARUNE_SOURCE_DIR "/examples/hero.lws", error)) << error;
        emu::Script script;
        ASSERT_TRUE(emu::parseScript(text, "confined.tess", script, error)) << text << ": " << error;
        emu::SessionPlayer player(session, emu::PlayOptions{.inputDir = ".", .outputDir = (folder / "out").string()});
        EXPECT_FALSE(player.play(script, error)) << text;
        EXPECT_NE(error.find("link"), std::string::npos) << error;
    }
    // The failed steps must also have written nothing: a file left here would mean the refusal
    // came after the write.
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
    fs::remove_all(folder);
}

} // namespace
