#include "gui/core/ActionStockBar.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(IActionStockBar, IGuiNode, 1, MDO_ABSTRACT)
MD_END_CLASS();

IActionStockBar *guiCreateActionStockBar(CGuiNode *pgnParent, CGuiNode *pgnTarget, GNodeSide gns,
                                         IDENT idIdentifier) {
  IActionStockBar *pi = guiCreateObjectOfClass<IActionStockBar>(IDENT("AuxNode.ActionStockBar"));
  if (pi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pi);
  CGuiNode *pgn = pi->GetNode();
  guiPreInitializeNode(pgn);
  pi->SetParent(pgnParent);
  pi->SetIdent(idIdentifier);
  pi->SetTarget(pgnTarget);
  pi->SetSide(gns);
  guiInitializeNode(pgn);
  guiCompleteObject(pi);
  return pi;
}

IActionStockBar *guiFindActionStockBar(CGuiNode *pgnParent, IDENT idIdentifier, ULONG ulFlags) {
  if (pgnParent == nullptr) return nullptr;
  CGuiNode *pgn = guiFindChild(pgnParent, idIdentifier, ulFlags);
  if (pgn == nullptr) return nullptr;
  IGuiObject *pgoi = guiGetNodeInterface(pgn);
  return guiIsOfClass(pgoi, IActionStockBar::mdGetStaticType()) ? static_cast<IActionStockBar *>(pgoi) : nullptr;
}
