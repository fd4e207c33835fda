// TGA pictures: files written here field by field at every depth, raw and run-length encoded, from every
// origin corner, decode to the same pixels; malformed files are refused with a message naming the file; and
// the TGA file type recognises and loads pictures as resources.

#include "ResourceTestSupport.h"

#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/resources/Image.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/TGAFileType.h"
#include "core/resources/TgaDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Different sizes, both above one, so swapping width with height or flipping either axis changes
// the result. Both pictures below list exactly W * H = 15 pixels and have to be rewritten if
// either number changes.
constexpr INDEX W = 5;
constexpr INDEX H = 3;

// Channels that 5 bits hold exactly (v = q << 3 | q >> 2), so that every depth keeps them.
constexpr UBYTE C0 = 0x00, C1 = 66, C2 = 132, C3 = 0xFF;
// Alpha sits in the top byte, so Rgba(0x10, 0x20, 0x30, 0xFF) is 0xFF102030. The cast to COLOR
// comes before the shift because a UBYTE promotes to int, where 0xFF << 24 does not fit.
constexpr COLOR Rgba(UBYTE r, UBYTE g, UBYTE b, UBYTE a) {
  return (COLOR(a) << 24) | (COLOR(r) << 16) | (COLOR(g) << 8) | b;
}

// Top row first. The top row is one colour (a run), the others change at every pixel, and the middle and
// bottom rows end and begin with the same colour (a run across rows).
const std::vector<COLOR> &ColourPicture() {
  // Alpha is either 0xFF or 0x00, since a 16-bit pixel has a single bit for it; any value between
  // would not survive that depth.
  static const std::vector<COLOR> s_acol = {
      Rgba(C3, C0, C0, 0xFF), Rgba(C3, C0, C0, 0xFF), Rgba(C3, C0, C0, 0xFF), Rgba(C3, C0, C0, 0xFF), Rgba(C3, C0, C0, 0xFF),
      Rgba(C0, C1, C2, 0xFF), Rgba(C1, C2, C3, 0x00), Rgba(C2, C3, C0, 0xFF), Rgba(C3, C0, C1, 0x00), Rgba(C0, C0, C3, 0xFF),
      Rgba(C0, C0, C3, 0xFF), Rgba(C2, C2, C2, 0x00), Rgba(C1, C0, C1, 0xFF), Rgba(C0, C3, C3, 0xFF), Rgba(C3, C3, C3, 0x00),
  };
  return s_acol;
}

// The picture for 8-bit files. Red, green and blue are equal because such a file stores one byte a
// pixel, and alpha is opaque because it has no room for one. The pair of 200s straddles the middle
// and bottom rows, so it becomes a run across rows when the storage order keeps the two pixels
// adjacent, as from the top left or the bottom right.
const std::vector<COLOR> &GreyPicture() {
  static const std::vector<COLOR> s_acol = [] {
    const UBYTE aub[W * H] = {7, 7, 7, 7, 7, 0, 50, 100, 150, 200, 200, 255, 1, 2, 3};
    std::vector<COLOR> acol;
    for (UBYTE ub : aub) acol.push_back(Rgba(ub, ub, ub, 0xFF));
    return acol;
  }();
  return s_acol;
}

// Low byte first, whatever the byte order of the machine: 0x7C00 goes out as 00 7C.
void PutWord(std::string &str, UWORD uw) {
  str += char(uw & 0xFF);
  str += char(uw >> 8);
}

// One pixel as the file stores it.
std::string PixelBytes(COLOR col, INDEX ctBits) {
  const UBYTE r = UBYTE(col >> 16), g = UBYTE(col >> 8), b = UBYTE(col), a = UBYTE(col >> 24);
  std::string str;
  switch (ctBits) {
  case 8:
    // Red stands for the grey level, so this depth keeps a colour only if its three channels are
    // equal, as in GreyPicture.
    str += char(r);
    break;
  case 16:
    // Top bit for alpha, then five bits each of red, green and blue. The low three bits of a
    // channel are dropped: 66 >> 3 is 8, and the decoder gets 66 back from 8 << 3 | 8 >> 2. The
    // alpha bit is written even when the header declares no alpha bits, which lets a test check
    // that it is then ignored.
    PutWord(str, UWORD((a != 0 ? 0x8000 : 0) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)));
    break;
  case 24:
    str += {char(b), char(g), char(r)};
    break;
  default:
    str += {char(b), char(g), char(r), char(a)};
    break;
  }
  return str;
}

// How a test picture is to be stored. ubAlphaBits goes into the header alone; PixelBytes writes
// the same bytes whatever it says, so one set of pixels can be read with and without alpha.
struct CTgaSpec {
  INDEX ctBits;
  bool bRunLength;
  bool bTop;   // the first stored row is the top one
  bool bRight; // rows are stored from right to left
  UBYTE ubAlphaBits;
};

// The pixels in the order the file stores them.
std::vector<COLOR> FileOrder(const std::vector<COLOR> &acol, const CTgaSpec &ts) {
  std::vector<COLOR> acolFile;
  for (INDEX iRow = 0; iRow < H; iRow++) {
    // The decoder has to undo this mapping. For a file from the bottom right corner the first
    // stored pixel is y = 2, x = 4, the last entry (14) of the picture.
    const INDEX y = ts.bTop ? iRow : H - 1 - iRow;
    for (INDEX iCol = 0; iCol < W; iCol++) {
      const INDEX x = ts.bRight ? W - 1 - iCol : iCol;
      acolFile.push_back(acol[size_t(y * W + x)]);
    }
  }
  return acolFile;
}

// Run-length packets over the whole sequence (packets may cross rows): a repeat packet for two or more
// equal pixels, raw packets for the rest, 128 pixels at most each.
std::string RunLengthEncode(const std::vector<COLOR> &acol, INDEX ctBits) {
  std::string str;
  size_t i = 0;
  while (i < acol.size()) {
    // Counts the pixels equal to the one at i, itself included. The limit of 128 is the largest
    // count that seven bits hold as count minus one.
    size_t ctRun = 1;
    while (i + ctRun < acol.size() && acol[i + ctRun] == acol[i] && ctRun < 128) ctRun++;
    if (ctRun >= 2) {
      // The high bit marks a repeat packet and the low seven bits hold the count minus one: the
      // row of five equal pixels becomes 0x84 followed by one pixel.
      str += char(0x80 | (ctRun - 1));
      str += PixelBytes(acol[i], ctBits);
      i += ctRun;
      continue;
    }
    size_t ctRaw = 1;
    // The raw packet stops in front of a pixel that equals its successor, leaving that pair to a
    // repeat packet. With A B C C it grows to two pixels, A and B, then stops because C equals C.
    // Pixel i needs no such test, since a run of one means that its neighbour differs. The index
    // check must come before the comparison, or the last pixel would be compared with one past the
    // end.
    while (i + ctRaw < acol.size() && ctRaw < 128 && !(i + ctRaw + 1 < acol.size() && acol[i + ctRaw] == acol[i + ctRaw + 1])) {
      ctRaw++;
    }
    // Count minus one with the high bit clear, so two raw pixels start with 0x01.
    str += char(ctRaw - 1);
    for (size_t j = 0; j < ctRaw; j++) str += PixelBytes(acol[i + j], ctBits);
    i += ctRaw;
  }
  return str;
}

// Builds the 18 header bytes. Tests patch them by offset: 0 is the ID length, 1 the colour map
// type, 2 the image type, 3 to 4 the first map entry, 5 to 6 the map length, 7 the bits of a map
// entry, 8 to 11 the origin, 12 to 15 the width and height, 16 the pixel depth and 17 the
// descriptor. Values are not checked, so malformed headers can be made too.
std::string Header(UBYTE ubType, INDEX w, INDEX h, INDEX ctBits, UBYTE ubDescriptor, UBYTE ubIDLength = 0) {
  std::string str;
  str += char(ubIDLength);
  str += char(0);      // no colour map
  str += char(ubType);
  PutWord(str, 0);     // colour map: first entry, length, entry bits
  PutWord(str, 0);
  str += char(0);
  PutWord(str, 0);     // origin
  PutWord(str, 0);
  PutWord(str, UWORD(w));
  PutWord(str, UWORD(h));
  str += char(ctBits);
  str += char(ubDescriptor);
  return str;
}

// With an image ID unless told otherwise (the file type takes only pictures without one).
std::string TgaFile(const std::vector<COLOR> &acol, const CTgaSpec &ts, bool bWithID = true) {
  const bool bGrey = ts.ctBits == 8;
  // Type 2 is true colour and 3 is grey; adding 8 gives their run-length forms, 10 and 11.
  const UBYTE ubType = UBYTE((bGrey ? 3 : 2) + (ts.bRunLength ? 8 : 0));
  // The low bits count the alpha bits, 0x10 means right to left and 0x20 means top row first. A
  // 32-bit picture with 8 alpha bits stored from the top left has 0x28.
  const UBYTE ubDescriptor = UBYTE(ts.ubAlphaBits | (ts.bRight ? 0x10 : 0) | (ts.bTop ? 0x20 : 0));
  // The ID length of 3 must match the three characters appended after the header, or the pixels
  // would be read from the wrong place.
  std::string str = bWithID ? Header(ubType, W, H, ts.ctBits, ubDescriptor, 3) + "id!"
                            : Header(ubType, W, H, ts.ctBits, ubDescriptor);
  const std::vector<COLOR> acolFile = FileOrder(acol, ts);
  if (ts.bRunLength) return str + RunLengthEncode(acolFile, ts.ctBits);
  for (COLOR col : acolFile) str += PixelBytes(col, ts.ctBits);
  return str;
}

// The decoder's outputs gathered in one value. The pixels are held in a std::vector, which the
// tests can compare with an expected list in one EXPECT_EQ.
struct CDecoded {
  std::vector<COLOR> acol;
  INDEX ctWidth = 0;
  INDEX ctHeight = 0;
  BOOL bAlpha = FALSE;
};

// Runs the decoder on a file held in memory and lets its exceptions through to the caller. The
// default options are the full rules; tests of the texture loader's behaviour pass their own.
CDecoded Decode(const std::string &strFile, const char *strName = "Data/pic.tga",
                const CTgaDecodeOptions &tdo = CTgaDecodeOptions()) {
  // A block of exactly the file's size, so that a read past the end is caught.
  std::vector<UBYTE> aub(strFile.begin(), strFile.end());
  CStaticArray<COLOR> acol;
  CDecoded d;
  // An empty file goes in as a null pointer with size 0, so the decoder has to check the size
  // before it touches the data.
  imgDecodeTGA(aub.empty() ? nullptr : aub.data(), SLONG(aub.size()), strName, acol, d.ctWidth, d.ctHeight, d.bAlpha,
               tdo);
  d.acol.assign(acol.begin(), acol.end());
  return d;
}

// Labels a failure inside the nested loops, for example "16 RLE top left alpha bits 1".
std::string DescribeSpec(const CTgaSpec &ts) {
  return std::to_string(ts.ctBits) + (ts.bRunLength ? " RLE" : " raw") + (ts.bTop ? " top" : " bottom") +
         (ts.bRight ? " right" : " left") + " alpha bits " + std::to_string(ts.ubAlphaBits);
}

TEST(TgaDecoderTest, EveryDepthEncodingAndOriginDecodesToTheSamePixels) {
  struct Case {
    INDEX ctBits;
    UBYTE ubAlphaBits;
    bool bAlpha;
  };
  // Five cases times eight combinations of encoding and origin make 40 files. The 16-bit depth
  // appears twice with identical pixel bytes: with one alpha bit declared the transparent pixels
  // stay transparent, with none they must come out opaque.
  const Case cases[] = {{32, 8, true}, {24, 0, false}, {16, 1, true}, {16, 0, false}, {8, 0, false}};
  for (const Case &c : cases) {
    const std::vector<COLOR> &acolSource = c.ctBits == 8 ? GreyPicture() : ColourPicture();
    // Without alpha every pixel reads as opaque.
    std::vector<COLOR> acolExpected = acolSource;
    if (!c.bAlpha) {
      for (COLOR &col : acolExpected) col |= 0xFF000000;
    }
    for (bool bRunLength : {false, true}) {
      for (bool bTop : {false, true}) {
        for (bool bRight : {false, true}) {
          const CTgaSpec ts = {c.ctBits, bRunLength, bTop, bRight, c.ubAlphaBits};
          SCOPED_TRACE(DescribeSpec(ts));
          const CDecoded d = Decode(TgaFile(acolSource, ts));
          EXPECT_EQ(d.ctWidth, W);
          EXPECT_EQ(d.ctHeight, H);
          EXPECT_EQ(bool(d.bAlpha), c.bAlpha);
          EXPECT_EQ(d.acol, acolExpected);
        }
      }
    }
  }
}

TEST(TgaDecoderTest, AHandWrittenPictureFromTheBottomLeftCorner) {
  // 2 x 2, 24 bits: the file holds the bottom row first, each pixel blue, green, red.
  const std::string strFile = Header(2, 2, 2, 24, 0) + std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);
  const CDecoded d = Decode(strFile);
  // The result is top row first: the third stored pixel, 07 08 09, is the top left one and reads
  // as 0xFF090807, while the first, 01 02 03, lands at index 2.
  EXPECT_EQ(d.acol, (std::vector<COLOR>{0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}));
}

TEST(TgaDecoderTest, SixteenBitPixelsWidenTheirChannelsAndUseTheAttributeBitAsAlpha) {
  struct Case {
    UWORD uwPixel;
    UBYTE ubAlphaBits;
    COLOR colExpected;
  };
  // A five-bit value q widens to q << 3 | q >> 2: 31 gives 248 + 7 = 255, 16 gives 128 + 4 = 132,
  // and 1 gives 8 + 0 = 8. The last three rows use the same blue pixel to show that its top bit
  // counts only when the descriptor declares it.
  const Case cases[] = {
      {0x7C00, 0, 0xFFFF0000}, // red 31 widens to 255
      {0x0210, 0, 0xFF008484}, // green 16 and blue 16 widen to 132
      {0x0001, 0, 0xFF000008}, // blue 1 widens to 8
      {0x001F, 1, 0x000000FF}, // attribute bit clear: transparent
      {0x801F, 1, 0xFF0000FF},
      {0x001F, 0, 0xFF0000FF}, // no attribute bits: the top bit means nothing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.uwPixel);
    std::string strFile = Header(2, 1, 1, 16, UBYTE(0x20 | c.ubAlphaBits));
    PutWord(strFile, c.uwPixel);
    EXPECT_EQ(Decode(strFile).acol, std::vector<COLOR>{c.colExpected});
  }
}

TEST(TgaDecoderTest, ATrueColourPictureSkipsTheColourMapItCarries) {
  std::string strFile = Header(2, 1, 1, 24, 0x20);
  strFile[1] = 1;       // a colour map is present
  strFile[5] = 2;       // of 2 entries
  strFile[7] = 24;      // of 3 bytes each
  // Two entries of 24 bits are six bytes. If the decoder did not skip them, it would take "map" as
  // the pixel and return 0xFF70616D.
  strFile += "mapmap";  // the map
  strFile += std::string("\x30\x20\x10", 3);
  EXPECT_EQ(Decode(strFile).acol, std::vector<COLOR>{0xFF102030});
}

TEST(TgaDecoderTest, MalformedFilesAreRefusedWithAMessageNamingTheFile) {
  const std::string strPixel4(4, '\x11');
  struct Case {
    const char *strWhat;
    std::string strFile;
    const char *strMessage;
  };
  std::string strColourMapType2 = Header(2, 1, 1, 32, 0) + strPixel4;
  strColourMapType2[1] = 2;
  std::string strMapPastTheEnd = Header(2, 1, 1, 32, 0) + strPixel4;
  strMapPastTheEnd[1] = 1;
  // This is the high byte of the map length, so the length is 0xFF00 = 65280 entries. At four
  // bytes each they need 261120 bytes, in a file of 22.
  strMapPastTheEnd[6] = char(0xFF); // 65280 entries
  strMapPastTheEnd[7] = 32;
  // Some rows can't be refused by size alone. A 300-pixel row of 32 bits fits in three repeat
  // packets, 15 bytes, which is just what "packets end before the picture" supplies; its packets
  // yield three pixels, so they have to be walked. Packet positions count from the start of the
  // pixel data: in the last row 0x80 and "a" take bytes 0 and 1, so the packet at byte 2 is the
  // one that asks for three pixels with two left.
  const Case cases[] = {
      {"empty", "", "TGA file header is incomplete."},
      {"header cut short", Header(2, 1, 1, 32, 0).substr(0, 17), "TGA file header is incomplete."},
      {"colour-mapped", Header(1, 1, 1, 8, 0) + "x", "Unsupported TGA image type 1."},
      {"run-length colour-mapped", Header(9, 1, 1, 8, 0) + "x", "Unsupported TGA image type 9."},
      {"colour map type 2", strColourMapType2, "Unsupported TGA colour map type 2."},
      {"true colour of 8 bits", Header(2, 1, 1, 8, 0) + "x", "Unsupported TGA pixel depth of 8 bits for image type 2."},
      {"grey of 16 bits", Header(3, 1, 1, 16, 0) + "xx", "Unsupported TGA pixel depth of 16 bits for image type 3."},
      {"no width", Header(2, 0, 5, 32, 0), "TGA picture has no pixels."},
      {"no height", Header(10, 5, 0, 32, 0), "TGA picture has no pixels."},
      {"absurd size", Header(2, 65535, 65535, 32, 0) + strPixel4, "TGA picture of 65535 x 65535 pixels is too large."},
      {"image ID past the end", Header(2, 1, 1, 32, 0, 200) + strPixel4, "TGA file ends before its pixel data."},
      {"colour map past the end", strMapPastTheEnd, "TGA file ends before its pixel data."},
      {"raw pixels cut short", Header(2, 1000, 1000, 24, 0) + "0123456789", "TGA pixel data is cut short."},
      {"run-length data far too short", Header(10, 8000, 8000, 32, 0) + "0123456789", "TGA pixel data is cut short."},
      {"raw packet cut short", Header(10, 2, 1, 32, 0) + std::string("\x01", 1) + strPixel4 + strPixel4.substr(0, 3),
       "TGA pixel data is cut short."},
      {"packets end before the picture",
       Header(10, 300, 1, 32, 0) + std::string("\0", 1) + strPixel4 + std::string("\0", 1) + strPixel4 +
           std::string("\0", 1) + strPixel4,
       "TGA pixel data is cut short."},
      {"repeat packet past the picture", Header(10, 2, 1, 32, 0) + std::string("\x82", 1) + strPixel4 + "pad!pad!",
       "TGA run-length packet at byte 0 runs past the end of the picture."},
      {"raw packet past the picture",
       Header(11, 3, 1, 8, 0) + std::string("\x80", 1) + "a" + std::string("\x02", 1) + "bcd",
       "TGA run-length packet at byte 2 runs past the end of the picture."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    try {
      Decode(c.strFile, "Data/bad.tga");
      // Reached only if Decode returned. ADD_FAILURE records the failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const CFileException &ex) {
      EXPECT_STREQ(ex.GetFileName(), "Data/bad.tga");
      EXPECT_EQ(std::string(ex.GetMessage()), std::string(c.strMessage) + " (Data/bad.tga)");
    }
  }
}

TEST(TgaDecoderTest, AFileCutAtAnyByteIsRefused) {
  for (INDEX ctBits : {8, 16, 24, 32}) {
    for (bool bRunLength : {false, true}) {
      const CTgaSpec ts = {ctBits, bRunLength, false, false, 0};
      const std::string strFile = TgaFile(ctBits == 8 ? GreyPicture() : ColourPicture(), ts);
      // Stops one short of the full length, since the whole file is valid. Nothing follows the
      // last pixel, so even a cut of one byte loses pixel data; a raw 24-bit file is 18 + 3 + 45 =
      // 66 bytes and is cut at 0 to 65.
      for (size_t ct = 0; ct < strFile.size(); ct++) {
        SCOPED_TRACE(DescribeSpec(ts) + " cut at " + std::to_string(ct));
        EXPECT_THROW(Decode(strFile.substr(0, ct)), CFileException);
      }
    }
  }
}

// The texture loader's rules.
CTgaDecodeOptions TextureRules() {
  // Both options are exceptions to the full rules: tests that pass none expect 8-bit and 16-bit
  // pictures to decode and overlong packets to be refused.
  CTgaDecodeOptions tdo;
  tdo.tdo_bOnlyTrueColor = TRUE;
  tdo.tdo_bCutLongPackets = TRUE;
  return tdo;
}

TEST(TgaDecoderTest, TheTrueColourRulesRefuseOtherDepthsFirstThenOtherTypes) {
  struct Case {
    const char *strWhat;
    std::string strFile;
    const char *strMessage;
  };
  // The 8-bit grey file breaks both rules and must report the depth, which fixes the order of the
  // two checks. The last two rows have an accepted depth, so it is their type that gets them
  // refused.
  const Case cases[] = {
      {"16 bits, run-length", Header(10, 1, 1, 16, 0) + "\x80xx", "Unsupported BitsPerPixel in TGA format."},
      {"8-bit grey", Header(3, 1, 1, 8, 0) + "x", "Unsupported BitsPerPixel in TGA format."},
      {"8-bit colour-mapped", Header(1, 1, 1, 8, 0) + "x", "Unsupported BitsPerPixel in TGA format."},
      {"24-bit grey type", Header(3, 1, 1, 24, 0) + "xxx", "Unsupported TGA format."},
      {"32-bit run-length grey type", Header(11, 1, 1, 32, 0) + "\x80xxxx", "Unsupported TGA format."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    try {
      Decode(c.strFile, "Data/bad.tga", TextureRules());
      ADD_FAILURE() << "no exception";
    } catch (const CFileException &ex) {
      EXPECT_EQ(std::string(ex.GetMessage()), std::string(c.strMessage) + " (Data/bad.tga)");
    }
  }
  // The depth is bits / 8: 25 bits read as three bytes a pixel.
  const CDecoded d = Decode(Header(2, 1, 1, 25, 0x20) + std::string("\x01\x02\x03", 3), "Data/pic.tga", TextureRules());
  // 25 / 8 is 3 in integer division, so the pixel is blue 01, green 02, red 03, with opaque alpha.
  EXPECT_EQ(d.acol, std::vector<COLOR>{0xFF030201});
  EXPECT_FALSE(d.bAlpha);
}

TEST(TgaDecoderTest, TheTrueColourRulesDoNotLookAtTheColourMapType) {
  // Descriptor 0x28 means top row first with 8 alpha bits. The map length stays 0, so the pixel
  // directly follows the header whatever the map type says.
  std::string strFile = Header(2, 1, 1, 32, 0x28) + std::string("\x01\x02\x03\x04", 4);
  strFile[1] = 2; // a colour map type that the full rules refuse
  const CDecoded d = Decode(strFile, "Data/pic.tga", TextureRules());
  EXPECT_EQ(d.acol, std::vector<COLOR>{0x04030201});
  EXPECT_TRUE(d.bAlpha);
  EXPECT_THROW(Decode(strFile), CFileException);
}

TEST(TgaDecoderTest, PacketsRunningPastThePictureCanBeCutShort) {
  // 2 x 1, 32 bits: a repeat packet of 3 pixels; a raw packet of 3 whose data holds only the 2 that fit.
  const std::string strPixel("\x01\x02\x03\x04", 4);
  const std::string strRepeat = Header(10, 2, 1, 32, 0x28) + std::string("\x82", 1) + strPixel;
  // Count byte 0x02 announces three raw pixels, 12 bytes, but 8 follow. The packet must be
  // shortened to the two pixels that still fit before its data is measured, or this file would
  // count as cut short.
  const std::string strRaw = Header(10, 2, 1, 32, 0x28) + std::string("\x02", 1) + strPixel + strPixel;
  for (const std::string &strFile : {strRepeat, strRaw}) {
    CTgaDecodeOptions tdo;
    tdo.tdo_bCutLongPackets = TRUE;
    EXPECT_EQ(Decode(strFile, "Data/pic.tga", tdo).acol, (std::vector<COLOR>{0x04030201, 0x04030201}));
    EXPECT_THROW(Decode(strFile), CFileException) << "refused under the full rules";
  }
}

// ---- the TGA file type -------------------------------------------------------------------------------------

class TgaFileTypeTest : public ::testing::Test {
protected:
  void SetUp() override {
    rtRegisterTestClasses();
    m_pft = memNew<CTGAFileType>();
  }
  // The maker is cleared first because it is installed globally and would otherwise convert the
  // pictures of the next test. Files under "Data/", the folder these tests write to, are deleted
  // while the file type still exists.
  void TearDown() override {
    resSetTGAResourceMaker(nullptr);
    for (CResourceFile *prf : resGetFiles()) {
      if (strHasPrefix(prf->GetFileName(), "Data/")) memDeleteObject(prf);
    }
    memDeleteObject(m_pft);
  }

  // Rewrites the same probe file and opens a new stream on each call, so a test can call it
  // repeatedly and recognition starts at byte 0.
  BOOL Recognizes(const std::string &strBytes) {
    m_fs.Write("Data/probe.tga", strBytes);
    CStream strm;
    strm.Open("Data/probe.tga", "r");
    return m_pft->RecognizeStream(strm);
  }

  CRtFileSystem m_fs;
  CTGAFileType *m_pft = nullptr;
};

TEST_F(TgaFileTypeTest, TakesTgaNamesWithoutCase) {
  struct Case {
    const char *strName;
    bool bMatches;
  };
  // The name must end in the extension, dot included: ".tga" in the middle or a bare "tga" does
  // not count.
  const Case cases[] = {{"Data/a.tga", true}, {"Data/B.TGA", true}, {"Data/a.tga.txt", false}, {"Data/tga", false}};
  for (const Case &c : cases) EXPECT_EQ(bool(m_pft->MatchesFileName(c.strName)), c.bMatches) << c.strName;
}

TEST_F(TgaFileTypeTest, RecognisesOnlyUncompressedTrueColourAndGreyHeaders) {
  struct Case {
    const char *strWhat;
    std::string strBytes;
    bool bRecognised;
  };
  std::string strMapped = Header(2, 1, 1, 24, 0) + "abc";
  strMapped[1] = 1;
  std::string strMapFields = Header(2, 1, 1, 24, 0) + "abc";
  strMapFields[4] = 1;
  // Recognition can be settled by the first seven bytes: ID length, map type, image type, first
  // map entry and map length. All but the image type must be zero. With six bytes the high byte of
  // the map length is missing, so the stream is not recognised.
  const Case cases[] = {
      {"true colour", Header(2, 1, 1, 24, 0) + "abc", true},
      {"grey", Header(3, 1, 1, 8, 0) + "a", true},
      {"run-length true colour", Header(10, 1, 1, 24, 0) + "abcd", false},
      {"run-length grey", Header(11, 1, 1, 8, 0) + "ab", false},
      {"an image ID", Header(2, 1, 1, 24, 0, 1) + "xabc", false},
      {"a colour map", strMapped, false},
      {"colour map fields set", strMapFields, false},
      {"seven bytes", Header(2, 1, 1, 24, 0).substr(0, 7), true},
      {"six bytes", Header(2, 1, 1, 24, 0).substr(0, 6), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    EXPECT_EQ(bool(Recognizes(c.strBytes)), c.bRecognised);
  }
}

TEST_F(TgaFileTypeTest, LoadsThePictureAsTheFilesImage) {
  // Written without an ID because the file type does not recognise a picture that has one. The
  // rows are stored bottom first, while the pixels expected below are top first.
  m_fs.Write("Data/pic.tga", TgaFile(ColourPicture(), {32, false, false, false, 8}, false));
  CResourceFile *prf = resObtainFile("Data/pic.tga");
  auto *pimg = static_cast<CImage *>(prf->GetDefaultResource().Get());
  // ASSERT ends the test here, since the lines below dereference the pointer. The cast above is
  // unchecked; the data type comparison that follows confirms it.
  ASSERT_NE(pimg, nullptr);
  EXPECT_EQ(pimg->mdGetDataType(), CImage::mdGetStaticType());
  EXPECT_EQ(pimg->rs_iID, 1);
  EXPECT_EQ(pimg->img_ctWidth, W);
  EXPECT_EQ(pimg->img_ctHeight, H);
  EXPECT_TRUE(pimg->img_bAlpha);
  EXPECT_EQ(std::vector<COLOR>(pimg->img_acolPixels.begin(), pimg->img_acolPixels.end()), ColourPicture());
  EXPECT_FALSE(m_pft->CanSave(prf));
}

TEST_F(TgaFileTypeTest, AnInstalledMakerTurnsThePictureIntoAnotherResource) {
  // Static, so the lambda can write to it without a capture.
  static INDEX s_ctWidth = 0;
  resSetTGAResourceMaker([](CImage *pimg) -> CResource * {
    s_ctWidth = pimg->img_ctWidth;
    // The maker takes ownership of the image: it reads what it needs, deletes the image and
    // returns a new resource in its place.
    memDeleteObject(pimg);
    return memNew<CRtTexture>();
  });
  m_fs.Write("Data/pic.tga", TgaFile(GreyPicture(), {8, false, true, false, 0}, false));
  CResourceFile *prf = resObtainFile("Data/pic.tga");
  EXPECT_EQ(prf->GetDefaultResource()->mdGetDataType(), CRtTexture::mdGetStaticType());
  EXPECT_EQ(s_ctWidth, W);
}

TEST_F(TgaFileTypeTest, AMalformedPictureLeavesNoFileBehind) {
  // The header is a valid uncompressed one, so the file is recognised and fails later, in
  // decoding: 100 x 100 pixels of three bytes need 30000 bytes and 5 follow.
  m_fs.Write("Data/bad.tga", Header(2, 100, 100, 24, 0) + "short");
  try {
    resObtainFile("Data/bad.tga");
    ADD_FAILURE() << "no exception";
  } catch (const CFileException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "TGA pixel data is cut short. (Data/bad.tga)");
  }
  CString strMapped;
  // After the failed load the file must not be found under its name, or a later request could
  // receive a half-loaded resource.
  EXPECT_EQ(resFindFile("Data/bad.tga", strMapped), nullptr);
}

} // namespace
