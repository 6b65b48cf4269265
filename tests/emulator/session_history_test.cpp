// Undo and redo of the session's history: each kind of change undone gives
// back the exact scene text (every instance's block in it) and the open
// editor showing it, redone gives the change back; a new change after an
// undo drops what could be redone; a step that changes nothing is none; the
// history holds its steps within its bounds; the saved state is known again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "test_files.h"
#include "ui/panel_controls.h"
#include "ui/panel_surface.h"

namespace {

const std::string kHero = std::string(TESSARUNE_SOURCE_DIR) + "/examples/hero.lws";

// Starts a test with the example scene loaded and the editor open on its first instance. The
// helpers work the editor by label as a user would and record a failure where the session refuses,
// so the tests read as plain lists of actions.
struct HistoryTest : ModuleFixture {
    void SetUp() override {
        // The base fixture has to be set up first, since the lines below already use its session.
        ModuleFixture::SetUp();
        std::string error;
        ASSERT_TRUE(session.loadSceneFile(kHero, error)) << error;
        // Takes the place of the colour dialog. Returning true accepts the fixed colour, so
        // pressing a colour button changes the scene without anyone to answer.
        session.answerColorPick = [](LWColorPickLocal &request) {
            request.red = 0.2f;
            request.green = 0.4f;
            request.blue = 0.6f;
            return true;
        };
        open(1);
    }

    // Instances are counted from 1 here, so open(1) shows instances[0]. The size is checked first,
    // which keeps the index within the list.
    void open(size_t instance) {
        ASSERT_GE(session.instances.size(), instance);
        session.openOptions(session.instances[instance - 1].get());
        ASSERT_NE(session.shownPanel(), nullptr);
    }

    // `index` picks among controls with the same label, starting at 0. The tests look a control up
    // again at each use and keep no reference across an undo, which may load the instance anew.
    emu::Control &control(const std::string &label, int index = 0) {
        std::string reason;
        emu::Control *found = session.control(emu::ControlRef{label, index}, reason);
        EXPECT_NE(found, nullptr) << reason;
        // A reference has to be returned even when nothing was found. This empty control lets the
        // test run on with its failure recorded.
        static emu::Control none;
        return found != nullptr ? *found : none;
    }

    // Looks ids up by name at the moment of use; a missing item is recorded as a failure and gives
    // 0.
    uint32_t id(const std::string &name) {
        const emu::Item *item = session.itemNamed(name);
        EXPECT_NE(item, nullptr) << name;
        return item != nullptr ? item->id : 0;
    }

    void press(const std::string &label, int index = 0) {
        std::string reason;
        EXPECT_TRUE(session.press(control(label, index), reason)) << reason;
    }

    // Values of any kind are entered as text: "31" for a number, "0" to switch a toggle off, or a
    // name as it is.
    void type(const std::string &label, const std::string &text, int index = 0) {
        std::string reason;
        EXPECT_TRUE(session.setValue(control(label, index), text, reason)) << reason;
    }

    // A drag is a press at the first point, one move and a release at the second. The release
    // repeats the move's position, so it adds no movement of its own.
    void drag(int x1, int y1, int x2, int y2) {
        std::string reason;
        EXPECT_TRUE(session.mouse(emu::MouseAction::Down, x1, y1, reason)) << reason;
        EXPECT_TRUE(session.mouse(emu::MouseAction::Move, x2, y2, reason)) << reason;
        EXPECT_TRUE(session.mouse(emu::MouseAction::Up, x2, y2, reason)) << reason;
    }

    // One step as a front end makes it.
    void step(const std::string &label, const std::function<void()> &change) {
        // What `change` does before endStep becomes one step under `label`, however many calls it
        // makes. If the scene's text ends up the same, no step is kept.
        session.beginStep(label);
        change();
        session.endStep();
    }

    // A shown panel is not enough; its state must also say that it is open.
    bool editorOpen() const {
        emu::Panel *panel = session.shownPanel();
        return panel != nullptr && panel->state.isOpen;
    }
};

// One kind of change to be undone and redone. `label` names the step and appears in failure
// messages.
struct Change {
    const char *label;
    // Gets the fixture as an argument, because the table outlives the single test and cannot hold
    // on to one.
    std::function<void(HistoryTest &)> make;
    bool editorStays = true; // the instance shown in the editor is in both states
};

// Built on the first call and then shared. The functions look items up by name when they run,
// since the test loads the scene again before each change.
const std::vector<Change> &changes() {
    static const std::vector<Change> table = {
        {"Move Hand L", [](HistoryTest &t) { t.session.moveItem(t.id("Hand L"), 7.5, -2); }},
        {"Rename Hips",
         [](HistoryTest &t) {
             std::string error;
             EXPECT_TRUE(t.session.renameItem(t.id("Hips"), "Pelvis", error)) << error;
         }},
        {"Add Null Prop",
         [](HistoryTest &t) {
             std::string error;
             uint32_t added = 0;
             EXPECT_TRUE(t.session.addNull("Prop", t.id("Hand L"), added, error)) << error;
         }},
        {"Parent Foot L",
         [](HistoryTest &t) {
             std::string error;
             EXPECT_TRUE(t.session.parentItem(t.id("Foot L"), 0, error)) << error;
         }},
        {"Delete Arm L",
         [](HistoryTest &t) {
             std::string error;
             EXPECT_TRUE(t.session.deleteItems({t.id("Arm L")}, error)) << error;
         }},
        // Destroying any instance closes the module's one editor.
        {"Add master", [](HistoryTest &t) { t.addMaster(); }, false},
        {"Remove master", [](HistoryTest &t) { t.session.removeMaster(t.session.instances.front().get()); }, false},
        {"Press Add", [](HistoryTest &t) { t.press("Add"); }},
        {"Press Delete", [](HistoryTest &t) { t.press("Delete", 1); }},
        {"Type Button Width", [](HistoryTest &t) { t.type("Button Width", "31"); }},
        {"Type Character Name", [](HistoryTest &t) { t.type("Character Name", "Villain"); }},
        {"Type Tab Name", [](HistoryTest &t) { t.type("Tab Name", "Torso"); }},
        {"Toggle Button Text", [](HistoryTest &t) { t.type("Button Text", "0"); }},
        {"Press Normal Color", [](HistoryTest &t) { t.press("Normal Color"); }},
        {"Drag in the lists", [](HistoryTest &t) { t.drag(30, 91, 30, 127); }},
        {"Add Select Item",
         [](HistoryTest &t) {
             // The button works on the current selection, so the items are selected first, within
             // the same step.
             t.session.select({t.id("Head"), t.id("Camera")});
             t.press("Add Select Item");
         }},
    };
    return table;
}

TEST_F(HistoryTest, EachChangeIsUndoneAndRedoneExactly) {
    for (const Change &change : changes()) {
        SCOPED_TRACE(change.label);
        std::string error;
        // Loading again gives all changes the same start and an empty history, which is why a
        // single undo below must leave nothing more to undo.
        ASSERT_TRUE(session.loadSceneFile(kHero, error)) << error;
        open(1);
        // Taken after the editor is open, because opening can itself change a picker, for instance
        // by giving it a first tab.
        const std::string before = session.saveScene();
        step(change.label, [&] { change.make(*this); });
        const std::string after = session.saveScene();
        // Without this, a change that did nothing would pass the comparisons below without testing
        // anything.
        ASSERT_NE(before, after) << "the change changed nothing";
        EXPECT_EQ(session.history.undoLabel(), change.label);

        ASSERT_TRUE(session.undo(error)) << error;
        EXPECT_EQ(session.saveScene(), before);
        EXPECT_EQ(session.history.redoLabel(), change.label);
        EXPECT_FALSE(session.history.canUndo());
        // Adding or removing a master closes the editor, so for those rows its state is not
        // checked.
        if (change.editorStays) {
            EXPECT_TRUE(editorOpen());
        }

        ASSERT_TRUE(session.redo(error)) << error;
        EXPECT_EQ(session.saveScene(), after);
        EXPECT_FALSE(session.history.canRedo());
        // Undoing once more shows that a redone step can be undone again and still leads to the
        // exact start.
        ASSERT_TRUE(session.undo(error)) << error;
        EXPECT_EQ(session.saveScene(), before);
    }
}

// The editor stays open on the instance, its fields and lists showing what
// was loaded, and every control works on it.
TEST_F(HistoryTest, TheOpenEditorShowsTheRestoredPicker) {
    // Two steps on different fields, so that the single redo below can show which of them comes
    // back.
    step("Type Button Width", [&] { type("Button Width", "31"); });
    step("Type Tab Name", [&] { type("Tab Name", "Torso"); });
    std::string error;
    ASSERT_TRUE(session.undo(error)) << error;
    ASSERT_TRUE(session.undo(error)) << error;
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(control("Button Width").number, 14);
    EXPECT_EQ(control("Tab Name").text, "Body");
    // After two undos the next redo is the older step, so the width returns to 31 while the tab's
    // name is not yet changed again.
    ASSERT_TRUE(session.redo(error)) << error;
    EXPECT_EQ(control("Button Width").number, 31);
    // A fresh edit on the restored instance must reach both the field and the saved text. Index 1
    // is the second control labelled Height.
    step("Type Height", [&] { type("Height", "150", 1); });
    EXPECT_EQ(control("Height", 1).number, 150);
    EXPECT_NE(session.saveScene().find("{ h 150 }"), std::string::npos);
}

// A picker without a tab, loaded in place under the open editor, still
// takes a new tab from Add.
TEST_F(HistoryTest, APickerWithoutATabLeavesAddWorking) {
    const std::filesystem::path scene = std::filesystem::temp_directory_path() / "history_no_tab.lws";
    // The picker's block holds a name and nothing else, which is the case of a picker with no tab.
    writeFile(scene, "LWSC\n5\n\nPlugin MasterHandler 1 Tessarune\n{ name \"Empty\" }\nEndPlugin\n\n"
                     "AddNullObject 10000000 Root\n");
    std::string error;
    ASSERT_TRUE(session.loadSceneFile(scene.string(), error)) << error;
    // Saved before the editor opens, as opening adds a tab.
    const std::string tabless = session.saveScene();
    // The step is opened by hand so that it also covers the opening of the editor. Were it begun
    // after open(1), the tab added there would lie outside the step, and undo could not return to
    // the text without a tab.
    session.beginStep("Press Add");
    open(1); // the editor gives the picker a tab of its own
    press("Add");
    session.endStep();
    ASSERT_TRUE(session.undo(error)) << error;
    ASSERT_EQ(session.saveScene(), tabless);
    ASSERT_TRUE(editorOpen());
    // Pressed again without a step, since only its effect on the restored picker matters here.
    press("Add");
    EXPECT_NE(session.saveScene().find("{ tab"), std::string::npos) << session.saveScene();
    // Renaming the tab shows that the editor's fields are tied to the new tab and not to one from
    // before the undo.
    type("Tab Name", "Fresh");
    EXPECT_NE(session.saveScene().find("\"Fresh\""), std::string::npos);
    std::filesystem::remove(scene);
}

// The order is Width, Left, undo of Left, then Margin Top. Left can no longer be redone, and
// undoing Margin Top leads back to Width, so the dropped step is gone from both directions.
TEST_F(HistoryTest, ANewChangeAfterAnUndoDropsTheRedo) {
    step("Type Width", [&] { type("Width", "500"); });
    step("Type Left", [&] { type("Left", "20"); });
    std::string error;
    ASSERT_TRUE(session.undo(error)) << error;
    EXPECT_TRUE(session.history.canRedo());
    step("Type Margin Top", [&] { type("Margin Top", "30"); });
    EXPECT_FALSE(session.history.canRedo());
    EXPECT_FALSE(session.redo(error));
    EXPECT_EQ(error, "there is nothing to redo");
    EXPECT_EQ(session.history.undoLabel(), "Type Margin Top");
    ASSERT_TRUE(session.undo(error)) << error;
    EXPECT_EQ(session.history.undoLabel(), "Type Width");
}

// Typing the value a field holds, exporting, selecting: no step.
TEST_F(HistoryTest, AStepThatChangesNothingIsNone) {
    // The field already holds 14, so the scene's text stays as it was.
    step("Type Button Width", [&] { type("Button Width", "14"); });
    // The selection is not part of the text that is compared, so it makes no step.
    step("Select", [&] { session.select({id("Head")}); });
    EXPECT_FALSE(session.history.canUndo());
    std::string error;
    EXPECT_FALSE(session.undo(error));
    EXPECT_EQ(error, "there is nothing to undo");
}

TEST_F(HistoryTest, TwoHundredAndFiftyStepsGoBackToTheStart) {
    const std::string start = session.saveScene();
    const uint32_t hand = id("Hand L");
    // The position differs in each round, from (0, 0) to (249, -249), so no round is dropped as an
    // unchanged step. The count of 250 below confirms this.
    for (int i = 0; i < 250; ++i) step("Move Hand L", [&] { session.moveItem(hand, i, -i); });
    EXPECT_EQ(session.history.steps(), 250u);
    std::string error;
    for (int i = 0; i < 250; ++i) ASSERT_TRUE(session.undo(error)) << i << ": " << error;
    EXPECT_FALSE(session.history.canUndo());
    EXPECT_EQ(session.saveScene(), start);
    // Redoing the whole way must end at the last position, x 249 and y -249.
    for (int i = 0; i < 250; ++i) ASSERT_TRUE(session.redo(error)) << i << ": " << error;
    double x = 0, y = 0;
    session.scene.schemaPos(*session.scene.find(hand), x, y);
    EXPECT_EQ(x, 249);
    EXPECT_EQ(y, -249);
}

TEST_F(HistoryTest, TheHistoryKeepsWithinItsBounds) {
    const uint32_t hand = id("Hand L");
    // The size of one saved scene serves as the measure, so the limits below do not depend on how
    // large the example is.
    const size_t one = session.saveScene().size();
    // Room for ten texts of the scene. The range checked below, 5 to 9 steps, means that a step
    // may take more than one text's size but no more than about two.
    session.history.setLimits(emu::SessionHistory::kMaxSteps, 10 * one);
    for (int i = 0; i < 40; ++i) step("Move Hand L", [&] { session.moveItem(hand, i, 1); });
    EXPECT_LE(session.history.bytes(), 10 * one);
    EXPECT_GE(session.history.steps(), 5u);
    EXPECT_LT(session.history.steps(), 10u);
    // A lower limit takes effect at once, without waiting for the next step.
    session.history.setLimits(3, emu::SessionHistory::kMaxBytes);
    EXPECT_EQ(session.history.steps(), 3u);
    // The newest steps are the ones kept.
    std::string error;
    // With three steps kept, the hand is at 39, 38 and 37 before the three undos. It then stands
    // at 36 with nothing left to undo, so it was the older steps that were dropped.
    for (int i = 39; i > 36; --i) {
        double x = 0, y = 0;
        session.scene.schemaPos(*session.scene.find(hand), x, y);
        EXPECT_EQ(x, i);
        ASSERT_TRUE(session.undo(error)) << error;
    }
    EXPECT_FALSE(session.history.canUndo());
}

// The saved mark belongs to a state and not to a moment: leaving that state by an edit clears
// atSaved(), and coming back by undo sets it again.
TEST_F(HistoryTest, TheSavedStateIsKnownAgain) {
    session.markSaved();
    EXPECT_TRUE(session.history.atSaved());
    step("Type Width", [&] { type("Width", "500"); });
    EXPECT_FALSE(session.history.atSaved());
    std::string error;
    ASSERT_TRUE(session.undo(error)) << error;
    EXPECT_TRUE(session.history.atSaved());
    ASSERT_TRUE(session.redo(error)) << error;
    EXPECT_FALSE(session.history.atSaved());
    // The mark moves to the state after the redo, so the undo that led to the saved state before
    // now leads away from it.
    session.markSaved();
    ASSERT_TRUE(session.undo(error)) << error;
    EXPECT_FALSE(session.history.atSaved());
    // A load starts afresh.
    ASSERT_TRUE(session.loadSceneFile(kHero, error)) << error;
    EXPECT_FALSE(session.history.canUndo());
    EXPECT_FALSE(session.history.canRedo());
}

// Point counts read from the objects' own files are no part of the scene's
// text; they come back all the same.
TEST_F(HistoryTest, PointCountsReadFromObjectFilesStay) {
    emu::Item *body = session.scene.find(0x1000000D);
    ASSERT_NE(body, nullptr);
    // Set directly on the item and outside any step, so the history has no record of it and an
    // undo must carry the value over by itself.
    body->points = 0; // as its file would count them, against the scene's NumPoints line
    step("Move Hand L", [&] { session.moveItem(id("Hand L"), 1, 2); });
    std::string error;
    ASSERT_TRUE(session.undo(error)) << error;
    // The item is looked up again, as the undo may have replaced the one `body` points to.
    EXPECT_EQ(session.scene.find(0x1000000D)->points, 0);
    ASSERT_TRUE(session.redo(error)) << error;
    EXPECT_EQ(session.scene.find(0x1000000D)->points, 0);
}

// A scene read in the binary form is restored from its binary bytes and
// saved in that form again.
TEST_F(HistoryTest, ABinarySceneStaysBinary) {
    const std::filesystem::path binary = std::filesystem::temp_directory_path() / "history_binary.lwsb";
    std::string error;
    // The example is text, so it is first written out in the binary form and loaded from there to
    // get a scene of that kind.
    ASSERT_TRUE(session.saveSceneFile(binary.string(), error, emu::SceneForm::Binary)) << error;
    ASSERT_TRUE(session.loadSceneFile(binary.string(), error)) << error;
    open(1);
    // For this scene saveScene gives the binary form, so the comparison below is one of exact
    // bytes.
    const std::string before = session.saveScene();
    step("Type Button Width", [&] { type("Button Width", "31"); });
    step("Move Hand L", [&] { session.moveItem(id("Hand L"), 1, 2); });
    ASSERT_TRUE(session.undo(error)) << error;
    ASSERT_TRUE(session.undo(error)) << error;
    // Checked apart from the bytes, since the form decides how the next save is written.
    EXPECT_EQ(session.scene.file.form, emu::SceneForm::Binary);
    EXPECT_EQ(session.saveScene(), before);
    EXPECT_EQ(control("Button Width").number, 14);
    std::filesystem::remove(binary);
}

// Removing a master and undoing it brings an instance back in its place,
// with its block; the other instance stays the very same one.
TEST_F(HistoryTest, AnInstanceRemovedComesBackInItsPlace) {
    // Added outside a step, so removing the other master is the only thing in the history.
    emu::MasterInstance *second = addMaster();
    std::string error;
    session.closePanel(error);
    open(2);
    // A name of its own makes the two blocks differ, so an instance restored in the wrong place
    // would show in the text.
    type("Character Name", "Second");
    session.closePanel(error);
    const std::string before = session.saveScene();
    // Used only to name the instance to remove; after the step it must not be followed, as the
    // instance that returns may be another object.
    emu::MasterInstance *first = session.instances.front().get();
    step("Remove master", [&] { session.removeMaster(first); });
    ASSERT_EQ(session.instances.size(), 1u);
    ASSERT_TRUE(session.undo(error)) << error;
    ASSERT_EQ(session.instances.size(), 2u);
    // The pointer is the same and the index is 1 again, so the instance that stayed was neither
    // rebuilt nor left in front.
    EXPECT_EQ(session.instances[1].get(), second);
    EXPECT_EQ(session.saveScene(), before);
    // Opening the first place and finding "Hero" shows that the restored instance got its own
    // block back and not the second one's.
    open(1);
    EXPECT_EQ(control("Character Name").text, "Hero");
}

} // namespace
