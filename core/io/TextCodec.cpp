#include "core/io/TextCodec.h"

#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"

#include <algorithm>
#include <typeinfo>

namespace {

constexpr UWORD CHAR_CR = 13;
constexpr UWORD CHAR_TAB = 9;
constexpr UWORD CHAR_BAD = 31;
constexpr INDEX MAX_UTF8_SEQUENCE = 4;
// The most bytes that the default codec reads at once for ReadChars.
constexpr INDEX BULK_BYTES = 4096;

// A byte of 8-bit text as the engine reads it: the byte as a signed value through the wide clean-up, so that
// control bytes, 127 and every byte from 128 up become 31.
UWORD WideFromByte(UBYTE ub, BOOL bKeepTabs) {
  if (ub == CHAR_CR || (bKeepTabs && ub == CHAR_TAB)) return ub;
  return strCleanUpWideChar(ULONG(SLONG(SBYTE(ub))));
}

// A character as 8-bit text: the byte clean-up, with every character from 127 up as 31.
UBYTE ByteFromWide(UWORD wch) {
  if (wch == CHAR_CR) return UBYTE(CHAR_CR);
  if (wch >= 127) return UBYTE(CHAR_BAD);
  return UBYTE(strCleanUpChar(char(wch)));
}

SQUAD BytesLeft(CStream &strm) {
  return strm.GetSize() - strm.GetPos();
}

class CDefaultCodec : public CTextCodec {
public:
  using CTextCodec::CTextCodec;

  BOOL ReadChar(UWORD &wch) override {
    if (tc_pstrmOwner->IsAtEOF()) return FALSE;
    UBYTE ub;
    tc_pstrmOwner->Read(&ub, 1);
    wch = WideFromByte(ub, tc_bKeepTabs);
    return TRUE;
  }
  // The bytes are read in one go: one byte, one character.
  INDEX ReadChars(UWORD *pwch, INDEX ctMax) override {
    const SQUAD sqLeft = BytesLeft(*tc_pstrmOwner);
    if (sqLeft <= 0 || tc_pstrmOwner->IsAtEOF()) return CTextCodec::ReadChars(pwch, ctMax);
    UBYTE aub[BULK_BYTES];
    const INDEX ct = INDEX(std::min<SQUAD>({sqLeft, SQUAD(ctMax), SQUAD(BULK_BYTES)}));
    if (ct <= 0) return 0;
    tc_pstrmOwner->Read(aub, ct);
    for (INDEX i = 0; i < ct; i++) pwch[i] = WideFromByte(aub[i], tc_bKeepTabs);
    return ct;
  }
  UWORD PeekChar() override {
    if (tc_pstrmOwner->IsAtEOF()) return 0;
    UBYTE ub;
    tc_pstrmOwner->Peek(&ub, 1);
    return WideFromByte(ub, tc_bKeepTabs);
  }
  void WriteChar(UWORD wch) override {
    const UBYTE ub = ByteFromWide(wch);
    tc_pstrmOwner->Write(&ub, 1);
  }
  void WriteSignature() override {}
  void ToByte(char &ch, UWORD wch) override { ch = char(ByteFromWide(wch)); }
};

class CUTF8Codec : public CTextCodec {
public:
  using CTextCodec::CTextCodec;

  BOOL ReadChar(UWORD &wch) override {
    if (tc_pstrmOwner->IsAtEOF()) return FALSE;
    char ach[MAX_UTF8_SEQUENCE + 1] = {};
    tc_pstrmOwner->Read(ach, 1);
    const INDEX ctSequence = strUTF8SequenceLength(ach[0]);
    if (ctSequence == 1) {
      wch = SingleByte(ach[0], tc_bKeepTabs);
      return TRUE;
    }
    const SLONG slMore = ctSequence > 1 ? ctSequence - 1 : 0;
    if (BytesLeft(*tc_pstrmOwner) < slMore) {
      // The text ends inside a sequence: nothing is left that could be read as a character.
      tc_pstrmOwner->SeekRelative(BytesLeft(*tc_pstrmOwner));
      return FALSE;
    }
    tc_pstrmOwner->Read(ach + 1, slMore);
    INDEX iUsed = 0;
    wch = Decode(ach, iUsed);
    // A sequence cut short by a byte that does not continue it leaves that byte for the next character.
    if (iUsed < 1 + slMore) tc_pstrmOwner->SeekRelative(iUsed - (1 + slMore));
    return TRUE;
  }
  UWORD PeekChar() override {
    const SQUAD sqLeft = BytesLeft(*tc_pstrmOwner);
    if (sqLeft <= 0) return 0;
    char ach[MAX_UTF8_SEQUENCE + 1] = {};
    tc_pstrmOwner->Peek(ach, sqLeft < MAX_UTF8_SEQUENCE ? SLONG(sqLeft) : MAX_UTF8_SEQUENCE);
    if (strUTF8SequenceLength(ach[0]) == 1) return SingleByte(ach[0], tc_bKeepTabs);
    INDEX iUsed = 0;
    return Decode(ach, iUsed);
  }
  // Whole characters go out as their UTF-8 sequences, so what ReadChar gives back writes back unchanged.
  void WriteChar(UWORD wch) override {
    if (wch == CHAR_TAB) wch = ' ';
    char ach[MAX_UTF8_SEQUENCE];
    INDEX ctBytes = 0;
    strEncodeUTF8(wch, ach, ctBytes);
    tc_pstrmOwner->Write(ach, ctBytes);
  }
  void WriteSignature() override {
    static const UBYTE aubMark[3] = {0xEF, 0xBB, 0xBF};
    tc_pstrmOwner->Write(aubMark, 3);
  }
  void ToByte(char &ch, UWORD wch) override { ch = wch == CHAR_TAB ? ' ' : char(UBYTE(wch)); }

private:
  static UWORD SingleByte(char ch, BOOL bKeepTabs) {
    return UBYTE(ch) == CHAR_TAB && !bKeepTabs ? UWORD(' ') : UWORD(UBYTE(ch));
  }
  static UWORD Decode(const char *pch, INDEX &iUsed) {
    const ULONG ulCode = strDecodeUTF8(pch, iUsed);
    if (iUsed == 0) iUsed = 1;
    // A character beyond 16 bits has no place in the engine's wide text.
    return ulCode > 0xFFFF ? CHAR_BAD : UWORD(ulCode);
  }
};

class CUTF16Codec : public CTextCodec {
public:
  CUTF16Codec(CStream &strm, bool bBigEndian) : CTextCodec(strm), uc_bBigEndian(bBigEndian) {}

  BOOL ReadChar(UWORD &wch) override {
    if (tc_pstrmOwner->IsAtEOF()) return FALSE;
    UBYTE aub[2];
    tc_pstrmOwner->Read(aub, 2);
    wch = Join(aub);
    return TRUE;
  }
  UWORD PeekChar() override {
    if (BytesLeft(*tc_pstrmOwner) < 2) return 0;
    UBYTE aub[2];
    tc_pstrmOwner->Peek(aub, 2);
    return Join(aub);
  }
  void WriteChar(UWORD wch) override {
    const UBYTE ubLow = UBYTE(wch), ubHigh = UBYTE(wch >> 8);
    const UBYTE aub[2] = {uc_bBigEndian ? ubHigh : ubLow, uc_bBigEndian ? ubLow : ubHigh};
    tc_pstrmOwner->Write(aub, 2);
  }
  void WriteSignature() override { WriteChar(0xFEFF); }
  void ToByte(char &ch, UWORD wch) override { ch = char(ByteFromWide(wch)); }

private:
  UWORD Join(const UBYTE aub[2]) const {
    return uc_bBigEndian ? UWORD(aub[0] << 8 | aub[1]) : UWORD(aub[1] << 8 | aub[0]);
  }
  bool uc_bBigEndian;
};

} // namespace

void *CTextCodec::operator new(size_t size) {
  return memHeapAllocate(size);
}
void CTextCodec::operator delete(void *p) {
  memHeapFree(p);
}
CTextCodec::~CTextCodec() = default;

INDEX CTextCodec::ReadChars(UWORD *pwch, INDEX ctMax) {
  INDEX ct = 0;
  while (ct < ctMax && ReadChar(pwch[ct])) ct++;
  return ct;
}

CTextCodec *strmNewDefaultCodec(CStream &strm) {
  return new CDefaultCodec(strm);
}
BOOL strmIsDefaultCodec(const CTextCodec &tc) {
  return typeid(tc) == typeid(CDefaultCodec);
}
CTextCodec *strmNewUTF8Codec(CStream &strm) {
  return new CUTF8Codec(strm);
}
CTextCodec *strmNewUTF16LECodec(CStream &strm) {
  return new CUTF16Codec(strm, false);
}
CTextCodec *strmNewUTF16BECodec(CStream &strm) {
  return new CUTF16Codec(strm, true);
}
