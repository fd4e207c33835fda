// The file browser's decision over a typed name: the first byte chooses save mode (bit 0) and directory mode
// (bit 1); the rest is up to three texts separated by NULs: the typed name, the file patterns and the type
// names of a mask. The name is decided over a fixed listing in memory (no window, no disk), then it and the
// listing's names go through the mask functions.

#include "core/base/TextPrimitives.h"
#include "fuzz/FuzzTarget.h"
#include "gui/commondialogs/FileBrowseList.h"
#include "gui/core/ResourceMasks.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// "Art/" with three files, one of them a package with a resource, and a sub-folder.
class CMemoryListing : public CFileBrowseListOps {
public:
  std::string ml_strPath = "Art/";
  BOOL ml_bDirectory = FALSE;
  std::string ml_strFocused;

  void SetMultiSelect(BOOL) override {}
  void SetDirectoryMode(BOOL bOn) override { ml_bDirectory = bOn; }
  BOOL IsDirectoryMode() override { return ml_bDirectory; }
  void SetSubFolderName(const CString &) override {}
  void SetMask(const ResourceMask &) override {}
  void SetUserFilter(const CString &) override {}
  CString GetFilterText() override { return ""; }
  CString GetPath() override { return ml_strPath.c_str(); }
  void SetPath(const CString &strPath) override { ml_strPath = strPath.ConstData(); }
  void SelectPath(const CString &strPath) override { ml_strFocused = strPath.ConstData(); }
  CString GetFocusedPath() override { return ml_strFocused.c_str(); }
  void GetSelection(CStaticStackArray<VirtualResource> &) override {}
  void GetItems(CStaticStackArray<VirtualResource> &avr) override {
    avr.Push(VirtualResource("Art/Wall.tex", ""));
    avr.Push(VirtualResource("Art/Pack.pak", "Stone"));
    avr.Push(VirtualResource("Art/readme", ""));
  }
  void StoreState(IDENT) override {}
  void RestoreState(IDENT) override {}
  BOOL IsBrowsableDirectory(const CString &strPath) override {
    const std::string str = strPath.ConstData();
    return str == "Art" || str == "Art/" || str == "Art/Sub" || str == "Art/Sub/";
  }
  BOOL FileExists(const CString &strPath) override {
    const std::string str = strPath.ConstData();
    return str == "Art/Wall.tex" || str == "Art/Pack.pak" || str == "Art/readme";
  }
  BOOL FileExistsOnDisk(const CString &strPath) override {
    const std::string str = strPath.ConstData();
    return str == "Art/" || str == "Art/Sub/" || FileExists(strPath);
  }
  CString EnginePathOf(const CString &strSystemPath) override { return strSystemPath; }
};

} // namespace

TELMORA_FUZZ_TARGET(file_browser_name) {
  if (slSize < 1) return;
  const BOOL bSave = (pubData[0] & 1) != 0;
  const BOOL bDirectory = (pubData[0] & 2) != 0;
  std::vector<std::string> astr(3);
  size_t iPart = 0;
  for (SLONG sl = 1; sl < slSize; sl++) {
    if (pubData[sl] == 0) {
      if (++iPart == astr.size()) break;
      continue;
    }
    astr[iPart] += char(pubData[sl]);
  }
  const CString strTyped = astr[0].c_str();
  CMemoryListing ml;
  ml.SetDirectoryMode(bDirectory);
  CString strChosen;
  const BOOL bAccepted = guiValidateBrowserName(ml, strTyped, bSave, strChosen);
  // A name saved into the folder is a plain file name: never a path into a file.
  const std::string strNormal = guiNormalizeBrowserName(strTyped).ConstData();
  if (bAccepted && bSave && !bDirectory && strNormal.find('/') == std::string::npos &&
      std::string(strChosen.ConstData()).find('|') != std::string::npos) {
    std::fprintf(stderr, "A saved name names a resource inside a file.\n");
    std::abort();
  }

  const ResourceMask rm{"Fuzz", astr[1].c_str(), astr[2].c_str(), ""};
  CStaticStackArray<ResourceMask> arm;
  arm.Push(rm);
  (void)guiAddDefaultExtension(strChosen, arm);
  CStaticStackArray<CString> astrPatterns, astrTypes;
  rm.GetFilePatterns(astrPatterns);
  rm.GetTypeNames(astrTypes);
  (void)guiIsNameExcludedByMasks(strTyped, astrPatterns);
  (void)guiIsNameExcludedByMasks(strChosen, astrPatterns);
  (void)guiIsTypeExcludedByMasks(strTyped, astrTypes);
  // No patterns exclude no name; no types exclude every type.
  CStaticStackArray<CString> astrNone;
  if (guiIsNameExcludedByMasks(strTyped, astrNone) || !guiIsTypeExcludedByMasks(strTyped, astrNone)) {
    std::fprintf(stderr, "An empty mask list decided against its rule.\n");
    std::abort();
  }
}
