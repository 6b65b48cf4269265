// The picker commands on a large picker, as users run them: a scene of N
// null items (1,000,000 unless given: `picker_commands_bench 100000` for a
// quicker run) with a Tessarune picker of 20 tabs whose buttons show their
// items' names, and its export, written by `tessarune export` (about 180 MB
// at a million items). Each command is run interleaved with a floor on the
// same bytes, medians of 5 runs after a warm-up:
//   - `tessarune preview EXPORT OUT.png`, and with --all: peak memory
//     against the export's size (target: at most 2×); its time against
//     `xmllint --noout EXPORT`, which parses the same bytes, for context;
//   - `tessarune check SCENE`: peak memory against the scene's and the
//     export's sizes together (target: at most 2×); its time against
//     `wc -l` of both files, for context.
// The memory targets hold from a million items: below, the process's own
// memory (libraries, font, module) and the --all page's raster (34 MiB at
// 1042 × 8192) outweigh the picker, and the figures are printed only.
// Exits non-zero when a target is missed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/command_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTabs = 20;
constexpr int kRuns = 5;
constexpr double kMemoryTarget = 2.0;
constexpr int kTargetedItems = 1000000;

const std::string &benchDirectory() {
    static const std::string directory =
        (fs::temp_directory_path() / ("picker_commands_bench." + std::to_string(::getpid()))).string();
    return directory;
}

void removeBenchDirectory() {
    std::error_code ignored;
    fs::remove_all(benchDirectory(), ignored);
}

std::string besideMe(const char *name) {
    std::error_code ignored;
    return (fs::read_symlink("/proc/self/exe", ignored).parent_path() / name).string();
}

std::string shellQuoted(const std::string &text) { return "'" + text + "'"; }

// Every hundredth name needs an entity in the export; the Schematic spreads
// the items so that the buttons land all over their pages.
void writeScene(const std::string &path, int items) {
    std::ofstream out(path, std::ios::binary);
    int perTab = items / kTabs;
    std::string text = "LWSC\n5\n\nPlugin MasterHandler 1 Tessarune\n{ name \"Bench\" }\n";
    for (int t = 0; t < kTabs; ++t) {
        text += "{ tab\n  { name \"Tab " + std::to_string(t) + "\" }\n  { butname 1 }\n  { butfit 1 }\n  { itemid\n";
        for (int i = 0; i < perTab; ++i)
            text += "    { id " + std::to_string(0x10000000u + static_cast<unsigned>(t * perTab + i)) + " }\n";
        text += "  }\n}\n";
        out << text;
        text.clear();
    }
    out << "EndPlugin\n\n";
    for (int i = 0; i < items; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "AddNullObject %08X %s%d\nSchematicPosition %f %f\n",
                      0x10000000u + static_cast<unsigned>(i), i % 100 == 0 ? "Arm & Hand " : "Control_", i,
                      (i * 37) % 1000 * 0.25, (i * 91) % 1000 * -0.5);
        out << line;
    }
}

double megabytes(double bytes) { return bytes / 1048576.0; }

void reportTime(const std::string &name, const std::string &floor, const bench::Comparison &comparison) {
    std::printf("%s against %s: %.2fx (command %.3f s, floor %.3f s; for context)\n", name.c_str(), floor.c_str(),
                comparison.ratio(), comparison.command, comparison.floor);
    std::fflush(stdout);
}

bool reportMemory(const std::string &name, long peakKiB, double inputBytes, int items) {
    if (items >= kTargetedItems) return bench::reportMemory(name, peakKiB, inputBytes, kMemoryTarget);
    std::printf("%s: peak %.1f MiB = %.2fx the input of %.1f MiB (the target is for %d items and more)\n", name.c_str(),
                peakKiB / 1024.0, peakKiB * 1024.0 / inputBytes, megabytes(inputBytes), kTargetedItems);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    int items = argc > 1 ? std::atoi(argv[1]) : kTargetedItems;
    if (items < kTabs) {
        std::fprintf(stderr, "usage: picker_commands_bench [ITEMS]  (at least %d)\n", kTabs);
        return 2;
    }
    std::string tessarune = besideMe("tessarune");
    fs::create_directories(benchDirectory());
    std::atexit(removeBenchDirectory);
    std::string scene = benchDirectory() + "/scene.lws", picker = benchDirectory() + "/picker.xml";
    std::string png = benchDirectory() + "/picker.png";
    writeScene(scene, items);
    if (bench::run({tessarune, "export", "--quiet", scene, picker}).status != 0) {
        std::fprintf(stderr, "tessarune export failed\n");
        return 1;
    }
    auto sceneBytes = static_cast<double>(fs::file_size(scene));
    auto pickerBytes = static_cast<double>(fs::file_size(picker));
    std::printf("%d items in %d tabs: scene %.1f MiB, export %.1f MiB; load %s\n", items, kTabs, megabytes(sceneBytes),
                megabytes(pickerBytes), bench::machineLoad().c_str());
    std::fflush(stdout);

    bool met = true;
    std::string parse = "xmllint --noout " + shellQuoted(picker);
    bench::Comparison preview = bench::compare({tessarune, "preview", "--quiet", picker, png}, parse, kRuns);
    reportTime("preview", "xmllint --noout", preview);
    met &= reportMemory("preview", preview.commandPeakKiB, pickerBytes, items);

    bench::Comparison all = bench::compare({tessarune, "preview", "--quiet", picker, png, "--all"}, parse, kRuns);
    reportTime("preview --all", "xmllint --noout", all);
    met &= reportMemory("preview --all", all.commandPeakKiB, pickerBytes, items);

    std::string scan = "wc -l " + shellQuoted(scene) + " " + shellQuoted(picker);
    bench::Comparison check = bench::compare({tessarune, "check", scene}, scan, kRuns);
    reportTime("check", "wc -l of the scene and the export", check);
    met &= reportMemory("check", check.commandPeakKiB, sceneBytes + pickerBytes, items);
    std::printf("load after the runs: %s\n", bench::machineLoad().c_str());
    return met ? 0 : 1;
}
