/*
 * Draws a primitive at a placement and tests a ray against one, passing hits to the shared ray
 * query so that successive tests keep the nearest.
 */
#include "engine/physics/TemplateDrawing.h"

#include "core/base/Geometry.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/physics/RayQuery.h"
#include "engine/render/DebugDraw.h"

void phyRenderTemplatePrimitive(const QuatVect &qvPlacement, const CPrimitiveDesc &pd, COLOR col) {
  Matrix34f mPlacement;
  mthMatrixFromPlacement(mPlacement, qvPlacement);
  gfxSetModelMatrix(mPlacement);
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  renDrawPrimitive(pd, col, FALSE);
}

BOOL phyHitTestTemplatePrimitive(const QuatVect &qvPlacement, const Ray3f &ray, const CPrimitiveDesc &pd) {
  const QuatVect qvInverse = mthInvertPlacement(qvPlacement);
  // The origin takes the whole inverse placement, the direction only its rotation, so a distance
  // along the local ray is also the world distance.
  const Ray3f rayLocal{qvInverse * ray.pos, mthRotateVector(qvInverse.q, ray.dir)};
  const Box1f interval = mthIntersectRayPrimitive(rayLocal, pd);
  if (mthIsEmptyInterval(interval)) return FALSE;
  // A shape met behind the current hit also gives FALSE.
  return cldAcceptRayHit(interval.x0);
}

CPrimitiveDesc phyPrimitive(PrimitiveType prt, FLOAT fSizeX, FLOAT fSizeY, FLOAT fSizeZ) {
  CPrimitiveDesc pd;
  pd.pd_prtType = prt;
  pd.pd_fSizeX = fSizeX;
  pd.pd_fSizeY = fSizeY;
  pd.pd_fSizeZ = fSizeZ;
  return pd;
}
