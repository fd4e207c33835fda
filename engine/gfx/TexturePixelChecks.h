#pragma once
// What a picture's 32-bit pixels hold, for choosing a texture format and for the lint reports: whether the
// alpha channel is really used, and whether the colours are grey, nearly black or nearly white. A margin of
// 2 in every test absorbs the noise of lossy sources and of dithering.
//
// An empty set of pixels (a count below 1) uses no alpha and passes every "every pixel" test.

#include "core/base/Types.h"

// TRUE when the first pixel's alpha lies in 3..253, or some pixel's alpha differs from the first's by 2 or
// more: the alpha channel is more than all black or all white.
BOOL texUsesAlpha(const COLOR *pcolPixels, INDEX ctPixels);
// TRUE when, in every pixel, the largest of red, green and blue exceeds the smallest by at most 2.
BOOL texIsGreyscale(const COLOR *pcolPixels, INDEX ctPixels);
// TRUE when every pixel has red, green and blue at most 2.
BOOL texIsAllBlack(const COLOR *pcolPixels, INDEX ctPixels);
// TRUE when every pixel has red, green and blue at least 254.
BOOL texIsAllWhite(const COLOR *pcolPixels, INDEX ctPixels);
