// The export action and the "charSelectPanel" file. Lines end in CR LF on
// every platform: the file is written as bytes, never in a text mode. Names
// are written as the 8-bit bytes the model and the host hold; only the four
// characters that would break the markup become entities.
#include "export/xml_export.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "export/button_layout.h"
#include "host/host_services.h"
#include "lwglobsrv.h"
#include "lwmodule.h"

char exportDirectory[kExportBufferSize];
char exportPattern[kExportBufferSize];
char exportFileName[kExportBufferSize];

namespace {

constexpr char kContentDirectory[] = "Content";
constexpr char kRequestTitle[] = "Export File";
constexpr char kPattern[] = "*.xml";
constexpr char kExtension[] = ".xml";
constexpr char kExtensionUpper[] = ".XML";
constexpr size_t kLongestExtensibleName = 255;
constexpr char kCreateError[] = "File create error";
constexpr char kWriteError[] = "File write error";

constexpr char kLine1[] = "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n";
constexpr char kLine2[] = "<docroot>\r\n";
constexpr char kLine3[] = "\t<category type=\"charSelectPanel\" format=\"1.0\">\r\n";
constexpr char kLine4Start[] = "\t\t<charactor name=\"";
constexpr char kLine4End[] = "\" top=\"\" >\r\n";
constexpr char kLine5Start[] = "\t\t\t<tab name=\"";
constexpr char kLine5End[] = "\" image=\"\" >\r\n";
constexpr char kLine6[] = "\t\t\t\t<item>\r\n";
constexpr char kLine7X[] = "\t\t\t\t\t<button x=\"";
constexpr char kLine7Y[] = "\" y=\"";
constexpr char kLine7W[] = "\" w=\"";
// The rest of the button's start tag is the same for all items of a Tab.
constexpr char kLine7Rest[] = "\" h=\"%d\" ncol=\"%d,%d,%d\" scol=\"%d,%d,%d\" >";
constexpr char kLine7End[] = "</button>\r\n";
constexpr char kLine8Start[] = "\t\t\t\t\t<command>selectByName \"";
constexpr char kLine8End[] = "\"</command>\r\n";
constexpr char kLine9[] = "\t\t\t\t</item>\r\n";
constexpr char kLine10[] = "\t\t\t</tab>\r\n";
constexpr char kLine11[] = "\t\t</charactor>\r\n";
constexpr char kLine12[] = "\t</category>\r\n";
constexpr char kLine13[] = "</docroot>\r\n";
constexpr char kLine14[] = "<!--EOF-->\r\n";

// The bytes that end a run of name text copied as it is: the four that
// become entities, and the terminator.
constexpr std::array<bool, 256> kStopsPlainText = [] {
    std::array<bool, 256> stops{};
    for (unsigned char c : {'\0', '&', '<', '>', '"'}) stops[c] = true;
    return stops;
}();

// Buffered output that remembers the first failed write. Every piece is
// copied straight into the buffer: the file gets one write per buffer-full.
struct Writer {
    static constexpr size_t kSize = size_t{1} << 20;

    std::FILE *file = nullptr;
    bool failed = false;
    size_t used = 0;
    std::unique_ptr<char[]> storage{new (std::nothrow) char[kSize]};
    char *buffer = storage.get();

    void flush() {
        if (used > 0 && !failed && std::fwrite(buffer, 1, used, file) != used) failed = true;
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
            default: return;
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
    int length = std::snprintf(rest.text, sizeof rest.text, kLine7Rest, tab->buttonHeight, tab->normalColor[0],
                               tab->normalColor[1], tab->normalColor[2], tab->selectColor[0], tab->selectColor[1],
                               tab->selectColor[2]);
    rest.length = length > 0 ? static_cast<size_t>(length) : 0;
    return rest;
}

void writeItem(Writer &out, const Tab *tab, const ButtonRest &rest, const TabItem *item) {
    const char *name = itemName(item->id);
    out.text(kLine6);
    out.text(kLine7X);
    out.number(item->x);
    out.text(kLine7Y);
    out.number(item->y);
    out.text(kLine7W);
    out.number(item->width);
    out.bytes(rest.text, rest.length);
    if (tab->buttonText == 1) out.name(name);
    out.text(kLine7End);
    out.text(kLine8Start);
    out.name(name);
    out.text(kLine8End);
    out.text(kLine9);
}

void writePicker(Writer &out, Character *character, LWPanelID panel) {
    out.text(kLine1);
    out.text(kLine2);
    out.text(kLine3);
    out.text(kLine4Start);
    out.name(character->name);
    out.text(kLine4End);
    for (Tab *tab : payloads(character->tabs)) {
        out.text(kLine5Start);
        out.name(tab->name);
        out.text(kLine5End);
        layoutTab(panel, tab);
        const ButtonRest rest = buttonRest(tab);
        for (const TabItem *item : payloads(tab->items)) writeItem(out, tab, rest, item);
        out.text(kLine10);
    }
    out.text(kLine11);
    out.text(kLine12);
    out.text(kLine13);
    out.text(kLine14);
}

// A new file beside the target, created exclusively so that nothing of
// anyone else's is overwritten; null when the folder takes no new file.
std::FILE *createTemporary(const std::filesystem::path &target, std::filesystem::path &temporary) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = target.parent_path() / (".tessarune-export-" + std::to_string(attempt) + ".tmp");
        errno = 0;
        if (std::FILE *file = std::fopen(temporary.string().c_str(), "wbx")) return file;
        if (errno != EEXIST) break;
    }
    return nullptr;
}

} // namespace

const char *requestExportFile() {
    if (exportDirectory[0] == '\0') {
        const char *content = hostDirectory(kContentDirectory);
        if (content != nullptr && std::strlen(content) < sizeof exportDirectory) std::strcpy(exportDirectory, content);
    }
    std::strcpy(exportPattern, kPattern);
    LWFileReqLocal request = {
        .reqType = FREQ_SAVE,
        .result = 0,
        .title = kRequestTitle,
        .fileType = nullptr,
        .path = exportDirectory,
        .baseName = exportPattern,
        .fullName = exportFileName,
        .bufLen = kExportBufferSize,
        .pickName = nullptr,
    };
    int status = requestFile(&request);
    // Whatever the host wrote, the buffers stay terminated.
    exportDirectory[kExportBufferSize - 1] = '\0';
    exportPattern[kExportBufferSize - 1] = '\0';
    exportFileName[kExportBufferSize - 1] = '\0';
    if (status != AFUNC_OK || request.result <= 0) return nullptr;
    return exportFileName;
}

void addExportExtension(char *name) {
    if (std::strstr(name, kExtension) != nullptr || std::strstr(name, kExtensionUpper) != nullptr) return;
    size_t length = std::strlen(name);
    if (length > kLongestExtensibleName) return;
    std::memcpy(name + length, kExtension, sizeof kExtension);
}

bool exportPicker(Character *character, LWPanelID panel, const char *fileName) {
    if (character == nullptr || fileName == nullptr) return false;
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path target(fileName);
    const bool existed = fs::exists(target, ignored);

    // Opening for append changes nothing in an existing file yet fails where
    // the file could not be written: a folder, a read-only file, a missing
    // directory. A file the probe creates is removed again on failure.
    std::FILE *probe = std::fopen(fileName, "ab");
    if (probe == nullptr) {
        showError(kCreateError);
        return false;
    }
    std::fclose(probe);
    auto discard = [&](const fs::path &temporary) {
        if (!temporary.empty()) fs::remove(temporary, ignored);
        if (!existed) fs::remove(target, ignored);
    };

    fs::path temporary;
    Writer out;
    out.file = createTemporary(target, temporary);
    if (out.file == nullptr) {
        discard({});
        showError(kCreateError);
        return false;
    }
    if (out.buffer != nullptr) {
        writePicker(out, character, panel);
        out.flush();
    } else {
        out.failed = true;
    }
    if (std::fflush(out.file) != 0 || std::ferror(out.file) != 0) out.failed = true;
    if (std::fclose(out.file) != 0) out.failed = true;
    if (!out.failed) {
        std::error_code renameError;
        fs::rename(temporary, target, renameError);
        if (renameError) out.failed = true;
    }
    if (out.failed) {
        discard(temporary);
        showError(kWriteError);
        return false;
    }
    return true;
}

void runExportAction(Character *character, LWPanelID panel) {
    if (requestExportFile() == nullptr) return;
    addExportExtension(exportFileName);
    exportPicker(character, panel, exportFileName);
}
