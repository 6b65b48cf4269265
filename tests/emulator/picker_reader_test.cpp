// The charSelectPanel reader: the module's own export read back, hand-written
// variants of one picker, and malformed files with the line and reason of
// their error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "module_fixture.h"
#include "picker/picker_reader.h"
#include "session/instance_picker.h"
#include "test_files.h"

namespace {

// "\x83\x5c" and "\x95\x5c" are Shift_JIS characters whose trail byte is a
// backslash; "\xe9" is a Latin-1 byte that is no Shift_JIS at all.
const std::string kShiftJisArm = "\x98\x72\x83\x5c";  // 腕ソ
const std::string kShiftJisHand = "\x8e\xe8\x95\x5c"; // 手表
const std::string kLatinName = "Caf\xe9";

std::string sceneWith(const std::string &extraItems, const std::string &items, int buttonText) {
    return "LWSC\n5\n\n"
           "AddNullObject 10000000 " +
           kShiftJisArm +
           "\n"
           "SchematicPosition 0 0\n"
           "AddNullObject 10000001 " +
           kShiftJisHand +
           "\n"
           "SchematicPosition 10 5\n"
           "AddNullObject 10000002 Arm & \"Co\" <1>\n"
           "SchematicPosition 5 0\n"
           "AddNullObject 10000003 " +
           kLatinName + "\nSchematicPosition 5 5\n" + extraItems +
           "\nPlugin MasterHandler 1 Tessarune\n"
           "{ name \"Hero\" }\n"
           "{ tab\n  { name \"Body\" }\n  { ncol 10 20 30 }\n  { scol 200 100 50 }\n  { butname " +
           std::to_string(buttonText) + " }\n  { itemid\n" + items +
           "  }\n}\n"
           "{ tab\n  { name \"Empty\" }\n  { itemid\n  }\n}\n"
           "EndPlugin\n";
}

std::string ids(std::initializer_list<unsigned> list) {
    std::string text;
    for (unsigned id : list) text += "    { id " + std::to_string(id) + " }\n";
    return text;
}

struct PickerRoundTrip : ModuleFixture {
    emu::PickerFile exportAndRead(const std::string &scene) {
        std::string error;
        EXPECT_TRUE(session.loadScene(scene, "hero.lws", error)) << error;
        EXPECT_EQ(session.instances.size(), 1u);
        std::string bytes;
        EXPECT_TRUE(emu::exportedPicker(session, *session.instances[0], bytes, error)) << error;
        emu::PickerFile picker;
        EXPECT_TRUE(emu::readPicker(bytes, "hero.xml", picker, error)) << error;
        return picker;
    }
};

TEST_F(PickerRoundTrip, ExportReadsBackWithTheScenesTabsPlacesColoursAndNameBytes) {
    emu::PickerFile picker =
        exportAndRead(sceneWith("", ids({0x10000000, 0x10000001, 0x10000002, 0x10000003, 0x10000007}), 1));
    EXPECT_EQ(picker.character, "Hero");
    ASSERT_EQ(picker.tabs.size(), 2u);
    EXPECT_EQ(picker.tabs[0].name, "Body");
    EXPECT_EQ(picker.tabs[1].name, "Empty");
    EXPECT_TRUE(picker.tabs[1].items.empty());
    const std::vector<emu::PickerItem> &items = picker.tabs[0].items;
    ASSERT_EQ(items.size(), 5u);
    const std::string names[] = {kShiftJisArm, kShiftJisHand, "Arm & \"Co\" <1>", kLatinName, ""};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].name, names[i]);
        EXPECT_EQ(items[i].text, names[i]); // the tab shows names on its buttons
        EXPECT_EQ(items[i].ncol, (emu::PickerColour{10, 20, 30}));
        EXPECT_EQ(items[i].scol, (emu::PickerColour{200, 100, 50}));
        EXPECT_EQ(items[i].h, 14);
    }
    // The Schematic's corners are the page's: (0, 0) bottom left, (10, 5) top right.
    EXPECT_EQ(items[0].x, 8);
    EXPECT_EQ(items[0].y, 408);
    EXPECT_EQ(items[1].x, 408);
    EXPECT_EQ(items[1].y, 8);
    EXPECT_EQ(items[2].x, 208);
    EXPECT_EQ(items[2].y, 408);
}

TEST_F(PickerRoundTrip, ButtonsWithoutTextStillNameTheirItems) {
    emu::PickerFile picker = exportAndRead(sceneWith("", ids({0x10000001}), 0));
    ASSERT_EQ(picker.tabs.at(0).items.size(), 1u);
    EXPECT_EQ(picker.tabs[0].items[0].text, "");
    EXPECT_EQ(picker.tabs[0].items[0].name, kShiftJisHand);
}

// One picker written by hand in many ways; each reads the same.
const char kCanonical[] = "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\n"
                          "<docroot>\n"
                          "\t<category type=\"charSelectPanel\" format=\"1.0\">\n"
                          "\t\t<charactor name=\"Hero\" top=\"\" >\n"
                          "\t\t\t<tab name=\"Body\" image=\"\" >\n"
                          "\t\t\t\t<item>\n"
                          "\t\t\t\t\t<button x=\"8\" y=\"40\" w=\"30\" h=\"14\" ncol=\"255,255,255\" "
                          "scol=\"0,255,0\" >Hip &amp; Leg</button>\n"
                          "\t\t\t\t\t<command>selectByName \"Hip &amp; Leg\"</command>\n"
                          "\t\t\t\t</item>\n"
                          "\t\t\t</tab>\n"
                          "\t\t</charactor>\n"
                          "\t</category>\n"
                          "</docroot>\n"
                          "<!--EOF-->\n";

std::string replaced(std::string text, const std::string &from, const std::string &to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string withCrLf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const std::string kButton = "<button x=\"8\" y=\"40\" w=\"30\" h=\"14\" ncol=\"255,255,255\" scol=\"0,255,0\" >";

TEST(PickerReader, HandWrittenVariantsReadTheSame) {
    emu::PickerFile expected;
    std::string error;
    ASSERT_TRUE(emu::readPicker(kCanonical, "canonical.xml", expected, error)) << error;
    ASSERT_EQ(expected.tabs.size(), 1u);
    ASSERT_EQ(expected.tabs[0].items.size(), 1u);
    EXPECT_EQ(expected.tabs[0].items[0].name, "Hip & Leg");

    struct Variant {
        const char *what;
        std::string text;
    };
    const Variant variants[] = {
        {"CR LF line ends", withCrLf(kCanonical)},
        {"no <!--EOF-->", replaced(kCanonical, "<!--EOF-->\n", "")},
        {"no XML declaration", replaced(kCanonical, "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\n", "")},
        {"declared UTF-8", replaced(kCanonical, "Shift_JIS", "UTF-8")},
        {"attributes in another order, single quotes",
         replaced(kCanonical, kButton, "<button scol='0,255,0' h='14' ncol='255,255,255' w='30' y='40' x='8'>")},
        {"no indentation, blanks in numbers",
         replaced(kCanonical, kButton,
                  "<button\n x=\" 8\" y=\"+40 \" w=\"30\"\n h=\"14\" ncol=\"255, 255, 255\" "
                  "scol=\"0 ,255,0\">")},
        {"character references", replaced(replaced(kCanonical, "Hip &amp; Leg</button>", "&#72;ip &#x26; Leg</button>"),
                                          "\"Hip &amp; Leg\"", "&quot;Hip &#38; Leg&quot;")},
        {"unknown elements and attributes",
         replaced(replaced(kCanonical, "<item>", "<item colour=\"red\"><note>hi</note>"), "<tab name=\"Body\"",
                  "<extra/><tab layer=\"2\" name=\"Body\"")},
        {"empty elements for top and image", replaced(replaced(kCanonical, " top=\"\" ", ""), " image=\"\" ", "")},
        {"command with blanks around", replaced(kCanonical, "<command>selectByName \"Hip &amp; Leg\"</command>",
                                                "<command>\n  selectByName   \"Hip &amp; Leg\"  \n</command>")},
        {"CDATA and a comment in the text",
         replaced(kCanonical, "Hip &amp; Leg</button>", "Hip <!-- note --><![CDATA[& Leg]]></button>")},
    };
    for (const Variant &variant : variants) {
        SCOPED_TRACE(variant.what);
        emu::PickerFile picker;
        ASSERT_TRUE(emu::readPicker(variant.text, "variant.xml", picker, error)) << error;
        EXPECT_EQ(picker.character, expected.character);
        ASSERT_EQ(picker.tabs.size(), 1u);
        EXPECT_EQ(picker.tabs[0].name, "Body");
        ASSERT_EQ(picker.tabs[0].items.size(), 1u);
        const emu::PickerItem &item = picker.tabs[0].items[0];
        const emu::PickerItem &want = expected.tabs[0].items[0];
        EXPECT_EQ(item.name, want.name);
        EXPECT_EQ(item.text, want.text);
        EXPECT_EQ(std::tie(item.x, item.y, item.w, item.h), std::tie(want.x, want.y, want.w, want.h));
        EXPECT_EQ(item.ncol, want.ncol);
        EXPECT_EQ(item.scol, want.scol);
    }
}

TEST(PickerReader, NamesKeepTheBytesOfTheFile) {
    struct Case {
        const char *what;
        std::string encoding;
        std::string written; // as it stands in the file
        std::string name;    // the bytes read
    };
    const Case cases[] = {
        {"Shift_JIS with 0x5C trail bytes", "Shift_JIS", kShiftJisArm + kShiftJisHand, kShiftJisArm + kShiftJisHand},
        {"Latin-1 byte in a Shift_JIS file", "Shift_JIS", kLatinName, kLatinName},
        {"reference above 255 in a Shift_JIS file", "Shift_JIS", "&#x30BD;", "\x83\x5c"},
        {"reference below 256 is that byte", "Shift_JIS", "&#xE9;", "\xe9"},
        {"UTF-8 file", "UTF-8", "\xc3\xa9\xe3\x82\xbd", "\xc3\xa9\xe3\x82\xbd"},
        {"reference in a UTF-8 file", "UTF-8", "&#xE9;", "\xc3\xa9"},
        {"ISO-8859-1 file", "ISO-8859-1", "\xe9\xff", "\xe9\xff"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = replaced(
            replaced(replaced(kCanonical, "Shift_JIS", c.encoding), "Hip &amp; Leg</button>", c.written + "</button>"),
            "\"Hip &amp; Leg\"", "\"" + c.written + "\"");
        emu::PickerFile picker;
        std::string error;
        ASSERT_TRUE(emu::readPicker(text, "names.xml", picker, error)) << error;
        EXPECT_EQ(picker.tabs.at(0).items.at(0).name, c.name);
        EXPECT_EQ(picker.tabs[0].items[0].text, c.name);
    }
}

TEST(PickerReader, MalformedFilesAreRefusedWithFileLineAndReason) {
    struct Case {
        const char *what;
        std::string text;
        std::string error;
    };
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\n";
    const Case cases[] = {
        {"empty", "", "bad.xml:1: not well-formed XML: Document is empty"},
        {"not XML", "LWSC\n5\n", "bad.xml:1: not well-formed XML: "},
        {"unclosed element", replaced(kCanonical, "\t\t\t</tab>\n", ""),
         "bad.xml:10: not well-formed XML: Opening and ending tag mismatch: tab line 5 and charactor"},
        {"wrong root", declaration + "<picker>\n</picker>\n", "bad.xml:2: the root element is <picker>, not <docroot>"},
        {"no charSelectPanel category", replaced(kCanonical, "type=\"charSelectPanel\"", "type=\"other\""),
         "bad.xml:2: no <category type=\"charSelectPanel\"> in <docroot>"},
        {"another format", replaced(kCanonical, "format=\"1.0\"", "format=\"2.0\""),
         "bad.xml:3: format \"2.0\" is not 1.0"},
        {"no charactor", replaced(replaced(kCanonical, "<charactor", "<character"), "</charactor", "</character"),
         "bad.xml:3: no <charactor> in the charSelectPanel category"},
        {"tab without name", replaced(kCanonical, "<tab name=\"Body\"", "<tab"),
         "bad.xml:5: <tab> without its name attribute"},
        {"missing attribute", replaced(kCanonical, " w=\"30\"", ""), "bad.xml:7: <button> without its w attribute"},
        {"number that is no number", replaced(kCanonical, "x=\"8\"", "x=\"8px\""),
         "bad.xml:7: x=\"8px\" is not an integer from -2147483648 to 2147483647"},
        {"number outside int", replaced(kCanonical, "y=\"40\"", "y=\"2147483648\""),
         "bad.xml:7: y=\"2147483648\" is not an integer"},
        {"empty number", replaced(kCanonical, "h=\"14\"", "h=\"\""), "bad.xml:7: h=\"\" is not an integer"},
        {"colour of two parts", replaced(kCanonical, "ncol=\"255,255,255\"", "ncol=\"255,255\""),
         "bad.xml:7: ncol=\"255,255\" is not three integers R,G,B"},
        {"colour of four parts", replaced(kCanonical, "scol=\"0,255,0\"", "scol=\"0,255,0,1\""),
         "bad.xml:7: scol=\"0,255,0,1\" is not three integers R,G,B"},
        {"unknown command", replaced(kCanonical, "selectByName", "deleteByName"),
         "bad.xml:8: unknown command \"deleteByName \"Hip & Leg\"\""},
        {"command without a name", replaced(kCanonical, "selectByName \"Hip &amp; Leg\"", "selectByName"),
         "bad.xml:8: selectByName needs one name in double quotes"},
        {"item without button", replaced(kCanonical, kButton + "Hip &amp; Leg</button>", ""),
         "bad.xml:6: <item> without its <button>"},
        {"item without command", replaced(kCanonical, "<command>selectByName \"Hip &amp; Leg\"</command>", ""),
         "bad.xml:6: <item> without its <command>"},
        {"undeclared entity", replaced(kCanonical, "&amp; Leg</button>", "&leg;</button>"),
         "bad.xml:7: not well-formed XML: Entity 'leg' not defined"},
        {"document type declaration",
         replaced(kCanonical, "<docroot>", "<!DOCTYPE docroot [<!ENTITY a \"b\">]><docroot>"),
         "bad.xml:1: a document type declaration; picker files have none"},
        {"unencodable reference", replaced(kCanonical, "Hip &amp; Leg</button>", "&#x1F600;</button>"),
         "bad.xml:7: the character \"\xf0\x9f\x98\x80\" has no shift_jis form"},
        {"control byte", replaced(kCanonical, "Hip &amp; Leg</button>", "Hip\x01</button>"),
         "bad.xml:7: not well-formed XML: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        emu::PickerFile picker;
        picker.character = "untouched";
        std::string error;
        EXPECT_FALSE(emu::readPicker(c.text, "bad.xml", picker, error));
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        EXPECT_EQ(picker.character, "untouched");
    }
}

// A message quotes at most 80 bytes of what the file holds, control bytes
// escaped: an 8 MB word gives a line, not an 8 MB error.
TEST(PickerReader, MessagesQuoteAShortPieceOfAHugeWord) {
    const std::string huge(8 << 20, 'w');
    const std::string piece(80, 'w');
    auto cut = [](size_t bytes) { return "... (" + std::to_string(bytes) + " bytes)"; };
    const std::string tail = " \"Hip & Leg\"";
    const std::string longName(40000, 'r'); // libxml2 takes no longer names
    struct Case {
        const char *what;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"unknown command", replaced(kCanonical, "selectByName", huge),
         "bad.xml:8: unknown command \"" + piece + "\"" + cut(huge.size() + tail.size()) +
             " (a button runs selectByName \"NAME\")"},
        {"two words without quotes",
         replaced(kCanonical, "selectByName \"Hip &amp; Leg\"", "selectByName " + huge + " L"),
         "bad.xml:8: selectByName needs one name in double quotes, not \"" + piece + "\"" + cut(huge.size() + 2)},
        {"number", replaced(kCanonical, "x=\"8\"", "x=\"" + huge + "\""),
         "bad.xml:7: x=\"" + piece + "\"" + cut(huge.size()) + " is not an integer from -2147483648 to 2147483647"},
        {"colour", replaced(kCanonical, "ncol=\"255,255,255\"", "ncol=\"" + huge + "\""),
         "bad.xml:7: ncol=\"" + piece + "\"" + cut(huge.size()) + " is not three integers R,G,B"},
        {"root element", "<?xml version=\"1.0\"?>\n<" + longName + "/>\n",
         "bad.xml:2: the root element is <" + std::string(80, 'r') + ">" + cut(longName.size()) + ", not <docroot>"},
        {"line breaks escaped", replaced(kCanonical, "selectByName", "run\tit\nnow"),
         "bad.xml:8: unknown command \"run\\tit\\nnow \"Hip & Leg\"\" (a button runs selectByName \"NAME\")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        emu::PickerFile picker;
        std::string error;
        EXPECT_FALSE(emu::readPicker(c.text, "bad.xml", picker, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(PickerReader, FileShellRefusesWhatIsNoRegularFile) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("tessarune-picker-reader-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    writeFile(folder / "hero.xml", kCanonical);
    emu::PickerFile picker;
    std::string error;
    EXPECT_TRUE(emu::readPickerFile((folder / "hero.xml").string(), picker, error)) << error;
    EXPECT_FALSE(emu::readPickerFile(folder.string(), picker, error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
    // A FIFO is refused unopened rather than read until a writer comes.
    ASSERT_EQ(::mkfifo((folder / "pipe.xml").c_str(), 0600), 0);
    EXPECT_FALSE(emu::readPickerFile((folder / "pipe.xml").string(), picker, error));
    EXPECT_NE(error.find("is a FIFO"), std::string::npos) << error;
    EXPECT_FALSE(emu::readPickerFile((folder / "none.xml").string(), picker, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    fs::remove_all(folder);
}

} // namespace
