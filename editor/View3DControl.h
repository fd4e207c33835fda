#pragma once
// The 3D view: the view control in which editors show a three-dimensional scene. It adds a camera to the view
// control (editor/ViewControl.h): seven projections (six along the axes, orthographic, and one perspective), a
// placement that is the view's own or shared with the other views of its document (editor/ViewPlacement.h),
// orbit navigation and a fly mode (editor/ViewNavigation.h), a toolbar strip with a projection drop-down and
// room for editors' controls, and a grid with axis letters that derived views paint. It paints no scene
// itself: editors and tools paint through the view hooks and ask it for its matrices.
//
// Values read from stored settings and placements are used only after a clamp (a field of view of 1 to 179
// degrees, positive finite distances, a known projection), so a damaged profile never gives a singular matrix.
// Main thread only.

#include "core/base/Matrix.h"
#include "core/base/PointRect.h"
#include "editor/ViewControl.h"
#include "editor/ViewNavigation.h"
#include "editor/ViewPlacement.h"
#include "editor/ViewSettings.h"
#include "gui/core/DataSource.h"

enum ViewProjection : INDEX {
  VCP_TOP = 0,
  VCP_BOTTOM = 1,
  VCP_BACK = 2,
  VCP_FRONT = 3,
  VCP_RIGHT = 4,
  VCP_LEFT = 5,
  VCP_PERSPECTIVE = 6,
};
MD_DECLARE_ENUM(ViewProjection);

enum View3dFlags : ULONG {
  VCF_FLY_MODE_ENABLED = 2,
};
MD_DECLARE_ENUM(View3dFlags);

// The capture bits of a 3D view's mouse buttons.
inline constexpr ULONG VMC_LEFT = 0x10;
inline constexpr ULONG VMC_LEFT_DOUBLE = 0x20;
inline constexpr ULONG VMC_RIGHT = 0x80;
inline constexpr ULONG VMC_RIGHT_DOUBLE = 0x100;

// The far plane of every projection, and the defaults of new settings.
inline constexpr FLOAT VIEW_FAR_PLANE = 50000.0f;
inline constexpr FLOAT VIEW_DEFAULT_FOV = 90.0f;
inline constexpr FLOAT VIEW_DEFAULT_NEAR_CLIP = 0.1f;
inline constexpr FLOAT VIEW_DEFAULT_MIN_DISTANCE = 0.002f;

class CView3DSettings : public CViewSettings {
  MD_DECLARE_CLASS_COMMON_(CView3DSettings)
public:
  ViewProjection vs_vpProjection = VCP_PERSPECTIVE;
  FLOAT vs_fFOV = VIEW_DEFAULT_FOV; // degrees, horizontal, full angle
  SharedPlacement vs_Placement = SP_0;
  FLOAT vs_fNearClipPlane = VIEW_DEFAULT_NEAR_CLIP;
  FLOAT vs_fMinTargetDistance = VIEW_DEFAULT_MIN_DISTANCE;

  // The data source has the projection value as its one object.
  CView3DSettings();
  CView3DSettings(const CView3DSettings &) = delete;
  CView3DSettings &operator=(const CView3DSettings &) = delete;
  ~CView3DSettings() override;
  CDataType *mdGetDataType() const override { return md_pdtClassType; }
  // The back colour, and the five values above when the other settings are 3D settings too.
  void CopyFrom(const CViewSettings &vsOther) override;
  // What the toolbar's projection drop-down is bound to.
  CDataSource *GetDataSource() { return &vs3_psSource; }

private:
  class CProjectionSource : public CDataSource {
  public:
    CView3DSettings *ps_pvs = nullptr;
    CStaticStackArray<ViewProjection *> ps_apvpValues;
    INDEX GetObjectCount() override { return ps_apvpValues.Count(); }
    CMetaPointer GetObject(INDEX i) override;
  };
  CProjectionSource vs3_psSource;
};

// The kind the 3D settings are registered and stored under.
inline constexpr const char *VIEW_3D_SETTINGS_KIND = "View 3D settings";

// One axis letter of the grid: its text and the top-left corner of the text in the draw port.
struct CGridLabel {
  const char *gl_strText;
  SLONG gl_slX, gl_slY;
};

class CView3DControl : public CViewControl {
  MD_DECLARE_CLASS(CView3DControl)
public:
  ULONG vc_ulMouseCapture = 0;      // VMC_* bits of the buttons the view holds captured
  KRPoint vc_ptLastCursorPos;       // desktop cursor position at the last navigation step
  ULONG vc_ulFlags = 0;             // View3dFlags
  CView3DPlacement vc_vpPlacement;  // the view's own camera
  View3DFlyPlacement vc_vfpFlyPlacement;

  CView3DControl();
  ~CView3DControl() override;

  void OnInitialize() override;
  IDENT GetControlIdent() override { return IDENT("Control.View3D"); }
  void SetSettings(const CViewSettings &vs) override;
  void CreateToolbar() override;
  void FillToolbar(CGuiNode *pgnHolder) override;
  CGuiNode *GetEditorHolder() override;
  void GetSettingsKind(IDENT &idKind) override { idKind = IDENT(VIEW_3D_SETTINGS_KIND); }
  BOOL OnViewIdle() override;
  BOOL OnViewUpdate() override;
  BOOL OnViewMouse(MouseEventType met, const Vector2l &vPoint) override;
  BOOL OnViewKeyboard(KeyboardEventType ket, INDEX iKey) override;
  BOOL ToolsMouse(MouseEventType met, const Vector2l &vPoint) override;
  BOOL ToolsKeyboard(KeyboardEventType ket, INDEX iKey) override;

  CView3DSettings *GetView3DSettings();
  void SetProjection(ViewProjection vp);
  // The stored projection; perspective (reported once) without settings or for a value outside the seven.
  ViewProjection GetProjection();
  void GetViewOrientation(Vector3f &vOrientation);
  // World to camera.
  void GetViewMatrix(Matrix34f &mView);
  // For the draw port's size, or the view's client box without one.
  void GetProjectionMatrix(Matrix44f &mProjection, CDrawPort *pdp);
  // The camera in use: the document's shared one or the view's own.
  CView3DPlacement *GetPlacement();
  // The placement's values through its manager when it has one. Components that are not finite read as 0, a
  // distance that is not finite as 10, and the distance stays within 1e-5..1e6.
  void GetTarget(Vector3f &vTarget);
  void GetOrientation(Vector3f &vOrientation);
  FLOAT GetDistance();
  // Degrees, within 1..179; 90, reported once, without settings.
  FLOAT GetFOV();
  void SetTarget(const Vector3f &vTarget);
  void SetOrientation(const Vector3f &vOrientation);
  void SetDistance(FLOAT fDistance);
  void SetFOV(FLOAT fFOV);
  void PaintGrid(CDrawPort *pdp);
  // The letters PaintGrid draws over a draw port of that size: the four edges of an axis view, or the visible
  // middles of the grid's edges in perspective.
  void GetGridLabels(CDrawPort *pdp, CStaticStackArray<CGridLabel> &agl);
  // The world point under a cursor position; the 3D view answers its target.
  virtual void GetPickPoint(Vector3f &vPoint, const Vector2l &vCursor);
  BOOL FlyMouse(MouseEventType met, const Vector2l &vPoint);
  BOOL FlyKeyboard(KeyboardEventType ket, INDEX iKey);
  BOOL SwitchToTopProjection();
  BOOL SwitchToBottomProjection();
  BOOL SwitchToRightProjection();
  BOOL SwitchToLeftProjection();
  BOOL SwitchToBackProjection();
  BOOL SwitchToFrontProjection();
  BOOL SwitchToPerspectiveProjection();
  BOOL ToggleFlyMode();

  BOOL IsFlying() const { return (vc_ulFlags & VCF_FLY_MODE_ENABLED) != 0; }
  // The clamped settings values the camera uses; the defaults without settings.
  FLOAT GetNearClipPlane();
  FLOAT GetMinTargetDistance();

private:
  BOOL SwitchTo(ViewProjection vp);
  // The lock flags of the placement in use (its manager's; none without one).
  ULONG GetLockFlags();
  // The camera's rotation outside fly mode, quantised for the axis views.
  Matrix33f GetCameraRotation();
  void SnapshotAndStep();
  // Leaves fly mode without touching the camera, giving back both captures (a view that goes away).
  void AbortFlight();
  // Hidden with the view or with one of its ancestors.
  static INDEX OnHidden(void *pContext, CGuiObject *pgoSender);
  void StepFlight();
};

// The view behind a node, or null when it is no 3D view.
CView3DControl *edGetView3DControl(CGuiNode *pgn);
// "Control.View3D", its settings kind, preference page, colour and command handler (a start service of the
// GUI, after the plain views).
void edRegisterView3DControl();
