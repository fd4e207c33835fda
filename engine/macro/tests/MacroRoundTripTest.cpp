/*
 * Checks that macro text parsed into a program is written back character for character, and pins
 * down segment numbering, source markers, constant text and the type of a member call. Parsed
 * programs come from mactParse, and two tests pass a visitor to Accept to look at the resulting
 * tree. The remaining tests build sources, constants or expressions directly, without parsing. The
 * member-call test changes state that outlives its body: the function list of the class type, and
 * the hint class, which it clears at the end.
 */
#include "MacroTestSupport.h"

#include "core/base/ElementBlock.h"
#include "core/meta/CallStub.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class MacroRoundTripTest : public ::testing::Test {
protected:
  // Runs before each test, yet only the first call registers anything, because mactSetUp guards
  // its work with a static.
  void SetUp() override { mactSetUp(); }
};

const char *const g_strCanonical = mact_strEveryKind;

// The class names of every segment in the program, each once.
class CClassCollector : public CMacroSegmentVisitor {
public:
  std::set<std::string> cc_setNames;
  void Visit(CMacroCodeSegment *pmcs) override { cc_setNames.insert(pmcs->GetClassName()); }
};

TEST_F(MacroRoundTripTest, CanonicalTextOfEveryKindReadsBackAsTheSameProgram) {
  auto pmp = mactParse(g_strCanonical);
  EXPECT_FALSE(pmp->mp_bHasErrors);
  EXPECT_EQ(mactWritten(*pmp), g_strCanonical);
  // Parses the written text rather than the literal. The check above is an EXPECT, so this still
  // runs after a mismatch.
  auto pmpAgain = mactParse(mactWritten(*pmp));
  EXPECT_EQ(mactWritten(*pmpAgain), g_strCanonical);

  // The statements and the conditions they own directly are visited; operands inside expressions are not
  // visited (an expression hands only itself to the visitor), the text above shows them.
  CClassCollector cc;
  pmp->Accept(cc);
  const char *astrKinds[] = {
      "CMacroStatementBlock", "CMacroStatementComment", "CMacroStatementNewLine", "CVarTypeHintStatement",
      "CVarAssignmentStatement", "CMacroStatementPrint", "CMacroStatementWait", "CMacroStatementNotify",
      "CMacroStatementRunMacro", "CMacroStatementRunAsyncMacro", "CObjectActionStatement",
      "CObjectActionAsyncStatement", "CMacroStatementIf", "CMacroStatementBreak", "CMacroStatementExitThread",
      "CMacroStatementExitAllThreads", "CMacroStatementForeach", "CMacroStatementFor", "COnHandler",
      "CTimeMacroExpression", "CAndThenBoolMacroExpression", "COrBoolMacroExpression",
      "CCounterMacroExpression", "CEventBoolExpression", "CAndBoolMacroExpression", "CIsLessThanBoolExpression", "CIsLessOrEqualThanBoolExpression",
      "CIsGreaterOrEqualThanBoolExpression", "CNotEqualBoolExpression", "CIsEqualBoolExpression",
      "CAddObjectExpression", "CVarObjectExpression",
      "CAssignmentObjectExpression",
  };
  // Streaming the name makes a failure say which class was not visited. A kind added to this list
  // also needs a line in mact_strEveryKind.
  for (const char *str : astrKinds) EXPECT_TRUE(cc.cc_setNames.count(str) == 1) << str;
}

TEST_F(MacroRoundTripTest, LinkingNumbersEverySegmentOnce) {
  auto pmp = mactParse(g_strCanonical);
  class CIds : public CMacroSegmentVisitor {
  public:
    std::set<INDEX> ids_set;
    INDEX ids_ctUnnumbered = 0;
    INDEX ids_ctDuplicates = 0;
    void Visit(CMacroCodeSegment *pmcs) override {
      // Statements and conditions must have IDs: threads and per-thread state refer to them by number.
      const bool bNeedsID = dynamic_cast<CMacroStatement *>(pmcs) != nullptr ||
                            dynamic_cast<CBoolMacroExpression *>(pmcs) != nullptr ||
                            dynamic_cast<COnHandler *>(pmcs) != nullptr;
      if (!bNeedsID) return;
      // -1 marks a segment without a number. An insert that reports false means the ID was seen
      // before, so three segments sharing one ID count as two duplicates.
      if (pmcs->mcs_iID == -1) {
        ids_ctUnnumbered++;
      } else if (!ids_set.insert(pmcs->mcs_iID).second) {
        ids_ctDuplicates++;
      }
    }
  } ids;
  // There is no separate link call: the numbers must already be in place when mactParse returns.
  pmp->Accept(ids);
  EXPECT_EQ(ids.ids_ctUnnumbered, 0);
  EXPECT_EQ(ids.ids_ctDuplicates, 0);
}

TEST_F(MacroRoundTripTest, SourceMarkersFollowTheWriter) {
  CMacroSource msrc;
  msrc.Append("ab\ncd");
  EXPECT_EQ(std::string(msrc.msrc_strSource.ConstData()), "abcd");
  EXPECT_EQ(msrc.msrc_iCurrentLine, 0);
  EXPECT_EQ(msrc.msrc_iCurrentCharInLine, 4);

  msrc.Indent();
  msrc.Indent();
  // Two indent levels of two spaces each put indentation at positions 0 to 3, so the next text
  // lands at 4.
  msrc.NewLine();
  auto *pmsm = memNew<CStringSourceMarker>();
  msrc.BeginMarker(*pmsm);
  EXPECT_EQ(pmsm->msm_iStartPos, 4) << "a marker begun on a pending line starts after the indentation";
  msrc.Append("x");
  msrc.EndMarker(*pmsm);
  msrc.AddMarker(pmsm);
  // ASSERT stops the test here because the next line indexes the array. Two markers are expected
  // although one was added by hand: the indentation gets its own.
  ASSERT_EQ(msrc.msrc_cmsmMarkers.size(), 2u);
  const CMacroSourceMarker &msmIndent = *msrc.msrc_cmsmMarkers[0];
  EXPECT_STREQ(msmIndent.GetClassName(), "CStatementSourceMarker");
  EXPECT_EQ(msmIndent.msm_iStartLine, 1);
  EXPECT_EQ(msmIndent.msm_iStartPos, 0);
  // End positions are inclusive: 0 to 3 covers four spaces, and the single x both starts and ends
  // at 4.
  EXPECT_EQ(msmIndent.msm_iEndPos, 3);
  EXPECT_EQ(pmsm->msm_iStartPos, 4);
  EXPECT_EQ(pmsm->msm_iEndPos, 4);
  EXPECT_EQ(std::string(msrc.msrc_strSource.ConstData()), "abcd\n    x");

  // Without indentation the indentation marker covers nothing.
  CMacroSource msrcFlat;
  msrcFlat.NewLine();
  msrcFlat.Append("y");
  // With an inclusive end, an empty marker at position 0 ends at -1, one before its start.
  EXPECT_EQ(msrcFlat.msrc_cmsmMarkers[0]->msm_iEndPos, -1);

  // Hints differ by case only once; the variable list then holds This, NULL and the hint.
  msrcFlat.AddHintedVar("Foo");
  msrcFlat.AddHintedVar("FOO");
  EXPECT_EQ(msrcFlat.msrc_ahvHintedVars.Count(), 1);
  CVarSourceMarker msmVars;
  // This marker is made by hand, so its owner is set here, before the list is asked for; the hint
  // in the list comes from that source.
  msmVars.msm_pmsrcOwner = &msrcFlat;
  std::vector<CMacroCompletionItem> aItems;
  msmVars.GetCompletionList(aItems);
  ASSERT_EQ(aItems.size(), 3u);
  EXPECT_EQ(std::string(aItems[0].mci_strShown.ConstData()), "This");
  EXPECT_EQ(std::string(aItems[1].mci_strShown.ConstData()), "NULL");
  // The first spelling is the one kept: adding FOO after Foo leaves Foo.
  EXPECT_EQ(std::string(aItems[2].mci_strShown.ConstData()), "Foo");
}

TEST_F(MacroRoundTripTest, ConstantsWriteTheirCanonicalText) {
  struct Case {
    CMacroVariant *pmv;
    const char *strWritten;
  };
  // The float is written with two decimals, the line break and quote inside the string become
  // backslash escapes, and the base class writes a question mark.
  const Case acases[] = {
      {memNew<CMacroVariantInteger>(-7), "-7"},
      {memNew<CMacroVariantBOOL>(1), "TRUE"},
      {memNew<CMacroVariantBOOL>(0), "FALSE"},
      {memNew<CMacroVariantFloat>(1.0f), "1.00"},
      {memNew<CMacroVariantString>("a\nb\"c"), "\"a\\nb\\\"c\""},
      {memNew<CMacroVariantVar>("v"), "v"},
      {memNew<CMacroVariantNull>(), "NULL"},
      {memNew<CMacroVariantThis>(), "This"},
      {memNew<CMacroVariant>(), "?"},
  };
  for (const Case &c : acases) {
    // Each raw pointer in the table passes to an owner for one turn of the loop, so an entry must
    // not be used again afterwards.
    CMacroOwned<CMacroVariant> pmv(c.pmv);
    CMacroSource msrc;
    pmv->WriteSource(msrc);
    EXPECT_EQ(std::string(msrc.msrc_strSource.ConstData()), c.strWritten);
  }
}

} // namespace

namespace {

// The editor learns the type a member call gives from the class that "This" names.
TEST_F(MacroRoundTripTest, AMemberCallTellsItsResultTypeFromTheHintClass) {
  CDataType_Struct *pdts = CMacroTestThing::md_pdtClassType->AsStruct();
  // The class type is static and shared, so the function is added only while the list is empty; a
  // repeated run in the same process finds it there.
  if (pdts->dst_ctFunctions == 0) {
    CDataType_Function *pdtf = mdtNewFunctionType("GetWeight", CTypePtr("FLOAT"), {});
    pdtf->df_tpOwner = CTypePtr(pdts);
    pdts->dst_ptpFunctions = ctrAllocateBlock<CTypePtr>(1);
    pdts->dst_ptpFunctions[0] = CTypePtr(pdtf);
    // The count is raised last, once the block and its entry are filled, so it does not cover an
    // unset slot.
    pdts->dst_ctFunctions = 1;
  }
  // This setting is global. It must be in place before the first query, and it is cleared at the
  // end so that later tests do not inherit it.
  macSetHintClass(CMacroTestThing::md_pdtClassType);
  CFunctionObjectExpression foe;
  foe.foe_poeObject = macNew<CThisObjectExpression>();
  foe.foe_idFunction = IDENT("GetWeight");
  EXPECT_EQ(foe.GetStaticType(), mdtFindTypeByName("FLOAT"));
  foe.foe_idFunction = IDENT("NoSuchFunction");
  EXPECT_EQ(foe.GetStaticType(), nullptr);
  foe.foe_poeObject.reset();
  // The known name is put back so that the null result comes from the missing object and not from
  // a failed name lookup.
  foe.foe_idFunction = IDENT("GetWeight");
  EXPECT_EQ(foe.GetStaticType(), nullptr) << "a global call has no class to look in";
  macSetHintClass(nullptr);
}

} // namespace
