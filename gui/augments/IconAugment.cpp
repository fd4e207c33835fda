/*
 * Keeps role-to-icon pairs on a node and, when a control paints, turns a role into an icon drawn
 * at an aligned spot of a draw port. The static interface methods unwrap their interface with
 * IconOf, look the role up with FindIcon and read the icon's extent from the registry with
 * IconRecordSize; painting then runs Place once per axis. Sizes are not cached, so they follow the
 * registry at the time of the call. The kind has to be registered before a node can be given the
 * augment, which the service's start does.
 */
#include "gui/augments/IconAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinRegistries.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CIconHolder, void, 1, MDO_CREATABLE)
  MD_MEMBER(ih_idIcon, "1")
  MD_MEMBER(ih_idIdentififer, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CIconAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(ia_aihIcons, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(IIconAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &IconKind() {
  static const IDENT s_id("Augment.Icon");
  return s_id;
}

// A null interface and an object of another class both come out as null, so the callers need a
// single test before they touch the augment.
CIconAugment *IconOf(IIconAugment *piia) {
  CGuiObject *pgo = piia == nullptr ? nullptr : piia->goi_pgo;
  return guiIsOfClass(pgo, CIconAugment::mdGetStaticType()) ? static_cast<CIconAugment *>(pgo) : nullptr;
}

// The far edges of the record are exclusive: X0 = 16 and X1 = 32 give a width of 16. An
// unregistered icon counts as (0, 0).
Vector2l IconRecordSize(IDENT idIcon) {
  const CRegisteredIcon *pri = guiGetIcon(idIcon);
  if (pri == nullptr) return {0, 0};
  return {pri->ri_slX1 - pri->ri_slX0, pri->ri_slY1 - pri->ri_slY0};
}

// The place on one axis: slSpace the port's extent, slSize the icon's, iAlign 0 near, 1 centre, 2 far.
SLONG Place(INDEX iAlign, SLONG slSpace, SLONG slSize, SLONG slOffset) {
  // In a port 100 wide, an icon 16 wide with offset 3 starts at 3 (near), (100 - 16) / 2 + 3 = 45
  // (centre) or 100 - 3 - 16 = 81 (far). With offset 0, an icon clearly larger than the port gets
  // a negative centred start and overhangs both sides.
  switch (iAlign) {
  case 0: return slOffset;
  case 1: return (slSpace - slSize) / 2 + slOffset;
  case 2: return slSpace - slOffset - slSize;
  default: return 0;
  }
}

CGuiObject *CreateIconAugment() { return memNew<CIconAugment>(); }
IGuiObject *CreateIconInterface() { return memNew<IIconAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartIconAugment() { guiRegisterIconAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(IconAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartIconAugment, nullptr);

CIconAugment::CIconAugment() {
  goa_idIdentifier = IconKind();
  // Controls set one or two roles: grow by one.
  ia_aihIcons.ssa_ctGrowStep = 1;
}

const CIconHolder *CIconAugment::FindIcon(IDENT idIdentifier) const {
  // Searched front to back, so of two pairs with one role the earlier wins. SetIcon relies on this
  // and does not look for duplicates.
  for (INDEX i = 0; i < ia_aihIcons.Count(); i++) {
    if (ia_aihIcons[i].ih_idIdentififer == idIdentifier) return &ia_aihIcons[i];
  }
  return nullptr;
}

void IIconAugment::SetIcon(IIconAugment *piia, IDENT idIdentifier, IDENT idIcon) {
  CIconAugment *pia = IconOf(piia);
  if (pia == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (idIdentifier == IDENT()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CIconHolder ih;
  ih.ih_idIcon = idIcon;
  ih.ih_idIdentififer = idIdentifier;
  pia->ia_aihIcons.Push(ih);
}

Vector2l IIconAugment::GetIconSize(IIconAugment *piia, IDENT idIdentifier) {
  CIconAugment *pia = IconOf(piia);
  if (pia == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {0, 0};
  }
  const CIconHolder *pih = pia->FindIcon(idIdentifier);
  if (pih == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {0, 0};
  }
  return IconRecordSize(pih->ih_idIcon);
}

void IIconAugment::PaintIcon(IIconAugment *piia, CDrawPort *pdp, const CGNodeAlign &gna, const Vector2l &vOffset,
                             IDENT idIdentifier) {
  CIconAugment *pia = IconOf(piia);
  if (pia == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CIconHolder *pih = pia->FindIcon(idIdentifier);
  if (pih == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const Vector2l vPort = guiGetDrawPortSize(pdp);
  const Vector2l vIcon = IconRecordSize(pih->ih_idIcon);
  // The alignment values go to Place as plain indices, so both enumerations must keep 0 for near,
  // 1 for centre and 2 for far.
  const SLONG slX = Place(gna.gna_gnah, vPort.x, vIcon.x, vOffset.x);
  const SLONG slY = Place(gna.gna_gnav, vPort.y, vIcon.y, vOffset.y);
  guiDrawIcon(pdp, slX, slY, pih->ih_idIcon);
}

IIconAugment *guiFindIconAugment(CGuiNode *pgn) {
  return static_cast<IIconAugment *>(guiFindAugmentOfKind(pgn, IconKind(), IIconAugment::mdGetStaticType()));
}

IIconAugment *guiAttachIconAugment(CGuiNode *pgn) {
  IIconAugment *pi =
      static_cast<IIconAugment *>(guiCreateAugmentOfKind(pgn, IconKind(), IIconAugment::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

void guiRegisterIconAugmentKind() {
  // A repeated call ends here, so the service's start and a direct call can come in either order.
  if (guiFindObjectKind(IconKind()) != nullptr) return;
  guiRegisterObjectKind(IconKind(), IDENT("Augment.Base"), &CreateIconAugment, &CreateIconInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}
