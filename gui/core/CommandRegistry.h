#pragma once
// The registries that the commands stand on: named command handlers and the shortcut table that maps key
// codes to binding names. Both live for the whole run; the GUI's main service empties them when it stops.
// The handler registry has its own recursive lock, held for one registration or lookup.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"

class CCommandHandler;

// One record of the shortcut table: a key code and the name of a binding (or a command).
struct CRegisteredShortcut {
  ULONG rs_ulKeyCode = 0;
  IDENT rs_idCommand;
};

// Appends a new handler of the name and returns it; an existing name is not searched for.
CCommandHandler *guiCreateCommandHandler(IDENT idName);
// The first handler of the name, or null.
CCommandHandler *guiFindCommandHandler(IDENT idName);
// Appends every registered name, in registration order.
void guiListCommandHandlers(CStaticStackArray<IDENT> &aidNames);
// Deletes every handler and empties the registry.
void guiClearCommandHandlers();

// Appends {key code, name} unless exactly that pair is there already.
void guiRegisterShortcut(IDENT idCommand, ULONG ulKeyCode);
// The first record of the name; not registered: an error in the log and {0, empty}.
CRegisteredShortcut guiGetShortcut(IDENT idCommand);
// Appends the names registered for the key code, in registration order.
void guiGetShortcutNames(ULONG ulKeyCode, CStaticStackArray<IDENT> &aidNames);
void guiClearShortcuts();
