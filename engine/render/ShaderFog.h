#pragma once
// The fog that shaders share, and the fade factor of the object being drawn. A view sets the fog once; each
// shader's render function sets the API's fog up for its own blending (shaPrepareFog), since fog towards the
// fog colour is only right for plain or translucent drawing:
//
//   shaSetFog(colHaze, 10.0f, 200.0f);
//   ...
//   FLOAT afFog[4];
//   shaPrepareFog(afFog); // (1, 0, 0, 1) while the API fogs, else the linear factor for a program to apply
//
// Main thread only.

#include "core/base/Types.h"

// Stores the fog, its end at least 0.01 beyond its start, and takes the active flag from the fog setting
// (efx_bFog). Colour, start and end all 0 only take the flag again, keeping the stored fog. Values that are
// not finite are reported and leave the fog as it was.
void shaSetFog(COLOR col, FLOAT fStart, FLOAT fEnd);
// Switches the API's fog off and marks the fog inactive.
void shaDisableFog();
BOOL shaIsFogActive();
COLOR shaGetFogColor();
FLOAT shaGetFogStart();
FLOAT shaGetFogEnd();

// Sets the API's fog up for the current blending and writes four factors: (0, 0, 0, 1) without fog,
// (1, 0, 0, 1) while the API fogs, or, for a blending that API fog cannot follow, (0, a, 0, b) with the
// visibility a * z + b = (end - z) / (end - start) for a program to apply itself.
void shaPrepareFog(FLOAT afFactors[4]);

// The fade factor of the object being drawn, clamped to 0..1 (1 at start; a value that is not a number
// gives 1, drawing the object unfaded).
void shaSetFadeFactor(FLOAT fFactor);
FLOAT shaGetFadeFactor();
