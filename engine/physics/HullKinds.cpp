/*
 * Gives the hull kinds their boxes, ray tests and debug views, and lets templates create them.
 * Primitive, fluid and dummy hulls share one way of testing rays: the world ray is moved into the
 * shape's space, intersected there, offered to the running ray query, and the normal of an
 * accepted hit is turned back to world space. Model hulls hand the work to their model instance's
 * collision mesh instead. The ray query is shared state, so a template's hit test also depends on
 * how the caller has set it up. Primitive hulls additionally work out their buoyancy and check
 * fast moves for obstacles.
 */
#include "engine/physics/HullKinds.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Geometry.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/model/render/InstanceCollision.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/physics/PhysicsInertia.h"
#include "engine/physics/RayMesh.h"
#include "engine/physics/RayQuery.h"
#include "engine/physics/TemplateDrawing.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/MaterialAttributes.h"

#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CPrimitiveHull, CHull, 4, MDO_CREATABLE)
  MD_MEMBER(hu_pdPrimitive, "1")
  MD_MEMBER(hu_pmaMaterial, "2")
  MD_MEMBER(hu_fBuoyancyAdjustment, "3")
  MD_MEMBER(hu_bUseRollingFriction, "4").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_CLASS(CModelHull, CHull, 1, MDO_CREATABLE)
  MD_MEMBER(hu_pmiModel, "1").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CForceFieldHull, CHull, 2, MDO_CREATABLE)
  MD_MEMBER(hu_fForce, "4")
  MD_MEMBER(hu_fVelocity, "5")
  MD_MEMBER(hu_vDirection, "6")
  MD_MEMBER(hu_fDampingFactor, "2")
  MD_MEMBER(hu_boxField, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(CFluidHull, CHull, 2, MDO_CREATABLE)
  MD_MEMBER(hu_fFluidDensity, "1")
  MD_MEMBER(hu_fDampingFactor, "2")
  MD_MEMBER(hu_boxFluid, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(CDummyHull, CHull, 4, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CPrimitiveHullTemplate, CHullTemplate, 2, MDO_CREATABLE)
  MD_DISPLAY_NAME("Primitive hull")
  MD_MEMBER(pht_pdPrimitive, "1").Label("Primitive")
  MD_MEMBER(pht_bUseRollingFriction, "2").Type("BOOL").Label("Rolling friction")
MD_END_CLASS();

MD_BEGIN_CLASS(CModelHullTemplate, CHullTemplate, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Model hull")
MD_END_CLASS();

MD_BEGIN_CLASS(CForceFieldHullTemplate, CHullTemplate, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Force field hull")
MD_END_CLASS();

MD_BEGIN_CLASS(CFluidHullTemplate, CHullTemplate, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Fluid hull")
MD_END_CLASS();

MD_BEGIN_CLASS(CDummyHullTemplate, CHullTemplate, 2, MDO_CREATABLE)
  MD_DISPLAY_NAME("Dummy hull")
MD_END_CLASS();

namespace {

// The density that SetMaterial divides by when a hull has no material.
constexpr FLOAT PHY_NO_MATERIAL_DENSITY = 10000.0f;

// Built on the first call and then shared by the dummy hull and its template, so the two test and
// draw the same sphere.
const CPrimitiveDesc &DummySphere() {
  static const CPrimitiveDesc s_pd = phyPrimitive(PRT_SPHERE, 1.0f, 1.0f, 1.0f);
  return s_pd;
}

// The world box of a local box at a placement.
void TransformBox(Box3f *pboxOut, const QuatVect &qv, const Box3f &boxLocal) {
  Matrix34f m;
  mthMatrixFromPlacement(m, qv);
  mthTransformBox(*pboxOut, m, boxLocal);
}

CPrimitiveDesc BoxShape(const Box3f &box) {
  const Vector3f vSize = box.GetSize();
  return phyPrimitive(PRT_BOX, vSize.x, vSize.y, vSize.z);
}

// Tests a world-space ray against a shape at a placement (grown by a radius when it is positive) by the query's
// acceptance rule; an accepted hit stores the surface normal when asked to.
BOOL TestShape(const QuatVect &qv, const Ray3f &ray, const CPrimitiveDesc &pd, FLOAT fRadius, BOOL bNormal) {
  // Moving the ray instead of the shape lets each primitive be tested in its own space. The
  // direction is only rotated, so distances along the ray are equal in both spaces and interval.x0
  // can go straight to the query. For a sphere of radius 1 at x = 10 and a ray from the origin
  // along +X, the local start is x = -10, the entry distance 9 and the local hit point x = -1.
  const QuatVect qvInverse = mthInvertPlacement(qv);
  const Ray3f rayLocal{qvInverse * ray.pos, mthRotateVector(qvInverse.q, ray.dir)};
  const Box1f interval =
      fRadius > 0.0f ? mthIntersectRayPrimitiveGrown(rayLocal, pd, fRadius) : mthIntersectRayPrimitive(rayLocal, pd);
  // Accepting changes the query, so it is asked last and only for a real intersection. The hit
  // point read below is that of the hit just accepted.
  if (mthIsEmptyInterval(interval) || !cldAcceptRayHit(interval.x0)) return FALSE;
  if (bNormal) {
    Vector3f vHit;
    cldGetRayHitPoint(&vHit);
    Vector3f vNormal;
    pd.GetNormal(vNormal, qvInverse * vHit);
    // The normal was found in the shape's space; only the rotation is applied, since a direction
    // has no position.
    cldSetRayHitNormal(mthRotateVector(qv.q, vNormal));
  }
  return TRUE;
}

// The render state of the hulls' debug views: depth tested, not written, translucent. The entries are empty
// before a graphics API is running.
void BeginDebugDrawing(const QuatVect &qv) {
  Matrix34f m;
  mthMatrixFromPlacement(m, qv);
  gfxSetModelMatrix(m);
  if (gfxEnableDepthTest != nullptr) gfxEnableDepthTest();
  if (gfxDisableDepthWrite != nullptr) gfxDisableDepthWrite();
  if (gfxDisableAlphaTest != nullptr) gfxDisableAlphaTest();
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
}

// Undoes the blending only. The model matrix stays set and depth writing stays off, so whatever
// draws next has to set its own.
void EndDebugDrawing() {
  if (gfxDisableBlend != nullptr) gfxDisableBlend();
}

// Unlike the hulls' debug views this turns the depth test off, so a template shows through
// everything in front of it. The placement must not be null; the callers check it.
void RenderTemplateShape(const QuatVect *pqvPlacement, const CPrimitiveDesc &pd, COLOR col) {
  Matrix34f m;
  mthMatrixFromPlacement(m, *pqvPlacement);
  gfxSetModelMatrix(m);
  if (gfxDisableDepthWrite != nullptr) gfxDisableDepthWrite();
  if (gfxDisableDepthTest != nullptr) gfxDisableDepthTest();
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  renDrawPrimitive(pd, col, FALSE);
}

} // namespace

// Primitive hull.

void CPrimitiveHull::GetLocalBox(Box3f *pboxOut) { hu_pdPrimitive.GetBoundingBox(*pboxOut); }

void CPrimitiveHull::GetBoundingBox(Box3f *pboxOut) {
  Box3f boxLocal;
  GetLocalBox(&boxLocal);
  TransformBox(pboxOut, as_qvAbsPlacement, boxLocal);
}

BOOL CPrimitiveHull::TestRay() {
  return TestShape(as_qvAbsPlacement, cldGetRay3f(), hu_pdPrimitive, cldGetRayHullRadius(), TRUE);
}

void CPrimitiveHull::RenderDebug() {
  BeginDebugDrawing(as_qvAbsPlacement);
  renDrawPrimitive(hu_pdPrimitive, GetDebugColor(0xC0), FALSE);
  EndDebugDrawing();
}

// Takes a material and derives the buoyancy adjustment from the mass, so the primitive must have
// its final size before the call. A material that is in a file is referred to directly, another
// one is cloned so that the hull has its own, and an object of another kind leaves the hull
// without one. A null argument keeps the present material and only recomputes the adjustment.
void CPrimitiveHull::SetMaterial(CObject *pMaterial, FLOAT fMass) {
  if (pMaterial != nullptr) {
    CMaterialAttributes *pma = dynamic_cast<CMaterialAttributes *>(pMaterial);
    if (pma == nullptr) {
      // The copy of something that is no material would not be one either.
      hu_pmaMaterial = nullptr;
    } else if (pma->IsInFile()) {
      hu_pmaMaterial = pma;
    } else {
      CMetaPointer mpCopy;
      objCloneObject(mpCopy, pma->mdGetDataType(), pma);
      hu_pmaMaterial = static_cast<CMaterialAttributes *>(mpCopy.mp_pObject);
    }
  }
  const FLOAT fDensity = hu_pmaMaterial != nullptr ? hu_pmaMaterial->ma_fBuoyancyDensity : PHY_NO_MATERIAL_DENSITY;
  // The hull's mean density relative to the material's: a mass of 500 in a volume of 2 with a
  // density of 1000 gives 0.25, and without a material 0.025.
  const FLOAT fAdjustment = fMass / hu_pdPrimitive.GetVolume() / fDensity;
  // Shapes without a volume (cones, ellipsoids) or a material without a density keep a neutral adjustment.
  if (!std::isfinite(fAdjustment)) {
    DBG_CODEGUARD_ONCE();
    hu_fBuoyancyAdjustment = 1.0f;
    return;
  }
  hu_fBuoyancyAdjustment = fAdjustment;
}

// Keeps a fast hull from jumping through something between two placements. A ray follows the path
// of the centre, and the move is cut so that the centre stops r short of the hit. With an inner
// radius of 1, r is 0.9; for a move of 10 and a hit at 5.9 the fraction becomes (5.9 - 0.9) / 10 =
// 0.5. The caller must fill in *pfFraction beforehand, as it is only ever lowered.
void CPrimitiveHull::OnPlacementSet(const QuatVect *pqvFrom, const QuatVect *pqvTo, FLOAT *pfFraction,
                                    void **ppHit) {
  if (pqvFrom == nullptr || pqvTo == nullptr || pfFraction == nullptr) return;
  const Vector3f v = pqvTo->v - pqvFrom->v;
  const FLOAT fD2 = mthDot(v, v);
  const FLOAT r = 0.9f * hu_pdPrimitive.GetInnerRadius();
  // A move shorter than the inner radius cannot pass through anything.
  if (fD2 < r * r || !std::isfinite(fD2)) return;
  const FLOAT fD = std::sqrt(fD2);
  // With an inner radius of zero, a hull that did not move gets past the test above; this keeps it
  // from dividing by zero.
  if (!(fD > 0.0f)) return;
  const Vector3f vDir = v * (1.0f / fD);
  cldResetRay();
  cldSetRay(pqvFrom->v.x, pqvFrom->v.y, pqvFrom->v.z, vDir.x, vDir.y, vDir.z);
  // The extra r finds obstacles that the hull would come to overlap at the end of the move
  // although its centre does not reach them. A hit at the very end, fD + r, gives a fraction of 1.
  cldSetRayDistance(fD + r);
  cldSetRayIgnoredEntity(as_penOwner);
  cldSetRayIgnoredMechanism(hu_pmchMechanism);
  cldSetRayCategory(hu_idCategory);
  if (cldCheckRay()) {
    // A hit nearer than r would give a negative fraction; it becomes 0, so the hull stays where it
    // was.
    const FLOAT f = std::max(0.0f, cldGetRayHitDistance() - r) / fD;
    if (f < *pfFraction) {
      *pfFraction = f;
      // Written only when this hull lowered the fraction, so it belongs to the nearest obstacle
      // found so far.
      if (ppHit != nullptr) *ppHit = cldGetRayHitHull();
    }
  }
  // Takes this hull's owner and mechanism out of the shared query, so that they are not ignored by
  // a later one.
  cldSetRayIgnoredEntity(nullptr);
  cldSetRayIgnoredMechanism(nullptr);
}

// Model hull.

CModelHull::CModelHull() : hu_pmiModel(mdlNewModelInstance()) {}

// Runs before CHull's destructor, so the hull is still registered in its domain while the instance
// is deleted.
CModelHull::~CModelHull() {
  mdlDeleteModelInstance(hu_pmiModel);
  hu_pmiModel = nullptr;
}

void CModelHull::GetLocalBox(Box3f *pboxOut) {
  // An instance without a configuration has the empty box, which the code guard would report each frame.
  if (hu_pmiModel == nullptr || hu_pmiModel->mi_pmcConfiguration.Get() == nullptr) {
    *pboxOut = Box3f{};
    return;
  }
  *pboxOut = CModelInstance::GetBoundingBox(hu_pmiModel);
}

void CModelHull::GetBoundingBox(Box3f *pboxOut) {
  Box3f boxLocal;
  GetLocalBox(&boxLocal);
  TransformBox(pboxOut, as_qvAbsPlacement, boxLocal);
}

namespace {

// Called for each triangle found; pUserData is the output array that CollectTriangles passed on.
// The corners are stored as values, three in a row per triangle.
void AppendTriangle(const Vector3f *pv0, const Vector3f *pv1, const Vector3f *pv2, INDEX, INDEX, INDEX, BOOL,
                    CMaterialAttributes *, UBYTE, void *pUserData) {
  CStaticStackArray<Vector3f> &av = *static_cast<CStaticStackArray<Vector3f> *>(pUserData);
  av.Push(*pv0);
  av.Push(*pv1);
  av.Push(*pv2);
}

} // namespace

void CModelHull::CollectTriangles(const Matrix34f &mFrame, const Box3f *pbox, CStaticStackArray<Vector3f> &avOut) {
  if (hu_pmiModel == nullptr || pbox == nullptr) return;
  Matrix34f mFrameInverse;
  mthMatrix34Inverse(mFrameInverse, mFrame);
  Matrix34f mAbs;
  mthMatrixFromPlacement(mAbs, as_qvAbsPlacement);
  // The product takes vertices from model space to the world and from there into the frame: with
  // the hull at x = 5 and an unturned frame at x = 3, the model's origin comes out at x = 2.
  // Triangles are added behind those already in avOut.
  TransformCollisionVertices(hu_pmiModel, mFrameInverse * mAbs, *pbox, &AppendTriangle, &avOut);
}

// A hull without an instance is never hit; otherwise the mesh test does both the intersection and
// the reporting to the query.
BOOL CModelHull::TestRay() {
  if (hu_pmiModel == nullptr) return FALSE;
  Matrix34f m;
  mthMatrixFromPlacement(m, as_qvAbsPlacement);
  return cldRayMeshTest(hu_pmiModel, m);
}

void CModelHull::RenderDebug() {
  if (hu_pmiModel == nullptr) return;
  Matrix34f m;
  mthMatrixFromPlacement(m, as_qvAbsPlacement);
  mdlRenderCollisionMesh(hu_pmiModel, m, GetDebugColor(0x40));
  mdlRenderCollisionMeshTree(hu_pmiModel, m);
}

// Force field.

void CForceFieldHull::GetBoundingBox(Box3f *pboxOut) { TransformBox(pboxOut, as_qvAbsPlacement, hu_boxField); }

// Uses a fixed colour instead of GetDebugColor, so drawing a field clears none of the one-shot
// markers.
void CForceFieldHull::RenderDebug() {
  BeginDebugDrawing(as_qvAbsPlacement);
  renDrawPrimitive(BoxShape(hu_boxField), 0x80FFFF00, FALSE);
  EndDebugDrawing();
}

// Fluid.

void CFluidHull::GetBoundingBox(Box3f *pboxOut) { TransformBox(pboxOut, as_qvAbsPlacement, hu_boxFluid); }

// Fluids are invisible to a ray unless its query asks for them. A query with a hull radius goes
// through TestShape, which can grow the box; a thin ray is intersected with the stored box
// directly.
BOOL CFluidHull::TestRay() {
  if (!cldGetRayTestFluids()) return FALSE;
  const FLOAT fRadius = cldGetRayHullRadius();
  const CPrimitiveDesc pdBox = BoxShape(hu_boxFluid);
  if (fRadius > 0.0f) return TestShape(as_qvAbsPlacement, cldGetRay3f(), pdBox, fRadius, TRUE);
  const QuatVect qvInverse = mthInvertPlacement(as_qvAbsPlacement);
  const Ray3f ray = cldGetRay3f();
  const Ray3f rayLocal{qvInverse * ray.pos, mthRotateVector(qvInverse.q, ray.dir)};
  const Box1f interval = mthIntersectRayBox(rayLocal, hu_boxFluid);
  if (mthIsEmptyInterval(interval) || !cldAcceptRayHit(interval.x0)) return FALSE;
  Vector3f vHit;
  cldGetRayHitPoint(&vHit);
  Vector3f vNormal;
  pdBox.GetNormal(vNormal, qvInverse * vHit);
  cldSetRayHitNormal(mthRotateVector(as_qvAbsPlacement.q, vNormal));
  return TRUE;
}

void CFluidHull::RenderDebug() {
  BeginDebugDrawing(as_qvAbsPlacement);
  // The colour follows the hull's own active flag, not the state of a body.
  renDrawPrimitive(BoxShape(hu_boxFluid), (as_ulFlags & ASF_ACTIVE) ? 0x80FFFF00 : 0x803F3F3F, FALSE);
  EndDebugDrawing();
}

// Dummy.

void CDummyHull::GetLocalBox(Box3f *pboxOut) { *pboxOut = Box3f::FromCorners({0, 0, 0}, {1, 1, 1}); }

void CDummyHull::GetBoundingBox(Box3f *pboxOut) { GetLocalBox(pboxOut); }

// Tested as a thin ray, whatever hull radius the query carries.
BOOL CDummyHull::TestRay() { return TestShape(as_qvAbsPlacement, cldGetRay3f(), DummySphere(), 0.0f, TRUE); }

void CDummyHull::RenderDebug() {
  BeginDebugDrawing(as_qvAbsPlacement);
  renDrawPrimitive(DummySphere(), 0xC0FF00FF, FALSE);
}

// Templates.

CHull *CPrimitiveHullTemplate::CreateHull(CObject *pMaterial, FLOAT fMass, const Vector3f *pvScale) {
  // The hull gets its own copy of the primitive, so scaling it leaves the template as it was.
  // Scaling comes before SetMaterial because the buoyancy depends on the volume: a unit box scaled
  // by 2 on each axis has a volume of 8, and a mass of 800 with a density of 1000 then gives 0.1.
  CPrimitiveHull *phu = memNew<CPrimitiveHull>();
  phu->hu_pdPrimitive = pht_pdPrimitive;
  if (pvScale != nullptr) {
    phu->hu_pdPrimitive.pd_fSizeX *= pvScale->x;
    phu->hu_pdPrimitive.pd_fSizeY *= pvScale->y;
    phu->hu_pdPrimitive.pd_fSizeZ *= pvScale->z;
  }
  phu->SetMaterial(pMaterial, fMass);
  phu->hu_iPartIndex = hut_iPartIndex;
  phu->hu_bUseRollingFriction = pht_bUseRollingFriction;
  return phu;
}

// Changes the template itself, and repeated calls multiply: twice by 2 gives four times the size.
// Hulls created earlier keep the size they were given.
void CPrimitiveHullTemplate::Scale(const Vector3f *pvFactors) {
  if (pvFactors == nullptr) return;
  pht_pdPrimitive.pd_fSizeX *= pvFactors->x;
  pht_pdPrimitive.pd_fSizeY *= pvFactors->y;
  pht_pdPrimitive.pd_fSizeZ *= pvFactors->z;
}

// Either result may be left out by passing null. The mass comes from the template's present size,
// so an earlier Scale counts, but a scale given to CreateHull does not.
void CPrimitiveHullTemplate::ComputeMass(FLOAT fDensity, FLOAT *pfMass, Vector3f *pvInertia) {
  const FLOAT fMass = pht_pdPrimitive.GetVolume() * fDensity;
  if (pfMass != nullptr) *pfMass = fMass;
  if (pvInertia != nullptr) phyComputePrimitiveInertia(*pvInertia, pht_pdPrimitive, fMass);
}

void CPrimitiveHullTemplate::Render(const QuatVect *pqvPlacement, COLOR col) {
  if (pqvPlacement != nullptr) RenderTemplateShape(pqvPlacement, pht_pdPrimitive, col);
}

// The ray comes from the arguments, but acceptance is still up to the running query, so the caller
// has to set that up first. No normal is stored, and the query's hull radius is not used.
BOOL CPrimitiveHullTemplate::HitTest(const QuatVect *pqvPlacement, FLOAT fOriginX, FLOAT fOriginY, FLOAT fOriginZ,
                                     FLOAT fDirX, FLOAT fDirY, FLOAT fDirZ) {
  if (pqvPlacement == nullptr) return FALSE;
  const Ray3f ray{{fOriginX, fOriginY, fOriginZ}, {fDirX, fDirY, fDirZ}};
  return TestShape(*pqvPlacement, ray, pht_pdPrimitive, 0.0f, FALSE);
}

void CPrimitiveHullTemplate::GetBox(Box3f *pboxOut) { pht_pdPrimitive.GetBoundingBox(*pboxOut); }

// The arguments have no effect on a model hull; it starts with the new instance that its
// constructor makes.
CHull *CModelHullTemplate::CreateHull(CObject *, FLOAT, const Vector3f *) { return memNew<CModelHull>(); }

CHull *CForceFieldHullTemplate::CreateHull(CObject *, FLOAT, const Vector3f *) { return memNew<CForceFieldHull>(); }

CHull *CFluidHullTemplate::CreateHull(CObject *, FLOAT, const Vector3f *) { return memNew<CFluidHull>(); }

// Of the template's data only the part index matters; a dummy has neither a material nor a size of
// its own.
CHull *CDummyHullTemplate::CreateHull(CObject *, FLOAT, const Vector3f *) {
  CDummyHull *phu = memNew<CDummyHull>();
  phu->hu_iPartIndex = hut_iPartIndex;
  return phu;
}

// Zero mass and inertia let a dummy be summed with other hulls without adding to the total.
void CDummyHullTemplate::ComputeMass(FLOAT, FLOAT *pfMass, Vector3f *pvInertia) {
  if (pfMass != nullptr) *pfMass = 0.0f;
  if (pvInertia != nullptr) *pvInertia = {0.0f, 0.0f, 0.0f};
}

void CDummyHullTemplate::Render(const QuatVect *pqvPlacement, COLOR col) {
  if (pqvPlacement != nullptr) RenderTemplateShape(pqvPlacement, DummySphere(), col);
}

// Unlike the primitive's test, this one takes the radius from the running query, and a positive
// one grows the sphere.
BOOL CDummyHullTemplate::HitTest(const QuatVect *pqvPlacement, FLOAT fOriginX, FLOAT fOriginY, FLOAT fOriginZ,
                                 FLOAT fDirX, FLOAT fDirY, FLOAT fDirZ) {
  if (pqvPlacement == nullptr) return FALSE;
  const Ray3f ray{{fOriginX, fOriginY, fOriginZ}, {fDirX, fDirY, fDirZ}};
  return TestShape(*pqvPlacement, ray, DummySphere(), cldGetRayHullRadius(), FALSE);
}

void CDummyHullTemplate::GetBox(Box3f *pboxOut) { *pboxOut = Box3f::FromCorners({0, 0, 0}, {1, 1, 1}); }
