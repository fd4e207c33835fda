// Document groups: the standard group registered at start, its document types and icons, the table's
// replacement in place, refused registrations, and the macro compile log preference page.

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/testing/LogWatch.h"
#include "editor/DocumentGroup.h"
#include "editor/DocumentTypes.h"
#include "gui/core/Preferences.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Counts runs of the CTestGroup destructor, which is how the tests see that the registry has
// deleted a group it held. SetUp puts it back to zero, so groups that an earlier TearDown removed
// do not count.
INDEX g_ctTestGroupsDeleted = 0;

class CTestGroup : public CDocumentGroup {
public:
  ~CTestGroup() override { g_ctTestGroupsDeleted++; }
  void GetName(CString &strName) override { strName = "Test"; }
  void CreateDocument(IDENT) override {}
  void GetDocumentTypes(CStaticStackArray<IDENT> &) override {}
};

std::vector<std::string> g_astrCreated;
// Takes the place of the real create function. The parent goes into the same string as the type,
// so a single comparison checks both arguments, as in "DocumentType.B without parent".
void RecordCreate(IDENT idType, CGuiNode *pgnParent) {
  g_astrCreated.push_back(std::string(idType.ConstData()) + (pgnParent == nullptr ? " without parent" : ""));
}

class DocumentGroupTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // The type table is global. It is emptied here and again in TearDown, so neither leftovers of
    // another test nor this test's types leak across.
    guiGetDocumentTypeTable().Clear();
    StartEngineGui(64, 64);
    g_ctTestGroupsDeleted = 0;
    g_astrCreated.clear();
    // Taken after the engine start, so the groups registered by the start are in the list and
    // TearDown leaves them alone.
    dgt_astrGroupsAtStart = GroupNames();
  }
  void TearDown() override {
    // The groups a test registered go, so that no later test finds them.
    for (const std::string &str : GroupNames()) {
      // The loop runs over a copy of the names, so unregistering inside it is harmless. The
      // comparison is by name: a group that replaced one from the start under the same identifier
      // stays registered.
      if (std::find(dgt_astrGroupsAtStart.begin(), dgt_astrGroupsAtStart.end(), str) == dgt_astrGroupsAtStart.end()) {
        guiUnregisterDocumentGroup(IDENT(str.c_str()));
      }
    }
    guiGetDocumentTypeTable().Clear();
    CGuiTestFixture::TearDown();
  }
  // The table hands out a new entry that is filled in place, so the order of the calls is the
  // order of the types.
  static void AddType(const char *strType, const char *strIcon, ULONG ulGroup) {
    CDocumentTypeInfo *pdti = guiAddDocumentType();
    pdti->dti_idDocumentType = IDENT(strType);
    pdti->dti_idIcon = IDENT(strIcon);
    pdti->dti_ulGroup = ulGroup;
  }
  // Gives the identifiers in table order, so comparing two results checks both which groups exist
  // and where they stand.
  static std::vector<std::string> GroupNames() {
    CStaticStackArray<CDocumentGroup *> apdg;
    guiGetDocumentGroups(apdg);
    std::vector<std::string> astr;
    for (INDEX i = 0; i < apdg.Count(); i++) astr.push_back(apdg[i]->GetType().ConstData());
    return astr;
  }
  std::vector<std::string> dgt_astrGroupsAtStart;
};

TEST_F(DocumentGroupTest, TheStandardGroupOffersTheTypesWithoutAGroupMarkerInOrder) {
  AddType("DocumentType.A", "Icon.A", 0);
  AddType("DocumentType.Marked", "Icon.M", 3);
  AddType("DocumentType.B", "", 0);
  CDocumentGroup *pdg = guiFindDocumentGroup(IDENT("DocumentGroup.Standard"));
  ASSERT_NE(pdg, nullptr);
  CString strName;
  pdg->GetName(strName);
  EXPECT_EQ(std::string(strName.ConstData()), "Standard");
  // Filled beforehand, so the empty identifier afterwards proves that GetIcon wrote to it.
  IDENT idIcon("Something");
  pdg->GetIcon(idIcon);
  EXPECT_TRUE(idIcon.IsEmpty());
  CStaticStackArray<IDENT> aid;
  pdg->GetDocumentTypes(aid);
  // Three types were added, but the one with group 3 is left out, and the other two keep their
  // order.
  ASSERT_EQ(aid.Count(), 2);
  EXPECT_EQ(aid[0], IDENT("DocumentType.A"));
  EXPECT_EQ(aid[1], IDENT("DocumentType.B"));
  pdg->GetDocumentTypeIcon(idIcon, IDENT("DocumentType.A"));
  EXPECT_EQ(idIcon, IDENT("Icon.A"));

  FCreateDocument pfOld = guiSetCreateDocumentFunction(&RecordCreate);
  pdg->CreateDocument(IDENT("DocumentType.B"));
  // Put back before the expectation, so a failed check cannot leave the recorder installed.
  guiSetCreateDocumentFunction(pfOld);
  EXPECT_EQ(g_astrCreated, std::vector<std::string>{"DocumentType.B without parent"});
}

TEST_F(DocumentGroupTest, ReplacingAGroupKeepsItsSlotAndDeletesTheOldOne) {
  // Allocated with memNew because the registry takes ownership and deletes the group on
  // replacement or removal.
  CTestGroup *ptgFirst = memNew<CTestGroup>();
  ptgFirst->dg_idType = IDENT("DocumentGroup.TestReplace");
  guiRegisterDocumentGroup(ptgFirst);
  const std::vector<std::string> astrBefore = GroupNames();
  ASSERT_GE(astrBefore.size(), 2u);

  // A second standard group takes the first one's place; so does a second test group.
  CStandardDocumentGroup *psdg = memNew<CStandardDocumentGroup>();
  psdg->dg_idType = IDENT("DocumentGroup.Standard");
  guiRegisterDocumentGroup(psdg);
  CTestGroup *ptgSecond = memNew<CTestGroup>();
  ptgSecond->dg_idType = IDENT("DocumentGroup.TestReplace");
  guiRegisterDocumentGroup(ptgSecond);

  EXPECT_EQ(GroupNames(), astrBefore);
  EXPECT_EQ(guiFindDocumentGroup(IDENT("DocumentGroup.Standard")), psdg);
  EXPECT_EQ(guiFindDocumentGroup(IDENT("DocumentGroup.TestReplace")), ptgSecond);
  // Two groups were replaced, but the old standard group is no CTestGroup, so the counter shows
  // just ptgFirst.
  EXPECT_EQ(g_ctTestGroupsDeleted, 1);
  // Registering the same group again changes nothing.
  guiRegisterDocumentGroup(ptgSecond);
  // A count of 2 here would mean that the registry had deleted the very object it was asked to
  // keep.
  EXPECT_EQ(g_ctTestGroupsDeleted, 1);
  EXPECT_EQ(GroupNames(), astrBefore);
}

TEST_F(DocumentGroupTest, AnUnregisteredGroupIsDeletedAndTheOthersKeepTheirOrder) {
  const std::vector<std::string> astrBefore = GroupNames();
  CTestGroup *ptgFirst = memNew<CTestGroup>();
  ptgFirst->dg_idType = IDENT("DocumentGroup.TestFirst");
  guiRegisterDocumentGroup(ptgFirst);
  CTestGroup *ptgSecond = memNew<CTestGroup>();
  ptgSecond->dg_idType = IDENT("DocumentGroup.TestSecond");
  guiRegisterDocumentGroup(ptgSecond);

  guiUnregisterDocumentGroup(IDENT("DocumentGroup.TestFirst"));
  EXPECT_EQ(g_ctTestGroupsDeleted, 1);
  EXPECT_EQ(guiFindDocumentGroup(IDENT("DocumentGroup.TestFirst")), nullptr);
  std::vector<std::string> astrExpected = astrBefore;
  // TestSecond moves up behind the groups from the start once TestFirst is gone.
  astrExpected.push_back("DocumentGroup.TestSecond");
  EXPECT_EQ(GroupNames(), astrExpected);

  // An identifier no group has changes nothing.
  guiUnregisterDocumentGroup(IDENT("DocumentGroup.TestFirst"));
  EXPECT_EQ(g_ctTestGroupsDeleted, 1);
  EXPECT_EQ(GroupNames(), astrExpected);
  guiUnregisterDocumentGroup(IDENT("DocumentGroup.TestSecond"));
  EXPECT_EQ(g_ctTestGroupsDeleted, 2);
  EXPECT_EQ(GroupNames(), astrBefore);
}

TEST_F(DocumentGroupTest, BadRegistrationsAreRefusedAndAnUnknownGroupIsNull) {
  const std::vector<std::string> astrBefore = GroupNames();
  CLogWatch lw;
  // A guard that has reported already stays quiet, so the guards are armed again before their
  // reports are counted.
  dbgRearmCodeGuards();
  EXPECT_EQ(guiFindDocumentGroup(IDENT("DocumentGroup.Nobody")), nullptr);
  // Looking for an unknown group is an ordinary question and gives null without a report.
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 0);
  guiRegisterDocumentGroup(nullptr);
  // Its dg_idType is never set, and a group without an identifier is refused just as a null
  // pointer is.
  CTestGroup *ptg = memNew<CTestGroup>();
  guiRegisterDocumentGroup(ptg);
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 2);
  EXPECT_EQ(GroupNames(), astrBefore);
  // A refused group still belongs to the caller, so the test has to delete it.
  memDeleteObject(ptg);
}

TEST_F(DocumentGroupTest, TheMacroCompileLogPageStartsWithAutoShowOff) {
  CPreferenceSection *pps = guiFindPreferenceSection(nullptr, IDENT("Gui/MacroCompileLog"));
  ASSERT_NE(pps, nullptr);
  CMacroCompileLogDlgPreferences *pp = guiGetMacroCompileLogPreferences();
  ASSERT_NE(pp, nullptr);
  EXPECT_FALSE(pp->dlgp_bAutoShowAfterCompiling);
}

} // namespace
