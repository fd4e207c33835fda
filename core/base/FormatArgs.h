#pragma once
// Tagged arguments of the engine's formatter and scanner.
//
// Every argument carries a tag word 0xABCD0000 | flags | type; the type is the low byte, flag 0x8000 marks a
// pointer to a variable (scanning) and flag 0x4000 a format spec such as "04" that comes with the
// value. Callers never build these by hand: the variadic functions (CString::PrintF, errThrowF, conLog,
// strScanF, ...) turn their C++ arguments into an array of CFormatArg through the fmtArg overloads, so each
// argument's tag comes from its C++ type. A format spec is attached with fmtSpec(value, "04").
//
// The array ends at its count, or earlier at a tag whose high half is not 0xABCD: no argument at or after
// such a tag can be found.

#include "core/base/Types.h"

#include <type_traits>

class CString;
class CWideString;

// Constants rather than enumerators: a tag combines them with EFormatType, and mixing two enumerations in one
// expression is deprecated in C++20.
constexpr ULONG FMT_TAG = 0xABCD0000UL;
constexpr ULONG FMT_TAGMASK = 0xFFFF0000UL;
constexpr ULONG FMT_POINTER = 0x8000UL; // the value is the address of a variable to scan into
constexpr ULONG FMT_SPEC = 0x4000UL;    // a format spec follows the value
constexpr ULONG FMT_TYPEMASK = 0x00FFUL;

// Argument types (the low byte of a tag).
enum EFormatType : ULONG {
  FAT_CHAR = 1,    // 8-bit character
  FAT_WCHAR = 2,   // 16-bit character
  FAT_SLONG = 3,   // SLONG, INDEX, BOOL
  FAT_ULONG = 4,   // ULONG
  FAT_SQUAD = 5,   // SQUAD
  FAT_UQUAD = 6,   // UQUAD
  FAT_FLOAT = 7,   // FLOAT, carried as a double
  FAT_DOUBLE = 8,  // DOUBLE: fetched, neither printed nor scanned
  FAT_TEXT = 9,    // 8-bit C string when printing, CString when scanning
  FAT_WTEXT = 10,  // 16-bit string when printing, CWideString when scanning
  FAT_POINTER = 11 // an address, printed in hexadecimal
};

struct CFormatArg {
  ULONG fa_ulTag = 0;
  union {
    SQUAD sq;
    UQUAD uq;
    DOUBLE d;
    const void *p;
  } fa_value = {0};
  const char *fa_strSpec = nullptr; // set when the tag has FMT_SPEC
};

// A view of an argument array; the formatter never reads past fa_ctArgs.
struct CFormatArgs {
  const CFormatArg *fa_aArgs = nullptr;
  INDEX fa_ctArgs = 0;
};

inline CFormatArg fmtMakeArg(ULONG ulType, UQUAD uqValue) {
  CFormatArg arg;
  arg.fa_ulTag = FMT_TAG | ulType;
  arg.fa_value.uq = uqValue;
  return arg;
}
inline CFormatArg fmtMakePointerArg(ULONG ulType, const void *pValue) {
  CFormatArg arg;
  arg.fa_ulTag = FMT_TAG | ulType;
  arg.fa_value.p = pValue;
  return arg;
}

// Values to print.
inline CFormatArg fmtArg(char ch) { return fmtMakeArg(FAT_CHAR, UQUAD(UBYTE(ch))); }
inline CFormatArg fmtArg(WCHAR wch) { return fmtMakeArg(FAT_WCHAR, UQUAD(wch)); }
inline CFormatArg fmtArg(bool b) { return fmtMakeArg(FAT_SLONG, b ? 1 : 0); }
inline CFormatArg fmtArg(SBYTE sb) { return fmtMakeArg(FAT_SLONG, UQUAD(SQUAD(sb))); }
inline CFormatArg fmtArg(UBYTE ub) { return fmtMakeArg(FAT_ULONG, UQUAD(ub)); }
inline CFormatArg fmtArg(SWORD sw) { return fmtMakeArg(FAT_SLONG, UQUAD(SQUAD(sw))); }
inline CFormatArg fmtArg(UWORD uw) { return fmtMakeArg(FAT_ULONG, UQUAD(uw)); }
inline CFormatArg fmtArg(SLONG sl) { return fmtMakeArg(FAT_SLONG, UQUAD(SQUAD(sl))); }
inline CFormatArg fmtArg(ULONG ul) { return fmtMakeArg(FAT_ULONG, UQUAD(ul)); }
inline CFormatArg fmtArg(long l) { return fmtMakeArg(FAT_SQUAD, UQUAD(SQUAD(l))); }
inline CFormatArg fmtArg(unsigned long ul) { return fmtMakeArg(FAT_UQUAD, UQUAD(ul)); }
inline CFormatArg fmtArg(long long ll) { return fmtMakeArg(FAT_SQUAD, UQUAD(SQUAD(ll))); }
inline CFormatArg fmtArg(unsigned long long ull) { return fmtMakeArg(FAT_UQUAD, UQUAD(ull)); }
inline CFormatArg fmtArg(FLOAT f) {
  CFormatArg arg;
  arg.fa_ulTag = FMT_TAG | FAT_FLOAT;
  arg.fa_value.d = DOUBLE(f);
  return arg;
}
inline CFormatArg fmtArg(DOUBLE d) {
  CFormatArg arg;
  arg.fa_ulTag = FMT_TAG | FAT_DOUBLE;
  arg.fa_value.d = d;
  return arg;
}
inline CFormatArg fmtArg(const char *str) { return fmtMakePointerArg(FAT_TEXT, str); }
inline CFormatArg fmtArg(const WCHAR *wstr) { return fmtMakePointerArg(FAT_WTEXT, wstr); }
inline CFormatArg fmtArg(std::nullptr_t) { return fmtMakePointerArg(FAT_TEXT, nullptr); }
// Any other address prints in hexadecimal.
inline CFormatArg fmtArg(const void *p) { return fmtMakePointerArg(FAT_POINTER, p); }
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0> inline CFormatArg fmtArg(E e) {
  return fmtMakeArg(FAT_SLONG, UQUAD(SQUAD(e)));
}
// An argument that is already tagged passes through (tests build odd tags this way).
inline CFormatArg fmtArg(const CFormatArg &arg) { return arg; }

// Variables to scan into.
inline CFormatArg fmtArg(SLONG *psl) { return fmtMakePointerArg(FMT_POINTER | FAT_SLONG, psl); }
inline CFormatArg fmtArg(ULONG *pul) { return fmtMakePointerArg(FMT_POINTER | FAT_ULONG, pul); }
inline CFormatArg fmtArg(SQUAD *psq) { return fmtMakePointerArg(FMT_POINTER | FAT_SQUAD, psq); }
inline CFormatArg fmtArg(UQUAD *puq) { return fmtMakePointerArg(FMT_POINTER | FAT_UQUAD, puq); }
inline CFormatArg fmtArg(FLOAT *pf) { return fmtMakePointerArg(FMT_POINTER | FAT_FLOAT, pf); }
inline CFormatArg fmtArg(WCHAR *pwch) { return fmtMakePointerArg(FMT_POINTER | FAT_WCHAR, pwch); }
CFormatArg fmtArg(CString *pstr);      // FMT_POINTER | FAT_TEXT
CFormatArg fmtArg(CWideString *pwstr); // FMT_POINTER | FAT_WTEXT
// A character to scan into: char * alone means a text to print.
inline CFormatArg fmtScanChar(char *pch) { return fmtMakePointerArg(FMT_POINTER | FAT_CHAR, pch); }

// A value with a format spec: fmtSpec(iCount, "04"), fmtSpec(strName, "q").
template <class T> inline CFormatArg fmtSpec(const T &value, const char *strSpec) {
  CFormatArg arg = fmtArg(value);
  arg.fa_ulTag |= FMT_SPEC;
  arg.fa_strSpec = strSpec;
  return arg;
}

// Builds the argument array of a variadic call on the stack:
//   template <class... Args> void conLog(const char *strFormat, const Args &...args) {
//     const CFormatPack<sizeof...(Args)> pack{fmtArg(args)...};
//     conLogV(strFormat, pack);
//   }
template <int N> struct CFormatPack {
  CFormatArg fp_aArgs[N > 0 ? N : 1];
  template <class... A> CFormatPack(A &&...args) : fp_aArgs{args...} {}
  operator CFormatArgs() const { return CFormatArgs{fp_aArgs, N}; }
};
template <class... Args> inline CFormatPack<sizeof...(Args)> fmtPack(const Args &...args) {
  return CFormatPack<sizeof...(Args)>{fmtArg(args)...};
}
