// A preview drawn for its image alone (as the preview command draws it):
// the same pixels, and no list of buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unordered_set>

#include "picker/picker_preview.h"
#include "ui/font.h"

namespace {

emu::PickerFile pickerOfTwoTabs() {
    emu::PickerFile file;
    for (int t = 0; t < 2; ++t) {
        emu::PickerTab &tab = file.tabs.emplace_back();
        tab.name = "Tab " + std::to_string(t);
        for (int i = 0; i < 30; ++i) {
            emu::PickerItem &item = tab.items.emplace_back();
            item.x = 8 + (i * 37) % 200;
            item.y = (i * 23) % 150 - 6; // some above the page, over the strip
            item.w = 40 + i % 3 * 20;
            item.h = 14;
            item.ncol = {255, 255, 255};
            item.scol = {0, 255, 0};
            item.name = "Item " + std::to_string(i);
            item.text = i % 2 == 0 ? item.name : "";
        }
    }
    return file;
}

TEST(PreviewImageOnly, DrawsTheSamePixelsWithoutListingButtons) {
    emu::Font font;
    emu::PickerFile file = pickerOfTwoTabs();
    std::unordered_set<std::string> scene = {"Item 1", "Item 2", "Item 3"};
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "--all" : "first tab");
        emu::PreviewOptions options;
        options.all = all;
        options.selected = {"Item 2"};
        options.sceneNames = &scene;
        emu::Preview listed, imageOnly;
        std::string error;
        ASSERT_TRUE(emu::drawPreview(file, options, font, listed, error)) << error;
        options.listButtons = false;
        ASSERT_TRUE(emu::drawPreview(file, options, font, imageOnly, error)) << error;
        EXPECT_EQ(listed.buttons.size(), all ? 60u : 30u);
        EXPECT_TRUE(imageOnly.buttons.empty());
        ASSERT_EQ(imageOnly.image.width(), listed.image.width());
        ASSERT_EQ(imageOnly.image.height(), listed.image.height());
        size_t bytes = static_cast<size_t>(listed.image.width()) * static_cast<size_t>(listed.image.height()) * 4;
        EXPECT_EQ(std::memcmp(imageOnly.image.rgba(), listed.image.rgba(), bytes), 0);
        EXPECT_EQ(imageOnly.tabs.size(), listed.tabs.size());
    }
}

} // namespace
