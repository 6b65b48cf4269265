// The action decoder: the documented actions decode to their fields, and
// every malformed body is refused with its one-line reason.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "web/web_action.h"

namespace {

using emu::ActionType;
using emu::WebAction;

TEST(WebActionTest, DocumentedActionsDecode) {
    WebAction action;
    std::string reason;
    ASSERT_TRUE(emu::decodeAction(R"({"type":"mouse","action":"down","x":30,"y":-91,"buttons":1})", action, reason))
        << reason;
    EXPECT_EQ(action.type, ActionType::Mouse);
    EXPECT_EQ(action.pointer, emu::PointerAction::Down);
    EXPECT_EQ(action.x, 30);
    EXPECT_EQ(action.y, -91);
    EXPECT_EQ(action.buttons, 1);

    ASSERT_TRUE(emu::decodeAction(R"({"type":"key","action":"up","key":"shift"})", action, reason)) << reason;
    EXPECT_EQ(action.key, emu::Modifier::Shift);
    EXPECT_EQ(action.pointer, emu::PointerAction::Up);

    ASSERT_TRUE(emu::decodeAction(R"({"type":"select","ids":["10000000","4000000a"],"add":true})", action, reason));
    EXPECT_EQ(action.ids, (std::vector<uint32_t>{0x10000000u, 0x4000000au}));
    EXPECT_TRUE(action.add);

    ASSERT_TRUE(
        emu::decodeAction(R"({"type":"move-items","moves":[{"id":"10000001","x":1.5,"y":-2}]})", action, reason));
    ASSERT_EQ(action.moves.size(), 1u);
    EXPECT_EQ(action.moves[0].id, 0x10000001u);
    EXPECT_DOUBLE_EQ(action.moves[0].x, 1.5);
    EXPECT_DOUBLE_EQ(action.moves[0].y, -2.0);

    ASSERT_TRUE(emu::decodeAction(R"({"type":"answer","kind":"color","r":255,"g":0,"b":12})", action, reason));
    EXPECT_EQ(action.answer, emu::AnswerKind::Color);
    EXPECT_EQ(action.b, 12);
    ASSERT_TRUE(emu::decodeAction(R"({"type":"answer","kind":"file","name":"hero.xml"})", action, reason));
    EXPECT_EQ(action.answer, emu::AnswerKind::File);
    EXPECT_EQ(action.name, "hero.xml");
    ASSERT_TRUE(emu::decodeAction(R"({"type":"answer","cancel":true})", action, reason));
    EXPECT_EQ(action.answer, emu::AnswerKind::Cancel);

    ASSERT_TRUE(emu::decodeAction(R"({"type":"set-value","label":"Tab Name","value":"Arms"})", action, reason));
    EXPECT_EQ(action.label, "Tab Name");
    EXPECT_EQ(action.value, "Arms");
    ASSERT_TRUE(emu::decodeAction(R"({"type":"open-editor","instance":2})", action, reason));
    EXPECT_EQ(action.instance, 2);
    ASSERT_TRUE(emu::decodeAction(R"({"type":"open","file":"sub/other.lwsb"})", action, reason));
    EXPECT_EQ(action.file, "sub/other.lwsb");
    for (const char *bare : {"save", "add-master", "close-panel", "remove-master"}) {
        ASSERT_TRUE(emu::decodeAction(std::string(R"({"type":")") + bare + "\"}", action, reason)) << bare;
        EXPECT_STREQ(emu::actionTypeName(action.type), bare);
    }
}

struct ItemEdit {
    const char *body;
    ActionType type;
    uint32_t id;
    uint32_t parent;
    const char *name;
    std::vector<uint32_t> ids;
};

TEST(WebActionTest, ItemEditsDecodeToTheirItems) {
    const ItemEdit cases[] = {
        {R"({"type":"add-null","name":"Ctrl"})", ActionType::AddNull, 0, 0, "Ctrl", {}},
        {R"({"type":"add-null","name":"Ctrl","parent":"10000000"})", ActionType::AddNull, 0, 0x10000000u, "Ctrl", {}},
        {R"({"type":"add-null","name":"Ctrl","parent":null})", ActionType::AddNull, 0, 0, "Ctrl", {}},
        {R"({"type":"rename-item","id":"4000000a","name":"New"})", ActionType::RenameItem, 0x4000000au, 0, "New", {}},
        {R"({"type":"parent-item","id":"10000003","parent":"1"})", ActionType::ParentItem, 0x10000003u, 1, "", {}},
        {R"({"type":"parent-item","id":"10000003","parent":null})", ActionType::ParentItem, 0x10000003u, 0, "", {}},
        {R"({"type":"parent-item","id":"10000003"})", ActionType::ParentItem, 0x10000003u, 0, "", {}},
        {R"({"type":"delete-items","ids":["10000003","2"]})", ActionType::DeleteItems, 0, 0, "", {0x10000003u, 2}},
        {R"({"type":"delete-items","ids":[]})", ActionType::DeleteItems, 0, 0, "", {}},
    };
    for (const ItemEdit &edit : cases) {
        WebAction action;
        std::string reason;
        ASSERT_TRUE(emu::decodeAction(edit.body, action, reason)) << edit.body << ": " << reason;
        EXPECT_EQ(action.type, edit.type) << edit.body;
        EXPECT_EQ(action.id, edit.id) << edit.body;
        EXPECT_EQ(action.parent, edit.parent) << edit.body;
        EXPECT_EQ(action.name, edit.name) << edit.body;
        EXPECT_EQ(action.ids, edit.ids) << edit.body;
    }
}

struct ViewEdit {
    const char *body;
    ActionType type;
    const char *view;
    std::optional<double> scale, axis;
    std::vector<uint32_t> ids;
};

TEST(WebActionTest, ArrangeAndMirrorDecodeToTheirViewsAndAxes) {
    const ViewEdit cases[] = {
        {R"({"type":"arrange-from-view","view":"front"})", ActionType::ArrangeFromView, "front", {}, {}, {}},
        {R"({"type":"arrange-from-view","view":"top","scale":2.5,"ids":["1"]})",
         ActionType::ArrangeFromView,
         "top",
         2.5,
         {},
         {1}},
        {R"({"type":"mirror-items","ids":["10000004"]})", ActionType::MirrorItems, "", {}, {}, {0x10000004u}},
        {R"({"type":"mirror-items","ids":["1","2"],"axis":-1.5})", ActionType::MirrorItems, "", {}, -1.5, {1, 2}},
    };
    for (const ViewEdit &edit : cases) {
        WebAction action;
        std::string reason;
        ASSERT_TRUE(emu::decodeAction(edit.body, action, reason)) << edit.body << ": " << reason;
        EXPECT_EQ(action.type, edit.type) << edit.body;
        EXPECT_EQ(action.view, edit.view) << edit.body;
        EXPECT_EQ(action.scale, edit.scale) << edit.body;
        EXPECT_EQ(action.axis, edit.axis) << edit.body;
        EXPECT_EQ(action.ids, edit.ids) << edit.body;
    }
}

struct Malformed {
    const char *body;
    const char *reason;
};

TEST(WebActionTest, MalformedBodiesAreRefusedWithTheirReason) {
    const Malformed cases[] = {
        {"", "the request body is not valid JSON"},
        {"{\"type\":\"save\"", "the request body is not valid JSON"},
        {"[1,2]", "the request body must be a JSON object"},
        {"{}", "the action needs a \"type\" string"},
        {R"({"type":7})", "the action needs a \"type\" string"},
        {R"({"type":"explode"})", "unknown action type \"explode\""},
        {"{\"type\":\"ex\\nplode\"}", "unknown action type \"ex?plode\""},
        {R"({"type":"save","force":true})", "save: unknown field \"force\""},
        {R"({"type":"save","type":"open"})", "the request body repeats a field"},
        {R"({"type":"mouse","action":"down","x":1})", "mouse: missing field \"y\""},
        {R"({"type":"mouse","action":"click","x":1,"y":1})", "mouse: \"action\" must be one of down, move, up"},
        {R"({"type":"mouse","action":"down","x":2147483648,"y":0})", "mouse: \"x\" is out of range"},
        {R"({"type":"mouse","action":"down","x":-2147483649,"y":0})", "mouse: \"x\" is out of range"},
        {R"({"type":"mouse","action":"down","x":1000001,"y":0})", "mouse: \"x\" is out of range"},
        {R"({"type":"mouse","action":"down","x":0,"y":-2147483648})", "mouse: \"y\" is out of range"},
        {R"({"type":"click-picker","tab":2147483647,"button":0})", "click-picker: \"tab\" is out of range"},
        {R"({"type":"click-picker","tab":0,"button":1000001})", "click-picker: \"button\" is out of range"},
        {R"({"type":"remove-master","instance":1000001})", "remove-master: \"instance\" is out of range"},
        {R"({"type":"mouse","action":"down","x":1.5,"y":0})", "mouse: \"x\" must be an integer"},
        {R"({"type":"mouse","action":"down","x":"1","y":0})", "mouse: \"x\" must be an integer"},
        {R"({"type":"mouse","action":"down","x":1,"y":0,"buttons":2})", "mouse: \"buttons\" is out of range"},
        {R"({"type":"key","action":"down","key":"meta"})", "key: \"key\" must be one of ctrl, alt, shift"},
        {R"({"type":"set-value","label":"Width","value":"5\u0000"})", "set-value: \"value\" holds a NUL"},
        {R"({"type":"set-value","label":"Width","value":5000})", "set-value: \"value\" must be a string"},
        {R"({"type":"select","ids":["xyz"]})", "select: \"ids\" must hold hexadecimal item IDs"},
        {R"({"type":"select","ids":["123456789"]})", "select: \"ids\" must hold item IDs of 1 to 8 hexadecimal digits"},
        {R"({"type":"select","ids":"10000000"})", "select: \"ids\" must be a list"},
        {R"({"type":"move-items","moves":[{"id":"1","x":1}]})",
         "move-items: each of \"moves\" needs \"id\", \"x\" and \"y\""},
        {R"({"type":"move-items","moves":[{"id":"1","x":1,"y":1e300}]})", "move-items: \"y\" is out of range"},
        {R"({"type":"move-items","moves":[{"id":"1","x":1,"y":2,"z":3}]})",
         "move-items: a move has an unknown field \"z\""},
        {R"({"type":"answer","kind":"color","r":256,"g":0,"b":0})", "answer: \"r\" is out of range"},
        {R"({"type":"answer","kind":"color","r":1,"g":0})", "answer: a colour answer needs \"r\", \"g\" and \"b\""},
        {R"({"type":"answer","kind":"file"})", "answer: a file answer needs \"name\""},
        {R"({"type":"answer","cancel":false})", "answer: \"cancel\" must be true"},
        {R"({"type":"answer","cancel":true,"name":"x"})", "answer: a cancelling answer takes no name or colour"},
        {R"({"type":"answer"})", "answer: an answer needs \"kind\" or \"cancel\""},
        {R"({"type":"open-editor","instance":0})", "open-editor: \"instance\" is out of range"},
        {R"({"type":"add-null"})", "add-null: missing field \"name\""},
        {R"({"type":"add-null","name":"Ctrl","parent":7})", "add-null: \"parent\" must be a string"},
        {R"({"type":"add-null","name":"Ctrl","parent":""})",
         "add-null: \"parent\" must hold item IDs of 1 to 8 hexadecimal digits"},
        {R"({"type":"add-null","name":"Ctrl","id":"10000000"})", "add-null: unknown field \"id\""},
        {R"({"type":"rename-item","name":"New"})", "rename-item: missing field \"id\""},
        {R"({"type":"rename-item","id":"10000000"})", "rename-item: missing field \"name\""},
        {R"({"type":"rename-item","id":null,"name":"New"})", "rename-item: \"id\" must be a string"},
        {R"({"type":"rename-item","id":"10000000","name":"A\u0000"})", "rename-item: \"name\" holds a NUL"},
        {R"({"type":"parent-item","parent":null})", "parent-item: missing field \"id\""},
        {R"({"type":"parent-item","id":"1","parent":"g"})", "parent-item: \"parent\" must hold hexadecimal item IDs"},
        {R"({"type":"delete-items"})", "delete-items: missing field \"ids\""},
        {R"({"type":"arrange-from-view"})", "arrange-from-view: missing field \"view\""},
        {R"({"type":"arrange-from-view","view":"back"})",
         "arrange-from-view: \"view\" must be one of front, side, top"},
        {R"({"type":"arrange-from-view","view":"side","scale":0})", "arrange-from-view: \"scale\" must be positive"},
        {R"({"type":"mirror-items","ids":["1"],"axis":"x"})", "mirror-items: \"axis\" must be a number"},
        {R"({"type":"delete-items","ids":"10000000"})", "delete-items: \"ids\" must be a list"},
        {R"({"type":"delete-items","ids":[null]})", "delete-items: \"ids\" must be a string"},
        {"[[[[[[[[[[1]]]]]]]]]]", "the request body nests too deep"},
    };
    for (const Malformed &bad : cases) {
        WebAction action;
        std::string reason;
        EXPECT_FALSE(emu::decodeAction(bad.body, action, reason)) << bad.body;
        EXPECT_EQ(reason, bad.reason) << bad.body;
    }
}

TEST(WebActionTest, BodiesOverTheLimitAreRefusedUnread) {
    std::string body =
        R"({"type":"set-value","label":"Tab Name","value":")" + std::string(emu::kMaxRequestBody, 'a') + "\"}";
    WebAction action;
    std::string reason;
    EXPECT_FALSE(emu::decodeAction(body, action, reason));
    EXPECT_EQ(reason, "the request body is larger than 1 MiB");
}

} // namespace
