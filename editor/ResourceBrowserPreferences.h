#pragma once
// What every resource browser of the program shares: the folders visited (oldest first), the favourite
// folders, the limits of both lists, where rows with a thumbnail sort among rows without one, the questions
// asked before file operations, and the last search masks. One object, saved by the preference system on
// the page "Gui/Resource browser" of "EngineGUI".
//
// The lists come from the profile, so they are taken as they are: a limit below 1 counts as 1 (and is
// written back so), a huge one never trims, and an empty or vanished path stays stored until the menu that
// shows it drops it.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/core/BasePreferences.h"

// One remembered folder: its browser path and the name it was shown under when it was remembered.
class CUserVirtualDir {
  MD_DECLARE_STRUCT(CUserVirtualDir)
public:
  CString uvd_strName;
  CString uvd_strVirtualDir;
};

enum IconSortingStyle : INDEX {
  ISS_NONE = 0,
  ISS_ICONS_BIGGER = 1,
  ISS_ICONS_SMALLER = 2,
};
MD_DECLARE_ENUM(IconSortingStyle);

class CResourceBrowserPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CResourceBrowserPreferences)
public:
  CResourceBrowserPreferences();
  CStaticStackArray<CUserVirtualDir> rbp_auvdHistory;
  CStaticStackArray<CUserVirtualDir> rbp_auvdFavorites;
  INDEX rbp_iMaxHistoryDirectories = 20;
  INDEX rbp_iMaxFavouriteDirectories = 20;
  BOOL rbp_bAskForDelete = TRUE;
  BOOL rbp_bAskForCopy = FALSE;
  BOOL rbp_bAskForMove = TRUE;
  IconSortingStyle rbp_issIconsSortingStyle = ISS_ICONS_BIGGER;
  CString rbp_strLastSearchFileMask;
  CString rbp_strLastSearchTextMask;
  // A new object holds the defaults already.
  void SetDefaults() override {}
};

// A new object with the defaults (the page's create function).
CBasePreferences *rbpCreatePreferences();
// Makes the object the shared one, deleting the one it replaces; null deletes the shared one.
void rbpSetPreferences(CBasePreferences *pbp);
// The shared object; made with the defaults on first use, so a browser works before the page registered.
CResourceBrowserPreferences *rbpGetPreferences();
// The shared object as it is: null before the page or a first use made one.
CResourceBrowserPreferences *rbpPeekPreferences();
// Registers "Gui/Resource browser" of "EngineGUI" (a start registration of the GUI).
void rbpRegisterPreferences();

// The first entry whose path equals the path without regard to case; -1 when none.
INDEX rbpFindDir(const CStaticStackArray<CUserVirtualDir> &auvd, const CString &strPath);
// A visit: the path's older entries go, then the oldest entries while the list is full, then the path is
// appended newest. The limit is raised to 1 in the preferences first when it is below.
void rbpRecordHistory(CResourceBrowserPreferences &rbp, const CString &strPath, const CString &strName);
// Appends a favourite after dropping the oldest while the list is full; duplicates stay (the menu offers
// adding only for a folder that is no favourite).
void rbpAddFavorite(CResourceBrowserPreferences &rbp, const CString &strPath, const CString &strName);
// Removes the first favourite of the path; FALSE when there is none.
BOOL rbpRemoveFavorite(CResourceBrowserPreferences &rbp, const CString &strPath);
// Removes the first favourite whose shown name equals the name without regard to case; FALSE when none.
BOOL rbpRemoveNamedFavorite(CResourceBrowserPreferences &rbp, const CString &strName);
// Drops the entries the test refuses, keeping the order of the others.
void rbpDropEntries(CStaticStackArray<CUserVirtualDir> &auvd, BOOL (*pfKeep)(const CString &strPath));
// The history entry a walk by iStep (-1 back, 1 forward) goes to from the current path, or -1 when the walk
// goes nowhere. From a path outside the history a walk back records the path first (with its name) and goes
// to the entry before it; a walk forward from there goes nowhere. The order of the list never changes
// otherwise.
INDEX rbpWalkHistory(CResourceBrowserPreferences &rbp, const CString &strCurrent, const CString &strCurrentName,
                     INDEX iStep);
