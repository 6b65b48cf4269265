// The wrapped SAX2 handlers and the settling of each element's children.
#include "picker/pruned_tree.h"

#include <libxml/SAX2.h>

namespace emu {

namespace {

// xmlGetLineNo gives up after five nodes: the one asked and four on from it
// (first children, next siblings, or one previous sibling).
constexpr size_t kLookAhead = 4;
// The children a chain from their parent may reach: its first child and the
// three after it.
constexpr size_t kKeptChildren = kLookAhead;

// libxml2 forgets an ID when the attribute that carries it is freed; the
// whole tree would still know it, and a second one of the same value is
// reported as an error.
void keepIds(xmlNode *subtree) {
    for (xmlNode *node = subtree; node != nullptr;) {
        if (node->type == XML_ELEMENT_NODE)
            for (xmlAttr *attribute = node->properties; attribute != nullptr; attribute = attribute->next)
                if (attribute->atype == XML_ATTRIBUTE_ID) attribute->atype = XML_ATTRIBUTE_CDATA;
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != subtree && node->next == nullptr) node = node->parent;
        node = node == subtree ? nullptr : node->next;
    }
}

} // namespace

PrunedTree::PrunedTree(xmlParserCtxt *context, TreeHandler &handler) : context_(context), handler_(handler) {
    context->_private = this;
    xmlSAXHandler *sax = context->sax;
    sax->startElementNs = startElement;
    sax->endElementNs = endElement;
    sax->characters = characters;
    sax->ignorableWhitespace = characters;
    sax->cdataBlock = cdataBlock;
    sax->comment = comment;
    sax->processingInstruction = processingInstruction;
    sax->reference = reference;
    sax->endDocument = endDocument;
}

// Entity contents are parsed in a context of their own that shares the
// handlers; their nodes are not the document's and pass through untouched.
PrunedTree *PrunedTree::of(void *context) {
    auto *parser = static_cast<xmlParserCtxt *>(context);
    auto *tree = static_cast<PrunedTree *>(parser->_private);
    return tree != nullptr && tree->context_ == parser ? tree : nullptr;
}

void PrunedTree::startElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri,
                              int namespaceCount, const xmlChar **namespaces, int attributeCount, int defaulted,
                              const xmlChar **attributes) {
    auto *parser = static_cast<xmlParserCtxt *>(context);
    xmlNode *parent = parser->node;
    xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount, defaulted,
                          attributes);
    PrunedTree *tree = of(context);
    if (tree != nullptr && parser->node != nullptr && parser->node != parent) tree->opened(parser->node);
}

void PrunedTree::endElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri) {
    xmlNode *ended = static_cast<xmlParserCtxt *>(context)->node;
    xmlSAX2EndElementNs(context, localName, prefix, uri);
    PrunedTree *tree = of(context);
    if (tree != nullptr && !tree->open_.empty() && tree->open_.back().node == ended) tree->closed(ended);
}

void PrunedTree::characters(void *context, const xmlChar *text, int length) {
    xmlNode *parent = static_cast<xmlParserCtxt *>(context)->node;
    xmlNode *last = parent != nullptr ? parent->last : nullptr;
    xmlSAX2Characters(context, text, length);
    if (PrunedTree *tree = of(context)) tree->added(parent, last);
}

void PrunedTree::cdataBlock(void *context, const xmlChar *text, int length) {
    xmlNode *parent = static_cast<xmlParserCtxt *>(context)->node;
    xmlNode *last = parent != nullptr ? parent->last : nullptr;
    xmlSAX2CDataBlock(context, text, length);
    if (PrunedTree *tree = of(context)) tree->added(parent, last);
}

void PrunedTree::comment(void *context, const xmlChar *text) {
    xmlNode *parent = static_cast<xmlParserCtxt *>(context)->node;
    xmlNode *last = parent != nullptr ? parent->last : nullptr;
    xmlSAX2Comment(context, text);
    if (PrunedTree *tree = of(context)) tree->added(parent, last);
}

void PrunedTree::processingInstruction(void *context, const xmlChar *target, const xmlChar *data) {
    xmlNode *parent = static_cast<xmlParserCtxt *>(context)->node;
    xmlNode *last = parent != nullptr ? parent->last : nullptr;
    xmlSAX2ProcessingInstruction(context, target, data);
    if (PrunedTree *tree = of(context)) tree->added(parent, last);
}

void PrunedTree::reference(void *context, const xmlChar *name) {
    xmlNode *parent = static_cast<xmlParserCtxt *>(context)->node;
    xmlNode *last = parent != nullptr ? parent->last : nullptr;
    xmlSAX2Reference(context, name);
    if (PrunedTree *tree = of(context)) tree->added(parent, last);
}

// The document's own children (the root, comments and instructions around
// it) are few and never freed, so the root settles with all of them there.
void PrunedTree::endDocument(void *context) {
    xmlSAX2EndDocument(context);
    PrunedTree *tree = of(context);
    xmlDoc *doc = static_cast<xmlParserCtxt *>(context)->myDoc;
    xmlNode *root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    if (tree != nullptr && root != nullptr && tree->open_.empty()) tree->handler_.settled(root);
}

void PrunedTree::opened(xmlNode *element) {
    bool keep = false;
    if (!open_.empty()) {
        childAdded(open_.back(), element);
        keep = open_.back().keep;
    }
    if (!keep) keep = handler_.opened(element);
    Level level;
    level.node = element;
    level.keep = keep;
    open_.push_back(level);
}

void PrunedTree::closed(xmlNode *element) {
    Level &level = open_.back();
    if (!level.keep) settleUpTo(level, level.children);
    bool inKept = open_.size() >= 2 && open_[open_.size() - 2].keep;
    open_.pop_back();
    if (!inKept) handler_.closed(element);
    if (open_.empty()) return;
    Level &parent = open_.back();
    if (!parent.keep && parent.children > kLookAhead) settleUpTo(parent, parent.children - 1 - kLookAhead);
}

// A node other than an element is complete once it is added; text that
// merely lengthens the last text node adds nothing.
void PrunedTree::added(xmlNode *parent, xmlNode *lastBefore) {
    if (parent == nullptr || open_.empty() || open_.back().node != parent || parent->last == lastBefore) return;
    Level &level = open_.back();
    childAdded(level, parent->last);
    if (!level.keep && level.children > kLookAhead) settleUpTo(level, level.children - 1 - kLookAhead);
}

void PrunedTree::childAdded(Level &level, xmlNode *child) {
    if (level.unsettled == nullptr) level.unsettled = child;
    level.children += 1;
}

// Settles the children up to `index` (inclusive; past the last: all). Each
// settled one frees the one before it, except the first few.
void PrunedTree::settleUpTo(Level &level, size_t index) {
    while (level.unsettled != nullptr && level.unsettledIndex <= index) {
        xmlNode *child = level.unsettled;
        if (child->type == XML_ELEMENT_NODE) handler_.settled(child);
        if (level.unsettledIndex > kKeptChildren && child->prev != nullptr) release(child->prev);
        level.unsettled = child->next;
        level.unsettledIndex += 1;
    }
}

void PrunedTree::release(xmlNode *node) {
    if (node->doc != nullptr && node->doc->ids != nullptr) keepIds(node);
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

} // namespace emu
