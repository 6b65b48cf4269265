// The scene commands as users run them, on scenes of 100,000 and 1,000,000
// null items, each against a plain tool doing the least the job needs on the
// same bytes, in the same run:
//   load    `tessarune run` of a script that only loads the scene, against
//           `wc -l` of the scene (target at 1M: at most 5x);
//   convert `tessarune convert --text`, load and durable save, against
//           `dd conv=fsync` of the scene (at most 2x);
//   export  `tessarune export` of the scene's picker (20 tabs, button text
//           fitted), against `wc -l` of the scene then `cat` of an export of
//           the same size into a file (target at 1M: at most 4x);
//   memory  the peak resident memory of the load run, less that of a run
//           that loads an empty scene, against the file (at most 1.5x);
// and, without targets, the binary form: `convert --binary` against `dd
// conv=fsync`, and the load of the binary scene against `wc -l` of it.
// Every figure is printed at both sizes; the exit status is 1 when a target
// is missed. The scenes are written under the temporary directory and
// removed at the end.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/command_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTabs = 20;

struct Size {
    int items;
    bool targeted; // the time targets are set at the larger size
};
const Size kSizes[] = {{100000, false}, {1000000, true}};

std::string itemId(int index) {
    char id[16];
    std::snprintf(id, sizeof id, "%08X", 0x10000000u + static_cast<unsigned>(index));
    return id;
}

// A tab's block as the module saves it, with a share of the items.
void appendTab(std::string &out, int tab, int first, int end) {
    out += "{ tab\n  { name \"Tab " + std::to_string(tab) +
           "\" }\n  { w 1200 }\n  { h 900 }\n  { top 8 }\n  { left 8 }\n"
           "  { ncol 200 200 200 }\n  { scol 255 220 0 }\n  { butw 40 }\n  { buth 14 }\n"
           "  { butname 1 }\n  { butfit 1 }\n  { itemid\n";
    for (int i = first; i < end; ++i)
        out += "    { id " + std::to_string(0x10000000u + static_cast<unsigned>(i)) + " }\n";
    out += "  }\n}\n";
}

// A null as Layout writes one: its declaration, display, one motion channel,
// its parent and its place in the Schematic view.
void appendNull(std::string &out, int index) {
    out += "AddNullObject " + itemId(index) + " Null " + std::to_string(index) +
           "\nShowObject 6 -1 0.376471 0.878431 0.941176\nObjectMotion\nNumChannels 1\nChannel 0\n"
           "{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";
    // Rows of a hundred: each under its first item, the first items under the very first.
    int row = index / 100 * 100;
    if (index > 0) out += "ParentItem " + itemId(row == index ? 0 : row) + "\n";
    char place[64];
    std::snprintf(place, sizeof place, "SchematicPosition %.6f %.6f\n\n", (index % 100) * 1.25, -(index / 100) * 0.5);
    out += place;
}

void writeScene(const std::string &path, int items) {
    std::string out = "LWSC\n5\n\nFirstFrame 1\nLastFrame 60\nFrameStep 1\n\nPlugin MasterHandler 1 Tessarune\n"
                      "{ name \"Crowd\" }\n";
    int perTab = (items + kTabs - 1) / kTabs;
    for (int t = 0; t < kTabs; ++t) appendTab(out, t, t * perTab, std::min(items, (t + 1) * perTab));
    out += "EndPlugin\n\n";
    for (int i = 0; i < items; ++i) appendNull(out, i);
    std::ofstream(path, std::ios::binary) << out;
}

void writeFile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// A comparison at a size its target is not set for, or one without a
// target: the figure alone.
bool figure(const std::string &name, const bench::Comparison &comparison, double target, bool targeted,
            const char *why = "the target is set at the larger size") {
    if (targeted) return bench::report(name, comparison, target);
    std::printf("%s: %.2fx (command %.3f s, floor %.3f s; %s)\n", name.c_str(), comparison.ratio(), comparison.command,
                comparison.floor, why);
    return true;
}

std::string shellWord(const std::string &path) { return "'" + path + "'"; }

} // namespace

int main() {
    std::error_code ignored;
    const fs::path self = fs::read_symlink("/proc/self/exe", ignored);
    const std::string tessarune = (self.parent_path() / "tessarune").string();
    const fs::path directory = fs::temp_directory_path() / ("scene_commands_bench." + std::to_string(::getpid()));
    fs::create_directories(directory);
    auto at = [&](const std::string &name) { return (directory / name).string(); };
    std::printf("machine load at the start: %s\n", bench::machineLoad().c_str());

    writeFile(at("empty.lws"), "LWSC\n5\n\n");
    writeFile(at("empty.tess"), "load empty.lws\n");
    long baselineKiB = bench::run({tessarune, "run", "--quiet", at("empty.tess")}).peakKiB;

    bool met = true;
    for (const Size &size : kSizes) {
        std::string name = std::to_string(size.items / 1000) + "k";
        std::string scene = at("scene" + name + ".lws");
        writeScene(scene, size.items);
        writeFile(at("load" + name + ".tess"), "load scene" + name + ".lws\n");
        double bytes = static_cast<double>(fs::file_size(scene));
        std::printf("\n%d null items: a scene of %.1f MB\n", size.items, bytes / 1e6);

        bench::Comparison load =
            bench::compare({tessarune, "run", "--quiet", at("load" + name + ".tess")}, "wc -l " + shellWord(scene));
        met = figure("  load (run, against wc -l)", load, 5.0, size.targeted) && met;
        long grownKiB = load.commandPeakKiB - baselineKiB;
        met = bench::reportMemory("  load peak memory less the process's own", grownKiB, bytes, 1.5) && met;
        std::printf("  load peak memory of the whole process: %.1f MiB = %.2fx the file\n",
                    load.commandPeakKiB / 1024.0, load.commandPeakKiB * 1024.0 / bytes);

        bench::Comparison convert = bench::compare(
            {tessarune, "convert", "--quiet", "--text", scene, at("converted.lws")},
            "dd if=" + shellWord(scene) + " of=" + shellWord(at("copied.lws")) + " conv=fsync status=none");
        met = bench::report("  convert --text (against dd conv=fsync)", convert, 2.0) && met;
        if (bench::run({"cmp", "-s", scene, at("converted.lws")}).status != 0) {
            std::printf("  convert --text: the scene did not come back byte for byte\n");
            met = false;
        }

        std::string binary = at("scene" + name + ".lwsb");
        bench::Comparison toBinary = bench::compare({tessarune, "convert", "--quiet", "--binary", scene, binary},
                                                    "dd if=" + shellWord(scene) + " of=" + shellWord(at("copied.lws")) +
                                                        " conv=fsync status=none");
        figure("  convert --binary (against dd conv=fsync)", toBinary, 0, false, "no target");
        writeFile(at("loadb" + name + ".tess"), "load scene" + name + ".lwsb\n");
        bench::Comparison loadBinary =
            bench::compare({tessarune, "run", "--quiet", at("loadb" + name + ".tess")}, "wc -l " + shellWord(binary));
        figure("  load of the binary form (run, against wc -l)", loadBinary, 0, false, "no target");
        std::printf("  load of the binary form, peak memory of the whole process: %.1f MiB = %.2fx the file\n",
                    loadBinary.commandPeakKiB / 1024.0,
                    loadBinary.commandPeakKiB * 1024.0 / static_cast<double>(fs::file_size(binary)));
        fs::remove(binary, ignored);

        std::string xml = at("picker" + name + ".xml");
        if (bench::run({tessarune, "export", "--quiet", scene, xml}).status != 0) {
            std::printf("  export failed\n");
            return 1;
        }
        bench::Comparison exported = bench::compare({tessarune, "export", "--quiet", scene, xml},
                                                    "wc -l " + shellWord(scene) + " && cat " + shellWord(xml) + " > " +
                                                        shellWord(at("copied.xml")));
        std::printf("  export: %.1f MB of XML\n", static_cast<double>(fs::file_size(xml)) / 1e6);
        met = figure("  export (against wc -l and cat of the XML)", exported, 4.0, size.targeted) && met;

        for (const char *made : {"converted.lws", "copied.lws", "copied.xml"}) fs::remove(at(made), ignored);
        fs::remove(xml, ignored);
        fs::remove(scene, ignored);
    }
    std::printf("\nmachine load at the end: %s\n", bench::machineLoad().c_str());
    fs::remove_all(directory, ignored);
    return met ? 0 : 1;
}
