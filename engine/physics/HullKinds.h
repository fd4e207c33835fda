#pragma once
// The concrete hulls and their templates: a primitive shape with a surface material, a model's collision mesh,
// a force field and a fluid
// (boxes that mark regions of space) and a dummy of unit size. Each fills the hull operations (world box, local
// box, ray test, debug drawing) in its own way; each template creates its kind when a mechanism is built.
// The primitive hull also sweeps its centre's path between two placements with a ray check.

#include "core/base/PrimitiveDesc.h"
#include "core/resources/SmartObject.h"
#include "engine/physics/Hull.h"

class CMaterialAttributes;
class CModelInstance;

class CPrimitiveHull : public CHull {
  MD_DECLARE_CLASS(CPrimitiveHull)
public:
  void OnPlacementSet(const QuatVect *pqvFrom, const QuatVect *pqvTo, FLOAT *pfFraction, void **ppHit) override;
  void GetBoundingBox(Box3f *pboxOut) override;
  BOOL TestRay() override;
  void RenderDebug() override;
  void GetLocalBox(Box3f *pboxOut) override;
  // A material in a resource file is referred to; another is copied (null when it is no material). A null
  // material keeps the one the hull has. Then the buoyancy adjustment follows the mass.
  void SetMaterial(CObject *pMaterial, FLOAT fMass);

  CPrimitiveDesc hu_pdPrimitive;            // "1"
  Ptr<CMaterialAttributes> hu_pmaMaterial;  // "2"
  FLOAT hu_fBuoyancyAdjustment = 1.0f;      // "3"; the part's density over the material's buoyancy density
  BOOL hu_bUseRollingFriction = FALSE;      // "4"
};

// The collision mesh of a model instance (the first mesh of its configuration) as the shape. The hull makes
// its instance and deletes it; a hull without an instance has no triangles and stops no ray.
class CModelHull : public CHull {
  MD_DECLARE_CLASS(CModelHull)
public:
  CModelHull();
  ~CModelHull() override;
  CModelHull(const CModelHull &) = delete;
  CModelHull &operator=(const CModelHull &) = delete;

  void GetBoundingBox(Box3f *pboxOut) override;
  void CollectTriangles(const Matrix34f &mFrame, const Box3f *pbox, CStaticStackArray<Vector3f> &avOut) override;
  BOOL TestRay() override;
  void RenderDebug() override;
  void GetLocalBox(Box3f *pboxOut) override;

  CModelInstance *hu_pmiModel = nullptr; // "1"; owned
};

class CForceFieldHull : public CHull {
  MD_DECLARE_CLASS(CForceFieldHull)
public:
  void GetBoundingBox(Box3f *pboxOut) override;
  // Rays pass through force fields.
  BOOL TestRay() override { return FALSE; }
  void RenderDebug() override;
  void GetLocalBox(Box3f *pboxOut) override { *pboxOut = hu_boxField; }

  FLOAT hu_fForce = 1.0f;                   // "4"
  FLOAT hu_fVelocity = 5.0f;                // "5"
  Vector3f hu_vDirection{0.0f, 0.0f, -1.0f}; // "6"
  FLOAT hu_fDampingFactor = 0.0f;           // "2"
  Box3f hu_boxField;                        // "3"
};

class CFluidHull : public CHull {
  MD_DECLARE_CLASS(CFluidHull)
public:
  void GetBoundingBox(Box3f *pboxOut) override;
  // Only while the ray check lets fluids take part.
  BOOL TestRay() override;
  void RenderDebug() override;
  void GetLocalBox(Box3f *pboxOut) override { *pboxOut = hu_boxFluid; }

  FLOAT hu_fFluidDensity = 0.0f;  // "1"
  FLOAT hu_fDampingFactor = 0.0f; // "2"
  Box3f hu_boxFluid;              // "3"
};

// A placeholder: its box is (0, 0, 0)-(1, 1, 1) wherever it stands, and rays test a sphere 1 across at its
// placement.
class CDummyHull : public CHull {
  MD_DECLARE_CLASS(CDummyHull)
public:
  void GetBoundingBox(Box3f *pboxOut) override;
  BOOL TestRay() override;
  void RenderDebug() override;
  void GetLocalBox(Box3f *pboxOut) override;
};

class CPrimitiveHullTemplate : public CHullTemplate {
  MD_DECLARE_CLASS(CPrimitiveHullTemplate)
public:
  CHull *CreateHull(CObject *pMaterial, FLOAT fMass, const Vector3f *pvScale) override;
  void Scale(const Vector3f *pvFactors) override;
  // Cones and ellipsoids have no inertia form: the inertia output is left as it was.
  void ComputeMass(FLOAT fDensity, FLOAT *pfMass, Vector3f *pvInertia) override;
  void Render(const QuatVect *pqvPlacement, COLOR col) override;
  BOOL HitTest(const QuatVect *pqvPlacement, FLOAT fOriginX, FLOAT fOriginY, FLOAT fOriginZ, FLOAT fDirX,
               FLOAT fDirY, FLOAT fDirZ) override;
  void GetBox(Box3f *pboxOut) override;

  CPrimitiveDesc pht_pdPrimitive;         // "1" "Primitive"
  BOOL pht_bUseRollingFriction = FALSE;   // "2" "Rolling friction"
};

class CModelHullTemplate : public CHullTemplate {
  MD_DECLARE_CLASS(CModelHullTemplate)
public:
  CHull *CreateHull(CObject *pMaterial, FLOAT fMass, const Vector3f *pvScale) override;
  void Scale(const Vector3f *) override {}
  void ComputeMass(FLOAT, FLOAT *, Vector3f *) override {}
};

class CForceFieldHullTemplate : public CHullTemplate {
  MD_DECLARE_CLASS(CForceFieldHullTemplate)
public:
  CHull *CreateHull(CObject *pMaterial, FLOAT fMass, const Vector3f *pvScale) override;
  void Scale(const Vector3f *) override {}
  void ComputeMass(FLOAT, FLOAT *, Vector3f *) override {}
};

class CFluidHullTemplate : public CHullTemplate {
  MD_DECLARE_CLASS(CFluidHullTemplate)
public:
  CHull *CreateHull(CObject *pMaterial, FLOAT fMass, const Vector3f *pvScale) override;
  void Scale(const Vector3f *) override {}
  void ComputeMass(FLOAT, FLOAT *, Vector3f *) override {}
};

class CDummyHullTemplate : public CHullTemplate {
  MD_DECLARE_CLASS(CDummyHullTemplate)
public:
  CHull *CreateHull(CObject *pMaterial, FLOAT fMass, const Vector3f *pvScale) override;
  void Scale(const Vector3f *) override {}
  void ComputeMass(FLOAT fDensity, FLOAT *pfMass, Vector3f *pvInertia) override;
  void Render(const QuatVect *pqvPlacement, COLOR col) override;
  // The thick test when the ray check's hull radius is positive.
  BOOL HitTest(const QuatVect *pqvPlacement, FLOAT fOriginX, FLOAT fOriginY, FLOAT fOriginZ, FLOAT fDirX,
               FLOAT fDirY, FLOAT fDirZ) override;
  void GetBox(Box3f *pboxOut) override;
};
