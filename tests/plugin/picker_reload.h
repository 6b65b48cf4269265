// A picker saved and loaded into an instance through the instance's load
// function, as a scene load hands a block to an existing instance.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lwmaster.h"

#include "model/scene_blocks.h"
#include "scene/binary_blocks.h"

inline void loadThroughInstance(const LWInstanceFuncs &funcs, Character *target, Character *source) {
    std::string tree;
    emu::BinaryBlockWriter writer(tree);
    ASSERT_EQ(savePicker(source, writer.state()), nullptr);
    writer.finish();
    size_t offset = 0;
    std::string reason;
    ASSERT_TRUE(emu::checkBinaryBlocks(tree, offset, reason)) << offset << ": " << reason;
    emu::BinaryBlockReader reader(tree);
    ASSERT_EQ(funcs.load(target, reader.state()), nullptr);
}
