/*
 * Keeps entities and their property records in step within the current world. A record is the
 * lasting description: CreateEntityFromProperties builds an entity from it, and re-parenting a
 * record that has an entity deletes that entity and builds a new one. Records form a tree through
 * parent, first-child and next-sibling links, with placements stored relative to the parent. The
 * world's pair table holds rows of (referring record, record referred to), filled on creation and
 * read to reapply referrers after a change. Deletion detaches an object from these shared
 * structures before its memory is freed, and the destructors repeat the list and class-reference
 * steps harmlessly.
 */
#include "engine/world/Entity.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/model/AnimClock.h"
#include "engine/world/PointerPairTable.h"
#include "engine/world/ScriptingDomain.h"
#include "engine/world/World.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

MD_MODULE("Engine");

MD_BEGIN_ENUM(ENetBehavior)
MD_VALUE(NEB_INVALID)
MD_VALUE(NEB_NONE)
MD_VALUE(NEB_STATIC)
MD_VALUE(NEB_DYNAMIC)
MD_VALUE(NEB_PREDICTED)
MD_END_ENUM();

MD_BEGIN_FLAGS(EEntityFlags)
MD_VALUE(ENF_NONE)
MD_VALUE(ENF_BASELINE)
MD_VALUE(ENF_ALLOW_CLIENT_DELETE)
MD_END_ENUM();

MD_BEGIN_CLASS(CEntityClass, CResource, 1, MDO_CREATABLE)
MD_DESCRIBE(GetDescription)
MD_END_CLASS();

MD_BEGIN_CLASS(CEntityIterator, void, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CEntity, CObject, 1, MDO_ABSTRACT)
MD_MEMBER(en_ulEntityID, "1")
MD_MEMBER(en_pecClass, "2")
MD_MEMBER(en_ulTemplateID, "4")
MD_MEMBER(en_ulFlags, "5").Type("EEntityFlags")
MD_END_CLASS();

// The parent is a reference: deleting or cloning a record never takes its parent along.
MD_BEGIN_CLASS(CEntityProperties, CObject, 1, MDO_ABSTRACT)
MD_MEMBER(ep_pecClass, "1")
MD_MEMBER(ep_penEntity, "2").Flags(SMF_DONTCOPY)
MD_MEMBER(ep_qvPlacement, "3").Flags(SMF_DONTCOPY)
MD_MEMBER(ep_strName, "4").Label("Name")
MD_MEMBER(ep_pepParent, "5").Label("Parent").Flags(SMF_NONE)
MD_MEMBER(ep_ulPlatforms, "9").Label("Platforms")
MD_MEMBER(ep_pepFirstChild, "6")
MD_MEMBER(ep_pepNextSibling, "7")
MD_MEMBER(ep_ulEntityID, "8")
MD_END_CLASS();

// Only silences the warning in entDeleteEntity; the deletion goes ahead whatever its value.
BOOL ent_bAllowClientDelete = FALSE;
// Raised just around the freeing of the entity, so destructors see TRUE, while OnDelete and the
// network hook of an outermost deletion still see FALSE.
BOOL ent_bDeletingEntity = FALSE;

namespace {

// Held in a function-local static so that it exists on first use, even when the caller runs during
// static initialisation.
std::unordered_map<const CDataType *, CEntityClass *> &ClassOfType() {
  static std::unordered_map<const CDataType *, CEntityClass *> s_map;
  return s_map;
}

std::vector<CEntityClass *> &AllClasses() {
  static std::vector<CEntityClass *> s_apec;
  return s_apec;
}

// Null without a current world, so callers test the result before touching the table.
CPointerPairTable *References() {
  CWorld *pwo = wldGetCurrentWorld();
  return pwo != nullptr ? pwo->wo_pptReferences : nullptr;
}

// The record and its ancestors, nearest first; a chain that runs back into itself ends before the repeat.
std::vector<CEntityProperties *> ChainUpwards(CEntityProperties *pep) {
  std::vector<CEntityProperties *> apep;
  std::unordered_set<const CEntityProperties *> setSeen;
  for (CEntityProperties *p = pep; p != nullptr && setSeen.insert(p).second; p = p->ep_pepParent) apep.push_back(p);
  return apep;
}

// The objects that hold the extra counted reference on their class, and the class it was taken on. Objects
// read from a file never took one, so only what is listed here gives one back.
std::unordered_map<const void *, CEntityClass *> &ClassReferences() {
  static std::unordered_map<const void *, CEntityClass *> s_map;
  return s_map;
}

// One entry is kept per object, keyed by its address. The entry must go before the address is
// freed, or a later object at the same address would inherit it.
void HoldClass(const void *pObject, CEntityClass *pec) {
  if (pec == nullptr) return;
  CSmartObject::AddRef(pec);
  ClassReferences()[pObject] = pec;
}

// Does nothing for an object that is not listed, which lets both the delete functions and the
// destructors call it for the same object.
void ReleaseClassOf(const void *pObject) {
  auto it = ClassReferences().find(pObject);
  if (it == ClassReferences().end()) return;
  CEntityClass *pec = it->second;
  // The entry is erased before the reference is given back, so anything that runs during the
  // release no longer finds this object listed.
  ClassReferences().erase(it);
  CSmartObject::Release(pec);
}

void UnlinkFromParent(CEntityProperties *pep) {
  CEntityProperties *pepParent = pep->ep_pepParent;
  if (pepParent == nullptr) return;
  // Walks the links rather than the records, so the first child needs no special case. With
  // children A, B, C and B leaving, ppLink moves from the parent's first-child link to A's sibling
  // link, which then receives C.
  CEntityProperties **ppLink = &pepParent->ep_pepFirstChild;
  // Bounded by the records that exist: a damaged sibling chain that loops is cut at the first repeat.
  std::unordered_set<const CEntityProperties *> setSeen;
  while (*ppLink != nullptr && setSeen.insert(*ppLink).second) {
    if (*ppLink == pep) {
      *ppLink = pep->ep_pepNextSibling;
      break;
    }
    ppLink = &(*ppLink)->ep_pepNextSibling;
  }
  // Cleared even when the record was not found among the siblings. The placement is left alone, so
  // a caller that wants the record to stay in place converts it beforehand.
  pep->ep_pepParent = nullptr;
  pep->ep_pepNextSibling = nullptr;
}

} // namespace

CEntityClass *entGetClassOfType(CDataType *pdt) {
  auto it = ClassOfType().find(pdt);
  return it != ClassOfType().end() ? it->second : nullptr;
}

void entSetClassOfType(CDataType *pdt, CEntityClass *pec) {
  // A null type is ignored, and a null class removes the entry instead of storing null.
  if (pdt == nullptr) return;
  if (pec == nullptr) {
    ClassOfType().erase(pdt);
  } else {
    ClassOfType()[pdt] = pec;
  }
}

INDEX entGetClassCount() { return INDEX(AllClasses().size()); }
// The index is not checked: it must be from 0 to entGetClassCount() - 1. Destroying a class shifts
// the later ones down, so an index does not stay valid across that.
CEntityClass *entGetClass(INDEX i) { return AllClasses()[size_t(i)]; }

// One shared table whose entries start as null, which is why each is tested before it is called.
CEntityNetworkHooks &entGetNetworkHooks() {
  static CEntityNetworkHooks s_enh;
  return s_enh;
}

CEntity::~CEntity() {
  ReleaseClassOf(this);
  CWorld *pwo = wldGetCurrentWorld();
  // The index test matters because entDeleteEntity has already taken the entity off the list by
  // the time the destructor runs.
  if (pwo != nullptr && pwo->wo_cenEntities.GetIndex(this) >= 0) pwo->wo_cenEntities.RemoveOrdered(this);
}

CEntityProperties::~CEntityProperties() {
  ReleaseClassOf(this);
  CWorld *pwo = wldGetCurrentWorld();
  if (pwo == nullptr) return;
  if (pwo->wo_cepProperties.GetIndex(this) >= 0) pwo->wo_cepProperties.RemoveOrdered(this);
  if (pwo->wo_cepHidden.GetIndex(this) >= 0) pwo->wo_cepHidden.RemoveOrdered(this);
}

QuatVect CEntityProperties::GetAbsolutePlacement() {
  const std::vector<CEntityProperties *> apep = ChainUpwards(this);
  QuatVect qv = QuatVect::Identity();
  // Goes from the root down to this record, since the order of composition matters: for a root R,
  // its child P and this record C the result is R * P * C.
  for (auto it = apep.rbegin(); it != apep.rend(); ++it) qv = qv * (*it)->ep_qvPlacement;
  return qv;
}

BOOL IsDescendantOf(const CEntityProperties *pep, const CEntityProperties *pepAncestor) {
  if (pep == nullptr || pepAncestor == nullptr) return FALSE;
  // Seeded with the starting record so that a looping chain ends. If A's parent is B and B's
  // parent is A, asking about an unrelated C visits B, meets A again and answers FALSE.
  std::unordered_set<const CEntityProperties *> setSeen{pep};
  for (const CEntityProperties *p = pep->ep_pepParent; p != nullptr; p = p->ep_pepParent) {
    if (p == pepAncestor) return TRUE;
    if (!setSeen.insert(p).second) return FALSE;
  }
  return FALSE;
}

void CEntityProperties::SetParent(CEntityProperties *pepNewParent) {
  if (ep_pepParent != nullptr) {
    // The placement becomes absolute while the old parent is still linked; after the unlinking
    // there would be nothing to compute it from.
    ep_qvPlacement = ep_pepParent->GetAbsolutePlacement() * ep_qvPlacement;
    UnlinkFromParent(this);
  }
  // The test against this record itself is needed because IsDescendantOf leaves its starting
  // record out.
  if (pepNewParent != nullptr && pepNewParent != this && pepNewParent->ep_pepParent != this &&
      !IsDescendantOf(pepNewParent, this)) {
    ep_pepNextSibling = pepNewParent->ep_pepFirstChild;
    pepNewParent->ep_pepFirstChild = this;
    ep_pepParent = pepNewParent;
    // Inverse of the parent's absolute placement times the absolute one, so composing it with the
    // parent again gives back where the record stood.
    ep_qvPlacement = mthInvertPlacement(pepNewParent->GetAbsolutePlacement()) * ep_qvPlacement;
  }
  if (ep_penEntity == nullptr) return;
  // Drops only the rows in which this record is the referrer, because creation adds them again.
  // Rows in which others refer to it stay, and the notification at the end depends on them.
  if (CPointerPairTable *ppt = References()) ppt->RemoveByFirst(this);
  CEntity *pen = ep_penEntity;
  // Cleared before the deletion, so the record never points at a freed entity while OnDelete and
  // the hooks run.
  ep_penEntity = nullptr;
  entDeleteEntity(pen);
  CreateEntityFromProperties(this);
  NotifyReferencingRecords(this);
}

namespace {

// Holds the animation clock at 0 for its lifetime and puts the previous time back, also when the
// initialisation throws.
class CAnimationClockAtZero {
public:
  // The old time is saved in the initialiser list, before the body overwrites the clock.
  CAnimationClockAtZero() : acz_tmPrevious(mdlAnimationTime) { aniSetAnimationTime(Time{}); }
  ~CAnimationClockAtZero() { aniSetAnimationTime(acz_tmPrevious); }
  CAnimationClockAtZero(const CAnimationClockAtZero &) = delete;
  CAnimationClockAtZero &operator=(const CAnimationClockAtZero &) = delete;

private:
  Time acz_tmPrevious;
};

} // namespace

void NotifyReferencingRecords(CEntityProperties *pep) {
  CPointerPairTable *ppt = References();
  if (ppt == nullptr || pep == nullptr) return;
  // The referrers are gathered into a local array first, so the loop does not walk the table while
  // ApplyProperties runs. Referrers without an entity are skipped.
  CStaticStackArray<void *> apReferrers;
  ppt->GetFirstsBySecond(pep, apReferrers);
  for (INDEX i = 0; i < apReferrers.Count(); i++) {
    CEntityProperties *pepReferrer = static_cast<CEntityProperties *>(apReferrers[i]);
    if (pepReferrer->ep_penEntity != nullptr) pepReferrer->ep_penEntity->ApplyProperties(pepReferrer);
  }
}

void CreateEntityFromProperties(CEntityProperties *pep) {
  if (pep == nullptr) return;
  // Animations that the entity starts while it initialises begin at time zero, whatever the clock says.
  CAnimationClockAtZero acz;
  if (wldGetCurrentWorld() == nullptr) {
    conError("No current world to make an entity in.\n");
    return;
  }
  if (pep->ep_pecClass.Get() == nullptr) {
    // The lookup can also give null; the record then ends in the "makes no entity" error below.
    pep->ep_pecClass = entGetClassOfType(pep->mdGetDataType());
    conWarning("Invaild ep_pecClass pointer saved. Please report.\n");
  }
  CEntityClass *pec = pep->ep_pecClass.Get();
  CDataType *pdtEntity = pec != nullptr ? pec->ec_pdtEntity : nullptr;
  CMetaPointer mp;
  if (pdtEntity != nullptr && !mdtIsAbstract(pdtEntity)) {
    try {
      mp = mdtCreateValue(pdtEntity);
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
      // A failed construction is turned into an empty pointer, so it shares the error path of a
      // missing or abstract entity type.
      mp = CMetaPointer();
    }
  }
  if (mp.mp_pObject == nullptr) {
    conError("Entity \"%1\" has a class that makes no entity; it is left without one.\n", pep->ep_strName);
    return;
  }
  CEntity *pen = static_cast<CEntity *>(static_cast<CObject *>(mp.mp_pObject));
  pep->ep_penEntity = pen;
  wldAddEntity(pen);
  wldAddProperties(pep, TRUE);
  // OnCreate comes before ApplyProperties, and both come before the ID and class are copied to the
  // entity. Overrides of these two should read those values from the record.
  pen->OnCreate(pep);
  pen->ApplyProperties(pep);
  pen->en_ulEntityID = pep->ep_ulEntityID;
  pen->OnEntityIDSet(pen->en_ulEntityID);
  pen->en_pecClass = pec;
  HoldClass(pen, pec);

  CPointerPairTable *ppt = References();
  if (ppt == nullptr) return;
  // Collects what is reachable from the record and stores a row for each property record found, in
  // either result list. NotifyReferencingRecords on one of those later finds this record through
  // its row.
  CStaticStackArray<CMetaPointer> ampRoots, ampInternal, ampExternal;
  ampRoots.Push(CMetaPointer(pep->mdGetDataType(), static_cast<CObject *>(pep)));
  objCollectGraph(ampRoots, ampInternal, ampExternal, TRUE);
  CDataType *pdtRecord = CEntityProperties::mdGetStaticType();
  for (const CStaticStackArray<CMetaPointer> *pamp : {&ampInternal, &ampExternal}) {
    for (INDEX i = 0; i < pamp->Count(); i++) {
      const CMetaPointer &mp2 = (*pamp)[i];
      if (mp2.mp_pObject == nullptr || !mdtIsDerivedFrom(mp2.mp_pdtDataType, pdtRecord)) continue;
      CEntityProperties *pepOther = static_cast<CEntityProperties *>(static_cast<CObject *>(mp2.mp_pObject));
      ppt->Add(pep, pepOther);
    }
  }
}

// The record's ep_penEntity is not touched here, so a caller that holds the record clears it
// first. OnDelete runs while the entity is still whole and listed in the world.
void entDeleteEntity(CEntity *pen) {
  if (pen == nullptr) return;
  pen->OnDelete();
  const CEntityNetworkHooks &enh = entGetNetworkHooks();
  // The warning needs a client session, a dynamic entity and neither form of permission. Flags of
  // 1 (ENF_BASELINE) give 1 & 2 = 0 and warn; flags of 3 give 2 and stay quiet.
  if (enh.enh_pfIsClientSide != nullptr && enh.enh_pfIsClientSide() && pen->GetNetBehavior() == NEB_DYNAMIC &&
      (pen->en_ulFlags & ENF_ALLOW_CLIENT_DELETE) == 0 && !ent_bAllowClientDelete) {
    conWarning("Client is deleting a NEB_DYNAMIC entity of type %1.\n", pen->mdGetDataType()->GetName().ConstData());
  }
  if (enh.enh_pfIsServerSide != nullptr && enh.enh_pfIsServerSide() && enh.enh_pfEntityDeleted != nullptr) {
    enh.enh_pfEntityDeleted(pen);
  }
  ReleaseClassOf(pen);
  CWorld *pwo = wldGetCurrentWorld();
  if (pwo != nullptr) {
    ForgetEntity(pwo->wo_psdScripting, pen);
    if (pwo->wo_cenEntities.GetIndex(pen) >= 0) pwo->wo_cenEntities.RemoveOrdered(pen);
  }
  // Saved and restored rather than reset to FALSE, so a deletion nested inside another leaves the
  // flag raised for the outer one.
  const BOOL bOld = ent_bDeletingEntity;
  ent_bDeletingEntity = TRUE;
  memDeleteObject(pen);
  ent_bDeletingEntity = bOld;
}

void entDeleteProperties(CEntityProperties *pep) {
  if (pep == nullptr) return;
  if (CPointerPairTable *ppt = References()) {
    // Both directions go first, so no later notification can reach this record as referrer or as
    // target.
    ppt->RemoveBySecond(pep);
    ppt->RemoveByFirst(pep);
  }
  if (pep->ep_penEntity != nullptr) {
    CEntity *pen = pep->ep_penEntity;
    pep->ep_penEntity = nullptr;
    entDeleteEntity(pen);
  }
  // Children become roots where they stand, so none keeps a link to the freed record.
  const QuatVect qvAbsolute = pep->GetAbsolutePlacement();
  std::unordered_set<const CEntityProperties *> setSeen;
  while (pep->ep_pepFirstChild != nullptr && setSeen.insert(pep->ep_pepFirstChild).second) {
    CEntityProperties *pepChild = pep->ep_pepFirstChild;
    pep->ep_pepFirstChild = pepChild->ep_pepNextSibling;
    pepChild->ep_qvPlacement = qvAbsolute * pepChild->ep_qvPlacement;
    pepChild->ep_pepParent = nullptr;
    pepChild->ep_pepNextSibling = nullptr;
  }
  pep->ep_pepFirstChild = nullptr;
  UnlinkFromParent(pep);
  ReleaseClassOf(pep);
  CWorld *pwo = wldGetCurrentWorld();
  if (pwo != nullptr) {
    if (pwo->wo_cepProperties.GetIndex(pep) >= 0) pwo->wo_cepProperties.RemoveOrdered(pep);
    if (pwo->wo_cepHidden.GetIndex(pep) >= 0) pwo->wo_cepHidden.RemoveOrdered(pep);
  }
  memDeleteObject(pep);
}

CEntityClass::CEntityClass() { AllClasses().push_back(this); }

CEntityClass::~CEntityClass() {
  std::erase(AllClasses(), this);
  // The whole map is searched because several data types, such as the entity type and the record
  // type, can refer to the same class.
  for (auto it = ClassOfType().begin(); it != ClassOfType().end();) {
    it = it->second == this ? ClassOfType().erase(it) : std::next(it);
  }
}

CString CEntityClass::GetThumbnail() {
  // A null or non-structure record type makes the cast give null, and the result is then an empty
  // string.
  const CDataType_Struct *pdts = dynamic_cast<const CDataType_Struct *>(ec_pdtProperties);
  return pdts != nullptr ? pdts->GetHint("thumbnail") : CString("");
}

// The new record has no entity yet and joins no world list here; CreateEntityFromProperties adds
// it once its entity is made.
CEntityProperties *CEntityClass::CreateProperties() {
  if (ec_pdtProperties == nullptr || mdtIsAbstract(ec_pdtProperties)) {
    conError("Entity class \"%1\" has no record type to make.\n", GetDescription());
    return nullptr;
  }
  CMetaPointer mp = mdtCreateValue(ec_pdtProperties);
  CEntityProperties *pep = static_cast<CEntityProperties *>(static_cast<CObject *>(mp.mp_pObject));
  pep->ep_pecClass = this;
  // Listed under the record's address, so that entDeleteProperties or the destructor gives the
  // reference back exactly once.
  HoldClass(pep, this);
  return pep;
}

CString CEntityClass::GetDescription() const {
  return ec_pdtEntity != nullptr ? CString(ec_pdtEntity->GetName().ConstData()) : CString("");
}
