// The picker commands end to end: `preview` (an exported picker in, a PNG
// out), `check` and the broken references that `info` and `export` report;
// errors on stderr with a failing exit status.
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

// Hips and Hand L exist; 10000007 does not, and two items are named Arm.
const std::string kScene = "LWSC\n5\n\n"
                           "AddNullObject 10000000 Hips\n"
                           "SchematicPosition 0 0\n"
                           "AddNullObject 10000001 Hand L\n"
                           "SchematicPosition 10 5\n"
                           "AddNullObject 10000002 Arm\n"
                           "SchematicPosition 5 0\n"
                           "AddNullObject 10000003 Arm\n"
                           "SchematicPosition 5 5\n"
                           "\nPlugin MasterHandler 1 Tessarune\n"
                           "{ name \"Hero\" }\n"
                           "{ tab\n  { name \"Body\" }\n  { butname 1 }\n  { itemid\n"
                           "    { id 268435456 }\n    { id 268435457 }\n  }\n}\n"
                           "EndPlugin\n";

// A Tessarune block of one tab holding these item IDs.
std::string pickerBlock(const std::string &character, const std::string &tab, const std::vector<uint32_t> &items) {
    std::string block = "Plugin MasterHandler 1 Tessarune\n{ name \"" + character + "\" }\n{ tab\n  { name \"" + tab +
                        "\" }\n  { butname 1 }\n  { itemid\n";
    for (uint32_t id : items) block += "    { id " + std::to_string(id) + " }\n";
    return block + "  }\n}\nEndPlugin\n";
}

// Leg sits where Hips sits, so their buttons lie on one another.
const std::string kItems = "LWSC\n5\n\n"
                           "AddNullObject 10000000 Hips\n"
                           "SchematicPosition 0 0\n"
                           "AddNullObject 10000001 Hand L\n"
                           "SchematicPosition 10 5\n"
                           "AddNullObject 10000002 Arm\n"
                           "SchematicPosition 5 0\n"
                           "AddNullObject 10000003 Arm\n"
                           "SchematicPosition 5 5\n"
                           "AddNullObject 10000004 Leg\n"
                           "SchematicPosition 0 0\n\n";
constexpr uint32_t kHips = 0x10000000, kHand = 0x10000001, kArm = 0x10000002, kLeg = 0x10000004;
constexpr uint32_t kGone = 0x10000007;

struct PickerCommands : CommandFolder {
    void SetUp() override {
        CommandFolder::SetUp();
        writeFile(folder / "hero.lws", kScene);
    }
};

TEST_F(PickerCommands, PreviewDrawsAnExportedPickerAsPng) {
    ASSERT_EQ(run("export " + path("hero.lws") + " " + path("hero.xml")), 0) << err;
    ASSERT_EQ(
        run("preview " + path("hero.xml") + " " + path("hero.png") + " --select Hips --scene " + path("hero.lws")), 0)
        << err;
    std::string png = readFile(folder / "hero.png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    auto bigEndian = [&](size_t at) {
        return std::to_string((uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) | (uint8_t(png[at + 2]) << 8) |
                              uint8_t(png[at + 3]));
    };
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "picker drawn: " + (folder / "hero.png").string() + " (" + bigEndian(16) + " x " + bigEndian(20) + ")\n");
}

TEST_F(PickerCommands, PreviewFailuresNameTheCause) {
    writeFile(folder / "bad.xml", "<?xml version=\"1.0\"?>\n<picker/>\n");
    ASSERT_EQ(run("export " + path("hero.lws") + " " + path("hero.xml")), 0) << err;
    struct Case {
        const char *what;
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"malformed picker", path("bad.xml") + " " + path("a.png"), "bad.xml:2: the root element is <picker>"},
        {"no such file", path("none.xml") + " " + path("a.png"), "none.xml: cannot open"},
        {"a folder", quoted(folder.string()) + " " + path("a.png"), "is a directory"},
        {"unknown tab", path("hero.xml") + " " + path("a.png") + " --tab Legs", "the picker has no tab \"Legs\""},
        {"--tab with --all", path("hero.xml") + " " + path("a.png") + " --tab Body --all", "excludes"},
        {"unwritable output", path("hero.xml") + " " + path("none/a.png"), "a.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(run("preview " + c.arguments), 0);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_FALSE(fs::exists(folder / "a.png"));
}

TEST_F(PickerCommands, CheckExitsOneOnlyForMissingOrAmbiguousItems) {
    writeFile(folder / "bare.lws", kItems);
    writeFile(folder / "text.lws", "not a scene\n");
    struct Case {
        const char *what;
        std::vector<uint32_t> items;
        int status;
        std::string totals; // the last line of the report
    };
    const Case cases[] = {
        {"every item there once", {kHips, kHand}, 0, "0 errors, 0 warnings"},
        {"an item listed twice", {kHips, kHand, kHips}, 0, "0 errors, 1 warning"},
        {"two buttons at one place", {kHips, kLeg}, 0, "0 errors, 1 warning"},
        {"an item gone from the scene", {kHips, kGone}, 1, "1 error, 0 warnings"},
        {"a name two items share", {kArm, kHand}, 1, "1 error, 0 warnings"},
        {"an empty tab", {}, 0, "0 errors, 0 warnings"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(folder / "case.lws", kItems + pickerBlock("Hero", "Body", c.items));
        EXPECT_EQ(run("check " + path("case.lws")), c.status) << err;
        EXPECT_EQ(err, "");
        ASSERT_GE(out.size(), c.totals.size() + 1);
        EXPECT_EQ(out.substr(out.size() - c.totals.size() - 1), c.totals + "\n") << out;
    }
    EXPECT_EQ(run("check " + path("bare.lws")), 2);
    EXPECT_NE(err.find("bare.lws: the scene holds no Tessarune picker"), std::string::npos) << err;
    EXPECT_EQ(run("check " + path("text.lws")), 2);
    EXPECT_NE(err.find("text.lws:1:"), std::string::npos) << err;
    EXPECT_EQ(run("check " + path("none.lws")), 2);
    EXPECT_NE(err.find("none.lws"), std::string::npos) << err;
    EXPECT_EQ(run("check --help"), 0);
    EXPECT_NE(out.find("--json"), std::string::npos) << out;
}

// Two pickers: the first with one problem of each kind (Hips listed twice
// also lies on Leg), the second clean.
TEST_F(PickerCommands, CheckListsEachProblemPerPickerAndTabAsTextAndJson) {
    std::string scene = kItems + pickerBlock("Hero", "Body", {kHips, kHand, kGone, kArm, kHips, kLeg}) +
                        pickerBlock("Hands", "Left", {kHand});
    writeFile(folder / "broken.lws", scene);
    ASSERT_EQ(run("check " + path("broken.lws")), 1) << err;
    EXPECT_EQ(out, "picker 1 \"Hero\": 1 tab, 6 items\n"
                   "error: tab \"Body\": item 10000007 is not in the scene\n"
                   "error: tab \"Body\": item 10000002 \"Arm\" is ambiguous: 2 scene items have that name, "
                   "selectByName takes the first\n"
                   "warning: tab \"Body\": item 10000000 \"Hips\" is listed twice\n"
                   "warning: tab \"Body\": the buttons of 10000000 \"Hips\" and 10000004 \"Leg\" lie on one "
                   "another at 8, 408\n"
                   "picker 2 \"Hands\": 1 tab, 1 item\n"
                   "2 errors, 2 warnings\n");
    ASSERT_EQ(run("check --json " + path("broken.lws")), 1) << err;
    std::string scenePath = (folder / "broken.lws").string();
    std::string sceneLine = "  \"scene\": \"" + scenePath + "\",\n";
    EXPECT_EQ(out, "{\n" + sceneLine +
                       "  \"pickers\": [\n"
                       "    {\"picker\": 1, \"character\": \"Hero\", \"tabs\": [\n"
                       "      {\"name\": \"Body\", \"items\": 6, \"missing\": [\"10000007\"], "
                       "\"duplicate\": [{\"id\": \"10000000\", \"name\": \"Hips\"}], "
                       "\"ambiguous\": [{\"id\": \"10000002\", \"name\": \"Arm\", \"sharedBy\": 2}], "
                       "\"overlaps\": [{\"x\": 8, \"y\": 408, \"items\": [{\"id\": \"10000000\", \"name\": \"Hips\"}, "
                       "{\"id\": \"10000004\", \"name\": \"Leg\"}]}]}\n"
                       "    ]},\n"
                       "    {\"picker\": 2, \"character\": \"Hands\", \"tabs\": [\n"
                       "      {\"name\": \"Left\", \"items\": 1, \"missing\": [], \"duplicate\": [], "
                       "\"ambiguous\": [], \"overlaps\": []}\n"
                       "    ]}\n"
                       "  ],\n"
                       "  \"errors\": 2,\n"
                       "  \"warnings\": 2\n"
                       "}\n");
}

// Each instance is checked on its own export: the second picker's buttons
// lie on one another (both at the top left, as their bounding box is a
// point), the first one's do not.
TEST_F(PickerCommands, CheckPlacesEachPickersButtonsFromItsOwnExport) {
    writeFile(folder / "two.lws",
              kItems + pickerBlock("Hero", "Body", {kHips, kHand}) + pickerBlock("Hands", "Left", {kHips, kLeg}));
    ASSERT_EQ(run("check " + path("two.lws")), 0) << err;
    EXPECT_EQ(out, "picker 1 \"Hero\": 1 tab, 2 items\n"
                   "picker 2 \"Hands\": 1 tab, 2 items\n"
                   "warning: tab \"Left\": the buttons of 10000000 \"Hips\" and 10000004 \"Leg\" lie on one "
                   "another at 8, 8\n"
                   "0 errors, 1 warning\n");
}

// Names are bytes: a Shift_JIS name and control bytes come out of the JSON
// as escapes that give back each byte.
TEST_F(PickerCommands, CheckJsonEscapesNamesByteForByte) {
    std::string scene = "LWSC\n5\n\nAddNullObject 10000000 \x8e\xe8\x95\x5c\nAddNullObject 10000001 \x8e\xe8\x95\x5c\n"
                        "AddNullObject 10000002 Tab\tName \"q\"\n\n" +
                        pickerBlock("Hero", "Body", {kHips, 0x10000002, 0x10000002});
    writeFile(folder / "names.lws", scene);
    ASSERT_EQ(run("check --json " + path("names.lws")), 1) << err;
    EXPECT_NE(
        out.find("\"ambiguous\": [{\"id\": \"10000000\", \"name\": \"\\u008e\\u00e8\\u0095\\\\\", \"sharedBy\": 2}]"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("\"duplicate\": [{\"id\": \"10000002\", \"name\": \"Tab\\u0009Name \\\"q\\\"\"}]"),
              std::string::npos)
        << out;
}

TEST_F(PickerCommands, InfoAndExportNameTheItemsGoneFromTheScene) {
    writeFile(folder / "gone.lws", kItems + pickerBlock("Hero", "Body", {kHips, kGone, kHand, 0x10000009}));
    ASSERT_EQ(run("info " + path("gone.lws")), 0) << err;
    EXPECT_NE(out.find("    itemid:\n"
                       "      id 268435456  (10000000 Hips)\n"
                       "      id 268435463  missing\n"
                       "      id 268435457  (10000001 Hand L)\n"
                       "      id 268435465  missing\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(run("export " + path("gone.lws") + " " + path("gone.xml")), 0) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "warning: tab \"Body\": item 10000007 is not in the scene\n"
                   "warning: tab \"Body\": item 10000009 is not in the scene\n"
                   "picker exported: " +
                       (folder / "gone.xml").string() + "\n");
    EXPECT_NE(readFile(folder / "gone.xml").find("<command>selectByName \"\"</command>"), std::string::npos);
    ASSERT_EQ(run("export " + path("hero.lws") + " " + path("hero.xml")), 0) << err;
    EXPECT_EQ(err, "picker exported: " + (folder / "hero.xml").string() + "\n");
}

// A name XML cannot hold (a control byte other than tab, LF and CR) is an
// error of the picker, named, not a check that could not be made.
TEST_F(PickerCommands, CheckNamesItemsWhoseNameTheExportCannotHold) {
    std::string items = kItems;
    items.replace(items.find("Hand L"), 6, "Hand\x02L");
    writeFile(folder / "control.lws", items + pickerBlock("Hero", "Body", {kHips, kHand}));
    ASSERT_EQ(run("check " + path("control.lws")), 1) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "picker 1 \"Hero\": 1 tab, 2 items\n"
                   "error: tab \"Body\": item 10000001 \"Hand\\x02L\" has a control byte in its name, which XML "
                   "cannot hold: the export leaves it out\n"
                   "1 error, 0 warnings\n");
    ASSERT_EQ(run("check --json " + path("control.lws")), 1) << err;
    EXPECT_NE(out.find("\"unwritable\": [{\"id\": \"10000001\", \"name\": \"Hand\\u0002L\"}]"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\"errors\": 1,"), std::string::npos) << out;
}

} // namespace
