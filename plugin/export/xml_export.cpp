// The export action: the save requester, the extension rule, and the file,
// written by the XML writer into a replacement of the chosen file.
#include "export/xml_export.h"

#include <cstring>

#include "export/file_replace.h"
#include "export/picker_xml.h"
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

// The file layer's write, as the XML writer calls it.
bool writeToReplacement(void *context, const void *data, size_t size) {
    return writeReplace(static_cast<ReplaceFile *>(context), data, size);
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
    ReplaceFile *file = beginReplace(fileName);
    if (file == nullptr) {
        showError(kCreateError);
        return false;
    }
    if (!writePickerXml(character, panel, writeToReplacement, file)) {
        abandonReplace(file);
        showError(kWriteError);
        return false;
    }
    if (!commitReplace(file)) {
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
