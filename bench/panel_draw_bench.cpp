// A full redraw of the editor panel: every region drawn into its raster and
// copied to the panel, then the host's redraw of the panel (its controls,
// and the module's draw callback: the swatches, the regions). The picker has
// a tab of 200 items (every tenth name of 8-bit bytes) and eight more tabs;
// the module is the one linked into this program, hosted by a session with
// the real font. The floor is one fill of the same panel framebuffer, timed
// in turns with the redraw in the same run. Targets: at most 8× at text
// height 14, at most 40× at text height 300. `panel_draw_bench HEIGHT` runs
// one height only, for a profiler.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_panel.h"
#include "servers/servers.h"
#include "session/session.h"
#include "support/command_runs.h"
#include "ui/panel_services.h"
#include "ui/panel_surface.h"
#include "widgets/region_set.h"

namespace {

constexpr int kItems = 200;
constexpr int kOtherTabs = 8;
constexpr int kPairs = 1001;
constexpr int kAllRegions = 1; // redrawRegions' mode

// The module linked into this program, hosted as the loader hosts a
// dlopen'ed one.
class LinkedModule final : public emu::ModuleServers {
  public:
    LinkedModule() : serverData_(_mod_descrip.startup()) {}
    ~LinkedModule() override { _mod_descrip.shutdown(serverData_); }
    const ServerRecord *findServer(const char *className, const char *name) const override {
        for (const ServerRecord *server = _mod_descrip.serverDefs; server->className != nullptr; ++server)
            if (std::strcmp(server->className, className) == 0 &&
                (name == nullptr || std::strcmp(server->name, name) == 0))
                return server;
        return nullptr;
    }
    const std::string &path() const override { return path_; }

  private:
    void *serverData_;
    std::string path_ = "(linked)";
};

std::string itemName(int i) {
    if (i % 10 == 0) return "R\xe9glage \xc4rm " + std::to_string(i); // Latin-1 bytes
    return (i % 2 != 0 ? "Control_L_" : "Finger_Joint_") + std::to_string(i);
}

std::string benchScene() {
    std::string out = "LWSC\n5\n\nPlugin MasterHandler 1 Tessarune\n{ name \"Bench Character\" }\n";
    auto tab = [&](const std::string &name, int first, int count) {
        out += "{ tab\n  { name \"" + name +
               "\" }\n  { w 400 }\n  { h 400 }\n  { ncol 255 200 120 }\n"
               "  { scol 0 255 0 }\n  { butname 1 }\n  { butfit 1 }\n  { itemid\n";
        for (int i = first; i < first + count; ++i)
            out += "    { id " + std::to_string(0x10000000u + static_cast<unsigned>(i)) + " }\n";
        out += "  }\n}\n";
    };
    tab("Whole Body", 0, kItems);
    for (int t = 0; t < kOtherTabs; ++t) tab("Tab " + std::to_string(t + 1), t * 20, 20);
    out += "EndPlugin\n\n";
    for (int i = 0; i < kItems; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%08X", 0x10000000u + static_cast<unsigned>(i));
        out += std::string("AddNullObject ") + id + " " + itemName(i) + "\nSchematicPosition " +
               std::to_string(i % 20) + " " + std::to_string(i / 20) + "\n";
    }
    return out;
}

double secondsOf(const std::function<void()> &work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median seconds of `command` and of `floor` over kPairs pairs, each pair a
// call of the floor and then one of the command, as bench::compare runs whole
// commands; after one call of each (which also fills the glyph cache).
bench::Comparison compareInProcess(const std::function<void()> &command, const std::function<void()> &floor) {
    floor();
    command();
    std::vector<double> commandTimes, floorTimes;
    for (int i = 0; i < kPairs; ++i) {
        floorTimes.push_back(secondsOf(floor));
        commandTimes.push_back(secondsOf(command));
    }
    // Per 1,000 calls, so that the report's seconds have digits to show.
    bench::Comparison result;
    result.command = median(commandTimes) * 1000;
    result.floor = median(floorTimes) * 1000;
    return result;
}

bool redrawAtTextHeight(int textHeight, double target) {
    emu::Session session;
    session.attachModule(std::make_unique<LinkedModule>());
    session.screen.setTextHeight(textHeight);
    std::string error;
    if (!session.loadScene(benchScene(), "bench.lws", error) || session.instances.empty()) {
        std::fprintf(stderr, "panel_draw_bench: %s\n", error.c_str());
        return false;
    }
    session.openOptions(session.instances.front().get());
    EditorPanel *editor = editorPanel();
    emu::Panel *panel = session.shownPanel();
    if (editor == nullptr || panel == nullptr) {
        std::fprintf(stderr, "panel_draw_bench: the editor did not open\n");
        return false;
    }
    emu::Raster &framebuffer = panel->framebuffer;
    auto redraw = [&] {
        redrawRegions(editor->regionSet, kAllRegions);
        emu::drawPanel(*panel, DR_REFRESH);
    };
    auto fill = [&] { framebuffer.fillBox(0, 0, framebuffer.width(), framebuffer.height(), emu::panelBackground()); };
    bench::Comparison comparison = compareInProcess(redraw, fill);
    return bench::report("panel redraw, text height " + std::to_string(textHeight) +
                             ", against a fill of the panel (1,000 of each)",
                         comparison, target);
}

} // namespace

int main(int argc, char **argv) {
    const struct {
        int textHeight;
        double target;
    } cases[] = {{14, 8}, {300, 40}};
    const int only = argc > 1 ? std::atoi(argv[1]) : 0;
    bool met = true;
    for (const auto &c : cases)
        if (only == 0 || only == c.textHeight) met = redrawAtTextHeight(c.textHeight, c.target) && met;
    std::printf("machine load: %s\n", bench::machineLoad().c_str());
    return met ? 0 : 1;
}
