#include "MacroTestSupport.h"

#include "core/resources/MetaHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MacroInterpreterTest : public ::testing::Test {
protected:
  void SetUp() override { mactSetUp(); }

  CMacroTestWorld mit_tw;
  CMacroTestThings mit_things;
  CMacroInterpreter mit_mi;

  // Runs every thread until all have finished or a number of rounds has passed.
  void RunRounds(INDEX ctRounds) {
    for (INDEX i = 0; i < ctRounds; i++) mit_mi.RunAll();
  }
  CMacroThread *Start(CMacroProgram &mp, const char *strFunction = "Main") {
    CMacroThread *pmt = mit_mi.StartFunction(&mp, IDENT(strFunction));
    EXPECT_NE(pmt, nullptr) << strFunction;
    return pmt;
  }
  void SetGlobal(const char *strName, const CVariant &vnt) { mit_mi.mi_pmii->SetGlobalVariable(IDENT(strName), vnt); }
};

// Each program's Main runs to its end in one round; the prints are worked out from the statements.
TEST_F(MacroInterpreterTest, StatementsRunInOrder) {
  struct Case {
    std::vector<std::string> astrBody;
    std::vector<std::string> astrPrints;
  };
  const Case acases[] = {
      {{"x=2", "Print x*3", "Print \"a\"", "Print ?", "y=z=5", "Print y+z"}, {"6", "a", "10"}},
      {{"x=2", "If (x==1) {", "Print 1", "} else If (x==2) {", "Print 2", "} else {", "Print 3", "}"}, {"2"}},
      {{"x=5", "If (x==1) {", "Print 1", "} else If (x==2) {", "Print 2", "} else {", "Print 3", "}"}, {"3"}},
      {{"If (x==1) {", "Print 1", "}", "Print 4"}, {"4"}},
      {{"for (i=0; i<3; i=i+1) {", "Print i", "}", "Print i"}, {"0", "1", "2", "3"}},
      {{"for (i=5; i<3; i=i+1) {", "Print i", "}", "Print i"}, {"5"}},
      {{"for (i=0; i<10; i=i+1) {", "If (i==2) {", "Break", "}", "Print i", "}", "Print 99"}, {"0", "1", "99"}},
      {{"Break", "Print 1"}, {"1"}},
      {{"Print 1", "ExitThread", "Print 2"}, {"1"}},
      {{"{", "Print 1", "}", "Print 2"}, {"1", "2"}},
      {{"x=1", "x 2", "Print x"}, {"1"}},
      {{"x=macDivI(7, 2)", "Print x", "Print macModI(-7, 2)"}, {"3", "-1"}},
  };
  for (const Case &c : acases) {
    auto pmp = mactParse(mactProgram(c.astrBody));
    CMacroInterpreter mi;
    CMacroThread *pmt = mi.StartFunction(pmp.get(), IDENT("Main"));
    ASSERT_NE(pmt, nullptr);
    CLogWatch lw;
    mi.RunAll();
    EXPECT_EQ(mactPrints(lw), c.astrPrints) << c.astrBody.front();
    EXPECT_TRUE(pmt->IsFinished()) << c.astrBody.front();
  }
}

// A block steps by the places its statements know; an editor that reorders the list or adds a statement
// after the program was numbered must not make a thread skip, repeat or lose statements.
TEST_F(MacroInterpreterTest, ABlockChangedAfterNumberingStepsInItsNewOrder) {
  auto pmp = mactParse(mactProgram({"Print 1", "Print 2", "Print 3"}));
  auto *pmsb = static_cast<CMacroStatementBlock *>(pmp->FindFunction(IDENT("Main"))->mf_pmsbStatementBlock.get());
  ASSERT_EQ(pmsb->mp_cStatements.Count(), 3);
  CMacroStatement *pmsOne = pmsb->mp_cStatements[0];
  CMacroStatement *pmsThree = pmsb->mp_cStatements[2];
  pmsb->mp_cStatements[0] = pmsThree;
  pmsb->mp_cStatements[2] = pmsOne;
  {
    CLogWatch lw;
    Start(*pmp);
    mit_mi.RunAll();
    EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"3", "2", "1"}));
  }
  // A statement taken from another program's block goes in front; its old place is no place here.
  auto pmpOther = mactParse(mactProgram({"Print 7", "Print 8"}));
  auto *pmsbOther =
      static_cast<CMacroStatementBlock *>(pmpOther->FindFunction(IDENT("Main"))->mf_pmsbStatementBlock.get());
  CMacroStatement *pmsEight = pmsbOther->mp_cStatements[1];
  pmsbOther->mp_cStatements.Remove(pmsEight);
  CMacroOwnedList<CMacroStatement> &cms = pmsb->mp_cStatements;
  cms.Add(pmsEight);
  for (INDEX i = cms.Count() - 1; i > 0; i--) cms[i] = cms[i - 1];
  cms[0] = pmsEight;
  pmsEight->ms_pmsParent = pmsb;
  CLogWatch lw;
  Start(*pmp);
  mit_mi.RunAll();
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"8", "3", "2", "1"}));
}

TEST_F(MacroInterpreterTest, PrintsAreNumberedAcrossTheProcess) {
  auto pmp = mactParse(mactProgram({"Print 7", "Print ?", "Print 8"}));
  Start(*pmp);
  const INDEX iFirst = macGetPrintCounter();
  CLogWatch lw;
  mit_mi.RunAll();
  const std::vector<std::string> astr = lw.TextsWithoutLineEnds();
  std::vector<std::string> astrMacro;
  for (const std::string &str : astr) {
    if (str.find("Macro") != std::string::npos) astrMacro.push_back(str);
  }
  ASSERT_EQ(astrMacro.size(), 2u);
  EXPECT_NE(astrMacro[0].find("Macro" + std::to_string(iFirst) + ": 7"), std::string::npos);
  EXPECT_NE(astrMacro[1].find("Macro" + std::to_string(iFirst + 1) + ": 8"), std::string::npos);
  EXPECT_EQ(macGetPrintCounter(), iFirst + 2);
}

TEST_F(MacroInterpreterTest, GlobalAndThreadVariables) {
  auto pmp = mactParse(mactProgram({"global var CMacroTestThing g", "global var CMacroTestThing g", "g=5", "t=7"}));
  CMacroThread *pmt = Start(*pmp);
  // A thread variable of the global's name does not take the assignment.
  CMacroVariableInstance *pmviShadow = memNew<CMacroVariableInstance>();
  *pmviShadow = {IDENT("g"), 99, nullptr, CVariant::FromINDEX(1)};
  pmt->mt_cVariables.emplace_back(pmviShadow);
  mit_mi.RunAll();
  CMacroInterpreterImp &mii = *mit_mi.mi_pmii;
  ASSERT_EQ(mii.mi_cVariables.size(), 1u);
  EXPECT_EQ(mii.mi_cVariables[0]->mvi_vntValue.GetINDEX(), 5);
  EXPECT_EQ(pmt->mt_cVariables[0]->mvi_vntValue.GetINDEX(), 1);
  EXPECT_FALSE(mii.HasGlobalVariable(IDENT("t")));
  CVariant vnt;
  pmt->GetVariableValue(IDENT("t"), vnt);
  EXPECT_EQ(vnt.GetINDEX(), 7);
  pmt->GetVariableValue(IDENT("nothing"), vnt);
  EXPECT_TRUE(vnt.IsVoid());
}

TEST_F(MacroInterpreterTest, ForeachWalksACopyOfTheGroupAndSkipsDeadMembers) {
  CMacroTestThing *p1 = mit_things.New(1);
  CMacroTestThing *p2 = mit_things.New(2);
  CMacroTestThing *p3 = memNew<CMacroTestThing>();
  SetGlobal("grp", CMacroTestThings::GroupOf({p1, p3, p2}));
  memDeleteObject(p3);
  auto pmp = mactParse(mactProgram({"n=0", "foreach it in grp {", "n=n+1", "grp=NULL", "}", "Print n",
                                    "foreach it in nothing {", "n=n+1", "}", "Print n"}));
  Start(*pmp);
  CLogWatch lw;
  mit_mi.RunAll();
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"2", "2"}));
  // The loop left no per-thread state behind.
  EXPECT_TRUE(mit_mi.GetThread(0)->mt_csiStatements.empty());
}

TEST_F(MacroInterpreterTest, TimeWaitsFollowTheSimulationClock) {
  auto pmp = mactParse(mactProgram({"Print 1", "Wait 2 sec", "Print 2"}));
  CMacroThread *pmt = Start(*pmp);
  CLogWatch lw;
  mit_mi.RunAll(); // reaches the Wait, which blocks once
  EXPECT_TRUE(pmt->mt_bBlockedByWait);
  mit_tw.Advance(1.0f);
  mit_mi.RunAll(); // the first evaluation takes the start time
  mit_tw.Advance(2.0f);
  mit_mi.RunAll(); // exactly two seconds later: not yet past
  EXPECT_EQ(mactPrints(lw), std::vector<std::string>{"1"});
  mit_tw.Advance(0.5f);
  mit_mi.RunAll();
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(pmt->IsFinished());
}

TEST_F(MacroInterpreterTest, SendEventWakesTheThreadsWaitingForIt) {
  CMacroTestThing *pThing = mit_things.New(1);
  CMacroTestThing *pOther = mit_things.New(2);
  SetGlobal("thing", CMacroTestThings::HandleOf(pThing));
  SetGlobal("other", CMacroTestThings::HandleOf(pOther));
  auto pmp = mactParse(
      "Macro Main ?\n{\n  Wait event(thing.Hit)\n  Print 1\n}\n"
      "Macro Both ?\n{\n  Wait event all(thing.Hit, other.Hit)\n  Print 2\n}\n"
      "Macro SendThing ?\n{\n  Send event thing.Hit\n}\n"
      "Macro SendOther ?\n{\n  Send event other.Hit\n}\n");
  ASSERT_FALSE(pmp->mp_bHasErrors);
  CMacroThread *pmtMain = Start(*pmp);
  CMacroThread *pmtBoth = Start(*pmp, "Both");
  mit_mi.RunAll();
  EXPECT_EQ(mit_tw.tw_md.md_ateEvents.size(), 3u);
  CLogWatch lw;
  Start(*pmp, "SendOther");
  mit_mi.RunAll();
  EXPECT_TRUE(mactPrints(lw).empty()) << "one of two awaited events, and none for Main";
  Start(*pmp, "SendThing");
  mit_mi.RunAll();
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(pmtMain->IsFinished());
  EXPECT_TRUE(pmtBoth->IsFinished());
  // The registrations went with the conditions that made them.
  EXPECT_TRUE(mit_tw.tw_md.md_ateEvents.empty());
  // The sender of the latest event stays readable.
  EXPECT_EQ(macGetEventSender().Get(), pThing);
  EXPECT_TRUE(macGetCurrentEvent().IsEmpty());
}

TEST_F(MacroInterpreterTest, RunWaitsForTheLastStartedThreadAndRunAsyncGoesOn) {
  CMacroTestThing *p1 = mit_things.New(1);
  CMacroTestThing *p2 = mit_things.New(2);
  CMacroTestThing *p3 = mit_things.New(3);
  SetGlobal("grp", CMacroTestThings::GroupOf({p1, p2, p3}));
  auto pmp = mactParse(
      "Macro Main ?\n{\n  Run each grp.Child\n  Print 9\n}\n"
      "Macro Async ?\n{\n  RunAsync grp.Child\n  Print 8\n}\n"
      "Macro Child ?\n{\n  Print 1\n}\n");
  ASSERT_FALSE(pmp->mp_bHasErrors);
  CMacroThread *pmtMain = Start(*pmp);
  {
    CLogWatch lw;
    mit_mi.RunAll(); // Main starts three threads and blocks on the Run
    EXPECT_FALSE(pmtMain->IsFinished());
    mit_mi.RunAll(); // the threads run; the third one's end resumes Main in the same call
    EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"1", "1", "1", "9"}));
    EXPECT_TRUE(pmtMain->IsFinished());
    EXPECT_EQ(mit_mi.GetThreadCount(), 4);
  }
  {
    Start(*pmp, "Async");
    CLogWatch lw;
    RunRounds(2);
    EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"8", "1"}));
  }
}

TEST_F(MacroInterpreterTest, ALoopWithoutWaitsYieldsInsteadOfHanging) {
  auto pmp = mactParse(mactProgram({"for (i=0; i<30000; i=i+1) {", "}", "Print i"}));
  CMacroThread *pmt = Start(*pmp);
  CLogWatch lw;
  mit_mi.RunAll();
  EXPECT_FALSE(pmt->IsFinished()) << "one run stops at its step limit";
  CVariant vnt;
  pmt->GetVariableValue(IDENT("i"), vnt);
  EXPECT_GT(vnt.GetINDEX(), 0);
  EXPECT_LT(vnt.GetINDEX(), 30000);
  for (INDEX i = 0; i < 100 && !pmt->IsFinished(); i++) mit_mi.RunAll();
  EXPECT_TRUE(pmt->IsFinished());
  EXPECT_EQ(mactPrints(lw), std::vector<std::string>{"30000"});

  // An endless loop only ever yields.
  auto pmpEndless = mactParse(mactProgram({"for (i=0; 1; i=i+1) {", "}"}));
  CMacroInterpreter mi;
  CMacroThread *pmtEndless = mi.StartFunction(pmpEndless.get(), IDENT("Main"));
  mi.RunAll();
  mi.RunAll();
  EXPECT_FALSE(pmtEndless->IsFinished());
}

TEST_F(MacroInterpreterTest, ExitThreadResumesTheThreadThatRanIt) {
  CMacroTestThing *pThing = mit_things.New(1);
  SetGlobal("me", CMacroTestThings::HandleOf(pThing));
  auto pmp = mactParse("Macro Main ?\n{\n  Run me.Child\n  Print 2\n}\n"
                       "Macro Child ?\n{\n  ExitThread\n  Print 1\n}\n");
  ASSERT_FALSE(pmp->mp_bHasErrors);
  CMacroThread *pmt = Start(*pmp);
  CLogWatch lw;
  RunRounds(2);
  EXPECT_EQ(mactPrints(lw), std::vector<std::string>{"2"});
  EXPECT_TRUE(pmt->IsFinished());
}

TEST_F(MacroInterpreterTest, AMacroThatRunsItselfNeverHoldsARound) {
  CMacroTestThing *pThing = mit_things.New(1);
  SetGlobal("me", CMacroTestThings::HandleOf(pThing));
  auto pmp = mactParse(mactProgram({"Run me.Main"}));
  Start(*pmp);
  RunRounds(5);
  EXPECT_EQ(mit_mi.GetThreadCount(), 6) << "one new thread per round";

  // However long it goes on, the live threads stay bounded.
  INDEX ctStarted = 0;
  for (INDEX i = 0; i < macGetThreadLimit() + 10; i++) {
    ctStarted += mit_mi.StartFunction(pmp.get(), IDENT("Main")) != nullptr ? 1 : 0;
  }
  EXPECT_EQ(ctStarted + 6, macGetThreadLimit());
}

TEST_F(MacroInterpreterTest, ADeepChainOfRunsUnwindsAcrossRounds) {
  // Forty threads each run the next and wait for it; the last one's end resumes them in turn, more deeply
  // nested than one call may go, so the rest resume at later rounds.
  CMacroTestThing *pThing = mit_things.New(1);
  SetGlobal("me", CMacroTestThings::HandleOf(pThing));
  SetGlobal("d", CVariant::FromINDEX(0));
  auto pmp = mactParse(mactProgram({"d=d+1", "If (d<40) {", "Run me.Main", "}", "e=d"}));
  Start(*pmp);
  CLogWatch lw;
  RunRounds(100);
  ASSERT_EQ(mit_mi.GetThreadCount(), 40);
  for (INDEX i = 0; i < 40; i++) EXPECT_TRUE(mit_mi.GetThread(i)->IsFinished()) << i;
  EXPECT_GT(macGetNestingLimit(), 0);
  EXPECT_LT(macGetNestingLimit(), 40);
}

TEST_F(MacroInterpreterTest, AnActionWaitsWhenItsFunctionBeginsALatentOperation) {
  auto pmp = mactParse("Macro Main ?\n{\n  Action mactBeginLatent()\n  Print 1\n}\n"
                       "Macro Async ?\n{\n  ActionAsync mactBeginLatent()\n  Print 2\n}\n");
  ASSERT_FALSE(pmp->mp_bHasErrors);
  CMacroThread *pmt = Start(*pmp);
  CLogWatch lw;
  const INDEX ctCalls = g_ctTestActionCalls;
  mit_mi.RunAll();
  EXPECT_EQ(g_ctTestActionCalls, ctCalls + 1);
  EXPECT_TRUE(pmt->mt_bBlockedByLatent);
  mit_mi.RunAll();
  EXPECT_TRUE(mactPrints(lw).empty()) << "a thread blocked by a latent block does not run on";
  g_mlidTestAction.Signal();
  EXPECT_EQ(mactPrints(lw), std::vector<std::string>{"1"});
  EXPECT_TRUE(pmt->IsFinished());
  // A second signal of the same block is stale.
  g_mlidTestAction.Signal();

  CMacroThread *pmtAsync = Start(*pmp, "Async");
  mit_mi.RunAll();
  EXPECT_TRUE(pmtAsync->IsFinished());
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"1", "2"}));
  g_mlidTestAction.Reset();
}

TEST_F(MacroInterpreterTest, AWaitingThreadKeepsItsProgramWhenTheHostLetsItGo) {
  CMacroThread *pmt = nullptr;
  {
    auto pmp = mactParse(mactProgram({"Wait 1 sec", "Print 5"}));
    pmt = Start(*pmp);
    mit_mi.RunAll(); // reaches the Wait
    mit_mi.RunAll(); // the Wait takes its start time
    ASSERT_TRUE(pmt->mt_bBlockedByWait);
    EXPECT_EQ(pmp->so_slReferences, 2) << "the host's reference and the thread's";
  }
  // The host's reference is gone: the thread's own keeps the program and its statements.
  ASSERT_NE(pmt->mt_pmpMacro.Get(), nullptr);
  EXPECT_EQ(pmt->mt_pmpMacro->so_slReferences, 1);
  mit_tw.Advance(2.0f);
  CLogWatch lw;
  mit_mi.RunAll();
  EXPECT_EQ(mactPrints(lw), std::vector<std::string>{"5"});
  EXPECT_TRUE(pmt->IsFinished());
}

// A loaded thread knows its current statement by number only; after the load it finds the statement again
// and goes on from it.
TEST_F(MacroInterpreterTest, AfterALoadAThreadFindsItsCurrentStatementByNumber) {
  auto pmp = mactParse(mactProgram({"Print 1", "Wait 1 sec", "Print 2"}));
  CMacroThread *pmt = Start(*pmp);
  CLogWatch lw;
  mit_mi.RunAll();
  mit_mi.RunAll();
  ASSERT_NE(pmt->GetCurrentStatement(), nullptr);
  CMacroStatement *pmsWait = pmt->GetCurrentStatement();
  EXPECT_STREQ(pmsWait->GetClassName(), "CMacroStatementWait");
  pmt->mt_hmsCurrentStatement = Handle<CMacroStatement>();
  pmt->AfterLoad();
  EXPECT_EQ(pmt->GetCurrentStatement(), pmsWait);
  mit_tw.Advance(2.0f);
  mit_mi.RunAll();
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"1", "2"}));

  // A number that no statement has leaves the thread without one.
  pmt->mt_iCurrentStatement = 100000;
  pmt->AfterLoad();
  EXPECT_EQ(pmt->GetCurrentStatement(), nullptr);
}

TEST_F(MacroInterpreterTest, AThreadEvaluatesAnExpressionInItsOwnVariables) {
  auto pmp = mactParse(mactProgram({"x=4", "Print x*3+1"}));
  CMacroThread *pmt = Start(*pmp);
  mit_mi.RunAll();
  CMacroFunction *pmf = pmp->FindFunction(IDENT("Main"));
  auto *pmsb = static_cast<CMacroStatementBlock *>(pmf->mf_pmsbStatementBlock.get());
  auto *pPrint = dynamic_cast<CMacroStatementPrint *>(pmsb->mp_cStatements[1]);
  ASSERT_NE(pPrint, nullptr);
  CVariant vnt;
  const CMacroRunContext rc = CMacroRunContext::Save();
  CMacroRunContext{pmt, mit_mi.mi_pmii.get(), pmp}.Restore();
  pmt->Evaluate(pPrint->ms_poeValue.get(), vnt);
  rc.Restore();
  EXPECT_EQ(vnt.GetINDEX(), 13);
  pmt->Evaluate(nullptr, vnt);
  EXPECT_TRUE(vnt.IsVoid());
}

TEST_F(MacroInterpreterTest, AVariableStoredAsAnObjectBecomesAHandleAfterALoad) {
  CMacroTestThing *pThing = mit_things.New(7);
  CMacroVariableInstance mvi;
  mvi.mvi_pobObject = pThing;
  mvi.AfterLoad();
  EXPECT_EQ(mvi.mvi_pobObject, nullptr);
  ASSERT_TRUE(mvi.mvi_vntValue.IsHANDLE());
  EXPECT_EQ(mvi.mvi_vntValue.GetHandle().GetObject(), pThing);
  EXPECT_EQ(mvi.mvi_vntValue.GetHandle().GetDataType(), CMacroTestThing::md_pdtClassType);

  // A value that was stored stays; the object is left as it is.
  CMacroVariableInstance mviValue;
  mviValue.mvi_vntValue = CVariant::FromINDEX(3);
  mviValue.mvi_pobObject = pThing;
  mviValue.AfterLoad();
  EXPECT_EQ(mviValue.mvi_vntValue.GetINDEX(), 3);
  EXPECT_EQ(mviValue.mvi_pobObject, pThing);
}

TEST_F(MacroInterpreterTest, ALatentIDOutlivingItsThreadIsIgnored) {
  auto pmp = mactParse(mactProgram({"Action mactBeginLatent()", "Print 1"}));
  {
    CMacroInterpreter mi;
    mi.StartFunction(pmp.get(), IDENT("Main"));
    mi.RunAll();
    EXPECT_TRUE(g_mlidTestAction.IsValid());
  }
  // The interpreter and its threads are gone; the function still holds the ID.
  EXPECT_FALSE(g_mlidTestAction.IsValid());
  CLogWatch lw;
  g_mlidTestAction.Signal();
  EXPECT_TRUE(mactPrints(lw).empty());
  g_mlidTestAction.Reset();
}

TEST_F(MacroInterpreterTest, OnHandlersStartThreadsWhileTheirConditionHolds) {
  auto pmp = mactParse(mactProgram({"{", "  Wait x==2", "} On (x==1) do {", "  Print 7", "}"}));
  ASSERT_FALSE(pmp->mp_bHasErrors);
  CMacroThread *pmt = Start(*pmp);
  CLogWatch lw;
  mit_mi.RunAll(); // blocks on the Wait; x is not set
  EXPECT_EQ(mit_mi.GetThreadCount(), 1);
  SetGlobal("x", CVariant::FromINDEX(1));
  mit_mi.RunAll(); // the handler starts a thread; it runs next round
  EXPECT_EQ(mit_mi.GetThreadCount(), 2);
  EXPECT_TRUE(mactPrints(lw).empty());
  mit_mi.RunAll(); // still true: another thread; the first prints
  EXPECT_EQ(mit_mi.GetThreadCount(), 3);
  EXPECT_EQ(mactPrints(lw), std::vector<std::string>{"7"});
  SetGlobal("x", CVariant::FromINDEX(2));
  mit_mi.RunAll();
  EXPECT_TRUE(pmt->IsFinished());
  EXPECT_EQ(mit_mi.GetThreadCount(), 3);
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"7", "7"}));
}

TEST_F(MacroInterpreterTest, NothingRunsOnTheClientSide) {
  auto pmp = mactParse(mactProgram({"Print 1"}));
  CMacroThread *pmt = Start(*pmp);
  mit_tw.tw_bClientSide = TRUE;
  CLogWatch lw;
  mit_mi.RunAll();
  EXPECT_TRUE(mactPrints(lw).empty());
  EXPECT_FALSE(pmt->IsFinished());
  EXPECT_EQ(macGetCurrentThread(), nullptr);
  mit_tw.tw_bClientSide = FALSE;
  mit_mi.RunAll();
  EXPECT_EQ(mactPrints(lw), std::vector<std::string>{"1"});
}

TEST_F(MacroInterpreterTest, ConditionsKeepTheirStatePerThread) {
  // A counter over a condition that holds at every evaluation: true at the third, once, and never again.
  auto pmp = mactParse(mactProgram({"Wait 3 times True", "Print 1", "Wait once True", "Print 2",
                                    "Wait 0 times True", "Print 3"}));
  CMacroThread *pmt = Start(*pmp);
  CLogWatch lw;
  RunRounds(3); // blocks once, then counts 1 and 2
  EXPECT_TRUE(mactPrints(lw).empty());
  mit_mi.RunAll(); // counts 3: passes; the once condition is reached and blocks
  mit_mi.RunAll(); // once: true
  RunRounds(5);
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(pmt->IsFinished()) << "a counter of 0 never holds";
}

} // namespace
