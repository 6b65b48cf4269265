// What one session's panels live in: the display, the panel font, and the
// panels, controls and rasters the module made. The panel and raster
// services answer from the current session's screen, since the module's
// handles carry no session of their own.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "lwpanel.h"
#include "ui/font.h"

namespace emu {

struct Panel;
class Raster;

class Screen {
  public:
    Screen();
    // Frees the panels and rasters the module left behind.
    ~Screen();
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    // The screen the services answer from: the current session's, null when
    // no session is current. Defined by the session module, which keeps the
    // one current pointer (session/session.h).
    static Screen *current();

    // 1920 × 1080 with a text height of 14 unless set otherwise. Setting the
    // text height also resizes the panel font.
    const LWDisplayMetrics &display() const { return display_; }
    void setDisplaySize(int width, int height);
    void setTextHeight(int textHeight);
    Font &font() { return font_; }

    // Panels made through the services' `create` and not yet destroyed,
    // oldest first; the newest shown one is the one the user sees.
    const std::vector<Panel *> &panels() const { return created_; }
    Panel *shownPanel() const;

    // Bumped by everything that changes what a panel shows, so a front end
    // knows when to look again.
    uint64_t changes() const { return changes_; }
    void changed() { ++changes_; }

    // What the services refused, and why; the session points it at its log.
    std::vector<std::string> *log = nullptr;
    void note(const std::string &text) {
        if (log != nullptr) log->push_back(text);
    }

    // The registries behind the handles: a handle that names nothing living
    // on this screen converts to null instead of to freed memory.
    void adoptPanel(Panel *panel) { created_.push_back(panel); }
    void releasePanel(Panel *panel);
    void panelBorn(Panel *panel) { livePanels_.insert(panel); }
    void panelGone(Panel *panel) { livePanels_.erase(panel); }
    bool panelAlive(const Panel *panel) const { return livePanels_.count(const_cast<Panel *>(panel)) != 0; }
    void controlBorn(LWControl *control) { liveControls_.insert(control); }
    void controlGone(LWControl *control) { liveControls_.erase(control); }
    bool controlAlive(LWControl *control) const { return liveControls_.count(control) != 0; }
    void rasterBorn(Raster *raster) { liveRasters_.insert(raster); }
    void rasterGone(Raster *raster) { liveRasters_.erase(raster); }
    bool rasterAlive(const Raster *raster) const { return liveRasters_.count(const_cast<Raster *>(raster)) != 0; }
    int rasterCount() const { return static_cast<int>(liveRasters_.size()); }

  private:
    LWDisplayMetrics display_;
    Font font_;
    std::vector<Panel *> created_;
    std::set<Panel *> livePanels_;
    std::set<LWControl *> liveControls_;
    std::set<Raster *> liveRasters_;
    uint64_t changes_ = 0;
};

} // namespace emu
