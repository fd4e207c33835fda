// The resource browser's kinds, their flat operations and the service that registers them.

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

MD_MODULE("EngineGui");

namespace {

CGuiObject *CreateBrowser() { return memNew<CResourceBrowserControl>(); }
IGuiObject *CreateBrowserInterface() { return memNew<IListControl>(); }
// Asks for the command handler again whenever a browser is initialized, besides the request made
// at registration.
void InitializeBrowser(IDENT, IGuiObject *) { rbcEnsureBrowserHandler(); }
void CompleteBrowser(IDENT idKind, IGuiObject *pgoi) {
  CResourceBrowserControl *prbc = guiGetResourceBrowser(pgoi);
  // A browser that already has its style keeps it; only an unstyled one gets the style of its
  // kind. Objects that are no resource browser are passed over.
  if (prbc != nullptr && !prbc->lst_bStyled) prbc->ApplyStyle(idKind);
}
void ClassInitNothing() {}

// The cast can't check anything: the pointer must be the one FlatResolve returned, which is a
// CResourceBrowserControl pointer. Handing in a pointer to one of its bases as void would break
// every operation below.
CResourceBrowserControl *Browser(void *p) { return static_cast<CResourceBrowserControl *>(p); }

void *FlatResolve(IGuiObject *pibc) { return guiGetResourceBrowser(pibc); }
// Gives either the whole selection or the focused row alone, whether that row is selected or not.
// The focused path goes through a list of at most one entry, so that rbcAppendResources turns it
// into a resource.
void FlatGetResources(void *p, CStaticStackArray<VirtualResource> &avr, BOOL bFocused) {
  if (!bFocused) {
    Browser(p)->GetSelection(avr);
    return;
  }
  CStaticStackArray<CString> astr;
  const CString strFocused = Browser(p)->GetFocusedPath();
  if (strFocused.Length() > 0) astr.Push(strFocused);
  rbcAppendResources(astr, avr);
}
void FlatStoreState(void *p, IDENT id) { Browser(p)->StoreState(id); }
BOOL FlatRestoreState(void *p, IDENT id) {
  // Looked up first so that the caller learns whether there was a saved state. Without one the
  // browser is left as it is.
  if (guiFindBrowserInstanceData(id) == nullptr) return FALSE;
  Browser(p)->RestoreState(id);
  return TRUE;
}
CString FlatGetPath(void *p) { return Browser(p)->GetPath(); }
// A path set from outside counts as a visit and can enter the history.
void FlatSetPath(void *p, const CString &str) { Browser(p)->SetPath(str, TRUE); }
void FlatSelectPath(void *p, const CString &str) { Browser(p)->SelectPath(str); }
void FlatSetResourceMask(void *p, const ResourceMask &rm) { Browser(p)->SetMask(rm); }
// Joins the selected resources with ";", without one at the end. Two selected resources give
// "first;second", and an empty selection gives an empty text.
CString FlatGetChosenNames(void *p) {
  CStaticStackArray<VirtualResource> avr;
  Browser(p)->GetSelection(avr);
  std::string str;
  for (INDEX i = 0; i < avr.Count(); i++) {
    str += (i > 0 ? ";" : "") + rbcStr(resMakeResourcePath(avr[i].vr_strFileName, avr[i].vr_strResourceName));
  }
  return rbcText(str);
}
// Needs no browser, as the favourites are shared. The text is tried as a shown name first and as a
// path only when no name matched, so one call removes at most one favourite.
BOOL FlatRemoveNamedEntry(const CString &strName) {
  CResourceBrowserPreferences &rbp = *rbpGetPreferences();
  return rbpRemoveNamedFavorite(rbp, strName) || rbpRemoveFavorite(rbp, strName);
}
// The option numbers are agreed with the callers and must keep their meaning. Options 0 and 1 read
// only bOn, options 2 and 3 only strText; options 1 and 3 can list the folder again.
void FlatSetOption(void *p, INDEX iOption, BOOL bOn, const CString &strText) {
  switch (iOption) {
  case 0: Browser(p)->SetMultiSelect(bOn); break;
  case 1: Browser(p)->SetDirectoriesOnly(bOn); break;
  case 2: Browser(p)->SetOwnerData(strText); break;
  case 3: Browser(p)->SetMask(strText); break;
  // An unknown option changes nothing in the browser and is only reported.
  default: DBG_CODEGUARD_ONCE(); break;
  }
}
INDEX FlatGetCount(void *p, INDEX iQuestion) {
  // Question 0 answers a yes or no as a number. Every other number is taken as the question for
  // the selected count.
  if (iQuestion == 0) return Browser(p)->rbc_bDirectoriesOnly;
  return Browser(p)->GetSelectedCount();
}
CString FlatGetText(void *p, INDEX iQuestion) {
  if (iQuestion == 0) return Browser(p)->rbc_strOwnerData;
  if (iQuestion == 1) return Browser(p)->GetMaskText();
  // Every question other than 0 and 1 ends here, so a new one needs its own test above this line.
  return Browser(p)->GetFocusedPath();
}
void FlatGetItems(void *p, CStaticStackArray<VirtualResource> &avr) { Browser(p)->GetItems(avr); }

// Fits the favourite remover set below, which hands over a path alone. Unlike FlatRemoveNamedEntry
// it never compares shown names, so a favourite whose name happens to equal the path isn't
// touched.
BOOL RemoveFavoriteOfPath(const CString &strPath) { return rbpRemoveFavorite(*rbpGetPreferences(), strPath); }

} // namespace

void guiRegisterResourceBrowserKinds() {
  for (const char *strKind : {RBC_FULL_STYLE, RBC_SYSTEM_STYLE}) {
    // A kind that is already known is skipped, so a second call registers no kind twice. The
    // operations and hooks below are set anew each time.
    if (guiFindObjectKind(IDENT(strKind)) != nullptr) continue;
    // Both kinds share these functions and differ only in their identifier, which CompleteBrowser
    // passes on to ApplyStyle.
    guiRegisterObjectKind(IDENT(strKind), IDENT("Control.List"), &CreateBrowser, &CreateBrowserInterface,
                          &InitializeBrowser, &CompleteBrowser, &ClassInitNothing);
  }
  rbcEnsureBrowserHandler();
  CBrowserFlatOperations bfo;
  // The table's callers know the browser only as an untyped pointer: this function produces it,
  // and the operations that take such a pointer get it back as their first argument.
  bfo.bfo_pfResolve = &FlatResolve;
  bfo.bfo_pfGetResources = &FlatGetResources;
  bfo.bfo_pfStoreState = &FlatStoreState;
  bfo.bfo_pfRestoreState = &FlatRestoreState;
  bfo.bfo_pfGetPath = &FlatGetPath;
  bfo.bfo_pfSetPath = &FlatSetPath;
  bfo.bfo_pfSelectPath = &FlatSelectPath;
  bfo.bfo_pfSetResourceMask = &FlatSetResourceMask;
  bfo.bfo_pfGetChosenNames = &FlatGetChosenNames;
  bfo.bfo_pfRemoveNamedEntry = &FlatRemoveNamedEntry;
  bfo.bfo_pfSetOption = &FlatSetOption;
  bfo.bfo_pfGetCount = &FlatGetCount;
  bfo.bfo_pfGetText = &FlatGetText;
  bfo.bfo_pfGetItems = &FlatGetItems;
  guiSetBrowserFlatOperations(&bfo);
  guiSetBrowserFavoriteRemover(&RemoveFavoriteOfPath);
  guiSetStringCellRowOrder(&rbiPreviewRowOrder);
}

// After the list control's kind, on which the browser builds.
SVC_DECLARE_SERVICE(ResourceBrowserControl, EngineGUI, 1, 110, SST_AUTOMATIC, guiRegisterResourceBrowserKinds, nullptr);
