// The gradient control edits its gradient in place through the window's mouse. The control stands at window
// (10, 10) and is 102 x 22 with its 1-pixel border, so its client box is 100 x 20 from window (11, 11): a
// ratio r lies at column 100 · r.

#include "gui/valuecontrols/GradientControl.h"

#include "core/platform/WindowBackend.h"
#include "gui/commondialogs/ColorPicker.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuPanel.h"
#include "gui/valuecontrols/tests/ValueControlsTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr PIX GRADIENT_ORIGIN = 11;
constexpr COLOR BLACK = 0xFF000000, WHITE = 0xFFFFFFFF, GREEN = 0xFF00FF00;

class GradientControlTest : public CValueControlTest {
protected:
  void SetUp() override {
    CValueControlTest::SetUp();
    StartGui(128, 64);
    CBaseControl *pbc = MakeControl("Control.Gradient", Box2l{10, 10, 112, 32}, "Gradient");
    ASSERT_NE(pbc, nullptr);
    pgc = static_cast<CGradientControl *>(pbc);
    pgc->SetDataPath(PathTo("go_gradColors"), "");
    ASSERT_TRUE(StepUntilIdle());
    ASSERT_EQ(guiGetClientBox(pgc).GetWidth(), 100);
  }
  void SetKeys(std::initializer_list<CColorKeyFrame> akf) {
    vct_go.go_gradColors.grad_ackfColorKeyFrames.Clear();
    for (const CColorKeyFrame &kf : akf) vct_go.go_gradColors.grad_ackfColorKeyFrames.Push(kf);
  }
  // The keys as (ratio · 100, colour) pairs, rounded.
  void ExpectKeys(std::initializer_list<std::pair<INDEX, COLOR>> akf) {
    const CStaticStackArray<CColorKeyFrame> &ackf = vct_go.go_gradColors.grad_ackfColorKeyFrames;
    ASSERT_EQ(ackf.Count(), INDEX(akf.size()));
    INDEX i = 0;
    for (const auto &kf : akf) {
      EXPECT_EQ(INDEX(ackf[i].ckf_fRatio * 100.0f + 0.5f), kf.first) << i;
      EXPECT_EQ(ackf[i].ckf_colColor, kf.second) << i;
      i++;
    }
  }
  void Press(PIX x, PIX y) { InjectMouseButton(GRADIENT_ORIGIN + x, GRADIENT_ORIGIN + y, HMB_LEFT, TRUE); }
  void Release(PIX x, PIX y) { InjectMouseButton(GRADIENT_ORIGIN + x, GRADIENT_ORIGIN + y, HMB_LEFT, FALSE); }
  void Move(PIX x, PIX y) { InjectMouseMove(GRADIENT_ORIGIN + x, GRADIENT_ORIGIN + y); }

  CGradientControl *pgc = nullptr;
};

// The captions of the open menu's entries, joined by "|".
std::string MenuCaptions() {
  IMenuPanel *pimp = guiGetTopMenu();
  if (pimp == nullptr) return "(no menu)";
  CStaticStackArray<CGuiNode *> apgn;
  pimp->GetEntries(apgn);
  std::string str;
  for (CGuiNode *pgn : apgn) str += std::string(str.empty() ? "" : "|") + guiGetNodeCaption(pgn).ConstData();
  return str;
}

TEST_F(GradientControlTest, AClickBetweenKeysInsertsTheColourThatIsThere) {
  SetKeys({{0.0f, BLACK}, {1.0f, WHITE}});
  const INDEX ctBefore = vct_go.go_ctAnnounced;
  Press(50, 10);
  Release(50, 10);
  // Black to white at 0.5: factor 128, each channel 255 · 128 >> 8 = 127.
  ExpectKeys({{0, BLACK}, {50, 0xFF7F7F7F}, {100, WHITE}});
  EXPECT_FALSE(pgc->gc_bDragging);
  EXPECT_EQ(vct_go.go_ctAnnounced, ctBefore + 1);
  // Above the control nothing is inserted.
  Press(30, -5);
  Release(30, -5);
  EXPECT_EQ(vct_go.go_gradColors.grad_ackfColorKeyFrames.Count(), 3);
}

TEST_F(GradientControlTest, ADragPastANeighbourReordersAndAKeyOutsideIsGone) {
  SetKeys({{0.0f, BLACK}, {0.3f, RED}, {0.6f, GREEN}, {1.0f, WHITE}});
  Press(31, 10);
  ASSERT_TRUE(pgc->gc_bDragging);
  EXPECT_EQ(pgc->gc_iDraggedKey, 1);
  Move(80, 10);
  ExpectKeys({{0, BLACK}, {60, GREEN}, {80, RED}, {100, WHITE}});
  EXPECT_EQ(pgc->gc_iDraggedKey, 2);
  // Below the control the key is gone, and back inside it returns where the pointer is.
  Move(80, 40);
  ExpectKeys({{0, BLACK}, {60, GREEN}, {100, WHITE}});
  Move(50, 10);
  ExpectKeys({{0, BLACK}, {50, RED}, {60, GREEN}, {100, WHITE}});
  // Released outside, it stays gone.
  Move(50, 40);
  Release(50, 40);
  ExpectKeys({{0, BLACK}, {60, GREEN}, {100, WHITE}});
}

TEST_F(GradientControlTest, TheLastKeyStays) {
  SetKeys({{0.5f, RED}});
  Press(50, 10);
  Move(50, 40);
  Release(50, 40);
  ExpectKeys({{50, RED}});
  pgc->gc_vContextPoint = Vector2l{50, 10};
  EXPECT_FALSE(pgc->DeleteKeyAtContextPoint());
  ExpectKeys({{50, RED}});
  SetKeys({{0.2f, RED}, {0.5f, GREEN}});
  EXPECT_TRUE(pgc->DeleteKeyAtContextPoint());
  ExpectKeys({{20, RED}});
}

TEST_F(GradientControlTest, MarkersCoverTwoPixelsEitherSideAndTheFirstKeyWins) {
  SetKeys({{0.4f, RED}, {0.46f, GREEN}});
  struct Case {
    PIX x;
    INDEX iExpected; // -1: none
  };
  // Key 0 at column 40 covers 36 .. 44, key 1 at 46 covers 42 .. 50.
  const Case cases[] = {{35, -1}, {36, 0}, {44, 0}, {45, 1}, {50, 1}, {51, -1}};
  for (const Case &c : cases) {
    INDEX iKey = -1;
    const BOOL bHit = pgc->HitTestKeyFrame(Vector2l{c.x, 100}, iKey);
    EXPECT_EQ(bHit ? iKey : -1, c.iExpected) << c.x;
  }
}

TEST_F(GradientControlTest, TheColourOfAKeyIsFoundBelowThePath) {
  SetKeys({{0.0f, BLACK}, {0.5f, RED}, {1.0f, WHITE}});
  CDataPath dp;
  ASSERT_TRUE(pgc->FindKeyFrameColorPath(1, dp));
  const CMetaPointer mp = dp.Resolve(0);
  EXPECT_EQ(mp.mp_pObject, &vct_go.go_gradColors.grad_ackfColorKeyFrames[1].ckf_colColor);
  EXPECT_FALSE(pgc->FindKeyFrameColorPath(3, dp));
  // A double click on empty space: the first click inserts, the second finds the new key to pick.
  SetKeys({{0.0f, BLACK}, {1.0f, WHITE}});
  Press(25, 10);
  Release(25, 10);
  pgc->gc_vContextPoint = Vector2l{25, 10};
  EXPECT_TRUE(pgc->PickColorAtContextPoint());
}

TEST_F(GradientControlTest, TheMenuOffersWhatFitsThePointUnderTheMouse) {
  SetKeys({{0.0f, BLACK}, {0.5f, RED}, {1.0f, WHITE}});
  InjectMouseButton(GRADIENT_ORIGIN + 50, GRADIENT_ORIGIN + 10, HMB_RIGHT, TRUE);
  InjectMouseButton(GRADIENT_ORIGIN + 50, GRADIENT_ORIGIN + 10, HMB_RIGHT, FALSE);
  EXPECT_EQ(MenuCaptions(), "&Delete key frame|&Pick color");
  // Deleting through the menu's message: the key under the context point goes, announced.
  const INDEX ctBefore = vct_go.go_ctAnnounced;
  pgc->HandleMessage(IDENT("Message.DeleteKeyFrame"));
  ExpectKeys({{0, BLACK}, {100, WHITE}});
  EXPECT_EQ(vct_go.go_ctAnnounced, ctBefore + 1);
  PressKeys({0x01}); // Escape closes the menu
  InjectMouseButton(GRADIENT_ORIGIN + 30, GRADIENT_ORIGIN + 10, HMB_RIGHT, TRUE);
  InjectMouseButton(GRADIENT_ORIGIN + 30, GRADIENT_ORIGIN + 10, HMB_RIGHT, FALSE);
  EXPECT_EQ(MenuCaptions(), "&Insert key frame");
  // The menu is the control's "Menu.Default", opened by plain right presses only.
  IMenuAugment *pima = guiFindMenuAugment(pgc);
  ASSERT_NE(pima, nullptr);
  EXPECT_EQ(pima->GetMenuIdent(), IDENT("Menu.Default"));
  EXPECT_EQ(pgc->HandleMessage(IDENT("Message.InsertKeyFrame")), TRUE);
  // 0.3 · 255 = 76.5 -> 76 (the even one), weight 76: 255 · 76 >> 8 = 75.
  ExpectKeys({{0, BLACK}, {30, 0xFF4B4B4B}, {100, WHITE}});
}

TEST_F(GradientControlTest, ADoubleClickOnEmptySpaceInsertsAndPicks) {
  SetKeys({{0.0f, BLACK}, {1.0f, WHITE}});
  ASSERT_EQ(guiGetRunningCommonDialog(), nullptr);
  Press(25, 10);
  Release(25, 10);
  // The window reports the second press as a double click.
  Vector2l v{25, 10};
  EXPECT_TRUE(pgc->OnMouse(MET_LMOUSE_DOWN2X, v));
  EXPECT_EQ(vct_go.go_gradColors.grad_ackfColorKeyFrames.Count(), 3);
  EXPECT_EQ(pgc->gc_vContextPoint.x, 25);
  CColorPickerDlg *pcpd = dynamic_cast<CColorPickerDlg *>(guiGetRunningCommonDialog());
  ASSERT_NE(pcpd, nullptr);
  EXPECT_EQ(pcpd->cpd_dpTarget.Resolve(0).mp_pObject, &vct_go.go_gradColors.grad_ackfColorKeyFrames[1].ckf_colColor);
}

TEST_F(GradientControlTest, AKeyAtZeroIsMarkedInside) {
  SetKeys({{0.0f, BLACK}, {1.0f, BLACK}});
  PaintAll();
  // The column is raised to the half-width 2: the white frame runs down column 0.
  EXPECT_EQ(Pixel(GRADIENT_ORIGIN + 0, GRADIENT_ORIGIN + 10), WHITE);
  EXPECT_EQ(Pixel(GRADIENT_ORIGIN + 1, GRADIENT_ORIGIN + 10), BLACK);
  EXPECT_EQ(Pixel(GRADIENT_ORIGIN + 50, GRADIENT_ORIGIN + 10), BLACK);
  // Lowered to 98 at the far end: the white frame runs down column 100 - 2 + 2 = 100, outside; 96 inside.
  EXPECT_EQ(Pixel(GRADIENT_ORIGIN + 96, GRADIENT_ORIGIN + 10), WHITE);
  SaveImage();
}

} // namespace
