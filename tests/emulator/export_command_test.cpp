// `tessarune export` end to end: a scene file in, the XML file out, errors on
// stderr with a failing exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "command_folder.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// The Schematic puts Hips at the lower left and Hand L at the upper right.
const std::string kScene = "LWSC\n"
                           "5\n"
                           "\n"
                           "AddNullObject 10000000 Hips\n"
                           "SchematicPosition 0 0\n"
                           "AddNullObject 10000001 Hand L\n"
                           "ParentItem 10000000\n"
                           "SchematicPosition 10 5\n"
                           "\n"
                           "Plugin MasterHandler 1 Tessarune\n"
                           "{ name \"Hero & Co\" }\n"
                           "{ tab\n"
                           "  { name \"Body\" }\n"
                           "  { w 400 }\n"
                           "  { h 400 }\n"
                           "  { top 8 }\n"
                           "  { left 8 }\n"
                           "  { ncol 255 255 255 }\n"
                           "  { scol 0 255 0 }\n"
                           "  { butw 14 }\n"
                           "  { buth 14 }\n"
                           "  { butname 0 }\n"
                           "  { butfit 0 }\n"
                           "  { itemid\n"
                           "    { id 268435456 }\n"
                           "    { id 268435457 }\n"
                           "  }\n"
                           "}\n"
                           "EndPlugin\n";

// Compared byte for byte, so the tabs, the CRLF line ends and `&amp;` for the name's "&" all
// count. Item ids are decimal in the picker and hexadecimal in the scene: 268435456 is 10000000,
// Hips. The two nulls land on opposite corners of the 400 by 400 tab, moved by the margins of 8:
// Hips at x 8, y 400 + 8 = 408, and Hand L at x 408, y 8. Schematic y grows upwards and button y
// downwards.
const std::string kExpected = "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n"
                              "<docroot>\r\n"
                              "\t<category type=\"charSelectPanel\" format=\"1.0\">\r\n"
                              "\t\t<charactor name=\"Hero &amp; Co\" top=\"\" >\r\n"
                              "\t\t\t<tab name=\"Body\" image=\"\" >\r\n"
                              "\t\t\t\t<item>\r\n"
                              "\t\t\t\t\t<button x=\"8\" y=\"408\" w=\"14\" h=\"14\" ncol=\"255,255,255\" "
                              "scol=\"0,255,0\" ></button>\r\n"
                              "\t\t\t\t\t<command>selectByName \"Hips\"</command>\r\n"
                              "\t\t\t\t</item>\r\n"
                              "\t\t\t\t<item>\r\n"
                              "\t\t\t\t\t<button x=\"408\" y=\"8\" w=\"14\" h=\"14\" ncol=\"255,255,255\" "
                              "scol=\"0,255,0\" ></button>\r\n"
                              "\t\t\t\t\t<command>selectByName \"Hand L\"</command>\r\n"
                              "\t\t\t\t</item>\r\n"
                              "\t\t\t</tab>\r\n"
                              "\t\t</charactor>\r\n"
                              "\t</category>\r\n"
                              "</docroot>\r\n"
                              "<!--EOF-->\r\n";

// Every test finds a fresh `hero.lws` in `folder`. The tests call `run`, which returns the
// command's status, and then read what it printed from `out` and `err`.
struct ExportCommand : CommandFolder {
    void SetUp() override {
        CommandFolder::SetUp();
        writeFile(folder / "hero.lws", kScene);
    }
    // Asks a separate parser, as equal bytes show only that the text is the expected one.
    // `--noout` stops xmllint from printing the document, and a status other than 0 fails the
    // check, also when xmllint is not installed.
    void expectWellFormed(const fs::path &path) {
        EXPECT_EQ(std::system(("xmllint --noout " + quoted(path.string())).c_str()), 0) << path;
    }
};

TEST_F(ExportCommand, WritesThePickerOfTheScene) {
    fs::path xml = folder / "hero.xml";
    ASSERT_EQ(run("export " + quoted((folder / "hero.lws").string()) + " " + quoted(xml.string())), 0) << err;
    // The success line goes to stderr as well, so stdout stays empty even when the export works.
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "picker exported: " + xml.string() + "\n");
    EXPECT_EQ(readFile(xml), kExpected);
    expectWellFormed(xml);
}

TEST_F(ExportCommand, AppendsTheExtensionToABareName) {
    ASSERT_EQ(run("export " + quoted((folder / "hero.lws").string()) + " " + quoted((folder / "picker").string())), 0)
        << err;
    EXPECT_EQ(err, "picker exported: " + (folder / "picker.xml").string() + "\n");
    EXPECT_EQ(readFile(folder / "picker.xml"), kExpected);
    // The name as typed must not exist too: the extension changes which file is created, with no
    // second file under the bare name.
    EXPECT_FALSE(fs::exists(folder / "picker"));
    expectWellFormed(folder / "picker.xml");
}

// The success line names the file the module wrote, however its rule read
// the answer: a folder's ".xml" counts, case matters, and a file written again
// with the same bytes is still the one named, not a neighbour.
TEST_F(ExportCommand, TheSuccessLineNamesTheFileTheModuleWrote) {
    // The folder has to exist before the export into it. Its name puts ".xml" in the middle of the
    // answer "set.xml/picker", which is then written without an extension of its own.
    fs::create_directories(folder / "set.xml");
    // A neighbour whose name begins with the output's, "again.xml". It must be neither named in
    // the success line nor changed, which the check after the loop confirms.
    writeFile(folder / "again.xml.bak", "an older copy");
    struct Case {
        std::string answer;
        std::string written;
    };
    // The order matters: the first "again" creates again.xml, and the second finds it there with
    // the same bytes. ".XML" is accepted like ".xml", while ".Xml" is not and gets ".xml" added.
    const Case cases[] = {
        {"upper.XML", "upper.XML"},
        {"mixed.Xml", "mixed.Xml.xml"},
        {"set.xml/picker", "set.xml/picker"},
        {"again", "again.xml"},
        {"again", "again.xml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_EQ(run("export " + quoted((folder / "hero.lws").string()) + " " + quoted((folder / c.answer).string())),
                  0)
            << err;
        EXPECT_EQ(err, "picker exported: " + (folder / c.written).string() + "\n");
        EXPECT_EQ(readFile(folder / c.written), kExpected);
    }
    EXPECT_EQ(readFile(folder / "again.xml.bak"), "an older copy");

    // A bare name is written, and named, as given: in the current folder.
    fs::path before = fs::current_path();
    // The command inherits the current folder, which is what its relative names are resolved
    // against.
    fs::current_path(folder);
    int status = run("export hero.lws bare");
    // Restored before the ASSERT below, which leaves the test on failure: the current folder
    // belongs to the whole process, and later tests would otherwise run in this one.
    fs::current_path(before);
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(err, "picker exported: bare.xml\n");
    EXPECT_EQ(readFile(folder / "bare.xml"), kExpected);
}

TEST_F(ExportCommand, FailuresGoToStderrWithAFailingStatus) {
    // A valid scene with a null but no Tessarune plugin block, so loading works and the search for
    // a picker fails.
    writeFile(folder / "bare.lws", "LWSC\n5\n\nAddNullObject 10000000 Hips\n");
    struct Case {
        const char *what;
        std::string arguments;
        std::string message;
    };
    // Messages are matched as parts of stderr, because paths under the test's folder differ from
    // run to run. The "missing" folder is never created here, and 300 letters pass the limit of
    // 259 however short the folder's own path is.
    const Case cases[] = {
        {"file cannot be created",
         quoted((folder / "hero.lws").string()) + " " + quoted((folder / "missing" / "hero.xml").string()),
         "hero.xml: File create error"},
        {"scene without a picker", quoted((folder / "bare.lws").string()) + " " + quoted((folder / "b.xml").string()),
         "bare.lws: the scene holds no Tessarune picker"},
        {"scene not there", quoted((folder / "none.lws").string()) + " " + quoted((folder / "n.xml").string()),
         "none.lws"},
        {"name too long for the requester",
         quoted((folder / "hero.lws").string()) + " " + quoted((folder / std::string(300, 'n')).string()),
         "the file requester holds at most 259"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(run("export " + c.arguments), 0);
        EXPECT_EQ(out, "");
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // A scene that gives no picker must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(folder / "b.xml"));
    EXPECT_FALSE(fs::exists(folder / "n.xml"));
}

// XML cannot hold a control byte, not even as a character reference: the
// module leaves it out of the name, so the file stays XML, and the command
// names the item whose button now names another.
TEST_F(ExportCommand, AControlByteInANameIsLeftOutAndTheItemNamed) {
    std::string scene = kScene;
    // The space becomes byte 01 and byte 1F is added at the end, so the name has one control byte
    // inside and one last. "\x01L" is read as intended because L is no hexadecimal digit; a letter
    // from A to F there would join the escape.
    scene.replace(scene.find("Hand L"), 6, "Hand\x01L\x1f");
    writeFile(folder / "control.lws", scene);
    fs::path xml = folder / "control.xml";
    ASSERT_EQ(run("export " + quoted((folder / "control.lws").string()) + " " + quoted(xml.string())), 0) << err;
    std::string expected = kExpected;
    // Both bytes vanish with nothing put in their place, which leaves "HandL".
    expected.replace(expected.find("Hand L"), 6, "HandL");
    EXPECT_EQ(readFile(xml), expected);
    expectWellFormed(xml);
    // The export still succeeds, with the warning ahead of the success line. The warning spells
    // the bytes as visible text, \x01 and \x1F, and gives the item's id in hexadecimal as the
    // scene file does.
    EXPECT_EQ(err, "warning: tab \"Body\": item 10000001 \"Hand\\x01L\\x1F\" has a control byte in its name, which "
                   "XML cannot hold: the export leaves it out\npicker exported: " +
                       xml.string() + "\n");
}

TEST_F(ExportCommand, HelpExplainsTheExtensionRule) {
    // Help that was asked for is a success: status 0, with the text on stdout rather than stderr.
    ASSERT_EQ(run("export --help"), 0);
    EXPECT_NE(out.find("\".xml\" is appended"), std::string::npos) << out;
    EXPECT_NE(out.find("--content"), std::string::npos) << out;
}

} // namespace
