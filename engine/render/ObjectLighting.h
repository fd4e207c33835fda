#pragma once
// Object lighting: the lights that reach the object about to be drawn are gathered into a list and reduced to
// one dominant directional light (for the model shadows) and a lighting coefficient set (for the default
// shader). Every direction is in the lit object's own space.
//
//   renSetLitObject(mPlacement, boxObject);    // the model renderer, per object
//   renComputeObjectLighting();                // resets, gathers (hook or default light) and reduces
//   COLOR col = renGetMainLight(vDirection);
//   renGetObjectSH(avSHC, FALSE);              // the full set; TRUE: without the dominant light
//
// All state is global and used from one thread in one sequence; the lists keep their storage between objects.

#include "core/base/Box.h"
#include "core/base/Matrix.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"

// Light kinds of a gathered record.
inline constexpr UBYTE OLK_DIRECTIONAL = 1;
inline constexpr UBYTE OLK_POINT = 2;
inline constexpr UBYTE OLK_SPOT = 4;

// The gathering hook replaces the default gathering; it starts from an emptied light state.
using FObjectLightsHook = void (*)();
// Installs the hook (null for none); returns the previous one.
FObjectLightsHook renSetObjectLightsHook(FObjectLightsHook pfHook);

// The object whose lighting the next compute step works out: its placement (object to world) and its
// bounding box in object space.
void renSetLitObject(const Matrix34f &mPlacement, const Box3f &boxObject);
void renGetLitObject(Matrix34f &mPlacement, Box3f &boxObject);

// The add operations return FALSE when the light cannot reach the object (nothing is then recorded).
// vDirection is the way the light travels, in world space.
BOOL renAddDirectionalLight(COLOR colDiffuse, COLOR colAmbient, const Vector3f &vDirection, BOOL bDarkLight);
// A directional light limited to objects near its influence box, which is given in the frame of the light's
// direction placed at vPosition. Never a dark light.
BOOL renAddBoxLight(COLOR colDiffuse, COLOR colAmbient, const Vector3f &vDirection, const Vector3f &vPosition,
                    const Box3f &boxInfluence);
BOOL renAddPointLight(COLOR colDiffuse, COLOR colAmbient, const Vector3f &vPosition, FLOAT fHotSpot,
                      FLOAT fFallOff, BOOL bDarkLight);
// vAxis points from the lit region back towards the light; the angles are full cone angles in radians (2π:
// no cone, the light is then a point light).
BOOL renAddSpotLight(COLOR colDiffuse, COLOR colAmbient, const Vector3f &vPosition, const Vector3f &vAxis,
                     FLOAT fHotSpot, FLOAT fFallOff, FLOAT fInnerAngle, FLOAT fOuterAngle, BOOL bDarkLight);
// Adds a precomputed coefficient set to the object's lighting.
void renAddObjectSH(const Vector4f avSHC[9]);

void renGatherObjectLights();
void renComputeObjectLighting();
COLOR renGetMainLight(Vector3f &vDirection);
void renGetObjectSH(Vector4f avSHC[9], BOOL bWithoutMainLight);

// The steps the compute step is made of.
void renResetObjectLights();
void renCombineAmbient(COLOR col, BOOL bDark);
// Gathered light i as a direction and colour; beyond the count: (0, 0, −1), colour 0, not dark.
COLOR renGetObjectLight(INDEX iLight, Vector3f &vDir, BOOL &bDark);
// A point or spot light seen from the box: col and vDir (the spot axis on entry) become the light's colour
// and direction at the object; returns the factor applied.
FLOAT renEvaluateLocalLight(COLOR &col, Vector3f &vDir, const Vector3f &vPosition, const Box3f &box, FLOAT fHot,
                            FLOAT fFall, FLOAT fInner, FLOAT fOuter, BOOL bDark);
// The gathered light count and the ambient colour built up so far.
INDEX renCountObjectLights();
COLOR renGetObjectAmbient();

// 1/sqrt(x) from the bit pattern and one Newton step; the unit vectors of the lighting use it.
FLOAT renFastInverseSqrt(FLOAT fX);
