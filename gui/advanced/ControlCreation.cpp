/*
 * Builds a control of a given kind in one fixed sequence, so that a creator supplies only the
 * kind, the two expected classes, the placement and its own settings.
 */
#include "gui/advanced/ControlCreation.h"

#include "core/base/CodeGuard.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

IGuiObject *gacCreateControl(IDENT idKind, const CDataType *pdtInterface, const CDataType *pdtClass,
                             CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier,
                             void (*pfConfigure)(IGuiObject *pgoi, void *pContext), void *pContext) {
  IGuiObject *pgoi = guiCreateObject(idKind);
  // The null test must come first, as the later tests read the object. The cast to IGuiNode below
  // is unchecked, so pdtInterface must be a class derived from IGuiNode.
  if (pgoi == nullptr || !guiIsOfClass(pgoi, pdtInterface) || !guiIsOfClass(pgoi->goi_pgo, pdtClass)) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IGuiNode *pign = static_cast<IGuiNode *>(pgoi);
  guiInitializeObject(pign);
  CGuiNode *pgn = pign->GetNode();
  guiPreInitializeNode(pgn);
  pign->SetParent(pgnParent);
  pign->SetIdent(idIdentifier);
  pign->SetRelativeRect(rc);
  if (pfConfigure != nullptr) pfConfigure(pign, pContext);
  guiInitializeNode(pgn);
  guiCompleteObject(pign);
  return pign;
}
