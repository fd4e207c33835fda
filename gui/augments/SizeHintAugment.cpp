/*
 * Keeps a sizing hint on a node and hands it to the composed-coordinates code. The interface
 * methods find their CSizeHintAugment through HintOf and read or write its members; each setter
 * also stores the type, so the last setter called decides which of the two sizes counts. Values
 * leave through ReadSizeHint, which guiRegisterSizeHintAugmentKind installs as the reader. Attach
 * calls that registration itself before it creates the augment.
 */
#include "gui/augments/SizeHintAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(SizeHintType)
  MD_VALUE(SHT_FIXED)
  MD_VALUE(SHT_WEIGHTED)
  MD_VALUE(SHT_AUTO)
MD_END_ENUM();

MD_BEGIN_CLASS(CSizeHintAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(sha_shtType, "1")
  MD_MEMBER(sha_slFixedSize, "2")
  MD_MEMBER(sha_fWeightSize, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(ISizeHintAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &SizeHintKind() {
  static const IDENT s_id("Augment.SizeHint");
  return s_id;
}

// The class is checked before the downcast, so an interface backed by an object of another class
// comes out as null, the same as a null interface.
CSizeHintAugment *HintOf(ISizeHintAugment *pisha) {
  CGuiObject *pgo = pisha == nullptr ? nullptr : pisha->goi_pgo;
  return guiIsOfClass(pgo, CSizeHintAugment::mdGetStaticType()) ? static_cast<CSizeHintAugment *>(pgo) : nullptr;
}

// FALSE means the node has no usable hint, and nsh is then left exactly as the caller filled it.
BOOL ReadSizeHint(CGuiNode *pgn, CGNodeSizeHint &nsh) {
  ISizeHintAugment *pisha = ISizeHintAugment::Find(pgn);
  CSizeHintAugment *psha = HintOf(pisha);
  if (psha == nullptr) return FALSE;
  nsh.nsh_iType = psha->sha_shtType;
  nsh.nsh_slSize = psha->sha_slFixedSize;
  nsh.nsh_fWeight = psha->sha_fWeightSize;
  return TRUE;
}

CGuiObject *CreateSizeHintAugment() { return memNew<CSizeHintAugment>(); }
IGuiObject *CreateSizeHintInterface() { return memNew<ISizeHintAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

} // namespace

SVC_DECLARE_SERVICE(SizeHintAugment, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterSizeHintAugmentKind, nullptr);

CSizeHintAugment::CSizeHintAugment() { goa_idIdentifier = SizeHintKind(); }

ISizeHintAugment *ISizeHintAugment::Find(CGuiNode *pgn) {
  return static_cast<ISizeHintAugment *>(
      guiFindAugmentOfKind(pgn, SizeHintKind(), ISizeHintAugment::mdGetStaticType()));
}

ISizeHintAugment *ISizeHintAugment::Attach(CGuiNode *pgn, SLONG slFixedSize) {
  guiRegisterSizeHintAugmentKind();
  ISizeHintAugment *pi = static_cast<ISizeHintAugment *>(
      guiCreateAugmentOfKind(pgn, SizeHintKind(), ISizeHintAugment::mdGetStaticType()));
  if (pi == nullptr) return nullptr;
  // The size is stored before guiCompleteObject, so the object is completed with its hint already
  // in place.
  pi->SetFixedSize(slFixedSize);
  guiCompleteObject(pi);
  return pi;
}

// The second argument may be left empty, which turns the return into a plain one for the void
// setters. Being a macro, it gives each method its own report.
#define SHA_RESOLVE(psha, result)                                                                              \
  CSizeHintAugment *psha = HintOf(this);                                                                       \
  if (psha == nullptr) {                                                                                       \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

void ISizeHintAugment::SetFixedSize(SLONG slSize) {
  SHA_RESOLVE(psha, );
  // Only the type and the matching value change. After SetFixedSize(78) and then SetWeight(1.0f),
  // 78 is still stored, but GetFixedSize answers 0 because the type is now SHT_WEIGHTED.
  psha->sha_shtType = SHT_FIXED;
  psha->sha_slFixedSize = slSize;
}

void ISizeHintAugment::SetWeight(FLOAT fWeight) {
  SHA_RESOLVE(psha, );
  psha->sha_shtType = SHT_WEIGHTED;
  psha->sha_fWeightSize = fWeight;
}

INDEX ISizeHintAugment::GetHintType() {
  SHA_RESOLVE(psha, -1);
  return psha->sha_shtType;
}

SLONG ISizeHintAugment::GetFixedSize() {
  SHA_RESOLVE(psha, -1);
  if (psha->sha_shtType != SHT_FIXED) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return psha->sha_slFixedSize;
}

FLOAT ISizeHintAugment::GetWeight() {
  SHA_RESOLVE(psha, -1.0f);
  if (psha->sha_shtType != SHT_WEIGHTED) {
    DBG_CODEGUARD_ONCE();
    return 0.0f;
  }
  return psha->sha_fWeightSize;
}

void guiRegisterSizeHintAugmentKind() {
  // Set ahead of the early return, so each call installs the reader, even when the kind is
  // registered already.
  gncSetSizeHintReader(&ReadSizeHint);
  if (guiFindObjectKind(SizeHintKind()) != nullptr) return;
  guiRegisterObjectKind(SizeHintKind(), IDENT("Augment.Base"), &CreateSizeHintAugment, &CreateSizeHintInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}
