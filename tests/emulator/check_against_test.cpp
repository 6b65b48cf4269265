// `tessarune check --against`: a scene edited by hand after its picker was
// exported, checked against that export. The scene is an LWSC 3 file, whose
// items take their IDs from the order they are declared in, so removing one
// line shifts every ID after it under the picker.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "command_folder.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Items 10000000 to 10000004 in turn; the tabs' buttons lie apart.
const std::string kScene = "LWSC\n3\n\n"
                           "AddNullObject Hips\n"
                           "SchematicPosition 0 0\n"
                           "AddNullObject Spine\n"
                           "SchematicPosition 0 2\n"
                           "AddNullObject HeadGoal_Ctrl\n"
                           "SchematicPosition 0 4\n"
                           "AddNullObject R_ArmGoal_Ctrl\n"
                           "SchematicPosition 2 3\n"
                           "AddNullObject L_Hand\n"
                           "SchematicPosition -2 2\n"
                           "\nPlugin MasterHandler 1 Tessarune\n"
                           "{ name \"Hero\" }\n"
                           "{ tab\n  { name \"Body\" }\n  { butname 1 }\n  { itemid\n"
                           "    { id 268435456 }\n    { id 268435457 }\n    { id 268435458 }\n"
                           "    { id 268435459 }\n    { id 268435460 }\n  }\n}\n"
                           "{ tab\n  { name \"Face\" }\n  { itemid\n    { id 268435458 }\n  }\n}\n"
                           "EndPlugin\n";

// One replacement in the scene's text. An empty `to` deletes what `from` matches.
struct Edit {
    std::string from, to;
};

// Applies the edits in order, each to the result of the one before, so a later `from` can also
// match text that an earlier edit put in. Only the first match is replaced: "{ id 268435458 }"
// stands in both tabs, and an edit of it would change Body and leave Face alone.
std::string edited(std::string text, const std::vector<Edit> &edits) {
    for (const Edit &edit : edits) {
        size_t at = text.find(edit.from);
        // An edit that matches nothing fails the test instead of quietly checking an unedited
        // scene. The `continue` is needed as well, since replace() throws when given npos as its
        // position.
        if (at == std::string::npos) {
            ADD_FAILURE() << "not in the scene: " << edit.from;
            continue;
        }
        text.replace(at, edit.from.size(), edit.to);
    }
    return text;
}

struct CheckAgainst : CommandFolder {};

// Exports the scene once, then checks one edited copy per case against that export. The statuses
// follow the report: 0 with warnings alone, 1 with any error, 2 when the earlier export cannot be
// read.
TEST_F(CheckAgainst, ReportsWhatTheButtonsSelectOtherwiseThanWhenExported) {
    writeFile(folder / "hero.lws", kScene);
    ASSERT_EQ(run("export " + path("hero.lws") + " " + path("hero.xml")), 0) << err;
    // Well-formed XML with the wrong root element. The root stands on the second line, which is
    // where the "bad.xml:2" expected below comes from.
    writeFile(folder / "bad.xml", "<?xml version=\"1.0\"?>\n<picker/>\n");
    // Five items in Body and one in Face. HeadGoal_Ctrl is in both tabs and counts twice.
    const std::string heading = "picker 1 \"Hero\": 2 tabs, 6 items\n";
    // The last two members have defaults, so a row names an export or a stderr text only when it
    // differs from the usual run.
    struct Case {
        const char *what;
        std::vector<Edit> edits;
        int status;
        std::string out;
        std::string against = "hero.xml";
        std::string err = ""; // found in stderr, which is otherwise empty
    };
    // The picker holds decimal IDs: 268435456 is 10000000 in hex. With HeadGoal_Ctrl's line
    // removed, R_ArmGoal_Ctrl becomes 10000002 and L_Hand 10000003, so buttons 3 and 4 select the
    // next item along, and button 5 finds nothing at 10000004. Tabs are paired by name, so a
    // rename counts as one tab added and one gone. The added R_Hand is declared last, gets
    // 10000005 (268435461) and shifts no other ID.
    const Case cases[] = {
        {"unchanged", {}, 0, heading + "0 errors, 0 warnings\n"},
        {"an item line removed, the IDs after it shift",
         {{"AddNullObject HeadGoal_Ctrl\n", ""}},
         1,
         heading + "error: tab \"Body\": item 10000004 is not in the scene (exported as \"L_Hand\")\n"
                   "error: tab \"Body\": button 3 selected \"HeadGoal_Ctrl\" when exported, now \"R_ArmGoal_Ctrl\"\n"
                   "error: tab \"Body\": button 4 selected \"R_ArmGoal_Ctrl\" when exported, now \"L_Hand\"\n"
                   "error: tab \"Face\": button 1 selected \"HeadGoal_Ctrl\" when exported, now \"R_ArmGoal_Ctrl\"\n"
                   "4 errors, 0 warnings\n"},
        {"a tab renamed",
         {{"{ name \"Face\" }", "{ name \"Head\" }"}},
         0,
         heading + "warning: tab \"Head\" was added since the export\n"
                   "warning: tab \"Face\" is gone since the export\n"
                   "0 errors, 2 warnings\n"},
        {"a tab added",
         {{"EndPlugin", "{ tab\n  { name \"Hands\" }\n  { itemid\n    { id 268435460 }\n  }\n}\nEndPlugin"}},
         0,
         "picker 1 \"Hero\": 3 tabs, 7 items\n"
         "warning: tab \"Hands\" was added since the export\n"
         "0 errors, 1 warning\n"},
        {"a button gone",
         {{"    { id 268435460 }\n", ""}},
         0,
         "picker 1 \"Hero\": 2 tabs, 5 items\n"
         "warning: tab \"Body\": button 5 \"L_Hand\" is gone since the export\n"
         "0 errors, 1 warning\n"},
        {"a button added",
         {{"SchematicPosition -2 2\n", "SchematicPosition -2 2\nAddNullObject R_Hand\nSchematicPosition 2 0\n"},
          {"    { id 268435460 }\n", "    { id 268435460 }\n    { id 268435461 }\n"}},
         0,
         "picker 1 \"Hero\": 2 tabs, 7 items\n"
         "warning: tab \"Body\": button 6 \"R_Hand\" was added since the export\n"
         "0 errors, 1 warning\n"},
        {"a button moved to half cover another",
         {{"SchematicPosition 0 2\n", "SchematicPosition 0.04 3.9\n"}},
         0,
         heading + "warning: tab \"Body\": the buttons of 10000001 \"Spine\" and 10000002 \"HeadGoal_Ctrl\" overlap "
                   "within 18x24 at 208, 8\n"
                   "0 errors, 1 warning\n"},
        {"a second picker is not compared",
         {{"EndPlugin\n", "EndPlugin\nPlugin MasterHandler 1 Tessarune\n{ name \"Hands\" }\n{ tab\n"
                          "  { name \"Body\" }\n  { itemid\n    { id 268435459 }\n  }\n}\nEndPlugin\n"}},
         0,
         heading + "picker 2 \"Hands\": 1 tab, 1 item\n0 errors, 0 warnings\n"},
        {"a malformed earlier export", {}, 2, "", "bad.xml", "bad.xml:2: the root element is <picker>"},
        {"no earlier export", {}, 2, "", "none.xml", "none.xml: cannot open"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The edited text goes to a file of its own. hero.xml therefore stays the export of the
        // unedited scene for every case.
        writeFile(folder / "case.lws", edited(kScene, c.edits));
        EXPECT_EQ(run("check " + path("case.lws") + " --against " + path(c.against)), c.status) << err;
        EXPECT_EQ(out, c.out);
        // An empty expectation needs its own comparison, because find("") succeeds at 0 in any
        // text and would let unexpected messages pass.
        if (c.err.empty())
            EXPECT_EQ(err, "");
        else
            EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
}

// Combines a removed item with a renamed tab, so that one report holds missing items, drift, and
// tabs gone and added.
TEST_F(CheckAgainst, JsonCarriesTheDriftPerTab) {
    writeFile(folder / "hero.lws", kScene);
    ASSERT_EQ(run("export " + path("hero.lws") + " " + path("hero.xml")), 0) << err;
    // Overwrites the scene only after the export is made. The export has to come from the unedited
    // text, or there would be no drift to report.
    writeFile(folder / "hero.lws",
              edited(kScene, {{"AddNullObject HeadGoal_Ctrl\n", ""}, {"{ name \"Face\" }", "{ name \"Head\" }"}}));
    // The three errors are the missing 10000004 and the drift of buttons 3 and 4 in Body. The item
    // in Face has shifted too, but that tab is now called Head and has no exported tab to be
    // compared with, so its drift list is empty. The two warnings are the tab gone and the tab
    // added.
    ASSERT_EQ(run("check --json " + path("hero.lws") + " --against " + path("hero.xml")), 1) << err;
    // The whole text is compared, so key order, spacing and line breaks are fixed here too. Both
    // paths are put in as they are, which holds as long as the folder's path needs no JSON
    // escaping.
    EXPECT_EQ(out,
              "{\n"
              "  \"scene\": \"" +
                  (folder / "hero.lws").string() +
                  "\",\n"
                  "  \"against\": \"" +
                  (folder / "hero.xml").string() +
                  "\",\n"
                  "  \"pickers\": [\n"
                  "    {\"picker\": 1, \"character\": \"Hero\", \"tabsGone\": [\"Face\"], \"tabsAdded\": [\"Head\"], "
                  "\"tabs\": [\n"
                  "      {\"name\": \"Body\", \"items\": 5, \"missing\": [\"10000004\"], \"duplicate\": [], "
                  "\"ambiguous\": [], \"overlaps\": [], \"exportedAs\": {\"10000004\": \"L_Hand\"}, "
                  "\"drift\": [{\"button\": 3, \"was\": \"HeadGoal_Ctrl\", \"now\": \"R_ArmGoal_Ctrl\"}, "
                  "{\"button\": 4, \"was\": \"R_ArmGoal_Ctrl\", \"now\": \"L_Hand\"}], \"gone\": [], \"added\": []},\n"
                  "      {\"name\": \"Head\", \"items\": 1, \"missing\": [], \"duplicate\": [], \"ambiguous\": [], "
                  "\"overlaps\": [], \"exportedAs\": {}, \"drift\": [], \"gone\": [], \"added\": []}\n"
                  "    ]}\n"
                  "  ],\n"
                  "  \"errors\": 3,\n"
                  "  \"warnings\": 2\n"
                  "}\n");
}

} // namespace
