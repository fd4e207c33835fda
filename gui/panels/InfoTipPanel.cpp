/*
 * Registers the info-tip panel kind and builds panels of it. The service start registers the kind
 * with one factory for the node, one for its interface, and a decorating function that adds the
 * window, canvas, back colour and border. The creating function asks for an object by the kind's
 * name, checks the classes of both halves, and takes the node through initialization in a fixed
 * order.
 */
#include "gui/panels/InfoTipPanel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(IInfoTipPanel, IBasePanel, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CInfoTipPanel2, CPanel, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Null, and an object of another class, both come out as null, so callers test only the result.
CInfoTipPanel2 *PanelOf(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CInfoTipPanel2::mdGetStaticType()) ? static_cast<CInfoTipPanel2 *>(pgo) : nullptr;
}

CGuiObject *CreateInfoTipPanel() { return memNew<CInfoTipPanel2>(); }
IGuiObject *CreateInfoTipPanelInterface() { return memNew<IInfoTipPanel>(); }
void ClassInitNothing() {}

// Nothing else is attached: no activation, router, hover or menu, so a tip takes neither focus nor commands.
void DecorateInfoTipPanel(IDENT, IGuiObject *pgoi) {
  CInfoTipPanel2 *pitp = PanelOf(pgoi);
  if (pitp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IWindowAugment *piwa = IWindowAugment::Attach(pitp);
  if (piwa != nullptr) {
    piwa->OpenWindow(SWF_SHOW | SWF_NOCAPTION, "InfoTip", TRUE);
    // The canvas needs a window to draw in, so it is made only when OpenWindow left one.
    if (piwa->GetWindow() != nullptr) piwa->CreateCanvas();
    piwa->SetBackColor(IDENT("Color.InfoTip_Back"));
  }
  IBorderDecorator::Attach(guiGetNodeInterface(pitp), IDENT("ThinBorder"), FALSE, IDENT());
}

} // namespace

SVC_DECLARE_SERVICE(InfoTipPanel, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterInfoTipPanelKind, nullptr);

IInfoTipPanel *guiCreateInfoTipPanel(IGuiNode *pinParent, const CGNodeRect &rc, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(IDENT("Panel.InfoTip"));
  CInfoTipPanel2 *pitp = PanelOf(pgoi);
  if (pitp == nullptr || !guiIsOfClass(pgoi, IInfoTipPanel::mdGetStaticType())) {
    // The caller gets only null and could not free an object of the wrong class, so it is
    // destroyed here.
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IInfoTipPanel *piitp = static_cast<IInfoTipPanel *>(pgoi);
  guiInitializeObject(piitp);
  guiPreInitializeNode(pitp);
  // Parent, identifier and rectangle go in between the two initialization calls, so
  // guiInitializeNode already finds them set.
  guiSetParent(pitp, pinParent == nullptr ? nullptr : pinParent->GetNode());
  guiSetNodeIdent(pitp, idIdentifier);
  guiSetRelativeRect(pitp, rc);
  guiInitializeNode(pitp);
  guiCompleteObject(piitp);
  return piitp;
}

void guiRegisterInfoTipPanelKind() {
  guiRegisterObjectKind(IDENT("Panel.InfoTip"), IDENT("Panel.Base"), &CreateInfoTipPanel,
                        &CreateInfoTipPanelInterface, &DecorateInfoTipPanel, nullptr, &ClassInitNothing);
}
