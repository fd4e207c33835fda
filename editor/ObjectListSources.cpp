/*
 * Presents a resource array and an owner's two object lists as indexed data sources, and keeps one
 * program-wide set of four-word keys. The owner's sources store no objects: they forward count and
 * item calls through a back pointer that the owner sets on construction and nulls on destruction.
 * The key set is an array of keys, an array of values and a hash table holding indices into the
 * keys, so the three have to change together.
 */
#include "editor/ObjectListSources.h"

namespace {

struct CQuadKeySet {
  CStaticStackArray<CQuadKey> qks_aKeys;
  CStaticStackArray<ULONG> qks_aValues;
  CHashTable qks_htKeys;
  CQuadKeySet();
};

CQuadKeySet &QuadKeySet();

BOOL CompareQuadKey(INDEX iElement, const void *pKey) {
  const CStaticStackArray<CQuadKey> &aqk = QuadKeySet().qks_aKeys;
  if (iElement < 0 || iElement >= aqk.Count()) return FALSE;
  return aqk[iElement] == *static_cast<const CQuadKey *>(pKey);
}

ULONG HashQuadKey(const void *pKey) { return guiHashQuadKey(*static_cast<const CQuadKey *>(pKey)); }

// Each key goes in under its array position, so reordering the key array makes the stored indices
// wrong.
void RehashQuadKeys() {
  CQuadKeySet &qks = QuadKeySet();
  for (INDEX i = 0; i < qks.qks_aKeys.Count(); i++) qks.qks_htKeys.Insert(&qks.qks_aKeys[i], i);
}

CQuadKeySet::CQuadKeySet() : qks_htKeys(&CompareQuadKey, &HashQuadKey, &RehashQuadKeys, 10000) {}

CQuadKeySet &QuadKeySet() {
  static CQuadKeySet s_qks;
  return s_qks;
}

} // namespace

INDEX CResourceListDataSource::GetObjectCount() { return rlds_apResources.Count(); }

CMetaPointer CResourceListDataSource::GetObject(INDEX i) {
  if (i < 0 || i >= rlds_apResources.Count()) return CMetaPointer();
  // Get replaces a proxy in the array by its loaded object, the reference moving with it.
  CResource *prs = rlds_apResources[i].Get();
  if (prs == nullptr) return CMetaPointer();
  return CMetaPointer(prs->mdGetDataType(), prs);
}

CResource *COwnerListDataSource::GetResource(INDEX i) {
  if (olds_pOwner == nullptr) return nullptr;
  // There is no range check here: for an index outside the list the resolvers get whatever pair
  // GetObject answers.
  const CMetaPointer mp = GetObject(i);
  // The array is read anew each time: a resolver may add another one.
  for (INDEX iResolver = 0; iResolver < olds_pOwner->olo_aResolvers.Count(); iResolver++) {
    // A copy, not a reference, because the array may move its elements if the resolver adds one.
    const COwnerResolver orv = olds_pOwner->olo_aResolvers[iResolver];
    if (orv.or_pfResolve == nullptr) continue;
    CResource *prs = orv.or_pfResolve(orv.or_pArgument, mp);
    if (prs != nullptr) return prs;
  }
  return nullptr;
}

INDEX COwnerListDataSourceA::GetObjectCount() {
  return olds_pOwner != nullptr ? olds_pOwner->GetFirstListCount() : 0;
}

CMetaPointer COwnerListDataSourceA::GetObject(INDEX i) {
  return olds_pOwner != nullptr ? olds_pOwner->GetFirstListObject(i) : CMetaPointer();
}

INDEX COwnerListDataSourceB::GetObjectCount() {
  return olds_pOwner != nullptr ? olds_pOwner->GetSecondListCount() : 0;
}

CMetaPointer COwnerListDataSourceB::GetObject(INDEX i) {
  return olds_pOwner != nullptr ? olds_pOwner->GetSecondListObject(i) : CMetaPointer();
}

CObjectListOwner::CObjectListOwner() {
  olo_dsFirst.olds_pOwner = this;
  olo_dsSecond.olds_pOwner = this;
}

CObjectListOwner::~CObjectListOwner() {
  // The sources outlive this body; a control that asks them while the owner's members go finds no owner.
  olo_dsFirst.olds_pOwner = nullptr;
  olo_dsSecond.olds_pOwner = nullptr;
}

ULONG guiHashQuadKey(const CQuadKey &qk) {
  // The weights differ so that word order counts: {1, 2, 3, 4} gives 119 + 274 + 981 + 3668 =
  // 5042.
  return qk.qk_aulWords[0] * 119u + qk.qk_aulWords[1] * 137u + qk.qk_aulWords[2] * 327u +
         qk.qk_aulWords[3] * 917u;
}

CStaticStackArray<CQuadKey> &guiGetQuadKeys() { return QuadKeySet().qks_aKeys; }

CStaticStackArray<ULONG> &guiGetQuadKeyValues() { return QuadKeySet().qks_aValues; }

CHashTable &guiGetQuadKeyTable() { return QuadKeySet().qks_htKeys; }

void guiClearQuadKeys() {
  CQuadKeySet &qks = QuadKeySet();
  // The table is emptied first, while the keys its indices refer to are still counted.
  qks.qks_htKeys.Clear();
  qks.qks_aKeys.ssa_ctUsed = 0;
  qks.qks_aValues.ssa_ctUsed = 0;
}
