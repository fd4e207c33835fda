/*
 * Implements a caption-only button as a pair of objects: the interface that callers hold and the
 * node that paints itself and takes the mouse. The registered kind supplies a factory for each and
 * an init function that attaches the caption and command augments to the node. Later calls look
 * those augments up again instead of keeping pointers. The setters reach the node through
 * ButtonOf, and the hover handlers switch the caption between the colours stored there. The kind
 * has to be registered before insCreateSimpleButton can make a button.
 */
#include "installer/pages/SimpleButton.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/CommandAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("Installer");

MD_BEGIN_CLASS(ISimpleButton, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CSimpleButton, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The button behind an interface; null, reported once per calling operation, for a null or foreign one.
CSimpleButton *ButtonOf(ISimpleButton *pisb) {
  // The class is checked before the cast, so an interface backed by another kind of object yields
  // null; the report is left to the caller.
  CGuiObject *pgo = pisb != nullptr ? IGuiObject::GetObject(pisb) : nullptr;
  return guiIsOfClass(pgo, CSimpleButton::mdGetStaticType()) ? static_cast<CSimpleButton *>(pgo) : nullptr;
}

void SetCaptionColor(CSimpleButton *psb, IDENT idColor) {
  ICaptionAugment *pica = ICaptionAugment::Find(psb);
  if (pica != nullptr) pica->SetColor(idColor);
}

CGuiObject *CreateSimpleButton() { return memNew<CSimpleButton>(); }
IGuiObject *CreateSimpleButtonInterface() { return memNew<ISimpleButton>(); }
void ClassInitNothing() {}

} // namespace

void ISimpleButton::SetCommand(IDENT idCommand, const CCmdArgList &calArgs) {
  CSimpleButton *psb = ButtonOf(this);
  ICommandAugment *pica = psb != nullptr ? ICommandAugment::Find(psb) : nullptr;
  // Covers both a missing button and a button without a command augment.
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pica->SetCommand(idCommand, &calArgs);
}

void ISimpleButton::SetNormalColor(IDENT idColor) {
  CSimpleButton *psb = ButtonOf(this);
  if (psb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Kept for OnHoverLost as well as applied now, so a call made while the mouse is over the button
  // replaces the hovered colour until the next hover change.
  psb->sb_idNormalColor = idColor;
  SetCaptionColor(psb, idColor);
}

void ISimpleButton::SetGrayedColor(IDENT idColor) {
  CSimpleButton *psb = ButtonOf(this);
  if (psb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  psb->sb_idGrayedColor = idColor;
}

void ISimpleButton::SetHoveredColor(IDENT idColor) {
  CSimpleButton *psb = ButtonOf(this);
  if (psb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  psb->sb_idHoveredColor = idColor;
}

BOOL CSimpleButton::OnPaint(CDrawPort *pdp) {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  // A locked button (its command cannot run) draws its caption in the disabled style.
  if (pica != nullptr) pica->PaintCaption(pdp, guiIsNodeLocked(this));
  return TRUE;
}

BOOL CSimpleButton::OnMouse(MouseEventType met, Vector2l &vPoint) {
  // Everything but a left press goes straight to CGuiNode, a left release included.
  if (met != MET_LMOUSE_DOWN) return CGuiNode::OnMouse(met, vPoint);
  // The press itself acts: there is no pushed look to wait for a release.
  ICommandAugment *pica = ICommandAugment::Find(this);
  if (pica != nullptr) pica->Execute(TRUE);
  return TRUE;
}

BOOL CSimpleButton::OnHoverGained() {
  SetCaptionColor(this, sb_idHoveredColor);
  return TRUE;
}

BOOL CSimpleButton::OnHoverLost() {
  SetCaptionColor(this, sb_idNormalColor);
  return TRUE;
}

void insInitSimpleButton(IDENT, IGuiObject *pgoi) {
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  // The static_cast below is unchecked, so an object of another class has to be turned away here.
  if (!guiIsOfClass(pgo, CSimpleButton::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CSimpleButton *psb = static_cast<CSimpleButton *>(pgo);
  ICaptionAugment *pica = ICaptionAugment::Attach(psb, "Button");
  if (pica != nullptr) {
    CGNodeAlign gna;
    gna.gna_gnah = GNAH_CENTER;
    gna.gna_gnav = GNAV_CENTER;
    pica->SetAlignment(gna);
    pica->SetMargin(Box2l{0, 0, 0, 0});
  }
  ICommandAugment *picma = ICommandAugment::Attach(psb);
  // Lets the augment lock the node, which is the state OnPaint asks guiIsNodeLocked about.
  if (picma != nullptr) picma->AllowLocking();
}

ISimpleButton *insCreateSimpleButton(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  // The cast relies on the interface class passed along: a control of another class comes back as
  // null.
  return static_cast<ISimpleButton *>(guiCreateControlOfClass(IDENT("Control.SimpleButton"),
                                                              ISimpleButton::mdGetStaticType(), pgnParent, rc,
                                                              idIdentifier));
}

void insRegisterSimpleButtonKind() {
  guiRegisterObjectKind(IDENT("Control.SimpleButton"), IDENT("Control.Base"), &CreateSimpleButton,
                        &CreateSimpleButtonInterface, &insInitSimpleButton, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(SimpleButton, EngineGUI, 1, 100, SST_AUTOMATIC, insRegisterSimpleButtonKind, nullptr);
