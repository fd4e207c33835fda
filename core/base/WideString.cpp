#include "core/base/String.h"

#include "core/base/CharTables.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

// The one buffer that every empty wide string points at; never written, never freed.
WCHAR s_wstrEmpty[1] = {0};
// Wide strings may be made on any thread, so the counter is atomic; nothing decides anything by it.
std::atomic<ULONG> s_ctEmptyWideUses{0};

WCHAR *UseEmpty() {
  s_ctEmptyWideUses.fetch_add(1, std::memory_order_relaxed);
  return s_wstrEmpty;
}

void ReleaseBuffer(WCHAR *wstr) {
  if (wstr == s_wstrEmpty) {
    s_ctEmptyWideUses.fetch_sub(1, std::memory_order_relaxed);
    return;
  }
  memHeapFree(wstr);
}

// A buffer holding ct code units and a terminator; the shared empty buffer when there are none.
WCHAR *BufferOf(const WCHAR *pwch, size_t ct) {
  if (ct == 0) return UseEmpty();
  auto *wstr = static_cast<WCHAR *>(memAllocateRaw((ct + 1) * sizeof(WCHAR)));
  memcpy(wstr, pwch, ct * sizeof(WCHAR));
  wstr[ct] = 0;
  return wstr;
}

WCHAR *BufferOf(const std::u16string &wstr) { return BufferOf(wstr.data(), wstr.size()); }

size_t LengthOf(const WCHAR *wstr) { return wstr == nullptr ? 0 : size_t(strLenW(wstr)); }

// Clamps a piece [iStart, iStart + ct) to a text of ctAll units.
void ClampPiece(INDEX ctAll, INDEX &iStart, INDEX &ct) {
  if (iStart < 0) iStart = 0;
  if (iStart > ctAll) iStart = ctAll;
  if (ct < 0) ct = 0;
  if (ct > ctAll - iStart) ct = ctAll - iStart;
}

// -1, 0 or 1 comparing the wide lower-case map of each unit as unsigned 16-bit values.
INDEX CompareNoCase(const WCHAR *wstr1, const WCHAR *wstr2) {
  for (;; wstr1++, wstr2++) {
    const ULONG ul1 = strLowerWideChar(*wstr1);
    const ULONG ul2 = strLowerWideChar(*wstr2);
    if (ul1 != ul2) return ul1 < ul2 ? -1 : 1;
    if (ul1 == 0) return 0;
  }
}

} // namespace

ULONG strGetSharedEmptyWideUses() { return s_ctEmptyWideUses.load(std::memory_order_relaxed); }

CWideString::CWideString() : ws_String(UseEmpty()) {}

CWideString::CWideString(const CWideString &wstr) : CWideString(wstr.ws_String) {}

CWideString::CWideString(CWideString &&wstr) noexcept : ws_String(wstr.ws_String) { wstr.ws_String = UseEmpty(); }

CWideString::CWideString(const WCHAR *wstr) : ws_String(BufferOf(wstr, LengthOf(wstr))) {}

// A code point above the 16-bit plane becomes a surrogate pair, so that UTF-8 to wide text and back is lossless.
CWideString::CWideString(const CString &strUTF8) : ws_String(nullptr) {
  const char *str = strUTF8.ConstData();
  std::u16string wstr;
  INDEX iByte = 0;
  for (ULONG ulCode; (ulCode = strDecodeUTF8(str, iByte)) != 0;) {
    if (ulCode < 0x10000) {
      wstr += char16_t(ulCode);
      continue;
    }
    ulCode -= 0x10000;
    wstr += char16_t(0xD800 + (ulCode >> 10));
    wstr += char16_t(0xDC00 + (ulCode & 0x3FF));
  }
  ws_String = BufferOf(wstr);
}

CWideString CWideString::FromBytes(const char *str) {
  std::u16string wstr;
  for (const char *pch = str != nullptr ? str : ""; *pch != 0; pch++) wstr += strCleanUpWideChar(UBYTE(*pch));
  return CWideString(wstr.c_str());
}

CWideString::CWideString(WCHAR wch) : ws_String(BufferOf(&wch, wch != 0 ? 1 : 0)) {}

CWideString::~CWideString() { ReleaseBuffer(ws_String); }

CWideString &CWideString::operator=(const CWideString &wstr) { return *this = wstr.ws_String; }

CWideString &CWideString::operator=(CWideString &&wstr) noexcept {
  if (this == &wstr) return *this;
  ReleaseBuffer(ws_String);
  ws_String = wstr.ws_String;
  wstr.ws_String = UseEmpty();
  return *this;
}

CWideString &CWideString::operator=(const WCHAR *wstr) {
  // The copy is made before the old buffer goes, so self-assignment is safe.
  WCHAR *wstrNew = BufferOf(wstr, LengthOf(wstr));
  ReleaseBuffer(ws_String);
  ws_String = wstrNew;
  return *this;
}

INDEX CWideString::Length() const { return strLenW(ws_String); }

WCHAR CWideString::GetChar(INDEX i) const {
  if (i < 0) return 0;
  for (INDEX j = 0; j < i; j++) {
    if (ws_String[j] == 0) return 0;
  }
  return ws_String[i];
}

CWideString CWideString::ToLower() const {
  std::u16string wstr(ws_String);
  for (char16_t &wch : wstr) wch = char16_t(strLowerWideChar(wch));
  return CWideString(wstr.c_str());
}

CWideString CWideString::Mid(INDEX iStart, INDEX ctUnits) const {
  ClampPiece(Length(), iStart, ctUnits);
  CWideString wstr;
  ReleaseBuffer(wstr.ws_String);
  wstr.ws_String = BufferOf(ws_String + iStart, size_t(ctUnits));
  return wstr;
}

CWideString CWideString::Left(INDEX ctUnits) const { return Mid(0, ctUnits); }

CWideString CWideString::Right(INDEX ctUnits) const {
  const INDEX ctAll = Length();
  if (ctUnits > ctAll) ctUnits = ctAll;
  if (ctUnits < 0) ctUnits = 0;
  return Mid(ctAll - ctUnits, ctUnits);
}

void CWideString::Split(INDEX iAt, CWideString &wstrLeft, CWideString &wstrRight) const {
  const INDEX ctAll = Length();
  // Built before either output is assigned: an output may be this string.
  CWideString wstrNewLeft = Left(iAt);
  CWideString wstrNewRight = Mid(iAt < 0 ? 0 : iAt, ctAll);
  wstrLeft = static_cast<CWideString &&>(wstrNewLeft);
  wstrRight = static_cast<CWideString &&>(wstrNewRight);
}

void CWideString::Delete(INDEX iAt, INDEX ctUnits) {
  const INDEX ctAll = Length();
  if (iAt < 0 || iAt >= ctAll || ctUnits <= 0) return;
  if (ctUnits > ctAll - iAt) ctUnits = ctAll - iAt;
  std::u16string wstr(ws_String, size_t(iAt));
  wstr += ws_String + iAt + ctUnits;
  *this = wstr.c_str();
}

void CWideString::Insert(INDEX iAt, const WCHAR *wstrInsert) {
  if (wstrInsert == nullptr || wstrInsert[0] == 0) return;
  const INDEX ctAll = Length();
  iAt = iAt < 0 ? 0 : iAt > ctAll ? ctAll : iAt;
  std::u16string wstr(ws_String, size_t(iAt));
  wstr += wstrInsert;
  wstr += ws_String + iAt;
  *this = wstr.c_str();
}

CWideString &CWideString::operator+=(const CWideString &wstr) {
  Insert(Length(), wstr.ws_String);
  return *this;
}

bool operator==(const CWideString &wstr1, const CWideString &wstr2) {
  return CompareNoCase(wstr1.ConstData(), wstr2.ConstData()) == 0;
}
bool operator!=(const CWideString &wstr1, const CWideString &wstr2) { return !(wstr1 == wstr2); }
bool operator<(const CWideString &wstr1, const CWideString &wstr2) {
  return CompareNoCase(wstr1.ConstData(), wstr2.ConstData()) < 0;
}

CWideString operator+(const CWideString &wstr1, const CWideString &wstr2) {
  CWideString wstr(wstr1);
  wstr += wstr2;
  return wstr;
}
