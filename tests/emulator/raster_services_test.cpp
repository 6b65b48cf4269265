// "RasterServices" as the module sees it: rasters by handle, drawing that
// clips to its target, copies to panels and rasters, the palette, PNG output,
// and the panel drawing table beside it.
#include <gtest/gtest.h>

#include <png.h>

#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "loader/module_loader.h"
#include "session/session.h"
#include "ui/font.h"
#include "ui/palette.h"
#include "ui/panel_services.h"
#include "ui/panel_surface.h"
#include "ui/png_writer.h"
#include "ui/raster_services.h"
#include "ui/screen.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

struct RasterServices : ::testing::Test {
    emu::Session session;
    LWRasterFuncs *funcs = nullptr;

    void SetUp() override {
        funcs = static_cast<LWRasterFuncs *>(emu::globalFunc(LWRASTERFUNCS_GLOBAL, 0));
        ASSERT_NE(funcs, nullptr);
    }

    // The pixels of `raster` that are not `background`.
    static Pixels drawn(LWRasterID raster, emu::Rgb background) {
        Pixels pixels;
        const emu::Raster &image = *emu::rasterFromID(raster);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!(image.pixel(x, y) == background)) pixels.insert({x, y});
        return pixels;
    }
    LWRasterID blank(int w, int h) {
        LWRasterID raster = funcs->create(w, h, 0);
        funcs->drawBox(raster, 4155, 0, 0, w, h); // black
        return raster;
    }
    static constexpr emu::Rgb kBlack{0, 0, 0};
};

Pixels box(int x0, int y0, int x1, int y1) {
    Pixels pixels;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) pixels.insert({x, y});
    return pixels;
}

TEST_F(RasterServices, TheTableIsCompleteAndHandlesAreChecked) {
    EXPECT_EQ(funcs, &emu::rasterFuncs());
    for (auto slot :
         {(void *)funcs->drawPixel, (void *)funcs->drawRGBPixel, (void *)funcs->drawLine, (void *)funcs->drawBox,
          (void *)funcs->drawRGBBox, (void *)funcs->eraseBox, (void *)funcs->drawBorder, (void *)funcs->drawText,
          (void *)funcs->create, (void *)funcs->destroy, (void *)funcs->blitPanel, (void *)funcs->blitRaster})
        EXPECT_NE(slot, nullptr);
    int before = emu::liveRasterCount();
    LWRasterID raster = funcs->create(120, 144, 0);
    ASSERT_NE(emu::rasterFromID(raster), nullptr);
    EXPECT_EQ(emu::rasterFromID(raster)->width(), 120);
    EXPECT_EQ(emu::rasterFromID(raster)->height(), 144);
    EXPECT_EQ(emu::liveRasterCount(), before + 1);
    EXPECT_EQ(funcs->create(-1, 10, 0), nullptr);
    EXPECT_EQ(funcs->create(100000, 10, 0), nullptr);
    funcs->destroy(raster);
    EXPECT_EQ(emu::liveRasterCount(), before);
    EXPECT_EQ(emu::rasterFromID(raster), nullptr);
    // A destroyed or foreign handle is ignored by every call.
    int local = 0;
    auto *foreign = reinterpret_cast<LWRasterID>(&local);
    for (LWRasterID handle : {raster, foreign, static_cast<LWRasterID>(nullptr)}) {
        funcs->drawBox(handle, 4139, 0, 0, 10, 10);
        funcs->drawText(handle, "x", 4139, 0, 0);
        funcs->blitRaster(handle, 0, 0, handle, 0, 0, 5, 5);
        funcs->destroy(handle);
    }
    EXPECT_EQ(local, 0);
    EXPECT_EQ(emu::liveRasterCount(), before);
}

TEST_F(RasterServices, BoxesAndPixelsClipToTheRaster) {
    struct Case {
        const char *what;
        int x, y, w, h;
        Pixels expected;
    } cases[] = {
        {"inside", 2, 1, 3, 2, box(2, 1, 4, 2)},
        {"over the top left corner", -5, -5, 7, 6, box(0, 0, 1, 0)},
        {"wider and taller than the raster", -100, -100, 1000, 1000, box(0, 0, 7, 5)},
        {"over the bottom right corner", 6, 4, 50, 50, box(6, 4, 7, 5)},
        {"zero width", 3, 3, 0, 5, {}},
        {"negative height", 3, 3, 2, -5, {}},
        {"entirely left", -10, 0, 5, 5, {}},
        {"entirely below", 0, 6, 5, 5, {}},
        {"sizes that overflow int when added", 1, 1, INT_MAX, INT_MAX, box(1, 1, 7, 5)},
        {"far negative corner", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LWRasterID raster = blank(8, 6);
        funcs->drawBox(raster, 4139, c.x, c.y, c.w, c.h);
        EXPECT_EQ(drawn(raster, kBlack), c.expected);
        funcs->destroy(raster);
    }
    LWRasterID raster = blank(8, 6);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {8, 0}, {0, 6}, {INT_MIN, INT_MAX}})
        funcs->drawPixel(raster, 4139, x, y);
    EXPECT_TRUE(drawn(raster, kBlack).empty());
    funcs->drawPixel(raster, 4146, 7, 5);
    funcs->drawRGBPixel(raster, 300, -4, 12, 0, 0);
    EXPECT_EQ(drawn(raster, kBlack), (Pixels{{0, 0}, {7, 5}}));
    EXPECT_EQ(emu::rasterFromID(raster)->pixel(7, 5), emu::paletteColour(4146));
    EXPECT_EQ(emu::rasterFromID(raster)->pixel(0, 0), (emu::Rgb{255, 0, 12}));
    funcs->destroy(raster);
}

TEST_F(RasterServices, LinesIncludeBothEndPointsInEveryDirection) {
    struct Case {
        const char *what;
        int x1, y1, x2, y2;
        Pixels expected;
    } cases[] = {
        {"a point", 3, 3, 3, 3, {{3, 3}}},
        {"horizontal", 1, 2, 5, 2, box(1, 2, 5, 2)},
        {"vertical", 4, 0, 4, 5, box(4, 0, 4, 5)},
        {"diagonal", 0, 0, 5, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"anti-diagonal", 5, 0, 0, 5, {{5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}, {0, 5}}},
        {"through the left edge", -3, 1, 2, 1, box(0, 1, 2, 1)},
        {"far off on both sides", -1000000000, 4, 1000000000, 4, box(0, 4, 9, 4)},
        {"extreme coordinates, vertical", 2, INT_MIN, 2, INT_MAX, box(2, 0, 2, 7)},
        {"entirely outside", -5, -5, -1, -9, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (bool reversed : {false, true}) {
            LWRasterID raster = blank(10, 8);
            if (reversed)
                funcs->drawLine(raster, 4139, c.x2, c.y2, c.x1, c.y1);
            else
                funcs->drawLine(raster, 4139, c.x1, c.y1, c.x2, c.y2);
            EXPECT_EQ(drawn(raster, kBlack), c.expected) << (reversed ? "reversed" : "forward");
            funcs->destroy(raster);
        }
    }
    // A steep line has one pixel per row, end points included either way.
    for (bool reversed : {false, true}) {
        LWRasterID raster = blank(10, 8);
        reversed ? funcs->drawLine(raster, 4139, 7, 6, 1, 0) : funcs->drawLine(raster, 4139, 1, 0, 7, 6);
        Pixels line = drawn(raster, kBlack);
        EXPECT_EQ(line.size(), 7u);
        EXPECT_TRUE(line.count({1, 0}) && line.count({7, 6}));
        funcs->destroy(raster);
    }
    // A diagonal between extreme corners ends quickly and crosses the raster.
    LWRasterID raster = blank(10, 8);
    funcs->drawLine(raster, 4139, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    Pixels line = drawn(raster, kBlack);
    EXPECT_GE(line.size(), 6u);
    EXPECT_LE(line.size(), 9u);
    funcs->destroy(raster);
}

TEST_F(RasterServices, BordersAreRaisedOrSunken) {
    for (int indent : {0, 1}) {
        SCOPED_TRACE(indent);
        LWRasterID raster = blank(10, 8);
        funcs->drawBorder(raster, indent, 1, 1, 6, 5);
        const emu::Raster &image = *emu::rasterFromID(raster);
        emu::Rgb light = emu::bevelLight(), dark = emu::bevelDark();
        emu::Rgb topLeft = indent ? dark : light, bottomRight = indent ? light : dark;
        EXPECT_EQ(image.pixel(1, 1), topLeft);
        EXPECT_EQ(image.pixel(5, 1), topLeft);
        EXPECT_EQ(image.pixel(1, 4), topLeft);
        EXPECT_EQ(image.pixel(6, 5), bottomRight);
        EXPECT_EQ(image.pixel(6, 2), bottomRight);
        EXPECT_EQ(image.pixel(2, 5), bottomRight);
        EXPECT_EQ(image.pixel(3, 3), kBlack);
        EXPECT_EQ(drawn(raster, kBlack).size(), 18u) << "the frame's 2 x 6 + 2 x 5 - 4 pixels";
        funcs->drawBorder(raster, indent, -4, -4, 100, 100);
        funcs->destroy(raster);
    }
}

TEST_F(RasterServices, TextHangsFromYInTheTextCell) {
    LWRasterID raster = blank(80, 40);
    funcs->drawText(raster, "HATs Lit", 4139, 3, 10);
    Pixels ink = drawn(raster, kBlack);
    ASSERT_FALSE(ink.empty());
    int width = session.screen.font().textWidth("HATs Lit");
    for (auto [x, y] : ink) {
        EXPECT_GE(y, 10);
        EXPECT_LT(y, 10 + 14);
        EXPECT_GE(x, 2);
        EXPECT_LE(x, 3 + width + 1);
    }
    bool fullInk = false;
    for (auto [x, y] : ink) fullInk |= emu::rasterFromID(raster)->pixel(x, y) == emu::paletteColour(4139);
    EXPECT_TRUE(fullInk) << "solid strokes take the text colour itself";
    // Clipped on every side, also for text starting far outside.
    LWRasterID small = blank(6, 5);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-20, -5}, {2, 2}, {INT_MIN / 2, 0}, {0, INT_MAX / 2}})
        funcs->drawText(small, "WWWW", 4139, x, y);
    funcs->drawText(small, nullptr, 4139, 0, 0);
    funcs->destroy(small);
    funcs->destroy(raster);
}

TEST_F(RasterServices, CopiesClipToSourceAndTarget) {
    LWRasterID source = blank(6, 4);
    funcs->drawBox(source, 4146, 0, 0, 6, 4);
    funcs->drawPixel(source, 4139, 0, 0);
    struct Case {
        const char *what;
        int sx, sy, dx, dy, w, h;
        Pixels expected;
    } cases[] = {
        {"whole source", 0, 0, 2, 1, 6, 4, box(2, 1, 7, 4)},
        {"larger than the source", 0, 0, 0, 0, 100, 100, box(0, 0, 5, 3)},
        {"target above and left", 0, 0, -4, -2, 6, 4, box(0, 0, 1, 1)},
        {"source rectangle starting outside it", -2, -1, 0, 0, 4, 3, box(2, 1, 3, 2)},
        {"past the target's corner", 0, 0, 8, 5, 6, 4, box(8, 5, 9, 7)},
        {"nothing", 0, 0, 20, 20, 6, 4, {}},
        {"negative size", 0, 0, 0, 0, -6, 4, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LWRasterID target = blank(10, 8);
        funcs->blitRaster(source, c.sx, c.sy, target, c.dx, c.dy, c.w, c.h);
        EXPECT_EQ(drawn(target, kBlack), c.expected);
        funcs->destroy(target);
    }
    // The source's own pixel (0, 0) lands at the destination corner.
    LWRasterID target = blank(10, 8);
    funcs->blitRaster(source, 0, 0, target, 3, 2, 6, 4);
    EXPECT_EQ(emu::rasterFromID(target)->pixel(3, 2), emu::paletteColour(4139));
    // Onto itself, overlapping.
    funcs->blitRaster(target, 3, 2, target, 4, 2, 6, 4);
    EXPECT_EQ(emu::rasterFromID(target)->pixel(4, 2), emu::paletteColour(4139));
    EXPECT_EQ(emu::rasterFromID(target)->pixel(5, 2), emu::paletteColour(4146));

    emu::Panel panel;
    funcs->blitPanel(source, 0, 0, emu::panelID(&panel), 450, 538, 6, 4);
    EXPECT_EQ(panel.framebuffer.pixel(450, 538), emu::paletteColour(4139));
    EXPECT_EQ(panel.framebuffer.pixel(453, 539), emu::paletteColour(4146));
    funcs->blitPanel(source, 0, 0, emu::panelID(&panel), -3, -1, 6, 4);
    EXPECT_EQ(panel.framebuffer.pixel(0, 0), emu::paletteColour(4146));
    EXPECT_EQ(panel.framebuffer.pixel(3, 3), emu::panelBackground());
    int local = 0;
    funcs->blitPanel(source, 0, 0, reinterpret_cast<LWPanelID>(&local), 0, 0, 6, 4);
    EXPECT_EQ(local, 0);
    funcs->destroy(target);
    funcs->destroy(source);
}

TEST_F(RasterServices, TextsTravelWithCopiesAndGoWhenPaintedOver) {
    LWRasterID row = blank(100, 18);
    funcs->drawText(row, "Body", 4139, 2, 2);
    funcs->drawText(row, "gone", 4139, 2, 200); // nothing of it lands in the raster
    ASSERT_EQ(emu::rasterFromID(row)->texts().size(), 1u);
    emu::Panel panel;
    funcs->blitPanel(row, 0, 0, emu::panelID(&panel), 6, 82, 100, 18);
    ASSERT_EQ(panel.framebuffer.texts().size(), 1u);
    const emu::TextRun &run = panel.framebuffer.texts()[0];
    EXPECT_EQ(run.text, "Body");
    EXPECT_EQ(run.x, 8);
    EXPECT_EQ(run.y, 84);
    EXPECT_EQ(run.colour, emu::paletteColour(4139));
    // Copying the same place again replaces the run instead of adding one.
    funcs->blitPanel(row, 0, 0, emu::panelID(&panel), 6, 82, 100, 18);
    EXPECT_EQ(panel.framebuffer.texts().size(), 1u);
    // A copy that leaves the corner out does not carry the text.
    funcs->blitPanel(row, 10, 0, emu::panelID(&panel), 200, 82, 90, 18);
    EXPECT_EQ(panel.framebuffer.texts().size(), 1u);
    funcs->drawBox(row, 4151, 0, 0, 100, 18);
    EXPECT_TRUE(emu::rasterFromID(row)->texts().empty());
    funcs->blitPanel(row, 0, 0, emu::panelID(&panel), 6, 82, 100, 18);
    EXPECT_TRUE(panel.framebuffer.texts().empty());
    funcs->destroy(row);
}

TEST_F(RasterServices, ThePaletteCoversTheColourIndicesItDocuments) {
    std::set<std::vector<int>> roles;
    for (int index : {4139, 4141, 4146, 4148, 4149, 4151, 4152, 4172, 4173, 4174}) {
        emu::Rgb c = emu::paletteColour(index);
        EXPECT_FALSE(c == emu::kUnknownColour) << index;
        roles.insert({c.r, c.g, c.b});
    }
    EXPECT_EQ(roles.size(), 10u) << "every role the widgets use has a colour of its own";
    EXPECT_EQ(emu::paletteColour(4138), emu::kUnknownColour);
    EXPECT_EQ(emu::paletteColour(4175), emu::kUnknownColour);
    // Thumbs are lit from the top left: highlight over face over shadow.
    auto brightness = [](int index) {
        emu::Rgb c = emu::paletteColour(index);
        return c.r + c.g + c.b;
    };
    EXPECT_GT(brightness(4174), brightness(4173));
    EXPECT_GT(brightness(4173), brightness(4151));
    EXPECT_GT(brightness(4173), brightness(4172));
    EXPECT_GT(brightness(4139), brightness(4152)) << "text reads on a selected row";
}

std::vector<uint8_t> decode(const std::vector<uint8_t> &bytes, int &width, int &height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

TEST_F(RasterServices, RastersAndPanelsAreWrittenAsPng) {
    LWRasterID raster = blank(7, 3);
    funcs->drawPixel(raster, 4146, 6, 2);
    const emu::Raster &image = *emu::rasterFromID(raster);
    std::string path = ::testing::TempDir() + "raster_services_test.png";
    std::string error;
    ASSERT_TRUE(emu::writePng(image, path, error)) << error;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    std::remove(path.c_str());
    EXPECT_EQ(bytes, emu::encodePng(image));
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = decode(bytes, width, height);
    ASSERT_EQ(width, 7);
    ASSERT_EQ(height, 3);
    EXPECT_EQ(pixels, std::vector<uint8_t>(image.rgba(), image.rgba() + 7 * 3 * 4));

    emu::Panel panel;
    std::vector<uint8_t> panelPng = emu::encodePng(panel.framebuffer);
    EXPECT_EQ(decode(panelPng, width, height).size(), 454u * 540u * 4u);
    EXPECT_EQ(height, 540);

    EXPECT_FALSE(emu::writePng(image, "/nonexistent-dir/out.png", error));
    EXPECT_NE(error.find("/nonexistent-dir/out.png"), std::string::npos) << error;
    EXPECT_FALSE(emu::writePng(emu::Raster(0, 5), path, error));
    funcs->destroy(raster);
}

TEST_F(RasterServices, DisplayMetricsAnswerTheTextHeight) {
    LWPanelFuncs *panels = static_cast<LWPanelFuncs *>(emu::globalFunc(LWPANELFUNCS_GLOBAL, 0));
    ASSERT_NE(panels, nullptr);
    const LWDisplayMetrics *metrics = panels->drawFuncs->dispMetrics();
    EXPECT_EQ(metrics->textHeight, 14);
    EXPECT_EQ(metrics->width, 1920);
    EXPECT_EQ(metrics->height, 1080);
    session.screen.setTextHeight(20);
    EXPECT_EQ(panels->drawFuncs->dispMetrics()->textHeight, 20);
    LWRasterID raster = blank(80, 40);
    funcs->drawText(raster, "Hg", 4139, 0, 0);
    int lowest = 0;
    for (auto [x, y] : drawn(raster, kBlack)) lowest = std::max(lowest, y);
    EXPECT_GE(lowest, 14) << "text follows the larger height";
    EXPECT_LT(lowest, 20);
    funcs->destroy(raster);
}

TEST_F(RasterServices, PanelDrawingGoesToTheFramebufferClipped) {
    LWDrawFuncs *draw = emu::panelFuncs().drawFuncs;
    emu::Panel panel;
    LWPanelID id = emu::panelID(&panel);
    EXPECT_EQ(emu::panelFromID(id), &panel);
    draw->drawBox(id, 4152, 440, 530, 100, 100);
    EXPECT_EQ(panel.framebuffer.pixel(453, 539), emu::paletteColour(4152));
    EXPECT_EQ(panel.framebuffer.pixel(439, 539), emu::panelBackground());
    draw->drawRGBBox(id, 10, 20, 30, -5, -5, 8, 8);
    EXPECT_EQ(panel.framebuffer.pixel(2, 2), (emu::Rgb{10, 20, 30}));
    draw->drawLine(id, 4139, -10, 100, 1000, 100);
    EXPECT_EQ(panel.framebuffer.pixel(0, 100), emu::paletteColour(4139));
    EXPECT_EQ(panel.framebuffer.pixel(453, 100), emu::paletteColour(4139));
    draw->drawPixel(id, 4146, 5, 200);
    draw->drawRGBPixel(id, 1, 2, 3, 6, 200);
    EXPECT_EQ(panel.framebuffer.pixel(5, 200), emu::paletteColour(4146));
    EXPECT_EQ(panel.framebuffer.pixel(6, 200), (emu::Rgb{1, 2, 3}));
    draw->drawBorder(id, 1, 10, 300, 20, 20);
    EXPECT_EQ(panel.framebuffer.pixel(10, 300), emu::bevelDark());
    draw->drawText(id, "Export", 4139, 177, 500);
    bool inked = false;
    for (int y = 500; y < 514; ++y)
        for (int x = 177; x < 220; ++x) inked |= !(panel.framebuffer.pixel(x, y) == emu::panelBackground());
    EXPECT_TRUE(inked);
    int local = 0;
    draw->drawBox(reinterpret_cast<LWPanelID>(&local), 4139, 0, 0, 4, 4);
    EXPECT_EQ(local, 0);
    panel.framebuffer.resize(200, 100, emu::panelBackground());
    draw->drawBox(id, 4152, 0, 0, 1000, 1000);
    EXPECT_EQ(panel.framebuffer.pixel(199, 99), emu::paletteColour(4152));
}

} // namespace
