/*
 * Turns a chain of recorded steps into the live value it names, and lists or searches what lies
 * below that value. Resolve takes the root pair from the data source and Walk applies Step once
 * per element, checking each recorded kind against the live type. AppendChildren works the other
 * way: it reads the value's type and makes one new path per child, and counting, listing and
 * FindByCodeName all rest on it. Child paths are heap objects that the receiver releases. The one
 * piece of shared state is the code-names query, which decides whether unlabelled members count as
 * visible.
 */
#include "gui/core/DataPath.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"
#include "gui/core/DataSource.h"

#include <cstddef>
#include <cstring>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CDataPathElement, void, 1, MDO_CREATABLE)
  MD_MEMBER(dpe_iElement, "2")
  MD_MEMBER(dpe_strClassName, "3")
  MD_MEMBER(dpe_strEditorName, "4")
  MD_MEMBER(dpe_strCodeName, "5")
  MD_MEMBER(dpe_ulFlags, "6")
MD_END_CLASS();

MD_BEGIN_CLASS(CDataPath, void, 1, MDO_CREATABLE)
  MD_MEMBER(dp_adpeElements, "2")
MD_END_CLASS();

namespace {

// Returned by reference so that guiSetDataPathCodeNamesQuery can write the same static that
// AllMembersVisible reads. It stays null until a query is installed.
FDataPathCodeNamesQuery &CodeNamesQuery() {
  static FDataPathCodeNamesQuery s_pfQuery = nullptr;
  return s_pfQuery;
}

// Asked anew on each listing, so a changed preference takes effect at the next call. Without a
// query the answer is FALSE and labels decide.
BOOL AllMembersVisible() {
  const FDataPathCodeNamesQuery pfQuery = CodeNamesQuery();
  return pfQuery != nullptr && pfQuery();
}

// The container layouts as the metadata reads them: the fields that every instantiation shares.
struct CStaticArrayFields {
  INDEX saf_ctCount;
  void *saf_pElements;
};
// Serves dynamic containers as well as stack arrays. In a container ssaf_pElements holds pointers
// to the objects, in a stack array the elements themselves. The element count is ssaf_ctUsed;
// ssaf_ctAllocated may not be used for it.
struct CStackArrayFields {
  INDEX ssaf_ctAllocated;
  void *ssaf_pElements;
  INDEX ssaf_ctUsed;
};
// ElementCount and ElementAt cast values of unknown element type to these mirrors. If a field
// checked here moved in the real templates, those casts would read wrong memory, so the build
// stops instead.
static_assert(offsetof(CStaticArray<int>, sa_pElements) == offsetof(CStaticArrayFields, saf_pElements));
static_assert(offsetof(CStaticStackArray<int>, ssa_pElements) == offsetof(CStackArrayFields, ssaf_pElements));
static_assert(offsetof(CStaticStackArray<int>, ssa_ctUsed) == offsetof(CStackArrayFields, ssaf_ctUsed));

// Broken type declarations could alias in a loop.
constexpr INDEX MAX_TYPEDEF_CHAIN = 64;
// Paths deeper than this are taken as a walk gone astray.
constexpr INDEX MAX_SEARCH_DEPTH = 1024;

// Gives null for a null type, for an alias without a target and for a chain of more than 64
// typedefs, so callers need just one null test. A chain of exactly 64 still resolves.
CDataType *WithoutTypedefs(CDataType *pdt) {
  for (INDEX i = 0; pdt != nullptr && pdt->dt_eKind == DTT_TYPEDEF; i++) {
    if (i >= MAX_TYPEDEF_CHAIN) return nullptr;
    pdt = static_cast<CDataType_Typedef *>(pdt)->dtd_tpAliased.GetType();
  }
  return pdt;
}

// The type reported by the object and the address must describe the same thing. A CObject pointer
// may point inside a larger object, so dynamic_cast to void * fetches the start of the most
// derived one, from which member offsets are counted.
CMetaPointer MostDerivedObject(CObject *po, CDataType *pdtDeclared) {
  if (po == nullptr) return CMetaPointer(pdtDeclared, nullptr);
  CDataType *pdt = po->mdGetDataType();
  return CMetaPointer(pdt != nullptr ? pdt : pdtDeclared, dynamic_cast<void *>(po));
}

// The object a reference value refers to, as its most derived class; the object is null when it refers to
// nothing. pdt is the reference's own type, without typedefs.
CMetaPointer ReferenceTarget(CDataType *pdt, void *pValue) {
  switch (pdt->dt_eKind) {
  case DTT_POINTER: {
    CDataType *pdtPointed = static_cast<CDataType_Pointer *>(pdt)->dp_tpPointed.GetType();
    void *pObject = *static_cast<void **>(pValue);
    // A null pointer keeps its declared type in the result, so a caller can tell a reference to
    // nothing from a failed step, which has no type either.
    if (pObject == nullptr || pdtPointed == nullptr) return CMetaPointer(pdtPointed, nullptr);
    return mdtGetMostDerived(pdtPointed, pObject);
  }
  case DTT_SMARTPOINTER: {
    CDataType *pdtPointed = static_cast<CDataType_SmartPointer *>(pdt)->dsp_tpPointed.GetType();
    return MostDerivedObject(static_cast<CSmartPointer *>(pValue)->GetObject(), pdtPointed);
  }
  case DTT_HANDLE: {
    CDataType *pdtTarget = static_cast<CDataType_Handle *>(pdt)->dh_tpTarget.GetType();
    // The value holds a ULONG handle, not an address; the object is looked up again at each
    // resolution, so a replaced object is picked up.
    return MostDerivedObject(hdlGetObject(*static_cast<ULONG *>(pValue)), pdtTarget);
  }
  default:
    return CMetaPointer();
  }
}

BOOL IsReferenceKind(ULONG ulKind) {
  return ulKind == DTT_POINTER || ulKind == DTT_SMARTPOINTER || ulKind == DTT_HANDLE;
}
BOOL IsElementKind(ULONG ulKind) {
  return ulKind == DTT_ARRAY || ulKind == DTT_STATICARRAY || ulKind == DTT_STATICSTACKARRAY ||
         ulKind == DTT_DYNAMICCONTAINER;
}

// The element count of an array or container value (pdt without typedefs).
INDEX ElementCount(CDataType *pdt, void *pValue) {
  switch (pdt->dt_eKind) {
  case DTT_ARRAY: {
    const CDataType_Array *pdta = static_cast<CDataType_Array *>(pdt);
    INDEX ct = pdta->da_ctDimensions > 0 ? 1 : 0;
    // Several dimensions are flattened into one run: an array [3][4] counts 12 elements, indexed 0
    // to 11. An array type without dimensions counts 0, not the 1 that the empty product would
    // give.
    for (INDEX i = 0; i < pdta->da_ctDimensions; i++) ct *= pdta->da_piDimensions[i];
    return ct;
  }
  case DTT_STATICARRAY:
    return static_cast<CStaticArrayFields *>(pValue)->saf_ctCount;
  case DTT_STATICSTACKARRAY:
  case DTT_DYNAMICCONTAINER:
    return static_cast<CStackArrayFields *>(pValue)->ssaf_ctUsed;
  default:
    return 0;
  }
}

// Element i of an array or container value; an empty pair outside the elements.
CMetaPointer ElementAt(CDataType *pdt, void *pValue, INDEX i) {
  // The count is read from the live value, so an index recorded before an array shrank fails here
  // and never reaches the address arithmetic.
  if (i < 0 || i >= ElementCount(pdt, pValue)) return CMetaPointer();
  CDataType *pdtElement = mdtGetTargetRef(pdt) != nullptr ? mdtGetTargetRef(pdt)->GetType() : nullptr;
  if (pdtElement == nullptr) return CMetaPointer();
  void *pFirst = nullptr;
  switch (pdt->dt_eKind) {
  case DTT_ARRAY:
    pFirst = pValue;
    break;
  case DTT_STATICARRAY:
    pFirst = static_cast<CStaticArrayFields *>(pValue)->saf_pElements;
    break;
  case DTT_STATICSTACKARRAY:
    pFirst = static_cast<CStackArrayFields *>(pValue)->ssaf_pElements;
    break;
  case DTT_DYNAMICCONTAINER: {
    // The slot holds a pointer, so the element is the object behind it, taken as its most derived
    // class. An empty slot gives a typed null, which ends a walk.
    void *pObject = static_cast<void **>(static_cast<CStackArrayFields *>(pValue)->ssaf_pElements)[i];
    if (pObject == nullptr) return CMetaPointer(pdtElement, nullptr);
    return mdtGetMostDerived(pdtElement, pObject);
  }
  default:
    return CMetaPointer();
  }
  if (pFirst == nullptr) return CMetaPointer();
  // Both factors are widened to size_t before the multiplication, so the offset is not computed in
  // INDEX. With elements of 12 bytes, element 3 starts 36 bytes after the first.
  return CMetaPointer(pdtElement, static_cast<UBYTE *>(pFirst) + size_t(pdtElement->dt_slSize) * size_t(i));
}

// One step from a value through an element; the empty pair when it fails.
CMetaPointer Step(const CMetaPointer &mp, const CDataPathElement &dpe) {
  CDataType *pdt = WithoutTypedefs(mp.mp_pdtDataType);
  // The kind was recorded when the path was made, while the type is the one found now. If they
  // differ, say a pointer step meeting a struct, the index and names mean nothing for this value
  // and the step fails.
  if (pdt == nullptr || ULONG(pdt->dt_eKind) != dpe.dpe_ulKind || mp.mp_pObject == nullptr) return CMetaPointer();
  if (pdt->dt_eKind == DTT_STRUCT) {
    if (dpe.dpe_iElement < 0) return CMetaPointer();
    INDEX ctClasses = 0;
    // The member index counts within the declaring class, not the whole object, so that class is
    // looked up by name from the object's class through its bases. A path made on one class
    // therefore still resolves on another that shares the declaring base.
    for (CDataType_Struct *pdts = pdt->AsStruct(); pdts != nullptr; pdts = pdts->GetBase()) {
      if (++ctClasses > MD_MAX_BASE_CHAIN) return CMetaPointer();
      if (!dpe.dpe_strClassName.EqualsNoCase(pdts->GetNameText())) continue;
      if (pdts->dst_ctMembers <= dpe.dpe_iElement) continue;
      const CDataType_StructMember &sm = pdts->dst_pMembers[dpe.dpe_iElement];
      // The offset is applied to the address of the whole value even when the member was found in
      // a base class.
      return CMetaPointer(sm.sm_tpType.GetType(), static_cast<UBYTE *>(mp.mp_pObject) + sm.sm_slOffset);
    }
    return CMetaPointer();
  }
  if (IsReferenceKind(pdt->dt_eKind)) return ReferenceTarget(pdt, mp.mp_pObject);
  if (IsElementKind(pdt->dt_eKind)) return ElementAt(pdt, mp.mp_pObject, dpe.dpe_iElement);
  return CMetaPointer();
}

// The value that the first ct elements of a path reach from a starting pair.
CMetaPointer Walk(CMetaPointer mp, const CDataPath &dp, INDEX ct) {
  for (INDEX i = 0; i < ct; i++) {
    // Stops before stepping from a null address and hands back the pair as it stands, which may
    // still carry the type of the null reference.
    if (mp.mp_pObject == nullptr) return mp;
    mp = Step(mp, dp.dp_adpeElements[i]);
  }
  return mp;
}

// Needs iMember below the class's member count. pdts has to be the class that declares the member,
// not the object's own class, because Step searches for that name and applies the index there.
CDataPathElement MemberElement(const CDataType_Struct *pdts, INDEX iMember) {
  const CDataType_StructMember &sm = pdts->dst_pMembers[iMember];
  CDataPathElement dpe;
  dpe.dpe_ulKind = DTT_STRUCT;
  dpe.dpe_iElement = iMember;
  dpe.dpe_strClassName = pdts->GetNameText();
  dpe.dpe_strEditorName = sm.GetLabel();
  dpe.dpe_strCodeName = sm.GetName();
  dpe.dpe_ulFlags = sm.sm_ulFlags;
  return dpe;
}

// The objects that a path reaches through its reference steps, and its root object: a reference to one of
// them leads back along the way.
void ObjectsOnTheWay(const CDataPath &dp, CStaticStackArray<CMetaPointer> &ampObjects) {
  // Skipping every element leaves the root object itself. The loop then repeats the walk step by
  // step, because the intermediate targets are needed and Resolve gives just the last value.
  CMetaPointer mp = dp.Resolve(0, dp.GetElementCount());
  ampObjects.Push(mp);
  for (INDEX i = 0; i < dp.GetElementCount(); i++) {
    if (mp.mp_pObject == nullptr) return;
    mp = Step(mp, dp.dp_adpeElements[i]);
    if (IsReferenceKind(dp.dp_adpeElements[i].dpe_ulKind)) ampObjects.Push(mp);
  }
}

BOOL IsOnTheWay(const CStaticStackArray<CMetaPointer> &ampObjects, const CMetaPointer &mp) {
  for (const CMetaPointer &mpOnTheWay : ampObjects) {
    // The address alone is not enough: an object and its first member can share one address and
    // differ only in type.
    if (mpOnTheWay.mp_pObject == mp.mp_pObject && mpOnTheWay.mp_pdtDataType == mp.mp_pdtDataType) return TRUE;
  }
  return FALSE;
}

// Appends the children of the value mp that the path dp names. bCutCycles leaves out the children of a
// reference to an object that the path passed through already.
void AppendChildren(const CDataPath &dp, const CMetaPointer &mp, BOOL bVisibleOnly, BOOL bCutCycles,
                    CStaticStackArray<CDataPath *> &apdp) {
  CDataType *pdt = WithoutTypedefs(mp.mp_pdtDataType);
  if (pdt == nullptr || mp.mp_pObject == nullptr) return;
  if (pdt->dt_eKind == DTT_STRUCT) {
    const BOOL bAll = !bVisibleOnly || AllMembersVisible();
    INDEX ctClasses = 0;
    for (CDataType_Struct *pdts = pdt->AsStruct(); pdts != nullptr; pdts = pdts->GetBase()) {
      if (++ctClasses > MD_MAX_BASE_CHAIN) return;
      for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
        // A member without an editor label is the one that the visible listing leaves out.
        if (!bAll && pdts->dst_pMembers[i].sm_idLabel.IsEmpty()) continue;
        // Each child is a separate heap path that belongs to whoever owns apdp. Members of the
        // object's own class come first, then those of each base.
        apdp.Push(memNew<CDataPath>(dp, MemberElement(pdts, i)));
      }
    }
    return;
  }
  if (IsReferenceKind(pdt->dt_eKind)) {
    const CMetaPointer mpTarget = ReferenceTarget(pdt, mp.mp_pObject);
    if (!mpTarget.IsValid()) return;
    if (bCutCycles) {
      CStaticStackArray<CMetaPointer> ampObjects;
      // dp names the reference, not its target, so the list holds just what was passed before this
      // reference. The target appears in it only if the path leads back to it.
      ObjectsOnTheWay(dp, ampObjects);
      if (IsOnTheWay(ampObjects, mpTarget)) return;
    }
    CDataPathElement dpe;
    dpe.dpe_ulKind = ULONG(pdt->dt_eKind);
    // The reference itself is not listed as a child. Its children carry one extra element of the
    // reference's kind, with index 0 and no names; a pointer to a pointer recurses twice and adds
    // two such elements.
    AppendChildren(CDataPath(dp, dpe), mpTarget, bVisibleOnly, bCutCycles, apdp);
    return;
  }
  if (IsElementKind(pdt->dt_eKind)) {
    const INDEX ct = ElementCount(pdt, mp.mp_pObject);
    for (INDEX i = 0; i < ct; i++) {
      CDataPathElement dpe;
      dpe.dpe_ulKind = ULONG(pdt->dt_eKind);
      dpe.dpe_iElement = i;
      dpe.dpe_strEditorName = strPrintF("[%1]", i);
      dpe.dpe_strCodeName = dpe.dpe_strEditorName;
      apdp.Push(memNew<CDataPath>(dp, dpe));
    }
  }
}

// Builds the real child paths and deletes them again, so the count agrees with what the listing
// gives, at the cost of a full listing. Avoid calling it in a loop condition.
INDEX CountChildren(const CDataPath &dp, BOOL bVisibleOnly) {
  CStaticStackArray<CDataPath *> apdp;
  AppendChildren(dp, dp.Resolve(0, 0), bVisibleOnly, FALSE, apdp);
  const INDEX ct = apdp.Count();
  guiDeleteDataPathArray(apdp);
  return ct;
}

BOOL SearchCodeName(const CDataPath &dp, const char *strCodeName, CDataPath &dpOut) {
  // Cutting cycles ends searches in graphs that refer to themselves; this limit is a second stop
  // for paths that keep growing through ever new objects.
  if (dp.GetElementCount() > MAX_SEARCH_DEPTH) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CStaticStackArray<CDataPath *> apdp;
  AppendChildren(dp, dp.Resolve(0, 0), FALSE, TRUE, apdp);
  BOOL bFound = FALSE;
  for (INDEX i = 0; i < apdp.Count() && !bFound; i++) {
    const CDataPath &dpChild = *apdp[i];
    // Descending first means a deeper match wins over the child that contains it: if member A
    // holds a member also named A, the search for A yields the inner one.
    if (SearchCodeName(dpChild, strCodeName, dpOut)) {
      bFound = TRUE;
    } else if (dpChild.dp_adpeElements[dpChild.GetElementCount() - 1].dpe_strCodeName.EqualsNoCase(strCodeName)) {
      // dpOut takes a copy, since the child path is deleted below together with the rest of the
      // list.
      dpOut = dpChild;
      bFound = TRUE;
    }
  }
  guiDeleteDataPathArray(apdp);
  return bFound;
}

} // namespace

bool CDataPathElement::operator==(const CDataPathElement &dpe) const {
  return dpe_ulKind == dpe.dpe_ulKind && dpe_iElement == dpe.dpe_iElement && dpe_ulFlags == dpe.dpe_ulFlags &&
         dpe_strClassName.EqualsNoCase(dpe.dpe_strClassName.ConstData()) &&
         dpe_strEditorName.EqualsNoCase(dpe.dpe_strEditorName.ConstData()) &&
         dpe_strCodeName.EqualsNoCase(dpe.dpe_strCodeName.ConstData());
}

CDataPath::CDataPath(CDataSource *pds) : dp_pdsSource(pds) {}

CDataPath::CDataPath(const CDataPath &dpParent, const CDataPathElement &dpe) : CDataPath(dpParent) {
  const INDEX ct = dp_adpeElements.Count();
  // Relies on Resize keeping the existing elements, so that just the new last one has to be filled
  // in.
  dp_adpeElements.Resize(ct + 1);
  dp_adpeElements[ct] = dpe;
}

bool CDataPath::operator==(const CDataPath &dp) const {
  if (dp_pdsSource != dp.dp_pdsSource || GetElementCount() != dp.GetElementCount()) return false;
  for (INDEX i = 0; i < GetElementCount(); i++) {
    if (dp_adpeElements[i] != dp.dp_adpeElements[i]) return false;
  }
  return true;
}

INDEX CDataPath::GetObjectCount() const { return dp_pdsSource != nullptr ? dp_pdsSource->GetObjectCount() : 0; }

CMetaPointer CDataPath::Resolve(INDEX iObject, INDEX iSkip) const {
  if (dp_pdsSource == nullptr || iSkip < 0 || iSkip > GetElementCount()) return CMetaPointer();
  const CMetaPointer mpRoot = dp_pdsSource->GetObject(iObject);
  if (!mpRoot.IsValid()) return CMetaPointer();
  // With 3 elements, a skip of 1 walks 2 steps and reaches the parent value; a skip of 3 walks
  // none and gives the root object.
  return Walk(mpRoot, *this, GetElementCount() - iSkip);
}

ULONG CDataPath::GetFlags(INDEX iObject, INDEX iUp) const {
  if (dp_pdsSource == nullptr) return 0;
  const INDEX ct = GetElementCount();
  if (ct == 0) return iUp == 0 ? dp_pdsSource->GetObjectTag(iObject) : 0;
  // With 3 elements, iUp 1 gives index 1, the middle one. iUp 3 gives -1 and a negative iUp an
  // index past the end; both answer 0.
  const INDEX i = ct - 1 - iUp;
  return i >= 0 && i < ct ? dp_adpeElements[i].dpe_ulFlags : 0;
}

CResourceFile *CDataPath::GetResourceFile(INDEX iObject) const {
  if (dp_pdsSource == nullptr) return nullptr;
  CDataType *pdtResource = CResource::mdGetStaticType();
  // Starts at the full path and shortens it, so the deepest resource is tried first. The root
  // object is never tested here, as iSkip stays below the count; it is covered by the source's
  // answer at the end.
  for (INDEX iSkip = 0; iSkip < GetElementCount(); iSkip++) {
    const CMetaPointer mp = Resolve(iObject, iSkip);
    if (!mp.IsValid() || pdtResource == nullptr || !mdtIsDerivedFrom(mp.mp_pdtDataType, pdtResource)) continue;
    // A reflected resource is reached as its most derived object, whose CObject part starts it.
    CResource *prs = static_cast<CResource *>(static_cast<CObject *>(mp.mp_pObject));
    // A resource that is not in a file does not end the search; one that encloses it may still
    // supply the file.
    if (prs->IsInFile()) return prs->GetFile();
  }
  return dp_pdsSource->GetResourceFile(iObject);
}

INDEX CDataPath::GetChildCount() const { return CountChildren(*this, FALSE); }
INDEX CDataPath::GetVisibleChildCount() const { return CountChildren(*this, TRUE); }

void CDataPath::GetChildren(CStaticStackArray<CDataPath *> &apdp) const {
  AppendChildren(*this, Resolve(0, 0), FALSE, FALSE, apdp);
}

void CDataPath::GetVisibleChildren(CStaticStackArray<CDataPath *> &apdp) const {
  AppendChildren(*this, Resolve(0, 0), TRUE, FALSE, apdp);
}

BOOL CDataPath::FindByCodeName(CDataPath &dpOut, const char *strCodeName) const {
  if (strCodeName == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return SearchCodeName(*this, strCodeName, dpOut);
}

BOOL CDataPath::AppendMember(CDataPath &dpOut, const char *strMember) const {
  if (strMember == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The steps are collected in a copy, so dpOut stays untouched on each failing return.
  CDataPath dp(*this);
  CMetaPointer mp = Resolve(0, 0);
  // Through references to the object they name, as the children of a reference are listed.
  for (INDEX ctSteps = 0;; ctSteps++) {
    CDataType *pdt = WithoutTypedefs(mp.mp_pdtDataType);
    // Also catches a null reference met in the previous round, and the step limit ends a chain of
    // references that never arrives at a class.
    if (pdt == nullptr || mp.mp_pObject == nullptr || ctSteps > MAX_SEARCH_DEPTH) return FALSE;
    if (pdt->dt_eKind == DTT_STRUCT) break;
    if (!IsReferenceKind(pdt->dt_eKind)) return FALSE;
    mp = ReferenceTarget(pdt, mp.mp_pObject);
    CDataPathElement dpe;
    dpe.dpe_ulKind = ULONG(pdt->dt_eKind);
    // Each reference passed adds its own element; without it the finished path would fail in Step,
    // which expects one element per reference.
    dp = CDataPath(dp, dpe);
  }
  INDEX ctClasses = 0;
  for (CDataType_Struct *pdts = WithoutTypedefs(mp.mp_pdtDataType)->AsStruct(); pdts != nullptr;
       pdts = pdts->GetBase()) {
    if (++ctClasses > MD_MAX_BASE_CHAIN) return FALSE;
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      // Compares with regard to case, unlike FindByCodeName. As own members are tried before base
      // members, a derived member hides a base member of the same name.
      if (strcmp(pdts->dst_pMembers[i].GetName(), strMember) != 0) continue;
      dpOut = CDataPath(dp, MemberElement(pdts, i));
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CDataPath::ToParent() {
  const INDEX ct = GetElementCount();
  if (ct == 0) return FALSE;
  dp_adpeElements.Resize(ct - 1);
  return TRUE;
}

BOOL guiIsChildDataPath(const CDataPath &dpParent, const CDataPath &dpChild) {
  const INDEX ct = dpParent.GetElementCount();
  if (dpChild.GetElementCount() != ct + 1) return FALSE;
  for (INDEX i = 0; i < ct; i++) {
    if (dpParent.dp_adpeElements[i] != dpChild.dp_adpeElements[i]) return FALSE;
  }
  return TRUE;
}

void guiDeleteDataPathArray(CStaticStackArray<CDataPath *> &apdp) {
  // memDelete pairs with the memNew in AppendChildren, so the array may hold only paths allocated
  // that way and not owned elsewhere.
  for (CDataPath *pdp : apdp) memDelete(pdp);
  apdp.Clear();
}

void guiDeleteDataPathContainer(CDynamicContainer<CDataPath> &cdp) {
  for (CDataPath *pdp : cdp) memDelete(pdp);
  cdp.Clear();
}

FDataPathCodeNamesQuery guiSetDataPathCodeNamesQuery(FDataPathCodeNamesQuery pfQuery) {
  // The old query is saved before the write, so a caller can put it back later by passing the
  // returned value in again.
  const FDataPathCodeNamesQuery pfPrevious = CodeNamesQuery();
  CodeNamesQuery() = pfQuery;
  return pfPrevious;
}
