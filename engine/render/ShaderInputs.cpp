#include "engine/render/ShaderInputs.h"

#include "core/base/CodeGuard.h"

namespace {

struct CShaderInputs {
  CShaderInputArray si_aArrays[SHA_INPUT_SLOTS];
  INDEX si_ctVertices = 0;
  GfxPrimitive si_ePrimitive = GFX_QUADS;
  INDEX si_ctPrimitives = 0;
};

CShaderInputs &Inputs() {
  static CShaderInputs s_si;
  return s_si;
}

} // namespace

void shaClearInputArrays() { Inputs() = CShaderInputs{}; }

void shaSetInputArray(INDEX iSlot, void *, GfxUsageType eFormat, const void *pData, SLONG slSize, SLONG slStride,
                      IDENT idName) {
  if (iSlot < 0 || iSlot >= SHA_INPUT_SLOTS) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  Inputs().si_aArrays[iSlot] = CShaderInputArray{eFormat, pData, slSize, slStride, idName};
  if (iSlot == 0) Inputs().si_ctVertices = slStride > 0 ? slSize / slStride : 0;
}

void shaSetPrimitives(GfxPrimitive ePrimitive, INDEX ctPrimitives) {
  Inputs().si_ePrimitive = ePrimitive;
  Inputs().si_ctPrimitives = ctPrimitives;
}

const CShaderInputArray &shaGetInputArray(INDEX iSlot) {
  static const CShaderInputArray s_siaEmpty;
  if (iSlot < 0 || iSlot >= SHA_INPUT_SLOTS) return s_siaEmpty;
  return Inputs().si_aArrays[iSlot];
}

INDEX shaFindInputArray(IDENT idName) {
  for (INDEX i = 0; i < SHA_INPUT_SLOTS; i++) {
    if (Inputs().si_aArrays[i].sia_pData != nullptr && Inputs().si_aArrays[i].sia_idName == idName) return i;
  }
  return -1;
}

INDEX shaGetVertexCount() { return Inputs().si_ctVertices; }
GfxPrimitive shaGetPrimitive() { return Inputs().si_ePrimitive; }
INDEX shaGetPrimitiveCount() { return Inputs().si_ctPrimitives; }

INDEX gfxFindVertexStream(IDENT idName) {
  if (idName == IDENT()) return 0;
  const INDEX iSlot = shaFindInputArray(idName);
  return iSlot < 0 ? 0 : iSlot;
}

void gfxBindVertexStream(INDEX iChannel, INDEX iStream) {
  const CShaderInputArray &sia = shaGetInputArray(iStream);
  if (sia.sia_pData == nullptr) {
    gfxDisableStream(iChannel);
    return;
  }
  gfxSetStream(iChannel, sia.sia_pData, sia.sia_eFormat, sia.sia_slSize, sia.sia_slStride);
}

void gfxDrawStreams() { gfxDrawPrimitives(shaGetPrimitive(), shaGetPrimitiveCount(), 0); }
