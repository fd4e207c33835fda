/*
 * Holds the one set of preferences the resource browsers share, and edits the folder lists in it.
 * A start registration gives the preference page a function that creates a set and one that puts a
 * set in force; until a set is put in force, the first request makes one with the defaults. The
 * list functions work on the set they are handed, not on the shared one. Both lists run from
 * oldest to newest, so a full list loses entry 0 and new entries go to the end.
 */
#include "editor/ResourceBrowserPreferences.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/core/EngineGui.h"
#include "gui/core/Preferences.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CUserVirtualDir, void, 2, MDO_CREATABLE)
  MD_MEMBER(uvd_strName, "1").Label("Display name")
  MD_MEMBER(uvd_strVirtualDir, "2")
MD_END_CLASS();

MD_BEGIN_ENUM(IconSortingStyle)
  MD_VALUE(ISS_NONE, "It doesn't matter")
  MD_VALUE(ISS_ICONS_BIGGER, "Icons in front")
  MD_VALUE(ISS_ICONS_SMALLER, "Icons behind")
MD_END_ENUM();

MD_BEGIN_CLASS(CResourceBrowserPreferences, CBasePreferences, 8, MDO_CREATABLE)
  MD_MEMBER(rbp_auvdHistory, "1")
  MD_MEMBER(rbp_auvdFavorites, "2").Label("Favorite directories")
  MD_MEMBER(rbp_iMaxHistoryDirectories, "3").Label("Max history directories")
  MD_MEMBER(rbp_iMaxFavouriteDirectories, "4").Label("Max favourite directories")
  MD_MEMBER(rbp_bAskForDelete, "5").Type("BOOL").Label("Ask for delete")
  MD_MEMBER(rbp_bAskForCopy, "7").Type("BOOL").Label("Ask for copy")
  MD_MEMBER(rbp_bAskForMove, "8").Type("BOOL").Label("Ask for move")
  MD_MEMBER(rbp_issIconsSortingStyle, "6").Label("Sorting style")
  MD_MEMBER(rbp_strLastSearchFileMask, "9")
  MD_MEMBER(rbp_strLastSearchTextMask, "10")
MD_END_CLASS();

namespace {

// A static inside a function is ready whenever it is first asked for, even while other globals are
// still being initialized. The reference lets callers replace the pointer itself.
CResourceBrowserPreferences *&Current() {
  static CResourceBrowserPreferences *s_prbp = nullptr;
  return s_prbp;
}

void ApplyPreferences(CBasePreferences *pbp) { rbpSetPreferences(pbp); }

void RegisterAtStart() {
  // Without a preference holder there is nothing to register the page with.
  if (guiGetPreferenceHolder() != nullptr) rbpRegisterPreferences();
}

// The comma expression makes the call while globals are initialized; the bool only gives it a
// place to stand. Removing it as unused would drop the registration.
[[maybe_unused]] const bool g_bStartRegistration = (guiAddStartRegistration(&RegisterAtStart, TRUE), true);

// A limit from the profile below 1 would keep nothing, not even the folder just visited.
INDEX RaisedLimit(INDEX &iMax) {
  if (iMax < 1) iMax = 1;
  return iMax;
}

} // namespace

CResourceBrowserPreferences::CResourceBrowserPreferences() {
  rbp_auvdHistory.ssa_ctGrowStep = 16;
  rbp_auvdFavorites.ssa_ctGrowStep = 16;
}

CBasePreferences *rbpCreatePreferences() { return memNew<CResourceBrowserPreferences>(); }

// Takes ownership of the object, which must be a CResourceBrowserPreferences, as the cast isn't
// checked. Pointers and references to the former shared object are dead afterwards and must be
// fetched again.
void rbpSetPreferences(CBasePreferences *pbp) {
  CResourceBrowserPreferences *prbpNew = static_cast<CResourceBrowserPreferences *>(pbp);
  CResourceBrowserPreferences *prbpOld = Current();
  // Setting the shared object once more must not delete it.
  if (prbpOld == prbpNew) return;
  // Replaced before the old one is deleted, so Current never points to a deleted object.
  Current() = prbpNew;
  memDeleteObject(prbpOld);
}

CResourceBrowserPreferences *rbpGetPreferences() {
  // This also happens after the shared object was set to null: the next request starts from the
  // defaults.
  if (Current() == nullptr) Current() = memNew<CResourceBrowserPreferences>();
  return Current();
}

CResourceBrowserPreferences *rbpPeekPreferences() { return Current(); }

void rbpRegisterPreferences() {
  guiRegisterPreferencePage(IDENT("Gui/Resource browser"), "EngineGUI", &rbpCreatePreferences, &ApplyPreferences,
                            nullptr);
}

INDEX rbpFindDir(const CStaticStackArray<CUserVirtualDir> &auvd, const CString &strPath) {
  for (INDEX i = 0; i < auvd.Count(); i++) {
    if (auvd[i].uvd_strVirtualDir.EqualsNoCase(strPath.ConstData())) return i;
  }
  return -1;
}

// With a limit of 3 and the history A, B, C, a visit to B gives A, C, B and loses nothing. A visit
// to D then drops A and gives C, B, D.
void rbpRecordHistory(CResourceBrowserPreferences &rbp, const CString &strPath, const CString &strName) {
  const INDEX iMax = RaisedLimit(rbp.rbp_iMaxHistoryDirectories);
  CStaticStackArray<CUserVirtualDir> &auvd = rbp.rbp_auvdHistory;
  // The path's own entry goes before the list is trimmed: trimming first would drop an older folder to make
  // room for an entry that then only moves.
  for (INDEX i = rbpFindDir(auvd, strPath); i >= 0; i = rbpFindDir(auvd, strPath)) auvd.Delete(i);
  while (auvd.Count() > 0 && auvd.Count() >= iMax) auvd.Delete(0);
  CUserVirtualDir uvd;
  uvd.uvd_strVirtualDir = strPath;
  uvd.uvd_strName = strName;
  auvd.Push(uvd);
}

void rbpAddFavorite(CResourceBrowserPreferences &rbp, const CString &strPath, const CString &strName) {
  // The loop below trims to one less than the limit, leaving room for the new entry. With a limit
  // of 3 and 5 stored favourites, three go, two stay, and the new one makes three.
  const INDEX iMax = RaisedLimit(rbp.rbp_iMaxFavouriteDirectories);
  CStaticStackArray<CUserVirtualDir> &auvd = rbp.rbp_auvdFavorites;
  while (auvd.Count() > 0 && auvd.Count() >= iMax) auvd.Delete(0);
  CUserVirtualDir uvd;
  uvd.uvd_strVirtualDir = strPath;
  uvd.uvd_strName = strName;
  auvd.Push(uvd);
}

BOOL rbpRemoveFavorite(CResourceBrowserPreferences &rbp, const CString &strPath) {
  const INDEX i = rbpFindDir(rbp.rbp_auvdFavorites, strPath);
  if (i < 0) return FALSE;
  rbp.rbp_auvdFavorites.Delete(i);
  return TRUE;
}

BOOL rbpRemoveNamedFavorite(CResourceBrowserPreferences &rbp, const CString &strName) {
  CStaticStackArray<CUserVirtualDir> &auvd = rbp.rbp_auvdFavorites;
  for (INDEX i = 0; i < auvd.Count(); i++) {
    if (!auvd[i].uvd_strName.EqualsNoCase(strName.ConstData())) continue;
    auvd.Delete(i);
    return TRUE;
  }
  return FALSE;
}

void rbpDropEntries(CStaticStackArray<CUserVirtualDir> &auvd, BOOL (*pfKeep)(const CString &strPath)) {
  INDEX i = 0;
  while (i < auvd.Count()) {
    // After a deletion the next entry stands at the same index, so the index moves on only past a
    // kept one.
    if (pfKeep(auvd[i].uvd_strVirtualDir)) i++;
    else auvd.Delete(i);
  }
}

INDEX rbpWalkHistory(CResourceBrowserPreferences &rbp, const CString &strCurrent, const CString &strCurrentName,
                     INDEX iStep) {
  const CStaticStackArray<CUserVirtualDir> &auvd = rbp.rbp_auvdHistory;
  const INDEX i = rbpFindDir(auvd, strCurrent);
  if (i < 0) {
    // An empty history has nothing to go back to, so the path isn't recorded either.
    if (auvd.Count() == 0 || iStep > 0) return -1;
    rbpRecordHistory(rbp, strCurrent, strCurrentName);
    // The current path is now the last entry and the one before it is the goal: A, B, C becomes A,
    // B, C, X, and index 2, C, is returned. With a limit of 1 only X is left and the result is -1.
    // The count is read after recording, through a reference to the same list.
    return auvd.Count() >= 2 ? auvd.Count() - 2 : -1;
  }
  // At either end the walk stays put: a step back from entry 0 gives 0, the current entry, and not
  // -1.
  return std::clamp(i + iStep, INDEX(0), auvd.Count() - 1);
}
