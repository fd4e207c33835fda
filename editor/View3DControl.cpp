/*
 * Turns a view's stored camera into the matrices, grid and letters of a 3D view, and registers the
 * control, its settings and its commands with the GUI. The camera is a target, an orientation and
 * a distance, kept in the view, in a placement shared through the document, or by a manager; the
 * accessors pick the source on each call and repair unusable numbers as they read. Axis
 * projections put a fixed orientation in place of the stored one, and flight replaces the
 * placement in the view matrix. Settings have to be in place before the projection is set or the
 * toolbar is made.
 */
#include "editor/View3DControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/Projection.h"
#include "core/base/Rotation.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "editor/BaseEditor.h"
#include "editor/DocumentPanel.h"
#include "editor/EditorGrid.h"
#include "editor/ToolsHandler.h"
#include "editor/ViewConfigPreferences.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStateCache.h"
#include "gui/augments/AcceleratorAugment.h"
#include "gui/augments/FullScreenAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>
#include <cmath>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(ViewProjection)
  MD_VALUE(VCP_TOP, "Top")
  MD_VALUE(VCP_BOTTOM, "Bottom")
  MD_VALUE(VCP_BACK, "Back")
  MD_VALUE(VCP_FRONT, "Front")
  MD_VALUE(VCP_RIGHT, "Right")
  MD_VALUE(VCP_LEFT, "Left")
  MD_VALUE(VCP_PERSPECTIVE, "Perspective")
MD_END_ENUM();

MD_BEGIN_ENUM(View3dFlags)
  MD_VALUE(VCF_FLY_MODE_ENABLED)
MD_END_ENUM();

MD_BEGIN_CLASS(CView3DSettings, CViewSettings, 5, MDO_CREATABLE)
  MD_MEMBER(vs_vpProjection, "1").Label("Projection")
  MD_MEMBER(vs_fFOV, "2").Label("FOV")
  MD_MEMBER(vs_Placement, "3").Label("Shared placement")
  MD_MEMBER(vs_fNearClipPlane, "4").Label("Near clip plane")
  MD_MEMBER(vs_fMinTargetDistance, "5").Label("Min target distance")
MD_END_CLASS();

MD_BEGIN_CLASS(CView3DControl, CViewControl, 1, MDO_CREATABLE)
  MD_MEMBER(vc_ulMouseCapture, "1")
  MD_MEMBER(vc_ptLastCursorPos, "2")
  MD_MEMBER(vc_ulFlags, "3").Type("View3dFlags")
  MD_MEMBER(vc_vpPlacement, "4")
  MD_MEMBER(vc_vfpFlyPlacement, "5")
MD_END_CLASS();

namespace {

// OnInitialize adds the router under this name and SetUpView3DType creates the handler under it,
// so both must go on using the same one for the commands to reach a view.
const char *const HANDLER_NAME = "CommandHandler.View3DControl";
const char *const TOOLBAR_NAME = "View 3D control toolbar";
const char *const EDITOR_HOLDER_NAME = "View 3D control editor holder control";
const char *const GRID_LETTER_COLOR = "Color.GridAxisLetter";
const char *const GRID_LETTER_FONT = "Font.Default_Normal";

constexpr FLOAT PI_F = 3.14159265358979f;
constexpr FLOAT DEGREES_TO_RADIANS = 0.017453292f;
// Where a stored value is taken for damaged: the clamps of the values the camera uses.
constexpr FLOAT MIN_FOV = 1.0f, MAX_FOV = 179.0f;
// The lower bound stays above zero because the near plane limit and the orthographic width are
// both multiples of the distance.
constexpr FLOAT MIN_DISTANCE = 1e-5f, MAX_DISTANCE = 1e6f;
constexpr FLOAT MIN_NEAR_CLIP = 1e-6f, MAX_NEAR_CLIP = 1000.0f;
// Stands in for a distance that is not finite. A finite one is clamped instead, so 0 becomes 1e-5
// and not 10.
constexpr FLOAT DEFAULT_DISTANCE = 10.0f;
// Legacy rectangle values: glued to the far edge.
constexpr SLONG FAR_EDGE = 300000;

// Non-finite input is caught first, since std::clamp would hand a NaN back and turn an infinity
// into one of the bounds. With the FOV limits, 200 gives 179, 0 gives 1 and NaN gives fDefault.
FLOAT Usable(FLOAT f, FLOAT fDefault, FLOAT fMin, FLOAT fMax) {
  if (!std::isfinite(f)) return fDefault;
  return std::clamp(f, fMin, fMax);
}

// Each component is repaired alone: (5, NaN, 2) becomes (5, 0, 2).
Vector3f Finite(const Vector3f &v) {
  return {std::isfinite(v.x) ? v.x : 0.0f, std::isfinite(v.y) ? v.y : 0.0f, std::isfinite(v.z) ? v.z : 0.0f};
}

Vector3f Add(const Vector3f &a, const Vector3f &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

Matrix33f Transposed(const Matrix33f &m) {
  Matrix33f mT;
  mthTransposeMatrix33(mT, m);
  return mT;
}

// The nine elements to three decimals, so that the axis views are exact. The factor is the single-precision
// value just below 1000, as stored views were made with it.
void Quantise(Matrix33f &m) {
  // Walks the matrix as one run of floats from m00, which needs the nine elements of Matrix33f to
  // lie together without gaps.
  FLOAT *pf = &m.m00;
  // Adding 0.5 before the floor rounds to the nearest step: a cosine of 90 degrees that comes out
  // as -4.4e-8 becomes 0, 0.70711 becomes 0.707, and 1 stays 1.
  for (INDEX i = 0; i < 9; i++) pf[i] = FLOAT(std::floor(pf[i] * 999.99994f + 0.5f)) * 0.001f;
}

// Guards the table lookups by projection. The test needs VCP_TOP to stay the first value and
// VCP_PERSPECTIVE the last.
BOOL IsKnownProjection(INDEX i) { return i >= VCP_TOP && i <= VCP_PERSPECTIVE; }

// The grid's plane and the letters of the four screen edges for each orthographic projection.
struct CGridLayout {
  Vector3f gl_vAngles;
  Vector3f gl_vPosition;
  const char *gl_strRight, *gl_strLeft, *gl_strTop, *gl_strBottom;
};

// The rows follow the enum's order: top, bottom, back, front, right, left, perspective. Each axis
// grid lies 4000 units past the origin as its camera sees it: the back view looks from the +Z
// side, so its plane is at Z = -4000, behind objects near the origin. An unknown value gets the
// perspective row, which has no turn, no offset and no letters.
const CGridLayout &GridLayout(ViewProjection vp) {
  static const CGridLayout agl[] = {
      {{0, 0, 0}, {0, -4000, 0}, "+X", "-X", "-Z", "+Z"},
      {{0, 0, 0}, {0, 4000, 0}, "+X", "-X", "+Z", "-Z"},
      {{0, PI_F / 2, 0}, {0, 0, -4000}, "+X", "-X", "+Y", "-Y"},
      {{0, PI_F / 2, 0}, {0, 0, 4000}, "-X", "+X", "+Y", "-Y"},
      {{0, 0, PI_F / 2}, {-4000, 0, 0}, "-Z", "+Z", "+Y", "-Y"},
      {{0, 0, PI_F / 2}, {4000, 0, 0}, "+Z", "-Z", "+Y", "-Y"},
      {{0, 0, 0}, {0, 0, 0}, "", "", "", ""},
  };
  return agl[IsKnownProjection(vp) ? vp : VCP_PERSPECTIVE];
}

} // namespace

// ---- Settings ----

CMetaPointer CView3DSettings::CProjectionSource::GetObject(INDEX i) {
  if (i < 0 || i >= ps_apvpValues.Count()) return CMetaPointer();
  // The pointer leads to the live setting, so a write through it does not pass SetProjection;
  // GetProjection therefore checks the value on each read.
  return CMetaPointer(mdtFindTypeByName("ViewProjection"), ps_apvpValues[i]);
}

CView3DSettings::CView3DSettings() {
  // The source keeps the address of this object's own vs_vpProjection, so it belongs to one
  // settings object and CopyFrom leaves it out.
  vs3_psSource.ps_pvs = this;
  vs3_psSource.ps_apvpValues.Push(&vs_vpProjection);
  vs3_psSource.MarkChanged();
}

CView3DSettings::~CView3DSettings() = default;

void CView3DSettings::CopyFrom(const CViewSettings &vsOther) {
  CViewSettings::CopyFrom(vsOther);
  const CView3DSettings *pvs3 = dynamic_cast<const CView3DSettings *>(&vsOther);
  // Settings of another kind give only their base part; the 3D values here stay as they were.
  if (pvs3 == nullptr) return;
  vs_vpProjection = pvs3->vs_vpProjection;
  vs_fFOV = pvs3->vs_fFOV;
  vs_Placement = pvs3->vs_Placement;
  vs_fNearClipPlane = pvs3->vs_fNearClipPlane;
  vs_fMinTargetDistance = pvs3->vs_fMinTargetDistance;
}

// ---- The view ----

CView3DControl::CView3DControl() { bc_ulControlFlags |= BCF_AUTOFOCUS; }

// The captures are global and may still name this view, so they are let go before it is destroyed.
CView3DControl::~CView3DControl() { AbortFlight(); }

void CView3DControl::OnInitialize() {
  CViewControl::OnInitialize();
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT(HANDLER_NAME), TRUE);
  // Both events end in AbortFlight, which may run twice: it only resets state and releases
  // captures that the view still holds.
  guiSubscribeEvent(this, IDENT("Event.Hide"), this, &CView3DControl::OnHidden);
  guiSubscribeEvent(this, IDENT("Event.BecomeHidden"), this, &CView3DControl::OnHidden);
}

INDEX CView3DControl::OnHidden(void *pContext, CGuiObject *) {
  static_cast<CView3DControl *>(pContext)->AbortFlight();
  return 0;
}

// A capture is released only when it is this view's own, so hiding one view does not end a drag in
// another. Of the flight placement only the direction is cleared; position and orientation are
// kept.
void CView3DControl::AbortFlight() {
  if (guiGetMouseCapture() == this) guiReleaseMouseCapture();
  if (guiGetKeyboardCapture() == this) guiReleaseKeyboardCapture();
  vc_ulMouseCapture = 0;
  vc_ulFlags &= ~ULONG(VCF_FLY_MODE_ENABLED);
  vc_vfpFlyPlacement.vfp_ulDirection = 0;
}

CView3DSettings *CView3DControl::GetView3DSettings() { return dynamic_cast<CView3DSettings *>(GetSettings()); }

void CView3DControl::SetSettings(const CViewSettings &vs) {
  // Made on first use and filled in place afterwards, so the settings object that the toolbar was
  // bound to stays the same one through later calls.
  if (vc_pvsSettings == nullptr) vc_pvsSettings = memNew<CView3DSettings>();
  vc_pvsSettings->CopyFrom(vs);
}

void CView3DControl::SetProjection(ViewProjection vp) {
  CView3DSettings *pvs = GetView3DSettings();
  // Refused before the flight is ended, so a call with an unknown value leaves the view as it was.
  if (pvs == nullptr || !IsKnownProjection(vp)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The free camera exists in perspective only.
  if (vp != VCP_PERSPECTIVE && IsFlying()) ToggleFlyMode();
  pvs->vs_vpProjection = vp;
}

ViewProjection CView3DControl::GetProjection() {
  CView3DSettings *pvs = GetView3DSettings();
  if (pvs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return VCP_PERSPECTIVE;
  }
  // A stored value outside the enum reads as perspective but is not corrected in the settings.
  return IsKnownProjection(pvs->vs_vpProjection) ? pvs->vs_vpProjection : VCP_PERSPECTIVE;
}

void CView3DControl::GetViewOrientation(Vector3f &vOrientation) {
  // One row for each axis projection, in the enum's order. Perspective has no row, which is why it
  // is ruled out before the lookup. Zero angles are the back view, with the camera on the +Z side
  // of the target; front is half a turn from it.
  static const Vector3f avAxis[] = {
      {0, -PI_F / 2, 0}, {0, PI_F / 2, 0}, {0, 0, 0}, {PI_F, 0, 0}, {PI_F / 2, 0, 0}, {-PI_F / 2, 0, 0},
  };
  const ViewProjection vp = GetProjection();
  if (vp != VCP_PERSPECTIVE) {
    vOrientation = avAxis[vp];
  } else if (IsFlying()) {
    vOrientation = Finite(vc_vfpFlyPlacement.vfp_vViewOrient);
  } else {
    GetOrientation(vOrientation);
  }
}

Matrix33f CView3DControl::GetCameraRotation() {
  Vector3f vOrientation;
  GetViewOrientation(vOrientation);
  Matrix33f mR;
  mthMatrixFromEuler(mR, vOrientation);
  // Axis angles are multiples of 90 degrees, so rounding yields exact 0, 1 and -1. A free angle
  // must not be rounded: at 45 degrees the two elements of 0.707 have squares that add up to
  // 0.999698, and the matrix would no longer be a pure rotation.
  if (GetProjection() != VCP_PERSPECTIVE) Quantise(mR);
  return mR;
}

void CView3DControl::GetViewMatrix(Matrix34f &mView) {
  Matrix33f mR;
  Vector3f vPosition;
  // In flight the camera has a position of its own, and target and distance play no part.
  // SetProjection ends the flight when it leaves perspective, so the projection is not asked here.
  if (IsFlying()) {
    mthMatrixFromEuler(mR, Finite(vc_vfpFlyPlacement.vfp_vViewOrient));
    vPosition = Finite(vc_vfpFlyPlacement.vfp_vPosition);
  } else {
    Vector3f vTarget;
    GetTarget(vTarget);
    mR = GetCameraRotation();
    // The camera stands on the +Z side of its own axes, GetDistance() away from the target, and
    // looks back along -Z.
    vPosition = Add(vTarget, mR * Vector3f{0.0f, 0.0f, GetDistance()});
  }
  // The view matrix undoes the camera's placement: the transpose of a rotation is its inverse, and
  // the translation is the position turned by it and negated. With no rotation, a target at the
  // origin and distance 10, the camera is at (0, 0, 10) and the target lands at (0, 0, -10) in
  // view space.
  const Matrix33f mRT = Transposed(mR);
  const Vector3f vT = mRT * vPosition;
  mView = Matrix34f::FromRotation(mRT, Vector3f{-vT.x, -vT.y, -vT.z});
}

void CView3DControl::GetProjectionMatrix(Matrix44f &mProjection, CDrawPort *pdp) {
  PIX pixW, pixH;
  if (pdp != nullptr) {
    pixW = pdp->GetWidth();
    pixH = pdp->GetHeight();
  } else {
    const Box2l box = guiGetClientBox(this);
    pixW = box.GetWidth();
    pixH = box.GetHeight();
  }
  // A port without area has no shape of its own; square keeps the matrix finite.
  const FLOAT fAspect = pixW > 0 && pixH > 0 ? FLOAT(pixW) / FLOAT(pixH) : 1.0f;
  const FLOAT fDistance = GetDistance();
  // The near plane moves in with the camera, at most 0.1 at distance 10 and 0.005 at distance 0.5,
  // so that coming close does not cut the target away.
  const FLOAT fNear = std::min(GetNearClipPlane(), fDistance * 0.01f);
  const FLOAT fFOV = GetFOV() * DEGREES_TO_RADIANS;
  if (GetProjection() == VCP_PERSPECTIVE) {
    mthPerspectiveProjection(mProjection, fFOV, fAspect, fNear, VIEW_FAR_PLANE);
  } else {
    // The width is what the field of view spans at the target: 90 degrees at distance 10 gives 2 *
    // 10 * tan(45) = 20. A change of distance thus zooms an orthographic view too. MAX_FOV keeps
    // the half angle under 90 degrees, where the tangent grows without bound.
    mthOrthoProjectionFromWidth(mProjection, 2.0f * fDistance * std::tan(fFOV / 2.0f), fAspect, fNear,
                                VIEW_FAR_PLANE);
  }
}

FLOAT CView3DControl::GetNearClipPlane() {
  CView3DSettings *pvs = GetView3DSettings();
  if (pvs == nullptr) return VIEW_DEFAULT_NEAR_CLIP;
  return Usable(pvs->vs_fNearClipPlane, VIEW_DEFAULT_NEAR_CLIP, MIN_NEAR_CLIP, MAX_NEAR_CLIP);
}

FLOAT CView3DControl::GetMinTargetDistance() {
  CView3DSettings *pvs = GetView3DSettings();
  if (pvs == nullptr) return VIEW_DEFAULT_MIN_DISTANCE;
  return Usable(pvs->vs_fMinTargetDistance, VIEW_DEFAULT_MIN_DISTANCE, MIN_DISTANCE, MAX_DISTANCE);
}

// ---- Placement accessors ----

CView3DPlacement *CView3DControl::GetPlacement() {
  if (vc_pdcpDocument == nullptr) {
    DBG_CODEGUARD_ONCE();
    return &vc_vpPlacement;
  }
  CView3DSettings *pvs = GetView3DSettings();
  if (pvs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return &vc_vpPlacement;
  }
  const INDEX iShared = pvs->vs_Placement;
  if (iShared < SP_0 || iShared > SP_15) return &vc_vpPlacement;
  CCustomDataHolder *pcdh = vc_pdcpDocument->GetCustomDataHolder();
  CPlacementData *ppd = viewFindPlacementData(pcdh, viewSharedPlacementName(iShared), TRUE);
  return ppd != nullptr ? &ppd->pd_vpPlacement : &vc_vpPlacement;
}

// A manager, when the placement has one, takes precedence over the stored fields, here and in the
// accessors for orientation and distance. Both answers go through the same repair.
void CView3DControl::GetTarget(Vector3f &vTarget) {
  CView3DPlacement *pvp = GetPlacement();
  if (pvp->vp_pvpmManager != nullptr) {
    pvp->vp_pvpmManager->GetTarget(vTarget);
  } else {
    vTarget = pvp->vp_vViewTarget;
  }
  vTarget = Finite(vTarget);
}

void CView3DControl::GetOrientation(Vector3f &vOrientation) {
  CView3DPlacement *pvp = GetPlacement();
  if (pvp->vp_pvpmManager != nullptr) {
    pvp->vp_pvpmManager->GetOrientation(vOrientation);
  } else {
    vOrientation = pvp->vp_vViewOrient;
  }
  vOrientation = Finite(vOrientation);
}

FLOAT CView3DControl::GetDistance() {
  CView3DPlacement *pvp = GetPlacement();
  const FLOAT f = pvp->vp_pvpmManager != nullptr ? pvp->vp_pvpmManager->GetDistance() : pvp->vp_fTargetDistance;
  return Usable(f, DEFAULT_DISTANCE, MIN_DISTANCE, MAX_DISTANCE);
}

FLOAT CView3DControl::GetFOV() {
  CView3DPlacement *pvp = GetPlacement();
  if (pvp->vp_pvpmManager != nullptr) {
    const FLOAT fManaged = pvp->vp_pvpmManager->GetFOV();
    // VIEW_NO_VALUE is how a manager leaves the angle to the settings. It is tested before Usable
    // so that it is not taken for an angle.
    if (fManaged != VIEW_NO_VALUE) return Usable(fManaged, VIEW_DEFAULT_FOV, MIN_FOV, MAX_FOV);
  }
  CView3DSettings *pvs = GetView3DSettings();
  if (pvs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return VIEW_DEFAULT_FOV;
  }
  return Usable(pvs->vs_fFOV, VIEW_DEFAULT_FOV, MIN_FOV, MAX_FOV);
}

// The value is stored as given; GetTarget repairs it on reading.
void CView3DControl::SetTarget(const Vector3f &vTarget) {
  CView3DPlacement *pvp = GetPlacement();
  if (pvp->vp_pvpmManager != nullptr) {
    pvp->vp_pvpmManager->SetTarget(vTarget);
  } else {
    pvp->vp_vViewTarget = vTarget;
  }
}

void CView3DControl::SetOrientation(const Vector3f &vOrientation) {
  CView3DPlacement *pvp = GetPlacement();
  if (pvp->vp_pvpmManager != nullptr) {
    pvp->vp_pvpmManager->SetOrientation(vOrientation);
  } else {
    // Only the stored orientation is normalised here; a manager receives the angles as they came.
    pvp->vp_vViewOrient = viewNormalizeAngles(vOrientation);
  }
}

void CView3DControl::SetDistance(FLOAT fDistance) {
  CView3DPlacement *pvp = GetPlacement();
  if (pvp->vp_pvpmManager != nullptr) {
    pvp->vp_pvpmManager->SetDistance(fDistance);
  } else {
    // Stored without a clamp: a distance of 0 stays 0 here and GetDistance reads it as 1e-5.
    pvp->vp_fTargetDistance = fDistance;
  }
}

// Writes the settings alone. While a manager supplies an angle, GetFOV answers that one, and the
// value set here shows only once the manager gives none.
void CView3DControl::SetFOV(FLOAT fFOV) {
  CView3DSettings *pvs = GetView3DSettings();
  if (pvs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pvs->vs_fFOV = fFOV;
}

ULONG CView3DControl::GetLockFlags() {
  CView3DPlacement *pvp = GetPlacement();
  // A placement without a manager locks nothing.
  return pvp->vp_pvpmManager != nullptr ? pvp->vp_pvpmManager->GetLockFlags() : 0;
}

// The cursor position is not used: wherever it is, the picked point is the camera's target.
void CView3DControl::GetPickPoint(Vector3f &vPoint, const Vector2l &) { GetTarget(vPoint); }

// ---- Grid ----

namespace {

// The grid's plane and extent for the view's camera.
struct CGridPlacement {
  Matrix34f gp_mPlacement;
  Vector3f gp_vCentre;
  FLOAT gp_fExtent;
};

CGridPlacement GridPlacementOf(CView3DControl *pv3d) {
  Vector3f vTarget, vOrientation;
  pv3d->GetTarget(vTarget);
  pv3d->GetOrientation(vOrientation);
  const FLOAT fDistance = pv3d->GetDistance();
  const ViewProjection vp = pv3d->GetProjection();
  const CGridLayout &gl = GridLayout(vp);
  Matrix33f mGrid;
  mthMatrixFromEuler(mGrid, gl.gl_vAngles);
  CGridPlacement gp;
  gp.gp_fExtent = fDistance;
  if (vp == VCP_PERSPECTIVE) {
    // The camera's height above the grid, so that a camera far above it still sees its edges.
    Matrix33f mR;
    mthMatrixFromEuler(mR, vOrientation);
    // mR.m12 * fDistance is the camera's rise above its target. A target at height 100 seen level
    // from 10 away gives max(10, 100) = 100, where the distance alone would give a grid of extent
    // 10.
    gp.gp_fExtent = std::max(fDistance, std::fabs(vTarget.y + mR.m12 * fDistance));
  }
  // The target is turned into the grid's own axes by the inverse turn, so the grid follows it in
  // whichever plane it lies. The offset gl_vPosition goes into gp_mPlacement only.
  gp.gp_vCentre = Transposed(mGrid) * vTarget;
  gp.gp_mPlacement = Matrix34f::FromRotation(mGrid, gl.gl_vPosition);
  return gp;
}

} // namespace

void CView3DControl::GetGridLabels(CDrawPort *pdp, CStaticStackArray<CGridLabel> &agl) {
  // Emptied before the port is checked, so a reused array does not keep old letters when there is
  // no port.
  agl.Clear();
  if (pdp == nullptr) return;
  const IDENT idFont(GRID_LETTER_FONT);
  const SLONG slW = pdp->GetWidth(), slH = pdp->GetHeight();
  const ViewProjection vp = GetProjection();
  if (vp != VCP_PERSPECTIVE) {
    const CGridLayout &gl = GridLayout(vp);
    struct Edge {
      const char *strText;
      FLOAT fx, fy;
    };
    const Edge aedge[] = {
        {gl.gl_strRight, 1.0f, 0.5f}, {gl.gl_strLeft, 0.0f, 0.5f}, {gl.gl_strTop, 0.5f, 0.0f},
        {gl.gl_strBottom, 0.5f, 1.0f}};
    // Each letter keeps inside the port: the fraction of the port less the same fraction of the text.
    for (const Edge &e : aedge) {
      const SLONG slTW = guiGetTextWidth(e.strText, idFont), slTH = guiGetTextHeight(e.strText, idFont);
      // In a port 800 wide, a text 20 wide starts at 780 on the right edge, at 0 on the left and
      // at 390 in the middle.
      agl.Push({e.strText, SLONG(FLOAT(slW) * e.fx - FLOAT(slTW) * e.fx),
                SLONG(FLOAT(slH) * e.fy - FLOAT(slTH) * e.fy)});
    }
    return;
  }
  const CGridPlacement gp = GridPlacementOf(this);
  Matrix34f mView;
  Matrix44f mProjection;
  GetViewMatrix(mView);
  GetProjectionMatrix(mProjection, pdp);
  struct Middle {
    const char *strText;
    INDEX iDX, iDZ;
  };
  const Middle amiddle[] = {{"+X", 1, 0}, {"-X", -1, 0}, {"+Z", 0, 1}, {"-Z", 0, -1}};
  for (const Middle &m : amiddle) {
    Vector3f vEdge;
    // The point is projected without gp_mPlacement. This holds because the perspective grid has
    // zero angles and zero position, so its axes are the world's; a turned or shifted one would
    // need the matrix applied first.
    gridEdgePoint(vEdge, gp.gp_vCentre, gp.gp_fExtent, m.iDX, m.iDZ);
    SLONG slX, slY;
    // An edge whose middle cannot be projected loses its letter, so fewer than four may come out.
    if (!mthProjectToScreen(mView, mProjection, vEdge, slW, slH, slX, slY)) continue;
    const SLONG slTW = guiGetTextWidth(m.strText, idFont), slTH = guiGetTextHeight(m.strText, idFont);
    // Centred across the projected point and standing on top of it.
    agl.Push({m.strText, slX - slTW / 2, slY - slTH});
  }
}

void CView3DControl::PaintGrid(CDrawPort *pdp) {
  if (pdp == nullptr) return;
  const CGridPlacement gp = GridPlacementOf(this);
  Matrix34f mView;
  Matrix44f mProjection;
  GetViewMatrix(mView);
  GetProjectionMatrix(mProjection, pdp);
  CStaticStackArray<CGridLabel> agl;
  GetGridLabels(pdp, agl);
  // The caller's draw port and matrices come back with the pop.
  gfuBeginDrawPort(pdp, FALSE);
  gfxSetViewMatrix(mView);
  gfxSetProjectionMatrix(&mProjection.m00);
  gridPaint(gp.gp_mPlacement, gp.gp_vCentre, gp.gp_fExtent);
  // The letters are placed in pixels of the port, so the camera's projection has to be replaced
  // before they are drawn, and the grid, which needs it, goes first.
  gfuSetOrthoProjection();
  for (INDEX i = 0; i < agl.Count(); i++) {
    guiDrawText(pdp, agl[i].gl_slX, agl[i].gl_slY, IDENT(GRID_LETTER_FONT), agl[i].gl_strText,
                IDENT(GRID_LETTER_COLOR), TRUE);
  }
  gfuPopDrawPort();
}

// ---- Toolbar ----

void CView3DControl::CreateToolbar() {
  // Needs the settings in place: without them FillToolbar adds nothing, and a later call stops at
  // the strip it finds.
  IGuiNode *pin = guiGetNodeInterface(this);
  if (pin == nullptr) return;
  // Settings may be applied more than once; the strip is made once.
  if (IHolderDecorator::Find(pin, IDENT(TOOLBAR_NAME), 0) != nullptr) return;
  IHolderDecorator *pihd = IHolderDecorator::Attach(pin, GNS_TOP, 18, IDENT(TOOLBAR_NAME));
  if (pihd == nullptr) return;
  CGuiNode *pgnStrip = pihd->GetNode();
  if (guiFindFullScreenAugment(pgnStrip) == nullptr) guiAttachFullScreenAugment(pgnStrip);
  const SLONG aslAll[4] = {0, 0, FAR_EDGE, FAR_EDGE};
  CBaseControl *pbcHolder = guiCreateControlLegacy(pgnStrip, IDENT("Control.Holder"), aslAll, IDENT());
  if (pbcHolder != nullptr) FillToolbar(pbcHolder);
  guiInvalidateNodeLayoutLegacy(this);
}

void CView3DControl::FillToolbar(CGuiNode *pgnHolder) {
  CView3DSettings *pvs = GetView3DSettings();
  if (pvs == nullptr || pgnHolder == nullptr) return;
  // The drop-down takes the first 100 units and an empty holder the rest of the strip.
  // GetEditorHolder finds that holder by its name, so it has nothing to find until the toolbar is
  // made.
  const SLONG aslDropDown[4] = {0, 0, 100, FAR_EDGE};
  CBaseControl *pbcDropDown = guiCreateControlLegacy(pgnHolder, IDENT("Control.DropDown"), aslDropDown, IDENT());
  if (pbcDropDown != nullptr) guiControlSetDataPath(guiGetNodeInterface(pbcDropDown), pvs->GetDataSource(), IDENT());
  const SLONG aslRest[4] = {100, 0, FAR_EDGE, FAR_EDGE};
  guiCreateControlLegacy(pgnHolder, IDENT("Control.Holder"), aslRest, IDENT(EDITOR_HOLDER_NAME));
}

CGuiNode *CView3DControl::GetEditorHolder() { return guiFindControl(this, IDENT(EDITOR_HOLDER_NAME), TRUE, TRUE); }

// ---- Passes ----

BOOL CView3DControl::OnViewIdle() {
  if (!IsFlying()) return FALSE;
  // The scene keeps moving while the camera flies.
  guiQueueRepaint(this);
  return TRUE;
}

BOOL CView3DControl::OnViewUpdate() {
  if (!IsFlying()) return FALSE;
  // The camera moves in this pass only; OnViewIdle just asks for the repaint that shows it.
  StepFlight();
  return TRUE;
}

BOOL CView3DControl::OnViewKeyboard(KeyboardEventType ket, INDEX iKey) {
  return IsFlying() ? FlyKeyboard(ket, iKey) : FALSE;
}

BOOL CView3DControl::ToolsMouse(MouseEventType met, const Vector2l &vPoint) {
  // Tools are kept out while the mouse belongs to the camera: in flight, with Space held, or
  // during a capture recorded by the view. The last test still holds after Space is let go in the
  // middle of a drag.
  if (IsFlying() || (guiGetModifierState() & AKS_SPACE) != 0 || vc_ulMouseCapture != 0) return FALSE;
  return CViewControl::ToolsMouse(met, vPoint);
}

BOOL CView3DControl::ToolsKeyboard(KeyboardEventType ket, INDEX iKey) {
  if (IsFlying()) return FALSE;
  return CViewControl::ToolsKeyboard(ket, iKey);
}

// The command table takes operations without arguments, so each projection has its own small
// wrapper around this one.
BOOL CView3DControl::SwitchTo(ViewProjection vp) {
  SetProjection(vp);
  guiQueueRepaint(this);
  return TRUE;
}

BOOL CView3DControl::SwitchToTopProjection() { return SwitchTo(VCP_TOP); }
BOOL CView3DControl::SwitchToBottomProjection() { return SwitchTo(VCP_BOTTOM); }
BOOL CView3DControl::SwitchToRightProjection() { return SwitchTo(VCP_RIGHT); }
BOOL CView3DControl::SwitchToLeftProjection() { return SwitchTo(VCP_LEFT); }
BOOL CView3DControl::SwitchToBackProjection() { return SwitchTo(VCP_BACK); }
BOOL CView3DControl::SwitchToFrontProjection() { return SwitchTo(VCP_FRONT); }
BOOL CView3DControl::SwitchToPerspectiveProjection() { return SwitchTo(VCP_PERSPECTIVE); }

CView3DControl *edGetView3DControl(CGuiNode *pgn) {
  // The class is checked before the cast, so a node of another class gives null and not a wrong
  // pointer.
  return guiIsOfClass(pgn, CView3DControl::mdGetStaticType()) ? static_cast<CView3DControl *>(pgn) : nullptr;
}

// ---- Registration ----

namespace {

using FViewOperation = BOOL (CView3DControl::*)();

// The command's context is the node of the router: the view.
template <FViewOperation pfOperation> INDEX RunOnView(void *pContext) {
  // The operation is a template argument, so each command becomes a plain function that the table
  // can hold, with no object bound to it. A context that is not a 3D view answers FALSE.
  CView3DControl *pv3d = edGetView3DControl(static_cast<CGuiNode *>(static_cast<CGuiObject *>(pContext)));
  if (pv3d == nullptr) return FALSE;
  return (pv3d->*pfOperation)();
}

struct CViewCommand {
  const char *vc_strName;
  FCommandFunction vc_pfExecute;
  ULONG vc_ulKey;
};

// Opposite projections share a key value and differ only in the bit 0x20000000: top is 0x55,
// bottom 0x20000055.
const CViewCommand VIEW_COMMANDS[] = {
    {"SwitchToTopProjection", &RunOnView<&CView3DControl::SwitchToTopProjection>, 0x55},
    {"SwitchToBottomProjection", &RunOnView<&CView3DControl::SwitchToBottomProjection>, 0x20000055},
    {"SwitchToRightProjection", &RunOnView<&CView3DControl::SwitchToRightProjection>, 0x56},
    {"SwitchToLeftProjection", &RunOnView<&CView3DControl::SwitchToLeftProjection>, 0x20000056},
    {"SwitchToBackProjection", &RunOnView<&CView3DControl::SwitchToBackProjection>, 0x57},
    {"SwitchToFrontProjection", &RunOnView<&CView3DControl::SwitchToFrontProjection>, 0x20000057},
    {"SwitchToPerspectiveProjection", &RunOnView<&CView3DControl::SwitchToPerspectiveProjection>, 0x58},
    {"ToggleFlyMode", &RunOnView<&CView3DControl::ToggleFlyMode>, 0x60},
};

void *NewView3DSettings() { return memNew<CView3DSettings>(); }

// Makes a new settings object on each call, so no two views start out with the same one.
void AddDefaultView3DSettings(void *pViewConfiguration, INDEX iView, INDEX /*iConfig*/) {
  AddStoredViewSettings(static_cast<CViewConfiguration *>(pViewConfiguration), iView, IDENT(VIEW_3D_SETTINGS_KIND),
                        memNew<CView3DSettings>());
}

INDEX SetUpView3DType(IDENT) {
  // This can run again when the type is registered anew. The settings kind may be known by then,
  // and only the settings missing from existing configurations are added.
  if (guiFindViewSettings(IDENT(VIEW_3D_SETTINGS_KIND)) == nullptr) {
    guiRegisterViewSettings(IDENT(VIEW_3D_SETTINGS_KIND), IDENT(), &NewView3DSettings, &AddMissingViewSettings,
                            nullptr, &AddDefaultView3DSettings);
  } else {
    AddMissingViewSettings(IDENT(VIEW_3D_SETTINGS_KIND));
  }
  if (guiGetPreferenceHolder() != nullptr) {
    guiRegisterPreferencePage(IDENT("Gui/Controls/View3d"), "EngineGUI", &viewCreateView3DPreferences,
                              &viewSetView3DPreferences, nullptr);
  }
  guiRegisterColor(IDENT(GRID_LETTER_COLOR), 0xFF000000);
  // An existing handler already has its commands and shortcuts, and returning here keeps them from
  // being added twice. Whatever must happen on each run has to stand above this line.
  if (guiFindCommandHandler(IDENT(HANDLER_NAME)) != nullptr) return 1;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER_NAME));
  for (const CViewCommand &vc : VIEW_COMMANDS) {
    CCommandHandler::RegisterCommand(pch, vc.vc_strName, "", vc.vc_pfExecute, nullptr);
    CCommandHandler::BindShortcut(pch, vc.vc_strName, "", vc.vc_ulKey, CAE_DIRECT_KEYPRESS, nullptr);
  }
  return 1;
}

CGuiObject *CreateView3D() { return memNew<CView3DControl>(); }
IGuiObject *CreateView3DInterface() { return memNew<IBaseControl>(); }
void InitializeView3D(IDENT, IGuiObject *pgoi) {
  // The cast relies on CreateView3DInterface having made an interface that is a node.
  IBorderDecorator::Attach(static_cast<IGuiNode *>(pgoi), IDENT("Thin3DBorder"), FALSE, IDENT());
}
void ClassInitNothing() {}

} // namespace

void edRegisterView3DControl() {
  const IDENT idType("Control.View3D");
  // The kind and the type are looked up separately, because one can still be registered when the
  // other has been emptied.
  if (guiFindObjectKind(idType) == nullptr) {
    guiRegisterObjectKind(idType, IDENT("Control.View"), &CreateView3D, &CreateView3DInterface, &InitializeView3D,
                          nullptr, &ClassInitNothing);
  }
  // The skin's types are emptied when the GUI stops; each start registers them again.
  if (guiFindControlType(idType) == nullptr) {
    // Settings, letter colour and commands are not set up here directly: SetUpView3DType goes
    // along with the type as its set-up function.
    guiRegisterControlType(idType, IDENT("Control.View"), &CreateView3D, &SetUpView3DType, nullptr);
  }
}

SVC_DECLARE_SERVICE(View3DControl, EngineGUI, 1, 111, SST_AUTOMATIC, edRegisterView3DControl, nullptr);
