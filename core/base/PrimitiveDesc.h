#pragma once
// CPrimitiveDesc: a collision primitive, centred at the origin of its own space with its axis along Y. Size X
// is the diameter of a sphere, capsule, cylinder or cone; size Y the total height of a capsule, cylinder or
// cone; a box has the full edge lengths X, Y and Z. A new description is a sphere of sizes (1, 1, 1).
//
// The member order is the stored layout that the metadata registers (persistent IDs 1 to 4: "Type", "Size X",
// "Size Y", "Size Z").

#include "core/base/Box.h"
#include "core/base/Ray.h"

enum PrimitiveType : INDEX {
  PRT_SPHERE = 0,
  PRT_BOX = 1,
  PRT_CAPSULE = 2,
  PRT_CYLINDER = 3,
  PRT_CONE = 4,
  PRT_ELIPSOID = 5,
};

class CPrimitiveDesc {
public:
  PrimitiveType pd_prtType = PRT_SPHERE;
  FLOAT pd_fSizeX = 1.0f;
  FLOAT pd_fSizeY = 1.0f;
  FLOAT pd_fSizeZ = 1.0f;

  // Brings the sizes into the shape's form (no negative sizes, a capsule at least as tall as it is wide,
  // round shapes with Z equal to X); a kind without a shape of its own becomes the unit sphere. Run after a
  // description is created or changed.
  void Validate();
  void GetBoundingBox(Box3f &box) const;
  // The radius of a sphere that fits inside.
  FLOAT GetInnerRadius() const;
  FLOAT GetVolume() const;
  // The outward normal of the surface nearest to a point; (0, 1, 0) for kinds without a shape of their own.
  void GetNormal(Vector3f &vNormal, const Vector3f &vPoint) const;
};

// The interval of ray parameters over which a ray in the primitive's space is inside it (Geometry.h);
// cylinders and cones both test as the cylinder, kinds without a shape give (0, 0).
Box1f mthIntersectRayPrimitive(const Ray3f &ray, const CPrimitiveDesc &pd);
// The same with the primitive grown by a margin on every side.
Box1f mthIntersectRayPrimitiveGrown(const Ray3f &ray, const CPrimitiveDesc &pd, FLOAT fMargin);
