#pragma once
// The C-string primitives that every subsystem uses: character tests, comparison, hashing, searching,
// wildcard matching, editing, path pieces, key/value lists and UTF-8 coding.
//
// Texts are NUL-terminated UTF-8 and given as const char * (a CString converts implicitly). Functions that
// make text return a CString. Indices are byte indices; out-of-range indices and counts give empty results, 0
// or -1, never an error. The "NoCase" forms, and the forms named without "Case" where a "Case" form exists,
// compare bytes through the lower-case byte map (CharTables.h), so only A-Z and a-z fold.

#include "core/base/String.h"
#include "core/base/Types.h"

// Character tests. A byte from 0x80 up has no class.
bool strIsEmpty(const char *str);
// True when the byte has any of the class bits in ulMask (CHC_... of CharTables.h).
bool strIsOfClass(char ch, ULONG ulMask);
bool strIsValidChar(char ch);
bool strIsAlpha(char ch);
bool strIsDigit(char ch);
bool strIsSpace(char ch);
// The value of a hexadecimal digit of either case (0 to 15); -1 for any other byte.
INDEX strHexDigitValue(char ch);
// Tab gives a space; 0x7F and any byte not allowed in text give 0x1F; any other byte is itself.
char strCleanUpChar(char ch);
// The same for a code point: 0x7F gives 0x1F, tab a space, and a code point of STR_CTWIDECHARS or more or
// not allowed in text gives 0x1F.
WCHAR strCleanUpWideChar(ULONG ulCode);
// Whether the wide class table marks the code point printable; none from STR_CTWIDECHARS up.
BOOL strIsPrintableW(ULONG ulCode);
// ASCII letters and digits, space and ! # $ % & ' ( ) + , - . ; = @ [ ] ^ _ ` { } ~
bool strIsValidFileNameChar(char ch);
// Every byte passes strIsValidFileNameChar (so an empty text passes).
bool strIsValidFileName(const char *str);

// Comparison: -1, 0 or 1, bytes compared as signed 8-bit values, so that a byte from 0x80 up orders before
// the end of the shorter text.
INDEX strCompare(const char *str1, const char *str2);
INDEX strCompareNoCase(const char *str1, const char *str2);

// Hashes: h = (h rotated left by 4 bits) + each byte as a signed 8-bit value; strHash takes the bytes through
// the upper-case byte map first. The text's length, which comes with the hash at no extra cost, is stored
// through pctLength when it is given.
ULONG strHash(const char *str, INDEX *pctLength = nullptr);
ULONG strHashCase(const char *str, INDEX *pctLength = nullptr);

// 0 when the text begins (ends) with the piece, otherwise -1 or 1 as strCompare orders the first differing
// bytes (a missing byte counts as 0). An empty piece gives 0. The suffix is compared from the end.
INDEX strHasPrefixCompare(const char *str, const char *strPrefix);
INDEX strHasPrefixCompareCase(const char *str, const char *strPrefix);
INDEX strHasSuffixCompare(const char *str, const char *strSuffix);
bool strHasPrefix(const char *str, const char *strPrefix);
bool strHasPrefixCase(const char *str, const char *strPrefix);
bool strHasSuffix(const char *str, const char *strSuffix);

// Searches: the index of the first byte of the match, -1 when there is none (an empty text, a NUL byte, an
// empty substring). The ...Of searches ignore case.
INDEX strFindCharCase(const char *str, char ch);
INDEX strFindChar(const char *str, char ch);
INDEX strFindCharReverse(const char *str, char ch);
INDEX strFind(const char *str, const char *strSub);
INDEX strFindNoCase(const char *str, const char *strSub);
INDEX strFindReverseNoCase(const char *str, const char *strSub);
INDEX strFindFirstOf(const char *str, const char *strSet);
INDEX strFindFirstNotOf(const char *str, const char *strSet);
INDEX strFindLastNotOf(const char *str, const char *strSet);
// The byte at an index, 0 when the index is negative or past the end.
char strGetChar(const char *str, INDEX i);
// The address of the byte at an index, null when negative or past the end (the terminator's index is
// allowed).
const char *strGetPointerAt(const char *str, INDEX i);

// Wildcards: "*" matches any run of bytes, "?" any one byte, a backslash before "*" or "?" makes it literal
// (a backslash before anything else is itself). The whole text must match. Time is at most proportional to
// the text's length times the pattern's.
bool strMatchesWildcard(const char *str, const char *strPattern);
bool strMatchesWildcardCase(const char *str, const char *strPattern);

// Editing. Counts and starts are clamped to the text; a negative start gives an empty piece.
void strAppend(CString &str, const char *strAdd);
CString strMid(const char *str, INDEX iStart, INDEX ctBytes);
CString strLeft(const char *str, INDEX ctBytes);
CString strRight(const char *str, INDEX ctBytes);
// Return a piece and remove it from the string.
CString strExtractLeft(CString &str, INDEX ctBytes);
CString strExtractRight(CString &str, INDEX ctBytes);
CString strExtractMid(CString &str, INDEX iStart, INDEX ctBytes);
// The text before the first line feed (or all of it); it and the line feed leave the string.
CString strExtractLine(CString &str);
// Through the byte case maps: only a-z and A-Z change, so multi-byte characters stay intact.
CString strToLower(const char *str);
CString strToUpper(const char *str);

// Path pieces (engine paths use "/"). For "a/b/c.txt": dir "a/b/", name "c", extension ".txt", name with
// extension "c.txt", no extension "a/b/c". The extension starts at the last "." of the name (after the last
// "/"), so ".hidden" is all extension and a dot in a folder name is no extension.
CString strFileDir(const char *strPath);
CString strFileName(const char *strPath);
CString strFileExt(const char *strPath);
CString strFileNameWithExt(const char *strPath);
CString strNoExt(const char *strPath);
// For a path that ends with "/", the last folder's name ("a/b/" gives "b"); empty for any other text.
CString strDirName(const char *strPath);

// Key/value lists: one string of records  name D "=" value D  for a delimiter D ("Desktop|=C:/x|" with "|").
// Names are found ignoring case. The delimiter must not begin with a letter, "=" or the escape byte 0x1B.
//
// So that no value can end its record early or forge another, the stored names and values are escaped: the
// escape byte 0x1B followed by "d" stands for the delimiter's first byte, by "e" for 0x1B itself, and (in
// names only) by "q" for "=". Texts without these bytes are stored as they are. The functions below escape
// and unescape; a list is only ever built and read through them.
//
// The index of the record's name, -1 when there is none.
INDEX strFindListKey(const char *strList, const char *strName, const char *strDelimiter);
// The value of a name, empty when it has no record.
CString strGetListValue(const char *strList, const char *strName, const char *strDelimiter);
void strRemoveListKey(CString &strList, const char *strName, const char *strDelimiter);
// Removes the name's old record and appends the new one.
void strSetListValue(CString &strList, const char *strName, const char *strValue, const char *strDelimiter);
// One pass that replaces each opening mark, name and closing mark by the name's value when the name (spaces
// trimmed) has a record; any other text stays as it is. The replacements are not expanded again in the pass.
CString strExpandListValues(const char *strText, const char *strOpen, const char *strClose,
                            const char *strList, const char *strDelimiter);
// The same pass with a bound on the result's length: FALSE, and strResult left as it was, when the result
// would be longer than ctMaxLength bytes (values that hold their own references grow without end).
BOOL strExpandListValuesBounded(const char *strText, const char *strOpen, const char *strClose, const char *strList,
                                const char *strDelimiter, INDEX ctMaxLength, CString &strResult);

// UTF-8. A sequence is 1 to 4 bytes; invalid input decodes to 0x1F.
// The length of the sequence that a byte begins: 1 for 0x00-0x7F, 0 for a continuation byte (0x80-0xBF),
// 2 for 0xC0-0xDF, 3 for 0xE0-0xEF, 4 from 0xF0 up.
INDEX strUTF8SequenceLength(char chLead);
// Writes 1 to 4 bytes for a code point up to 0x10FFFF (a larger one is written as 0x1F) and advances iByte.
// Nothing is terminated.
void strEncodeUTF8(ULONG ulCode, char *pchBuffer, INDEX &iByte);
// Decodes the sequence at iByte and moves iByte past it. An overlong sequence, a stray continuation byte, a
// lead from 0xF5 up or a code point above 0x10FFFF gives 0x1F. A sequence cut short (by the terminator or a
// byte that is not a continuation) gives 0x1F and leaves iByte at that byte. At the terminator the result is
// 0 and iByte stays.
ULONG strDecodeUTF8(const char *str, INDEX &iByte);
INDEX strLen(const char *str);
INDEX strLenW(const WCHAR *wstr);
