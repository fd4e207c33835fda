#pragma once
// Pixel functions with which lights are baked into images through the software rasteriser. The geometry is
// drawn in the image's own space with the world normal in attribute 1 and the world position in attribute 2;
// the light's parameters sit in the constant registers and its shadow image (FLOAT depths 0..1 as 32-bit
// words) in texture slot 0. A register component that holds a colour, a flag or an integer carries the 32-bit
// word itself.
//
// Every call marks the pixel as covered (alpha 255) first; a point the light cannot reach gets only that.
//
// renBakeDirectionalLightPixel: registers 0-3 the light's projection rows; 11 xyz the direction towards the
//   light, w the diffuse exponent; 12 x colour, y ambient colour, z dark flag, w normal skew; 13 mask scale x,
//   y, mask width, height (integers); 14-22 a coefficient set, enabled by a non-zero word in 14 w; 23-25 the
//   rotation rows applied before the set is evaluated. Texture slot 1: the 8-bit mask (mask width bytes a
//   row), or nothing bound for no mask.
// renBakePointLightPixel: registers 4-7 the shadow projection rows; 8-10 world to light space rows; 11 x
//   colour, y ambient colour, z dark flag; 12 hot-spot, fall-off, 1/(fall-off − hot-spot), hot-spot²;
//   13 cos(inner/2), cos(outer/2), 1/(cos(outer/2) − cos(inner/2)), fall-off². The light shines along its −z.
//   cos(inner/2) ≤ −1 marks an omnidirectional light: its six shadow faces are bound as one texture of the
//   face width and six times the face height, face after face.
// renBakeVisibilityPixel: registers 0-3 the projection, 11 xyz the direction towards the light; the shadowed
//   visibility (0..255) is added to the destination word as an integer.

#include "engine/gfx/swr/Rasteriser.h"

// Sets the rasteriser up to draw into an image in its own space, the unit square of the UVs: that square
// projected orthographically with no view or model transform, depths 0..1, the image as the colour buffer
// over its whole size and no depth buffer.
void renSetUVSquareTarget(COLOR *pcolImage, INDEX pixW, INDEX pixH);

void renBakeDirectionalLightPixel();
void renBakePointLightPixel();
// The span chooser that goes with renBakePointLightPixel (rasSetPixelFunction(renBakePointLightPixel,
// renChoosePointLightSpan)): a span routine that reads the registers once a draw and writes the same bytes.
FRasterSpanFunction renChoosePointLightSpan();
void renBakeVisibilityPixel();
