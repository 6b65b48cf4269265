// A minimal Layout for one session with the module: it loads tessarune.p the
// way the platform loads a plug-in, checks its descriptor, activates both
// servers, creates an instance, loads a picker from block text, saves it
// back, opens the editor, adds the selected items, runs "Select All Null"
// and exports the picker into OUT_DIR, under EXPORT_NAME if given. It
// prints the description line, the items the loaded picker uses, the saved
// block text, the commands the module ran and the exported file, and writes
// the saved block to OUT_DIR/saved_block.txt.
//
//   smoke_host MODULE PICKER_BLOCK OUT_DIR [EXPORT_NAME]
//
// On Windows the arguments are read wide, so any name reaches the files it
// names; OUT_DIR and EXPORT_NAME reach the module in the ANSI code page, as
// Layout's names do.
//
// Built for Linux and for Windows from this same source, so that the two
// builds of the module can be compared byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "block_text.h"
#include "host_platform.h"
#include "lwmaster.h"
#include "lwmodule.h"
#include "smoke_panels.h"
#include "smoke_scene.h"

namespace {

constexpr char kServerName[] = "Tessarune";
constexpr char kSavedBlockFile[] = "saved_block.txt";
constexpr long kLargestInput = 1 << 20;
// Selected in Layout when "Add Select Item" is pressed: a null that needs
// entities, a bone, an object with points, a camera and a Shift_JIS name.
const std::vector<unsigned> kSelection = {0x10000003, 0x40000002, 0x10000002, 0x30000000, 0x10000004};

bool fail(const std::string &message) {
    std::fprintf(stderr, "smoke_host: %s\n", message.c_str());
    return false;
}

// Reads the whole of `file`, opened for reading `path`, and closes it.
bool readFile(std::FILE *file, const std::string &path, std::string &out) {
    if (file == nullptr) return fail(path + ": cannot open");
    out.clear();
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        out.append(buffer, got);
        if (out.size() > kLargestInput) {
            std::fclose(file);
            return fail(path + ": larger than " + std::to_string(kLargestInput) + " bytes");
        }
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok || fail(path + ": read error");
}

bool writeFile(const std::string &path, const std::string &text) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return fail(path + ": cannot create");
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return (std::fclose(file) == 0 && written) || fail(path + ": write error");
}

void print(const char *heading, const std::string &text) {
    std::printf("%s:\n", heading);
    std::fwrite(text.data(), 1, text.size(), stdout);
}

struct Servers {
    LWInstanceFuncs instance{};
    LWItemFuncs item{};
    LWMasterHandler master{&instance, &item, -1, nullptr, nullptr};
    LWInterface editorInterface{};
    bool masterActive = false;
    bool interfaceActive = false;
};

bool activateServers(const ModuleDescriptor *module, void *serverData, Servers &servers) {
    for (const ServerRecord *server = module->serverDefs; server != nullptr && server->className != nullptr; ++server) {
        if (server->name == nullptr || std::strcmp(server->name, kServerName) != 0 || server->activate == nullptr)
            continue;
        if (std::strcmp(server->className, LWMASTER_HCLASS) == 0) {
            servers.masterActive =
                server->activate(LWMASTER_VERSION, smokeGlobal, &servers.master, serverData) == AFUNC_OK;
        } else if (std::strcmp(server->className, LWMASTER_ICLASS) == 0) {
            servers.interfaceActive =
                server->activate(LWMASTER_VERSION, smokeGlobal, &servers.editorInterface, serverData) == AFUNC_OK;
        }
    }
    if (!servers.masterActive) return fail("no MasterHandler \"Tessarune\" activated");
    if (!servers.interfaceActive) return fail("no MasterInterface \"Tessarune\" activated");
    const LWInstanceFuncs &inst = servers.instance;
    if (inst.create == nullptr || inst.destroy == nullptr || inst.load == nullptr || inst.save == nullptr ||
        inst.descln == nullptr || servers.editorInterface.options == nullptr)
        return fail("the activations left instance or options functions empty");
    if (servers.item.useItems == nullptr || servers.item.changeID == nullptr)
        return fail("the activation left the item functions empty");
    return true;
}

bool runSession(const std::string &modulePath, const std::string &blockPath) {
    std::string blockText, error;
    TextBlock stored;
    if (!readFile(openNamedFile(blockPath, "rb"), blockPath, blockText)) return false;
    if (!parseBlockText(blockText, stored, error)) return fail(blockPath + ": " + error);

    ModuleDescriptor *module = loadModuleDescriptor(modulePath);
    if (module == nullptr) return false;
    if (module->sysSync != MOD_SYSSYNC) return fail(modulePath + ": sysSync does not match");
    void *serverData = module->startup != nullptr ? module->startup() : nullptr;
    if (serverData == nullptr) return fail(modulePath + ": startup refused");

    Servers servers;
    if (!activateServers(module, serverData, servers)) return false;
    LWInstanceFuncs &inst = servers.instance;
    LWError createError = nullptr;
    LWInstance instance = inst.create(inst.priv, nullptr, &createError);
    if (instance == nullptr || createError != nullptr) return fail("the instance was not created");

    BlockReader reader(stored);
    const bool loaded = inst.load(instance, &reader.state) == nullptr;
    std::string used;
    for (const LWItemID *id = servers.item.useItems(instance); id != nullptr && *id != nullptr; ++id) {
        char line[32];
        std::snprintf(line, sizeof line, "%llx\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(*id)));
        used += line;
    }
    BlockWriter writer;
    const bool saved = inst.save(instance, &writer.state) == nullptr;
    const char *line = inst.descln(instance);
    const std::string description = line != nullptr ? line : "(none)";

    servers.editorInterface.inst = instance;
    servers.editorInterface.options(instance);
    selectItems(kSelection);
    const bool pressed = pressControl("Add Select Item") && pressControl("Select All Null") && pressControl("Export");
    inst.destroy(instance);
    if (module->shutdown != nullptr) module->shutdown(serverData);
    if (!loaded || !saved) return fail("the instance's load or save reported an error");
    if (!pressed) return fail("the editor panel lacks a control this session presses");
    for (const std::string &message : errorsShown) fail("the module showed an error: " + message);
    if (!errorsShown.empty()) return false;

    std::string exported;
    // Named in the host's bytes, as the module wrote it.
    const std::string exportPath = contentDirectory + "/" + exportName + ".xml";
    if (!readFile(std::fopen(exportPath.c_str(), "rb"), exportPath, exported)) return false;
    std::string commands;
    for (const std::string &command : commandsRun) commands += command + "\n";

    print("description", description + "\n");
    print("used items", used);
    print("saved block", writer.text);
    print("commands", commands);
    print("exported file", exported);
    return writeFile(contentDirectory + "/" + kSavedBlockFile, writer.text);
}

constexpr char kUsage[] = "usage: smoke_host MODULE PICKER_BLOCK OUT_DIR [EXPORT_NAME]\n"
                          "Loads MODULE (tessarune.p), runs one session with it against a fixed scene of\n"
                          "twelve items: the picker of PICKER_BLOCK loaded and saved back, the editor\n"
                          "opened, the selected items added, \"Select All Null\" and \"Export\" pressed, the\n"
                          "export going into OUT_DIR as EXPORT_NAME.xml (by default a Shift_JIS name).\n"
                          "Prints the description line, the items the picker uses, the saved block, the\n"
                          "commands run and the exported file; writes the saved block to\n"
                          "OUT_DIR/saved_block.txt.\n";

} // namespace

int smokeMain(const std::vector<std::string> &arguments) {
    if (arguments.size() == 2 && arguments[1] == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (arguments.size() != 4 && arguments.size() != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!toHostBytes(arguments[3], contentDirectory)) {
        fail(arguments[3] + ": not a name in the system's code page");
        return 2;
    }
    if (arguments.size() == 5 && !toHostBytes(arguments[4], exportName)) {
        fail(arguments[4] + ": not a name in the system's code page");
        return 2;
    }
    useBinaryOutput();
    const bool ok = runSession(arguments[1], arguments[2]);
    std::fflush(stdout);
    return ok ? 0 : 1;
}
