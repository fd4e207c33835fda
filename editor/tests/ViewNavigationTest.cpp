/*
 * Feeds mouse, keyboard and time to a 3D view and checks its two ways of navigating. With Space
 * held, clicks and drags change the orbit's target, distance and orientation; in fly mode keys and
 * mouse move a separate fly placement that is turned back into an orbit on landing. Many expected
 * values are derived from the size of one pixel at the target, from the turn per pixel or from
 * elapsed seconds. The fixture's TearDown lands a flying view, unhooks the placement manager and
 * puts a preferences object back before the GUI stops.
 */
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/base/Rotation.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "editor/ViewNavigation.h"
#include "editor/tests/View3DTestSupport.h"
#include "gui/core/Captures.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/Preferences.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The mouse-look turn of one pixel in flight, and the orbit turn of one pixel.
constexpr FLOAT FLY_TURN = 0.1875f * MTH_PI / 180.0f;
// Half a degree per pixel: a drag of 10 pixels turns the orbit by 5 degrees.
constexpr FLOAT ORBIT_TURN = MTH_PI / 360.0f;

// Locks the placement it manages as told.
class CLockingManager : public CViewPlacementManager {
public:
  // Combination of VLF_ bits; 0 locks nothing. Tests may change it between clicks, as it is read
  // at each GetLockFlags call.
  ULONG lm_ulLocks = 0;
  ULONG GetLockFlags() override { return lm_ulLocks; }
};

class ViewNavigation : public CView3DFixture {
protected:
  // The assertion can leave vn_pv null, which is one reason why TearDown checks it.
  void SetUp() override {
    CView3DFixture::SetUp();
    vn_ptd = MakeDocument(FALSE);
    vn_pv = MakeView(vn_ptd, Box2l{0, 0, 64, 64}, vn_ptd, VCP_PERSPECTIVE, SP_NONE);
    ASSERT_NE(vn_pv, nullptr);
    TakeCodeGuards();
  }
  void TearDown() override {
    // A flight holds the mouse and keyboard captures, so it is ended while the view still exists.
    if (vn_pv != nullptr && vn_pv->IsFlying()) vn_pv->ToggleFlyMode();
    // The managers are locals of the test bodies and gone by now, so the placement must let go of
    // the pointer before the view is torn down.
    if (vn_pv != nullptr) vn_pv->vc_vpPlacement.vp_pvpmManager = nullptr;
    // The page's section gets an object again before the preferences are saved at the stop.
    UsePreferences(static_cast<CView3DPreferences *>(viewCreateView3DPreferences()));
    CView3DFixture::TearDown();
  }
  // The page's object, as the preference system hands it over; null for none.
  static void UsePreferences(CView3DPreferences *pvp) {
    // The view code and the preference section each hold a pointer to the object. Both are set
    // together so that they do not name different objects; the section is skipped when it is not
    // registered.
    viewSetView3DPreferences(pvp);
    CPreferenceSection *pps =
        guiFindPreferenceSection(guiFindPreferenceModule(IDENT("EngineGUI")), IDENT("Gui/Controls/View3d"));
    if (pps != nullptr) pps->ps_pbpPreferences = pvp;
  }
  // The view's client box on the window, its width and centre.
  Box2l Client() { return guiGetClientBox(vn_pv); }
  // Presses (or releases) a mouse button at a window point.
  void Button(PIX x, PIX y, INDEX iButton, BOOL bDown) { InjectMouseButton(x, y, iButton, bDown); }
  // World width of one pixel at the target: the visible width at that distance, with 45 degrees to
  // each side, divided by the client's width. For distance 10 and a client 64 pixels wide it is 20
  // / 64 = 0.3125.
  FLOAT PixelSize(FLOAT fDistance) { return 2.0f * fDistance * std::tan(MTH_PI / 4.0f) / FLOAT(Client().GetWidth()); }

  CTestDocument *vn_ptd = nullptr;
  // Set to null by the test that destroys the view itself, so that TearDown does not touch it.
  CView3DControl *vn_pv = nullptr;
};

// Left halves and right doubles, and both results are raised to the minimum. Halving 0.003 gives
// 0.0015, which becomes 0.002; doubling 0.5 gives 1, which becomes the minimum of 2.
TEST_F(ViewNavigation, CtrlSpaceClicksHalveDownToTheMinimumOrDoubleTheDistance) {
  struct Case {
    INDEX iButton;
    FLOAT fDistance, fMinimum, fAfter;
  };
  const Case ac[] = {
      {HMB_LEFT, 10.0f, 0.002f, 5.0f},
      {HMB_LEFT, 0.003f, 0.002f, 0.002f},
      {HMB_LEFT, 1.0f, 0.75f, 0.75f},
      {HMB_RIGHT, 10.0f, 0.002f, 20.0f},
      {HMB_RIGHT, 0.5f, 2.0f, 2.0f},
  };
  InjectMouseMove(20, 20);
  Key(SCAN_LCTRL, TRUE);
  Key(SCAN_SPACE, TRUE);
  for (const Case &c : ac) {
    vn_pv->GetView3DSettings()->vs_fMinTargetDistance = c.fMinimum;
    vn_pv->SetDistance(c.fDistance);
    // The distance is checked while the button is still down: the press makes the change, not the
    // release.
    Button(20, 20, c.iButton, TRUE);
    EXPECT_EQ(vn_pv->GetDistance(), c.fAfter) << c.iButton << " " << c.fDistance;
    Button(20, 20, c.iButton, FALSE);
    // Each case must end without a capture, or the next press would start from leftover button
    // bits.
    EXPECT_EQ(vn_pv->vc_ulMouseCapture, 0u);
    EXPECT_EQ(guiGetMouseCapture(), nullptr);
  }
  Key(SCAN_SPACE, FALSE);
  Key(SCAN_LCTRL, FALSE);
}

// With target and distance both locked the click does nothing, not even to the cursor. With no
// locks the same click centres the cursor and halves the distance from 10 to 5.
TEST_F(ViewNavigation, ACtrlSpaceLeftClickCentresTheCursorUnlessTargetAndDistanceAreLocked) {
  CLockingManager lm;
  // Manager and placement point at each other, so both links are set.
  lm.vpm_pvpPlacement = &vn_pv->vc_vpPlacement;
  vn_pv->vc_vpPlacement.vp_pvpmManager = &lm;
  const Box2l box = Client();
  // The client's middle is converted to root coordinates, because the cursor position it is
  // compared with is given in those.
  const Vector2l vCentre = guiClientToRoot(vn_pv, Vector2l{box.GetWidth() / 2, box.GetHeight() / 2});
  Key(SCAN_LCTRL, TRUE);
  Key(SCAN_SPACE, TRUE);
  for (ULONG ulLocks : {ULONG(VLF_TARGET | VLF_DISTANCE), ULONG(0)}) {
    lm.lm_ulLocks = ulLocks;
    vn_pv->SetDistance(10);
    InjectMouseMove(12, 50);
    const Vector2l vBefore = guiGetMousePosition();
    Button(12, 50, HMB_LEFT, TRUE);
    const Vector2l vAfter = guiGetMousePosition();
    // Released where the cursor is now, which after centring is no longer the point of the press.
    Button(vAfter.x, vAfter.y, HMB_LEFT, FALSE);
    if (ulLocks != 0) {
      EXPECT_EQ(vAfter, vBefore);
      EXPECT_EQ(vn_pv->GetDistance(), 10.0f);
    } else {
      EXPECT_EQ(vAfter, vCentre);
      EXPECT_EQ(vn_pv->GetDistance(), 5.0f);
    }
  }
  Key(SCAN_SPACE, FALSE);
  Key(SCAN_LCTRL, FALSE);
}

// Three drags with Space held: left pans, right pans and dollies, both together orbit. The pan is
// measured from the press, while the dolly adds up from move to move.
TEST_F(ViewNavigation, SpaceDragsPanDollyAndTurnByThePixelSizeAtTheTarget) {
  vn_pv->SetProjection(VCP_TOP);
  vn_pv->SetDistance(10);
  const FLOAT s = PixelSize(10);
  Key(SCAN_SPACE, TRUE);
  // Left: the scene follows the cursor. In the top view the camera's right is +X and its up is -Z.
  InjectMouseMove(20, 20);
  Button(20, 20, HMB_LEFT, TRUE);
  InjectMouseMove(28, 24);
  Vector3f v;
  vn_pv->GetTarget(v);
  // The cursor went 8 right and 4 down. For the scene to follow, the target goes 8 pixel sizes to
  // the left and 4 up on the screen, which in this view is -X and -Z.
  EXPECT_NEAR(v.x, -8 * s, 1e-5f);
  EXPECT_NEAR(v.y, 0, 1e-5f);
  EXPECT_NEAR(v.z, -4 * s, 1e-5f);
  // Measured from the press, not from the last move.
  InjectMouseMove(22, 20);
  vn_pv->GetTarget(v);
  // The cursor is now 2 pixels right of the press and level with it. Adding up the moves against a
  // shifted target would give another result.
  EXPECT_NEAR(v.x, -2 * s, 1e-5f);
  EXPECT_NEAR(v.z, 0, 1e-5f);
  Button(22, 20, HMB_LEFT, FALSE);

  // Right: sideways pans, downwards dollies in, step by step.
  vn_pv->SetTarget({0, 0, 0});
  Button(30, 30, HMB_RIGHT, TRUE);
  InjectMouseMove(30, 34);
  EXPECT_NEAR(vn_pv->GetDistance(), 10 - 4 * s, 1e-5f);
  const FLOAT fAfterFirst = vn_pv->GetDistance();
  InjectMouseMove(30, 38);
  // The second step uses the pixel size at the already shortened distance. With a client 64 pixels
  // wide the distance goes from 10 to 8.75 and then to about 7.66, not to 7.5.
  EXPECT_NEAR(vn_pv->GetDistance(), fAfterFirst - 4 * PixelSize(fAfterFirst), 1e-5f);
  Button(30, 38, HMB_RIGHT, FALSE);

  // Both buttons turn round the target, in perspective only.
  for (ViewProjection vp : {VCP_TOP, VCP_PERSPECTIVE}) {
    vn_pv->SetProjection(vp);
    vn_pv->SetOrientation({0, -MTH_PI / 4, 0});
    Vector3f vBefore;
    // Read back after setting, so the axis view's case compares with what the view really holds.
    vn_pv->GetOrientation(vBefore);
    InjectMouseMove(30, 30);
    Button(30, 30, HMB_LEFT, TRUE);
    Button(30, 30, HMB_RIGHT, TRUE);
    InjectMouseMove(40, 24);
    vn_pv->GetOrientation(v);
    if (vp == VCP_PERSPECTIVE) {
      // 10 pixels right turn the heading by -5 degrees; 6 pixels up raise the pitch by 3 degrees,
      // from -45 to -42.
      EXPECT_NEAR(v.x, -10 * ORBIT_TURN, 1e-5f);
      EXPECT_NEAR(v.y, -MTH_PI / 4 + 6 * ORBIT_TURN, 1e-5f);
    } else {
      EXPECT_EQ(v, vBefore);
    }
    Button(40, 24, HMB_RIGHT, FALSE);
    Button(40, 24, HMB_LEFT, FALSE);
  }
  Key(SCAN_SPACE, FALSE);
}

// The lock drops the target's part of a drag and keeps the rest: the right drag's sideways pan is
// lost, its 4 pixels downwards still shorten the distance.
TEST_F(ViewNavigation, ALockedTargetStaysPutUnderClicksAndDrags) {
  CLockingManager lm;
  lm.lm_ulLocks = VLF_TARGET;
  lm.vpm_pvpPlacement = &vn_pv->vc_vpPlacement;
  vn_pv->vc_vpPlacement.vp_pvpmManager = &lm;
  // Set while the lock is already on: the lock holds back the mouse navigation, not a direct
  // SetTarget.
  vn_pv->SetTarget({1, 2, 3});
  Key(SCAN_SPACE, TRUE);
  InjectMouseMove(20, 20);
  Button(20, 20, HMB_LEFT, TRUE);
  InjectMouseMove(30, 40);
  Button(30, 40, HMB_LEFT, FALSE);
  // The right drag still dollies.
  Button(30, 40, HMB_RIGHT, TRUE);
  InjectMouseMove(40, 44);
  Button(40, 44, HMB_RIGHT, FALSE);
  Key(SCAN_SPACE, FALSE);
  Vector3f v;
  vn_pv->GetTarget(v);
  EXPECT_EQ(v, (Vector3f{1, 2, 3}));
  EXPECT_LT(vn_pv->GetDistance(), 10.0f);
}

// Buttons take the capture even without Space, so the bits and the capture are checked apart from
// any movement. The first release must leave the capture in place for the other button.
TEST_F(ViewNavigation, TheCaptureLastsUntilTheLastButtonGoesUpAndWithoutSpaceNothingMoves) {
  InjectMouseMove(20, 20);
  Button(20, 20, HMB_LEFT, TRUE);
  EXPECT_EQ(guiGetMouseCapture(), vn_pv);
  Button(20, 20, HMB_RIGHT, TRUE);
  EXPECT_EQ(vn_pv->vc_ulMouseCapture, VMC_LEFT | VMC_RIGHT);
  InjectMouseMove(40, 30);
  Button(40, 30, HMB_LEFT, FALSE);
  EXPECT_EQ(vn_pv->vc_ulMouseCapture, VMC_RIGHT);
  EXPECT_EQ(guiGetMouseCapture(), vn_pv);
  Button(40, 30, HMB_RIGHT, FALSE);
  EXPECT_EQ(vn_pv->vc_ulMouseCapture, 0u);
  EXPECT_EQ(guiGetMouseCapture(), nullptr);
  Vector3f v;
  vn_pv->GetTarget(v);
  EXPECT_EQ(v, (Vector3f{0, 0, 0}));
  vn_pv->GetOrientation(v);
  // Target, orientation and distance are still the starting values, though the cursor moved with
  // buttons down.
  EXPECT_EQ(v, (Vector3f{0, -MTH_PI / 4, 0}));
  EXPECT_EQ(vn_pv->GetDistance(), 10.0f);
}

TEST_F(ViewNavigation, AReleaseClearsTheSinglePressBitBeforeTheDoubleClickBit) {
  // A sequence of events for one view and the button bits that must remain after it.
  struct Case {
    std::vector<MouseEventType> amet;
    ULONG ulBits;
  };
  const Case ac[] = {
      {{MET_LMOUSE_DOWN2X}, VMC_LEFT_DOUBLE},
      {{MET_LMOUSE_DOWN, MET_LMOUSE_DOWN2X}, VMC_LEFT | VMC_LEFT_DOUBLE},
      {{MET_LMOUSE_DOWN, MET_LMOUSE_DOWN2X, MET_LMOUSE_UP}, VMC_LEFT_DOUBLE},
      {{MET_RMOUSE_DOWN, MET_RMOUSE_DOWN2X, MET_RMOUSE_UP}, VMC_RIGHT_DOUBLE},
      {{MET_RMOUSE_DOWN2X, MET_LMOUSE_DOWN, MET_RMOUSE_UP}, VMC_LEFT},
  };
  for (const Case &c : ac) {
    Vector2l v{10, 10};
    for (MouseEventType met : c.amet) EXPECT_TRUE(vn_pv->OnMouse(met, v));
    // One release clears one bit. After press, double click and release of the left button the
    // double-click bit is left, so the view still holds the capture.
    EXPECT_EQ(vn_pv->vc_ulMouseCapture, c.ulBits) << c.amet.size();
    EXPECT_EQ(guiGetMouseCapture(), vn_pv);
    // The remaining bits go with releases of both buttons.
    for (MouseEventType met : {MET_LMOUSE_UP, MET_LMOUSE_UP, MET_RMOUSE_UP, MET_RMOUSE_UP}) vn_pv->OnMouse(met, v);
    EXPECT_EQ(vn_pv->vc_ulMouseCapture, 0u);
    EXPECT_EQ(guiGetMouseCapture(), nullptr);
  }
  // Events the orbit does not use are left to the editor.
  Vector2l v{10, 10};
  EXPECT_FALSE(vn_pv->OnViewMouse(MET_MOUSEWHEELUP, v));
}

// The pixel size is a division by the client's width, so a view of zero width has no scale for a
// drag. The events are still answered as taken, but the target stays put.
TEST_F(ViewNavigation, AViewWithoutWidthIgnoresDrags) {
  CView3DControl *pv = MakeView(vn_ptd, Box2l{40, 0, 40, 64}, vn_ptd, VCP_TOP, SP_NONE);
  ASSERT_NE(pv, nullptr);
  // Makes sure the box really gives an empty client; otherwise the test would prove nothing.
  ASSERT_LE(guiGetClientBox(pv).GetWidth(), 0);
  Key(SCAN_SPACE, TRUE);
  Vector2l v{0, 10};
  EXPECT_TRUE(pv->OnMouse(MET_LMOUSE_DOWN, v));
  InjectMouseMove(50, 30);
  v = {10, 30};
  EXPECT_TRUE(pv->OnMouse(MET_MOUSE_MOVE, v));
  EXPECT_TRUE(pv->OnMouse(MET_LMOUSE_UP, v));
  Key(SCAN_SPACE, FALSE);
  Vector3f vTarget;
  pv->GetTarget(vTarget);
  EXPECT_EQ(vTarget, (Vector3f{0, 0, 0}));
}

} // namespace

// A view whose scene has one point to hit wherever the cursor is.
class CPickingView : public CView3DControl {
  MD_DECLARE_CLASS(CPickingView)
public:
  // Three different numbers, so swapped axes would show in the target.
  void GetPickPoint(Vector3f &vPoint, const Vector2l &) override { vPoint = {5, 6, 7}; }
};

// Completes the MD_DECLARE_CLASS of the picking view, as the other test classes do for theirs.
MD_MODULE("EditorTest");
MD_BEGIN_CLASS(CPickingView, CView3DControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// A double click with Space, or either kind of left press with Ctrl and Space, moves the target to
// the picked point. A single press with Space alone merely starts a drag, and without keys nothing
// moves.
TEST_F(ViewNavigation, ClicksWithSpaceMoveTheTargetToThePointHitAndOnlyCtrlClicksCentreTheCursor) {
  CPickingView *ppv = memNew<CPickingView>();
  guiPreInitializeNode(ppv);
  guiSetParent(ppv, vn_ptd);
  guiSetRelativeBox(ppv, Box2l{0, 0, 64, 64});
  guiInitializeNode(ppv);
  ppv->SetDocument(vn_ptd);
  CView3DSettings vs;
  vs.vs_Placement = SP_NONE;
  ppv->SetSettings(vs);
  struct Case {
    // Keys held during the click, then the event, then the two effects that are expected
    // independently of each other.
    std::vector<INDEX> aiKeys;
    MouseEventType met;
    BOOL bTargetMoves, bCursorCentred;
  };
  const Case ac[] = {
      {{SCAN_SPACE}, MET_LMOUSE_DOWN2X, TRUE, FALSE},
      {{SCAN_SPACE}, MET_LMOUSE_DOWN, FALSE, FALSE},
      {{SCAN_LCTRL, SCAN_SPACE}, MET_LMOUSE_DOWN, TRUE, TRUE},
      {{SCAN_LCTRL, SCAN_SPACE}, MET_LMOUSE_DOWN2X, TRUE, TRUE},
      {{}, MET_LMOUSE_DOWN2X, FALSE, FALSE},
  };
  const Box2l box = guiGetClientBox(ppv);
  const Vector2l vCentre = guiClientToRoot(ppv, Vector2l{box.GetWidth() / 2, box.GetHeight() / 2});
  for (const Case &c : ac) {
    ppv->SetTarget({0, 0, 0});
    // Away from the middle, so that centring the cursor makes a visible difference.
    InjectMouseMove(5, 50);
    const Vector2l vBefore = guiGetMousePosition();
    for (INDEX iKey : c.aiKeys) Key(iKey, TRUE);
    Vector2l v{5, 50};
    // Sent to the view directly, so the event type is exactly the one in the table. The injected
    // move above is still needed, as the cursor's position is compared afterwards.
    EXPECT_TRUE(ppv->OnMouse(c.met, v));
    const Vector2l vAfter = guiGetMousePosition();
    // One release is enough here, since the press set a single bit.
    EXPECT_TRUE(ppv->OnMouse(MET_LMOUSE_UP, v));
    for (INDEX iKey : c.aiKeys) Key(iKey, FALSE);
    Vector3f vTarget;
    ppv->GetTarget(vTarget);
    EXPECT_EQ(vTarget, (c.bTargetMoves ? Vector3f{5, 6, 7} : Vector3f{0, 0, 0})) << c.aiKeys.size() << " " << c.met;
    EXPECT_EQ(vAfter, c.bCursorCentred ? vCentre : vBefore) << c.aiKeys.size() << " " << c.met;
    EXPECT_EQ(guiGetMouseCapture(), nullptr);
  }
  guiDestroyNode(ppv);
}

// ---- Fly mode ----

// The camera's position and its forward axis (its -Z) for the default orbit: 10 units from the origin, 45
// degrees down.
const FLOAT S45 = std::sin(MTH_PI / 4);

// Distance per update is factor times seconds times 10. At factor 1, 0.05 seconds give 0.5 units,
// and a stall of 3 seconds is cut to 0.1 and gives 1.
TEST_F(ViewNavigation, FlyingStartsAtTheOrbitCameraAndAStepIsFactorTimesSecondsTimesTen) {
  vn_pv->ToggleFlyMode();
  ASSERT_TRUE(vn_pv->IsFlying());
  // A reference, so the checks below read the live placement after each update; the position
  // before a step is copied for that reason.
  const View3DFlyPlacement &vfp = vn_pv->vc_vfpFlyPlacement;
  // While flying every idle pass asks for a picture.
  EXPECT_TRUE(vn_pv->OnViewIdle());
  EXPECT_NEAR(vfp.vfp_vPosition.x, 0, 1e-5f);
  EXPECT_NEAR(vfp.vfp_vPosition.y, 10 * S45, 1e-5f);
  EXPECT_NEAR(vfp.vfp_vPosition.z, 10 * S45, 1e-5f);
  struct Case {
    std::vector<INDEX> aiKeys;
    DOUBLE dSeconds;
    FLOAT fForward; // along the camera's forward axis
  };
  const Case ac[] = {
      {{SCAN_W}, 0.05, 0.5f},
      {{SCAN_W, SCAN_S}, 0.05, 0.0f},
      {{SCAN_S}, 0.025, -0.25f},
      // A stall is taken as a tenth of a second.
      {{SCAN_W}, 3.0, 1.0f},
      {{}, 0.05, 0.0f},
  };
  for (const Case &c : ac) {
    const Vector3f vBefore = vfp.vfp_vPosition;
    for (INDEX iKey : c.aiKeys) Key(iKey, TRUE);
    AdvanceSeconds(c.dSeconds);
    EXPECT_TRUE(vn_pv->OnViewUpdate());
    for (INDEX iKey : c.aiKeys) Key(iKey, FALSE);
    EXPECT_NEAR(vfp.vfp_vPosition.x, vBefore.x, 1e-5f);
    // Forward points 45 degrees down, so a step of 0.5 lowers both y and z by about 0.354. W and S
    // together cancel out.
    EXPECT_NEAR(vfp.vfp_vPosition.y, vBefore.y - c.fForward * S45, 1e-5f) << c.aiKeys.size() << " " << c.dSeconds;
    EXPECT_NEAR(vfp.vfp_vPosition.z, vBefore.z - c.fForward * S45, 1e-5f) << c.aiKeys.size() << " " << c.dSeconds;
    // The keys are up again, so no direction bit may stay set, or the camera would drift on in the
    // next case.
    EXPECT_EQ(vfp.vfp_ulDirection, 0u);
  }
  // A clock that runs backwards gives no step rather than one in reverse.
  EXPECT_EQ(viewGetFlyStep(1.0f, -1.0), 0.0f);
}

// Landing turns the fly placement into an orbit and taking off turns it back; the two conversions
// must cancel out.
TEST_F(ViewNavigation, LeavingPutsTheTargetAheadAndFlyingAgainStartsWhereTheCameraStopped) {
  vn_pv->ToggleFlyMode();
  Key(SCAN_W, TRUE);
  AdvanceSeconds(0.1);
  vn_pv->OnViewUpdate();
  Key(SCAN_W, FALSE);
  // A copy, because the second flight overwrites the placement.
  const Vector3f vStopped = vn_pv->vc_vfpFlyPlacement.vfp_vPosition;
  vn_pv->ToggleFlyMode();
  EXPECT_FALSE(vn_pv->IsFlying());
  EXPECT_EQ(guiGetMouseCapture(), nullptr);
  EXPECT_EQ(guiGetKeyboardCapture(), nullptr);
  // One unit forward along the 45-degree line: the target is 10 units further on, below the origin's level.
  Vector3f v;
  vn_pv->GetTarget(v);
  EXPECT_NEAR(v.x, 0, 1e-5f);
  // Height 10 * S45 at the start, less S45 for the unit flown, less 10 * S45 for the distance to
  // the target: -S45 remains. The same sum holds for z.
  EXPECT_NEAR(v.y, -S45, 1e-4f);
  EXPECT_NEAR(v.z, -S45, 1e-4f);
  vn_pv->ToggleFlyMode();
  ASSERT_TRUE(vn_pv->IsFlying());
  const Vector3f &vAgain = vn_pv->vc_vfpFlyPlacement.vfp_vPosition;
  EXPECT_NEAR(vAgain.x, vStopped.x, 1e-4f);
  EXPECT_NEAR(vAgain.y, vStopped.y, 1e-4f);
  EXPECT_NEAR(vAgain.z, vStopped.z, 1e-4f);
}

// Three ways to stay out of flight or to leave it: an axis projection, a keyboard held by another
// node, and a change of projection in the air. None may leave the mouse captured.
TEST_F(ViewNavigation, OnlyThePerspectiveFliesAndARefusedKeyboardCaptureFreesTheMouse) {
  vn_pv->SetProjection(VCP_TOP);
  // TRUE even though the flight is refused, so IsFlying has to be asked for the outcome.
  EXPECT_TRUE(vn_pv->ToggleFlyMode());
  EXPECT_FALSE(vn_pv->IsFlying());
  EXPECT_EQ(guiGetMouseCapture(), nullptr);
  vn_pv->SetProjection(VCP_PERSPECTIVE);
  ASSERT_TRUE(guiCaptureKeyboard(vn_ptd));
  EXPECT_TRUE(vn_pv->ToggleFlyMode());
  EXPECT_FALSE(vn_pv->IsFlying());
  EXPECT_EQ(guiGetMouseCapture(), nullptr);
  // The refused attempt must leave the keyboard with the node that had it.
  EXPECT_EQ(guiGetKeyboardCapture(), vn_ptd);
  guiReleaseKeyboardCapture();
  // Switching to an axis view lands a flying camera.
  vn_pv->ToggleFlyMode();
  ASSERT_TRUE(vn_pv->IsFlying());
  vn_pv->SetProjection(VCP_FRONT);
  EXPECT_FALSE(vn_pv->IsFlying());
  EXPECT_EQ(guiGetMouseCapture(), nullptr);
}

// A notch doubles or halves one speed factor shared by the views, so the wheel turned over one
// view changes the speed of the other.
TEST_F(ViewNavigation, TwoWheelNotchesMakeEveryViewFlyFourTimesAsFastWithinTheLimits) {
  CView3DControl *pvOther = MakeView(vn_ptd, Box2l{0, 0, 64, 64}, vn_ptd, VCP_PERSPECTIVE, SP_NONE);
  ASSERT_NE(pvOther, nullptr);
  vn_pv->ToggleFlyMode();
  Vector2l v{10, 10};
  vn_pv->OnMouse(MET_MOUSEWHEELUP, v);
  vn_pv->OnMouse(MET_MOUSEWHEELUP, v);
  EXPECT_EQ(viewGetFlySpeedFactor(), 4.0f);
  vn_pv->ToggleFlyMode();
  pvOther->ToggleFlyMode();
  ASSERT_TRUE(pvOther->IsFlying());
  const Vector3f vBefore = pvOther->vc_vfpFlyPlacement.vfp_vPosition;
  Key(SCAN_W, TRUE);
  AdvanceSeconds(0.05);
  pvOther->OnViewUpdate();
  Key(SCAN_W, FALSE);
  // Factor 4 for 0.05 seconds gives 4 * 0.05 * 10 = 2 units along the 45-degree line.
  EXPECT_NEAR(pvOther->vc_vfpFlyPlacement.vfp_vPosition.z, vBefore.z - 2.0f * S45, 1e-4f);
  // From 4 the limit of 1024 is reached after 8 notches; the others must change nothing.
  // Downwards, 20 of the 80 notches lead from 1024 to 1 / 1024.
  for (INDEX i = 0; i < 40; i++) pvOther->OnMouse(MET_MOUSEWHEELUP, v);
  EXPECT_EQ(viewGetFlySpeedFactor(), 1024.0f);
  for (INDEX i = 0; i < 80; i++) pvOther->OnMouse(MET_MOUSEWHEELDOWN, v);
  EXPECT_EQ(viewGetFlySpeedFactor(), 1.0f / 1024.0f);
  pvOther->ToggleFlyMode();
}

// A move of 10 right and 4 down turns the heading by 1.875 degrees and the pitch by 0.75.
TEST_F(ViewNavigation, MouseLookTurnsByItsRateAndTheInvertedPreferenceFlipsThePitch) {
  UsePreferences(nullptr);
  InjectMouseMove(30, 30);
  vn_pv->ToggleFlyMode();
  ASSERT_TRUE(vn_pv->IsFlying());
  const Vector3f vStart = vn_pv->vc_vfpFlyPlacement.vfp_vViewOrient;
  // Without preferences the pitch follows the mouse the plain way.
  InjectMouseMove(40, 34);
  // A reference, so later checks see the new pitch, while vStart above is a copy of the first
  // orientation.
  const Vector3f &v = vn_pv->vc_vfpFlyPlacement.vfp_vViewOrient;
  EXPECT_NEAR(v.x, vStart.x - 10 * FLY_TURN, 1e-5f);
  EXPECT_NEAR(v.y, vStart.y - 4 * FLY_TURN, 1e-5f);
  CView3DPreferences *pvp = static_cast<CView3DPreferences *>(viewCreateView3DPreferences());
  EXPECT_FALSE(pvp->vp_bInvertedMouseY);
  pvp->vp_bInvertedMouseY = TRUE;
  UsePreferences(pvp);
  // Another 4 pixels down, now inverted, give the 0.75 degrees back, and the pitch is where it
  // started. The changed preference takes effect in the middle of the flight.
  InjectMouseMove(40, 38);
  EXPECT_NEAR(v.y, vStart.y, 1e-5f);
  // Leaving keeps the turn: the orbit looks the way the flight looked.
  vn_pv->ToggleFlyMode();
  Vector3f vOrbit;
  vn_pv->GetOrientation(vOrbit);
  EXPECT_NEAR(vOrbit.x, vStart.x - 10 * FLY_TURN, 1e-5f);
}

// Both ways to lose the view in flight must end it, because captures left behind would keep input
// from the other nodes.
TEST_F(ViewNavigation, AViewHiddenOrDestroyedInFlightLandsAndLetsGoOfBothCaptures) {
  vn_pv->ToggleFlyMode();
  ASSERT_TRUE(vn_pv->IsFlying());
  // Hides the parent and not the view, so the landing has to work for a view that is hidden
  // through its parent.
  guiHideNode(vn_ptd);
  EXPECT_FALSE(vn_pv->IsFlying());
  EXPECT_EQ(guiGetMouseCapture(), nullptr);
  EXPECT_EQ(guiGetKeyboardCapture(), nullptr);
  guiShowNode(vn_ptd);
  vn_pv->ToggleFlyMode();
  ASSERT_TRUE(vn_pv->IsFlying());
  guiDestroyNode(vn_pv);
  // The pointer is dropped at once, so neither the rest of the test nor TearDown uses the
  // destroyed view.
  vn_pv = nullptr;
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetMouseCapture(), nullptr);
  EXPECT_EQ(guiGetKeyboardCapture(), nullptr);
  // Keys go to the nodes again.
  PressKeys({SCAN_W});
}

} // namespace
