/*
 * Keeps the table of object kinds and builds objects from it. Registration fills or updates a
 * record; guiCreateObject looks the record up, makes the interface and then the object, and links
 * them. The kind stored in the interface's goi_id is the key by which the initialize and complete
 * steps find the same record later. Records live in a growing array, so a record pointer must not
 * be kept across a registration.
 */
#include "gui/core/ObjectKinds.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "gui/core/GuiObject.h"

namespace {

class CGuiObjectKindTable : public CIndexedTable {
public:
  CGuiObjectKindTable() { okt_aRecords.ssa_ctGrowStep = 16; }
  void *Add() override {
    okt_aRecords.Push(CGuiObjectKind());
    // The address holds until a later Add makes the array grow and move.
    return &okt_aRecords[okt_aRecords.Count() - 1];
  }
  INDEX Count() const override { return okt_aRecords.Count(); }
  void *GetRecord(INDEX i) override { return &okt_aRecords[i]; }
  // The sense is inverted: zero means that the record matches, which is why Find tests for the
  // negation.
  BOOL Differs(INDEX i, IDENT idKey) override { return okt_aRecords[i].gok_idKind != idKey; }

  CGuiObjectKind *FindKind(IDENT idKind) { return static_cast<CGuiObjectKind *>(Find(idKind)); }

private:
  CStaticStackArray<CGuiObjectKind> okt_aRecords;
};

// A function-local static, so that kinds can be registered during static start-up, whatever the
// order of the units.
CGuiObjectKindTable &KindTable() {
  static CGuiObjectKindTable s_okt;
  return s_okt;
}

// A class init counts as run when a record already names it; no separate flag is kept.
BOOL AnyKindHasClassInit(FClassInit pfClassInit) {
  CGuiObjectKindTable &okt = KindTable();
  for (INDEX i = 0; i < okt.Count(); i++) {
    if (static_cast<CGuiObjectKind *>(okt.GetRecord(i))->gok_pfClassInit == pfClassInit) return TRUE;
  }
  return FALSE;
}

} // namespace

CIndexedTable::~CIndexedTable() {}

void *CIndexedTable::Find(IDENT idKey) {
  const INDEX ct = Count();
  for (INDEX i = 0; i < ct; i++) {
    if (!Differs(i, idKey)) return GetRecord(i);
  }
  return nullptr;
}

void guiRegisterObjectKind(IDENT idKind, IDENT idBaseKind, FCreateGuiObject pfCreateObject,
                           FCreateGuiInterface pfCreateInterface, FInitializeGuiObject pfInitialize,
                           FCompleteGuiObject pfComplete, FClassInit pfClassInit) {
  if (idKind.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pfCreateObject == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pfCreateInterface == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pfInitialize == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pfClassInit == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CGuiObjectKindTable &okt = KindTable();
  CGuiObjectKind *pgok = okt.FindKind(idKind);
  // A known kind gets new functions in place. Its base kind is left alone and no class init is
  // called, so objects created earlier use the new initialize and complete functions from now on.
  if (pgok != nullptr) {
    pgok->gok_pfCreateObject = pfCreateObject;
    pgok->gok_pfCreateInterface = pfCreateInterface;
    pgok->gok_pfClassInit = pfClassInit;
    pgok->gok_pfInitialize = pfInitialize;
    pgok->gok_pfComplete = pfComplete;
    return;
  }
  // Asked before the new record is added, because that record would otherwise match itself and the
  // class init would never run. If two kinds share one class init, the first registration runs it
  // and the second finds it here.
  const BOOL bClassInitRan = AnyKindHasClassInit(pfClassInit);
  pgok = static_cast<CGuiObjectKind *>(okt.Add());
  pgok->gok_idKind = idKind;
  pgok->gok_idBaseKind = idBaseKind;
  pgok->gok_pfCreateObject = pfCreateObject;
  pgok->gok_pfCreateInterface = pfCreateInterface;
  pgok->gok_pfClassInit = pfClassInit;
  pgok->gok_pfInitialize = pfInitialize;
  pgok->gok_pfComplete = pfComplete;
  // Runs last, when the record is complete: the class init may register further kinds, which can
  // move the table, and pgok is not used after it. A nested registration naming the same class
  // init finds it in the table and does not call it again.
  if (!bClassInitRan) pfClassInit();
}

const CGuiObjectKind *guiFindObjectKind(IDENT idKind) { return KindTable().FindKind(idKind); }

IGuiObject *guiCreateObject(IDENT idKind) {
  const CGuiObjectKind *pgok = KindTable().FindKind(idKind);
  if (pgok == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IGuiObject *pgoi = pgok->gok_pfCreateInterface();
  if (pgoi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // guiInitializeObject and guiCompleteObject look the kind up by this value, so it has to be set
  // before either is called.
  pgoi->goi_id = idKind;
  CGuiObject *pgo = pgok->gok_pfCreateObject();
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    // Nothing refers to the orphaned interface.
    memDeleteObject(pgoi);
    return nullptr;
  }
  guiLinkObjectAndInterface(pgo, pgoi);
  return pgoi;
}

IGuiObject *guiCreateObjectOfClass(IDENT idKind, const CDataType *pdtInterface) {
  IGuiObject *pgoi = guiCreateObject(idKind);
  // Covers two cases: null from a failed creation, which is passed on, and an interface of the
  // right class.
  if (pgoi == nullptr || guiIsOfClass(pgoi, pdtInterface)) return pgoi;
  guiDestroyObject(pgoi);
  return nullptr;
}

// On failure the object is left as it was and stays the caller's to destroy. A null object is
// tested before the create function is called, so no interface is made that could not be linked.
IGuiObject *guiCreateInterfaceOfObject(CGuiObject *pgo, IDENT idKind) {
  const CGuiObjectKind *pgok = KindTable().FindKind(idKind);
  IGuiObject *pgoi = pgok != nullptr && pgo != nullptr ? pgok->gok_pfCreateInterface() : nullptr;
  if (pgoi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  pgoi->goi_id = idKind;
  guiLinkObjectAndInterface(pgo, pgoi);
  return pgoi;
}

namespace {

// The kind record of an interface for the initialize and complete steps; null after a report.
const CGuiObjectKind *KindOfInterface(IGuiObject *pgoi) {
  if (pgoi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  if (pgoi->goi_pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  const CGuiObjectKind *pgok = KindTable().FindKind(pgoi->goi_id);
  if (pgok == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pgok;
}

} // namespace

void guiInitializeObject(IGuiObject *pgoi) {
  const CGuiObjectKind *pgok = KindOfInterface(pgoi);
  if (pgok == nullptr) return;
  // Copied first: the function may register kinds, and the table may move.
  const FInitializeGuiObject pfInitialize = pgok->gok_pfInitialize;
  pfInitialize(pgoi->goi_id, pgoi);
}

void guiCompleteObject(IGuiObject *pgoi) {
  const CGuiObjectKind *pgok = KindOfInterface(pgoi);
  if (pgok == nullptr) return;
  // Copied out of the record for the same reason as in guiInitializeObject. Unlike the initialize
  // function it may be null, since registration accepts a kind without one.
  const FCompleteGuiObject pfComplete = pgok->gok_pfComplete;
  if (pfComplete != nullptr) pfComplete(pgoi->goi_id, pgoi);
}
