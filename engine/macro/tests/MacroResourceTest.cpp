// Macro programs as resources: ".mac" files saved and read back through the resource system in both
// metadata forms, programs of the older stored forms brought up to date after a load, the service that
// registers the file type, and the editor's completion lists that the metadata fills.

#include "MacroTestSupport.h"

#include "core/base/CodeGuard.h"
#include "core/base/ElementBlock.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/ZipArchive.h"
#include "core/meta/CallStub.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/ObjectCloning.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/platform/ProgramInfo.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Classes whose functions and events the editor completes: a base and a class derived from it.
class CMacroCompletionBase : public CObject {
  MD_DECLARE_CLASS(CMacroCompletionBase)
};
class CMacroCompletionThing : public CMacroCompletionBase {
  MD_DECLARE_CLASS(CMacroCompletionThing)
};
class CMacroCompletionAbstract : public CObject {
  MD_DECLARE_CLASS(CMacroCompletionAbstract)
};

// A condition that counts the enter and leave calls it hears.
class CMacroCountingCondition : public CBoolMacroExpression {
  MD_DECLARE_CLASS(CMacroCountingCondition)
public:
  INDEX mcc_ctEntered = 0;
  INDEX mcc_ctLeft = 0;
  const char *GetClassName() const override { return "CMacroCountingCondition"; }
  BOOL Evaluate() override { return TRUE; }
  void OnEnter() override { mcc_ctEntered++; }
  void OnLeave() override { mcc_ctLeft++; }
};

// A stored state that keeps a variable of the older form, which names an object of the same file.
class CMacroTestVariables : public CObject {
  MD_DECLARE_CLASS(CMacroTestVariables)
public:
  CMacroVariableInstance mtv_mviObject;
  CMacroVariableInstance mtv_mviValue;
  CMacroTestThing *mtv_pThing = nullptr;
  ~CMacroTestVariables() override { macDeleteOwned(mtv_pThing); }
};

MD_MODULE("MacroTest");

MD_BEGIN_CLASS(CMacroTestVariables, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(mtv_mviObject, "1")
  MD_MEMBER(mtv_mviValue, "2")
  MD_MEMBER(mtv_pThing, "3").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CMacroCountingCondition, CBoolMacroExpression, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CMacroCompletionBase, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CMacroCompletionThing, CMacroCompletionBase, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CMacroCompletionAbstract, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

namespace {

// A fresh folder as the root of the file system, with the resource-type registry and the handler of
// metadata files.
class MacroResourceTest : public ::testing::Test {
protected:
  void SetUp() override {
    mactSetUp();
    resRegisterResourceFileType();
    zipUnmountAll();
    mrt_td.Write("Game/Bin/telmora", "program");
    const std::string strProgram = mrt_td.File("Game/Bin/telmora");
    sysSetProgramPath(strProgram.c_str());
    filStartup(strProgram.c_str(), "nozips");
    resCreateResourceTypeRegistry();
    mrt_bOldText = md_bSaveAsText;
  }
  void TearDown() override {
    md_bSaveAsText = mrt_bOldText;
    for (CResourceFile *prf : resGetFiles()) {
      if (strHasPrefix(prf->GetFileName(), "Data/")) memDeleteObject(prf);
    }
    resDeleteResourceTypeRegistry();
    zipUnmountAll();
    sysSetProgramPath("");
    filSetRootDirectory("");
  }

  // Saves the program as the only resource of a new file, frees the file, and reads it back through the
  // stock; the program read, or null.
  static CMacroProgram *SaveAndReload(CMacroProgram *pmp, const char *strPath) {
    CResourceFile *prf = memNew<CResourceFile>();
    prf->SetFileName(strPath);
    prf->AddResource(pmp);
    prf->Save();
    memDeleteObject(prf);
    CResourceFile *prfLoaded = resObtainFile(strPath);
    if (prfLoaded == nullptr) return nullptr;
    return dynamic_cast<CMacroProgram *>(prfLoaded->GetDefaultResource().Get());
  }

  static CMacroProgram *Parsed(const std::string &strText) {
    CMacroProgram *pmp = memNew<CMacroProgram>();
    pmp->ParseText(strText.c_str(), "test.mac");
    return pmp;
  }

  static std::vector<std::string> MarkerClasses(const CMacroProgram &mp) {
    std::vector<std::string> astr;
    for (CMacroSourceMarker *pmsm : mp.mp_msProgramSource.msrc_cmsmMarkers) astr.push_back(pmsm->GetClassName());
    return astr;
  }

  CTempDir mrt_td{true};
  BOOL mrt_bOldText = FALSE;
};

TEST_F(MacroResourceTest, AProgramOfEveryKindReadsBackFromAMacFileInBothForms) {
  for (const BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    md_bSaveAsText = bText;
    // Every statement and expression kind, and a function whose body failed to parse.
    const std::string strText = std::string(mact_strEveryKind) + "Macro Broken ?\n{\n  Wait (\n}\n";
    CMacroProgram *pmp = Parsed(strText);
    const std::string strWritten = mactWritten(*pmp);
    const std::vector<std::string> astrMarkers = MarkerClasses(*pmp);
    const INDEX ctFunctions = pmp->mp_cmfFunctions.Count();
    const INDEX ctIds = pmp->mp_ctIds;
    ASSERT_TRUE(pmp->mp_bHasErrors);

    CMacroProgram *pmpLoaded = SaveAndReload(pmp, bText ? "Data/EveryKindText.mac" : "Data/EveryKind.mac");
    ASSERT_NE(pmpLoaded, nullptr);
    EXPECT_EQ(mactWritten(*pmpLoaded), strWritten) << "the stored text";
    EXPECT_EQ(MarkerClasses(*pmpLoaded), astrMarkers) << "the stored markers";
    EXPECT_EQ(pmpLoaded->mp_cmfFunctions.Count(), ctFunctions);
    EXPECT_EQ(pmpLoaded->mp_ctIds, ctIds);
    EXPECT_TRUE(pmpLoaded->mp_bHasErrors);
    for (CMacroSourceMarker *pmsm : pmpLoaded->mp_msProgramSource.msrc_cmsmMarkers) {
      EXPECT_EQ(pmsm->msm_pmsrcOwner, &pmpLoaded->mp_msProgramSource) << "markers know their source again";
    }
    // The functions themselves were stored: written again from them, the text is the same.
    pmpLoaded->WriteSource();
    EXPECT_EQ(mactWritten(*pmpLoaded), strWritten) << "the text written from the stored functions";
    ASSERT_NE(pmpLoaded->FindFunction(IDENT("Other")), nullptr);
    EXPECT_EQ(pmpLoaded->FindFunction(IDENT("Other"))->mf_idHintClass, IDENT("CMacroTestThing"));
  }
}

TEST_F(MacroResourceTest, AProgramReadFromAMacFileRuns) {
  CMacroProgram *pmp = Parsed(mactProgram({"x=4", "for (i=0; i<2; i=i+1) {", "Print x*i", "}",
                                           "If (x==4) {", "Print \"four\"", "}", "Wait (1.00 sec)", "Print \"late\""}));
  CMacroProgram *pmpLoaded = SaveAndReload(pmp, "Data/Runs.mac");
  ASSERT_NE(pmpLoaded, nullptr);
  CMacroTestWorld tw;
  CMacroInterpreter mi;
  CLogWatch lw;
  ASSERT_NE(mi.StartFunction(pmpLoaded, IDENT("Main")), nullptr);
  mi.RunAll();
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"0", "4", "four"}));
  mi.RunAll(); // the wait's first evaluation takes its start time
  tw.Advance(1.5f);
  mi.RunAll();
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"0", "4", "four", "late"}));
}

// A program stored in the older forms: Print with a text, Action with its arguments as texts, If with one
// condition and block, a time condition with only its number, an event condition with one event and the
// wait-for-all switch; and no stored text. Reading it brings every segment to the current form and writes
// the text from them.
TEST_F(MacroResourceTest, OlderStoredFormsAreUpgradedAfterALoad) {
  CMacroProgram *pmp = memNew<CMacroProgram>();
  auto *pmsb = static_cast<CMacroStatementBlock *>(pmp->mp_cmfFunctions[0]->mf_pmsbStatementBlock.get());

  auto pPrint = macNew<CMacroStatementPrint>();
  pPrint->ms_strText = "hello";
  pmsb->mp_cStatements.push_back(std::move(pPrint));

  auto pAction = macNew<CObjectActionStatement>();
  pAction->ms_poeObject = macNew<CThisObjectExpression>();
  pAction->ms_idFunction = IDENT("Go");
  pAction->ms_astrInputs.Push("a");
  pAction->ms_astrInputs.Push("b c");
  pmsb->mp_cStatements.push_back(std::move(pAction));

  auto pIf = macNew<CMacroStatementIf>();
  pIf->if_pbmeCondition = macNew<CTrueMacroExpression>();
  pIf->if_pmsStatementBlock = macNew<CMacroStatementBlock>(FALSE);
  pIf->if_pmsStatementBlock->mp_cStatements.push_back(macNew<CMacroStatementBreak>());
  pmsb->mp_cStatements.push_back(std::move(pIf));

  auto pTime = macNew<CTimeMacroExpression>();
  pTime->me_fWaitPeriod = 2.5f;
  auto pWaitTime = macNew<CMacroStatementWait>();
  pWaitTime->ms_pbmeExpression = std::move(pTime);
  pmsb->mp_cStatements.push_back(std::move(pWaitTime));

  auto pEvent = macNew<CEventBoolExpression>();
  pEvent->ebe_poeObject = macNew<CThisObjectExpression>();
  pEvent->ebe_idEvent = IDENT("Fire");
  pEvent->ebe_bWaitForAll = TRUE;
  auto pWaitEvent = macNew<CMacroStatementWait>();
  pWaitEvent->ms_pbmeExpression = std::move(pEvent);
  pmsb->mp_cStatements.push_back(std::move(pWaitEvent));
  ASSERT_TRUE(pmp->mp_msProgramSource.msrc_strSource.IsEmpty());

  CMacroProgram *pmpLoaded = SaveAndReload(pmp, "Data/Old.mac");
  ASSERT_NE(pmpLoaded, nullptr);
  EXPECT_EQ(mactWritten(*pmpLoaded), mactProgram({"Print \"hello\"", "Action This.Go(\"a\",\"b c\")", "If (True) {",
                                                  "  Break", "}", "Wait (2.50 sec)", "Wait (event all(This.Fire))"}));

  auto *pmsbLoaded = static_cast<CMacroStatementBlock *>(pmpLoaded->mp_cmfFunctions[0]->mf_pmsbStatementBlock.get());
  ASSERT_EQ(pmsbLoaded->mp_cStatements.Count(), 5);
  auto *pPrintLoaded = static_cast<CMacroStatementPrint *>(pmsbLoaded->mp_cStatements[0]);
  EXPECT_TRUE(pPrintLoaded->ms_strText.IsEmpty());
  auto *pActionLoaded = static_cast<CObjectActionStatement *>(pmsbLoaded->mp_cStatements[1]);
  EXPECT_EQ(pActionLoaded->ms_astrInputs.Count(), 0);
  EXPECT_EQ(pActionLoaded->ms_cmvFunctionArguments.Count(), 2);
  auto *pIfLoaded = static_cast<CMacroStatementIf *>(pmsbLoaded->mp_cStatements[2]);
  EXPECT_EQ(pIfLoaded->if_pbmeCondition.get(), nullptr);
  EXPECT_EQ(pIfLoaded->if_pmsStatementBlock.get(), nullptr);
  ASSERT_EQ(pIfLoaded->if_cifcClauses.Count(), 1);
  EXPECT_EQ(pIfLoaded->if_cifcClauses[0]->ifc_pmsStatementBlock->ms_pmsParent, pIfLoaded);
  auto *pEventLoaded = static_cast<CEventBoolExpression *>(
      static_cast<CMacroStatementWait *>(pmsbLoaded->mp_cStatements[4])->ms_pbmeExpression.get());
  EXPECT_EQ(pEventLoaded->ebe_eetType, EET_ALL);
  EXPECT_FALSE(pEventLoaded->ebe_bWaitForAll);
  EXPECT_EQ(pEventLoaded->ebe_poeObject.get(), nullptr);
  EXPECT_TRUE(pEventLoaded->ebe_idEvent.IsEmpty());
  ASSERT_EQ(pEventLoaded->ebe_aseEvents.Count(), 1);
  EXPECT_EQ(pEventLoaded->ebe_aseEvents[0]->se_idEvent, IDENT("Fire"));

  // The upgraded program runs: the If's block breaks out of nothing and the Print says its text.
  CMacroTestWorld tw;
  CMacroInterpreter mi;
  CLogWatch lw;
  ASSERT_NE(mi.StartFunction(pmpLoaded, IDENT("Main")), nullptr);
  mi.RunAll();
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"hello"}));
}

TEST_F(MacroResourceTest, AStoredTextIsKeptAndTypedConstantsRebuildTheirValues) {
  CMacroProgram *pmp = Parsed(mactProgram({"Print 7"}));
  pmp->mp_msProgramSource.msrc_strSource = "kept as stored";
  CMacroProgram *pmpLoaded = SaveAndReload(pmp, "Data/Kept.mac");
  ASSERT_NE(pmpLoaded, nullptr);
  EXPECT_EQ(mactWritten(*pmpLoaded), "kept as stored");

  // A constant whose stored value disagrees with its number holds the number's value after the load.
  CMacroProgram *pmpConst = Parsed(mactProgram({"Print 7"}));
  auto *pmsb = static_cast<CMacroStatementBlock *>(pmpConst->mp_cmfFunctions[0]->mf_pmsbStatementBlock.get());
  auto *pPrint = static_cast<CMacroStatementPrint *>(pmsb->mp_cStatements[0]);
  auto *pConst = dynamic_cast<CIntegerConstObjectExpression *>(pPrint->ms_poeValue.get());
  ASSERT_NE(pConst, nullptr);
  pConst->me_vntValue = CVariant::FromINDEX(99);
  CMacroProgram *pmpConstLoaded = SaveAndReload(pmpConst, "Data/Const.mac");
  ASSERT_NE(pmpConstLoaded, nullptr);
  CMacroTestWorld tw;
  CMacroInterpreter mi;
  CLogWatch lw;
  ASSERT_NE(mi.StartFunction(pmpConstLoaded, IDENT("Main")), nullptr);
  mi.RunAll();
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"7"}));
}

TEST_F(MacroResourceTest, TheServiceRegistersTheMacFileType) {
  CService *psvc = svcFindService(IDENT("Service.MacroProgram"));
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.Application"));
  EXPECT_EQ(psvc->svc_iRunLevel, 11);
  EXPECT_EQ(psvc->svc_iPriority, 100);
  EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);

  CResourceTypeInfo rti;
  EXPECT_FALSE(resGetResourceTypeInfo("CMacroProgram", rti, FALSE));
  svcStart(psvc);
  ASSERT_TRUE(resGetResourceTypeInfo("CMacroProgram", rti, FALSE));
  EXPECT_STREQ(rti.rti_strGroup.ConstData(), "Macro programs");
  EXPECT_STREQ(rti.rti_strMask.ConstData(), "*.mac");
  EXPECT_STREQ(rti.rti_strClasses.ConstData(), "CMacroProgram");
  EXPECT_STREQ(rti.rti_strSingular.ConstData(), "Macro program");
  svcStop(psvc);
  EXPECT_FALSE(resGetResourceTypeInfo("CMacroProgram", rti, FALSE));
}

std::vector<std::string> Shown(const std::vector<CMacroCompletionItem> &aItems) {
  std::vector<std::string> astr;
  for (const CMacroCompletionItem &mci : aItems) astr.push_back(mci.mci_strShown.ConstData());
  return astr;
}

std::string InsertedFor(const std::vector<CMacroCompletionItem> &aItems, const char *strShown) {
  for (const CMacroCompletionItem &mci : aItems) {
    if (mci.mci_strShown == strShown) return mci.mci_strInserted.ConstData();
  }
  return "(none)";
}

TEST_F(MacroResourceTest, StatementAndConditionPlacesOfferTheRegisteredClasses) {
  std::vector<CMacroCompletionItem> aItems;
  CStatementSourceMarker().GetCompletionList(aItems);
  // Every creatable statement class with a short name; blocks, blank lines and kept errors have none.
  EXPECT_EQ(aItems.size(), 16u);
  struct Case {
    const char *strShown;
    const char *strInserted;
  };
  const Case acasesStatements[] = {
      {"Wait", "Wait ^?"},
      {"If", "If (^?) {\n  }\n"},
      {"RunAsync", "RunAsync ^?.?"},
      {"ActionAsync", "ActionAsync ^?.?()"},
      {"Break", "Break\n"},
      {"Comment", "//"},
      {"Var =", "^?=?"},
  };
  for (const Case &c : acasesStatements) EXPECT_EQ(InsertedFor(aItems, c.strShown), c.strInserted) << c.strShown;
  EXPECT_EQ(InsertedFor(aItems, "Block"), "(none)");

  CBoolExpressionSourceMarker().GetCompletionList(aItems);
  // Twelve conditions and the eight comparisons.
  EXPECT_EQ(aItems.size(), 20u);
  const Case acasesConditions[] = {
      {"? And then ?", "^? And then ?"},
      {"? sec", "^? sec"},
      {"every ? times ?", "every ^?"},
      {"event Object.Event", "event ^?.?"},
      {"?<=?", "^?<=?"},
      {"TRUE", "TRUE"},
  };
  for (const Case &c : acasesConditions) EXPECT_EQ(InsertedFor(aItems, c.strShown), c.strInserted) << c.strShown;
}

// Adds a function type to a class: its parameter types and names as stored, the last parameter first.
void AddFunction(CDataType *pdtClass, const char *strName, ULONG ulFlags, std::initializer_list<CTypePtr> atpStored,
                 std::vector<const char *> astrStoredNames) {
  CDataType_Struct *pdts = pdtClass->AsStruct();
  CDataType_Function *pdtf = mdtNewFunctionType(strName, CTypePtr("void"), atpStored);
  pdtf->dt_ulFlags = ulFlags;
  pdtf->df_tpOwner = CTypePtr(pdts);
  for (INDEX i = 0; i < pdtf->df_ctArguments; i++) pdtf->df_pArguments[i].fa_strName = astrStoredNames[size_t(i)];
  CTypePtr *ptpOld = pdts->dst_ptpFunctions;
  pdts->dst_ptpFunctions = ctrAllocateBlock<CTypePtr>(pdts->dst_ctFunctions + 1);
  for (INDEX i = 0; i < pdts->dst_ctFunctions; i++) pdts->dst_ptpFunctions[i] = ptpOld[i];
  if (ptpOld != nullptr) ctrFreeBlock(ptpOld, pdts->dst_ctFunctions);
  pdts->dst_ptpFunctions[pdts->dst_ctFunctions++] = CTypePtr(pdtf);
}

void SetHints(CDataType *pdtClass, std::vector<std::pair<const char *, const char *>> aHints) {
  CDataType_Struct *pdts = pdtClass->AsStruct();
  if (pdts->dst_pHints != nullptr) ctrFreeBlock(pdts->dst_pHints, pdts->dst_ctHints);
  pdts->dst_ctHints = INDEX(aHints.size());
  pdts->dst_pHints = ctrAllocateBlock<CDataType_Hint>(pdts->dst_ctHints);
  for (INDEX i = 0; i < pdts->dst_ctHints; i++) {
    pdts->dst_pHints[i].h_strName = aHints[size_t(i)].first;
    pdts->dst_pHints[i].h_strValue = aHints[size_t(i)].second;
  }
}

TEST_F(MacroResourceTest, FunctionAndEventPlacesOfferWhatTheClassDeclares) {
  static const bool s_bAdded = [] {
    CDataType *pdtBase = CMacroCompletionBase::md_pdtClassType;
    CDataType *pdtThing = CMacroCompletionThing::md_pdtClassType;
    // Fire(INDEX iCount, FLOAT fPower), stored last parameter first.
    AddFunction(pdtBase, "Fire", MAC_FUNCTION_FLAG, {CTypePtr("FLOAT"), CTypePtr("INDEX")}, {"fPower", "iCount"});
    AddFunction(pdtBase, "Walk", MAC_LATENT_FLAG, {}, {});
    AddFunction(pdtBase, "Hidden", 0, {}, {});
    AddFunction(pdtThing, "walk", MAC_FUNCTION_FLAG, {}, {});
    AddFunction(pdtThing, "Open", MAC_LATENT_FLAG, {CTypePtr("CString")}, {"strHow"});
    SetHints(pdtBase, {{"Event", "Touched"}, {"Colour", "Red"}});
    SetHints(pdtThing, {{"event", "Opened"}});
    return true;
  }();
  (void)s_bAdded;

  std::vector<CMacroCompletionItem> aItems;
  CFunctionSourceMarker msmFunctions;
  msmFunctions.fsm_pdtType = CMacroCompletionThing::md_pdtClassType;
  msmFunctions.GetCompletionList(aItems);
  // The class's own functions first; its "walk()" hides the base's "Walk()" (letter case aside).
  EXPECT_EQ(Shown(aItems), (std::vector<std::string>{"walk()", "Open(CString strHow)", "Fire(INDEX iCount, FLOAT fPower)"}));
  ASSERT_EQ(aItems.size(), 3u);
  EXPECT_TRUE(aItems[0].mci_idIcon.IsEmpty());
  EXPECT_EQ(aItems[1].mci_idIcon, IDENT("Icon.Clock")) << "a latent function";
  EXPECT_EQ(std::string(aItems[2].mci_strInserted.ConstData()), "Fire(INDEX iCount, FLOAT fPower)");

  msmFunctions.fsm_pdtType = CMacroCompletionBase::md_pdtClassType;
  msmFunctions.GetCompletionList(aItems);
  EXPECT_EQ(Shown(aItems), (std::vector<std::string>{"Fire(INDEX iCount, FLOAT fPower)", "Walk()"}));
  msmFunctions.fsm_pdtType = mdtFindTypeByName("INDEX");
  msmFunctions.GetCompletionList(aItems);
  EXPECT_TRUE(aItems.empty()) << "a type that is no class";

  // The hint class of the function being parsed is what "This" completes.
  macSetHintClass(CMacroCompletionBase::md_pdtClassType);
  CThisHintSourceMarker().GetCompletionList(aItems);
  EXPECT_EQ(Shown(aItems), (std::vector<std::string>{"Fire(INDEX iCount, FLOAT fPower)", "Walk()"}));
  macSetHintClass(nullptr);
  CThisHintSourceMarker().GetCompletionList(aItems);
  EXPECT_TRUE(aItems.empty());

  CEventSourceMarker msmEvents;
  msmEvents.esm_pdtType = CMacroCompletionThing::md_pdtClassType;
  msmEvents.GetCompletionList(aItems);
  EXPECT_EQ(Shown(aItems), (std::vector<std::string>{"Opened", "Touched"}));
  msmEvents.esm_pdtType = CMacroCompletionAbstract::md_pdtClassType;
  msmEvents.GetCompletionList(aItems);
  EXPECT_TRUE(aItems.empty()) << "an abstract class sends no events";
  msmEvents.esm_pdtType = nullptr;
  msmEvents.GetCompletionList(aItems);
  EXPECT_TRUE(aItems.empty());
}

TEST_F(MacroResourceTest, AnIfOfTheOlderFormPassesEnterAndLeaveToItsCondition) {
  auto pIf = macNew<CMacroStatementIf>();
  auto *pCondition = memNew<CMacroCountingCondition>();
  pIf->if_pbmeCondition.reset(pCondition);
  pIf->if_pmsStatementBlock = macNew<CMacroStatementBlock>(FALSE);
  pIf->OnEnter();
  pIf->OnLeave();
  pIf->OnLeave();
  EXPECT_EQ(pCondition->mcc_ctEntered, 1);
  EXPECT_EQ(pCondition->mcc_ctLeft, 2);
  // After the load the condition belongs to a clause, which the If evaluates only when it chooses a branch.
  pIf->AfterLoad();
  ASSERT_EQ(pIf->if_cifcClauses.size(), 1u);
  EXPECT_EQ(pIf->if_cifcClauses[0]->ifc_pbmeCondition.get(), pCondition);
  pIf->OnEnter();
  pIf->OnLeave();
  EXPECT_EQ(pCondition->mcc_ctEntered, 1);
  EXPECT_EQ(pCondition->mcc_ctLeft, 2);
}

// The editor shows a statement by its caption (the class's describe operation); the class's display name holds
// its description. The async forms have no caption of their own: their base's shows their keyword.
TEST_F(MacroResourceTest, StatementClassesCarryTheirCaptionsAndDescriptions) {
  struct Case {
    const char *strClass;
    const char *strCaption;
    const char *strDescription;
  };
  const Case acases[] = {
      {"CMacroStatementBlock", "Block", ""},
      {"CMacroStatementComment", "Comment", "Comment"},
      {"CMacroStatementNewLine", "Blank line", "Blank line"},
      {"CMacroStatementError", "ERROR", ""},
      {"CMacroStatementRunMacro", "Run", "Run Object.Macro"},
      {"CMacroStatementRunAsyncMacro", "RunAsync", "RunAsync Object.Macro"},
      {"CObjectActionStatement", "Action", "Action Object.Function()"},
      {"CObjectActionAsyncStatement", "ActionAsync", "ActionAsync Object.Function()"},
      {"CMacroStatementWait", "Wait", "Wait ?"},
      {"CMacroStatementNotify", "Send event", "Send event Object.Event"},
      {"CMacroStatementPrint", "Print", "Print <quoted text>"},
      {"CMacroStatementIf", "If", ""},
      {"CMacroStatementForeach", "foreach", ""},
      {"CMacroStatementFor", "for", ""},
      {"CMacroStatementBreak", "Break", ""},
      {"CMacroStatementExitThread", "ExitThread", ""},
      {"CMacroStatementExitAllThreads", "ExitAllThreads", ""},
      {"CVarTypeHintStatement", "Var Type Hint", "var Type Name"},
      {"CVarAssignmentStatement", "Var =", "var ="},
      {"COnHandler", "On", ""},
      {"COnHandlerError", "ERROR", ""},
  };
  for (const Case &c : acases) {
    CDataType *pdt = mdtFindTypeByName(c.strClass);
    ASSERT_NE(pdt, nullptr) << c.strClass;
    ASSERT_NE(pdt->AsStruct(), nullptr) << c.strClass;
    EXPECT_STREQ(pdt->AsStruct()->dst_idDisplayName.ConstData(), c.strDescription) << c.strClass;
    const CMetaPointer mp = mdtNewObject(CTypePtr(pdt));
    ASSERT_NE(mp.mp_pObject, nullptr) << c.strClass;
    EXPECT_EQ(std::string(mdtGetObjectDescription(pdt, mp.mp_pObject).ConstData()), c.strCaption) << c.strClass;
    memDeleteObject(static_cast<CObject *>(mp.mp_pObject));
  }
}

TEST_F(MacroResourceTest, ParseErrorsAreMetadataRecords) {
  CDataType *pdt = mdtFindTypeByName("CMacroError");
  ASSERT_NE(pdt, nullptr);
  const CDataType_Struct *pdts = pdt->AsStruct();
  ASSERT_NE(pdts, nullptr);
  EXPECT_EQ(pdt->dt_iFormat, 1);
  EXPECT_EQ(pdts->GetBase(), nullptr);
  ASSERT_EQ(pdts->dst_ctMembers, 3);
  const char *astrMembers[] = {"mer_strErrorDescription", "mer_strSourceCode", "mer_iLineNumber"};
  for (INDEX i = 0; i < 3; i++) {
    const CDataType_StructMember *psm = pdts->FindMember(astrMembers[i]);
    ASSERT_NE(psm, nullptr) << astrMembers[i];
  }
}

// The queries about declared variables need the program being parsed: without one each reports once.
TEST_F(MacroResourceTest, VariableQueriesWithoutAProgramReportOnce) {
  static INDEX s_ctReports = 0;
  s_ctReports = 0;
  dbgRearmCodeGuards();
  const FCodeGuardHook pfOld = dbgSetCodeGuardHook([](const char *, int) { s_ctReports++; });
  macSetCurrentProgram(nullptr);
  for (INDEX i = 0; i < 2; i++) {
    EXPECT_FALSE(macEnvHasVariable(IDENT("x")));
    EXPECT_FALSE(macEnvIsVariableValid(IDENT("x")));
    macEnvSetVariable(IDENT("x"), CVariant::FromINDEX(1));
    macEnvSetVariableType(IDENT("x"), nullptr);
  }
  dbgSetCodeGuardHook(pfOld);
  EXPECT_EQ(s_ctReports, 4);
}

// Variable instances are metadata records: they read back with their names, numbers and values, and one
// stored with an object in place of a value holds a handle of that object after the load.
TEST_F(MacroResourceTest, VariableInstancesReadBackAndTurnStoredObjectsIntoHandles) {
  for (const BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    md_bSaveAsText = bText;
    CMacroTestVariables tv;
    tv.mtv_pThing = memNew<CMacroTestThing>();
    tv.mtv_pThing->mtt_iTag = 12;
    tv.mtv_mviObject.mvi_idName = IDENT("target");
    tv.mtv_mviObject.mvi_iID = 4;
    tv.mtv_mviObject.mvi_pobObject = tv.mtv_pThing;
    tv.mtv_mviValue.mvi_idName = IDENT("count");
    tv.mtv_mviValue.mvi_iID = 5;
    tv.mtv_mviValue.mvi_vntValue = CVariant::FromINDEX(9);
    CStream strm;
    strm.OpenMemory();
    mdWriteMetaFile(strm, CMacroTestVariables::md_pdtClassType, &tv);
    strm.SetPos(0);
    const CMetaPointer mp = mdReadMetaStream(strm);
    ASSERT_EQ(mp.mp_pdtDataType, CMacroTestVariables::md_pdtClassType);
    auto *ptvLoaded = static_cast<CMacroTestVariables *>(mp.mp_pObject);
    ASSERT_NE(ptvLoaded->mtv_pThing, nullptr);
    EXPECT_EQ(ptvLoaded->mtv_pThing->mtt_iTag, 12);
    EXPECT_EQ(ptvLoaded->mtv_mviObject.mvi_idName, IDENT("target"));
    EXPECT_EQ(ptvLoaded->mtv_mviObject.mvi_iID, 4);
    EXPECT_EQ(ptvLoaded->mtv_mviObject.mvi_pobObject, nullptr);
    ASSERT_TRUE(ptvLoaded->mtv_mviObject.mvi_vntValue.IsHANDLE());
    EXPECT_EQ(ptvLoaded->mtv_mviObject.mvi_vntValue.GetHandle().GetObject(), ptvLoaded->mtv_pThing);
    EXPECT_EQ(ptvLoaded->mtv_mviValue.mvi_idName, IDENT("count"));
    EXPECT_EQ(ptvLoaded->mtv_mviValue.mvi_iID, 5);
    EXPECT_EQ(ptvLoaded->mtv_mviValue.mvi_vntValue.GetINDEX(), 9);
    memDeleteObject(ptvLoaded);
  }
}

// A running state saves and loads: Main waits in a latent Run for Child, which waits a second. Read into a
// fresh interpreter, Child finds its Wait again and, once the second has passed, prints and ends; its end
// resumes Main past the Run, which prints in the same round.
TEST_F(MacroResourceTest, ARunningStateWithAWaitAndALatentRunReadsBackAndRunsOn) {
  for (const BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    md_bSaveAsText = bText;
    CMacroProgram *pmp = Parsed("Macro Main ?\n{\n  Run me.Child\n  Print 2\n}\n"
                                "Macro Child ?\n{\n  Wait (1.00 sec)\n  Print 1\n}\n");
    ASSERT_FALSE(pmp->mp_bHasErrors);
    CMacroProgram *pmpLoaded = SaveAndReload(pmp, bText ? "Data/StateText.mac" : "Data/StateBinary.mac");
    ASSERT_NE(pmpLoaded, nullptr);
    CMacroTestWorld tw;
    CMacroTestThings things;
    CStream strm;
    strm.OpenMemory();
    {
      CMacroInterpreter mi;
      mi.mi_pmii->SetGlobalVariable(IDENT("me"), CMacroTestThings::HandleOf(things.New(1)));
      ASSERT_NE(mi.StartFunction(pmpLoaded, IDENT("Main")), nullptr);
      CLogWatch lw;
      mi.RunAll(); // Main starts Child and blocks on the Run
      mi.RunAll(); // Child enters its Wait
      mi.RunAll(); // the Wait's first evaluation takes its start time
      ASSERT_EQ(mi.GetThreadCount(), 2);
      EXPECT_EQ(mi.GetThread(1)->mt_ceiExpressions.Count(), 1);
      EXPECT_TRUE(mi.GetThread(0)->mt_bBlockedByLatent);
      EXPECT_TRUE(mi.GetThread(1)->mt_mlidParent.IsValid());
      EXPECT_TRUE(mactPrints(lw).empty());
      mdWriteMetaFile(strm, CMacroInterpreterImp::md_pdtClassType, mi.mi_pmii.get());
    }
    strm.SetPos(0);
    const CMetaPointer mp = mdReadMetaStream(strm);
    ASSERT_EQ(mp.mp_pdtDataType, CMacroInterpreterImp::md_pdtClassType);
    CMacroInterpreter mi;
    mi.mi_pmii.reset(static_cast<CMacroInterpreterImp *>(mp.mp_pObject));
    ASSERT_EQ(mi.GetThreadCount(), 2);
    CMacroThread *pmtMain = mi.GetThread(0);
    CMacroThread *pmtChild = mi.GetThread(1);
    EXPECT_EQ(pmtMain->GetInterpreterImp(), mi.mi_pmii.get());
    EXPECT_EQ(pmtMain->mt_pmpMacro.Get(), pmpLoaded);
    ASSERT_NE(pmtChild->GetCurrentStatement(), nullptr);
    EXPECT_STREQ(pmtChild->GetCurrentStatement()->GetClassName(), "CMacroStatementWait");
    EXPECT_EQ(pmtChild->mt_mlidParent.mlid_hThread.Get(), pmtMain);
    ASSERT_EQ(pmtChild->mt_ceiExpressions.Count(), 1);
    EXPECT_STREQ(pmtChild->mt_ceiExpressions[0]->mdGetDataType()->GetName().ConstData(), "CTimeMacroExpressionInstance");
    CLogWatch lw;
    mi.RunAll(); // the second has not passed: nothing moves
    EXPECT_TRUE(mactPrints(lw).empty());
    tw.Advance(1.5f);
    mi.RunAll();
    EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(pmtChild->IsFinished());
    EXPECT_TRUE(pmtMain->IsFinished());
  }
}

// A copy of a running state is a state of its own: its threads find their statements again after the copy
// and run on, while the source stays where it was.
TEST_F(MacroResourceTest, ACopyOfARunningStateRunsOnByItself) {
  CMacroProgram *pmpLoaded = SaveAndReload(Parsed("Macro Main ?\n{\n  Run me.Child\n  Print 2\n}\n"
                                                  "Macro Child ?\n{\n  Wait (1.00 sec)\n  Print 1\n}\n"),
                                           "Data/Copied.mac");
  ASSERT_NE(pmpLoaded, nullptr);
  CMacroTestWorld tw;
  CMacroTestThings things;
  CMacroInterpreter mi;
  mi.mi_pmii->SetGlobalVariable(IDENT("me"), CMacroTestThings::HandleOf(things.New(1)));
  ASSERT_NE(mi.StartFunction(pmpLoaded, IDENT("Main")), nullptr);
  // Main blocks on the Run; Child enters its Wait, whose first evaluation takes its start time.
  for (INDEX i = 0; i < 3; i++) mi.RunAll();
  CMetaPointer mp;
  objCloneObject(mp, CMacroInterpreterImp::md_pdtClassType, mi.mi_pmii.get());
  ASSERT_EQ(mp.mp_pdtDataType, CMacroInterpreterImp::md_pdtClassType);
  CMacroInterpreter miCopy;
  miCopy.mi_pmii.reset(static_cast<CMacroInterpreterImp *>(mp.mp_pObject));
  ASSERT_EQ(miCopy.GetThreadCount(), 2);
  CMacroThread *pmtChild = miCopy.GetThread(1);
  ASSERT_NE(pmtChild->GetCurrentStatement(), nullptr);
  EXPECT_STREQ(pmtChild->GetCurrentStatement()->GetClassName(), "CMacroStatementWait");
  EXPECT_EQ(pmtChild->mt_mlidParent.mlid_hThread.Get(), miCopy.GetThread(0));
  EXPECT_EQ(pmtChild->GetInterpreterImp(), miCopy.mi_pmii.get());
  EXPECT_EQ(pmtChild->mt_ceiExpressions.Count(), 1);
  EXPECT_TRUE(miCopy.mi_pmii->HasGlobalVariable(IDENT("me")));
  tw.Advance(1.5f);
  CLogWatch lw;
  miCopy.RunAll();
  EXPECT_EQ(mactPrints(lw), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(miCopy.GetThread(0)->IsFinished());
  EXPECT_FALSE(mi.GetThread(0)->IsFinished());
  EXPECT_FALSE(mi.GetThread(1)->IsFinished());
}

} // namespace
