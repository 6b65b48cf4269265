// The tree freed behind the parser: every element settles once, with the line
// and the errors libxml2 gives on the whole tree (past line 65535 too, where
// it asks a node's neighbours), kept subtrees settle whole, and the tree
// stays a few nodes large however long the document.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "picker/pruned_tree.h"

namespace {

struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
    void operator()(xmlParserCtxt *context) const { xmlFreeParserCtxt(context); }
};

constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES;

// Each element carries n="N", its number in document order.
std::string numberOf(const xmlNode *element) {
    xmlChar *value = xmlGetNoNsProp(element, reinterpret_cast<const xmlChar *>("n"));
    std::string number = value != nullptr ? reinterpret_cast<const char *>(value) : "?";
    xmlFree(value);
    return number;
}

size_t nodesUnder(const xmlNode *node) {
    size_t count = 1;
    for (const xmlNode *child = node->children; child != nullptr; child = child->next) count += nodesUnder(child);
    return count;
}

// The parser hands its own context to the handler, so the list is found
// here, as the picker reader finds its own.
std::vector<std::string> *collected = nullptr;
void collectErrors(void *, xmlError *error) {
    if (collected != nullptr) collected->push_back(std::to_string(error->line) + ": " + error->message);
}

struct WholeTree {
    std::map<std::string, long> lines; // element number -> line, for the elements a handler is told of
    std::vector<std::string> errors;
};

WholeTree readWhole(const std::string &text) {
    WholeTree whole;
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    context->sax->serror = collectErrors;
    collected = &whole.errors;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()), "t.xml", nullptr, kOptions));
    collected = nullptr;
    std::vector<const xmlNode *> pending;
    if (doc != nullptr) pending.push_back(xmlDocGetRootElement(doc.get()));
    while (!pending.empty()) {
        const xmlNode *node = pending.back();
        pending.pop_back();
        if (node->type != XML_ELEMENT_NODE) continue;
        whole.lines[numberOf(node)] = xmlGetLineNo(node);
        if (std::string(reinterpret_cast<const char *>(node->name)) == "keep") continue; // its elements are not told
        for (const xmlNode *child = node->children; child != nullptr; child = child->next) pending.push_back(child);
    }
    return whole;
}

// Records what it is told; keeps the subtrees of <keep> elements.
struct Recorder : emu::TreeHandler {
    xmlParserCtxt *context = nullptr;
    std::map<std::string, long> lines;
    std::vector<std::string> settleOrder, closeOrder;
    std::map<std::string, std::vector<int>> settledUnder; // parent -> its children's numbers as they settled
    std::map<std::string, size_t> keptNodes;              // a kept element's nodes when it settled
    size_t largestTree = 0;

    bool opened(xmlNode *element) override {
        return std::string(reinterpret_cast<const char *>(element->name)) == "keep";
    }
    void closed(xmlNode *element) override { closeOrder.push_back(numberOf(element)); }
    void settled(xmlNode *element) override {
        std::string number = numberOf(element);
        EXPECT_EQ(lines.count(number), 0u) << "element " << number << " settled twice";
        lines[number] = xmlGetLineNo(element);
        settleOrder.push_back(number);
        if (element->parent != nullptr && element->parent->type == XML_ELEMENT_NODE)
            settledUnder[numberOf(element->parent)].push_back(std::stoi(number));
        if (std::string(reinterpret_cast<const char *>(element->name)) == "keep")
            keptNodes[number] = nodesUnder(element);
        largestTree = std::max(largestTree, nodesUnder(reinterpret_cast<xmlNode *>(context->myDoc)));
    }
};

struct Pruned {
    Recorder recorder;
    std::vector<std::string> errors;
    bool wellFormed = false;
};

void readPruned(const std::string &text, Pruned &pruned) {
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    context->sax->serror = collectErrors;
    pruned.recorder.context = context.get();
    emu::PrunedTree tree(context.get(), pruned.recorder);
    collected = &pruned.errors;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()), "t.xml", nullptr, kOptions));
    collected = nullptr;
    pruned.wellFormed = doc != nullptr && context->wellFormed;
}

// Builds a document whose elements are numbered in document order.
struct Document {
    std::string text;
    int count = 0;
    std::string open(const std::string &name, const std::string &attributes = "") {
        return "<" + name + " n=\"" + std::to_string(count++) + "\"" + attributes;
    }
};

// Long documents in the layouts a hand-written picker may have: "near"
// with a line per element, "far" the same past line 65535, "packed" with
// nothing between elements and new lines inside their tags instead, and
// "far packed". Among them: empty elements, runs of them, comments and
// instructions between siblings, CDATA first in an element, nesting, an
// element that libxml2 finds the line of four children on.
std::string longDocument(bool far, bool packed) {
    Document doc;
    doc.text = doc.open("root") + ">";
    if (far) doc.text += "<!--" + std::string(70000, '\n') + "-->";
    std::string end = packed ? "\n/>" : "/>";
    // Written a piece at a time: the elements must be numbered in document
    // order, whatever order the operands of + are evaluated in.
    auto add = [&doc](std::initializer_list<std::string_view> pieces) {
        for (std::string_view piece : pieces) doc.text += piece;
    };
    auto open = [&doc](const char *name) { doc.text += doc.open(name); };
    for (int i = 0; i < 400; ++i) {
        if (!packed) doc.text += "\n\t";
        switch (i % 10) {
        case 0: open("e"), add({end}); break;
        case 1: open("e"), add({end}), open("e"), add({end, "<?pi x?><!--c-->"}), open("e"), add({end}); break;
        case 2: open("keep"), add({">"}), open("b"), add({">text</b>"}), open("c"), add({end, "</keep>"}); break;
        case 3: open("e"), add({"><![CDATA[x]]>"}), open("f"), add({end, "</e>"}); break;
        case 4: open("e"), add({">"}), open("f"), add({">"}), open("g"), add({end, "</f>\n</e>"}); break;
        case 5: open("e"), add({"><!--c-->"}), open("f"), add({end}), open("f"), add({end, "</e>"}); break;
        case 6: open("keep"), add({end}); break;
        case 7: open("e"), add({">text"}), open("f"), add({end, "</e>"}); break;
        case 8: // its line is that of its fourth child
            open("e"), add({">"}), open("f"), add({end, "<!--c--><?pi x?>\ntext"});
            for (int f = 0; f < 4; ++f) open("f"), add({end});
            add({"</e>"});
            break;
        default: open("e"), add({">words &amp; more</e>"}); break;
        }
    }
    doc.text += "\n</root>\n<!--EOF-->\n";
    return doc.text;
}

TEST(PrunedTree, ElementsSettleOnceWithTheLinesOfTheWholeTree) {
    struct Layout {
        const char *name;
        bool far, packed;
    };
    for (const Layout &layout : {Layout{"near", false, false}, Layout{"far", true, false},
                                 Layout{"packed", false, true}, Layout{"far packed", true, true}}) {
        SCOPED_TRACE(layout.name);
        std::string text = longDocument(layout.far, layout.packed);
        WholeTree whole = readWhole(text);
        ASSERT_TRUE(whole.errors.empty()) << whole.errors.front();
        Pruned pruned;
        readPruned(text, pruned);
        ASSERT_TRUE(pruned.wellFormed);
        EXPECT_EQ(pruned.recorder.lines, whole.lines);
        if (layout.far) {
            long last = 0;
            for (const auto &[number, line] : whole.lines) last = std::max(last, line);
            EXPECT_GT(last, 70000);
        }
    }
}

TEST(PrunedTree, ChildrenSettleInOrderAfterTheyCloseAndBeforeTheirParent) {
    Pruned pruned;
    readPruned(longDocument(false, false), pruned);
    const Recorder &recorder = pruned.recorder;
    ASSERT_FALSE(recorder.settleOrder.empty());
    EXPECT_EQ(recorder.settleOrder.back(), "0"); // the root, at the end of the document
    auto position = [](const std::vector<std::string> &order, const std::string &number) {
        return std::find(order.begin(), order.end(), number) - order.begin();
    };
    for (size_t i = 0; i < recorder.settleOrder.size(); ++i)
        EXPECT_LT(position(recorder.closeOrder, recorder.settleOrder[i]), static_cast<long>(recorder.closeOrder.size()))
            << recorder.settleOrder[i] << " settled without being closed";
    ASSERT_GT(recorder.settledUnder.size(), 1u);
    for (const auto &[parent, children] : recorder.settledUnder) {
        SCOPED_TRACE("children of " + parent);
        EXPECT_TRUE(std::is_sorted(children.begin(), children.end()));
        long parentAt = position(recorder.settleOrder, parent);
        for (int child : children) EXPECT_LT(position(recorder.settleOrder, std::to_string(child)), parentAt);
    }
}

TEST(PrunedTree, KeptSubtreesSettleWholeAndTheTreeStaysSmall) {
    Pruned pruned;
    readPruned(longDocument(false, false), pruned);
    // 400 children of the root, each of up to four nodes, and the text
    // between them: the whole tree would hold about 2,000 nodes.
    EXPECT_LT(pruned.recorder.largestTree, 80u);
    ASSERT_FALSE(pruned.recorder.keptNodes.empty());
    for (const auto &[number, nodes] : pruned.recorder.keptNodes)
        EXPECT_TRUE(nodes == 4 || nodes == 1) << "<keep n=" << number << "> settled with " << nodes << " nodes";
}

// libxml2 reports some faults only on what it built before: an ID given
// twice is one. The first copy's element is long freed when the second
// comes, and the error is the same.
TEST(PrunedTree, ErrorsAreThoseOfTheWholeTree) {
    Document doc;
    doc.text = doc.open("root") + ">";
    for (int i = 0; i < 50; ++i) doc.text += "\n" + doc.open("e", i == 10 || i == 40 ? " xml:id=\"twice\"" : "") + "/>";
    doc.text += "\n<broken></root>\n";
    WholeTree whole = readWhole(doc.text);
    ASSERT_GE(whole.errors.size(), 2u);
    EXPECT_EQ(whole.errors.front(), "42: ID twice already defined\n");
    Pruned pruned;
    readPruned(doc.text, pruned);
    EXPECT_FALSE(pruned.wellFormed);
    EXPECT_EQ(pruned.errors, whole.errors);
}

} // namespace
