/*
 * Gives a GUI node a background that is either one image or one colour. The augment object holds
 * the two idents, and the interface's functions reach it through the object pointer they carry.
 * Setting one kind of background clears the other and invalidates the node, and painting then
 * draws whichever ident is set. The object kind is registered both at service start and on
 * attaching, so attaching does not depend on the service having run.
 */
#include "gui/augments/BackgroundAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CBackgroundAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(ba_idImage, "1")
  MD_MEMBER(ba_idColor, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(IBackgroundAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Built on the first call, so it does not depend on the initialization order of statics in
// different files.
const IDENT &BackgroundKind() {
  static const IDENT s_id("Augment.Background");
  return s_id;
}

// The class is tested first because static_cast checks nothing at run time; a null interface or an
// object of another class gives null.
CBackgroundAugment *BackgroundOf(IBackgroundAugment *piba) {
  CGuiObject *pgo = piba == nullptr ? nullptr : piba->goi_pgo;
  return guiIsOfClass(pgo, CBackgroundAugment::mdGetStaticType()) ? static_cast<CBackgroundAugment *>(pgo) : nullptr;
}

CGuiObject *CreateBackgroundAugment() { return memNew<CBackgroundAugment>(); }
IGuiObject *CreateBackgroundInterface() { return memNew<IBackgroundAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartBackgroundAugment() { guiRegisterBackgroundAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(BackgroundAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartBackgroundAugment, nullptr);

CBackgroundAugment::CBackgroundAugment() { goa_idIdentifier = BackgroundKind(); }

// Returns from the calling function on failure, so it fits only void functions with a parameter
// named piba.
#define BA_RESOLVE(pba)                                                                                        \
  CBackgroundAugment *pba = BackgroundOf(piba);                                                                \
  if (pba == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return;                                                                                                    \
  }

void IBackgroundAugment::SetColor(IBackgroundAugment *piba, IDENT idColor) {
  BA_RESOLVE(pba);
  // The image must be empty too: with image A over an empty colour, SetColor of the empty ident
  // still has to go on and clear A.
  if (pba->ba_idImage == IDENT() && pba->ba_idColor == idColor) return;
  pba->ba_idColor = idColor;
  pba->ba_idImage = IDENT();
  if (pba->gna_pgnNode != nullptr) guiInvalidateNode(pba->gna_pgnNode);
}

void IBackgroundAugment::SetImage(IBackgroundAugment *piba, IDENT idImage) {
  BA_RESOLVE(pba);
  if (pba->ba_idColor == IDENT() && pba->ba_idImage == idImage) return;
  pba->ba_idImage = idImage;
  pba->ba_idColor = IDENT();
  if (pba->gna_pgnNode != nullptr) guiInvalidateNode(pba->gna_pgnNode);
}

void IBackgroundAugment::PaintBackground(IBackgroundAugment *piba, CDrawPort *pdp) {
  BA_RESOLVE(pba);
  // The setters leave at most one ident filled; with both empty nothing is drawn.
  if (pba->ba_idImage != IDENT()) {
    guiDrawIcon(pdp, pba->ba_idImage);
  } else if (pba->ba_idColor != IDENT()) {
    guiFillRect(pdp, pba->ba_idColor, nullptr);
  }
}

IBackgroundAugment *guiFindBackgroundAugment(CGuiNode *pgn) {
  return static_cast<IBackgroundAugment *>(
      guiFindAugmentOfKind(pgn, BackgroundKind(), IBackgroundAugment::mdGetStaticType()));
}

IBackgroundAugment *guiAttachBackgroundAugment(CGuiNode *pgn) {
  guiRegisterBackgroundAugmentKind();
  IBackgroundAugment *pi = static_cast<IBackgroundAugment *>(
      guiCreateAugmentOfKind(pgn, BackgroundKind(), IBackgroundAugment::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

void guiRegisterBackgroundAugmentKind() {
  // Makes repeated calls harmless, since every attach comes through here.
  if (guiFindObjectKind(BackgroundKind()) != nullptr) return;
  guiRegisterObjectKind(BackgroundKind(), IDENT("Augment.Base"), &CreateBackgroundAugment,
                        &CreateBackgroundInterface, &InitializeNothing, nullptr, &StartNothing);
}
