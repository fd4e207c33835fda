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
#include "core/resources/Handle.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/GuiEventTypes.h"

class CCommandRouter;
class CGuiNode;

enum CommandRouterFlags : ULONG {
  CRF_BLOCK_COMMANDS = 1,
  CRF_BLOCK_KEYBOARD = 2,
  CRF_HANDLE_COMMANDS = 4,
  CRF_HANDLE_SHORTCUTS = 8,
  CRF_HANDLE_ACTIVATORS = 16, // set by default; no walk reads it
  CRF_PROCCESSING = 512,      // declared for stored flag sets; nothing sets or reads it
};
MD_DECLARE_ENUM(CommandRouterFlags);

// Walk results.
inline constexpr INDEX CRR_BLOCKED = -1;
inline constexpr INDEX CRR_NOT_HANDLED = 0;
inline constexpr INDEX CRR_HANDLED = 1;

using FRouterContextGetter = void *(*)(void *pvData);
using FRouterHandlerGetter = CCommandHandler *(*)(void *pvData);
// Non-zero when the callback used the key.
using FRouterKeyCallback = INDEX (*)(void *pvData, KeyboardEventType ket, INDEX iKey, INDEX iRepeat);

struct CommandSubRouter {
  MD_DECLARE_STRUCT(CommandSubRouter)
public:
  IDENT csr_idType; // the name the child hangs under ("CommandRouter.Global")
  INDEX csr_iPriority = -1;
  BOOL csr_bPostRouter = FALSE;
  CCommandRouter *csr_pcrRouter = nullptr;
};

// Declared so that stored routers keep their place for activators; no routing of this system adds one.
struct ObjectActivator {
  MD_DECLARE_STRUCT(ObjectActivator)
};

class CCommandRouter {
  MD_DECLARE_STRUCT(CCommandRouter)
public:
  void *cr_pvData;                     // the creator's context, handed to the three callbacks
  FRouterContextGetter cr_pfnGetTarget; // the target object given to the handler
  FRouterHandlerGetter cr_pfnGetHandler;
  FRouterKeyCallback cr_pfnOnKey;
  ULONG cr_ulActivatorKeyStates; // the key state that shows activators (Alt)
  ULONG cr_ulFlags = CRF_HANDLE_COMMANDS | CRF_HANDLE_SHORTCUTS | CRF_HANDLE_ACTIVATORS;
  CCommandRouter *cr_pcrTarget = nullptr;           // the parent; null while detached
  CStaticStackArray<CommandSubRouter> cr_acrSubRouters; // descending priority, equal ones in attachment order
  CStaticStackArray<ObjectActivator> cr_aoaActivators;
  Handle<CGuiNode> cr_hgnOwner;
  ULONG cr_ulSerial; // names the router to CCommandRouterHandle; never reused within a run

  // Null getters and callback take the defaults: the context itself, no handler, keys not used.
  explicit CCommandRouter(void *pvData = nullptr, FRouterContextGetter pfnGetTarget = nullptr,
                          FRouterHandlerGetter pfnGetHandler = nullptr, FRouterKeyCallback pfnOnKey = nullptr);
  // Leaves its parent's list and clears the parent of every sub-router still attached, naming each in the log:
  // no child may keep walking into a freed router.
  ~CCommandRouter();
  CCommandRouter(const CCommandRouter &) = delete;
  CCommandRouter &operator=(const CCommandRouter &) = delete;

  // Index of the first sub-router hung under the type, -1 when none; a null router is reported and gives 0.
  static INDEX FindSubRouter(CCommandRouter *pcr, IDENT idType);
  // The owner is held weakly: a destroyed node reads back as null. A null router is reported.
  static void SetOwnerNode(CCommandRouter *pcr, CGuiNode *pgn);
  static CGuiNode *GetOwnerNode(CCommandRouter *pcr);

  static INDEX RouteCommand(CCommandRouter *pcr, IDENT idCommand);
  static INDEX RouteCommandEnabled(CCommandRouter *pcr, IDENT idCommand);
  // The key code, 0 when none, -1 when blocked.
  static ULONG RouteCommandShortcut(CCommandRouter *pcr, IDENT idCommand);
  static INDEX RouteCommandTooltip(CCommandRouter *pcr, IDENT idCommand, CString &strTooltip);
  // The origin names the caller for diagnostics only.
  static INDEX RouteShortcut(CCommandRouter *pcr, ULONG ulKeyCode, CommandActivationEvent cae, const char *strOrigin);
  static INDEX RouteKeyboard(CCommandRouter *pcr, KeyboardEventType ket, INDEX iKey, INDEX iRepeat);
};

// A weak reference to a router. Routers are plain records, not objects of the handle table, so they are named
// by their serial number in a table of living routers: a freed router resolves to null.
class CCommandRouterHandle {
public:
  CCommandRouterHandle() = default;
  CCommandRouterHandle(CCommandRouter *pcr) : crh_ulSerial(pcr == nullptr ? 0 : pcr->cr_ulSerial) {}
  CCommandRouter *Get() const;
  bool IsNull() const { return crh_ulSerial == 0; }

private:
  ULONG crh_ulSerial = 0;
};

// A router on the engine heap; null functions take the defaults.
CCommandRouter *guiCreateCommandRouter(void *pvData, FRouterContextGetter pfnGetTarget,
                                       FRouterHandlerGetter pfnGetHandler, FRouterKeyCallback pfnOnKey);
// Null is ignored.
void guiDestroyCommandRouter(CCommandRouter *pcr);
// Hangs the child under the parent (leaving an earlier parent first), kept in descending priority; among
// equal priorities the newer goes after. A null parent or child, or a router under itself, is reported.
void guiAttachSubRouter(CCommandRouter *pcrParent, CCommandRouter *pcrChild, IDENT idType, INDEX iPriority,
                        BOOL bPostRouter);
// Takes the router out of its parent's list; a null router or one without a parent is reported.
void guiDetachCommandRouter(CCommandRouter *pcr);
// Takes the child's own entry from the parent's list and clears the child's parent; a child that does not hang
// under this parent, or does not hang there under this type, is reported and left as it is.
void guiDetachSubRouter(CCommandRouter *pcrParent, CCommandRouter *pcrChild, IDENT idType);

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
