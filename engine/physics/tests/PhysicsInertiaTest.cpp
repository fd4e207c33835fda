// The moments of inertia of the primitive shapes and the mapping from a primitive description to them.

#include "engine/physics/PhysicsInertia.h"

#include <gtest/gtest.h>

namespace {

void ExpectInertiaVector(const Vector3f &v, FLOAT fX, FLOAT fY, FLOAT fZ) {
  EXPECT_NEAR(v.x, fX, 1e-5f);
  EXPECT_NEAR(v.y, fY, 1e-5f);
  EXPECT_NEAR(v.z, fZ, 1e-5f);
}

TEST(PhysicsInertiaTest, TheThreeFormsGiveTheirMoments) {
  Vector3f v;
  // A unit sphere (diameter 1) of mass 1: 0.4 * 1 * 0.5^2.
  ExpectInertiaVector(phyComputeInertia(v, 1.0f, 0.5f), 0.1f, 0.1f, 0.1f);
  // A cube of side 2 and mass 3: 3 * (4 + 4) / 12 on every axis.
  ExpectInertiaVector(phyComputeInertia(v, 3.0f, 2.0f, 2.0f, 2.0f), 2.0f, 2.0f, 2.0f);
  // A flat cylinder: across (0.25 * 1 + 0) * 2, along its axis 0.5 * 2 * 1.
  ExpectInertiaVector(phyComputeInertia(v, 2.0f, 1.0f, 0.0f), 0.5f, 1.0f, 0.5f);
  // The box's sizes are full extents and each axis takes the other two: 12 * (b^2 + c^2) / 12 and so on.
  ExpectInertiaVector(phyComputeInertia(v, 12.0f, 1.0f, 2.0f, 3.0f), 13.0f, 10.0f, 5.0f);
}

TEST(PhysicsInertiaTest, TheFormReturnsTheVectorItWrote) {
  Vector3f v;
  EXPECT_EQ(&phyComputeInertia(v, 1.0f, 1.0f), &v);
  EXPECT_EQ(&phyComputeInertia(v, 1.0f, 1.0f, 1.0f), &v);
  EXPECT_EQ(&phyComputeInertia(v, 1.0f, 1.0f, 1.0f, 1.0f), &v);
}

TEST(PhysicsInertiaTest, APrimitiveMapsToItsForm) {
  struct Case {
    PrimitiveType prt;
    FLOAT fX, fY, fZ, fMass;
    BOOL bMapped;
    FLOAT fIx, fIy, fIz;
  };
  const Case aCases[] = {
      // Radius is half of size X: 0.4 * 1 * 0.25.
      {PRT_SPHERE, 1.0f, 7.0f, 9.0f, 1.0f, TRUE, 0.1f, 0.1f, 0.1f},
      {PRT_BOX, 1.0f, 2.0f, 3.0f, 12.0f, TRUE, 13.0f, 10.0f, 5.0f},
      // r = 1, h = 2: across (0.25 + 4/12) * 3 = 1.75, along 0.5 * 3 * 1; the capsule's caps are left out.
      {PRT_CAPSULE, 2.0f, 2.0f, 5.0f, 3.0f, TRUE, 1.75f, 1.5f, 1.75f},
      {PRT_CYLINDER, 2.0f, 2.0f, 5.0f, 3.0f, TRUE, 1.75f, 1.5f, 1.75f},
      // No form: the vector keeps what it held.
      {PRT_CONE, 2.0f, 2.0f, 2.0f, 3.0f, FALSE, 7.0f, 8.0f, 9.0f},
      {PRT_ELIPSOID, 2.0f, 2.0f, 2.0f, 3.0f, FALSE, 7.0f, 8.0f, 9.0f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(INDEX(c.prt));
    CPrimitiveDesc pd;
    pd.pd_prtType = c.prt;
    pd.pd_fSizeX = c.fX;
    pd.pd_fSizeY = c.fY;
    pd.pd_fSizeZ = c.fZ;
    Vector3f v{7.0f, 8.0f, 9.0f};
    EXPECT_EQ(phyComputePrimitiveInertia(v, pd, c.fMass), c.bMapped);
    ExpectInertiaVector(v, c.fIx, c.fIy, c.fIz);
  }
}

} // namespace
