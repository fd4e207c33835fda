/*
 * Creates and finds action stock bars purely through IActionStockBar, so callers get either an
 * interface of the right class or null.
 */
#include "gui/core/ActionStockBar.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "gui/core/AuxiliaryNodes.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(IActionStockBar, IGuiNode, 1, MDO_ABSTRACT)
MD_END_CLASS();

IActionStockBar *guiCreateActionStockBar(CGuiNode *pgnParent, CGuiNode *pgnTarget, GNodeSide gns,
                                         IDENT idIdentifier) {
  IActionStockBar *pi = guiCreateAuxiliaryNodeOf<IActionStockBar>(IDENT("AuxNode.ActionStockBar"), pgnParent,
                                                                   idIdentifier, [&](IActionStockBar *piBar) {
                                                                     // The target goes in before the side because SetSide
                                                                     // builds the buttons at once. In the other order
                                                                     // that first build would run without the target, and
                                                                     // its actions would have to wait for an idle pass.
                                                                     piBar->SetTarget(pgnTarget);
                                                                     piBar->SetSide(gns);
                                                                   });
  if (pi == nullptr) DBG_CODEGUARD_ONCE();
  return pi;
}

IActionStockBar *guiFindActionStockBar(CGuiNode *pgnParent, IDENT idIdentifier, ULONG ulFlags) {
  if (pgnParent == nullptr) return nullptr;
  CGuiNode *pgn = guiFindChild(pgnParent, idIdentifier, ulFlags);
  if (pgn == nullptr) return nullptr;
  IGuiObject *pgoi = guiGetNodeInterface(pgn);
  // A child of another class may carry the same identifier, so the class is tested before the
  // cast.
  return guiIsOfClass(pgoi, IActionStockBar::mdGetStaticType()) ? static_cast<IActionStockBar *>(pgoi) : nullptr;
}
