/*
 * Converts between 32-bit pixel arrays in memory and TGA files. Loading leaves the parsing to the
 * resource layer's decoder and moves its result into a block that the caller owns. Saving checks
 * the size first, then builds the whole file in memory and writes it in one call, so a refused
 * size never opens the file.
 */
#include "engine/gfx/TgaFile.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/StaticArray.h"
#include "core/io/Stream.h"
#include "core/resources/TgaDecoder.h"
#include "engine/gfx/ImageRows.h"

#include <cstring>
#include <vector>

namespace {

constexpr SLONG TGA_HEADER_SIZE = 18;
constexpr UBYTE TGA_TRUECOLOR = 2;
constexpr UBYTE TGA_ALPHA_BITS = 8;  // descriptor bits of a written 32-bit picture
constexpr PIX TGA_MAX_SIDE = 0xFFFF; // the header's 16-bit fields

// Low byte first on every machine, as the header needs: 640 (0x0280) becomes 0x80, 0x02. Higher
// bits are dropped, so the caller checks the range.
void WriteWord(UBYTE *pub, PIX pix) {
  pub[0] = UBYTE(pix);
  pub[1] = UBYTE(pix >> 8);
}

[[noreturn]] void Refuse(const char *strMessage, const CString &strFileName) {
  throw CFileException(strMessage, strFileName);
}

} // namespace

COLOR *texLoadTGA(const CString &strFileName, PIX &pixWidth, PIX &pixHeight, BOOL &bAlpha) {
  CTgaDecodeOptions tdo;
  tdo.tdo_bOnlyTrueColor = TRUE;
  tdo.tdo_bCutLongPackets = TRUE;
  CStaticArray<COLOR> acolPixels;
  INDEX ctWidth = 0;
  INDEX ctHeight = 0;
  BOOL bHasAlpha = FALSE;
  imgLoadTGA(strFileName, acolPixels, ctWidth, ctHeight, bHasAlpha, tdo);

  const size_t ctBytes = size_t(acolPixels.Count()) * sizeof(COLOR);
  // The decoder's array is local, so the pixels move to a block that outlives it. The results are
  // set last: if decoding throws, the caller's variables keep their values.
  COLOR *pcolResult = static_cast<COLOR *>(memAllocateRaw(ctBytes));
  std::memcpy(pcolResult, acolPixels.begin(), ctBytes);
  pixWidth = ctWidth;
  pixHeight = ctHeight;
  bAlpha = bHasAlpha;
  return pcolResult;
}

void texSaveTGA(const CString &strFileName, const COLOR *pcolPixels, PIX pixWidth, PIX pixHeight,
                BOOL bAlpha) {
  if (pixWidth < 1 || pixHeight < 1 || pixWidth > TGA_MAX_SIDE || pixHeight > TGA_MAX_SIDE) {
    Refuse("Picture size cannot be stored in a TGA file.", strFileName);
  }
  const size_t ctBytesPerPixel = bAlpha ? 4 : 3;
  const size_t ctRowBytes = size_t(pixWidth) * ctBytesPerPixel;
  // The stream writes at most a 32-bit size in one piece.
  if (ctRowBytes * size_t(pixHeight) > size_t(0x7FFFFFFF - TGA_HEADER_SIZE)) {
    Refuse("Picture size cannot be stored in a TGA file.", strFileName);
  }
  // The zero fill also sets the header fields not written below: no identification text, no colour
  // map.
  std::vector<UBYTE> aubFile(size_t(TGA_HEADER_SIZE) + ctRowBytes * size_t(pixHeight), 0);
  aubFile[2] = TGA_TRUECOLOR;
  WriteWord(&aubFile[12], pixWidth);
  WriteWord(&aubFile[14], pixHeight);
  aubFile[16] = UBYTE(ctBytesPerPixel * 8);
  aubFile[17] = bAlpha ? TGA_ALPHA_BITS : 0;

  // The origin is the bottom left corner: the file starts with the picture's bottom row.
  for (PIX y = 0; y < pixHeight; y++) {
    // With 3 rows, the file takes rows 2, 1, 0. SQUAD keeps the pixel index from overflowing 32
    // bits.
    const COLOR *pcolRow = pcolPixels + SQUAD(pixHeight - 1 - y) * pixWidth;
    UBYTE *pubOut = aubFile.data() + TGA_HEADER_SIZE + size_t(y) * ctRowBytes;
    if (bAlpha) {
      std::memcpy(pubOut, pcolRow, ctRowBytes);
    } else {
      texConvertRows32To24(pcolRow, pubOut, pixWidth);
    }
  }
  CStream strm;
  strm.Open(strFileName, "w");
  strm.Write(aubFile.data(), SLONG(aubFile.size()));
  strm.Close();
}
