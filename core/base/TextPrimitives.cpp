/*
 * Tests, orders, hashes, searches and cuts NUL-terminated byte strings, keeping no state of its
 * own between calls. Many public functions are thin wrappers over the templates at the top, where
 * bNoCase decides whether bytes pass through a case map first. Searches yield byte indices, and
 * the path functions turn such indices into starts and lengths for the cutting functions. Cuts are
 * clamped by ClampPiece and become strings in MakeString. The functions that change a CString copy
 * what they need out of it before assigning the new text.
 */
#include "core/base/TextPrimitives.h"

#include "core/base/CharTables.h"

#include <cstring>
#include <string>

// The editing functions build their result with CString's constructors only, so that CString's own editing
// members are free to call them.

namespace {

// The caller has already found the two values different; equal values would give 1.
INDEX Sign(SBYTE sb1, SBYTE sb2) {
  return sb1 < sb2 ? -1 : 1;
}

// Bytes compared as signed 8-bit values, through the lower-case map when bNoCase.
template <bool bNoCase> SBYTE Fold(char ch) {
  // SBYTE makes bytes from 0x80 up negative whether or not the platform's char is signed.
  return SBYTE(bNoCase ? strLowerChar(ch) : ch);
}

// Since the bytes are known to be equal when sb1 is tested for 0, that one test covers both texts
// ending together. If only one ends, its 0 differs from the other byte and decides the order: "ab"
// against "abc" compares 0 with 'c' and gives -1.
template <bool bNoCase> INDEX Compare(const char *str1, const char *str2) {
  for (INDEX i = 0;; i++) {
    const SBYTE sb1 = Fold<bNoCase>(str1[i]);
    const SBYTE sb2 = Fold<bNoCase>(str2[i]);
    if (sb1 != sb2) return Sign(sb1, sb2);
    if (sb1 == 0) return 0;
  }
}

// The prefix alone bounds the loop, so a text that continues after it still gives 0.
template <bool bNoCase> INDEX PrefixCompare(const char *str, const char *strPrefix) {
  for (INDEX i = 0; strPrefix[i] != 0; i++) {
    // The text's terminator differs from every prefix byte, so the loop never reads past it.
    const SBYTE sb1 = Fold<bNoCase>(str[i]);
    const SBYTE sb2 = Fold<bNoCase>(strPrefix[i]);
    if (sb1 != sb2) return Sign(sb1, sb2);
  }
  return 0;
}

template <bool bNoCase> ULONG Hash(const char *str, INDEX *pctLength) {
  ULONG ulHash = 0;
  INDEX i = 0;
  for (; str[i] != 0; i++) {
    const char ch = bNoCase ? strUpperChar(str[i]) : str[i];
    // The shifts rotate a 32-bit value, so bits leaving the top return at the bottom. The byte is
    // sign-extended before the unsigned addition, so 0xFF adds 0xFFFFFFFF, which is minus 1 modulo
    // 2^32. "ab" through the upper-case map gives 0x41, then 0x410 + 0x42 = 0x452.
    ulHash = ((ulHash << 4) | (ulHash >> 28)) + ULONG(SLONG(SBYTE(ch)));
  }
  if (pctLength != nullptr) *pctLength = i;
  return ulHash;
}

// A text that ends inside strSub fails at its terminator, which stops the reading there.
template <bool bNoCase> bool SameAt(const char *str, const char *strSub) {
  for (INDEX i = 0; strSub[i] != 0; i++) {
    if (Fold<bNoCase>(str[i]) != Fold<bNoCase>(strSub[i])) return false;
  }
  return true;
}

template <bool bNoCase> INDEX FindFirst(const char *str, const char *strSub) {
  if (strSub[0] == 0) return -1;
  const INDEX ctSub = strLen(strSub);
  const INDEX ctText = strLen(str);
  // Stops at the last start where the whole substring still fits. For "bc" in "abc" the starts are
  // 0 and 1, and 1 matches; a substring longer than the text gives no start at all.
  for (INDEX i = 0; i + ctSub <= ctText; i++) {
    if (SameAt<bNoCase>(str + i, strSub)) return i;
  }
  return -1;
}

// Which bytes a set holds, ignoring case.
struct CByteSet {
  // One flag per byte value, so a search costs one pass over the set and one over the text instead
  // of their product. Both the filling and the lookup fold the byte, and both index through UBYTE
  // because a signed char from 0x80 up would give a negative index.
  bool bs_abHas[256] = {};
  explicit CByteSet(const char *strSet) {
    for (; *strSet != 0; strSet++)
      bs_abHas[UBYTE(strLowerChar(*strSet))] = true;
  }
  bool Has(char ch) const { return bs_abHas[UBYTE(strLowerChar(ch))]; }
};

CString MakeString(const char *pchBytes, INDEX ctBytes) {
  if (ctBytes <= 0) return CString();
  return CString(pchBytes, ctBytes);
}

CString MakeString(const std::string &strBytes) {
  return MakeString(strBytes.data(), INDEX(strBytes.size()));
}

// The piece of a text of ctText bytes that starts at iStart and has ctBytes bytes, clamped to the text.
bool ClampPiece(INDEX ctText, INDEX iStart, INDEX &ctBytes) {
  // A start equal to ctText passes here, but the clamp below reduces its count to 0 and the result
  // is still false.
  if (iStart < 0 || iStart > ctText || ctBytes <= 0) return false;
  // Compares with the bytes left instead of adding start and count, which could overflow for a
  // huge count. With 5 bytes, start 3 and count 10, the count becomes 2.
  if (ctBytes > ctText - iStart) ctBytes = ctText - iStart;
  return ctBytes > 0;
}

// Removes a clamped piece from a string and returns it.
CString ExtractPiece(CString &str, INDEX iStart, INDEX ctBytes) {
  // pch points into the string's own text, so the piece and both remaining parts must be copied
  // before str is assigned.
  const char *pch = str.ConstData();
  const INDEX ctText = strLen(pch);
  // An empty piece leaves the string unchanged.
  if (!ClampPiece(ctText, iStart, ctBytes)) return CString();
  CString strPiece = MakeString(pch + iStart, ctBytes);
  std::string strRest(pch, size_t(iStart));
  strRest.append(pch + iStart + ctBytes);
  str = MakeString(strRest);
  return strPiece;
}

template <char (*pfMap)(char)> CString MapBytes(const char *str) {
  std::string strMapped(str);
  for (char &ch : strMapped)
    ch = pfMap(ch);
  return MakeString(strMapped);
}

// Where the file name of a path begins: after its last "/".
INDEX NameStart(const char *strPath) {
  // With no "/" the search gives -1, so the name starts at 0.
  return strFindCharReverse(strPath, '/') + 1;
}

// Where the extension begins (the last "." of the name), the path's length when there is none.
INDEX ExtStart(const char *strPath) {
  const INDEX iName = NameStart(strPath);
  // Searching from the name onward keeps a dot in a folder name out of the result; the index found
  // is relative to iName. In "a/b/c.txt" the name starts at 4 and the dot is at 1 within it, so
  // the extension starts at 5.
  const INDEX iDot = strFindCharReverse(strPath + iName, '.');
  return iDot < 0 ? strLen(strPath) : iName + iDot;
}

} // namespace

// ---- character tests

bool strIsEmpty(const char *str) {
  return str[0] == 0;
}
bool strIsOfClass(char ch, ULONG ulMask) {
  return (strGetCharClass(ch) & ulMask) != 0;
}
bool strIsValidChar(char ch) {
  return strIsOfClass(ch, CHC_VALID);
}
bool strIsAlpha(char ch) {
  return strIsOfClass(ch, CHC_ALPHA);
}
bool strIsDigit(char ch) {
  return strIsOfClass(ch, CHC_DIGIT);
}
bool strIsSpace(char ch) {
  return strIsOfClass(ch, CHC_SPACE);
}
INDEX strHexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

char strCleanUpChar(char ch) {
  // Tab is handled before the class test, so its result does not depend on how the table classes
  // it.
  if (ch == '\t') return ' ';
  if (ch == 0x7F || !strIsValidChar(ch)) return 0x1F;
  return ch;
}

WCHAR strCleanUpWideChar(ULONG ulCode) {
  if (ulCode == 0x7F) return 0x1F;
  if (ulCode == '\t') return ' ';
  if ((strGetWideCharClass(ulCode) & CHC_VALID) == 0) return 0x1F;
  return WCHAR(ulCode);
}

BOOL strIsPrintableW(ULONG ulCode) {
  return (strGetWideCharClass(ulCode) & CHC_PRINT) != 0 ? TRUE : FALSE;
}

bool strIsValidFileNameChar(char ch) {
  if (strIsOfClass(ch, CHC_ALPHA | CHC_DIGIT) || ch == ' ') return true;
  // strchr also finds the terminator of the list, so without the test for 0 a NUL byte would count
  // as valid. "/" is not in the list, so a path with folders is not a valid file name.
  return ch != 0 && std::strchr("!#$%&'()+,-.;=@[]^_`{}~", ch) != nullptr;
}

bool strIsValidFileName(const char *str) {
  for (; *str != 0; str++) {
    if (!strIsValidFileNameChar(*str)) return false;
  }
  return true;
}

// ---- comparison and hashing

INDEX strCompare(const char *str1, const char *str2) {
  return Compare<false>(str1, str2);
}
INDEX strCompareNoCase(const char *str1, const char *str2) {
  return Compare<true>(str1, str2);
}
ULONG strHash(const char *str, INDEX *pctLength) {
  return Hash<true>(str, pctLength);
}
ULONG strHashCase(const char *str, INDEX *pctLength) {
  return Hash<false>(str, pctLength);
}

INDEX strHasPrefixCompare(const char *str, const char *strPrefix) {
  return PrefixCompare<true>(str, strPrefix);
}
INDEX strHasPrefixCompareCase(const char *str, const char *strPrefix) {
  return PrefixCompare<false>(str, strPrefix);
}

INDEX strHasSuffixCompare(const char *str, const char *strSuffix) {
  const INDEX ctText = strLen(str);
  const INDEX ctSuffix = strLen(strSuffix);
  for (INDEX i = 1; i <= ctSuffix; i++) {
    // Once the text is used up, 0 stands in for its missing bytes, so nothing before its start is
    // read. "a" with suffix "ba" matches at i = 1, then compares 0 with 'b' and gives -1.
    const SBYTE sb1 = i <= ctText ? Fold<true>(str[ctText - i]) : 0;
    const SBYTE sb2 = Fold<true>(strSuffix[ctSuffix - i]);
    if (sb1 != sb2) return Sign(sb1, sb2);
  }
  return 0;
}

bool strHasPrefix(const char *str, const char *strPrefix) {
  return strHasPrefixCompare(str, strPrefix) == 0;
}
bool strHasPrefixCase(const char *str, const char *strPrefix) {
  return strHasPrefixCompareCase(str, strPrefix) == 0;
}
bool strHasSuffix(const char *str, const char *strSuffix) {
  return strHasSuffixCompare(str, strSuffix) == 0;
}

// ---- searches

INDEX strFindCharCase(const char *str, char ch) {
  // strchr would report the terminator's position for a NUL byte, where the searches promise -1.
  if (ch == 0) return -1;
  const char *pch = std::strchr(str, ch);
  return pch == nullptr ? -1 : INDEX(pch - str);
}

INDEX strFindChar(const char *str, char ch) {
  if (ch == 0) return -1;
  const char chLower = strLowerChar(ch);
  for (INDEX i = 0; str[i] != 0; i++) {
    if (strLowerChar(str[i]) == chLower) return i;
  }
  return -1;
}

INDEX strFindCharReverse(const char *str, char ch) {
  if (ch == 0) return -1;
  const char chLower = strLowerChar(ch);
  for (INDEX i = strLen(str) - 1; i >= 0; i--) {
    if (strLowerChar(str[i]) == chLower) return i;
  }
  return -1;
}

INDEX strFind(const char *str, const char *strSub) {
  return FindFirst<false>(str, strSub);
}
INDEX strFindNoCase(const char *str, const char *strSub) {
  return FindFirst<true>(str, strSub);
}

INDEX strFindReverseNoCase(const char *str, const char *strSub) {
  if (strSub[0] == 0) return -1;
  // The last start where the substring fits; it is negative, and the loop is skipped, when the
  // substring is longer than the text. For "ab" in "abcab" the search starts at 3 and matches at
  // once.
  for (INDEX i = strLen(str) - strLen(strSub); i >= 0; i--) {
    if (SameAt<true>(str + i, strSub)) return i;
  }
  return -1;
}

INDEX strFindFirstOf(const char *str, const char *strSet) {
  const CByteSet bs(strSet);
  for (INDEX i = 0; str[i] != 0; i++) {
    if (bs.Has(str[i])) return i;
  }
  return -1;
}

// With an empty set, the first byte of a non-empty text already qualifies and the result is 0.
INDEX strFindFirstNotOf(const char *str, const char *strSet) {
  const CByteSet bs(strSet);
  for (INDEX i = 0; str[i] != 0; i++) {
    if (!bs.Has(str[i])) return i;
  }
  return -1;
}

INDEX strFindLastNotOf(const char *str, const char *strSet) {
  const CByteSet bs(strSet);
  // An empty text starts at -1 and skips the loop. For "ab  " and a set of one space the result is
  // 1, so adding 1 gives the length without the trailing spaces.
  for (INDEX i = strLen(str) - 1; i >= 0; i--) {
    if (!bs.Has(str[i])) return i;
  }
  return -1;
}

char strGetChar(const char *str, INDEX i) {
  const char *pch = strGetPointerAt(str, i);
  return pch == nullptr ? 0 : *pch;
}

const char *strGetPointerAt(const char *str, INDEX i) {
  if (i < 0) return nullptr;
  // Walk no further than the index, so that a long text costs nothing.
  for (INDEX iByte = 0; iByte < i; iByte++) {
    // Only bytes before the index are tested, which is why the terminator's own index is still
    // accepted.
    if (str[iByte] == 0) return nullptr;
  }
  return str + i;
}

// ---- editing

void strAppend(CString &str, const char *strAdd) {
  if (strAdd[0] == 0) return;
  // Both texts are copied before str is assigned, so strAdd may point into str itself.
  std::string strJoined(str.ConstData());
  strJoined.append(strAdd);
  str = MakeString(strJoined);
}

CString strMid(const char *str, INDEX iStart, INDEX ctBytes) {
  // strLeft gets this null test through its call; strRight measures the text first and needs a
  // real one. Negative values must also be turned away before they are converted to size_t below.
  if (str == nullptr || iStart < 0 || ctBytes <= 0) return CString();
  // Only as far as the piece reaches: a piece from the front of a long text costs its own length.
  const INDEX ctText = INDEX(strnlen(str, size_t(iStart) + size_t(ctBytes)));
  if (!ClampPiece(ctText, iStart, ctBytes)) return CString();
  return MakeString(str + iStart, ctBytes);
}

CString strLeft(const char *str, INDEX ctBytes) {
  return strMid(str, 0, ctBytes);
}

CString strRight(const char *str, INDEX ctBytes) {
  const INDEX ctText = strLen(str);
  // Keeps the start from going negative: asking for 9 of 5 bytes starts at 0. A negative count
  // puts the start past the end, but strMid rejects the count itself.
  if (ctBytes > ctText) ctBytes = ctText;
  return strMid(str, ctText - ctBytes, ctBytes);
}

CString strExtractLeft(CString &str, INDEX ctBytes) {
  return ExtractPiece(str, 0, ctBytes);
}

CString strExtractRight(CString &str, INDEX ctBytes) {
  const INDEX ctText = str.Length();
  if (ctBytes > ctText) ctBytes = ctText;
  return ExtractPiece(str, ctText - ctBytes, ctBytes);
}

CString strExtractMid(CString &str, INDEX iStart, INDEX ctBytes) {
  return ExtractPiece(str, iStart, ctBytes);
}

CString strExtractLine(CString &str) {
  const INDEX iLineFeed = strFindCharCase(str, '\n');
  if (iLineFeed < 0) return ExtractPiece(str, 0, str.Length());
  CString strLine = ExtractPiece(str, 0, iLineFeed);
  // The first cut leaves the line feed at the front, so a second removes it. "ab\ncd" becomes
  // "\ncd", then "cd". For a leading line feed the first cut changes nothing and the returned line
  // is empty.
  ExtractPiece(str, 0, 1);
  return strLine;
}

CString strToLower(const char *str) {
  return MapBytes<strLowerChar>(str);
}
CString strToUpper(const char *str) {
  return MapBytes<strUpperChar>(str);
}

// ---- path pieces

CString strFileDir(const char *strPath) {
  return strLeft(strPath, NameStart(strPath));
}

CString strFileName(const char *strPath) {
  const INDEX iName = NameStart(strPath);
  // The name lies between the two starts: for "a/b/c.txt" they are 4 and 5, giving the one byte
  // "c". For ".hidden" both are 0, giving an empty name.
  return strMid(strPath, iName, ExtStart(strPath) - iName);
}

CString strFileExt(const char *strPath) {
  // Without an extension this points at the terminator, giving an empty string.
  return CString(strPath + ExtStart(strPath));
}
CString strFileNameWithExt(const char *strPath) {
  return CString(strPath + NameStart(strPath));
}
CString strNoExt(const char *strPath) {
  return strLeft(strPath, ExtStart(strPath));
}

CString strDirName(const char *strPath) {
  const INDEX ctPath = strLen(strPath);
  if (ctPath == 0 || strPath[ctPath - 1] != '/') return CString();
  // Dropping the final "/" makes the last folder look like a file name: "a/b/" becomes "a/b",
  // whose name is "b". A lone "/" leaves an empty text and so an empty name.
  const CString strDir = strLeft(strPath, ctPath - 1);
  return strFileNameWithExt(strDir);
}

// ---- lengths

INDEX strLen(const char *str) {
  return INDEX(std::strlen(str));
}

// Counts WCHAR units before the zero unit, not bytes.
INDEX strLenW(const WCHAR *wstr) {
  INDEX ct = 0;
  while (wstr[ct] != 0)
    ct++;
  return ct;
}
