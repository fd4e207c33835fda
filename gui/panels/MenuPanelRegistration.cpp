// The kind "Panel.Menu": its decoration (a window of its own, activation, the command router, border and
// scroll bars, the master), its class start (commands and border) and the service that starts it.

#include "gui/panels/MenuPanel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/AcceleratorAugment.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/MasterAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/panels/MenuPanelInternal.h"

MD_MODULE("EngineGui");

namespace {

// Runs from the class init and again from the service start, so a border that is already
// registered ends it here, before more lines could be added to it.
void RegisterMenuBorder() {
  if (guiGetBorder(IDENT("Border.MenuPanel")) != nullptr) return;
  CGuiBorder *pgb = guiRegisterBorder(IDENT("Border.MenuPanel"));
  if (pgb == nullptr) return;
  CGuiBorder::AddLines(pgb, 0xFFD4D0C8, 0xFFD4D0C8, 0xFF404040, 0xFF404040);
  CGuiBorder::AddLines(pgb, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF808080, 0xFF808080);
}

// Has to be repeatable: the kind's registration hands it over as class init, and StartMenuPanel
// calls it directly as well.
void ClassInitMenuPanel() {
  mnuCreateCommandHandler();
  RegisterMenuBorder();
}

CGuiObject *CreateMenuPanel() { return memNew<CMenuPanel2>(); }
IGuiObject *CreateMenuPanelInterface() { return memNew<IMenuPanel>(); }

// Takes the interface but works on the object behind it. If the window, activation or router
// augment can't be had, just its own setup is skipped and the later steps still run.
void DecorateMenuPanel(IDENT, IGuiObject *pgoi) {
  CMenuPanel2 *pmp = mnuPanelOf(pgoi);
  if (pmp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IWindowAugment *piwa = IWindowAugment::Attach(pmp);
  if (piwa != nullptr) {
    piwa->OpenWindow(SWF_SHOW | SWF_NOCAPTION, "Menu", TRUE);
    // The canvas is made for an open window, and whether OpenWindow succeeded is read from
    // GetWindow.
    if (piwa->GetWindow() != nullptr) piwa->CreateCanvas();
  }
  IActivationAugment *piaa = IActivationAugment::Attach(pmp);
  if (piaa != nullptr) {
    const IDENT idGroup("ActivationGroup.ActiveMenu");
    piaa->JoinGroup(idGroup, TRUE);
    piaa->SetAutoActivate(idGroup, TRUE);
  }
  ICommandRouterAugment *picra = guiGetCommandRouterAugment(pmp);
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 3000, FALSE, IDENT(HANDLER_MENU), TRUE);
  IHoverAugment::Attach(pmp);
  IGuiNode *pin = guiGetNodeInterface(pmp);
  IBorderDecorator::Attach(pin, IDENT("Border.MenuPanel"), FALSE, IDENT());
  IScrollDecorator::Attach(pin, SB_ONDEMAND, SB_ONDEMAND, IDENT());
  IAcceleratorAugment::Attach(pmp);
  // guiCreateMenuPanel looks this augment up afterwards to store the master node in it, so it has
  // to be attached during decoration.
  guiAttachMasterAugment(pmp);
  guiGetCursorAugment(pmp, IDENT("Cursor.Arrow"));
}

// A kind registered in an earlier run of the GUI does not run its class init again, while the GUI's stop
// dropped the command handlers: the start makes what is missing itself.
void StartMenuPanel() {
  guiRegisterMenuPanelKind();
  ClassInitMenuPanel();
}

} // namespace

SVC_DECLARE_SERVICE(MenuPanel, EngineGUI, 1, 100, SST_AUTOMATIC, StartMenuPanel, nullptr);

// Builds the panel without opening it: CMenuPanel2::Spawn later puts it into the open chain, sizes
// it and activates it. A null parent is accepted.
IMenuPanel *guiCreateMenuPanel(IGuiNode *pinParent, const CGNodeRect &rc, CGuiNode *pgnMaster, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(IDENT("Panel.Menu"));
  CMenuPanel2 *pmp = mnuPanelOf(pgoi);
  // Object and interface are tested separately, because the static_cast below relies on the
  // interface's class. On a mismatch the created object is destroyed before null is returned.
  if (pmp == nullptr || !guiIsOfClass(pgoi, IMenuPanel::mdGetStaticType())) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IMenuPanel *pimp = static_cast<IMenuPanel *>(pgoi);
  guiInitializeObject(pimp);
  guiPreInitializeNode(pmp);
  guiSetParent(pmp, pinParent == nullptr ? nullptr : pinParent->GetNode());
  guiSetNodeIdent(pmp, idIdentifier);
  guiSetRelativeRect(pmp, rc);
  // Parent, identifier, rectangle and master are all set before guiInitializeNode runs;
  // guiCompleteObject comes last.
  IMasterAugment::SetMaster(guiFindMasterAugment(pmp), pgnMaster);
  guiInitializeNode(pmp);
  guiCompleteObject(pimp);
  return pimp;
}

void guiRegisterMenuPanelKind() {
  guiRegisterObjectKind(IDENT("Panel.Menu"), IDENT("Panel.Base"), &CreateMenuPanel, &CreateMenuPanelInterface,
                        &DecorateMenuPanel, nullptr, &ClassInitMenuPanel);
}
