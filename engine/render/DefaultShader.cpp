#include "engine/render/DefaultShader.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/MathFunctions.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceStock.h"
#include "engine/gfx/GfxBuiltIns.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureUpload.h"
#include "engine/render/ObjectLighting.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/SkinningPrograms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CDefaultShaderArgs, CShaderArgs, 2, MDO_CREATABLE)
MD_END_CLASS();

SVC_DECLARE_SERVICE(DefaultShader, GFX, 2, 100, SST_AUTOMATIC, shaStartDefaultShader, shaEndDefaultShader);

Ptr<CShader> shaDefaultShader;
CDefaultShaderArgs *shaDefaultShaderArgs = nullptr;

namespace {

// The programs, in the order the render function picks them by: skinned + 2 x lit.
enum DefaultShaderProgram : INDEX {
  DSP_PLAIN = 0,
  DSP_PLAIN_SKINNED = 1,
  DSP_LIT = 2,
  DSP_LIT_SKINNED = 3,
  DSP_PIXEL = 4,
  DSP_COUNT = 5,
};

ULONG g_aulPrograms[DSP_COUNT] = {};

// The vertex-program registers: the palette starts after the nine lighting coefficients.
constexpr INDEX REGISTER_MATRIX = 1;
constexpr INDEX REGISTER_PASS_COLOR = 5;
constexpr INDEX REGISTER_COLOR_FACTORS = 6;
constexpr INDEX REGISTER_UV_TRANSFORM = 7;
constexpr INDEX REGISTER_LIGHTING = 8;
constexpr INDEX REGISTER_PALETTE = 17;
constexpr INDEX INPUT_INDICES = 4;
// The registers the programs use besides the palette, which takes three per bone.
constexpr INDEX REGISTERS_BESIDES_PALETTE = 18;

constexpr const char *ENGINE_MODULE_FILE = "Bin/Engine.module";

std::string ProgramText(std::initializer_list<const char *> astrLines) {
  std::string str;
  for (const char *strLine : astrLines) {
    str += strLine;
    str += "\n";
  }
  return str;
}

const std::string &PlainVertexText() {
  static const std::string s_str = ProgramText({
      "KRvs.1.1 ",
      "def    c0, 0.0, 0.5, 1.0, 3.0 ",
      "col    v2 ",
      "mad    r0, v2, c6.x, c6.y ",
      "mul    r0, r0, c5 ",
      "mov   oD0, r0 ",
      "m4x4 oPos, v0, c1 ",
      "mov  oFog, c0.x ",
      "mad   oT0.xy, v3, c7.xy, c7.zw ",
  });
  return s_str;
}

// The nine coefficients weighted by 1, x, y, z, zx, zy, xy, 3z² - 1 and x² - y² of the normal.
const std::string &LitVertexText() {
  static const std::string s_str = ProgramText({
      "KRvs.1.1 ",
      "def    c0, 0.0, 0.5, 1.0, 3.0 ",
      "col    v2 ",
      "mov    r0, c8 ",
      "mul    r1, v1, v1 ",
      "mul    r2, v1, v1.zxyw ",
      "mad    r0, v1.x, c9,  r0 ",
      "mad    r0, v1.y, c10,  r0 ",
      "mad    r0, v1.z, c11, r0 ",
      "mad    r0, r2.x, c12, r0 ",
      "mad    r0, r2.z, c13, r0 ",
      "mad    r0, r2.y, c14, r0 ",
      "mad    r2, r1.z, c0.w, -c0.z ",
      "sub    r1, r1.x, r1.y ",
      "mad    r0, r2, c15, r0 ",
      "mad    r0, r1, c16, r0 ",
      "mul    r0.xyz, r0, c5 ",
      "mov    r0.w, c5.w ",
      "mad    r1, v2, c6.x, c6.y ",
      "mul    r0, r0, r1 ",
      "mov   oD0, r0 ",
      "m4x4 oPos, v0, c1 ",
      "mov  oFog, c0.x ",
      "mad   oT0.xy, v3, c7.xy, c7.zw ",
  });
  return s_str;
}

// The texture doubled (saturated) in colour, times the vertex colour; alpha as it is.
const std::string &PixelText() {
  static const std::string s_str = ProgramText({
      "KRps.1.1  ",
      "tex    t0 ",
      "mul_x2 r0.rgb, t0, v0 ",
      "+mul   r0.a,   t0, v0 ",
  });
  return s_str;
}

// ------------------------------------------------------------------------------ what the inputs give

// The skinned form of a vertex program for one weight a vertex: the palette from c17, the bone indices in
// v4, the position in v0 and the normal in v1.
std::string SkinnedText(const std::string &strSource) {
  CSkinningRegisters sr;
  sr.skr_iFirstBone = REGISTER_PALETTE;
  sr.skr_iIndices = INPUT_INDICES;
  sr.skr_iWeights = -1;
  sr.skr_iPosition = 0;
  sr.skr_iNormal = 1;
  sr.skr_iTangent = -1;
  const CString strSkinned = shaBuildSkinningProgram(CString(strSource.c_str()), 1, sr);
  return strSkinned.ConstData();
}

// Loads the palette from the register on, as much of it as the API's constant registers hold: a palette
// longer than that would be written past the last register.
void UploadBones(INDEX iFirstRegister) {
  INDEX ctBones = 0;
  const Matrix34f *pmBones = shaGetBoneMatrices(ctBones);
  const INDEX ctFit = std::max(INDEX(0), (gfx_ctVertexProgramConstants - iFirstRegister) / 3);
  if (pmBones == nullptr || ctBones <= ctFit) {
    shaUploadBoneMatrices(iFirstRegister);
    return;
  }
  const INDEX ctWeights = shaGetBoneWeightCount();
  shaSetBoneMatrices(pmBones, ctFit, ctWeights);
  shaUploadBoneMatrices(iFirstRegister);
  shaSetBoneMatrices(pmBones, ctBones, ctWeights);
}

// The channel carrying the name; none (-1) for the empty name or a name no channel carries.
INDEX FindInput(IDENT idName) {
  if (idName.IsEmpty()) return -1;
  const INDEX iChannel = shaFindInputArray(idName);
  return iChannel > 0 ? iChannel : -1;
}

// An input array's elements in memory while the renderer reads them on the CPU: a vertex buffer's are
// locked for reading meanwhile.
class CMappedInput {
public:
  explicit CMappedInput(INDEX iChannel) : mi_sia(shaGetInputArray(iChannel)) {
    if (mi_sia.sia_ulVertexBuffer == 0 || mi_sia.sia_slSize <= 0) return;
    mi_sia.sia_pData = gfxLockVertexBuffer(mi_sia.sia_ulVertexBuffer, GFX_READONLY, mi_sia.sia_slSize,
                                           mi_sia.sia_slOffset);
    mi_bLocked = mi_sia.sia_pData != nullptr;
  }
  CMappedInput(const CMappedInput &) = delete;
  CMappedInput &operator=(const CMappedInput &) = delete;
  ~CMappedInput() {
    if (mi_bLocked) gfxUnlockVertexBuffer(mi_sia.sia_ulVertexBuffer);
  }
  const CShaderInputArray &Get() const { return mi_sia; }

private:
  CShaderInputArray mi_sia;
  BOOL mi_bLocked = FALSE;
};

// ---------------------------------------------------------------------------------------------- arrays

// One element of an input array as four FLOATs (colours of the unsigned byte format as fractions of 255 in
// red, green, blue and alpha order); (0, 0, 0, 1) where the array ends or holds another format.
Vector4f ReadElement(const CShaderInputArray &sia, INDEX iVertex) {
  FLOAT af[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  SLONG slElement = 0;
  switch (sia.sia_eFormat) {
  case GFX_UBYTE4N: slElement = 4; break;
  case GFX_FLOAT: slElement = 4; break;
  case GFX_FLOAT2: slElement = 8; break;
  case GFX_FLOAT3: slElement = 12; break;
  case GFX_FLOAT4: slElement = 16; break;
  default: return {af[0], af[1], af[2], af[3]};
  }
  const SLONG slStride = sia.sia_slStride > 0 ? sia.sia_slStride : slElement;
  const SQUAD sqOffset = SQUAD(iVertex) * slStride;
  if (sia.sia_pData == nullptr || iVertex < 0 || sqOffset + slElement > sia.sia_slSize) {
    return {af[0], af[1], af[2], af[3]};
  }
  const UBYTE *pub = static_cast<const UBYTE *>(sia.sia_pData) + sqOffset;
  if (sia.sia_eFormat == GFX_UBYTE4N) {
    COLOR col;
    std::memcpy(&col, pub, sizeof(col));
    return {FLOAT((col >> 16) & 0xFF) / 255.0f, FLOAT((col >> 8) & 0xFF) / 255.0f, FLOAT(col & 0xFF) / 255.0f,
            FLOAT((col >> 24) & 0xFF) / 255.0f};
  }
  std::memcpy(af, pub, size_t(slElement));
  return {af[0], af[1], af[2], af[3]};
}

// The first bone index of a vertex: the first byte of its element.
INDEX ReadBoneIndex(const CShaderInputArray &sia, INDEX iVertex) {
  const SLONG slStride = sia.sia_slStride > 0 ? sia.sia_slStride : 4;
  const SQUAD sqOffset = SQUAD(iVertex) * slStride;
  if (sia.sia_pData == nullptr || sqOffset + 1 > sia.sia_slSize) return -1;
  return INDEX(static_cast<const UBYTE *>(sia.sia_pData)[sqOffset]);
}

// A value that is no number (from broken normals or coefficients) counts as 0.
ULONG ToByte(FLOAT f) {
  return ULONG(std::lround(mthClampF(f, 0.0f, 1.0f) * 255.0f));
}

COLOR PackColor(const Vector4f &v) {
  return (ToByte(v.w) << 24) | (ToByte(v.x) << 16) | (ToByte(v.y) << 8) | ToByte(v.z);
}

Vector4f ColorToVector(COLOR col) {
  return {FLOAT((col >> 16) & 0xFF) / 255.0f, FLOAT((col >> 8) & 0xFF) / 255.0f, FLOAT(col & 0xFF) / 255.0f,
          FLOAT((col >> 24) & 0xFF) / 255.0f};
}

// ------------------------------------------------------------------------------------------ the passes

struct CPass {
  COLOR pa_col;
  GfxPolyFace pa_eCull;
  GfxPolyMode pa_eMode;
  BOOL pa_bBiased; // pushed back behind the wire pass that follows
  BOOL pa_bClearsBias;
};

// What one draw needs besides the passes: whether it is skinned and lit, where its vertex colours and
// texture coordinates come from.
struct CDrawSetup {
  BOOL ds_bSkinned = FALSE;
  BOOL ds_bLit = FALSE;
  INDEX ds_iColorChannel = -1; // -1: no vertex colours
  CTexture *ds_ptex = nullptr;  // null: the built-in texel
  INDEX ds_iUVChannel = -1;
  Vector4f ds_avLighting[9] = {};
};

// Whatever a draw leaves on the way out, an exception included: fill mode, back faces culled, no bias.
class CPassStateRestore {
public:
  CPassStateRestore() = default;
  CPassStateRestore(const CPassStateRestore &) = delete;
  CPassStateRestore &operator=(const CPassStateRestore &) = delete;
  ~CPassStateRestore() {
    if (psr_bBiased) shaSetDepthBias(0.0f);
    gfxPolygonMode(GFX_FILL);
    gfxCullFace(GFX_BACK);
  }
  void SetBias(BOOL bBiased) {
    shaSetDepthBias(bBiased ? 1.0f : 0.0f);
    psr_bBiased = bBiased;
  }

private:
  BOOL psr_bBiased = FALSE;
};

// The passes of a set with visible colours, in drawing order.
std::vector<CPass> PassesOf(const CDefaultShaderArgs &dsa) {
  const COLOR colBackFill = dsa.dsa_colBackFill.value, colBackWire = dsa.dsa_colBackWire.value;
  const COLOR colFrontFill = dsa.dsa_colFrontFill.value, colFrontWire = dsa.dsa_colFrontWire.value;
  const auto Visible = [](COLOR col) { return (col >> 24) != 0; };
  std::vector<CPass> apa;
  if (Visible(colBackFill)) apa.push_back({colBackFill, GFX_FRONT, GFX_FILL, Visible(colBackWire), FALSE});
  if (Visible(colBackWire)) apa.push_back({colBackWire, GFX_FRONT, GFX_LINE, FALSE, TRUE});
  if (Visible(colFrontFill)) apa.push_back({colFrontFill, GFX_BACK, GFX_FILL, Visible(colFrontWire), FALSE});
  if (Visible(colFrontWire)) apa.push_back({colFrontWire, GFX_BACK, GFX_LINE, FALSE, TRUE});
  return apa;
}

void SetPassState(const CPass &pa, CPassStateRestore &psr) {
  if (pa.pa_bBiased) psr.SetBias(TRUE);
  if (pa.pa_bClearsBias) psr.SetBias(FALSE);
  gfxCullFace(pa.pa_eCull);
  gfxPolygonMode(pa.pa_eMode);
  if ((pa.pa_col >> 24) == 0xFF) {
    gfuSetBlendType(GFU_BT_OPAQUE);
    gfxEnableDepthWrite();
  } else {
    gfuSetBlendType(GFU_BT_TRANSLUCENT);
    gfxDisableDepthWrite();
  }
  gfuSetSimpleShaderColor(pa.pa_col);
  const Vector4f vColor = ColorToVector(pa.pa_col);
  const FLOAT afColor[4] = {vColor.x, vColor.y, vColor.z, vColor.w};
  gfxSetVertexProgramConstants(REGISTER_PASS_COLOR, 1, afColor);
}

// ------------------------------------------------------------------------------------- with programs

void DrawWithPrograms(const CDefaultShaderArgs &dsa, const CDrawSetup &ds, const std::vector<CPass> &apa) {
  gfxResetStreams();
  shaBindInputArray(0, SHA_POSITION);
  if (ds.ds_bLit) {
    gfxSetVertexProgramConstants(REGISTER_LIGHTING, 9, &ds.ds_avLighting[0].x);
    shaBindInputArray(1, SHA_NORMAL);
  }
  FLOAT afFactors[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  // The simple shader loads programs of its own: the shader's are selected after it.
  if (ds.ds_iColorChannel >= 0) {
    shaBindInputArray(2, ds.ds_iColorChannel);
    afFactors[0] = 1.0f;
    afFactors[1] = 0.0f;
    gfuSetSimpleShader(GFU_SHD_POS_COL);
  } else {
    gfuSetSimpleShader(GFU_SHD_POS);
  }
  gfxSetVertexProgram(g_aulPrograms[(ds.ds_bSkinned ? 1 : 0) + (ds.ds_bLit ? 2 : 0)]);
  gfxSetPixelProgram(g_aulPrograms[DSP_PIXEL]);
  gfxSetVertexProgramConstants(REGISTER_COLOR_FACTORS, 1, afFactors);
  gfxSetMatrixConstants(GFX_MODELVIEWPROJ, REGISTER_MATRIX);
  if (ds.ds_bSkinned) {
    UploadBones(REGISTER_PALETTE);
    shaBindInputArray(INPUT_INDICES, SHA_INDICES);
  }
  gfxDisableAlphaTest();
  gfxEnableDepthTest();
  if (ds.ds_ptex != nullptr) {
    gfuSetTexture(0, ds.ds_ptex, 0);
    shaBindInputArray(3, ds.ds_iUVChannel);
    const FLOAT afUV[4] = {dsa.dsa_fScaleU.value, dsa.dsa_fScaleV.value, dsa.dsa_fOffsetU.value,
                           dsa.dsa_fOffsetV.value};
    gfxSetVertexProgramConstants(REGISTER_UV_TRANSFORM, 1, afUV);
  } else {
    gfxBindTexture(0, gfx_ulGreyTexture);
    gfxSetTextureWrapping(0, GFX_REPEAT, GFX_REPEAT, GFX_REPEAT);
  }
  CPassStateRestore psr;
  for (const CPass &pa : apa) {
    SetPassState(pa, psr);
    shaDrawPrimitives();
  }
  // The streams point into the caller's arrays: none stays bound after the draw.
  gfxResetStreams();
}

// -------------------------------------------------------------------------------------- without programs

// What the vertex program computes before the pass colour: the position (skinned by its one bone), the
// lighting sum at the normal and the vertex-colour factor; and the texture coordinates.
struct CVertexInputs {
  std::vector<Vector3f> vi_avPositions;
  std::vector<Vector4f> vi_avLight;  // the coefficient sum, when lit
  std::vector<Vector4f> vi_avFactor; // vertex colour x c6.x + c6.y
  std::vector<Vector3f> vi_avUV;
};

Vector3f Transform(const FLOAT *pfRows, const Vector3f &v, FLOAT fW) {
  return {pfRows[0] * v.x + pfRows[1] * v.y + pfRows[2] * v.z + pfRows[3] * fW,
          pfRows[4] * v.x + pfRows[5] * v.y + pfRows[6] * v.z + pfRows[7] * fW,
          pfRows[8] * v.x + pfRows[9] * v.y + pfRows[10] * v.z + pfRows[11] * fW};
}

Vector4f LightAt(const Vector4f avSH[9], Vector3f vN) {
  const FLOAT x = vN.x, y = vN.y, z = vN.z;
  const FLOAT afTerm[9] = {1.0f, x, y, z, z * x, z * y, x * y, 3.0f * z * z - 1.0f, x * x - y * y};
  Vector4f v = {0.0f, 0.0f, 0.0f, 0.0f};
  for (INDEX i = 0; i < 9; i++) {
    v.x += avSH[i].x * afTerm[i];
    v.y += avSH[i].y * afTerm[i];
    v.z += avSH[i].z * afTerm[i];
    v.w += avSH[i].w * afTerm[i];
  }
  return v;
}

CVertexInputs ComputeVertexInputs(const CDefaultShaderArgs &dsa, const CDrawSetup &ds, INDEX ctVertices) {
  CVertexInputs vi;
  const CMappedInput miPos(SHA_POSITION), miNormal(SHA_NORMAL), miIndices(SHA_INDICES);
  const CMappedInput miColor(std::max(ds.ds_iColorChannel, INDEX(0)));
  const CMappedInput miUV(std::max(ds.ds_iUVChannel, INDEX(0)));
  INDEX ctBones = 0;
  const Matrix34f *pmPalette = ds.ds_bSkinned ? shaGetBoneMatrices(ctBones) : nullptr;
  vi.vi_avPositions.resize(size_t(ctVertices));
  vi.vi_avFactor.resize(size_t(ctVertices), Vector4f{1.0f, 1.0f, 1.0f, 1.0f});
  if (ds.ds_bLit) vi.vi_avLight.resize(size_t(ctVertices));
  if (ds.ds_ptex != nullptr) vi.vi_avUV.resize(size_t(ctVertices));
  for (INDEX i = 0; i < ctVertices; i++) {
    const Vector4f vP = ReadElement(miPos.Get(), i);
    Vector3f vPos = {vP.x, vP.y, vP.z};
    // One bone a vertex, as the programs skin; an index outside the palette leaves the vertex as it is.
    const INDEX iBone = pmPalette != nullptr ? ReadBoneIndex(miIndices.Get(), i) : -1;
    const FLOAT *pfBone = iBone >= 0 && iBone < ctBones ? &pmPalette[iBone].m00 : nullptr;
    if (pfBone != nullptr) vPos = Transform(pfBone, vPos, 1.0f);
    vi.vi_avPositions[size_t(i)] = vPos;
    if (ds.ds_bLit) {
      const Vector4f vN4 = ReadElement(miNormal.Get(), i);
      Vector3f vN = {vN4.x, vN4.y, vN4.z};
      if (pfBone != nullptr) {
        vN = Transform(pfBone, vN, 0.0f);
        const FLOAT fLength = std::sqrt(vN.x * vN.x + vN.y * vN.y + vN.z * vN.z);
        if (fLength > 0.0f) vN = {vN.x / fLength, vN.y / fLength, vN.z / fLength};
      }
      vi.vi_avLight[size_t(i)] = LightAt(ds.ds_avLighting, vN);
    }
    if (ds.ds_iColorChannel >= 0) vi.vi_avFactor[size_t(i)] = ReadElement(miColor.Get(), i);
    if (ds.ds_ptex != nullptr) {
      const Vector4f vUV = ReadElement(miUV.Get(), i);
      vi.vi_avUV[size_t(i)] = {vUV.x * dsa.dsa_fScaleU.value + dsa.dsa_fOffsetU.value,
                               vUV.y * dsa.dsa_fScaleV.value + dsa.dsa_fOffsetV.value, 0.0f};
    }
  }
  return vi;
}

// The vertex colours of a pass as the vertex program outputs them (saturated).
std::vector<COLOR> PassColors(const CVertexInputs &vi, const CDrawSetup &ds, COLOR colPass) {
  const Vector4f vPass = ColorToVector(colPass);
  std::vector<COLOR> acol(vi.vi_avPositions.size());
  for (size_t i = 0; i < acol.size(); i++) {
    Vector4f v = vPass;
    if (ds.ds_bLit) {
      const Vector4f &vLight = vi.vi_avLight[i];
      v = {vLight.x * vPass.x, vLight.y * vPass.y, vLight.z * vPass.z, vPass.w};
    }
    const Vector4f &vFactor = vi.vi_avFactor[i];
    acol[i] = PackColor({v.x * vFactor.x, v.y * vFactor.y, v.z * vFactor.z, v.w * vFactor.w});
  }
  return acol;
}

// The texture as the pixel program reads it: colour doubled and saturated, alpha as it is. Null for a
// texture without texels.
Ptr<CTexture> DoubledCopy(CTexture &tex) {
  const PIX pixWidth = tex.GetWidth(), pixHeight = tex.GetHeight();
  if (pixWidth <= 0 || pixHeight <= 0) return nullptr;
  const COLOR *pcolSource = tex.LockPixels(TRUE);
  if (pcolSource == nullptr) return nullptr;
  const size_t ctTexels = size_t(pixWidth) * size_t(pixHeight);
  std::vector<COLOR> acol(ctTexels);
  for (size_t i = 0; i < ctTexels; i++) {
    const COLOR col = pcolSource[i];
    const auto Doubled = [col](INDEX iShift) { return std::min<ULONG>(((col >> iShift) & 0xFF) * 2, 0xFF); };
    acol[i] = (col & 0xFF000000) | (Doubled(16) << 16) | (Doubled(8) << 8) | Doubled(0);
  }
  CStaticTexture *pstx = memNew<CStaticTexture>();
  Ptr<CTexture> ptx(pstx);
  pstx->Create(pixWidth, pixHeight, TXF_RGBA8, 0);
  pstx->SetPixels(acol.data());
  return ptx;
}

// The software renderer runs no program text: each pass is drawn through the simple shaders with the vertex
// colours and texture coordinates that the programs would compute. The built-in texel doubled is white, so
// an untextured pass draws its vertex colours alone.
INDEX DrawWithoutPrograms(const CDefaultShaderArgs &dsa, CDrawSetup &ds, const std::vector<CPass> &apa) {
  const INDEX ctVertices = shaGetVertexCount();
  if (ctVertices <= 0 || !shaIsInputArrayPresent(SHA_POSITION)) return -1;
  Ptr<CTexture> ptxDoubled;
  if (ds.ds_ptex != nullptr) {
    ptxDoubled = DoubledCopy(*ds.ds_ptex);
    if (ptxDoubled.Get() == nullptr) ds.ds_ptex = nullptr;
  }
  const CVertexInputs vi = ComputeVertexInputs(dsa, ds, ctVertices);
  gfxDisableAlphaTest();
  gfxEnableDepthTest();
  if (ptxDoubled.Get() != nullptr) {
    gfuSetTexture(0, ptxDoubled.Get(), 0);
  } else {
    gfxBindTexture(0, gfx_ulGreyTexture);
    gfxSetTextureWrapping(0, GFX_REPEAT, GFX_REPEAT, GFX_REPEAT);
  }
  CPassStateRestore psr;
  for (const CPass &pa : apa) {
    SetPassState(pa, psr);
    const std::vector<COLOR> acol = PassColors(vi, ds, pa.pa_col);
    gfuSetSimpleShader(ptxDoubled.Get() != nullptr ? GFU_SHD_POS_TEX_COL : GFU_SHD_POS_COL);
    gfxResetStreams();
    gfxSetStream(GFU_SSI_POS, vi.vi_avPositions.data(), GFX_FLOAT3, SLONG(vi.vi_avPositions.size() * 12), 12);
    gfxSetStream(GFU_SSI_COL, acol.data(), GFX_UBYTE4N, SLONG(acol.size() * 4), 4);
    if (ptxDoubled.Get() != nullptr) {
      gfxSetStream(GFU_SSI_TEX, vi.vi_avUV.data(), GFX_FLOAT3, SLONG(vi.vi_avUV.size() * 12), 12);
    }
    shaDrawPrimitives();
  }
  gfxResetStreams();
  return INDEX(apa.size());
}

// ------------------------------------------------------------------------------------------- programs

void DeletePrograms() {
  for (INDEX i = 0; i < DSP_COUNT; i++) {
    if (g_aulPrograms[i] == 0) continue;
    if (i == DSP_PIXEL) {
      gfxDeletePixelProgram(g_aulPrograms[i]);
    } else {
      gfxDeleteVertexProgram(g_aulPrograms[i]);
    }
    g_aulPrograms[i] = 0;
  }
}

CDefaultShaderArgs *DefaultArgsOf(CShaderArgs *psa) {
  CDefaultShaderArgs *pdsa = dynamic_cast<CDefaultShaderArgs *>(psa);
  if (pdsa == nullptr) DBG_CODEGUARD_ONCE();
  return pdsa;
}

CResource *DefaultShaderReplacement() { return shaDefaultShader.Get(); }

// The engine's module file. The engine makes it at start-up without a default resource, which the lookup of
// a file through its default resource would need, so it is taken by its path. Without it (a program that
// starts the graphics alone) the shader still serves, belonging to no file.
CResourceFile *EngineModuleFile() {
  CString strMapped;
  CResourceFile *prf = resFindFile(ENGINE_MODULE_FILE, strMapped);
  if (prf != nullptr) return prf;
  try {
    return resObtainFile(ENGINE_MODULE_FILE);
  } catch (const CException &ex) {
    conWarning("The default shader belongs to no file: %1\n", ex.GetMessage());
    return nullptr;
  }
}

} // namespace

// --------------------------------------------------------------------------------------------- arguments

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

// ---------------------------------------------------------------------------------------------- functions

void shaSetDepthBias(FLOAT fBias) { gfxPolygonOffset(fBias, fBias); }

void shaDefaultShaderSetup(CShader *psh) {
  psh->sh_pfnInit = &shaDefaultShaderInit;
  psh->sh_pfnGetState = &shaDefaultShaderGetState;
  psh->sh_psaDefault = memNew<CDefaultShaderArgs>();
  psh->sh_psaScratch = memNew<CDefaultShaderArgs>();
}

void shaDefaultShaderInit(CShader *psh) {
  psh->sh_pfnRender = &shaDefaultShaderRender;
  psh->sh_pfnRelease = &shaDefaultShaderRelease;
  DeletePrograms();
  const std::string strPlainSkinned = SkinnedText(PlainVertexText());
  const std::string strLitSkinned = SkinnedText(LitVertexText());
  g_aulPrograms[DSP_PLAIN] = gfxCreateProgram(PlainVertexText().c_str(), TRUE);
  g_aulPrograms[DSP_LIT] = gfxCreateProgram(LitVertexText().c_str(), TRUE);
  g_aulPrograms[DSP_PLAIN_SKINNED] = gfxCreateProgram(strPlainSkinned.c_str(), TRUE);
  g_aulPrograms[DSP_LIT_SKINNED] = gfxCreateProgram(strLitSkinned.c_str(), TRUE);
  g_aulPrograms[DSP_PIXEL] = gfxCreateProgram(PixelText().c_str(), FALSE);
}

void shaDefaultShaderRelease() { DeletePrograms(); }

void shaDefaultShaderGetState(CShaderArgs *psa, CShaderState &ss) {
  const CDefaultShaderArgs *pdsa = DefaultArgsOf(psa);
  if (pdsa == nullptr) return;
  const auto Alpha = [](const CShaderArgValCOLOR &sav) { return sav.value >> 24; };
  const auto Solid = [&](const CShaderArgValCOLOR &sav) { return Alpha(sav) == 0 || Alpha(sav) == 0xFF; };
  ss = CShaderState();
  ss.ss_bOpaque = Solid(pdsa->dsa_colFrontWire) && Solid(pdsa->dsa_colFrontFill) && Solid(pdsa->dsa_colBackWire) &&
                  Solid(pdsa->dsa_colBackFill);
  ss.ss_bSingleSided = Alpha(pdsa->dsa_colBackWire) == 0 && Alpha(pdsa->dsa_colBackFill) == 0;
  ss.ss_bUnlit = pdsa->dsa_bUnlit.value;
  ss.ss_btBlendType = ss.ss_bOpaque ? GFU_BT_OPAQUE : GFU_BT_TRANSLUCENT;
  // Without an API (no constant registers) the shader skins no bones rather than a negative number.
  ss.ss_ctMaxBoneMatrices = std::max(INDEX(0), (gfx_ctVertexProgramConstants - REGISTERS_BESIDES_PALETTE) / 3);
}

INDEX shaDefaultShaderRender(CShaderArgs *psa) {
  if (psa == nullptr) return -1;
  CDefaultShaderArgs *pdsa = DefaultArgsOf(psa);
  if (pdsa == nullptr) return 0;
  const CDefaultShaderArgs &dsa = *pdsa;

  CDrawSetup ds;
  ds.ds_bSkinned = shaGetBoneWeightCount() >= 1;
  ds.ds_bLit = !dsa.dsa_bUnlit.value && shaIsInputArrayPresent(SHA_NORMAL);
  if (ds.ds_bLit) {
    renComputeObjectLighting();
    renGetObjectSH(ds.ds_avLighting, FALSE);
  }
  // Only colour channels carry vertex colours: a texture-coordinate set named here is no colour.
  const INDEX iColor = FindInput(dsa.dsa_idColorMap.value);
  if (iColor >= SHA_COLOR0 && iColor <= SHA_COLOR7 && shaIsInputArrayPresent(iColor)) {
    ds.ds_iColorChannel = iColor;
  }
  CTexture *ptex = dsa.dsa_ptexTexture.value.Get();
  if (ptex != nullptr && !dsa.dsa_idUVMap.value.IsEmpty()) {
    ds.ds_ptex = ptex;
    ds.ds_iUVChannel = std::max(INDEX(0), shaFindInputArray(dsa.dsa_idUVMap.value));
  }

  const std::vector<CPass> apa = PassesOf(dsa);
  if (apa.empty()) return -1;
  if (g_aulPrograms[DSP_PLAIN] == 0) return DrawWithoutPrograms(dsa, ds, apa);
  DrawWithPrograms(dsa, ds, apa);
  return INDEX(apa.size());
}

// ------------------------------------------------------------------------------------------------ service

void shaStartDefaultShader() {
  CShader *psh = shaDefaultShader.Get();
  if (psh == nullptr) {
    CResourceFile *prf = EngineModuleFile();
    BOOL bIDTaken = FALSE;
    if (prf != nullptr) {
      const Ptr<CResource> prs = prf->GetResourceByID(SHA_DEFAULT_SHADER_ID);
      psh = dynamic_cast<CShader *>(prs.Get());
      bIDTaken = prs.Get() != nullptr && psh == nullptr;
    }
    if (psh == nullptr) {
      psh = memNew<CShader>(&shaDefaultShaderSetup);
      shaDefaultShader = psh;
      // Two resources of one ID would make the file ambiguous: the shader then belongs to none.
      if (bIDTaken) {
        conWarning("Resource %1 of %2 is no shader; the default shader belongs to no file.\n", SHA_DEFAULT_SHADER_ID,
                   ENGINE_MODULE_FILE);
      } else if (prf != nullptr) {
        prf->AddNamedResource(SHA_DEFAULT_SHADER_ID, "Default", psh);
      }
    }
    shaDefaultShader = psh;
  }
  // A shader of that ID read from a file has no functions of its own yet.
  if (psh->sh_pfnInit == nullptr && psh->sh_psaDefault == nullptr) shaDefaultShaderSetup(psh);
  if (psh->sh_pfnInit != nullptr) psh->sh_pfnInit(psh);
  memDeleteObject(shaDefaultShaderArgs);
  shaDefaultShaderArgs = memNew<CDefaultShaderArgs>();
  shaSetDefaultShader(psh, shaDefaultShaderArgs);
  // A start over a running shader registers the creator once all the same.
  resUnregisterReplacementCreator(IDENT("CShader"), &DefaultShaderReplacement);
  resRegisterReplacementCreator(IDENT("CShader"), &DefaultShaderReplacement);
}

void shaEndDefaultShader() {
  resUnregisterReplacementCreator(IDENT("CShader"), &DefaultShaderReplacement);
  CShader *psh = shaDefaultShader.Get();
  if (psh != nullptr && psh->sh_pfnRelease != nullptr) psh->sh_pfnRelease();
  if (shaGetDefaultShader() == psh) shaSetDefaultShader(nullptr, nullptr);
  memDeleteObject(shaDefaultShaderArgs);
  shaDefaultShaderArgs = nullptr;
  shaDefaultShader = nullptr;
}
