// The collection tables.

#include "core/meta/MetaCollection.h"

#include "core/base/CodeGuard.h"
#include "core/meta/TypeTable.h"

#include <unordered_map>
#include <vector>

namespace {

struct CCollectedObject {
  CMetaPointer co_mp;
  ULONG co_ulFlags;
  INDEX co_ctReferences;
};

// The object index has room for this many objects before it first grows: walks of large graphs keep
// finding objects in constant time.
constexpr size_t OBJECT_INDEX_BUCKETS = 5000;

struct CCollectionTables {
  std::vector<CCollectedObject> ct_aObjects;
  std::unordered_map<const void *, INDEX> ct_mapObjectIndex;
  std::vector<CMetaPointer> ct_ampCopies;
  std::vector<CDataType *> ct_apdtTypes;
  std::vector<bool> ct_abTypeExternal;
  std::vector<IDENT> ct_aidIdents;
  std::unordered_map<IDENT, INDEX> ct_mapIdentIndex;
};

CCollectionTables &Tables() {
  static CCollectionTables s_ct;
  return s_ct;
}

CCollectedObject *ObjectAt(INDEX iObject) {
  CCollectionTables &ct = Tables();
  if (iObject < 0 || size_t(iObject) >= ct.ct_aObjects.size()) return nullptr;
  return &ct.ct_aObjects[size_t(iObject)];
}

void ChangeFlags(CCollectedObject *pco, ULONG ulSet, ULONG ulClear) {
  if (pco == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pco->co_ulFlags = (pco->co_ulFlags & ~ulClear) | ulSet;
}

void ChangeFlagsOf(void *pObject, ULONG ulSet, ULONG ulClear) {
  ChangeFlags(ObjectAt(mdFindCollectedObject(nullptr, pObject)), ulSet, ulClear);
}

BOOL HasFlag(INDEX iObject, ULONG ulFlag) { return (mdGetObjectFlags(iObject) & ulFlag) != 0; }

// So that no type keeps an index of a collection that is over.
void ForgetTypeIndices() {
  for (CDataType *pdt : Tables().ct_apdtTypes) pdt->dt_iSaveIndex = -1;
}

void ClearTables() {
  CCollectionTables &ct = Tables();
  ct.ct_aObjects.clear();
  ct.ct_mapObjectIndex.clear();
  ct.ct_ampCopies.clear();
  ct.ct_apdtTypes.clear();
  ct.ct_abTypeExternal.clear();
  ct.ct_aidIdents.clear();
  ct.ct_mapIdentIndex.clear();
}

} // namespace

void mdResetCollection() {
  ForgetTypeIndices();
  ClearTables();
  Tables().ct_mapObjectIndex.reserve(OBJECT_INDEX_BUCKETS);
}

void mdEndCollection() {
  ForgetTypeIndices();
  std::vector<CDataType *> apdtFromFile;
  for (CDataType *pdt : Tables().ct_apdtTypes) {
    if (pdt->dt_ulFlags & DTF_FROMFILE) apdtFromFile.push_back(pdt);
  }
  ClearTables();
  for (CDataType *pdt : apdtFromFile) mdtDeleteType(pdt);
}

// ---------------------------------------------------------------------------------------------------------
// Objects.

INDEX mdAddCollectedObject(CDataType *pdt, void *pObject) {
  CCollectionTables &ct = Tables();
  const INDEX iObject = INDEX(ct.ct_aObjects.size());
  ct.ct_aObjects.push_back(CCollectedObject{CMetaPointer(pdt, pObject), MDO_EXTERNAL, 0});
  ct.ct_mapObjectIndex[pObject] = iObject;
  return iObject;
}

INDEX mdFindCollectedObject(CDataType *, void *pObject) {
  const CCollectionTables &ct = Tables();
  const auto it = ct.ct_mapObjectIndex.find(pObject);
  return it != ct.ct_mapObjectIndex.end() ? it->second : -1;
}

CMetaPointer mdGetCollectedObject(INDEX iObject) {
  const CCollectedObject *pco = ObjectAt(iObject);
  return pco != nullptr ? pco->co_mp : CMetaPointer();
}

void mdCountObjectReference(CDataType *, void *pObject) {
  CCollectedObject *pco = ObjectAt(mdFindCollectedObject(nullptr, pObject));
  if (pco == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pco->co_ctReferences++;
}

INDEX mdGetObjectRefCount(INDEX iObject) {
  const CCollectedObject *pco = ObjectAt(iObject);
  return pco != nullptr ? pco->co_ctReferences : 0;
}

ULONG mdGetObjectFlags(INDEX iObject) {
  const CCollectedObject *pco = ObjectAt(iObject);
  return pco != nullptr ? pco->co_ulFlags : 0;
}

void mdClearObjectExternal(CDataType *, void *pObject) { ChangeFlagsOf(pObject, 0, MDO_EXTERNAL); }
void mdSetObjectShared(CDataType *, void *pObject) { ChangeFlagsOf(pObject, MDO_SHARED, 0); }
void mdSetObjectProxyRef(CDataType *, void *pObject) { ChangeFlagsOf(pObject, MDO_PROXYREF, 0); }
void mdSetObjectOnDemandRef(CDataType *, void *pObject) { ChangeFlagsOf(pObject, MDO_ONDEMANDREF, 0); }
void mdSetObjectEdit(INDEX iObject) { ChangeFlags(ObjectAt(iObject), MDO_EDIT, 0); }
void mdClearObjectEdit(INDEX iObject) { ChangeFlags(ObjectAt(iObject), 0, MDO_EDIT); }
void mdSetObjectProcessed(INDEX iObject) { ChangeFlags(ObjectAt(iObject), MDO_PROCESSED, 0); }
BOOL mdIsObjectExternal(INDEX iObject) { return HasFlag(iObject, MDO_EXTERNAL); }
BOOL mdIsObjectShared(INDEX iObject) { return HasFlag(iObject, MDO_SHARED); }
BOOL mdIsObjectEdit(INDEX iObject) { return HasFlag(iObject, MDO_EDIT); }
BOOL mdIsObjectProxyRef(INDEX iObject) { return HasFlag(iObject, MDO_PROXYREF); }
BOOL mdIsObjectOnDemandRef(INDEX iObject) { return HasFlag(iObject, MDO_ONDEMANDREF); }
BOOL mdIsObjectProcessed(INDEX iObject) { return HasFlag(iObject, MDO_PROCESSED); }

// ---------------------------------------------------------------------------------------------------------
// Copies.

void mdResetObjectCopies() {
  CCollectionTables &ct = Tables();
  ct.ct_ampCopies.assign(ct.ct_aObjects.size(), CMetaPointer());
}

void mdSetObjectCopy(const CMetaPointer &mpCopy, INDEX iObject) {
  CCollectionTables &ct = Tables();
  if (iObject < 0 || size_t(iObject) >= ct.ct_aObjects.size()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (ct.ct_ampCopies.size() < ct.ct_aObjects.size()) ct.ct_ampCopies.resize(ct.ct_aObjects.size());
  ct.ct_ampCopies[size_t(iObject)] = mpCopy;
}

CMetaPointer mdGetObjectCopy(INDEX iObject) {
  const CCollectionTables &ct = Tables();
  if (iObject < 0 || size_t(iObject) >= ct.ct_ampCopies.size()) return CMetaPointer();
  return ct.ct_ampCopies[size_t(iObject)];
}

CMetaPointer mdGetObjectCopyFor(CDataType *pdt, void *pObject) {
  if (pObject == nullptr) return CMetaPointer(pdt, pObject);
  const INDEX iObject = mdFindCollectedObject(pdt, pObject);
  if (iObject < 0) return CMetaPointer(pdt, pObject);
  return mdGetObjectCopy(iObject);
}

// ---------------------------------------------------------------------------------------------------------
// Types.

INDEX mdAddCollectedType(CDataType *pdt) {
  if (pdt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  CCollectionTables &ct = Tables();
  // An index is believed only when the table agrees: a type may still carry one of an abandoned collection.
  const INDEX iKnown = pdt->dt_iSaveIndex;
  if (iKnown >= 0 && size_t(iKnown) < ct.ct_apdtTypes.size() && ct.ct_apdtTypes[size_t(iKnown)] == pdt) {
    return iKnown;
  }
  pdt->dt_iSaveIndex = INDEX(ct.ct_apdtTypes.size());
  ct.ct_apdtTypes.push_back(pdt);
  ct.ct_abTypeExternal.push_back(true);
  return pdt->dt_iSaveIndex;
}

void mdMarkTypeInternal(CDataType *pdt) {
  const INDEX iType = mdGetTypeSaveIndex(pdt);
  CCollectionTables &ct = Tables();
  if (iType < 0 || size_t(iType) >= ct.ct_apdtTypes.size() || ct.ct_apdtTypes[size_t(iType)] != pdt) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ct.ct_abTypeExternal[size_t(iType)] = false;
}

CDataType *mdGetCollectedType(INDEX iType) {
  const CCollectionTables &ct = Tables();
  if (iType < 0 || size_t(iType) >= ct.ct_apdtTypes.size()) return nullptr;
  return ct.ct_apdtTypes[size_t(iType)];
}

BOOL mdIsTypeExternal(INDEX iType) {
  const CCollectionTables &ct = Tables();
  if (iType < 0 || size_t(iType) >= ct.ct_abTypeExternal.size()) return FALSE;
  return ct.ct_abTypeExternal[size_t(iType)];
}

INDEX mdGetTypeSaveIndex(CDataType *pdt) {
  if (pdt == nullptr) return -1;
  const CCollectionTables &ct = Tables();
  const INDEX iType = pdt->dt_iSaveIndex;
  if (iType < 0 || size_t(iType) >= ct.ct_apdtTypes.size() || ct.ct_apdtTypes[size_t(iType)] != pdt) return -1;
  return iType;
}

// ---------------------------------------------------------------------------------------------------------
// Idents.

void mdAddCollectedIdent(IDENT id) {
  CCollectionTables &ct = Tables();
  if (ct.ct_mapIdentIndex.count(id) != 0) return;
  ct.ct_mapIdentIndex.emplace(id, INDEX(ct.ct_aidIdents.size()));
  ct.ct_aidIdents.push_back(id);
}

INDEX mdFindCollectedIdent(IDENT id) {
  const CCollectionTables &ct = Tables();
  const auto it = ct.ct_mapIdentIndex.find(id);
  return it != ct.ct_mapIdentIndex.end() ? it->second : -1;
}

IDENT mdGetCollectedIdent(INDEX iIdent) {
  const std::vector<IDENT> &aid = Tables().ct_aidIdents;
  if (iIdent < 0 || size_t(iIdent) >= aid.size()) return IDENT();
  return aid[size_t(iIdent)];
}

INDEX mdGetCollectedObjectCount() { return INDEX(Tables().ct_aObjects.size()); }
INDEX mdGetCollectedTypeCount() { return INDEX(Tables().ct_apdtTypes.size()); }
INDEX mdGetCollectedIdentCount() { return INDEX(Tables().ct_aidIdents.size()); }
