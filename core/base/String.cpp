#include "core/base/String.h"

#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Appends a record of every duplicated text to the string-tracking list while set.
BOOL mmt_bTrackStrings = FALSE;

namespace {

// The one buffer that every empty string points at; it is never written and never freed.
char s_strEmpty[1] = {0};
// How many strings point at the shared empty buffer. Strings may be made on any thread, so it is atomic;
// nothing decides anything by it.
std::atomic<ULONG> s_ctEmptyUses{0};

constexpr size_t TRACK_RECORD_SIZE = 250;
using CTrackRecord = std::array<char, TRACK_RECORD_SIZE>;

// The tracking list only grows; it stays alive until the very end so that strings freed at exit can't outlive it.
std::vector<CTrackRecord> &TrackedStrings() {
  static auto *pList = new std::vector<CTrackRecord>;
  return *pList;
}
std::mutex &TrackingLock() {
  static auto *pMutex = new std::mutex;
  return *pMutex;
}

void TrackDuplicate(const char *str) {
  CTrackRecord rec{};
  strncpy(rec.data(), str, TRACK_RECORD_SIZE - 1);
  std::lock_guard<std::mutex> lock(TrackingLock());
  TrackedStrings().push_back(rec);
}

char *UseEmpty() {
  s_ctEmptyUses.fetch_add(1, std::memory_order_relaxed);
  return s_strEmpty;
}

void ReleaseBuffer(char *str) {
  if (str == s_strEmpty) {
    s_ctEmptyUses.fetch_sub(1, std::memory_order_relaxed);
    return;
  }
  memFreeCounted(str, memStatsOf<CString>());
}

// A buffer of ctBytes bytes plus the terminator, charged to CString.
char *AllocateText(size_t ctBytes) {
  char *str = static_cast<char *>(memAllocateFromHeap(ctBytes + 1, memStatsOf<CString>()));
  str[ctBytes] = 0;
  return str;
}

// A buffer that holds the given bytes; the shared empty buffer when there are none.
char *BufferOf(const char *pch, size_t ctBytes) {
  if (ctBytes == 0) return UseEmpty();
  char *str = AllocateText(ctBytes);
  memcpy(str, pch, ctBytes);
  return str;
}

char *BufferOf(const std::string &str) { return BufferOf(str.data(), str.size()); }

// Replaces the first or every occurrence of strOld found by find(text, piece); the search goes on after each
// inserted replacement, so a replacement that contains the searched text cannot loop. An empty searched text
// replaces nothing.
template <class FFind> bool ReplaceIn(CString &str, const char *strOld, const char *strNew, bool bAll, FFind find) {
  if (strOld == nullptr || strOld[0] == 0) return false;
  if (strNew == nullptr) strNew = "";
  const size_t ctOld = strlen(strOld);
  std::string strResult;
  bool bReplaced = false;
  const char *pch = str.ConstData();
  for (INDEX iFound; (iFound = find(pch, strOld)) >= 0;) {
    strResult.append(pch, size_t(iFound));
    strResult.append(strNew);
    pch += size_t(iFound) + ctOld;
    bReplaced = true;
    if (!bAll) break;
  }
  if (!bReplaced) return false;
  strResult.append(pch);
  str = strResult.c_str();
  return true;
}

INDEX FindNoCase(const char *str, const char *strSub) { return strFindNoCase(str, strSub); }
INDEX FindCase(const char *str, const char *strSub) { return strFind(str, strSub); }

} // namespace

ULONG strGetSharedEmptyUses() { return s_ctEmptyUses.load(std::memory_order_relaxed); }

INDEX strGetTrackedStringCount() {
  std::lock_guard<std::mutex> lock(TrackingLock());
  return INDEX(TrackedStrings().size());
}

CString strGetTrackedString(INDEX i) {
  std::lock_guard<std::mutex> lock(TrackingLock());
  if (i < 0 || size_t(i) >= TrackedStrings().size()) return CString();
  return CString(TrackedStrings()[size_t(i)].data());
}

char *strDuplicate(const char *str) {
  if (str == nullptr) str = "";
  const size_t ctBytes = strlen(str);
  char *strCopy = AllocateText(ctBytes);
  memcpy(strCopy, str, ctBytes);
  if (mmt_bTrackStrings) TrackDuplicate(str);
  return strCopy;
}

// ---- construction and assignment ---------------------------------------------------------------------------

CString::CString() : str_String(UseEmpty()) {}

CString::CString(const char *str) : str_String(str == nullptr || str[0] == 0 ? UseEmpty() : strDuplicate(str)) {}

CString::CString(const CString &str) : CString(str.str_String) {}

CString::CString(CString &&str) noexcept : str_String(str.str_String) { str.str_String = UseEmpty(); }

CString::CString(const WCHAR *wstr) : CString(strFromWide(wstr)) {}

CString::CString(char ch) : str_String(BufferOf(&ch, ch != 0 ? 1 : 0)) {}

CString::CString(const char *str, INDEX ctBytes)
    : str_String(BufferOf(str, str == nullptr || ctBytes <= 0 ? 0 : strnlen(str, size_t(ctBytes)))) {}

CString::CString(INDEX ctCopies, char ch) : str_String(UseEmpty()) {
  if (ctCopies <= 0 || ch == 0) return;
  SetLength(ctCopies);
  memset(str_String, ch, size_t(ctCopies));
  str_String[ctCopies] = 0;
}

CString::CString(FLOAT f) : str_String(UseEmpty()) { PrintF("%1", f); }

CString::~CString() { ReleaseBuffer(str_String); }

CString &CString::operator=(const char *str) {
  // The copy is made before the old buffer goes, so assigning a string its own text is safe.
  char *strNew = str == nullptr || str[0] == 0 ? UseEmpty() : strDuplicate(str);
  ReleaseBuffer(str_String);
  str_String = strNew;
  return *this;
}

CString &CString::operator=(const CString &str) { return *this = str.str_String; }

CString &CString::operator=(CString &&str) noexcept {
  if (this == &str) return *this;
  ReleaseBuffer(str_String);
  str_String = str.str_String;
  str.str_String = UseEmpty();
  return *this;
}

bool CString::CopyIntoBuffer(const char *str) {
  if (str == nullptr || str_String == s_strEmpty) return false;
  const size_t ctBytes = strlen(str) + 1;
  if (ctBytes > memGetUsableSize(str_String)) return false;
  // The text may be a piece of this very one.
  memmove(str_String, str, ctBytes);
  return true;
}

INDEX CString::Length() const { return INDEX(strlen(str_String)); }

void CString::Clear() {
  ReleaseBuffer(str_String);
  str_String = UseEmpty();
}

void CString::SetLength(INDEX ctBytes) {
  // One byte more than asked, so that the caller's text of ctBytes bytes always has room for its terminator.
  char *strNew = ctBytes > 0 ? AllocateText(size_t(ctBytes)) : UseEmpty();
  strNew[0] = 0;
  ReleaseBuffer(str_String);
  str_String = strNew;
}

bool CString::EqualsNoCase(const char *str) const { return strCompareNoCase(str_String, str != nullptr ? str : "") == 0; }

char CString::GetChar(INDEX i) const { return strGetChar(str_String, i); }

// ---- editing -----------------------------------------------------------------------------------------------

void CString::Split(INDEX iAt, CString &strLeft, CString &strRight) const {
  const INDEX ct = Length();
  iAt = iAt < 0 ? 0 : iAt > ct ? ct : iAt;
  // Built before either output is assigned: an output may be this string.
  CString strNewLeft(str_String, iAt);
  CString strNewRight(str_String + iAt);
  strLeft = static_cast<CString &&>(strNewLeft);
  strRight = static_cast<CString &&>(strNewRight);
}

void CString::Delete(INDEX iAt, INDEX ctBytes) {
  const INDEX ct = Length();
  if (iAt < 0 || iAt >= ct || ctBytes <= 0) return;
  if (ctBytes > ct - iAt) ctBytes = ct - iAt;
  if (ctBytes == ct) {
    Clear();
    return;
  }
  memmove(str_String + iAt, str_String + iAt + ctBytes, size_t(ct - iAt - ctBytes) + 1);
}

void CString::DeleteChar(INDEX iAt) { Delete(iAt, 1); }

void CString::TrimLeft(INDEX ctBytes) { Delete(0, ctBytes); }

void CString::TrimRight(INDEX ctBytes) {
  if (ctBytes <= 0) return;
  const INDEX ct = Length();
  if (ctBytes >= ct) {
    Clear();
    return;
  }
  Delete(ct - ctBytes, ctBytes);
}

void CString::Insert(INDEX iAt, const char *str) {
  if (str == nullptr || str[0] == 0) return;
  const INDEX ct = Length();
  iAt = iAt < 0 ? 0 : iAt > ct ? ct : iAt;
  std::string strNew(str_String, size_t(iAt));
  strNew += str;
  strNew += str_String + iAt;
  char *strBuffer = BufferOf(strNew);
  ReleaseBuffer(str_String);
  str_String = strBuffer;
}

void CString::InsertChar(INDEX iAt, char ch) {
  const char str[2] = {ch, 0};
  Insert(iAt, str);
}

void CString::Prepend(const char *str) { Insert(0, str); }

void CString::AppendText(const char *str) {
  if (str == nullptr || str[0] == 0) return;
  const size_t ctOld = strlen(str_String);
  const size_t ctAdd = strlen(str);
  char *strNew;
  if (str_String == s_strEmpty) {
    strNew = AllocateText(ctAdd);
  } else if (str >= str_String && str <= str_String + ctOld) {
    // Appending a piece of this very text: the reallocation could move it away.
    std::string strCopy(str);
    *this += strCopy.c_str();
    return;
  } else {
    strNew = static_cast<char *>(memReallocate(str_String, ctOld + ctAdd + 1));
  }
  memcpy(strNew + ctOld, str, ctAdd + 1);
  if (str_String == s_strEmpty) ReleaseBuffer(str_String);
  str_String = strNew;
}

CString &CString::operator+=(const char *str) {
  AppendText(str);
  return *this;
}

CString &CString::operator+=(char ch) {
  const char str[2] = {ch, 0};
  AppendText(str);
  return *this;
}

bool CString::ReplaceFirst(const char *strOld, const char *strNew) {
  return ReplaceIn(*this, strOld, strNew, false, FindNoCase);
}

bool CString::ReplaceFirstCase(const char *strOld, const char *strNew) {
  return ReplaceIn(*this, strOld, strNew, false, FindCase);
}

bool CString::ReplaceSubstr(const char *strOld, const char *strNew) {
  return ReplaceIn(*this, strOld, strNew, true, FindNoCase);
}

bool CString::ReplaceAllCase(const char *strOld, const char *strNew) {
  return ReplaceIn(*this, strOld, strNew, true, FindCase);
}

bool CString::ReplaceLast(const char *strOld, const char *strNew) {
  if (strOld == nullptr || strOld[0] == 0) return false;
  const INDEX iFound = strFindReverseNoCase(str_String, strOld);
  if (iFound < 0) return false;
  std::string strResult(str_String, size_t(iFound));
  strResult += strNew != nullptr ? strNew : "";
  strResult += str_String + iFound + strlen(strOld);
  *this = strResult.c_str();
  return true;
}

bool CString::RemovePrefix(const char *strPrefix) {
  if (strPrefix == nullptr || strPrefix[0] == 0 || !strHasPrefix(str_String, strPrefix)) return false;
  TrimLeft(INDEX(strlen(strPrefix)));
  return true;
}

bool CString::RemoveSuffix(const char *strSuffix) {
  if (strSuffix == nullptr || strSuffix[0] == 0 || !strHasSuffix(str_String, strSuffix)) return false;
  TrimRight(INDEX(strlen(strSuffix)));
  return true;
}

void CString::TrimSpacesLeft() {
  INDEX ct = 0;
  while (str_String[ct] != 0 && strIsSpace(str_String[ct])) ct++;
  TrimLeft(ct);
}

void CString::TrimSpacesRight() {
  const INDEX ctAll = Length();
  INDEX ct = 0;
  while (ct < ctAll && strIsSpace(str_String[ctAll - 1 - ct])) ct++;
  TrimRight(ct);
}

void CString::TrimSpaces() {
  TrimSpacesRight();
  TrimSpacesLeft();
}

// ---- free functions ----------------------------------------------------------------------------------------

bool operator==(const CString &str1, const CString &str2) { return str1.EqualsNoCase(str2); }
bool operator==(const CString &str1, const char *str2) { return str1.EqualsNoCase(str2); }
bool operator==(const char *str1, const CString &str2) { return str2.EqualsNoCase(str1); }
bool operator!=(const CString &str1, const CString &str2) { return !str1.EqualsNoCase(str2); }
bool operator!=(const CString &str1, const char *str2) { return !str1.EqualsNoCase(str2); }
bool operator!=(const char *str1, const CString &str2) { return !str2.EqualsNoCase(str1); }

CString operator+(const CString &str1, const CString &str2) { return str1 + str2.ConstData(); }

CString operator+(const CString &str1, const char *str2) {
  CString strResult(str1);
  strResult.AppendText(str2);
  return strResult;
}

CString operator+(const char *str1, const CString &str2) {
  CString strResult(str1);
  strResult.AppendText(str2);
  return strResult;
}

CString strFromIndex(INDEX i) { return strPrintF("%1", i); }

// Each code unit becomes its UTF-8 sequence; a surrogate pair becomes the one four-byte sequence of its code
// point, so that text outside the 16-bit plane survives the trip to wide text and back.
CString strFromWide(const WCHAR *wstr) {
  if (wstr == nullptr || wstr[0] == 0) return CString();
  const INDEX ctUnits = strLenW(wstr);
  // Three bytes at most for each unit (a pair's four bytes come from two units).
  std::string strBytes(size_t(ctUnits) * 3, '\0');
  INDEX iByte = 0;
  for (INDEX i = 0; i < ctUnits; i++) {
    ULONG ulCode = wstr[i];
    const bool bHigh = ulCode >= 0xD800 && ulCode <= 0xDBFF;
    const bool bLowNext = i + 1 < ctUnits && wstr[i + 1] >= 0xDC00 && wstr[i + 1] <= 0xDFFF;
    if (bHigh && bLowNext) {
      ulCode = 0x10000 + ((ulCode - 0xD800) << 10) + (ULONG(wstr[i + 1]) - 0xDC00);
      i++;
    }
    strEncodeUTF8(ulCode, strBytes.data(), iByte);
  }
  return CString(strBytes.data(), iByte);
}
