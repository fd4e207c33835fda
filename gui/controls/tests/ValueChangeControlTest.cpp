/*
 * Drives a value change control with injected mouse input and checks the deltas, the begin, change
 * and end events, and the icon drawn in each state. The fixture puts the control in a work panel,
 * points the GUI's panel reader at that panel and subscribes three listeners that record into one
 * Heard. The panel matters because the control puts the cursor back to the panel's centre near its
 * edges, and the deltas must not show that jump.
 */
#include "gui/controls/ValueChangeControl.h"

#include "gui/controls/FlatControlFamilies.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinRegistries.h"
#include "core/platform/Cursor.h"
#include "core/platform/WindowBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The panel reader is a plain function without a context argument, so the panel reaches it through
// this global.
CGuiNode *g_pgnPanel = nullptr;
CGuiNode *ReadPanel() { return g_pgnPanel; }

struct Heard {
  INDEX ctBegin = 0, ctChange = 0, ctEnd = 0;
  Vector2l vSum = {0, 0};
  std::vector<Vector2f> avRange;
};

// The comma expression counts the event first and then returns 1.
INDEX OnBegin(void *p, CGuiObject *) { return ++static_cast<Heard *>(p)->ctBegin, 1; }
INDEX OnEnd(void *p, CGuiObject *) { return ++static_cast<Heard *>(p)->ctEnd, 1; }
// Reads the delta while the event is being sent and adds it up, so a test can compare the sum with
// the hand's whole movement. The same delta is also read through the flat function, to show that
// both agree.
INDEX OnChange(void *p, CGuiObject *pgo) {
  Heard *ph = static_cast<Heard *>(p);
  ph->ctChange++;
  const Vector2l v = static_cast<CValueChangeControl *>(pgo)->GetDelta();
  ph->vSum.x += v.x;
  ph->vSum.y += v.y;
  ph->avRange.push_back(guiValueChangeGetRange(guiGetNodeInterface(static_cast<CGuiNode *>(pgo))));
  return 1;
}

class ValueChangeControlTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    StartGui(256, 256);
    // The work panel over (0, 0) to (200, 200): recentring keeps the cursor 35 pixels inside it.
    g_pgnPanel = MakeControl("Control.Holder", nullptr, Box2l{0, 0, 200, 200}, "Panel");
    // The former reader is kept so that TearDown can put it back; otherwise later tests would go
    // on reading this fixture's panel.
    vcct_pfOld = guiSetWorkPanelNodeReader(&ReadPanel);
    vcct_pvcc = static_cast<CValueChangeControl *>(
        MakeControl("Control.ValueChange", g_pgnPanel, Box2l{100, 100, 116, 116}, "Drag"));
    ASSERT_NE(vcct_pvcc, nullptr);
    guiSubscribeEvent(vcct_pvcc, IDENT("Value change begin event"), &vcct_h, &OnBegin, "test");
    guiSubscribeEvent(vcct_pvcc, IDENT("Value change event"), &vcct_h, &OnChange, "test");
    guiSubscribeEvent(vcct_pvcc, IDENT("Value change end event"), &vcct_h, &OnEnd, "test");
    StepUntilIdle();
  }
  void TearDown() override {
    guiSetWorkPanelNodeReader(vcct_pfOld);
    g_pgnPanel = nullptr;
    CControlTest::TearDown();
  }

  FGetGuiNode vcct_pfOld = nullptr;
  CValueChangeControl *vcct_pvcc = nullptr;
  Heard vcct_h;
};

TEST_F(ValueChangeControlTest, TheDeltasAddUpToTheHandsMovementAcrossRecentring) {
  InjectMouseMove(108, 108);
  InjectMouseButton(108, 108, HMB_LEFT, TRUE);
  EXPECT_EQ(vcct_h.ctBegin, 1);
  EXPECT_TRUE(vcct_pvcc->vcc_bPushed);
  // 12 to the right, inside the margin: no recentring.
  InjectMouseMove(120, 108);
  EXPECT_EQ(vcct_pvcc->GetDelta().x, 12);
  // 60 further, to 180: within 35 of the right edge, the cursor goes back to the centre (100, 100); the
  // delta is still the hand's 60.
  InjectMouseMove(180, 108);
  EXPECT_EQ(vcct_pvcc->GetDelta().x, 60);
  EXPECT_EQ(vcct_pvcc->GetDelta().y, 0);
  EXPECT_EQ(sysGetCursorPos().x, 100);
  EXPECT_EQ(sysGetCursorPos().y, 100);
  // From the centre: 10 right and 5 up.
  InjectMouseMove(110, 95);
  EXPECT_EQ(vcct_pvcc->GetDelta().x, 10);
  EXPECT_EQ(vcct_pvcc->GetDelta().y, -5);
  InjectMouseButton(110, 95, HMB_LEFT, FALSE);
  EXPECT_EQ(vcct_h.ctChange, 3);
  // 12 + 60 + 10 = 82. The cursor's jump back to the centre is neither in the sum nor counted as a
  // change event.
  EXPECT_EQ(vcct_h.vSum.x, 82);
  EXPECT_EQ(vcct_h.vSum.y, -5);
  EXPECT_EQ(vcct_h.ctEnd, 1);
  EXPECT_FALSE(vcct_pvcc->vcc_bPushed);
  // The flat reader answers what the listeners read.
  ASSERT_EQ(vcct_h.avRange.size(), 3u);
  EXPECT_EQ(vcct_h.avRange[2].x, 10.0f);
  EXPECT_EQ(vcct_h.avRange[2].y, -5.0f);
}

TEST_F(ValueChangeControlTest, AReleaseOrAMoveWithoutAPressSendsNothing) {
  InjectMouseMove(108, 108);
  InjectMouseMove(110, 110);
  InjectMouseButton(110, 110, HMB_LEFT, FALSE);
  EXPECT_EQ(vcct_h.ctBegin, 0);
  EXPECT_EQ(vcct_h.ctChange, 0);
  EXPECT_EQ(vcct_h.ctEnd, 0);
}

TEST_F(ValueChangeControlTest, HoveringShowsTheHoverIconAndPressingShiftsTheNormalOne) {
  // The normal icon blue, the hovered one red, 4 x 4 each: centred in the 16 x 16 box at (6, 6).
  MakeIconSheet();
  guiRegisterIcon(IDENT("Icon.ValueChange"), "Icons.tex", 4, 0, 4, 4);
  guiRegisterIcon(IDENT("Icon.ValueChangeHoverted"), "Icons.tex", 0, 0, 4, 4);
  const COLOR RED = 0xFFFF0000, BLUE = 0xFF0000FF;
  const Box2l boxControl = {100, 100, 116, 116};
  // Starts with the cursor outside the control, so the first paint shows the normal icon.
  InjectMouseMove(150, 150);
  PaintAll();
  EXPECT_EQ(CountPixels(boxControl, BLUE), 16);
  EXPECT_EQ(Pixel(106, 106), BLUE);
  InjectMouseMove(108, 108);
  PaintAll();
  EXPECT_EQ(CountPixels(boxControl, RED), 16);
  EXPECT_EQ(CountPixels(boxControl, BLUE), 0);
  EXPECT_EQ(Pixel(106, 106), RED);
  InjectMouseButton(108, 108, HMB_LEFT, TRUE);
  PaintAll();
  // A press brings back the normal icon although the cursor is still over the control. It is drawn
  // one pixel right and down, at (107, 107), which leaves (106, 106) free; all 16 pixels still fit
  // in the box.
  EXPECT_EQ(CountPixels(boxControl, BLUE), 16);
  EXPECT_EQ(Pixel(107, 107), BLUE);
  EXPECT_NE(Pixel(106, 106), BLUE);
  InjectMouseButton(108, 108, HMB_LEFT, FALSE);
}

} // namespace
