// Images compared pixel for pixel with the PNGs committed under tests/. On a
// mismatch the new image is written under the build directory
// (TESSARUNE_SNAPSHOT_DIR) and the failure names both files; with
// TESSARUNE_UPDATE_SNAPSHOTS=1 in the environment the committed PNG is
// rewritten instead.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"
#include "ui/png_writer.h"
#include "ui/raster.h"

struct DecodedPng {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // empty when the file is missing or no PNG
};

inline DecodedPng decodePngFile(const std::filesystem::path &path) {
    DecodedPng decoded;
    std::string bytes = readFile(path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return decoded;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return decoded;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    decoded.rgba = std::move(pixels);
    return decoded;
}

// What differs between the image and the decoded PNG; empty when nothing does.
inline std::string snapshotDifference(const emu::Raster &image, const DecodedPng &committed) {
    if (committed.rgba.empty()) return "there is no readable committed PNG";
    if (committed.width != image.width() || committed.height != image.height())
        return "the size is " + std::to_string(image.width()) + " x " + std::to_string(image.height()) +
               ", the committed one's " + std::to_string(committed.width) + " x " + std::to_string(committed.height);
    const uint8_t *pixels = image.rgba();
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width()) + static_cast<size_t>(x)) * 4;
            if (std::memcmp(pixels + at, committed.rgba.data() + at, 4) == 0) continue;
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    if (differing == 0) return {};
    return std::to_string(differing) + " pixels differ, the first at (" + std::to_string(firstX) + ", " +
           std::to_string(firstY) + ")";
}

inline bool updatingSnapshots() {
    const char *update = std::getenv("TESSARUNE_UPDATE_SNAPSHOTS");
    return update != nullptr && std::strcmp(update, "1") == 0;
}

// `committed` is relative to the source tree; `fresh` names the file the new
// image takes under TESSARUNE_SNAPSHOT_DIR when it differs.
inline void expectSnapshot(const emu::Raster &image, const std::string &committed, const std::string &fresh) {
    const std::filesystem::path committedPath = std::filesystem::path(TESSARUNE_SOURCE_DIR) / committed;
    const std::filesystem::path freshPath = std::filesystem::path(TESSARUNE_SNAPSHOT_DIR) / fresh;
    std::string error;
    if (updatingSnapshots()) {
        EXPECT_TRUE(emu::writePng(image, committedPath.string(), error)) << error;
        return;
    }
    std::string difference = snapshotDifference(image, decodePngFile(committedPath));
    std::error_code ignored;
    if (difference.empty()) {
        std::filesystem::remove(freshPath, ignored); // a stale image of an earlier failure
        return;
    }
    std::filesystem::create_directories(freshPath.parent_path(), ignored);
    bool written = emu::writePng(image, freshPath.string(), error);
    ADD_FAILURE() << "the image differs from " << committedPath.string() << ": " << difference << "; "
                  << (written ? "the new one is " + freshPath.string() : "the new one could not be written: " + error)
                  << " (TESSARUNE_UPDATE_SNAPSHOTS=1 replaces the committed one)";
}
