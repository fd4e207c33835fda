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

// The light-map baker, whose settings the lights read while they bake.
#include "engine/render/LightMapBaker.h"

