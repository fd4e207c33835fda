#include "core/base/TextPrimitives.h"

// Invalid input never costs the bytes that follow it: a sequence that breaks off stops in front of the byte
// that broke it, so an ASCII byte (a quote, a slash, the terminator) after a damaged lead is still read as
// itself. Surrogate code points in three-byte sequences are decoded as they are, because wide text that holds
// surrogate pairs is encoded one code unit at a time.

namespace {

constexpr ULONG UL_INVALID = 0x1F;
constexpr ULONG UL_LASTCODE = 0x10FFFF;

bool IsContinuation(UBYTE ub) {
  return (ub & 0xC0) == 0x80;
}

// The smallest code point that needs a sequence of this length; anything below it is overlong.
ULONG SmallestCode(INDEX ctBytes) {
  switch (ctBytes) {
  case 2:
    return 0x80;
  case 3:
    return 0x800;
  default:
    return 0x10000;
  }
}

} // namespace

INDEX strUTF8SequenceLength(char chLead) {
  const UBYTE ub = UBYTE(chLead);
  if (ub < 0x80) return 1;
  if (ub < 0xC0) return 0;
  if (ub < 0xE0) return 2;
  if (ub < 0xF0) return 3;
  return 4;
}

void strEncodeUTF8(ULONG ulCode, char *pchBuffer, INDEX &iByte) {
  if (ulCode > UL_LASTCODE) ulCode = UL_INVALID;
  if (ulCode < 0x80) {
    pchBuffer[iByte++] = char(ulCode);
    return;
  }
  if (ulCode < 0x800) {
    pchBuffer[iByte++] = char(0xC0 | (ulCode >> 6));
  } else if (ulCode < 0x10000) {
    pchBuffer[iByte++] = char(0xE0 | (ulCode >> 12));
    pchBuffer[iByte++] = char(0x80 | ((ulCode >> 6) & 0x3F));
  } else {
    pchBuffer[iByte++] = char(0xF0 | (ulCode >> 18));
    pchBuffer[iByte++] = char(0x80 | ((ulCode >> 12) & 0x3F));
    pchBuffer[iByte++] = char(0x80 | ((ulCode >> 6) & 0x3F));
  }
  pchBuffer[iByte++] = char(0x80 | (ulCode & 0x3F));
}

ULONG strDecodeUTF8(const char *str, INDEX &iByte) {
  const UBYTE ubLead = UBYTE(str[iByte]);
  if (ubLead == 0) return 0;
  const INDEX ctBytes = strUTF8SequenceLength(char(ubLead));
  if (ctBytes <= 1) {
    iByte++;
    return ctBytes == 1 ? ubLead : UL_INVALID;
  }
  // The lead keeps 7 - ctBytes payload bits.
  ULONG ulCode = ubLead & (0x7F >> ctBytes);
  for (INDEX i = 1; i < ctBytes; i++) {
    const UBYTE ub = UBYTE(str[iByte + i]);
    if (!IsContinuation(ub)) {
      iByte += i;
      return UL_INVALID;
    }
    ulCode = (ulCode << 6) | (ub & 0x3F);
  }
  iByte += ctBytes;
  if (ulCode < SmallestCode(ctBytes) || ulCode > UL_LASTCODE || ubLead > 0xF4) return UL_INVALID;
  return ulCode;
}
