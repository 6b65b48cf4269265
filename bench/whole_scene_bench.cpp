// Whole text scenes as real ones are: N items, each with a motion channel,
// and a picker. Loading the file and saving it again through the emulator
// (module loaded, instances created, the file replaced atomically) against
// the baseline: the same bytes read and written with plain buffered stdio.
// After the run a table gives the ratio to the baseline per size (target: at
// most 3), the time per item as the size grows (linear: the same), and the
// peak memory of a load and save as a multiple of the file size (target: at
// most 2), measured in a fresh process of its own.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "loader/module_loader.h"
#include "session/session.h"

namespace {

namespace fs = std::filesystem;

const int kSizes[] = {100000, 1000000};

// Named once, so that a child process finds its parent's files.
const std::string &benchDirectory() {
    static const std::string directory =
        (fs::temp_directory_path() / ("whole_scene_bench." + std::to_string(::getpid()))).string();
    return directory;
}

std::string scenePath(int items) { return benchDirectory() + "/scene" + std::to_string(items) + ".lws"; }

// An item as Layout writes a null object with one animated channel.
void appendItem(std::string &out, int index) {
    char id[16];
    std::snprintf(id, sizeof id, "%08X", 0x10000000u + static_cast<unsigned>(index));
    out += "AddNullObject ";
    out += id;
    out += " Null ";
    out += std::to_string(index);
    out += "\nShowObject 6 -1 0.376471 0.878431 0.941176\nObjectMotion\nNumChannels 1\nChannel 0\n"
           "{ Envelope\n  2\n  Key 0 0 0 0 0 0 0 0 0\n  Key 1.5 1 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";
    if (index > 0) out += "ParentItem 10000000\n";
    out += "SchematicPosition " + std::to_string(index % 100) + " " + std::to_string(-(index / 100)) + "\n";
}

const std::string &sceneFile(int items) {
    static std::map<int, std::string> made;
    auto found = made.find(items);
    if (found != made.end()) return found->second;
    std::string out = "LWSC\n5\n\nFirstFrame 1\nLastFrame 60\n\nPlugin MasterHandler 1 Tessarune\n"
                      "{ name \"Crowd\" }\n{ tab\n  { name \"First\" }\n  { itemid\n";
    for (int i = 0; i < 100 && i < items; ++i)
        out += "    { id " + std::to_string(0x10000000u + static_cast<unsigned>(i)) + " }\n";
    out += "  }\n}\nEndPlugin\n\n";
    for (int i = 0; i < items; ++i) appendItem(out, i);
    fs::create_directories(benchDirectory());
    std::ofstream(scenePath(items), std::ios::binary) << out;
    return made[items] = scenePath(items);
}

std::string modulePath() {
    std::error_code ignored;
    return (fs::read_symlink("/proc/self/exe", ignored).parent_path() / "tessarune.p").string();
}

bool loadAndSave(emu::Session &session, const std::string &in, const std::string &out, std::string &error) {
    return session.loadSceneFile(in, error) && session.saveSceneFile(out, error);
}

void BM_LoadSave(benchmark::State &state) {
    int items = static_cast<int>(state.range(0));
    const std::string &in = sceneFile(items);
    std::string out = benchDirectory() + "/saved.lws";
    emu::Session session;
    std::string error;
    if (!emu::loadModule(session, modulePath(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
        if (!loadAndSave(session, in, out, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    state.counters["bytes"] = static_cast<double>(fs::file_size(in));
}

// The file read through a FILE in 64 KiB pieces into one string and written
// back the same way: what any program that reads and writes it must pay.
void BM_PlainReadWrite(benchmark::State &state) {
    int items = static_cast<int>(state.range(0));
    const std::string &in = sceneFile(items);
    std::string out = benchDirectory() + "/copied.lws";
    for (auto _ : state) {
        std::string bytes;
        char piece[65536];
        FILE *from = std::fopen(in.c_str(), "rb");
        while (size_t got = std::fread(piece, 1, sizeof piece, from)) bytes.append(piece, got);
        std::fclose(from);
        FILE *to = std::fopen(out.c_str(), "wb");
        for (size_t at = 0; at < bytes.size(); at += sizeof piece)
            std::fwrite(bytes.data() + at, 1, std::min(sizeof piece, bytes.size() - at), to);
        std::fflush(to);
        ::fsync(::fileno(to));
        std::fclose(to);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(in));
}

BENCHMARK(BM_LoadSave)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainReadWrite)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond)->MinTime(1.0);

long residentKiB(const char *field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

constexpr char kPeakOption[] = "--peak-of-load-save";

// In a process of its own (the benchmark program run again with
// kPeakOption), so that neither an earlier run's peak nor memory the
// allocator kept from it counts: the peak memory a load and save of `in`
// adds to a session whose module is loaded, in KiB, printed; -1 on failure.
int measurePeak(const std::string &in) {
    emu::Session session;
    std::string error;
    long grown = -1;
    if (emu::loadModule(session, modulePath(), error)) {
        long before = residentKiB("VmRSS:");
        if (loadAndSave(session, in, in + ".measured", error)) grown = residentKiB("VmHWM:") - before;
    }
    if (grown < 0) std::fprintf(stderr, "memory measurement: %s\n", error.c_str());
    std::printf("%ld\n", grown);
    return grown < 0 ? 1 : 0;
}

// The peak of a load and save in bytes, or -1.
double peakBytesOfLoadSave(int items) {
    std::string command = "\"/proc/" + std::to_string(::getpid()) + "/exe\" " + kPeakOption + " " + sceneFile(items);
    FILE *child = ::popen(command.c_str(), "r");
    if (child == nullptr) return -1;
    long grown = -1;
    if (std::fscanf(child, "%ld", &grown) != 1) grown = -1;
    if (::pclose(child) != 0) grown = -1;
    return grown < 0 ? -1 : static_cast<double>(grown) * 1024;
}

class WholeSceneReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            std::string name = run.benchmark_name();
            times_[name.substr(0, name.find("/min_time"))] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nload + save against plain read + write (target: at most 3), peak memory of a load + save\n"
                    "against the file size (target: at most 2):\n");
        double firstPerItem = 0;
        for (int items : kSizes) {
            auto ours = times_.find("BM_LoadSave/" + std::to_string(items));
            auto base = times_.find("BM_PlainReadWrite/" + std::to_string(items));
            if (ours == times_.end() || base == times_.end() || base->second <= 0) continue;
            double perItem = ours->second / items;
            if (firstPerItem == 0) firstPerItem = perItem;
            double size = static_cast<double>(fs::file_size(scenePath(items)));
            double peak = peakBytesOfLoadSave(items);
            std::printf(
                "  %8d items, %6.1f MB: ratio %.2f, time per item x%.2f of the smallest, memory %.2f x the file\n",
                items, size / 1e6, ours->second / base->second, perItem / firstPerItem, peak / size);
        }
        std::error_code ignored;
        fs::remove_all(benchDirectory(), ignored);
    }

  private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == kPeakOption) return measurePeak(argv[2]);
    benchmark::Initialize(&argc, argv);
    WholeSceneReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
