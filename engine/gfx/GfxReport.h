#pragma once
// The graphics reports: gfxInfo prints what the running API can do and the texture, synchronisation, shader
// and geometry settings in force; texInfo counts the API textures by kind, size class and format. Both are
// console functions without arguments that print at the information level.

#include "core/base/String.h"
#include "core/base/Types.h"

void gfxInfo();
void texInfo();

// The name of a texture quality setting (tex_iQuality): "Optimal", "16-bits", "32-bits", "Compressed", or
// "Unknown" for any other value.
CString texGetQualityName(INDEX iQuality);
// The name of a GfxTexFilter ("Bilinear", "Trilinear", ...); "" for a value that is not a filter.
CString gfxGetTextureFilterName(INDEX iFilter);
