// The connection check of long graphics operations: run through the installed entry, and paced so that it
// runs at most once a tenth of a second.

#include "core/base/Timer.h"
#include "engine/gfx/ConnectionCheck.h"

#include <gtest/gtest.h>

namespace {

constexpr SQUAD CC_MS = 1000000; // time-stamp ticks of a millisecond at 1 GHz

SQUAD &Clock() {
  static SQUAD s_sqTicks = 0;
  return s_sqTicks;
}
int &Checks() {
  static int s_ct = 0;
  return s_ct;
}

// The timer is not initialised in these tests, so the counter counts at 1 GHz and clock time is its time.
class ConnectionCheckTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(timGetCPUFrequency(), 0) << "the timer was initialised: the counter's rate is not known";
    ASSERT_EQ(timGetPerformanceFrequency(), 0);
    cc_tsSaved = timGetSources();
    CTimerSources ts = cc_tsSaved;
    ts.ts_pfReadTimeStamp = [] { return Clock(); };
    timSetSources(ts);
    Clock() = 1000 * CC_MS;
    Checks() = 0;
    cc_pfSaved = gfxSetConnectionCheckHook([] { Checks()++; });
  }
  void TearDown() override {
    gfxSetConnectionCheckHook(cc_pfSaved);
    timSetSources(cc_tsSaved);
  }
  CTimerSources cc_tsSaved{};
  FConnectionCheck cc_pfSaved = nullptr;
};

TEST_F(ConnectionCheckTest, ThePacerChecksOnceATenthOfASecondCountedFromItsLastCheck) {
  struct Step {
    SQUAD sqAtMs; // since the pacer was made
    int ctChecks; // checks made so far
  };
  // 0.1 s after the start checks; the next one is due 0.1 s after that check, not after the start.
  const Step asteps[] = {{50, 0}, {99, 0}, {100, 1}, {150, 1}, {199, 1}, {230, 2}, {230, 2}, {1000, 3}};
  const SQUAD sqStart = Clock();
  CConnectionCheckPacer ccp;
  for (const Step &s : asteps) {
    Clock() = sqStart + s.sqAtMs * CC_MS;
    ccp.Tick();
    EXPECT_EQ(Checks(), s.ctChecks) << s.sqAtMs << " ms";
  }
}

TEST_F(ConnectionCheckTest, WithoutAnEntryNothingIsChecked) {
  gfxSetConnectionCheckHook(nullptr);
  CConnectionCheckPacer ccp;
  Clock() += 1000 * CC_MS;
  ccp.Tick();
  gfxCheckConnection();
  EXPECT_EQ(Checks(), 0);
}

} // namespace
