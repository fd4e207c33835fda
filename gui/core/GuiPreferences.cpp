/*
 * Manages the active settings object of the GUI and gives the rest of the program access to it.
 * The service start registers a factory and an apply function for the preference page and ties
 * three toggles to built-in commands. Getters, toggles and list functions fetch the active object
 * anew on each call and cope with there being none. The recent files and browser records live
 * inside that object, so making another object active swaps them together with the flags.
 */
#include "gui/core/GuiPreferences.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/EngineGui.h"
#include "gui/core/Preferences.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(BrowserViewStyle)
  MD_VALUE(BVS_FILE, "File")
  MD_VALUE(BVS_THUMBNAILS_ONLY, "Thumbnails only")
  MD_VALUE(BVS_THUMBNAILS_DETAIL, "Thumbnails details")
  MD_VALUE(BVS_THUMBNAILS_MAX, "Thumbnails max, details")
MD_END_ENUM();

MD_BEGIN_CLASS(CResourceBrowserInstanceData, void, 6, MDO_CREATABLE)
  MD_MEMBER(rbid_idBrowserID, "8").Label("Requester")
  MD_MEMBER(rbid_strExtendedPath, "6").Label("Extended path")
  MD_MEMBER(rbid_vvsBrowserViewStyle, "3").Label("View style")
  MD_MEMBER(rbid_slIconWidth, "7").Label("Icon width")
  MD_MEMBER(rbid_slIconHeight, "9").Label("Icon height")
MD_END_CLASS();

MD_BEGIN_CLASS(CGuiPreferences, CBasePreferences, 10, MDO_CREATABLE)
  MD_MEMBER(gp_bForceMDCodeNames, "1").Type("BOOL")
  MD_MEMBER(gp_bUseMetaTreeModifiers, "2").Type("BOOL")
  MD_MEMBER(gp_bUseDataPathRouters, "3").Type("BOOL")
  MD_MEMBER(gp_bHighlightFocusedControl, "4").Type("BOOL")
  MD_MEMBER(gp_bHighlightHoveredControl, "5").Type("BOOL")
  MD_MEMBER(gp_bShowUnhandledCommands, "11").Type("BOOL")
  MD_MEMBER(gp_bOpenLastFileOnStartup, "6").Type("BOOL").Label("Open last used file on startup")
  MD_MEMBER(gp_ctMaxRecentlyUsedFiles, "7").Label("Max recently used files")
  MD_MEMBER(gp_bUndoSelection, "12").Type("BOOL").Label("Undo selection")
  MD_MEMBER(gp_astrRecentFiles, "8").Label("Recent files").Flags(SMF_NEW | SMF_RESIZE)
  MD_MEMBER(gp_arbidBrowserInstanceData, "15").Label("Browser instance data").Flags(SMF_NEW | SMF_RESIZE)
MD_END_CLASS();

namespace {

// Flips the flag in the active object only; nothing here writes the preference file. Without an
// active object the command has no effect.
void ToggleCodeNames() {
  CGuiPreferences *pgp = guiGetGuiPreferences();
  if (pgp != nullptr) pgp->gp_bForceMDCodeNames = !pgp->gp_bForceMDCodeNames;
}
void ToggleTreeModifiers() {
  CGuiPreferences *pgp = guiGetGuiPreferences();
  if (pgp != nullptr) pgp->gp_bUseMetaTreeModifiers = !pgp->gp_bUseMetaTreeModifiers;
}
void ToggleRouters() {
  CGuiPreferences *pgp = guiGetGuiPreferences();
  if (pgp != nullptr) pgp->gp_bUseDataPathRouters = !pgp->gp_bUseDataPathRouters;
}

// The cast is unchecked. It holds because the page is registered together with
// guiCreateGuiPreferences, which makes nothing but CGuiPreferences objects; keep the two functions
// paired.
void ApplyGuiPreferences(CBasePreferences *pbp) { guiSetGuiPreferences(static_cast<CGuiPreferences *>(pbp)); }

} // namespace

CGuiPreferences::CGuiPreferences() {
  gp_astrRecentFiles.ssa_ctGrowStep = 16;
  gp_arbidBrowserInstanceData.ssa_ctGrowStep = 16;
}

CBasePreferences *guiCreateGuiPreferences() { return memNew<CGuiPreferences>(); }

// Takes ownership of the new object: the next call with a different one deletes it. Pointers into
// the old object, such as a result of guiFindBrowserInstanceData, end here.
void guiSetGuiPreferences(CGuiPreferences *pgp) {
  CGuiPreferences *pgpOld = guiGetGuiPreferences();
  // Applying the object that is already active must stop here, or it would be deleted while still
  // in use.
  if (pgpOld == pgp) return;
  // The switch comes before the deletion, so the active pointer does not refer to a freed object
  // in between.
  guiSetActiveGuiPreferences(pgp);
  memDeleteObject(pgpOld);
}

void guiRegisterGuiPreferences() {
  guiRegisterPreferencePage(IDENT("Gui"), "EngineGUI", &guiCreateGuiPreferences, &ApplyGuiPreferences, nullptr);
  guiSetBuiltInCommandEffect(IDENT("ToggleMetaDataCodeNames"), &ToggleCodeNames);
  guiSetBuiltInCommandEffect(IDENT("ToggleMetaTreeModifiers"), &ToggleTreeModifiers);
  guiSetBuiltInCommandEffect(IDENT("ToggleDataPathRouters"), &ToggleRouters);
}

// The fallback in this getter and the three after it repeats the member's initial value in the
// class, so a changed default has to be changed in both places.
BOOL guiGetForceMDCodeNames() {
  const CGuiPreferences *pgp = guiGetGuiPreferences();
  return pgp != nullptr ? pgp->gp_bForceMDCodeNames : FALSE;
}
BOOL guiGetUseMetaTreeModifiers() {
  const CGuiPreferences *pgp = guiGetGuiPreferences();
  return pgp != nullptr ? pgp->gp_bUseMetaTreeModifiers : TRUE;
}
BOOL guiGetUseDataPathRouters() {
  const CGuiPreferences *pgp = guiGetGuiPreferences();
  return pgp != nullptr ? pgp->gp_bUseDataPathRouters : TRUE;
}
BOOL guiGetShowUnhandledCommands() {
  const CGuiPreferences *pgp = guiGetGuiPreferences();
  return pgp != nullptr ? pgp->gp_bShowUnhandledCommands : FALSE;
}

void guiRemoveRecentFile(const CString &strPath) {
  CGuiPreferences *pgp = guiGetGuiPreferences();
  if (pgp == nullptr) return;
  CStaticStackArray<CString> &astr = pgp->gp_astrRecentFiles;
  // Runs from the end so that entries moving down after a deletion have been compared already. An
  // empty list starts at -1 and skips the loop.
  for (INDEX i = astr.Count() - 1; i >= 0; i--) {
    if (astr[i].EqualsNoCase(strPath.ConstData())) astr.Delete(i);
  }
}

void guiAddRecentFile(const CString &strPath) {
  CGuiPreferences *pgp = guiGetGuiPreferences();
  if (pgp == nullptr) return;
  // Dropping the old entry first keeps the path unique and makes it the newest: adding "A" to "a",
  // "b", "c" leaves "b", "c", "A".
  guiRemoveRecentFile(strPath);
  CStaticStackArray<CString> &astr = pgp->gp_astrRecentFiles;
  astr.Push(strPath);
  INDEX ctMax = pgp->gp_ctMaxRecentlyUsedFiles;
  // Only the local copy is clamped, the stored setting stays as it is. A maximum of -5 counts as 0
  // and empties the list, the path just pushed included; 1000 counts as 255.
  ctMax = ctMax < 0 ? 0 : (ctMax > 255 ? 255 : ctMax);
  while (astr.Count() > ctMax) astr.Delete(0);
}

// The result points into the array of the active object, so use it at once rather than keep it.
CResourceBrowserInstanceData *guiFindBrowserInstanceData(IDENT idBrowser) {
  CGuiPreferences *pgp = guiGetGuiPreferences();
  if (pgp == nullptr) return nullptr;
  CStaticStackArray<CResourceBrowserInstanceData> &arbid = pgp->gp_arbidBrowserInstanceData;
  for (INDEX i = 0; i < arbid.Count(); i++) {
    if (arbid[i].rbid_idBrowserID == idBrowser) return &arbid[i];
  }
  return nullptr;
}

void guiSetBrowserInstanceData(const CResourceBrowserInstanceData &rbid) {
  CGuiPreferences *pgp = guiGetGuiPreferences();
  if (pgp == nullptr) return;
  CResourceBrowserInstanceData *prbid = guiFindBrowserInstanceData(rbid.rbid_idBrowserID);
  // Appending only when no record has this id is what keeps one record per browser, which the
  // search relies on since it stops at the first match.
  if (prbid != nullptr) *prbid = rbid;
  else pgp->gp_arbidBrowserInstanceData.Push(rbid);
}

void guiStoreBrowserInstanceData(IDENT idRequester, const CResourceBrowserInstanceData &rbid) {
  // Works on a copy because the id must change and the caller's record is constant. A record read
  // under "X" and stored for "Y" updates or adds the entry of "Y" and leaves that of "X" alone.
  CResourceBrowserInstanceData rbidStored = rbid;
  rbidStored.rbid_idBrowserID = idRequester;
  guiSetBrowserInstanceData(rbidStored);
}

// At the GUI start, after the preference holder exists.
SVC_DECLARE_SERVICE(GuiPreferences, EngineGUI, 0, 100, SST_AUTOMATIC, guiRegisterGuiPreferences, nullptr);
