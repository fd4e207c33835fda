/*
 * Turns a centre, two plane axes and a pair of sizes or angles into points in local arrays and
 * draws them at once. CArc fixes the angles and the final colour, then ArcPoint places each angle
 * on the ellipse; the flat and cone sectors share the same two arc drawers and differ just in the
 * lift they pass. Rectangles take their corners from one helper for both forms, while the pie
 * block builds its own quads with another angle convention. Nothing is kept between calls except
 * the graphics state that the filled drawers set.
 */
#include "engine/render/DebugSectors.h"

#include "engine/gfx/Draw2D.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/SimpleShaders.h"

#include <cmath>

static_assert(sizeof(Vector3f) == 3 * sizeof(FLOAT), "positions are streamed as packed FLOAT3");

namespace {

// Tied by hand to REN_ARC_STEPS: with 64 steps and this value unchanged, an arc would sweep twice
// its range.
constexpr FLOAT STEP_FRACTION = 0.03125f; // 1 / REN_ARC_STEPS
// Four faces a step (bottom, top, inner and outer wall) and two end caps: 32 * 4 + 2 = 130. It
// sizes the vertex array and is the draw count, so it must match the number of Quad calls in
// renDrawPieBlock.
constexpr INDEX PIE_QUADS = REN_ARC_STEPS * 4 + 2;

// The 33 angles of an arc and the colour it is drawn in.
struct CArc {
  FLOAT ar_afAngles[REN_ARC_STEPS + 1];
  COLOR ar_col;

  // A sweep from 1 to 0 gets the step -0.03125 and runs 1, 0.96875, ... 0.
  CArc(FLOAT fStart, FLOAT fEnd, COLOR col) {
    const FLOAT fStep = (fEnd - fStart) * STEP_FRACTION;
    for (INDEX k = 0; k <= REN_ARC_STEPS; k++) {
      ar_afAngles[k] = fStart + FLOAT(k) * fStep;
    }
    // Equal angles keep the given colour. The replacement takes over alpha as well, so a reversed
    // filled arc is opaque white even if the caller's colour was translucent.
    ar_col = fStart > fEnd ? REN_REVERSED_ARC_COLOR : col;
  }
};

// The elliptic arc point of the angle, moved by the lift.
Vector3f ArcPoint(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB, FLOAT fRadiusA,
                  FLOAT fRadiusB, const Vector3f &vLift, FLOAT fAngle) {
  // Angle 0 lies along +A and pi/2 along -B.
  return vCentre + vAxisA * (fRadiusA * std::cos(fAngle)) - vAxisB * (fRadiusB * std::sin(fAngle)) + vLift;
}

// The lift moves the arc but not the centre, so with a lift the two radii become the slanted edges
// of a cone slice.
void DrawWireArc(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB, FLOAT fRadiusA,
                 FLOAT fRadiusB, const Vector3f &vLift, FLOAT fStart, FLOAT fEnd, COLOR col) {
  const CArc arc(fStart, fEnd, col);
  Vector3f avPoints[REN_ARC_STEPS + 1];
  for (INDEX k = 0; k <= REN_ARC_STEPS; k++) {
    avPoints[k] = ArcPoint(vCentre, vAxisA, vAxisB, fRadiusA, fRadiusB, vLift, arc.ar_afAngles[k]);
  }
  for (INDEX k = 0; k < REN_ARC_STEPS; k++) {
    gfuDrawLine(avPoints[k], avPoints[k + 1], arc.ar_col, GFU_LINE_SOLID);
  }
  gfuDrawLine(vCentre, avPoints[0], arc.ar_col, GFU_LINE_SOLID);
  // Computed from the end angle itself, because the last accumulated step can miss it by a
  // rounding error.
  gfuDrawLine(vCentre, ArcPoint(vCentre, vAxisA, vAxisB, fRadiusA, fRadiusB, vLift, fEnd), arc.ar_col,
              GFU_LINE_SOLID);
}

// One draw per triangle, each with the whole state it needs, so a caller's state between them never matters.
void DrawFilledArc(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB, FLOAT fRadiusA,
                   FLOAT fRadiusB, const Vector3f &vLift, FLOAT fStart, FLOAT fEnd, COLOR col) {
  const CArc arc(fStart, fEnd, col);
  for (INDEX k = 0; k < REN_ARC_STEPS; k++) {
    const Vector3f avTriangle[3] = {
        vCentre,
        ArcPoint(vCentre, vAxisA, vAxisB, fRadiusA, fRadiusB, vLift, arc.ar_afAngles[k]),
        ArcPoint(vCentre, vAxisA, vAxisB, fRadiusA, fRadiusB, vLift, arc.ar_afAngles[k + 1]),
    };
    // The winding depends on the sweep direction and on the axes, so culling must be off for the
    // sector to show from both sides.
    gfxCullFace(GFX_NONE);
    gfxDisableDepthTest();
    gfxDisableDepthWrite();
    gfxResetStreams();
    gfuSetBlendType(GFU_BT_TRANSLUCENT);
    gfxSetStream(GFU_SSI_POS, avTriangle, GFX_FLOAT3, SLONG(sizeof(avTriangle)), SLONG(sizeof(Vector3f)));
    gfuSetSimpleShader(GFU_SHD_POS);
    gfuSetSimpleShaderColor(arc.ar_col);
    gfxDrawPrimitives(GFX_TRIANGLES, 1, 0);
    gfxCullFace(GFX_BACK);
    gfxDisableBlend();
  }
}

// The four corners of a rectangle, in outline order.
void RectangleCorners(Vector3f (&avCorners)[4], const Vector3f &vCentre, const Vector3f &vAxisA,
                      const Vector3f &vAxisB, FLOAT fSizeA, FLOAT fSizeB) {
  // Sizes are full extents: with sizes 4 and 2 on unit axes the corners lie at +-2 along A and +-1
  // along B.
  const Vector3f vHalfA = vAxisA * (fSizeA * 0.5f);
  const Vector3f vHalfB = vAxisB * (fSizeB * 0.5f);
  avCorners[0] = vCentre + vHalfA + vHalfB;
  avCorners[1] = vCentre + vHalfA - vHalfB;
  avCorners[2] = vCentre - vHalfA - vHalfB;
  avCorners[3] = vCentre - vHalfA + vHalfB;
}

} // namespace

void renDrawWireSector(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                       FLOAT fRadiusA, FLOAT fRadiusB, FLOAT fStart, FLOAT fEnd, COLOR col) {
  DrawWireArc(vCentre, vAxisA, vAxisB, fRadiusA, fRadiusB, Vector3f{}, fStart, fEnd, col);
}

void renDrawFilledSector(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                         FLOAT fRadiusA, FLOAT fRadiusB, FLOAT fStart, FLOAT fEnd, COLOR col) {
  DrawFilledArc(vCentre, vAxisA, vAxisB, fRadiusA, fRadiusB, Vector3f{}, fStart, fEnd, col);
}

void renDrawWireConeSector(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                           FLOAT fRadiusA, FLOAT fRadiusB, FLOAT fOffset, FLOAT fStart, FLOAT fEnd,
                           COLOR col) {
  // The lift grows with the length of A x B: it equals the offset for perpendicular unit axes and
  // vanishes for parallel ones.
  const Vector3f vLift = mthCross(vAxisA, vAxisB) * fOffset;
  DrawWireArc(vCentre, vAxisA, vAxisB, fRadiusA, fRadiusB, vLift, fStart, fEnd, col);
}

void renDrawFilledConeSector(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                             FLOAT fRadiusA, FLOAT fRadiusB, FLOAT fOffset, FLOAT fStart, FLOAT fEnd,
                             COLOR col) {
  const Vector3f vLift = mthCross(vAxisA, vAxisB) * fOffset;
  DrawFilledArc(vCentre, vAxisA, vAxisB, fRadiusA, fRadiusB, vLift, fStart, fEnd, col);
}

void renDrawWireRectangle(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                          FLOAT fSizeA, FLOAT fSizeB, COLOR col) {
  Vector3f avCorners[4];
  RectangleCorners(avCorners, vCentre, vAxisA, vAxisB, fSizeA, fSizeB);
  for (INDEX i = 0; i < 4; i++) {
    gfuDrawLine(avCorners[i], avCorners[(i + 1) % 4], col, GFU_LINE_SOLID);
  }
}

void renDrawFilledRectangle(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                            FLOAT fSizeA, FLOAT fSizeB, COLOR col) {
  Vector3f avCorners[4];
  RectangleCorners(avCorners, vCentre, vAxisA, vAxisB, fSizeA, fSizeB);
  // Unlike the filled sectors, this leaves culling and depth as the caller set them.
  gfxResetStreams();
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  gfxSetStream(GFU_SSI_POS, avCorners, GFX_FLOAT3, SLONG(sizeof(avCorners)), SLONG(sizeof(Vector3f)));
  gfuSetSimpleShader(GFU_SHD_POS);
  gfuSetSimpleShaderColor(col);
  gfxDrawPrimitives(GFX_QUADS, 1, 0);
  gfxDisableBlend();
}

void renDrawPieBlock(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                     FLOAT fInnerRadius, FLOAT fOuterRadius, FLOAT fStart, FLOAT fEnd, FLOAT fThickness,
                     COLOR col) {
  const CArc arc(fStart, fEnd, col);
  // B x A is opposite to the direction in which the cone sectors are lifted.
  const Vector3f vRaise = mthCross(vAxisB, vAxisA) * fThickness;
  // Here angle 0 lies along -B and pi/2 along +A, a quarter turn from ArcPoint, so the same angles
  // cover a different part of the plane.
  const auto Point = [&](FLOAT fRadius, FLOAT fAngle) {
    return vCentre + vAxisA * (fRadius * std::sin(fAngle)) - vAxisB * (fRadius * std::cos(fAngle));
  };
  Vector3f avQuads[PIE_QUADS * 4];
  INDEX ct = 0;
  const auto Quad = [&](const Vector3f &v0, const Vector3f &v1, const Vector3f &v2, const Vector3f &v3) {
    avQuads[ct++] = v0;
    avQuads[ct++] = v1;
    avQuads[ct++] = v2;
    avQuads[ct++] = v3;
  };
  for (INDEX k = 0; k < REN_ARC_STEPS; k++) {
    const FLOAT t = arc.ar_afAngles[k], u = arc.ar_afAngles[k + 1];
    const Vector3f vIt = Point(fInnerRadius, t), vIu = Point(fInnerRadius, u);
    const Vector3f vOt = Point(fOuterRadius, t), vOu = Point(fOuterRadius, u);
    // The corner orders make every face wind the same way seen from outside, so the caller's
    // culling treats them alike. A backward sweep or a negative thickness alone turns the block
    // inside out.
    Quad(vOt, vIt, vIu, vOu);
    Quad(vIt + vRaise, vOt + vRaise, vOu + vRaise, vIu + vRaise);
    Quad(vIu, vIt, vIt + vRaise, vIu + vRaise);
    Quad(vOt, vOu, vOu + vRaise, vOt + vRaise);
  }
  const Vector3f vIs = Point(fInnerRadius, fStart), vOs = Point(fOuterRadius, fStart);
  const Vector3f vIe = Point(fInnerRadius, fEnd), vOe = Point(fOuterRadius, fEnd);
  // The caps close the two open ends; their corner orders differ because they face opposite ways
  // along the sweep.
  Quad(vIs, vOs, vOs + vRaise, vIs + vRaise);
  Quad(vIe + vRaise, vOe + vRaise, vOe, vIe);
  gfxResetStreams();
  gfuSetSimpleShader(GFU_SHD_POS);
  gfuSetSimpleShaderColor(arc.ar_col);
  gfxSetStream(GFU_SSI_POS, avQuads, GFX_FLOAT3, SLONG(ct * sizeof(Vector3f)), SLONG(sizeof(Vector3f)));
  gfxDrawPrimitives(GFX_QUADS, PIE_QUADS, 0);
}
