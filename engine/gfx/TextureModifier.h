#pragma once
// A texture modifier: a thin texture that shows another texture with wrapping and a border colour of its
// own. Shaders and materials hold one where they need a texture sampled differently from its defaults; the
// wrapped texture keeps its API texture, and binding the modifier binds that texture with the modifier's
// sampler state. Every forwarding call goes through the counted reference, so a texture still waiting for
// its load or its queued tasks is completed first. A chain of modifiers that leads back to itself answers as
// a modifier without a texture.

#include "core/resources/SmartObject.h"
#include "engine/gfx/Texture.h"

class CTextureModifier : public CTexture {
  MD_DECLARE_CLASS(CTextureModifier)
public:
  Ptr<CTexture> txm_ptxTexture;
  GfxTexWrap txm_eWrapU = GFX_REPEAT;
  GfxTexWrap txm_eWrapV = GFX_REPEAT;
  COLOR txm_colBorder = 0;

  CTextureModifier() = default;

  // The wrapped texture's answers; 0 without one (the format is then TXF_RGBA4).
  PIX GetWidth() override;
  PIX GetHeight() override;
  BOOL HasMipMaps() override;
  BOOL HasAlpha() override;
  BOOL IsCubeMap() override;
  BOOL IsLightmap() override;
  BOOL IsNonPowerOf2() override;
  BOOL IsConstant() override;
  BOOL IsResident() override;
  INDEX GetDeviceMemorySize() override;
  ULONG GetFlags() override;
  TexFormat GetFormat() override;
  // The modifier's own sampler state.
  GfxTexWrap GetWrapU() override { return txm_eWrapU; }
  GfxTexWrap GetWrapV() override { return txm_eWrapV; }
  void GetWrap(GfxTexWrap &eU, GfxTexWrap &eV) override;
  COLOR GetBorderColor() override { return txm_colBorder; }
  void SetBorderColor(COLOR colBorder) override { txm_colBorder = colBorder; }
  void SetWrapU(GfxTexWrap eWrap) override { txm_eWrapU = eWrap; }
  void SetWrapV(GfxTexWrap eWrap) override { txm_eWrapV = eWrap; }
  void SetWrap(GfxTexWrap eU, GfxTexWrap eV) override;
  // The wrapped texture's; 0 and null without one.
  ULONG GetAPIObject() override;
  COLOR *LockPixels(BOOL bReadOnly) override;
  // The wrapped texture owns its API texture: nothing to do here.
  void Upload() override {}
  void ReleaseAPIObject() override {}

private:
  // The wrapped texture's answer, or the neutral one without a texture or when the call comes back to this
  // modifier through a chain of modifiers that loops.
  template <class Result, class Call> Result Forward(Result resNeutral, Call call);

  BOOL txm_bForwarding = FALSE; // a forwarded call is passing through
};
