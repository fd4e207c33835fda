/*
 * Supplies the developer tools of the GUI: a dialog that shows the command router tree, the memory
 * tracker's commands and the filler of a developer menu. A static initializer queues
 * InstallDebugTools as a start registration; that hooks up the toggle and the menu filler, then
 * registers commands and shortcuts on the debug handler. The toggle keeps its dialog in one shared
 * handle, which tells it whether to open or close and which the dialog clears when its host ends.
 * The tree is filled once, while the dialog's controls are created, by walking down recursively
 * from the super router.
 */
#include "editor/DebugCommands.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/MemoryTracker.h"
#include "core/resources/Handle.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiDebugger.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeRect.h"
#include "gui/panels/MenuPanel.h"

namespace {

// Names the tree's only column: AddColumn and the SetTextValue calls must use the same identifier
// for the text to land in it.
const char *const COLUMN_ROUTER_NAME = "Column.RouterName";
// Routers form a tree that code builds; a deeper chain than this is a loop, not a layout.
constexpr INDEX MAX_ROUTER_DEPTH = 64;
// Modifiers take the top three bits and are combined with a key number in the low ones: KEY_CTRL |
// KEY_SHIFT | 68 gives 0xA0000044.
constexpr ULONG KEY_CTRL = 0x80000000UL, KEY_ALT = 0x40000000UL, KEY_SHIFT = 0x20000000UL;

// The one slot for the open dialog, empty while none is open. Being a function's static, it is
// built at the first call.
Handle<CDialog> &OpenCommandPath() {
  static Handle<CDialog> s_hd;
  return s_hd;
}

CString IdentText(IDENT id) { return CString(id.ConstData()); }

void AddTextRow(CTreeGridControl *ptgc, CTreeGridNode *ptgnParent, const CString &strText) {
  CTreeGridNode *ptgn = ptgc->AddNode(ptgnParent, FALSE, FALSE, TRUE, IDENT());
  if (ptgn != nullptr) ptgc->SetTextValue(ptgn, IDENT(COLUMN_ROUTER_NAME), strText, IDENT());
}

// Everything with a flag set: plain handling of both commands and shortcuts, nothing blocked.
constexpr ULONG PLAIN_ROUTER_MASK = CRF_BLOCK_COMMANDS | CRF_BLOCK_KEYBOARD | CRF_HANDLE_COMMANDS | CRF_HANDLE_SHORTCUTS;
constexpr ULONG PLAIN_ROUTER_FLAGS = CRF_HANDLE_COMMANDS | CRF_HANDLE_SHORTCUTS;

void BindDebugShortcut(CCommandHandler *pch, const char *strCommand, ULONG ulKeyCode) {
  CCommandHandler::BindShortcut(pch, strCommand, strCommand, ulKeyCode, CAE_DIRECT_KEYPRESS, nullptr);
}

} // namespace

BOOL CCommandPathDlg::CreateControls() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return FALSE;
  const CGNodeRect rc(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(20));
  CBaseControl *pbc = guiCreateControl(pgnHost, IDENT("Control.TreeGrid"), rc, IDENT());
  CTreeGridControl *ptgc = pbc != nullptr ? guiGetTreeGridControl(CGuiObject::GetInterface(pbc)) : nullptr;
  if (ptgc == nullptr) return FALSE;
  ptgc->AddColumn("Name", IDENT(), 1.0f, IDENT(COLUMN_ROUTER_NAME));
  // The super router is no entry of a sub-router list, so its type and priority are given here;
  // its row reads "CommandRouter.Super [1000]".
  AddRouter(ptgc, nullptr, guiGetSuperCommandRouter(), IDENT("CommandRouter.Super"), 1000, 0);
  return TRUE;
}

// Empties the slot only when it holds this very dialog, so that the next toggle opens a new one
// instead of closing one that has ended.
BOOL CCommandPathDlg::OnHostTerminate() {
  if (OpenCommandPath().Get() == this) OpenCommandPath() = nullptr;
  return FALSE;
}

// Rows under a router keep a fixed order: disabled shortcuts, sub-routers not marked post, the
// handler, the other flags, then the post routers. A null router adds nothing.
void CCommandPathDlg::AddRouter(CTreeGridControl *ptgc, CTreeGridNode *ptgnParent, CCommandRouter *pcr,
                                IDENT idType, INDEX iPriority, INDEX iDepth) {
  if (pcr == nullptr) return;
  // The super router has depth 0, so rows exist for depths 0 to 63; a router reached at depth 64
  // is logged and not entered, which ends the recursion on a loop.
  if (iDepth >= MAX_ROUTER_DEPTH) {
    conError("Command path: routers nest deeper than %1 levels under '%2'; the rest is not shown\n",
             MAX_ROUTER_DEPTH, IdentText(idType));
    return;
  }
  CCommandHandler *pch = pcr->cr_pfnGetHandler != nullptr ? pcr->cr_pfnGetHandler(pcr->cr_pvData) : nullptr;
  const ULONG ulFlags = pcr->cr_ulFlags;
  // A leaf would have no rows below it: no sub-routers, no handler, both handle bits set and both
  // block bits clear. One set block bit makes the masked value differ, and the row becomes a
  // parent.
  const BOOL bLeaf = pcr->cr_acrSubRouters.Count() == 0 && (ulFlags & PLAIN_ROUTER_MASK) == PLAIN_ROUTER_FLAGS &&
                     pch == nullptr;
  CTreeGridNode *ptgn = ptgc->AddNode(ptgnParent, !bLeaf, FALSE, TRUE, IDENT());
  if (ptgn == nullptr) return;
  const CString strType = IdentText(idType);
  ptgc->SetTextValue(ptgn, IDENT(COLUMN_ROUTER_NAME), strPrintF("%1 [%2]", strType, iPriority), IDENT());

  if (!(ulFlags & CRF_HANDLE_SHORTCUTS)) AddTextRow(ptgc, ptgn, strPrintF("(%1.ShortcutsDisabled)", strType));
  for (INDEX i = 0; i < pcr->cr_acrSubRouters.Count(); i++) {
    const CommandSubRouter &csr = pcr->cr_acrSubRouters[i];
    if (!csr.csr_bPostRouter) AddRouter(ptgc, ptgn, csr.csr_pcrRouter, csr.csr_idType, csr.csr_iPriority, iDepth + 1);
  }
  if (pch != nullptr) {
    const CString strName = pch->ch_idName.IsEmpty() ? CString("<unnamed>") : IdentText(pch->ch_idName);
    AddTextRow(ptgc, ptgn, strPrintF("HANDLER<%1>", strName));
  }
  if (!(ulFlags & CRF_HANDLE_COMMANDS)) AddTextRow(ptgc, ptgn, strPrintF("(%1.CommandsDisabled())", strType));
  if (ulFlags & CRF_BLOCK_COMMANDS) AddTextRow(ptgc, ptgn, strPrintF("(*%1.BlockCommands()*)", strType));
  if (ulFlags & CRF_BLOCK_KEYBOARD) AddTextRow(ptgc, ptgn, strPrintF("(*%1.BlockKeyboards()*)", strType));
  // A second pass over the same list, as the post routers' rows must come after the handler's.
  for (INDEX i = 0; i < pcr->cr_acrSubRouters.Count(); i++) {
    const CommandSubRouter &csr = pcr->cr_acrSubRouters[i];
    if (csr.csr_bPostRouter) AddRouter(ptgc, ptgn, csr.csr_pcrRouter, csr.csr_idType, csr.csr_iPriority, iDepth + 1);
  }
}

// The cast holds because guiToggleCommandPath, the one place that fills the slot, stores a
// CCommandPathDlg.
CCommandPathDlg *guiGetCommandPathDlg() { return static_cast<CCommandPathDlg *>(OpenCommandPath().Get()); }

// Returns 1 on each path, also when the dialog could not be created.
INDEX guiToggleCommandPath(void *) {
  CDialog *pdOpen = OpenCommandPath().Get();
  if (pdOpen != nullptr) {
    pdOpen->Close();
    OpenCommandPath() = nullptr;
    return 1;
  }
  CCommandPathDlg *pcpd = memNew<CCommandPathDlg>();
  // Held across the creation: the host's augment takes the dialog's lasting reference.
  CSmartObject::AddRef(pcpd);
  // Set before Create, so guiGetCommandPathDlg already finds the dialog while its controls are
  // being made; a failed Create has to empty it again.
  OpenCommandPath() = pcpd;
  Box2l box;
  guiGetCenteredBox(box, 640, 480);
  if (pcpd->Create(CGNodeRect(box), "Command path", IDENT(), 0x1271, IDENT("Panel.Base"), nullptr) != nullptr) {
    pcpd->Activate();
    // Given back before the modal loop, so this function holds no reference while the dialog is
    // open.
    CSmartObject::Release(pcpd);
    pcpd->DoModal();
    return 1;
  }
  // The slot is emptied before the release, which may drop the last reference.
  OpenCommandPath() = nullptr;
  CSmartObject::Release(pcpd);
  return 1;
}

INDEX guiMemTrackingSetBeginAge(void *) {
  // Read before the mark is set, so the message shows the age at the call; guiMemTrackingSetEndAge
  // reads it after setting.
  const INDEX iAge = mmtGetAllocationAge();
  conInfo("Setting begin age as %1\n", iAge);
  mmtSetTraceBeginAge();
  return 1;
}

INDEX guiMemTrackingSetEndAge(void *) {
  mmtSetTraceEndAge();
  conInfo("End age set as %1\n", mmtGetAllocationAge());
  return 1;
}

INDEX guiMemTrackingDump(void *) {
  CWaitCursorGuard wcg;
  mmtDumpDataType();
  return 1;
}

// Does nothing for a null object or one whose interface is no IMenuPanel. The items carry just
// command names, and the table in guiRegisterDebugCommands has none of them.
void guiFillDebugAppMenu(ULONG, CGuiObject *pgoMenu) {
  IMenuPanel *pimp = pgoMenu != nullptr ? dynamic_cast<IMenuPanel *>(CGuiObject::GetInterface(pgoMenu)) : nullptr;
  if (pimp == nullptr) return;
  pimp->AddItem("&Free resource stock", IDENT("FreeResourceStock"), nullptr, IDENT());
  pimp->AddItem("Show &service log", IDENT("Command.ShowServicesLog"), nullptr, IDENT());
  pimp->AddItem("Sho&w resource stock", IDENT("Command.OpenStockViewer"), nullptr, IDENT());
  pimp->AddItem("&Record stock state", IDENT("Command.RecordStockState"), nullptr, IDENT());
  pimp->AddSeparator();
  pimp->AddItem("&Dump resource stock", IDENT("DumpResourceStock"), nullptr, IDENT());
  pimp->AddItem("&View needed resources files", IDENT("ViewNeededResourceFiles"), nullptr, IDENT());
}

// Without the debug handler nothing is registered, not even the command list's command, which goes
// to the super handler.
void guiRegisterDebugCommands() {
  CCommandHandler *pchDebug = guiGetDebugCommandHandler();
  if (pchDebug == nullptr) {
    conError("The developer commands are not registered: the gui debugger has not started\n");
    return;
  }
  struct Entry {
    const char *strCommand;
    const char *strDescription;
    FCommandFunction pfExecute;
    ULONG ulKeyCode;
  };
  const Entry aeTracker[] = {
      {"Command.MemTracking_SetBeginAge", "Set begin age for memory tracker", &guiMemTrackingSetBeginAge,
       KEY_CTRL | KEY_SHIFT | 68},
      {"Command.MemTracking_SetEndAge", "Set end age for memory tracker", &guiMemTrackingSetEndAge,
       KEY_CTRL | KEY_SHIFT | 69},
      {"Command.MemTracking_DumpDataTypes", "Dump allocated meta objects", &guiMemTrackingDump,
       KEY_CTRL | KEY_SHIFT | 70},
      {"Command.MemTracking_DumpStackTrace", "Dump stack trace to allocated objects", &guiMemTrackingDump,
       KEY_CTRL | KEY_ALT | KEY_SHIFT | 70},
  };
  guiRegisterDebugDialogCommands(pchDebug);
  for (const Entry &e : aeTracker) {
    CCommandHandler::RegisterCommand(pchDebug, e.strCommand, e.strDescription, e.pfExecute, nullptr);
  }
  // A loop of its own, so that each tracker command is registered before the first of these
  // shortcuts is bound.
  for (const Entry &e : aeTracker) BindDebugShortcut(pchDebug, e.strCommand, e.ulKeyCode);
  guiRegisterCommandListCommand(guiGetSuperCommandHandler());
}

namespace {
void InstallDebugTools() {
  guiSetCommandPathToggle(&guiToggleCommandPath);
  guiSetDebugAppMenuFiller(&guiFillDebugAppMenu);
  guiRegisterDebugCommands();
}
// The comma expression makes the call during static initialization and yields true for the
// constant. It merely queues the function, so the GUI need not be running yet.
[[maybe_unused]] const bool g_bDebugToolsRegistration = (guiAddStartRegistration(&InstallDebugTools, TRUE), true);
} // namespace
