// The resource browser's history and favourites: walking and recording the visited paths, their menus, and
// the commands those menus and keys run.

#include "editor/ResourceBrowserControl.h"
#include "editor/ResourceBrowserInternal.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/meta/ObjectClipboard.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceStock.h"
#include "core/base/Exception.h"
#include "core/base/Date.h"
#include "core/platform/KeyTable.h"
#include "core/platform/KeyboardState.h"
#include "editor/ResourceBrowserItems.h"
#include "editor/ResourceBrowserPreferences.h"
#include "editor/ThumbnailCache.h"
#include "gui/augments/InfoTipAugment.h"
#include "gui/controls/DropDownControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/BrowserPaths.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/DataDrag.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuPanel.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The one string argument of a menu command; a missing or empty one is a caller's fault.
BOOL ReadPathArgument(CString &strArgument) {
  // The result is written to strArgument before it is checked, so a caller must look at the
  // returned BOOL before using the string.
  strArgument = guiGetCmdArgString(0);
  if (!guiCmdArgsOK() || strArgument.Length() == 0) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return TRUE;
}

// Builds one command callback. A context that is not a browser gives 0 and the body is not run;
// otherwise the body runs and the callback gives 1. The body is pasted in as a macro argument, so
// it may return early by itself, but a comma outside parentheses would split it into two
// arguments.
#define BROWSER_COMMAND(name, body)                                                                            \
  INDEX name(void *pContext) {                                                                                 \
    CResourceBrowserControl *prbc = rbcBrowserOf(pContext);                                                       \
    if (prbc == nullptr) return 0;                                                                             \
    body;                                                                                                      \
    return 1;                                                                                                  \
  }

// A bad argument still returns 1, the same as a click that was carried out; 0 is left for a
// context without a browser.
BROWSER_COMMAND(CmdHistoryClicked, CString str; if (!ReadPathArgument(str)) return 1; prbc->OnHistoryClicked(str))
BROWSER_COMMAND(CmdFavouriteClicked, CString str; if (!ReadPathArgument(str)) return 1; prbc->OnFavouriteClicked(str))
BROWSER_COMMAND(CmdWalkBackward, prbc->WalkHistory(-1))
BROWSER_COMMAND(CmdWalkForward, prbc->WalkHistory(1))
BROWSER_COMMAND(CmdHistoryMenu, prbc->SpawnBrowserMenu(IDENT("Menu.HistoryMenu"), IDENT("Ident.HistoryButton")))
BROWSER_COMMAND(CmdFavoritesMenu, prbc->SpawnBrowserMenu(IDENT("Menu.FavoritesMenu"), IDENT("Ident.FavoritesButton")))

CCmdArgList *StringArgs(const CString &str) {
  // The caller owns the list. The menu fillers delete it right after AddItem, which relies on the
  // menu item not keeping this pointer.
  CCmdArgList *pcal = guiCreateCmdArgList();
  pcal->cal_avarVariants.Push(CVariant::FromString(str.ConstData()));
  return pcal;
}

} // namespace

void rbcEnsureBrowserHandler() {
  // While the handler exists a repeated call ends here, so no command is registered twice.
  if (guiFindCommandHandler(IDENT(RBC_HANDLER)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(RBC_HANDLER));
  // The two click commands are found by name: the menu fillers put the same strings into their
  // items, so a rename has to be made in both places.
  CCommandHandler::RegisterCommand(pch, "ResourceBrowser.OnHistoryClicked", "", &CmdHistoryClicked, nullptr);
  CCommandHandler::RegisterCommand(pch, "ResourceBrowser.OnFavouriteClicked", "", &CmdFavouriteClicked, nullptr);
  CCommandHandler::RegisterCommand(pch, "ResourceBrowser.OnHistoryWalkBackward", "", &CmdWalkBackward, nullptr);
  CCommandHandler::RegisterCommand(pch, "ResourceBrowser.OnHistoryWalkForward", "", &CmdWalkForward, nullptr);
  CCommandHandler::RegisterCommand(pch, "ResourceBrowser.HistoryMenu", "", &CmdHistoryMenu, nullptr);
  CCommandHandler::RegisterCommand(pch, "ResourceBrowser.FavoritesMenu", "", &CmdFavoritesMenu, nullptr);
  // These commands join the same handler, so the early return above covers them as well.
  rbcRegisterBrowserCommands(pch);
}

// ---- History and favourites ---------------------------------------------------------------------------------

void CResourceBrowserControl::RecordHistory(const CString &strPath) {
  // The display name is handed over with the path, and the history menu later shows the entry's
  // uvd_strName instead of asking for the name again.
  rbpRecordHistory(*rbpGetPreferences(), strPath, guiGetBrowserPathDisplayName(strPath));
}

// Gives an index into the history, or a negative number when the current path is not in it;
// FillHistoryMenu depends on that.
INDEX CResourceBrowserControl::FindCurrentInHistory() { return rbpFindDir(rbpGetPreferences()->rbp_auvdHistory, rbc_strPath); }

// The commands pass -1 for backward and 1 for forward. The answer is an index into the history,
// and a negative one leaves the browser where it is.
void CResourceBrowserControl::WalkHistory(INDEX iStep) {
  CResourceBrowserPreferences &rbp = *rbpGetPreferences();
  const INDEX iTarget = rbpWalkHistory(rbp, rbc_strPath, guiGetBrowserPathDisplayName(rbc_strPath), iStep);
  if (iTarget < 0) return;
  // Taken as a string of its own, not as a reference into the array, so the path stays usable if
  // the history changes during SetPath.
  const CString strTarget = rbp.rbp_auvdHistory[iTarget].uvd_strVirtualDir;
  // Unlike OnHistoryClicked, no RecordHistory call follows: a step moves within the list and is
  // not a new visit.
  SetPath(strTarget, FALSE);
}

void CResourceBrowserControl::OnHistoryClicked(const CString &strPath) {
  if (strPath.Length() == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The folder may have gone since the menu was filled. The click is then dropped without a
  // message and the path stays as it was.
  if (!guiIsBrowsableDirectory(strPath)) return;
  SetPath(strPath, FALSE);
  // Records the browser's own path after SetPath, not the argument, so the entry agrees with the
  // path that FindCurrentInHistory looks for.
  RecordHistory(rbc_strPath);
}

// One command serves the whole favourites menu: its argument is either one of two keywords or a
// path. The keywords are tested first and without regard to case, so a path spelled like one of
// them would not be opened.
void CResourceBrowserControl::OnFavouriteClicked(const CString &strArgument) {
  if (strArgument.Length() == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (strArgument.EqualsNoCase("AddToFavorites")) {
    AddCurrentToFavorites();
  } else if (strArgument.EqualsNoCase("RemoveCurrDirFromFavorites")) {
    RemoveCurrentFromFavorites();
  } else if (guiIsBrowsableDirectory(strArgument)) {
    Browse(strArgument);
  }
}

// Works on the folder shown, since the menu's argument is only the keyword here.
void CResourceBrowserControl::AddCurrentToFavorites() {
  rbpAddFavorite(*rbpGetPreferences(), rbc_strPath, guiGetBrowserPathDisplayName(rbc_strPath));
}

// The path alone picks the entry to remove; no display name is needed.
void CResourceBrowserControl::RemoveCurrentFromFavorites() { rbpRemoveFavorite(*rbpGetPreferences(), rbc_strPath); }

void CResourceBrowserControl::FillHistoryMenu(IMenuPanel *pimp) {
  CResourceBrowserPreferences &rbp = *rbpGetPreferences();
  // This shortens the stored history itself, not just the menu. It has to come before the loop,
  // which relies on fixed indexes and on the last one being known.
  rbpDropEntries(rbp.rbp_auvdHistory, &rbcKeepBrowsable);
  CGuiNode *pgnSelect = nullptr;
  for (INDEX i = 0; i < rbp.rbp_auvdHistory.Count(); i++) {
    const CUserVirtualDir &uvd = rbp.rbp_auvdHistory[i];
    const BOOL bCurrent = rbcSamePath(uvd.uvd_strVirtualDir, rbc_strPath);
    CCmdArgList *pcal = StringArgs(uvd.uvd_strVirtualDir);
    IMenuItem *pimi = pimp->AddItem(uvd.uvd_strName, IDENT("ResourceBrowser.OnHistoryClicked"), pcal,
                                    guiGetBrowserDirectoryIcon(uvd.uvd_strVirtualDir, bCurrent));
    guiDeleteCmdArgList(pcal);
    CGuiNode *pgn = pimi != nullptr ? pimi->GetNode() : nullptr;
    // Only the first match is taken, so a duplicate further down does not move the selection.
    if (bCurrent && pgnSelect == nullptr) pgnSelect = pgn;
    // Falls back to the last row when the current path is not in the history. With three entries
    // and no match, row 2 is selected in the final turn; the search runs in that turn only.
    if (i == rbp.rbp_auvdHistory.Count() - 1 && FindCurrentInHistory() < 0) pgnSelect = pgn;
  }
  // An empty history leaves nothing to select.
  if (pgnSelect != nullptr) pimp->SelectItem(pgnSelect);
}

void CResourceBrowserControl::FillFavoritesMenu(IMenuPanel *pimp) {
  CResourceBrowserPreferences &rbp = *rbpGetPreferences();
  rbpDropEntries(rbp.rbp_auvdFavorites, &rbcKeepBrowsable);
  BOOL bCurrentIsFavourite = FALSE;
  for (INDEX i = 0; i < rbp.rbp_auvdFavorites.Count(); i++) {
    const CUserVirtualDir &uvd = rbp.rbp_auvdFavorites[i];
    const BOOL bCurrent = rbcSamePath(uvd.uvd_strVirtualDir, rbc_strPath);
    // Gathered over all entries, because the last menu item can only be chosen once it is known
    // whether the current folder is among them.
    bCurrentIsFavourite |= bCurrent;
    CCmdArgList *pcal = StringArgs(uvd.uvd_strVirtualDir);
    pimp->AddItem(uvd.uvd_strName, IDENT("ResourceBrowser.OnFavouriteClicked"), pcal,
                  guiGetBrowserDirectoryIcon(uvd.uvd_strVirtualDir, bCurrent));
    guiDeleteCmdArgList(pcal);
  }
  pimp->AddSeparator();
  // These two words must match the ones OnFavouriteClicked tests for; any other word would be
  // treated there as a path.
  CCmdArgList *pcal = StringArgs(CString(bCurrentIsFavourite ? "RemoveCurrDirFromFavorites" : "AddToFavorites"));
  IMenuItem *pimi = pimp->AddItem(CString(bCurrentIsFavourite ? "&Remove from favorites" : "&Add to favorites"),
                                  IDENT("ResourceBrowser.OnFavouriteClicked"), pcal, IDENT());
  guiDeleteCmdArgList(pcal);
  // The add or remove item is the one selected, even when the current folder has a row above.
  if (pimi != nullptr) pimp->SelectItem(pimi->GetNode());
}

void CResourceBrowserControl::SpawnBrowserMenu(IDENT idMenu, IDENT idButton) {
  IMenuAugment *pima = guiFindMenuAugment(this);
  if (pima == nullptr) return;
  CGuiNode *pgnButton = nullptr;
  IHolderDecorator *pihd = IHolderDecorator::Find(guiGetNodeInterface(this), IDENT(RBC_HOLDER), 0);
  // The button is searched for only below the toolbar holder. With an empty identifier, no holder
  // or no such button, the menu is still spawned, but without a box to place it by.
  if (idButton != IDENT() && pihd != nullptr) pgnButton = guiFindNodeByIdentifier(pihd->GetNode(), idButton, FALSE, TRUE);
  if (pgnButton != nullptr) {
    // The box is a local variable passed by address, so it is valid only during the SpawnMenu
    // call.
    const Box2l box = guiGetNodeScreenBox(pgnButton);
    pima->SpawnMenu(idMenu, &box);
  } else {
    pima->SpawnMenu(idMenu, nullptr);
  }
}
