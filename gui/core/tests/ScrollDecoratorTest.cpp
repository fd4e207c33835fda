// The scroll decorator on a running GUI: which bars a node's content needs and the strips they take, and
// scrolling by the arrow buttons, the track, the thumb and the wheel with injected mouse input, always clamped
// to the content; the bars' pixels where they matter.

#include "core/base/CodeGuard.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/RootNode.h"
#include "gui/core/ScrollDecorator.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/core/tests/CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// The content size of the scrolled node, as the test sets it.
Vector2l g_vContent = {300, 200};

INDEX ScrollLogicalSize(void *, CGuiObject *) {
  CMetaPointer mp = guiGetCmdArgMetaPointer(1);
  if (mp.mp_pObject != nullptr) *static_cast<Vector2l *>(mp.mp_pObject) = g_vContent;
  return 0;
}

class ScrollBars : public CGuiTestFixture {
protected:
  void TearDown() override {
    StopEngineGui();
    CGuiTestFixture::TearDown();
  }
  // A 128 x 128 GUI with the node N at (10, 10)-(110, 90) of the root, scrolled by a decorator.
  CScrollDecorator *StartWithScroll(ScrollBehavior sbHorizontal, ScrollBehavior sbVertical) {
    StartEngineGui(128, 128);
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(10, 10, 110, 90), IDENT("N"));
    EXPECT_NE(pi, nullptr);
    if (pi == nullptr) return nullptr;
    m_pgn = pi->GetNode();
    guiSubscribeEvent(m_pgn, IDENT("Message.CalculateLogicalSize"), nullptr, &ScrollLogicalSize);
    IScrollDecorator *pisd = IScrollDecorator::Attach(pi, sbHorizontal, sbVertical, IDENT("Scroll"));
    EXPECT_NE(pisd, nullptr);
    StepUntilIdle();
    return pisd != nullptr ? static_cast<CScrollDecorator *>(pisd->GetNode()) : nullptr;
  }
  // A click at a point of the node's frame (10 pixels in from the root's corner).
  void Click(SLONG x, SLONG y) {
    InjectMouseMove(PIX(10 + x), PIX(10 + y));
    InjectMouseButton(PIX(10 + x), PIX(10 + y), HMB_LEFT, TRUE);
    InjectMouseButton(PIX(10 + x), PIX(10 + y), HMB_LEFT, FALSE);
  }
  // One notch of the wheel (forward: up) at a point of the node's frame, with keys held.
  void Wheel(SLONG x, SLONG y, BOOL bForward, std::initializer_list<INDEX> aiKeys) {
    for (INDEX iKey : aiKeys) InjectKey(iKey, TRUE);
    InjectMouseMove(PIX(10 + x), PIX(10 + y));
    sysGetWindowBackend().InjectWheel(MainWindow()->sw_hwHandle, Vector2l{10 + x, 10 + y}, bForward ? 120 : -120);
    PumpMessages();
    for (INDEX iKey : aiKeys) InjectKey(iKey, FALSE);
  }
  Vector2l Offset() const { return guiGetPhysicalOffset(m_pgn); }
  CGuiNode *m_pgn = nullptr;
};

TEST_F(ScrollBars, TheContentDecidesWhichBarsAreShownAndTheirStrips) {
  struct Case {
    const char *strName;
    Vector2l vContent;
    ScrollBehavior sbHorizontal, sbVertical;
    BOOL bHorizontal, bVertical;
    Box2l boxClient;
  };
  const Case acase[] = {
      {"content that fits", {50, 50}, SB_ONDEMAND, SB_ONDEMAND, FALSE, FALSE, {0, 0, 100, 80}},
      {"always, though it fits", {50, 50}, SB_ALLWAYS, SB_ALLWAYS, TRUE, TRUE, {0, 0, 86, 66}},
      {"larger both ways", {300, 200}, SB_ONDEMAND, SB_ONDEMAND, TRUE, TRUE, {0, 0, 86, 66}},
      // 70 high fits in 80, but not in the 66 left once the horizontal bar is there.
      {"wider, and then too high", {150, 70}, SB_ONDEMAND, SB_ONDEMAND, TRUE, TRUE, {0, 0, 86, 66}},
      {"wider, and still low enough", {150, 66}, SB_ONDEMAND, SB_ONDEMAND, TRUE, FALSE, {0, 0, 100, 66}},
      {"never vertical", {150, 70}, SB_ONDEMAND, SB_NEVER, TRUE, FALSE, {0, 0, 100, 66}},
      {"never either", {300, 200}, SB_NEVER, SB_NEVER, FALSE, FALSE, {0, 0, 100, 80}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    g_vContent = c.vContent;
    CScrollDecorator *psd = StartWithScroll(c.sbHorizontal, c.sbVertical);
    ASSERT_NE(psd, nullptr);
    EXPECT_EQ(psd->sd_bHorizontalShown, c.bHorizontal);
    EXPECT_EQ(psd->sd_bVerticalShown, c.bVertical);
    EXPECT_EQ(guiGetClientBox(m_pgn), c.boxClient);
    // The decorator covers its frame, and the bars lie along the client box's bottom and right.
    EXPECT_EQ(guiGetAbsoluteBox(psd), (Box2l{0, 0, 100, 80}));
    const SLONG W = c.boxClient.x1, H = c.boxClient.y1;
    EXPECT_EQ(psd->sd_boxHorizontalBar, (Box2l{0, H, W, H + 14}));
    EXPECT_EQ(psd->sd_boxRightButton, (Box2l{W - 14, H, W, H + 14}));
    EXPECT_EQ(psd->sd_boxVerticalBar, (Box2l{W, 0, W + 14, H}));
    EXPECT_EQ(psd->sd_boxBottomButton, (Box2l{W, H - 14, W + 14, H}));
    StopEngineGui();
  }
}

// Content 300 x 200 in a client box of 86 x 66: the offset goes from 0 to 214 across and to 134 down. The
// horizontal track is 86 - 2 x 14 = 58 pixels, its thumb 58 x 86 / 300 = 16.6 long at 14 + offset / 214 x
// (58 - 16.6); the vertical thumb is 38 x 66 / 200 = 12.5 long at 14 + offset / 134 x (38 - 12.5).
TEST_F(ScrollBars, ButtonsTrackAndWheelScrollWithinTheContent) {
  g_vContent = {300, 200};
  ASSERT_NE(StartWithScroll(SB_ONDEMAND, SB_ONDEMAND), nullptr);
  struct Step {
    const char *strName;
    char chAction;            // 'c' click, 'w' wheel forward, 'W' wheel back
    Vector2l vAt;             // in the node's frame
    INDEX iKey;               // held for the wheel, or 0
    Vector2l vOffsetAfter;
  };
  const Step astep[] = {
      {"left button at the start stays at 0", 'c', {5, 73}, 0, {0, 0}},
      {"right button", 'c', {80, 73}, 0, {10, 0}},
      {"track right of the thumb (15 to 31)", 'c', {60, 73}, 0, {110, 0}},
      {"track right again", 'c', {70, 73}, 0, {210, 0}},
      {"right button clamps at 214", 'c', {80, 73}, 0, {214, 0}},
      {"right button at the end stays", 'c', {80, 73}, 0, {214, 0}},
      {"track left of the thumb (55 to 71)", 'c', {20, 73}, 0, {114, 0}},
      {"bottom button", 'c', {93, 60}, 0, {114, 10}},
      {"top button", 'c', {93, 5}, 0, {114, 0}},
      {"wheel back scrolls down", 'W', {40, 30}, 0, {114, 45}},
      {"wheel forward scrolls up", 'w', {40, 30}, 0, {114, 0}},
      {"wheel forward at the top stays", 'w', {40, 30}, 0, {114, 0}},
      {"Shift turns the wheel across", 'W', {40, 30}, SC_SHIFT, {159, 0}},
      {"Ctrl with the wheel scrolls nothing", 'W', {40, 30}, SC_CTRL, {159, 0}},
      {"track below the vertical thumb", 'c', {93, 40}, 0, {159, 100}},
      {"and below again clamps at 134", 'c', {93, 50}, 0, {159, 134}},
  };
  for (const Step &s : astep) {
    SCOPED_TRACE(s.strName);
    if (s.chAction == 'c') {
      Click(s.vAt.x, s.vAt.y);
    } else if (s.iKey != 0) {
      Wheel(s.vAt.x, s.vAt.y, s.chAction == 'w', {s.iKey});
    } else {
      Wheel(s.vAt.x, s.vAt.y, s.chAction == 'w', {});
    }
    EXPECT_EQ(Offset(), s.vOffsetAfter);
  }
}

TEST_F(ScrollBars, DraggingTheThumbScrollsByTheContentPerTrackPixel) {
  g_vContent = {300, 200};
  CScrollDecorator *psd = StartWithScroll(SB_ONDEMAND, SB_ONDEMAND);
  ASSERT_NE(psd, nullptr);
  EXPECT_EQ(psd->GetHorizontalThumb(), (Box2l{14, 66, 30, 80}));
  EXPECT_EQ(psd->GetVerticalThumb(), (Box2l{86, 14, 100, 26}));
  struct Case {
    SLONG slMove; // from the press, along the bar
    SLONG slOffset;
  };
  // trunc(move x 300 / 58) across, clamped to 0 and 214.
  const Case acase[] = {{29, 150}, {10, 51}, {-5, 0}, {90, 214}};
  InjectMouseMove(10 + 20, 10 + 73);
  InjectMouseButton(10 + 20, 10 + 73, HMB_LEFT, TRUE);
  EXPECT_EQ(guiGetMouseCaptureDecorator(), psd);
  for (const Case &c : acase) {
    InjectMouseMove(PIX(10 + 20 + c.slMove), PIX(10 + 73 + 30)); // off the bar: the drag goes on
    EXPECT_EQ(Offset(), (Vector2l{c.slOffset, 0})) << c.slMove;
  }
  InjectMouseButton(10 + 20 + 90, 10 + 73, HMB_LEFT, FALSE);
  EXPECT_FALSE(guiIsMouseCaptured());
  // After the release a move scrolls nothing.
  InjectMouseMove(10 + 20, 10 + 73);
  EXPECT_EQ(Offset(), (Vector2l{214, 0}));
}

TEST_F(ScrollBars, TheBarsArePaintedAndTheCornerIsLeftAlone) {
  StartCanvas(128, 128, 0xFF102030);
  g_vContent = {300, 200};
  ASSERT_NE(StartWithScroll(SB_ONDEMAND, SB_ONDEMAND), nullptr);
  const COLOR colOutside = Pixel(120, 120);
  guiGetRootNode()->Paint(CanvasDrawPort());
  SaveImage();
  // The horizontal track right of the thumb, the thumb's inside (inside its 2-pixel bevel), a button's inside.
  EXPECT_EQ(Pixel(10 + 60, 10 + 73), 0xFFEAE8E4u);
  EXPECT_EQ(Pixel(10 + 22, 10 + 73), 0xFFD4D0C8u);
  EXPECT_EQ(Pixel(10 + 93, 10 + 45), 0xFFEAE8E4u);
  EXPECT_EQ(Pixel(10 + 93, 10 + 20), 0xFFD4D0C8u);
  // The thumb's right edge is its bevel, not its fill.
  EXPECT_NE(Pixel(10 + 29, 10 + 73), 0xFFD4D0C8u);
  // The corner square between the bars belongs to neither.
  EXPECT_EQ(Pixel(10 + 93, 10 + 73), Pixel(10 + 50, 10 + 30));
  EXPECT_EQ(Pixel(120, 120), colOutside);
}

} // namespace
