// The export action: requester, extension rule, the file's exact bytes, and
// the create and write failures. Every file written is also read by xmllint.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export/picker_xml.h"
#include "export/xml_export.h"
#include "host/host_services.h"
#include "loader/module_loader.h"
#include "model/picker.h"
#include "placed_items_fixture.h"
#include "session/session.h"
#include "test_files.h"
#include "ui/font.h"

namespace {

namespace fs = std::filesystem;

// xmllint must read the file as well-formed XML in its declared encoding.
void expectWellFormed(const fs::path &path) {
    std::string command = "xmllint --noout '" + path.string() + "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_EQ(output, "");
}

const std::string kHead = "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n"
                          "<docroot>\r\n"
                          "\t<category type=\"charSelectPanel\" format=\"1.0\">\r\n";
const std::string kTail = "\t\t</charactor>\r\n"
                          "\t</category>\r\n"
                          "</docroot>\r\n"
                          "<!--EOF-->\r\n";

std::string characterLine(const std::string &name) { return "\t\t<charactor name=\"" + name + "\" top=\"\" >\r\n"; }
std::string tabLine(const std::string &name) { return "\t\t\t<tab name=\"" + name + "\" image=\"\" >\r\n"; }
const std::string kTabEnd = "\t\t\t</tab>\r\n";
std::string itemLines(const std::string &attributes, const std::string &text, const std::string &name) {
    return "\t\t\t\t<item>\r\n\t\t\t\t\t<button " + attributes + " >" + text + "</button>\r\n" +
           "\t\t\t\t\t<command>selectByName \"" + name + "\"</command>\r\n\t\t\t\t</item>\r\n";
}

struct XmlExport : PlacedItemsFixture {
    Character *character = nullptr;
    fs::path folder;
    std::vector<LWFileReqLocal> requests; // as the requester saw them
    std::vector<std::string> requestedPaths;
    std::string answer;          // full name the requester chooses; empty: cancel
    std::string answerDirectory; // what the requester leaves in `path`

    void SetUp() override {
        folder = fs::temp_directory_path() / ("tessarune-xml-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        session.contentDirectory = (folder / "content").string();
        session.answerFileRequest = [this](LWFileReqLocal &request) {
            requests.push_back(request);
            requestedPaths.emplace_back(request.path);
            if (answer.empty()) return false;
            std::snprintf(request.fullName, request.bufLen, "%s", answer.c_str());
            if (!answerDirectory.empty()) std::snprintf(request.path, request.bufLen, "%s", answerDirectory.c_str());
            return true;
        };
        acquireSessionServices();
        std::memset(exportDirectory, 0, sizeof exportDirectory);
        std::memset(exportPattern, 0, sizeof exportPattern);
        std::memset(exportFileName, 0, sizeof exportFileName);
        character = newCharacter();
        ASSERT_NE(character, nullptr);
    }
    void TearDown() override {
        freeCharacter(character);
        PlacedItemsFixture::TearDown();
        fs::remove_all(folder);
    }

    Tab *firstTab() { return payloadAt(character->tabs, 0); }
    Tab *addTab(const char *name) {
        Tab *tab = newTab();
        std::snprintf(tab->name, sizeof tab->name, "%s", name);
        append(character->tabs, tab);
        return tab;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> texts;
        for (const emu::Message &message : session.messages) {
            EXPECT_EQ(message.kind, "error");
            texts.push_back(message.text);
        }
        return texts;
    }
    std::vector<std::string> folderEntries(const fs::path &where) const {
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(where))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(XmlExport, WritesTheWholePickerByteForByte) {
    std::snprintf(character->name, sizeof character->name, "Hero");
    Tab *body = firstTab();
    std::snprintf(body->name, sizeof body->name, "Body");
    body->normalColor[0] = 200;
    body->normalColor[1] = 100;
    body->normalColor[2] = 50;
    body->buttonHeight = 20;
    body->buttonText = 1;
    placeItem(body, 0x10000000, "Hips", 0, 0);
    placeItem(body, 0x10000001, "Hand L", 10, 5);
    addTab("Face");

    fs::path out = folder / "hero.xml";
    ASSERT_TRUE(exportPicker(character, nullptr, out.c_str()));
    std::string expected =
        kHead + characterLine("Hero") + tabLine("Body") +
        itemLines("x=\"8\" y=\"408\" w=\"14\" h=\"20\" ncol=\"200,100,50\" scol=\"0,255,0\"", "Hips", "Hips") +
        itemLines("x=\"408\" y=\"8\" w=\"14\" h=\"20\" ncol=\"200,100,50\" scol=\"0,255,0\"", "Hand L", "Hand L") +
        kTabEnd + tabLine("Face") + kTabEnd + kTail;
    EXPECT_EQ(readFile(out), expected);
    EXPECT_TRUE(session.messages.empty());
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"hero.xml"}));
    expectWellFormed(out);
}

TEST_F(XmlExport, PickerWithoutTabsHasOnlyTheFrame) {
    clearTabs(character);
    fs::path out = folder / "empty.xml";
    ASSERT_TRUE(exportPicker(character, nullptr, out.c_str()));
    EXPECT_EQ(readFile(out), kHead + characterLine("New_Character") + kTail);
    expectWellFormed(out);
}

TEST_F(XmlExport, ButtonTextOnlyForExactlyOneWhileTheCommandAlwaysNamesTheItem) {
    const int fitted = session.screen.font().textWidth("Hips") + 1;
    ASSERT_GT(fitted, 14);
    struct Case {
        int32_t buttonText;
        std::string text;
        int width; // the layout fits the name whenever both flags are nonzero
    };
    const Case cases[] = {{1, "Hips", fitted}, {0, "", 14}, {2, "", fitted}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buttonText);
        clearTabs(character);
        Tab *tab = addTab("T");
        tab->buttonText = c.buttonText;
        tab->fitTextSize = 1;
        placeItem(tab, 0x10000000, "Hips", 0, 0);
        fs::path out = folder / ("text" + std::to_string(c.buttonText) + ".xml");
        ASSERT_TRUE(exportPicker(character, nullptr, out.c_str()));
        std::string attributes =
            "x=\"8\" y=\"8\" w=\"" + std::to_string(c.width) + "\" h=\"14\" ncol=\"255,255,255\" scol=\"0,255,0\"";
        EXPECT_EQ(readFile(out), kHead + characterLine("New_Character") + tabLine("T") +
                                     itemLines(attributes, c.text, "Hips") + kTabEnd + kTail);
        expectWellFormed(out);
    }
}

TEST_F(XmlExport, NamesAreEscapedAndOtherwiseWrittenAsTheirBytes) {
    // "\x83\x5c" is a Shift_JIS character whose second byte is a backslash.
    const std::string shiftJis = "\x83\x5c\x83\x8c\x93\xfa\x96\x7b";
    std::snprintf(character->name, sizeof character->name, "Tom & \"Jerry\"");
    Tab *tab = firstTab();
    std::snprintf(tab->name, sizeof tab->name, "<%s>", shiftJis.c_str());
    tab->buttonText = 1;
    placeItem(tab, 0x10000000, "a<b>&c\"d " + shiftJis, 0, 0);

    fs::path out = folder / "names.xml";
    ASSERT_TRUE(exportPicker(character, nullptr, out.c_str()));
    const std::string itemName = "a&lt;b&gt;&amp;c&quot;d " + shiftJis;
    EXPECT_EQ(readFile(out), kHead + characterLine("Tom &amp; &quot;Jerry&quot;") +
                                 tabLine("&lt;" + shiftJis + "&gt;") +
                                 itemLines("x=\"8\" y=\"8\" w=\"14\" h=\"14\" ncol=\"255,255,255\" scol=\"0,255,0\"",
                                           itemName, itemName) +
                                 kTabEnd + kTail);
    expectWellFormed(out);
}

// XML cannot hold these bytes even as references: a file holding one is
// not XML at all, so they are left out; tab, LF and CR are kept.
TEST_F(XmlExport, ControlBytesXmlCannotHoldAreLeftOutOfNames) {
    std::snprintf(character->name, sizeof character->name, "He\x1bro");
    Tab *tab = firstTab();
    std::snprintf(tab->name, sizeof tab->name, "Body\x1f\x7f");
    tab->buttonText = 1;
    placeItem(tab, 0x10000000, "\x01Hi\tp\x08s\x83\x5c", 0, 0);

    fs::path out = folder / "controls.xml";
    ASSERT_TRUE(exportPicker(character, nullptr, out.c_str()));
    const std::string itemName = "Hi\tps\x83\x5c";
    EXPECT_EQ(readFile(out), kHead + characterLine("Hero") + tabLine("Body\x7f") +
                                 itemLines("x=\"8\" y=\"8\" w=\"14\" h=\"14\" ncol=\"255,255,255\" scol=\"0,255,0\"",
                                           itemName, itemName) +
                                 kTabEnd + kTail);
    expectWellFormed(out);
}

TEST_F(XmlExport, AnItemGoneFromTheSceneIsWrittenWithAnEmptyName) {
    Tab *tab = firstTab();
    tab->buttonText = 1;
    auto *gone = static_cast<TabItem *>(calloc(1, sizeof(TabItem)));
    gone->id = emu::toItemID(0x1000ffff);
    append(tab->items, gone);

    fs::path out = folder / "gone.xml";
    ASSERT_TRUE(exportPicker(character, nullptr, out.c_str()));
    EXPECT_EQ(readFile(out),
              kHead + characterLine("New_Character") + tabLine("New_Tab") +
                  itemLines("x=\"8\" y=\"8\" w=\"14\" h=\"14\" ncol=\"255,255,255\" scol=\"0,255,0\"", "", "") +
                  kTabEnd + kTail);
    expectWellFormed(out);
}

TEST_F(XmlExport, ExtensionRule) {
    const std::string name255(255, 'n');
    const std::string name256(256, 'n');
    const std::pair<std::string, std::string> cases[] = {
        {"pick", "pick.xml"},
        {"/scenes/pick.xml", "/scenes/pick.xml"},
        {"/scenes/pick.XML", "/scenes/pick.XML"},
        {"/scenes/pick.Xml", "/scenes/pick.Xml.xml"},
        {"/scenes/pick.xmlish", "/scenes/pick.xmlish"},
        {"/scenes.xml/pick", "/scenes.xml/pick"},
        {"", ".xml"},
        {name255, name255 + ".xml"},
        {name256, name256},
    };
    for (const auto &[chosen, expected] : cases) {
        char name[kExportBufferSize] = {};
        std::memcpy(name, chosen.data(), chosen.size());
        addExportExtension(name);
        EXPECT_EQ(std::string(name), expected) << chosen.size() << " bytes: " << chosen.substr(0, 40);
    }
    EXPECT_EQ((name255 + ".xml").size(), 259u);
}

TEST_F(XmlExport, RequesterIsFilledAsTheHostExpects) {
    answer = (folder / "a.xml").string();
    ASSERT_NE(requestExportFile(), nullptr);
    ASSERT_EQ(requests.size(), 1u);
    const LWFileReqLocal &request = requests[0];
    EXPECT_EQ(request.reqType, FREQ_SAVE);
    EXPECT_STREQ(request.title, "Export File");
    EXPECT_EQ(request.fileType, nullptr);
    EXPECT_EQ(request.path, exportDirectory);
    EXPECT_EQ(request.baseName, exportPattern);
    EXPECT_EQ(request.fullName, exportFileName);
    EXPECT_EQ(request.bufLen, 260);
    EXPECT_EQ(request.pickName, nullptr);
    EXPECT_EQ(requestedPaths[0], session.contentDirectory);
    EXPECT_STREQ(exportPattern, "*.xml");
    EXPECT_EQ(std::string(exportFileName), answer);
}

TEST_F(XmlExport, CancelledRequesterExportsNothing) {
    answer.clear();
    runExportAction(character, nullptr);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(session.messages.empty());
    EXPECT_TRUE(folderEntries(folder).empty());

    session.services.withhold(LWFILEREQFUNC_GLOBAL);
    hostServices = HostServices{};
    acquireServices(emu::globalFunc);
    EXPECT_EQ(requestExportFile(), nullptr);
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(XmlExport, ActionAddsTheExtensionAndReplacesAnEarlierExport) {
    writeFile(folder / "hero.xml", std::string(5000, 'x'));
    answer = (folder / "hero").string();
    runExportAction(character, nullptr);
    EXPECT_STREQ(exportFileName, (folder / "hero.xml").c_str());
    EXPECT_EQ(readFile(folder / "hero.xml"),
              kHead + characterLine("New_Character") + tabLine("New_Tab") + kTabEnd + kTail);
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"hero.xml"}));
    expectWellFormed(folder / "hero.xml");
}

TEST_F(XmlExport, SecondExportStartsWhereTheFirstRequestLeftTheDirectory) {
    answer = (folder / "one.xml").string();
    answerDirectory = folder.string();
    runExportAction(character, nullptr);
    session.contentDirectory = "/elsewhere";
    std::strcpy(exportPattern, "changed");
    answer = (folder / "two.xml").string();
    runExportAction(character, nullptr);
    ASSERT_EQ(requestedPaths.size(), 2u);
    EXPECT_EQ(requestedPaths[0], (folder / "content").string());
    EXPECT_EQ(requestedPaths[1], folder.string());
    EXPECT_STREQ(requests[1].baseName, "*.xml");
    expectWellFormed(folder / "one.xml");
    expectWellFormed(folder / "two.xml");
}

TEST_F(XmlExport, ContentIsAskedAgainWhileTheDirectoryStaysEmpty) {
    answer = (folder / "a.xml").string();
    session.contentDirectory = std::string(260, 'c'); // too long for the buffer
    ASSERT_NE(requestExportFile(), nullptr);
    session.contentDirectory = "/content";
    ASSERT_NE(requestExportFile(), nullptr);
    EXPECT_EQ(requestedPaths, (std::vector<std::string>{"", "/content"}));
}

TEST_F(XmlExport, FileThatCannotBeCreatedShowsTheErrorAndComputesNothing) {
    TabItem *item = placeItem(firstTab(), 0x10000000, "Hips", 3, 4);
    item->x = 77;
    const fs::path places[] = {folder / "missing" / "a.xml", folder};
    for (const fs::path &place : places) {
        SCOPED_TRACE(place);
        session.messages.clear();
        EXPECT_FALSE(exportPicker(character, nullptr, place.c_str()));
        EXPECT_EQ(errors(), (std::vector<std::string>{"File create error"}));
        EXPECT_EQ(item->x, 77);
    }
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{});

    session.services.withhold(LWMESSAGEFUNCS_GLOBAL);
    hostServices = HostServices{};
    acquireServices(emu::globalFunc);
    session.messages.clear();
    EXPECT_FALSE(exportPicker(character, nullptr, (folder / "missing" / "a.xml").c_str()));
    EXPECT_TRUE(session.messages.empty());
}

TEST_F(XmlExport, TargetThatIsNotARegularFileShowsTheCreateErrorAndStaysAsItWas) {
    struct Case {
        const char *what;
        bool (*make)(const fs::path &at, const fs::path &folder);
    };
    const Case cases[] = {
        {"dangling link",
         [](const fs::path &at, const fs::path &folder) {
             fs::create_symlink(folder / "nowhere.xml", at);
             return true;
         }},
        {"FIFO", [](const fs::path &at, const fs::path &) { return ::mkfifo(at.c_str(), 0644) == 0; }},
        {"character device",
         [](const fs::path &at, const fs::path &) { return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path target = folder / "hero.xml";
        if (!c.make(target, folder)) {
            std::printf("skipped the %s case: it cannot be made here (not root?)\n", c.what);
            continue;
        }
        const fs::file_type type = fs::symlink_status(target).type();
        session.messages.clear();
        EXPECT_FALSE(exportPicker(character, nullptr, target.c_str()));
        EXPECT_EQ(errors(), (std::vector<std::string>{"File create error"}));
        EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"hero.xml"}));
        EXPECT_EQ(fs::symlink_status(target).type(), type);
        EXPECT_FALSE(fs::exists(folder / "nowhere.xml"));
    }
}

// As scene saves do: the link becomes the exported file, the file it pointed
// at keeps its bytes.
TEST_F(XmlExport, LinkToAnEarlierExportIsReplacedByTheNewFile) {
    writeFile(folder / "earlier.xml", "earlier export");
    fs::create_symlink(folder / "earlier.xml", folder / "hero.xml");
    ASSERT_TRUE(exportPicker(character, nullptr, (folder / "hero.xml").c_str()));
    EXPECT_FALSE(fs::is_symlink(folder / "hero.xml"));
    EXPECT_EQ(readFile(folder / "hero.xml"),
              kHead + characterLine("New_Character") + tabLine("New_Tab") + kTabEnd + kTail);
    EXPECT_EQ(readFile(folder / "earlier.xml"), "earlier export");
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"earlier.xml", "hero.xml"}));
}

// Bytes as the XML writer hands them over, and a write that fails on demand.
struct WriteLog {
    std::vector<std::string> pieces;
    size_t failingWrite = 0; // 1-based; 0: none fails

    static bool write(void *context, const void *data, size_t size) {
        auto *log = static_cast<WriteLog *>(context);
        log->pieces.emplace_back(static_cast<const char *>(data), size);
        return log->pieces.size() != log->failingWrite;
    }
    std::string bytes() const {
        std::string all;
        for (const std::string &piece : pieces) all += piece;
        return all;
    }
};

TEST_F(XmlExport, WriterHandsOverTheFileInPiecesAndStopsAtTheFirstFailedWrite) {
    Tab *tab = firstTab();
    tab->buttonText = 1;
    for (int i = 0; i < 6000; ++i) placeItem(tab, 0x10000000 + i, std::string(100, 'n') + std::to_string(i), i, i);
    WriteLog whole;
    ASSERT_TRUE(writePickerXml(character, nullptr, WriteLog::write, &whole));
    ASSERT_EQ(whole.pieces.size(), 3u); // more than one buffer-full
    for (const std::string &piece : whole.pieces) EXPECT_LE(piece.size(), size_t{1} << 20);

    const fs::path out = folder / "many.xml";
    ASSERT_TRUE(exportPicker(character, nullptr, out.c_str()));
    EXPECT_EQ(readFile(out), whole.bytes());

    for (size_t failing : {1u, 2u, 3u}) {
        SCOPED_TRACE(failing);
        WriteLog log;
        log.failingWrite = failing;
        EXPECT_FALSE(writePickerXml(character, nullptr, WriteLog::write, &log));
        EXPECT_EQ(log.pieces.size(), failing);
        EXPECT_EQ(log.bytes(), whole.bytes().substr(0, log.bytes().size()));
    }
}

// Lowers the process's file size limit for the scope, so that writes beyond
// it fail as on a full disk.
struct FileSizeLimit {
    rlimit saved{};
    void (*savedHandler)(int);
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    }
};

TEST_F(XmlExport, WriteFailureKeepsTheEarlierExportAndShowsTheError) {
    const std::string earlier = "earlier export";
    struct Case {
        const char *what;
        int items;
        bool fileExisted;
    };
    const Case cases[] = {
        {"fails when closing", 1, true},
        {"fails while writing", 2000, true},
        {"fails for a new file", 2000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearTabs(character);
        Tab *tab = addTab("T");
        for (int i = 0; i < c.items; ++i) placeItem(tab, 0x10000000 + i, "Item" + std::to_string(i), i, i);
        fs::path out = folder / "hero.xml";
        fs::remove(out);
        if (c.fileExisted) writeFile(out, earlier);
        session.messages.clear();
        bool written;
        {
            FileSizeLimit limit(200);
            written = exportPicker(character, nullptr, out.c_str());
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(errors(), (std::vector<std::string>{"File write error"}));
        if (c.fileExisted) {
            EXPECT_EQ(readFile(out), earlier);
            EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"hero.xml"}));
        } else {
            EXPECT_EQ(folderEntries(folder), std::vector<std::string>{});
        }
    }
}

} // namespace
