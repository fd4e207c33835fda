#pragma once
// A movie texture: the texture a playing movie shows. It holds two API textures in the GFX_YUV format and
// the index of the one currently shown; the movie code fills them with decoded frames, sets the size and
// flips the index. It has no content of its own.

#include "engine/gfx/Texture.h"

class CMovieTexture : public CTexture {
  MD_DECLARE_CLASS(CMovieTexture)
public:
  PIX mt_pixWidth = 0;
  PIX mt_pixHeight = 0;
  ULONG mt_aulTextures[2] = {0, 0};
  INDEX mt_iCurrent = 0; // 0 or 1

  CMovieTexture() = default;
  // Its API textures go with it.
  ~CMovieTexture() override;

  PIX GetWidth() override { return mt_pixWidth; }
  PIX GetHeight() override { return mt_pixHeight; }
  BOOL HasMipMaps() override { return FALSE; }
  BOOL HasAlpha() override { return FALSE; }
  BOOL IsCubeMap() override { return FALSE; }
  BOOL IsLightmap() override { return FALSE; }
  BOOL IsNonPowerOf2() override;
  BOOL IsConstant() override { return FALSE; }
  BOOL IsResident() override { return FALSE; }
  INDEX GetDeviceMemorySize() override;
  ULONG GetFlags() override { return 0; }
  TexFormat GetFormat() override { return TXF_YV12; }
  GfxTexWrap GetWrapU() override { return GFX_CLAMP; }
  GfxTexWrap GetWrapV() override { return GFX_CLAMP; }
  void GetWrap(GfxTexWrap &eU, GfxTexWrap &eV) override;
  COLOR GetBorderColor() override { return 0; }
  void SetBorderColor(COLOR) override {}
  void SetWrapU(GfxTexWrap) override {}
  void SetWrapV(GfxTexWrap) override {}
  void SetWrap(GfxTexWrap, GfxTexWrap) override {}
  // The texture shown now; nothing is uploaded.
  ULONG GetAPIObject() override;
  COLOR *LockPixels(BOOL) override { return nullptr; }
  // Makes both API textures once a size is set.
  void Upload() override;
  void ReleaseAPIObject() override;

  // Deletes the API textures and forgets the size; the movie code calls it when it drops the texture.
  void Clear();
};
