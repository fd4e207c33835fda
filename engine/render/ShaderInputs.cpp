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

void ExecShader(CShader *psh, CShaderArgs *psa) {
  if (psh == nullptr || psa == nullptr || psh->sh_pfRender == nullptr) return;
  psh->sh_pfRender(psa);
}
