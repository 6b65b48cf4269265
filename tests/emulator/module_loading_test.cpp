// The module as Layout sees it: its descriptor, servers, activations and
// instances, reached only through dlopen and the session interface.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "counting_global.h"
#include "lwmaster.h"
#include "model/picker.h"
#include "module_fixture.h"

namespace {

using ModuleLoading = ModuleFixture;

TEST(ModuleServers, OffersTwoServersNamedTessarune) {
    emu::LoadedModule module;
    std::string error;
    ASSERT_TRUE(module.load(TESSARUNE_MODULE_PATH, error)) << error;
    const auto &servers = module.servers();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_STREQ(servers[0]->className, "MasterHandler");
    EXPECT_STREQ(servers[1]->className, "MasterInterface");
    for (const ServerRecord *server : servers) {
        EXPECT_STREQ(server->name, "Tessarune");
        ASSERT_NE(server->tagInfo, nullptr);
        EXPECT_STREQ(server->tagInfo[0].string, "Tessarune");
        EXPECT_EQ(server->tagInfo[0].tag, 0u);
        EXPECT_EQ(server->tagInfo[1].string, nullptr);
    }
    EXPECT_EQ(servers[0]->tagInfo, servers[1]->tagInfo);
}

TEST_F(ModuleLoading, WrongVersionsWriteNothing) {
    for (const char *className : {LWMASTER_HCLASS, LWMASTER_ICLASS}) {
        for (int version : {3, 5}) {
            std::array<unsigned char, 256> record;
            record.fill(0xA5);
            auto before = record;
            session.services.clearRequests();
            EXPECT_EQ(session.activate(className, version, record.data()), AFUNC_BADVERSION)
                << className << " v" << version;
            EXPECT_EQ(record, before) << className << " v" << version;
            EXPECT_TRUE(session.services.requests().empty());
        }
    }
}

TEST_F(ModuleLoading, MasterActivationFillsTheRecord) {
    LWInstanceFuncs funcs{};
    funcs.priv = &funcs;
    LWItemFuncs items{};
    items.useItems = reinterpret_cast<const LWItemID *(*)(LWInstance)>(1);
    items.changeID = reinterpret_cast<void (*)(LWInstance, const LWItemID *)>(1);
    LWMasterHandler master{&funcs, &items, 99, nullptr, nullptr};
    ASSERT_EQ(session.activate(LWMASTER_HCLASS, 4, &master), AFUNC_OK);
    EXPECT_EQ(master.type, LWMAST_SCENE);
    EXPECT_NE(funcs.create, nullptr);
    EXPECT_NE(funcs.destroy, nullptr);
    EXPECT_NE(funcs.load, nullptr);
    EXPECT_NE(funcs.save, nullptr);
    EXPECT_NE(funcs.copy, nullptr);
    EXPECT_NE(funcs.descln, nullptr);
    EXPECT_EQ(funcs.priv, &funcs);
    // The module's own item functions replace whatever the record held.
    ASSERT_NE(items.useItems, nullptr);
    ASSERT_NE(items.changeID, nullptr);
    EXPECT_NE(reinterpret_cast<uintptr_t>(items.useItems), 1u);
    EXPECT_NE(reinterpret_cast<uintptr_t>(items.changeID), 1u);
    LWError createError = nullptr;
    LWInstance instance = funcs.create(funcs.priv, nullptr, &createError);
    ASSERT_NE(instance, nullptr);
    const LWItemID *used = items.useItems(instance);
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used[0], nullptr) << "a new picker refers to no item";
    funcs.destroy(instance);
    ASSERT_NE(master.event, nullptr);
    ASSERT_NE(master.flags, nullptr);
    EXPECT_EQ(master.event(nullptr, nullptr), 0.0);
    EXPECT_EQ(master.flags(nullptr), 0u);

    // Without its tables the record still gets its type and functions.
    LWMasterHandler bare{nullptr, nullptr, 99, nullptr, nullptr};
    ASSERT_EQ(session.activate(LWMASTER_HCLASS, 4, &bare), AFUNC_OK);
    EXPECT_EQ(bare.type, LWMAST_SCENE);
    EXPECT_NE(bare.event, nullptr);
}

TEST_F(ModuleLoading, SecondActivationRefillsButRequestsNothing) {
    LWInstanceFuncs funcs{};
    LWMasterHandler master{&funcs, nullptr, 0, nullptr, nullptr};
    ASSERT_EQ(session.activate(LWMASTER_HCLASS, 4, &master), AFUNC_OK);
    // The module may already hold its services from an earlier test in this
    // process; from here on it must request none.
    session.services.clearRequests();
    LWInstanceFuncs again{};
    LWMasterHandler second{&again, nullptr, 7, nullptr, nullptr};
    ASSERT_EQ(session.activate(LWMASTER_HCLASS, 4, &second, countingGlobalFunc), AFUNC_OK);
    EXPECT_EQ(second.type, LWMAST_SCENE);
    EXPECT_EQ(again.create, funcs.create);
    EXPECT_EQ(again.descln, funcs.descln);
    EXPECT_TRUE(session.services.requests().empty());
}

TEST_F(ModuleLoading, InterfaceActivationInstallsOptionsOnly) {
    int hostInstance = 0;
    LWInterface ui{};
    ui.inst = &hostInstance;
    ui.panel = &hostInstance;
    ui.command = reinterpret_cast<LWError (*)(LWInstance, const char *)>(1);
    session.services.clearRequests();
    ASSERT_EQ(session.activate(LWMASTER_ICLASS, 4, &ui), AFUNC_OK);
    EXPECT_NE(ui.options, nullptr);
    EXPECT_EQ(ui.panel, nullptr);
    EXPECT_EQ(ui.command, nullptr);
    EXPECT_EQ(ui.inst, &hostInstance);
    EXPECT_TRUE(session.services.requests().empty());
}

TEST_F(ModuleLoading, InstancesHaveTheirOwnPickers) {
    emu::MasterInstance *first = addMaster();
    emu::MasterInstance *second = addMaster();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->instance, second->instance);
    EXPECT_STREQ(first->funcs.descln(first->instance), "Tessarune 0.50");
    EXPECT_STREQ(second->funcs.descln(second->instance), "Tessarune 0.50");

    auto *a = static_cast<Character *>(first->instance);
    auto *b = static_cast<Character *>(second->instance);
    EXPECT_STREQ(a->name, "New_Character");
    ASSERT_EQ(a->tabs->count, 1);
    EXPECT_STREQ(payloadAt(a->tabs, 0)->name, "New_Tab");
    std::strcpy(a->name, "Hero");
    EXPECT_STREQ(b->name, "New_Character");
    EXPECT_NE(payloadAt(a->tabs, 0), payloadAt(b->tabs, 0));

    session.removeMaster(first);
    EXPECT_STREQ(b->name, "New_Character");
    EXPECT_EQ(b->tabs->count, 1);
}

TEST_F(ModuleLoading, CopyLeavesTheDestinationAsItWas) {
    emu::MasterInstance *source = addMaster();
    emu::MasterInstance *target = addMaster();
    ASSERT_NE(target, nullptr);
    auto *from = static_cast<Character *>(source->instance);
    auto *to = static_cast<Character *>(target->instance);
    std::strcpy(from->name, "Source");
    payloadAt(from->tabs, 0)->width = 777;
    std::strcpy(to->name, "Target");
    Character before = *to;
    Tab tabBefore = *payloadAt(to->tabs, 0);
    EXPECT_EQ(target->funcs.copy(target->instance, source->instance), nullptr);
    EXPECT_EQ(std::memcmp(&before, to, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&tabBefore, payloadAt(to->tabs, 0), sizeof tabBefore), 0);
}

TEST(ModuleLoader, RefusesAWrongSyncValueNamingTheFile) {
    emu::LoadedModule module;
    std::string error;
    EXPECT_FALSE(module.load(BAD_SYNC_MODULE_PATH, error));
    EXPECT_NE(error.find(BAD_SYNC_MODULE_PATH), std::string::npos) << error;
    EXPECT_NE(error.find("sync"), std::string::npos) << error;
    EXPECT_FALSE(module.loaded());
}

TEST(ModuleLoader, RefusesAMissingFile) {
    emu::LoadedModule module;
    std::string error;
    EXPECT_FALSE(module.load("/nonexistent/tessarune.p", error));
    EXPECT_NE(error.find("/nonexistent/tessarune.p"), std::string::npos) << error;
}

TEST(ModuleExports, OnlyTheDescriptorIsExported) {
    std::string command = std::string("nm -D --defined-only '") + TESSARUNE_MODULE_PATH + "'";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        char address[64], kind[8], name[256];
        if (std::sscanf(line, "%63s %7s %255s", address, kind, name) == 3) names.insert(name);
    }
    EXPECT_EQ(names, std::set<std::string>{"_mod_descrip"});
}

} // namespace
