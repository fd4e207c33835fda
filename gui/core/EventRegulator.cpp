/*
 * Registers the regulator classes and the two scope structs with the metadata system and gives
 * each hook a neutral default: zero from the Pre and Post hooks lets the event go on and TRUE from
 * the Allows hooks vetoes nothing, so a derived regulator overrides just what it needs.
 */
#include "gui/core/EventRegulator.h"

#include "core/meta/Registration.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CEventRegulator, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(CMouseRegulator, CEventRegulator, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(CKeyboardRegulator, CEventRegulator, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(CCommandRegulator, CEventRegulator, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CRegulatorHolder, void, 1, MDO_CREATABLE)
  MD_MEMBER(rh_bGlobal, "1").Type("BOOL")
  MD_MEMBER(rh_iPriority, "2")
  MD_MEMBER(rh_herRegulator, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(CRegulatorScope, void, 1, MDO_CREATABLE)
  MD_MEMBER(rs_arhRegulators, "1")
MD_END_CLASS();

void CEventRegulator::Activate() {}
void CEventRegulator::Deactivate() {}

INDEX CMouseRegulator::PreMouse(MouseEventType) { return 0; }
INDEX CMouseRegulator::PostMouse(MouseEventType) { return 0; }
BOOL CMouseRegulator::AllowsNode(CGuiNode *, MouseEventType) { return TRUE; }
// Clears the caller's identifier, so that a value left in it is not taken for this regulator's
// wish.
void CMouseRegulator::GetCursor(IDENT &idCursor) { idCursor = IDENT(); }

INDEX CKeyboardRegulator::PreKeyboard(KeyboardEventType, INDEX, INDEX) { return 0; }
BOOL CKeyboardRegulator::AllowsNode(CGuiNode *) { return TRUE; }

BOOL CCommandRegulator::AllowsCommands(CCommandRouter *) { return TRUE; }
BOOL CCommandRegulator::AllowsKeys(CCommandRouter *) { return TRUE; }
