// A browser's stored state comes from the profile: an extended path ("folder:item") and the lists of visited
// and favourite folders with their limits. The bytes are both: the whole as an extended path to split, and
// each line as a path for the history and favourite operations, the first byte setting the limits (negative
// ones included). The lists must keep their bounds and never hold a path twice after a visit.

#include "fuzz/FuzzTarget.h"

#include "core/base/CodeGuard.h"
#include "editor/ResourceBrowserControl.h"
#include "editor/ResourceBrowserPreferences.h"

#include <cstdlib>
#include <string>

TELMORA_FUZZ_TARGET(browser_instance_data) {
  const std::string strBytes(reinterpret_cast<const char *>(pubData), size_t(slSize));
  CString strPath, strItem;
  rbcSplitExtendedPath(CString(strBytes.c_str()), strPath, strItem);
  if (strPath.Length() + strItem.Length() > INDEX(strBytes.size())) std::abort();

  CResourceBrowserPreferences rbp;
  const INDEX iLimit = slSize > 0 ? INDEX(SBYTE(pubData[0])) : 0;
  rbp.rbp_iMaxHistoryDirectories = iLimit;
  rbp.rbp_iMaxFavouriteDirectories = iLimit / 2;
  size_t iStart = 0;
  INDEX iLine = 0;
  while (iStart <= strBytes.size()) {
    size_t iEnd = strBytes.find('\n', iStart);
    if (iEnd == std::string::npos) iEnd = strBytes.size();
    const CString strLine(strBytes.substr(iStart, iEnd - iStart).c_str());
    rbpRecordHistory(rbp, strLine, strLine);
    if (rbpFindDir(rbp.rbp_auvdHistory, strLine) != rbp.rbp_auvdHistory.Count() - 1) std::abort();
    if (rbp.rbp_auvdHistory.Count() > rbp.rbp_iMaxHistoryDirectories) std::abort();
    const INDEX iTarget = rbpWalkHistory(rbp, strItem, strPath, (iLine % 2) != 0 ? 1 : -1);
    if (iTarget >= rbp.rbp_auvdHistory.Count()) std::abort();
    if ((iLine % 3) == 0) rbpAddFavorite(rbp, strLine, strPath);
    else rbpRemoveFavorite(rbp, strLine);
    if (rbp.rbp_auvdFavorites.Count() > rbp.rbp_iMaxFavouriteDirectories) std::abort();
    rbpRemoveNamedFavorite(rbp, strItem);
    iStart = iEnd + 1;
    iLine++;
  }
}
