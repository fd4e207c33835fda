// The layers below the network reach the session through entries the network fills on its own: entity
// deletion, the simulation clock of demos, macros' client-side question and the texture reload's
// connection check. Nothing here installs them.

#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/resources/Handle.h"
#include "core/testing/TempDir.h"
#include "engine/gfx/ConnectionCheck.h"
#include "engine/macro/MacroInterpreter.h"
#include "engine/network/NetDemo.h"
#include "engine/network/tests/NetTestSupport.h"
#include "engine/network/tests/RConTestSupport.h"
#include "engine/world/Entity.h"
#include "engine/world/Simulation.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Calls the lower layers' own functions (entity deletion, the macro query, demo recording, the
// graphics check) and watches for the effect in a fake session. The tests differ only in which
// layer starts the call; the session's flags decide what it leads to. In this test either server
// flag is enough for the handle to be reported, while a client or a session with no side set hears
// nothing.
TEST(NetLayerHooks, DeletingAnEntityOnTheServerSideTellsTheSessionItsHandle) {
  rcontRegisterOnce();
  struct Case {
    BOOL bServer, bServerSideMode, bClient;
    bool bTold;
  };
  const Case acases[] = {{TRUE, FALSE, FALSE, true}, {FALSE, TRUE, FALSE, true}, {FALSE, FALSE, TRUE, false},
                         {FALSE, FALSE, FALSE, false}};
  for (const Case &c : acases) {
    CFakeSession fs;
    fs.fs_bServer = c.bServer;
    fs.fs_bServerSideMode = c.bServerSideMode;
    fs.fs_bClient = c.bClient;
    CEntity *pen = memNew<CEntity>();
    // Taken before the deletion, since the entity can't be asked for its handle afterwards.
    const ULONG ulHandle = hdlGetHandle(pen);
    ASSERT_NE(ulHandle, 0u);
    entDeleteEntity(pen);
    if (c.bTold) {
      ASSERT_EQ(fs.fs_aulDeleted.size(), 1u);
      EXPECT_EQ(fs.fs_aulDeleted[0], ulHandle);
    } else {
      EXPECT_TRUE(fs.fs_aulDeleted.empty());
    }
  }
}

TEST(NetLayerHooks, MacrosAskTheSessionWhetherThisIsTheClientSide) {
  rcontRegisterOnce();
  // The world installs the macro entries whenever it changes the current world.
  wldSetCurrentWorld(nullptr);
  // Asked three times: without a session, with one that is no client, and after its flag changes.
  // The last answer must follow the flag, so it can't have been remembered from the earlier calls.
  EXPECT_FALSE(macIsClientSide());
  CFakeSession fs;
  EXPECT_FALSE(macIsClientSide());
  fs.fs_bClientSideMode = TRUE;
  EXPECT_TRUE(macIsClientSide());
}

TEST(NetLayerHooks, ADemoStartsAtTheCurrentSimulationTime) {
  rcontRegisterOnce();
  CTempDir td;
  filSetRootDirectory((td.Path() + "/").c_str());
  CSimulation sim;
  // The upper half holds 2 whole seconds and the lower 0x40000000 / 2^32 = 0.25.
  sim.sim_tmCurrent = Time{0x0000000240000000LL}; // 2.25 s
  simSetCurrentSimulation(&sim);
  CFakeSession fs;
  fs.fs_bServer = TRUE;
  macStartDemoRecording("wired.dem");
  macStopDemoRecording();
  // The simulation is a local object, so the global pointer to it must be cleared before the test
  // returns.
  simSetCurrentSimulation(nullptr);
  filSetRootDirectory("");
  // The index is the server's 16 (0x10). The time is stored low byte first, so the quarter second,
  // 00 00 00 40, comes before the 2.
  const std::string strExpected = std::string("DMSTAVTR") + std::string("\x10\0\0\0", 4) + "TIME" +
                                  std::string("\0\0\0\x40\x02\0\0\0", 8) + "DMEN";
  EXPECT_EQ(td.Read("wired.dem"), strExpected);
}

TEST(NetLayerHooks, TheGraphicsConnectionCheckRunsTheSessionCheck) {
  CFakeSession fs;
  CFakeOnline fo;
  // A problem is the one thing set here. One service update and one counted problem show that the
  // graphics call went through the whole session check.
  fs.fs_bConnectionProblem = TRUE;
  gfxCheckConnection();
  EXPECT_EQ(fo.fo_ctUpdates, 1);
  EXPECT_EQ(fs.fs_ctConnectionProblems, 1);
}

} // namespace
