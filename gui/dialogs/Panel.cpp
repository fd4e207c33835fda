/*
 * Makes the nodes of the kind "Panel.Base". CPanel turns activation messages into virtual calls
 * and keeps its title in a caption augment, while IBasePanel finds the CPanel behind itself and
 * works through that. The kind is registered with factories for both classes and with
 * SetUpPanelKind, which hands the node to guiSetUpPanel for its window and augments. Title and
 * activation calls need the augments attached there; without them they report and do nothing.
 */
#include "gui/dialogs/Panel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/AcceleratorAugment.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CPanel, CGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IBasePanel, IGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

CPanel *PanelOf(IGuiObject *pgoi) {
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CPanel::mdGetStaticType()) ? static_cast<CPanel *>(pgo) : nullptr;
}

CGuiObject *CreatePanel() { return memNew<CPanel>(); }
IGuiObject *CreatePanelInterface() { return memNew<IBasePanel>(); }
void ClassInitNothing() {}
void SetUpPanelKind(IDENT, IGuiObject *pgoi) {
  // guiSetUpPanel takes any node, so the check that a CPanel stands behind the interface has to be
  // made here.
  CPanel *ppnl = PanelOf(pgoi);
  if (ppnl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiSetUpPanel(ppnl);
}

} // namespace

INDEX CPanel::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Event.Activate")) {
    // The result of OnActivate is dropped: an override that returns FALSE still leaves the message
    // answered with 1. The same holds for OnDeactivate below.
    OnActivate();
    return 1;
  }
  if (idMessage == IDENT("Event.Deactivate")) {
    // Argument 1 is a handle of the node that becomes active; argument 0, the group, does not matter here.
    CObject *pobjActive = guiGetCmdArg(1).GetHandle().mh_hObject.Get();
    // The handle may hold nothing or an object outside the GUI classes; dynamic_cast gives null
    // for both, and OnDeactivate then gets null just as it does for a node that is no panel.
    CGuiObject *pgoActive = dynamic_cast<CGuiObject *>(pobjActive);
    const BOOL bPanel = guiIsOfClass(pgoActive, CPanel::mdGetStaticType());
    OnDeactivate(bPanel ? static_cast<CPanel *>(pgoActive) : nullptr);
    return 1;
  }
  return CGuiNode::HandleMessage(idMessage);
}

void CPanel::SetTitle(const CString &strTitle) {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pica->SetCaption(strTitle);
}

void CPanel::AddTitleModifier(const CString &strText, IDENT idModifier, INDEX iPriority, BOOL bPrefix) {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (bPrefix) {
    pica->AddPrefix(strText, idModifier, iPriority);
  } else {
    pica->AddSuffix(strText, idModifier, iPriority);
  }
}

void CPanel::RemoveTitleModifier(IDENT idModifier) {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pica->RemoveModifier(idModifier);
}

CString CPanel::GetTitle() {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    // The empty string also stands for a panel whose caption is empty, so a caller can't tell the
    // two cases apart by the result.
    return "";
  }
  return pica->GetCaption();
}

void IBasePanel::Activate() {
  CPanel *ppnl = PanelOf(this);
  // A missing panel and a panel without an activation augment end in the same report.
  IActivationAugment *piaa = ppnl == nullptr ? nullptr : IActivationAugment::Find(ppnl);
  if (piaa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  piaa->Activate(IDENT());
}

void IBasePanel::SetTitle(const CString &strTitle) {
  CPanel *ppnl = PanelOf(this);
  if (ppnl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ppnl->SetTitle(strTitle);
}

CString IBasePanel::GetTitle() {
  CPanel *ppnl = PanelOf(this);
  if (ppnl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return "";
  }
  return ppnl->GetTitle();
}

// A failed window or activation augment skips only its own block; the other augments are attached
// all the same. The canvas is made only when OpenWindow has left a window behind. The holder and
// close augments go through guiAttachRegisteredAugment because their kinds may not be registered
// yet.
void guiSetUpPanel(CGuiNode *pgn) {
  IWindowAugment *piwa = IWindowAugment::Attach(pgn);
  if (piwa != nullptr) {
    piwa->OpenWindow(SWF_SHOW | SWF_NOCAPTION, "Panel", TRUE);
    if (piwa->GetWindow() != nullptr) piwa->CreateCanvas();
  }
  guiAttachRegisteredAugment(pgn, "Augment.Holder");
  IActivationAugment *piaa = IActivationAugment::Attach(pgn);
  if (piaa != nullptr) {
    const IDENT idGroup("ActivationGroup.ActivePanel");
    piaa->JoinGroup(idGroup, TRUE);
    piaa->SetAutoActivate(idGroup, TRUE);
    piaa->SetPriorityBoost(idGroup, 10000);
  }
  guiAttachRegisteredAugment(pgn, "Augment.Close");
  ICaptionAugment::Attach(pgn, "Panel");
  IHoverAugment::Attach(pgn);
  IAcceleratorAugment::Attach(pgn);
  guiGetCursorAugment(pgn, IDENT("Cursor.Arrow"));
}

void guiRegisterBasePanelKind() {
  guiRegisterObjectKind(IDENT("Panel.Base"), IDENT(), &CreatePanel, &CreatePanelInterface, &SetUpPanelKind, nullptr,
                        &ClassInitNothing);
}

SVC_DECLARE_SERVICE(BasePanel, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterBasePanelKind, nullptr);

void guiAttachRegisteredAugment(CGuiNode *pgn, const char *strKind) {
  const IDENT idKind(strKind);
  if (guiFindObjectKind(idKind) == nullptr) {
    guiReportMissingOnce(strKind, "Augment kind \"%1\" is not registered: nodes are made without it\n");
    return;
  }
  // Creation can still give null for a registered kind, and then there is nothing to complete.
  IGuiObject *pgoi = guiCreateAugmentOfKind(pgn, idKind, IGNAugment::mdGetStaticType());
  if (pgoi != nullptr) guiCompleteObject(pgoi);
}
