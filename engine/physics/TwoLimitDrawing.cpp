#include "engine/physics/TwoLimitDrawing.h"

#include "core/base/Rotation.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/TemplateDrawing.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/DebugSectors.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr FLOAT PHY_QUARTER_TURN = 1.5707964f;
constexpr FLOAT PHY_RANGE_RADIUS = 0.075f;
constexpr FLOAT PHY_BAR_LENGTH = 0.075f;
constexpr FLOAT PHY_BAR_WIDTH = 0.015f;

constexpr COLOR PHY_BAR_OUTLINE = 0xFFFFFF00UL;
constexpr COLOR PHY_FIRST_BAR = 0x4000FF00UL;
constexpr COLOR PHY_SECOND_BAR = 0x40FF0000UL;
constexpr COLOR PHY_FIRST_RANGE_OUTLINE = 0xFF00FF00UL;
constexpr COLOR PHY_FIRST_RANGE = 0x8000FF00UL;
constexpr COLOR PHY_SECOND_RANGE_OUTLINE = 0xFFFF0000UL;
constexpr COLOR PHY_SECOND_RANGE = 0x80FF0000UL;
constexpr COLOR PHY_PATCH_OUTLINE = 0xFFFFFF00UL;
constexpr COLOR PHY_PATCH = 0x40FFFF00UL;

bool IsFiniteRange(FLOAT fLo, FLOAT fHi) { return std::isfinite(fLo) && std::isfinite(fHi); }

// The drawing frame turned by a heading about its Y axis.
void SetTurnedFrame(const Matrix33f &mDrawing, const Vector3f &vOrigin, FLOAT fHeading) {
  Matrix33f mTurn;
  mthMatrixFromEuler(mTurn, fHeading, 0.0f, 0.0f);
  gfxSetModelMatrix(Matrix34f::FromRotation(mDrawing * mTurn, vOrigin));
}

} // namespace

void phyRenderTwoLimitTemplate(const QuatVect &qvFrame, COLOR col, FLOAT fLo1, FLOAT fHi1, FLOAT fLo2, FLOAT fHi2) {
  const FLOAT a1 = fLo1 * PHY_DEGREES_TO_RADIANS, b1 = fHi1 * PHY_DEGREES_TO_RADIANS;
  const FLOAT a2 = fLo2 * PHY_DEGREES_TO_RADIANS, b2 = fHi2 * PHY_DEGREES_TO_RADIANS;
  const bool bFirst = IsFiniteRange(a1, b1);
  const bool bSecond = IsFiniteRange(a2, b2);

  // The drawing frame's X axis is the frame's -Z, its Z axis the frame's X: a quarter turn about Y.
  Matrix33f mFrame, mQuarter;
  mthMatrixFromQuaternion(mFrame, qvFrame.q);
  mthMatrixFromEuler(mQuarter, PHY_QUARTER_TURN, 0.0f, 0.0f);
  const Matrix33f mDrawing = mFrame * mQuarter;
  gfxSetModelMatrix(Matrix34f::FromRotation(mDrawing, qvFrame.v));
  gfxDisableDepthWrite();
  gfxDisableDepthTest();
  gfuSetBlendType(GFU_BT_TRANSLUCENT);

  renDrawPrimitive(phyPrimitive(PRT_SPHERE, 0.025f, 0.0f, 0.0f), col, FALSE);

  const Vector3f O{0, 0, 0}, X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
  const Vector3f vBar{PHY_BAR_LENGTH / 2.0f, 0, 0};
  renDrawQuadOutline(vBar, Y, X, PHY_BAR_WIDTH, PHY_BAR_LENGTH, PHY_BAR_OUTLINE);
  renDrawQuad(vBar, Y, X, PHY_BAR_WIDTH, PHY_BAR_LENGTH, PHY_FIRST_BAR);
  renDrawQuadOutline(vBar, X, Z, PHY_BAR_LENGTH, PHY_BAR_WIDTH, PHY_BAR_OUTLINE);
  renDrawQuad(vBar, X, Z, PHY_BAR_LENGTH, PHY_BAR_WIDTH, PHY_SECOND_BAR);

  const FLOAT r = PHY_RANGE_RADIUS;
  if (bFirst) {
    renDrawSectorOutline(O, X, Z, r, r, a1, b1, PHY_FIRST_RANGE_OUTLINE);
    renDrawSector(O, X, Z, r, r, a1, b1, PHY_FIRST_RANGE);
  }
  if (bSecond) {
    renDrawSectorOutline(O, X, -Y, r, r, a2, b2, PHY_SECOND_RANGE_OUTLINE);
    renDrawSector(O, X, -Y, r, r, a2, b2, PHY_SECOND_RANGE);
  }
  if (!bFirst || !bSecond) return;

  // The circles of latitude at the second range's ends, over the first range; X x Z = -Y, so the lift of
  // -r sin b raises the arc to r sin b along Y.
  for (const FLOAT b : {a2, b2}) {
    const FLOAT fRadius = r * std::cos(b);
    const FLOAT fLift = -r * std::sin(b);
    renDrawConeSectorOutline(O, X, Z, fRadius, fRadius, fLift, a1, b1, PHY_PATCH_OUTLINE);
    renDrawConeSector(O, X, Z, fRadius, fRadius, fLift, a1, b1, PHY_PATCH);
  }
  // The meridians at the first range's ends, over the second range, each in the frame turned to its end.
  for (const FLOAT a : {b1, a1}) {
    SetTurnedFrame(mDrawing, qvFrame.v, a);
    renDrawSectorOutline(O, X, -Y, r, r, a2, b2, PHY_PATCH_OUTLINE);
    renDrawSector(O, X, -Y, r, r, a2, b2, PHY_PATCH);
  }
}
