#include "gui/controls/ChoiceBox.h"

#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/Decorators.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/PaintingPrimitives.h"

void guiStyleChoiceBox(CBaseControl *pbc, BOOL bBorder, const char *strCaptionKind) {
  if (bBorder) IBorderDecorator::Attach(guiGetNodeInterface(pbc), IDENT("Thin3DBorder"), FALSE, IDENT());
  IActivationAugment *piaa = IActivationAugment::Attach(pbc);
  if (piaa != nullptr) {
    CActivationAugment *paa = static_cast<CActivationAugment *>(IGuiObject::GetObject(piaa));
    if (paa->FindMembership(IDENT("ActivationGroup.FocusedControl")) == nullptr) {
      piaa->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
    }
  }
  if (guiFindTabStopAugment(pbc) == nullptr) guiAttachTabStopAugment(pbc);
  ICaptionAugment *pica = ICaptionAugment::Find(pbc);
  if (pica == nullptr) pica = ICaptionAugment::Attach(pbc, strCaptionKind);
  if (pica != nullptr) {
    pica->SetMargin(Box2l{2, 0, 9, 0});
    pica->SetTextFlag8(TRUE);
    pica->SetTextFlags64And128(TRUE, FALSE);
  }
  if (guiFindSelectionAugment(pbc) == nullptr) guiAttachSelectionAugment(pbc);
}

void guiPaintChoiceBox(CBaseControl *pbc, CDrawPort *pdp) {
  ICaptionAugment *pica = ICaptionAugment::Find(pbc);
  if (pica != nullptr) pica->PaintCaption(pdp, !pbc->IsEnabled());
  guiDrawIcon(pdp, pdp->GetWidth() - 4 - 8, (pdp->GetHeight() - 8) / 2, IDENT("Icon.Direction.Down_Enabled"));
}
