// Saving and loading a large picker (20 tabs of N items) in each scene form,
// through the module's savePicker/loadPicker and the emulator's block states,
// to and from a file; beside it the baseline: the same bytes written record by
// record with buffered stdio and read back the same way. After the run a
// table gives each form's time per item as a ratio to its baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "model/picker.h"
#include "model/scene_blocks.h"
#include "scene/binary_blocks.h"
#include "scene/text_blocks.h"

namespace {

constexpr int kTabs = 20;
const char *const kFile = "scene_io_bench.tmp";

Character *makePicker(int itemsPerTab) {
    Character *character = newCharacter();
    clearTabs(character);
    for (int t = 0; t < kTabs; ++t) {
        Tab *tab = newTab();
        std::snprintf(tab->name, sizeof tab->name, "Tab %d", t);
        std::vector<uintptr_t> items;
        for (int i = 0; i < itemsPerTab; ++i) {
            auto *item = static_cast<TabItem *>(std::calloc(1, sizeof(TabItem)));
            item->id = reinterpret_cast<LWItemID>(static_cast<uintptr_t>(0x10000000u + static_cast<unsigned>(i)));
            items.push_back(reinterpret_cast<uintptr_t>(item));
        }
        appendAll(tab->items, items.data(), itemsPerTab);
        append(character->tabs, tab);
    }
    return character;
}

std::string saveText(Character *character) {
    std::string out;
    emu::TextBlockWriter writer(out, "\n");
    savePicker(character, writer.state());
    writer.finish();
    return out;
}

std::string saveBinary(Character *character) {
    std::string out;
    emu::BinaryBlockWriter writer(out);
    savePicker(character, writer.state());
    writer.finish();
    return out;
}

void writeFile(const std::string &bytes) {
    FILE *file = std::fopen(kFile, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::string readFile() {
    FILE *file = std::fopen(kFile, "rb");
    std::fseek(file, 0, SEEK_END);
    std::string bytes(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return bytes;
}

void loadText(Character *character, const std::string &bytes) {
    emu::TextBlockParser parser(bytes, bytes.size());
    std::string reason;
    int number = 0;
    size_t start = 0;
    std::string_view text(bytes);
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        parser.addLine(text.substr(start, end - start), ++number, reason);
        start = end + 1;
    }
    emu::TextBlocks blocks = parser.take();
    emu::TextBlockReader reader(blocks);
    loadPicker(character, reader.state());
}

void loadBinary(Character *character, const std::string &bytes) {
    size_t offset = 0;
    std::string reason;
    emu::checkBinaryBlocks(bytes, offset, reason);
    emu::BinaryBlockReader reader(bytes);
    loadPicker(character, reader.state());
}

void setCounters(benchmark::State &state, int items, size_t bytes) {
    state.counters["per_item"] =
        benchmark::Counter(items * kTabs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SaveLoadText(benchmark::State &state) {
    int items = static_cast<int>(state.range(0));
    Character *picker = makePicker(items);
    Character *loaded = newCharacter();
    size_t size = 0;
    for (auto _ : state) {
        std::string bytes = saveText(picker);
        writeFile(bytes);
        size = bytes.size();
        loadText(loaded, readFile());
    }
    if (loaded->tabs->count != kTabs) state.SkipWithError("the picker did not load back");
    setCounters(state, items, size);
    freeCharacter(loaded);
    freeCharacter(picker);
}

void BM_SaveLoadBinary(benchmark::State &state) {
    int items = static_cast<int>(state.range(0));
    Character *picker = makePicker(items);
    Character *loaded = newCharacter();
    size_t size = 0;
    for (auto _ : state) {
        std::string bytes = saveBinary(picker);
        writeFile(bytes);
        size = bytes.size();
        loadBinary(loaded, readFile());
    }
    if (loaded->tabs->count != kTabs) state.SkipWithError("the picker did not load back");
    setCounters(state, items, size);
    freeCharacter(loaded);
    freeCharacter(picker);
}

// The records of a saved picker (text: its lines; binary: one 13-byte block
// per item), written one fputs/fwrite each and read back with fgets/fread.
void baseline(benchmark::State &state, bool binary) {
    int items = static_cast<int>(state.range(0));
    Character *picker = makePicker(items);
    std::string bytes = binary ? saveBinary(picker) : saveText(picker);
    freeCharacter(picker);
    std::vector<std::string> records;
    if (binary) {
        for (size_t at = 0; at < bytes.size(); at += 13) records.push_back(bytes.substr(at, 13));
    } else {
        for (size_t at = 0; at < bytes.size();) {
            size_t end = bytes.find('\n', at) + 1;
            records.push_back(bytes.substr(at, end - at));
            at = end;
        }
    }
    size_t total = 0;
    for (auto _ : state) {
        FILE *out = std::fopen(kFile, "wb");
        for (const std::string &record : records)
            binary ? (void)std::fwrite(record.data(), 1, record.size(), out) : (void)std::fputs(record.c_str(), out);
        std::fclose(out);
        FILE *in = std::fopen(kFile, "rb");
        char line[512];
        total = 0;
        if (binary)
            while (size_t got = std::fread(line, 1, 13, in)) total += got;
        else
            while (std::fgets(line, sizeof line, in) != nullptr) total += 1;
        std::fclose(in);
        benchmark::DoNotOptimize(total);
    }
    setCounters(state, items, bytes.size());
}

void BM_BaselineText(benchmark::State &state) { baseline(state, false); }
void BM_BaselineBinary(benchmark::State &state) { baseline(state, true); }

BENCHMARK(BM_SaveLoadText)->Arg(1000)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineText)->Arg(1000)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLoadBinary)->Arg(1000)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineBinary)->Arg(1000)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Prints the console table, then each form's ratio to its baseline per size.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nratio to the baseline (target: at most 3):\n");
        for (const char *form : {"Text", "Binary"})
            for (int items : {1000, 2500, 5000}) {
                char ourName[64], baseName[64];
                std::snprintf(ourName, sizeof ourName, "BM_SaveLoad%s/%d", form, items);
                std::snprintf(baseName, sizeof baseName, "BM_Baseline%s/%d", form, items);
                auto ours = times_.find(ourName);
                auto base = times_.find(baseName);
                if (ours == times_.end() || base == times_.end() || base->second <= 0) continue;
                std::printf("  %-6s %5d items per tab: %.2f\n", form, items, ours->second / base->second);
            }
        std::remove(kFile);
    }

  private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
