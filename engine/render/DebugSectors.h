#pragma once
// Debug drawers for joint limits and the pie-slice renderable: elliptic sectors, sectors lifted along the
// plane's normal (cone slices), rectangles and a solid annular block. Each works in the current model space
// on the plane of a centre C and two axes A and B, which are used as given (neither normalised nor made
// perpendicular, so they scale and shear the shape).
//
// Arcs run through P(t) = C + A * (ra cos t) - B * (rb sin t) in 32 equal steps from the start angle to the
// end angle (radians); an arc whose start lies beyond its end is swept backwards and drawn in white, which
// shows a limit given the wrong way round. Outlines go line by line through gfuDrawLine and change no state.
// Main thread only.

#include "core/base/Types.h"
#include "core/base/Vector.h"

// The colour that replaces the given one when an arc runs backwards.
inline constexpr COLOR REN_REVERSED_ARC_COLOR = 0xFFFFFFFFUL;
// The number of steps of every arc.
inline constexpr INDEX REN_ARC_STEPS = 32;

// 32 arc lines and the two radii from the centre to the ends.
void renDrawWireSector(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                       FLOAT fRadiusA, FLOAT fRadiusB, FLOAT fStart, FLOAT fEnd, COLOR col);
// 32 translucent triangles from the centre, each in its own draw; leaves depth test and depth write off and
// culling at GFX_BACK.
void renDrawFilledSector(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                         FLOAT fRadiusA, FLOAT fRadiusB, FLOAT fStart, FLOAT fEnd, COLOR col);
// As the sectors, with the arc lifted by the offset along A x B.
void renDrawWireConeSector(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                           FLOAT fRadiusA, FLOAT fRadiusB, FLOAT fOffset, FLOAT fStart, FLOAT fEnd,
                           COLOR col);
void renDrawFilledConeSector(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                             FLOAT fRadiusA, FLOAT fRadiusB, FLOAT fOffset, FLOAT fStart, FLOAT fEnd,
                             COLOR col);
// The rectangle of the sizes along A and B around the centre: four lines, or one translucent quad.
void renDrawWireRectangle(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                          FLOAT fSizeA, FLOAT fSizeB, COLOR col);
void renDrawFilledRectangle(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                            FLOAT fSizeA, FLOAT fSizeB, COLOR col);
// A solid annular sector of the thickness, raised along B x A: 130 quads. Blending, culling and depth are the
// caller's.
void renDrawPieBlock(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                     FLOAT fInnerRadius, FLOAT fOuterRadius, FLOAT fStart, FLOAT fEnd, FLOAT fThickness,
                     COLOR col);

// Names other modules use for the same drawers.
inline void renDrawQuadOutline(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                               FLOAT fSizeA, FLOAT fSizeB, COLOR col) {
  renDrawWireRectangle(vCentre, vAxisA, vAxisB, fSizeA, fSizeB, col);
}
inline void renDrawQuad(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB, FLOAT fSizeA,
                        FLOAT fSizeB, COLOR col) {
  renDrawFilledRectangle(vCentre, vAxisA, vAxisB, fSizeA, fSizeB, col);
}
inline void renDrawSectorOutline(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                                 FLOAT fRadiusA, FLOAT fRadiusB, FLOAT fStart, FLOAT fEnd, COLOR col) {
  renDrawWireSector(vCentre, vAxisA, vAxisB, fRadiusA, fRadiusB, fStart, fEnd, col);
}
inline void renDrawSector(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                          FLOAT fRadiusA, FLOAT fRadiusB, FLOAT fStart, FLOAT fEnd, COLOR col) {
  renDrawFilledSector(vCentre, vAxisA, vAxisB, fRadiusA, fRadiusB, fStart, fEnd, col);
}
inline void renDrawConeSectorOutline(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                                     FLOAT fRadiusA, FLOAT fRadiusB, FLOAT fOffset, FLOAT fStart, FLOAT fEnd,
                                     COLOR col) {
  renDrawWireConeSector(vCentre, vAxisA, vAxisB, fRadiusA, fRadiusB, fOffset, fStart, fEnd, col);
}
inline void renDrawConeSector(const Vector3f &vCentre, const Vector3f &vAxisA, const Vector3f &vAxisB,
                              FLOAT fRadiusA, FLOAT fRadiusB, FLOAT fOffset, FLOAT fStart, FLOAT fEnd,
                              COLOR col) {
  renDrawFilledConeSector(vCentre, vAxisA, vAxisB, fRadiusA, fRadiusB, fOffset, fStart, fEnd, col);
}
// The pie-slice renderable's block, on the plane of its placement's X and Z axes; the height is the
// thickness.
inline void renDrawPieSlice(const Vector3f &vCentre, const Vector3f &vAxisX, const Vector3f &vAxisZ,
                            FLOAT fInnerRadius, FLOAT fOuterRadius, FLOAT fStart, FLOAT fEnd, FLOAT fHeight,
                            COLOR col) {
  renDrawPieBlock(vCentre, vAxisX, vAxisZ, fInnerRadius, fOuterRadius, fStart, fEnd, fHeight, col);
}
