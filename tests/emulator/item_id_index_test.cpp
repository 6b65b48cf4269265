// The scene's ID index: every ID found at the place of its first item,
// across its growth, for IDs as files number them (in order, out of order,
// bones spread over the high digits) and for the ends of the range.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scene/item_id_index.h"

namespace {

TEST(ItemIdIndex, FindsTheFirstItemOfEachIdAsItGrows) {
    std::vector<uint32_t> ids = {0u, 0xffffffffu, 0x10000000u, 0x30000000u};
    for (uint32_t i = 0; i < 20000; ++i) ids.push_back(0x10000001u + i);        // objects in order
    for (uint32_t i = 0; i < 3000; ++i) ids.push_back(0x40000000u | (i << 16)); // bones, far apart
    emu::ItemIdIndex index;
    EXPECT_EQ(index.find(0x10000000u), emu::ItemIdIndex::kNone);
    for (size_t place = 0; place < ids.size(); ++place) index.insert(ids[place], place);
    for (size_t place = 0; place < ids.size(); ++place) ASSERT_EQ(index.find(ids[place]), place) << ids[place];
    index.insert(0x10000005u, 99999); // a second item of that ID: the first stays
    EXPECT_EQ(index.find(0x10000005u), 8u);
    EXPECT_EQ(index.find(0x20000000u), emu::ItemIdIndex::kNone);
    index.clear();
    EXPECT_EQ(index.find(0u), emu::ItemIdIndex::kNone);
    EXPECT_EQ(index.find(0x10000001u), emu::ItemIdIndex::kNone);
    index.reserve(10);
    index.insert(7, 3);
    EXPECT_EQ(index.find(7), 3u);
}

// An ID met far ahead of its type's count, then again once the count has
// caught up with it: the first item keeps it.
TEST(ItemIdIndex, AnIdMetEarlyKeepsItsFirstItem) {
    emu::ItemIdIndex index;
    index.insert(0x10005000u, 0);
    for (uint32_t number = 0; number < 0x6000u; ++number) index.insert(0x10000000u | number, number + 1);
    EXPECT_EQ(index.find(0x10005000u), 0u);
    EXPECT_EQ(index.find(0x10004fffu), 0x5000u);
    EXPECT_EQ(index.find(0x10006000u), emu::ItemIdIndex::kNone);
}

} // namespace
