// What the button layout and export tests share: an emulated session that the
// module's services are aimed at, and tab items standing for objects placed in
// the session's Schematic view.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/host_services.h"
#include "model/picker.h"
#include "scene/scene.h"
#include "session/session.h"

struct PlacedItemsFixture : ::testing::Test {
    emu::Session session;

    // Acquires the session's services as a first activation does, the latest
    // GlobalFunc being the session's as well. A service a test adds or
    // withholds must be in place before.
    void acquireSessionServices() {
        hostServices = HostServices{};
        acquireServices(emu::globalFunc);
        hostServices.latestGlobalFunc = emu::globalFunc;
    }
    void TearDown() override { hostServices = HostServices{}; }

    // A TabItem appended to the tab for the object `id`, which is added to the
    // scene with that name at (x, y) in the Schematic unless the scene holds
    // the ID already.
    TabItem *placeItem(Tab *tab, uint32_t id, const std::string &name, double x, double y) {
        if (session.scene.find(id) == nullptr) {
            emu::Item placed;
            placed.id = id;
            placed.type = emu::ItemType::Object;
            placed.name = name;
            placed.placed = true;
            placed.schemaX = x;
            placed.schemaY = y;
            session.scene.add(placed);
        }
        auto *item = static_cast<TabItem *>(std::calloc(1, sizeof(TabItem)));
        item->id = emu::toItemID(id);
        append(tab->items, item);
        return item;
    }
};
