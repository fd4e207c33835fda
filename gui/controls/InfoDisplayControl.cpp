/*
 * Shows a text and a background colour that are polled, not pushed. In each idle pass OnIdle asks
 * the source for both and hands them to the caption and background augments; OnPaint only paints
 * what these augments hold. The augments are attached by the kind's initializer, and both methods
 * look them up again each time and do without one that is not found.
 */
#include "gui/controls/InfoDisplayControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CInfoDisplayControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IInfoDisplayControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

BOOL CInfoDisplayControl::OnIdle() {
  // The empty text and colour are what is shown without a source, so clearing the source empties
  // the display in the next idle pass and no old text is left behind.
  CString strText("");
  IDENT idColor;
  if (idc_pSource != nullptr) {
    // Called in every idle pass, changed or not, so a source should answer quickly.
    strText = idc_pSource->GetInfoText();
    idColor = idc_pSource->GetInfoColor();
  }
  // Both setters repaint only on a change.
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica != nullptr) pica->SetCaption(strText);
  IBackgroundAugment *piba = guiFindBackgroundAugment(this);
  if (piba != nullptr) IBackgroundAugment::SetColor(piba, idColor);
  return TRUE;
}

BOOL CInfoDisplayControl::OnPaint(CDrawPort *pdp) {
  IBackgroundAugment *piba = guiFindBackgroundAugment(this);
  // The background comes first, as the caption is painted over it.
  if (piba != nullptr) IBackgroundAugment::PaintBackground(piba, pdp);
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica != nullptr) pica->PaintCaption(pdp, FALSE);
  return TRUE;
}

void guiInitializeInfoDisplayControl(IInfoDisplayControl *piidc) {
  CGuiObject *pgo = piidc == nullptr ? nullptr : IGuiObject::GetObject(piidc);
  if (!guiIsOfClass(pgo, CInfoDisplayControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The class test above makes this cast valid. Displays created through the kind have already
  // been through here, by way of InitializeInfoDisplay.
  CInfoDisplayControl *pidc = static_cast<CInfoDisplayControl *>(pgo);
  guiAttachBackgroundAugment(pidc);
  ICaptionAugment *pica = ICaptionAugment::Attach(pidc, "");
  if (pica != nullptr) {
    pica->SetMargin(Box2l{2, 0, 2, 0});
    pica->SetTextFlag8(TRUE);
  }
  IBorderDecorator::Attach(piidc, IDENT("ThinBorder"), FALSE, IDENT());
}

namespace {

CGuiObject *CreateInfoDisplay() { return memNew<CInfoDisplayControl>(); }
IGuiObject *CreateInfoDisplayInterface() { return memNew<IInfoDisplayControl>(); }
void InitializeInfoDisplay(IDENT, IGuiObject *pgoi) {
  // The cast relies on CreateInfoDisplayInterface, the factory registered together with this
  // initializer; the object behind the interface is checked by the function called.
  guiInitializeInfoDisplayControl(static_cast<IInfoDisplayControl *>(pgoi));
}
void ClassInitNothing() {}

} // namespace

void guiRegisterInfoDisplayControlKind() {
  guiRegisterObjectKind(IDENT("Control.InfoDisplay"), IDENT("Control.Base"), &CreateInfoDisplay,
                        &CreateInfoDisplayInterface, &InitializeInfoDisplay, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(InfoDisplayControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterInfoDisplayControlKind,
                    nullptr);
