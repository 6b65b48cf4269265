// Reading a large picker file and checking a large picker. The bench picker
// is 20 tabs of N/20 items each in a scene of N items, exported by
// `tessarune export`; at N = 100,000 the file is about 18 MB. The reader is
// measured against `xmllint --noout` on the same file (target: at most 2×),
// `tessarune check` at N and 4 N (target: at most 4.4× the time). The table
// after the run gives both.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "picker/picker_reader.h"

namespace {

namespace fs = std::filesystem;

// Generates scene files, has the tessarune program beside this one export a picker from the
// larger, and times the in-process reader, xmllint and tessarune check. Scenes and the export are
// made on first use and then kept, ahead of the timed loops, so their cost stays out of the
// results. The reporter gathers the times by benchmark name, prints the two ratios once all runs
// are over, and then deletes the working directory.
constexpr int kTabs = 20;
constexpr int kReadItems = 100000;
// The reporter's lookups and its "4x the items" text rely on this order and ratio. The larger size
// equals kReadItems, so the reader and the check share one scene file.
const int kCheckSizes[] = {25000, 100000};

const std::string &benchDirectory() {
    // The process ID keeps two runs at the same time out of each other's files.
    static const std::string directory =
        (fs::temp_directory_path() / ("picker_bench." + std::to_string(::getpid()))).string();
    return directory;
}

// Finds a program in this executable's own directory, whatever the current directory is. If the
// link can't be read, the bare name is left, which the shell looks up in PATH.
std::string besideMe(const char *name) {
    std::error_code ignored;
    return (fs::read_symlink("/proc/self/exe", ignored).parent_path() / name).string();
}

// Keeps spaces and other special characters from the shell. The text itself must hold no single
// quote, which would end the quoting early.
std::string shellQuoted(const std::string &text) { return "'" + text + "'"; }

// Every hundredth name needs an entity; the Schematic spreads the items so
// that the buttons land all over their pages.
const std::string &benchScene(int items) {
    // Inserting into a std::map doesn't move its other entries, so references returned for one
    // size stay valid when another is made.
    static std::map<int, std::string> made;
    auto found = made.find(items);
    if (found != made.end()) return found->second;
    // Whole division: items should be a multiple of kTabs, or the last few would be in the scene
    // but in no tab.
    int perTab = items / kTabs;
    std::string out = "LWSC\n5\n\nPlugin MasterHandler 1 Tessarune\n{ name \"Bench\" }\n";
    for (int t = 0; t < kTabs; ++t) {
        out += "{ tab\n  { name \"Tab " + std::to_string(t) + "\" }\n  { butname 1 }\n  { butfit 1 }\n  { itemid\n";
        for (int i = 0; i < perTab; ++i)
            out += "    { id " + std::to_string(0x10000000u + static_cast<unsigned>(t * perTab + i)) + " }\n";
        out += "  }\n}\n";
    }
    out += "EndPlugin\n\n";
    for (int i = 0; i < items; ++i) {
        char id[16];
        // The same ID is written in hex here and in decimal in the tabs: item 25 is 10000019 here
        // and 268435481 there. The two must agree for a tab to find its items.
        std::snprintf(id, sizeof id, "%08X", 0x10000000u + static_cast<unsigned>(i));
        out += std::string("AddNullObject ") + id + (i % 100 == 0 ? " Arm & Hand " : " Control_") + std::to_string(i) +
               "\nSchematicPosition " + std::to_string((i * 37) % 1000 * 0.25) + " " +
               std::to_string((i * 91) % 1000 * -0.5) + "\n";
    }
    fs::create_directories(benchDirectory());
    std::string path = benchDirectory() + "/scene" + std::to_string(items) + ".lws";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a command reads it.
    std::ofstream(path, std::ios::binary) << out;
    return made[items] = path;
}

bool run(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

const std::string &benchExport() {
    // Runs once. A failed export is remembered as an empty path, which makes both users skip
    // instead of trying again.
    static const std::string path = [] {
        std::string xml = benchDirectory() + "/picker.xml";
        if (!run(shellQuoted(besideMe("tessarune")) + " export " + shellQuoted(benchScene(kReadItems)) + " " +
                 shellQuoted(xml)))
            return std::string();
        return xml;
    }();
    return path;
}

void BM_ReadPicker(benchmark::State &state) {
    const std::string &xml = benchExport();
    if (xml.empty()) return state.SkipWithError("tessarune export failed");
    std::string error;
    for (auto _ : state) {
        // A new picker for each iteration, so building and freeing its contents is part of the
        // measured time.
        emu::PickerFile picker;
        if (!emu::readPickerFile(xml, picker, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(picker.tabs.data());
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(xml));
}

void BM_XmllintNoout(benchmark::State &state) {
    const std::string &xml = benchExport();
    if (xml.empty()) return state.SkipWithError("tessarune export failed");
    for (auto _ : state)
        if (!run("xmllint --noout " + shellQuoted(xml))) {
            state.SkipWithError("xmllint failed (is libxml2-utils installed?)");
            break;
        }
}

// The whole command: the module loaded, the scene read, every picker
// exported through its editor, read back and checked.
void BM_Check(benchmark::State &state) {
    const std::string &scene = benchScene(static_cast<int>(state.range(0)));
    std::string command = shellQuoted(besideMe("tessarune")) + " check " + shellQuoted(scene);
    for (auto _ : state)
        if (!run(command)) {
            state.SkipWithError("tessarune check failed");
            break;
        }
}

BENCHMARK(BM_ReadPicker)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// The work happens in a child process, so this process's CPU time would miss it; wall time is used
// here and for BM_Check.
BENCHMARK(BM_XmllintNoout)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Check)
    ->UseRealTime()
    ->Arg(kCheckSizes[0])
    ->Arg(kCheckSizes[1])
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

class PickerReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // The library adds its settings to the name: "BM_Check/25000/min_time:1.000/real_time"
            // is cut to "BM_Check/25000", the key Finalize looks up. A benchmark registered
            // without MinTime would keep its whole name.
            std::string name = run.benchmark_name();
            times_[name.substr(0, name.find("/min_time"))] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto time = [this](const std::string &name) {
            // A benchmark left out by a filter has no entry; its time of 0 makes the ratio print
            // as 0.00 instead of dividing by zero.
            auto found = times_.find(name);
            return found != times_.end() ? found->second : 0.0;
        };
        // The ratios need both times in one unit, which holds because all the benchmarks are
        // registered in milliseconds.
        double read = time("BM_ReadPicker"), lint = time("BM_XmllintNoout");
        double small = time("BM_Check/" + std::to_string(kCheckSizes[0]));
        double large = time("BM_Check/" + std::to_string(kCheckSizes[1]));
        std::printf("\nreading the %.1f MB bench picker against xmllint --noout (target: at most 2): %.2f\n",
                    benchExport().empty() ? 0.0 : static_cast<double>(fs::file_size(benchExport())) / 1e6,
                    lint > 0 ? read / lint : 0.0);
        std::printf("tessarune check, %d items against %d (4x the items; target: at most 4.4x the time): %.2f\n",
                    kCheckSizes[1], kCheckSizes[0], small > 0 ? large / small : 0.0);
        std::error_code ignored;
        // Must come last: the size printed above is read from the export, which benchExport
        // creates at that point if no benchmark has asked for it.
        fs::remove_all(benchDirectory(), ignored);
    }

  private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    PickerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
