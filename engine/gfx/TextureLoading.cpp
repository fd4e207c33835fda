#include "engine/gfx/TextureLoading.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "engine/gfx/BlockImage.h"
#include "engine/gfx/MipMaps.h"
#include "engine/gfx/TextureLint.h"
#include "engine/gfx/TgaFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr INDEX OLDEST_FORMAT = 4;
constexpr SLONG RELOAD_WINDOW = 128;     // bytes searched for the content array's signature
constexpr SLONG STATIC_ARRAY_HEADER = 8; // "STAR" and the 32-bit count
constexpr PIX FINALIZE_MAX_SIDE = 4096;

BOOL IsPowerOf2(PIX pix) {
  return pix > 0 && (pix & (pix - 1)) == 0;
}

void ClearFlags(const TexContentView &tcv, ULONG ulFlags) {
  tcv.tcv_ulFlags &= ~ulFlags;
}

void ReplaceContent(const TexContentView &tcv, const UBYTE *pubBytes, size_t ctBytes) {
  CStaticArray<UBYTE> &aub = tcv.tcv_aubContent;
  aub.Clear();
  aub.New(INDEX(ctBytes));
  if (ctBytes > 0) std::memcpy(aub.begin(), pubBytes, ctBytes);
}

// The content made again from level 0 of each face of the resident copy, where each face's chain starts.
// FALSE when the content's format could not be made; the content is then as it was.
BOOL RebuildFromResident(const TexContentView &tcv, const COLOR *pcolResident) {
  const INDEX ctFaces = texCountFaces(tcv);
  const SQUAD ctPixels = SQUAD(tcv.tcv_pixWidth) * tcv.tcv_pixHeight;
  const SQUAD ctChain = texCountChainPixels(tcv.tcv_pixWidth, tcv.tcv_pixHeight);
  std::vector<COLOR> acolLevels(size_t(ctFaces * ctPixels));
  for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
    std::memcpy(acolLevels.data() + iFace * ctPixels, pcolResident + iFace * ctChain,
                size_t(ctPixels) * sizeof(COLOR));
  }
  return texSetContent(tcv, acolLevels.data());
}

// ---- reloading ----

// Without a content position the texture came from a picture; it is read again at the texture's size.
void ReloadFromPicture(const TexContentView &tcv, const CString &strFileName) {
  if (!strFileExt(strFileName).EqualsNoCase(".tga")) {
    throw CFileException("Texture has no content saved.", strFileName);
  }
  PIX pixWidth = 0, pixHeight = 0;
  BOOL bAlpha = FALSE;
  struct HeapFree {
    void operator()(COLOR *pcol) const { memHeapFree(pcol); }
  };
  std::unique_ptr<COLOR, HeapFree> pcolPicture(texLoadTGA(strFileName, pixWidth, pixHeight, bAlpha));
  // Content of another size or layout would be read past its end by whoever uses it.
  if (pixWidth != tcv.tcv_pixWidth || pixHeight != tcv.tcv_pixHeight || (tcv.tcv_ulFlags & TXF_CUBEMAP) ||
      texIsCompressedFormat(tcv.tcv_txfFormat)) {
    throw CFileException("Picture doesn't match the texture it was loaded for.", strFileName);
  }
  texSetContent(tcv, pcolPicture.get());
}

// The texture's own data begins at the content position; the content array ("STAR", a 32-bit count and the
// bytes) lies within its first bytes.
void ReloadFromFile(const TexContentView &tcv, const CString &strFileName) {
  CStream strm;
  strm.Open(strFileName, "r");
  const SLONG slPos = tcv.tcv_slContentPos;
  const SLONG ctWindow = std::min<SLONG>(RELOAD_WINDOW, strm.GetSize() - slPos);
  if (ctWindow <= STATIC_ARRAY_HEADER) throw CFileException("Texture has no content saved.", strFileName);
  UBYTE aubWindow[RELOAD_WINDOW];
  strm.SetPos(slPos);
  strm.Read(aubWindow, ctWindow);

  SLONG iFound = -1;
  for (SLONG i = 0; i <= ctWindow - 9; i++) {
    if (std::memcmp(aubWindow + i, "STAR", 4) == 0) {
      iFound = i;
      break;
    }
  }
  if (iFound < 0) throw CFileException("Texture has no content saved.", strFileName);
  const UBYTE *pubCount = aubWindow + iFound + 4;
  const SLONG ctBytes = SLONG(ULONG(pubCount[0]) | (ULONG(pubCount[1]) << 8) | (ULONG(pubCount[2]) << 16) |
                              (ULONG(pubCount[3]) << 24));
  if (ctBytes < 1 || SQUAD(ctBytes) > SQUAD(6) * tcv.tcv_pixWidth * tcv.tcv_pixHeight) {
    throw CFileException("Cannot find texture content to reload.", strFileName);
  }
  CStaticArray<UBYTE> &aub = tcv.tcv_aubContent;
  aub.Clear();
  aub.New(ctBytes);
  const SLONG ctInWindow = std::min(ctBytes, ctWindow - iFound - STATIC_ARRAY_HEADER);
  std::memcpy(aub.begin(), aubWindow + iFound + STATIC_ARRAY_HEADER, size_t(ctInWindow));
  if (ctBytes > ctInWindow) strm.Read(aub.begin() + ctInWindow, ctBytes - ctInWindow);
  strm.Close();
  texConvertOldContent(tcv, strFileName);
}

// ---- finalizing ----

// Leaves out the top levels of every face; the remaining levels of each face move together.
void DropTopLevels(const TexContentView &tcv, INDEX ctLevels) {
  const GfxColorFormat eFormat = texGetContentFormat(tcv.tcv_txfFormat);
  const SQUAD ctChain = texCalcImageSize(16, tcv.tcv_pixWidth, tcv.tcv_pixHeight, 1, eFormat);
  const SQUAD ctSkipped = texCalcImageSize(ctLevels, tcv.tcv_pixWidth, tcv.tcv_pixHeight, 1, eFormat);
  const INDEX ctFaces = texCountFaces(tcv);
  std::vector<UBYTE> aubKept;
  aubKept.reserve(size_t((ctChain - ctSkipped) * ctFaces));
  const UBYTE *pubContent = tcv.tcv_aubContent.begin();
  for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
    const UBYTE *pubFace = pubContent + iFace * ctChain;
    aubKept.insert(aubKept.end(), pubFace + ctSkipped, pubFace + ctChain);
  }
  for (INDEX i = 0; i < ctLevels; i++) {
    tcv.tcv_pixWidth = std::max(tcv.tcv_pixWidth / 2, 1);
    tcv.tcv_pixHeight = std::max(tcv.tcv_pixHeight / 2, 1);
  }
  ReplaceContent(tcv, aubKept.data(), aubKept.size());
}

// 32-bit content becomes the block-compressed format that the best quality asks for, face by face. Content
// that cannot be compressed stays in its own format.
void CompressForPlatform(const TexContentView &tcv, const CString &strFileName) {
  const TexFormat txf = tcv.tcv_txfFormat;
  const GfxColorFormat eTarget = texGetFormatForQuality(txf, 3);
  const TexFormat txfTarget = texGetFormatFromColorFormat(eTarget);
  const PIX w = tcv.tcv_pixWidth;
  const PIX h = tcv.tcv_pixHeight;
  if (w <= 7 || h <= 7 || texIsCompressedFormat(txf) || !texIsCompressedFormat(txfTarget)) return;
  const INDEX ctFaces = texCountFaces(tcv);
  const SQUAD ctSourceChain = texCalcImageSize(16, w, h, 1, texGetContentFormat(txf));
  const SQUAD ctTargetChain = texCalcImageSize(16, w, h, 1, eTarget);
  std::vector<UBYTE> aubCompressed(size_t(ctTargetChain * ctFaces), 0);
  std::vector<COLOR> acolLevel0(size_t(SQUAD(w) * h));
  for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
    std::memcpy(acolLevel0.data(), tcv.tcv_aubContent.begin() + iFace * ctSourceChain,
                acolLevel0.size() * sizeof(COLOR));
    if (!texCompressImage(acolLevel0.data(), aubCompressed.data() + iFace * ctTargetChain, w, h, eTarget)) {
      conWarning("Texture \"%1\" cannot be compressed by the graphics API; it stays uncompressed.\n", strFileName);
      return;
    }
  }
  ReplaceContent(tcv, aubCompressed.data(), aubCompressed.size());
  tcv.tcv_txfFormat = txfTarget;
}

} // namespace

void texBeginRead(const TexContentView &tcv, INDEX iStoredFormat, SLONG slContentPos,
                  const CString &strName) {
  if (iStoredFormat < OLDEST_FORMAT) {
    throw CFileException("Cannot load texture in too old format; please recreate!", strName);
  }
  tcv.tcv_slContentPos = slContentPos;
  tcv.tcv_iStoredFormat = iStoredFormat;
}

BOOL texPrepareLoadedContent(const TexContentView &tcv, const CString &strName) {
  ClearFlags(tcv, TXF_MODIFIED | TXF_RELEASE);
  const PIX w = tcv.tcv_pixWidth;
  const PIX h = tcv.tcv_pixHeight;
  if (w < 1 || h < 1 || tcv.tcv_txfFormat == TXF_NONE || tcv.tcv_aubContent.Count() == 0) {
    conWarning("Empty texture \"%1\"; please replace it with something meaningful.\n", strName);
    return FALSE;
  }
  if (texIsCompressedFormat(tcv.tcv_txfFormat)) {
    if (w < 4 || h < 4) {
      throw CFileException("Compressed texture cannot have dimension(s) less than 4 pixels; please recreate!",
                           strName);
    }
    if (w < 8 || h < 8) {
      conWarning(
          "Texture \"%1\" is too small to be compressed (%2x%3); please recreate in non-compressed format!\n",
          strName, w, h);
    }
  }
  if (!IsPowerOf2(w) || !IsPowerOf2(h)) {
    conWarning("Texture \"%1\" has non-power-of-2 dimension(s); please recreate.\n", strName);
  }
  // A size or format without a content layout, or content of the wrong length, would be read past its end
  // by the upload.
  if (texGetContentSize(tcv) < 1) {
    throw CFileException("Texture size or format is invalid; please recreate!", strName);
  }
  texConvertOldContent(tcv, strName);
  if (!texContentMatchesSize(tcv)) {
    throw CFileException("Texture content doesn't match its size and format; please recreate!", strName);
  }
  texReportAnomalies(tcv, strName);
  tcv.tcv_ulFlags |= TXF_RELEASE;
  return TRUE;
}

BOOL texReloadContent(const TexContentView &tcv, BOOL bForce, const CString &strFileName) {
  if (tcv.tcv_pixWidth < 1 || tcv.tcv_pixHeight < 1 || tcv.tcv_txfFormat == TXF_NONE) return FALSE;
  if (!bForce && tcv.tcv_aubContent.Count() > 0) return TRUE;
  try {
    if (tcv.tcv_slContentPos < 0) {
      ReloadFromPicture(tcv, strFileName);
    } else {
      ReloadFromFile(tcv, strFileName);
    }
    if (!texContentMatchesSize(tcv)) {
      throw CFileException("Texture content doesn't match its size and format; please recreate!",
                           strFileName);
    }
  } catch (const CException &ex) {
    // Not shown to the user: the texture simply stays without content and draws nothing.
    conLog("Texture content not reloaded: %1\n", ex.GetMessage());
    tcv.tcv_aubContent.Clear();
    tcv.tcv_slContentPos = -1;
    return FALSE;
  }
  return TRUE;
}

void texPrepareSaveContent(const TexContentView &tcv, const COLOR *pcolResident) {
  ClearFlags(tcv, TXF_RELEASE);
  if (tcv.tcv_pixWidth >= 1 && tcv.tcv_pixHeight >= 1 && tcv.tcv_txfFormat != TXF_NONE) {
    // The resident copy stays the newer data while the content cannot be made from it.
    if ((tcv.tcv_ulFlags & TXF_MODIFIED) && pcolResident != nullptr && RebuildFromResident(tcv, pcolResident)) {
      ClearFlags(tcv, TXF_MODIFIED);
    }
    if (tcv.tcv_aubContent.Count() > 0 && !(tcv.tcv_ulFlags & (TXF_DONTPACK | TXF_PACKED)))
      texPackContent(tcv);
  }
  ClearFlags(tcv, TXF_DONTPACK);
}

void texFinalizeContent(const TexContentView &tcv, EPlatform ePlatform, const CString &strFileName,
                        const COLOR *pcolResident) {
  const BOOL bContentEmpty = tcv.tcv_aubContent.Count() == 0;
  if (tcv.tcv_pixWidth < 1 || tcv.tcv_pixHeight < 1 || tcv.tcv_txfFormat == TXF_NONE ||
      (bContentEmpty && pcolResident == nullptr)) {
    conWarning("Cannot finalize texture that doesn't have a content (\"%1\").\n", strFileName);
    return;
  }
  if (ePlatform != PLA_XBOX) return;
  if (((tcv.tcv_ulFlags & TXF_MODIFIED) && pcolResident != nullptr) || bContentEmpty) {
    // Content that cannot be made from the resident copy is not finalized; the copy stays the newer data.
    if (!RebuildFromResident(tcv, pcolResident)) return;
    ClearFlags(tcv, TXF_MODIFIED);
  }
  const INDEX ctSkipped =
      texCalcSkippedMips(tcv, 1, (tcv.tcv_ulFlags & TXF_LIGHTMAP) ? 7 : 8, FINALIZE_MAX_SIDE);
  if (tcv.tcv_ulFlags & TXF_PACKED) {
    std::vector<UBYTE> aubUnpacked(size_t(std::max<SLONG>(texGetContentSize(tcv), 0)));
    texUnpackContent(tcv, aubUnpacked.data());
    ReplaceContent(tcv, aubUnpacked.data(), aubUnpacked.size());
    ClearFlags(tcv, TXF_PACKED);
  }
  if (!texContentMatchesSize(tcv)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (ctSkipped > 0) DropTopLevels(tcv, ctSkipped);
  CompressForPlatform(tcv, strFileName);
  tcv.tcv_ulFlags |= TXF_DONTPACK;
}

void texGetSourceFiles(const CString &strFileName, CString &strList) {
  CString strPicture = strFileName;
  if (strFileExt(strFileName).EqualsNoCase(".tex")) {
    const CString strBase = strNoExt(strFileName);
    strPicture = strBase + ".psd";
    if (!filFileExists(strPicture)) strPicture = strBase + ".tga";
  }
  strList += "\"";
  strList += strPicture;
  strList += "\"";
}
