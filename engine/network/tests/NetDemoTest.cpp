// Demo recording: the opening chunks, automatic names, a refused second start and the end chunk.

#include "core/base/CodeGuard.h"
#include "core/io/FileSystem.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"
#include "core/testing/ThrownMessage.h"
#include "engine/network/NetDemo.h"
#include "engine/network/tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records demos into a temporary folder and compares the finished files byte by byte. The fixture
// points the root directory at that folder and replaces the simulation clock with this function,
// so the time in a demo is known beforehand: the upper 32 bits hold 5 whole seconds and the lower
// 0x80000000 / 2^32 = 0.5. A fake session stands for the network and counts the starts and stops
// it is told of. The hook and the root are process-wide, so TearDown puts both back.
Time FiveAndAHalfSeconds() { return Time{0x0000000580000000LL}; }

class NetDemo : public ::testing::Test {
protected:
  void SetUp() override {
    filSetRootDirectory((nd_td.Path() + "/").c_str());
    nd_pfOld = netSetSimulationTimeHook(&FiveAndAHalfSeconds);
  }
  void TearDown() override {
    // Stops first, as a test may end while still recording (the unsafe names test does), and the
    // clock and root go back only after that.
    macStopDemoRecording();
    netSetSimulationTimeHook(nd_pfOld);
    filSetRootDirectory("");
  }
  CTempDir nd_td;
  FSimulationTime nd_pfOld = nullptr;
};

const std::string _strFolder = "Content/TelmoraKel2/Demos/";

TEST_F(NetDemo, OpeningChunksAutomaticNameAndEndChunk) {
  // With 0000 and 0001 taken, the empty name must settle on Demo_0002.dem and leave the older
  // files alone.
  nd_td.Write(_strFolder + "Demo_0000.dem", "x");
  nd_td.Write(_strFolder + "Demo_0001.dem", "y");
  CFakeSession fs;
  fs.fs_bClient = TRUE;
  fs.fs_iLocalClient = 3;
  macStartDemoRecording("");
  EXPECT_TRUE(netIsRecordingDemo());
  EXPECT_EQ(fs.fs_ctDemoStarts, 1);
  macStopDemoRecording();
  EXPECT_EQ(fs.fs_ctDemoStops, 1);
  EXPECT_FALSE(netIsRecordingDemo());

  const std::string strDemo = nd_td.Read(_strFolder + "Demo_0002.dem");
  // The lengths 4 and 8 are given because these pieces contain NULs, at which a plain literal
  // would end. The client index 3 and the time are stored low byte first, so the half second (00
  // 00 00 80) precedes the 5.
  const std::string strExpected = std::string("DMSTAVTR") + std::string("\x03\0\0\0", 4) + "TIME" +
                                  std::string("\0\0\0\x80\x05\0\0\0", 8) + "DMEN";
  EXPECT_EQ(strDemo, strExpected);
  EXPECT_EQ(nd_td.Read(_strFolder + "Demo_0000.dem"), "x");
}

TEST_F(NetDemo, ServerRecordsIndexSixteenAndASecondStartIsRefused) {
  CFakeSession fs;
  fs.fs_bServer = TRUE;
  macStartDemoRecording("first.dem");
  CLogWatch lw;
  macStartDemoRecording("second.dem");
  EXPECT_EQ(lw.Count(CMT_ERROR, "Can't start demo recording - already in progress."), 1);
  macStopDemoRecording();
  EXPECT_EQ(nd_td.Read("second.dem"), "");
  const std::string strFirst = nd_td.Read("first.dem");
  // 8 bytes of opening + 4 of index + 4 of "TIME" + 8 of time + 4 of "DMEN" = 28, hence the
  // offsets 8 and 24 below.
  ASSERT_EQ(strFirst.size(), 28u);
  EXPECT_EQ(strFirst.substr(8, 4), std::string("\x10\0\0\0", 4));
  EXPECT_EQ(strFirst.substr(24), "DMEN");
}

TEST_F(NetDemo, StopWithoutStartAndUnsafeNamesDoNothing) {
  // The guard must be able to report again here even if an earlier test in this process has
  // tripped it, as exactly one report is counted below.
  dbgRearmCodeGuards();
  CLogWatch lw;
  macStopDemoRecording();
  EXPECT_EQ(lw.CountContaining("Demo recording stopped"), 0);
  for (const char *strName : {"../outside.dem", "/tmp/abs.dem", "a/../../b.dem"}) {
    macStartDemoRecording(strName);
    EXPECT_FALSE(netIsRecordingDemo()) << strName;
  }
  // One error for each refused form: a leading "..", an absolute path, and a ".." that climbs out
  // from inside a subfolder.
  EXPECT_EQ(lw.CountContaining("leaves the game's folder"), 3);
  // A name that merely contains two dots is fine.
  macStartDemoRecording("my..demo.dem");
  EXPECT_TRUE(netIsRecordingDemo());
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1) << "no session to record";
}

TEST_F(NetDemo, EveryNameTakenFailsWithoutOverwriting) {
  for (INDEX i = 0; i < NET_DEMO_NAMES; i++) {
    char ach[32];
    snprintf(ach, sizeof(ach), "Demo_%04d.dem", int(i));
    nd_td.Write(_strFolder + ach, "kept");
  }
  // Running out of names throws, unlike a refused second start, which only logs an error.
  EXPECT_NE(tstMessageOf([] { macStartDemoRecording(""); }), "");
  EXPECT_FALSE(netIsRecordingDemo());
  EXPECT_EQ(nd_td.Read(_strFolder + "Demo_9999.dem"), "kept");
}

} // namespace
