/*
 * Exercises the current simulation: the clock and world name read through it, what happens when it
 * is destroyed, and the settings registered as metadata globals. The fixture starts each test with
 * no current simulation and swaps in a hook that counts world clears, so destruction can be
 * observed without a real world. TearDown puts the earlier hook back, because the hook and the
 * current simulation are shared by the whole process.
 */
#include "engine/world/Simulation.h"

#include "core/base/CodeGuard.h"
#include "core/meta/DataType.h"
#include "core/meta/Globals.h"
#include "core/testing/LogWatch.h"
#include "engine/world/tests/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace {

class SimulationTest : public ::testing::Test {
protected:
  void SetUp() override {
    wldtRegisterMetadata();
    // A code guard reports once and then stays quiet, so one tripped by an earlier test would
    // spoil the count of reports.
    dbgRearmCodeGuards();
    simSetCurrentSimulation(nullptr);
    // The counter is static and outlives the fixture object, so it has to be reset for each test.
    s_ctWorldCleared = 0;
    m_pfOldHook = simSetClearWorldHook(&CountWorldClear);
  }
  void TearDown() override {
    simSetClearWorldHook(m_pfOldHook);
    simSetCurrentSimulation(nullptr);
  }
  // Static because the hook is a plain function pointer with no object to carry.
  static void CountWorldClear() { s_ctWorldCleared++; }
  static inline INDEX s_ctWorldCleared = 0;
  FSimulationClearWorld m_pfOldHook = nullptr;
};

TEST_F(SimulationTest, WithoutASimulationTheTimeIsZeroAndReportedOnce) {
  CLogWatch lw;
  EXPECT_EQ(simGetCurrentSimulation(), nullptr);
  // Three reads without a simulation all give zero, yet only the first may log.
  for (INDEX i = 0; i < 3; i++) EXPECT_EQ(simGetSimulationTime(), Time{});
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1);
  EXPECT_EQ(simGetSimulationWorldName(), CString());
}

TEST_F(SimulationTest, ANewSimulationReadsZeroAndItsClockAndWorldNameAreTheCurrentOnes) {
  CSimulation sim;
  EXPECT_EQ(sim.sim_tmCurrent, Time{});
  EXPECT_EQ(sim.sim_iOne, 1);
  EXPECT_EQ(sim.sim_pSimulated.GetRawObject(), nullptr);
  simSetCurrentSimulation(&sim);
  EXPECT_EQ(simGetSimulationTime(), Time{});
  sim.sim_tmCurrent = Time::FromWholeSeconds(3);
  sim.sim_strWorldFile = "Levels/Harbour.wld";
  // Time keeps whole seconds above 32 fraction bits, so 3 seconds is 3 << 32 = 0x300000000.
  EXPECT_EQ(simGetSimulationTime().value, SQUAD(3) << 32);
  EXPECT_EQ(simGetSimulationWorldName(), CString("Levels/Harbour.wld"));
}

TEST_F(SimulationTest, DestroyingTheCurrentSimulationClearsTheWorldAndItself) {
  // Made on the heap so the test picks the moment of destruction and can compare the counter
  // before and after it.
  CSimulation *psimCurrent = memNew<CSimulation>();
  simSetCurrentSimulation(psimCurrent);
  // Another simulation going leaves the current one and the world alone.
  memDelete(memNew<CSimulation>());
  EXPECT_EQ(s_ctWorldCleared, 0);
  EXPECT_EQ(simGetCurrentSimulation(), psimCurrent);
  memDelete(psimCurrent);
  EXPECT_EQ(s_ctWorldCleared, 1);
  EXPECT_EQ(simGetCurrentSimulation(), nullptr);
}

TEST_F(SimulationTest, TheClassAndTheSettingsAreRegistered) {
  CDataType *pdt = CSimulation::mdGetStaticType();
  ASSERT_NE(pdt, nullptr);
  EXPECT_NE(pdt->GetOperation(DTFN_NEW), nullptr);
  EXPECT_NE(pdt->GetOperation(DTFN_CONSTRUCT), nullptr);
  EXPECT_NE(pdt->GetOperation(DTFN_GETMOSTDERIVED), nullptr);
  struct Setting {
    const char *strName;
    const char *strText;
    // Compared with the registered address, so a setting bound to the wrong variable fails even if
    // its name and text are right.
    const void *pAddress;
  };
  const Setting asts[] = {
      {"sim_fStepMin", "Min allowed step", &sim_fStepMin},
      {"sim_fStepMax", "Max allowed step", &sim_fStepMax},
      {"sim_fSyncRate", "Sync rate", &sim_fSyncRate},
      {"sim_fRealTimeFactor", "Real time factor", &sim_fRealTimeFactor},
      {"sim_bCheckWorldVersion", "Check world version before simulation", &sim_bCheckWorldVersion},
      {"sim_bReportMemoryUsage", "Report memory usage", &sim_bReportMemoryUsage},
      {"sim_bReportOpenedFiles", "Report opened files", &sim_bReportOpenedFiles},
  };
  for (const Setting &st : asts) {
    const CMetaGlobal *pmg = mdFindGlobal(st.strName);
    // Stops the test on a missing setting, as the next lines follow the pointer.
    ASSERT_NE(pmg, nullptr) << st.strName;
    EXPECT_EQ(pmg->mg_pAddress, st.pAddress);
    EXPECT_STREQ(pmg->mg_idAlias.ConstData(), st.strText);
  }
  // The f suffix matters: 0.001 as a double differs from 0.001f, and the comparison is exact. The
  // fixture does not reset these globals, so a test that changes one has to restore it.
  EXPECT_EQ(sim_fStepMin, 0.001f);
  EXPECT_EQ(sim_fStepMax, 0.1f);
  EXPECT_EQ(sim_fRealTimeFactor, 1.0f);
  EXPECT_EQ(sim_bCheckWorldVersion, 1);
}

} // namespace
