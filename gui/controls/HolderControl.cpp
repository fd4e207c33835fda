/*
 * Provides a container control that paints only its background. What it needs hangs on it as two
 * augments, one for the background and one for holding, both attached by
 * guiInitializeHolderControl. That function runs from the kind's initializer and again from
 * ApplyStyle, so it looks for each augment before attaching it.
 */
#include "gui/controls/HolderControl.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/HolderAugment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CHolderControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

CHolderControl::CHolderControl() { bc_ulControlFlags |= BCF_HOLDER_CONTROL; }

// The style identifier is ignored; applying any style only makes sure that the augments are there.
void CHolderControl::ApplyStyle(IDENT) { guiInitializeHolderControl(guiGetNodeInterface(this)); }

BOOL CHolderControl::OnPaint(CDrawPort *pdp) {
  IBackgroundAugment *piba = guiFindBackgroundAugment(this);
  // The result is TRUE even when there is no background augment to paint.
  if (piba != nullptr) IBackgroundAugment::PaintBackground(piba, pdp);
  return TRUE;
}

void guiInitializeHolderControl(IGuiObject *pihc) {
  CGuiObject *pgo = pihc == nullptr ? nullptr : IGuiObject::GetObject(pihc);
  // A null interface or one of another class is passed over silently, which also protects the cast
  // below.
  if (!guiIsOfClass(pgo, CHolderControl::mdGetStaticType())) return;
  CHolderControl *phc = static_cast<CHolderControl *>(pgo);
  // Each augment is checked on its own, so a holder that has just one of them gets the other and
  // keeps the settings of the first.
  if (guiFindBackgroundAugment(phc) == nullptr) guiAttachBackgroundAugment(phc);
  if (guiFindHolderAugment(phc) == nullptr) guiAttachHolderAugment(phc);
}

namespace {
CGuiObject *CreateHolder() { return memNew<CHolderControl>(); }
IGuiObject *CreateHolderInterface() { return memNew<IHolderControl>(); }
void InitializeHolder(IDENT, IGuiObject *pgoi) { guiInitializeHolderControl(pgoi); }
void ClassInitNothing() {}
} // namespace

void guiRegisterHolderControlKind() {
  guiRegisterObjectKind(IDENT("Control.Holder"), IDENT("Control.Base"), &CreateHolder, &CreateHolderInterface,
                        &InitializeHolder, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(HolderControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterHolderControlKind, nullptr);
