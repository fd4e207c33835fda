#include "gui/core/FlatControlApi.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/core/GuiNode.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(IBaseControl, IGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IHolderControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(ILabelControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

CGNodeCoord *guiCoordFromLegacyValue(SLONG slValue) {
  if (slValue > 800000) {
    const FLOAT fRatio = 1.0f - FLOAT(900000 - slValue) * 0.0001f;
    return memNew<CGNCRatio>(fRatio, 0, GNCM_LOGICAL);
  }
  if (slValue > 200000) return memNew<CGNCGlued>(300000 - slValue);
  return memNew<CGNCFixed>(slValue);
}

CGNodeRect guiRectFromLegacyValues(const SLONG aslRect[4]) {
  CGNodeCoord *apgnc[4];
  for (INDEX i = 0; i < 4; i++) apgnc[i] = guiCoordFromLegacyValue(aslRect[i]);
  CGNodeRect rc(*apgnc[0], *apgnc[1], *apgnc[2], *apgnc[3]);
  for (CGNodeCoord *pgnc : apgnc) memDeleteObject(pgnc);
  return rc;
}

void guiSetNodeLegacyRect(CGuiNode *pgn, const SLONG aslRect[4]) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiSetRelativeRect(pgn, guiRectFromLegacyValues(aslRect));
}

namespace {

template <class I> I *CreateControl(const char *strKind, CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(IDENT(strKind));
  I *pi = guiIsOfClass(pgoi, I::mdGetStaticType()) ? static_cast<I *>(pgoi) : nullptr;
  if (pi == nullptr) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pi);
  CGuiNode *pgn = pi->GetNode();
  guiPreInitializeNode(pgn);
  pi->SetParent(pgnParent);
  pi->SetIdent(idIdentifier);
  pi->SetRelativeRect(rc);
  guiInitializeNode(pgn);
  guiCompleteObject(pi);
  return pi;
}

} // namespace

IHolderControl *guiCreateHolderControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return CreateControl<IHolderControl>("Control.Holder", pgnParent, rc, idIdentifier);
}

ILabelControl *guiCreateLabelControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return CreateControl<ILabelControl>("Control.Label", pgnParent, rc, idIdentifier);
}
