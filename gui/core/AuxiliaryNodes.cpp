/*
 * Turns a kind's identifier into a finished node in one fixed sequence, with the object's steps
 * enclosing the node's.
 */
#include "gui/core/AuxiliaryNodes.h"

#include "gui/core/ObjectKinds.h"

IGuiNode *guiCreateAuxiliaryNode(IDENT idKind, const CDataType *pdtInterface, CGuiNode *pgnParent,
                                 IDENT idIdentifier, FApplyAuxiliarySettings pfSettings, const void *pvSettings) {
  IGuiNode *pin = static_cast<IGuiNode *>(guiCreateObjectOfClass(idKind, pdtInterface));
  if (pin == nullptr) return nullptr;
  guiInitializeObject(pin);
  CGuiNode *pgn = pin->GetNode();
  guiPreInitializeNode(pgn);
  pin->SetParent(pgnParent);
  pin->SetIdent(idIdentifier);
  // Settings run here because the node already has its parent and name, but is not yet
  // initialised.
  if (pfSettings != nullptr) pfSettings(pin, pvSettings);
  guiInitializeNode(pgn);
  guiCompleteObject(pin);
  return pin;
}
