/*
 * Brings the GUI up and down in a fixed order and keeps its shared state in one object that
 * State() returns. The start raises the services, makes the root node, then the controllers, and
 * last adds the idle and update callbacks and the built-in commands; the stop ends the root before
 * the controllers and the services. In between, a modal loop pumps messages and passes a quit
 * request on from its outermost level, while a step function works off layout, idle work and
 * repainting. Upper layers plug in through function pointers and start registrations, so the
 * built-in commands reach them without depending on them.
 */
#include "gui/core/EngineGui.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Date.h"
#include "core/io/FrameCallbacks.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/MessagePump.h"
#include "core/platform/Process.h"
#include "core/platform/ProgramInfo.h"
#include "core/platform/SystemWindow.h"
#include "gui/core/ActionJournal.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataDrag.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiTimers.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"
#include "gui/core/ScheduledActions.h"

#include <map>
#include <set>
#include <string>
#include <vector>

MD_MODULE("EngineGui");

// Read once per start into eg_bWindowless; a change while the GUI runs acts from the next start.
BOOL gui_bWindowlessMode = FALSE;
MD_VARIABLE_AS(gui_bWindowlessMode, "BOOL", 6, "windowless");

namespace {

template <class F> struct CCallbackPair {
  void *cp_pArgument;
  F cp_pfFunction;
};

// A list of (argument, function) pairs. A run goes over the count at entry, so a pair appended meanwhile is
// first called by the next run; removal moves the last pair into the gap.
template <class F> class CCallbackList {
public:
  // Pairs are not checked for duplicates: one added twice runs twice per pass and needs two
  // removals.
  void Add(F pf, void *pArgument) { cl_acp.Push({pArgument, pf}); }
  // Both function and argument must match, and only the first match goes. The order is not kept:
  // removing B from A, B, C, D leaves A, D, C. If the match is the last pair, it is copied onto
  // itself and the lower count alone drops it.
  void Remove(F pf, void *pArgument) {
    for (INDEX i = 0; i < cl_acp.Count(); i++) {
      if (cl_acp[i].cp_pfFunction != pf || cl_acp[i].cp_pArgument != pArgument) continue;
      cl_acp[i] = cl_acp[cl_acp.Count() - 1];
      cl_acp.ssa_ctUsed--;
      return;
    }
  }
  template <class... Args> void Run(const Args &...args) {
    const INDEX ct = cl_acp.Count();
    // The second bound matters when a callback removes pairs: with five at entry and two removed
    // during the run, the loop ends at the new count of three instead of reading past it.
    for (INDEX i = 0; i < ct && i < cl_acp.Count(); i++) {
      // The pair is copied because the callback may add or remove pairs, which can change or move
      // the array element while the call is still running.
      const CCallbackPair<F> cp = cl_acp[i];
      cp.cp_pfFunction(cp.cp_pArgument, args...);
    }
  }
  INDEX Count() const { return cl_acp.Count(); }
  void Clear() { cl_acp.Clear(); }

private:
  CStaticStackArray<CCallbackPair<F>> cl_acp;
};

struct CEngineGuiState {
  CString eg_strApplicationName = "(none)";
  CString eg_strContentPath;
  // Kept apart from the string so that an empty path, once set, still counts as an override.
  BOOL eg_bContentPathSet = FALSE;
  BOOL eg_bWindowless = FALSE;
  Handle<CGuiNode> eg_hgnRoot;
  Handle<IGuiObject> eg_hRootInterface;
  IMouseController *eg_pimc = nullptr;
  IKeyboardController *eg_pikc = nullptr;
  ICommandController *eg_picc = nullptr;
  CGuiPreferences *eg_pgpActive = nullptr;
  INDEX eg_ctModalLoops = 0;
  BOOL eg_bQuitRequested = FALSE;
  // The journal change count that WatchJournal last dealt with.
  INDEX eg_iLastJournalChange = 0;
  CCallbackList<FGuiCallback> eg_clUpdate;
  CCallbackList<FGuiCallback> eg_clPreIdle;
  CCallbackList<FGuiCallback> eg_clIdle;
  CCallbackList<FDataChangeListener> eg_clDataPreChange;
  CCallbackList<FDataChangeListener> eg_clDataPostChange;
  FGuiShellOpen eg_pfShellOpen = nullptr;
  // The map compares addresses, not characters, so both storing and looking up must go through an
  // IDENT's ConstData; a plain literal with the same text would not be found.
  std::map<const char *, FGuiAction> eg_mapEffects; // by the command's interned text
  FGuiSaveAll eg_pfSaveAll = nullptr;
  std::set<std::string> eg_setReportedMissing; // names reported by guiReportMissingOnce since the start
  std::vector<FGuiAction> eg_apfBeforeControllers;
  std::vector<FGuiAction> eg_apfAfterControllers;
};

// Created on first use, so a layer may install hooks or start registrations before
// guiStartEngineGui has run.
CEngineGuiState &State() {
  static CEngineGuiState s_eg;
  return s_eg;
}

// An effect that was set to null counts as missing, just like one never installed.
void RunEffect(const char *strCommand) {
  auto it = State().eg_mapEffects.find(IDENT(strCommand).ConstData());
  if (it != State().eg_mapEffects.end() && it->second != nullptr) {
    it->second();
    return;
  }
  guiReportMissingOnce(strCommand, "Command \"%1\" does nothing: the layer that carries it out is not installed\n");
}

INDEX ExitApplication(void *) {
  guiRequestClose(guiGetRootNode(), TRUE);
  return 1;
}

INDEX DestroyApplication(void *) {
  RunEffect("Command.DestroyApplication");
  // The root is fetched after the effect has run, since the effect may itself have terminated it;
  // the test then avoids destroying it twice.
  CGuiNode *pgnRoot = guiGetRootNode();
  if (pgnRoot != nullptr && !guiIsTerminated(pgnRoot)) guiDestroyNode(pgnRoot);
  return 1;
}

INDEX ToggleMetaDataCodeNames(void *) {
  RunEffect("ToggleMetaDataCodeNames");
  return 1;
}
INDEX ToggleMetaTreeModifiers(void *) {
  RunEffect("ToggleMetaTreeModifiers");
  return 1;
}
INDEX ToggleDataPathRouters(void *) {
  RunEffect("ToggleDataPathRouters");
  return 1;
}
INDEX ToggleFocusedControlPreview(void *) {
  RunEffect("ToggleFocusedControlPreview");
  return 1;
}
INDEX ToggleHoveredControlPreview(void *) {
  RunEffect("ToggleHoveredControlPreview");
  return 1;
}

// The link under the mouse comes from the layers that show links; opening it externally goes through the
// platform's shell open, which hands the target to the desktop as one argument, never through a shell line.
INDEX ShellOpenInternal(void *) {
  FGuiShellOpen pf = State().eg_pfShellOpen;
  if (pf == nullptr) return 1;
  // An internal link that opens no document is reported as not handled. The external command
  // answers handled whatever its function returns.
  return pf(TRUE) ? 1 : 0;
}
INDEX ShellOpenExternal(void *) {
  FGuiShellOpen pf = State().eg_pfShellOpen;
  if (pf != nullptr) pf(FALSE);
  return 1;
}

// Only saved documents count as handled: a caller that saves before it quits must not take a save that did not
// happen for one.
INDEX SaveAllDocuments(void *) {
  FGuiSaveAll pf = State().eg_pfSaveAll;
  if (pf == nullptr) {
    guiReportMissingOnce("SaveAllDocuments",
                         "Command \"%1\" does nothing: the layer that carries it out is not installed\n");
    return 0;
  }
  return pf() ? 1 : 0;
}

struct CBuiltInCommand {
  const char *bic_strCommand;
  FCommandFunction bic_pfExecute;
  ULONG bic_ulKeyCode;
};

// In the order of registration.
const CBuiltInCommand g_abicSuper[] = {
    {"Command.ExitApplication", &ExitApplication, 0x40000054},
    {"Command.DestroyApplication", &DestroyApplication, 0xC0000054},
    {"ToggleMetaDataCodeNames", &ToggleMetaDataCodeNames, 0xE0000042},
    {"ToggleMetaTreeModifiers", &ToggleMetaTreeModifiers, 0xE0000046},
    {"ToggleDataPathRouters", &ToggleDataPathRouters, 0xE0000023},
    {"ToggleFocusedControlPreview", &ToggleFocusedControlPreview, 0xE0000033},
    {"ToggleHoveredControlPreview", &ToggleHoveredControlPreview, 0xE0000035},
    {"ShellOpenInternal", &ShellOpenInternal, 0x20000054},
    {"ShellOpenExternal", &ShellOpenExternal, 0x00000054},
};
// In the order of binding.
const char *const g_astrSuperBindings[] = {
    "Command.ExitApplication",     "Command.DestroyApplication",  "ToggleMetaDataCodeNames",
    "ToggleMetaTreeModifiers",     "ToggleDataPathRouters",       "ToggleFocusedControlPreview",
    "ToggleHoveredControlPreview", "ShellOpenExternal",           "ShellOpenInternal",
};

// Registration and binding follow separate tables because their orders differ: ShellOpenInternal
// is registered before ShellOpenExternal but bound after it. The inner loop finds each bound
// name's key code in the registration table, so a name that stands only in the binding table gets
// no shortcut.
void RegisterBuiltInCommands() {
  CCommandHandler *pchSuper = guiGetSuperCommandHandler();
  for (const CBuiltInCommand &bic : g_abicSuper)
    CCommandHandler::RegisterCommand(pchSuper, bic.bic_strCommand, "", bic.bic_pfExecute, nullptr);
  for (const char *strCommand : g_astrSuperBindings) {
    for (const CBuiltInCommand &bic : g_abicSuper) {
      if (IDENT(bic.bic_strCommand) != IDENT(strCommand)) continue;
      CCommandHandler::BindShortcut(pchSuper, strCommand, "", bic.bic_ulKeyCode, CAE_DIRECT_KEYPRESS, nullptr);
    }
  }
  CCommandHandler *pchGlobal = guiGetGlobalCommandHandler();
  CCommandHandler::RegisterCommand(pchGlobal, "SaveAllDocuments", "Save all opened documents", &SaveAllDocuments,
                                   nullptr);
  CCommandHandler::BindShortcut(pchGlobal, "SaveAllDocuments", "", 0xA0000038, CAE_DIRECT_KEYPRESS, nullptr);
}

// A modal dialog's objects stay alive while it runs; the dialogs' layer tells how many run.
FGetModalDepth &ModalDepthReader() {
  static FGetModalDepth s_pf = nullptr;
  return s_pf;
}

// Without an installed reader no dialog is assumed to run, and destroyed objects are deleted on
// every idle pass.
void DeleteDestroyedObjectsWhenNoDialog(void *) {
  FGetModalDepth pf = ModalDepthReader();
  if (pf != nullptr && pf() != 0) return;
  guiDeleteDestroyedObjects();
}

void RunFrameCallbacks(void *) { sysRunPerFrameCallbacks(); }

// An undo or redo changes a document without telling its view: the document shown is drawn again. The
// active document comes from the document layer's reader, and without one there is none to draw.
void WatchJournal(void *) {
  const INDEX iChange = guiGetJournalChangeCount();
  if (iChange == State().eg_iLastJournalChange) return;
  CGuiNode *pgnDocument = guiGetActiveDocumentNode();
  if (pgnDocument != nullptr) guiInvalidateNode(pgnDocument);
  State().eg_iLastJournalChange = iChange;
}

// This filter and the two below allow everything while their controller is null, as it is when its
// creation failed.
BOOL MouseNodeFilter(CGuiNode *pgn, MouseEventType met) {
  IMouseController *pimc = State().eg_pimc;
  return pimc == nullptr || pimc->IsNodeAllowed(pgn, met);
}

BOOL ControllerAllowsCommands(CCommandRouter *pcr) {
  ICommandController *picc = State().eg_picc;
  return picc == nullptr || picc->AllowsCommands(pcr);
}

BOOL ControllerAllowsKeys(CCommandRouter *pcr) {
  ICommandController *picc = State().eg_picc;
  return picc == nullptr || picc->AllowsKeys(pcr);
}

// The controller is initialized and completed before its regulator scope is pushed, so the scope
// never refers to a half-made object. Each successful creation needs one DestroyController, which
// pops the scope again.
template <class I> I *CreateController(const char *strKind) {
  I *pi = guiCreateObjectOfClass<I>(IDENT(strKind));
  if (pi != nullptr) {
    guiInitializeObject(pi);
    guiCompleteObject(pi);
    IEventController::PushRegulatorScope(pi);
  }
  return pi;
}

// Takes the pointer by reference so that the shared state's own copy becomes null and the getters
// stop handing out the destroyed controller. A second call does nothing.
template <class I> void DestroyController(I *&pi) {
  if (pi == nullptr) return;
  IEventController::PopRegulatorScope(pi);
  guiDestroyObject(pi);
  pi = nullptr;
}

// Cuts the folder and the last extension: "C:\Tools\Editor.v2.exe" gives "Editor.v2". Dots are
// looked for only behind the last separator, so "/opt/app.d/editor" gives "editor" and not a piece
// of the folder name.
CString ProgramName() {
  CString strPath = sysGetProgramPath();
  const char *str = strPath.ConstData();
  const char *strName = str;
  for (const char *pch = str; *pch != 0; pch++) {
    if (*pch == '/' || *pch == '\\') strName = pch + 1;
  }
  const char *strDot = nullptr;
  for (const char *pch = strName; *pch != 0; pch++) {
    if (*pch == '.') strDot = pch;
  }
  return strDot != nullptr ? CString(strName, INDEX(strDot - strName)) : CString(strName);
}

} // namespace

void guiStartEngineGui(const char *strApplicationName) {
  CEngineGuiState &eg = State();
  sysCreateBackgroundBrush();
  eg.eg_strApplicationName = strApplicationName != nullptr ? strApplicationName : "";
  eg.eg_bWindowless = gui_bWindowlessMode;
  eg.eg_bQuitRequested = FALSE;
  eg.eg_setReportedMissing.clear();
  const IDENT idGroup("Group.EngineGUI");
  // The group's services start here, among them the one that registers the dock target kind. This
  // comes before the root and the controllers are made, so that kinds registered by services are
  // available to them.
  svcSetGroupRunLevel(idGroup, 10);
  svcSetGroupRunLevel(idGroup, 20);

  IRootNode *pirn = guiCreateRootNode();
  CGuiNode *pgnRoot = pirn != nullptr ? pirn->GetNode() : nullptr;
  // Without a root node the start ends here, with the services raised but no controllers,
  // callbacks or built-in commands.
  if (pgnRoot == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  eg.eg_hgnRoot = Handle<CGuiNode>(pgnRoot);
  eg.eg_hRootInterface = Handle<IGuiObject>(pirn);
  guiSetRootNodeGetter(&guiGetRootNode);

  // The controllers below are created by kind name, so a layer that registers something they need
  // at creation must be in this list. The other list suits work that uses the finished
  // controllers.
  for (FGuiAction pf : eg.eg_apfBeforeControllers) pf();

  eg.eg_pimc = CreateController<IMouseController>("EventController.Mouse");
  eg.eg_pikc = CreateController<IKeyboardController>("EventController.Keyboard");
  eg.eg_picc = CreateController<ICommandController>("EventController.Command");
  guiSetMouseNodeFilter(&MouseNodeFilter);
  guiSetRouterFilters(&ControllerAllowsCommands, &ControllerAllowsKeys);

  for (FGuiAction pf : eg.eg_apfAfterControllers) pf();
  guiRegisterMetaFunctionCommand();

  // Deletion stands before the journal watch, so in an idle pass destroyed objects are gone before
  // the active document is asked for. guiStopEngineGui removes exactly these three pairs;
  // otherwise a restart would run them twice.
  eg.eg_clIdle.Add(&DeleteDestroyedObjectsWhenNoDialog, nullptr);
  eg.eg_clUpdate.Add(&RunFrameCallbacks, nullptr);
  eg.eg_clIdle.Add(&WatchJournal, nullptr);

  RegisterBuiltInCommands();
}

void guiStopEngineGui() {
  CEngineGuiState &eg = State();
  // A drag holds a regulator and a capture of the controllers: it ends while they and its source still live.
  if (guiGetActiveDragSource() != nullptr) guiCancelDataDrag();
  CGuiNode *pgnRoot = guiGetRootNode();
  if (pgnRoot != nullptr && !guiIsTerminated(pgnRoot)) guiDestroyNode(pgnRoot);
  const IDENT idGroup("Group.EngineGUI");
  svcSetGroupRunLevel(idGroup, 10);
  // The filters go before the controllers: DestroyController clears the pointer only after
  // destroying the object, so a filter still installed could call a controller in the middle of
  // its destruction.
  guiSetRouterFilters(nullptr, nullptr);
  guiSetMouseNodeFilter(nullptr);
  DestroyController(eg.eg_pimc);
  DestroyController(eg.eg_pikc);
  DestroyController(eg.eg_picc);
  // Called directly and not through the idle callback, so what the root and the controllers left
  // behind is deleted whatever the modal depth reader says.
  guiDeleteDestroyedObjects();
  // Nothing the GUI started may outlive it: a timer would call into objects of a stopped GUI, and a waiting
  // action into routers and handlers that are gone.
  guiStopAllTimers();
  guiClearScheduledActions();
  eg.eg_clIdle.Remove(&DeleteDestroyedObjectsWhenNoDialog, nullptr);
  eg.eg_clUpdate.Remove(&RunFrameCallbacks, nullptr);
  eg.eg_clIdle.Remove(&WatchJournal, nullptr);
  // Stopping the services also clears the shortcuts and command handlers, which is why each start
  // registers the built-in commands anew.
  svcSetGroupRunLevel(idGroup, -1);
}

CString guiGetApplicationName() { return State().eg_strApplicationName; }

void guiSetContentPath(const CString &strPath) {
  State().eg_strContentPath = strPath;
  State().eg_bContentPathSet = TRUE;
}

// For a program file "Editor.exe" without an override the result is "Content/Editor/".
CString guiGetContentPath() {
  if (State().eg_bContentPathSet) return State().eg_strContentPath;
  CString str;
  str.PrintF("Content/%1/", ProgramName());
  return str;
}

BOOL guiIsWindowless() { return State().eg_bWindowless; }

CGuiNode *guiGetRootNode() { return State().eg_hgnRoot.Get(); }
IMouseController *guiGetMouseController() { return State().eg_pimc; }
IKeyboardController *guiGetKeyboardController() { return State().eg_pikc; }
ICommandController *guiGetCommandController() { return State().eg_picc; }
CGuiPreferences *guiGetGuiPreferences() { return State().eg_pgpActive; }
void guiSetActiveGuiPreferences(CGuiPreferences *pgp) { State().eg_pgpActive = pgp; }

// The count tells nested calls apart. If a dialog's pass at depth 2 sees a quit request, it
// returns to depth 1 and leaves the request standing; the outer call then reaches 0, posts the
// quit message and clears the flag, so it is posted once. The result was taken before posting, so
// the message shows up as 0 in a later pass. A request made outside any loop waits for the next
// outermost call to finish.
INDEX guiRunModalLoop() {
  CEngineGuiState &eg = State();
  eg.eg_ctModalLoops++;
  const INDEX iResult = sysProcessMessages();
  eg.eg_ctModalLoops--;
  if (eg.eg_ctModalLoops == 0 && eg.eg_bQuitRequested) {
    sysPostQuit();
    eg.eg_bQuitRequested = FALSE;
  }
  return iResult;
}

INDEX guiGetModalLoopDepth() { return State().eg_ctModalLoops; }
void guiRequestQuit() { State().eg_bQuitRequested = TRUE; }
BOOL guiIsQuitRequested() { return State().eg_bQuitRequested; }
void guiWakeMessageLoop() { sysWakeMessageLoop(); }

// Layout changes are worked off first, so the idle work meets nodes in their new sizes and order.
// Repainting comes last, so it includes whatever the idle work invalidated.
void guiStepGui(BOOL bWait) {
  guiProcessResizeQueue();
  guiProcessReorderQueue();
  // Windowless mode has no platform events to wait for: bWait is ignored, and the idle phases are
  // run here by hand.
  if (State().eg_bWindowless) {
    guiRunScheduledActions(SAO_BEFORE);
    CGuiNode *pgnRoot = guiGetRootNode();
    if (pgnRoot != nullptr) pgnRoot->Idle();
    guiRunScheduledActions(SAO_ONIDLE);
    guiRunScheduledActions(SAO_AFTER);
    guiRunIdleCallbacks();
  } else {
    sysWaitForEvents(bWait);
  }
  guiProcessInvalidations();
}

void guiAddUpdateCallback(FGuiCallback pf, void *pArgument) { State().eg_clUpdate.Add(pf, pArgument); }
void guiAddPreIdleCallback(FGuiCallback pf, void *pArgument) { State().eg_clPreIdle.Add(pf, pArgument); }
void guiAddIdleCallback(FGuiCallback pf, void *pArgument) { State().eg_clIdle.Add(pf, pArgument); }
void guiRemoveUpdateCallback(FGuiCallback pf, void *pArgument) { State().eg_clUpdate.Remove(pf, pArgument); }
void guiRemovePreIdleCallback(FGuiCallback pf, void *pArgument) { State().eg_clPreIdle.Remove(pf, pArgument); }
void guiRemoveIdleCallback(FGuiCallback pf, void *pArgument) { State().eg_clIdle.Remove(pf, pArgument); }
void guiRunUpdateCallbacks() { State().eg_clUpdate.Run(); }
void guiRunPreIdleCallbacks() { State().eg_clPreIdle.Run(); }
void guiRunIdleCallbacks() { State().eg_clIdle.Run(); }
INDEX guiCountIdleCallbacks() { return State().eg_clIdle.Count(); }

void guiAddDataPreChangeListener(FDataChangeListener pf, void *pArgument) {
  State().eg_clDataPreChange.Add(pf, pArgument);
}
void guiAddDataPostChangeListener(FDataChangeListener pf, void *pArgument) {
  State().eg_clDataPostChange.Add(pf, pArgument);
}
void guiRemoveDataPreChangeListener(FDataChangeListener pf, void *pArgument) {
  State().eg_clDataPreChange.Remove(pf, pArgument);
}
void guiRemoveDataPostChangeListener(FDataChangeListener pf, void *pArgument) {
  State().eg_clDataPostChange.Remove(pf, pArgument);
}
void guiRunDataPreChangeListeners(CDataType *pdtParent, void *pParent, CDataType *pdtMember, void *pMember) {
  State().eg_clDataPreChange.Run(pdtParent, pParent, pdtMember, pMember);
}
void guiRunDataPostChangeListeners(CDataType *pdtParent, void *pParent, CDataType *pdtMember, void *pMember) {
  State().eg_clDataPostChange.Run(pdtParent, pParent, pdtMember, pMember);
}

// The digits are padded to eight, so a low part of 0x1F becomes "0000001F". Only the low half of
// the time is used, which means the value wraps round; the name is a label and not guaranteed to
// be unique.
CString guiMakeTimeStampedName(const CString &strName) {
  const ULONG ulLow = ULONG(UQUAD(timGetSystemTime().value) & 0xFFFFFFFF);
  CString str;
  str.PrintF("%1 - [%2]", strName, fmtSpec(ulLow, "08X"));
  return str;
}

// An empty link is refused without a warning. TRUE means that the link was handed to the platform,
// not that anything opened, since no result is read back.
BOOL guiOpenExternalLink(const CString &strLink) {
  const char *str = strLink.ConstData();
  if (str[0] == 0) return FALSE;
  for (const char *pch = str; *pch != 0; pch++) {
    // The cast to an unsigned byte matters where char is signed: bytes of 0x80 and above, as in
    // UTF-8 text, would otherwise be negative and be refused as control characters. Spaces pass,
    // because the quotes added below keep the link together.
    if (*pch == '"' || UBYTE(*pch) < 0x20) {
      conWarning("Link '%1' not opened: it cannot be passed as one item\n", strLink);
      return FALSE;
    }
  }
  // The platform opens each double-quoted item of its text as one argument of the desktop's opener.
  CString strItem;
  strItem.PrintF("\"%1\"", strLink);
  sysShellOpen(strItem.ConstData());
  return TRUE;
}

// Like the other setters of hooks, returns the previous function so that a caller can put it back
// later; null uninstalls.
FGuiShellOpen guiSetShellOpenFunction(FGuiShellOpen pfShellOpen) {
  const FGuiShellOpen pfOld = State().eg_pfShellOpen;
  State().eg_pfShellOpen = pfShellOpen;
  return pfOld;
}

FGuiAction guiSetBuiltInCommandEffect(IDENT idCommand, FGuiAction pfEffect) {
  // The index operator makes a null entry for a command that had none, so the first call returns
  // null.
  FGuiAction &pf = State().eg_mapEffects[idCommand.ConstData()];
  const FGuiAction pfOld = pf;
  pf = pfEffect;
  return pfOld;
}

FGuiSaveAll guiSetSaveAllDocumentsFunction(FGuiSaveAll pfSaveAll) {
  const FGuiSaveAll pfOld = State().eg_pfSaveAll;
  State().eg_pfSaveAll = pfSaveAll;
  return pfOld;
}

void guiReportMissingOnce(const char *strName, const char *strFormat) {
  if (strName == nullptr || strFormat == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Only the name decides: a second report of the same name stays silent even with a different
  // format. The set is emptied by guiStartEngineGui.
  if (!State().eg_setReportedMissing.insert(strName).second) return;
  conWarning(strFormat, strName);
}

// The lists outlive a stop, so each function runs again at every start, and twice per start if
// added twice. One added after its list has been run waits for the next start.
void guiAddStartRegistration(FGuiAction pfRegister, BOOL bAfterControllers) {
  if (pfRegister == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  (bAfterControllers ? State().eg_apfAfterControllers : State().eg_apfBeforeControllers).push_back(pfRegister);
}

FGetModalDepth guiSetModalDepthReader(FGetModalDepth pfReader) {
  const FGetModalDepth pfOld = ModalDepthReader();
  ModalDepthReader() = pfReader;
  return pfOld;
}

// The EngineGui service: the skins' pages and registries belong to the skin layer, which hooks in through the
// start registrations; what the core frees itself is its command registries.
namespace {
void StartEngineGuiService() {}
// The shortcuts are bound to commands of the handlers, so they are cleared before the handlers.
void StopEngineGuiService() {
  guiClearShortcuts();
  guiClearCommandHandlers();
}
} // namespace

SVC_DECLARE_SERVICE(EngineGui, EngineGUI, 0, 100, SST_AUTOMATIC, StartEngineGuiService, StopEngineGuiService);

namespace {
void StopMetaFunctions() { guiClearMetaFunctions(); }
} // namespace

SVC_DECLARE_SERVICE(MetaFunctions, EngineGUI, 0, 10, SST_AUTOMATIC, nullptr, StopMetaFunctions);
