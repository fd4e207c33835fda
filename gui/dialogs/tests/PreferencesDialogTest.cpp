// The preferences dialog: the tree of page paths, a page of the default editor bound to its object and changed
// by clicks, the reset by the Default button and by R, the closing question for unresolved modules, and the
// save of every module when it closes; and a picture of it.

#include "gui/dialogs/PreferencesDialog.h"

#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/resources/TGAFileType.h"
#include "engine/gfx/TextureService.h"
#include "core/testing/LogWatch.h"
#include "gui/augments/LockerAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/controls/ButtonControl.h"
#include "gui/controls/CheckBoxControl.h"
#include "gui/controls/EditControl.h"
#include "gui/controls/LabelControl.h"
#include "gui/controls/ListControl.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/Preferences.h"
#include "gui/core/Profiles.h"
#include "gui/core/SplitterNode.h"
#include "gui/core/Captures.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

MD_MODULE("PrefDialogTest");

// A page of a flag and a count; its defaults are FALSE and 7.
class CTestPagePreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CTestPagePreferences)
public:
  BOOL tpp_bFlag = FALSE;
  INDEX tpp_iCount = 7;
  INDEX tpp_iHidden = 3; // no editor label: not on the page
  void SetDefaults() override {
    tpp_bFlag = FALSE;
    tpp_iCount = 7;
  }
};

MD_BEGIN_CLASS(CTestPagePreferences, CBasePreferences, 1, MDO_CREATABLE)
  MD_MEMBER(tpp_bFlag, "1").Type("BOOL").Label("Flag")
  MD_MEMBER(tpp_iCount, "2").Label("Count")
  MD_MEMBER(tpp_iHidden, "3")
MD_END_CLASS();

namespace {

constexpr INDEX SC_CTRL = 0x1D, SC_P = 0x19, SC_R = 0x13;

CTestPagePreferences *g_ptppApplied = nullptr;
// An applied object belongs to its owner, here the test, once the holder stops.
std::vector<CBasePreferences *> g_apbpApplied;
CBasePreferences *CreateTestPage() { return memNew<CTestPagePreferences>(); }
void ApplyTestPage(CBasePreferences *pbp) {
  g_ptppApplied = static_cast<CTestPagePreferences *>(pbp);
  g_apbpApplied.push_back(pbp);
}

// Every node below, depth first.
void Collect(CGuiNode *pgn, std::vector<CGuiNode *> &apgn) {
  CStaticStackArray<CGuiNode *> a;
  guiGetChildren(pgn, a);
  for (INDEX i = 0; i < a.Count(); i++) {
    apgn.push_back(a[i]);
    Collect(a[i], apgn);
  }
}

class PreferencesDialogTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    mdRunRegistrations("PrefDialogTest");
    // The default style's images (the check boxes' marks among them), read as textures as the program reads
    // them; the font's resource types first, which the pictures are read through too.
    std::filesystem::copy(std::filesystem::path(TELMORA_GUI_SKIN_DIR) / "Content",
                          std::filesystem::path(gtf_tdPrefix.Path()) / "Content",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    pdt_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
    resCreateTGAFileType();
    texRegisterTextureType();
    StartEngineGui(256, 256);
    g_ptppApplied = nullptr;
    guiRegisterPreferencePage(IDENT("Test/Page"), "TestModule", &CreateTestPage, &ApplyTestPage, nullptr);
    ASSERT_NE(g_ptppApplied, nullptr);
  }
  void TearDown() override {
    guiRemoveIdleCallback(&RunStep, this);
    StopEngineGui();
    texUnregisterTextureType();
    CGuiTestFixture::TearDown();
    for (CBasePreferences *pbp : g_apbpApplied) memDeleteObject(pbp);
    g_apbpApplied.clear();
    pdt_ptf.reset();
  }

  // What the nested loop does once the dialog runs (or a message box over it): one step a pass; past the last
  // one the dialog is ended so that a wrong test fails instead of hanging.
  void Script(std::vector<std::function<void()>> afSteps) {
    pdt_afSteps = std::move(afSteps);
    pdt_iStep = 0;
    pdt_ctRetries = 0;
    guiAddIdleCallback(&RunStep, this);
  }
  static void RunStep(void *pArgument) {
    PreferencesDialogTest *pt = static_cast<PreferencesDialogTest *>(pArgument);
    CPreferencesDialog *ppd = guiGetRunningPreferencesDialog();
    if (ppd != nullptr && ppd->GetHost() != nullptr) {
      if (pt->pdt_iStep < pt->pdt_afSteps.size()) {
        pt->pdt_afSteps[pt->pdt_iStep++]();
      } else if (pt->pdt_iStep++ > pt->pdt_afSteps.size() + 20) {
        ADD_FAILURE() << "the dialog did not end";
        ppd->EndModal();
        ppd->Destroy();
      }
    }
    sysWakeMessageLoop();
  }

  // Runs the current step again at the next pass (a click's answer comes after the pass that injected it).
  void Retry() {
    if (pdt_ctRetries++ < 50) pdt_iStep--;
  }
  static CPreferencesDialog *Dialog() { return guiGetRunningPreferencesDialog(); }
  static CSystemWindow *DialogWindow() { return guiFindNodeWindow(Dialog()->GetHost()); }
  // The names of the list's entries, indented by two spaces a level, in their order.
  static std::vector<std::string> Entries() {
    std::vector<std::string> astr;
    CPreferenceTreeRecord root;
    guiBuildPreferenceTree(root);
    std::function<void(CPreferenceTreeRecord &, std::string)> fWalk = [&](CPreferenceTreeRecord &r, std::string str) {
      for (INDEX i = 0; i < r.ptr_apptrChildren.Count(); i++) {
        astr.push_back(str + r.ptr_apptrChildren[i]->ptr_strName.ConstData());
        fWalk(*r.ptr_apptrChildren[i], str + "  ");
      }
    };
    fWalk(root, "");
    return astr;
  }
  static INDEX EntryOf(CPreferenceSection *pps) {
    for (INDEX i = 0; i < Dialog()->pd_apptrEntries.Count(); i++) {
      if (Dialog()->pd_apptrEntries[i]->ptr_ppsSection == pps) return i;
    }
    return -1;
  }
  static CPreferenceSection *TestSection() {
    return guiFindPreferenceSection(guiFindPreferenceModule(IDENT("TestModule")), IDENT("Test/Page"));
  }
  template <class T> static std::vector<T *> ControlsOf(CGuiNode *pgnTop, const CDataType *pdt) {
    std::vector<CGuiNode *> apgn;
    Collect(pgnTop, apgn);
    std::vector<T *> ap;
    for (CGuiNode *pgn : apgn) {
      if (guiIsOfClass(pgn, pdt)) ap.push_back(static_cast<T *>(pgn));
    }
    return ap;
  }
  // A left click in the middle of a node, where the dialog's window shows it.
  static void Click(CGuiNode *pgn) {
    CSystemWindow *psw = guiFindNodeWindow(pgn);
    ASSERT_NE(psw, nullptr);
    const Box2l box = guiGetNodeWindowBox(pgn);
    const Vector2l v = {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
    CWindowBackend &wb = sysGetWindowBackend();
    wb.InjectMouseMove(psw->sw_hwHandle, v);
    wb.InjectMouseButton(psw->sw_hwHandle, v, HMB_LEFT, TRUE);
    wb.InjectMouseButton(psw->sw_hwHandle, v, HMB_LEFT, FALSE);
  }
  static CButtonControl *Button(const char *strCaption) {
    for (CButtonControl *pbtc : ControlsOf<CButtonControl>(Dialog()->GetHost(), CButtonControl::md_pdtClassType)) {
      if (pbtc->GetCaption() == strCaption) return pbtc;
    }
    ADD_FAILURE() << "no button " << strCaption;
    return nullptr;
  }
  static void PostKey(INDEX iScanCode) {
    CWindowBackend &wb = sysGetWindowBackend();
    wb.InjectKey(DialogWindow()->sw_hwHandle, iScanCode, TRUE);
    wb.InjectKey(DialogWindow()->sw_hwHandle, iScanCode, FALSE);
  }
  // The dialog window's pixels that are darker than mid grey inside a box of window coordinates.
  static INDEX DarkPixels(const Box2l &box) {
    CWindowSurface ws;
    if (!sysGetWindowBackend().GetSurface(DialogWindow()->sw_hwHandle, ws)) return -1;
    INDEX ct = 0;
    for (SLONG y = std::max<SLONG>(box.y0, 0); y < std::min<SLONG>(box.y1, ws.ws_iHeight); y++) {
      for (SLONG x = std::max<SLONG>(box.x0, 0); x < std::min<SLONG>(box.x1, ws.ws_iWidth); x++) {
        const ULONG ul = ws.Row(y)[x];
        if (((ul >> 16) & 0xFF) + ((ul >> 8) & 0xFF) + (ul & 0xFF) < 3 * 0x80) ct++;
      }
    }
    return ct;
  }
  std::string SaveDialogImage(const std::string &strName) {
    CWindowSurface ws;
    EXPECT_TRUE(sysGetWindowBackend().GetSurface(DialogWindow()->sw_hwHandle, ws));
    std::filesystem::create_directories(gtf_tdPrefix.File("Temp/Screens"));
    const std::string strHost = gtf_tdPrefix.File("Temp/Screens/" + strName + ".tga");
    sysSaveSurfaceTGA(ws, strHost.c_str());
    KeepImage(strHost, strName);
    return strHost;
  }

  std::vector<std::function<void()>> pdt_afSteps;
  size_t pdt_iStep = 0;
  INDEX pdt_ctRetries = 0;
  std::unique_ptr<CTestFont> pdt_ptf;
};

TEST_F(PreferencesDialogTest, PagePathsFormOneTreeSortedInnerRecordsFirst) {
  for (const char *str : {"Test/zeta", "Test/Alpha/Deep", "TEST/beta", "Test/Alpha"}) {
    guiRegisterPreferencePage(IDENT(str), "TestModule", &CreateTestPage, &ApplyTestPage, nullptr);
  }
  // A section that the module's file held but no page of this run registered.
  CPreferenceSection *pps = memNew<CPreferenceSection>();
  pps->ps_idPreferenceName = IDENT("Test/Unknown");
  guiFindPreferenceModule(IDENT("TestModule"))->mp_cpsSections.Add(pps);

  CLogWatch lw;
  const std::vector<std::string> astr = Entries();
  // "Test" and "TEST" are one record; "Alpha" has a child, so it comes before the pages; "Alpha" is both an inner
  // record and a page of its own.
  const std::vector<std::string> astrTest = {"Test", "  Alpha", "    Deep", "  beta", "  Page", "  zeta"};
  auto it = std::find(astr.begin(), astr.end(), "Test");
  ASSERT_NE(it, astr.end());
  EXPECT_EQ(std::vector<std::string>(it, it + INDEX(astrTest.size())), astrTest);
  // The two custom skin pages of one module sit under one "Skins" and its child "Custom".
  auto itSkins = std::find(astr.begin(), astr.end(), "Skins");
  ASSERT_NE(itSkins, astr.end());
  EXPECT_EQ(std::vector<std::string>(itSkins, itSkins + 4),
            (std::vector<std::string>{"Skins", "  Custom", "    Colors", "    Fonts"}));
  const std::vector<std::string> astrLog = lw.Texts();
  EXPECT_EQ(std::count(astrLog.begin(), astrLog.end(), std::string("Can't show 'Test/Unknown' preferences\n")), 1);
}

TEST_F(PreferencesDialogTest, CtrlPOpensTheDialogWhosePageEditsTheLiveObject) {
  CPreferenceSection *pps = TestSection();
  ASSERT_NE(pps, nullptr);
  CCheckBoxControl *pcbc = nullptr;
  INDEX ctListText = -1, ctLabelText = -1;
  // The check box draws its mark from the style's icon sheet, so the picture shows the flag set.
  CLogWatch lw;
  Script({[&] {
            CPreferencesDialog *ppd = Dialog();
            EXPECT_EQ(DialogWindow()->GetTitle(), CString("Preferences"));
            EXPECT_EQ(guiGetNodeIdent(ppd->GetHost()), IDENT("Ident.PreferencesDialog"));
            ASSERT_NE(ppd->pd_plcSections, nullptr);
            EXPECT_EQ(guiGetNodeIdent(ppd->pd_plcSections), IDENT("PreferencesDialog.SectionTreeControl"));
            EXPECT_EQ(ppd->pd_plcSections->lst_apItems.Count(), ppd->pd_apptrEntries.Count());
            // Help has no command and stays disabled.
            EXPECT_FALSE(guiIsNodeEnabled(Button("Help")));
            // Focusing the test page's entry shows its page and hides the one shown before.
            CPreferenceSection *ppsFirst = ppd->pd_ppsCurrent;
            ASSERT_NE(ppsFirst, nullptr);
            ppd->pd_plcSections->SetFocusedItem(EntryOf(pps), FALSE, TRUE);
            EXPECT_EQ(ppd->pd_ppsCurrent, pps);
            EXPECT_TRUE(guiIsNodeHidden(ppsFirst->ps_pgnEditor));
            ASSERT_NE(pps->ps_pgnEditor, nullptr);
            EXPECT_FALSE(guiIsNodeHidden(pps->ps_pgnEditor));
            // The page: a check box "Flag" and an edit box for "Count" with its label; the unlabelled member is
            // not shown.
            const auto apcbc = ControlsOf<CCheckBoxControl>(pps->ps_pgnEditor, CCheckBoxControl::md_pdtClassType);
            const auto apec = ControlsOf<CEditControl>(pps->ps_pgnEditor, CEditControl::md_pdtClassType);
            const auto aplc = ControlsOf<CLabelControl>(pps->ps_pgnEditor, CLabelControl::md_pdtClassType);
            ASSERT_EQ(apcbc.size(), 1u);
            ASSERT_EQ(apec.size(), 1u);
            ASSERT_EQ(aplc.size(), 1u);
            EXPECT_EQ(apcbc[0]->GetCaption(), CString("Flag"));
            EXPECT_EQ(aplc[0]->GetCaption(), CString("Count"));
            EXPECT_EQ(apec[0]->GetText(), CString("7"));
            pcbc = apcbc[0];
          },
          [&] { Click(pcbc); },
          [&] {
            // The click went to the live object at once.
            if (!g_ptppApplied->tpp_bFlag) return Retry();
            // The entries' names and the page's label are drawn in dark text on light ground.
            ctListText = DarkPixels(guiGetNodeWindowBox(Dialog()->pd_plcSections));
            const auto aplc = ControlsOf<CLabelControl>(pps->ps_pgnEditor, CLabelControl::md_pdtClassType);
            if (!aplc.empty()) ctLabelText = DarkPixels(guiGetNodeWindowBox(aplc[0]));
            SaveDialogImage("PreferencesDialog");
            Click(Button("OK"));
          }});
  PressKeys({SC_CTRL, SC_P});
  EXPECT_EQ(guiGetRunningPreferencesDialog(), nullptr);
  EXPECT_TRUE(g_ptppApplied->tpp_bFlag);
  EXPECT_GT(ctListText, 0);
  EXPECT_GT(ctLabelText, 0);
  // Closed: the pages are gone.
  EXPECT_EQ(pps->ps_pgnEditor, nullptr);
  EXPECT_TRUE(std::filesystem::exists(gtf_tdPrefix.File("Temp/Screens/PreferencesDialog.tga")));
  EXPECT_EQ(lw.CountContaining("Usage of unregistered icon"), 0);
}

TEST_F(PreferencesDialogTest, DefaultAndRPutTheCurrentPageBackToItsDefaults) {
  CPreferenceSection *pps = TestSection();
  struct Case {
    const char *strName;
    std::function<void()> fReset;
  };
  const Case acase[] = {{"the Default button", [] { Click(Button("Default")); }}, {"R", [] { PostKey(SC_R); }}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    g_ptppApplied->tpp_bFlag = TRUE;
    g_ptppApplied->tpp_iCount = 12;
    g_ptppApplied->tpp_iHidden = 5;
    CString strShown;
    Script({[&] { Dialog()->pd_plcSections->SetFocusedItem(EntryOf(pps), FALSE, TRUE); },
            [&] { c.fReset(); },
            [&] {
              // The page was made anew and shows the defaults.
              const auto apec = ControlsOf<CEditControl>(pps->ps_pgnEditor, CEditControl::md_pdtClassType);
              if (apec.size() == 1) strShown = apec[0]->GetText();
              EXPECT_EQ(Dialog()->pd_ppsCurrent, pps);
              EXPECT_FALSE(guiIsNodeHidden(pps->ps_pgnEditor));
              Dialog()->Reject();
            }});
    guiShowPreferencesDialog();
    guiRemoveIdleCallback(&RunStep, this);
    EXPECT_FALSE(g_ptppApplied->tpp_bFlag);
    EXPECT_EQ(g_ptppApplied->tpp_iCount, 7);
    EXPECT_EQ(g_ptppApplied->tpp_iHidden, 5); // SetDefaults leaves it
    EXPECT_EQ(strShown, CString("7"));
  }
}

// The section list and the pages share the dialog by a splitter; dragged 30 pixels to the right, it comes
// back there when the dialog is opened again.
TEST_F(PreferencesDialogTest, TheDialogReopensWithTheDraggedSplit) {
  const auto Splitter = [] {
    return static_cast<CSplitterNode *>(guiFindChild(Dialog()->GetHost(), IDENT("Ident.PreferencesSplitter"), 0));
  };
  SLONG slListRight = 0, slBarLeft = 0;
  Vector2l vPress = {0, 0};
  FLOAT fDragged = 0.0f;
  Script({[&] {
            CSplitterNode *psn = Splitter();
            ASSERT_NE(psn, nullptr);
            EXPECT_FLOAT_EQ(psn->sn_fRatio, 0.3f);
            EXPECT_EQ(psn->sn_gndDirection, GND_HORIZONTAL);
            const Box2l boxBar = guiGetAbsoluteBox(psn);
            slBarLeft = boxBar.x0;
            slListRight = guiGetAbsoluteBox(Dialog()->pd_plcSections).x1;
            EXPECT_EQ(slListRight, boxBar.x0) << "the list ends at the bar";
            EXPECT_EQ(guiGetAbsoluteBox(Dialog()->pd_pgnPages).x0, boxBar.x1) << "the pages begin after it";
            const Box2l box = guiGetNodeWindowBox(psn);
            vPress = {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
            CWindowBackend &wb = sysGetWindowBackend();
            wb.InjectMouseMove(DialogWindow()->sw_hwHandle, vPress);
            wb.InjectMouseButton(DialogWindow()->sw_hwHandle, vPress, HMB_LEFT, TRUE);
          },
          // The drag reads the mouse's position when each event is handled: one event a pass.
          [&] {
            if (guiGetMouseCapture() != Splitter()) return Retry();
            sysGetWindowBackend().InjectMouseMove(DialogWindow()->sw_hwHandle, {vPress.x + 30, vPress.y});
          },
          [&] {
            if (Splitter()->sn_fRatio == 0.3f) return Retry();
            sysGetWindowBackend().InjectMouseButton(DialogWindow()->sw_hwHandle, {vPress.x + 30, vPress.y}, HMB_LEFT,
                                                    FALSE);
          },
          [&] {
            CSplitterNode *psn = Splitter();
            if (guiGetMouseCapture() == psn) return Retry();
            if (psn->sn_fRatio == 0.3f) return Retry();
            fDragged = psn->sn_fRatio;
            // While dragged, the bar's left side lies at the ratio itself, 2 pixels past its laid-out place.
            EXPECT_EQ(guiGetAbsoluteBox(psn).x0, slBarLeft + 32);
            Click(Button("OK"));
          }});
  guiShowPreferencesDialog();
  guiRemoveIdleCallback(&RunStep, this);
  EXPECT_GT(fDragged, 0.3f);

  SLONG slListRightAgain = 0;
  FLOAT fRestored = 0.0f;
  Script({[&] {
    CSplitterNode *psn = Splitter();
    ASSERT_NE(psn, nullptr);
    fRestored = psn->sn_fRatio;
    slListRightAgain = guiGetAbsoluteBox(Dialog()->pd_plcSections).x1;
    Click(Button("OK"));
  }});
  guiShowPreferencesDialog();
  guiRemoveIdleCallback(&RunStep, this);
  EXPECT_FLOAT_EQ(fRestored, fDragged);
  EXPECT_NEAR(slListRightAgain, slListRight + 30, 1);
}

// A press of button i of the running message box (0 Yes, 1 No, 2 Cancel), as its button sends it.
void PressBoxButton(INDEX i) {
  CMessageBoxDlg *pmbd = guiGetRunningMessageBox();
  ASSERT_NE(pmbd, nullptr);
  EXPECT_EQ(pmbd->mbd_strText, CString("Overwrite faulty preference modules with default ones?"));
  EXPECT_EQ(pmbd->mbd_idIcon, IDENT("Icon.Warning"));
  // No is the answer that Enter gives.
  EXPECT_EQ(pmbd->mbd_iDefaultButton, 1);
  guiPushCmdArgs();
  guiAddCmdArgINDEX(i);
  guiSendMessage(pmbd->GetHost(), IDENT("Message.MBButtonExecuted"));
  guiPopCmdArgs();
}

TEST_F(PreferencesDialogTest, UnresolvedModulesAreNamedAndOverwrittenOnlyWhenTheUserSaysSo) {
  struct Case {
    const char *strName;
    std::vector<INDEX> aiAnswers; // one question per click on OK
    BOOL bResolved;
  };
  const Case acase[] = {
      {"Cancel keeps the dialog, then Yes overwrites", {2, 0}, TRUE},
      {"No closes and leaves the module unsaved", {1}, FALSE},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    guiSetContentPath("Content/");
    // The profile is read from the content folder at the GUI's start; this one is set after it.
    guiLoadCurrentProfile();
    CModulePreferences *pmp = guiFindPreferenceModule(IDENT("TestModule"));
    pmp->mp_bUnresolved = TRUE;
    const std::string strFile = gtf_tdPrefix.File("Content/Profiles/Default/TestModule.prefs");
    std::filesystem::remove(strFile);
    std::string strStrip;
    std::vector<std::function<void()>> afSteps = {[&] {
      for (CLabelControl *plc : ControlsOf<CLabelControl>(Dialog()->GetHost(), CLabelControl::md_pdtClassType)) {
        const std::string str = plc->GetCaption().ConstData();
        if (str.rfind("There is", 0) == 0) strStrip = str;
      }
    }};
    for (size_t i = 0; i < c.aiAnswers.size(); i++) {
      // Accepting asks the question from inside this step; the box's own passes run the next steps.
      afSteps.push_back([] { Dialog()->Accept(); });
      afSteps.push_back([&, i] {
        if (guiGetRunningMessageBox() == nullptr) return Retry();
        if (i > 0) {
          // The earlier Cancel kept the dialog open and wrote nothing.
          EXPECT_TRUE(pmp->mp_bUnresolved);
          EXPECT_FALSE(std::filesystem::exists(strFile));
        }
        PressBoxButton(c.aiAnswers[i]);
      });
    }
    Script(afSteps);
    guiShowPreferencesDialog();
    guiRemoveIdleCallback(&RunStep, this);
    EXPECT_EQ(guiGetRunningPreferencesDialog(), nullptr);
    EXPECT_EQ(strStrip, "There is 1 unresolved module(s).");
    EXPECT_EQ(pmp->mp_bUnresolved, !c.bResolved);
    EXPECT_EQ(std::filesystem::exists(strFile), bool(c.bResolved));
  }
}

} // namespace
