#pragma once
// Pixel functions for the software rasteriser. Each is called once for every covered pixel of a triangle,
// reads the fragment and the rasteriser's state (pixel index, buffers at the viewport origin, texture slots)
// and the render state, and decides what is written at the pixel index.

#include "engine/gfx/swr/Rasteriser.h"

// The standard pixel function of the software renderer: the built-in simple shaders (constant colour, vertex
// colour, texture, texture times vertex colour) with depth test, alpha test and blending.
void sfwShadePixel();
// The span chooser that goes with sfwShadePixel (rasSetPixelFunction(sfwShadePixel, sfwChooseShadeSpan)): span
// functions specialised for the draw's shader, tests and blending, writing the same bytes.
FRasterSpanFunction sfwChooseShadeSpan();

// Depth rendering without cut-outs: the depth word becomes the nearer of the stored and the fragment's depth.
void renDepthPixelMin();
// Depth rendering cut out by the alpha of texture slot 0, sampled at the texture coordinates of attribute 1:
// a nearer depth is stored where the texel's alpha is at least 128. No colour is written.
void renDepthPixelAlphaTested();
