// The new-document dialog: opened by its command with the first group focused and that group's types shown,
// a double click on a type creating the document and closing the dialog, the lists swapping with the focused
// group, a group's double click acting as OK, and OK without a focused type keeping the dialog open.

#include "editor/NewDocumentDlg.h"

#include "core/base/CodeGuard.h"
#include "core/testing/LogWatch.h"
#include "editor/DocumentGroup.h"
#include "editor/DocumentTypes.h"
#include "editor/tests/DebugToolsTestSupport.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Rows reads the cells of one named column; the group tree and the type lists each have their own.
const IDENT GROUP_COLUMN("Column document group");
const IDENT TYPE_COLUMN("Column document type");

// One log for every way a document can be created. The prefix tells who was asked, as in
// "Standard:DocumentType.Sound" or "Tools:DocumentType.Curve", so a request sent to the wrong
// group shows up.
std::vector<std::string> g_astrStandardCreated;
void RecordStandardCreate(IDENT idType, CGuiNode *) {
  g_astrStandardCreated.push_back(std::string("Standard:") + idType.ConstData());
}

// A group of its own with an icon, one type with an icon and one without.
class CToolsGroup : public CDocumentGroup {
public:
  void GetName(CString &strName) override { strName = "Tools"; }
  void GetIcon(IDENT &idIcon) override { idIcon = IDENT("Icon.Tools"); }
  void GetDocumentTypeIcon(IDENT &idIcon, IDENT idType) override {
    // Curve gets a blank identifier on purpose: the test expects the dialog to show Icon.BlankFile
    // for it.
    idIcon = idType == IDENT("DocumentType.Palette") ? IDENT("Icon.Palette") : IDENT();
  }
  void CreateDocument(IDENT idType) override {
    g_astrStandardCreated.push_back(std::string("Tools:") + idType.ConstData());
  }
  void GetDocumentTypes(CStaticStackArray<IDENT> &aidTypes) override {
    // The order counts, as the test reads the rows by index: Palette is row 0 and Curve row 1.
    aidTypes.Push(IDENT("DocumentType.Palette"));
    aidTypes.Push(IDENT("DocumentType.Curve"));
  }
};

class CEmptyGroup : public CDocumentGroup {
public:
  void GetName(CString &strName) override { strName = "Empty"; }
  void CreateDocument(IDENT idType) override {
    // Any call is logged, whatever type it brings, so an empty log shows that none was made.
    g_astrStandardCreated.push_back(std::string("Empty:") + idType.ConstData());
  }
  void GetDocumentTypes(CStaticStackArray<IDENT> &) override {}
};

class NewDocumentDlgTest : public CDebugToolsTest {
protected:
  void SetUp() override {
    CDebugToolsTest::SetUp();
    // Cleared first, so that the standard group lists just the two types added below, in this
    // order. Sound has no icon, to bring out the fallback.
    guiGetDocumentTypeTable().Clear();
    AddType("DocumentType.Model", "Icon.Model");
    AddType("DocumentType.Sound", "");
    g_astrStandardCreated.clear();
    ndt_pfOldCreate = guiSetCreateDocumentFunction(&RecordStandardCreate);
    // The last test counts guard reports, so each test starts with the guards rearmed.
    dbgRearmCodeGuards();
    CStaticStackArray<CDocumentGroup *> apdg;
    guiGetDocumentGroups(apdg);
    // Identifiers are kept rather than pointers, so the comparison in TearDown does not depend on
    // the group objects.
    for (INDEX i = 0; i < apdg.Count(); i++) ndt_aidGroupsAtStart.push_back(apdg[i]->GetType());
  }
  void TearDown() override {
    // The groups a test registered go, so that no later test lists them.
    CStaticStackArray<CDocumentGroup *> apdg;
    // The groups are copied into an array before the loop, so unregistering one does not disturb
    // the walk. Each identifier is likewise taken before its group goes.
    guiGetDocumentGroups(apdg);
    for (INDEX i = 0; i < apdg.Count(); i++) {
      const IDENT idType = apdg[i]->GetType();
      if (std::find(ndt_aidGroupsAtStart.begin(), ndt_aidGroupsAtStart.end(), idType) == ndt_aidGroupsAtStart.end()) {
        guiUnregisterDocumentGroup(idType);
      }
    }
    guiSetCreateDocumentFunction(ndt_pfOldCreate);
    guiGetDocumentTypeTable().Clear();
    CDebugToolsTest::TearDown();
  }
  static void AddType(const char *strType, const char *strIcon) {
    CDocumentTypeInfo *pdti = guiAddDocumentType();
    pdti->dti_idDocumentType = IDENT(strType);
    pdti->dti_idIcon = IDENT(strIcon);
  }
  static CTreeGridControl *GroupTree() {
    // Null while no such control exists, so the tests also use this to ask whether the dialog is
    // open.
    CBaseControl *pbc = guiFindControl(guiGetRootNode(), IDENT("Pick document group control"), TRUE, TRUE);
    return pbc != nullptr ? guiGetTreeGridControl(CGuiObject::GetInterface(pbc)) : nullptr;
  }
  // The type list attached to a group's row.
  static CTreeGridControl *TypeList(CTreeGridControl *ptgcGroups, CTreeGridNode *ptgnGroup) {
    Handle<CGuiNode> hgn;
    // The row's node data carries a handle to the list's node, not a pointer. A handle that leads
    // nowhere gives null.
    hgn.SetHandle(ptgcGroups->GetNodeData(ptgnGroup));
    return hgn.Get() != nullptr ? guiGetTreeGridControl(CGuiObject::GetInterface(hgn.Get())) : nullptr;
  }
  static CTreeGridNode *Row(CTreeGridControl *ptgc, INDEX i) {
    CStaticStackArray<CTreeGridNode *> aptgn;
    ptgc->GetChildNodes(nullptr, aptgn);
    // Null past the end is what stops the search loops in the tests. Only top-level rows are
    // counted, and i must not be negative.
    return i < aptgn.Count() ? aptgn[i] : nullptr;
  }
  static IDENT Icon(CTreeGridNode *ptgn) {
    ITreeGridValue *ptgv = ptgn->GetValue(0);
    // The class is checked before the cast. Another kind of value gives a name no test expects, so
    // the comparison fails with a readable result.
    return guiIsOfClass(ptgv, CTreeGridTextValue::mdGetStaticType()) ? static_cast<CTreeGridTextValue *>(ptgv)->tgtv_idIcon
                                                                      : IDENT("<no text>");
  }
  // Runs the command; the steps run inside the dialog's modal run.
  void RunDialog(std::vector<std::function<void()>> afSteps) {
    // The script has to be in place before the command, which returns only when the modal run
    // ends. The steps wait until the group tree exists, and one of them has to close the dialog.
    Script(std::move(afSteps), [] { return GroupTree() != nullptr; });
    EXPECT_EQ(guiExecuteCommand(IDENT("Command.CreateAnyDocument")), 1);
    EndScript();
    StepUntilIdle();
  }

  FCreateDocument ndt_pfOldCreate = nullptr;
  std::vector<IDENT> ndt_aidGroupsAtStart;
};

} // namespace

TEST_F(NewDocumentDlgTest, TheCommandIsBoundToCtrlN) {
  CCommandHandler *pch = guiGetGlobalCommandHandler();
  EXPECT_EQ(pch->GetCommandShortcut(nullptr, IDENT("Command.CreateAnyDocument")), 0x80000045UL);
  CString strTooltip;
  EXPECT_TRUE(pch->GetCommandTooltip(nullptr, IDENT("Command.CreateAnyDocument"), strTooltip));
  EXPECT_EQ(std::string(strTooltip.ConstData()), "Create document...");
}

TEST_F(NewDocumentDlgTest, CtrlNOpensTheDialogAndCancelClosesIt) {
  bool bOpened = false;
  // The flag is set inside the step, and the step waits for the group tree, so it can only turn
  // true if the keys really opened the dialog.
  Script({[&] {
            bOpened = true;
            guiExecuteCommand(IDENT("Command.Reject"));
          }},
         [] { return GroupTree() != nullptr; });
  constexpr INDEX SC_N = 0x31;
  PressKeys({SC_CTRL, SC_N});
  EndScript();
  StepUntilIdle();
  EXPECT_TRUE(bOpened);
  EXPECT_EQ(GroupTree(), nullptr);
  EXPECT_TRUE(g_astrStandardCreated.empty());
}

TEST_F(NewDocumentDlgTest, OpensOnTheStandardGroupAndADoubleClickedTypeIsCreated) {
  // Filled inside the step and compared after the dialog has closed, when its rows can no longer
  // be read.
  std::vector<std::string> astrGroups, astrTypes;
  bool bShownAndFocused = false;
  IDENT idGroupIcon, idModelIcon, idSoundIcon;
  RunDialog({[&] {
    CTreeGridControl *ptgcGroups = GroupTree();
    astrGroups = Rows(ptgcGroups, GROUP_COLUMN);
    CTreeGridNode *ptgnStandard = Row(ptgcGroups, 0);
    // A failing ASSERT leaves only this step; the expectations after RunDialog still run.
    ASSERT_NE(ptgnStandard, nullptr);
    EXPECT_EQ(ptgcGroups->tgc_ptgnFocused, ptgnStandard);
    idGroupIcon = Icon(ptgnStandard);
    CTreeGridControl *ptgcTypes = TypeList(ptgcGroups, ptgnStandard);
    ASSERT_NE(ptgcTypes, nullptr);
    astrTypes = Rows(ptgcTypes, TYPE_COLUMN);
    idModelIcon = Icon(Row(ptgcTypes, 0));
    idSoundIcon = Icon(Row(ptgcTypes, 1));
    // The group tree keeps its own focused row while the keyboard focus sits in the type list, so
    // both are checked separately.
    bShownAndFocused = !guiIsNodeHidden(ptgcTypes) && guiGetFocusedControl() == ptgcTypes;
    // Row 1 is Sound, so the log has to name the second type; always creating the first would
    // fail.
    ptgcTypes->SetFocusedNode(Row(ptgcTypes, 1));
    ptgcTypes->ExecuteNode(Row(ptgcTypes, 1), TGNET_DOUBLE_CLICK);
  }});
  // The standard group lists the registered types by their identifiers.
  EXPECT_EQ(astrGroups, (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(astrTypes, (std::vector<std::string>{"DocumentType.Model", "DocumentType.Sound"}));
  EXPECT_TRUE(bShownAndFocused);
  EXPECT_EQ(idGroupIcon, IDENT("DirectoryIcon"));
  EXPECT_EQ(idModelIcon, IDENT("Icon.Model"));
  EXPECT_EQ(idSoundIcon, IDENT("Icon.BlankFile"));
  EXPECT_EQ(g_astrStandardCreated, std::vector<std::string>{"Standard:DocumentType.Sound"});
  EXPECT_EQ(GroupTree(), nullptr);
}

TEST_F(NewDocumentDlgTest, AnotherGroupShowsItsOwnListAndItsDoubleClickIsOK) {
  CToolsGroup *ptg = memNew<CToolsGroup>();
  // Set before registering, since the row is found by this identifier and TearDown unregisters the
  // group by it.
  ptg->dg_idType = IDENT("DocumentGroup.Tools");
  guiRegisterDocumentGroup(ptg);
  bool bSwapped = false;
  std::vector<std::string> astrToolTypes;
  IDENT idToolsIcon, idPaletteIcon, idCurveIcon;
  RunDialog({[&] {
    CTreeGridControl *ptgcGroups = GroupTree();
    CTreeGridNode *ptgnTools = nullptr;
    for (INDEX i = 0; Row(ptgcGroups, i) != nullptr; i++) {
      // Found by identifier, so the test does not depend on where the dialog places the group.
      if (Row(ptgcGroups, i)->tgn_idIdentifier == IDENT("DocumentGroup.Tools")) ptgnTools = Row(ptgcGroups, i);
    }
    ASSERT_NE(ptgnTools, nullptr);
    CTreeGridControl *ptgcStandardTypes = TypeList(ptgcGroups, Row(ptgcGroups, 0));
    CTreeGridControl *ptgcToolTypes = TypeList(ptgcGroups, ptgnTools);
    ASSERT_NE(ptgcToolTypes, nullptr);
    // The list already exists while another group is focused; it is merely hidden.
    EXPECT_TRUE(guiIsNodeHidden(ptgcToolTypes));
    ptgcGroups->SetFocusedNode(ptgnTools);
    // Read right after the focus change with no step between, so the swap has to happen within
    // SetFocusedNode.
    bSwapped = guiIsNodeHidden(ptgcStandardTypes) && !guiIsNodeHidden(ptgcToolTypes);
    astrToolTypes = Rows(ptgcToolTypes, TYPE_COLUMN);
    idToolsIcon = Icon(ptgnTools);
    idPaletteIcon = Icon(Row(ptgcToolTypes, 0));
    idCurveIcon = Icon(Row(ptgcToolTypes, 1));
    // The double click below lands on the group, not on a type, so the type to create comes from
    // the focus in its list: row 1, Curve.
    ptgcToolTypes->SetFocusedNode(Row(ptgcToolTypes, 1));
    ptgcGroups->ExecuteNode(ptgnTools, TGNET_DOUBLE_CLICK);
  }});
  EXPECT_TRUE(bSwapped);
  EXPECT_EQ(astrToolTypes, (std::vector<std::string>{"DocumentType.Palette", "DocumentType.Curve"}));
  EXPECT_EQ(idToolsIcon, IDENT("Icon.Tools"));
  EXPECT_EQ(idPaletteIcon, IDENT("Icon.Palette"));
  EXPECT_EQ(idCurveIcon, IDENT("Icon.BlankFile"));
  EXPECT_EQ(g_astrStandardCreated, std::vector<std::string>{"Tools:DocumentType.Curve"});
  EXPECT_EQ(GroupTree(), nullptr);
}

TEST_F(NewDocumentDlgTest, OKWithoutAFocusedTypeKeepsTheDialogAndCancelCloses) {
  CEmptyGroup *peg = memNew<CEmptyGroup>();
  peg->dg_idType = IDENT("DocumentGroup.Empty");
  guiRegisterDocumentGroup(peg);
  bool bEmptyListShown = false;
  // Read in a step of its own after the one that sends Accept, so that a close taking effect only
  // between the steps would be noticed.
  bool bStillOpen = false;
  // Starts at -1, so that a step that left early is not mistaken for one that counted no reports.
  int ctReports = -1;
  RunDialog({[&] {
               // Made before Accept is sent, so that the guard's report falls within its lifetime.
               CLogWatch lw;
               CTreeGridControl *ptgcGroups = GroupTree();
               CTreeGridNode *ptgnEmpty = nullptr;
               for (INDEX i = 0; Row(ptgcGroups, i) != nullptr; i++) {
                 if (Row(ptgcGroups, i)->tgn_idIdentifier == IDENT("DocumentGroup.Empty")) ptgnEmpty = Row(ptgcGroups, i);
               }
               ASSERT_NE(ptgnEmpty, nullptr);
               ptgcGroups->SetFocusedNode(ptgnEmpty);
               CTreeGridControl *ptgcTypes = TypeList(ptgcGroups, ptgnEmpty);
               // A null row 0 means the list is empty, so there is no type that could have the
               // focus.
               bEmptyListShown = ptgcTypes != nullptr && !guiIsNodeHidden(ptgcTypes) && Row(ptgcTypes, 0) == nullptr;
               // Through the OK button's command, as a click on the button sends it.
               guiExecuteCommand(IDENT("Command.Accept"));
               ctReports = lw.CountContaining("Code guard was activated");
             },
             [&] { bStillOpen = GroupTree() != nullptr; }, [&] { guiExecuteCommand(IDENT("Command.Reject")); }});
  EXPECT_TRUE(bEmptyListShown);
  // Accept without a type is reported exactly once through the code guard, instead of creating
  // something or closing the dialog.
  EXPECT_EQ(ctReports, 1);
  EXPECT_TRUE(bStillOpen);
  EXPECT_TRUE(g_astrStandardCreated.empty());
  EXPECT_EQ(GroupTree(), nullptr);
}
