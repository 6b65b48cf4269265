// The editor panel of examples/hero.lws as the emulator draws it, compared by
// the rectangles of its controls and regions rather than by a whole image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "module_fixture.h"
#include "ui/panel_services.h"
#include "ui/panel_surface.h"

namespace {

// Each test starts with the hero scene loaded and the first instance's options open, with `panel`
// borrowed from the session rather than owned here. A failed ASSERT in SetUp keeps the test body
// from running, so the tests use `panel` without a null check.
struct EditorRenderTest : ModuleFixture {
    emu::Panel *panel = nullptr;

    void SetUp() override {
        ModuleFixture::SetUp();
        std::string error;
        ASSERT_TRUE(session.loadSceneFile(TESSARUNE_SOURCE_DIR "/examples/hero.lws", error)) << error;
        // `front()` on an empty list is undefined, so the list is checked before it is used.
        ASSERT_FALSE(session.instances.empty());
        session.openOptions(session.instances.front().get());
        panel = session.shownPanel();
        ASSERT_NE(panel, nullptr);
    }
    emu::Rgb at(int x, int y) const { return panel->framebuffer.pixel(x, y); }
};

TEST_F(EditorRenderTest, ControlsStandWhereTheEditorPlacedThem) {
    const struct {
        const char *label;
        emu::ControlKind kind;
        // `hotX` is the left edge of the active part, not of the control: the label lies to its
        // left. `y` is the control's top.
        int hotX, y;
        int fill; // colour index inside the active part, -1: the tab's colour below
    } expected[] = {
        {"Character Name", emu::ControlKind::Edit, 120, 8, 4145},
        {"Add", emu::ControlKind::Button, 10, 40, 4143},
        {"Delete", emu::ControlKind::Button, 62, 40, 4143},
        {"Tab Name", emu::ControlKind::Edit, 232, 62, 4145},
        {"Width", emu::ControlKind::Number, 232, 86, 4145},
        {"Height", emu::ControlKind::Number, 352, 86, 4145},
        {"Margin Top", emu::ControlKind::Number, 232, 110, 4145},
        {"Left", emu::ControlKind::Number, 352, 110, 4145},
        {"Button Width", emu::ControlKind::Number, 232, 134, 4145},
        {"Height", emu::ControlKind::Number, 352, 134, 4145},
        {"Normal Color", emu::ControlKind::Area, 232, 158, -1},
        {"Select Color", emu::ControlKind::Area, 352, 158, -1},
        {"Button Text", emu::ControlKind::Bool, 232, 182, 4145},
        {"Fit Text Size", emu::ControlKind::Bool, 352, 182, 4145},
        {"Add Select Item", emu::ControlKind::Button, 8, 224, 4143},
        {"Delete", emu::ControlKind::Button, 108, 224, 4143},
        {"Select All Null", emu::ControlKind::Button, 350, 224, 4143},
        {"Export", emu::ControlKind::Button, 177, 500, 4143},
    };
    const emu::Rgb swatches[] = {{255, 255, 255}, {0, 255, 0}}; // "Body": normal white, select green
    // The loop below indexes `controls` by table row, so a different count has to stop the test
    // here. Rows match by position and not by label, as "Height" and "Delete" each stand in the
    // table twice.
    ASSERT_EQ(panel->state.controls.size(), std::size(expected));
    EXPECT_EQ(panel->title, "Tessarune 0.50");
    EXPECT_EQ(panel->framebuffer.width(), 454);
    EXPECT_EQ(panel->framebuffer.height(), 540);
    // Advances only on rows whose fill is -1: "Normal Color" takes swatch 0, white, and "Select
    // Color" takes swatch 1, green. Another -1 row needs another entry in `swatches`, in table
    // order.
    int swatch = 0;
    for (size_t i = 0; i < std::size(expected); ++i) {
        const emu::Control &control = *panel->state.controls[i];
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(control.label, expected[i].label);
        EXPECT_EQ(control.kind, expected[i].kind);
        EXPECT_EQ(control.hotX(), expected[i].hotX);
        EXPECT_EQ(control.y, expected[i].y);
        EXPECT_GE(control.x, 0);
        // 454 is the panel's width, so the active part may end exactly at the right edge but not
        // past it.
        EXPECT_LE(control.hotX() + control.hotW, 454);
        // The active part's right end, clear of any text, shows its fill.
        emu::Rgb fill = expected[i].fill >= 0 ? emu::paletteColour(expected[i].fill) : swatches[swatch++];
        EXPECT_EQ(at(control.hotX() + control.hotW - 3, control.hotY() + 3), fill);
        // Labels stay left of the active part; the panel background is just above every control.
        EXPECT_EQ(at(control.hotX() - 1, control.y - 1), emu::panelBackground());
    }
}

TEST_F(EditorRenderTest, RegionsAreFramedAtTheirPlaces) {
    // Position and size in panel pixels, with the frame inside the size: the first list covers
    // columns 6 to 125 and rows 64 to 207.
    const struct { int x, y, w, h; } lists[] = {{6, 64, 120, 144}, {4, 248, 420, 240}};
    const emu::Rgb frame = emu::paletteColour(4148), background = emu::panelBackground();
    for (const auto &list : lists) {
        SCOPED_TRACE(list.x);
        EXPECT_EQ(at(list.x, list.y + list.h / 2), frame);
        // The last column inside is x + w - 1, here 6 + 120 - 1 = 125. Column 126, checked below,
        // must already be background, so a list one pixel too wide or too narrow fails.
        EXPECT_EQ(at(list.x + list.w - 1, list.y + list.h / 2), frame);
        EXPECT_EQ(at(list.x + list.w / 2, list.y + list.h - 1), frame);
        EXPECT_EQ(at(list.x - 1, list.y + list.h / 2), background);
        EXPECT_EQ(at(list.x + list.w, list.y + list.h / 2), background);
        EXPECT_EQ(at(list.x + list.w / 2, list.y + list.h), background);
    }
    // The scroll bars fill their 18-pixel columns beside the lists.
    for (const auto &bar : {std::pair{129, 64}, std::pair{427, 248}}) {
        // Just "not background" is asked inside the bar, whatever its colours. With the neighbours
        // on both sides this pins the width: for the bar at 129, column 133 is drawn while 128 and
        // 147 are background.
        EXPECT_NE(at(bar.first + 4, bar.second + 20), background);
        EXPECT_EQ(at(bar.first - 1, bar.second + 20), background);
        EXPECT_EQ(at(bar.first + 18, bar.second + 20), background);
    }
}

TEST(EditorRenderCommand, WritesThePanelAsA454By540Png) {
    std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "editor_render_command.png";
    // A picture left by an earlier run would otherwise pass for this run's output.
    std::filesystem::remove(out);
    std::string command = std::string(TESSARUNE_CLI_PATH) + " render " + TESSARUNE_SOURCE_DIR + "/examples/hero.lws " +
                          out.string() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream png(out, std::ios::binary);
    // The first 24 bytes of a PNG: the 8-byte signature, the length and type of the IHDR chunk, 4
    // bytes each, then width at 16 and height at 20.
    unsigned char header[24] = {};
    png.read(reinterpret_cast<char *>(header), sizeof header);
    ASSERT_TRUE(png.good());
    EXPECT_EQ(std::string(reinterpret_cast<char *>(header) + 1, 3), "PNG");
    // PNG stores integers high byte first: 454 is 00 00 01 C6, 1 * 256 + 198. The bytes must be
    // unsigned, as a negative char would spread its sign bit over the higher bytes.
    auto be32 = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
    EXPECT_EQ(be32(16), 454);
    EXPECT_EQ(be32(20), 540);
    // A script runs on the opened panel before it is written; a failing one fails the command.
    std::filesystem::path script = out.parent_path() / "editor_render_command.tess";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the command reads it. The second line expects the tab that the press on Add makes,
    // after the three others.
    std::ofstream(script) << "press Add\nexpect tabs Body Hands Mesh New_Tab\n";
    std::string scripted = std::string(TESSARUNE_CLI_PATH) + " render " + TESSARUNE_SOURCE_DIR + "/examples/hero.lws " +
                           out.string() + " --script " + script.string() + " >/dev/null";
    EXPECT_EQ(std::system(scripted.c_str()), 0);
    // Opening the stream again empties the file, so `scripted` can run unchanged with a script
    // whose expectation does not hold.
    std::ofstream(script) << "expect tabs Body\n";
    EXPECT_NE(std::system((scripted + " 2>/dev/null").c_str()), 0);
    // A scene without a picker has no editor to render.
    std::string bare = std::string(TESSARUNE_CLI_PATH) + " render " + TESSARUNE_SOURCE_DIR +
                       "/tests/scripts/no_nulls.lws " + out.string() + " 2>/dev/null";
    // The exit status alone is compared. The error text is expected, so it is kept out of the
    // test's output.
    EXPECT_NE(std::system(bare.c_str()), 0);
}

} // namespace
