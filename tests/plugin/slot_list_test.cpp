// Positional behaviour of SlotList: walks, slot reuse, growth, swaps, clear.
#include <gtest/gtest.h>

#include <vector>

#include "model/slot_list.h"

namespace {

struct ListFixture : ::testing::Test {
    SlotList *list = newSlotList(10, 5);
    ~ListFixture() override { freeSlotList(list); }

    void fill(std::initializer_list<uintptr_t> values) {
        for (uintptr_t v : values) append(list, v);
    }
    std::vector<uintptr_t> contents() const {
        std::vector<uintptr_t> out;
        for (uintptr_t p : payloads(list)) out.push_back(p);
        return out;
    }
    int32_t slotOf(uintptr_t value) const {
        for (int32_t i = 0; i < list->capacity; ++i)
            if (list->slots[i].inUse && list->slots[i].payload == value) return i;
        return -1;
    }
};

constexpr uintptr_t X = 11, Y = 22, Z = 33, W = 44;

TEST_F(ListFixture, PayloadAtResolvesPositions) {
    struct Case {
        int32_t position;
        uintptr_t expected;
    };
    fill({X, Y, Z});
    for (Case c : {Case{0, X}, Case{1, Y}, Case{2, Z}, Case{-1, Z}, Case{-7, Z}, Case{3, 0}, Case{100, 0}})
        EXPECT_EQ(payloadAt(list, c.position), c.expected) << "position " << c.position;
}

TEST_F(ListFixture, EmptyListHasNoElementAnywhere) {
    for (int32_t position : {-1, 0, 1}) EXPECT_EQ(payloadAt(list, position), 0u);
    removeAt(list, -1);
    removeAt(list, 0);
    swapPayloads(list, 0, -1);
    EXPECT_EQ(list->count, 0);
}

TEST_F(ListFixture, AppendReturnsPosition) {
    EXPECT_EQ(append(list, X), 0);
    EXPECT_EQ(append(list, Y), 1);
    EXPECT_EQ(append(list, Z), 2);
    EXPECT_EQ(append(list, W), 3);
}

TEST_F(ListFixture, RemovingHeadThenAppendingReusesItsSlot) {
    fill({X, Y, Z});
    int32_t slotX = slotOf(X);
    removeAt(list, 0);
    EXPECT_EQ(contents(), (std::vector<uintptr_t>{Y, Z}));
    EXPECT_EQ(list->head, slotOf(Y));
    EXPECT_EQ(list->slots[list->head].prev, -1);
    append(list, W);
    EXPECT_EQ(slotOf(W), slotX);
    EXPECT_EQ(contents(), (std::vector<uintptr_t>{Y, Z, W}));
}

TEST_F(ListFixture, RemoveAtEdges) {
    fill({X, Y, Z});
    removeAt(list, 3); // == count: nothing
    EXPECT_EQ(contents(), (std::vector<uintptr_t>{X, Y, Z}));
    removeAt(list, -1);
    EXPECT_EQ(contents(), (std::vector<uintptr_t>{X, Y}));
    removeAt(list, 1);
    removeAt(list, 0);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->head, -1);
}

TEST_F(ListFixture, RemovingFromTheMiddleRelinksBothNeighbours) {
    fill({X, Y, Z});
    removeAt(list, 1);
    EXPECT_EQ(contents(), (std::vector<uintptr_t>{X, Z}));
    EXPECT_EQ(list->slots[slotOf(Z)].prev, slotOf(X));
    EXPECT_EQ(payloadAt(list, -1), Z);
}

TEST_F(ListFixture, SwapPayloads) {
    fill({X, Y, Z});
    swapPayloads(list, 0, -1);
    EXPECT_EQ(contents(), (std::vector<uintptr_t>{Z, Y, X}));
    swapPayloads(list, 0, 3);
    swapPayloads(list, 5, 1);
    swapPayloads(list, 1, 1);
    EXPECT_EQ(contents(), (std::vector<uintptr_t>{Z, Y, X}));
}

TEST_F(ListFixture, SetPayloadAtKeepsLinks) {
    fill({X, Y});
    setPayloadAt(list, -1, W);
    setPayloadAt(list, 2, Z); // no element: nothing
    EXPECT_EQ(contents(), (std::vector<uintptr_t>{X, W}));
    EXPECT_EQ(list->count, 2);
}

TEST_F(ListFixture, ClearFreesEverySlotAndAppendStartsOver) {
    fill({X, Y, Z});
    removeAt(list, 0);
    clear(list);
    EXPECT_EQ(list->count, 0);
    for (int32_t i = 0; i < list->capacity; ++i) {
        EXPECT_EQ(list->slots[i].inUse, 0);
        EXPECT_EQ(list->slots[i].payload, 0u);
    }
    EXPECT_EQ(append(list, W), 0);
    EXPECT_EQ(list->head, slotOf(W));
    EXPECT_EQ(contents(), (std::vector<uintptr_t>{W}));
}

// Both link directions must survive the pass: the walk back from the last
// element sees the same elements, and removing the last and appending work.
TEST_F(ListFixture, RemoveWhereRelinksAroundEveryDroppedElement) {
    struct Case {
        const char *what;
        std::vector<uintptr_t> dropped;
        std::vector<uintptr_t> kept;
    };
    const Case cases[] = {
        {"none", {}, {X, Y, Z, W}},   {"the head", {X}, {Y, Z, W}},  {"two in the middle", {Y, Z}, {X, W}},
        {"the last", {W}, {X, Y, Z}}, {"both ends", {X, W}, {Y, Z}}, {"all", {X, Y, Z, W}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear(list);
        fill({X, Y, Z, W});
        std::vector<uintptr_t> seen;
        struct Context {
            const Case *c;
            std::vector<uintptr_t> *seen;
        } context{&c, &seen};
        auto drop = [](uintptr_t payload, void *data) {
            auto *ctx = static_cast<Context *>(data);
            ctx->seen->push_back(payload);
            for (uintptr_t d : ctx->c->dropped)
                if (d == payload) return true;
            return false;
        };
        EXPECT_EQ(removeWhere(list, drop, &context), static_cast<int32_t>(c.dropped.size()));
        EXPECT_EQ(seen, (std::vector<uintptr_t>{X, Y, Z, W})) << "each payload once, in order";
        EXPECT_EQ(contents(), c.kept);
        EXPECT_EQ(list->count, static_cast<int32_t>(c.kept.size()));
        std::vector<uintptr_t> backwards;
        for (int32_t slot = slotAt(list, -1); slot >= 0; slot = list->slots[slot].prev)
            backwards.insert(backwards.begin(), list->slots[slot].payload);
        EXPECT_EQ(backwards, c.kept);
        std::vector<uintptr_t> expected = c.kept;
        if (!expected.empty()) expected.pop_back();
        expected.push_back(11111);
        removeAt(list, -1);
        append(list, 11111);
        EXPECT_EQ(contents(), expected);
    }
    auto everything = [](uintptr_t, void *) { return true; };
    EXPECT_EQ(removeWhere(nullptr, everything, nullptr), 0);
}

TEST(SlotListGrowth, GrowsByItsStepAndKeepsOrder) {
    struct Case {
        int32_t capacity, growth, appended, expectedCapacity;
    };
    for (Case c :
         {Case{10, 5, 10, 10}, Case{10, 5, 11, 15}, Case{10, 5, 16, 20}, Case{50, 10, 50, 50}, Case{50, 10, 51, 60}}) {
        SlotList *list = newSlotList(c.capacity, c.growth);
        for (int32_t i = 0; i < c.appended; ++i) ASSERT_EQ(append(list, static_cast<uintptr_t>(i + 1)), i);
        EXPECT_EQ(list->capacity, c.expectedCapacity) << c.appended << " appended";
        int32_t expected = 1;
        for (uintptr_t p : payloads(list)) EXPECT_EQ(p, static_cast<uintptr_t>(expected++));
        EXPECT_EQ(expected, c.appended + 1);
        EXPECT_EQ(payloadAt(list, -1), static_cast<uintptr_t>(c.appended));
        freeSlotList(list);
    }
}

TEST(SlotListGrowth, NewListIsZeroFilled) {
    SlotList *list = newSlotList(10, 5);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->head, -1);
    EXPECT_EQ(list->capacity, 10);
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(list->slots[i].inUse, 0);
    freeSlotList(list);
}

} // namespace
