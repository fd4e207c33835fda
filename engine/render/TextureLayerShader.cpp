#include "engine/render/TextureLayerShader.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureUpload.h"
#include "engine/render/ShaderInputs.h"

#include <cstring>
#include <vector>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CTextureLayerShaderArgs, CShaderArgs, 1, MDO_CREATABLE)
MD_END_CLASS();

SVC_DECLARE_SERVICE(TextureLayerShader, GFX, 2, 100, SST_AUTOMATIC, shaStartTextureLayerShader,
                    shaEndTextureLayerShader);

Ptr<CShader> shaTextureLayerShader;
CTextureLayerShaderArgs *shaTextureLayerShaderArgs = nullptr;

namespace {

enum TextureLayerProgram : INDEX {
  TLP_VERTEX = 0,
  TLP_TEXTURE = 1,       // colour and alpha: diffuse times texture
  TLP_COLOR = 2,         // colour: diffuse times texture; alpha: diffuse
  TLP_ALPHA_AS_GREY = 3, // colour: diffuse times texture alpha; alpha: diffuse
  TLP_CHANNEL = 4,       // colour: diffuse times (c0 . texture); alpha: diffuse
  TLP_COUNT = 5,
};

// The vertex program puts the position through the matrix in c1 to c4, passes the second input's texture
// coordinates on and takes the diffuse colour from c5.
const char *const PROGRAM_TEXTS[TLP_COUNT] = {
    "KRvs.1.1 \ndef  c0, 0.0, 0.5, 1.0, 0.25 \nm4x4 oPos, v0, c1 \nmov  oT0, v1 \nmov  oD0, c5 \nmov  oFog, c0.x \n",
    "KRps.1.1 \ntex  t0 \nmul  r0, v0, t0 \n",
    "KRps.1.1 \ntex  t0 \nmul  r0.rgb, v0, t0 \n+mov r0.a, v0.a \n",
    "KRps.1.1 \ntex  t0 \nmul  r0.rgb, v0, t0.a \n+mov r0.a, v0.a \n",
    "KRps.1.1 \ntex  t0 \ndp3  r1, c0, t0 \nmul  r0.rgb, v0, r1 \n+mov r0.a, v0.a \n",
};

ULONG g_aulPrograms[TLP_COUNT] = {};

constexpr COLOR DEFAULT_ARGUMENTS_TINT = 0x80FF00FF;

COLOR Grey(ULONG ul) { return 0xFF000000 | (ul << 16) | (ul << 8) | ul; }

void DeletePrograms() {
  for (INDEX i = 0; i < TLP_COUNT; i++) {
    if (g_aulPrograms[i] == 0) continue;
    if (i == TLP_VERTEX) {
      gfxDeleteVertexProgram(g_aulPrograms[i]);
    } else {
      gfxDeletePixelProgram(g_aulPrograms[i]);
    }
    g_aulPrograms[i] = 0;
  }
}

// The pixel program of a channel mode and the channel vector it dots the texture with.
ULONG PixelProgramFor(SLONG slMode, FLOAT afChannel[4]) {
  switch (slMode) {
  case TLC_RGBA: return g_aulPrograms[TLP_TEXTURE];
  case TLC_RGB: return g_aulPrograms[TLP_COLOR];
  case TLC_R:
  case TLC_G:
  case TLC_B:
    afChannel[slMode - TLC_R] = 1.0f;
    return g_aulPrograms[TLP_CHANNEL];
  case TLC_A: return g_aulPrograms[TLP_ALPHA_AS_GREY];
  default: return 0;
  }
}

void SetRenderStates() {
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  // What the state function reports: no alpha test, both faces, the usual depth comparison.
  gfxDisableAlphaTest();
  gfxCullFace(GFX_NONE);
  gfxDepthFunc(GFX_LESS_EQUAL);
}

void SetAddressingAndFiltering(const CTextureLayerShaderArgs &tlsa) {
  const GfxTexWrap eWrap = tlsa.tlsa_valRepeat.value ? GFX_REPEAT : GFX_BORDER;
  gfxSetTextureWrapping(0, eWrap, eWrap, eWrap);
  gfxSetTextureFiltering(0, tlsa.tlsa_valBilinear.value ? GFX_BILINEAR_BILINEAR_NEAREST : GFX_NEAREST_NEAREST_NEAREST,
                         0, 0.0f);
}

INDEX RenderWithPrograms(const CTextureLayerShaderArgs &tlsa) {
  SetRenderStates();
  gfuSetTexture(0, tlsa.tlsa_valTexture.value.Get(), 0);
  SetAddressingAndFiltering(tlsa);

  gfxSetVertexProgram(g_aulPrograms[TLP_VERTEX]);
  FLOAT afChannel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  gfxSetPixelProgram(PixelProgramFor(tlsa.tlsa_valMode.value, afChannel));
  gfxSetMatrixConstants(GFX_MODELVIEWPROJ, 1);
  const COLOR col = tlsa.tlsa_valTint.value;
  const FLOAT afTint[4] = {FLOAT((col >> 16) & 0xFF) / 255.0f, FLOAT((col >> 8) & 0xFF) / 255.0f,
                           FLOAT(col & 0xFF) / 255.0f, FLOAT((col >> 24) & 0xFF) / 255.0f};
  gfxSetVertexProgramConstants(5, 1, afTint);
  gfxSetPixelProgramConstants(0, 1, afChannel);

  // The streams point into the caller's arrays: none stays bound after the draw.
  gfxResetStreams();
  gfxBindVertexStream(0, 0);
  gfxBindVertexStream(1, gfxFindVertexStream(tlsa.tlsa_valUVMap.value));
  gfxDrawStreams();
  gfxResetStreams();
  return 1;
}

// A cube map shows its first face, whole, whatever coordinates the caller gives in the cube's -1..1 space.
Vector3f CubeFaceCoord(const Vector3f &v) { return Vector3f{(v.x + 1.0f) * 0.5f, (1.0f - v.y) * 0.5f, 0.0f}; }

// The texture coordinates of every vertex as FLOAT3 (from two or three FLOATs); empty when the stream is of
// another type or too short for the vertices.
std::vector<Vector3f> ReadTexCoords(const CShaderInputArray &sia, BOOL bCubeMap) {
  const INDEX ctVertices = shaGetVertexCount();
  const SLONG slElement = sia.sia_eFormat == GFX_FLOAT3 ? 12 : sia.sia_eFormat == GFX_FLOAT2 ? 8 : 0;
  if (slElement == 0 || sia.sia_pData == nullptr || ctVertices <= 0) return {};
  const SLONG slStride = sia.sia_slStride > 0 ? sia.sia_slStride : slElement;
  if (SQUAD(ctVertices - 1) * slStride + slElement > sia.sia_slSize) return {};
  std::vector<Vector3f> av(size_t(ctVertices), Vector3f{0.0f, 0.0f, 0.0f});
  const UBYTE *pub = static_cast<const UBYTE *>(sia.sia_pData);
  for (INDEX i = 0; i < ctVertices; i++) {
    FLOAT af[3] = {0.0f, 0.0f, 0.0f};
    std::memcpy(af, pub + SQUAD(i) * slStride, size_t(slElement));
    const Vector3f v{af[0], af[1], af[2]};
    av[size_t(i)] = bCubeMap ? CubeFaceCoord(v) : v;
  }
  return av;
}

// The software renderer runs no program text: the channel mode is applied to a copy of the texels, which the
// simple textured shader draws times the tint. That gives the programs' picture: the tint's alpha where the
// programs take the diffuse alpha, since the copy is opaque there.
INDEX RenderWithoutPrograms(const CTextureLayerShaderArgs &tlsa) {
  const SLONG slMode = tlsa.tlsa_valMode.value;
  if (slMode < TLC_RGBA || slMode > TLC_A) return -1;
  CTexture *ptx = tlsa.tlsa_valTexture.value.Get();
  if (ptx == nullptr) return -1;
  const CShaderInputArray &siaPos = shaGetInputArray(0);
  if (siaPos.sia_pData == nullptr) return -1;
  const PIX pixWidth = ptx->GetWidth(), pixHeight = ptx->GetHeight();
  if (pixWidth <= 0 || pixHeight <= 0) return -1;
  const std::vector<Vector3f> avUV =
      ReadTexCoords(shaGetInputArray(gfxFindVertexStream(tlsa.tlsa_valUVMap.value)), ptx->IsCubeMap());
  if (avUV.empty()) return 0;
  const COLOR *pcolSource = ptx->LockPixels(TRUE);
  if (pcolSource == nullptr) return 0;

  const size_t ctTexels = size_t(pixWidth) * size_t(pixHeight);
  std::vector<COLOR> acol(ctTexels);
  for (size_t i = 0; i < ctTexels; i++) acol[i] = shaTextureLayerTexel(pcolSource[i], slMode);
  CStaticTexture *pstx = memNew<CStaticTexture>();
  Ptr<CTexture> ptxShown(pstx);
  pstx->Create(pixWidth, pixHeight, TXF_RGBA8, 0);
  pstx->SetPixels(acol.data());

  // The copy has no border of its own to show: it is clamped to its edge, and sampled without mip-maps.
  gfuSetBlendType(slMode == TLC_RGBA ? GFU_BT_TRANSLUCENT : GFU_BT_OPAQUE);
  gfuSetTexture(0, pstx, 0);
  const GfxTexWrap eWrap = tlsa.tlsa_valRepeat.value ? GFX_REPEAT : GFX_CLAMP;
  gfxSetTextureWrapping(0, eWrap, eWrap, eWrap);
  gfxSetTextureFiltering(0, tlsa.tlsa_valBilinear.value ? GFX_BILINEAR_BILINEAR_NONE : GFX_NEAREST_NEAREST_NONE, 0,
                         0.0f);
  gfuSetSimpleShader(GFU_SHD_POS_TEX);
  gfuSetSimpleShaderColor(tlsa.tlsa_valTint.value);
  gfxResetStreams();
  gfxSetStream(GFU_SSI_POS, siaPos.sia_pData, siaPos.sia_eFormat, siaPos.sia_slSize, siaPos.sia_slStride);
  gfxSetStream(GFU_SSI_TEX, avUV.data(), GFX_FLOAT3, SLONG(avUV.size() * sizeof(Vector3f)), SLONG(sizeof(Vector3f)));
  gfxDrawPrimitives(shaGetPrimitive(), shaGetPrimitiveCount(), 0);
  gfxResetStreams();
  return 1;
}

INDEX RenderTextureLayer(CShaderArgs *psa) {
  if (psa == nullptr) return -1;
  const CTextureLayerShaderArgs *ptlsa = dynamic_cast<const CTextureLayerShaderArgs *>(psa);
  if (ptlsa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  if (g_aulPrograms[TLP_VERTEX] == 0) return RenderWithoutPrograms(*ptlsa);
  return RenderWithPrograms(*ptlsa);
}

void ReleaseTextureLayerShader() { DeletePrograms(); }

void InitTextureLayerShader(CShader *psh) {
  psh->sh_pfnRender = &RenderTextureLayer;
  psh->sh_pfnRelease = &ReleaseTextureLayerShader;
  DeletePrograms();
  for (INDEX i = 0; i < TLP_COUNT; i++) g_aulPrograms[i] = gfxCreateProgram(PROGRAM_TEXTS[i], i == TLP_VERTEX);
}

void DescribeTextureLayerShader(CShaderArgs *, CShaderState &ss) {
  ss.ss_bOpaque = FALSE;
  ss.ss_bSingleSided = FALSE;
  ss.ss_bUnlit = TRUE;
  ss.ss_fAlphaReference = 0.0f;
  ss.ss_btBlendType = GFU_BT_TRANSLUCENT;
  ss.ss_dcDepthCompare = GFX_LESS_EQUAL;
  ss.ss_ptexAlpha = nullptr;
  ss.ss_idAlphaUVMap = IDENT();
  ss.ss_fAlphaScaleU = 1.0f;
  ss.ss_fAlphaScaleV = 1.0f;
  ss.ss_fAlphaOffsetU = 0.0f;
  ss.ss_fAlphaOffsetV = 0.0f;
  ss.ss_ctMaxBoneMatrices = 0;
}

void SetupTextureLayerShader(CShader *psh) {
  psh->sh_pfnInit = &InitTextureLayerShader;
  psh->sh_pfnGetState = &DescribeTextureLayerShader;
  CTextureLayerShaderArgs *ptlsaDefault = memNew<CTextureLayerShaderArgs>();
  // A set of a foreign class is drawn with these: a half-transparent magenta shows the mistake.
  ptlsaDefault->tlsa_valTint.value = DEFAULT_ARGUMENTS_TINT;
  psh->sh_psaDefault = ptlsaDefault;
  psh->sh_psaScratch = memNew<CTextureLayerShaderArgs>();
}

} // namespace

CTextureLayerShaderArgs::CTextureLayerShaderArgs() {
  tlsa_valMode.value = TLC_RGBA;
  tlsa_valTint.value = 0xFFFFFFFF;
  tlsa_valRepeat.value = FALSE;
  tlsa_valBilinear.value = TRUE;
}

void CTextureLayerShaderArgs::Copy(const CShaderArgs &sa) {
  const CTextureLayerShaderArgs *ptlsa = dynamic_cast<const CTextureLayerShaderArgs *>(&sa);
  if (ptlsa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  tlsa_valMode.Copy(ptlsa->tlsa_valMode);
  tlsa_valTexture.Copy(ptlsa->tlsa_valTexture);
  tlsa_valUVMap.Copy(ptlsa->tlsa_valUVMap);
  tlsa_valTint.Copy(ptlsa->tlsa_valTint);
  tlsa_valRepeat.Copy(ptlsa->tlsa_valRepeat);
  tlsa_valBilinear.Copy(ptlsa->tlsa_valBilinear);
}

CShaderArgs *CTextureLayerShaderArgs::Clone() const {
  CTextureLayerShaderArgs *ptlsa = memNew<CTextureLayerShaderArgs>();
  ptlsa->Copy(*this);
  return ptlsa;
}

COLOR shaTextureLayerTexel(COLOR col, SLONG slMode) {
  switch (slMode) {
  case TLC_RGB: return col | 0xFF000000;
  case TLC_R: return Grey((col >> 16) & 0xFF);
  case TLC_G: return Grey((col >> 8) & 0xFF);
  case TLC_B: return Grey(col & 0xFF);
  case TLC_A: return Grey(col >> 24);
  default: return col;
  }
}

void shaStartTextureLayerShader() {
  CShader *psh = shaTextureLayerShader.Get();
  if (psh == nullptr) {
    psh = memNew<CShader>(&SetupTextureLayerShader);
    shaTextureLayerShader = psh;
  }
  if (psh->sh_pfnInit != nullptr) psh->sh_pfnInit(psh);
  memDeleteObject(shaTextureLayerShaderArgs);
  shaTextureLayerShaderArgs = memNew<CTextureLayerShaderArgs>();
}

void shaEndTextureLayerShader() {
  CShader *psh = shaTextureLayerShader.Get();
  if (psh != nullptr && psh->sh_pfnRelease != nullptr) psh->sh_pfnRelease();
  memDeleteObject(shaTextureLayerShaderArgs);
  shaTextureLayerShaderArgs = nullptr;
  shaTextureLayerShader = nullptr;
}
