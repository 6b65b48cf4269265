// Export of a large picker against the cost of writing the same bytes with one
// buffered write. The host is a stand-in whose answers cost next to nothing,
// so the figures are the module's own: layout, formatting, escaping, file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export/xml_export.h"
#include "host/host_services.h"
#include "model/picker.h"

namespace {

// Builds a picker in memory and times its export to an XML file, then times a plain write of the
// same bytes as the floor. Stub host tables answer the lookups from vectors that bigPicker fills
// with one entry per item. Each benchmark installs the host and builds its picker before the timed
// loop, so neither cost is counted. Both write to the same output path.
constexpr int kTabs = 20;

// Item IDs are 1 + an index into these tables.
std::vector<std::string> names;
std::vector<double> schematicX, schematicY;

// ID 1 maps to index 0. A null ID wraps round to the largest size_t, which fails the callers'
// bounds checks, so it needs no test of its own.
size_t indexOf(LWItemID item) { return reinterpret_cast<uintptr_t>(item) - 1; }

const char *standInName(LWItemID item) {
    size_t index = indexOf(item);
    // The pointer leads into the string held by names, so it is good only until bigPicker next
    // changes that vector.
    return index < names.size() ? names[index].c_str() : nullptr;
}

void standInSchemaPos(LWItemID item, double *x, double *y) {
    size_t index = indexOf(item);
    *x = index < schematicX.size() ? schematicX[index] : 0.0;
    *y = index < schematicY.size() ? schematicY[index] : 0.0;
}

// A fixed 7 per byte keeps font work out of the figures: "Control_12" has 10 characters and
// measures 70.
int standInTextWidth(LWPanelID, const char *text) { return 7 * static_cast<int>(std::strlen(text)); }

// Only name is filled in. Code under test that starts using another of these callbacks would call
// a null pointer, so it needs a stub here first.
LWItemInfo itemInfo = {
    .first = nullptr,
    .next = nullptr,
    .firstChild = nullptr,
    .nextChild = nullptr,
    .parent = nullptr,
    .name = standInName,
    .type = nullptr,
};
LWInterfaceInfo interfaceInfo = {
    .curTime = 0, .selItems = nullptr, .itemFlags = nullptr, .schemaPos = standInSchemaPos};
LWDrawFuncs drawFuncs = {
    .drawPixel = nullptr,
    .drawRGBPixel = nullptr,
    .drawLine = nullptr,
    .drawBox = nullptr,
    .drawRGBBox = nullptr,
    .drawBorder = nullptr,
    .textWidth = standInTextWidth,
    .drawText = nullptr,
    .dispMetrics = nullptr,
};
// Serves only to lead to drawFuncs, where textWidth is the one callback filled in.
LWPanelFuncs panelFuncs = {
    .create = nullptr,
    .destroy = nullptr,
    .open = nullptr,
    .handle = nullptr,
    .draw = nullptr,
    .close = nullptr,
    .get = nullptr,
    .set = nullptr,
    .addControl = nullptr,
    .nextControl = nullptr,
    .drawFuncs = &drawFuncs,
    .user_data = nullptr,
    .globalFun = nullptr,
};

void *standInGlobal(const char *name, int) {
    if (std::strcmp(name, LWITEMINFO_GLOBAL) == 0) return &itemInfo;
    if (std::strcmp(name, LWINTERFACEINFO_GLOBAL) == 0) return &interfaceInfo;
    if (std::strcmp(name, LWPANELFUNCS_GLOBAL) == 0) return &panelFuncs;
    return nullptr;
}

// A picker of kTabs tabs with `perTab` items each, names shown and fitted, a
// few of them needing entities.
Character *bigPicker(int perTab) {
    // IDs start again at 1 for each picker, so entries left from an earlier run would give the new
    // items old names and positions.
    names.clear();
    schematicX.clear();
    schematicY.clear();
    Character *character = newCharacter();
    clearTabs(character);
    for (int t = 0; t < kTabs; ++t) {
        Tab *tab = newTab();
        std::snprintf(tab->name, sizeof tab->name, "Tab %d", t);
        tab->buttonText = 1;
        tab->fitTextSize = 1;
        append(character->tabs, tab);
        for (int i = 0; i < perTab; ++i) {
            names.push_back((i % 100 == 0 ? "Arm & Hand " : "Control_") + std::to_string(t * perTab + i));
            // The remainders scatter the items: i = 30 gives 1110 % 1000 = 110 and x = 27.5, then
            // 2730 % 1000 = 730 and y = -365.
            schematicX.push_back((i * 37) % 1000 * 0.25);
            schematicY.push_back((i * 91) % 1000 * -0.5);
            auto *item = static_cast<TabItem *>(std::calloc(1, sizeof(TabItem)));
            // Taken after the push_back, when the size is already the new index plus 1. calloc has
            // left the item's other fields zero.
            item->id = reinterpret_cast<LWItemID>(static_cast<uintptr_t>(names.size()));
            append(tab->items, item);
        }
    }
    return character;
}

void useStandInHost() {
    // Drops whatever an earlier benchmark acquired. latestGlobalFunc must be set after this reset,
    // which would otherwise wipe it.
    hostServices = HostServices{};
    acquireServices(standInGlobal);
    hostServices.latestGlobalFunc = standInGlobal;
}

const std::string outPath = (std::filesystem::temp_directory_path() / "tessarune-export-bench.xml").string();

void ExportPicker(benchmark::State &state) {
    useStandInHost();
    Character *character = bigPicker(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!exportPicker(character, nullptr, outPath.c_str())) {
            state.SkipWithError("export failed");
            break;
        }
    }
    // Each iteration rewrites the whole file with the same content, so the total is the final
    // file's size times the iterations.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(outPath)));
    state.counters["items"] = kTabs * static_cast<double>(state.range(0));
    freeCharacter(character);
}

// The same bytes, written with one fwrite into a freshly created file.
void BufferedWrite(benchmark::State &state) {
    useStandInHost();
    Character *character = bigPicker(static_cast<int>(state.range(0)));
    exportPicker(character, nullptr, outPath.c_str());
    freeCharacter(character);
    std::ifstream in(outPath, std::ios::binary);
    std::ostringstream read;
    // The export has to be in memory before the loop, because the first fopen with "wb" empties
    // the file it is read from.
    read << in.rdbuf();
    const std::string bytes = read.str();
    for (auto _ : state) {
        std::FILE *file = std::fopen(outPath.c_str(), "wb");
        bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fwrite may leave bytes in the stdio buffer, so a full disk can show up only when fclose
        // flushes them.
        if (file != nullptr && std::fclose(file) != 0) written = false;
        if (!written) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["items"] = kTabs * static_cast<double>(state.range(0));
}

// The argument is items per tab: 1250, 2500 and 5000 make 25,000, 50,000 and 100,000 items, so
// growth faster than linear shows from one step to the next.
BENCHMARK(ExportPicker)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferedWrite)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
