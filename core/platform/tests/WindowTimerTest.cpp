// Timers of the main window: periods, phases, killing, and timers that fire while their handler runs. Time
// moves only through the fake clock.

#include "WindowFixture.h"

#include "core/platform/WindowTimers.h"

namespace {

// Built from a plain event with only the timer ID set, so that tests can compare whole events and
// not just their types.
SystemWindowEvent TimerEvent(INDEX iTimer) {
  SystemWindowEvent swe = PlainEvent(SWE_TIMER);
  swe.swe_ulTimerID = ULONG(iTimer);
  return swe;
}

// Records the period that each timer is started with.
class CTimerRecordingBackend : public COffscreenBackend {
public:
  // Notes the period and passes the call on, so the timers still work as on the plain offscreen
  // backend.
  void SetHostTimer(HostWindow hw, ULONG ulTimerID, ULONG ulMilliseconds) override {
    trb_ulLastPeriod = ulMilliseconds;
    COffscreenBackend::SetHostTimer(hw, ulTimerID, ulMilliseconds);
  }
  ULONG trb_ulLastPeriod = 0;
};

struct PeriodCase {
  FLOAT fSeconds;
  ULONG ulMilliseconds;
};

// Fractions of a millisecond are cut, not rounded: 0.0019 s is 1.9 ms and gives 1. The float
// nearest to 0.010 lies slightly below it and must still give 10, not 9.
const PeriodCase periodCases[] = {
    {0.010f, 10},
    {2.5f, 2500},
    {0.0019f, 1},
    {0.0015f, 1},
    // Below a millisecond the timer still waits one.
    {0.0004f, 1},
    {0.0f, 1},
    {-1.0f, 1},
};

} // namespace

class WindowTimerTest : public WindowFixture {
protected:
  // Takes the events of every window without a filter; that suffices because these tests create no
  // window but the main one.
  std::vector<SystemWindowEvent> MainEvents() const {
    std::vector<SystemWindowEvent> aswe;
    for (const CRecordedEvent &re : wf_aEvents)
      aswe.push_back(re.re_swe);
    return aswe;
  }
};

TEST_F(WindowTimerTest, PeriodIsWholeMillisecondsAndAtLeastOne) {
  CTimerRecordingBackend *ptrb = new CTimerRecordingBackend;
  // The recording backend goes in before the main window is made, and wf_pob follows, so that the
  // fixture and the window layer use the same backend.
  sysSetWindowBackend(ptrb);
  wf_pob = ptrb;
  CreateMain();
  for (const PeriodCase &c : periodCases) {
    SCOPED_TRACE(c.fSeconds);
    const INDEX iTimer = sysSetTimer(c.fSeconds, 2);
    EXPECT_EQ(ptrb->trb_ulLastPeriod, c.ulMilliseconds);
    sysKillTimer(iTimer);
  }
}

TEST_F(WindowTimerTest, ShortTimerWaitsAMillisecond) {
  CreateMain();
  Settle();
  const INDEX iTimer = sysSetTimer(0.0004f, 2);
  sysProcessMessages();
  // No time has passed yet, so a period rounded down to zero would show here as an event that
  // comes too early.
  EXPECT_TRUE(wf_aEvents.empty());
  CFakeClock::Advance(1);
  sysProcessMessages();
  EXPECT_EQ(MainEvents(), (std::vector<SystemWindowEvent>{TimerEvent(iTimer)}));
}

TEST_F(WindowTimerTest, IdsCountUpFromOne) {
  CreateMain();
  const INDEX iFirst = sysSetTimer(1.0f, 0);
  EXPECT_EQ(iFirst, 1);
  EXPECT_EQ(sysSetTimer(1.0f, 0), 2);
}

// The phase picks the step that delivers a firing: 2 while messages are processed, 1 after the
// pre-idle event and 0 after the idle event. All three timers are due at the same moment, so only
// the phase can separate them.
TEST_F(WindowTimerTest, EachPhaseFiresInItsOwnPass) {
  CreateMain();
  Settle();
  const INDEX iPump = sysSetTimer(0.010f, 2);
  const INDEX iPreIdle = sysSetTimer(0.010f, 1);
  const INDEX iIdle = sysSetTimer(0.010f, 0);
  CFakeClock::Advance(10);
  sysProcessMessages();
  EXPECT_EQ(MainEvents(), (std::vector<SystemWindowEvent>{TimerEvent(iPump)}));
  wf_aEvents.clear();
  sysWaitForEvents(FALSE);
  EXPECT_EQ(MainEvents(), (std::vector<SystemWindowEvent>{PlainEvent(SWE_PRE_IDLE), TimerEvent(iPreIdle),
                                                          PlainEvent(SWE_IDLE), TimerEvent(iIdle)}));
  // Once a period.
  wf_aEvents.clear();
  // Nine milliseconds are one short of the period; the next one completes it.
  CFakeClock::Advance(9);
  sysProcessMessages();
  EXPECT_TRUE(wf_aEvents.empty());
  CFakeClock::Advance(1);
  sysProcessMessages();
  EXPECT_EQ(MainEvents(), (std::vector<SystemWindowEvent>{TimerEvent(iPump)}));
}

// The kill test further down relies on this order to have its killer run before its victim.
TEST_F(WindowTimerTest, FiringsOfOnePhaseGoLastFirst) {
  CreateMain();
  Settle();
  const INDEX iFirst = sysSetTimer(0.005f, 2);
  const INDEX iSecond = sysSetTimer(0.005f, 2);
  CFakeClock::Advance(5);
  sysProcessMessages();
  EXPECT_EQ(MainEvents(), (std::vector<SystemWindowEvent>{TimerEvent(iSecond), TimerEvent(iFirst)}));
}

TEST_F(WindowTimerTest, KilledTimerNeverFires) {
  CreateMain();
  Settle();
  const INDEX iBefore = sysSetTimer(0.005f, 2);
  const INDEX iPending = sysSetTimer(0.005f, 0);
  sysKillTimer(iBefore);
  CFakeClock::Advance(5);
  // The phase-0 firing is taken from the host but waits for the idle step; killed now, it never comes.
  sysProcessMessages();
  // Firings that the host has delivered but whose phase has not come wait in this list. Killing a
  // timer must therefore clear it here as well as at the host.
  EXPECT_EQ(wndLayer().wl_aulFiredTimers, (std::vector<ULONG>{ULONG(iPending)}));
  sysKillTimer(iPending);
  sysWaitForEvents(FALSE);
  // Ten periods go by, and the second wait still yields only its pre-idle and idle events.
  CFakeClock::Advance(50);
  sysProcessMessages();
  sysWaitForEvents(FALSE);
  EXPECT_EQ(MainEvents(), (std::vector<SystemWindowEvent>{PlainEvent(SWE_PRE_IDLE), PlainEvent(SWE_IDLE),
                                                          PlainEvent(SWE_PRE_IDLE), PlainEvent(SWE_IDLE)}));
}

namespace {

// Kills the other timer when its own fires.
struct CKiller {
  WindowFixture *k_pwf;
  INDEX k_iVictim;
};

// Replaces the fixture's handler on the main window, so it has to record each event itself before
// it acts.
BOOL KillOther(CSystemWindow *psw, SystemWindowEvent *pswe, void *pData) {
  CKiller *pk = static_cast<CKiller *>(pData);
  WindowFixture::Record(psw, pswe, pk->k_pwf);
  if (pswe->swe_eType == SWE_TIMER) sysKillTimer(pk->k_iVictim);
  return TRUE;
}

} // namespace

TEST_F(WindowTimerTest, TimerKilledByAnEarlierHandlerOfThePassDoesNotFire) {
  CSystemWindow *pswMain = CreateMain();
  Settle();
  // The victim is set first because the timer set last fires first.
  const INDEX iVictim = sysSetTimer(0.005f, 2);
  const INDEX iKiller = sysSetTimer(0.005f, 2);
  CKiller k = {this, iVictim};
  sysSetWindowHandler(pswMain, &KillOther, &k);
  CFakeClock::Advance(5);
  sysProcessMessages();
  // The later timer's firing comes first and kills the earlier one.
  EXPECT_EQ(MainEvents(), (std::vector<SystemWindowEvent>{TimerEvent(iKiller)}));
}

namespace {

// Runs a nested pump (as a modal loop would) inside the first firing, after the timer is due again.
struct CNester {
  WindowFixture *n_pwf;
  INDEX n_ctNested = 0;
};

BOOL PumpInsideTimer(CSystemWindow *psw, SystemWindowEvent *pswe, void *pData) {
  CNester *pn = static_cast<CNester *>(pData);
  WindowFixture::Record(psw, pswe, pn->n_pwf);
  // The count goes up before the nested pump starts, so a firing delivered inside it could not
  // nest again without end.
  if (pswe->swe_eType == SWE_TIMER && pn->n_ctNested++ == 0) {
    CFakeClock::Advance(5);
    sysProcessMessages();
  }
  return TRUE;
}

} // namespace

TEST_F(WindowTimerTest, TimerDueAgainWhileItsHandlerRunsWaitsForTheNextPass) {
  CSystemWindow *pswMain = CreateMain();
  Settle();
  const INDEX iTimer = sysSetTimer(0.005f, 2);
  CNester n = {this};
  sysSetWindowHandler(pswMain, &PumpInsideTimer, &n);
  // The timer is due at 5 ms, and again at 10 ms inside its own handler. The outer pass still
  // yields one event; the second firing is held back, not lost.
  CFakeClock::Advance(5);
  sysProcessMessages();
  EXPECT_EQ(MainEvents(), (std::vector<SystemWindowEvent>{TimerEvent(iTimer)}));
  wf_aEvents.clear();
  // The clock has not moved since, so this event is the one held back.
  sysProcessMessages();
  EXPECT_EQ(MainEvents(), (std::vector<SystemWindowEvent>{TimerEvent(iTimer)}));
}

// With no main window a timer cannot be set, which -1 reports since real IDs start at 1. Firing
// finds nothing to do, and killing an ID that does not exist simply returns.
TEST_F(WindowTimerTest, TimersNeedTheMainWindow) {
  EXPECT_EQ(sysSetTimer(1.0f, 0), -1);
  EXPECT_FALSE(sysFireTimers(0));
  sysKillTimer(1);
}
