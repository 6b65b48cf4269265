// The snapshot comparison the widget and picker tests rely on: the committed
// image passes, any pixel off or another size fails naming both files, and
// the new image is left under the build directory for a person to compare.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "snapshot_check.h"

namespace {

constexpr char kCommitted[] = "tests/emulator/picker_snapshots/picker_preview.png";
constexpr char kFresh[] = "snapshot_check_test.png";

emu::Raster rasterOf(const DecodedPng &png) {
    emu::Raster raster(png.width, png.height);
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const uint8_t *p = png.rgba.data() +
                               (static_cast<size_t>(y) * static_cast<size_t>(png.width) + static_cast<size_t>(x)) * 4;
            raster.plot(x, y, {p[0], p[1], p[2]});
        }
    return raster;
}

TEST(SnapshotCheck, OnlyTheCommittedPixelsPass) {
    if (updatingSnapshots()) GTEST_SKIP() << "TESSARUNE_UPDATE_SNAPSHOTS=1 would rewrite the committed snapshot";
    const DecodedPng committed = decodePngFile(std::filesystem::path(TESSARUNE_SOURCE_DIR) / kCommitted);
    ASSERT_FALSE(committed.rgba.empty()) << kCommitted;
    const std::filesystem::path fresh = std::filesystem::path(TESSARUNE_SNAPSHOT_DIR) / kFresh;

    emu::Raster same = rasterOf(committed);
    expectSnapshot(same, kCommitted, kFresh);
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "nothing written when the image matches";

    struct Case {
        const char *what;
        emu::Raster image;
        std::string message;
    };
    emu::Raster onePixel = rasterOf(committed);
    onePixel.plot(3, 2, {1, 2, 3});
    const Case cases[] = {
        {"one pixel off", onePixel, "1 pixels differ, the first at (3, 2)"},
        {"another size", emu::Raster(committed.width + 1, committed.height),
         "the size is " + std::to_string(committed.width + 1) + " x " + std::to_string(committed.height)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(fresh);
        EXPECT_NONFATAL_FAILURE(expectSnapshot(c.image, kCommitted, kFresh), c.message);
        EXPECT_NONFATAL_FAILURE(expectSnapshot(c.image, kCommitted, kFresh), fresh.string());
        EXPECT_NONFATAL_FAILURE(expectSnapshot(c.image, kCommitted, kFresh),
                                (std::filesystem::path(TESSARUNE_SOURCE_DIR) / kCommitted).string());
        const DecodedPng written = decodePngFile(fresh);
        EXPECT_EQ(snapshotDifference(c.image, written), "") << "the new image is the one compared";
    }
    EXPECT_NONFATAL_FAILURE(expectSnapshot(same, "tests/emulator/picker_snapshots/none.png", kFresh),
                            "there is no readable committed PNG");
    expectSnapshot(same, kCommitted, kFresh);
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "a match takes away the image of an earlier mismatch";
}

} // namespace
