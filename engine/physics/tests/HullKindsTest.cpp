// The hull kinds and their templates: each kind's ray test and box, the primitive hull's sweep along its path,
// its material and buoyancy, and what the templates create, weigh and pick.

#include "core/base/CodeGuard.h"
#include "core/resources/ResourceFile.h"
#include "engine/physics/CollisionDomain.h"
#include "engine/physics/HullKinds.h"
#include "engine/physics/RayQuery.h"
#include "engine/physics/tests/PhysicsTestSupport.h"
#include "engine/render/MaterialAttributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds real hulls in the fixture's world and probes them with the shared ray query, or calls
// hull and template methods directly. Place registers a hull and hands it to the list that
// TearDown deletes. Cast then resets and aims the one global ray, cldCheckRay runs it, and the
// getters read the hit, so each reading belongs to the latest cast. The sweep tests reuse this
// world but move a hull that is not registered in it.
class HullKindsTest : public PhysicsWorldFixture {
protected:
  // The ray query is global state, so it is reset here as well as in TearDown; a hit, filter or
  // fluid flag from an earlier test cannot leak in.
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    dbgRearmCodeGuards();
    cldResetRay();
  }
  // The ray is reset first, so it names no hull while the hulls are deleted, and the hulls go
  // before the base fixture's own teardown.
  void TearDown() override {
    cldResetRay();
    for (CHull *phu : hk_aphu) memDeleteObject(phu);
    PhysicsWorldFixture::TearDown();
  }
  // A hull of a kind at a placement, registered in the current world.
  template <class T> T *Place(T *phu, const QuatVect &qv) {
    hk_aphu.push_back(phu);
    // The placement has to be set before Initialize, which registers the hull.
    phu->as_qvRelPlacement = qv;
    phu->Initialize();
    return phu;
  }
  static QuatVect At(const Vector3f &v) { return {Quaternion4f::Identity(), v}; }
  // The reset also clears the fluid flag, so options such as cldSetRayTestFluids belong between
  // Cast and cldCheckRay. The callers pass unit directions, so hit distances are world units, and
  // a miss leaves the distance at fLength.
  static void Cast(const Vector3f &vOrigin, const Vector3f &vDir, FLOAT fLength) {
    cldResetRay();
    cldSetRay(vOrigin.x, vOrigin.y, vOrigin.z, vDir.x, vDir.y, vDir.z);
    cldSetRayDistance(fLength);
  }
  static Vector3f HitNormal() {
    Vector3f v;
    cldGetRayHitNormal(&v);
    return v;
  }

  // Owns its hulls: anything pushed here is deleted in TearDown, so hulls on the stack must stay
  // out.
  std::vector<CHull *> hk_aphu;
};

void ExpectNearHull(const Vector3f &v, const Vector3f &vExpected) {
  EXPECT_NEAR(v.x, vExpected.x, 1e-4f);
  EXPECT_NEAR(v.y, vExpected.y, 1e-4f);
  EXPECT_NEAR(v.z, vExpected.z, 1e-4f);
}

TEST_F(HullKindsTest, APrimitiveIsHitInItsTurnedShapeWithTheWorldNormal) {
  CPrimitiveHull *phu = memNew<CPrimitiveHull>();
  phu->hu_pdPrimitive.pd_prtType = PRT_BOX;
  phu->hu_pdPrimitive.pd_fSizeX = 2;
  phu->hu_pdPrimitive.pd_fSizeY = 2;
  phu->hu_pdPrimitive.pd_fSizeZ = 4;
  // Turned a quarter about Y, its 4-unit side lies along X: from X = 8 to 12.
  const FLOAT fHalf = std::sqrt(0.5f);
  // The quaternion is (x, y, z, w) with sine and cosine of 45 degrees, a turn of 90. The half size
  // 2 along Z becomes X = 10 - 2 to 10 + 2, and Z keeps the half size 1.
  Place(phu, {{0, fHalf, 0, fHalf}, {10, 0, 0}});
  Box3f box;
  phu->GetBoundingBox(&box);
  EXPECT_NEAR(box.x0, 8, 1e-4f);
  EXPECT_NEAR(box.z1, 1, 1e-4f);
  Cast({0, 0, 0}, {1, 0, 0}, 100);
  EXPECT_TRUE(cldCheckRay());
  EXPECT_EQ(cldGetRayHitHull(), phu);
  EXPECT_NEAR(cldGetRayHitDistance(), 8, 1e-4f);
  ExpectNearHull(HitNormal(), {-1, 0, 0});
  // From above, the top face at Y = 1 is 10 - 1 = 9 away. The 2-unit height is unchanged by a turn
  // about Y.
  Cast({10, 10, 0}, {0, -1, 0}, 100);
  EXPECT_TRUE(cldCheckRay());
  EXPECT_NEAR(cldGetRayHitDistance(), 9, 1e-4f);
  ExpectNearHull(HitNormal(), {0, 1, 0});
}

TEST_F(HullKindsTest, RaysPassForceFieldsAndMeetFluidsOnlyWhenAskedTo) {
  CForceFieldHull *phuField = memNew<CForceFieldHull>();
  phuField->hu_boxField = Box3f::FromCorners({-1, -1, -1}, {1, 1, 1});
  Place(phuField, At({5, 0, 0}));
  CFluidHull *phuFluid = memNew<CFluidHull>();
  phuFluid->hu_boxFluid = Box3f::FromCorners({-1, -1, -1}, {1, 1, 1});
  Place(phuFluid, At({10, 0, 0}));
  Cast({0, 0, 0}, {1, 0, 0}, 100);
  EXPECT_FALSE(cldCheckRay());
  Cast({0, 0, 0}, {1, 0, 0}, 100);
  // Set after Cast, whose reset would clear it. The field from X = 4 to 6 is nearer than the fluid
  // from 9 to 11, yet the ray still passes it and stops at 9.
  cldSetRayTestFluids(TRUE);
  EXPECT_TRUE(cldCheckRay());
  EXPECT_EQ(cldGetRayHitHull(), phuFluid);
  EXPECT_NEAR(cldGetRayHitDistance(), 9, 1e-4f);
  ExpectNearHull(HitNormal(), {-1, 0, 0});
  // The next reset takes the fluids out again.
  Cast({0, 0, 0}, {1, 0, 0}, 100);
  EXPECT_FALSE(cldGetRayTestFluids());
}

TEST_F(HullKindsTest, ADummyIsRegisteredAtTheOriginWhereverItStands) {
  CDummyHull *phu = Place(memNew<CDummyHull>(), At({100, 0, 0}));
  Box3f box;
  // The reported box ignores the placement, while the ray test uses it. A ray therefore finds the
  // dummy only if its walk passes the cells near the origin.
  phu->GetBoundingBox(&box);
  EXPECT_EQ(box, Box3f::FromCorners({0, 0, 0}, {1, 1, 1}));
  struct Case {
    const char *strWhat;
    Vector3f vOrigin, vDir;
    BOOL bHit;
  };
  const Case acases[] = {
      {"straight down onto it: the walk never reaches the origin's cells", {100, 50, 0}, {0, -1, 0}, FALSE},
      {"along X through it and the origin's cells", {110, 0, 0.25f}, {-1, 0, 0}, TRUE},
  };
  // The order of the cases matters: the distance checked after the loop is the one left by the
  // last cast, the case that hits.
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    Cast(c.vOrigin, c.vDir, 200);
    EXPECT_EQ(cldCheckRay(), c.bHit);
  }
  // The sphere is 1 across: the ray at Z = 0.25 enters it at X = 100 + sqrt(0.25 - 0.0625).
  EXPECT_NEAR(cldGetRayHitDistance(), 10 - std::sqrt(0.1875f), 1e-3f);
}

class PrimitiveSweepTest : public HullKindsTest {
protected:
  // A sphere 2 across (inner radius 1, so r = 0.9) swept from the origin along X; an obstacle of radius 1 at
  // X = 6 is met at 5.
  FLOAT Sweep(FLOAT fTo, FLOAT fFraction, void **ppHit) {
    // Not passed through Place, so it is never initialized or registered, and only its path is
    // tested. Its shape is the default sphere.
    CPrimitiveHull *phu = memNew<CPrimitiveHull>();
    hk_aphu.push_back(phu);
    phu->hu_pdPrimitive.pd_fSizeX = phu->hu_pdPrimitive.pd_fSizeY = phu->hu_pdPrimitive.pd_fSizeZ = 2;
    const QuatVect qvFrom = At({0, 0, 0});
    const QuatVect qvTo = At({fTo, 0, 0});
    // The fraction goes in as the limit found so far and comes back through the same pointer,
    // shortened if an obstacle is nearer.
    phu->OnPlacementSet(&qvFrom, &qvTo, &fFraction, ppHit);
    return fFraction;
  }
};

TEST_F(PrimitiveSweepTest, TheFractionIsTheFirstObstacleLessTheInnerRadiusAndOnlyShrinks) {
  CTestHull *pthObstacle = memNew<CTestHull>();
  pthObstacle->th_fRayRadius = 1;
  pthObstacle->th_vHalfSize = {1, 1, 1};
  Place(pthObstacle, At({6, 0, 0}));
  void *pHit = nullptr;
  // (5 - 0.9) / 10.
  EXPECT_NEAR(Sweep(10, 1, &pHit), 0.41f, 1e-5f);
  EXPECT_EQ(pHit, pthObstacle);
  pHit = nullptr;
  // The obstacle would allow 0.41, but the incoming 0.2 is already smaller, so neither the
  // fraction nor the hit pointer is written.
  EXPECT_EQ(Sweep(10, 0.2f, &pHit), 0.2f);
  EXPECT_EQ(pHit, nullptr);
  // The filters are cleared after the sweep.
  EXPECT_EQ(cldRayQueryState().rcs_penIgnored, nullptr);
}

TEST_F(PrimitiveSweepTest, AMoveShorterThanTheInnerRadiusIsNotTestedButOneAsLongIs) {
  CTestHull *pthObstacle = memNew<CTestHull>();
  pthObstacle->th_fRayRadius = 1;
  pthObstacle->th_vHalfSize = {1, 1, 1};
  Place(pthObstacle, At({1.5f, 0, 0})); // its surface at X = 0.5
  void *pHit = nullptr;
  // The obstacle's surface lies within this path, but 0.8² = 0.64 is below r² = 0.81, so no ray is
  // cast and the fraction stays 1.
  EXPECT_EQ(Sweep(0.8f, 1, &pHit), 1.0f);
  EXPECT_EQ(Sweep(0.9f, 1, &pHit), 0.0f); // D² = r²: the hit at 0.5 is nearer than r, so the fraction is 0
  EXPECT_EQ(pHit, pthObstacle);
}

TEST_F(HullKindsTest, AMaterialIsCopiedAndSetsTheBuoyancy) {
  Ptr<CMaterialAttributes> pma = memNew<CMaterialAttributes>();
  pma->ma_fBuoyancyDensity = 500;
  struct Case {
    const char *strWhat;
    PrimitiveType prt;
    BOOL bMaterial;
    FLOAT fAdjustment;
  };
  // A unit box of mass 1000.
  const Case acases[] = {
      {"with a material of density 500", PRT_BOX, TRUE, 2.0f},
      {"without a material: 10000", PRT_BOX, FALSE, 0.1f},
      {"a cone has no volume: neutral", PRT_CONE, TRUE, 1.0f},
      {"an ellipsoid has no volume: neutral", PRT_ELIPSOID, FALSE, 1.0f},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    CPrimitiveHull *phu = memNew<CPrimitiveHull>();
    hk_aphu.push_back(phu);
    phu->hu_pdPrimitive.pd_prtType = c.prt;
    // The adjustment is mass / volume / density: 1000 / 1 / 500 = 2 with the material, and 1000 /
    // 1 / 10000 = 0.1 without. A shape with no volume gets 1 instead of a division by zero.
    phu->SetMaterial(c.bMaterial ? pma.Get() : nullptr, 1000);
    EXPECT_FLOAT_EQ(phu->hu_fBuoyancyAdjustment, c.fAdjustment);
    if (c.bMaterial) {
      ASSERT_NE(phu->hu_pmaMaterial, nullptr);
      EXPECT_NE(phu->hu_pmaMaterial.Get(), pma.Get()); // not in a file: a copy
      EXPECT_EQ(phu->hu_pmaMaterial->ma_fBuoyancyDensity, 500.0f);
    }
  }
  // A null material keeps the one the hull has.
  CPrimitiveHull *phu = static_cast<CPrimitiveHull *>(hk_aphu[0]);
  CMaterialAttributes *pmaBefore = phu->hu_pmaMaterial.Get();
  // The kept material's density still counts: 500 / 1 / 500 = 1, where the 10000 used without a
  // material would give 0.05.
  phu->SetMaterial(nullptr, 500);
  EXPECT_EQ(phu->hu_pmaMaterial.Get(), pmaBefore);
  EXPECT_FLOAT_EQ(phu->hu_fBuoyancyAdjustment, 1.0f);

  // A material that belongs to a resource file is shared, not copied: editing the file's material reaches
  // every hull made from it.
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName("Data/Materials.rsc");
  Ptr<CMaterialAttributes> pmaFile = memNew<CMaterialAttributes>();
  pmaFile->ma_fBuoyancyDensity = 250;
  prf->AddResource(pmaFile.Get(), -1);
  ASSERT_TRUE(pmaFile->IsInFile());
  phu->SetMaterial(pmaFile.Get(), 1000);
  EXPECT_EQ(phu->hu_pmaMaterial.Get(), pmaFile.Get());
  EXPECT_FLOAT_EQ(phu->hu_fBuoyancyAdjustment, 4.0f); // a unit box: 1000 / 1 / 250
  // The hull lives until TearDown, so its reference and the local one are dropped before the file
  // that holds the material is deleted.
  phu->hu_pmaMaterial = nullptr;
  pmaFile = nullptr;
  memDeleteObject(prf);
}

TEST_F(HullKindsTest, ThePrimitiveTemplateCreatesWeighsAndScales) {
  CPrimitiveHullTemplate pht;
  pht.pht_pdPrimitive.pd_prtType = PRT_BOX;
  pht.pht_pdPrimitive.pd_fSizeX = 1;
  pht.pht_pdPrimitive.pd_fSizeY = 2;
  pht.pht_pdPrimitive.pd_fSizeZ = 3;
  pht.pht_bUseRollingFriction = TRUE;
  pht.hut_iPartIndex = 4;
  FLOAT fMass = 0;
  Vector3f vI;
  // The first argument is the density: 1 * 2 * 3 * 2 = 12. About X the inertia is then 12 * (4 +
  // 9) / 12 = 13.
  pht.ComputeMass(2, &fMass, &vI);
  EXPECT_FLOAT_EQ(fMass, 12);
  // m (b² + c²) / 12 about each axis.
  EXPECT_FLOAT_EQ(vI.x, 13);
  EXPECT_FLOAT_EQ(vI.y, 10);
  EXPECT_FLOAT_EQ(vI.z, 5);
  const Vector3f vScale{2, 1, 0.5f};
  // The scale multiplies each size, giving 2, 2 and 1.5, a volume of 6. With the mass of 6 and no
  // material the adjustment is 6 / 6 / 10000.
  CPrimitiveHull *phu = static_cast<CPrimitiveHull *>(pht.CreateHull(nullptr, 6, &vScale));
  hk_aphu.push_back(phu);
  EXPECT_EQ(phu->hu_pdPrimitive.pd_fSizeX, 2.0f);
  EXPECT_EQ(phu->hu_pdPrimitive.pd_fSizeZ, 1.5f);
  EXPECT_EQ(phu->hu_iPartIndex, 4);
  EXPECT_TRUE(phu->hu_bUseRollingFriction);
  EXPECT_FLOAT_EQ(phu->hu_fBuoyancyAdjustment, 6.0f / 6.0f / 10000.0f);
  // A cone leaves the inertia as it was.
  pht.pht_pdPrimitive.pd_prtType = PRT_CONE;
  // Recognisable values, so that any write to the inertia would show.
  vI = {7, 8, 9};
  pht.ComputeMass(2, &fMass, &vI);
  EXPECT_EQ(vI, Vector3f(7, 8, 9));
}

TEST_F(HullKindsTest, TemplatesPickByTheirShapeAtThePlacement) {
  CPrimitiveHullTemplate pht;
  pht.pht_pdPrimitive.pd_fSizeX = pht.pht_pdPrimitive.pd_fSizeY = pht.pht_pdPrimitive.pd_fSizeZ = 2;
  CDummyHullTemplate dht;
  CForceFieldHullTemplate fht;
  struct Case {
    const char *strWhat;
    CHullTemplate *phut;
    Vector3f vAt;
    BOOL bHit;
    FLOAT fDistance;
  };
  const Case acases[] = {
      {"primitive sphere 2 across", &pht, {0, 0, 5}, TRUE, 4},
      {"primitive beside the ray", &pht, {3, 0, 5}, FALSE, 100},
      {"dummy sphere 1 across", &dht, {0, 0, 5}, TRUE, 4.5f},
      {"a force field never", &fht, {0, 0, 5}, FALSE, 100},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    // Cast again for each case, since a hit shortens the shared ray: the 4 left by the first
    // sphere would hide the dummy's 4.5.
    Cast({0, 0, 0}, {0, 0, 1}, 100);
    const QuatVect qv = At(c.vAt);
    // The origin and direction repeat those given to Cast, because the distance is kept in the
    // shared ray. A miss leaves it at 100.
    EXPECT_EQ(c.phut->HitTest(&qv, 0, 0, 0, 0, 0, 1), c.bHit);
    EXPECT_NEAR(cldGetRayHitDistance(), c.fDistance, 1e-4f);
  }
  // Starts from nonzero values, so the zeros below prove that the dummy writes both results
  // whatever the density.
  FLOAT fMass = 5;
  Vector3f vI{1, 1, 1};
  dht.ComputeMass(3, &fMass, &vI);
  EXPECT_EQ(fMass, 0.0f);
  EXPECT_EQ(vI, Vector3f(0, 0, 0));
}

TEST_F(HullKindsTest, NewHullsStartFromKnownValues) {
  // These hulls live on the stack and are never initialized, so the values are the constructors'
  // own.
  CForceFieldHull ff;
  EXPECT_EQ(ff.hu_fForce, 1.0f);
  EXPECT_EQ(ff.hu_fVelocity, 5.0f);
  EXPECT_EQ(ff.hu_vDirection, Vector3f(0, 0, -1));
  EXPECT_EQ(ff.hu_fDampingFactor, 0.0f);
  EXPECT_EQ(ff.hu_boxField, Box3f());
  CFluidHull fl;
  EXPECT_EQ(fl.hu_fFluidDensity, 0.0f);
  EXPECT_EQ(fl.hu_boxFluid, Box3f());
  CPrimitiveHull ph;
  EXPECT_EQ(ph.hu_pdPrimitive.pd_prtType, PRT_SPHERE);
  EXPECT_EQ(ph.hu_fBuoyancyAdjustment, 1.0f);
  CDummyHullTemplate dht;
  EXPECT_EQ(dht.hut_iPartIndex, -1);
}

} // namespace
