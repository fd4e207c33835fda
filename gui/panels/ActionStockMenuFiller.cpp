/*
 * Turns the action stock found on a target node into menu items at the moment Fill runs. The
 * handle to that node is the only state declared here, and Clone relies on CopyFrom to carry it
 * into the new filler.
 */
#include "gui/panels/ActionStockMenuFiller.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/augments/ActionStockAugment.h"
#include "gui/core/GuiNode.h"
#include "gui/panels/MenuPanel.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CActionStockMenuFiller, CMenuFiller, 1, MDO_CREATABLE)
  MD_MEMBER(asmf_hgnTarget, "1")
MD_END_CLASS();

// The parameter may be any kind of menu filler, so the class check has to precede the cast; a
// mismatch is reported and leaves the current target as it was.
void CActionStockMenuFiller::CopyFrom(const CMenuFiller &mf) {
  if (!guiIsOfClass(&mf, CActionStockMenuFiller::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  asmf_hgnTarget = static_cast<const CActionStockMenuFiller &>(mf).asmf_hgnTarget;
}

CMenuFiller *CActionStockMenuFiller::Clone() const {
  CActionStockMenuFiller *pasmf = memNew<CActionStockMenuFiller>();
  pasmf->CopyFrom(*this);
  return pasmf;
}

void CActionStockMenuFiller::Fill(IMenuPanel *pimp) {
  CGuiNode *pgnTarget = asmf_hgnTarget.Get();
  if (pgnTarget == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IActionStockAugment *pias = guiFindActionStockAugment(pgnTarget);
  if (pias == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<IDENT> aidActions;
  pias->GetActionIdents(aidActions);
  for (INDEX i = 0; i < aidActions.Count(); i++) {
    const IDENT idAction = aidActions[i];
    const IDENT idCommand = pias->GetCommand(idAction);
    const IDENT idMessage = pias->GetMessage(idAction);
    // The command is tested first, so an action with both a command and a message yields one item,
    // the command's.
    if (!idCommand.IsEmpty()) {
      pimp->AddItem(pias->GetCaption(idAction), idCommand, pias->GetArgList(idAction), pias->GetIcon(idAction));
    } else if (!idMessage.IsEmpty()) {
      pimp->AddMessageItem(pias->GetCaption(idAction), pgnTarget, idMessage, pias->GetArgList(idAction),
                           pias->GetIcon(idAction));
    }
  }
}
