/*
 * Keeps two lists for the whole program, one of command handlers by name and one of shortcut
 * pairs, and searches both front to back, so the earliest record wins among equal names. Handlers
 * are allocated here and belong to their list; callers get bare pointers that end when the list is
 * cleared.
 */
#include "gui/core/CommandRegistry.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "gui/core/CommandHandler.h"

#include <utility>

namespace {

struct CHandlerRecord {
  IDENT hr_idName;
  CCommandHandler *hr_pch = nullptr;
};

// The mutex and both lists are built at first use, so a call made during another file's static
// initialization still finds them constructed.
CMutex &HandlersLock() {
  static CMutex s_mx;
  return s_mx;
}

CStaticStackArray<CHandlerRecord> &Handlers() {
  static CStaticStackArray<CHandlerRecord> s_ahr;
  return s_ahr;
}

CStaticStackArray<CRegisteredShortcut> &Shortcuts() {
  static CStaticStackArray<CRegisteredShortcut> s_ars;
  return s_ars;
}

} // namespace

CCommandHandler *guiCreateCommandHandler(IDENT idName) {
  CCommandHandler *pch = memNew<CCommandHandler>();
  pch->ch_idName = idName;
  CScopedLock sl(HandlersLock());
  Handlers().Push({idName, pch});
  return pch;
}

CCommandHandler *guiFindCommandHandler(IDENT idName) {
  CScopedLock sl(HandlersLock());
  CStaticStackArray<CHandlerRecord> &ahr = Handlers();
  for (INDEX i = 0; i < ahr.Count(); i++) {
    if (ahr[i].hr_idName == idName) return ahr[i].hr_pch;
  }
  return nullptr;
}

void guiListCommandHandlers(CStaticStackArray<IDENT> &aidNames) {
  CScopedLock sl(HandlersLock());
  CStaticStackArray<CHandlerRecord> &ahr = Handlers();
  for (INDEX i = 0; i < ahr.Count(); i++) aidNames.Push(ahr[i].hr_idName);
}

void guiClearCommandHandlers() {
  CStaticStackArray<CHandlerRecord> ahr;
  {
    // Only the move happens under the lock; the deletions run after its release, so handler
    // destructors do not hold up other threads' lookups.
    CScopedLock sl(HandlersLock());
    ahr = std::move(Handlers());
  }
  for (INDEX i = 0; i < ahr.Count(); i++) memDelete(ahr[i].hr_pch);
}

void guiRegisterShortcut(IDENT idCommand, ULONG ulKeyCode) {
  CStaticStackArray<CRegisteredShortcut> &ars = Shortcuts();
  for (INDEX i = 0; i < ars.Count(); i++) {
    // Both fields must match, since one command may have several keys and one key several
    // commands. Registering A with 5, A with 6 and B with 5 keeps three records; a second A with 5
    // is dropped.
    if (ars[i].rs_ulKeyCode == ulKeyCode && ars[i].rs_idCommand == idCommand) return;
  }
  ars.Push({ulKeyCode, idCommand});
}

CRegisteredShortcut guiGetShortcut(IDENT idCommand) {
  CStaticStackArray<CRegisteredShortcut> &ars = Shortcuts();
  for (INDEX i = 0; i < ars.Count(); i++) {
    if (ars[i].rs_idCommand == idCommand) return ars[i];
  }
  conError("ERROR: Unregistered Shortcut '%1'\n", idCommand.ConstData());
  return CRegisteredShortcut();
}

void guiGetShortcutNames(ULONG ulKeyCode, CStaticStackArray<IDENT> &aidNames) {
  CStaticStackArray<CRegisteredShortcut> &ars = Shortcuts();
  for (INDEX i = 0; i < ars.Count(); i++) {
    if (ars[i].rs_ulKeyCode == ulKeyCode) aidNames.Push(ars[i].rs_idCommand);
  }
}

void guiClearShortcuts() { Shortcuts().Clear(); }
