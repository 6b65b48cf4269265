// The picker reader on large files, which it reads as a stream: the same
// picker from memory, from a file read in pieces and a tab at a time,
// faults past line 65535 told at the lines libxml2 gives on the whole tree,
// input that is not XML refused in the words of a whole read, the size
// limit, and an XML declaration longer than what is read ahead for it.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "picker/picker_reader.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// A Shift_JIS name whose trail bytes are backslashes, and a Latin-1 one.
const std::string kShiftJisName = "\x83\x5c\x95\x5c";
const std::string kLatinName = "Caf\xe9";

// An export as the module writes it (CR LF, tabs), as lines, so that a
// test can change one and knows the number of each.
struct ExportLines {
    std::vector<std::string> lines;
    std::vector<std::vector<int>> itemLines; // per tab, the line of each <item>
    std::vector<int> tabLines;

    ExportLines(int tabs, int itemsPerTab) {
        lines = {"<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>", "<docroot>",
                 "\t<category type=\"charSelectPanel\" format=\"1.0\">", "\t\t<charactor name=\"Bench\" top=\"\" >"};
        for (int t = 0; t < tabs; ++t) {
            tabLines.push_back(next());
            lines.push_back("\t\t\t<tab name=\"Tab " + std::to_string(t) + "\" image=\"\" >");
            itemLines.emplace_back();
            for (int i = 0; i < itemsPerTab; ++i) {
                std::string name = i % 3 == 0   ? kShiftJisName + std::to_string(i)
                                   : i % 3 == 1 ? "Arm &amp; Hand " + std::to_string(i)
                                                : kLatinName + std::to_string(i);
                itemLines.back().push_back(next());
                lines.push_back("\t\t\t\t<item>");
                lines.push_back("\t\t\t\t\t<button x=\"" + std::to_string(8 + i % 400) + "\" y=\"" +
                                std::to_string(8 + i % 300) +
                                "\" w=\"60\" h=\"14\" ncol=\"255,255,255\" "
                                "scol=\"0,255,0\" >" +
                                name + "</button>");
                lines.push_back("\t\t\t\t\t<command>selectByName \"" + name + "\"</command>");
                lines.push_back("\t\t\t\t</item>");
            }
            lines.push_back("\t\t\t</tab>");
        }
        for (const char *line : {"\t\t</charactor>", "\t</category>", "</docroot>", "<!--EOF-->"})
            lines.push_back(line);
    }
    int next() const { return static_cast<int>(lines.size()) + 1; }
    std::string &line(int number) { return lines.at(static_cast<size_t>(number - 1)); }
    std::string text() const {
        std::string out;
        for (const std::string &line : lines) out += line + "\r\n";
        return out;
    }
};

struct TempFolder {
    fs::path path = fs::temp_directory_path() / ("tessarune-picker-stream-" + std::to_string(::getpid()));
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
};

void expectSamePicker(const emu::PickerFile &a, const emu::PickerFile &b) {
    EXPECT_EQ(a.character, b.character);
    ASSERT_EQ(a.tabs.size(), b.tabs.size());
    for (size_t t = 0; t < a.tabs.size(); ++t) {
        SCOPED_TRACE("tab " + std::to_string(t));
        EXPECT_EQ(a.tabs[t].name, b.tabs[t].name);
        EXPECT_EQ(a.tabs[t].line, b.tabs[t].line);
        ASSERT_EQ(a.tabs[t].items.size(), b.tabs[t].items.size());
        for (size_t i = 0; i < a.tabs[t].items.size(); ++i) {
            const emu::PickerItem &x = a.tabs[t].items[i], &y = b.tabs[t].items[i];
            EXPECT_EQ(std::tie(x.line, x.x, x.y, x.w, x.h, x.text, x.name),
                      std::tie(y.line, y.x, y.y, y.w, y.h, y.text, y.name))
                << "item " << i;
        }
    }
}

TEST(PickerStream, ALargeExportReadsTheSameFromMemoryAndFromAFile) {
    ExportLines file(20, 1000);
    ASSERT_GT(file.next(), 70000);
    TempFolder folder;
    writeFile(folder.path / "large.xml", file.text());
    emu::PickerFile fromMemory, fromFile;
    std::string error;
    ASSERT_TRUE(emu::readPicker(file.text(), "large.xml", fromMemory, error)) << error;
    ASSERT_TRUE(emu::readPickerFile((folder.path / "large.xml").string(), fromFile, error)) << error;
    expectSamePicker(fromMemory, fromFile);

    ASSERT_EQ(fromFile.tabs.size(), 20u);
    const emu::PickerTab &last = fromFile.tabs.back();
    EXPECT_EQ(last.name, "Tab 19");
    ASSERT_EQ(last.items.size(), 1000u);
    EXPECT_EQ(last.items[999].name, kShiftJisName + "999");
    EXPECT_EQ(last.items[998].name, kLatinName + "998");
    EXPECT_EQ(last.items[997].text, "Arm & Hand 997");
    EXPECT_EQ(fromFile.tabs[0].items[5].line, file.itemLines[0][5]);
    EXPECT_EQ(fromFile.tabs[0].line, file.tabLines[0]);
}

TEST(PickerStream, TabsAreHandedOverOneAtATimeInFileOrder) {
    ExportLines file(20, 1000);
    TempFolder folder;
    std::string path = (folder.path / "large.xml").string();
    writeFile(path, file.text());
    emu::PickerFile whole, names;
    std::string error;
    ASSERT_TRUE(emu::readPickerFile(path, whole, error)) << error;
    std::vector<size_t> order;
    emu::PickerFile handed;
    auto take = [&](size_t index, emu::PickerTab &tab) {
        order.push_back(index);
        handed.tabs.push_back(tab); // a copy: what is left is dropped
    };
    ASSERT_TRUE(emu::readPickerTabs(path, "large.xml", names, take, error)) << error;
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    handed.character = whole.character;
    expectSamePicker(handed, whole);
    EXPECT_EQ(names.character, "Bench");
    ASSERT_EQ(names.tabs.size(), 20u);
    for (size_t t = 0; t < names.tabs.size(); ++t) {
        EXPECT_EQ(names.tabs[t].name, whole.tabs[t].name);
        EXPECT_EQ(names.tabs[t].line, whole.tabs[t].line);
        EXPECT_TRUE(names.tabs[t].items.empty());
    }

    // A fault ends the handing over with the tab it lies in.
    file.line(file.itemLines[12][40] + 2) = "";
    writeFile(path, file.text());
    order.clear();
    EXPECT_FALSE(emu::readPickerTabs(path, "large.xml", names, take, error));
    EXPECT_EQ(error, "large.xml:" + std::to_string(file.itemLines[12][40]) + ": <item> without its <command>");
    ASSERT_FALSE(order.empty());
    EXPECT_LT(order.back(), 12u);
}

// Past line 65535 libxml2 tells an element's line by its first child (or,
// without one, its next sibling): here the text that begins the line after
// its start tag. The reader tells what a reader of the whole tree told.
TEST(PickerStream, FaultsPastLine65535AreToldWhereTheWholeTreeTellsThem) {
    struct Case {
        const char *what;
        std::function<void(ExportLines &)> edit;
        std::function<std::string(const ExportLines &)> error;
    };
    const int tab = 17, item = 500; // well past line 65535
    const Case cases[] = {
        {"a number that is no int",
         [&](ExportLines &f) {
             std::string &button = f.line(f.itemLines[tab][item] + 1);
             button.replace(button.find("x=\""), 4, "x=\"8px");
         },
         [&](const ExportLines &f) { return ":" + std::to_string(f.itemLines[tab][item] + 1) + ": x=\"8px"; }},
        {"an item without its command", [&](ExportLines &f) { f.line(f.itemLines[tab][item] + 2) = ""; },
         [&](const ExportLines &f) {
             return ":" + std::to_string(f.itemLines[tab][item] + 1) + ": <item> without its <command>";
         }},
        {"an empty item",
         [&](ExportLines &f) {
             f.line(f.itemLines[tab][item]) = "\t\t\t\t<item/>";
             auto button = f.lines.begin() + f.itemLines[tab][item]; // the line after it
             f.lines.erase(button, button + 3);
         },
         [&](const ExportLines &f) {
             return ":" + std::to_string(f.itemLines[tab][item] + 1) + ": <item> without its <button>";
         }},
        {"a tab without its name", [&](ExportLines &f) { f.line(f.tabLines[tab]) = "\t\t\t<tab image=\"\" >"; },
         [&](const ExportLines &f) {
             return ":" + std::to_string(f.tabLines[tab] + 1) + ": <tab> without its name attribute";
         }},
        {"a fault, then input that is not XML",
         [&](ExportLines &f) {
             f.line(f.itemLines[tab][item] + 2) = "";
             f.line(f.itemLines[tab + 1][3]) += "<";
         },
         [&](const ExportLines &f) {
             return ":" + std::to_string(f.itemLines[tab + 1][3]) + ": not well-formed XML: ";
         }},
    };
    TempFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExportLines file(20, 1000);
        ASSERT_GT(file.itemLines[tab][item], 70000);
        c.edit(file);
        std::string path = (folder.path / "bad.xml").string();
        writeFile(path, file.text());
        emu::PickerFile picker;
        std::string fromMemory, fromFile;
        EXPECT_FALSE(emu::readPicker(file.text(), "bad.xml", picker, fromMemory));
        EXPECT_FALSE(emu::readPickerFile(path, "bad.xml", picker, fromFile));
        EXPECT_EQ(fromMemory, fromFile);
        std::string expected = "bad.xml" + c.error(file);
        EXPECT_EQ(fromFile.substr(0, expected.size()), expected);
    }
}

// libxml2 words some faults after how much of the input it holds: a
// comment that runs past what it has read ahead (about 4,000 bytes) is
// checked on by a slower path, in other words. A file is refused as if read
// whole, wherever that edge falls in the comment.
TEST(PickerStream, InputThatIsNotXmlIsRefusedInTheWordsOfAWholeRead) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n<docroot>\r\n<x/>";
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "\t\t\t\t<item>\r\n";
    const std::string wording = "comment.xml:46: not well-formed XML: Double hyphen within comment: <!--EOF-\n";
    TempFolder folder;
    std::string path = (folder.path / "comment.xml").string();
    for (size_t start = 3300; start < 3800; ++start) {
        SCOPED_TRACE(start);
        std::string text =
            head + std::string(start - head.size(), ' ') + "\r\n</docroot>\r\n<!--EOF-\n" + lines + "<!--EOF-->\r\n";
        writeFile(path, text);
        emu::PickerFile picker;
        std::string fromMemory, fromFile;
        EXPECT_FALSE(emu::readPicker(text, "comment.xml", picker, fromMemory));
        EXPECT_FALSE(emu::readPickerFile(path, "comment.xml", picker, fromFile));
        EXPECT_EQ(fromMemory.substr(0, wording.size()), wording);
        ASSERT_EQ(fromFile, fromMemory);
    }
}

TEST(PickerStream, InputsOverTheLimitAreRefusedUnread) {
    // Untouched anonymous memory costs nothing, so the limit can be passed.
    size_t size = emu::kMaxPickerFileBytes + 1;
    void *memory = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    emu::PickerFile picker;
    std::string error;
    EXPECT_FALSE(emu::readPicker(std::string_view(static_cast<const char *>(memory), size), "big.xml", picker, error));
    EXPECT_EQ(error, "big.xml:1: 268435457 bytes, more than a picker file may hold (268435456)");
    ::munmap(memory, size);

    TempFolder folder;
    fs::path path = folder.path / "big.xml";
    writeFile(path, "");
    fs::resize_file(path, size); // sparse
    EXPECT_FALSE(emu::readPickerFile(path.string(), "the export", picker, error));
    EXPECT_EQ(error, path.string() + ": a file of 268435457 bytes; inputs are limited to 268435456 bytes");
}

// The reader looks ahead for the declared encoding before libxml2 reads:
// however far the declaration reaches, names keep their bytes, and a
// declaration never closed is refused the same from a file as from memory.
TEST(PickerStream, ALongDeclarationStillDecidesHowNamesAreRead) {
    std::string body = "<docroot><category type=\"charSelectPanel\" format=\"1.0\"><charactor name=\"" + kLatinName +
                       "\"/></category></docroot>";
    struct Case {
        std::string text;
        bool reads;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"" + std::string(10000, ' ') + "encoding=\"Shift_JIS\"?>" + body, true},
        {"<?xml version=\"1.0\"" + std::string(10000, ' ') + "encoding=\"Shift_JIS\"" + body, false},
    };
    TempFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reads ? "closed" : "never closed");
        writeFile(folder.path / "long.xml", c.text);
        emu::PickerFile fromMemory, fromFile;
        std::string memoryError, fileError;
        EXPECT_EQ(emu::readPicker(c.text, "long.xml", fromMemory, memoryError), c.reads) << memoryError;
        EXPECT_EQ(emu::readPickerFile((folder.path / "long.xml").string(), "long.xml", fromFile, fileError), c.reads);
        EXPECT_EQ(memoryError, fileError);
        if (c.reads) {
            EXPECT_EQ(fromMemory.character, kLatinName);
            EXPECT_EQ(fromFile.character, kLatinName);
        }
    }
}

} // namespace
