#pragma once
// The camera of a 3D view: an orbit placement (a target, the Euler angles of the camera around it and the
// distance from the target to the camera). A view owns one, or looks through one of sixteen shared placements
// that its document keeps as custom data, so that several views of a document can share a camera. A placement
// may be handed to a manager, which answers and takes its values in its stead; the placement does not own it.
// Main thread only.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/core/Profiles.h"

class CDataType;
class CViewPlacementManager;

// The placement's lock flags, which only a manager sets.
enum ViewLockFlags : ULONG {
  VLF_TARGET = 1,
  VLF_ORIENTATION = 2,
  VLF_DISTANCE = 4,
};
MD_DECLARE_ENUM(ViewLockFlags);

// The view's own placement, or one of the document's shared ones.
enum SharedPlacement : SLONG {
  SP_NONE = -1,
  SP_0 = 0,
  SP_1,
  SP_2,
  SP_3,
  SP_4,
  SP_5,
  SP_6,
  SP_7,
  SP_8,
  SP_9,
  SP_10,
  SP_11,
  SP_12,
  SP_13,
  SP_14,
  SP_15,
};
MD_DECLARE_ENUM(SharedPlacement);

class CView3DPlacement {
  MD_DECLARE_STRUCT(CView3DPlacement)
public:
  Vector3f vp_vViewTarget = {0.0f, 0.0f, 0.0f};
  Vector3f vp_vViewOrient;        // heading, pitch, banking in radians, each kept in [-pi, pi)
  FLOAT vp_fTargetDistance = 10.0f;
  CViewPlacementManager *vp_pvpmManager = nullptr; // not declared, not saved, not owned

  // Looking at the origin from 10 units away, 45 degrees down.
  CView3DPlacement();
};

// An angle brought into [-pi, pi); an angle that is not finite becomes 0.
FLOAT viewNormalizeAngle(FLOAT fAngle);
Vector3f viewNormalizeAngles(const Vector3f &vAngles);

// Answers and takes a placement's values in its stead. The base works on the managed placement directly;
// without one its setters do nothing and its getters answer zero, each reported once.
class CViewPlacementManager {
  MD_DECLARE_CLASS_COMMON_(CViewPlacementManager)
public:
  CView3DPlacement *vpm_pvpPlacement = nullptr; // not owned

  CViewPlacementManager() = default;
  CViewPlacementManager(const CViewPlacementManager &) = delete;
  CViewPlacementManager &operator=(const CViewPlacementManager &) = delete;
  virtual ~CViewPlacementManager();
  virtual CDataType *mdGetDataType() const { return md_pdtClassType; }
  virtual void SetTarget(const Vector3f &vTarget);
  // Each angle is normalised on the way in.
  virtual void SetOrientation(const Vector3f &vOrientation);
  virtual void SetDistance(FLOAT fDistance);
  virtual void GetTarget(Vector3f &vTarget);
  virtual void GetOrientation(Vector3f &vOrientation);
  virtual FLOAT GetDistance();
  // VIEW_NO_VALUE: the view uses its settings' field of view.
  virtual FLOAT GetFOV();
  virtual ULONG GetLockFlags() { return 0; }
};

// "No value" in a manager's answers.
inline constexpr FLOAT VIEW_NO_VALUE = -3e38f;

// A shared placement kept in a custom-data holder under its identifier.
class CPlacementData : public CCustomData {
  MD_DECLARE_CLASS(CPlacementData)
public:
  CView3DPlacement pd_vpPlacement;
};

// The placement data of that identifier in the holder; made with the default placement and added when there
// is none and bCreate is set, else null. A null holder is reported and answers null.
CPlacementData *viewFindPlacementData(CCustomDataHolder *pcdh, IDENT idName, BOOL bCreate);
// "Shared placement <n>".
IDENT viewSharedPlacementName(INDEX iPlacement);
