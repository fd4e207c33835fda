/*
 * Keeps each registry root as a text file that is read whole, changed in memory and written back
 * whole. SplitAddress turns a path into root, key and value name; LoadHive then parses the root's
 * file through CRegFileParser, or builds the seeded hive when there is no file. Writers change
 * that hive and pass it to SaveHive, which formats it for the same parser. No hive is cached
 * between calls. The public functions that touch a file hold g_mxRegistry from load to save, and
 * as the mutex is not recursive, they must not call one another.
 */
#include "core/platform/Registry.h"

#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/platform/HostFiles.h"
#include "core/platform/HostSystem.h"
#include "core/platform/Prefix.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace {

// SplitAddress copies the root from this table whatever the caller's case, so these spellings end
// up in the file names and section lines, and SeedHive can compare them exactly.
const char *const g_astrRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                                   "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
const char *const g_strDefaultRoot = "HKEY_CURRENT_USER";
const char *const g_strHeader = "Windows Registry Editor Version 5.00";
const char *const g_strShellFolders = "Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// A string is read through a buffer of 2,048 bytes of UTF-16: 1,023 characters and the terminator.
const size_t g_ctMaxStringUnits = 1023;

// One load-modify-save at a time, so that two threads writing different values both keep their change.
std::mutex g_mxRegistry;

// Binary covers every type that has no reader here; such a value is only carried from one rewrite
// to the next.
enum class ValueType { String, Dword, Binary };

// SeedHive fills this structure by position, so a change in the order of the fields has to be made
// there too. Only the fields that belong to rv_eType carry data.
struct RegValue {
  std::string rv_strName; // empty for the key's default value
  ValueType rv_eType = ValueType::String;
  std::string rv_strText;        // a string, UTF-8
  ULONG rv_ulDword = 0;          // a DWORD
  std::string rv_strHexType;     // any other type: "hex" or "hex(n)", kept as it was read
  std::vector<UBYTE> rv_aubData; // ... and its bytes
};

// No two values of a key have names that differ only in case, because values are added through
// SetValue.
struct RegKey {
  std::string rk_strPath; // below the root; empty for the root itself
  std::vector<RegValue> rk_aValues;
};

// The keys stand in the order of the file, and a rewrite keeps that order. Paths are unique
// without regard to case as long as keys are added through FindOrAddKey.
struct RegHive {
  std::vector<RegKey> rh_aKeys;
};

// A path taken apart: the root in the spelling of g_astrRoots, the key without outer backslashes,
// and the value name, which is empty for the key's default value.
struct RegAddress {
  std::string ra_strRoot;
  std::string ra_strKey;
  std::string ra_strValue;
};

bool EqualsNoCase(const std::string &str1, const std::string &str2) {
  return CString(str1.c_str()).EqualsNoCase(str2.c_str());
}

bool HasLineBreak(const std::string &str) {
  return str.find_first_of("\r\n") != std::string::npos;
}

// Strips the outer backslashes only; a doubled one inside the path stays. A text of nothing but
// backslashes gives the empty path, which is the root itself.
std::string TrimBackslashes(const std::string &str) {
  const size_t iFirst = str.find_first_not_of('\\');
  if (iFirst == std::string::npos) return std::string();
  return str.substr(iFirst, str.find_last_not_of('\\') - iFirst + 1);
}

std::string TrimBlanks(const std::string &str) {
  const size_t iFirst = str.find_first_not_of(" \t");
  if (iFirst == std::string::npos) return std::string();
  return str.substr(iFirst, str.find_last_not_of(" \t") - iFirst + 1);
}

// UTF-16 code units of a UTF-8 text: one per character, two for characters beyond the basic plane.
size_t CountUTF16Units(const std::string &str) {
  size_t ct = 0;
  for (const char ch : str) {
    const UBYTE ub = UBYTE(ch);
    // Continuation bytes (10xxxxxx) add nothing, and a lead byte of F0 or more counts twice for
    // its surrogate pair: C3 A9 gives 1 and F0 9F 98 80 gives 2.
    if ((ub & 0xC0) != 0x80) ct++;
    if (ub >= 0xF0) ct++;
  }
  return ct;
}

// "HKEY_LOCAL_MACHINE/SOFTWARE/Maker/Version.Major" gives HKEY_LOCAL_MACHINE, "SOFTWARE\Maker" and
// "Version.Major". "Software\Maker\" gives the default root, "Software\Maker" and an empty value
// name. A text without a separator, or a null path, names a value directly in HKEY_CURRENT_USER.
RegAddress SplitAddress(const char *strPath) {
  std::string strText = strPath != nullptr ? strPath : "";
  for (char &ch : strText) {
    if (ch == '/') ch = '\\';
  }
  // The value name is the whole last component: a name such as "Version.Major" keeps its dot.
  RegAddress addr;
  const size_t iLast = strText.rfind('\\');
  addr.ra_strValue = iLast == std::string::npos ? strText : strText.substr(iLast + 1);
  const std::string strKeyText = iLast == std::string::npos ? std::string() : strText.substr(0, iLast);
  addr.ra_strRoot = g_strDefaultRoot;
  addr.ra_strKey = strKeyText;
  for (const char *strRoot : g_astrRoots) {
    if (EqualsNoCase(strKeyText, strRoot)) {
      addr.ra_strRoot = strRoot;
      addr.ra_strKey.clear();
      break;
    }
    // The backslash is part of the prefix so that a key whose name merely starts like a root, such
    // as "HKEY_USERS2", is not taken for that root.
    if (strHasPrefix(strKeyText.c_str(), (std::string(strRoot) + "\\").c_str())) {
      addr.ra_strRoot = strRoot;
      addr.ra_strKey = strKeyText.substr(strlen(strRoot) + 1);
      break;
    }
  }
  // ParseSection trims the paths from the file in the same way, so the two can be compared
  // directly.
  addr.ra_strKey = TrimBackslashes(addr.ra_strKey);
  return addr;
}

// Reading a registry file. Every error names the file and the line.
class CRegFileParser {
public:
  // One parser serves one file: the reading position starts at 0 here and Parse does not reset it.
  CRegFileParser(const std::string &strFile, const std::string &strRoot)
      : rp_strFile(strFile), rp_strRoot(strRoot) {}
  RegHive Parse(const std::string &strBytes);

private:
  // Being noreturn, this lets the callers go on as if the check had passed, and lets ParseQuoted
  // and ParseData end without a return.
  [[noreturn]] void Fail(const char *strReason) const {
    errThrowF("Cannot read the registry file %1, line %2: %3", rp_strFile.c_str(), rp_iLine, strReason);
  }
  std::string ParseSection(const std::string &strLine);
  size_t ParseQuoted(const std::string &strLine, size_t iPos, std::string &strText);
  void ParseValue(std::string strLine, RegKey &key);
  void ParseData(const std::string &strData, RegValue &value);
  void ParseHex(const std::string &strData, RegValue &value);

  std::string rp_strFile;
  std::string rp_strRoot;
  std::vector<std::string> rp_astrLines;
  size_t rp_iNext = 0; // index of the next line to read
  // Set by Parse alone, so an error in a list of bytes that runs over several lines names the line
  // where the value starts.
  INDEX rp_iLine = 0;  // number of the line being parsed, from 1
};

// Takes both "\n" and "\r\n" endings and drops a UTF-8 byte order mark, which would otherwise make
// the header comparison fail. A text that ends in a line break yields one more, empty line, which
// Parse skips.
std::vector<std::string> SplitLines(const std::string &strBytes) {
  std::string strText = strBytes;
  if (strText.compare(0, 3, "\xEF\xBB\xBF") == 0) strText.erase(0, 3);
  std::vector<std::string> astrLines;
  size_t iStart = 0;
  while (iStart <= strText.size()) {
    size_t iEnd = strText.find('\n', iStart);
    if (iEnd == std::string::npos) iEnd = strText.size();
    std::string strLine = strText.substr(iStart, iEnd - iStart);
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    astrLines.push_back(strLine);
    iStart = iEnd + 1;
  }
  return astrLines;
}

// The reference points into the hive's vector, so adding another key may invalidate it.
RegKey &FindOrAddKey(RegHive &hive, const std::string &strPath) {
  for (RegKey &key : hive.rh_aKeys) {
    if (EqualsNoCase(key.rk_strPath, strPath)) return key;
  }
  hive.rh_aKeys.push_back(RegKey{strPath, {}});
  return hive.rh_aKeys.back();
}

// The pointer goes into the key's vector and holds only until a value is added or erased.
RegValue *FindValue(RegKey &key, const std::string &strName) {
  for (RegValue &value : key.rk_aValues) {
    if (EqualsNoCase(value.rv_strName, strName)) return &value;
  }
  return nullptr;
}

// Stores a value, keeping the spelling of a name that is already there.
void SetValue(RegKey &key, const RegValue &value) {
  RegValue *pOld = FindValue(key, value.rv_strName);
  if (pOld == nullptr) {
    key.rk_aValues.push_back(value);
    return;
  }
  // The assignment below replaces the whole record, name included, so the old spelling is saved
  // first. Type and data both come from the new value, so a DWORD may take the place of a string.
  const std::string strName = pOld->rv_strName;
  *pOld = value;
  pOld->rv_strName = strName;
}

RegHive CRegFileParser::Parse(const std::string &strBytes) {
  rp_astrLines = SplitLines(strBytes);
  RegHive hive;
  bool bHeader = false;
  RegKey *pKey = nullptr;
  while (rp_iNext < rp_astrLines.size()) {
    rp_iLine = INDEX(rp_iNext + 1);
    const std::string strLine = TrimBlanks(rp_astrLines[rp_iNext++]);
    if (strLine.empty()) continue;
    // The header has to be the first line that is not blank; even a comment before it is an error.
    if (!bHeader) {
      if (strLine != g_strHeader)
        Fail("the file does not begin with \"Windows Registry Editor Version 5.00\"");
      bHeader = true;
    } else if (strLine[0] == ';') {
      // Comments do not enter the hive, so the next rewrite of the file drops them.
      continue;
    } else if (strLine[0] == '[') {
      // Adding a key may move the vector's contents, but pKey is set anew each time and never
      // outlives such a move. A section that appears twice is merged into one key.
      pKey = &FindOrAddKey(hive, ParseSection(strLine));
    } else {
      if (pKey == nullptr) Fail("a value comes before the first key");
      ParseValue(strLine, *pKey);
    }
  }
  return hive;
}

// Returns the key path below the root, or the empty text for the root's own section:
// "[HKEY_CURRENT_USER\Software\Maker]" gives "Software\Maker".
std::string CRegFileParser::ParseSection(const std::string &strLine) {
  // This also stops a line of a single "[", for which the length size() - 2 below would wrap
  // around.
  if (strLine.back() != ']') Fail("the key has no closing \"]\"");
  const std::string strName = strLine.substr(1, strLine.size() - 2);
  if (!strName.empty() && strName[0] == '-') Fail("a key deletion cannot stand in a stored registry");
  if (EqualsNoCase(strName, rp_strRoot)) return std::string();
  if (!strHasPrefix(strName.c_str(), (rp_strRoot + "\\").c_str())) {
    Fail("the key lies outside the file's root key");
  }
  return TrimBackslashes(strName.substr(rp_strRoot.size() + 1));
}

// Expects the opening quote at iPos and returns the index just past the closing one. For "a\\b" in
// its quotes, strText becomes a\b and the result is 6 when iPos is 0. The caller decides what may
// follow the quote.
size_t CRegFileParser::ParseQuoted(const std::string &strLine, size_t iPos, std::string &strText) {
  strText.clear();
  for (size_t i = iPos + 1; i < strLine.size(); i++) {
    const char ch = strLine[i];
    if (ch == '"') return i + 1;
    if (ch != '\\') {
      strText += ch;
      continue;
    }
    if (i + 1 >= strLine.size() || (strLine[i + 1] != '\\' && strLine[i + 1] != '"')) {
      Fail("a backslash in a quoted text must be followed by \\ or \"");
    }
    strText += strLine[++i];
  }
  Fail("a quoted text has no closing quote");
}

// The line must not be empty, which Parse ensures. A "@" leaves the name empty, and that is how
// the default value is stored and looked up.
void CRegFileParser::ParseValue(std::string strLine, RegKey &key) {
  RegValue value;
  size_t iPos = 0;
  if (strLine[0] == '@') {
    iPos = 1;
  } else if (strLine[0] == '"') {
    iPos = ParseQuoted(strLine, 0, value.rv_strName);
    if (value.rv_strName.empty()) Fail("a value name is empty (the default value is written @)");
  } else {
    Fail("a line is neither a key, a value nor a comment");
  }
  std::string strData = TrimBlanks(strLine.substr(iPos));
  if (strData.empty() || strData[0] != '=') Fail("a value name is not followed by \"=\"");
  strData = TrimBlanks(strData.substr(1));
  // A list of bytes may go on over several lines, each but the last ending in a backslash.
  if (strHasPrefix(strData.c_str(), "hex")) {
    while (!strData.empty() && strData.back() == '\\') {
      if (rp_iNext >= rp_astrLines.size()) Fail("a list of bytes runs past the end of the file");
      // The backslash goes and the next line is joined without its indentation, so "hex:01,\"
      // followed by "  02" becomes "hex:01,02". A blank next line leaves the comma at the end,
      // which ParseHex refuses.
      strData.pop_back();
      strData += TrimBlanks(rp_astrLines[rp_iNext++]);
    }
  }
  ParseData(strData, value);
  SetValue(key, value);
}

void CRegFileParser::ParseData(const std::string &strData, RegValue &value) {
  if (!strData.empty() && strData[0] == '"') {
    value.rv_eType = ValueType::String;
    const size_t iEnd = ParseQuoted(strData, 0, value.rv_strText);
    // ParseQuoted stops at the first unescaped quote, so anything after it would otherwise be lost
    // without notice.
    if (iEnd != strData.size()) Fail("text follows the closing quote of a value");
    return;
  }
  if (strHasPrefix(strData.c_str(), "dword:")) {
    const std::string strDigits = strData.substr(6);
    // Eight digits fill 32 bits; a ninth would push the first one out. "dword:1f" gives 1 * 16 +
    // 15 = 31.
    if (strDigits.empty() || strDigits.size() > 8) Fail("a DWORD needs one to eight hexadecimal digits");
    ULONG ul = 0;
    for (const char ch : strDigits) {
      if (strHexDigitValue(ch) < 0) Fail("a DWORD needs one to eight hexadecimal digits");
      ul = (ul << 4) | ULONG(strHexDigitValue(ch));
    }
    value.rv_eType = ValueType::Dword;
    value.rv_ulDword = ul;
    return;
  }
  if (strHasPrefix(strData.c_str(), "hex")) {
    ParseHex(strData, value);
    return;
  }
  Fail("a value's data is not a quoted text, dword: or hex:");
}

// Joins the bytes low byte first, so 41 00 becomes "A". Reading stops at the first zero unit, and
// the terminator is then added again, since the stored list may lack one.
std::string WideToUTF8(const std::vector<UBYTE> &aubLittleEndian) {
  std::vector<WCHAR> awch;
  for (size_t i = 0; i + 1 < aubLittleEndian.size(); i += 2) {
    const WCHAR wch = WCHAR(aubLittleEndian[i] | (aubLittleEndian[i + 1] << 8));
    if (wch == 0) break;
    awch.push_back(wch);
  }
  awch.push_back(0);
  return CString(awch.data()).ConstData();
}

// The counterpart of WideToUTF8. The loop runs to Length() inclusive to write the terminator as
// well: "A" becomes 41 00 00 00.
std::vector<UBYTE> UTF8ToWide(const std::string &str) {
  const CWideString wstr{CString(str.c_str())};
  std::vector<UBYTE> aub;
  for (INDEX i = 0; i <= wstr.Length(); i++) {
    const WCHAR wch = wstr.GetChar(i); // the terminator comes out as 0
    aub.push_back(UBYTE(wch & 0xFF));
    aub.push_back(UBYTE(wch >> 8));
  }
  return aub;
}

// "hex:" and "hex(n):" lists of two-digit bytes separated by commas. A "hex(1)" list is a string (UTF-16,
// little-endian) and becomes one; every other type is kept as it is so that rewriting the file loses nothing.
void CRegFileParser::ParseHex(const std::string &strData, RegValue &value) {
  const size_t iColon = strData.find(':');
  if (iColon == std::string::npos) Fail("a list of bytes has no \":\"");
  const std::string strType = strData.substr(0, iColon);
  const bool bPlain = strType.size() == 3;
  // The shortest typed form, "hex(n)", has six characters, so "hex()" is refused. The loop below
  // checks the digits between the parentheses, from index 4 to the one before the last.
  const bool bTyped = strType.size() > 5 && strType[3] == '(' && strType.back() == ')';
  if (!bPlain && !bTyped) Fail("a list of bytes has an unknown type");
  for (size_t i = 4; bTyped && i + 1 < strType.size(); i++) {
    if (strHexDigitValue(strType[i]) < 0) Fail("a list of bytes has an unknown type");
  }
  std::vector<UBYTE> aub;
  const std::string strList = strData.substr(iColon + 1);
  size_t iPos = 0;
  while (iPos < strList.size()) {
    // Without a further comma find returns npos, and min turns that into the end of the list. In
    // "0a,ff" the first byte ends at 2 and the second at 5, which gives 10 and 255. An empty list
    // is accepted and holds no bytes.
    const size_t iComma = std::min(strList.find(',', iPos), strList.size());
    const bool bTwoDigits = iComma - iPos == 2 && strHexDigitValue(strList[iPos]) >= 0 &&
                            strHexDigitValue(strList[iPos + 1]) >= 0;
    if (!bTwoDigits) {
      Fail("a list of bytes must hold two-digit hexadecimal bytes separated by commas");
    }
    aub.push_back(UBYTE(strHexDigitValue(strList[iPos]) * 16 + strHexDigitValue(strList[iPos + 1])));
    iPos = iComma + 1;
    // After a final comma iPos equals the size and the loop would simply end, so the missing byte
    // has to be noticed here.
    if (iComma + 1 == strList.size()) Fail("a list of bytes ends in a comma");
  }
  // An odd number of bytes cannot be UTF-16; such a list stays Binary, so the string readers
  // refuse it and a rewrite puts the same bytes back.
  if (EqualsNoCase(strType, "hex(1)") && aub.size() % 2 == 0) {
    value.rv_eType = ValueType::String;
    value.rv_strText = WideToUTF8(aub);
    return;
  }
  value.rv_eType = ValueType::Binary;
  value.rv_strHexType = strType;
  value.rv_aubData = aub;
}

// Escapes exactly the two characters that ParseQuoted accepts after a backslash: C:\Games is
// written as "C:\\Games".
std::string Quote(const std::string &str) {
  std::string strQuoted = "\"";
  for (const char ch : str) {
    if (ch == '\\' || ch == '"') strQuoted += '\\';
    strQuoted += ch;
  }
  return strQuoted + "\"";
}

// Writes the whole list on one line, which ParseHex reads without any continuation. No bytes give
// just the type and the colon.
std::string HexList(const std::string &strType, const std::vector<UBYTE> &aub) {
  std::string str = strType + ":";
  // Room for a comma, two digits and the terminator.
  char achByte[4];
  for (size_t i = 0; i < aub.size(); i++) {
    snprintf(achByte, sizeof(achByte), i == 0 ? "%02x" : ",%02x", aub[i]);
    str += achByte;
  }
  return str;
}

std::string FormatData(const RegValue &value) {
  if (value.rv_eType == ValueType::Dword) {
    char achDword[16];
    snprintf(achDword, sizeof(achDword), "dword:%08x", unsigned(value.rv_ulDword));
    return achDword;
  }
  if (value.rv_eType == ValueType::Binary) return HexList(value.rv_strHexType, value.rv_aubData);
  // A line break inside a quoted text would end the line, so such a string is written as its bytes.
  if (HasLineBreak(value.rv_strText)) return HexList("hex(1)", UTF8ToWide(value.rv_strText));
  return Quote(value.rv_strText);
}

// Writes what CRegFileParser reads. The root's own key has no backslash after the root name, and a
// key without values still gets its section, so it survives a rewrite.
std::string FormatHive(const std::string &strRoot, const RegHive &hive) {
  std::string str = std::string(g_strHeader) + "\n\n";
  for (const RegKey &key : hive.rh_aKeys) {
    str += "[" + strRoot + (key.rk_strPath.empty() ? "" : "\\" + key.rk_strPath) + "]\n";
    for (const RegValue &value : key.rk_aValues) {
      str += (value.rv_strName.empty() ? std::string("@") : Quote(value.rv_strName)) + "=" +
             FormatData(value) + "\n";
    }
    str += "\n";
  }
  return str;
}

// The shell folders that the installer reads; the prefix has one user, whose folders serve as the common
// ones as well.
RegHive SeedHive(const std::string &strRoot) {
  RegHive hive;
  const std::string strPrograms = sysGetPrefixPrograms().ConstData();
  const std::string strDesktop = sysGetPrefixDesktop().ConstData();
  // An exact comparison is enough, as SplitAddress returns the root in the table's spelling. The
  // other roots start out empty.
  if (strRoot == "HKEY_CURRENT_USER") {
    RegKey &key = FindOrAddKey(hive, std::string("Software\\") + g_strShellFolders);
    SetValue(key, RegValue{"Programs", ValueType::String, strPrograms, 0, {}, {}});
    SetValue(key, RegValue{"Desktop", ValueType::String, strDesktop, 0, {}, {}});
  } else if (strRoot == "HKEY_LOCAL_MACHINE") {
    RegKey &key = FindOrAddKey(hive, std::string("SOFTWARE\\") + g_strShellFolders);
    SetValue(key, RegValue{"Common Programs", ValueType::String, strPrograms, 0, {}, {}});
    SetValue(key, RegValue{"Common Desktop", ValueType::String, strDesktop, 0, {}, {}});
  }
  return hive;
}

std::string GetHiveFile(const std::string &strRoot) {
  return std::string(sysGetPrefixPath().ConstData()) + "/" + strRoot + ".reg";
}

// A root whose file does not exist yet holds the seeded values; the file appears with the first write.
RegHive LoadHive(const std::string &strRoot, const std::string &strFile) {
  std::error_code ec;
  const bool bExists = std::filesystem::exists(strFile, ec);
  // A missing file sets no error. Throwing on the others keeps a file that cannot be examined from
  // passing for a missing one, which the next write would replace with the seeded values.
  if (ec) errThrowF("Cannot read the registry file %1: %2", strFile.c_str(), ec.message().c_str());
  if (!bExists) return SeedHive(strRoot);
  std::ifstream file(strFile, std::ios::binary);
  const std::string strBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The file may have gone or may be closed to this user even though it was found above; an empty
  // text must not be parsed in its place.
  if (file.bad() || !file.is_open()) errThrowF("Cannot read the registry file %1", strFile.c_str());
  return CRegFileParser(strFile, strRoot).Parse(strBytes);
}

// Why the last change of this thread failed, for regGetLastError.
thread_local std::string t_strLastError;

// hostWriteFileAtomically reports success by an empty text. A success leaves t_strLastError as it
// was, so that text has a meaning only right after a failed change.
bool SaveHive(const std::string &strRoot, const std::string &strFile, const RegHive &hive) {
  const std::string strError = hostWriteFileAtomically(strFile, FormatHive(strRoot, hive));
  if (strError.empty()) return true;
  t_strLastError = strError;
  return false;
}

// The caller sets type and data, and the name is filled in from the path. The first write to a
// root stores its seeded values along with the new one, since LoadHive returns them when there is
// no file.
BOOL WriteValue(const char *strPath, RegValue value) {
  const RegAddress addr = SplitAddress(strPath);
  // Unlike a string's data, a name has no form as bytes in the file, so a line break in it would
  // split the line and make the file unreadable. The check comes before the lock, as it needs no
  // file.
  if (HasLineBreak(addr.ra_strKey) || HasLineBreak(addr.ra_strValue)) {
    t_strLastError = "A key or value name cannot hold a line break";
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mxRegistry);
  const std::string strFile = GetHiveFile(addr.ra_strRoot);
  RegHive hive = LoadHive(addr.ra_strRoot, strFile);
  value.rv_strName = addr.ra_strValue;
  SetValue(FindOrAddKey(hive, addr.ra_strKey), value);
  return SaveHive(addr.ra_strRoot, strFile, hive);
}

bool FindInHive(RegHive &hive, const RegAddress &addr, RegValue &value) {
  for (RegKey &key : hive.rh_aKeys) {
    if (!EqualsNoCase(key.rk_strPath, addr.ra_strKey)) continue;
    const RegValue *pValue = FindValue(key, addr.ra_strValue);
    // Key paths are unique within a hive, so no later key can hold the value.
    if (pValue == nullptr) return false;
    value = *pValue;
    return true;
  }
  return false;
}

// Finds a value and copies it out; false when the key or the value is missing. A seeded shell folder that a
// registry file made elsewhere (or by hand) lacks reads as its default: a program must not take a missing
// Desktop for the root of the drive.
bool FindStoredValue(const char *strPath, RegValue &value) {
  const RegAddress addr = SplitAddress(strPath);
  std::lock_guard<std::mutex> lock(g_mxRegistry);
  RegHive hive = LoadHive(addr.ra_strRoot, GetHiveFile(addr.ra_strRoot));
  if (FindInHive(hive, addr, value)) return true;
  // Reached also when the key exists in the file but lacks this value, so each seeded value falls
  // back by itself.
  RegHive hiveSeed = SeedHive(addr.ra_strRoot);
  return FindInHive(hiveSeed, addr, value);
}

} // namespace

CString regGetLastError() {
  return CString(t_strLastError.c_str());
}

void regSplitPath(const char *strPath, CString &strRoot, CString &strKey, CString &strValue) {
  const RegAddress addr = SplitAddress(strPath);
  strRoot = addr.ra_strRoot.c_str();
  strKey = addr.ra_strKey.c_str();
  strValue = addr.ra_strValue.c_str();
}

// On failure strValue keeps what it held, so a caller may set a default beforehand.
BOOL regReadString(const char *strPath, CString &strValue) {
  RegValue value;
  if (!FindStoredValue(strPath, value)) return FALSE;
  if (value.rv_eType != ValueType::String) return FALSE;
  if (CountUTF16Units(value.rv_strText) > g_ctMaxStringUnits) return FALSE;
  strValue = value.rv_strText.c_str();
  return TRUE;
}

// Missing, of another type and truly empty all give the same empty text; regReadString can tell an
// empty string from the other two.
CString sysReadRegistryString(const char *strPath) {
  RegValue value;
  if (!FindStoredValue(strPath, value)) return CString();
  if (value.rv_eType != ValueType::String) return CString();
  return CString(value.rv_strText.c_str());
}

// ulValue is assigned only on success.
BOOL regReadDword(const char *strPath, ULONG &ulValue) {
  RegValue value;
  if (!FindStoredValue(strPath, value)) return FALSE;
  if (value.rv_eType != ValueType::Dword) return FALSE;
  ulValue = value.rv_ulDword;
  return TRUE;
}

// A null text is stored as the empty string; it does not delete the value.
BOOL regWriteString(const char *strPath, const char *strValue) {
  RegValue value;
  value.rv_eType = ValueType::String;
  value.rv_strText = strValue != nullptr ? strValue : "";
  return WriteValue(strPath, value);
}

BOOL regWriteDword(const char *strPath, ULONG ulValue) {
  RegValue value;
  value.rv_eType = ValueType::Dword;
  value.rv_ulDword = ulValue;
  return WriteValue(strPath, value);
}

BOOL regDeleteValue(const char *strPath) {
  const RegAddress addr = SplitAddress(strPath);
  std::lock_guard<std::mutex> lock(g_mxRegistry);
  const std::string strFile = GetHiveFile(addr.ra_strRoot);
  RegHive hive = LoadHive(addr.ra_strRoot, strFile);
  for (RegKey &key : hive.rh_aKeys) {
    if (!EqualsNoCase(key.rk_strPath, addr.ra_strKey)) continue;
    const RegValue *pValue = FindValue(key, addr.ra_strValue);
    if (pValue == nullptr) break;
    // The distance from the start of the vector turns the pointer into the iterator that erase
    // needs. The pointer is no longer valid afterwards, and the function returns at once.
    key.rk_aValues.erase(key.rk_aValues.begin() + (pValue - key.rk_aValues.data()));
    return SaveHive(addr.ra_strRoot, strFile, hive);
  }
  t_strLastError = "There is no such value";
  return FALSE;
}

// An error while looking counts as no file, as the error code is ignored.
BOOL regHasHiveFile(const char *strPath) {
  const RegAddress addr = SplitAddress(strPath);
  std::lock_guard<std::mutex> lock(g_mxRegistry);
  std::error_code ec;
  return std::filesystem::exists(GetHiveFile(addr.ra_strRoot), ec);
}

// Without a file the seeded keys count as present, because LoadHive supplies them.
BOOL regHasKey(const char *strPath) {
  const RegAddress addr = SplitAddress(strPath);
  std::lock_guard<std::mutex> lock(g_mxRegistry);
  const RegHive hive = LoadHive(addr.ra_strRoot, GetHiveFile(addr.ra_strRoot));
  return std::any_of(hive.rh_aKeys.begin(), hive.rh_aKeys.end(),
                     [&](const RegKey &key) { return EqualsNoCase(key.rk_strPath, addr.ra_strKey); });
}

// To take a write back, call this after regDeleteValue, which leaves the emptied key in place, and
// before regDeleteHiveFileIfSeeded, for which a leftover empty key already makes the file differ.
BOOL regDeleteKeyIfEmpty(const char *strPath) {
  const RegAddress addr = SplitAddress(strPath);
  std::lock_guard<std::mutex> lock(g_mxRegistry);
  const std::string strFile = GetHiveFile(addr.ra_strRoot);
  RegHive hive = LoadHive(addr.ra_strRoot, strFile);
  const auto itKey = std::find_if(hive.rh_aKeys.begin(), hive.rh_aKeys.end(), [&](const RegKey &key) {
    return EqualsNoCase(key.rk_strPath, addr.ra_strKey);
  });
  // Nothing has changed in these cases, so the file is not rewritten.
  if (itKey == hive.rh_aKeys.end() || !itKey->rk_aValues.empty()) return TRUE;
  hive.rh_aKeys.erase(itKey);
  return SaveHive(addr.ra_strRoot, strFile, hive);
}

// The lock keeps this process's own rewrites, which also run under it, from being under way during
// the removal.
void regRemoveStandIns(const char *strPath) {
  const RegAddress addr = SplitAddress(strPath);
  std::lock_guard<std::mutex> lock(g_mxRegistry);
  hostRemoveStandIns(GetHiveFile(addr.ra_strRoot));
}

// For a root without seeded values the file goes only when no key is left in it. A file that
// cannot be parsed throws from LoadHive and is not deleted.
BOOL regDeleteHiveFileIfSeeded(const char *strPath) {
  const RegAddress addr = SplitAddress(strPath);
  std::lock_guard<std::mutex> lock(g_mxRegistry);
  const std::string strFile = GetHiveFile(addr.ra_strRoot);
  std::error_code ec;
  if (!std::filesystem::exists(strFile, ec)) return TRUE;
  // Compared as written, so that a file holding the seeded values in another order or spelling stays.
  const RegHive hive = LoadHive(addr.ra_strRoot, strFile);
  if (FormatHive(addr.ra_strRoot, hive) != FormatHive(addr.ra_strRoot, SeedHive(addr.ra_strRoot))) return TRUE;
  return sysDeleteFile(CString(strFile.c_str()));
}
