// An instance's picker is taken as its save function writes it, read as the
// scene's text form of those blocks would read back: the real module's
// blocks, and save functions that write values and blocks where the text
// form cannot hold them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "module_fixture.h"
#include "scene/text_blocks.h"
#include "session/editor_screen.h"
#include "session/instance_picker.h"

namespace {

using Save = std::function<void(const LWSaveState *)>;

// A save function of the test's own, through an instance that is the function.
emu::StoredPicker storedBy(const Save &save) {
    emu::MasterInstance master;
    master.instance = const_cast<Save *>(&save);
    master.funcs.save = [](LWInstance instance, const LWSaveState *state) -> LWError {
        (*static_cast<Save *>(instance))(state);
        return nullptr;
    };
    return emu::storedPicker(master);
}

void leaf(const LWSaveState *state, const char *token, const std::function<void()> &values = {}) {
    LWBlockIdent ident = {0, token};
    state->beginBlk(state->writeData, &ident, 1);
    if (values) values();
    state->endBlk(state->writeData);
}

void node(const LWSaveState *state, const char *token, const std::function<void()> &inside) {
    LWBlockIdent ident = {0, token};
    state->beginBlk(state->writeData, &ident, 0);
    inside();
    state->endBlk(state->writeData);
}

std::string summary(const emu::StoredPicker &picker) {
    std::string out = "[" + picker.character + "]";
    for (const emu::StoredTab &tab : picker.tabs) {
        out += " tab [" + tab.name + "]";
        for (uint32_t id : tab.items) out += " " + std::to_string(id);
    }
    return out;
}

TEST(StoredPicker, ReadsWhatTheTextFormWouldHold) {
    auto str = [](const LWSaveState *state, const char *text) { state->writeStr(state->writeData, text); };
    auto u4 = [](const LWSaveState *state, uint32_t value) { state->writeU4(state->writeData, &value, 1); };
    auto i4 = [](const LWSaveState *state, int32_t value) { state->writeI4(state->writeData, &value, 1); };
    std::string longName(400, 'n');
    struct Case {
        const char *name;
        Save save;
        std::string expected;
    };
    const Case cases[] = {
        {"names and IDs",
         [&](const LWSaveState *s) {
             leaf(s, "name", [&] { str(s, "Hero"); });
             node(s, "tab", [&] {
                 leaf(s, "name", [&] { str(s, "Face"); });
                 node(s, "itemid", [&] {
                     leaf(s, "id", [&] { u4(s, 268435456); });
                     leaf(s, "id", [&] { i4(s, -1); });
                 });
             });
             node(s, "tab", [] {});
         },
         "[Hero] tab [Face] 268435456 4294967295 tab []"},
        {"a value that is not a leaf's first, or not a string or number where one is wanted",
         [&](const LWSaveState *s) {
             leaf(s, "name", [&] {
                 u4(s, 7);
                 str(s, "Late");
             });
             node(s, "tab", [&] {
                 leaf(s, "name", [&] {
                     str(s, "First");
                     str(s, "Second");
                 });
                 node(s, "itemid", [&] {
                     leaf(s, "id", [&] { str(s, "12"); });
                     leaf(s, "id", [&] {
                         u4(s, 5);
                         u4(s, 6);
                     });
                     leaf(s, "id", [&] { s->writeU4(s->writeData, nullptr, 1); });
                     leaf(s, "id");
                 });
             });
         },
         "[] tab [First] 5"},
        {"values outside a leaf, and blocks opened inside one, are dropped",
         [&](const LWSaveState *s) {
             str(s, "Loose");
             node(s, "name", [&] { str(s, "In a node"); });
             node(s, "tab", [&] {
                 u4(s, 1);
                 leaf(s, "name", [&] {
                     node(s, "deeper", [&] { str(s, "Dropped"); });
                     str(s, "Kept");
                 });
                 leaf(s, "itemid", [&] { leaf(s, "id", [&] { u4(s, 9); }); });
                 node(s, "other", [&] { node(s, "itemid", [&] { leaf(s, "id", [&] { u4(s, 3); }); }); });
             });
         },
         "[] tab [Kept]"},
        {"the last of several names; one cut to a name buffer; blocks left open",
         [&](const LWSaveState *s) {
             leaf(s, "name", [&] { str(s, "Old"); });
             leaf(s, "name", [&] { str(s, longName.c_str()); });
             LWBlockIdent tab = {0, "tab"}, itemid = {0, "itemid"}, id = {0, "id"};
             s->beginBlk(s->writeData, &tab, 0);
             s->beginBlk(s->writeData, &itemid, 0);
             s->beginBlk(s->writeData, &id, 1);
             u4(s, 42);
         },
         "[" + longName.substr(0, emu::kNameBufferSize - 1) + "] tab [] 42"},
    };
    for (const Case &test : cases) EXPECT_EQ(summary(storedBy(test.save)), test.expected) << test.name;
}

// The real module's blocks, as the scene's text form of them reads.
struct ModulePicker : ModuleFixture {};

TEST_F(ModulePicker, TheModulesBlocksReadAsTheirText) {
    std::string error;
    ASSERT_TRUE(session.loadScene("LWSC\n5\n\nPlugin MasterHandler 1 Tessarune\n{ name \"Crowd \\x01\" }\n"
                                  "{ tab\n  { name \"A\" }\n  { itemid\n    { id 268435457 }\n    { id 268435456 }\n"
                                  "  }\n}\n{ tab\n  { name \"B\" }\n}\nEndPlugin\n"
                                  "AddNullObject 10000000 N0\nAddNullObject 10000001 N1\n",
                                  "crowd.lws", error))
        << error;
    EXPECT_EQ(summary(emu::storedPicker(*session.firstPicker())), "[Crowd \x01] tab [A] 268435457 268435456 tab [B]");
}

} // namespace
