#pragma once
// Regulators: objects that see mouse, keyboard or command input before the node tree does and may take it,
// veto it for single nodes or routers, or override the cursor. Modal dialogs, captures, menus, drag and drop
// install them with an event controller (gui/core/EventController.h), in the controller's current scope.
// A scope does not own its regulators: whoever adds one creates it, removes it again and deletes it. Scopes
// refer to regulators by handle, so a regulator freed meanwhile is skipped by every walk; a regulator
// therefore lives on the engine heap (memNew), as every object that is given a handle.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "core/resources/Handle.h"
#include "gui/core/GuiEventTypes.h"

class CCommandRouter;
class CGuiNode;

class CEventRegulator : public CObject {
  MD_DECLARE_CLASS(CEventRegulator)
public:
  // Called when the regulator becomes active in the current scope, and when it falls silent (covered by a
  // pushed scope, or removed).
  virtual void Activate();
  virtual void Deactivate();
};

class CMouseRegulator : public CEventRegulator {
  MD_DECLARE_CLASS(CMouseRegulator)
public:
  // Non-zero takes the event; the controller returns that value unchanged.
  virtual INDEX PreMouse(MouseEventType met);
  virtual INDEX PostMouse(MouseEventType met);
  virtual BOOL AllowsNode(CGuiNode *pgn, MouseEventType met);
  // The cursor the regulator wants; the empty IDENT for none.
  virtual void GetCursor(IDENT &idCursor);
};

class CKeyboardRegulator : public CEventRegulator {
  MD_DECLARE_CLASS(CKeyboardRegulator)
public:
  // Non-zero takes the event. The repeat flag is set for a press that the platform reports as auto-repeated.
  virtual INDEX PreKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat);
  virtual BOOL AllowsNode(CGuiNode *pgn);
};

class CCommandRegulator : public CEventRegulator {
  MD_DECLARE_CLASS(CCommandRegulator)
public:
  virtual BOOL AllowsCommands(CCommandRouter *pcr);
  virtual BOOL AllowsKeys(CCommandRouter *pcr);
};

// One regulator in a scope.
struct CRegulatorHolder {
  MD_DECLARE_STRUCT(CRegulatorHolder)
public:
  BOOL rh_bGlobal = FALSE;  // stays in force when further scopes are pushed
  INDEX rh_iPriority = 1;   // higher runs first
  Handle<CEventRegulator> rh_herRegulator;
};

// The regulators of one modal state, highest priority first.
struct CRegulatorScope {
  MD_DECLARE_STRUCT(CRegulatorScope)
public:
  CStaticStackArray<CRegulatorHolder> rs_arhRegulators;
};
