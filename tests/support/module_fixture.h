// A Layout session with the real module loaded through dlopen, as Layout
// loads it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "loader/layout_host.h"

struct ModuleFixture : ::testing::Test {
    emu::LayoutHost host;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.loadModule(TESSARUNE_MODULE_PATH, error)) << error;
    }

    emu::MasterInstance *addMaster() {
        std::string error;
        emu::MasterInstance *master = host.addMaster(error);
        EXPECT_NE(master, nullptr) << error;
        return master;
    }
};
