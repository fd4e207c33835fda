/*
 * Registers CTextureModifier with its stored members and hands questions on to the wrapped
 * texture. Those calls all pass through Forward, which fetches the texture, refuses re-entry by
 * means of txm_bForwarding and otherwise runs the lambda it was given. The wrapping modes stay
 * outside that path: they are read and written on the modifier alone.
 */
#include "engine/gfx/TextureModifier.h"

#include "core/base/Console.h"
#include "core/meta/Registration.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CTextureModifier, CTexture, 3, MDO_CREATABLE)
  MD_MEMBER(txm_ptxTexture, "1").Label("Texture").Flags(SMF_NEW | SMF_NONE | SMF_BROWSE)
  MD_MEMBER(txm_eWrapU, "2").Label("Wrapping U")
  MD_MEMBER(txm_eWrapV, "3").Label("Wrapping V")
  MD_MEMBER(txm_colBorder, "7").Label("Border color").Type("COLOR")
MD_END_CLASS();

template <class Result, class Call> Result CTextureModifier::Forward(Result resNeutral, Call call) {
  CTexture *ptx = txm_ptxTexture.Get();
  if (ptx == nullptr) return resNeutral;
  // All forwarded operations share this flag. With modifier A wrapping B and B wrapping A, A's
  // GetWidth asks B, B asks A again, and that second visit returns 0 instead of recursing without
  // end.
  if (txm_bForwarding) {
    conPrintOnce(CMT_ERROR, "Texture modifier \"%1\" shows itself through its own texture.\n", GetOwnerFileName());
    return resNeutral;
  }
  // Clears the flag on every way out, exceptions included; left TRUE, it would make later calls
  // answer neutrally.
  struct CPassing {
    BOOL &p_bFlag;
    explicit CPassing(BOOL &bFlag) : p_bFlag(bFlag) { p_bFlag = TRUE; }
    ~CPassing() { p_bFlag = FALSE; }
  } passing(txm_bForwarding);
  return call(ptx);
}

// Each answer of the wrapped texture, or a neutral one without it.
#define TXM_FORWARD(Type, Operation, Neutral)                                                                \
  Type CTextureModifier::Operation() {                                                                       \
    return Forward<Type>((Neutral), [](CTexture *ptx) { return ptx->Operation(); });                         \
  }

TXM_FORWARD(PIX, GetWidth, 0)
TXM_FORWARD(PIX, GetHeight, 0)
TXM_FORWARD(BOOL, HasMipMaps, FALSE)
TXM_FORWARD(BOOL, HasAlpha, FALSE)
TXM_FORWARD(BOOL, IsCubeMap, FALSE)
TXM_FORWARD(BOOL, IsLightmap, FALSE)
TXM_FORWARD(BOOL, IsNonPowerOf2, FALSE)
TXM_FORWARD(BOOL, IsConstant, FALSE)
TXM_FORWARD(BOOL, IsResident, FALSE)
TXM_FORWARD(INDEX, GetDeviceMemorySize, 0)
TXM_FORWARD(ULONG, GetFlags, 0)
TXM_FORWARD(TexFormat, GetFormat, TXF_RGBA4)
TXM_FORWARD(ULONG, GetAPIObject, 0)
#undef TXM_FORWARD

COLOR *CTextureModifier::LockPixels(BOOL bReadOnly) {
  return Forward<COLOR *>(nullptr, [bReadOnly](CTexture *ptx) { return ptx->LockPixels(bReadOnly); });
}

void CTextureModifier::GetWrap(GfxTexWrap &eU, GfxTexWrap &eV) {
  eU = txm_eWrapU;
  eV = txm_eWrapV;
}

void CTextureModifier::SetWrap(GfxTexWrap eU, GfxTexWrap eV) {
  txm_eWrapU = eU;
  // A V mode of value 0 takes the U mode.
  txm_eWrapV = INDEX(eV) != 0 ? eV : eU;
}
