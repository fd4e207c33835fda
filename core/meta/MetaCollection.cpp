// The collection tables.

#include "core/meta/MetaCollection.h"

#include "core/base/CodeGuard.h"
#include "core/meta/TypeTable.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// Keeps what a graph walk has met in one set of process-wide tables, where adding appends a row
// and the row number is the index handed back. Objects are found again by address through a hash
// index, types through the index stored in the type itself, and idents through a map. Rows are not
// removed singly, so an index holds until the next reset or end. Both of those first take the
// indices back from the types and only then empty the tables, because the type table is the only
// list of the types to restore.
struct CCollectedObject {
  CMetaPointer co_mp;
  ULONG co_ulFlags;
  INDEX co_ctReferences;
};

// The object index has room for this many objects before it first grows: walks of large graphs keep
// finding objects in constant time.
constexpr size_t OBJECT_INDEX_BUCKETS = 5000;

// The index of the collected objects by address: open addressing in a power-of-two table at most half full,
// so that a lookup is a probe or two in one array, without an allocation per object. Entries are never
// removed one by one; emptying the index starts a new generation, and entries of an older one count as
// free, so that a small collection after a large one does not clear the large one's table.
class CObjectIndex {
public:
  void Clear() {
    // With no entry in use, none carries the current generation, so there is nothing to make
    // stale.
    if (oi_ctUsed == 0) return;
    oi_ctUsed = 0;
    // Raising the number frees all entries at once. Only a wrap to 0 goes on, as 0 marks entries
    // that were never used.
    if (++oi_ulGeneration != 0) return;
    // After four billion collections the generations start again from a table that holds none of them.
    std::fill(oi_aEntries.begin(), oi_aEntries.end(), CEntry{});
    oi_ulGeneration = 1;
  }
  // Sizes the table so that this many objects fit at half load: 5000 objects need 10000 slots,
  // which gives 16384. A larger table is kept, never shrunk.
  void Reserve(size_t ctObjects) {
    size_t ctSlots = 16;
    while (ctSlots < ctObjects * 2) ctSlots *= 2;
    if (ctSlots > oi_aEntries.size()) Rehash(ctSlots);
  }
  INDEX Find(const void *pKey) const {
    // Without slots the mask would be all ones and the probe would read past the empty vector.
    if (oi_aEntries.empty()) return -1;
    for (size_t i = Home(pKey);; i = (i + 1) & Mask()) {
      const CEntry &en = oi_aEntries[i];
      // A free entry ends the search, which is sound because entries are not removed singly. At
      // least half the slots are free, so the loop always ends.
      if (en.en_ulGeneration != oi_ulGeneration) return -1;
      if (en.en_pKey == pKey) return en.en_iObject;
    }
  }
  // The address is entered, or its entry given the new index (the last object added under an address wins).
  void Set(const void *pKey, INDEX iObject) {
    // Checked before the probe, even for an address already entered. An empty table gets 16 slots;
    // the ninth entry makes 18 > 16 and doubles them to 32.
    if ((oi_ctUsed + 1) * 2 > oi_aEntries.size()) Rehash(std::max<size_t>(16, oi_aEntries.size() * 2));
    for (size_t i = Home(pKey);; i = (i + 1) & Mask()) {
      CEntry &en = oi_aEntries[i];
      if (en.en_ulGeneration != oi_ulGeneration) {
        en = CEntry{pKey, iObject, oi_ulGeneration};
        oi_ctUsed++;
        return;
      }
      if (en.en_pKey == pKey) {
        en.en_iObject = iObject;
        return;
      }
    }
  }

private:
  struct CEntry {
    const void *en_pKey = nullptr;
    INDEX en_iObject = -1;
    ULONG en_ulGeneration = 0; // 0: never used
  };
  size_t Mask() const { return oi_aEntries.size() - 1; }
  // Addresses of objects are aligned and close together: a multiplicative hash spreads them.
  size_t Home(const void *pKey) const {
    const UQUAD uq = UQUAD(reinterpret_cast<uintptr_t>(pKey)) * 0x9E3779B97F4A7C15ULL;
    // An aligned address leaves the low bits of the product zero, so the slot is taken from bit 32
    // upwards.
    return size_t(uq >> 32) & Mask();
  }
  // Moves the live entries into a larger table and drops the stale ones. The new size must be a
  // power of two for Mask, and at least double the old one, so that the calls of Set below do not
  // rehash again.
  void Rehash(size_t ctSlots) {
    std::vector<CEntry> aOld;
    aOld.swap(oi_aEntries);
    oi_aEntries.assign(ctSlots, CEntry{});
    const ULONG ulOld = oi_ulGeneration;
    // The new entries carry 0, so generation 1 sees them as free; the old number was saved to tell
    // live entries from stale ones.
    oi_ulGeneration = 1;
    oi_ctUsed = 0;
    for (const CEntry &en : aOld) {
      if (en.en_ulGeneration == ulOld) Set(en.en_pKey, en.en_iObject);
    }
  }

  std::vector<CEntry> oi_aEntries;
  size_t oi_ctUsed = 0;
  ULONG oi_ulGeneration = 1;
};

// ct_aObjects and ct_ampCopies share the object index, though the copies may be the shorter of the
// two. ct_apdtTypes and ct_abTypeExternal grow together, and ct_mapIdentIndex is the inverse of
// ct_aidIdents.
struct CCollectionTables {
  std::vector<CCollectedObject> ct_aObjects;
  CObjectIndex ct_oiObjects;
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

ULONG g_ulCollectionSerial = 0;

// The pointer leads into the vector, so it holds only until the next object is added.
CCollectedObject *ObjectAt(INDEX iObject) {
  CCollectionTables &ct = Tables();
  if (iObject < 0 || size_t(iObject) >= ct.ct_aObjects.size()) return nullptr;
  return &ct.ct_aObjects[size_t(iObject)];
}

// Clears before it sets, so a bit named in both masks ends up set. A null record, which is what an
// unknown object or index yields, changes nothing.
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
  // Writes into each listed type, so a collected type must stay alive until its collection is
  // ended or reset.
  for (CDataType *pdt : Tables().ct_apdtTypes) pdt->dt_iSaveIndex = -1;
}

void ClearTables() {
  CCollectionTables &ct = Tables();
  ct.ct_aObjects.clear();
  ct.ct_oiObjects.Clear();
  ct.ct_ampCopies.clear();
  ct.ct_apdtTypes.clear();
  ct.ct_abTypeExternal.clear();
  ct.ct_aidIdents.clear();
  ct.ct_mapIdentIndex.clear();
}

} // namespace

void mdResetCollection() {
  g_ulCollectionSerial++;
  ForgetTypeIndices();
  ClearTables();
  Tables().ct_oiObjects.Reserve(OBJECT_INDEX_BUCKETS);
}

void mdEndCollection() {
  g_ulCollectionSerial++;
  ForgetTypeIndices();
  // The types to delete are set aside first, since clearing loses the list, and deleted last, when
  // no table points to them. Each type is listed once and so deleted once.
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
  // Appends without looking the address up: adding one address twice makes two rows, and a search
  // then finds the later one. A null object gets a row but cannot be found by address.
  CCollectionTables &ct = Tables();
  const INDEX iObject = INDEX(ct.ct_aObjects.size());
  ct.ct_aObjects.push_back(CCollectedObject{CMetaPointer(pdt, pObject), MDO_EXTERNAL, 0});
  if (pObject != nullptr) ct.ct_oiObjects.Set(pObject, iObject);
  return iObject;
}

// The type is ignored, so an object and a first member at the same address count as one.
INDEX mdFindCollectedObject(CDataType *, void *pObject) {
  // The null address is the table's mark of an empty entry, and no object is collected under it.
  if (pObject == nullptr) return -1;
  return Tables().ct_oiObjects.Find(pObject);
}

CMetaPointer mdGetCollectedObject(INDEX iObject) {
  const CCollectedObject *pco = ObjectAt(iObject);
  return pco != nullptr ? pco->co_mp : CMetaPointer();
}

// The object must have been added before; a reference to an unknown or null address is not
// counted.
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
void mdClearObjectExternal(INDEX iObject) { ChangeFlags(ObjectAt(iObject), 0, MDO_EXTERNAL); }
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
  // Sized to the objects collected so far, with every earlier copy dropped.
  CCollectionTables &ct = Tables();
  ct.ct_ampCopies.assign(ct.ct_aObjects.size(), CMetaPointer());
}

void mdSetObjectCopy(const CMetaPointer &mpCopy, INDEX iObject) {
  CCollectionTables &ct = Tables();
  if (iObject < 0 || size_t(iObject) >= ct.ct_aObjects.size()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Objects may have been added since the copies were reset. Growing here keeps the copies already
  // set and gives the other new rows empty pairs.
  if (ct.ct_ampCopies.size() < ct.ct_aObjects.size()) ct.ct_ampCopies.resize(ct.ct_aObjects.size());
  ct.ct_ampCopies[size_t(iObject)] = mpCopy;
}

CMetaPointer mdGetObjectCopy(INDEX iObject) {
  const CCollectionTables &ct = Tables();
  // Bounded by the copies, not the objects: an object without a row here yet yields the empty
  // pair.
  if (iObject < 0 || size_t(iObject) >= ct.ct_ampCopies.size()) return CMetaPointer();
  return ct.ct_ampCopies[size_t(iObject)];
}

// A collected object whose copy is not set yet yields the empty pair, not the original; only null
// and uncollected addresses come back unchanged.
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
  // The size before the push is the new row's index: with three types listed, the next one gets 3.
  // The external mark is pushed along to keep both vectors in step.
  pdt->dt_iSaveIndex = INDEX(ct.ct_apdtTypes.size());
  ct.ct_apdtTypes.push_back(pdt);
  ct.ct_abTypeExternal.push_back(true);
  return pdt->dt_iSaveIndex;
}

// Also turns a type internal that was entered earlier as external. For a null type it returns -1
// and marks nothing.
INDEX mdAddWalkedType(CDataType *pdt) {
  const INDEX iType = mdAddCollectedType(pdt);
  if (iType >= 0) Tables().ct_abTypeExternal[size_t(iType)] = false;
  return iType;
}

// Unlike mdAddWalkedType, this does not add the type; one that is not collected is left alone.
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
  // An index outside the table gives the same answer as an internal type.
  if (iType < 0 || size_t(iType) >= ct.ct_abTypeExternal.size()) return FALSE;
  return ct.ct_abTypeExternal[size_t(iType)];
}

INDEX mdGetTypeSaveIndex(CDataType *pdt) {
  if (pdt == nullptr) return -1;
  const CCollectionTables &ct = Tables();
  const INDEX iType = pdt->dt_iSaveIndex;
  // The table must name this very type at that index, so a leftover index from another collection
  // reads as not collected.
  if (iType < 0 || size_t(iType) >= ct.ct_apdtTypes.size() || ct.ct_apdtTypes[size_t(iType)] != pdt) return -1;
  return iType;
}

// ---------------------------------------------------------------------------------------------------------
// Idents.

void mdAddCollectedIdent(IDENT id) {
  CCollectionTables &ct = Tables();
  if (ct.ct_mapIdentIndex.count(id) != 0) return;
  // The map entry comes before the push, while the size still equals the new ident's index.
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

ULONG mdGetCollectionSerial() { return g_ulCollectionSerial; }

// Also the index that the next object added will get.
INDEX mdGetCollectedObjectCount() { return INDEX(Tables().ct_aObjects.size()); }
INDEX mdGetCollectedTypeCount() { return INDEX(Tables().ct_apdtTypes.size()); }
INDEX mdGetCollectedIdentCount() { return INDEX(Tables().ct_aidIdents.size()); }
