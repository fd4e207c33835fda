// The script module's bookkeeping: its source list, line records and the script stack as text, checkpoints
// over single instructions, and the machine's stack limit on frame entry.

#include "engine/script/tests/VmTestSupport.h"

#include <gtest/gtest.h>

#include "core/base/Console.h"
#include "core/meta/CallStub.h"
#include "core/testing/LogWatch.h"
#include "engine/script/ScriptCodeGen.h"

#include <string>

namespace {

TEST(ScriptModuleTest, ASourceNameIsKeptOnceWhateverItsCase) {
  CVmTestModule tm;
  tm.tm_pscm->AddSourceFile("Scripts/Actor.ssc");
  tm.tm_pscm->AddSourceFile("scripts/ACTOR.ssc");
  tm.tm_pscm->AddSourceFile("Scripts/Door.ssc");
  ASSERT_EQ(tm.tm_pscm->scm_astrSources.Count(), 2);
  EXPECT_STREQ(tm.tm_pscm->scm_astrSources[0].ConstData(), "Scripts/Actor.ssc");
  EXPECT_STREQ(tm.tm_pscm->scm_astrSources[1].ConstData(), "Scripts/Door.ssc");
}

TEST(ScriptModuleTest, LinesAreFoundByTheLastRecordAtOrBeforeTheOffset) {
  CVmTestModule tm;
  tm.tm_pscm->AddSourceFile("A.ssc");
  tm.tm_pscm->AddSourceFile("B.ssc");
  tm.tm_pscm->scm_alrLines.Push({0, 10, 20});
  tm.tm_pscm->scm_alrLines.Push({1, 30, 40});
  tm.tm_pscm->scm_alrLines.Push({1, 31, 40}); // an equal offset: the first record wins
  vm_pscmCurrent = tm.tm_pscm;
  struct Case {
    ULONG ulOffset;
    BOOL bFound;
    const char *strSource;
    INDEX iLine;
  };
  const Case aCases[] = {{19, FALSE, "", 0}, {20, TRUE, "A.ssc", 10}, {39, TRUE, "A.ssc", 10}, {40, TRUE, "B.ssc", 30}, {900, TRUE, "B.ssc", 30}};
  for (const Case &c : aCases) {
    CString strSource;
    INDEX iLine = 0;
    EXPECT_EQ(scrFindSourceLine(c.ulOffset, strSource, iLine), c.bFound) << c.ulOffset;
    if (!c.bFound) continue;
    EXPECT_STREQ(strSource.ConstData(), c.strSource) << c.ulOffset;
    EXPECT_EQ(iLine, c.iLine) << c.ulOffset;
  }
}

// Main calls Inner, which calls an engine function that takes the script stack's text.
CString g_strStackSeen;
} // namespace

void svmSeeStack() { g_strStackSeen = vmGetScriptStackText(); }
MD_MODULE("ScriptVmTestStack");
MD_FUNCTION(svmSeeStack, 2);

namespace {

TEST(ScriptModuleTest, TheStackTextListsEachFrameWithItsLineOrItsOffset) {
  mdRunRegistrations("ScriptVmTestStack");
  CVmTestModule tm;
  const INDEX iSee = tm.AddGlobal("svmSeeStack");
  tm.tm_pscm->AddSourceFile("Inner.ssc");
  CMetaGlobal *pmgMain = memNew<CMetaGlobal>("Main", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr);
  CMetaGlobal *pmgInner = memNew<CMetaGlobal>("Inner", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr);
  tm.tm_pscm->AddFunction(pmgInner);
  tm.tm_pscm->AddFunction(pmgMain);
  const ULONG ulInner = tm.Emit(OP_CALL_ENTER, {KL(0), KL(0)});
  pmgInner->mg_iCodePosition = INDEX(ulInner);
  const ULONG ulSee = tm.Emit(OP_CALL_EXTERN, {F(VM_FRAME_THIS), KL(iSee)});
  tm.tm_pscm->scm_alrLines.Push({0, 7, ulSee});
  tm.Emit(OP_CALL_EXIT, {KL(VM_SLOT)});
  tm.Emit(OP_RET, {});
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(0), KL(0)});
  pmgMain->mg_iCodePosition = INDEX(ulMain);
  tm.Emit(OP_CALL, {F(VM_FRAME_THIS), KL(0)});
  const ULONG ulReturn = tm.Here();
  tm.Emit(OP_RET, {});
  // Main's code has a line record of its own.
  tm.tm_pscm->scm_alrLines.Push({0, 12, ulMain});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_STREQ(g_strStackSeen.ConstData(), "Inner.ssc(7) : Inner\nInner.ssc(12) : Main\n");

  // Without line records each frame shows as its function's offset and the distance into it: Inner is at
  // the end of its OP_CALL_EXTERN (header 4, a frame byte, a constant 4), Main behind its OP_CALL.
  tm.tm_pscm->scm_alrLines.Clear();
  ASSERT_TRUE(tm.Run(ulMain));
  const std::string strExpected = std::string(strPrintF("%1(+%2) Inner\n%3(+%4) Main\n", fmtSpec(ulInner, "#08X"),
                                                        fmtSpec(ulSee + 9 - ulInner, "#08X"), fmtSpec(ulMain, "#08X"),
                                                        fmtSpec(ulReturn - ulMain, "#08X"))
                                                 .ConstData());
  EXPECT_EQ(std::string(g_strStackSeen.ConstData()), strExpected);
  vm_slFP = 0;
  EXPECT_STREQ(vmGetScriptStackText().ConstData(), "") << "no frame, no text";
}

TEST(ScriptModuleTest, ACheckpointReportsItsHitsAndRunsTheInstructionItCovers) {
  CVmTestModule tm;
  tm.tm_pscm->AddSourceFile("Door.ssc");
  scrAddCompiledFile("Door.ssc", tm.tm_pscm, 0);
  CCompiledFileInfo *pcfi = scrFindCompiledFile("DOOR.SSC");
  ASSERT_NE(pcfi, nullptr);
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  const ULONG ulCovered = tm.Emit(OP_INC_L, {F(0), KL(5)});
  tm.tm_pscm->scm_alrLines.Push({0, 42, ulCovered});
  tm.Emit(OP_RET, {});
  CCheckpoint *pcp = scrAddCheckpoint(pcfi, ulCovered);
  ASSERT_NE(pcp, nullptr);
  pcp->cp_strEvalExpression = "open";
  const UWORD *puwOpcode = reinterpret_cast<const UWORD *>(tm.tm_pscm->scm_aubCode.ssa_pElements + ulCovered);
  EXPECT_EQ(*puwOpcode, UWORD(OP_CHECKPOINT));
  CLogWatch lw;
  const ULONG ctHitsBefore = vm_ctCheckpointHits;
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(tm.Run(ulMain));
    EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME), 5u) << "the covered instruction ran";
    EXPECT_EQ(*puwOpcode, UWORD(OP_CHECKPOINT)) << "and the checkpoint is back in its place";
  }
  EXPECT_EQ(vm_ctCheckpointHits, ctHitsBefore + 2);
  const std::string strLine = std::string(strPrintF("%1: Checkpoint: Door.ssc(42) - Global.  Note: open\n",
                                                    fmtSpec(ctHitsBefore + 2, "05")).ConstData());
  EXPECT_TRUE(lw.Has(CMT_DEBUG, strLine)) << strLine;

  // A checkpoint valid for a class runs its instruction silently where there is no object.
  pcp->cp_strValidClass = "CObject";
  CLogWatch lwSilent;
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(lwSilent.CountContaining("Checkpoint"), 0);
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME), 5u);

  scrRemoveCompiledFiles(tm.tm_pscm);
  EXPECT_EQ(scrFindCompiledFile("Door.ssc"), nullptr);
  EXPECT_EQ(scrFindCheckpoint(ulCovered), nullptr) << "the file's checkpoints went with it";
  EXPECT_EQ(*puwOpcode, UWORD(OP_INC_L)) << "the covered opcode is back";
}

TEST(ScriptModuleTest, AFrameWhoseLocalsReachTheStacksEndOverflows) {
  struct Case {
    SLONG slLocalsEnd; // where the locals would end
    BOOL bOK;
  };
  const Case aCases[] = {{VM_STACK_SIZE - VM_SLOT, TRUE}, {VM_STACK_SIZE, FALSE}};
  for (const Case &c : aCases) {
    CVmTestModule tm;
    CLogWatch lw;
    // The run's frame: this and the return pointer at 0..15, the caller's frame pointer at 16, locals at 24.
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(c.slLocalsEnd - VM_MAIN_FRAME), KL(0)});
    tm.Emit(OP_RET, {});
    EXPECT_EQ(tm.Run(ulMain), c.bOK) << c.slLocalsEnd;
    EXPECT_EQ(lw.CountContaining("Fatal error in script execution: stack overflow."), c.bOK ? 0 : 1);
  }
}

} // namespace

namespace {

SLONG svm_slNumbered = 0;

} // namespace
MD_VARIABLE_AS(svm_slNumbered, "SLONG", 2);

namespace {

TEST(ScriptModuleTest, ADataInstanceIsNumberedOnceWithItsValueTypeUntilTheNumberingIsReleased) {
  mdRunRegistrations("ScriptVmTestStack");
  CVmTestModule tm;
  vm_pscmCurrent = tm.tm_pscm;
  CMetaGlobal *pmg = mdFindGlobal("svm_slNumbered");
  ASSERT_NE(pmg, nullptr);
  // Only a module whose numbering is switched on (a compile that is to be written) keeps the record.
  scrNumberDataInstance(pmg);
  EXPECT_EQ(tm.tm_pscm->scm_amgNumberedInstances.Count(), 0);
  EXPECT_EQ(tm.tm_pscm->scm_adtNumberedTypes.Count(), 0);
  tm.tm_pscm->scm_bNumbering = TRUE;
  scrNumberDataInstance(pmg);
  scrNumberDataInstance(pmg);
  ASSERT_EQ(tm.tm_pscm->scm_amgNumberedInstances.Count(), 1);
  EXPECT_EQ(tm.tm_pscm->scm_amgNumberedInstances[0], pmg);
  ASSERT_EQ(tm.tm_pscm->scm_adtNumberedTypes.Count(), 1);
  EXPECT_STREQ(tm.tm_pscm->scm_adtNumberedTypes[0]->GetNameText(), "SLONG");
  scrReleaseNumbering(tm.tm_pscm);
  EXPECT_EQ(tm.tm_pscm->scm_amgNumberedInstances.Count(), 0);
  EXPECT_EQ(tm.tm_pscm->scm_adtNumberedTypes.Count(), 0);
}

} // namespace
