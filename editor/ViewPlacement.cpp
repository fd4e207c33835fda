/*
 * Folds camera angles into one turn, carries a manager's reads and writes through to the placement
 * it points at, and finds or creates the placements that a document shares by name. The manager
 * holds only a pointer, so values set through it are at once visible to whoever reads that
 * placement. Shared placements live in custom-data objects, looked up by type and identifier. The
 * blocks at the top describe the enums and classes to the metadata.
 */
#include "editor/ViewPlacement.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/String.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"

#include <cmath>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(ViewLockFlags)
  MD_VALUE(VLF_TARGET, "Lock target")
  MD_VALUE(VLF_ORIENTATION, "Lock orientation")
  MD_VALUE(VLF_DISTANCE, "Lock distance")
MD_END_ENUM();

MD_BEGIN_ENUM(SharedPlacement)
  MD_VALUE(SP_NONE, "Own placement")
  MD_VALUE(SP_0, "Placement 0")
  MD_VALUE(SP_1, "Placement 1")
  MD_VALUE(SP_2, "Placement 2")
  MD_VALUE(SP_3, "Placement 3")
  MD_VALUE(SP_4, "Placement 4")
  MD_VALUE(SP_5, "Placement 5")
  MD_VALUE(SP_6, "Placement 6")
  MD_VALUE(SP_7, "Placement 7")
  MD_VALUE(SP_8, "Placement 8")
  MD_VALUE(SP_9, "Placement 9")
  MD_VALUE(SP_10, "Placement 10")
  MD_VALUE(SP_11, "Placement 11")
  MD_VALUE(SP_12, "Placement 12")
  MD_VALUE(SP_13, "Placement 13")
  MD_VALUE(SP_14, "Placement 14")
  MD_VALUE(SP_15, "Placement 15")
MD_END_ENUM();

MD_BEGIN_CLASS(CView3DPlacement, void, 1, MDO_CREATABLE)
  MD_MEMBER(vp_vViewTarget, "1")
  MD_MEMBER(vp_vViewOrient, "2")
  MD_MEMBER(vp_fTargetDistance, "3")
MD_END_CLASS();

// No members are declared: the pointer to the managed placement stays out of the metadata, so a
// manager created by class name starts without one.
MD_BEGIN_CLASS(CViewPlacementManager, void, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CPlacementData, CCustomData, 1, MDO_CREATABLE)
  MD_MEMBER(pd_vpPlacement, "1")
MD_END_CLASS();

namespace {

// The single-precision pi and 2 pi the angles are folded with.
constexpr FLOAT PI_F = 3.14159265358979f;
constexpr FLOAT TWO_PI_F = 6.28318530717959f;

} // namespace

CView3DPlacement::CView3DPlacement() : vp_vViewOrient{0.0f, -PI_F / 4.0f, 0.0f} {}

FLOAT viewNormalizeAngle(FLOAT fAngle) {
  // fmod of an infinity or a NaN yields NaN, which would otherwise end up in the stored
  // orientation.
  if (!std::isfinite(fAngle)) return 0.0f;
  // The sum is single precision; the remainder is taken at double precision and keeps the sum's sign.
  const FLOAT fShifted = fAngle + PI_F;
  DOUBLE dRemainder = std::fmod(DOUBLE(fShifted), DOUBLE(TWO_PI_F));
  // Brings a negative remainder up into the positive turn before pi is taken off again. For -4 the
  // sum is about -0.858, becomes 5.425 here and gives 2.283; for 3.5 the sum 6.642 leaves 0.358
  // and gives -2.783. Exactly pi leaves 0 and becomes -pi.
  if (dRemainder < 0.0) dRemainder += DOUBLE(TWO_PI_F);
  return FLOAT(dRemainder) - PI_F;
}

Vector3f viewNormalizeAngles(const Vector3f &vAngles) {
  return {viewNormalizeAngle(vAngles.x), viewNormalizeAngle(vAngles.y), viewNormalizeAngle(vAngles.z)};
}

CViewPlacementManager::~CViewPlacementManager() = default;

void CViewPlacementManager::SetTarget(const Vector3f &vTarget) {
  if (vpm_pvpPlacement == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  vpm_pvpPlacement->vp_vViewTarget = vTarget;
}

void CViewPlacementManager::SetOrientation(const Vector3f &vOrientation) {
  if (vpm_pvpPlacement == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The placement's angles are folded here, on writing, so GetOrientation can hand them out as
  // they are.
  vpm_pvpPlacement->vp_vViewOrient = viewNormalizeAngles(vOrientation);
}

void CViewPlacementManager::SetDistance(FLOAT fDistance) {
  if (vpm_pvpPlacement == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  vpm_pvpPlacement->vp_fTargetDistance = fDistance;
}

void CViewPlacementManager::GetTarget(Vector3f &vTarget) {
  if (vpm_pvpPlacement == nullptr) {
    DBG_CODEGUARD_ONCE();
    // The output is written on this path too, so the caller does not go on with whatever its
    // vector held before.
    vTarget = {0.0f, 0.0f, 0.0f};
    return;
  }
  vTarget = vpm_pvpPlacement->vp_vViewTarget;
}

void CViewPlacementManager::GetOrientation(Vector3f &vOrientation) {
  if (vpm_pvpPlacement == nullptr) {
    DBG_CODEGUARD_ONCE();
    vOrientation = {0.0f, 0.0f, 0.0f};
    return;
  }
  vOrientation = vpm_pvpPlacement->vp_vViewOrient;
}

FLOAT CViewPlacementManager::GetDistance() {
  if (vpm_pvpPlacement == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0.0f;
  }
  return vpm_pvpPlacement->vp_fTargetDistance;
}

FLOAT CViewPlacementManager::GetFOV() { return VIEW_NO_VALUE; }

// The text doubles as the lookup key in the holder: index 3 gives "Shared placement 3", so
// changing the wording would cut off placements stored under the old name.
IDENT viewSharedPlacementName(INDEX iPlacement) {
  return IDENT(strPrintF("Shared placement %1", iPlacement).ConstData());
}

CPlacementData *viewFindPlacementData(CCustomDataHolder *pcdh, IDENT idName, BOOL bCreate) {
  if (pcdh == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CCustomData *pcd = guiFindCustomData(pcdh, CPlacementData::mdGetStaticType(), idName);
  // The cast is unchecked and relies on the lookup having been made with the type of
  // CPlacementData.
  if (pcd != nullptr) return static_cast<CPlacementData *>(pcd);
  if (!bCreate) return nullptr;
  CPlacementData *ppd = memNew<CPlacementData>();
  // When the holder refuses the object, it still belongs to this function and must be deleted
  // here.
  if (!guiAddCustomData(pcdh, ppd, idName)) {
    memDeleteObject(ppd);
    return nullptr;
  }
  return ppd;
}
