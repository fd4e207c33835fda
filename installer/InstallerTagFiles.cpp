#include "installer/InstallerInstance.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/io/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char *const g_strIdentifierChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_.";

// Header identifiers, section names and key names: not empty, and only the characters above, letters in
// either case.
bool IsValidIdentifier(const CString &strName) {
  if (strName.IsEmpty()) return false;
  for (const char *pch = strName.ConstData(); *pch != 0; pch++) {
    const char chUpper = (*pch >= 'a' && *pch <= 'z') ? char(*pch - 'a' + 'A') : *pch;
    if (std::strchr(g_strIdentifierChars, chUpper) == nullptr) return false;
  }
  return true;
}

bool IsFramed(const CString &strLine, const char *strOpen, const char *strClose) {
  const INDEX ctOpen = strLen(strOpen);
  const INDEX ctClose = strLen(strClose);
  const INDEX ctLine = strLine.Length();
  return ctLine >= ctOpen + ctClose && std::strncmp(strLine, strOpen, size_t(ctOpen)) == 0 &&
         std::strcmp(strLine.ConstData() + ctLine - ctClose, strClose) == 0;
}

CString Unframe(const CString &strLine, INDEX ctOpen, INDEX ctClose) {
  return strMid(strLine, ctOpen, strLine.Length() - ctOpen - ctClose);
}

// What one tag file is being read with: its name for the messages, the line count and the current header
// and section.
struct TagFileState {
  CString tfs_strFileName;
  INDEX tfs_iLine = 0;
  CString tfs_strHeader;
  bool tfs_bHasHeader = false;
  CString tfs_strSection;
};

// A key line "name=value" or "name$=value": the variable name and the stored value, and whether the value
// is translatable. Throws on an invalid name.
struct TagKey {
  CString tk_strVariable;
  CString tk_strValue;
  bool tk_bTranslatable = false;
};

TagKey ParseKeyLine(const TagFileState &tfs, const CString &strLine) {
  TagKey tk;
  const INDEX iEquals = strFindChar(strLine, '=');
  CString strName = iEquals < 0 ? CString() : strLeft(strLine, iEquals);
  // The "$" is looked for before trimming: "Title $ =" keeps "$ " in its name and fails the name check.
  if (strName.GetChar(strName.Length() - 1) == '$') {
    strName.TrimRight(1);
    tk.tk_bTranslatable = true;
  }
  strName.TrimSpaces();
  if (!IsValidIdentifier(strName)) {
    errThrowF("%1(%2): invalid tag name '%3'.", tfs.tfs_strFileName, tfs.tfs_iLine, strName);
  }
  tk.tk_strVariable = tfs.tfs_strSection.IsEmpty() ? strName : tfs.tfs_strSection + "." + strName;
  tk.tk_strValue = strMid(strLine, iEquals + 1, strLine.Length());
  tk.tk_strValue.TrimSpaces();
  // A folder such as "C:\Games\New\" would lose its "\N" to a line break: paths are kept as written.
  if (!insIsPathVariable(tk.tk_strVariable)) tk.tk_strValue = insTagFileText(tk.tk_strValue);
  return tk;
}

// Whether the bytes are UTF-8 and hold a character outside ASCII: shortest forms only, no surrogates, nothing
// past U+10FFFF. Text in the system's single-byte code page is almost never valid UTF-8 once it holds a letter
// outside ASCII, so the test tells the two apart.
bool IsUTF8BeyondAscii(const std::vector<UBYTE> &aub) {
  bool bBeyondAscii = false;
  for (size_t i = 0; i < aub.size();) {
    const UBYTE ub = aub[i];
    if (ub < 0x80) {
      i++;
      continue;
    }
    bBeyondAscii = true;
    // The lead byte gives the count of continuation bytes, the smallest code that needs them and its bits.
    size_t ctMore = 0;
    ULONG ulMin = 0;
    ULONG ulCode = 0;
    if ((ub & 0xE0) == 0xC0) {
      ctMore = 1;
      ulMin = 0x80;
      ulCode = ub & 0x1F;
    } else if ((ub & 0xF0) == 0xE0) {
      ctMore = 2;
      ulMin = 0x800;
      ulCode = ub & 0x0F;
    } else if ((ub & 0xF8) == 0xF0) {
      ctMore = 3;
      ulMin = 0x10000;
      ulCode = ub & 0x07;
    } else {
      return false;
    }
    if (i + ctMore >= aub.size()) return false;
    for (size_t j = 1; j <= ctMore; j++) {
      if ((aub[i + j] & 0xC0) != 0x80) return false;
      ulCode = (ulCode << 6) | (aub[i + j] & 0x3F);
    }
    if (ulCode < ulMin || ulCode > 0x10FFFF || (ulCode >= 0xD800 && ulCode <= 0xDFFF)) return false;
    i += ctMore + 1;
  }
  return bBeyondAscii;
}

// A tag file without a byte-order mark reads as UTF-8 when its bytes are valid UTF-8 beyond ASCII (a file
// saved by today's editors), else in the system's code page as before.
void DetectTagFileEncoding(CStream &strm) {
  const SQUAD sqStart = strm.GetPos();
  strm.DetectTextEncoding();
  if (strm.GetPos() != sqStart) return;
  const SQUAD sqLeft = strm.GetSize() - sqStart;
  if (sqLeft <= 0 || sqLeft > 0x7FFFFFFF) return;
  std::vector<UBYTE> aub(static_cast<size_t>(sqLeft));
  strm.Peek(aub.data(), SLONG(sqLeft));
  if (IsUTF8BeyondAscii(aub)) strm.UseUTF8Encoding();
}

// The last keys of the variables that are read as paths: folders, files, programs, command lines, images
// and fonts. "SetValue" goes into the variable that "SetVar" names, which may be a path: it is kept as
// written and made a text where it is set (ExecuteAction).
const char *const g_astrPathKeys[] = {
    "DestinationFolder", "SourceFolder", "CustomIniFile", "LicenseFile", "LinkFile",  "TargetFile",
    "IconFile",          "CmdOptions",   "PathValue",     "Run",         "ShellExec", "ShellExecLoc",
    "SmallLogo",         "LargeLogo",    "BackgroundImage", "Font",      "SetValue",
};

// The sections whose "Name" is a registry path ("HKEY_CURRENT_USER\Software\Nova\...").
const char *const g_astrRegistrySections[] = {"RegKey", "RegRead"};

} // namespace

BOOL insIsPathVariable(const CString &strVariable) {
  const INDEX iDot = strFindCharReverse(strVariable, '.');
  const CString strKey = iDot < 0 ? strVariable : strMid(strVariable, iDot + 1, strVariable.Length());
  for (const char *strPathKey : g_astrPathKeys) {
    if (strKey.EqualsNoCase(strPathKey)) return TRUE;
  }
  if (iDot < 0 || !strKey.EqualsNoCase("Name")) return FALSE;
  for (const char *strSection : g_astrRegistrySections) {
    if (strHasPrefix(strVariable, strSection)) return TRUE;
  }
  return FALSE;
}

CString insTagFileText(const CString &strValue) {
  CString str = strValue;
  // Backslash-n in either case is the only escape.
  str.ReplaceSubstr("\\n", "\n");
  return str;
}

INDEX insCompareIniFileNames(const CString &strFileName1, const CString &strFileName2) {
  return strCompareNoCase(strFileName1, strFileName2);
}

CString insGetCustomIniFileName(const CString &strArgument) {
  const CString strPath = filGetEnginePath(strArgument);
  if (!strFileExt(strPath).EqualsNoCase(".ini")) return CString();
  return strPath;
}

void CInstallerInstance::LoadIniFiles(BOOL bTranslatableOnly) {
  const CStaticStackArray<CString> astrFound = filFindFiles("", "*.ini");
  std::vector<CString> astrFiles;
  for (const CString &strFile : astrFound) {
    if (!strHasSuffix(strFile, "/")) astrFiles.push_back(strFile);
  }
  if (astrFiles.empty()) return;
  std::sort(astrFiles.begin(), astrFiles.end(), [](const CString &str1, const CString &str2) {
    return insCompareIniFileNames(str1, str2) < 0;
  });
  for (const CString &strFile : astrFiles) LoadTagFile(strFile, bTranslatableOnly);

  const CString strCustom = GetVariable("CustomIniFile");
  if (strCustom.IsEmpty()) return;
  if (!bTranslatableOnly) {
    ia_strConfigurationVariables = ia_strVariables;
    ia_bCustomIniRead = TRUE;
  }
  LoadTagFile(strCustom, bTranslatableOnly);
  if (!bTranslatableOnly) ia_strCustomIniVariables = ia_strVariables;
}

CString CInstallerInstance::GetConfigurationVariable(const CString &strName) const {
  if (!ia_bCustomIniRead) return GetVariable(strName);
  return strGetListValue(ia_strConfigurationVariables, strName, "|");
}

BOOL CInstallerInstance::HoldsCustomIniValue(const CString &strName) const {
  if (!ia_bCustomIniRead) return FALSE;
  // Exact texts: a change of case is a change (CString's equality ignores it).
  const CString strCustom = strGetListValue(ia_strCustomIniVariables, strName, "|");
  if (std::strcmp(strCustom, strGetListValue(ia_strConfigurationVariables, strName, "|")) == 0) return FALSE;
  return std::strcmp(strCustom, GetVariable(strName)) == 0;
}

void CInstallerInstance::LoadTagFile(const CString &strFileName, BOOL bTranslatableOnly) {
  conLog("Loading ini file: %1\n", fmtSpec(strFileName.ConstData(), "q"));
  CStream strm;
  strm.Open(strFileName, "r");
  LoadTagStream(strm, strFileName, bTranslatableOnly);
}

void CInstallerInstance::LoadTagStream(CStream &strm, const CString &strFileName, BOOL bTranslatableOnly) {
  DetectTagFileEncoding(strm);
  // Only spaces are trimmed, and a value keeps the tabs inside it as written: a tab read as a space would put
  // a folder with a space in its name where the configuration named one that no folder can have.
  strm.GetCodec().KeepTabs(TRUE);
  TagFileState tfs;
  tfs.tfs_strFileName = strFileName;
  while (!strm.IsAtEOF()) {
    CString strLine = strm.GetLine();
    tfs.tfs_iLine++;
    strLine.TrimSpaces();
    if (strLine.IsEmpty() || strLine.GetChar(0) == '#') continue;

    if (IsFramed(strLine, "[[", "]]")) {
      if (tfs.tfs_bHasHeader) errThrowF("%1(%2): duplicate tag file header.", strFileName, tfs.tfs_iLine);
      tfs.tfs_strHeader = Unframe(strLine, 2, 2);
      if (!IsValidIdentifier(tfs.tfs_strHeader)) {
        errThrowF("%1(%2): invalid tag file header identifier '%3'.", strFileName, tfs.tfs_iLine,
                  tfs.tfs_strHeader);
      }
      tfs.tfs_bHasHeader = true;
      continue;
    }
    if (!tfs.tfs_bHasHeader) errThrowF("%1(%2): missing installer tag file identifier.", strFileName, tfs.tfs_iLine);

    if (IsFramed(strLine, "[", "]")) {
      tfs.tfs_strSection = Unframe(strLine, 1, 1);
      if (!IsValidIdentifier(tfs.tfs_strSection)) {
        errThrowF("%1(%2): invalid tag file section identifier '%3'.", strFileName, tfs.tfs_iLine,
                  tfs.tfs_strSection);
      }
      continue;
    }

    const TagKey tk = ParseKeyLine(tfs, strLine);
    if (tk.tk_bTranslatable) {
      const CString strLiteral = tfs.tfs_strHeader + "." + tk.tk_strVariable + "=" + tk.tk_strValue;
      SetVariable(tk.tk_strVariable, strTranslate(strLiteral));
    } else if (!bTranslatableOnly) {
      SetVariable(tk.tk_strVariable, tk.tk_strValue);
    }
  }
}
