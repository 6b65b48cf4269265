// The charSelectPanel reader: libxml2 builds the tree as it parses (a file
// a piece at a time), the walk below checks each element of it once it is
// complete and takes the picker out, and the tree is freed behind the walk
// (picker/pruned_tree.h), so that the export of a million items is read in
// about the memory of its picker.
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
//
// What is refused is told in the order a walk over the whole tree would
// find it: input that is not well-formed first (wherever in the file),
// then a document type declaration, then the first fault of the picker.
#include "picker/picker_reader.h"

#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

#include "files/input_file.h"
#include "files/quoted_text.h"
#include "picker/picker_command.h"
#include "picker/pruned_tree.h"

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

// A file as libxml2 reads it in pieces, after the bytes read ahead to find
// the XML declaration.
class FileInput {
  public:
    FileInput(const std::string &path, int fd, uint64_t size) : path_(path), fd_(fd), left_(size) {}

    // Reads ahead until the declaration is complete (or the file ends) and
    // hands back what is read so far.
    std::string_view head();
    // libxml2's read callback: up to `size` bytes, 0 at the end, -1 when
    // the file cannot be read.
    static int read(void *context, char *buffer, int size);
    // "PATH: cannot read: ..." once a read failed; empty before.
    std::string readError() const {
        return readError_ == 0 ? std::string() : path_ + ": cannot read: " + std::strerror(readError_);
    }

  private:
    size_t fromFile(char *buffer, size_t size);

    const std::string &path_;
    int fd_;
    uint64_t left_;    // of what the file held when it was opened
    std::string head_; // read ahead of libxml2, handed to it first
    size_t headAt_ = 0;
    int readError_ = 0;
};

size_t FileInput::fromFile(char *buffer, size_t size) {
    size = static_cast<size_t>(std::min<uint64_t>(size, left_));
    while (size > 0) {
        ssize_t got = ::read(fd_, buffer, size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) readError_ = errno;
        if (got <= 0) return 0; // an error, or the file shrank since it was opened
        left_ -= static_cast<uint64_t>(got);
        return static_cast<size_t>(got);
    }
    return 0;
}

std::string_view FileInput::head() {
    constexpr size_t kPiece = 4096;
    auto complete = [this] {
        if (head_.size() < 5) return false;
        return !std::string_view(head_).starts_with("<?xml") || head_.find("?>") != std::string::npos;
    };
    while (!complete() && readError_ == 0) {
        size_t at = head_.size();
        head_.resize(at + kPiece);
        size_t got = fromFile(head_.data() + at, kPiece);
        head_.resize(at + got);
        if (got == 0) break;
    }
    return head_;
}

int FileInput::read(void *context, char *buffer, int size) {
    auto *input = static_cast<FileInput *>(context);
    auto wanted = static_cast<size_t>(std::max(size, 0));
    if (input->headAt_ < input->head_.size()) {
        size_t count = std::min(wanted, input->head_.size() - input->headAt_);
        std::memcpy(buffer, input->head_.data() + input->headAt_, count);
        input->headAt_ += count;
        return static_cast<int>(count);
    }
    size_t got = input->fromFile(buffer, wanted);
    return input->readError_ != 0 ? -1 : static_cast<int>(got);
}

// Takes the picker out of the elements as the pruned tree reports them. The
// checks of the whole picker (root, category, charactor, tabs) are made on
// start and end tags; an item is read once it is settled, with its button
// and command, which it holds whole until then. The first fault ends the
// reading; its line is taken once its element is settled, as libxml2 would
// tell it on the whole tree.
class PickerWalk : public TreeHandler {
  public:
    // With `onTab`, each tab is handed over once it is settled and its
    // items dropped.
    PickerWalk(const std::string &fileName, bool bytesAsRead, std::string encoding, const PickerTabReader *onTab)
        : fileName_(fileName), bytesAsRead_(bytesAsRead), encoding_(std::move(encoding)), onTab_(onTab) {}
    ~PickerWalk() override {
        if (converter_ != reinterpret_cast<iconv_t>(-1)) iconv_close(converter_);
    }
    PickerWalk(const PickerWalk &) = delete;
    PickerWalk &operator=(const PickerWalk &) = delete;

    bool opened(xmlNode *element) override;
    void closed(xmlNode *element) override;
    void settled(xmlNode *element) override;

    bool failed() const { return faulty_ != nullptr; }
    std::string error() const;
    PickerFile &picker() { return picker_; }

  private:
    bool fail(const xmlNode *node, const std::string &reason) {
        if (faulty_ == nullptr) {
            faulty_ = node;
            reason_ = reason;
        }
        return false;
    }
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
    const PickerTabReader *onTab_;

    PickerFile picker_;
    const xmlNode *root_ = nullptr;
    // The elements of the picker while they are open; each is found once.
    const xmlNode *category_ = nullptr, *character_ = nullptr, *tab_ = nullptr;
    bool categoryFound_ = false, characterFound_ = false;
    std::deque<std::pair<const xmlNode *, size_t>> tabLines_; // tabs not yet settled, with their index

    const xmlNode *faulty_ = nullptr; // the element of the first fault
    std::string reason_;
    long line_ = -1; // of the fault, once taken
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
    return "<" + boundedText(reinterpret_cast<const char *>(node->name), ">");
}

bool PickerWalk::encodeCharacter(const xmlNode *node, std::string_view utf8, std::string &out) {
    if (converter_ == reinterpret_cast<iconv_t>(-1)) {
        converter_ = iconv_open(encoding_.c_str(), "UTF-8");
        if (converter_ == reinterpret_cast<iconv_t>(-1))
            return fail(node,
                        "a character reference beyond 255 in a file of unknown encoding " + quotedText(encoding_));
    }
    char buffer[16];
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    char *outAt = buffer;
    size_t outLeft = sizeof buffer;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter_, &in, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) ||
        iconv(converter_, nullptr, nullptr, &outAt, &outLeft) == static_cast<size_t>(-1))
        return fail(node, "the character " + quotedText(utf8) + " has no " + boundedText(encoding_) + " form");
    out.append(buffer, static_cast<size_t>(outAt - buffer));
    return true;
}

bool PickerWalk::bytesOf(const xmlNode *node, const xmlChar *utf8, std::string &out) {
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

bool PickerWalk::attribute(const xmlNode *node, const char *name, std::string &value) {
    XmlText text(xmlGetNoNsProp(node, reinterpret_cast<const xmlChar *>(name)));
    if (text == nullptr) return fail(node, quotedName(node) + " without its " + name + " attribute");
    return bytesOf(node, text.get(), value);
}

bool PickerWalk::content(const xmlNode *node, std::string &value) {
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

bool PickerWalk::integer(const xmlNode *node, const char *name, int &value) {
    std::string text;
    if (!attribute(node, name, text)) return false;
    if (parseInt(text, value)) return true;
    return fail(node, std::string(name) + "=" + quotedText(text) + " is not an integer from " +
                          std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX));
}

bool PickerWalk::colour(const xmlNode *node, const char *name, PickerColour &colour) {
    std::string text;
    if (!attribute(node, name, text)) return false;
    std::string_view rest = text;
    int *parts[] = {&colour.r, &colour.g, &colour.b};
    for (int i = 0; i < 3; ++i) {
        size_t comma = i < 2 ? rest.find(',') : rest.size();
        if (comma == std::string_view::npos || !parseInt(rest.substr(0, comma), *parts[i]))
            return fail(node, std::string(name) + "=" + quotedText(text) + " is not three integers R,G,B");
        rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    return true;
}

bool PickerWalk::command(const xmlNode *node, std::string &name) {
    std::string text, reason;
    if (!content(node, text)) return false;
    return selectByNameTarget(text, name, reason) || fail(node, reason);
}

bool PickerWalk::item(xmlNode *node, PickerItem &item) {
    item.line = static_cast<int>(xmlGetLineNo(node));
    const xmlNode *button = firstChild(node, "button");
    if (button == nullptr) return fail(node, "<item> without its <button>");
    const xmlNode *command = firstChild(node, "command");
    if (command == nullptr) return fail(node, "<item> without its <command>");
    return integer(button, "x", item.x) && integer(button, "y", item.y) && integer(button, "w", item.w) &&
           integer(button, "h", item.h) && colour(button, "ncol", item.ncol) && colour(button, "scol", item.scol) &&
           content(button, item.text) && this->command(command, item.name);
}

bool PickerWalk::opened(xmlNode *element) {
    if (failed()) return false;
    if (root_ == nullptr) {
        root_ = element;
        if (!isElement(element, "docroot"))
            fail(element, "the root element is " + quotedName(element) + ", not <docroot>");
        return false;
    }
    const xmlNode *parent = element->parent;
    if (parent == root_ && !categoryFound_ && isElement(element, "category")) {
        XmlText type(xmlGetNoNsProp(element, reinterpret_cast<const xmlChar *>("type")));
        if (type == nullptr || std::strcmp(reinterpret_cast<const char *>(type.get()), "charSelectPanel") != 0)
            return false;
        categoryFound_ = true;
        category_ = element;
        std::string format;
        if (attribute(element, "format", format) && trimBlanks(format) != "1.0")
            fail(element, "format " + quotedText(format) + " is not 1.0");
    } else if (parent == category_ && category_ != nullptr && !characterFound_ && isElement(element, "charactor")) {
        characterFound_ = true;
        character_ = element;
        attribute(element, "name", picker_.character);
    } else if (parent == character_ && character_ != nullptr && isElement(element, "tab")) {
        tab_ = element;
        tabLines_.emplace_back(element, picker_.tabs.size());
        attribute(element, "name", picker_.tabs.emplace_back().name);
    } else if (parent == tab_ && tab_ != nullptr && isElement(element, "item")) {
        return true;
    }
    return false;
}

void PickerWalk::closed(xmlNode *element) {
    if (element == tab_) {
        // Without the growth room: a tab of 50,000 items would keep 30% more.
        picker_.tabs.back().items.shrink_to_fit();
        tab_ = nullptr;
    } else if (element == character_) {
        character_ = nullptr;
    } else if (element == category_) {
        if (!characterFound_) fail(element, "no <charactor> in the charSelectPanel category");
        category_ = nullptr;
    } else if (element == root_ && !categoryFound_) {
        fail(element, "no <category type=\"charSelectPanel\"> in <docroot>");
    }
}

void PickerWalk::settled(xmlNode *element) {
    if (!tabLines_.empty() && tabLines_.front().first == element) {
        PickerTab &tab = picker_.tabs[tabLines_.front().second];
        tab.line = static_cast<int>(xmlGetLineNo(element));
        if (onTab_ != nullptr && !failed()) {
            (*onTab_)(tabLines_.front().second, tab);
            std::vector<PickerItem>().swap(tab.items);
        }
        tabLines_.pop_front();
    }
    if (!failed() && element->parent == tab_ && tab_ != nullptr && isElement(element, "item")) {
        // A fault of an item lies in the item, whole until now.
        if (!item(element, picker_.tabs.back().items.emplace_back())) line_ = xmlGetLineNo(faulty_);
    }
    if (element == faulty_ && line_ < 0) line_ = xmlGetLineNo(element);
}

// Every element settles before the parse ends; the fallback is for a fault
// whose element did not, which is then still in the tree.
std::string PickerWalk::error() const {
    long line = line_ >= 0 ? line_ : faulty_ != nullptr ? xmlGetLineNo(faulty_) : 0;
    return fileName_ + ":" + std::to_string(line) + ": " + reason_;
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

void ignoreGenericError(void *, const char *, ...) {}

// libxml2 prints faults of the encoding on its own (to stderr). A file that
// has them is not well-formed and is parsed again whole, as from memory,
// which prints them as before; the parse in pieces stays quiet, so that
// they are printed once.
class QuietGenericErrors {
  public:
    QuietGenericErrors() : function_(xmlGenericError), context_(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
    }
    ~QuietGenericErrors() { xmlSetGenericErrorFunc(context_, function_); }
    QuietGenericErrors(const QuietGenericErrors &) = delete;
    QuietGenericErrors &operator=(const QuietGenericErrors &) = delete;

  private:
    xmlGenericErrorFunc function_;
    void *context_;
};

// The input of one parse: all of it in memory, or a file read as libxml2
// goes.
struct PickerSource {
    std::string_view bytes;
    FileInput *file = nullptr;
};

// `onTab`, when given, takes the tabs as they are read; `picker` then gets
// them without their items. `notXml` tells a refusal of input that is not
// well-formed.
bool parsePicker(const PickerSource &source, const std::string &fileName, const PickerTabReader *onTab,
                 PickerFile &picker, std::string &error, bool &notXml) {
    notXml = false;
    std::string_view head = source.file != nullptr ? source.file->head() : source.bytes;
    std::string encoding = declaredEncoding(head);
    bool unicode = namesAreUnicode(head, encoding);
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (context == nullptr) {
        error = fileName + ":1: out of memory";
        return false;
    }
    context->sax->serror = keepFirstError;
    PickerWalk walk(fileName, !unicode, encoding, onTab);
    PrunedTree tree(context.get(), walk);
    FirstError failure;
    firstError = &failure;
    std::optional<QuietGenericErrors> quiet;
    if (source.file != nullptr) quiet.emplace();
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT |
                  (unicode ? 0 : XML_PARSE_IGNORE_ENC);
    const char *forced = unicode ? nullptr : "ISO-8859-1";
    std::unique_ptr<xmlDoc, DocumentFree> doc(
        source.file != nullptr
            ? xmlCtxtReadIO(context.get(), FileInput::read, nullptr, source.file, fileName.c_str(), forced, options)
            : xmlCtxtReadMemory(context.get(), source.bytes.data(), static_cast<int>(source.bytes.size()),
                                fileName.c_str(), forced, options));
    firstError = nullptr;
    quiet.reset();
    if (source.file != nullptr && !source.file->readError().empty()) {
        error = source.file->readError();
        return false;
    }
    if (doc == nullptr || !context->wellFormed) {
        error = parseFailure(fileName, failure);
        notXml = true;
        return false;
    }
    if (xmlDocGetRootElement(doc.get()) == nullptr) {
        error = fileName + ":1: no root element";
        return false;
    }
    if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
        error = fileName + ":1: a document type declaration; picker files have none";
        return false;
    }
    if (walk.failed()) {
        error = walk.error();
        return false;
    }
    picker = std::move(walk.picker());
    return true;
}

// A file is parsed as libxml2 reads it, a piece at a time. Where the input
// is not well-formed, libxml2 words some faults after how much of it is
// read ahead (a comment or a line that runs past what it holds is checked
// by its slower path, with other words), so the refusal is worded from a
// parse of the whole file in memory, as readPicker parses it: the memory of
// the file, only for a file that is refused.
bool parsePickerFile(const std::string &path, const std::string &fileName, const PickerTabReader *onTab,
                     PickerFile &picker, std::string &error) {
    int fd = -1;
    uint64_t size = 0;
    if (!openInputFile(path, fd, size, error, kMaxPickerFileBytes)) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    FileInput input(path, fd, size);
    bool notXml = false;
    if (parsePicker({{}, &input}, fileName, onTab, picker, error, notXml)) return true;
    if (!notXml) return false;
    std::string bytes, whole;
    PickerFile unused;
    bool wholeNotXml = false;
    if (readInputFile(path, bytes, whole, kMaxPickerFileBytes) &&
        !parsePicker({bytes, nullptr}, fileName, nullptr, unused, whole, wholeNotXml) && wholeNotXml)
        error = whole;
    return false;
}

} // namespace

bool readPicker(std::string_view bytes, const std::string &fileName, PickerFile &picker, std::string &error) {
    if (bytes.size() > kMaxPickerFileBytes) {
        error = fileName + ":1: " + std::to_string(bytes.size()) + " bytes, more than a picker file may hold (" +
                std::to_string(kMaxPickerFileBytes) + ")";
        return false;
    }
    bool notXml = false;
    return parsePicker({bytes, nullptr}, fileName, nullptr, picker, error, notXml);
}

bool readPickerFile(const std::string &path, const std::string &fileName, PickerFile &picker, std::string &error) {
    return parsePickerFile(path, fileName, nullptr, picker, error);
}

bool readPickerTabs(const std::string &path, const std::string &fileName, PickerFile &picker,
                    const PickerTabReader &onTab, std::string &error) {
    return parsePickerFile(path, fileName, &onTab, picker, error);
}

bool readPickerFile(const std::string &path, PickerFile &picker, std::string &error) {
    return readPickerFile(path, path, picker, error);
}

} // namespace emu
