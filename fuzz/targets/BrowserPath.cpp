// Browser paths come from typing, drops, stored profiles and ".ctr" files. The bytes are a path and, after
// the first line feed, a name (the path again when there is none). Every question about the path is asked,
// its parents are followed to their end, and the edits run with it on two trees that live in memory only.
// Disk work stays inside the game root: paths that could lead out of it (drives, "..", network) are only
// classified, never listed, searched, copied or made.

#include "fuzz/FuzzTarget.h"

#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "gui/core/BrowserPaths.h"
#include "gui/core/CustomTrees.h"

#include <cstdlib>
#include <cstring>

namespace {

BOOL StaysInGameRoot(const CString &strPath) {
  const char *str = strPath.ConstData();
  if (str[0] == '$' || str[0] == '/' || str[0] == '\\') return FALSE;
  if (strstr(str, "..") != nullptr || strchr(str, '|') != nullptr) return FALSE;
  return TRUE;
}

// Following parents must end at a path that is its own parent, within a number of steps that the path and
// the root bound: each step drops one component of the path's system form.
void CheckParentsEnd(const CString &strStart, BOOL bTopAboveRoot) {
  const INDEX ctBound = strStart.Length() + filGetSystemPath(strStart).Length() + 4;
  CString strPath = strStart;
  for (INDEX i = 0; i <= ctBound; i++) {
    const CString strParent = guiGetBrowserParentPath(strPath, bTopAboveRoot);
    if (strParent == strPath) return;
    strPath = strParent;
  }
  abort();
}

} // namespace

TELMORA_FUZZ_TARGET(browser_path) {
  fuzRegisterMetadata();
  fuzStartGameRoot();
  static const bool s_bRegistered = [] {
    mdRunRegistrations("EngineGui");
    return true;
  }();
  (void)s_bRegistered;
  struct CCleanUp {
    ~CCleanUp() { guiDeleteCustomTrees(); }
  } cu;
  guiDeleteCustomTrees();
  CCustomTree *pctLevels = guiCreateCustomTree("Levels");
  CCustomTreeDirectory *pctdMaps = pctLevels->ct_ctdRootDirectory.CreateDirectory("Maps");
  pctdMaps->CreateDirectory("Old");
  pctdMaps->AddFile("Levels/Town.wld");
  guiCreateCustomTree("Props")->ct_ctdRootDirectory.CreateDirectory("Crates");

  const std::string strInput = fuzText(pubData, slSize);
  const size_t iBreak = strInput.find('\n');
  const CString strPath = strInput.substr(0, iBreak).c_str();
  const CString strName = iBreak == std::string::npos ? strPath : CString(strInput.substr(iBreak + 1).c_str());

  guiGetBrowserPathKind(strPath);
  guiGetBrowserPathRoot(strPath);
  guiIsBrowserTopPath(strPath);
  guiIsDriveRootPath(strPath);
  guiGetBrowserPathDisplayName(strPath);
  guiGetBrowserItemName(strPath);
  guiGetBrowserDirectoryIcon(strPath, FALSE);
  guiGetBrowserDirectoryIcon(strPath, TRUE);
  guiIsBrowsableDirectory(strPath);
  CheckParentsEnd(strPath, FALSE);
  CheckParentsEnd(strPath, TRUE);

  const BOOL bOnDisk = guiGetBrowserPathKind(strPath) == BPK_DISK;
  if (!bOnDisk || StaysInGameRoot(strPath)) {
    CStaticStackArray<CString> astrEntries;
    guiListBrowserPath(strPath, "*", astrEntries);
    CStaticStackArray<CMetaPointer> ampFound;
    guiFindBrowserFiles(strPath, strName, ampFound);
    guiDeleteBrowserFiles(ampFound);
  }

  const CString strMaps = pctLevels->GetRootPath() + "Maps/";
  CString strNew;
  if (!bOnDisk) guiCreateBrowserDirectory(strPath, strName, strNew);
  guiRenameCustomDirectory(strPath, strName, strNew);
  guiAddFileToCustomDirectory(strPath, strName);
  if (!bOnDisk || StaysInGameRoot(strPath)) guiCopyToCustomDirectory(strPath, strMaps);
  guiCopyToCustomDirectory(strMaps, strPath);
  guiDeleteCustomItem(strPath, strName);
  guiDeleteCustomItem(guiGetBrowserParentPath(strPath, TRUE), strPath);
}
