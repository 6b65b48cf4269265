// A Layout session with the real module loaded through dlopen, as Layout
// loads it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "loader/module_loader.h"
#include "session/session.h"

struct ModuleFixture : ::testing::Test {
    emu::Session session;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(emu::loadModule(session, TESSARUNE_MODULE_PATH, error)) << error;
    }

    emu::MasterInstance *addMaster() {
        std::string error;
        emu::MasterInstance *master = session.addMaster(error);
        EXPECT_NE(master, nullptr) << error;
        return master;
    }
};
