// A modal dialog as the installer's pages are made (creation flags 0x44, a holder host) with the real
// controls on it and the augments that dialogs and controls stand on: the dialog found from its host and kept
// alive by it, a logical size that covers the controls, Tab and Shift+Tab through the tab stops, Escape
// rejecting, hovering selecting, radio icons placed, a text box taking keys first and an info tip shown.

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/testing/LogWatch.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/IconAugment.h"
#include "gui/augments/InfoTipAugment.h"
#include "gui/augments/InfoTips.h"
#include "gui/augments/KeyboardFocusAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/EditControl.h"
#include "gui/controls/RadioControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinRegistries.h"
#include "gui/dialogs/Dialog.h"
#include "gui/dialogs/DialogAugment.h"
#include "gui/dialogs/tests/DialogTestSupport.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr INDEX SC_TAB = 0x0F, SC_SHIFT = 0x2A, SC_A = 0x1E;
constexpr COLOR PAPER = 0xFF000000, BLUE = 0xFF0000FF, RED = 0xFFFF0000;

std::vector<std::string> g_astrTipCaptions;
FSetControlCaption g_pfControlCaption = nullptr;
void RecordTipCaption(CGuiNode *pgn, const CString &strCaption) {
  g_astrTipCaptions.emplace_back(strCaption.ConstData());
  if (g_pfControlCaption != nullptr) g_pfControlCaption(pgn, strCaption);
}

class CPageDialog : public CDialog {
public:
  std::vector<std::string> *pd_pastrCalls = nullptr;
  BOOL *pd_pbDestroyed = nullptr;
  ~CPageDialog() override {
    if (pd_pbDestroyed != nullptr) *pd_pbDestroyed = TRUE;
  }
  BOOL CreateControls() override {
    Make("Control.Button", "OK", {10, 10, 60, 24});
    Make("Control.CheckBox", "Check", {10, 30, 100, 44});
    Make("Control.TextBox", "Name", {10, 50, 100, 64});
    Make("Control.RadioButton", "Radio", {10, 70, 100, 81});
    // Past the host's 160 x 100 box: the page must scroll to reach it.
    Make("Control.CheckBox", "Far", {120, 130, 200, 144});
    IRadioControl *pirc = static_cast<IRadioControl *>(Make("Control.Radio", "Choice", {110, 10, 150, 40}));
    if (pirc != nullptr) {
      pirc->AddItem("one", 1, IDENT("One"));
      pirc->AddItem("two", 2, IDENT("Two"));
    }
    Make("Control.DropDown", "Drop", {110, 50, 150, 64});
    return TRUE;
  }
  BOOL OnAccept() override {
    if (pd_pastrCalls != nullptr) pd_pastrCalls->push_back("accept");
    return TRUE;
  }
  BOOL OnReject() override {
    if (pd_pastrCalls != nullptr) pd_pastrCalls->push_back("reject");
    return TRUE;
  }
  IBaseControl *Make(const char *strKind, const char *strIdent, const Box2l &box) {
    const SLONG aslRect[4] = {box.x0, box.y0, box.x1, box.y1};
    IBaseControl *pibc = CreateControl(IDENT(strKind), aslRect, IDENT(strIdent));
    EXPECT_NE(pibc, nullptr) << strKind;
    return pibc;
  }
};

class DialogAugments : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(256, 256);
    ptf = std::make_unique<CTestFont>("Font.Test");
    g_astrTipCaptions.clear();
    g_pfControlCaption = guiSetInfoTipCaptionSetter(&RecordTipCaption);
  }
  void TearDown() override {
    guiSetInfoTipCaptionSetter(g_pfControlCaption);
    g_pfControlCaption = nullptr;
    if (ppd != nullptr) CSmartObject::Release(ppd);
    StopEngineGui();
    ptf.reset();
    CGuiTestFixture::TearDown();
  }
  // The page under the root at (0, 0)-(160, 100). The controls that take the focus are tab stops by their
  // own set-up; a lone radio button is none (its radio control would be).
  void MakePage() {
    ppd = memNew<CPageDialog>();
    CSmartObject::AddRef(ppd);
    ppd->pd_pastrCalls = &astrCalls;
    ASSERT_NE(ppd->Create(CGNodeRect(Box2l{0, 0, 160, 100}), "", IDENT("Page"), 0x44, IDENT("Control.Holder"), nullptr),
              nullptr);
    for (const char *str : {"OK", "Check", "Name", "Far", "Choice", "Drop"}) {
      ASSERT_NE(guiFindTabStopAugment(Control(str)), nullptr) << str;
    }
    ASSERT_EQ(guiFindTabStopAugment(Control("Radio")), nullptr);
    // The host takes part in activation as an installer page's does; its dialog's routers go with it, and its
    // group, other than the controls', makes it the scope of their tab stops.
    IActivationAugment *piaa = IActivationAugment::Attach(ppd->GetHost());
    ASSERT_NE(piaa, nullptr);
    piaa->JoinGroup(IDENT("ActivationGroup.ActiveHolder"), TRUE);
    guiActivateNode(ppd->GetHost());
    ASSERT_TRUE(StepUntilIdle());
  }
  CGuiNode *Control(const char *strIdent) { return ppd->GetControl(IDENT(strIdent), TRUE, TRUE); }
  void Focus(const char *strIdent) {
    guiSetFocusedControl(Control(strIdent));
    ASSERT_TRUE(StepUntilIdle());
    ASSERT_EQ(guiGetFocusedControl(), Control(strIdent));
  }
  std::string Focused() { return guiGetNodeIdent(guiGetFocusedControl()).ConstData(); }
  PIX X(SLONG x) { return PIX(guiGetAbsoluteBox(guiGetRootNode()).x0 + x); }
  PIX Y(SLONG y) { return PIX(guiGetAbsoluteBox(guiGetRootNode()).y0 + y); }

  std::unique_ptr<CTestFont> ptf;
  CPageDialog *ppd = nullptr;
  std::vector<std::string> astrCalls;
};

TEST_F(DialogAugments, TheHostLeadsBackToItsDialogAndKeepsItAlive) {
  MakePage();
  CGuiNode *pgnHost = ppd->GetHost();
  IDialogAugment *pida = guiFindDialogAugment(pgnHost);
  ASSERT_NE(pida, nullptr);
  EXPECT_EQ(IDialogAugment::GetDialog(pida), ppd);
  EXPECT_EQ(guiFindDialog(IDENT("Page"), FALSE, FALSE), ppd);

  // A second dialog augment, or a second binding, is refused; the first dialog stays bound.
  CPageDialog *ppdOther = memNew<CPageDialog>();
  CSmartObject::AddRef(ppdOther);
  {
    CLogWatch lw;
    dbgRearmCodeGuards();
    EXPECT_EQ(guiAttachDialogAugment(pgnHost, ppdOther), nullptr);
    IDialogAugment::SetDialog(pida, ppdOther);
    IDialogAugment::SetDialog(pida, nullptr);
    EXPECT_EQ(lw.CountContaining("Code guard was activated"), 3);
  }
  EXPECT_EQ(IDialogAugment::GetDialog(pida), ppd);
  CSmartObject::Release(ppdOther);

  // The host holds the dialog: without the test's reference it lives until the host goes.
  BOOL bDestroyed = FALSE;
  ppd->pd_pbDestroyed = &bDestroyed;
  ppd->DisableAutoDestruct();
  CSmartObject::Release(ppd);
  ppd = nullptr;
  EXPECT_FALSE(bDestroyed);
  guiDestroyNode(pgnHost);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_TRUE(bDestroyed);
}

TEST_F(DialogAugments, TheLogicalSizeCoversTheControls) {
  MakePage();
  const Vector2l v = guiGetLogicalSize(ppd->GetHost());
  EXPECT_EQ(v.x, 200);
  EXPECT_EQ(v.y, 144);
}

TEST_F(DialogAugments, TabAndShiftTabMoveThroughTheTabStopsInOrder) {
  MakePage();
  struct Case {
    const char *strFrom;
    BOOL bShift;
    const char *strTo;
  };
  // In child order: the radio button is no tab stop, the far check box is one beyond the visible box, the
  // radio control and the drop-down come last.
  const Case acs[] = {{"OK", FALSE, "Check"},   {"Check", FALSE, "Name"},  {"Name", FALSE, "Far"},
                      {"Far", FALSE, "Choice"}, {"Choice", FALSE, "Drop"}, {"Drop", FALSE, "OK"},
                      {"OK", TRUE, "Drop"},     {"Name", TRUE, "Check"},   {"Choice", TRUE, "Far"}};
  for (const Case &cs : acs) {
    SCOPED_TRACE(std::string(cs.strFrom) + (cs.bShift ? " Shift+Tab" : " Tab"));
    Focus(cs.strFrom);
    if (cs.bShift) {
      PressKeys({SC_SHIFT, SC_TAB});
    } else {
      PressKeys({SC_TAB});
    }
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(Focused(), cs.strTo);
  }
}

TEST_F(DialogAugments, EscapeRejects) {
  MakePage();
  // The focus on a control without a tab stop of its own: the key goes on to the dialog's routers on the
  // active page.
  IActivationAugment::Attach(Control("Radio"))->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
  Focus("Radio");
  PressKeys({SC_ESCAPE});
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(astrCalls, std::vector<std::string>{"reject"});
}

TEST_F(DialogAugments, EnterAcceptsAndEscapeRejectsOnceWhateverControlHasTheFocus) {
  MakePage();
  ppd->DisableAutoDestruct();
  IActivationAugment::Attach(Control("Radio"))->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
  // A focused tab stop takes Escape for itself (it gives up its focus), and a text box may take Enter: the
  // dialog's sniffer, asked before both, has already queued the delayed answer, which comes on the next
  // step. Where nobody takes the key, the dialog answers at once and the delayed answer is dropped.
  struct Case {
    const char *strFocus;
    INDEX iScan;
    const char *strCall;
  };
  const Case acs[] = {
      {"OK", SC_ENTER, "accept"},     {"OK", SC_ESCAPE, "reject"},     {"Check", SC_ENTER, "accept"},
      {"Check", SC_ESCAPE, "reject"}, {"Name", SC_ENTER, "accept"},    {"Name", SC_ESCAPE, "reject"},
      {"Choice", SC_ENTER, "accept"}, {"Choice", SC_ESCAPE, "reject"}, {"Drop", SC_ENTER, "accept"},
      {"Drop", SC_ESCAPE, "reject"},  {"Radio", SC_ENTER, "accept"},   {"Radio", SC_ESCAPE, "reject"},
  };
  for (const Case &cs : acs) {
    SCOPED_TRACE(std::string(cs.strFocus) + (cs.iScan == SC_ENTER ? " Enter" : " Escape"));
    guiActivateNode(ppd->GetHost());
    Focus(cs.strFocus);
    astrCalls.clear();
    PressKeys({cs.iScan});
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(astrCalls, std::vector<std::string>{cs.strCall});
  }
}

TEST_F(DialogAugments, TheTextBoxGetsKeysFirstWhileFocused) {
  MakePage();
  CEditControl *pec = static_cast<CEditControl *>(Control("Name"));
  CKeyboardFocusAugment *pkfa =
      static_cast<CKeyboardFocusAugment *>(IGNAugment::GetAugment(guiFindKeyboardFocusAugment(pec)));
  ASSERT_NE(pkfa, nullptr);
  Focus("OK");
  EXPECT_EQ(pkfa->kfa_pfkrRegulator, nullptr);
  pec->SetText("");
  Focus("Name");
  EXPECT_NE(pkfa->kfa_pfkrRegulator, nullptr);
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, SC_A, TRUE, "q");
  PumpMessages();
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, SC_A, FALSE, "");
  PumpMessages();
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(std::string(pec->GetText().ConstData()), "q");
  Focus("OK");
  EXPECT_EQ(pkfa->kfa_pfkrRegulator, nullptr) << "the regulator goes with the focus";
}

TEST_F(DialogAugments, HoveringSelectsTheCheckBox) {
  MakePage();
  ISelectionAugment *pisa = guiFindSelectionAugment(Control("Check"));
  ASSERT_NE(pisa, nullptr);
  const IDENT idGroup("SelectionGroup.Default");
  InjectMouseMove(X(40), Y(37));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_TRUE(ISelectionAugment::IsSelectedIn(pisa, idGroup));
  InjectMouseMove(X(140), Y(90));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_FALSE(ISelectionAugment::IsSelectedIn(pisa, idGroup));
}

TEST_F(DialogAugments, RadioIconsArePlacedLeftAndCentred) {
  gtfSaveIconSheet();
  // Small stand-ins for the style's radio images: 4 x 4 blue for on, red for off.
  guiRegisterIcon(IDENT("Image.Radio_On"), "Icons.tex", 4, 0, 4, 4);
  guiRegisterIcon(IDENT("Image.Radio_Off"), "Icons.tex", 0, 0, 4, 4);
  MakePage();
  CGuiNode *pgnRadio = Control("Radio");
  IIconAugment *piia = guiFindIconAugment(pgnRadio);
  if (piia == nullptr) piia = guiAttachIconAugment(pgnRadio);
  ASSERT_NE(piia, nullptr);
  IIconAugment::SetIcon(piia, IDENT("ImageIdent.Radio_On"), IDENT("Image.Radio_On"));
  IIconAugment::SetIcon(piia, IDENT("ImageIdent.Radio_Off"), IDENT("Image.Radio_Off"));
  const Vector2l vOff = IIconAugment::GetIconSize(piia, IDENT("ImageIdent.Radio_Off"));
  EXPECT_EQ(vOff.x, 4);
  EXPECT_EQ(vOff.y, 4);

  struct Case {
    const char *strRole;
    COLOR col;
  };
  const Case acs[] = {{"ImageIdent.Radio_On", BLUE}, {"ImageIdent.Radio_Off", RED}};
  const Box2l box = guiGetAbsoluteBox(pgnRadio); // 90 x 11
  for (const Case &cs : acs) {
    SCOPED_TRACE(cs.strRole);
    gfuBeginDrawPort(CanvasDrawPort(), TRUE);
    gfuClearDrawPort(PAPER);
    gfuPopDrawPort();
    CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(box);
    CGNodeAlign gna;
    gna.gna_gnah = GNAH_LEFT;
    gna.gna_gnav = GNAV_CENTER;
    IIconAugment::PaintIcon(piia, &dp, gna, {3, 0}, IDENT(cs.strRole));
    // 3 pixels in, (11 - 4) / 2 = 3 down.
    EXPECT_EQ(Pixel(box.x0 + 3, box.y0 + 3), cs.col);
    EXPECT_EQ(Pixel(box.x0 + 6, box.y0 + 6), cs.col);
    EXPECT_EQ(Pixel(box.x0 + 2, box.y0 + 3), PAPER);
    EXPECT_EQ(Pixel(box.x0 + 3, box.y0 + 2), PAPER);
    EXPECT_EQ(Pixel(box.x0 + 7, box.y0 + 7), PAPER);
  }
}

TEST_F(DialogAugments, AnInfoTipShowsItsText) {
  MakePage();
  IInfoTipAugment *piita = guiAttachInfoTipAugment(Control("OK"));
  ASSERT_NE(piita, nullptr);
  IInfoTipAugment::SetSimpleText(piita, "Go on with the installation");
  InjectMouseMove(X(30), Y(15));
  ASSERT_TRUE(StepUntilIdle());
  AdvanceClock(600);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_NE(guiGetShownInfoTip(), nullptr);
  EXPECT_EQ(g_astrTipCaptions, std::vector<std::string>{"Go on with the installation"});
}

} // namespace
