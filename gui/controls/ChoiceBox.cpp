/*
 * Gives a control the look of a closed choice box and paints it. guiStyleChoiceBox attaches the
 * augments, and guiPaintChoiceBox finds them again on each paint, so styling has to come first.
 * The two share no state apart from the control itself.
 */
#include "gui/controls/ChoiceBox.h"

#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/IconAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/Decorators.h"
#include "gui/core/NodeInterface.h"

void guiStyleChoiceBox(CBaseControl *pbc, BOOL bBorder, const char *strCaptionKind) {
  if (bBorder) IBorderDecorator::Attach(guiGetNodeInterface(pbc), IDENT("Thin3DBorder"), FALSE, IDENT());
  IActivationAugment *piaa = IActivationAugment::Attach(pbc);
  if (piaa != nullptr) {
    CActivationAugment *paa = static_cast<CActivationAugment *>(IGuiObject::GetObject(piaa));
    // The membership is tested first, so styling the box again does not join the focus group a
    // second time.
    if (paa->FindMembership(IDENT("ActivationGroup.FocusedControl")) == nullptr) {
      piaa->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
    }
  }
  if (guiFindTabStopAugment(pbc) == nullptr) guiAttachTabStopAugment(pbc);
  ICaptionAugment *pica = ICaptionAugment::Find(pbc);
  if (pica == nullptr) pica = ICaptionAugment::Attach(pbc, strCaptionKind);
  if (pica != nullptr) {
    // The margins are 2 pixels at the left and 9 at the right, where the arrow is drawn.
    pica->SetMargin(Box2l{2, 0, 9, 0});
    pica->SetTextFlag8(TRUE);
    pica->SetTextFlags64And128(TRUE, FALSE);
  }
  // The arrow is the node's icon setting, so that a control that shows the box can give it another picture.
  if (guiFindBackgroundAugment(pbc) == nullptr) guiAttachBackgroundAugment(pbc);
  if (guiFindIconAugment(pbc) == nullptr) {
    IIconAugment *piia = guiAttachIconAugment(pbc);
    if (piia != nullptr) IIconAugment::SetIcon(piia, IDENT("DropDown.Icon"), IDENT("Icon.Direction.Down_Enabled"));
  }
  if (guiFindSelectionAugment(pbc) == nullptr) guiAttachSelectionAugment(pbc);
}

// The background is painted first because it would cover the rest. A missing augment skips its own
// part only.
void guiPaintChoiceBox(CBaseControl *pbc, CDrawPort *pdp) {
  IBackgroundAugment *piba = guiFindBackgroundAugment(pbc);
  if (piba != nullptr) IBackgroundAugment::PaintBackground(piba, pdp);
  ICaptionAugment *pica = ICaptionAugment::Find(pbc);
  if (pica != nullptr) pica->PaintCaption(pdp, !pbc->IsEnabled());
  IIconAugment *piia = guiFindIconAugment(pbc);
  if (piia != nullptr) {
    CGNodeAlign gna;
    gna.gna_gnah = GNAH_RIGHT;
    gna.gna_gnav = GNAV_CENTER;
    // The icon is asked for under the same setting name that the styling used; both places must
    // change together.
    IIconAugment::PaintIcon(piia, pdp, gna, Vector2l{4, 0}, IDENT("DropDown.Icon"));
  }
}
