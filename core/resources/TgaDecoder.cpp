#include "core/resources/TgaDecoder.h"

#include "core/base/Exception.h"
#include "core/io/Stream.h"

namespace {

constexpr SLONG TGA_HEADER_SIZE = 18;
constexpr UBYTE TGA_TRUECOLOR = 2;
constexpr UBYTE TGA_GREY = 3;
constexpr UBYTE TGA_TRUECOLOR_RLE = 10;
constexpr UBYTE TGA_GREY_RLE = 11;
constexpr UBYTE TGA_RIGHT_ORIGIN = 0x10; // descriptor bit 4: the rows run from right to left
constexpr UBYTE TGA_TOP_ORIGIN = 0x20;   // descriptor bit 5: the first row is the top one
constexpr UBYTE TGA_ALPHA_BITS = 0x0F;   // descriptor bits 0-3: attribute (alpha) bits a pixel
constexpr SQUAD TGA_MAX_PIXELS = SQUAD(1) << 28; // 16384 x 16384
constexpr SQUAD TGA_RLE_MAX_RUN = 128;

// The header fields, taken byte by byte (little-endian).
struct CTgaHeader {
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

UWORD ReadWord(const UBYTE *pub) { return UWORD(pub[0] | (pub[1] << 8)); }

CTgaHeader ParseHeader(const UBYTE *pub) {
  CTgaHeader th;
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

[[noreturn]] void Refuse(const CString &strMessage, const CString &strFileName) {
  throw CFileException(strMessage, strFileName);
}

bool IsRunLength(const CTgaHeader &th) {
  return th.th_ubImageType == TGA_TRUECOLOR_RLE || th.th_ubImageType == TGA_GREY_RLE;
}

// Bytes a pixel under the true-colour-only rules: the depth is checked before the type.
INDEX TrueColorBytesPerPixel(const CTgaHeader &th, const CString &strFileName) {
  const INDEX ctBytes = th.th_ubBitsPerPixel / 8;
  if (ctBytes != 3 && ctBytes != 4) Refuse("Unsupported BitsPerPixel in TGA format.", strFileName);
  if (th.th_ubImageType != TGA_TRUECOLOR && th.th_ubImageType != TGA_TRUECOLOR_RLE) {
    Refuse("Unsupported TGA format.", strFileName);
  }
  return ctBytes;
}

// Bytes a pixel in the file; refuses the types and depths this reader does not know.
INDEX BytesPerPixel(const CTgaHeader &th, const CString &strFileName, const CTgaDecodeOptions &tdo) {
  if (tdo.tdo_bOnlyTrueColor) return TrueColorBytesPerPixel(th, strFileName);
  const UBYTE ubType = th.th_ubImageType;
  const UBYTE ubBits = th.th_ubBitsPerPixel;
  if (ubType == TGA_GREY || ubType == TGA_GREY_RLE) {
    if (ubBits == 8) return 1;
  } else if (ubType == TGA_TRUECOLOR || ubType == TGA_TRUECOLOR_RLE) {
    if (ubBits == 15 || ubBits == 16) return 2;
    if (ubBits == 24) return 3;
    if (ubBits == 32) return 4;
  } else {
    Refuse(strPrintF("Unsupported TGA image type %1.", INDEX(ubType)), strFileName);
  }
  Refuse(strPrintF("Unsupported TGA pixel depth of %1 bits for image type %2.", INDEX(ubBits), INDEX(ubType)),
         strFileName);
}

// Where the pixel data starts: behind the image ID and the colour map, which a true-colour picture may
// carry without using it.
SQUAD PixelDataOffset(const CTgaHeader &th, const CString &strFileName, const CTgaDecodeOptions &tdo) {
  if (th.th_ubColorMapType > 1 && !tdo.tdo_bOnlyTrueColor) Refuse(strPrintF("Unsupported TGA colour map type %1.", INDEX(th.th_ubColorMapType)), strFileName);
  SQUAD sqOffset = TGA_HEADER_SIZE + th.th_ubIDLength;
  if (th.th_ubColorMapType == 1) sqOffset += SQUAD(th.th_uwMapLength) * ((th.th_ubMapEntryBits + 7) / 8);
  return sqOffset;
}

// Refuses, before anything is allocated, a picture that its data cannot hold.
void CheckSize(const CTgaHeader &th, SQUAD sqAvailable, INDEX ctBytesPerPixel, const CString &strFileName) {
  const SQUAD ctPixels = SQUAD(th.th_uwWidth) * th.th_uwHeight;
  if (ctPixels == 0) Refuse("TGA picture has no pixels.", strFileName);
  if (ctPixels > TGA_MAX_PIXELS) {
    Refuse(strPrintF("TGA picture of %1 x %2 pixels is too large.", INDEX(th.th_uwWidth), INDEX(th.th_uwHeight)),
           strFileName);
  }
  if (sqAvailable < 0) Refuse("TGA file ends before its pixel data.", strFileName);
  // The shortest run-length data: packets of 128 equal pixels, one byte and one pixel each.
  const SQUAD sqLeast = IsRunLength(th) ? (ctPixels + TGA_RLE_MAX_RUN - 1) / TGA_RLE_MAX_RUN * (1 + ctBytesPerPixel)
                                        : ctPixels * ctBytesPerPixel;
  if (sqAvailable < sqLeast) Refuse("TGA pixel data is cut short.", strFileName);
}

// Turns one pixel of the file into a colour.
class CPixelReader {
public:
  CPixelReader(INDEX ctBytes, BOOL bAlphaBit) : pr_ctBytes(ctBytes), pr_bAlphaBit(bAlphaBit) {}

  COLOR Read(const UBYTE *pub) const {
    switch (pr_ctBytes) {
    case 1:
      return 0xFF000000 | (COLOR(pub[0]) << 16) | (COLOR(pub[0]) << 8) | pub[0];
    case 2:
      return From16(ReadWord(pub));
    case 3:
      return 0xFF000000 | (COLOR(pub[2]) << 16) | (COLOR(pub[1]) << 8) | pub[0];
    default:
      return (COLOR(pub[3]) << 24) | (COLOR(pub[2]) << 16) | (COLOR(pub[1]) << 8) | pub[0];
    }
  }

private:
  // Five bits widened to eight so that 31 becomes 255.
  static COLOR Widen5(UWORD uw) { return COLOR((uw << 3) | (uw >> 2)); }

  COLOR From16(UWORD uw) const {
    const COLOR colAlpha = !pr_bAlphaBit || (uw & 0x8000) != 0 ? 0xFF000000 : 0;
    return colAlpha | (Widen5((uw >> 10) & 31) << 16) | (Widen5((uw >> 5) & 31) << 8) | Widen5(uw & 31);
  }

  INDEX pr_ctBytes;
  BOOL pr_bAlphaBit;
};

// Puts the pixels, given in the file's order, at their places in a top-left-first picture.
class CPixelPlacer {
public:
  CPixelPlacer(COLOR *pcol, INDEX ctWidth, INDEX ctHeight, UBYTE ubDescriptor)
      : pp_pcol(pcol), pp_ctWidth(ctWidth), pp_ctHeight(ctHeight), pp_bRight((ubDescriptor & TGA_RIGHT_ORIGIN) != 0),
        pp_bTop((ubDescriptor & TGA_TOP_ORIGIN) != 0) {}

  void Put(SQUAD iPixel, COLOR col) const {
    const INDEX x = INDEX(iPixel % pp_ctWidth);
    const INDEX y = INDEX(iPixel / pp_ctWidth);
    const INDEX xOut = pp_bRight ? pp_ctWidth - 1 - x : x;
    const INDEX yOut = pp_bTop ? y : pp_ctHeight - 1 - y;
    pp_pcol[SQUAD(yOut) * pp_ctWidth + xOut] = col;
  }

private:
  COLOR *pp_pcol;
  INDEX pp_ctWidth;
  INDEX pp_ctHeight;
  bool pp_bRight;
  bool pp_bTop;
};

void DecodeRaw(const UBYTE *pubData, SQUAD ctPixels, INDEX ctBytes, const CPixelReader &pr, const CPixelPlacer &pp) {
  for (SQUAD i = 0; i < ctPixels; i++) pp.Put(i, pr.Read(pubData + i * ctBytes));
}

// Packets one after the other until the picture is complete: a repeat packet (bit 7 set) is one pixel for
// 1 to 128 places, a raw packet 1 to 128 pixels.
void DecodeRunLength(const UBYTE *pubData, SQUAD sqDataSize, SQUAD ctPixels, INDEX ctBytes, const CPixelReader &pr,
                     const CPixelPlacer &pp, const CString &strFileName, const CTgaDecodeOptions &tdo) {
  SQUAD iIn = 0;
  SQUAD iPixel = 0;
  while (iPixel < ctPixels) {
    if (iIn >= sqDataSize) Refuse("TGA pixel data is cut short.", strFileName);
    const UBYTE ubPacket = pubData[iIn++];
    SQUAD ctRun = (ubPacket & 0x7F) + 1;
    if (ctRun > ctPixels - iPixel && tdo.tdo_bCutLongPackets) ctRun = ctPixels - iPixel;
    if (ctRun > ctPixels - iPixel) {
      Refuse(strPrintF("TGA run-length packet at byte %1 runs past the end of the picture.", iIn - 1), strFileName);
    }
    const bool bRepeat = (ubPacket & 0x80) != 0;
    const SQUAD sqPacketBytes = bRepeat ? ctBytes : ctRun * ctBytes;
    if (sqPacketBytes > sqDataSize - iIn) Refuse("TGA pixel data is cut short.", strFileName);
    for (SQUAD i = 0; i < ctRun; i++) {
      pp.Put(iPixel + i, pr.Read(pubData + iIn + (bRepeat ? 0 : i * ctBytes)));
    }
    iIn += sqPacketBytes;
    iPixel += ctRun;
  }
}

} // namespace

void imgDecodeTGA(const UBYTE *pubFile, SLONG slFileSize, const CString &strFileName, CStaticArray<COLOR> &acolPixels,
                  INDEX &ctWidth, INDEX &ctHeight, BOOL &bAlpha, const CTgaDecodeOptions &tdo) {
  if (pubFile == nullptr || slFileSize < TGA_HEADER_SIZE) Refuse("TGA file header is incomplete.", strFileName);
  const CTgaHeader th = ParseHeader(pubFile);
  const INDEX ctBytes = BytesPerPixel(th, strFileName, tdo);
  const SQUAD sqOffset = PixelDataOffset(th, strFileName, tdo);
  const SQUAD sqAvailable = slFileSize - sqOffset;
  CheckSize(th, sqAvailable, ctBytes, strFileName);

  const INDEX w = th.th_uwWidth;
  const INDEX h = th.th_uwHeight;
  const SQUAD ctPixels = SQUAD(w) * h;
  const BOOL bAlphaBit = th.th_ubBitsPerPixel == 16 && (th.th_ubDescriptor & TGA_ALPHA_BITS) != 0;
  CStaticArray<COLOR> acol;
  acol.New(INDEX(ctPixels));
  const CPixelReader pr(ctBytes, bAlphaBit);
  const CPixelPlacer pp(acol.sa_pElements, w, h, th.th_ubDescriptor);
  const UBYTE *pubData = pubFile + sqOffset;
  if (IsRunLength(th)) {
    DecodeRunLength(pubData, sqAvailable, ctPixels, ctBytes, pr, pp, strFileName, tdo);
  } else {
    DecodeRaw(pubData, ctPixels, ctBytes, pr, pp);
  }

  acolPixels = static_cast<CStaticArray<COLOR> &&>(acol);
  ctWidth = w;
  ctHeight = h;
  bAlpha = ctBytes == 4 || bAlphaBit;
}

void imgLoadTGA(const CString &strFileName, CStaticArray<COLOR> &acolPixels, INDEX &ctWidth, INDEX &ctHeight,
                BOOL &bAlpha, const CTgaDecodeOptions &tdo) {
  CStaticArray<UBYTE> aubFile;
  {
    CStream strm;
    strm.Open(strFileName, "r");
    strm.ReadAll(aubFile);
    strm.Close();
  }
  imgDecodeTGA(aubFile.sa_pElements, aubFile.sa_ctCount, strFileName, acolPixels, ctWidth, ctHeight, bAlpha, tdo);
}
