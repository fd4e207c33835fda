#pragma once
// CString: the engine's 8-bit string. One pointer to a NUL-terminated UTF-8 buffer on the engine heap; every
// empty string shares one static empty buffer; copies duplicate the text (no sharing, no stored length).
// Equality (== and !=) ignores case; ordering, hashing and searching come in both forms (TextPrimitives.h).
//
// CWideString is the same design with 16-bit code units, used where text meets wide interfaces and fonts.

#include "core/base/FormatArgs.h"
#include "core/base/Types.h"

class CStream;

class CString {
public:
  CString();
  CString(const char *str);
  CString(const CString &str);
  CString(CString &&str) noexcept;
  // UTF-8 of wide text (strFromWide): each code unit, a surrogate pair as the one sequence of its code point.
  explicit CString(const WCHAR *wstr);
  // One byte; the first ctBytes bytes of a text; ctCopies copies of a byte.
  explicit CString(char ch);
  CString(const char *str, INDEX ctBytes);
  CString(INDEX ctCopies, char ch);
  explicit CString(FLOAT f);
  ~CString();

  CString &operator=(const char *str);
  CString &operator=(const CString &str);
  CString &operator=(CString &&str) noexcept;

  const char *ConstData() const { return str_String; }
  operator const char *() const { return str_String; }
  INDEX Length() const;
  bool IsEmpty() const { return str_String[0] == 0; }
  void Clear();
  // n bytes of storage, first byte NUL; the caller fills the buffer through Data().
  void SetLength(INDEX ctBytes);
  char *Data() { return str_String; }
  // Copies a text into the buffer the string already has, when the buffer holds it with its terminator (the
  // buffer's size, not the length of the text now in it, is what counts): an assignment without an
  // allocation. False, and the string unchanged, when it does not fit or the string has no buffer of its own.
  bool CopyIntoBuffer(const char *str);

  // Case-insensitive equality.
  bool EqualsNoCase(const char *str) const;
  bool DiffersNoCase(const char *str) const { return !EqualsNoCase(str); }

  // The byte at an index, 0 when negative or past the end.
  char GetChar(INDEX i) const;

  // Editing in place.
  void Split(INDEX iAt, CString &strLeft, CString &strRight) const;
  void Delete(INDEX iAt, INDEX ctBytes);
  void DeleteChar(INDEX iAt);
  void TrimLeft(INDEX ctBytes);
  void TrimRight(INDEX ctBytes);
  void Insert(INDEX iAt, const char *str);
  void InsertChar(INDEX iAt, char ch);
  void Prepend(const char *str);
  void AppendText(const char *str);
  CString &operator+=(const char *str);
  CString &operator+=(char ch);
  bool ReplaceFirst(const char *strOld, const char *strNew);
  bool ReplaceFirstCase(const char *strOld, const char *strNew);
  bool ReplaceSubstr(const char *strOld, const char *strNew);
  bool ReplaceAllCase(const char *strOld, const char *strNew);
  bool ReplaceLast(const char *strOld, const char *strNew);
  bool RemovePrefix(const char *strPrefix);
  bool RemoveSuffix(const char *strSuffix);
  void TrimSpacesLeft();
  void TrimSpacesRight();
  void TrimSpaces();

  // The binary form in streams: a 32-bit length, then the bytes (defined with the streams, core/io).
  void Read(CStream &strm);
  void Write(CStream &strm) const;
  // A whole text file by engine name (defined with the file system, core/io): LoadText reads it through the
  // stream's text codec into UTF-8 text; SaveText writes the bytes as they are, without a terminator.
  void LoadText(const CString &strFileName);
  void SaveText(const CString &strFileName) const;

  // Formatting with numbered placeholders; the result replaces the string.
  void VPrintF(const char *strFormat, const CFormatArgs &args);
  template <class... Args> CString &PrintF(const char *strFormat, const Args &...args) {
    VPrintF(strFormat, fmtPack(args...));
    return *this;
  }

private:
  char *str_String;
};

bool operator==(const CString &str1, const CString &str2);
bool operator==(const CString &str1, const char *str2);
bool operator==(const char *str1, const CString &str2);
bool operator!=(const CString &str1, const CString &str2);
bool operator!=(const CString &str1, const char *str2);
bool operator!=(const char *str1, const CString &str2);
CString operator+(const CString &str1, const CString &str2);
CString operator+(const CString &str1, const char *str2);
CString operator+(const char *str1, const CString &str2);

inline CFormatArg fmtArg(const CString &str) { return fmtMakePointerArg(FAT_TEXT, str.ConstData()); }

// A formatted string: strPrintF("%1 of %2", i, ct).
template <class... Args> CString strPrintF(const char *strFormat, const Args &...args) {
  CString str;
  str.VPrintF(strFormat, fmtPack(args...));
  return str;
}
CString strFromIndex(INDEX i);
CString strFromWide(const WCHAR *wstr);
// A duplicate of a text on the engine heap, charged to CString's statistics.
char *strDuplicate(const char *str);

// String tracking: while mmt_bTrackStrings is set, every strDuplicate appends the text's first 249 bytes to
// the tracking list, which only grows.
extern BOOL mmt_bTrackStrings;
INDEX strGetTrackedStringCount();
CString strGetTrackedString(INDEX i);
// How many strings point at the shared empty buffer (informational).
ULONG strGetSharedEmptyUses();
ULONG strGetSharedEmptyWideUses();

class CWideString {
public:
  CWideString();
  CWideString(const CWideString &wstr);
  CWideString(CWideString &&wstr) noexcept;
  CWideString(const WCHAR *wstr);
  // From UTF-8 text, decoding; a code point above 0xFFFF becomes a surrogate pair.
  explicit CWideString(const CString &strUTF8);
  // From 8-bit text without decoding: each byte through the wide clean-up.
  static CWideString FromBytes(const char *str);
  explicit CWideString(WCHAR wch);
  ~CWideString();

  CWideString &operator=(const CWideString &wstr);
  CWideString &operator=(CWideString &&wstr) noexcept;
  CWideString &operator=(const WCHAR *wstr);

  const WCHAR *ConstData() const { return ws_String; }
  operator const WCHAR *() const { return ws_String; }
  INDEX Length() const;
  bool IsEmpty() const { return ws_String[0] == 0; }
  // The code unit at an index, 0 when out of range.
  WCHAR GetChar(INDEX i) const;
  CWideString ToLower() const;
  CWideString Mid(INDEX iStart, INDEX ctUnits) const;
  CWideString Left(INDEX ctUnits) const;
  CWideString Right(INDEX ctUnits) const;
  void Split(INDEX iAt, CWideString &wstrLeft, CWideString &wstrRight) const;
  void Delete(INDEX iAt, INDEX ctUnits);
  void Insert(INDEX iAt, const WCHAR *wstr);
  CWideString &operator+=(const CWideString &wstr);

private:
  WCHAR *ws_String;
};

// Case-insensitive through the wide lower-case map, on unsigned 16-bit values.
bool operator==(const CWideString &wstr1, const CWideString &wstr2);
bool operator!=(const CWideString &wstr1, const CWideString &wstr2);
bool operator<(const CWideString &wstr1, const CWideString &wstr2);
CWideString operator+(const CWideString &wstr1, const CWideString &wstr2);
inline CFormatArg fmtArg(const CWideString &wstr) { return fmtMakePointerArg(FAT_WTEXT, wstr.ConstData()); }
