#pragma once
// Collision hulls: aspects that give a part of the world a shape for collision queries. Every initialised hull
// is registered in the collision domain of the world that was current when it joined (CollisionDomain.h),
// which keeps it in a quadtree over the ground plane; ray queries walk that tree and ask each hull whether the
// ray hits it. A hull usually hangs below a body and knows the body whose motion it belongs to.
//
// A hull remembers the domain it joined and leaves that one when it is destroyed, whichever world is current
// then; without a current world the steps that reach a domain are skipped.
//
// The virtual operations continue CAspect's: GetBoundingBox, CollectTriangles, TestRay, RenderDebug,
// GetLocalBox. The template's: the destructor, mdGetDataType, CreateHull, Scale, ComputeMass, Render, HitTest,
// GetBox.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/Matrix.h"
#include "core/base/Ray.h"
#include "core/base/StaticStackArray.h"
#include "engine/world/PlacementNode.h"

class CBody;
class CCollisionDomain;
class CMechanism;
class CObject;

enum HullAspectFlags : ULONG {
  ASF_WASTESTED = 0x10000, // shown and cleared by the debug view
};
MD_DECLARE_ENUM(HullAspectFlags);

// The flags that a pair of collision categories can carry.
enum HullCombinationFlags : ULONG {
  HCF_COLLIDE = 0,
  HCF_IGNORE = 1,
  HCF_NOTIFY = 2,
  HCF_PASS = 4,
  HCF_REGISTERED = 8,
};
MD_DECLARE_ENUM(HullCombinationFlags);

class CHull : public CAspect {
  MD_DECLARE_CLASS(CHull)
public:
  CHull() = default;
  // Leaves the domain the hull joined, then the active list; a ray check that hit the hull forgets it.
  ~CHull() override;

  void Activate(CDataType *pdt, void *pObject) override;
  void Initialize() override;
  void OnParentChange(CAspect *pasOldParent, CAspect *pasNewParent) override;
  void OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) override;
  void WakeUp() override;
  void Deactivate() override;
  void WakeUpNeighbours() override;

  // The hull's world-space box.
  virtual void GetBoundingBox(Box3f *pboxOut) = 0;
  // Appends the hull's triangles that lie in the box, three vertices each, expressed in the frame. The base
  // has none.
  virtual void CollectTriangles(const Matrix34f &mFrame, const Box3f *pbox, CStaticStackArray<Vector3f> &avOut);
  // Tests the current ray query against the hull; TRUE when it accepted a hit and shortened the ray.
  virtual BOOL TestRay() = 0;
  virtual void RenderDebug() = 0;
  // The hull's box in its own space; the base: the cube from -1 to 1.
  virtual void GetLocalBox(Box3f *pboxOut);

  // Gives the hull and every hull below it a body (null for none).
  virtual void SetBody(CBody *pbo);
  // The registration range in the collision grid; for the grid only.
  void SetGridCells(INDEX ix0, INDEX ix1, INDEX iy0, INDEX iy1, INDEX iLevel);
  // The debug colour of a hull with the alpha given, by the state of its body; it clears the one-shot markers
  // (the body's "just slept", the hull's "was tested") that it shows.
  COLOR GetDebugColor(UBYTE ubAlpha);

  CBody *hu_pboBody = nullptr; // "1"; null for a hull of static geometry
  IDENT hu_idCategory;         // "2"; matched against the category of a ray
  INDEX hu_ix0 = 0;            // "3"; the grid range; x0 > x1 means in no cell
  INDEX hu_ix1 = -1;           // "4"
  INDEX hu_iy0 = 0;            // "5"
  INDEX hu_iy1 = -1;           // "6"
  INDEX hu_iSubLevel = -1;     // "7"; quadtree level of the registration
  BOOL hu_bHullTested = FALSE; // "8"; visited by the running grid query
  CMechanism *hu_pmchMechanism = nullptr; // "9"; the mechanism the hull is a part of
  INDEX hu_iPartIndex = -1;    // "10"

  // Not saved: the domain whose lists and grid the hull is in, null for none, and the hull's place in that
  // domain's hull list (so that leaving it costs no search).
  CCollisionDomain *hu_pcdDomain = nullptr;
  INDEX hu_iDomainIndex = -1;

private:
  // The domain the hull is registered in, or else that of the current world; null for neither.
  CCollisionDomain *GetDomain() const;
  void LeaveDomain();
};

class CHullTemplate {
  MD_DECLARE_CLASS_COMMON_(CHullTemplate)
public:
  CHullTemplate() = default;
  CHullTemplate(const CHullTemplate &) = delete;
  CHullTemplate &operator=(const CHullTemplate &) = delete;
  virtual ~CHullTemplate() = default;

  virtual CDataType *mdGetDataType() const = 0;
  // A new hull of the template's kind.
  virtual CHull *CreateHull(CObject *pMaterial, FLOAT fMass, const Vector3f *pvScale) = 0;
  virtual void Scale(const Vector3f *pvFactors) = 0;
  virtual void ComputeMass(FLOAT fDensity, FLOAT *pfMass, Vector3f *pvInertia) = 0;
  // The base draws nothing.
  virtual void Render(const QuatVect *pqvPlacement, COLOR col);
  // Tests a world-space ray against the template's shape at the placement; the base never hits.
  virtual BOOL HitTest(const QuatVect *pqvPlacement, FLOAT fOriginX, FLOAT fOriginY, FLOAT fOriginZ, FLOAT fDirX,
                       FLOAT fDirY, FLOAT fDirZ);
  // The base: the cube from -0.01 to 0.01.
  virtual void GetBox(Box3f *pboxOut);

  QuatVect hut_qvRelPlacement = QuatVect::Identity(); // "1" "Rel. placement"
  INDEX hut_iPartIndex = -1;                          // "2"; from the template's data
};

// Deletes a template through its most-derived class's statistics (null does nothing).
void memDeleteObject(CHullTemplate *phut);

// Whether an aspect is a hull by its most-derived data type.
BOOL phyIsHull(const CAspect *pas);
// How many children an aspect has, each once: a sibling list that loops is counted once round and reported.
INDEX phyCountChildren(const CAspect *pas);
