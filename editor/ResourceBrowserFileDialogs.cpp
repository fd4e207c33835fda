// The resource browser as the list of the file dialogs: the mask, the chosen resources and the state
// kept under an instance's identifier.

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

// ---- The file dialogs' list ---------------------------------------------------------------------------------

void CResourceBrowserControl::SetMultiSelect(BOOL bOn) { SetListSelectionMode(bOn ? 1 : 0); }
void CResourceBrowserControl::SetDirectoryMode(BOOL bOn) { SetDirectoriesOnly(bOn); }

// The filter is built anew from this one mask, so masks given by earlier calls are not carried
// over into it.
void CResourceBrowserControl::SetMask(const ResourceMask &rm) {
  ResourceFilter rf;
  rf.AddMask(rm);
  SetResourceFilter(rf);
}

// The selection follows only if the path is found among the rows; otherwise the present selection
// stays.
void CResourceBrowserControl::SelectPath(const CString &strPath) {
  if (FocusPath(strPath)) SelectFocusedOnly();
}

// Turns row paths into file and name pairs, adding to avr without clearing it. Empty paths, drive
// roots, the top and real directories are left out.
void rbcAppendResources(const CStaticStackArray<CString> &astr, CStaticStackArray<VirtualResource> &avr) {
  for (INDEX i = 0; i < astr.Count(); i++) {
    // A path counts as a directory here only if it is browsable, does not end with a bar and is a
    // directory on disk; one that fails any of the three goes on to be split.
    if (astr[i].Length() == 0 || (guiIsBrowsableDirectory(astr[i]) && !rbcEndsWithBar(astr[i]) && filIsDirectory(astr[i])) ||
        guiIsDriveRootPath(astr[i]) || guiIsBrowserTopPath(astr[i])) {
      continue;
    }
    CString strFile, strName;
    resSplitResourcePath(astr[i], strFile, strName);
    avr.Push(guiMakeVirtualResource(strFile, strName));
  }
}

// Gives the selected resources. Directory rows are dropped by their row kind first, and
// rbcAppendResources then filters the remaining paths.
void CResourceBrowserControl::GetSelection(CStaticStackArray<VirtualResource> &avr) {
  CStaticStackArray<CListControlItem *> aplci;
  GetSelectedItems(aplci, TRUE);
  CStaticStackArray<CString> astr;
  for (INDEX i = 0; i < aplci.Count(); i++) {
    if (!static_cast<CResourceBrowseItem *>(aplci[i])->IsDirectoryRow()) astr.Push(static_cast<CResourceBrowseItem *>(aplci[i])->rbi_strPath);
  }
  rbcAppendResources(astr, avr);
}

// Like GetSelection, but over every row of the list, selected or not.
void CResourceBrowserControl::GetItems(CStaticStackArray<VirtualResource> &avr) {
  CStaticStackArray<CString> astr;
  for (INDEX i = 0; i < lst_apItems.Count(); i++) {
    CResourceBrowseItem *prbi = static_cast<CResourceBrowseItem *>(lst_apItems[i]);
    if (!prbi->IsDirectoryRow()) astr.Push(prbi->rbi_strPath);
  }
  rbcAppendResources(astr, avr);
}

// The state is kept under the given identifier, so RestoreState must be called with the same one
// to find it.
void CResourceBrowserControl::StoreState(IDENT idInstance) {
  CResourceBrowserInstanceData rbid;
  rbid.rbid_idBrowserID = idInstance;
  StoreInstanceData(rbid);
  guiSetBrowserInstanceData(rbid);
}

void CResourceBrowserControl::RestoreState(IDENT idInstance) {
  const CResourceBrowserInstanceData *prbid = guiFindBrowserInstanceData(idInstance);
  if (prbid == nullptr) {
    // Without a stored state the browser opens at a default place, which depends on whether
    // virtual drives are allowed.
    SetPath(rbc_bAllowVirtualDrives ? CString("") : CString("$/"), FALSE);
    return;
  }
  // Works on a copy, so the values stay the same even if the stored record changes while they are
  // being applied.
  const CResourceBrowserInstanceData rbid = *prbid;
  ApplyInstanceData(rbid);
}

BOOL CResourceBrowserControl::IsRootPath(const CString &strPath) { return guiIsBrowserTopPath(strPath); }

// Returns 1 only for a plain disk path. The top, a custom tree and a resource inside a file all
// give 0, so "a.ext|part" is 0 even when "a.ext" lies on disk.
INDEX CResourceBrowserControl::GetPathKind(const CString &strPath) {
  if (guiIsBrowserTopPath(strPath) || rbcStr(strPath).find('|') != std::string::npos) return 0;
  return guiGetBrowserPathKind(strPath) == BPK_DISK ? 1 : 0;
}

// This and the next two pass straight on to the shared path functions, so the dialogs name and
// classify paths just as the browser does.
CString CResourceBrowserControl::GetItemName(const CString &strPath) { return guiGetBrowserItemName(strPath); }
CString CResourceBrowserControl::GetDisplayPath(const CString &strPath) { return guiGetBrowserPathDisplayName(strPath); }
BOOL CResourceBrowserControl::IsBrowsableDirectory(const CString &strPath) { return guiIsBrowsableDirectory(strPath); }
