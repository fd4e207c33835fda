/*
 * Checks how an event controller stacks its regulator scopes: the priority order inside one scope,
 * what a push and a pop do to the scope below, and the answers to calls that do not fit. Each test
 * regulator writes its name with a sign into the shared journal when it is switched, so that
 * activations can be compared as plain strings. The tests change scopes through the static
 * functions of the linked interface and read the result back from the controller itself. Mistaken
 * calls are expected to be reported and otherwise change nothing, which a CCodeGuardWatch around
 * them counts.
 */
#include "GuiTestSupport.h"

#include "core/base/Memory.h"
#include "gui/core/EventController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ScopeJournal = std::vector<std::string>;

// Switching such a regulator has no effect but a journal entry: "L" switched on and off again
// leaves "L+" and "L-".
class CGtRegulator : public CKeyboardRegulator {
public:
  std::string gtr_strName;
  explicit CGtRegulator(const char *strName) : gtr_strName(strName) {}
  void Activate() override { gtJournal().push_back(gtr_strName + "+"); }
  void Deactivate() override { gtJournal().push_back(gtr_strName + "-"); }
};

class RegulatorScopesTest : public ::testing::Test {
protected:
  void SetUp() override {
    gtRegisterClasses();
    // The journal outlives a single test, so entries of an earlier one would otherwise turn up in
    // this one's comparisons.
    gtJournal().clear();
    m_pec = memNew<CEventController>();
    m_piec = memNew<IEventController>();
    guiLinkObjectAndInterface(m_pec, m_piec);
  }
  void TearDown() override {
    // The controller goes before the regulators, so that scopes a test left on it never outlive
    // what they refer to.
    CGuiObject::Destroy(m_pec);
    guiDeleteDestroyedObjects();
    for (CGtRegulator *pgtr : m_apgtr) memDelete(pgtr);
  }

  // The fixture owns the result and frees it in TearDown. A test that wants to free a regulator
  // itself must make it with memNew, or it would be freed twice.
  CGtRegulator *Regulator(const char *strName) {
    m_apgtr.push_back(memNew<CGtRegulator>(strName));
    return m_apgtr.back();
  }

  // The names of the current scope's regulators in scope order ("?" for a freed one), or "none".
  std::string CurrentScope() {
    // No scope at all gives "none", while a scope without regulators gives an empty string; the
    // expectations below depend on that difference.
    CRegulatorScope *prs = m_pec->GetCurrentScope();
    if (prs == nullptr) return "none";
    std::string str;
    for (const CRegulatorHolder &rh : prs->rs_arhRegulators) {
      // The cast holds because these tests add no regulators but CGtRegulator.
      const CGtRegulator *pgtr = static_cast<CGtRegulator *>(rh.rh_herRegulator.Get());
      // A global regulator gets a star and each entry ends in a space, so a global G before a
      // local L reads "G* L ".
      str += (pgtr != nullptr ? pgtr->gtr_strName : std::string("?")) + (rh.rh_bGlobal ? "*" : "") + " ";
    }
    return str;
  }

  CEventController *m_pec = nullptr;
  IEventController *m_piec = nullptr;
  std::vector<CGtRegulator *> m_apgtr;
};

TEST_F(RegulatorScopesTest, HoldersAreKeptHighestPriorityFirst) {
  struct Case {
    std::vector<std::pair<const char *, INDEX>> aAdded;
    const char *strScope;
  };
  // The first two cases add the same pair in opposite orders and expect one result, so the number
  // decides and not the time of adding. In the last one 100000, 7, 0 and -3 give "b d a c ": a
  // negative priority is valid and sorts below zero.
  const Case cases[] = {
      {{{"p5", 5}, {"p1", 1}}, "p5 p1 "},
      {{{"p1", 1}, {"p5", 5}}, "p5 p1 "},
      {{{"a", 0}, {"b", 100000}, {"c", -3}, {"d", 7}}, "b d a c "},
  };
  for (const Case &c : cases) {
    IEventController::PushRegulatorScope(m_piec);
    for (const auto &added : c.aAdded) IEventController::AddRegulator(m_piec, Regulator(added.first), added.second, FALSE);
    EXPECT_EQ(CurrentScope(), c.strScope);
    // Get() needs no null check here, as the fixture keeps these regulators alive until TearDown.
    for (CRegulatorHolder &rh : m_pec->GetCurrentScope()->rs_arhRegulators) rh.rh_herRegulator.Get()->Deactivate();
    IEventController::PopRegulatorScope(m_piec);
  }
}

TEST_F(RegulatorScopesTest, PushSilencesTheCoveredScopeAndPopWakesItWhileGlobalsTravel) {
  CGtRegulator *pgtrLocal = Regulator("L");
  CGtRegulator *pgtrGlobal = Regulator("G");
  CGtRegulator *pgtrModal = Regulator("M");
  IEventController::PushRegulatorScope(m_piec);
  IEventController::AddRegulator(m_piec, pgtrLocal, 1, FALSE);
  IEventController::AddRegulator(m_piec, pgtrGlobal, 2, TRUE);
  EXPECT_EQ(CurrentScope(), "G* L ");

  // The steps share one controller and each starts from the scopes the one before it left, so a
  // row cannot be moved or dropped without changing what later rows expect.
  struct Step {
    const char *strWhat;
    // A plain function pointer takes only lambdas without captures, which is why the regulators
    // are handed in as arguments.
    void (*pfDo)(IEventController *piec, CGtRegulator *pgtrLocal, CGtRegulator *pgtrGlobal, CGtRegulator *pgtrModal);
    ScopeJournal astrCalls;
    const char *strScope;
    int ctReports;
  };
  const Step steps[] = {
      {"push", [](IEventController *piec, CGtRegulator *, CGtRegulator *, CGtRegulator *) {
         // Only L is switched off. G moves into the new scope and stays active, so it writes
         // nothing.
         IEventController::PushRegulatorScope(piec);
       }, {"L-"}, "G* ", 0},
      {"the covered one cannot be removed", [](IEventController *piec, CGtRegulator *pgtrL, CGtRegulator *, CGtRegulator *) {
         // Removal looks at the current scope alone. L stays in the covered one, which is why the
         // later pop can still wake it.
         IEventController::RemoveRegulator(piec, pgtrL);
       }, {}, "G* ", 1},
      {"add to the new scope", [](IEventController *piec, CGtRegulator *, CGtRegulator *, CGtRegulator *pgtrM) {
         IEventController::AddRegulator(piec, pgtrM, 3, FALSE);
       }, {"M+"}, "M G* ", 0},
      {"remove it again", [](IEventController *piec, CGtRegulator *, CGtRegulator *, CGtRegulator *pgtrM) {
         IEventController::RemoveRegulator(piec, pgtrM);
       }, {"M-"}, "G* ", 0},
      {"pop", [](IEventController *piec, CGtRegulator *, CGtRegulator *, CGtRegulator *) {
         // G returns to the lower scope in priority order, 2 before 1, and gets no second "G+"
         // because it was never switched off.
         IEventController::PopRegulatorScope(piec);
       }, {"L+"}, "G* L ", 0},
      {"the global one is removed where it is", [](IEventController *piec, CGtRegulator *, CGtRegulator *pgtrG, CGtRegulator *) {
         IEventController::RemoveRegulator(piec, pgtrG);
       }, {"G-"}, "L ", 0},
      {"removing what was never added", [](IEventController *piec, CGtRegulator *, CGtRegulator *pgtrG, CGtRegulator *) {
         IEventController::RemoveRegulator(piec, pgtrG);
       }, {}, "L ", 1},
      {"remove the local one", [](IEventController *piec, CGtRegulator *pgtrL, CGtRegulator *, CGtRegulator *) {
         // The scope itself stays, now empty, hence "" and not "none".
         IEventController::RemoveRegulator(piec, pgtrL);
       }, {"L-"}, "", 0},
      {"pop the last scope", [](IEventController *piec, CGtRegulator *, CGtRegulator *, CGtRegulator *) {
         IEventController::PopRegulatorScope(piec);
       }, {}, "none", 0},
      {"adding without a scope", [](IEventController *piec, CGtRegulator *pgtrL, CGtRegulator *, CGtRegulator *) {
         // Without a scope to hold it L is not activated either, so the journal stays empty.
         IEventController::AddRegulator(piec, pgtrL, 1, FALSE);
       }, {}, "none", 1},
      {"popping without a scope", [](IEventController *piec, CGtRegulator *, CGtRegulator *, CGtRegulator *) {
         IEventController::PopRegulatorScope(piec);
       }, {}, "none", 1},
  };
  // Drops what the setup above wrote, so that the first step is compared with its own calls only.
  gtJournal().clear();
  for (const Step &s : steps) {
    SCOPED_TRACE(s.strWhat);
    // A new watch for every step, so that a report is counted for the step that caused it.
    CCodeGuardWatch cgw;
    s.pfDo(m_piec, pgtrLocal, pgtrGlobal, pgtrModal);
    EXPECT_EQ(gtJournal(), s.astrCalls);
    EXPECT_EQ(CurrentScope(), s.strScope);
    EXPECT_EQ(cgw.Count(), s.ctReports);
    gtJournal().clear();
  }
}

TEST_F(RegulatorScopesTest, APoppedScopeLeavesNothingForgottenToTheNextPush) {
  CGtRegulator *pgtrBase = Regulator("B");
  CGtRegulator *pgtrForgotten = Regulator("F");
  IEventController::PushRegulatorScope(m_piec);
  IEventController::AddRegulator(m_piec, pgtrBase, 1, FALSE);
  IEventController::PushRegulatorScope(m_piec);
  IEventController::AddRegulator(m_piec, pgtrForgotten, 1, FALSE);
  // Its owner pops without removing it; the next modal state must not find it active.
  IEventController::PopRegulatorScope(m_piec);
  IEventController::PushRegulatorScope(m_piec);
  // Neither F from the popped scope nor B from the covered one is here; B is not global and so
  // does not travel.
  EXPECT_EQ(CurrentScope(), "");
  gtJournal().clear();
  CCodeGuardWatch cgw;
  // The controller no longer knows F, so the call is reported and F gets no "F-".
  IEventController::RemoveRegulator(m_piec, pgtrForgotten);
  EXPECT_EQ(cgw.Count(), 1);
  EXPECT_TRUE(gtJournal().empty());
  IEventController::PopRegulatorScope(m_piec);
  EXPECT_EQ(CurrentScope(), "B ");
  IEventController::RemoveRegulator(m_piec, pgtrBase);
  IEventController::PopRegulatorScope(m_piec);
}

TEST_F(RegulatorScopesTest, AFreedRegulatorIsSkippedAndAWrongInterfaceIsReported) {
  // Not made by Regulator(), because the test frees it below while the scope still lists it.
  CGtRegulator *pgtrGone = memNew<CGtRegulator>("gone");
  CGtRegulator *pgtrKept = Regulator("K");
  IEventController::PushRegulatorScope(m_piec);
  IEventController::AddRegulator(m_piec, pgtrGone, 2, FALSE);
  IEventController::AddRegulator(m_piec, pgtrKept, 1, FALSE);
  memDelete(pgtrGone);
  EXPECT_EQ(CurrentScope(), "? K ");
  gtJournal().clear();
  IEventController::PushRegulatorScope(m_piec);
  IEventController::PopRegulatorScope(m_piec);
  // The freed regulator's holder keeps its place in the scope, but the push and the pop pass over
  // it and switch K alone.
  EXPECT_EQ(gtJournal(), ScopeJournal({"K-", "K+"}));

  CCodeGuardWatch cgw;
  IEventController::PushRegulatorScope(nullptr);
  // A controller's interface in front of an object of another class.
  IEventController *piecWrong = memNew<IEventController>();
  CGtObject *pgtoOther = memNew<CGtObject>();
  guiLinkObjectAndInterface(pgtoOther, piecWrong);
  IEventController::AddRegulator(piecWrong, pgtrKept, 1, FALSE);
  // One report for the null interface and one for the interface linked to a CGtObject. Neither
  // call touches the scopes of m_pec.
  EXPECT_EQ(cgw.Count(), 2);
  EXPECT_EQ(CurrentScope(), "? K ");
  CGuiObject::Destroy(pgtoOther);
  IEventController::RemoveRegulator(m_piec, pgtrKept);
  IEventController::PopRegulatorScope(m_piec);
}

} // namespace
