#include "engine/render/ShaderInputs.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"

INDEX sha_ctMaxPrimitives = -1;

MD_MODULE("Engine");

MD_BEGIN_ENUM(ShaChannel)
MD_VALUE(SHA_CHANNEL_NONE)
MD_VALUE(SHA_POSITION)
MD_VALUE(SHA_NORMAL)
MD_VALUE(SHA_TANGENT)
MD_VALUE(SHA_WEIGHTS)
MD_VALUE(SHA_INDICES)
MD_VALUE(SHA_TEXCOORD0)
MD_VALUE(SHA_TEXCOORD1)
MD_VALUE(SHA_TEXCOORD2)
MD_VALUE(SHA_TEXCOORD3)
MD_VALUE(SHA_TEXCOORD4)
MD_VALUE(SHA_TEXCOORD5)
MD_VALUE(SHA_TEXCOORD6)
MD_VALUE(SHA_TEXCOORD7)
MD_VALUE(SHA_COLOR0)
MD_VALUE(SHA_COLOR1)
MD_VALUE(SHA_COLOR2)
MD_VALUE(SHA_COLOR3)
MD_VALUE(SHA_COLOR4)
MD_VALUE(SHA_COLOR5)
MD_VALUE(SHA_COLOR6)
MD_VALUE(SHA_COLOR7)
MD_VALUE(SHA_INDEX)
MD_VALUE(SHA_OFFSET)
MD_END_ENUM();

MD_VARIABLE(sha_ctMaxPrimitives, 2);

namespace {

struct CShaderInputs {
  CShaderInputArray si_aArrays[SHA_INPUT_SLOTS];
  INDEX si_ctVertices = 0;
  GfxPrimitive si_ePrimitive = GFX_POINTS;
  INDEX si_ctPrimitives = 0;
  // The index slot's array has been handed to the API for this batch. Setting the slot or clearing the
  // table drops it, so the usage type stays what the caller set for everyone who reads the slot later.
  BOOL si_bIndicesBound = FALSE;
};

CShaderInputs &Inputs() {
  static CShaderInputs s_si;
  return s_si;
}

struct CBonePalette {
  const Matrix34f *bp_pmBones = nullptr;
  INDEX bp_ctBones = 0;
  INDEX bp_ctWeights = 2;
};
CBonePalette _bpPalette;

// The bytes of one element, 0 for a type that is none of the stream types.
SLONG ElementSize(GfxUsageType eFormat) {
  switch (eFormat) {
  case GFX_UBYTE4N:
  case GFX_SWORD2:
  case GFX_FLOAT:
  case GFX_ULONG:
    return 4;
  case GFX_SWORD4:
  case GFX_FLOAT2:
    return 8;
  case GFX_FLOAT3:
    return 12;
  case GFX_FLOAT4:
    return 16;
  case GFX_UWORD:
    return 2;
  }
  return 0;
}

BOOL IsChannel(INDEX iChannel) {
  return iChannel >= 0 && iChannel < SHA_INPUT_SLOTS;
}

void SetSlot(INDEX iChannel, const CShaderInputArray &sia) {
  if (!IsChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CShaderInputs &si = Inputs();
  si.si_aArrays[iChannel] = sia;
  if (iChannel == SHA_INDEX) si.si_bIndicesBound = FALSE;
  if (iChannel != SHA_POSITION) return;
  const SLONG slStride = sia.sia_slStride != 0 ? sia.sia_slStride : ElementSize(sia.sia_eFormat);
  si.si_ctVertices = slStride > 0 && sia.sia_slSize > 0 ? sia.sia_slSize / slStride : 0;
}

// Hands the index slot to the API: in memory as a pointer and a count, in a vertex buffer as the first index
// and a count, both in elements of 16 or 32 bits. FALSE when the slot does not say what its elements are.
BOOL BindIndices(const CShaderInputArray &sia) {
  if (sia.sia_eFormat == GfxUsageType(0)) return FALSE;
  const GfxUsageType eIndex = sia.sia_eFormat == GFX_UWORD ? GFX_UWORD : GFX_ULONG;
  const SLONG slElement = ElementSize(eIndex);
  const INDEX ctIndices = sia.sia_slSize / slElement;
  if (sia.sia_ulVertexBuffer != 0) {
    gfxSetIndexBuffer(sia.sia_ulVertexBuffer, sia.sia_slOffset / slElement, ctIndices);
  } else {
    if (sia.sia_pData == nullptr) return FALSE;
    gfxSetIndices(sia.sia_pData, ctIndices, eIndex);
  }
  return TRUE;
}

} // namespace

void shaClearInputArrays() {
  CShaderInputs &si = Inputs();
  for (CShaderInputArray &sia : si.si_aArrays) {
    sia = CShaderInputArray();
  }
  si.si_ctVertices = 0;
  si.si_ctPrimitives = 0;
  si.si_bIndicesBound = FALSE;
}

void shaSetInputArray(INDEX iChannel, ULONG ulVertexBuffer, GfxUsageType eFormat, const void *pData,
                      SLONG slSize, SLONG slStride, IDENT idName) {
  CShaderInputArray sia;
  sia.sia_ulVertexBuffer = ulVertexBuffer;
  // Without a buffer the pointer is the data; with one, callers that pass a pointer mean no offset.
  sia.sia_pData = ulVertexBuffer == 0 ? pData : nullptr;
  sia.sia_slSize = slSize;
  sia.sia_slStride = slStride;
  sia.sia_eFormat = eFormat;
  sia.sia_idName = idName;
  SetSlot(iChannel, sia);
}

void shaSetInputArray(INDEX iChannel, ULONG ulVertexBuffer, GfxUsageType eFormat, SLONG slOffset,
                      SLONG slSize, SLONG slStride, IDENT idName) {
  CShaderInputArray sia;
  sia.sia_ulVertexBuffer = ulVertexBuffer;
  sia.sia_slOffset = slOffset;
  sia.sia_slSize = slSize;
  sia.sia_slStride = slStride;
  sia.sia_eFormat = eFormat;
  sia.sia_idName = idName;
  SetSlot(iChannel, sia);
}

void shaSetPrimitives(GfxPrimitive ePrimitive, INDEX ctPrimitives) {
  Inputs().si_ePrimitive = ePrimitive;
  Inputs().si_ctPrimitives = ctPrimitives;
}

const CShaderInputArray &shaGetInputArray(INDEX iChannel) {
  static const CShaderInputArray s_siaEmpty;
  if (!IsChannel(iChannel)) return s_siaEmpty;
  return Inputs().si_aArrays[iChannel];
}

BOOL shaIsInputArrayPresent(INDEX iChannel) {
  const CShaderInputArray &sia = shaGetInputArray(iChannel);
  return sia.sia_eFormat != GfxUsageType(0) && sia.sia_slSize > 0;
}

INDEX shaFindInputArray(IDENT idName) {
  if (idName == IDENT()) return 0;
  for (INDEX i = 0; i < SHA_INPUT_SLOTS; i++) {
    const CShaderInputArray &sia = Inputs().si_aArrays[i];
    if (sia.sia_slSize > 0 && sia.sia_idName == idName) return i;
  }
  return 0;
}

INDEX shaGetVertexCount() { return Inputs().si_ctVertices; }
GfxPrimitive shaGetPrimitive() { return Inputs().si_ePrimitive; }
INDEX shaGetPrimitiveCount() { return Inputs().si_ctPrimitives; }

void shaBindInputArray(INDEX iStream, INDEX iChannel) {
  if (!IsChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A slot that does not say what its elements are holds nothing an API could read.
  if (!shaIsInputArrayPresent(iChannel)) return;
  const CShaderInputArray &sia = Inputs().si_aArrays[iChannel];
  if (sia.sia_ulVertexBuffer != 0) {
    gfxSetStreamBuffer(iStream, sia.sia_ulVertexBuffer, sia.sia_eFormat, sia.sia_slOffset, sia.sia_slSize,
                       sia.sia_slStride);
    return;
  }
  if (sia.sia_pData == nullptr) return;
  gfxSetStream(iStream, sia.sia_pData, sia.sia_eFormat, sia.sia_slSize, sia.sia_slStride);
}

void shaDrawPrimitives() {
  CShaderInputs &si = Inputs();
  INDEX ctPrimitives = si.si_ctPrimitives;
  if (sha_ctMaxPrimitives >= 0 && sha_ctMaxPrimitives < ctPrimitives) {
    if (sha_ctMaxPrimitives == 0) return;
    ctPrimitives = sha_ctMaxPrimitives;
  }
  const CShaderInputArray &siaIndices = si.si_aArrays[SHA_INDEX];
  if (siaIndices.sia_slSize <= 0) {
    gfxDrawPrimitives(si.si_ePrimitive, ctPrimitives, 0);
    return;
  }
  if (!si.si_bIndicesBound) {
    // Indices that cannot be bound would leave the draw reading whatever an earlier batch bound.
    if (!BindIndices(siaIndices)) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    si.si_bIndicesBound = TRUE;
  }
  gfxDrawIndexedPrimitives(si.si_ePrimitive, ctPrimitives, si.si_ctVertices, 0);
}

void shaSetBoneMatrices(const Matrix34f *pmBones, INDEX ctBones, INDEX ctWeights) {
  _bpPalette.bp_pmBones = pmBones;
  _bpPalette.bp_ctBones = pmBones != nullptr && ctBones > 0 ? ctBones : 0;
  _bpPalette.bp_ctWeights = ctWeights;
}

void shaUploadBoneMatrices(INDEX iFirstRegister) {
  if (_bpPalette.bp_ctBones <= 0) return;
  static_assert(sizeof(Matrix34f) == 12 * sizeof(FLOAT), "a bone is three rows of four FLOATs");
  gfxSetVertexProgramConstants(iFirstRegister, 3 * _bpPalette.bp_ctBones, &_bpPalette.bp_pmBones->m00);
}

INDEX shaGetBoneWeightCount() { return _bpPalette.bp_ctBones >= 1 ? _bpPalette.bp_ctWeights : 0; }

const Matrix34f *shaGetBoneMatrices(INDEX &ctBones) {
  ctBones = _bpPalette.bp_ctBones;
  return ctBones > 0 ? _bpPalette.bp_pmBones : nullptr;
}
