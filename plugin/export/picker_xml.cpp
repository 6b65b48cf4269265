// The "charSelectPanel" file of a picker. Lines end in CR LF on every
// platform: the bytes are handed over as they are, never through a text
// mode. Names are written as the 8-bit bytes the model and the host hold;
// the four characters that would break the markup become entities, and the
// control bytes XML cannot hold at all (not even as a reference) are left
// out, so that the file is always well-formed.
#include "export/picker_xml.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "export/button_layout.h"
#include "host/host_services.h"

namespace {

constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n";
constexpr char kDocrootStart[] = "<docroot>\r\n";
constexpr char kCategoryStart[] = "\t<category type=\"charSelectPanel\" format=\"1.0\">\r\n";
constexpr char kCharacterStart[] = "\t\t<charactor name=\"";
constexpr char kCharacterStartEnd[] = "\" top=\"\" >\r\n";
constexpr char kTabStart[] = "\t\t\t<tab name=\"";
constexpr char kTabStartEnd[] = "\" image=\"\" >\r\n";
constexpr char kItemStart[] = "\t\t\t\t<item>\r\n";
constexpr char kButtonX[] = "\t\t\t\t\t<button x=\"";
constexpr char kButtonY[] = "\" y=\"";
constexpr char kButtonW[] = "\" w=\"";
// The rest of the button's start tag is the same for all items of a Tab.
constexpr char kButtonRest[] = "\" h=\"%d\" ncol=\"%d,%d,%d\" scol=\"%d,%d,%d\" >";
constexpr char kButtonEnd[] = "</button>\r\n";
constexpr char kCommandStart[] = "\t\t\t\t\t<command>selectByName \"";
constexpr char kCommandEnd[] = "\"</command>\r\n";
constexpr char kItemEnd[] = "\t\t\t\t</item>\r\n";
constexpr char kTabEnd[] = "\t\t\t</tab>\r\n";
constexpr char kCharacterEnd[] = "\t\t</charactor>\r\n";
constexpr char kCategoryEnd[] = "\t</category>\r\n";
constexpr char kDocrootEnd[] = "</docroot>\r\n";
constexpr char kEndOfFile[] = "<!--EOF-->\r\n";

// The bytes that end a run of name text copied as it is: the four that
// become entities, the control bytes left out (all below 0x20 but tab, LF
// and CR; Shift_JIS trail bytes are never among them), and the terminator.
constexpr std::array<bool, 256> kStopsPlainText = [] {
    std::array<bool, 256> stops{};
    for (unsigned char c = 0; c < 0x20; ++c) stops[c] = c != '\t' && c != '\n' && c != '\r';
    for (unsigned char c : {'&', '<', '>', '"'}) stops[c] = true;
    return stops;
}();

// Buffered output that remembers the first failed write. Every piece is
// copied straight into the buffer: the callback gets one write per
// buffer-full.
struct Writer {
    static constexpr size_t kSize = size_t{1} << 20;

    XmlWrite write = nullptr;
    void *context = nullptr;
    bool failed = false;
    size_t used = 0;
    std::unique_ptr<char[]> storage{new (std::nothrow) char[kSize]};
    char *buffer = storage.get();

    void flush() {
        if (used > 0 && !failed && !write(context, buffer, used)) failed = true;
        used = 0;
    }
    char *room(size_t length) {
        if (length > kSize - used) flush();
        return buffer + used;
    }
    template <size_t N> void text(const char (&literal)[N]) {
        static_assert(N - 1 <= kSize);
        std::memcpy(room(N - 1), literal, N - 1);
        used += N - 1;
    }
    void number(int32_t value) {
        constexpr size_t kDigits = 11; // "-2147483648"
        char *at = room(kDigits);
        used += static_cast<size_t>(std::to_chars(at, at + kDigits, value).ptr - at);
    }
    void bytes(const char *data, size_t length) {
        while (length > 0) {
            size_t piece = length < kSize ? length : kSize;
            std::memcpy(room(piece), data, piece);
            used += piece;
            data += piece;
            length -= piece;
        }
    }
    // A name as XML text; a missing name is written empty.
    void name(const char *value) {
        if (value == nullptr) return;
        for (;;) {
            const char *plain = value;
            while (!kStopsPlainText[static_cast<unsigned char>(*plain)]) ++plain;
            bytes(value, static_cast<size_t>(plain - value));
            value = plain;
            switch (*value) {
            case '&': text("&amp;"); break;
            case '<': text("&lt;"); break;
            case '>': text("&gt;"); break;
            case '"': text("&quot;"); break;
            case '\0': return;
            default: break; // a control byte
            }
            ++value;
        }
    }
};

struct ButtonRest {
    char text[128];
    size_t length;
};

ButtonRest buttonRest(const Tab *tab) {
    ButtonRest rest{};
    int length = std::snprintf(rest.text, sizeof rest.text, kButtonRest, tab->buttonHeight, tab->normalColor[0],
                               tab->normalColor[1], tab->normalColor[2], tab->selectColor[0], tab->selectColor[1],
                               tab->selectColor[2]);
    rest.length = length > 0 ? static_cast<size_t>(length) : 0;
    return rest;
}

void writeItem(Writer &out, const Tab *tab, const ButtonRest &rest, const TabItem *item) {
    const char *name = itemName(item->id);
    out.text(kItemStart);
    out.text(kButtonX);
    out.number(item->x);
    out.text(kButtonY);
    out.number(item->y);
    out.text(kButtonW);
    out.number(item->width);
    out.bytes(rest.text, rest.length);
    if (tab->buttonText == 1) out.name(name);
    out.text(kButtonEnd);
    out.text(kCommandStart);
    out.name(name);
    out.text(kCommandEnd);
    out.text(kItemEnd);
}

void writePicker(Writer &out, Character *character, LWPanelID panel) {
    out.text(kXmlDeclaration);
    out.text(kDocrootStart);
    out.text(kCategoryStart);
    out.text(kCharacterStart);
    out.name(character->name);
    out.text(kCharacterStartEnd);
    for (Tab *tab : payloads(character->tabs)) {
        out.text(kTabStart);
        out.name(tab->name);
        out.text(kTabStartEnd);
        layoutTab(panel, tab);
        const ButtonRest rest = buttonRest(tab);
        for (const TabItem *item : payloads(tab->items)) writeItem(out, tab, rest, item);
        out.text(kTabEnd);
    }
    out.text(kCharacterEnd);
    out.text(kCategoryEnd);
    out.text(kDocrootEnd);
    out.text(kEndOfFile);
}

} // namespace

bool writePickerXml(Character *character, LWPanelID panel, XmlWrite write, void *context) {
    if (character == nullptr || write == nullptr) return false;
    Writer out;
    out.write = write;
    out.context = context;
    if (out.buffer == nullptr) return false;
    writePicker(out, character, panel);
    out.flush();
    return !out.failed;
}
