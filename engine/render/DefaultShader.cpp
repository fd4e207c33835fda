#include "engine/render/DefaultShader.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CDefaultShaderArgs, CShaderArgs, 2, MDO_CREATABLE)
MD_END_CLASS();

Ptr<CShader> shaDefaultShader;
CDefaultShaderArgs *shaDefaultShaderArgs = nullptr;

CDefaultShaderArgs::CDefaultShaderArgs() {
  dsa_colFrontWire.value = 0xFFEEEEEE;
  dsa_colFrontFill.value = 0xFFAAAAAA;
  dsa_colBackWire.value = 0;
  dsa_colBackFill.value = 0;
  dsa_bUnlit.value = TRUE;
  dsa_fScaleU.value = 1.0f;
  dsa_fScaleV.value = 1.0f;
  dsa_fOffsetU.value = 0.0f;
  dsa_fOffsetV.value = 0.0f;
}

void CDefaultShaderArgs::Copy(const CShaderArgs &sa) {
  const CDefaultShaderArgs *pdsa = dynamic_cast<const CDefaultShaderArgs *>(&sa);
  if (pdsa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  dsa_colFrontWire.Copy(pdsa->dsa_colFrontWire);
  dsa_colFrontFill.Copy(pdsa->dsa_colFrontFill);
  dsa_colBackWire.Copy(pdsa->dsa_colBackWire);
  dsa_colBackFill.Copy(pdsa->dsa_colBackFill);
  dsa_bUnlit.Copy(pdsa->dsa_bUnlit);
  dsa_idColorMap.Copy(pdsa->dsa_idColorMap);
  dsa_ptexTexture.Copy(pdsa->dsa_ptexTexture);
  dsa_idUVMap.Copy(pdsa->dsa_idUVMap);
  dsa_fScaleU.Copy(pdsa->dsa_fScaleU);
  dsa_fScaleV.Copy(pdsa->dsa_fScaleV);
  dsa_fOffsetU.Copy(pdsa->dsa_fOffsetU);
  dsa_fOffsetV.Copy(pdsa->dsa_fOffsetV);
}

CShaderArgs *CDefaultShaderArgs::Clone() const {
  CDefaultShaderArgs *pdsa = memNew<CDefaultShaderArgs>();
  pdsa->Copy(*this);
  return pdsa;
}

void shaDefaultShaderSetup(CShader *psh) {
  psh->sh_pfnInit = &shaDefaultShaderInit;
  psh->sh_pfnGetState = &shaDefaultShaderGetState;
  psh->sh_psaDefault = memNew<CDefaultShaderArgs>();
  psh->sh_psaScratch = memNew<CDefaultShaderArgs>();
}

void shaDefaultShaderInit(CShader *psh) {
  psh->sh_pfnRender = &shaDefaultShaderRender;
  psh->sh_pfnRelease = &shaDefaultShaderRelease;
}

void shaDefaultShaderRelease() {}

INDEX shaDefaultShaderRender(CShaderArgs *psa) { return psa == nullptr ? -1 : 0; }

void shaDefaultShaderGetState(CShaderArgs *, CShaderState &) {}

void shaStartDefaultShader() {}

void shaEndDefaultShader() {}
void shaSetDepthBias(FLOAT fBias) { gfxPolygonOffset(fBias, fBias); }
