// Scene edits as Layout makes them, played as session scripts on one rig in
// three forms: a text scene whose IDs follow the order of declaration
// (LWSC 3), one whose declarations carry them (LWSC 5), and the binary form.
// After every edit each exported button selects the item it selected before
// or is gone, never another; the scene saves and loads back to the same
// export, with Layout's numbering and the parents the edit left; and `check`
// finds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "loader/module_loader.h"
#include "picker/picker_check.h"
#include "picker/picker_reader.h"
#include "scene/item_edits.h"
#include "script/session_player.h"
#include "script/session_script.h"
#include "session/instance_picker.h"
#include "session/session.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

struct RigItem {
    const char *keyword; // AddNullObject, LoadObjectLayer, AddBone, AddLight, AddCamera
    const char *name;
    // Must agree with the item's place in the table, since version 3 text leaves the IDs out of
    // the declarations while ParentItem still names them. Objects, lights and cameras each count
    // up from zero; a bone carries its own index in the upper half and its object's in the lower,
    // so 0x40010003 is the second bone of object 3, Body.
    uint32_t id;
    // The parent's ID, or 0 for an item that gets no ParentItem line. B0 has 0 although it belongs
    // to Body, because a bone's object follows from where it is declared.
    uint32_t parent;
    double x, y;
    // Copied as it stands behind the item's last line. A leading newline puts a blank line in
    // between.
    const char *after = ""; // further lines of the item
};

// Root, Hips, Spine; Body with two bones; Head, HandL, Free; a light and a
// camera. The picker's tabs hold items from Hips to the light.
const std::vector<RigItem> kRig = {
    {"AddNullObject", "Root", 0x10000000, 0, 0, 0},
    {"AddNullObject", "Hips", 0x10000001, 0x10000000, 0, -1},
    {"AddNullObject", "Spine", 0x10000002, 0x10000001, 0, -2},
    {"LoadObjectLayer", "Body", 0x10000003, 0, 4, 0, "NumPoints 10\n"},
    {"AddBone", "B0", 0x40000003, 0, 1, -2},
    {"AddBone", "B1", 0x40010003, 0x40000003, 2, -2, "ShadowOptions 7\n"},
    {"AddNullObject", "Head", 0x10000004, 0x10000002, 0, -3},
    {"AddNullObject", "HandL", 0x10000005, 0x10000002, -1, -4},
    {"AddNullObject", "Free", 0x10000006, 0, 5, 5, "\nAmbientColor 1 1 1\n"},
    {"AddLight", "Key", 0x20000000, 0, 3, 3},
    {"AddCamera", "Cam", 0x30000000, 0, 6, 6, "\nSolidBackdrop 1\n"},
};

// Each tab's name and the IDs its buttons hold, in button order. Head (0x10000004) is in both
// tabs, so an edit to it has to show up twice. Root, Body, Free and Cam have no button, which lets
// the edits touch items outside the picker.
const std::vector<std::pair<const char *, std::vector<uint32_t>>> kTabs = {
    {"Body", {0x10000001, 0x10000002, 0x40000003, 0x40010003, 0x10000004}},
    {"Hands", {0x10000005, 0x10000004, 0x20000000}},
};

// Shared by all calls of hex(): the returned pointer shows the latest ID only, so copy it into a
// string before calling again. Eight digits and the terminator fit in the 16 bytes.
char hex8[16];
const char *hex(uint32_t id) {
    std::snprintf(hex8, sizeof hex8, "%08x", id);
    return hex8;
}

// Builds the plug-in's block of the scene from kTabs, with the same size, position and colours for
// both tabs, so that they differ only in name and buttons.
std::string pickerBlock() {
    std::string text = "Plugin MasterHandler 1 Tessarune\n{ name \"Rig\" }\n";
    for (const auto &[name, ids] : kTabs) {
        text += std::string("{ tab\n  { name \"") + name +
                "\" }\n  { w 400 }\n  { h 400 }\n  { top 8 }\n  { left 8 }\n" +
                "  { ncol 255 255 255 }\n  { scol 0 255 0 }\n  { butw 14 }\n  { buth 14 }\n  { butname 0 }\n" +
                "  { butfit 0 }\n  { itemid\n";
        // Decimal here, unlike the hexadecimal IDs in the rest of the scene: Hips, 0x10000001, is
        // written as 268435457.
        for (uint32_t id : ids) text += "    { id " + std::to_string(id) + " }\n";
        text += "  }\n}\n";
    }
    return text + "EndPlugin\n";
}

// `foreign`: another plug-in's block that holds Free's ID.
std::string rigScene(int version, bool foreign) {
    // From version 4 on the ID stands in the declaration: "AddNullObject 10000001 Hips" instead of
    // "AddNullObject Hips".
    bool ids = version >= 4;
    std::string text = "LWSC\n" + std::to_string(version) + "\n\nFirstFrame 1\n" + pickerBlock();
    // The ID gets a line of its own, which the refusal check later searches for to work out the
    // line number the error must give.
    if (foreign) text += "Plugin MasterHandler 2 ProxyPick\n1\n10000006\n0\nEndPlugin\n";
    text += "\n";
    for (const RigItem &item : kRig) {
        std::string keyword = item.keyword;
        std::string id = ids ? std::string(hex(item.id)) + " " : "";
        if (keyword == "AddNullObject")
            text += "AddNullObject " + id + item.name + "\n";
        else if (keyword == "LoadObjectLayer")
            text += "LoadObjectLayer 1 " + id + "Objects/" + item.name + ".lwo\n";
        else {
            // Bones, lights and cameras have their name on a separate line below the declaration,
            // where nulls and loaded objects have it on the same line.
            text += keyword + (ids ? " " + std::string(hex(item.id)) : "") + "\n";
            text += (keyword == "AddBone"    ? "BoneName "
                     : keyword == "AddLight" ? "LightName "
                                             : "CameraName ") +
                    std::string(item.name) + "\n";
        }
        text += "ShowObject 6 3\n";
        // Hexadecimal in both versions, so version 3 depends on the IDs in kRig matching the order
        // of declaration.
        if (item.parent != 0) text += std::string("ParentItem ") + hex(item.parent) + "\n";
        text += "SchematicPosition " + std::to_string(item.x) + " " + std::to_string(item.y) + "\n";
        text += item.after;
        text += "\n";
    }
    return text;
}

// One edit and what it must leave behind. Names identify items throughout, because a deletion
// renumbers the items after it: without Root, Hips becomes the first object and takes the ID Root
// had.
struct EditCase {
    const char *what;
    const char *script;
    // Every item that disappears, with or without a button. Bones of a deleted object have to be
    // listed too, as with Body, B0 and B1.
    std::set<std::string> gone;
    // Old name to new name. The gone and parents fields use the old names; the test applies the
    // renames last.
    std::map<std::string, std::string> renamed;
    // Lists only what the edit changes; other items are expected to keep their parent. Children of
    // a deleted item end up with none and do not move up to the grandparent: without Spine, Head
    // has no parent, although Hips is still there.
    std::map<std::string, std::string> parents; // item: its parent's name after the edit ("" none)
    // When set, only the refusal and the unchanged scene are checked, and the expectations above
    // go unused. Null means that the play must succeed.
    const char *refusal = nullptr;              // the play fails with this in its reason
    bool foreign = false;
};

const std::vector<EditCase> kEdits = {
    {"delete before the picker's items", "delete-items Root", {"Root"}, {}, {{"Hips", ""}}},
    {"delete inside them", "delete-items Spine", {"Spine"}, {}, {{"Head", ""}, {"HandL", ""}}},
    {"delete after them", "delete-items Free", {"Free"}, {}, {}},
    {"delete an object that owns bones", "delete-items Body", {"Body", "B0", "B1"}, {}, {}},
    {"delete a bone", "delete-items B0", {"B0"}, {}, {{"B1", ""}}},
    {"delete a light", "delete-items Key", {"Key"}, {}, {}},
    {"delete several at once", "delete-items Head Root", {"Head", "Root"}, {}, {{"Hips", ""}}},
    {"add a null", "add-null New Hips\nadd-null Other", {}, {}, {{"New", "Hips"}, {"Other", ""}}},
    {"add a null, then delete before it",
     "add-null New Spine\ndelete-items Hips",
     {"Hips"},
     {},
     {{"New", "Spine"}, {"Spine", ""}}},
    {"rename",
     "rename-item Head Skull\nrename-item B0 \"Bone 0\"\nrename-item Key Fill",
     {},
     {{"Head", "Skull"}, {"B0", "Bone 0"}, {"Key", "Fill"}},
     {}},
    {"reparent",
     "parent-item HandL Hips\nparent-item Spine none\nparent-item B0 Body",
     {},
     {},
     {{"HandL", "Hips"}, {"Spine", ""}, {"B0", "Body"}}},
    {"a deletion refused for another plug-in's block", "delete-items Root", {}, {}, {}, "ProxyPick", true},
};

struct Form {
    const char *name;
    int version;
    bool binary;
};

// The binary form starts as version 5 text too, which a session of its own then saves as binary.
const Form kForms[] = {{"LWSC 3", 3, false}, {"LWSC 5", 5, false}, {"binary", 5, true}};

struct ItemEditsTest : ::testing::Test {
    fs::path dir = fs::path(::testing::TempDir()) / "item_edits_test";

    void SetUp() override { fs::create_directories(dir); }

    // Loads the module first and tries the scene only if that worked, so error tells of the first
    // step that failed.
    static bool loaded(emu::Session &session, const std::string &path, std::string &error) {
        return emu::loadModule(session, TESSARUNE_MODULE_PATH, error) && session.loadSceneFile(path, error);
    }

    // Returns the parsed export and leaves its raw bytes in `bytes` for exact comparison. The
    // session must already hold a picker, as firstPicker() is dereferenced. The checks are EXPECTs
    // because a fatal ASSERT cannot be used in a function that returns a value.
    static emu::PickerFile exported(emu::Session &session, std::string &bytes) {
        std::string error;
        emu::PickerFile picker;
        EXPECT_TRUE(emu::exportedPicker(session, *session.firstPicker(), bytes, error)) << error;
        EXPECT_TRUE(emu::readPicker(bytes, "export", picker, error)) << error;
        return picker;
    }

    // Maps each item's name to its parent's name, or to "" for none, so that scenes numbered
    // differently can be compared. This needs unique names: a duplicate would overwrite the
    // earlier entry. A parent ID that no item has fails the test here.
    static std::map<std::string, std::string> parentsOf(const emu::Scene &scene) {
        std::map<std::string, std::string> parents;
        for (const emu::Item &item : scene.items) {
            const emu::Item *parent = item.parent != 0 ? scene.find(item.parent) : nullptr;
            EXPECT_TRUE(item.parent == 0 || parent != nullptr) << item.name << " has a parent no item has";
            parents[item.name] = parent != nullptr ? parent->name : "";
        }
        return parents;
    }
};

// Runs each edit on each form. The export and the parents are recorded before the edit, the script
// is played, and the buttons are compared by name. The scene is then saved and loaded into a new
// session, where export, numbering, parents and the picker check are examined.
TEST_F(ItemEditsTest, EveryButtonKeepsItsItemOrGoes) {
    for (const Form &form : kForms) {
        for (const EditCase &edit : kEdits) {
            SCOPED_TRACE(std::string(form.name) + ": " + edit.what);
            std::string error;
            fs::path scene =
                dir / (std::string("rig") + std::to_string(form.version) + (edit.foreign ? "f" : "") + ".lws");
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before a session loads it.
            std::ofstream(scene, std::ios::binary) << rigScene(form.version, edit.foreign);
            if (form.binary) {
                emu::Session converter;
                ASSERT_TRUE(loaded(converter, scene.string(), error)) << error;
                scene.replace_extension(".lwsb");
                ASSERT_TRUE(converter.saveSceneFile(scene.string(), error, emu::SceneForm::Binary)) << error;
            }
            // Taken after any conversion, so it holds the bytes of the form under test. The
            // refusal case compares its saved scene with them.
            std::string original = readFile(scene);

            // One session at a time: the module's one editor panel lives in the current one.
            std::string afterBytes;
            // Filled before the edit and outside the block below, because the expected parents are
            // worked out after the editing session has ended.
            std::map<std::string, std::string> parents;
            fs::path saved = dir / (std::string("saved") + (form.binary ? ".lwsb" : ".lws"));
            {
                emu::Session session;
                ASSERT_TRUE(loaded(session, scene.string(), error)) << error;
                std::string beforeBytes;
                emu::PickerFile before = exported(session, beforeBytes);
                parents = parentsOf(session.scene);

                emu::Script script;
                ASSERT_TRUE(emu::parseScript(edit.script, "edit.tess", script, error)) << error;
                emu::SessionPlayer player(session,
                                          emu::PlayOptions{.inputDir = dir.string(), .outputDir = dir.string()});
                bool played = player.play(script, error);
                if (edit.refusal != nullptr) {
                    EXPECT_FALSE(played);
                    EXPECT_NE(error.find(edit.refusal), std::string::npos) << error;
                    std::string text = session.saveScene(emu::SceneForm::Text);
                    size_t held = text.find("\n10000006\n");
                    ASSERT_NE(held, std::string::npos);
                    std::string line =
                        "line " + std::to_string(std::count(text.begin(), text.begin() + held + 1, '\n') + 1) + ":";
                    EXPECT_NE(error.find(line), std::string::npos) << error << " (expected " << line << ")";
                    fs::path saved = dir / (std::string("refused") + (form.binary ? ".lwsb" : ".lws"));
                    ASSERT_TRUE(session.saveSceneFile(saved.string(), error)) << error;
                    EXPECT_EQ(readFile(saved), original) << "a refused deletion changed the scene";
                    continue;
                }
                ASSERT_TRUE(played) << error;

                emu::PickerFile after = exported(session, afterBytes);
                // Fatal, because the loop indexes both tab lists with the same number.
                ASSERT_EQ(after.tabs.size(), before.tabs.size());
                for (size_t t = 0; t < before.tabs.size(); ++t) {
                    std::vector<std::string> expected, shown;
                    for (const emu::PickerItem &button : before.tabs[t].items) {
                        // Dropping the gone buttons while keeping the order of the rest gives the
                        // exact list. For "delete-items Head Root" the Body tab must show Hips,
                        // Spine, B0, B1. An added null must not appear, since only buttons from
                        // before the edit are expected.
                        if (edit.gone.count(button.name) != 0) continue;
                        auto renamed = edit.renamed.find(button.name);
                        expected.push_back(renamed != edit.renamed.end() ? renamed->second : button.name);
                    }
                    for (const emu::PickerItem &button : after.tabs[t].items) shown.push_back(button.name);
                    EXPECT_EQ(shown, expected) << "tab " << before.tabs[t].name;
                }

                ASSERT_TRUE(session.saveSceneFile(saved.string(), error)) << error;
            }
            emu::Session reloaded;
            ASSERT_TRUE(loaded(reloaded, saved.string(), error)) << error;
            std::string reloadedBytes;
            exported(reloaded, reloadedBytes);
            EXPECT_EQ(reloadedBytes, afterBytes);

            // Layout's numbering, and the parents the edit left.
            uint32_t objects = 0, bones = 0, lights = 0, cameras = 0, object = 0;
            // Recomputes each ID from the item's position among its own type. Bones count from
            // zero again under each object and use the index of the object last seen, so they must
            // come after their object and before the next one.
            for (const emu::Item &item : reloaded.scene.items) {
                uint32_t expectedId = 0;
                switch (item.type) {
                case emu::ItemType::Object:
                    object = objects++;
                    bones = 0;
                    expectedId = emu::layoutItemId(item.type, object);
                    break;
                case emu::ItemType::Bone: expectedId = emu::layoutItemId(item.type, bones++, object); break;
                case emu::ItemType::Light: expectedId = emu::layoutItemId(item.type, lights++); break;
                case emu::ItemType::Camera: expectedId = emu::layoutItemId(item.type, cameras++); break;
                }
                EXPECT_EQ(item.id, expectedId) << item.name;
            }
            // The order matters: deleted items go first, then the listed changes are applied,
            // which also adds new nulls, and last any parent that was itself deleted is blanked.
            for (const std::string &name : edit.gone) parents.erase(name);
            for (const auto &[name, parent] : edit.parents) parents[name] = parent;
            for (auto &[name, parent] : parents) {
                if (edit.gone.count(parent) != 0) parent = "";
            }
            std::map<std::string, std::string> renamedParents;
            for (const auto &[name, parent] : parents) {
                auto rename = [&edit](const std::string &n) {
                    auto found = edit.renamed.find(n);
                    return found != edit.renamed.end() ? found->second : n;
                };
                // Renames apply to both sides of the pair. After B0 becomes "Bone 0", the entry B1
                // to B0 has to read B1 to "Bone 0".
                renamedParents[rename(name)] = rename(parent);
            }
            EXPECT_EQ(parentsOf(reloaded.scene), renamedParents);

            emu::SceneNames names(reloaded.scene);
            emu::StoredPicker stored = emu::storedPicker(*reloaded.firstPicker());
            emu::PickerFile current;
            ASSERT_TRUE(emu::readPicker(reloadedBytes, "export", current, error)) << error;
            // Checks the picker stored in the reloaded scene against that scene's item names and
            // its fresh export. Warnings count as failures too.
            emu::PickerCheck check = emu::checkPicker(names, stored, &current);
            EXPECT_EQ(check.errors(), 0u);
            EXPECT_EQ(check.warnings(), 0u);
        }
    }
}

// Edits that are refused change nothing and say why.
TEST_F(ItemEditsTest, RefusedEditsSayWhy) {
    struct Refused {
        const char *script;
        const char *reason;
    };
    // Each script is a single command that must fail with an error containing the given text. Hips
    // under Head would close a loop, as Head hangs under Spine and Spine under Hips. B1 cannot go
    // under Hips because it is a bone of Body.
    const Refused cases[] = {
        {"rename-item Body Torso", "is loaded from a file"},
        {"rename-item Head \" Head\"", "blank"},
        {"rename-item Head \"\"", "1 to 259 bytes"},
        {"add-null \"10000009 x\"", "hexadecimal"},
        {"parent-item Hips Head", "an item under it"},
        {"parent-item Hips Hips", "itself"},
        {"parent-item B1 Hips", "a bone's parent is its object"},
        {"delete-items Cam", "does not delete cameras"},
        {"delete-items Nobody", "no item named \"Nobody\""},
    };
    fs::path scene = dir / "refusals.lws";
    std::ofstream(scene, std::ios::binary) << rigScene(5, false);
    std::string original = readFile(scene);
    for (const Refused &refused : cases) {
        SCOPED_TRACE(refused.script);
        std::string error;
        // A new session for every case, so that no refusal can be influenced by the one before it.
        emu::Session session;
        ASSERT_TRUE(loaded(session, scene.string(), error)) << error;
        emu::Script script;
        ASSERT_TRUE(emu::parseScript(refused.script, "edit.tess", script, error)) << error;
        emu::SessionPlayer player(session, emu::PlayOptions{.inputDir = dir.string(), .outputDir = dir.string()});
        EXPECT_FALSE(player.play(script, error));
        EXPECT_NE(error.find(refused.reason), std::string::npos) << error;
        // Compares the scene in memory with the file it was loaded from, byte for byte, so even a
        // partly applied edit would show.
        EXPECT_EQ(session.saveScene(), original);
    }
}

} // namespace
