// libxml2's tree built as the parser reads and freed behind it, so that a
// document of any length holds the memory of a few of its nodes at a time.
//
// The tree builder is libxml2's own (its SAX2 handlers, wrapped): every node
// is what the whole tree would hold, and what libxml2 reports while parsing
// is the same. A node is freed only once nothing libxml2 answers about the
// nodes still to come can reach it: xmlGetLineNo, which past line 65535
// asks a node's first child or its siblings, looks at most four nodes on, so
// each element keeps its first children and its latest ones.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <vector>

namespace emu {

class TreeHandler {
  public:
    virtual ~TreeHandler() = default;
    // The start tag of `element` is read, its attributes with it. True keeps
    // its subtree whole until it is settled; the elements inside it are not
    // reported.
    virtual bool opened(xmlNode *element) = 0;
    // Its end tag is read.
    virtual void closed(xmlNode *element) = 0;
    // The element is complete and its neighbours still in place, so that
    // xmlGetLineNo answers for it as on the whole tree. Elements settle in
    // document order among their siblings; a parent's remaining children
    // settle before it is closed, the root at the end of the document. It is
    // freed once its next sibling has settled.
    virtual void settled(xmlNode *element) = 0;
};

class PrunedTree {
  public:
    // Takes over the content handlers of `context` (whose userData must be
    // the context itself, as libxml2 sets it) for one parse.
    PrunedTree(xmlParserCtxt *context, TreeHandler &handler);
    PrunedTree(const PrunedTree &) = delete;
    PrunedTree &operator=(const PrunedTree &) = delete;

  private:
    struct Level {
        xmlNode *node = nullptr;
        bool keep = false;            // held whole for the handler
        size_t children = 0;          // added so far
        xmlNode *unsettled = nullptr; // the first child not yet settled
        size_t unsettledIndex = 0;
    };

    static PrunedTree *of(void *context);
    static void startElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri,
                             int namespaceCount, const xmlChar **namespaces, int attributeCount, int defaulted,
                             const xmlChar **attributes);
    static void endElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri);
    static void characters(void *context, const xmlChar *text, int length);
    static void cdataBlock(void *context, const xmlChar *text, int length);
    static void comment(void *context, const xmlChar *text);
    static void processingInstruction(void *context, const xmlChar *target, const xmlChar *data);
    static void reference(void *context, const xmlChar *name);
    static void endDocument(void *context);

    void opened(xmlNode *element);
    void closed(xmlNode *element);
    void added(xmlNode *parent, xmlNode *lastBefore);
    void childAdded(Level &level, xmlNode *child);
    void settleUpTo(Level &level, size_t index);
    void release(xmlNode *node);

    xmlParserCtxt *context_;
    TreeHandler &handler_;
    std::vector<Level> open_; // the open elements, root first
};

} // namespace emu
