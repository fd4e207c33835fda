#include "engine/render/TextureLayerShader.h"

#include "core/base/Memory.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureUpload.h"

#include <vector>

namespace {

COLOR Grey(ULONG ul) { return 0xFF000000 | (ul << 16) | (ul << 8) | ul; }

// A cube map shows its first face, whole, whatever coordinates the caller gives in the cube's -1..1 space.
Vector3f CubeFaceCoord(const Vector3f &v) { return Vector3f{(v.x + 1.0f) * 0.5f, (1.0f - v.y) * 0.5f, 0.0f}; }

void RenderTextureLayer(CShaderArgs *psa) {
  CTextureLayerShaderArgs *pa = static_cast<CTextureLayerShaderArgs *>(psa);
  CTexture *ptx = pa->tlsa_ptxTexture.Get();
  if (ptx == nullptr || pa->tlsa_slChannel == TLC_NONE) return;
  const CShaderInputArray &siaPos = shaGetInputArray(0);
  const INDEX iUV = shaFindInputArray(pa->tlsa_idUVMap);
  if (siaPos.sia_pData == nullptr || iUV < 0) return;
  const CShaderInputArray &siaUV = shaGetInputArray(iUV);
  const PIX pixWidth = ptx->GetWidth(), pixHeight = ptx->GetHeight();
  if (pixWidth <= 0 || pixHeight <= 0) return;
  const COLOR *pcolSource = ptx->LockPixels(TRUE);
  if (pcolSource == nullptr) return;

  const size_t ctTexels = size_t(pixWidth) * size_t(pixHeight);
  std::vector<COLOR> acol(ctTexels);
  for (size_t i = 0; i < ctTexels; i++) acol[i] = shaTextureLayerTexel(pcolSource[i], pa->tlsa_slChannel);
  CStaticTexture *pstx = memNew<CStaticTexture>();
  Ptr<CTexture> ptxShown(pstx);
  pstx->Create(pixWidth, pixHeight, TXF_RGBA8, 0);
  pstx->SetPixels(acol.data());

  // The coordinates are read as FLOAT3; a cube map's are moved onto its first face.
  const INDEX ctVertices = shaGetVertexCount();
  std::vector<Vector3f> avUV(size_t(ctVertices > 0 ? ctVertices : 0));
  for (INDEX i = 0; i < ctVertices; i++) {
    const SLONG slOffset = i * siaUV.sia_slStride;
    if (siaUV.sia_eFormat != GFX_FLOAT3 || slOffset + SLONG(sizeof(Vector3f)) > siaUV.sia_slSize) return;
    const Vector3f &v = *reinterpret_cast<const Vector3f *>(static_cast<const UBYTE *>(siaUV.sia_pData) + slOffset);
    avUV[size_t(i)] = ptx->IsCubeMap() ? CubeFaceCoord(v) : v;
  }

  gfuSetBlendType(pa->tlsa_slChannel == TLC_RGBA ? GFU_BT_TRANSLUCENT : GFU_BT_OPAQUE);
  gfxResetStreams();
  gfuSetTexture(0, pstx, 0);
  const GfxTexWrap eWrap = pa->tlsa_bTiling ? GFX_REPEAT : GFX_CLAMP;
  gfxSetTextureWrapping(0, eWrap, eWrap, eWrap);
  gfxSetTextureFiltering(0, pa->tlsa_bBilinear ? GFX_BILINEAR_BILINEAR_NONE : GFX_NEAREST_NEAREST_NONE, 0, 0.0f);
  gfuSetSimpleShader(GFU_SHD_POS_TEX);
  gfuSetSimpleShaderColor(pa->tlsa_colColor);
  gfxSetStream(GFU_SSI_POS, siaPos.sia_pData, siaPos.sia_eFormat, siaPos.sia_slSize, siaPos.sia_slStride);
  gfxSetStream(GFU_SSI_TEX, avUV.data(), GFX_FLOAT3, SLONG(avUV.size() * sizeof(Vector3f)), SLONG(sizeof(Vector3f)));
  gfxDrawPrimitives(shaGetPrimitive(), shaGetPrimitiveCount(), 0);
  gfxResetStreams();
}

} // namespace

COLOR shaTextureLayerTexel(COLOR col, SLONG slChannel) {
  switch (slChannel) {
  case TLC_RGB: return col | 0xFF000000;
  case TLC_R: return Grey((col >> 16) & 0xFF);
  case TLC_G: return Grey((col >> 8) & 0xFF);
  case TLC_B: return Grey(col & 0xFF);
  case TLC_A: return Grey(col >> 24);
  default: return col;
  }
}

CShader *shaGetTextureLayerShader() {
  static CShader s_sh{"TextureLayerShader", &RenderTextureLayer};
  return &s_sh;
}

CTextureLayerShaderArgs *shaGetTextureLayerShaderArgs() {
  static CTextureLayerShaderArgs s_tlsa;
  return &s_tlsa;
}
