/*
 * Drives the service manager with made-up services and checks the order in which they start and
 * stop, the events sent to the listener and the history of run levels. AddService gives each
 * descriptor a slot with its own journal functions and registers it as a metadata global, through
 * which the manager finds it. A test then moves a group or a module and compares the journal with
 * the expected names. Journal, slot names and throwing slot are shared by the whole process, so
 * the fixture resets what matters before each test and stops everything after it. The tests at the
 * end look at services declared by macro and at the core's own.
 */
#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/String.h"
#include "core/meta/Globals.h"
#include "core/meta/Service.h"
#include "core/meta/ServiceListener.h"
#include "core/meta/TypeTable.h"
#include "core/platform/Threads.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------------------
// Start and stop functions that write "+name" and "-name" into one journal. Service functions take no
// arguments, so each descriptor of a test gets a slot with functions of its own.

constexpr size_t SLOT_COUNT = 24;

// Every slot function appends here, so the entries stand in the order of the actual calls across
// all groups and modules.
std::vector<std::string> &Journal() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

// AddService overwrites the names from slot 0 upwards for each test; slots that the current test
// does not use may still hold names of an earlier one.
std::array<std::string, SLOT_COUNT> &SlotNames() {
  static std::array<std::string, SLOT_COUNT> s_astr;
  return s_astr;
}

// The slot whose start function throws, or -1.
size_t &ThrowingSlot() {
  // The largest size_t value equals no slot, as these run from 0 to 23.
  static size_t s_iSlot = size_t(-1);
  return s_iSlot;
}

// The throw comes before the journal entry, so a failed start leaves no trace there. The name is
// looked up at the time of the call, which lets one compiled function serve a different service in
// each test.
template <size_t iSlot> void StartSlot() {
  if (ThrowingSlot() == iSlot) errThrowF("%1 failed to start", SlotNames()[iSlot].c_str());
  Journal().push_back("+" + SlotNames()[iSlot]);
}
// Obeys the same throwing slot as the start function. A test that wants only the stop to fail must
// set the slot after the service has started.
template <size_t iSlot> void StopSlot() {
  if (ThrowingSlot() == iSlot) errThrowF("%1 failed to stop", SlotNames()[iSlot].c_str());
  Journal().push_back("-" + SlotNames()[iSlot]);
}

// The pack expands to one function per index: the sequence 0, 1, 2 and so on gives StartSlot<0>,
// StartSlot<1>, StartSlot<2>, so element i belongs to slot i.
template <size_t... aiSlots> constexpr std::array<FServiceFunction, SLOT_COUNT> StartTable(std::index_sequence<aiSlots...>) {
  return {&StartSlot<aiSlots>...};
}
template <size_t... aiSlots> constexpr std::array<FServiceFunction, SLOT_COUNT> StopTable(std::index_sequence<aiSlots...>) {
  return {&StopSlot<aiSlots>...};
}
// Both tables are indexed by slot, which keeps the start and stop functions of one service
// together as a pair.
constexpr std::array<FServiceFunction, SLOT_COUNT> g_apfStart = StartTable(std::make_index_sequence<SLOT_COUNT>());
constexpr std::array<FServiceFunction, SLOT_COUNT> g_apfStop = StopTable(std::make_index_sequence<SLOT_COUNT>());

std::vector<std::string> Names(std::initializer_list<const char *> astr) {
  return std::vector<std::string>(astr.begin(), astr.end());
}

// The module records of the tests: only a name, which the manager reads through the module-name hook (the
// real record is a resource of the layer above).
struct CTestModule {
  IDENT tm_idName;
};

// The address is really that of a CTestModule. The pointer may be compared and passed on, but must
// not be read as a CModule; TestModuleName casts it back before reading it.
CModule *AsModule(CTestModule *ptm) { return reinterpret_cast<CModule *>(ptm); }

IDENT TestModuleName(const CModule *pmod) { return reinterpret_cast<const CTestModule *>(pmod)->tm_idName; }

// ---------------------------------------------------------------------------------------------------------
// Each test works in groups named after itself, so the manager's records of other tests never meet it.

class ServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The checks that report once report again for this test, whatever ran before it.
    dbgRearmCodeGuards();
    Journal().clear();
    ThrowingSlot() = size_t(-1);
    // GroupName also notes the group for TearDown, so it must be called for every group a test
    // raises.
    m_idGroup = GroupName("");
    svcSetListener(&m_sl);
    // The former hook is kept so that TearDown can put it back.
    m_pfOldModuleName = mdSetModuleNameHook(&TestModuleName);
  }

  void TearDown() override {
    // Comes first, because otherwise the stops below could throw in a test that left a slot
    // throwing.
    ThrowingSlot() = size_t(-1);
    // Lowering the groups also brings them back to -1 for good measure when a test ended early on
    // a failed assertion.
    for (IDENT idGroup : m_aidGroups) svcSetGroupRunLevel(idGroup, -1);
    for (CService &svc : m_asvc) {
      // What still runs after that was started by hand above the level its group held. The flag is
      // checked because stopping a stopped service logs an error.
      if ((svc.svc_ulFlags & SVCF_RUNNING) != 0) svcStop(&svc);
    }
    // The listener is a member of the fixture and must be detached before it is destroyed, but
    // only after the stops above, which still send it events.
    svcSetListener(nullptr);
    mdSetModuleNameHook(m_pfOldModuleName);
    // Each global points at a descriptor in m_asvc, so it leaves the registry before it is deleted
    // and before the descriptors go away with the fixture.
    for (CMetaGlobal *pmg : m_apmg) {
      mdUnregisterGlobal(pmg);
      delete pmg;
    }
  }

  // "Group.<test name><suffix>"
  IDENT GroupName(const char *strSuffix) {
    // In the test EventTexts, for example, the suffix ".Other" gives "Group.EventTexts.Other".
    const std::string strName = std::string("Group.") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + strSuffix;
    const IDENT idGroup(strName.c_str());
    m_aidGroups.push_back(idGroup);
    return idGroup;
  }

  CModule *AddModule(const char *strName) {
    // The returned pointer refers to the element itself, and adding to the end of a deque leaves
    // the addresses of earlier elements as they are.
    m_atm.push_back(CTestModule{IDENT(strName)});
    return AsModule(&m_atm.back());
  }

  // A service "Service.<name>" registered as a global of a module, in the test's group unless given.
  CService *AddService(const char *strName, INDEX iRunLevel, INDEX iPriority, CModule *pmod,
                       SvcStartType sstType = SST_AUTOMATIC, IDENT idGroup = IDENT()) {
    // The slot is the number of services added so far, so the second service of a test has slot 1.
    // The tests that set ThrowingSlot() rely on this.
    const size_t iSlot = m_asvc.size();
    if (iSlot >= SLOT_COUNT) {
      ADD_FAILURE() << "too many services for the journal";
      return nullptr;
    }
    SlotNames()[iSlot] = strName;
    const std::string strService = std::string("Service.") + strName;
    // The module field starts out null although pmod is known: the manager fills it in from the
    // registry entry made below, as CollectingSetsEachServicesModuleFromItsRegistryEntry checks.
    // An empty group stands for the group of the test.
    m_asvc.push_back(CService{IDENT(strService.c_str()), idGroup.IsEmpty() ? m_idGroup : idGroup, 0, iRunLevel,
                              iPriority, nullptr, sstType, g_apfStart[iSlot], g_apfStop[iSlot]});
    const std::string strGlobal = std::string("_svc_") + strName;
    CMetaGlobal *pmg = new CMetaGlobal(strGlobal.c_str(), &m_asvc.back(), -1, CTypePtr("CService"), pmod, 0, nullptr);
    mdRegisterGlobal(pmg);
    m_apmg.push_back(pmg);
    return &m_asvc.back();
  }

  // The listener's events of a kind for a group, as "level:count".
  std::vector<std::string> LevelEvents(INDEX iKind, IDENT idGroup) const {
    std::vector<std::string> astr;
    for (const CServiceEvent &se : m_sl.sl_aseEvents) {
      // Groups are filtered as well as kinds, since a test with several groups receives all their
      // events in one list.
      if (se.se_iKind != iKind || se.se_idGroup != idGroup) continue;
      astr.push_back(std::to_string(se.se_iRunLevel) + ":" + std::to_string(se.se_ctServices));
    }
    return astr;
  }

  // The levels of the history entries of a group, in order.
  static std::vector<INDEX> HistoryOf(IDENT idGroup) {
    std::vector<INDEX> ai;
    // The history is shared by every group in the process, hence the filter by group; the order of
    // the entries is kept.
    for (INDEX i = 0; i < svcGetHistoryCount(); i++) {
      if (svcGetHistoryGroup(i) == idGroup) ai.push_back(svcGetHistoryLevel(i));
    }
    return ai;
  }

  // Both ends are included: Range(0, 2) gives 0, 1, 2.
  static std::vector<INDEX> Range(INDEX iFirst, INDEX iLast) {
    std::vector<INDEX> ai;
    for (INDEX i = iFirst; i <= iLast; i++) ai.push_back(i);
    return ai;
  }

  IDENT m_idGroup;
  std::vector<IDENT> m_aidGroups;
  std::deque<CTestModule> m_atm;
  FModuleNameHook m_pfOldModuleName = nullptr;
  // A deque, because the registered globals and the callers of AddService hold pointers to its
  // elements while more are added.
  std::deque<CService> m_asvc;
  std::vector<CMetaGlobal *> m_apmg;
  CServiceListener m_sl;
};

// Within a level: priority, then the module's name, then the service's name, names without regard to case;
// a service without a module counts as the empty name.
TEST_F(ServiceTest, RaisingStartsInOrderAndLoweringStopsInExactlyTheReverse) {
  CModule *pmodCore = AddModule("Core");
  CModule *pmodCoreLower = AddModule("core");
  CModule *pmodEngine = AddModule("Engine");
  CModule *pmodAudio = AddModule("Audio");
  CModule *pmodZed = AddModule("Zed");
  // Registered out of order on purpose.
  AddService("Mid", 20, 0, pmodEngine);
  AddService("Zeta", 0, 5, pmodCore);
  AddService("Delta", 10, 100, pmodEngine);
  AddService("alpha", 0, 5, pmodCoreLower);
  AddService("Late", 20, 0, pmodEngine);
  AddService("Beta", 0, 1, pmodEngine);
  AddService("Eps", 10, 100, pmodAudio);
  AddService("Gamma", 0, 5, nullptr);
  AddService("Early", 10, -3, pmodZed);

  // At level 0 Beta leads with priority 1. The other three share priority 5: Gamma has no module
  // and comes next, then "core" and "Core" count as equal, so alpha goes before Zeta by service
  // name. At level 10 priority -3 puts Early first and module Audio puts Eps before Delta. At
  // level 20 only the names differ, and Late goes before Mid.
  svcSetGroupRunLevel(m_idGroup, 20);
  EXPECT_EQ(Journal(), Names({"+Beta", "+Gamma", "+alpha", "+Zeta", "+Early", "+Eps", "+Delta", "+Late", "+Mid"}));

  Journal().clear();
  svcSetGroupRunLevel(m_idGroup, -1);
  EXPECT_EQ(Journal(), Names({"-Mid", "-Late", "-Delta", "-Eps", "-Early", "-Zeta", "-alpha", "-Gamma", "-Beta"}));
}

TEST_F(ServiceTest, EveryLevelOnTheWayIsVisitedTheEmptyOnesIncluded) {
  AddService("A0", 0, 0, nullptr);
  AddService("B0", 0, 1, nullptr);
  AddService("A10", 10, 0, nullptr);
  AddService("A11", 11, 0, nullptr);
  svcSetGroupRunLevel(m_idGroup, 20);

  std::vector<std::string> astrExpected;
  for (INDEX n = 0; n <= 20; n++) {
    // Two services at level 0, one each at 10 and 11, none at the other eighteen levels, which
    // still get their events.
    const INDEX ct = n == 0 ? 2 : (n == 10 || n == 11) ? 1 : 0;
    astrExpected.push_back(std::to_string(n) + ":" + std::to_string(ct));
  }
  EXPECT_EQ(LevelEvents(SEK_LEVEL_STARTING, m_idGroup), astrExpected);
  EXPECT_EQ(LevelEvents(SEK_LEVEL_STARTED, m_idGroup), astrExpected);
  EXPECT_EQ(HistoryOf(m_idGroup), Range(0, 20));

  // Down again: levels 20 to 0, each once.
  svcSetGroupRunLevel(m_idGroup, -1);
  // The same "level:count" entries are expected on the way down, now beginning with "20:0" and
  // ending with "0:2".
  std::reverse(astrExpected.begin(), astrExpected.end());
  EXPECT_EQ(LevelEvents(SEK_LEVEL_STOPPING, m_idGroup), astrExpected);
  EXPECT_EQ(LevelEvents(SEK_LEVEL_STOPPED, m_idGroup), astrExpected);
}

TEST_F(ServiceTest, LoweringToALevelStopsOnlyTheLevelsAboveIt) {
  AddService("L0", 0, 0, nullptr);
  AddService("L10", 10, 0, nullptr);
  AddService("L11a", 11, 0, nullptr);
  AddService("L11b", 11, 1, nullptr);
  svcSetGroupRunLevel(m_idGroup, 20);
  Journal().clear();
  m_sl.sl_aseEvents.Clear();

  // Asking for the level the group already holds does nothing at all, not even sending events for
  // it.
  svcSetGroupRunLevel(m_idGroup, 20);
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(m_sl.sl_aseEvents.Count(), 0);

  // The target level itself stays up: of the levels 20 to 11 that are left, only 11 holds
  // services, and they stop in reverse order.
  svcSetGroupRunLevel(m_idGroup, 10);
  EXPECT_EQ(Journal(), Names({"-L11b", "-L11a"}));
  EXPECT_EQ(svcFindService(IDENT("Service.L10"))->svc_ulFlags, SVCF_RUNNING);
  EXPECT_EQ(svcFindService(IDENT("Service.L0"))->svc_ulFlags, SVCF_RUNNING);
}

TEST_F(ServiceTest, ALevelBelowMinusOneCountsAsMinusOne) {
  AddService("S0", 0, 0, nullptr);
  svcSetGroupRunLevel(m_idGroup, 0);
  // If -5 were kept as it is, the later call with -1 would be a rise and could send events; the
  // silence there shows that the group stands at -1.
  svcSetGroupRunLevel(m_idGroup, -5);
  EXPECT_EQ(Journal(), Names({"+S0", "-S0"}));
  m_sl.sl_aseEvents.Clear();
  svcSetGroupRunLevel(m_idGroup, -1);
  EXPECT_EQ(m_sl.sl_aseEvents.Count(), 0);
}

TEST_F(ServiceTest, AManualServiceStartsOnlyByHandAndStopsWithItsLevel) {
  AddService("Auto", 0, 0, nullptr);
  CService *psvcManual = AddService("Manual", 0, 1, nullptr, SST_MANUAL);
  svcSetGroupRunLevel(m_idGroup, 5);
  EXPECT_EQ(Journal(), Names({"+Auto"}));

  // By now the group has passed the service's level without starting it. Started by hand after
  // Auto, it stops before Auto when level 0 is taken down.
  svcStartService(IDENT("Service.Manual"));
  EXPECT_EQ(psvcManual->svc_ulFlags, SVCF_RUNNING);
  svcSetGroupRunLevel(m_idGroup, -1);
  EXPECT_EQ(Journal(), Names({"+Auto", "+Manual", "-Manual", "-Auto"}));
}

TEST_F(ServiceTest, AModuleLoadedLaterStartsItsServicesAtEveryLevelItsGroupsReached) {
  CModule *pmodCore = AddModule("Core");
  CModule *pmodLate = AddModule("Late");
  const IDENT idOther = GroupName(".Other");
  const IDENT idNeverRaised = GroupName(".NeverRaised");
  AddService("Core0", 0, 0, pmodCore);
  AddService("Core10", 10, 0, pmodCore);
  AddService("Other1", 1, 0, pmodCore, SST_AUTOMATIC, idOther);
  svcSetGroupRunLevel(m_idGroup, 20);
  svcSetGroupRunLevel(idOther, 3);
  svcSetGroupRunLevel(idOther, 0); // the late module's level-1 service of this group stays stopped
  Journal().clear();
  m_sl.sl_aseEvents.Clear();

  // Added out of order, and four must stay stopped: LateManual waits to be started by hand, Late25
  // lies above level 20, LateOther1 lies above the level 0 at which its group now stands, and the
  // group of LateNever was never raised.
  AddService("Late11", 11, 0, pmodLate);
  AddService("Late0b", 0, 1, pmodLate);
  AddService("Late0a", 0, 0, pmodLate);
  AddService("LateManual", 0, 0, pmodLate, SST_MANUAL);
  AddService("Late10", 10, 0, pmodLate);
  AddService("Late25", 25, 0, pmodLate);
  AddService("LateOther0", 0, 0, pmodLate, SST_AUTOMATIC, idOther);
  AddService("LateOther1", 1, 0, pmodLate, SST_AUTOMATIC, idOther);
  AddService("LateNever", 0, 0, pmodLate, SST_AUTOMATIC, idNeverRaised);
  svcStartModuleServices(pmodLate);

  // History order: the test group's levels 0 to 20, then the other group's 0 to 3 (it stands at 0).
  EXPECT_EQ(Journal(), Names({"+Late0a", "+Late0b", "+Late10", "+Late11", "+LateOther0"}));
  std::vector<std::string> astrExpected;
  for (INDEX n = 0; n <= 20; n++) {
    // Level 0 counts three although two start there: LateManual belongs to the level and is
    // counted, but not started.
    const INDEX ct = n == 0 ? 3 : (n == 10 || n == 11) ? 1 : 0;
    astrExpected.push_back(std::to_string(n) + ":" + std::to_string(ct));
  }
  EXPECT_EQ(LevelEvents(SEK_MODULE_STARTING, m_idGroup), astrExpected);
  EXPECT_EQ(LevelEvents(SEK_MODULE_STARTED, m_idGroup), astrExpected);
  // The history of this group reaches level 3, but entries above its present level 0 are skipped
  // and send no event.
  EXPECT_EQ(LevelEvents(SEK_MODULE_STARTING, idOther), Names({"0:1"}));
  for (const CServiceEvent &se : m_sl.sl_aseEvents) {
    if (se.se_iKind == SEK_MODULE_STARTING) {
      EXPECT_EQ(se.se_pmodModule, pmodLate);
    }
  }

  // Raising the other group again starts the late module's service of level 1 with the rest of the level.
  Journal().clear();
  svcSetGroupRunLevel(idOther, 1);
  EXPECT_EQ(Journal(), Names({"+Other1", "+LateOther1"}));
}

// Lowering and raising past the highest level reached must not enter the levels below it in the history
// again: a module loaded afterwards would be asked to start its services there twice.
TEST_F(ServiceTest, RaisingAgainAddsOnlyNewLevelsToTheHistory) {
  CModule *pmodLate = AddModule("Late");
  svcSetGroupRunLevel(m_idGroup, 20);
  svcSetGroupRunLevel(m_idGroup, 10);
  svcSetGroupRunLevel(m_idGroup, 25);
  // Each level from 0 to 25 stands there once, although 11 to 20 were entered twice.
  EXPECT_EQ(HistoryOf(m_idGroup), Range(0, 25));

  CLogWatch slw;
  AddService("Late5", 5, 0, pmodLate);
  AddService("Late15", 15, 0, pmodLate);
  AddService("Late22", 22, 0, pmodLate);
  svcStartModuleServices(pmodLate);
  EXPECT_EQ(Journal(), Names({"+Late5", "+Late15", "+Late22"}));
  // A level asked for twice would try to start its services again, and the manager logs that with
  // these words.
  EXPECT_EQ(slw.Find("because it is already started").size(), 0u);
  // Levels 0 to 25 make 26 visits, one for each history entry.
  EXPECT_EQ(LevelEvents(SEK_MODULE_STARTING, m_idGroup).size(), 26u);
}

TEST_F(ServiceTest, AServiceOfALateModuleStopsBeforeTheServicesStartedBeforeIt) {
  CModule *pmodFirst = AddModule("First");
  CModule *pmodAnother = AddModule("Another");
  AddService("A", 0, 0, pmodFirst);
  AddService("B", 0, 5, pmodFirst);
  svcSetGroupRunLevel(m_idGroup, 10);
  // Sorted it would sit between A and B; it started last, so it stops first.
  AddService("C", 0, 1, pmodAnother);
  svcStartModuleServices(pmodAnother);
  svcSetGroupRunLevel(m_idGroup, -1);
  EXPECT_EQ(Journal(), Names({"+A", "+B", "+C", "-C", "-B", "-A"}));
}

// A module library that is unloaded must have nothing running: its services stop, level by level from the
// highest its group holds, the last started first, and those started by hand elsewhere after them.
TEST_F(ServiceTest, StoppingAModulesServicesStopsOnlyThatModuleLastStartedFirst) {
  CModule *pmodFirst = AddModule("First");
  CModule *pmodLate = AddModule("Late");
  AddService("A", 0, 0, pmodFirst);
  AddService("B", 5, 0, pmodFirst);
  svcSetGroupRunLevel(m_idGroup, 10);
  AddService("L0a", 0, 0, pmodLate);
  AddService("L0b", 0, 1, pmodLate);
  AddService("L5", 5, 0, pmodLate);
  CService *psvcManual0 = AddService("LM", 0, 0, pmodLate, SST_MANUAL);
  // Its level 20 lies above the group's level 10, so no level on the way down covers it. LM, at
  // level 0, is covered by one.
  CService *psvcManual20 = AddService("L20", 20, 0, pmodLate, SST_MANUAL);
  svcStartModuleServices(pmodLate);
  svcStart(psvcManual0);
  svcStart(psvcManual20);
  Journal().clear();
  m_sl.sl_aseEvents.Clear();

  // L5 goes first at level 5. At level 0 the last started goes first, so LM, then L0b, then L0a.
  // L20 is stopped after all the levels are done.
  svcStopModuleServices(pmodLate);
  EXPECT_EQ(Journal(), Names({"-L5", "-LM", "-L0b", "-L0a", "-L20"}));
  std::vector<std::string> astrExpected;
  // The visits begin at 10, the level the group holds, so L20 appears in none of the level events.
  // The three at level 0 are L0a, L0b and the manual LM.
  for (INDEX n = 10; n >= 0; n--) {
    const INDEX ct = n == 0 ? 3 : n == 5 ? 1 : 0;
    astrExpected.push_back(std::to_string(n) + ":" + std::to_string(ct));
  }
  EXPECT_EQ(LevelEvents(SEK_MODULE_STOPPING, m_idGroup), astrExpected);
  EXPECT_EQ(LevelEvents(SEK_MODULE_STOPPED, m_idGroup), astrExpected);

  // The other module's services are left to the group.
  Journal().clear();
  svcSetGroupRunLevel(m_idGroup, -1);
  EXPECT_EQ(Journal(), Names({"-B", "-A"}));
}

TEST_F(ServiceTest, AStartThatThrowsLeavesTheServiceStoppedAndTheGroupAtItsLevel) {
  AddService("S0", 0, 0, nullptr);
  CService *psvcBad = AddService("Bad", 2, 0, nullptr);
  AddService("S3", 3, 0, nullptr);
  // Slot 1 is Bad, the second service added.
  ThrowingSlot() = 1;
  EXPECT_THROW(svcSetGroupRunLevel(m_idGroup, 5), CException);
  EXPECT_EQ(psvcBad->svc_ulFlags, 0UL);
  EXPECT_EQ(Journal(), Names({"+S0"}));
  // Level 2 is in the history even though its service failed, because the group has entered that
  // level.
  EXPECT_EQ(HistoryOf(m_idGroup), Range(0, 2));

  // The group stands at 2: raising again goes on from level 3.
  ThrowingSlot() = size_t(-1);
  svcSetGroupRunLevel(m_idGroup, 5);
  // Bad is not tried again, since its level already counts as reached; only S3 is new.
  EXPECT_EQ(Journal(), Names({"+S0", "+S3"}));
  EXPECT_EQ(HistoryOf(m_idGroup), Range(0, 5));
}

TEST_F(ServiceTest, AStopThatThrowsLeavesTheServiceRunningAndTheGroupAtItsLevel) {
  AddService("S0", 0, 0, nullptr);
  CService *psvcBad = AddService("Bad", 2, 0, nullptr);
  svcSetGroupRunLevel(m_idGroup, 4);
  // Set after the raise, so that Bad has started normally and only its stop fails.
  ThrowingSlot() = 1;
  // The way down passes 4 and 3, which are empty, and breaks off at 2, so S0 at level 0 keeps
  // running.
  EXPECT_THROW(svcSetGroupRunLevel(m_idGroup, -1), CException);
  EXPECT_EQ(psvcBad->svc_ulFlags, SVCF_RUNNING);
  ThrowingSlot() = size_t(-1);
  // Still at 2: lowering again stops the service that failed, then the rest.
  svcSetGroupRunLevel(m_idGroup, -1);
  EXPECT_EQ(Journal(), Names({"+S0", "+Bad", "-Bad", "-S0"}));
}

TEST_F(ServiceTest, StartingTwiceOrStoppingAStoppedServiceIsLoggedAndIgnored) {
  CService *psvc = AddService("Once", 0, 0, nullptr);
  CLogWatch slw;
  svcStart(psvc);
  svcStart(psvc);
  svcStop(psvc);
  svcStop(psvc);
  EXPECT_EQ(Journal(), Names({"+Once", "-Once"}));
  // Exactly one message for each kind: the first start and the first stop succeed without an
  // error.
  EXPECT_EQ(slw.Count(CMT_ERROR, "Can't start service 'Service.Once' because it is already started."), 1);
  EXPECT_EQ(slw.Count(CMT_ERROR, "Can't stop service 'Service.Once' because it isn't running."), 1);
}

TEST_F(ServiceTest, ANullServiceIsACodeGuardAndNothingElse) {
  CLogWatch slw;
  svcStart(nullptr);
  svcStop(nullptr);
  svcStartModuleServices(nullptr);
  svcStopModuleServices(nullptr);
  EXPECT_EQ(m_sl.sl_aseEvents.Count(), 0);
  // One report from each of the four calls. A guard reports only once until it is rearmed, so this
  // count depends on the call in SetUp.
  EXPECT_EQ(slw.Count(CMT_ERROR, "Code guard was activated"), 4);
}

TEST_F(ServiceTest, StartingAServiceByNameFindsTheFirstRegistered) {
  CService *psvcFirst = AddService("Named", 0, 0, nullptr);
  // The same name again, but with its own descriptor and slot, so the two can be told apart by
  // address.
  AddService("Named", 0, 0, nullptr);
  EXPECT_EQ(svcFindService(IDENT("Service.Named")), psvcFirst);
  EXPECT_EQ(svcFindService(IDENT("Service.NoSuchService")), nullptr);

  CLogWatch slw;
  // An unknown name is logged as an error and does not throw.
  svcStartService(IDENT("Service.NoSuchService"));
  EXPECT_EQ(slw.Count(CMT_ERROR, "Can't start service 'Service.NoSuchService' because it isn't registered properly."),
            1);
  svcStartService(IDENT("Service.Named"));
  EXPECT_EQ(psvcFirst->svc_ulFlags, SVCF_RUNNING);
}

TEST_F(ServiceTest, CollectingSetsEachServicesModuleFromItsRegistryEntry) {
  CModule *pmod = AddModule("Owner");
  const IDENT idOther = GroupName(".Other");
  CService *psvc = AddService("Elsewhere", 0, 0, pmod, SST_AUTOMATIC, idOther);
  psvc->svc_pmodModule = nullptr;
  // The group raised here is not the group of the service, and its module is filled in all the
  // same: collecting is not limited to the group being moved.
  svcSetGroupRunLevel(m_idGroup, 0);
  EXPECT_EQ(psvc->svc_pmodModule, pmod);
}

TEST_F(ServiceTest, EventsOfOneServiceStartAndStop) {
  CModule *pmod = AddModule("Owner");
  AddService("Evented", 0, 7, pmod);
  svcSetGroupRunLevel(m_idGroup, 0);
  svcSetGroupRunLevel(m_idGroup, -1);
  std::vector<std::string> astrTexts;
  for (const CServiceEvent &se : m_sl.sl_aseEvents) {
    // The kinds up to this one concern a single service; the events of whole levels have higher
    // numbers and are left out.
    if (se.se_iKind <= SEK_SERVICE_STOPPED) astrTexts.push_back(svcGetEventText(&se).ConstData());
  }
  EXPECT_EQ(astrTexts, Names({"Service: 'Service.Evented' starting [Module: 'Owner', Priority: '7'].",
                              "Service: 'Service.Evented' started.",
                              "Service: 'Service.Evented' stopping [Module: 'Owner', Priority: '7'].",
                              "Service: 'Service.Evented' stopped."}));
  // Four service events, two level events on the way up and two on the way down.
  EXPECT_EQ(m_sl.sl_ctEvents, 8); // and the level's two events on each way
}

TEST_F(ServiceTest, EventTexts) {
  CModule *pmodCore = AddModule("Core");
  // These two descriptors are only read to build the texts. They are neither registered nor
  // started, so they can do without functions.
  CService svcWindow{IDENT("Service.Window"), IDENT("Group.Application"), 0, 0, 2, pmodCore, SST_AUTOMATIC,
                     nullptr, nullptr};
  CService svcLoose{IDENT("Service.Loose"), IDENT("Group.GFX"), 0, 2, 100, nullptr, SST_AUTOMATIC, nullptr, nullptr};
  const IDENT idApplication("Group.Application");
  struct Case {
    INDEX iKind;
    CService *psvc;
    CModule *pmod;
    INDEX iLevel;
    const char *strText;
    const char *strExpected;
  };
  // The kinds are written as plain numbers, so the table fixes their numbering along with the
  // wording. Kind 12 returns the event's own text unchanged, and numbers on either side of the
  // known range, 13 and -1, give the error text.
  const Case cases[] = {
      {0, &svcWindow, nullptr, 0, "", "Service: 'Service.Window' starting [Module: 'Core', Priority: '2']."},
      {0, &svcLoose, nullptr, 0, "", "Service: 'Service.Loose' starting [Module: '', Priority: '100']."},
      {1, &svcWindow, nullptr, 0, "", "Service: 'Service.Window' started."},
      {2, &svcWindow, nullptr, 0, "", "Service: 'Service.Window' stopping [Module: 'Core', Priority: '2']."},
      {3, &svcWindow, nullptr, 0, "", "Service: 'Service.Window' stopped."},
      {4, nullptr, nullptr, 10, "", "Starting services in 'Group.Application' runlevel '10'."},
      {5, nullptr, nullptr, 10, "", "Services in 'Group.Application' runlevel '10' started."},
      {6, nullptr, pmodCore, 11, "", "Starting 'Core' module services in group 'Group.Application' runlevel '11'."},
      {7, nullptr, pmodCore, 11, "", "'Core' module services in group 'Group.Application' runlevel '11' started."},
      {8, nullptr, nullptr, 20, "", "Stopping services in 'Group.Application' runlevel '20'."},
      {9, nullptr, nullptr, 20, "", "Services in 'Group.Application' runlevel '20' stopped."},
      {10, nullptr, pmodCore, 0, "", "Stopping 'Core' module services in group 'Group.Application' runlevel '0'."},
      {11, nullptr, pmodCore, 0, "", "'Core' module services in group 'Group.Application' runlevel '0' stopped."},
      {12, nullptr, nullptr, 0, "Loading modules...", "Loading modules..."},
      {13, nullptr, nullptr, 0, "", "<Error>"},
      {-1, nullptr, nullptr, 0, "", "<Error>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.iKind);
    CServiceEvent se;
    se.se_iKind = c.iKind;
    se.se_psvcService = c.psvc;
    se.se_pmodModule = c.pmod;
    se.se_idGroup = idApplication;
    se.se_iRunLevel = c.iLevel;
    se.se_strText = c.strText;
    EXPECT_STREQ(svcGetEventText(&se).ConstData(), c.strExpected);
  }
  CLogWatch slw;
  // Null gives the same text as an unknown kind, but also activates the code guard.
  EXPECT_STREQ(svcGetEventText(nullptr).ConstData(), "<Error>");
  EXPECT_EQ(slw.Count(CMT_ERROR, "Code guard was activated"), 1);
}

TEST_F(ServiceTest, APrintingListenerLogsEachEventAndCanHideEmptyLevels) {
  AddService("Printed", 1, 0, nullptr);
  m_sl.sl_bPrint = TRUE;
  m_sl.sl_bHideEmptyLevels = TRUE;
  CLogWatch slw;
  svcSetGroupRunLevel(m_idGroup, 2);
  CServiceEvent seText;
  seText.se_iKind = SEK_TEXT;
  seText.se_ulLogLevel = CMT_WARNING;
  seText.se_strText = "A text of its own";
  // Handed straight to the listener, without the manager. It is logged at the level the event
  // itself carries, here a warning.
  m_sl.ReceiveEvent(seText);

  const std::string strGroup = idtGetText(m_idGroup);
  struct Case {
    std::string strLine;
    int ctInfo;
  };
  // Levels 0 and 2 have no service, so their lines are expected zero times; level 1 and its one
  // service are logged in full.
  const Case cases[] = {
      {"Starting services in '" + strGroup + "' runlevel '0'.", 0},
      {"Services in '" + strGroup + "' runlevel '0' started.", 0},
      {"Starting services in '" + strGroup + "' runlevel '1'.", 1},
      {"Service: 'Service.Printed' starting [Module: '', Priority: '0'].", 1},
      {"Service: 'Service.Printed' started.", 1},
      {"Services in '" + strGroup + "' runlevel '1' started.", 1},
      {"Starting services in '" + strGroup + "' runlevel '2'.", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(slw.Count(CMT_INFO, c.strLine), c.ctInfo) << c.strLine;
  EXPECT_EQ(slw.Count(CMT_WARNING, "A text of its own"), 1);
  // Hidden from the log, every event is still recorded.
  EXPECT_EQ(m_sl.sl_ctEvents, 3 * 2 + 2 + 1);
  EXPECT_EQ(m_sl.sl_aseEvents.Count(), m_sl.sl_ctEvents);
}

TEST_F(ServiceTest, WithoutPrintingTheListenerOnlyRecords) {
  AddService("Quiet", 0, 0, nullptr);
  CLogWatch slw;
  svcSetGroupRunLevel(m_idGroup, 0);
  // Level starting, service starting, service started, level started.
  EXPECT_EQ(m_sl.sl_ctEvents, 4);
  EXPECT_TRUE(slw.Find("Service.Quiet").empty());
  EXPECT_EQ(svcGetListener(), &m_sl);
}

TEST_F(ServiceTest, TheHistoryAccessorsGuardTheirIndex) {
  CLogWatch slw;
  EXPECT_EQ(svcGetHistoryGroup(-1), IDENT());
  // The count is one past the last valid index, so the lowest index that is too high is tried
  // here. The accessors answer with an empty group or -1.
  EXPECT_EQ(svcGetHistoryLevel(svcGetHistoryCount()), -1);
  EXPECT_EQ(slw.Count(CMT_ERROR, "Code guard was activated"), 2);
}

// ---------------------------------------------------------------------------------------------------------
// The declaration form and the core's own services.

void StartDeclared() {}
// Both bodies are empty because the test compares only their addresses.
void StopDeclared() {}

} // namespace

MD_MODULE("MetaServiceTest");
// The macro adds the prefixes: MtDeclared becomes the global "_svc_MtDeclared" and the service
// "Service.MtDeclared", and its group becomes "Group.MtDeclaredGroup". The numbers are the run
// level 3 and the priority 7.
SVC_DECLARE_SERVICE(MtDeclared, MtDeclaredGroup, 3, 7, SST_MANUAL, StartDeclared, StopDeclared);

namespace {

TEST(ServiceDeclarationTest, TheDeclarationRegistersTheDescriptorAsAGlobalOfItsModule) {
  mdRunRegistrations("MetaServiceTest");
  CMetaGlobal *pmg = mdFindGlobal("_svc_MtDeclared");
  ASSERT_NE(pmg, nullptr);
  EXPECT_EQ(pmg->mg_tpType.GetName(), IDENT("CService"));
  CService *psvc = svcFindService(IDENT("Service.MtDeclared"));
  // The global must point at the very descriptor the manager finds, not at a copy of it.
  ASSERT_EQ(psvc, pmg->mg_pAddress);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.MtDeclaredGroup"));
  EXPECT_EQ(psvc->svc_iRunLevel, 3);
  EXPECT_EQ(psvc->svc_iPriority, 7);
  EXPECT_EQ(psvc->svc_sstType, SST_MANUAL);
  // Registering a service does not start it.
  EXPECT_EQ(psvc->svc_ulFlags, 0UL);
  EXPECT_EQ(psvc->svc_pfStart, &StartDeclared);
  EXPECT_EQ(psvc->svc_pfStop, &StopDeclared);
}

TEST(ServiceDeclarationTest, TheCoresOwnServices) {
  // The return value is ignored: it is 0 if an earlier test has already run these registrations,
  // and that is fine here.
  mdRunRegistrations("Core");
  struct Case {
    const char *strName;
    INDEX iRunLevel;
    INDEX iPriority;
    FServiceFunction pfStart;
    FServiceFunction pfStop;
  };
  // A service may have neither function, as the last row shows.
  const Case cases[] = {
      {"Service.MultiThreading", 0, 0, &thrStartMultiThreading, &thrStopMultiThreading},
      {"Service.MultiThreading_System", 0, 0, &thrStartMultiThreadingSystem, &thrStopMultiThreadingSystem},
      {"Service.PerFrameUpdates", 10, 100, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    CService *psvc = svcFindService(IDENT(c.strName));
    ASSERT_NE(psvc, nullptr);
    EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.Application"));
    EXPECT_EQ(psvc->svc_iRunLevel, c.iRunLevel);
    EXPECT_EQ(psvc->svc_iPriority, c.iPriority);
    EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);
    EXPECT_EQ(psvc->svc_pfStart, c.pfStart);
    EXPECT_EQ(psvc->svc_pfStop, c.pfStop);
  }
}

TEST(ServiceDeclarationTest, TheDescriptorIsAClassOfTheMetadata) {
  mdRunRegistrations("Core");
  CDataType *pdt = mdtFindTypeByName("CService");
  ASSERT_NE(pdt, nullptr);
  const CDataType_Struct *pdts = pdt->AsStruct();
  ASSERT_NE(pdts, nullptr);
  struct Case {
    const char *strMember;
    const char *strType;
  };
  const Case cases[] = {
      {"svc_idName", "IDENT"},       {"svc_idGroup", "IDENT"},        {"svc_ulFlags", "ULONG"},
      {"svc_iRunLevel", "INDEX"},    {"svc_iPriority", "INDEX"},      {"svc_pmodModule", "CModule*"},
      {"svc_sstType", "SvcStartType"},
  };
  // Seven members are described; the function pointers svc_pfStart and svc_pfStop are not among
  // them. The assertion also keeps the loop within the table.
  ASSERT_EQ(pdts->dst_ctMembers, INDEX(std::size(cases)));
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    SCOPED_TRACE(cases[i].strMember);
    EXPECT_EQ(pdts->dst_pMembers[i].sm_idName, IDENT(cases[i].strMember));
    EXPECT_EQ(pdts->dst_pMembers[i].sm_tpType.GetName(), IDENT(cases[i].strType));
  }
  EXPECT_NE(mdtFindTypeByName("SvcStartType"), nullptr);
}

} // namespace
