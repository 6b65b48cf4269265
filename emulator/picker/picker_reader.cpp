// The charSelectPanel reader: libxml2 builds the tree, the walk below checks
// it and takes the picker out of it.
//
// Names must come back as the bytes the file holds, because the scene's
// names are 8-bit strings that the export writes without any conversion. A
// file declared Shift_JIS (or any other 8-bit encoding) is therefore parsed
// as ISO-8859-1 with its declaration ignored: every byte becomes the code
// point of the same value, the markup (all ASCII) reads the same, and the
// UTF-8 that libxml2 hands back maps onto the original bytes one to one.
// Decoding as Shift_JIS and encoding back would lose bytes that are no valid
// Shift_JIS (Latin-1 names in a file the export declared Shift_JIS) and
// depends on the converter's mapping of 0x5C and 0x7E.
#include "picker/picker_reader.h"

#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <climits>
#include <cstring>
#include <memory>

#include "files/input_file.h"
#include "picker/picker_command.h"

namespace emu {

namespace {

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The encoding the XML declaration names, lower-cased; empty without one.
std::string declaredEncoding(std::string_view bytes) {
    if (!bytes.starts_with("<?xml")) return {};
    std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return {};
    size_t quote = declaration.find_first_of("\"'", at);
    if (quote == std::string_view::npos) return {};
    size_t end = declaration.find(declaration[quote], quote + 1);
    if (end == std::string_view::npos) return {};
    return lowerCase(trimBlanks(declaration.substr(quote + 1, end - quote - 1)));
}

// Files whose names libxml2 decodes to Unicode: UTF-8 (declared, or taken
// as such without a declaration) and UTF-16; their names come back as UTF-8.
bool namesAreUnicode(std::string_view bytes, const std::string &encoding) {
    if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return true;
    return encoding.empty() || encoding == "utf-8" || encoding == "utf8" || encoding.starts_with("utf-16") ||
           encoding.starts_with("ucs");
}

struct DocumentFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
    void operator()(xmlParserCtxt *context) const { xmlFreeParserCtxt(context); }
};
struct XmlFree {
    void operator()(xmlChar *text) const { xmlFree(text); }
};
using XmlText = std::unique_ptr<xmlChar, XmlFree>;

class TreeWalk {
  public:
    TreeWalk(const std::string &fileName, bool bytesAsRead, std::string encoding)
        : fileName_(fileName), bytesAsRead_(bytesAsRead), encoding_(std::move(encoding)) {}
    ~TreeWalk() {
        if (converter_ != reinterpret_cast<iconv_t>(-1)) iconv_close(converter_);
    }
    TreeWalk(const TreeWalk &) = delete;
    TreeWalk &operator=(const TreeWalk &) = delete;

    bool picker(xmlNode *root, PickerFile &picker);
    const std::string &error() const { return error_; }

  private:
    bool fail(const xmlNode *node, const std::string &reason) {
        error_ = fileName_ + ":" + std::to_string(node != nullptr ? xmlGetLineNo(node) : 0) + ": " + reason;
        return false;
    }
    bool tab(xmlNode *node, PickerTab &tab);
    bool item(xmlNode *node, PickerItem &item);
    bool command(const xmlNode *node, std::string &name);
    bool attribute(const xmlNode *node, const char *name, std::string &value);
    bool integer(const xmlNode *node, const char *name, int &value);
    bool colour(const xmlNode *node, const char *name, PickerColour &colour);
    bool content(const xmlNode *node, std::string &value);
    bool bytesOf(const xmlNode *node, const xmlChar *utf8, std::string &out);
    bool encodeCharacter(const xmlNode *node, std::string_view utf8, std::string &out);

    const std::string &fileName_;
    bool bytesAsRead_; // parsed as ISO-8859-1: code points below 256 are the file's bytes
    std::string encoding_;
    iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
    std::string error_;
};

bool isElement(const xmlNode *node, const char *name) {
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

const xmlNode *firstChild(const xmlNode *parent, const char *name) {
    for (const xmlNode *child = parent->children; child != nullptr; child = child->next)
        if (isElement(child, name)) return child;
    return nullptr;
}

std::string quotedName(const xmlNode *node) {
    return std::string("<") + reinterpret_cast<const char *>(node->name) + ">";
}

bool TreeWalk::encodeCharacter(const xmlNode *node, std::string_view utf8, std::string &out) {
    if (converter_ == reinterpret_cast<iconv_t>(-1)) {
        converter_ = iconv_open(encoding_.c_str(), "UTF-8");
        if (converter_ == reinterpret_cast<iconv_t>(-1))
            return fail(node, "a character reference beyond 255 in a file of unknown encoding \"" + encoding_ + "\"");
    }
    char buffer[16];
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    char *outAt = buffer;
    size_t outLeft = sizeof buffer;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter_, &in, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) ||
        iconv(converter_, nullptr, nullptr, &outAt, &outLeft) == static_cast<size_t>(-1))
        return fail(node, "the character \"" + std::string(utf8) + "\" has no " + encoding_ + " form");
    out.append(buffer, static_cast<size_t>(outAt - buffer));
    return true;
}

bool TreeWalk::bytesOf(const xmlNode *node, const xmlChar *utf8, std::string &out) {
    const char *text = reinterpret_cast<const char *>(utf8);
    out.clear();
    if (text == nullptr) return true;
    size_t size = std::strlen(text);
    if (!bytesAsRead_) {
        out.assign(text, size);
        return true;
    }
    out.reserve(size);
    for (size_t i = 0; i < size;) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            i += 1;
        } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < size) { // U+0080..U+00FF: one byte of the file
            out += static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
            i += 2;
        } else { // only a character reference gives more than 255
            size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (i + length > size || !encodeCharacter(node, std::string_view(text + i, length), out)) return false;
            i += length;
        }
    }
    return true;
}

bool TreeWalk::attribute(const xmlNode *node, const char *name, std::string &value) {
    XmlText text(xmlGetNoNsProp(node, reinterpret_cast<const xmlChar *>(name)));
    if (text == nullptr) return fail(node, quotedName(node) + " without its " + name + " attribute");
    return bytesOf(node, text.get(), value);
}

bool TreeWalk::content(const xmlNode *node, std::string &value) {
    XmlText text(xmlNodeGetContent(node));
    return bytesOf(node, text.get(), value);
}

bool parseInt(std::string_view text, int &value) {
    text = trimBlanks(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return false;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return status == std::errc() && end == text.data() + text.size();
}

bool TreeWalk::integer(const xmlNode *node, const char *name, int &value) {
    std::string text;
    if (!attribute(node, name, text)) return false;
    if (parseInt(text, value)) return true;
    return fail(node, std::string(name) + "=\"" + text + "\" is not an integer from " + std::to_string(INT_MIN) +
                          " to " + std::to_string(INT_MAX));
}

bool TreeWalk::colour(const xmlNode *node, const char *name, PickerColour &colour) {
    std::string text;
    if (!attribute(node, name, text)) return false;
    std::string_view rest = text;
    int *parts[] = {&colour.r, &colour.g, &colour.b};
    for (int i = 0; i < 3; ++i) {
        size_t comma = i < 2 ? rest.find(',') : rest.size();
        if (comma == std::string_view::npos || !parseInt(rest.substr(0, comma), *parts[i]))
            return fail(node, std::string(name) + "=\"" + text + "\" is not three integers R,G,B");
        rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    return true;
}

bool TreeWalk::command(const xmlNode *node, std::string &name) {
    std::string text, reason;
    if (!content(node, text)) return false;
    return selectByNameTarget(text, name, reason) || fail(node, reason);
}

bool TreeWalk::item(xmlNode *node, PickerItem &item) {
    item.line = static_cast<int>(xmlGetLineNo(node));
    const xmlNode *button = firstChild(node, "button");
    if (button == nullptr) return fail(node, "<item> without its <button>");
    const xmlNode *command = firstChild(node, "command");
    if (command == nullptr) return fail(node, "<item> without its <command>");
    return integer(button, "x", item.x) && integer(button, "y", item.y) && integer(button, "w", item.w) &&
           integer(button, "h", item.h) && colour(button, "ncol", item.ncol) && colour(button, "scol", item.scol) &&
           content(button, item.text) && this->command(command, item.name);
}

bool TreeWalk::tab(xmlNode *node, PickerTab &tab) {
    tab.line = static_cast<int>(xmlGetLineNo(node));
    if (!attribute(node, "name", tab.name)) return false;
    for (xmlNode *child = node->children; child != nullptr; child = child->next) {
        if (!isElement(child, "item")) continue;
        tab.items.emplace_back();
        if (!item(child, tab.items.back())) return false;
    }
    return true;
}

bool TreeWalk::picker(xmlNode *root, PickerFile &picker) {
    if (!isElement(root, "docroot")) return fail(root, "the root element is " + quotedName(root) + ", not <docroot>");
    const xmlNode *category = nullptr;
    for (const xmlNode *child = root->children; child != nullptr && category == nullptr; child = child->next) {
        if (!isElement(child, "category")) continue;
        XmlText type(xmlGetNoNsProp(child, reinterpret_cast<const xmlChar *>("type")));
        if (type != nullptr && std::strcmp(reinterpret_cast<const char *>(type.get()), "charSelectPanel") == 0)
            category = child;
    }
    if (category == nullptr) return fail(root, "no <category type=\"charSelectPanel\"> in <docroot>");
    std::string format;
    if (!attribute(category, "format", format)) return false;
    if (trimBlanks(format) != "1.0") return fail(category, "format \"" + format + "\" is not 1.0");
    const xmlNode *character = firstChild(category, "charactor");
    if (character == nullptr) return fail(category, "no <charactor> in the charSelectPanel category");
    if (!attribute(character, "name", picker.character)) return false;
    for (xmlNode *child = character->children; child != nullptr; child = child->next) {
        if (!isElement(child, "tab")) continue;
        picker.tabs.emplace_back();
        if (!tab(child, picker.tabs.back())) return false;
    }
    return true;
}

// libxml2 goes on after the first error and keeps the last one; the first
// is the one that tells what is wrong.
struct FirstError {
    bool seen = false;
    int line = 0;
    std::string message;
};
thread_local FirstError *firstError = nullptr;

void keepFirstError(void *, xmlError *failure) {
    if (firstError == nullptr || firstError->seen || failure == nullptr || failure->level < XML_ERR_ERROR) return;
    firstError->seen = true;
    firstError->line = failure->line;
    firstError->message = failure->message != nullptr ? failure->message : "";
}

std::string parseFailure(const std::string &fileName, const FirstError &failure) {
    if (!failure.seen) return fileName + ":1: not an XML file";
    std::string message = failure.message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return fileName + ":" + std::to_string(failure.line > 0 ? failure.line : 1) + ": not well-formed XML: " + message;
}

} // namespace

bool readPicker(std::string_view bytes, const std::string &fileName, PickerFile &picker, std::string &error) {
    if (bytes.size() > kMaxPickerFileBytes) {
        error = fileName + ":1: " + std::to_string(bytes.size()) + " bytes, more than a picker file may hold (" +
                std::to_string(kMaxPickerFileBytes) + ")";
        return false;
    }
    std::string encoding = declaredEncoding(bytes);
    bool unicode = namesAreUnicode(bytes, encoding);
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (context == nullptr) {
        error = fileName + ":1: out of memory";
        return false;
    }
    context->sax->serror = keepFirstError;
    FirstError failure;
    firstError = &failure;
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT |
                  (unicode ? 0 : XML_PARSE_IGNORE_ENC);
    std::unique_ptr<xmlDoc, DocumentFree> doc(xmlCtxtReadMemory(context.get(), bytes.data(),
                                                                static_cast<int>(bytes.size()), fileName.c_str(),
                                                                unicode ? nullptr : "ISO-8859-1", options));
    firstError = nullptr;
    if (doc == nullptr || !context->wellFormed) {
        error = parseFailure(fileName, failure);
        return false;
    }
    xmlNode *root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) {
        error = fileName + ":1: no root element";
        return false;
    }
    if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
        error = fileName + ":1: a document type declaration; picker files have none";
        return false;
    }
    TreeWalk walk(fileName, !unicode, encoding);
    PickerFile read;
    if (!walk.picker(root, read)) {
        error = walk.error();
        return false;
    }
    picker = std::move(read);
    return true;
}

bool readPickerFile(const std::string &path, PickerFile &picker, std::string &error) {
    std::string bytes;
    return readInputFile(path, bytes, error, kMaxPickerFileBytes) && readPicker(bytes, path, picker, error);
}

} // namespace emu
