// Which services the module requests, in which order, and what it keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "counting_global.h"
#include "host/host_services.h"
#include "loader/module_loader.h"
#include "lwmaster.h"
#include "servers/servers.h"
#include "session/session.h"

namespace {

// hostServices is a global that outlives a test, so it is emptied on both sides: a test starts
// with nothing acquired and leaves behind no pointers into its session.
struct ServiceAcquisition : ::testing::Test {
    emu::Session session;
    void SetUp() override { hostServices = HostServices{}; }
    void TearDown() override { hostServices = HostServices{}; }

    // Returns the names in request order, repeats included, and checks on the way that the
    // services were requested as transient.
    std::vector<std::string> requestedNames() const {
        std::vector<std::string> names;
        for (const emu::ServiceRequest &request : session.services.requests()) {
            EXPECT_EQ(request.useCode, GFUSE_TRANSIENT) << request.name;
            names.push_back(request.name);
        }
        return names;
    }
    // Activates with interface version 4, the one these tests expect to be accepted. The handler
    // and its function table are locals and end with the call.
    int activate(GlobalFunc *global = emu::globalFunc) {
        LWInstanceFuncs funcs{};
        LWMasterHandler master{&funcs, nullptr, 0, nullptr, nullptr};
        return activateMaster(4, global, &master, nullptr);
    }
};

// Object Info 8 is missing from the list because 7 was found, so the fallback was not needed.
TEST_F(ServiceAcquisition, FirstActivationRequestsEachServiceOnceInOrder) {
    ASSERT_EQ(activate(), AFUNC_OK);
    EXPECT_EQ(requestedNames(),
              (std::vector<std::string>{"Directory Info", "File Request 2", "LW Item Info 5", "Info Messages 2",
                                        "LW Object Info 7", "LWPanelServices", "RasterServices"}));
    EXPECT_EQ(hostServices.globalFunc, emu::globalFunc);
    EXPECT_EQ(hostServices.latestGlobalFunc, emu::globalFunc);
    EXPECT_NE(hostServices.itemInfo, nullptr);
    EXPECT_NE(hostServices.objectInfo, nullptr);
    EXPECT_NE(hostServices.dirInfo, nullptr);
}

TEST_F(ServiceAcquisition, LaterActivationOnlyReplacesTheLatestGlobalFunc) {
    ASSERT_EQ(activate(), AFUNC_OK);
    // A copy taken by value, so the pointers from the first activation can be compared after the
    // second.
    HostServices first = hostServices;
    // Forgets the first activation's requests, so an empty list afterwards speaks for the second
    // alone.
    session.services.clearRequests();
    ASSERT_EQ(activate(countingGlobalFunc), AFUNC_OK);
    EXPECT_TRUE(session.services.requests().empty());
    EXPECT_EQ(hostServices.globalFunc, emu::globalFunc);
    EXPECT_EQ(hostServices.latestGlobalFunc, countingGlobalFunc);
    EXPECT_EQ(hostServices.itemInfo, first.itemInfo);
    EXPECT_EQ(hostServices.panelFuncs, first.panelFuncs);
}

// The version is refused before either global function is stored or a service requested, so
// hostServices stays as SetUp left it.
TEST_F(ServiceAcquisition, WrongVersionLeavesServicesAlone) {
    LWMasterHandler master{};
    EXPECT_EQ(activateMaster(3, emu::globalFunc, &master, nullptr), AFUNC_BADVERSION);
    EXPECT_EQ(hostServices.globalFunc, nullptr);
    EXPECT_EQ(hostServices.latestGlobalFunc, nullptr);
    EXPECT_TRUE(session.services.requests().empty());
}

TEST_F(ServiceAcquisition, ObjectInfo8StandsInFor7) {
    // Just the address matters, to show which service was kept. Being static, the object outlives
    // the pointer that hostServices holds until TearDown.
    static const LWObjectInfo successor{};
    session.services.add("LW Object Info 8", const_cast<LWObjectInfo *>(&successor));
    session.services.withhold("LW Object Info 7");
    ASSERT_EQ(activate(), AFUNC_OK);
    EXPECT_EQ(hostServices.objectInfo, &successor);
    // One request for 7 fails and 8 then succeeds, so 7 is not tried a second time.
    EXPECT_EQ(session.services.requestCount("LW Object Info 7"), 1);
    EXPECT_EQ(session.services.requestCount("LW Object Info 8"), 1);
}

// Activation still succeeds. Item info is tried twice, object info as 7, then 8, then 7 again, and
// raster services once, so users of these pointers have to cope with null.
TEST_F(ServiceAcquisition, MissingServicesAreRetriedAsDocumentedAndStayNull) {
    for (const char *name : {"LW Item Info 5", "LW Object Info 7", "LW Object Info 8", "RasterServices"})
        session.services.withhold(name);
    ASSERT_EQ(activate(), AFUNC_OK);
    EXPECT_EQ(requestedNames(),
              (std::vector<std::string>{"Directory Info", "File Request 2", "LW Item Info 5", "LW Item Info 5",
                                        "Info Messages 2", "LW Object Info 7", "LW Object Info 8", "LW Object Info 7",
                                        "LWPanelServices", "RasterServices"}));
    EXPECT_EQ(hostServices.itemInfo, nullptr);
    EXPECT_EQ(hostServices.objectInfo, nullptr);
    EXPECT_EQ(hostServices.rasterFuncs, nullptr);
    // itemName() returns null when there is no item info to ask.
    EXPECT_EQ(itemName(reinterpret_cast<LWItemID>(0x10000000u)), nullptr);
}

TEST_F(ServiceAcquisition, FreshInterfaceInfoGoesThroughTheLatestGlobalFunc) {
    ASSERT_EQ(activate(), AFUNC_OK);
    // The second activation makes the latest function differ from the first one kept; with a
    // single function the test could not tell which of them was called.
    ASSERT_EQ(activate(countingGlobalFunc), AFUNC_OK);
    // The counter is global and is not reset here, so the checks compare against its value at this
    // point.
    int before = countingGlobalFuncCalls;
    EXPECT_NE(freshInterfaceInfo(), nullptr);
    EXPECT_EQ(countingGlobalFuncCalls, before + 1);
    EXPECT_NE(freshInterfaceInfo(), nullptr);
    EXPECT_EQ(countingGlobalFuncCalls, before + 2) << "asked for afresh at each use";
}

TEST(ModuleEntryPoints, StartupAndDescription) {
    // The value must not be null, because the host takes a null result from startup as failure.
    EXPECT_EQ(moduleStartup(), reinterpret_cast<void *>(static_cast<uintptr_t>(4)));
    moduleShutdown(nullptr);
    EXPECT_EQ(_mod_descrip.sysSync, 0x04121994u);
    EXPECT_EQ(_mod_descrip.sysVersion, 3);
    EXPECT_EQ(_mod_descrip.sysMachine, 0x300);
    EXPECT_EQ(_mod_descrip.startup, moduleStartup);
    EXPECT_EQ(_mod_descrip.shutdown, moduleShutdown);
    // The host reads server entries up to one with a null class name, so the entry after the last
    // server has to be empty. A server added to the table moves this index.
    EXPECT_EQ(_mod_descrip.serverDefs[2].className, nullptr);
    EXPECT_EQ(_mod_descrip.serverDefs[2].activate, nullptr);
    // The description and the flags do not depend on an instance, so null is accepted for both.
    EXPECT_STREQ(describePicker(nullptr), "Tessarune 0.50");
    EXPECT_EQ(pickerFlags(nullptr), 0u);
}

} // namespace
