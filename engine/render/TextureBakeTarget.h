#pragma once
// What a bake works on: the texels of one texture of one model instance, addressed through one of its UV
// maps. The record lives on the stack of whoever starts the bake; the bakers fill its texels. Texel (x, y) is
// the word at y × width + x and lies at u = x / width, v = y / height.

#include "core/base/Ident.h"
#include "core/base/Matrix.h"
#include "core/base/Types.h"

class CBaseTexture;
class CModelInstance;

struct CTextureBakeTarget {
  INDEX tbt_pixWidth = 0;
  INDEX tbt_pixHeight = 0;
  INDEX tbt_ctDepth = 1;
  INDEX tbt_ctLayers = 1;
  // Width × height × depth × layers COLOR words, row after row.
  ULONG *tbt_pulTexels = nullptr;
  CBaseTexture *tbt_ptexTexture = nullptr;
  CModelInstance *tbt_pmiModel = nullptr;
  // Model to world: three rows of (rotation x, rotation y, rotation z, translation).
  Matrix34f tbt_mModelPlacement = Matrix34f::Identity();
  IDENT tbt_idUVMap;
};

// The settings of a light-map bake that the lights read while they bake (the light map's baker owns the bake
// itself). tb_fDepthPrecision scales the shadow buffers: the lights clamp it to 0.1 .. 2.0 and keep the
// clamped value here.
class CTextureBakerLightMap {
public:
  FLOAT tb_fBlurStrength = 0.5f;
  BOOL tb_bAntiAliasing = TRUE;
  FLOAT tb_fDepthPrecision = 0.5f;
  FLOAT tb_fAmbientBrightness = 0.0f;
  BOOL tb_bAmbientOcclusion = TRUE;
  FLOAT tb_fOcclusionRadius = 25.0f;
  INDEX tb_iOcclusionBlurRadius = 12;
  INDEX tb_ctNumSamples = 36;
  FLOAT tb_fFillBrightness = 0.3f;
  FLOAT tb_fMaskPrecision = 0.5f;
  FLOAT tb_fContrast = 1.0f;
};
