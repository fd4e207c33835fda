/*
 * Decides what the text in a file browser's name box means: an accepted path, a move of the list
 * or a new filter. guiValidateBrowserName normalizes the text and passes it on as a folder, as a
 * plain name to match against the listed items, or as a path with slashes. TRUE comes with the
 * chosen name set; FALSE keeps the dialog open. The list is reached through CFileBrowseListOps,
 * whose default path queries ask the file system.
 */
#include "gui/commondialogs/FileBrowseList.h"

#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/resources/ResourceStock.h"

#include <string>

namespace {

std::string Str(const CString &str) { return str.ConstData(); }

bool Contains(const std::string &str, const char *strPart) { return str.find(strPart) != std::string::npos; }

// The search resumes behind the inserted text, so a replacement containing strFrom cannot loop;
// one pass therefore turns "///" into "//", not "/". strFrom must not be empty.
std::string ReplaceAll(std::string str, const std::string &strFrom, const std::string &strTo) {
  for (size_t i = str.find(strFrom); i != std::string::npos; i = str.find(strFrom, i + strTo.size())) {
    str.replace(i, strFrom.size(), strTo);
  }
  return str;
}

bool EqualNoCase(const std::string &strA, const std::string &strB) {
  return CString(strA.c_str()).EqualsNoCase(strB.c_str());
}

// The file name with extension of a path.
std::string FileNameOf(const std::string &strFile) {
  const size_t iSlash = strFile.find_last_of('/');
  return iSlash == std::string::npos ? strFile : strFile.substr(iSlash + 1);
}

std::string WithoutExtension(const std::string &strName) {
  const size_t iDot = strName.find_last_of('.');
  return iDot == std::string::npos ? strName : strName.substr(0, iDot);
}

std::string Join(const std::string &strFile, const std::string &strResource) {
  return Str(resMakeResourcePath(CString(strFile.c_str()), CString(strResource.c_str())));
}

std::string FilePart(const std::string &strPath) {
  const size_t iBar = strPath.find('|');
  return iBar == std::string::npos ? strPath : strPath.substr(0, iBar);
}

// A path inside a file exists when its file does.
BOOL Exists(CFileBrowseListOps &fblo, const std::string &strPath) {
  const std::string strFile = FilePart(strPath);
  return !strFile.empty() && fblo.FileExists(CString(strFile.c_str()));
}

BOOL Accept(CString &strChosen, const std::string &str) {
  strChosen = str.c_str();
  return TRUE;
}

// Checks no existence: the name gets a closing slash and, when one character precedes a colon, a
// leading "$", so "c:/Art" becomes "$c:/Art/".
BOOL ValidateDirectory(const std::string &strTyped, CString &strChosen) {
  std::string t = strTyped;
  if (!t.empty() && t.back() != '/') t += "/";
  if (strMatchesWildcard(t.c_str(), "?:*")) t = "$" + t;
  return Accept(strChosen, t);
}

// Saving joins the shown folder and the name without asking whether the file is already there.
// Opening walks the listed items in order and takes the first that fits.
BOOL ValidatePlainName(CFileBrowseListOps &fblo, const std::string &t, BOOL bSave, CString &strChosen) {
  const std::string strFolder = Str(fblo.GetPath());
  if (bSave) {
    if (fblo.GetPathKind(CString(strFolder.c_str())) != 1 || Contains(t, "|") || !guiIsPlainFileName(t.c_str())) {
      return FALSE;
    }
    return Accept(strChosen, strFolder + t);
  }
  const bool bDot = Contains(t, "."), bBar = Contains(t, "|");
  CStaticStackArray<VirtualResource> avr;
  fblo.GetItems(avr);
  for (INDEX i = 0; i < avr.Count(); i++) {
    const std::string strFile = Str(avr[i].vr_strFileName), strResource = Str(avr[i].vr_strResourceName);
    const std::string n = Join(FileNameOf(strFile), strResource);
    // With both, as in "Tex.tex|Wall", an item matches by its full name or by the file part alone.
    // Only the file's existence is tested, so the resource part is accepted as typed.
    if (bDot && bBar) {
      const size_t iBar = t.find('|');
      const std::string tf = t.substr(0, iBar), tr = t.substr(iBar + 1);
      if (!EqualNoCase(n, t) && !EqualNoCase(n, tf)) continue;
      const std::string p = Join(strFile, tr);
      if (fblo.FileExists(CString(strFile.c_str()))) return Accept(strChosen, p);
      fblo.SetPath(CString((strFile + "|").c_str()));
      fblo.SelectPath(CString(p.c_str()));
      return FALSE;
    }
    // With a dot but no bar the item's whole name must match; an item whose file is gone is passed
    // over and the search goes on.
    if (bDot) {
      if (!EqualNoCase(n, t)) continue;
      const std::string p = Join(strFile, strResource);
      if (Exists(fblo, p)) return Accept(strChosen, p);
      continue;
    }
    // Without a dot the extension is ignored: "Wall" matches the file "Wall.tex" or a resource
    // called "Wall", whichever is listed first.
    const std::string m = strResource.empty() ? WithoutExtension(FileNameOf(strFile)) : strResource;
    if (EqualNoCase(m, t)) return Accept(strChosen, Join(strFile, strResource));
  }
  return FALSE;
}

BOOL ValidatePath(CFileBrowseListOps &fblo, std::string t, BOOL bSave, CString &strChosen) {
  // Tested before the folder check below, so a path into an existing file is accepted as typed and
  // skips the system path conversion.
  if (Contains(t, "|") && !bSave && Exists(fblo, t)) return Accept(strChosen, t);
  std::string d = Str(strFileDir(t.c_str()));
  if (!fblo.FileExistsOnDisk(CString(d.c_str()))) {
    // A path of the operating system, typed or pasted.
    t = ReplaceAll(Str(fblo.EnginePathOf(CString(ReplaceAll(t, "/", "\\").c_str()))), "\\", "/");
    d = Str(strFileDir(t.c_str()));
  }
  const CString strT(t.c_str());
  // A folder is entered rather than chosen, also when saving, so this test has to precede the two
  // acceptances.
  if (fblo.IsBrowsableDirectory(strT)) {
    fblo.SetPath(strT);
    return FALSE;
  }
  // Saving needs an ordinary path, not an existing file; a name with a bar is of kind 0 and falls
  // through to the move below.
  if (bSave && fblo.GetPathKind(strT) == 1) return Accept(strChosen, t);
  if (!bSave && Exists(fblo, t)) return Accept(strChosen, t);
  fblo.SetPath(CString(d.c_str()));
  fblo.SelectPath(strT);
  return FALSE;
}

} // namespace

BOOL CFileBrowseListOps::IsRootPath(const CString &strPath) { return strPath == "@" || strPath == "$/"; }

INDEX CFileBrowseListOps::GetPathKind(const CString &strPath) {
  const std::string str = Str(strPath);
  // The empty path is the root folder, an ordinary folder; the list's own roots and paths inside files are not.
  if (IsRootPath(strPath) || (!str.empty() && str[0] == '@') || Contains(str, "|")) return 0;
  return 1;
}

CString CFileBrowseListOps::GetItemName(const CString &strPath) {
  std::string str = Str(strPath);
  const size_t iBar = str.find('|');
  // "Art/Tex.tex|" has nothing behind its bar, so it goes on to lose the bar and gives "Tex.tex".
  if (iBar != std::string::npos && iBar + 1 < str.size()) return CString(str.substr(iBar + 1).c_str());
  if (!str.empty() && (str.back() == '/' || str.back() == '|')) str.pop_back();
  const size_t iSlash = str.find_last_of('/');
  return CString((iSlash == std::string::npos ? str : str.substr(iSlash + 1)).c_str());
}

BOOL CFileBrowseListOps::IsBrowsableDirectory(const CString &strPath) {
  const std::string str = Str(strPath);
  if (!str.empty() && str.back() == '|') return FileExists(CString(FilePart(str).c_str()));
  return filIsDirectory(strPath);
}

BOOL CFileBrowseListOps::FileExists(const CString &strPath) { return filFileExists(strPath); }
BOOL CFileBrowseListOps::FileExistsOnDisk(const CString &strPath) { return filFileExistsOnDisk(strPath); }
CString CFileBrowseListOps::EnginePathOf(const CString &strSystemPath) { return filGetEnginePath(strSystemPath); }

CString guiNormalizeBrowserName(const CString &strTyped) {
  std::string t = ReplaceAll(Str(strTyped), "\\", "/");
  // The leading pair is set aside during the collapse: "//srv//a" gives "//srv/a". The loop is
  // needed because one pass leaves pairs in longer runs: "a////b" becomes "a//b", then "a/b".
  const bool bNetwork = t.rfind("//", 0) == 0;
  if (bNetwork) t.erase(0, 2);
  while (Contains(t, "//")) t = ReplaceAll(t, "//", "/");
  if (bNetwork) t = "//" + t;
  return CString(t.c_str());
}

BOOL guiIsPlainFileName(const CString &strName) {
  for (const char *pch = strName.ConstData(); *pch != 0; pch++) {
    // Unsigned, so that bytes of 128 and above are not taken for negative values below 32 and
    // refused.
    const unsigned char ch = static_cast<unsigned char>(*pch);
    if (ch < 32 || std::string("\\/:*?\"<>|").find(char(ch)) != std::string::npos) return FALSE;
  }
  return TRUE;
}

// The order matters: directory mode skips the wildcard and selection rules, a "*" becomes a
// filter, and several selected items override the typed text, or are refused when saving. Only
// then is the text itself judged.
BOOL guiValidateBrowserName(CFileBrowseListOps &fblo, const CString &strTyped, BOOL bSave, CString &strChosen) {
  const std::string t = Str(guiNormalizeBrowserName(strTyped));
  if (fblo.IsDirectoryMode()) return ValidateDirectory(t, strChosen);
  if (Contains(t, "*")) {
    fblo.SetUserFilter(CString(t.c_str()));
    return FALSE;
  }
  CStaticStackArray<VirtualResource> avrSelection;
  fblo.GetSelection(avrSelection);
  if (avrSelection.Count() > 1) {
    if (bSave) return FALSE;
    strChosen = "";
    return TRUE;
  }
  if (t.empty()) return FALSE;
  if (!Contains(t, "/")) return ValidatePlainName(fblo, t, bSave, strChosen);
  return ValidatePath(fblo, t, bSave, strChosen);
}

// With the patterns "*.*" and "*.tex" the first is skipped and "Art/Wall" becomes "Art/Wall.tex".
// Without a usable pattern the name comes back unchanged.
CString guiAddDefaultExtension(const CString &strChosen, const CStaticStackArray<ResourceMask> &arm) {
  if (Contains(Str(strChosen), ".")) return strChosen;
  for (INDEX i = 0; i < arm.Count(); i++) {
    CStaticStackArray<CString> astrPatterns;
    arm[i].GetFilePatterns(astrPatterns);
    for (INDEX j = 0; j < astrPatterns.Count(); j++) {
      const std::string strPattern = Str(astrPatterns[j]);
      if (EqualNoCase(strPattern, "*.*") || strPattern.empty() || strPattern[0] != '*') continue;
      return CString((Str(strChosen) + strPattern.substr(1)).c_str());
    }
  }
  return strChosen;
}
