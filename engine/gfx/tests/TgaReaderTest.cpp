// The TGA reader and writer. Every picture is written by the test, field by field; the same pixels stored at
// each depth, raw and run-length, from each origin corner, must read back alike. Malformed files must give a
// clear error naming the file and never read or allocate beyond what the file holds.

#include "engine/gfx/TgaFile.h"

#include "core/base/Memory.h"
#include "engine/gfx/tests/ImageTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The header fields of a picture.
struct TgaFields {
  UBYTE tf_ubIDLength = 0;
  UBYTE tf_ubMapType = 0;
  UBYTE tf_ubImageType = 2;
  UWORD tf_uwMapFirst = 0;
  UWORD tf_uwMapLength = 0;
  UBYTE tf_ubMapBits = 0;
  UWORD tf_uwWidth = 0;
  UWORD tf_uwHeight = 0;
  UBYTE tf_ubBits = 24;
  UBYTE tf_ubDescriptor = 0;
};

std::vector<UBYTE> Header(const TgaFields &tf) {
  std::vector<UBYTE> aub;
  PutByte(aub, tf.tf_ubIDLength);
  PutByte(aub, tf.tf_ubMapType);
  PutByte(aub, tf.tf_ubImageType);
  PutWord(aub, tf.tf_uwMapFirst);
  PutWord(aub, tf.tf_uwMapLength);
  PutByte(aub, tf.tf_ubMapBits);
  PutWord(aub, 0); // x origin
  PutWord(aub, 0); // y origin
  PutWord(aub, tf.tf_uwWidth);
  PutWord(aub, tf.tf_uwHeight);
  PutByte(aub, tf.tf_ubBits);
  PutByte(aub, tf.tf_ubDescriptor);
  return aub;
}

// Run-length packets for a stream of pixels: equal neighbours as run packets, the rest as raw packets.
void PutRunLength(std::vector<UBYTE> &aub, const std::vector<COLOR> &acol, INDEX ctBytes) {
  size_t i = 0;
  while (i < acol.size()) {
    size_t ctRun = 1;
    while (i + ctRun < acol.size() && acol[i + ctRun] == acol[i] && ctRun < 128)
      ctRun++;
    if (ctRun >= 2) {
      PutByte(aub, 0x80 | ULONG(ctRun - 1));
      PutPixel(aub, acol[i], ctBytes);
      i += ctRun;
      continue;
    }
    size_t ctRaw = 1;
    while (i + ctRaw < acol.size() && ctRaw < 128 &&
           !(i + ctRaw + 1 < acol.size() && acol[i + ctRaw] == acol[i + ctRaw + 1])) {
      ctRaw++;
    }
    PutByte(aub, ULONG(ctRaw - 1));
    for (size_t k = 0; k < ctRaw; k++)
      PutPixel(aub, acol[i + k], ctBytes);
    i += ctRaw;
  }
}

// A 4 x 2 picture with repeated neighbours, top row first: A A A B / C D D D.
constexpr COLOR A = 0x10A0B0C0, B = 0x20A1B1C1, C = 0x30A2B2C2, D = 0x40A3B3C3;
const std::vector<COLOR> PICTURE = {A, A, A, B, C, D, D, D};

// The picture in the file's order for an origin corner (descriptor bits 4-5): bit 4 stores each row right to
// left, bit 5 stores the rows top to bottom.
std::vector<COLOR> FileOrder(INDEX iOrigin) {
  std::vector<COLOR> acol;
  const BOOL bTopFirst = (iOrigin & 2) != 0;
  const BOOL bRightFirst = (iOrigin & 1) != 0;
  for (INDEX iRow = 0; iRow < 2; iRow++) {
    const INDEX y = bTopFirst ? iRow : 1 - iRow;
    for (INDEX iCol = 0; iCol < 4; iCol++) {
      const INDEX x = bRightFirst ? 3 - iCol : iCol;
      acol.push_back(PICTURE[size_t(y * 4 + x)]);
    }
  }
  return acol;
}

struct HeapFree {
  void operator()(COLOR *pcol) const { memHeapFree(pcol); }
};
using Pixels = std::unique_ptr<COLOR, HeapFree>;

class TgaReaderTest : public CImageFileTest {
protected:
  // Writes the bytes and reads them as a picture.
  Pixels Load(const std::vector<UBYTE> &aub, PIX &pixWidth, PIX &pixHeight, BOOL &bAlpha) {
    WriteBytes("picture.tga", aub);
    return Pixels(texLoadTGA(Name("picture.tga"), pixWidth, pixHeight, bAlpha));
  }
  // The error that reading the bytes gives.
  std::string LoadError(const std::vector<UBYTE> &aub) {
    WriteBytes("broken.tga", aub);
    return CaughtMessage([&] {
      PIX pixWidth, pixHeight;
      BOOL bAlpha;
      Pixels pcol(texLoadTGA(Name("broken.tga"), pixWidth, pixHeight, bAlpha));
    });
  }
  void ExpectError(const std::vector<UBYTE> &aub, const std::string &strText) {
    const std::string strMessage = LoadError(aub);
    EXPECT_NE(std::string::npos, strMessage.find(strText)) << strMessage;
    EXPECT_NE(std::string::npos, strMessage.find("broken.tga")) << strMessage;
  }
};

TEST_F(TgaReaderTest, EveryDepthTypeAndOriginGivesTheSamePixels) {
  for (INDEX ctBytes : {3, 4}) {
    for (UBYTE ubType : {UBYTE(2), UBYTE(10)}) {
      for (INDEX iOrigin = 0; iOrigin < 4; iOrigin++) {
        TgaFields tf;
        tf.tf_ubImageType = ubType;
        tf.tf_uwWidth = 4;
        tf.tf_uwHeight = 2;
        tf.tf_ubBits = UBYTE(ctBytes * 8);
        tf.tf_ubDescriptor = UBYTE((iOrigin << 4) | (ctBytes == 4 ? 8 : 0));
        std::vector<UBYTE> aub = Header(tf);
        const std::vector<COLOR> acolFile = FileOrder(iOrigin);
        if (ubType == 10) {
          PutRunLength(aub, acolFile, ctBytes);
        } else {
          for (COLOR col : acolFile)
            PutPixel(aub, col, ctBytes);
        }
        PIX pixWidth = 0, pixHeight = 0;
        BOOL bAlpha = -1;
        Pixels pcol = Load(aub, pixWidth, pixHeight, bAlpha);
        SCOPED_TRACE(testing::Message()
                     << ctBytes * 8 << " bits, type " << int(ubType) << ", origin " << iOrigin);
        EXPECT_EQ(4, pixWidth);
        EXPECT_EQ(2, pixHeight);
        EXPECT_EQ(ctBytes == 4, bAlpha != FALSE);
        for (size_t i = 0; i < PICTURE.size(); i++) {
          const COLOR colExpected = ctBytes == 4 ? PICTURE[i] : (PICTURE[i] | 0xFF000000);
          EXPECT_EQ(colExpected, pcol.get()[i]) << "pixel " << i;
        }
      }
    }
  }
}

TEST_F(TgaReaderTest, RunLengthPacketsByHand) {
  // A 3 x 2 picture, origin top left, 24 bits: a run of four across the row end, then two raw pixels.
  TgaFields tf;
  tf.tf_ubImageType = 10;
  tf.tf_uwWidth = 3;
  tf.tf_uwHeight = 2;
  tf.tf_ubDescriptor = 0x20;
  std::vector<UBYTE> aub = Header(tf);
  aub.insert(aub.end(), {0x83, 0x01, 0x02, 0x03, 0x01, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23});
  PIX pixWidth, pixHeight;
  BOOL bAlpha;
  Pixels pcol = Load(aub, pixWidth, pixHeight, bAlpha);
  const COLOR acolExpected[] = {0xFF030201, 0xFF030201, 0xFF030201, 0xFF030201, 0xFF131211, 0xFF232221};
  for (INDEX i = 0; i < 6; i++)
    EXPECT_EQ(acolExpected[i], pcol.get()[i]) << i;
}

TEST_F(TgaReaderTest, PacketsRunningPastTheImageAreCutShort) {
  // 2 x 1: a run packet of 5 pixels, and a raw packet of 3 whose first two pixels fill the picture.
  for (BOOL bRun : {TRUE, FALSE}) {
    TgaFields tf;
    tf.tf_ubImageType = 10;
    tf.tf_uwWidth = 2;
    tf.tf_uwHeight = 1;
    tf.tf_ubBits = 32;
    tf.tf_ubDescriptor = 0x28;
    std::vector<UBYTE> aub = Header(tf);
    if (bRun) {
      aub.insert(aub.end(), {0x84, 0x01, 0x02, 0x03, 0x04});
    } else {
      aub.insert(aub.end(), {0x02, 0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04});
    }
    PIX pixWidth, pixHeight;
    BOOL bAlpha;
    Pixels pcol = Load(aub, pixWidth, pixHeight, bAlpha);
    EXPECT_EQ(0x04030201u, pcol.get()[0]);
    EXPECT_EQ(0x04030201u, pcol.get()[1]);
  }
}

TEST_F(TgaReaderTest, ImageIDAndColourMapAreSkipped) {
  // A 1 x 1 true-colour picture with a 3-byte image ID and a colour map of two 24-bit entries before its
  // pixel.
  TgaFields tf;
  tf.tf_ubIDLength = 3;
  tf.tf_ubMapType = 1;
  tf.tf_uwMapLength = 2;
  tf.tf_ubMapBits = 24;
  tf.tf_uwWidth = 1;
  tf.tf_uwHeight = 1;
  std::vector<UBYTE> aub = Header(tf);
  aub.insert(aub.end(), {'I', 'D', '!', 0xEE, 0xEE, 0xEE, 0xDD, 0xDD, 0xDD});
  PutPixel(aub, 0x00334455, 3);
  PIX pixWidth, pixHeight;
  BOOL bAlpha;
  Pixels pcol = Load(aub, pixWidth, pixHeight, bAlpha);
  EXPECT_EQ(0xFF334455u, pcol.get()[0]);
}

TEST_F(TgaReaderTest, MalformedFilesGiveClearErrors) {
  TgaFields tfGood;
  tfGood.tf_uwWidth = 3;
  tfGood.tf_uwHeight = 2;
  const auto with = [&](auto change) {
    TgaFields tf = tfGood;
    change(tf);
    return Header(tf);
  };
  struct Case {
    const char *strName;
    std::vector<UBYTE> aubFile;
    const char *strError;
  };
  const std::vector<UBYTE> aubHeader = Header(tfGood);
  std::vector<UBYTE> aubShortRaw = aubHeader;
  for (INDEX i = 0; i < 5; i++)
    PutPixel(aubShortRaw, 0x123456, 3); // six pixels needed
  std::vector<UBYTE> aubShortRun = with([](TgaFields &tf) { tf.tf_ubImageType = 10; });
  aubShortRun.insert(aubShortRun.end(), {0x82, 1, 2, 3, 0x02, 1, 2, 3, 4, 5}); // the raw packet lacks 4 bytes
  std::vector<UBYTE> aubHuge = with([](TgaFields &tf) {
    tf.tf_ubImageType = 10;
    tf.tf_uwWidth = 0x3FFF;
    tf.tf_uwHeight = 0x3FFF;
  });
  aubHuge.insert(aubHuge.end(), {0xFF, 1, 2, 3});
  std::vector<UBYTE> aubMapBeyond = with([](TgaFields &tf) {
    tf.tf_ubMapType = 1;
    tf.tf_uwMapLength = 0xFFFF;
    tf.tf_ubMapBits = 32;
  });
  for (INDEX i = 0; i < 6; i++)
    PutPixel(aubMapBeyond, 0x123456, 3);

  const Case cases[] = {
      {"truncated header", std::vector<UBYTE>(aubHeader.begin(), aubHeader.begin() + 10),
       "TGA file header is incomplete."},
      {"empty file", {}, "TGA file header is incomplete."},
      {"16 bits, run-length", with([](TgaFields &tf) {
         tf.tf_ubBits = 16;
         tf.tf_ubImageType = 10;
       }),
       "Unsupported BitsPerPixel in TGA format."},
      {"8-bit colour-mapped", with([](TgaFields &tf) {
         tf.tf_ubBits = 8;
         tf.tf_ubImageType = 1;
       }),
       "Unsupported BitsPerPixel in TGA format."},
      {"24-bit grey type", with([](TgaFields &tf) { tf.tf_ubImageType = 3; }), "Unsupported TGA format."},
      {"no pixels", with([](TgaFields &tf) { tf.tf_uwWidth = 0; }), "TGA picture has no pixels."},
      {"raw data too short", aubShortRaw, "TGA pixel data is cut short."},
      {"run-length data too short", aubShortRun, "TGA pixel data is cut short."},
      {"huge size in a small file", aubHuge, "TGA pixel data is cut short."},
      {"huge raw size", with([](TgaFields &tf) { tf.tf_uwWidth = tf.tf_uwHeight = 0x3FFF; }),
       "TGA pixel data is cut short."},
      {"beyond the size limit", with([](TgaFields &tf) { tf.tf_uwWidth = tf.tf_uwHeight = 20000; }),
       "TGA picture of 20000 x 20000 pixels is too large."},
      {"colour map beyond the file", aubMapBeyond, "TGA file ends before its pixel data."},
      {"image ID beyond the file", with([](TgaFields &tf) { tf.tf_ubIDLength = 200; }),
       "TGA file ends before its pixel data."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    ExpectError(c.aubFile, c.strError);
  }
}

TEST_F(TgaReaderTest, MissingFileIsAnError) {
  const std::string strMessage = CaughtMessage([&] {
    PIX pixWidth, pixHeight;
    BOOL bAlpha;
    Pixels pcol(texLoadTGA(Name("missing.tga"), pixWidth, pixHeight, bAlpha));
  });
  EXPECT_NE(std::string::npos, strMessage.find("missing.tga")) << strMessage;
}

TEST_F(TgaReaderTest, SaveWritesTheBottomRowFirst) {
  // 1 x 2 without alpha: the header, then Q (bottom) and P (top) in 3 bytes each, 24 bytes in all.
  const COLOR acol[] = {0x80112233 /*P*/, 0x80445566 /*Q*/};
  texSaveTGA(Name("saved.tga"), acol, 1, 2, FALSE);
  TgaFields tf;
  tf.tf_uwWidth = 1;
  tf.tf_uwHeight = 2;
  std::vector<UBYTE> aubExpected = Header(tf);
  aubExpected.insert(aubExpected.end(), {0x66, 0x55, 0x44, 0x33, 0x22, 0x11});
  EXPECT_EQ(aubExpected, ReadBytes("saved.tga"));
}

TEST_F(TgaReaderTest, SavedPictureWithAlphaReadsBack) {
  texSaveTGA(Name("round.tga"), PICTURE.data(), 4, 2, TRUE);
  const std::vector<UBYTE> aubFile = ReadBytes("round.tga");
  ASSERT_EQ(18u + 32u, aubFile.size());
  EXPECT_EQ(32, aubFile[16]);
  EXPECT_EQ(8, aubFile[17]);
  PIX pixWidth, pixHeight;
  BOOL bAlpha;
  Pixels pcol(texLoadTGA(Name("round.tga"), pixWidth, pixHeight, bAlpha));
  EXPECT_TRUE(bAlpha);
  for (size_t i = 0; i < PICTURE.size(); i++)
    EXPECT_EQ(PICTURE[i], pcol.get()[i]) << i;
}

TEST_F(TgaReaderTest, SaveRefusesSizesTheHeaderCannotHold) {
  const COLOR col = 0;
  const std::string strMessage = CaughtMessage([&] { texSaveTGA(Name("wide.tga"), &col, 70000, 1, FALSE); });
  EXPECT_NE(std::string::npos, strMessage.find("wide.tga")) << strMessage;
}

} // namespace
