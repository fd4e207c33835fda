#include "core/base/Formatter.h"

#include "core/base/CodeGuard.h"
#include "core/base/String.h"
#include "core/base/TextPrimitives.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Flags of a format spec.
enum : ULONG {
  SF_LEFT = 0x2,
  SF_SIGN = 0x4,
  SF_SPACE = 0x8,
  SF_ZERO = 0x10,
  SF_PREFIX = 0x20,
  SF_HEXLOWER = 0x40,
  SF_HEXUPPER = 0x80,
  SF_QUOTED = 0x100,
  SF_PRECISION = 0x200,
  SF_WIDTH = 0x400,
  SF_EXPLOWER = 0x800,
  SF_EXPUPPER = 0x1000,
  SF_FIXED = 0x2000,
};

// One fetched argument with its parsed format spec.
struct CArgDescriptor {
  ULONG ad_ulTag = 0;
  ULONG ad_ulFlags = 0;
  INDEX ad_iWidth = -1;
  INDEX ad_iPrecision = -1;
  CFormatArg ad_arg;
  FLOAT ad_fValue = 0; // a FLOAT argument, stored back as 32 bits

  ULONG Type() const { return ad_ulTag & FMT_TYPEMASK; }
  bool Has(ULONG ulFlag) const { return (ad_ulFlags & ulFlag) != 0; }
};

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Decimal digits at pch (none gives 0); saturates instead of overflowing.
INDEX ReadNumber(const char *&pch) {
  INDEX i = 0;
  for (; IsDigit(*pch); pch++) {
    if (i < 100000000) i = i * 10 + (*pch - '0');
  }
  return i;
}

bool ParseFormatSpec(const char *strSpec, CArgDescriptor &ad) {
  const char *pch = strSpec != nullptr ? strSpec : "";
  for (;; pch++) {
    switch (*pch) {
    case '-': ad.ad_ulFlags |= SF_LEFT; continue;
    case '+': ad.ad_ulFlags |= SF_SIGN; continue;
    case ' ': ad.ad_ulFlags |= SF_SPACE; continue;
    case '0': ad.ad_ulFlags |= SF_ZERO; continue;
    case '#': ad.ad_ulFlags |= SF_PREFIX; continue;
    default: break;
    }
    break;
  }
  if (IsDigit(*pch)) {
    const INDEX iWidth = ReadNumber(pch);
    if (iWidth > 0) {
      ad.ad_iWidth = iWidth;
      ad.ad_ulFlags |= SF_WIDTH;
    }
  }
  if (*pch == '.') {
    pch++;
    ad.ad_iPrecision = ReadNumber(pch);
    ad.ad_ulFlags |= SF_PRECISION;
  }
  switch (*pch) {
  case 'x': ad.ad_ulFlags |= SF_HEXLOWER; pch++; break;
  case 'X': ad.ad_ulFlags |= SF_HEXUPPER; pch++; break;
  case 'q': ad.ad_ulFlags |= SF_QUOTED; pch++; break;
  case 'e': ad.ad_ulFlags |= SF_EXPLOWER; pch++; break;
  case 'E': ad.ad_ulFlags |= SF_EXPUPPER; pch++; break;
  case 'f': ad.ad_ulFlags |= SF_FIXED; pch++; break;
  default: break;
  }
  if (*pch != 0) return false;
  if (ad.Has(SF_PREFIX) && !ad.Has(SF_HEXLOWER | SF_HEXUPPER)) return false;
  return true;
}

// A double beyond FLOAT's range becomes an infinity instead of an undefined conversion.
FLOAT NarrowToFloat(DOUBLE d) {
  if (d > FLT_MAX) return INFINITY;
  if (d < -FLT_MAX) return -INFINITY;
  return FLOAT(d);
}

// Argument n (from 1). Every argument up to it must carry the tag pattern: one without it ends the list.
bool FetchArgument(const CFormatArgs &args, INDEX iArg, CArgDescriptor &ad) {
  if (iArg <= 0 || args.fa_aArgs == nullptr || iArg > args.fa_ctArgs) return false;
  for (INDEX i = 0; i < iArg; i++) {
    if ((args.fa_aArgs[i].fa_ulTag & FMT_TAGMASK) != FMT_TAG) return false;
  }
  ad.ad_arg = args.fa_aArgs[iArg - 1];
  ad.ad_ulTag = ad.ad_arg.fa_ulTag;
  if ((ad.ad_ulTag & FMT_SPEC) && !ParseFormatSpec(ad.ad_arg.fa_strSpec, ad)) return false;
  if (ad.Type() == FAT_FLOAT && !(ad.ad_ulTag & FMT_POINTER)) ad.ad_fValue = NarrowToFloat(ad.ad_arg.fa_value.d);
  return true;
}

// ---- printing --------------------------------------------------------------------------------------------

struct COutput {
  FPrintOutput o_pfOutput;
  void *o_pArgument;

  void Put(char ch) const { o_pfOutput(ch, o_pArgument); }
  void Repeat(char ch, SQUAD ct) const {
    for (SQUAD i = 0; i < ct; i++) Put(ch);
  }
  void Write(const char *pch, size_t ct) const {
    for (size_t i = 0; i < ct; i++) Put(pch[i]);
  }
};

// A 16-bit value narrowed for 8-bit output: tab gives a space, anything outside allowed ASCII gives 0x1F.
char NarrowWide(WCHAR wch) {
  if (wch == '\t') return ' ';
  if (wch >= 0x7F || !strIsValidChar(char(wch))) return 0x1F;
  return char(wch);
}

// Text of ct characters fetched through chAt(i): quotes, then padding to the width.
template <class FCharAt> void PrintText(const COutput &out, const CArgDescriptor &ad, SQUAD ct, FCharAt chAt) {
  const bool bQuoted = ad.Has(SF_QUOTED);
  const SQUAD ctPadding = ad.Has(SF_WIDTH) ? ad.ad_iWidth - (ct + (bQuoted ? 2 : 0)) : 0;
  if (!ad.Has(SF_LEFT)) out.Repeat(' ', ctPadding);
  if (bQuoted) out.Put('"');
  for (SQUAD i = 0; i < ct; i++) out.Put(chAt(i));
  if (bQuoted) out.Put('"');
  if (ad.Has(SF_LEFT)) out.Repeat(' ', ctPadding);
}

// The number of characters of a text to print: its length, cut to the precision. A precision never reads past
// the terminator.
SQUAD TextLength(const CArgDescriptor &ad, const char *str) {
  if (!ad.Has(SF_PRECISION)) return SQUAD(strlen(str));
  return SQUAD(strnlen(str, size_t(ad.ad_iPrecision)));
}
SQUAD WideTextLength(const CArgDescriptor &ad, const WCHAR *wstr) {
  const SQUAD ctMax = ad.Has(SF_PRECISION) ? ad.ad_iPrecision : SQUAD(0x7FFFFFFF);
  SQUAD ct = 0;
  while (ct < ctMax && wstr[ct] != 0) ct++;
  return ct;
}

void PrintCharacter(const COutput &out, const CArgDescriptor &ad, char ch) {
  const SQUAD ct = ad.Has(SF_PRECISION) && ad.ad_iPrecision < 1 ? 0 : 1;
  PrintText(out, ad, ct, [ch](SQUAD) { return ch; });
}

void PrintNarrowText(const COutput &out, const CArgDescriptor &ad, const char *str) {
  if (str == nullptr) str = "(null)";
  PrintText(out, ad, TextLength(ad, str), [str](SQUAD i) { return str[i]; });
}

void PrintWideText(const COutput &out, const CArgDescriptor &ad, const WCHAR *wstr) {
  if (wstr == nullptr) wstr = u"(null)";
  PrintText(out, ad, WideTextLength(ad, wstr), [wstr](SQUAD i) { return NarrowWide(wstr[i]); });
}

// A number: sign, "0x" prefix and body, padded to the width with zeros after the sign and prefix ("0") or with
// spaces before or after everything.
void PrintPadded(const COutput &out, const CArgDescriptor &ad, char chSign, const char *strPrefix,
                 const char *pchBody, size_t ctBody) {
  const size_t ctPrefix = strlen(strPrefix);
  const SQUAD ctAll = (chSign != 0 ? 1 : 0) + SQUAD(ctPrefix + ctBody);
  const SQUAD ctPadding = ad.Has(SF_WIDTH) ? ad.ad_iWidth - ctAll : 0;
  const bool bZeros = ad.Has(SF_ZERO);
  if (!bZeros && !ad.Has(SF_LEFT)) out.Repeat(' ', ctPadding);
  if (chSign != 0) out.Put(chSign);
  out.Write(strPrefix, ctPrefix);
  if (bZeros) out.Repeat('0', ctPadding);
  out.Write(pchBody, ctBody);
  if (!bZeros && ad.Has(SF_LEFT)) out.Repeat(' ', ctPadding);
}

// The sign that a non-negative value shows, by the flags.
char PositiveSign(const CArgDescriptor &ad) {
  if (ad.Has(SF_SIGN)) return '+';
  if (ad.Has(SF_SPACE)) return ' ';
  return 0;
}

void PrintHexadecimal(const COutput &out, const CArgDescriptor &ad, UQUAD uqBits, bool bPointer) {
  const char *strDigits = ad.Has(SF_HEXLOWER) ? "0123456789abcdef" : "0123456789ABCDEF";
  char achDigits[16];
  char *pchEnd = achDigits + sizeof(achDigits);
  char *pch = pchEnd;
  do {
    *--pch = strDigits[uqBits & 0xF];
    uqBits >>= 4;
  } while (uqBits != 0);
  const bool bPrefix = bPointer || ad.Has(SF_PREFIX);
  PrintPadded(out, ad, 0, bPrefix ? "0x" : "", pch, size_t(pchEnd - pch));
}

void PrintDecimal(const COutput &out, const CArgDescriptor &ad, UQUAD uqMagnitude, char chSign) {
  char achDigits[20];
  char *pchEnd = achDigits + sizeof(achDigits);
  char *pch = pchEnd;
  do {
    *--pch = char('0' + uqMagnitude % 10);
    uqMagnitude /= 10;
  } while (uqMagnitude != 0);
  PrintPadded(out, ad, chSign, "", pch, size_t(pchEnd - pch));
}

// Hexadecimal digits of a signed value are its two's-complement bits (uqBits, of the value's own width).
void PrintSigned(const COutput &out, const CArgDescriptor &ad, SQUAD sqValue, UQUAD uqBits) {
  if (ad.Has(SF_HEXLOWER | SF_HEXUPPER)) {
    PrintHexadecimal(out, ad, uqBits, false);
    return;
  }
  if (sqValue < 0) {
    PrintDecimal(out, ad, UQUAD(0) - UQUAD(sqValue), '-');
    return;
  }
  PrintDecimal(out, ad, UQUAD(sqValue), PositiveSign(ad));
}

void PrintUnsigned(const COutput &out, const CArgDescriptor &ad, UQUAD uqValue) {
  if (ad.Has(SF_HEXLOWER | SF_HEXUPPER)) {
    PrintHexadecimal(out, ad, uqValue, false);
    return;
  }
  PrintDecimal(out, ad, uqValue, 0);
}

// The fixed texts of special FLOAT bit patterns; null for an ordinary value.
const char *SpecialFloatText(ULONG ulBits) {
  const ULONG ulExponent = (ulBits >> 23) & 0xFF;
  const ULONG ulMantissa = ulBits & 0x7FFFFF;
  if (ulExponent == 0) return ulMantissa != 0 ? "0" : nullptr;
  if (ulExponent != 0xFF) return nullptr;
  if (ulMantissa == 0) return (ulBits & 0x80000000UL) ? "-1.#INF" : "+1.#INF";
  if (ulBits & 1) return "#NAN";
  if (ulBits >= 0xFFC00000UL) return "-1.#IND";
  if (ulBits == 0x7FC00000UL) return "1.#QNAN";
  // Other NaN patterns have no text of their own; the digit path cannot print them.
  return "#NAN";
}

// Scales a positive magnitude into [1e7, 1e8): the eight significant digits and the decimal exponent of the
// first one.
void ScaleFloat(FLOAT fMagnitude, ULONG &ulDigits, INDEX &iExponent) {
  static const struct {
    DOUBLE d;
    INDEX ct;
  } aFactors[] = {{1e32, 32}, {1e16, 16}, {1e8, 8}, {1e4, 4}, {1e2, 2}, {1e1, 1}};
  iExponent = 7;
  for (const auto &factor : aFactors) {
    if (fMagnitude < 1e7f) {
      const DOUBLE dProduct = DOUBLE(fMagnitude) * factor.d;
      if (dProduct < 1e8) {
        fMagnitude = FLOAT(dProduct);
        iExponent -= factor.ct;
      }
    } else {
      const DOUBLE dQuotient = DOUBLE(fMagnitude) / factor.d;
      if (dQuotient >= 1e7) {
        fMagnitude = FLOAT(dQuotient);
        iExponent += factor.ct;
      }
    }
  }
  ulDigits = ULONG(fMagnitude);
  // Storing each step as 32 bits can round onto the range's edges; keep exactly eight digits.
  if (ulDigits >= 100000000UL) {
    ulDigits /= 10;
    iExponent++;
  }
  while (ulDigits < 10000000UL) {
    ulDigits *= 10;
    iExponent--;
  }
}

constexpr INDEX WORK_AREA = 90;

// Rounds the digits kept before iEnd by the first dropped one; returns whether a carry added a leading digit.
bool RoundDigits(char *aw, INDEX iEnd, bool bNegative) {
  if (aw[iEnd] < (bNegative ? '6' : '5')) return false;
  INDEX i = iEnd - 1;
  while (i >= 0 && aw[i] == '9') aw[i--] = '0';
  if (i >= 0) {
    aw[i]++;
    return false;
  }
  memmove(aw + 1, aw, WORK_AREA - 1);
  aw[0] = '1';
  return true;
}

void PrintFloat(const COutput &out, const CArgDescriptor &ad) {
  const FLOAT f = ad.ad_fValue;
  const ULONG ulBits = std::bit_cast<ULONG>(f);
  if (const char *strSpecial = SpecialFloatText(ulBits)) {
    // Only padded: a precision or "q" is about digits, not about these texts.
    CArgDescriptor adPadding = ad;
    adPadding.ad_ulFlags &= ~(SF_PRECISION | SF_QUOTED);
    PrintText(out, adPadding, SQUAD(strlen(strSpecial)), [strSpecial](SQUAD i) { return strSpecial[i]; });
    return;
  }
  if (f == 0) {
    PrintPadded(out, ad, PositiveSign(ad), "", "0", 1);
    return;
  }
  const bool bNegative = f < 0;
  ULONG ulDigits;
  INDEX iExponent;
  ScaleFloat(std::fabs(f), ulDigits, iExponent);

  const bool bExponential =
      ad.Has(SF_EXPLOWER | SF_EXPUPPER) || (!ad.Has(SF_FIXED) && (iExponent < -4 || iExponent > 4));
  // Digits start at iStart of the work area; the point stands before aw[iPoint].
  INDEX iStart = 0;
  INDEX iPoint = 1;
  if (!bExponential && iExponent >= 0) iPoint = iExponent + 1;
  if (!bExponential && iExponent < 0) iStart = -iExponent;
  // FLOAT's exponents keep the point well inside the work area; anything else is a broken expectation.
  if (iPoint > WORK_AREA || iStart + 8 > WORK_AREA) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  char aw[WORK_AREA];
  memset(aw, '0', sizeof(aw));
  for (INDEX i = 7; i >= 0; i--, ulDigits /= 10) aw[iStart + i] = char('0' + ulDigits % 10);
  const INDEX iDigitsEnd = iStart + 8;

  INDEX iEnd;
  if (ad.Has(SF_PRECISION)) {
    iEnd = iPoint + ad.ad_iPrecision;
    if (iEnd < iDigitsEnd && RoundDigits(aw, iEnd, bNegative)) {
      if (bExponential) {
        iExponent++;
      } else {
        iPoint++;
        iEnd++;
      }
    }
  } else {
    iEnd = iDigitsEnd;
    while (iEnd > iPoint && aw[iEnd - 1] == '0') iEnd--;
    if (iEnd < iPoint) iEnd = iPoint;
  }

  std::string strBody;
  for (INDEX i = 0; i < iEnd; i++) {
    if (i == iPoint) strBody += '.';
    strBody += i < WORK_AREA ? aw[i] : '0';
  }
  if (bExponential) {
    const INDEX iMagnitude = iExponent < 0 ? -iExponent : iExponent;
    strBody += ad.Has(SF_EXPLOWER) ? 'e' : 'E';
    strBody += iExponent < 0 ? '-' : '+';
    strBody += char('0' + iMagnitude / 100 % 10);
    strBody += char('0' + iMagnitude / 10 % 10);
    strBody += char('0' + iMagnitude % 10);
  }
  PrintPadded(out, ad, bNegative ? '-' : PositiveSign(ad), "", strBody.data(), strBody.size());
}

// Prints one argument by its type; false when it cannot be printed.
bool PrintArgument(const COutput &out, const CArgDescriptor &ad) {
  if (ad.ad_ulTag & FMT_POINTER) return false;
  const auto &value = ad.ad_arg.fa_value;
  switch (ad.Type()) {
  case 0:
  case FAT_DOUBLE: return true;
  case FAT_CHAR: PrintCharacter(out, ad, char(value.uq)); return true;
  case FAT_WCHAR: PrintCharacter(out, ad, NarrowWide(WCHAR(value.uq))); return true;
  case FAT_TEXT: PrintNarrowText(out, ad, static_cast<const char *>(value.p)); return true;
  case FAT_WTEXT: PrintWideText(out, ad, static_cast<const WCHAR *>(value.p)); return true;
  case FAT_SLONG: {
    const SLONG sl = SLONG(ULONG(value.uq));
    PrintSigned(out, ad, sl, ULONG(sl));
    return true;
  }
  case FAT_ULONG: PrintUnsigned(out, ad, ULONG(value.uq)); return true;
  case FAT_SQUAD: PrintSigned(out, ad, value.sq, value.uq); return true;
  case FAT_UQUAD: PrintUnsigned(out, ad, value.uq); return true;
  case FAT_POINTER: PrintHexadecimal(out, ad, UQUAD(reinterpret_cast<uintptr_t>(value.p)), true); return true;
  case FAT_FLOAT: PrintFloat(out, ad); return true;
  default: return false;
  }
}

// ---- scanning --------------------------------------------------------------------------------------------

struct CInput {
  FScanInput i_pfInput;
  void *i_pArgument;
  char i_ch = 0;
  bool i_bMore = true;

  void Next() {
    if (!i_bMore) return;
    i_bMore = i_pfInput(&i_ch, i_pArgument);
    if (!i_bMore) i_ch = 0;
  }
  bool IsSpace() const { return i_bMore && (i_ch == ' ' || i_ch == '\n'); }
  void SkipSpaces() {
    while (IsSpace()) Next();
  }
};

bool IsScannable(ULONG ulType) {
  switch (ulType) {
  case FAT_CHAR:
  case FAT_WCHAR:
  case FAT_SLONG:
  case FAT_ULONG:
  case FAT_SQUAD:
  case FAT_UQUAD:
  case FAT_FLOAT:
  case FAT_TEXT:
  case FAT_WTEXT: return true;
  default: return false;
  }
}

// Appends a digit to a value that must stay within uqMax; false when it would not.
bool AppendDigit(UQUAD &uqValue, UQUAD uqBase, UQUAD uqDigit, UQUAD uqMax) {
  if (uqValue > (uqMax - uqDigit) / uqBase) return false;
  uqValue = uqValue * uqBase + uqDigit;
  return true;
}

// An integer of a type of ctBits bits into uqValue (a negative one as its two's complement). A number too
// long for its type is a scan error, never a wrapped value: a count read from a file must not turn into a
// different count. Hexadecimal digits give the bits, so "FFFFFFFF" is -1 for a signed 32-bit place.
bool ScanInteger(CInput &in, const CArgDescriptor &ad, bool bSigned, INDEX ctBits, UQUAD &uqValue) {
  in.SkipSpaces();
  uqValue = 0;
  const UQUAD uqAllBits = ctBits >= 64 ? ~UQUAD(0) : (UQUAD(1) << ctBits) - 1;
  if (ad.Has(SF_HEXLOWER | SF_HEXUPPER)) {
    if (ad.Has(SF_PREFIX)) {
      if (!in.i_bMore || in.i_ch != '0') return false;
      in.Next();
      if (!in.i_bMore || (in.i_ch != 'x' && in.i_ch != 'X')) return false;
      in.Next();
    }
    if (!in.i_bMore || strHexDigitValue(in.i_ch) < 0) return false;
    for (; in.i_bMore && strHexDigitValue(in.i_ch) >= 0; in.Next()) {
      if (!AppendDigit(uqValue, 16, UQUAD(strHexDigitValue(in.i_ch)), uqAllBits)) return false;
    }
    return true;
  }
  bool bNegative = false;
  if (bSigned && in.i_bMore && (in.i_ch == '-' || in.i_ch == '+')) {
    bNegative = in.i_ch == '-';
    in.Next();
  }
  if (!in.i_bMore || !IsDigit(in.i_ch)) return false;
  const UQUAD uqLargestSigned = uqAllBits >> 1;
  const UQUAD uqMax = !bSigned ? uqAllBits : (bNegative ? uqLargestSigned + 1 : uqLargestSigned);
  for (; in.i_bMore && IsDigit(in.i_ch); in.Next()) {
    if (!AppendDigit(uqValue, 10, UQUAD(in.i_ch - '0'), uqMax)) return false;
  }
  if (bNegative) uqValue = UQUAD(0) - uqValue;
  return true;
}

// Decimal digits into a double; returns how many there were.
INDEX ScanDigits(CInput &in, DOUBLE &dValue) {
  INDEX ct = 0;
  for (; in.i_bMore && IsDigit(in.i_ch); in.Next(), ct++) dValue = dValue * 10 + (in.i_ch - '0');
  return ct;
}

bool ScanFloat(CInput &in, FLOAT &fValue) {
  in.SkipSpaces();
  bool bNegative = false;
  if (in.i_bMore && (in.i_ch == '-' || in.i_ch == '+')) {
    bNegative = in.i_ch == '-';
    in.Next();
  }
  DOUBLE dDigits = 0;
  INDEX ctDigits = ScanDigits(in, dDigits);
  INDEX iExponent = 0;
  if (in.i_bMore && in.i_ch == '.') {
    in.Next();
    const INDEX ctFraction = ScanDigits(in, dDigits);
    ctDigits += ctFraction;
    iExponent -= ctFraction;
  }
  // A number needs at least one digit.
  if (ctDigits == 0) return false;
  if (in.i_bMore && (in.i_ch == 'e' || in.i_ch == 'E')) {
    in.Next();
    // The printer writes large values as "1E+020": its own form must read back.
    bool bNegativeExponent = false;
    if (in.i_bMore && (in.i_ch == '-' || in.i_ch == '+')) {
      bNegativeExponent = in.i_ch == '-';
      in.Next();
    }
    DOUBLE dExponent = 0;
    ScanDigits(in, dExponent);
    if (dExponent > 1000) dExponent = 1000;
    iExponent += bNegativeExponent ? -INDEX(dExponent) : INDEX(dExponent);
  }
  const DOUBLE dValue = dDigits * std::pow(10.0, DOUBLE(iExponent));
  fValue = NarrowToFloat(bNegative ? -dValue : dValue);
  return true;
}

// The bytes of a text: up to the next space or line feed, or between double quote marks with "q".
bool ScanTextBytes(CInput &in, const CArgDescriptor &ad, std::string &strBytes) {
  in.SkipSpaces();
  if (!ad.Has(SF_QUOTED)) {
    for (; in.i_bMore && in.i_ch != 0 && !in.IsSpace(); in.Next()) strBytes += in.i_ch;
    return true;
  }
  if (!in.i_bMore || in.i_ch != '"') return false;
  in.Next();
  for (; in.i_bMore && in.i_ch != '"'; in.Next()) strBytes += in.i_ch;
  // A quoted text must be closed.
  if (!in.i_bMore) return false;
  in.Next();
  return true;
}

// The clean-up of scanned text: tab gives a space, control characters and DEL give 0x1F. Code points from 0x80
// up stay as they are, so UTF-8 text survives a scan.
ULONG CleanScannedChar(ULONG ulChar) {
  if (ulChar == '\t') return ' ';
  if (ulChar == 0x7F) return 0x1F;
  if (ulChar < 0x80 && !strIsValidChar(char(ulChar))) return 0x1F;
  return ulChar;
}

bool ScanText(CInput &in, const CArgDescriptor &ad) {
  std::string strBytes;
  if (!ScanTextBytes(in, ad, strBytes)) return false;
  for (char &ch : strBytes) ch = char(CleanScannedChar(UBYTE(ch)));
  *static_cast<CString *>(const_cast<void *>(ad.ad_arg.fa_value.p)) = strBytes.c_str();
  return true;
}

bool ScanWideText(CInput &in, const CArgDescriptor &ad) {
  std::string strBytes;
  if (!ScanTextBytes(in, ad, strBytes)) return false;
  // The input is UTF-8: decode it, then clean up the control characters.
  const CWideString wstrDecoded(CString(strBytes.c_str()));
  std::u16string wstrClean(wstrDecoded.ConstData());
  for (char16_t &wch : wstrClean) wch = char16_t(CleanScannedChar(wch));
  *static_cast<CWideString *>(const_cast<void *>(ad.ad_arg.fa_value.p)) = wstrClean.c_str();
  return true;
}

bool ScanValue(CInput &in, const CArgDescriptor &ad) {
  void *pVariable = const_cast<void *>(ad.ad_arg.fa_value.p);
  if (pVariable == nullptr) return false;
  UQUAD uq = 0;
  switch (ad.Type()) {
  case FAT_CHAR:
  case FAT_WCHAR:
    if (!in.i_bMore) return false;
    if (ad.Type() == FAT_CHAR) *static_cast<char *>(pVariable) = in.i_ch;
    else *static_cast<WCHAR *>(pVariable) = strCleanUpWideChar(UBYTE(in.i_ch));
    in.Next();
    return true;
  case FAT_SLONG:
    if (!ScanInteger(in, ad, true, 32, uq)) return false;
    *static_cast<SLONG *>(pVariable) = SLONG(ULONG(uq));
    return true;
  case FAT_ULONG:
    if (!ScanInteger(in, ad, false, 32, uq)) return false;
    *static_cast<ULONG *>(pVariable) = ULONG(uq);
    return true;
  case FAT_SQUAD:
    if (!ScanInteger(in, ad, true, 64, uq)) return false;
    *static_cast<SQUAD *>(pVariable) = SQUAD(uq);
    return true;
  case FAT_UQUAD:
    if (!ScanInteger(in, ad, false, 64, uq)) return false;
    *static_cast<UQUAD *>(pVariable) = uq;
    return true;
  case FAT_FLOAT: return ScanFloat(in, *static_cast<FLOAT *>(pVariable));
  case FAT_TEXT: return ScanText(in, ad);
  case FAT_WTEXT: return ScanWideText(in, ad);
  default: return false;
  }
}

// ---- CString and C-string adapters -----------------------------------------------------------------------

struct CWriteBuffer {
  char *wb_pchBuffer;
  size_t wb_ctCapacity;
  size_t wb_ctWritten = 0;
};

void CountOutput(char, void *pArgument) { ++*static_cast<size_t *>(pArgument); }

void WriteOutput(char ch, void *pArgument) {
  auto &buffer = *static_cast<CWriteBuffer *>(pArgument);
  if (buffer.wb_ctWritten < buffer.wb_ctCapacity) buffer.wb_pchBuffer[buffer.wb_ctWritten++] = ch;
}

struct CTextInput {
  const char *ti_pch;
  bool ti_bLastHadChar = false;
};

bool ReadTextInput(char *pch, void *pArgument) {
  auto &input = *static_cast<CTextInput *>(pArgument);
  *pch = *input.ti_pch;
  input.ti_bLastHadChar = *pch != 0;
  if (input.ti_bLastHadChar) input.ti_pch++;
  return input.ti_bLastHadChar;
}

} // namespace

bool strPrintEngine(FPrintOutput pfOutput, void *pArgument, const char *strFormat, const CFormatArgs &args) {
  if (strFormat == nullptr) return true;
  const COutput out{pfOutput, pArgument};
  bool bAllPrinted = true;
  const char *pch = strFormat;
  while (*pch != 0) {
    if (*pch != '%') {
      out.Put(*pch++);
      continue;
    }
    pch++;
    if (*pch == '%') {
      out.Put('%');
      pch++;
      continue;
    }
    const INDEX iArg = ReadNumber(pch);
    CArgDescriptor ad;
    if (!FetchArgument(args, iArg, ad) || !PrintArgument(out, ad)) bAllPrinted = false;
  }
  return bAllPrinted;
}

bool strScanEngine(FScanInput pfInput, void *pArgument, const char *strFormat, const CFormatArgs &args) {
  CInput in{pfInput, pArgument};
  in.Next();
  if (strFormat == nullptr) return true;
  for (const char *pch = strFormat; *pch != 0;) {
    const char chFormat = *pch;
    if (chFormat == ' ' || chFormat == '\n') {
      in.SkipSpaces();
      pch++;
      continue;
    }
    if (chFormat == '%' && pch[1] == '%') {
      if (!in.i_bMore || in.i_ch != '%') return false;
      in.Next();
      pch += 2;
      continue;
    }
    if (chFormat == '%') {
      pch++;
      const INDEX iArg = ReadNumber(pch);
      CArgDescriptor ad;
      if (!FetchArgument(args, iArg, ad)) return false;
      if (!(ad.ad_ulTag & FMT_POINTER) || !IsScannable(ad.Type())) return false;
      if (!ScanValue(in, ad)) return false;
      if (!in.i_bMore) return true;
      continue;
    }
    if (!in.i_bMore) return true;
    if (in.i_ch != chFormat) return false;
    in.Next();
    pch++;
  }
  return true;
}

INDEX strScanFV(const char *str, const char *strFormat, const CFormatArgs &args) {
  if (str == nullptr) str = "";
  CTextInput input{str};
  if (!strScanEngine(ReadTextInput, &input, strFormat, args)) return -1;
  // The engine always holds one character ahead; it was not consumed unless it was the terminator.
  const INDEX ctRead = INDEX(input.ti_pch - str);
  return input.ti_bLastHadChar ? ctRead - 1 : ctRead;
}

void CString::VPrintF(const char *strFormat, const CFormatArgs &args) {
  size_t ctChars = 0;
  strPrintEngine(CountOutput, &ctChars, strFormat, args);
  const size_t ctMax = 0x7FFFFFFE;
  if (ctChars > ctMax) {
    DBG_CODEGUARD_ONCE();
    ctChars = ctMax;
  }
  // Written into a new string first: an argument may be this string itself.
  CString strResult;
  if (ctChars > 0) {
    strResult.SetLength(INDEX(ctChars));
    CWriteBuffer buffer{strResult.Data(), ctChars};
    strPrintEngine(WriteOutput, &buffer, strFormat, args);
    strResult.Data()[buffer.wb_ctWritten] = 0;
  }
  *this = static_cast<CString &&>(strResult);
}

CFormatArg fmtArg(CString *pstr) { return fmtMakePointerArg(FMT_POINTER | FAT_TEXT, pstr); }
CFormatArg fmtArg(CWideString *pwstr) { return fmtMakePointerArg(FMT_POINTER | FAT_WTEXT, pwstr); }
