/*
 * Moves texture content between three forms: unpacked mip chains, a zlib stream, and 32-bit pixels
 * in a caller's buffer. The functions keep no state of their own; they write through the
 * references in the view, so even a const view lets them change the texture's array, flags and
 * format, and these three must always agree. Content read under an older format number has to pass
 * through texConvertOldContent before the other functions can interpret it. After that,
 * texPackContent and texUnpackContent are the two directions of packing, while texSetContent and
 * texExpandContent are the two directions between content and plain pixels. Unpacked content of
 * the uncompressed formats takes 32 bits a pixel even for GFX_RGB8; only its packed form uses 3
 * bytes.
 */
#include "engine/gfx/TextureContent.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "engine/gfx/BlockImage.h"
#include "engine/gfx/ImageRows.h"
#include "engine/gfx/MipMaps.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The area of a 64x64 image: base levels are skipped only while the image is larger than this.
constexpr PIX BASE_MIP_AREA = 4096;

GfxColorFormat ContentFormat(const TexContentView &tcv) {
  return texGetContentFormat(tcv.tcv_txfFormat);
}

BOOL IsCompressedContent(const TexContentView &tcv) {
  const GfxColorFormat eFormat = ContentFormat(tcv);
  return eFormat == GFX_RGBc || eFormat == GFX_RGBcA || eFormat == GFX_RGBAc;
}

// Bytes of one face's chain in the content format.
SLONG FaceChainBytes(const TexContentView &tcv) {
  return texCalcImageSize(16, tcv.tcv_pixWidth, tcv.tcv_pixHeight, 1, ContentFormat(tcv));
}

SQUAD Level0Pixels(const TexContentView &tcv) {
  // Widened before multiplying, so that large sides do not overflow a 32-bit product.
  return SQUAD(tcv.tcv_pixWidth) * tcv.tcv_pixHeight;
}

// Bytes a pixel of packed level-0 content.
INDEX PackedPixelBytes(const TexContentView &tcv) {
  return ContentFormat(tcv) == GFX_RGB8 ? 3 : 4;
}

// Bytes that the packed form compresses: level 0 of every face, or the whole content when block-compressed.
SQUAD PackedInputSize(const TexContentView &tcv) {
  if (IsCompressedContent(tcv)) return texGetContentSize(tcv);
  // A 64x64 cube map in GFX_RGB8 gives 6 * 4096 * 3 = 73728 bytes. Lower levels are not counted,
  // because unpacking computes them again.
  return SQUAD(texCountFaces(tcv)) * Level0Pixels(tcv) * PackedPixelBytes(tcv);
}

// The old array is cleared before the copy, so pubBytes must not point into the content itself.
// The flags are left to the caller, who must bring TXF_PACKED into line with the new bytes.
void ReplaceContent(const TexContentView &tcv, const UBYTE *pubBytes, size_t ctBytes) {
  CStaticArray<UBYTE> &aub = tcv.tcv_aubContent;
  aub.Clear();
  aub.New(INDEX(ctBytes));
  if (ctBytes > 0) std::memcpy(aub.begin(), pubBytes, ctBytes);
}

// Replaces the content by a zlib stream of the bytes and marks it packed.
void PackBytes(const TexContentView &tcv, const UBYTE *pubBytes, size_t ctBytes) {
  // compressBound gives the largest size the stream can take; compress then lowers ulPacked to the
  // size really used, and only that many bytes are kept. The content is replaced after compression
  // has finished, so pubBytes may point into the content array, and a throw leaves the old content
  // in place.
  uLongf ulPacked = compressBound(uLong(ctBytes));
  std::vector<UBYTE> aubPacked(ulPacked);
  if (compress(aubPacked.data(), &ulPacked, pubBytes, uLong(ctBytes)) != Z_OK) {
    errThrowF("Texture content cannot be packed.");
  }
  ReplaceContent(tcv, aubPacked.data(), ulPacked);
  tcv.tcv_ulFlags |= TXF_PACKED;
}

// Every face's compressed chain, one after the other; FALSE (and a log line) when a face could not be
// compressed.
BOOL CompressFaces(const TexContentView &tcv, const COLOR *pcolFaces, GfxColorFormat eFormat,
                   std::vector<UBYTE> &aubChains) {
  const PIX w = tcv.tcv_pixWidth;
  const PIX h = tcv.tcv_pixHeight;
  const INDEX ctFaces = texCountFaces(tcv);
  const SQUAD ctPixels = Level0Pixels(tcv);
  const SQUAD ctChain = texCalcImageSize(16, w, h, 1, eFormat);
  // The chains go to a separate buffer and the texture is not touched, so a caller can drop a
  // partial result when a later face fails. Input faces lie ctPixels COLORs apart (level 0 only),
  // output faces ctChain bytes apart.
  aubChains.assign(size_t(ctChain * ctFaces), 0);
  for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
    if (!texCompressImage(pcolFaces + iFace * ctPixels, aubChains.data() + iFace * ctChain, w, h, eFormat)) {
      conWarning("Texture of %1x%2 cannot be compressed by the graphics API; its content stays as it was.\n", w,
                 h);
      return FALSE;
    }
  }
  return TRUE;
}

// A lightmap stored as number 7 in an uncompressed format becomes a TXF_RGBc texture. Too small a lightmap
// cannot be compressed and stays as it is, in its own format, rather than become a compressed texture
// without defined pixels.
void CompressOldLightmap(const TexContentView &tcv, const CString &strFileName) {
  const PIX w = tcv.tcv_pixWidth;
  const PIX h = tcv.tcv_pixHeight;
  if (w < 4 || h < 4) return;
  if (texGetContentSize(tcv) < 1)
    throw CFileException("Texture content is incomplete; please recreate!", strFileName);
  std::vector<UBYTE> aubChains;
  // Packed content is expanded into a temporary buffer first; unpacked content is read where it
  // lies. Both then have the same layout, with faces one 32-bit chain apart.
  const UBYTE *pubChains = tcv.tcv_aubContent.begin();
  if (tcv.tcv_ulFlags & TXF_PACKED) {
    aubChains.resize(size_t(texGetContentSize(tcv)));
    texUnpackContent(tcv, aubChains.data());
    pubChains = aubChains.data();
  } else if (!texContentMatchesSize(tcv)) {
    throw CFileException("Texture content is incomplete; please recreate!", strFileName);
  }
  // Level 0 of every face, one after the other.
  const INDEX ctFaces = texCountFaces(tcv);
  const SQUAD ctSourceChain = FaceChainBytes(tcv);
  const SQUAD ctPixels = Level0Pixels(tcv);
  std::vector<COLOR> acolLevels(size_t(ctPixels * ctFaces));
  for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
    std::memcpy(acolLevels.data() + iFace * ctPixels, pubChains + iFace * ctSourceChain,
                size_t(ctPixels) * sizeof(COLOR));
  }
  // Without a compressor it stays as it is too, in its own format.
  std::vector<UBYTE> aubCompressed;
  // The source format still applies here, since the view's format changes only after success.
  // Returning now leaves content, format and flags untouched.
  if (!CompressFaces(tcv, acolLevels.data(), GFX_RGBc, aubCompressed)) return;
  ReplaceContent(tcv, aubCompressed.data(), aubCompressed.size());
  tcv.tcv_txfFormat = TXF_RGBc;
  // The new content is plain compressed chains, so TXF_PACKED must go, or the next reader would
  // hand the blocks to zlib.
  tcv.tcv_ulFlags = (tcv.tcv_ulFlags & ~ULONG(TXF_PACKED)) | TXF_MIPMAPS | TXF_FASTDXTC;
}

} // namespace

INDEX texCountFaces(const TexContentView &tcv) {
  return (tcv.tcv_ulFlags & TXF_CUBEMAP) ? 6 : 1;
}

SLONG texGetContentSize(const TexContentView &tcv) {
  if (tcv.tcv_pixWidth < 1 || tcv.tcv_pixHeight < 1) return 0;
  if (ContentFormat(tcv) == GFX_TEXFORMAT_NONE) return 0;
  // The complete chain is counted whether or not TXF_MIPMAPS is set, so the content layout does
  // not depend on that flag.
  return texCalcTextureSize(tcv.tcv_pixWidth, tcv.tcv_pixHeight, 1, TRUE, tcv.tcv_ulFlags & TXF_CUBEMAP,
                            ContentFormat(tcv));
}

BOOL texContentMatchesSize(const TexContentView &tcv) {
  // The array is not looked at here, so TRUE for packed content does not promise that it will
  // unpack.
  if (tcv.tcv_ulFlags & TXF_PACKED) return TRUE;
  const SLONG slSize = texGetContentSize(tcv);
  return slSize > 0 && tcv.tcv_aubContent.Count() == slSize;
}

SQUAD texCountResidentPixels(const TexContentView &tcv) {
  return texCountChainPixels(tcv.tcv_pixWidth, tcv.tcv_pixHeight) * texCountFaces(tcv);
}

// The stored format number is not advanced here, so this must run once for each read: a second run
// on number 6 would cut another 4 bytes, from the zlib stream itself.
void texConvertOldContent(const TexContentView &tcv, const CString &strFileName) {
  const INDEX iStored = tcv.tcv_iStoredFormat;
  if (iStored >= TEX_CURRENT_FORMAT) return;
  if (tcv.tcv_ulFlags & TXF_LIGHTMAP) {
    if (iStored == 5) tcv.tcv_ulFlags |= TXF_MIPMAPS;
    // Number 7 is converted here or not at all, since the steps below handle only numbers up to 6.
    if (iStored == 7 && !texIsCompressedFormat(tcv.tcv_txfFormat)) CompressOldLightmap(tcv, strFileName);
    if (iStored == 8) tcv.tcv_ulFlags |= TXF_FASTDXTC;
  }
  CStaticArray<UBYTE> &aub = tcv.tcv_aubContent;
  if (iStored < 6) {
    // Stored in the packed form without its zlib step.
    const SQUAD ctBytes = PackedInputSize(tcv);
    // Longer arrays are accepted and their surplus is dropped: a 64x64 GFX_RGB8 texture needs
    // 12288 bytes, and only those are packed.
    if (ctBytes < 1 || aub.Count() < ctBytes) {
      throw CFileException("Texture content is incomplete; please recreate!", strFileName);
    }
    const std::vector<UBYTE> aubPlain(aub.begin(), aub.begin() + ctBytes);
    PackBytes(tcv, aubPlain.data(), aubPlain.size());
  } else if (iStored == 6) {
    // A 32-bit word before the packed form.
    if (aub.Count() < 4) throw CFileException("Texture content is incomplete; please recreate!", strFileName);
    // The copy is needed because ReplaceContent clears the array before it reads its source.
    const std::vector<UBYTE> aubPacked(aub.begin() + 4, aub.end());
    ReplaceContent(tcv, aubPacked.data(), aubPacked.size());
    tcv.tcv_ulFlags |= TXF_PACKED;
  }
}

void texPackContent(const TexContentView &tcv) {
  // Packing twice would wrap one zlib stream in another, which unpacking could not undo.
  if (tcv.tcv_ulFlags & TXF_PACKED) return;
  if (!texContentMatchesSize(tcv)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Block-compressed content is packed with its lower levels, as unpacking returns it without
  // computing any.
  const UBYTE *pubContent = tcv.tcv_aubContent.begin();
  if (IsCompressedContent(tcv)) {
    PackBytes(tcv, pubContent, size_t(tcv.tcv_aubContent.Count()));
    return;
  }
  const INDEX ctFaces = texCountFaces(tcv);
  const SQUAD ctPixels = Level0Pixels(tcv);
  const INDEX ctPixelBytes = PackedPixelBytes(tcv);
  const SQUAD ctChain = FaceChainBytes(tcv);
  std::vector<UBYTE> aubLevels(size_t(ctFaces * ctPixels * ctPixelBytes));
  for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
    const UBYTE *pubLevel0 = pubContent + iFace * ctChain;
    UBYTE *pubOut = aubLevels.data() + iFace * ctPixels * ctPixelBytes;
    if (ctPixelBytes == 3) {
      // Only blue, green and red survive here; the fourth byte of each pixel is not stored.
      texConvertRows32To24(reinterpret_cast<const COLOR *>(pubLevel0), pubOut, INDEX(ctPixels));
    } else {
      std::memcpy(pubOut, pubLevel0, size_t(ctPixels) * sizeof(COLOR));
    }
  }
  PackBytes(tcv, aubLevels.data(), aubLevels.size());
}

BOOL texUnpackContent(const TexContentView &tcv, UBYTE *pubBuffer) {
  const SLONG slSize = texGetContentSize(tcv);
  // Checked before the buffer is touched, so a caller whose size came out as 0 may pass an empty
  // buffer.
  if (slSize < 1) return FALSE;
  const SQUAD ctExpected = PackedInputSize(tcv);
  uLongf ulUnpacked = uLongf(ctExpected);
  const int iResult =
      uncompress(pubBuffer, &ulUnpacked, tcv.tcv_aubContent.begin(), uLong(tcv.tcv_aubContent.Count()));
  // uncompress fails when the stream holds more than ctExpected bytes, but reports Z_OK when it
  // holds fewer, so the length is compared as well.
  if (iResult != Z_OK || SQUAD(ulUnpacked) != ctExpected) {
    // Never hand on a partly filled buffer as pixels.
    conError("Packed texture content is damaged; the texture stays black.\n");
    std::memset(pubBuffer, 0, size_t(slSize));
    return FALSE;
  }
  if (IsCompressedContent(tcv)) return TRUE;

  // From the last face back, each expanded from its end, so the faces' packed levels are read before their
  // bytes are overwritten.
  const INDEX ctFaces = texCountFaces(tcv);
  const SQUAD ctPixels = Level0Pixels(tcv);
  const INDEX ctPixelBytes = PackedPixelBytes(tcv);
  const SQUAD ctChain = FaceChainBytes(tcv);
  // The packed faces sit closer together than the chains they grow into. With 64x64 GFX_RGB8
  // faces, face 1 is packed at byte 12288 while level 0 of face 0 will fill bytes 0 to 16383, so
  // working forwards would destroy face 1 before it was read.
  for (INDEX iFace = ctFaces - 1; iFace >= 0; iFace--) {
    const UBYTE *pubPacked = pubBuffer + iFace * ctPixels * ctPixelBytes;
    UBYTE *pubChain = pubBuffer + iFace * ctChain;
    if (ctPixelBytes == 3) {
      texConvertRows24To32(pubPacked, reinterpret_cast<COLOR *>(pubChain), INDEX(ctPixels));
    } else {
      // Source and target can overlap, because a chain is only somewhat longer than its level 0;
      // memcpy would not be allowed here.
      std::memmove(pubChain, pubPacked, size_t(ctPixels) * sizeof(COLOR));
    }
  }
  // Runs after the loop, since the lower levels of one face may occupy bytes that held another
  // face's packed pixels.
  texMakeMipMaps(reinterpret_cast<COLOR *>(pubBuffer), tcv.tcv_pixWidth, tcv.tcv_pixHeight,
                 tcv.tcv_ulFlags & TXF_CUBEMAP);
  return TRUE;
}

BOOL texSetContent(const TexContentView &tcv, const COLOR *pcolFaces) {
  CStaticArray<UBYTE> &aub = tcv.tcv_aubContent;
  const SLONG slSize = texGetContentSize(tcv);
  if (slSize < 1) {
    tcv.tcv_ulFlags &= ~ULONG(TXF_PACKED);
    aub.Clear();
    return TRUE;
  }
  if (IsCompressedContent(tcv)) {
    std::vector<UBYTE> aubChains;
    // The flags are not changed until compression has succeeded, so on failure packed content
    // stays marked as packed.
    if (!CompressFaces(tcv, pcolFaces, ContentFormat(tcv), aubChains)) return FALSE;
    ReplaceContent(tcv, aubChains.data(), aubChains.size());
    tcv.tcv_ulFlags &= ~ULONG(TXF_PACKED);
    return TRUE;
  }
  tcv.tcv_ulFlags &= ~ULONG(TXF_PACKED);
  // An array that already has the right size is reused, which spares an allocation when pixels are
  // set repeatedly.
  if (aub.Count() != slSize) {
    aub.Clear();
    aub.New(slSize);
  }
  const INDEX ctFaces = texCountFaces(tcv);
  const SQUAD ctPixels = Level0Pixels(tcv);
  const SQUAD ctChain = FaceChainBytes(tcv);
  for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
    // The source holds level 0 only, so its faces are ctPixels COLORs apart, while those in the
    // content are a whole chain apart. The gaps are filled by texMakeMipMaps below.
    std::memcpy(aub.begin() + iFace * ctChain, pcolFaces + iFace * ctPixels, size_t(ctPixels) * sizeof(COLOR));
  }
  texMakeMipMaps(reinterpret_cast<COLOR *>(aub.begin()), tcv.tcv_pixWidth, tcv.tcv_pixHeight,
                 tcv.tcv_ulFlags & TXF_CUBEMAP);
  return TRUE;
}

BOOL texExpandContent(const TexContentView &tcv, COLOR *pcolChains) {
  const SQUAD ctResident = texCountResidentPixels(tcv);
  if (ctResident < 1) return FALSE;
  // Cleared first, so that each later return of FALSE leaves a zeroed copy. The caller must
  // provide room for texCountResidentPixels COLORs.
  std::memset(pcolChains, 0, size_t(ctResident) * sizeof(COLOR));
  if (ContentFormat(tcv) == GFX_TEXFORMAT_NONE) return FALSE;

  std::vector<UBYTE> aubUnpacked;
  const UBYTE *pubContent = tcv.tcv_aubContent.begin();
  if (tcv.tcv_ulFlags & TXF_PACKED) {
    aubUnpacked.resize(size_t(texGetContentSize(tcv)));
    if (!texUnpackContent(tcv, aubUnpacked.data())) return FALSE;
    pubContent = aubUnpacked.data();
  } else if (!texContentMatchesSize(tcv)) {
    return FALSE;
  }
  if (!IsCompressedContent(tcv)) {
    // Unpacked content of these formats already has the resident layout, lower levels included, so
    // one copy serves for all faces.
    std::memcpy(pcolChains, pubContent, size_t(ctResident) * sizeof(COLOR));
    return TRUE;
  }
  const PIX w = tcv.tcv_pixWidth;
  const PIX h = tcv.tcv_pixHeight;
  const SQUAD ctChainBytes = FaceChainBytes(tcv);
  const SQUAD ctChainPixels = texCountChainPixels(w, h);
  // Two strides are in play: faces are ctChainBytes bytes apart in the compressed content and
  // ctChainPixels COLORs apart in the resident copy.
  for (INDEX iFace = 0; iFace < texCountFaces(tcv); iFace++) {
    texDecodeBlockCompressed(pubContent + iFace * ctChainBytes, pcolChains + iFace * ctChainPixels, w, h,
                             ContentFormat(tcv));
  }
  texMakeMipMaps(pcolChains, w, h, tcv.tcv_ulFlags & TXF_CUBEMAP);
  return TRUE;
}

INDEX texCalcSkippedMips(const TexContentView &tcv, INDEX iBaseMip, INDEX iSizeExponent, PIX pixMaxSide) {
  PIX w = tcv.tcv_pixWidth;
  PIX h = tcv.tcv_pixHeight;
  INDEX ctSkipped = 0;
  SQUAD sqMaxArea = std::numeric_limits<SQUAD>::max();
  if (!(tcv.tcv_ulFlags & TXF_CONSTANT)) {
    // The clamp keeps the shift valid and the squared side at 2^60 or less, which fits a signed
    // 64-bit value.
    const SQUAD sqSide = SQUAD(1) << std::clamp(iSizeExponent, 0, 30);
    sqMaxArea = sqSide * sqSide;
    for (INDEX i = 0; i < iBaseMip; i++) {
      // The area is tested before each halving, so the last skip may land below the limit: 256x128
      // goes to 128x64 (8192 pixels), then to 64x32 (2048), and stops at 2 levels even when
      // iBaseMip is 5. A side of 1 also ends the loop, as it cannot be halved.
      if (w < 2 || h < 2 || SQUAD(w) * h <= BASE_MIP_AREA) break;
      w /= 2;
      h /= 2;
      ctSkipped++;
    }
  }
  // The fit is computed from the size left after the base skips, so the two counts add up. For
  // 1024x1024 with iBaseMip 2 and iSizeExponent 7, the base skips leave 256x256, and one more
  // level brings it to 128x128, giving 3 if pixMaxSide allows 128. For a constant texture only
  // pixMaxSide can cause a skip.
  return ctSkipped + texCalcMipsToFit(sqMaxArea, pixMaxSide, w, h, 1);
}
