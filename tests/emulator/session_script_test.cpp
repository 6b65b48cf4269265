// Session scripts: the reader's checks with their line numbers, and playing
// against the real module, where a failing `expect` names its line and what
// the screen showed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "module_fixture.h"
#include "script/script_steps.h"
#include "script/session_player.h"
#include "script/session_script.h"
#include "ui/panel_services.h"

namespace {

// The step at `index` if it is a `Step`, else null.
template <typename Step> const Step *stepAt(const emu::Script &script, size_t index) {
    // The cast yields null when the step is of another type, so callers assert on the result
    // before using it. `at` throws for an index past the end instead of reading beyond the vector.
    // The script keeps ownership, so the pointer is good only while the script lives.
    return dynamic_cast<const Step *>(script.steps.at(index).get());
}

TEST(SessionScriptReader, ReadsEveryStepAndItsArguments) {
    // Two layers of escapes meet in the `type` line: the C++ literal puts `"say \"hi\" \\"` into
    // the script, and the script reader turns that into `say "hi" \`, which is the text compared
    // below.
    const char *text = "# a comment line\n"
                       "load \"scenes/hero one.lws\"   # trailing comment\n"
                       "\n"
                       "type Height#2 \"say \\\"hi\\\" \\\\\"\n"
                       "answer-color 0 128 255\n"
                       "answer-file cancel\n"
                       "mouse move -3 600\n"
                       "key down shift\n"
                       "save out.lws binary\n"
                       "expect checked 0 2\n"
                       "expect items none\n"
                       "expect current-tab Body unhighlighted\n"
                       "drag 10 90 10 130 4\n";
    emu::Script script;
    std::string error;
    // Asserted rather than expected, because the lookups below index into the steps that a
    // successful parse leaves.
    ASSERT_TRUE(emu::parseScript(text, "s.tess", script, error)) << error;
    ASSERT_EQ(script.steps.size(), 11u);
    // Each line becomes the step its first word names, its arguments in typed fields.
    const auto *load = stepAt<emu::LoadStep>(script, 0);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->line, 2);
    EXPECT_EQ(load->path, "scenes/hero one.lws");
    // The kept source has its quotes but neither the trailing comment nor the blanks before it.
    EXPECT_EQ(load->source, "load \"scenes/hero one.lws\"");
    const auto *type = stepAt<emu::TypeStep>(script, 1);
    ASSERT_NE(type, nullptr);
    // `Height#2` is split at the `#` into a label and an index. Indexes start at 1; the bad-line
    // cases below show `#0` being refused.
    EXPECT_EQ(type->control.label, "Height");
    EXPECT_EQ(type->control.index, 2);
    EXPECT_EQ(type->text, "say \"hi\" \\");
    const auto *colour = stepAt<emu::AnswerColorStep>(script, 2);
    ASSERT_NE(colour, nullptr);
    // The optional is what tells a given colour from `cancel`, so it must be filled before it is
    // dereferenced on the next line.
    ASSERT_TRUE(colour->colour.has_value());
    EXPECT_EQ(*colour->colour, (emu::Rgb{0, 128, 255}));
    const auto *file = stepAt<emu::AnswerFileStep>(script, 3);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->path.has_value()) << "cancel";
    const auto *mouse = stepAt<emu::MouseStep>(script, 4);
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->action, emu::MouseAction::Move);
    // A negative coordinate is read as it stands, so a script can point left of the origin.
    EXPECT_EQ(mouse->at.x, -3);
    EXPECT_EQ(mouse->at.y, 600);
    const auto *key = stepAt<emu::KeyStep>(script, 5);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->down);
    EXPECT_EQ(key->key, 4192u);
    const auto *save = stepAt<emu::SaveStep>(script, 6);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->form, emu::SceneForm::Binary);
    const auto *checked = stepAt<emu::CheckedCheck>(script, 7);
    ASSERT_NE(checked, nullptr);
    // Rows keep the order in which they were written, and 0 is a valid row, unlike a control
    // index.
    EXPECT_EQ(checked->rows, (std::vector<int>{0, 2}));
    const auto *items = stepAt<emu::NamesCheck>(script, 8);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->shown, emu::NamesCheck::Items);
    // The word `none` is read as an empty list, not as one item with that name.
    EXPECT_TRUE(items->names.empty()) << "none";
    const auto *tab = stepAt<emu::CurrentTabCheck>(script, 9);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->name, "Body");
    EXPECT_TRUE(tab->unhighlighted);
    const auto *drag = stepAt<emu::DragStep>(script, 10);
    ASSERT_NE(drag, nullptr);
    // Comparing all five numbers as one vector prints them all together on a failure. The fifth,
    // 4, is the move count that follows the two points.
    EXPECT_EQ((std::vector<int>{drag->from.x, drag->from.y, drag->to.x, drag->to.y, drag->moves}),
              (std::vector<int>{10, 90, 10, 130, 4}));
}

// Each case is one bad line and a fragment of the message it must give. The fragments are often
// only the end of it, after the usage text of the step.
TEST(SessionScriptReader, BadLinesFailWithTheirLineNumber) {
    struct Case {
        const char *line;
        const char *message;
    } cases[] = {
        {"jump 3", "unknown step \"jump\""},
        {"load", "load SCENE: takes 1 argument, not 0"},
        {"press", "press LABEL[#N]: takes 1 argument, not 0"},
        {"answer-color 0 0 256", "a colour component must be 0 to 255, not 256"},
        {"answer-color red", "takes 3 arguments, not 1"},
        {"mouse click 1 2", "the mouse action must be down, move or up"},
        {"mouse down 1", "takes 3 arguments, not 2"},
        {"mouse down 1 y", "a coordinate must be an integer, not \"y\""},
        {"key down meta", "the key must be ctrl, alt or shift"},
        {"save out.lws zip", "the form must be text or binary"},
        {"open 0", "the instance number must be 1 to 1000, not 0"},
        {"type \"Tab Name", "a quoted word is not closed"},
        {"type \"Tab\"Name x", "a quoted word runs into the next one"},
        {"expect", "expect needs what to check"},
        {"expect colour Normal 1 2 3", "expect: unknown check \"colour\""},
        {"expect panel shown", "the panel state must be open, closed or none"},
        {"expect current-tab Body lit", "must be \"unhighlighted\""},
        {"expect checked 1 x", "a row must be an integer"},
        {"toggle Height#0", "the control index must be 1 to 99, not 0"},
        {"click-picker Body", "click-picker TAB NAME [shift]: takes 2 to 3 arguments, not 1"},
        {"click-picker Body Hips ctrl", "the word after the name must be \"shift\", not \"ctrl\""},
        {"expect picker-selected", "takes at least 1 argument, not 0"},
        {"move-item Hips 1", "move-item NAME X Y: takes 3 arguments, not 2"},
        {"move-item Hips 1 2e", "a Schematic coordinate must be a decimal number, not \"2e\""},
        {"move-item Hips nan 0", "a Schematic coordinate must be a decimal number, not \"nan\""},
        {"expect position Hips 1 inf", "a Schematic coordinate must be a decimal number, not \"inf\""},
        {"arrange-from-view", "arrange-from-view front|side|top [NAME...] [--scale S] [--frame F]: takes at least 1"},
        {"arrange-from-view back Hips", "the view must be front, side or top, not \"back\""},
        {"arrange-from-view front Hips --scale", "--scale needs a number after it"},
        {"arrange-from-view front --scale 0", "--scale must be positive, not 0"},
        {"arrange-from-view front --scale -1 Hips", "--scale must be positive, not -1"},
        {"arrange-from-view top --frame 1x", "--frame must be followed by a decimal number, not \"1x\""},
        {"arrange-from-view side --frame inf", "--frame must be followed by a decimal number, not \"inf\""},
    };
    for (const Case &c : cases) {
        std::string text = std::string("add-master\n# fine so far\n") + c.line + "\nopen\n";
        emu::Script script;
        std::string error;
        EXPECT_FALSE(emu::parseScript(text, "bad.tess", script, error)) << c.line;
        // With a start position of 0, `rfind` can match only at the very beginning, so this is a
        // prefix test: the message must open with file and line.
        EXPECT_EQ(error.rfind("bad.tess:3: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.line << " gave: " << error;
        EXPECT_TRUE(script.steps.empty()) << "a bad script keeps no steps";
    }
}

// Plays script texts against the fixture's session, with one output folder shared by the tests of
// this suite.
struct SessionPlayerTest : ModuleFixture {
    // Nothing here empties this folder, so files of an earlier test or run can still be in it. A
    // test that checks for a missing file has to remove it first.
    std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "session_player_test";

    // This override hides the base version, so the base set-up has to be called by hand, and it
    // goes first. Creating a folder that already exists is no error.
    void SetUp() override {
        ModuleFixture::SetUp();
        std::filesystem::create_directories(out);
    }

    // Parses the whole text first and plays it only if that worked. False therefore means either a
    // bad line or a step that failed while playing, with the reason in `error`. Each call makes a
    // new player but uses the same session, so what a script changed is still there for the next
    // call.
    bool play(const std::string &text, std::string &error) {
        emu::Script script;
        if (!emu::parseScript(text, "play.tess", script, error)) return false;
        // Scenes are named relative to the examples folder, which is why the scripts can say just
        // `load hero.lws`, while written files go to `out`. Designated initialisers must follow
        // the order in which the fields are declared.
        emu::SessionPlayer player(session, emu::PlayOptions{.inputDir = TESSARUNE_SOURCE_DIR "/examples",
                                                            .outputDir = out.string(),
                                                            .verbose = false});
        return player.play(script, error);
    }
};

// These lines are all well formed, so they pass the reader and fail only when played. The position
// case differs from the real value by 0.000001, which shows that the check tells apart values that
// differ in the last printed decimal.
TEST_F(SessionPlayerTest, FailingChecksNameTheLineAndWhatDiffered) {
    struct Case {
        const char *step;
        const char *message;
    } cases[] = {
        {"expect value Width 123", "play.tess:3: expect value Width 123: \"Width\" shows \"400\", expected \"123\""},
        {"expect value Height 400", "2 controls are labelled \"Height\": name one as \"Height#1\" to \"Height#2\""},
        {"expect value Height#3 1", "only 2 controls are labelled \"Height\""},
        {"expect value Colour 1", "the panel has no control labelled \"Colour\""},
        {"expect color \"Select Color\" 0 0 0", "\"Select Color\" shows 0 255 0, expected 0 0 0"},
        {"expect selection Hips", "the scene selection is nothing, expected \"Hips\""},
        {"expect instances 2", "the scene holds 1 instances, expected 2"},
        {"expect panel closed", "the panel is open, expected closed"},
        {"expect file nothing.xml", "nothing.xml was not written"},
        {"expect current-tab Hands", "\"Tab Name\" shows \"Body\", expected \"Hands\""},
        {"press Width", "\"Width\" is a NumControl, not a button or area"},
        {"type Width wide", "\"Width\" is a number field; \"wide\" is not an integer"},
        {"select Nobody", "the scene has no item named \"Nobody\""},
        {"open 2", "the scene holds 1 instances"},
        {"click-picker Legs Hips", "the picker has no tab \"Legs\""},
        {"click-picker Hands Hips", "tab \"Hands\" of the picker has no button for \"Hips\""},
        {"expect picker-selected Hips", "the picker shows selected nothing, expected \"Hips\""},
        {"expect position Hips 0 3.000001", "\"Hips\" stands at 0.000000 3.000000, expected 0.000000 3.000001"},
        {"move-item \"Eye Target\" 1 1", "\"Eye Target\" is locked"},
        {"move-item Nobody 1 1", "the scene has no item named \"Nobody\""},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_FALSE(play(std::string("load hero.lws\nopen\n") + c.step + "\n", error)) << c.step;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.step << " gave: " << error;
        EXPECT_EQ(error.rfind("play.tess:3: ", 0), 0u) << error;
        // The cases share one session, so the instance a case brought in is removed before the
        // next case loads the scene again. Several messages name exactly 1 instance.
        session.removeAllMasters();
    }
}

// A name far longer than any message should hold is quoted in part, with its
// length, wherever a step that fails while playing names it.
TEST_F(SessionPlayerTest, FailuresQuoteAHugeNameInPartWithItsLength) {
    // The name has no blanks or quotes, so it reads as a single word wherever a step puts it.
    const std::string huge(100000, 'N');
    // The expected form is the first 80 characters in quotes, then dots and the full length: 80 of
    // the 100000 are shown.
    const std::string shown = "\"" + huge.substr(0, 80) + "\"... (100000 bytes)";
    struct Case {
        std::string step;
        std::string message; // the reason, after the step's own text
    };
    const Case cases[] = {
        {"select " + huge, "the scene has no item named " + shown},
        {"move-item " + huge + " 1 1", "the scene has no item named " + shown},
        {"mirror-items Hips " + huge, "the scene has no item named " + shown},
        {"click-picker " + huge + " Hips", "the picker has no tab " + shown},
        {"click-picker Body " + huge, "tab \"Body\" of the picker has no button for " + shown},
        {"press " + huge, "the panel has no control labelled " + shown},
        {"expect value " + huge + " 1", "the panel has no control labelled " + shown},
        {"expect value Width " + huge, "\"Width\" shows \"400\", expected " + shown},
        {"expect current-tab " + huge, "\"Tab Name\" shows \"Body\", expected " + shown},
        {"expect selection " + huge, "the scene selection is nothing, expected " + shown},
        {"expect message " + huge, "no message " + shown + " was shown"},
        {"expect position " + huge + " 0 0", "the scene has no item named " + shown},
    };
    for (const Case &c : cases) {
        // The trace is cut to 30 characters, or a failure would print the whole name itself.
        SCOPED_TRACE(c.step.substr(0, 30));
        std::string error;
        EXPECT_FALSE(play("load hero.lws\nopen\n" + c.step + "\n", error));
        // The message repeats the step's own text before the reason, so that text has to be
        // shortened as well; uncut, it alone would be about 100000 bytes.
        EXPECT_LT(error.size(), 500u) << error;
        EXPECT_EQ(error.rfind("play.tess:3: ", 0), 0u) << error;
        // The leading colon ties the match to the reason that follows the step's text, so the name
        // quoted within that text cannot satisfy it.
        EXPECT_NE(error.find(": " + c.message), std::string::npos) << error;
        session.removeAllMasters();
    }
}

TEST_F(SessionPlayerTest, StepsActOnTheModuleAndChecksPass) {
    std::string error;
    // Typing 50 must show 100, so the check sees the value the module settled on and not an echo
    // of the text. An `answer-color` step stands before the press that asks for the colour: the
    // cancelled one leaves 255 255 255, the second sets 12 34 56. Loading the saved scene gives
    // panel state `none`, distinct from `closed` after `close`, and the reopened panel still shows
    // 100.
    EXPECT_TRUE(play("load hero.lws\n"
                     "open\n"
                     "expect panel open\n"
                     "type Width 50\n"
                     "expect value Width 100\n"
                     "answer-color cancel\n"
                     "press \"Normal Color\"\n"
                     "expect color \"Normal Color\" 255 255 255\n"
                     "answer-color 12 34 56\n"
                     "press \"Normal Color\"\n"
                     "expect color \"Normal Color\" 12 34 56\n"
                     "export picker\n"
                     "expect file picker.xml\n"
                     "save edited.lws\n"
                     "load edited.lws\n"
                     "expect panel none\n"
                     "open\n"
                     "expect value Width 100\n"
                     "close\n"
                     "expect panel closed\n",
                     error))
        << error;
}

// Written paths stay inside the output folder: the script reader refuses
// one that would leave it, so no step runs.
TEST_F(SessionPlayerTest, WrittenPathsOutsideTheOutputFolderAreRefusedBeforeAnythingRuns) {
    // This is the file that `../escaped.lws` means when taken from `out`, so one path serves both
    // as an absolute argument and as the place to look for an escaped file.
    const std::string outside = (out.parent_path() / "escaped.lws").string();
    struct Case {
        std::string step;
        std::string message; // after "play.tess:3: "
    };
    // Climbing is judged over the whole path: `sub/../../escaped.lws` goes down one folder and up
    // two, which ends one above the output folder.
    const std::string climbs = " climbs out of the output folder with \"..\"";
    const std::string absolute = " is an absolute path; paths are taken inside the output folder";
    const Case cases[] = {
        {"save ../escaped.lws", "save SCENE [text|binary]: \"../escaped.lws\"" + climbs},
        {"save sub/../../escaped.lws binary", "save SCENE [text|binary]: \"sub/../../escaped.lws\"" + climbs},
        {"save " + outside, "save SCENE [text|binary]: \"" + outside + "\"" + absolute},
        {"answer-file /tmp/escaped.xml", "answer-file PATH | answer-file cancel: \"/tmp/escaped.xml\"" + absolute},
        {"export ../escaped.xml", "export OUT.xml: \"../escaped.xml\"" + climbs},
        {"snapshot ../escaped.png", "snapshot OUT.png: \"../escaped.png\"" + climbs},
        {"expect file ../escaped.lws", "expect file PATH (in the output folder): \"../escaped.lws\"" + climbs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        // The folder outlives a run, so an old `early.lws` is removed to make its absence below
        // mean something.
        std::filesystem::remove(out / "early.lws");
        std::string error;
        EXPECT_FALSE(play("add-master\nsave early.lws\n" + c.step + "\n", error));
        // The whole message is compared here, not a fragment, so nothing may follow the reason.
        EXPECT_EQ(error, "play.tess:3: " + c.message);
        EXPECT_TRUE(session.instances.empty());
        EXPECT_FALSE(std::filesystem::exists(out / "early.lws"));
        EXPECT_FALSE(std::filesystem::exists(outside));
    }
}

// `render --script` writes the script's files into its own --out folder.
TEST(SessionScriptCommand, RenderPlaysItsScriptIntoItsOutputFolder) {
    std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "render_script_out";
    // Starting from an empty folder means that the files found below come from this run.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::path script = folder / "edit.tess";
    // The stream is a temporary, destroyed at the end of this statement, so the script is flushed
    // and closed before the command reads it.
    std::ofstream(script) << "type Width 50\nsave edited.lws\n";
    // The `files` folder is not made here; the command has to create it. The picture path is given
    // in full and is independent of `--out`.
    std::string command = std::string(TESSARUNE_CLI_PATH) + " render " + TESSARUNE_SOURCE_DIR + "/examples/hero.lws " +
                          (folder / "panel.png").string() + " --script " + script.string() + " --out " +
                          (folder / "files").string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "files" / "edited.lws"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "panel.png"));

    std::ofstream(script) << "save ../edited.lws\n";
    // The first run left a picture. With it gone, a missing file below proves that the refused
    // script stopped the command before it drew anything.
    std::filesystem::remove(folder / "panel.png");
    command = std::string(TESSARUNE_CLI_PATH) + " render " + TESSARUNE_SOURCE_DIR + "/examples/hero.lws " +
              (folder / "panel.png").string() + " --script " + script.string() + " --out " +
              (folder / "files").string() + " 2>" + (folder / "stderr.txt").string();
    EXPECT_NE(std::system(command.c_str()), 0);
    // Seen from `files`, `../edited.lws` is this path, so this is where a file that got out would
    // appear.
    EXPECT_FALSE(std::filesystem::exists(folder / "edited.lws"));
    EXPECT_FALSE(std::filesystem::exists(folder / "panel.png"));
    std::ifstream err(folder / "stderr.txt");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("edit.tess:1: save SCENE [text|binary]: \"../edited.lws\" climbs out of"), std::string::npos)
        << message;
}

// Checks through the `run` command what the reader tests check in process: the first two lines are
// valid, but the third lacks its name, so neither of them may take effect.
TEST(SessionScriptCommand, ABadLineStopsTheScriptBeforeAnythingRuns) {
    std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "session_script_command";
    std::filesystem::create_directories(folder);
    // The folder is not cleared as a whole, so the one file whose absence is checked is removed by
    // itself.
    std::filesystem::remove(folder / "early.lws");
    std::filesystem::path script = folder / "bad.tess";
    std::ofstream(script) << "add-master\nsave early.lws\nexpect tabs\n";
    // The output folder is the one that holds the script, so a `save` that did run would put
    // `early.lws` exactly where the check below looks.
    std::string command = std::string(TESSARUNE_CLI_PATH) + " run " + script.string() + " --out " + folder.string() +
                          " 2>" + (folder / "stderr.txt").string();
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "early.lws"));
    std::ifstream err(folder / "stderr.txt");
    std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    // The search begins at the file name, so whatever the command prints before it does not
    // matter.
    EXPECT_NE(message.find("bad.tess:3: expect tabs NAME...: takes at least 1 argument"), std::string::npos) << message;
}

} // namespace
