#pragma once
// A texture's stored fields for the texture-content tests, as a texture resource holds them, and zlib helpers
// that show what the packed form holds, and a stand-in for an API that compresses.

#include "core/base/StaticArray.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/TextureContent.h"
#include "engine/gfx/TextureFormat.h"

#include <zlib.h>

#include <cstring>
#include <vector>

struct CTestTexture {
  PIX tt_pixWidth = 0;
  PIX tt_pixHeight = 0;
  ULONG tt_ulFlags = 0;
  TexFormat tt_txfFormat = TXF_RGBA8;
  CStaticArray<UBYTE> tt_aubContent;
  SLONG tt_slContentPos = -1;
  INDEX tt_iStoredFormat = TEX_CURRENT_FORMAT;

  CTestTexture(PIX pixWidth, PIX pixHeight, TexFormat txf, ULONG ulFlags = 0)
      : tt_pixWidth(pixWidth), tt_pixHeight(pixHeight), tt_ulFlags(ulFlags), tt_txfFormat(txf) {}

  TexContentView View() {
    return {tt_pixWidth,   tt_pixHeight,    tt_ulFlags,      tt_txfFormat,
            tt_aubContent, tt_slContentPos, tt_iStoredFormat};
  }
  void SetContent(const std::vector<UBYTE> &aub) {
    tt_aubContent.Clear();
    tt_aubContent.New(INDEX(aub.size()));
    if (!aub.empty()) std::memcpy(tt_aubContent.begin(), aub.data(), aub.size());
  }
  std::vector<UBYTE> Content() const {
    const INDEX ct = tt_aubContent.Count();
    return std::vector<UBYTE>(tt_aubContent.sa_pElements, tt_aubContent.sa_pElements + ct);
  }
  // The content as COLORs (for 32-bit content).
  std::vector<COLOR> Pixels() const {
    std::vector<COLOR> acol(size_t(tt_aubContent.Count()) / 4);
    if (!acol.empty()) std::memcpy(acol.data(), tt_aubContent.sa_pElements, acol.size() * 4);
    return acol;
  }
};

inline std::vector<UBYTE> ZlibPack(const std::vector<UBYTE> &aub) {
  uLongf ulSize = compressBound(uLong(aub.size()));
  std::vector<UBYTE> aubOut(ulSize);
  compress(aubOut.data(), &ulSize, aub.data(), uLong(aub.size()));
  aubOut.resize(ulSize);
  return aubOut;
}

// The bytes of a zlib stream; empty when it is not one.
inline std::vector<UBYTE> ZlibUnpack(const std::vector<UBYTE> &aub, size_t ctMax = 1 << 20) {
  std::vector<UBYTE> aubOut(ctMax);
  uLongf ulSize = uLongf(ctMax);
  if (uncompress(aubOut.data(), &ulSize, aub.data(), uLong(aub.size())) != Z_OK) return {};
  aubOut.resize(ulSize);
  return aubOut;
}

inline std::vector<UBYTE> ColorBytes(const std::vector<COLOR> &acol) {
  std::vector<UBYTE> aub(acol.size() * 4);
  if (!acol.empty()) std::memcpy(aub.data(), acol.data(), aub.size());
  return aub;
}

inline COLOR Gray(UBYTE ub, UBYTE ubAlpha = 0xFF) {
  return (COLOR(ubAlpha) << 24) | (COLOR(ub) * 0x010101u);
}

// While it lives, the running API claims block compression and its compression entry fills the whole chain
// with CFakeCompressor::FILL, so a test can tell compressed bytes from bytes nobody wrote.
class CFakeCompressor {
public:
  static constexpr UBYTE FILL = 0xC5;
  CFakeCompressor() : fc_pfOld(gfxFunctionTable.gfxCompressTexture), fc_ulOldFlags(gfx_ulAPIFlags) {
    gfxFunctionTable.gfxCompressTexture = &Fill;
    gfx_ulAPIFlags |= GFX_TEXTURE_COMPRESSION;
  }
  ~CFakeCompressor() {
    gfxFunctionTable.gfxCompressTexture = fc_pfOld;
    gfx_ulAPIFlags = fc_ulOldFlags;
  }
  CFakeCompressor(const CFakeCompressor &) = delete;
  CFakeCompressor &operator=(const CFakeCompressor &) = delete;

private:
  static void Fill(const ULONG *, void *pvDestination, PIX pixWidth, PIX pixHeight, INDEX,
                   GfxColorFormat eFormat) {
    std::memset(pvDestination, FILL, size_t(texCalcImageSize(16, pixWidth, pixHeight, 1, eFormat)));
  }
  decltype(gfxFunctionTable.gfxCompressTexture) fc_pfOld;
  ULONG fc_ulOldFlags;
};
