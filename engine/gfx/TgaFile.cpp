#include "engine/gfx/TgaFile.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/StaticArray.h"
#include "core/io/Stream.h"
#include "engine/gfx/ImageRows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr SLONG TGA_HEADER_SIZE = 18;
constexpr UBYTE TGA_TRUECOLOR = 2;
constexpr UBYTE TGA_TRUECOLOR_RLE = 10;
constexpr UBYTE TGA_ALPHA_BITS = 8;       // descriptor bits of a written 32-bit picture
constexpr PIX TGA_MAX_SIDE = 0xFFFF;      // the header's 16-bit fields
constexpr SQUAD TGA_MAX_PIXELS = 1 << 28; // 16384 x 16384: anything larger is refused, never allocated
constexpr SQUAD RLE_MAX_RUN = 128;

// The header fields, taken byte by byte (little-endian).
struct TgaHeader {
  UBYTE th_ubIDLength;
  UBYTE th_ubColorMapType;
  UBYTE th_ubImageType;
  UWORD th_uwMapLength;
  UBYTE th_ubMapEntryBits;
  UWORD th_uwWidth;
  UWORD th_uwHeight;
  UBYTE th_ubBitsPerPixel;
  UBYTE th_ubDescriptor;
};

UWORD ReadWord(const UBYTE *pub) {
  return UWORD(pub[0] | (pub[1] << 8));
}
void WriteWord(UBYTE *pub, PIX pix) {
  pub[0] = UBYTE(pix);
  pub[1] = UBYTE(pix >> 8);
}

TgaHeader ParseHeader(const UBYTE *pub) {
  TgaHeader th;
  th.th_ubIDLength = pub[0];
  th.th_ubColorMapType = pub[1];
  th.th_ubImageType = pub[2];
  th.th_uwMapLength = ReadWord(pub + 5);
  th.th_ubMapEntryBits = pub[7];
  th.th_uwWidth = ReadWord(pub + 12);
  th.th_uwHeight = ReadWord(pub + 14);
  th.th_ubBitsPerPixel = pub[16];
  th.th_ubDescriptor = pub[17];
  return th;
}

[[noreturn]] void Refuse(const char *strMessage, const CString &strFileName) {
  throw CFileException(strMessage, strFileName);
}

struct HeapFree {
  void operator()(COLOR *pcol) const { memHeapFree(pcol); }
};
using HeapPixels = std::unique_ptr<COLOR, HeapFree>;

// Where the pixel data starts: behind the image ID and, when the picture carries one, the colour map (which a
// true-colour picture does not use but still stores there).
SQUAD PixelDataOffset(const TgaHeader &th) {
  SQUAD sqOffset = TGA_HEADER_SIZE + th.th_ubIDLength;
  if (th.th_ubColorMapType == 1) sqOffset += SQUAD(th.th_uwMapLength) * ((th.th_ubMapEntryBits + 7) / 8);
  return sqOffset;
}

// Refuses, before anything is allocated, a picture whose data cannot hold its pixels.
void CheckDataSize(const TgaHeader &th, SQUAD sqAvailable, INDEX ctBytesPerPixel,
                   const CString &strFileName) {
  const SQUAD ctPixels = SQUAD(th.th_uwWidth) * th.th_uwHeight;
  if (ctPixels == 0) Refuse("TGA picture has no pixels.", strFileName);
  if (ctPixels > TGA_MAX_PIXELS) Refuse("TGA picture is too large.", strFileName);
  if (sqAvailable < 0) Refuse("TGA pixel data is incomplete.", strFileName);
  // A run-length packet of one byte and one pixel makes at most 128 pixels.
  const SQUAD ctMostPixels = th.th_ubImageType == TGA_TRUECOLOR
                                 ? sqAvailable / ctBytesPerPixel
                                 : sqAvailable / (1 + ctBytesPerPixel) * RLE_MAX_RUN;
  if (ctPixels > ctMostPixels) Refuse("TGA pixel data is incomplete.", strFileName);
}

// Decodes packets into b-byte pixels one after the other until the image is complete; a packet that runs past
// the image is cut short there, data that ends before the image does is refused.
void DecodeRunLength(const UBYTE *pubData, SQUAD sqDataSize, UBYTE *pubOut, SQUAD ctPixels, INDEX b,
                     const CString &strFileName) {
  SQUAD iIn = 0;
  SQUAD iPixel = 0;
  while (iPixel < ctPixels) {
    if (iIn >= sqDataSize) Refuse("TGA pixel data is incomplete.", strFileName);
    const UBYTE ubPacket = pubData[iIn++];
    const SQUAD ctRun = std::min<SQUAD>((ubPacket & 0x7F) + 1, ctPixels - iPixel);
    if (ubPacket & 0x80) {
      if (iIn + b > sqDataSize) Refuse("TGA pixel data is incomplete.", strFileName);
      for (SQUAD i = 0; i < ctRun; i++)
        std::memcpy(pubOut + (iPixel + i) * b, pubData + iIn, size_t(b));
      iIn += b;
    } else {
      if (iIn + ctRun * b > sqDataSize) Refuse("TGA pixel data is incomplete.", strFileName);
      std::memcpy(pubOut + iPixel * b, pubData + iIn, size_t(ctRun * b));
      iIn += ctRun * b;
    }
    iPixel += ctRun;
  }
}

// The flip that brings the picture's origin corner (descriptor bits 4-5) to the top left.
INDEX FlipForOrigin(UBYTE ubDescriptor) {
  switch ((ubDescriptor >> 4) & 3) {
  case 0: // bottom left
    return TEX_FLIP_TOPBOTTOM;
  case 1: // bottom right
    return TEX_FLIP_BOTH;
  case 2: // top left
    return TEX_FLIP_NONE;
  default: // top right
    return TEX_FLIP_LEFTRIGHT;
  }
}

} // namespace

COLOR *texLoadTGA(const CString &strFileName, PIX &pixWidth, PIX &pixHeight, BOOL &bAlpha) {
  CStaticArray<UBYTE> aubFile;
  {
    CStream strm;
    strm.Open(strFileName, "r");
    strm.ReadAll(aubFile);
    strm.Close();
  }
  const SQUAD sqFileSize = aubFile.Count();
  if (sqFileSize < TGA_HEADER_SIZE) Refuse("TGA file header is incomplete.", strFileName);
  const UBYTE *pubFile = aubFile.begin();
  const TgaHeader th = ParseHeader(pubFile);

  const INDEX b = th.th_ubBitsPerPixel / 8;
  if (b != 3 && b != 4) Refuse("Unsupported BitsPerPixel in TGA format.", strFileName);
  if (th.th_ubImageType != TGA_TRUECOLOR && th.th_ubImageType != TGA_TRUECOLOR_RLE) {
    Refuse("Unsupported TGA format.", strFileName);
  }
  const SQUAD sqOffset = PixelDataOffset(th);
  CheckDataSize(th, sqFileSize - sqOffset, b, strFileName);

  const PIX w = th.th_uwWidth;
  const PIX h = th.th_uwHeight;
  const SQUAD ctPixels = SQUAD(w) * h;
  HeapPixels pcolResult(static_cast<COLOR *>(memAllocateRaw(size_t(ctPixels) * sizeof(COLOR))));
  UBYTE *pubResult = reinterpret_cast<UBYTE *>(pcolResult.get());
  const UBYTE *pubPixels = pubFile + sqOffset;

  if (th.th_ubImageType == TGA_TRUECOLOR_RLE) {
    // A 24-bit picture is first packed 3 bytes a pixel at the start of the result, then expanded in place.
    DecodeRunLength(pubPixels, sqFileSize - sqOffset, pubResult, ctPixels, b, strFileName);
    if (b == 3) texConvertRows24To32(pubResult, pcolResult.get(), INDEX(ctPixels));
  } else if (b == 3) {
    texConvertRows24To32(pubPixels, pcolResult.get(), INDEX(ctPixels));
  } else {
    // Copied first: the file's pixels need not lie on a 4-byte boundary.
    std::memcpy(pubResult, pubPixels, size_t(ctPixels) * sizeof(COLOR));
  }
  texFlipImage(pcolResult.get(), pcolResult.get(), w, h, FlipForOrigin(th.th_ubDescriptor));

  pixWidth = w;
  pixHeight = h;
  bAlpha = b == 4;
  return pcolResult.release();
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
  std::vector<UBYTE> aubFile(size_t(TGA_HEADER_SIZE) + ctRowBytes * size_t(pixHeight), 0);
  aubFile[2] = TGA_TRUECOLOR;
  WriteWord(&aubFile[12], pixWidth);
  WriteWord(&aubFile[14], pixHeight);
  aubFile[16] = UBYTE(ctBytesPerPixel * 8);
  aubFile[17] = bAlpha ? TGA_ALPHA_BITS : 0;

  // The origin is the bottom left corner: the file starts with the picture's bottom row.
  for (PIX y = 0; y < pixHeight; y++) {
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
