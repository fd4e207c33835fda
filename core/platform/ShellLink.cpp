/*
 * Turns a CShellLinkData into the bytes of a Windows shell link and back, and builds the desktop
 * entry that goes beside some links. Writing runs through BuildLink, which converts host paths to
 * Windows shape and appends the fields in file order to a CLinkWriter; the bytes then go to the
 * host's atomic write. sysReadShellLink loads the whole file and moves a CLinkReader over header,
 * item list, link information and strings in exactly that order, with only the header's flags
 * telling which parts are there. sysGetShellLinkDesktopEntry decides for writing and clean-up
 * alike whether an entry belongs to a link.
 */
#include "core/platform/ShellLink.h"

#include "core/base/TextPrimitives.h"
#include "core/platform/DriveTable.h"
#include "core/platform/HostSystem.h"
#include "core/platform/Prefix.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The reader accepts no other header size, and its fixed positions 20 (flags) and 56 (icon number)
// lie inside this header.
constexpr uint32_t LINK_HEADER_SIZE = 0x4C;
// The link class identifier 00021401-0000-0000-C000-000000000046 in its stored byte order.
const uint8_t g_aubLinkCLSID[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Link flags.
constexpr uint32_t SLF_HAS_ID_LIST = 0x01;
constexpr uint32_t SLF_HAS_LINK_INFO = 0x02;
// From here to the icon location the bits rise in the order in which the strings stand in the
// file.
constexpr uint32_t SLF_HAS_NAME = 0x04;
constexpr uint32_t SLF_HAS_RELATIVE_PATH = 0x08;
constexpr uint32_t SLF_HAS_WORKING_DIR = 0x10;
constexpr uint32_t SLF_HAS_ARGUMENTS = 0x20;
constexpr uint32_t SLF_HAS_ICON_LOCATION = 0x40;
// Tells the reader whether a counted string has two bytes per unit or one; the writer sets it
// every time.
constexpr uint32_t SLF_IS_UNICODE = 0x80;

constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr uint32_t SW_SHOWNORMAL = 1;
constexpr uint32_t DRIVE_FIXED = 3;
// Link information with the Unicode offsets: header of 0x24 bytes.
constexpr uint32_t LINK_INFO_HEADER_SIZE = 0x24;
// Without this bit the reader finds no target in the link information and leaves it empty.
constexpr uint32_t VOLUME_ID_AND_LOCAL_BASE_PATH = 0x01;

// ---- text ----

std::u16string ToUTF16(const std::string &str) {
  // A byte that starts no complete sequence, such as a lead byte too near the end, becomes U+FFFD
  // by itself, so every pass moves on by at least one byte.
  std::u16string wstr;
  for (size_t i = 0; i < str.size();) {
    const uint8_t ub = uint8_t(str[i]);
    uint32_t uc = 0xFFFD;
    size_t ct = 1;
    if (ub < 0x80) {
      uc = ub;
    } else if ((ub & 0xE0) == 0xC0 && i + 1 < str.size()) {
      uc = (uint32_t(ub & 0x1F) << 6) | (uint8_t(str[i + 1]) & 0x3F);
      ct = 2;
    } else if ((ub & 0xF0) == 0xE0 && i + 2 < str.size()) {
      uc = (uint32_t(ub & 0x0F) << 12) | (uint32_t(uint8_t(str[i + 1]) & 0x3F) << 6) | (uint8_t(str[i + 2]) & 0x3F);
      ct = 3;
    } else if ((ub & 0xF8) == 0xF0 && i + 3 < str.size()) {
      uc = (uint32_t(ub & 0x07) << 18) | (uint32_t(uint8_t(str[i + 1]) & 0x3F) << 12) |
           (uint32_t(uint8_t(str[i + 2]) & 0x3F) << 6) | (uint8_t(str[i + 3]) & 0x3F);
      ct = 4;
    }
    i += ct;
    // Beyond 0xFFFF a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, whose upper bits
    // 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    if (uc >= 0x10000) {
      uc -= 0x10000;
      wstr.push_back(char16_t(0xD800 + (uc >> 10)));
      wstr.push_back(char16_t(0xDC00 + (uc & 0x3FF)));
    } else {
      wstr.push_back(char16_t(uc));
    }
  }
  return wstr;
}

// Takes the shortest form that holds the code point: U+00E9 is below 0x800 and becomes 0xC3 0xA9.
void AppendUTF8(std::string &str, uint32_t uc) {
  if (uc < 0x80) {
    str.push_back(char(uc));
  } else if (uc < 0x800) {
    str.push_back(char(0xC0 | (uc >> 6)));
    str.push_back(char(0x80 | (uc & 0x3F)));
  } else if (uc < 0x10000) {
    str.push_back(char(0xE0 | (uc >> 12)));
    str.push_back(char(0x80 | ((uc >> 6) & 0x3F)));
    str.push_back(char(0x80 | (uc & 0x3F)));
  } else {
    str.push_back(char(0xF0 | (uc >> 18)));
    str.push_back(char(0x80 | ((uc >> 12) & 0x3F)));
    str.push_back(char(0x80 | ((uc >> 6) & 0x3F)));
    str.push_back(char(0x80 | (uc & 0x3F)));
  }
}

std::string FromUTF16(const std::u16string &wstr) {
  std::string str;
  for (size_t i = 0; i < wstr.size(); i++) {
    uint32_t uc = wstr[i];
    // A high surrogate is joined with the low one after it, and the extra i++ steps over that
    // second unit: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (uc >= 0xD800 && uc < 0xDC00 && i + 1 < wstr.size() && wstr[i + 1] >= 0xDC00 && wstr[i + 1] < 0xE000) {
      uc = 0x10000 + ((uc - 0xD800) << 10) + (wstr[i + 1] - 0xDC00);
      i++;
    }
    AppendUTF8(str, uc);
  }
  return str;
}

// The ANSI form of a path: characters outside ASCII become "?"; the Unicode form beside it is the true one.
std::string ToAnsi(const std::u16string &wstr) {
  // Gives one byte per UTF-16 unit, so a surrogate pair leaves two question marks.
  std::string str;
  for (char16_t wch : wstr) str.push_back(wch < 0x80 ? char(wch) : '?');
  return str;
}

// ---- writing ----

class CLinkWriter {
public:
  // Puts out the low byte first whatever the host's own byte order; U32 and U64 are built on it
  // and so keep the same order.
  void U16(uint32_t u) {
    lw_str.push_back(char(u & 0xFF));
    lw_str.push_back(char((u >> 8) & 0xFF));
  }
  void U32(uint32_t u) {
    U16(u & 0xFFFF);
    U16(u >> 16);
  }
  void U64(uint64_t u) {
    U32(uint32_t(u));
    U32(uint32_t(u >> 32));
  }
  void Bytes(const void *pv, size_t ct) { lw_str.append(static_cast<const char *>(pv), ct); }
  // One byte more than the size takes in the terminator behind c_str(), so an empty text still
  // writes one zero byte.
  void AnsiZ(const std::string &str) { lw_str.append(str.c_str(), str.size() + 1); }
  void UnicodeZ(const std::u16string &wstr) {
    for (char16_t wch : wstr) U16(wch);
    U16(0);
  }
  // A string-data entry: the count of UTF-16 units, then the units, no terminator.
  void Counted(const std::u16string &wstr) {
    U16(uint32_t(wstr.size()));
    for (char16_t wch : wstr) U16(wch);
  }
  size_t Size() const { return lw_str.size(); }
  std::string &Text() { return lw_str; }

private:
  std::string lw_str;
};

// Works out all offsets before the first byte, because the header that carries them comes first.
// They count from the start of this block, and the parts below must be written in the same order
// and with the same lengths. For "C:\G.exe", 8 units long, the volume lies at 36, the ANSI base at
// 53, its suffix at 62, the Unicode base at 63, its suffix at 81, and the size is 83.
void WriteLinkInfo(CLinkWriter &lw, const std::u16string &wstrTarget) {
  const std::string strAnsi = ToAnsi(wstrTarget);
  const uint32_t ulVolumeSize = 16 + 1; // the fixed fields and an empty label
  const uint32_t ulVolumeOffset = LINK_INFO_HEADER_SIZE;
  const uint32_t ulBaseOffset = ulVolumeOffset + ulVolumeSize;
  const uint32_t ulSuffixOffset = ulBaseOffset + uint32_t(strAnsi.size()) + 1;
  // The ANSI suffix is empty and takes only its terminator. The Unicode text may therefore start
  // at an odd offset, which the reader can take because it puts units together from single bytes.
  const uint32_t ulBaseOffsetUnicode = ulSuffixOffset + 1;
  const uint32_t ulSuffixOffsetUnicode = ulBaseOffsetUnicode + uint32_t(wstrTarget.size() + 1) * 2;
  const uint32_t ulSize = ulSuffixOffsetUnicode + 2;
  lw.U32(ulSize);
  lw.U32(LINK_INFO_HEADER_SIZE);
  lw.U32(VOLUME_ID_AND_LOCAL_BASE_PATH);
  lw.U32(ulVolumeOffset);
  lw.U32(ulBaseOffset);
  lw.U32(0); // no network location
  lw.U32(ulSuffixOffset);
  lw.U32(ulBaseOffsetUnicode);
  lw.U32(ulSuffixOffsetUnicode);
  // The volume: a fixed disk, no serial number, the label at offset 16.
  lw.U32(ulVolumeSize);
  lw.U32(DRIVE_FIXED);
  lw.U32(0);
  // Counted from the volume's own first byte: four fields of four bytes stand before the label.
  lw.U32(16);
  lw.AnsiZ("");
  lw.AnsiZ(strAnsi);
  // The base already holds the whole path, and a reader joins base and suffix, so both suffixes
  // must stay empty.
  lw.AnsiZ("");
  lw.UnicodeZ(wstrTarget);
  lw.UnicodeZ(u"");
}

std::u16string WindowsPath(const CString &strHostPath) { return ToUTF16(sysGetWindowsPath(strHostPath).ConstData()); }

// The target relative to the link's folder, both Windows-shaped: ".\Game.exe", "..\Bin\Game.exe"; empty when
// they lie on different drives.
std::string RelativePath(const std::string &strLinkWin, const std::string &strTargetWin) {
  // Empty pieces are kept: "C:\A\" gives "C:", "A" and "", and an empty text gives one empty
  // piece, so there is always a last piece to pop.
  auto Split = [](const std::string &str) {
    std::vector<std::string> astr;
    size_t iStart = 0;
    while (iStart <= str.size()) {
      size_t iEnd = str.find('\\', iStart);
      if (iEnd == std::string::npos) iEnd = str.size();
      astr.push_back(str.substr(iStart, iEnd - iStart));
      iStart = iEnd + 1;
    }
    return astr;
  };
  std::vector<std::string> astrLink = Split(strLinkWin);
  const std::vector<std::string> astrTarget = Split(strTargetWin);
  astrLink.pop_back(); // the link's own name
  // A link path without any backslash has no piece left after the pop and also gets no relative
  // path.
  if (astrLink.empty() || astrTarget.empty() || strCompareNoCase(astrLink[0].c_str(), astrTarget[0].c_str()) != 0) {
    return std::string();
  }
  size_t iCommon = 0;
  // The bound iCommon + 1 keeps the target's last piece out of the comparison, so its file name is
  // still written when a folder of the link has the same name.
  while (iCommon < astrLink.size() && iCommon + 1 < astrTarget.size() &&
         strCompareNoCase(astrLink[iCommon].c_str(), astrTarget[iCommon].c_str()) == 0) {
    iCommon++;
  }
  // From "C:\A\B\x.lnk" to "C:\A\C\g.exe" the pieces "C:" and "A" are shared, so iCommon is 2 of
  // the link's 3 folders: one "..\" climbs out of B and "C\g.exe" follows. Only when all the
  // link's folders are shared does the text start with ".\".
  std::string strRelative = iCommon == astrLink.size() ? ".\\" : "";
  for (size_t i = iCommon; i < astrLink.size(); i++) strRelative += "..\\";
  for (size_t i = iCommon; i < astrTarget.size(); i++) {
    strRelative += astrTarget[i];
    if (i + 1 < astrTarget.size()) strRelative += "\\";
  }
  return strRelative;
}

// Settles the flags first, since the header that holds them precedes the parts they announce. The
// strings below are written on a test of the same bits, which keeps header and contents in
// agreement; a string without its bit would be read as the next one.
std::string BuildLink(const CString &strLinkHostPath, const CShellLinkData &sld) {
  const std::u16string wstrTarget = WindowsPath(sld.sld_strTarget);
  // Worked out afresh from the two host paths; sld_strRelativePath is not looked at.
  const std::string strRelative =
      RelativePath(sysGetWindowsPath(strLinkHostPath).ConstData(), sysGetWindowsPath(sld.sld_strTarget).ConstData());
  uint32_t ulFlags = SLF_HAS_LINK_INFO | SLF_HAS_NAME | SLF_IS_UNICODE;
  if (!strRelative.empty()) ulFlags |= SLF_HAS_RELATIVE_PATH;
  if (!sld.sld_strWorkingDir.IsEmpty()) ulFlags |= SLF_HAS_WORKING_DIR;
  if (!sld.sld_strArguments.IsEmpty()) ulFlags |= SLF_HAS_ARGUMENTS;
  if (!sld.sld_strIconFile.IsEmpty()) ulFlags |= SLF_HAS_ICON_LOCATION;

  CLinkWriter lw;
  // The fixed fields must add up to 76 bytes in this order: 4 + 16 put the flags at 20, and 4 + 4
  // + 24 + 4 more put the icon number at 56, where the reader looks for them.
  lw.U32(LINK_HEADER_SIZE);
  lw.Bytes(g_aubLinkCLSID, sizeof(g_aubLinkCLSID));
  lw.U32(ulFlags);
  lw.U32(FILE_ATTRIBUTE_NORMAL);
  lw.U64(0); // creation, access and write times of the target: unknown
  lw.U64(0);
  lw.U64(0);
  lw.U32(0); // the target's size: unknown
  lw.U32(uint32_t(sld.sld_iIcon));
  lw.U32(SW_SHOWNORMAL);
  lw.U16(0); // no hot key
  // Ten zero bytes fill the header up to its full size; the link information has to start right
  // behind them.
  lw.U16(0);
  lw.U32(0);
  lw.U32(0);
  WriteLinkInfo(lw, wstrTarget);
  // An empty description is written as a count of 0, because its flag is always set.
  lw.Counted(ToUTF16(sld.sld_strDescription.ConstData()));
  if (ulFlags & SLF_HAS_RELATIVE_PATH) lw.Counted(ToUTF16(strRelative));
  if (ulFlags & SLF_HAS_WORKING_DIR) lw.Counted(WindowsPath(sld.sld_strWorkingDir));
  // Arguments are only converted to UTF-16; a host path among them stays as the caller gave it.
  if (ulFlags & SLF_HAS_ARGUMENTS) lw.Counted(ToUTF16(sld.sld_strArguments.ConstData()));
  if (ulFlags & SLF_HAS_ICON_LOCATION) lw.Counted(WindowsPath(sld.sld_strIconFile));
  lw.U32(0); // the terminal block of the extra data
  return lw.Text();
}

// ---- reading ----

class CLinkReader {
public:
  explicit CLinkReader(const std::string &str) : lr_str(str) {}
  // Counts from the cursor. At16 and At32 check nothing themselves, so their callers must have
  // covered the position by Has or by a comparison with a size that Has has covered.
  bool Has(size_t ct) const { return lr_iPos + ct <= lr_str.size(); }
  uint32_t At16(size_t i) const { return uint8_t(lr_str[i]) | (uint32_t(uint8_t(lr_str[i + 1])) << 8); }
  uint32_t At32(size_t i) const { return At16(i) | (At16(i + 2) << 16); }
  // Leaves the cursor and u untouched when fewer than two bytes remain; U32 does the same for
  // four.
  bool U16(uint32_t &u) {
    if (!Has(2)) return false;
    u = At16(lr_iPos);
    lr_iPos += 2;
    return true;
  }
  bool U32(uint32_t &u) {
    if (!Has(4)) return false;
    u = At32(lr_iPos);
    lr_iPos += 4;
    return true;
  }
  bool Skip(size_t ct) {
    if (!Has(ct)) return false;
    lr_iPos += ct;
    return true;
  }
  // The count is in units of the stored width: a count of 5 takes 10 bytes when bUnicode is set,
  // else 5, and those are copied without any code-page conversion. When the text runs short the
  // count is already consumed, so the caller has to give up the file.
  bool Counted(bool bUnicode, std::string &str) {
    uint32_t ct = 0;
    if (!U16(ct)) return false;
    const size_t ctBytes = bUnicode ? size_t(ct) * 2 : ct;
    if (!Has(ctBytes)) return false;
    if (bUnicode) {
      std::u16string wstr;
      for (uint32_t i = 0; i < ct; i++) wstr.push_back(char16_t(At16(lr_iPos + i * 2)));
      str = FromUTF16(wstr);
    } else {
      str = lr_str.substr(lr_iPos, ctBytes);
    }
    lr_iPos += ctBytes;
    return true;
  }
  // A terminated string that lies between iStart and iEnd.
  bool AnsiZ(size_t iStart, size_t iEnd, std::string &str) const {
    // Works on positions in the whole file and leaves the cursor alone; iEnd must not lie past the
    // end of the file.
    for (size_t i = iStart; i < iEnd; i++) {
      if (lr_str[i] == 0) {
        str = lr_str.substr(iStart, i - iStart);
        return true;
      }
    }
    return false;
  }
  bool UnicodeZ(size_t iStart, size_t iEnd, std::string &str) const {
    std::u16string wstr;
    // The test on i + 1 keeps both bytes of a unit before iEnd.
    for (size_t i = iStart; i + 1 < iEnd; i += 2) {
      const char16_t wch = char16_t(At16(i));
      if (wch == 0) {
        str = FromUTF16(wstr);
        return true;
      }
      wstr.push_back(wch);
    }
    return false;
  }
  size_t Pos() const { return lr_iPos; }

private:
  // Only a reference: the text given to the constructor must outlive the reader.
  const std::string &lr_str;
  size_t lr_iPos = 0;
};

// On success the cursor stands right behind the block, whatever the block holds, because the
// link's strings start there. Offsets inside the block count from iStart. A block without a local
// base path is no failure; strTarget then stays as it was.
bool ReadLinkInfo(CLinkReader &lr, std::string &strTarget) {
  const size_t iStart = lr.Pos();
  uint32_t ulSize = 0, ulHeaderSize = 0, ulFlags = 0, ulVolume = 0, ulBase = 0, ulNetwork = 0, ulSuffix = 0;
  // 0x1C is the length of the seven fields read here, the size included. This lower bound also
  // keeps ulSize - 4 from wrapping round; the 4 are the bytes of the size itself, which are
  // already consumed.
  if (!lr.U32(ulSize) || ulSize < 0x1C || !lr.Has(ulSize - 4)) return false;
  if (!lr.U32(ulHeaderSize) || !lr.U32(ulFlags) || !lr.U32(ulVolume) || !lr.U32(ulBase) || !lr.U32(ulNetwork) ||
      !lr.U32(ulSuffix)) {
    return false;
  }
  // A header that claims more than its block holds would have its Unicode offsets read from whatever follows
  // the block (or from past the file's end).
  if (ulHeaderSize > ulSize) return false;
  const size_t iEnd = iStart + ulSize;
  std::string strBase, strSuffix;
  if (ulFlags & VOLUME_ID_AND_LOCAL_BASE_PATH) {
    // The Unicode offsets at 0x1C and 0x20 exist only in a header of at least 0x24 bytes, and the
    // check against ulSize above puts both inside the block.
    const bool bUnicodeHeader = ulHeaderSize >= LINK_INFO_HEADER_SIZE;
    const uint32_t ulBaseUnicode = bUnicodeHeader ? lr.At32(iStart + 0x1C) : 0;
    const uint32_t ulSuffixUnicode = bUnicodeHeader ? lr.At32(iStart + 0x20) : 0;
    // The Unicode path is preferred, since the ANSI one may have lost characters to "?".
    if (ulBaseUnicode != 0) {
      if (ulBaseUnicode >= ulSize || ulSuffixUnicode >= ulSize) return false;
      if (!lr.UnicodeZ(iStart + ulBaseUnicode, iEnd, strBase)) return false;
      if (ulSuffixUnicode != 0 && !lr.UnicodeZ(iStart + ulSuffixUnicode, iEnd, strSuffix)) return false;
    } else {
      if (ulBase >= ulSize || !lr.AnsiZ(iStart + ulBase, iEnd, strBase)) return false;
      if (ulSuffix != 0 && ulSuffix < ulSize && !lr.AnsiZ(iStart + ulSuffix, iEnd, strSuffix)) return false;
    }
    // Nothing is put between the two parts; a separator has to be in one of them.
    strTarget = strBase + strSuffix;
  }
  // Steps over the rest of the block: with a size of 83 and 28 bytes read, 55 remain.
  return lr.Skip(iEnd - lr.Pos());
}

// ---- desktop entry ----

// A value of a desktop entry: backslash, line breaks and tabs escaped, so that no value can add a line.
std::string EntryValue(const std::string &str) {
  std::string strOut;
  for (char ch : str) {
    switch (ch) {
    case '\\': strOut += "\\\\"; break;
    case '\n': strOut += "\\n"; break;
    case '\r': strOut += "\\r"; break;
    case '\t': strOut += "\\t"; break;
    default: strOut.push_back(ch);
    }
  }
  return strOut;
}

// The program of an Exec key: quoted, with the characters that are special inside quotes escaped.
std::string QuotedProgram(const std::string &str) {
  std::string strOut = "\"";
  for (char ch : str) {
    if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') strOut.push_back('\\');
    // A percent sign starts a field code in an Exec key, so a literal one is doubled: "50%.exe"
    // becomes "50%%.exe".
    if (ch == '%') strOut.push_back('%');
    strOut.push_back(ch);
  }
  return strOut + "\"";
}

// Keeps the paths in host shape, since a desktop on the host reads them. Keys other than type,
// name and program are left out when their text is empty.
std::string BuildDesktopEntry(const CString &strLinkHostPath, const CShellLinkData &sld) {
  std::string strExec = QuotedProgram(sld.sld_strTarget.ConstData());
  if (!sld.sld_strArguments.IsEmpty()) {
    std::string strArguments;
    // The arguments stay unquoted, because quotes around them would join several into one; only
    // the percent sign is doubled.
    for (const char *pch = sld.sld_strArguments.ConstData(); *pch != 0; pch++) {
      if (*pch == '%') strArguments.push_back('%');
      strArguments.push_back(*pch);
    }
    strExec += " " + strArguments;
  }
  std::string str = "[Desktop Entry]\n";
  str += "Type=Application\n";
  str += "Name=" + EntryValue(strFileName(strLinkHostPath).ConstData()) + "\n";
  if (!sld.sld_strDescription.IsEmpty()) str += "Comment=" + EntryValue(sld.sld_strDescription.ConstData()) + "\n";
  // Two layers of escaping are needed, the command line's first and the entry value's over it: "$"
  // in the program's path becomes "\$" and then "\\$" in the file.
  str += "Exec=" + EntryValue(strExec) + "\n";
  if (!sld.sld_strWorkingDir.IsEmpty()) str += "Path=" + EntryValue(sld.sld_strWorkingDir.ConstData()) + "\n";
  if (!sld.sld_strIconFile.IsEmpty()) str += "Icon=" + EntryValue(sld.sld_strIconFile.ConstData()) + "\n";
  return str;
}

bool HasPrefixNoCase(const std::string &str, const std::string &strPrefix) {
  return str.size() >= strPrefix.size() && strCompareNoCase(str.substr(0, strPrefix.size()).c_str(), strPrefix.c_str()) == 0;
}

} // namespace

// Leaves the choice of drive to sysHostPathToDrivePath and turns the slashes into backslashes, the
// separator at which RelativePath splits.
CString sysGetWindowsPath(const CString &strHostPath) {
  std::string str = sysHostPathToDrivePath(strHostPath).ConstData();
  for (char &ch : str) {
    if (ch == '/') ch = '\\';
  }
  return CString(str.c_str());
}

CString sysGetShellLinkDesktopEntry(const CString &strLinkHostPath) {
  const std::string strUser = std::string(sysGetPrefixPath().ConstData()) + "/Users/" + sysGetPrefixUserName().ConstData();
  const std::string strLink = strLinkHostPath.ConstData();
  // The closing slash keeps a folder such as "Desktop2" from matching. The test is on text alone,
  // so subfolders match too, and the link must be spelled as the prefix path is, apart from case.
  if (!HasPrefixNoCase(strLink, strUser + "/Start Menu/") && !HasPrefixNoCase(strLink, strUser + "/Desktop/")) {
    return CString();
  }
  return strFileDir(strLinkHostPath) + strFileName(strLinkHostPath) + ".desktop";
}

// Uses the same builders and the same test for the entry as sysWriteShellLink; a change to one
// must be made to the other, or a caller notes bytes that are not those written.
void sysGetShellLinkBytes(const CString &strLinkHostPath, const CShellLinkData &sld, std::string &strLink,
                          std::string &strEntry) {
  strLink = BuildLink(strLinkHostPath, sld);
  const CString strEntryPath = sysGetShellLinkDesktopEntry(strLinkHostPath);
  strEntry = strEntryPath.IsEmpty() ? std::string() : BuildDesktopEntry(strLinkHostPath, sld);
}

CString sysWriteShortcutFile(const CString &strHostPath, const std::string &strBytes) {
  return CString(hostWriteFileAtomically(strHostPath.ConstData(), strBytes).c_str());
}

// The link goes first, and its failure ends the call before the entry is touched. When only the
// entry fails, its error is returned although the new link is already in place.
CString sysWriteShellLink(const CString &strLinkHostPath, const CShellLinkData &sld) {
  std::string strError = hostWriteFileAtomically(strLinkHostPath.ConstData(), BuildLink(strLinkHostPath, sld));
  if (!strError.empty()) return CString(strError.c_str());
  const CString strEntry = sysGetShellLinkDesktopEntry(strLinkHostPath);
  if (strEntry.IsEmpty()) return CString();
  strError = hostWriteFileAtomically(strEntry.ConstData(), BuildDesktopEntry(strLinkHostPath, sld));
  return CString(strError.c_str());
}

// Needs only the path, since the entry's place follows from it.
void sysRemoveShellLinkStandIns(const CString &strLinkHostPath) {
  hostRemoveStandIns(strLinkHostPath.ConstData());
  const CString strEntry = sysGetShellLinkDesktopEntry(strLinkHostPath);
  if (!strEntry.IsEmpty()) hostRemoveStandIns(strEntry.ConstData());
}

BOOL sysReadShellLink(const CString &strLinkHostPath, CShellLinkData &sld) {
  std::ifstream file(strLinkHostPath.ConstData(), std::ios::binary);
  if (!file.is_open()) return FALSE;
  const std::string strBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  CLinkReader lr(strBytes);
  uint32_t ulHeaderSize = 0;
  // Makes sure of the remaining 72 header bytes, on which the unchecked reads below rely.
  if (!lr.U32(ulHeaderSize) || ulHeaderSize != LINK_HEADER_SIZE || !lr.Has(LINK_HEADER_SIZE - 4)) return FALSE;
  if (strBytes.compare(4, 16, reinterpret_cast<const char *>(g_aubLinkCLSID), 16) != 0) return FALSE;
  const uint32_t ulFlags = lr.At32(20);
  // Up to here a failure leaves sld untouched; from here on FALSE can leave it partly filled, so
  // its contents count only after TRUE.
  sld = CShellLinkData();
  // The cast to int32_t reads a stored 0xFFFFFFFF as -1.
  sld.sld_iIcon = INDEX(int32_t(lr.At32(56)));
  lr.Skip(LINK_HEADER_SIZE - 4);
  // The item list is stepped over unread; its 16-bit size does not count its own two bytes.
  if (ulFlags & SLF_HAS_ID_LIST) {
    uint32_t ulListSize = 0;
    if (!lr.U16(ulListSize) || !lr.Skip(ulListSize)) return FALSE;
  }
  std::string strTarget;
  if ((ulFlags & SLF_HAS_LINK_INFO) && !ReadLinkInfo(lr, strTarget)) return FALSE;
  sld.sld_strTarget = strTarget.c_str();
  const bool bUnicode = (ulFlags & SLF_IS_UNICODE) != 0;
  // The rows must stand in file order: each string starts where the one before it ended, so a
  // swapped pair would fill the wrong members.
  const struct {
    uint32_t ulFlag;
    CString *pstr;
  } aStrings[] = {
      {SLF_HAS_NAME, &sld.sld_strDescription},      {SLF_HAS_RELATIVE_PATH, &sld.sld_strRelativePath},
      {SLF_HAS_WORKING_DIR, &sld.sld_strWorkingDir}, {SLF_HAS_ARGUMENTS, &sld.sld_strArguments},
      {SLF_HAS_ICON_LOCATION, &sld.sld_strIconFile},
  };
  for (const auto &s : aStrings) {
    if (!(ulFlags & s.ulFlag)) continue;
    std::string str;
    if (!lr.Counted(bUnicode, str)) return FALSE;
    *s.pstr = str.c_str();
  }
  // Extra data behind the strings is not looked at.
  return TRUE;
}
