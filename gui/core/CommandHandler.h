#pragma once
// Command handlers. A command is an IDENT ("Command.ExitApplication", "SaveAllDocuments"); a handler is a named
// set of commands, each with an execute function, an enabled test and a tooltip, and a list of shortcut
// bindings that fire commands on key events. Later registrations of a command shadow earlier ones: every
// search goes from the newest registration to the oldest. Handlers are made and found by name through the
// handler registry (gui/core/CommandRegistry.h) and reached through the command routers
// (gui/core/CommandRouter.h).
//
// Key codes (ULONG): bits 0-19 the key number (core/platform/KeyTable.h), bit 31 Ctrl, bit 30 Alt, bit 29
// Shift. The GUI's modifier state uses the same word with Space and the three mouse buttons in bits 28-25;
// those never appear in a shortcut. Alt+F4 is 0x40000054.
//
// This file also keeps the meta functions: per-type actions that property trees and browsers offer for
// objects and run through the command "Command.CustomMetaFunction".

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/DataType.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/GuiEventTypes.h"

inline constexpr ULONG KEYCODE_KEY_MASK = 0x000FFFFF;

// When a binding fires.
enum CommandActivationEvent : INDEX {
  CAE_INVALID = 0,
  CAE_NONE = 1,
  CAE_DIRECT_KEYPRESS = 2,
  CAE_DIRECT_KEYHELD = 3,
  CAE_DIRECT_KEYRELEASE = 4,
  CAE_DIRECT_PRESSANDHELD = 5,
  CAE_DIRECT_PRESSANDRELEASE = 6,
  CAE_INDIRECT_KEYPRESS = 7,
  CAE_INDIRECT_KEYHELD = 8,
  CAE_INDIRECT_KEYRELEASE = 9,
  CAE_INDIRECT_PRESSANDHELD = 10,
  CAE_INDIRECT_PRESSANDRELEASE = 11,
};
MD_DECLARE_ENUM(CommandActivationEvent);

// The event of a key: a press, or a held key when the press repeats; a release; CAE_NONE for a character;
// CAE_INVALID for anything else.
CommandActivationEvent guiGetActivationEvent(KeyboardEventType ket, INDEX iRepeat);
// Whether a binding of event caeBinding fires on a key event caeKey: the same event, a press-and-release
// binding on a direct press or release, a press-and-held binding on a direct press or hold.
BOOL guiActivationMatches(CommandActivationEvent caeBinding, CommandActivationEvent caeKey);

// A command's functions get the context that the router which found the handler supplies.
using FCommandFunction = INDEX (*)(void *pContext);

struct RegisteredCommand {
  MD_DECLARE_STRUCT(RegisteredCommand)
public:
  IDENT rc_idCommand;
  IDENT rc_idTooltip;  // empty when none
  FCommandFunction rc_pfExecute = nullptr; // non-zero: executed
  FCommandFunction rc_pfEnabled = nullptr; // non-zero: may run now
};

struct CommandShortcut {
  MD_DECLARE_STRUCT(CommandShortcut)
public:
  IDENT cs_idCommand;
  IDENT cs_idShortcut; // the binding's name in the shortcut registry, which maps key codes to names
  CommandActivationEvent cs_caeEvent = CAE_INVALID;
  CCmdArgList *cs_pcalArgList = nullptr; // owned; pushed when the binding fires

  CommandShortcut() = default;
  CommandShortcut(const CommandShortcut &cs);
  CommandShortcut &operator=(const CommandShortcut &cs);
  ~CommandShortcut();
};

class CCommandHandler {
  MD_DECLARE_STRUCT(CCommandHandler)
public:
  IDENT ch_idName;
  CStaticStackArray<RegisteredCommand> ch_arcCommands;
  CStaticStackArray<CommandShortcut> ch_acsShortcuts;

  CCommandHandler();

  // Appends a registration; a null function is replaced by one that answers TRUE. A null handler is
  // reported and nothing is registered.
  static void RegisterCommand(CCommandHandler *pch, const char *strCommand, const char *strTooltip,
                              FCommandFunction pfExecute, FCommandFunction pfEnabled);
  // Appends a binding of the key code to the command. An empty name becomes "<command> <n>", n the number of
  // bindings the handler holds before this one; the (key code, name) pair goes to the shortcut registry
  // unless it is there already. The arguments are copied (null stays null).
  static void BindShortcut(CCommandHandler *pch, const char *strCommand, const char *strShortcut, ULONG ulKeyCode,
                           CommandActivationEvent cae, const CCmdArgList *pcalArgs);

  // Runs the newest registration of the command at or below the search position (all when null): its
  // enabled test first (with the arguments pushed), then its execute function, whose result is returned.
  // The position receives the index of the registration that ran. 0 when none is found or it is disabled.
  INDEX ExecuteCommand(void *pContext, IDENT idCommand, INDEX *piSearchPos, const CCmdArgList *pcalArgs);
  INDEX IsCommandEnabled(void *pContext, IDENT idCommand);
  // The key code that the shortcut registry holds for the first binding of the command; 0 without one.
  ULONG GetCommandShortcut(void *pContext, IDENT idCommand);
  BOOL GetCommandTooltip(void *pContext, IDENT idCommand, CString &strTooltip);
  // Fires the bindings of the key code that match the event, newest first, until one executes. A command
  // whose newest registration declines is retried only on older registrations within one key event.
  BOOL ExecuteShortcut(void *pContext, ULONG ulKeyCode, CommandActivationEvent cae);
};

// Meta functions.
using FMetaFunctionExecute = void (*)(const CMetaPointer &mpTarget, void *pContextObject);
using FMetaFunctionEnabled = BOOL (*)(const CMetaPointer &mpTarget, void *pContextObject);

class CRegisteredMetaFunction {
  MD_DECLARE_STRUCT(CRegisteredMetaFunction)
public:
  CDataType *rmf_pdtType = nullptr;
  CString rmf_strCaption;
  FMetaFunctionExecute rmf_pfExecute = nullptr;
  FMetaFunctionEnabled rmf_pfEnabled = nullptr; // null: always enabled
};

void guiRegisterMetaFunction(CDataType *pdt, const char *strCaption, FMetaFunctionExecute pfExecute,
                             FMetaFunctionEnabled pfEnabled);
// The registrations whose type the given type is or derives from, in registration order.
INDEX guiCountMetaFunctions(CDataType *pdt);
void guiGetMetaFunctions(CDataType *pdt, CStaticStackArray<CRegisteredMetaFunction *> &aprmf);
void guiClearMetaFunctions();
const CDataType *guiGetMetaFunctionDataType();
// Registers "Command.CustomMetaFunction" on the super handler: its arguments are (the meta function's record,
// the target, the context object), all as meta pointers.
void guiRegisterMetaFunctionCommand();
