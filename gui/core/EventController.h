#pragma once
// Event controllers stand between the platform's input and the node tree. This is their common base: the
// stack of regulator scopes and the four operations that fill and empty it. Opening a modal state pushes a
// scope, so that the regulators of the covered state fall silent (Deactivate) until the scope is popped again
// (Activate); regulators added as global travel with the current scope and stay in force. The current scope
// is the last element of the stack; with an empty stack there is none.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/core/EventRegulator.h"
#include "gui/core/GuiObject.h"

class CEventController : public CGuiObject {
  MD_DECLARE_CLASS(CEventController)
public:
  CStaticStackArray<CRegulatorScope> ec_arhRegulatorStack;

  CEventController() { ec_arhRegulatorStack.ssa_ctGrowStep = 16; }
  // The last scope of the stack, or null.
  CRegulatorScope *GetCurrentScope();
};

// The interface of every event controller. Each operation resolves the interface to its CEventController;
// a null interface or another class is reported once per call site and nothing changes.
class IEventController : public IGuiObject {
  MD_DECLARE_CLASS(IEventController)
public:
  // The controller behind an interface after the class test; null (unreported) otherwise.
  static CEventController *GetController(IEventController *piec);

  // Appends a holder to the current scope, calls the regulator's Activate and sorts the scope. The same
  // regulator may be added twice. A null regulator or no current scope is reported.
  static void AddRegulator(IEventController *piec, CEventRegulator *per, INDEX iPriority, BOOL bGlobal);
  // Deletes the first holder of the current scope that names the regulator, after its Deactivate. Only the
  // current scope is searched; a regulator not there is reported.
  static void RemoveRegulator(IEventController *piec, CEventRegulator *per);
  // Opens a new, empty current scope: the covered scope's regulators get Deactivate, its global ones move up.
  static void PushRegulatorScope(IEventController *piec);
  // Closes the current scope: its global regulators move down, and the uncovered scope's others get
  // Activate. Regulators left behind in the closed scope are dropped with it.
  static void PopRegulatorScope(IEventController *piec);
};
