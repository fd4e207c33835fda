#pragma once
// Command routing. Commands, shortcuts and keys travel through a tree of routers. Each router may own a command
// handler (through its handler getter) and a key callback, and has sub-routers consulted before (pre) or after
// (post) its own handler, in descending priority. The top of the tree is the super router with the handler
// "CommandHandler.Super"; under it hangs the global router ("CommandHandler.Global") as the post sub-router
// "CommandRouter.Global"; dialogs, panels and nodes hang their routers below these.
//
// Every walk visits at a router: the pre sub-routers, the router itself, the post sub-routers, and answers
// 1 handled, 0 not handled, or -1 blocked (a router with the matching block flag stops the walk).

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/GuiEventTypes.h"

class CCommandRouter;

enum CommandRouterFlags : ULONG {
  CRF_BLOCK_COMMANDS = 1,
  CRF_BLOCK_KEYBOARD = 2,
  CRF_HANDLE_COMMANDS = 4,
  CRF_HANDLE_SHORTCUTS = 8,
  CRF_HANDLE_ACTIVATORS = 16,
};
MD_DECLARE_ENUM(CommandRouterFlags);

// Walk results.
inline constexpr INDEX CRR_BLOCKED = -1;
inline constexpr INDEX CRR_NOT_HANDLED = 0;
inline constexpr INDEX CRR_HANDLED = 1;

using FRouterContextGetter = void *(*)(void *pContext);
using FRouterHandlerGetter = CCommandHandler *(*)(void *pContext);
// Non-zero when the callback used the key.
using FRouterKeyCallback = INDEX (*)(void *pContext, KeyboardEventType ket, INDEX iKey, INDEX iRepeat);

struct CommandSubRouter {
  MD_DECLARE_STRUCT(CommandSubRouter)
public:
  IDENT csr_idType;
  INDEX csr_iPriority = 0;
  BOOL csr_bPostRouter = FALSE;
  CCommandRouter *csr_pcrRouter = nullptr;
};

class CCommandRouter {
  MD_DECLARE_STRUCT(CCommandRouter)
public:
  void *cr_pContext;
  FRouterContextGetter cr_pfGetContext;
  FRouterHandlerGetter cr_pfGetHandler;
  FRouterKeyCallback cr_pfKeyCallback;
  ULONG cr_ulFlags = CRF_HANDLE_COMMANDS | CRF_HANDLE_SHORTCUTS | CRF_HANDLE_ACTIVATORS;
  // The key state that shows activators (Alt).
  ULONG cr_ulActivatorKeyState;
  CStaticStackArray<CommandSubRouter> cr_acrSubRouters; // descending priority
  CCommandRouter *cr_pcrParent = nullptr;

  // Null getters and callback take the defaults: the context itself, no handler, keys not used.
  explicit CCommandRouter(void *pContext = nullptr, FRouterContextGetter pfGetContext = nullptr,
                          FRouterHandlerGetter pfGetHandler = nullptr, FRouterKeyCallback pfKeyCallback = nullptr);
  // Detaches itself from its parent and its sub-routers from itself.
  ~CCommandRouter();
  CCommandRouter(const CCommandRouter &) = delete;
  CCommandRouter &operator=(const CCommandRouter &) = delete;

  // Hangs the child under the parent (detaching it from an earlier parent first), kept in descending priority;
  // among equal priorities the newer goes after. A null parent or child is reported.
  static void AddSubRouter(CCommandRouter *pcrParent, CCommandRouter *pcrChild, IDENT idName, INDEX iPriority,
                           BOOL bPost);
  static void DetachFromParent(CCommandRouter *pcr);

  static INDEX RouteCommand(CCommandRouter *pcr, IDENT idCommand);
  static INDEX RouteCommandEnabled(CCommandRouter *pcr, IDENT idCommand);
  // The key code, 0 when none, -1 when blocked.
  static ULONG RouteCommandShortcut(CCommandRouter *pcr, IDENT idCommand);
  static INDEX RouteCommandTooltip(CCommandRouter *pcr, IDENT idCommand, CString &strTooltip);
  // The origin names the caller for diagnostics only.
  static INDEX RouteShortcut(CCommandRouter *pcr, ULONG ulKeyCode, CommandActivationEvent cae, const char *strOrigin);
  static INDEX RouteKeyboard(CCommandRouter *pcr, KeyboardEventType ket, INDEX iKey, INDEX iRepeat);
};

// The command controller's say over a router's commands and keys; TRUE while no controller exists.
using FRouterAllows = BOOL (*)(CCommandRouter *pcr);
void guiSetRouterFilters(FRouterAllows pfAllowsCommands, FRouterAllows pfAllowsKeys);

// The two top routers and their handlers (null before creation and after teardown).
CCommandRouter *guiGetSuperCommandRouter();
CCommandHandler *guiGetSuperCommandHandler();
CCommandRouter *guiGetGlobalCommandRouter();
CCommandHandler *guiGetGlobalCommandHandler();
void guiCreateSuperCommandRouter();
void guiDestroySuperCommandRouter();
void guiCreateGlobalCommandRouter();
void guiDestroyGlobalCommandRouter();

// The command functions that start every walk at the super router (0 without one).
INDEX guiExecuteCommand(IDENT idCommand);
INDEX guiIsCommandEnabled(IDENT idCommand);
ULONG guiGetCommandShortcut(IDENT idCommand); // -1 from the walk becomes 0
BOOL guiGetCommandTooltip(IDENT idCommand, CString &strTooltip);
// The key code with the current modifiers (without the modifier the key itself is), and the key's
// activation event, routed as a shortcut.
INDEX guiRouteShortcut(KeyboardEventType ket, INDEX iKey, INDEX iRepeat);
// The modifier state (Ctrl, Alt, Shift, Space, mouse buttons) and the key code of a key with it.
ULONG guiGetModifierState();
ULONG guiGetKeyModifierState();
ULONG guiMakeKeyCode(ULONG ulKey);
