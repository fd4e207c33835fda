// The views of a document panel: building them from a stored layout with their settings and editor views,
// storing them back (a maximized view with its restore rectangle), the layout commands and the default.

#include "core/base/Memory.h"
#include "core/base/tests/CodeGuardCounter.h"
#include "core/meta/Registration.h"
#include "core/testing/LogWatch.h"
#include "editor/BaseEditor.h"
#include "editor/DocumentPanel.h"
#include "editor/ViewConfigPreferences.h"
#include "editor/ViewControl.h"
#include "editor/ViewSettings.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/ShiftManagerAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinRegistries.h"
#include "gui/testing/GuiTestFixture.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A view that notes when its settings are in place.
class CNotingView : public CViewControl {
  MD_DECLARE_CLASS(CNotingView)
public:
  // Goes up with each CreateToolbar call, which serves as the sign that the settings are in place.
  // A view built once is expected to show exactly 1, with or without stored settings.
  INDEX nv_ctSettingsApplied = 0;
  void CreateToolbar() override { nv_ctSettingsApplied++; }
};

// SetUp passes this name to mdRunRegistrations, so the two have to agree.
MD_MODULE("DocumentViewsTest");

MD_BEGIN_CLASS(CNotingView, CViewControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// One name in three roles: the object kind, the control type, and the view type written into
// stored layouts.
constexpr const char *VIEW_KIND = "DocViewsTest.View";

// Shared by all editors of the test, so a test clears it just before the action whose entries it
// compares.
std::vector<std::string> &ViewsJournal() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

class CViewNotingEditor : public CBaseEditor {
public:
  // The same identifier is given to AddEditor in MakePanel and to SelectEditor in the tests.
  void GetEditorType(IDENT &id) override { id = IDENT("Editor.Views"); }
  void OnEditorViewAdded(CBaseControl *) override { ViewsJournal().push_back("view added"); }
  void OnEditorViewRemoving(CBaseControl *) override { ViewsJournal().push_back("view removing"); }
};

class CViewsPanel : public CDocumentPanel {};

CGuiObject *CreateViewsPanel() {
  return memNew<CViewsPanel>();
}
CGuiObject *CreateView() { return memNew<CNotingView>(); }
IGuiObject *CreateViewInterface() {
  return memNew<IBaseControl>();
}
INDEX ControlClassInitNothing(IDENT) { return 1; }

// An incomplete rectangle gives -1 on every side, a box that no test stores, so a comparison fails
// instead of reading an edge that is not there.
Box2l FixedBox(const CGNodeRect &rc) {
  if (!rc.IsComplete()) return Box2l{-1, -1, -1, -1};
  return Box2l{rc.px0->GetFixedValue(), rc.py0->GetFixedValue(), rc.px1->GetFixedValue(), rc.py1->GetFixedValue()};
}

class DocumentViews : public CGuiTestFixture {
protected:
  // The kinds, the control type and the holder are added only if they are not found, as an earlier
  // test may have left them registered. The holder's layouts can carry over in the same way, so
  // each test stores the layouts it relies on.
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // The comma operator drops the call's result and yields true; being static, it runs the
    // registrations once per process.
    static const bool s_bRegistered = (mdRunRegistrations("DocumentViewsTest"), true);
    (void)s_bRegistered;
    StartEngineGui(300, 300);
    if (guiFindObjectKind(IDENT("DocViewsTest.Document")) == nullptr) {
      guiRegisterObjectKind(IDENT("DocViewsTest.Document"), IDENT("Document.Base"), &CreateViewsPanel,
                            &CreateDocumentInterface, &InitializeNothing, nullptr, &ClassInitNothing);
    }
    if (guiFindObjectKind(IDENT(VIEW_KIND)) == nullptr) {
      guiRegisterObjectKind(IDENT(VIEW_KIND), IDENT("Control.Base"), &CreateView, &CreateViewInterface,
                            &InitializeNothing, nullptr, &ClassInitNothing);
    }
    if (guiFindControlType(IDENT(VIEW_KIND)) == nullptr) {
      guiRegisterControlType(IDENT(VIEW_KIND), IDENT("Control.Base"), &CreateView, &ControlClassInitNothing,
                             nullptr);
    }
    if (guiFindViewHolderConfig(IDENT("Control.ViewHolder")) == nullptr) AddHolderType(IDENT("Control.ViewHolder"));
    ViewsJournal().clear();
  }

  static CViewHolderConfig *Holder() { return guiFindViewHolderConfig(IDENT("Control.ViewHolder")); }
  static CViewConfiguration *Config(INDEX i) { return guiGetViewConfiguration(Holder(), i); }

  // Layout i: stored views of the test's kind at the boxes; view 0 with a back colour of its own.
  static void StoreLayout(INDEX iConfig, const std::vector<Box2l> &aboxViews, INDEX iMaximized) {
    CViewConfiguration *pvc = Config(iConfig);
    // Returns from this helper only, so the test itself goes on after a missing layout.
    ASSERT_NE(pvc, nullptr);
    // Without this the boxes would be added to the views of an earlier StoreLayout for the same
    // index.
    pvc->vc_asvdViews.Clear();
    for (const Box2l &box : aboxViews) {
      CStoredViewData svd;
      svd.svd_idViewType = IDENT(VIEW_KIND);
      svd.svd_rcRelative = CGNodeRect(box);
      pvc->vc_asvdViews.Push(std::move(svd));
    }
    // Stored unchecked, so that a test can plant an index past the views; -1 means that none is
    // maximized.
    pvc->vc_iMaximized = iMaximized;
    // Comes after the views are pushed, as the settings are attached to view 0, which has to
    // exist. The other views get none, which lets a test tell stored settings from defaults.
    if (!aboxViews.empty()) {
      CViewSettings *pvs = memNew<CViewSettings>();
      pvs->vs_idBackColor = IDENT("Color.TestViewBack");
      AddStoredViewSettings(pvc, 0, IDENT("View settings"), pvs);
    }
  }

  // Builds the panel under the root node but does not call the document's Initialize. The first
  // test does so to check the default layout; the others activate a layout directly. Without
  // bEditor the panel has no editor at all.
  CViewsPanel *MakePanel(BOOL bEditor) {
    IGuiObject *pgoi = guiCreateObject(IDENT("DocViewsTest.Document"));
    guiInitializeObject(pgoi);
    CGuiNode *pgn = static_cast<IGuiNode *>(pgoi)->GetNode();
    guiPreInitializeNode(pgn);
    guiSetParent(pgn, guiGetRootNode());
    // 240 by 240 inside the 300 by 300 window, which leaves room for every box the tests store.
    guiSetRelativeBox(pgn, Box2l{10, 10, 250, 250});
    guiInitializeNode(pgn);
    guiCompleteObject(pgoi);
    CViewsPanel *pvp = static_cast<CViewsPanel *>(pgn);
    if (bEditor) {
      pvp->AddEditor(IDENT("Editor.Views"), memNew<CViewNotingEditor>(), nullptr, IDENT());
      // With a selection required, Initialize makes this editor the current one. Tests that skip
      // Initialize call SelectEditor where they need a current editor.
      pvp->dcp_eclEditors.sl_ulFlags = SLF_SELECTION_REQUIRED;
    }
    return pvp;
  }
  // Lists the shift manager's clients in its order. A client of another class becomes a null entry
  // instead of being left out, so the size is the number of clients and the indices still match
  // theirs.
  static std::vector<CNotingView *> Views(CDocumentPanel *pdcp) {
    CStaticStackArray<CGuiNode *> apgn;
    IShiftManagerAugment::Find(pdcp)->GetClients(apgn);
    std::vector<CNotingView *> apnv;
    for (INDEX i = 0; i < apgn.Count(); i++) {
      apnv.push_back(guiIsOfClass(apgn[i], CNotingView::mdGetStaticType()) ? static_cast<CNotingView *>(apgn[i])
                                                                           : nullptr);
    }
    return apnv;
  }
  // Hands the key straight to the document panel's command handler, so neither focus nor window
  // input plays a part. The digit keys of the number pad are 144 plus the digit, and Ctrl sets the
  // top bit: Num 7 is 151, or 0x97, and Ctrl+Num 7 is 0x80000097. The result tells whether the
  // handler took the key.
  static INDEX Shortcut(CDocumentPanel *pdcp, ULONG ulKey) {
    return guiFindCommandHandler(IDENT("CommandHandler.DocumentPanel"))
        ->ExecuteShortcut(pdcp, ulKey, CAE_DIRECT_KEYPRESS);
  }
};

TEST_F(DocumentViews, InitialisingBuildsTheDefaultLayoutWithSettingsEditorViewsAndTheMaximizedView) {
  StoreLayout(6, {Box2l{0, 0, 100, 80}, Box2l{100, 0, 200, 80}}, 1);
  // Initialize is given no layout index, so the holder's default is what leads it to layout 6.
  Holder()->vhc_iDefaultView = 6;
  CViewsPanel *pvp = MakePanel(TRUE);
  ASSERT_TRUE(guiGetDocumentPanel(pvp)->Initialize());
  // The panel made itself the active document and the list's required selection made the editor current.
  EXPECT_EQ(guiGetActiveDocument(), pvp);
  ASSERT_NE(pvp->dcp_pdeCurrent, nullptr);
  EXPECT_EQ(pvp->dcp_iViewConfiguration, 6);

  const std::vector<CNotingView *> apnv = Views(pvp);
  ASSERT_EQ(apnv.size(), 2u);
  // Views puts null for a client of another class, so both entries are checked before the loop
  // uses them.
  ASSERT_TRUE(apnv[0] != nullptr && apnv[1] != nullptr);
  CBaseEditor *pbe = pvp->dcp_pdeCurrent->ei_pbeEditor;
  for (INDEX i = 0; i < 2; i++) {
    CNotingView *pnv = apnv[size_t(i)];
    // Settings in place for both: the one without stored settings keeps its defaults.
    EXPECT_EQ(pnv->nv_ctSettingsApplied, 1) << i;
    EXPECT_NE(pbe->FindEditorView(pnv), nullptr) << i;
    EXPECT_EQ(pnv->GetDocumentPanel(), pvp) << i;
    EXPECT_EQ(pnv->vc_pdcpDocument, pvp) << i;
  }
  ASSERT_NE(apnv[0]->GetSettings(), nullptr);
  EXPECT_EQ(apnv[0]->GetSettings()->vs_idBackColor, IDENT("Color.TestViewBack"));
  // Either outcome will do, no settings object or one without the colour; what matters is that
  // view 0's settings did not reach view 1.
  EXPECT_TRUE(apnv[1]->GetSettings() == nullptr ||
              apnv[1]->GetSettings()->vs_idBackColor != IDENT("Color.TestViewBack"));
  // Only view 0 is compared with its stored box, because view 1 is maximized.
  EXPECT_EQ(FixedBox(guiGetRelativeRect(apnv[0])), (Box2l{0, 0, 100, 80}));
  EXPECT_EQ(IShiftManagerAugment::Find(pvp)->GetMaximizedClient(), apnv[1]);
  // No view was active before: the maximized one is activated.
  EXPECT_EQ(IShiftManagerAugment::Find(pvp)->GetLastActiveClient(), apnv[1]);
  EXPECT_EQ(pvp->GetActiveView(), apnv[1]);
}

TEST_F(DocumentViews, AMissingLayoutIsReportedAndLeavesTheViews) {
  StoreLayout(2, {Box2l{0, 0, 50, 50}}, -1);
  CViewsPanel *pvp = MakePanel(TRUE);
  // Gives the panel a valid layout first, so that the failed activations below have views and an
  // index to leave alone.
  pvp->ActivateViewConfiguration(2);
  const std::vector<CNotingView *> apnvBefore = Views(pvp);
  ASSERT_EQ(apnvBefore.size(), 1u);
  for (INDEX iConfig : {-1, 10}) {
    // A new counter on each round, so that each bad index has to give a report of its own.
    CCodeGuardCounter cgc;
    pvp->ActivateViewConfiguration(iConfig);
    EXPECT_EQ(cgc.Count(), 1) << iConfig;
    // Compares pointers: the same view objects must still be there, not equal ones built again.
    EXPECT_EQ(Views(pvp), apnvBefore) << iConfig;
    EXPECT_EQ(pvp->dcp_iViewConfiguration, 2) << iConfig;
  }
  // A stored maximized index past the views is dropped from the layout.
  StoreLayout(3, {Box2l{0, 0, 50, 50}}, 4);
  pvp->ActivateViewConfiguration(3);
  // The correction is made in the stored layout itself, not just in what the panel shows: the 4
  // stored for a single view has become -1.
  EXPECT_EQ(Config(3)->vc_iMaximized, -1);
  EXPECT_EQ(IShiftManagerAugment::Find(pvp)->GetMaximizedClient(), nullptr);
}

TEST_F(DocumentViews, ASavedMaximizedViewComesBackWithItsRestoreRectangle) {
  StoreLayout(1, {Box2l{0, 0, 100, 80}, Box2l{0, 90, 120, 200}}, -1);
  // Layout 4 starts with three views at other boxes, so that anything the save fails to replace
  // shows up in the count or the rectangles below.
  StoreLayout(4, {Box2l{1, 1, 2, 2}, Box2l{3, 3, 4, 4}, Box2l{5, 5, 6, 6}}, -1);
  CViewsPanel *pvpFirst = MakePanel(TRUE);
  pvpFirst->SelectEditor(IDENT("Editor.Views"));
  pvpFirst->ActivateViewConfiguration(1);
  IShiftManagerAugment *pism = IShiftManagerAugment::Find(pvpFirst);
  pism->MaximizeClient(Views(pvpFirst)[1]);
  // Lets the maximizing finish before the save, which then has to take the view's box from its
  // restore rectangle.
  ASSERT_TRUE(StepUntilIdle());
  CLogWatch lw;
  pvpFirst->SaveViewConfiguration(4);
  const std::vector<std::string> astrLog = lw.Texts();
  EXPECT_NE(std::find(astrLog.begin(), astrLog.end(), "View configuration 4 saved\n"), astrLog.end());
  // Three stored views became two; the maximized one is stored where it was before it was maximized.
  CViewConfiguration *pvc = Config(4);
  ASSERT_EQ(pvc->vc_asvdViews.Count(), 2);
  EXPECT_EQ(pvc->vc_iMaximized, 1);
  EXPECT_EQ(FixedBox(pvc->vc_asvdViews[0].svd_rcRelative), (Box2l{0, 0, 100, 80}));
  EXPECT_EQ(FixedBox(pvc->vc_asvdViews[1].svd_rcRelative), (Box2l{0, 90, 120, 200}));
  // Saving also makes the target the layout in use, although layout 1 was the one activated.
  EXPECT_EQ(pvpFirst->dcp_iViewConfiguration, 4);

  // A second panel has no views of its own yet, so what it shows can only come from stored layout
  // 4.
  CViewsPanel *pvpSecond = MakePanel(TRUE);
  pvpSecond->ActivateViewConfiguration(4);
  const std::vector<CNotingView *> apnv = Views(pvpSecond);
  ASSERT_EQ(apnv.size(), 2u);
  IShiftManagerAugment *pismSecond = IShiftManagerAugment::Find(pvpSecond);
  EXPECT_EQ(pismSecond->GetMaximizedClient(), apnv[1]);
  // The box has gone all the way round: from layout 1 to the first panel, through its restore
  // rectangle into layout 4, and on to the second panel.
  EXPECT_EQ(FixedBox(pismSecond->GetRestoreRect(apnv[1])), (Box2l{0, 90, 120, 200}));
  // The back colour of view 0 went along.
  ASSERT_NE(apnv[0]->GetSettings(), nullptr);
  EXPECT_EQ(apnv[0]->GetSettings()->vs_idBackColor, IDENT("Color.TestViewBack"));
}

TEST_F(DocumentViews, TheLayoutKeysActivateSaveAndMakeTheDefault) {
  // Three views here against one in layout 7, so the number of views tells which layout is active.
  StoreLayout(3, {Box2l{0, 0, 60, 60}, Box2l{60, 0, 120, 60}, Box2l{0, 60, 60, 120}}, -1);
  StoreLayout(7, {Box2l{0, 0, 60, 60}}, -1);
  CViewsPanel *pvp = MakePanel(TRUE);
  // Saving the layout in use before any was activated finds none.
  {
    CCodeGuardCounter cgc;
    // The key counts as handled even though nothing could be saved; the failure shows only as a
    // report.
    EXPECT_EQ(Shortcut(pvp, 0x800000A2), TRUE); // Ctrl+Num *
    EXPECT_EQ(cgc.Count(), 1);
    EXPECT_EQ(Shortcut(pvp, 0x800000A1), FALSE); // Ctrl+Num /: nothing in use to make the default
  }
  EXPECT_EQ(Shortcut(pvp, 147), TRUE); // Num 3
  EXPECT_EQ(Views(pvp).size(), 3u);
  EXPECT_EQ(pvp->dcp_iViewConfiguration, 3);
  CLogWatch lw;
  EXPECT_EQ(Shortcut(pvp, 0x800000A1), TRUE);
  EXPECT_EQ(Holder()->vhc_iDefaultView, 3);
  EXPECT_EQ(lw.Texts(), std::vector<std::string>{"View configuration 3 saved as default\n"});
  // Num / brings back the default after another layout.
  EXPECT_EQ(Shortcut(pvp, 151), TRUE); // Num 7
  EXPECT_EQ(Views(pvp).size(), 1u);
  EXPECT_EQ(Shortcut(pvp, 161), TRUE);
  EXPECT_EQ(Views(pvp).size(), 3u);
  // Num 0 maximizes the last active view and restores it again.
  IShiftManagerAugment *pism = IShiftManagerAugment::Find(pvp);
  // Neither layout was stored with a maximized view, so the first press has to maximize and the
  // second to restore.
  ASSERT_EQ(pism->GetMaximizedClient(), nullptr);
  EXPECT_EQ(Shortcut(pvp, 144), TRUE);
  EXPECT_NE(pism->GetMaximizedClient(), nullptr);
  EXPECT_EQ(Shortcut(pvp, 144), TRUE);
  EXPECT_EQ(pism->GetMaximizedClient(), nullptr);
  // Ctrl+Num 7 stores the three views into layout 7.
  EXPECT_EQ(Shortcut(pvp, 0x80000097), TRUE);
  // Layout 7 held one view until now; the three come from layout 3, which the default key brought
  // back.
  EXPECT_EQ(Config(7)->vc_asvdViews.Count(), 3);
}

TEST_F(DocumentViews, AViewJoiningAndLeavingTellsTheCurrentEditor) {
  StoreLayout(5, {Box2l{0, 0, 60, 60}}, -1);
  CViewsPanel *pvp = MakePanel(TRUE);
  pvp->SelectEditor(IDENT("Editor.Views"));
  // Drops whatever making the panel and selecting the editor may have noted, so that only the
  // activation is compared.
  ViewsJournal().clear();
  pvp->ActivateViewConfiguration(5);
  EXPECT_EQ(ViewsJournal(), std::vector<std::string>{"view added"});
  CNotingView *pnv = Views(pvp)[0];
  CBaseEditor *pbe = pvp->dcp_pdeCurrent->ei_pbeEditor;
  ASSERT_NE(pbe->FindEditorView(pnv), nullptr);
  ViewsJournal().clear();
  // Activating again starts from an empty panel: the old view leaves first.
  pvp->ActivateViewConfiguration(5);
  EXPECT_EQ(ViewsJournal(), (std::vector<std::string>{"view removing", "view added"}));
  // The old view's entry is gone from the editor and the new view has one, so activating again
  // does not pile up entries.
  EXPECT_EQ(pbe->be_abevEditorViews.Count(), 1);
  EXPECT_EQ(pnv->vc_pdcpDocument, nullptr);
}

TEST_F(DocumentViews, OnlyAViewControlIsTheActiveView) {
  // No editor is needed, as the active view is asked of the panel alone.
  CViewsPanel *pvp = MakePanel(FALSE);
  EXPECT_EQ(pvp->GetActiveView(), nullptr);
  // A client that is a control but no view: the first client, yet no active view.
  CBaseControl *pbc = guiCreateControl(pvp, IDENT("Control.Base"), CGNodeRect(Box2l{0, 0, 20, 20}), IDENT("Plain"));
  ASSERT_NE(pbc, nullptr);
  // This makes the plain control a client of the panel's shift manager; being its child is not
  // what the client count below checks.
  guiAttachShiftClientAugment(pbc);
  // Makes sure that the null expected next comes from the kind of client and not from a panel
  // without clients.
  ASSERT_EQ(IShiftManagerAugment::Find(pvp)->GetClientCount(), 1);
  EXPECT_EQ(pvp->GetActiveView(), nullptr);
  StoreLayout(8, {Box2l{0, 0, 60, 60}}, -1);
  pvp->ActivateViewConfiguration(8);
  EXPECT_EQ(pvp->GetActiveView(), Views(pvp)[0]);
}

} // namespace
