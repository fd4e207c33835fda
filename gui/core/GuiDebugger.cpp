/*
 * Provides a group of debugging commands that can be switched in and out while the GUI runs. The
 * start creates a handler for them and a router that reaches it through GetHandler, then registers
 * the switch itself on the super handler. The switch hangs the router under the super router or
 * takes it away again, and the stop undoes the link and destroys the router. All functions share
 * one static state, which also holds two functions installed from outside.
 */
#include "gui/core/GuiDebugger.h"

#include "core/base/Console.h"
#include "core/meta/Service.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"

MD_MODULE("EngineGui");

namespace {

const char *const DEBUG_ROUTER_TYPE = "CommandRouter.GuiDebug";
// Modifiers occupy the top three bits and are OR-ed onto a key number: KEY_CTRL | 35 gives
// 0x80000023.
constexpr ULONG KEY_CTRL = 0x80000000UL, KEY_ALT = 0x40000000UL, KEY_SHIFT = 0x20000000UL;
// Binding flags 2: fired on a direct key press.
constexpr CommandActivationEvent DEBUG_BINDING_EVENT = CAE_DIRECT_KEYPRESS;

// The stop resets the handler, the router and the active flag but leaves the two installed
// functions, so they survive a restart of the service.
struct CGuiDebuggerState {
  CCommandHandler *gds_pchHandler = nullptr; // the handler registry owns it
  CCommandRouter *gds_pcrRouter = nullptr;   // owned
  BOOL gds_bActive = FALSE;
  FCommandFunction gds_pfCommandPath = nullptr;
  FFillContextMenu gds_pfMenuFiller = nullptr;
};

CGuiDebuggerState &State() {
  static CGuiDebuggerState s_gds;
  return s_gds;
}

// The router gets this function instead of a handler pointer, so the handler is read from the
// state at each call and is null after the stop.
CCommandHandler *GetHandler(void *) { return State().gds_pchHandler; }

INDEX RecordCommandPath(void *pContext) {
  if (State().gds_pfCommandPath == nullptr) {
    // The result is 1 here as well, so a caller cannot tell a missing function from one that ran.
    guiReportMissingOnce("GuiDebug.RecordCommandPath",
                         "Command \"%1\" does nothing: the layer that carries it out is not installed\n");
    return 1;
  }
  State().gds_pfCommandPath(pContext);
  return 1;
}

// The menu is registered with this forwarder, so the real filler can be installed, exchanged or
// removed at any time without registering again.
void FillDebugAppMenu(ULONG ulData, CGuiObject *pgoMenu) {
  if (State().gds_pfMenuFiller != nullptr) State().gds_pfMenuFiller(ulData, pgoMenu);
}

void Bind(CCommandHandler *pch, const char *strCommand, ULONG ulKeyCode) {
  CCommandHandler::BindShortcut(pch, strCommand, strCommand, ulKeyCode, DEBUG_BINDING_EVENT, nullptr);
}

} // namespace

CCommandHandler *guiGetDebugCommandHandler() { return State().gds_pchHandler; }
CCommandRouter *guiGetDebugCommandRouter() { return State().gds_pcrRouter; }
BOOL guiIsDebugCommandRouterActive() { return State().gds_bActive; }

void guiStartGuiDebugger() {
  CGuiDebuggerState &gds = State();
  // The handler is stored before the router is made, so GetHandler has something to give as soon
  // as the router exists.
  gds.gds_pchHandler = guiCreateCommandHandler(IDENT("CommandHandler.Debug"));
  gds.gds_pcrRouter = guiCreateCommandRouter(nullptr, nullptr, &GetHandler, nullptr);
  gds.gds_bActive = FALSE;

  // The switch belongs to the super handler because the debug router starts detached: a command on
  // the debug handler could not be reached through it to switch it in.
  CCommandHandler *pchSuper = guiGetSuperCommandHandler();
  CCommandHandler::RegisterCommand(pchSuper, "GuiDebug.ToggleDebuggerCommands", "", &guiToggleDebuggerCommands,
                                   nullptr);
  Bind(pchSuper, "GuiDebug.ToggleDebuggerCommands", KEY_CTRL | KEY_ALT | KEY_SHIFT | 50);

  CCommandHandler::RegisterCommand(gds.gds_pchHandler, "GuiDebug.RecordCommandPath", "", &RecordCommandPath,
                                   nullptr);
  CCommandHandler::RegisterCommand(gds.gds_pchHandler, "GuiDebug.AddConsoleSeparator", "", &guiAddConsoleSeparator,
                                   nullptr);
  Bind(gds.gds_pchHandler, "GuiDebug.RecordCommandPath", KEY_CTRL | 35);
  Bind(gds.gds_pchHandler, "GuiDebug.AddConsoleSeparator", KEY_CTRL | 36);

  guiRegisterContextMenu(IDENT("ContextMenu.DebugApp"), 0, &FillDebugAppMenu);
}

void guiStopGuiDebugger() {
  CGuiDebuggerState &gds = State();
  // The super router may be gone already at the GUI's end; then its destructor has let the router go.
  if (gds.gds_bActive && guiGetSuperCommandRouter() != nullptr) guiToggleDebuggerCommands(nullptr);
  // The handler stays in the registry, which the GUI's main service empties; the router is ours.
  if (gds.gds_pcrRouter != nullptr) {
    // The toggle above is skipped when the super router is gone or the flag is off, so a remaining
    // link is checked for separately before the router is destroyed.
    if (gds.gds_pcrRouter->cr_pcrTarget != nullptr) guiDetachCommandRouter(gds.gds_pcrRouter);
    guiDestroyCommandRouter(gds.gds_pcrRouter);
  }
  // Cleared pointers make a later guiToggleDebuggerCommands stop at its warning instead of using
  // the destroyed router.
  gds.gds_pcrRouter = nullptr;
  gds.gds_pchHandler = nullptr;
  gds.gds_bActive = FALSE;
}

INDEX guiToggleDebuggerCommands(void *) {
  CGuiDebuggerState &gds = State();
  CCommandRouter *pcrSuper = guiGetSuperCommandRouter();
  // This returns before the flag is touched, so a failed switch leaves the state as it was.
  if (gds.gds_pcrRouter == nullptr || pcrSuper == nullptr) {
    conWarning("The gui debug command router cannot be switched: the GUI's routers do not exist\n");
    return 1;
  }
  if (gds.gds_bActive) {
    // The flag can still be set after the link has gone, so the link itself is tested; the flag is
    // cleared either way and the next call attaches again.
    if (gds.gds_pcrRouter->cr_pcrTarget == pcrSuper) {
      guiDetachSubRouter(pcrSuper, gds.gds_pcrRouter, IDENT(DEBUG_ROUTER_TYPE));
    }
    conInfo("Gui debug command router deactivated\n");
    gds.gds_bActive = FALSE;
  } else {
    // Attaching and detaching name the same type through one constant, which keeps the two calls
    // in step.
    guiAttachSubRouter(pcrSuper, gds.gds_pcrRouter, IDENT(DEBUG_ROUTER_TYPE), 1000, FALSE);
    conInfo("Gui debug command router activated\n");
    gds.gds_bActive = TRUE;
  }
  return 1;
}

INDEX guiAddConsoleSeparator(void *) {
  conInfo("#----------------------------------------------------------------#\n");
  return 1;
}

FCommandFunction guiSetCommandPathToggle(FCommandFunction pfToggle) {
  // The former function is returned so that a caller can put it back later.
  const FCommandFunction pfOld = State().gds_pfCommandPath;
  State().gds_pfCommandPath = pfToggle;
  return pfOld;
}

FFillContextMenu guiSetDebugAppMenuFiller(FFillContextMenu pfFill) {
  const FFillContextMenu pfOld = State().gds_pfMenuFiller;
  State().gds_pfMenuFiller = pfFill;
  return pfOld;
}

SVC_DECLARE_SERVICE(GuiDebugger, EngineGUI, 2, 0, SST_AUTOMATIC, guiStartGuiDebugger, guiStopGuiDebugger);
