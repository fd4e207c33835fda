/*
 * Steers the 3D view's camera in two ways: orbiting a target by dragging, and free flight. A
 * button press or release stores target, orientation, distance and cursor in a snapshot, and later
 * moves are computed from that snapshot. In flight the camera's own position and orientation lead,
 * and each step writes the matching target back to the orbit camera. ToggleFlyMode converts
 * between the two, and OnViewMouse hands events to FlyMouse while a flight is on.
 */
#include "editor/ViewNavigation.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/Rotation.h"
#include "core/base/Timer.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "editor/Tool.h"
#include "editor/ToolsHandler.h"
#include "editor/View3DControl.h"
#include "gui/augments/AcceleratorAugment.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiNode.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"

#include <algorithm>
#include <cmath>

MD_MODULE("EngineGui");

// The time of the last step is not among these members; ToggleFlyMode sets it whenever a flight
// starts.
MD_BEGIN_CLASS(View3DFlyPlacement, void, 1, MDO_CREATABLE)
  MD_MEMBER(vfp_vPosition, "1")
  MD_MEMBER(vfp_vViewOrient, "2")
  MD_MEMBER(vfp_ulDirection, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(CView3DPreferences, CBasePreferences, 1, MDO_CREATABLE)
  MD_MEMBER(vp_bInvertedMouseY, "1").Label("Invert mouse Y in fly mode").Type("BOOL")
MD_END_CLASS();

namespace {

constexpr FLOAT PI_F = 3.14159265358979f;
// Half a degree a pixel when turning round the target; 0.1875 degrees a pixel when looking round in flight.
constexpr FLOAT ORBIT_RADIANS_PER_PIXEL = PI_F / 360.0f;
// For example, moving the mouse 16 pixels turns the view by 3 degrees.
constexpr FLOAT FLY_RADIANS_PER_PIXEL = 0.25f * 0.75f * PI_F / 180.0f;
// The mouse buttons in the modifier state.
constexpr ULONG MODIFIER_LEFT = 1UL << 27;
constexpr ULONG MODIFIER_RIGHT = 1UL << 26;
// The keys that steer the flight.
constexpr INDEX KEY_Q = 32, KEY_W = 33, KEY_E = 34, KEY_A = 48, KEY_S = 49, KEY_D = 50, KEY_F = 51;
constexpr INDEX KEY_ESCAPE = 96, KEY_SPACE = 102;

// Returns a reference to the pointer itself, so the setter can replace it through the same
// function.
CView3DPreferences *&CurrentPreferences() {
  static CView3DPreferences *s_pvp = nullptr;
  return s_pvp;
}

FLOAT &FlySpeedFactor() {
  static FLOAT s_fFactor = 1.0f;
  return s_fFactor;
}

Vector3f Add(const Vector3f &a, const Vector3f &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3f Sub(const Vector3f &a, const Vector3f &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3f Scaled(const Vector3f &v, FLOAT f) { return {v.x * f, v.y * f, v.z * f}; }

KRPoint ToPoint(const Vector2l &v) { return {v.x, v.y}; }

// The movement bit of a flight key; 0 for other keys.
ULONG DirectionOfKey(INDEX iKey) {
  // Two keys may share one bit: A and Q both mean left, D and E both mean right.
  switch (iKey) {
  case KEY_W: return VFD_FORWARD;
  case KEY_S: return VFD_BACKWARD;
  case KEY_A:
  case KEY_Q: return VFD_LEFT;
  case KEY_D:
  case KEY_E: return VFD_RIGHT;
  case KEY_F: return VFD_DOWN;
  case KEY_SPACE: return VFD_UP;
  default: return 0;
  }
}

} // namespace

// ---- Module state ----

CBasePreferences *viewCreateView3DPreferences() { return memNew<CView3DPreferences>(); }

CView3DPreferences *viewGetView3DPreferences() { return CurrentPreferences(); }

void viewSetView3DPreferences(CBasePreferences *pbp) {
  // A null argument is accepted and clears the preferences; an object of another class is reported
  // and left to the caller, and the old preferences stay.
  CView3DPreferences *pvpNew = dynamic_cast<CView3DPreferences *>(pbp);
  if (pbp != nullptr && pvpNew == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CView3DPreferences *pvpOld = CurrentPreferences();
  // Setting the same object again must stop here, or the code below would delete the object still
  // in use.
  if (pvpOld == pvpNew) return;
  // The new pointer goes in before the old object is deleted, so the getter never returns a
  // deleted one. From here on the object is owned by this module.
  CurrentPreferences() = pvpNew;
  if (pvpOld != nullptr) memDeleteObject(pvpOld);
}

CNavigationSnapshot &viewGetNavigationSnapshot() {
  // One snapshot serves all views. It holds VIEW_NO_VALUE until the first SnapshotAndStep fills
  // it.
  static CNavigationSnapshot s_ns = {{VIEW_NO_VALUE, VIEW_NO_VALUE, VIEW_NO_VALUE},
                                     {VIEW_NO_VALUE, VIEW_NO_VALUE, VIEW_NO_VALUE},
                                     VIEW_NO_VALUE};
  return s_ns;
}

FLOAT viewGetFlySpeedFactor() { return FlySpeedFactor(); }

void viewSetFlySpeedFactor(FLOAT fFactor) {
  // Checked before clamping because a NaN would pass through std::clamp unchanged; infinities also
  // become 1 and not a limit.
  if (!std::isfinite(fFactor)) fFactor = 1.0f;
  FlySpeedFactor() = std::clamp(fFactor, VIEW_MIN_FLY_SPEED, VIEW_MAX_FLY_SPEED);
}

FLOAT viewGetFlyStep(FLOAT fFactor, DOUBLE dSeconds) {
  // Written as a negation so that a NaN is refused along with zero and negative spans.
  if (!(dSeconds > 0.0)) return 0.0f;
  // Ten units a second at factor 1: 0.02 seconds give a step of 0.2. The cap on the time keeps a
  // long pause from becoming one huge jump.
  return FLOAT(DOUBLE(fFactor) * std::min(dSeconds, VIEW_MAX_STEP_SECONDS) * 10.0);
}

// ---- Orbit navigation ----

void CView3DControl::SnapshotAndStep() {
  CNavigationSnapshot &ns = viewGetNavigationSnapshot();
  GetTarget(ns.ns_vTarget);
  GetOrientation(ns.ns_vOrientation);
  ns.ns_fDistance = GetDistance();
  // Cursor and camera values are stored together, since a drag adds the cursor's way from this
  // point to exactly these values.
  vc_ptLastCursorPos = ToPoint(guiGetMousePosition());
}

BOOL CView3DControl::OnViewMouse(MouseEventType met, const Vector2l &vPoint) {
  if (IsFlying()) return FlyMouse(met, vPoint);
  if (GetView3DSettings() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const ULONG ulLocks = GetLockFlags();
  const Box2l boxClient = guiGetClientBox(this);
  const SLONG pixW = boxClient.GetWidth();
  const FLOAT fDistance = GetDistance();
  const FLOAT fMin = GetMinTargetDistance();
  const ULONG ulModifiers = guiGetModifierState();
  const BOOL bCtrl = (ulModifiers & AKS_CTRL) != 0;
  const BOOL bAlt = (ulModifiers & AKS_ALT) != 0;
  const BOOL bSpace = (ulModifiers & AKS_SPACE) != 0;

  // The capture bit counts only while the view holds the GUI's capture, so a refused capture holds nothing.
  auto Capture = [&](ULONG ulBit) {
    if (guiGetMouseCapture() != this) guiCaptureMouse(this, FALSE);
    if (guiGetMouseCapture() == this) vc_ulMouseCapture |= ulBit;
  };
  // Ctrl+Space with the left button: the target jumps to the point under the cursor and the view zooms in.
  auto MoveTargetAndZoomIn = [&]() {
    const BOOL bTargetMoves = (ulLocks & VLF_TARGET) == 0;
    if (bTargetMoves) {
      Vector3f vPick;
      // The point is picked before SetTarget and SetDistance move the camera, while vPoint still
      // fits what is on the screen.
      GetPickPoint(vPick, vPoint);
      SetTarget(vPick);
    }
    BOOL bDistanceChanged = FALSE;
    if ((ulLocks & VLF_DISTANCE) == 0) {
      // Halves the distance but never goes below the minimum: 10 becomes 5, or 6 when the minimum
      // is 6.
      const FLOAT fNew = std::max(fMin, fDistance * 0.5f);
      SetDistance(fNew);
      bDistanceChanged = fNew != fDistance;
    }
    if (bTargetMoves || bDistanceChanged) {
      // The cursor goes to the middle of the view, where the target lies. This happens before the
      // caller's SnapshotAndStep, so the jump does not count as a drag.
      guiSetMousePosition(guiClientToRoot(this, Vector2l{pixW / 2, boxClient.GetHeight() / 2}));
    }
  };

  switch (met) {
  case MET_LMOUSE_DOWN:
  case MET_LMOUSE_DOWN2X:
    Capture(met == MET_LMOUSE_DOWN ? VMC_LEFT : VMC_LEFT_DOUBLE);
    if (bCtrl && bSpace) {
      MoveTargetAndZoomIn();
    } else if (met == MET_LMOUSE_DOWN2X && bSpace && (ulLocks & VLF_TARGET) == 0) {
      Vector3f vPick;
      GetPickPoint(vPick, vPoint);
      SetTarget(vPick);
    }
    // Taken after any change above, so that the drag starts from the new target and distance.
    SnapshotAndStep();
    guiQueueRepaint(this);
    return TRUE;
  case MET_RMOUSE_DOWN:
  case MET_RMOUSE_DOWN2X:
    Capture(met == MET_RMOUSE_DOWN ? VMC_RIGHT : VMC_RIGHT_DOUBLE);
    // The counterpart of zooming in: the distance doubles, and the target stays.
    if (bCtrl && bSpace && (ulLocks & VLF_DISTANCE) == 0) SetDistance(std::max(fMin, fDistance * 2.0f));
    SnapshotAndStep();
    guiQueueRepaint(this);
    return TRUE;
  case MET_LMOUSE_UP:
  case MET_RMOUSE_UP: {
    const ULONG ulSingle = met == MET_LMOUSE_UP ? VMC_LEFT : VMC_RIGHT;
    const ULONG ulDouble = met == MET_LMOUSE_UP ? VMC_LEFT_DOUBLE : VMC_RIGHT_DOUBLE;
    // Clears the single-click bit if it is set, else the double-click bit, because a release does
    // not tell which kind of press came before.
    vc_ulMouseCapture &= ~((vc_ulMouseCapture & ulSingle) != 0 ? ulSingle : ulDouble);
    // With both buttons held, the first release leaves the other button's bit, so the GUI's
    // capture stays until the second one.
    if (vc_ulMouseCapture == 0 && guiGetMouseCapture() == this) guiReleaseMouseCapture();
    // A drag that goes on with the other button starts afresh from here, without the way already
    // moved.
    SnapshotAndStep();
    return TRUE;
  }
  case MET_MOUSE_MOVE:
    break;
  default:
    return FALSE;
  }

  if (guiGetMouseCapture() != this) return TRUE;
  // A view without width has no pixel size to drag by.
  if (pixW <= 0) return TRUE;
  const Vector2l vCursor = guiGetMousePosition();
  const FLOAT fDX = FLOAT(vCursor.x - vc_ptLastCursorPos.pt_slX);
  const FLOAT fDY = FLOAT(vCursor.y - vc_ptLastCursorPos.pt_slY);
  // Dragging needs Space without Ctrl or Alt; other moves are still taken while the view holds the
  // capture.
  if (!bSpace || bCtrl || bAlt) return TRUE;
  // World units per pixel at the target's distance: a field of view of 90 degrees, a distance of
  // 10 and a width of 1000 pixels give 2 * 10 * 1 / 1000 = 0.02.
  const FLOAT fPixel = 2.0f * fDistance * std::tan(GetFOV() * 0.017453292f / 2.0f) / FLOAT(pixW);
  // A copy, so a new SnapshotAndStep below cannot change the values being worked with.
  const CNavigationSnapshot ns = viewGetNavigationSnapshot();
  const Matrix33f mR = GetCameraRotation();
  const Vector3f vRight = mR.GetColumn(0), vUp = mR.GetColumn(1);
  const ULONG ulButtons = ulModifiers & (MODIFIER_LEFT | MODIFIER_RIGHT);

  // Compared for equality, so holding both buttons reaches only the orbit branch.
  if (ulButtons == MODIFIER_RIGHT) {
    BOOL bChanged = FALSE;
    if ((ulLocks & VLF_TARGET) == 0) {
      SetTarget(Sub(ns.ns_vTarget, Scaled(vRight, fDX * fPixel)));
      bChanged = TRUE;
    }
    if ((ulLocks & VLF_DISTANCE) == 0) {
      // Dragging down brings the camera nearer: from 10, 50 pixels at 0.02 give 9.
      SetDistance(std::max(fMin, ns.ns_fDistance - fDY * fPixel));
      // Restarts the drag after each move, since the distance just changed also changes the size
      // of a pixel.
      SnapshotAndStep();
      bChanged = TRUE;
    }
    if (bChanged) guiQueueRepaint(this);
  } else if (ulButtons == MODIFIER_LEFT) {
    if ((ulLocks & VLF_TARGET) == 0) {
      // The target moves against the cursor sideways, and up when the cursor goes down, so the
      // scene seems to follow the hand.
      SetTarget(Add(Sub(ns.ns_vTarget, Scaled(vRight, fDX * fPixel)), Scaled(vUp, fDY * fPixel)));
      guiQueueRepaint(this);
    }
  } else if (ulButtons == (MODIFIER_LEFT | MODIFIER_RIGHT)) {
    if (GetProjection() == VCP_PERSPECTIVE && (ulLocks & VLF_ORIENTATION) == 0) {
      // Worked from the orientation at the press plus the whole way since then, so rounding does
      // not add up: 180 pixels to the right take 90 degrees off the first angle.
      SetOrientation(Add(ns.ns_vOrientation,
                         Vector3f{-fDX * ORBIT_RADIANS_PER_PIXEL, -fDY * ORBIT_RADIANS_PER_PIXEL, 0.0f}));
      guiQueueRepaint(this);
    }
  }
  return TRUE;
}

// ---- Fly mode ----

BOOL CView3DControl::ToggleFlyMode() {
  const FLOAT fDistance = GetDistance();
  if (IsFlying()) {
    Matrix33f mR;
    mthMatrixFromEuler(mR, vc_vfpFlyPlacement.vfp_vViewOrient);
    // The reverse of the start below: the target lies the orbit distance ahead of the flying
    // camera, which looks down its -Z.
    SetTarget(Sub(vc_vfpFlyPlacement.vfp_vPosition, mR * Vector3f{0.0f, 0.0f, fDistance}));
    SetOrientation(vc_vfpFlyPlacement.vfp_vViewOrient);
    AbortFlight();
    guiQueueRepaint(this);
    return TRUE;
  }
  if (GetProjection() != VCP_PERSPECTIVE) return TRUE;
  if (!guiCaptureMouse(this, TRUE)) return TRUE;
  // Flight needs both captures; when the keyboard is refused, the mouse capture already taken is
  // given back.
  if (!guiCaptureKeyboard(this)) {
    guiReleaseMouseCapture();
    return TRUE;
  }
  Vector3f vTarget, vOrientation;
  GetTarget(vTarget);
  GetOrientation(vOrientation);
  const Matrix33f mR = GetCameraRotation();
  // With no rotation, a target at the origin and a distance of 5, the camera starts at (0, 0, 5),
  // so the picture does not jump.
  vc_vfpFlyPlacement.vfp_vPosition = Add(vTarget, mR * Vector3f{0.0f, 0.0f, fDistance});
  vc_vfpFlyPlacement.vfp_vViewOrient = vOrientation;
  vc_vfpFlyPlacement.vfp_ulDirection = 0;
  // Without this the first step would count the time since an earlier flight.
  vc_vfpFlyPlacement.vfp_tmLastStep = timGetTime();
  vc_ptLastCursorPos = ToPoint(guiGetMousePosition());
  vc_ulFlags |= VCF_FLY_MODE_ENABLED;
  return TRUE;
}

BOOL CView3DControl::FlyMouse(MouseEventType met, const Vector2l &vPoint) {
  const auto fTake = [met, &vPoint](CTool *ptl) { return ptl->OnFlyMouse(met, vPoint) != 0; };
  if (edOfferToTools(edGetCurrentToolsHandler(), fTake)) return TRUE;
  // Read before the recentred position is fetched, so the move is measured from the old base; that
  // recentred position then serves as the base for the next event.
  const Vector2l vCursor = guiGetMousePosition();
  const KRPoint ptLast = vc_ptLastCursorPos;
  vc_ptLastCursorPos = ToPoint(guiGetRecenteredMousePosition());
  View3DFlyPlacement &vfp = vc_vfpFlyPlacement;
  switch (met) {
  case MET_MOUSE_MOVE:
    if (GetProjection() == VCP_PERSPECTIVE) {
      const CView3DPreferences *pvp = viewGetView3DPreferences();
      const FLOAT fSign = pvp != nullptr && pvp->vp_bInvertedMouseY ? -1.0f : 1.0f;
      vfp.vfp_vViewOrient.x -= FLOAT(vCursor.x - ptLast.pt_slX) * FLY_RADIANS_PER_PIXEL;
      vfp.vfp_vViewOrient.y -= fSign * FLOAT(vCursor.y - ptLast.pt_slY) * FLY_RADIANS_PER_PIXEL;
      StepFlight();
    }
    return TRUE;
  case MET_LMOUSE_DOWN: vfp.vfp_ulDirection |= VFD_FORWARD; return TRUE;
  case MET_LMOUSE_UP: vfp.vfp_ulDirection &= ~VFD_FORWARD; return TRUE;
  case MET_RMOUSE_DOWN: vfp.vfp_ulDirection |= VFD_BACKWARD; return TRUE;
  case MET_RMOUSE_UP: vfp.vfp_ulDirection &= ~VFD_BACKWARD; return TRUE;
  // Each notch doubles or halves the speed; the setter keeps it within its limits.
  case MET_MOUSEWHEELUP: viewSetFlySpeedFactor(viewGetFlySpeedFactor() * 2.0f); return TRUE;
  case MET_MOUSEWHEELDOWN: viewSetFlySpeedFactor(viewGetFlySpeedFactor() * 0.5f); return TRUE;
  default: return guiIsPlainMouseEvent(met);
  }
}

BOOL CView3DControl::FlyKeyboard(KeyboardEventType ket, INDEX iKey) {
  const auto fTake = [ket, iKey](CTool *ptl) { return ptl->OnFlyKeyboard(ket, iKey) != 0; };
  if (edOfferToTools(edGetCurrentToolsHandler(), fTake)) return TRUE;
  if (ket != KET_DIRECT_KEY_PRESS && ket != KET_DIRECT_KEY_RELEASE) return FALSE;
  if (iKey == KEY_ESCAPE) {
    // Leaving on the press only, since acting on the release as well would toggle the mode a
    // second time.
    if (ket == KET_DIRECT_KEY_PRESS) ToggleFlyMode();
    return ket == KET_DIRECT_KEY_PRESS;
  }
  const ULONG ulBit = DirectionOfKey(iKey);
  if (ulBit == 0) return FALSE;
  if (ket == KET_DIRECT_KEY_PRESS) {
    // Only records the direction; the camera moves when StepFlight next runs.
    vc_vfpFlyPlacement.vfp_ulDirection |= ulBit;
  } else {
    vc_vfpFlyPlacement.vfp_ulDirection &= ~ulBit;
  }
  return TRUE;
}

void CView3DControl::StepFlight() {
  View3DFlyPlacement &vfp = vc_vfpFlyPlacement;
  const Time tmNow = timGetTime();
  Time tmSpan = tmNow;
  tmSpan -= vfp.vfp_tmLastStep;
  // Stored at once, so each span of time is used for one step only.
  vfp.vfp_tmLastStep = tmNow;
  const FLOAT fStep = viewGetFlyStep(viewGetFlySpeedFactor(), tmSpan.GetSeconds());
  const ULONG ul = vfp.vfp_ulDirection;
  // Camera space: the camera looks down its -Z; opposite bits cancel.
  Vector3f vMove{0.0f, 0.0f, 0.0f};
  if (ul & VFD_FORWARD) vMove.z -= fStep;
  if (ul & VFD_BACKWARD) vMove.z += fStep;
  if (ul & VFD_LEFT) vMove.x -= fStep;
  if (ul & VFD_RIGHT) vMove.x += fStep;
  if (ul & VFD_DOWN) vMove.y -= fStep;
  if (ul & VFD_UP) vMove.y += fStep;
  Matrix33f mR;
  mthMatrixFromEuler(mR, vfp.vfp_vViewOrient);
  // The move is turned by the current orientation, so forward means where the camera looks, not a
  // fixed world axis.
  vfp.vfp_vPosition = Add(vfp.vfp_vPosition, mR * vMove);
  // The orbit camera follows, so that leaving the flight starts from here.
  SetTarget(Sub(vfp.vfp_vPosition, mR * Vector3f{0.0f, 0.0f, GetDistance()}));
  SetOrientation(vfp.vfp_vViewOrient);
}
