/*
 * Creates, copies, rearranges and frees values whose C++ type is known only through a CDataType,
 * working on raw memory at computed offsets. NewElements, CopyValue and mdtFreeElements do the
 * work on elements, and the static and stack array functions build on them: storage changes size
 * by making a new block, copying into it and freeing the old one. CopyValue recurses through
 * structs and arrays and calls back into the array functions for nested ones. Smart pointers are
 * stored through mdtSetPointerTarget, which relies on the installed hooks. The hooks are atomic,
 * but the arrays are not locked here.
 */
#include "core/meta/ValueOperations.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"

#include <atomic>
#include <cstring>

namespace {

// Each hook is loaded once into a local before its null test and call, so an exchange on another
// thread cannot turn it null in between.
std::atomic<FSmartPointerAddRefHook> g_pfAddRef{nullptr};
std::atomic<FHandleOfObjectHook> g_pfHandleOf{nullptr};
std::atomic<FObjectOfHandleHook> g_pfObjectOf{nullptr};

// The memory layouts of the three containers do not depend on the element type.
using CAnyStaticArray = CStaticArray<UBYTE>;
using CAnyStackArray = CStaticStackArray<UBYTE>;
using CAnyContainer = CStaticStackArray<void *>;

// A null object needs no count, so it returns before a missing hook is reported.
void AddRef(void *pso) {
  if (pso == nullptr) return;
  const FSmartPointerAddRefHook pf = g_pfAddRef.load();
  if (pf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pf(pso);
}

// A null type or a size not above zero gives 0, which keeps a negative size from turning into a
// huge size_t.
size_t ElementSize(CDataType *pdtElement) {
  return pdtElement != nullptr && pdtElement->dt_slSize > 0 ? size_t(pdtElement->dt_slSize) : 0;
}

UBYTE *ElementAt(UBYTE *pubElements, CDataType *pdtElement, INDEX i) {
  return pubElements + size_t(i) * ElementSize(pdtElement);
}

// True for the kinds whose all-zero bytes are a usable empty value, such as a null pointer or
// handle 0. A simple type qualifies only with DTF_RAWDATA; structs and containers do not, so
// NewElements needs a create operation for them.
bool IsZeroInitialisable(const CDataType *pdt) {
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE: return (pdt->dt_ulFlags & DTF_RAWDATA) != 0;
  case DTT_VALUEFIELD:
  case DTT_POINTER:
  case DTT_SMARTPOINTER:
  case DTT_HANDLE: return true;
  default: return false;
  }
}

// A block of ct default elements (ct > 0): through the type's create operation, or zeroed for plain data,
// enumerations and references, which need no constructor.
UBYTE *NewElements(CDataType *pdtElement, INDEX ct) {
  // Typedefs are followed first, because the operation and the kind tested below must be those of
  // the named type.
  CDataType *pdt = mdtStripTypedefs(pdtElement);
  if (pdt == nullptr) errThrowF("Cannot create objects of type %1.", "NULL");
  if (pdt->GetOperation(DTFN_NEW) != nullptr) return static_cast<UBYTE *>(mdtNewArray(pdt, ct).mp_pObject);
  if (!IsZeroInitialisable(pdt)) errThrowF("Cannot create objects of type %1.", pdt->dt_idName);
  // Ten elements of 4 bytes ask for one block of 40. The count goes to the allocator as well,
  // since the block is later released as an array by mdtFreeElements, which is given only its
  // address.
  const size_t size = ElementSize(pdt) * size_t(ct);
  void *pBlock = memAllocateArray(size, ct, mdtGetStats(pdt));
  std::memset(pBlock, 0, size);
  return static_cast<UBYTE *>(pBlock);
}

// Declared ahead because CopyElements and CopyValue call each other: an array is copied element by
// element, and an element may itself be an array.
void CopyValue(CDataType *pdt, void *pDest, const void *pSource);

void CopyElements(CDataType *pdtElement, UBYTE *pubDest, const UBYTE *pubSource, INDEX ct) {
  for (INDEX i = 0; i < ct; i++) {
    const size_t offset = size_t(i) * ElementSize(pdtElement);
    CopyValue(pdtElement, pubDest + offset, pubSource + offset);
  }
}

// One value copied over another of the same type: the type's copy operation, else by kind.
void CopyValue(CDataType *pdtValue, void *pDest, const void *pSource) {
  CDataType *pdt = mdtStripTypedefs(pdtValue);
  // The address test matters for static and stack arrays, which clear the destination before they
  // copy: a value copied onto itself would lose its contents.
  if (pdt == nullptr || pDest == pSource) return;
  const FTypeCopy pfCopy = reinterpret_cast<FTypeCopy>(mdtFindOperation(pdt, dtfSlotOf(DTFN_COPY)));
  if (pfCopy != nullptr) {
    pfCopy(pdt, pDest, pdt, pSource);
    return;
  }
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE:
    if ((pdt->dt_ulFlags & DTF_RAWDATA) == 0) {
      // A value with a constructor of its own and no copy operation cannot be copied by its bytes.
      DBG_CODEGUARD_ONCE();
      return;
    }
    [[fallthrough]];
  case DTT_VALUEFIELD:
  case DTT_POINTER:
  case DTT_HANDLE: std::memcpy(pDest, pSource, ElementSize(pdt)); return;
  case DTT_SMARTPOINTER: {
    // Copying the bytes would leave two references with one count. mdtSetPointerTarget adds a
    // reference to the new object and releases the one the destination held.
    void *pso = *static_cast<void *const *>(pSource);
    mdtSetPointerTarget(pdt, pDest, mdtGetTargetType(pdt), pso);
    return;
  }
  case DTT_STRUCT: {
    CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdt);
    // The base is copied at the struct's own address, and its own base and members follow by
    // recursion. Member offsets are then added to that same address.
    CDataType *pdtBase = pdts->GetBase();
    if (pdtBase != nullptr) CopyValue(pdtBase, pDest, pSource);
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      const CDataType_StructMember &sm = pdts->dst_pMembers[i];
      CopyValue(sm.sm_tpType.GetType(), static_cast<UBYTE *>(pDest) + sm.sm_slOffset,
                static_cast<const UBYTE *>(pSource) + sm.sm_slOffset);
    }
    return;
  }
  case DTT_ARRAY: {
    const CDataType_Array *pdta = static_cast<const CDataType_Array *>(pdt);
    // The elements lie inside the value, so nothing is allocated: a first dimension of 3 copies
    // three elements in place, and no dimensions copy nothing.
    const INDEX ct = pdta->da_ctDimensions > 0 ? pdta->da_piDimensions[0] : 0;
    CopyElements(mdtGetTargetType(pdt), static_cast<UBYTE *>(pDest), static_cast<const UBYTE *>(pSource), ct);
    return;
  }
  case DTT_STATICARRAY: {
    const CAnyStaticArray *psaSource = static_cast<const CAnyStaticArray *>(pSource);
    // Needed for an empty source: mdtStaticArrayNew ignores a count of 0, so without this call the
    // old elements would stay.
    mdtStaticArrayClear(pdt, pDest);
    mdtStaticArrayNew(pdt, pDest, psaSource->sa_ctCount);
    CopyElements(mdtGetTargetType(pdt), static_cast<CAnyStaticArray *>(pDest)->sa_pElements,
                 psaSource->sa_pElements, psaSource->sa_ctCount);
    return;
  }
  case DTT_STATICSTACKARRAY: {
    const CAnyStackArray *pssaSource = static_cast<const CAnyStackArray *>(pSource);
    mdtStackArrayClear(pdt, pDest);
    // The used count is 0 after the clear, so this allocates just what the source uses: 3 used of
    // 8 allocated becomes 3 of 3. The destination keeps its own growth step.
    mdtStackArrayGrow(pdt, pDest, pssaSource->ssa_ctUsed);
    CopyElements(mdtGetTargetType(pdt), static_cast<CAnyStackArray *>(pDest)->ssa_pElements,
                 pssaSource->ssa_pElements, pssaSource->ssa_ctUsed);
    return;
  }
  // Only the pointers are copied, so both containers then refer to the same objects.
  case DTT_DYNAMICCONTAINER:
    *static_cast<CAnyContainer *>(pDest) = *static_cast<const CAnyContainer *>(pSource);
    return;
  default: return;
  }
}

// Stack-array storage reallocated to exactly ct elements, the used ones copied over.
void ReallocateStack(CDataType *pdtElement, CAnyStackArray *pssa, INDEX ct) {
  // The new block is made before the old one is touched, so a throw from NewElements leaves the
  // array as it was.
  UBYTE *pubNew = ct > 0 ? NewElements(pdtElement, ct) : nullptr;
  const INDEX ctKept = pssa->ssa_ctUsed < ct ? pssa->ssa_ctUsed : ct;
  CopyElements(pdtElement, pubNew, pssa->ssa_pElements, ctKept);
  mdtFreeElements(pdtElement, pssa->ssa_pElements);
  pssa->ssa_pElements = pubNew;
  pssa->ssa_ctAllocated = ct;
  pssa->ssa_ctUsed = ctKept;
}

// Elements after i copied one place down.
void CloseGap(CDataType *pdtElement, UBYTE *pubElements, INDEX i, INDEX ct) {
  // With 4 elements and i at 1, element 2 is copied to 1 and 3 to 2. Place 3 keeps its old value,
  // and the caller must drop it from the count.
  for (INDEX j = i; j < ct - 1; j++) {
    CopyValue(pdtElement, ElementAt(pubElements, pdtElement, j), ElementAt(pubElements, pdtElement, j + 1));
  }
}

// Exchanges elements i and j through one extra element at the end: the array grows by one for it and
// shrinks again afterwards.
void ExchangeStatic(CDataType *pdt, CAnyStaticArray *psa, INDEX i, INDEX j) {
  CDataType *pdtElement = mdtGetElementType(pdt);
  const INDEX ct = psa->sa_ctCount;
  mdtStaticArrayResize(pdt, psa, ct + 1);
  // Read after the resize, which moved the elements to a new block. For A, B, C, D with i at 2 and
  // j at 1, the extra place takes B, place 1 takes C and place 2 takes B, giving A, C, B, D.
  UBYTE *pub = psa->sa_pElements;
  CopyValue(pdtElement, ElementAt(pub, pdtElement, ct), ElementAt(pub, pdtElement, j));
  CopyValue(pdtElement, ElementAt(pub, pdtElement, j), ElementAt(pub, pdtElement, i));
  CopyValue(pdtElement, ElementAt(pub, pdtElement, i), ElementAt(pub, pdtElement, ct));
  mdtStaticArrayResize(pdt, psa, ct);
}

// Swaps like ExchangeStatic, but the extra place comes from spare storage when there is some, and
// afterwards only the used count goes back. A full array therefore keeps its larger storage, and
// the extra place keeps its copy of element j until it is overwritten or freed.
void ExchangeStack(CDataType *pdt, CAnyStackArray *pssa, INDEX i, INDEX j) {
  CDataType *pdtElement = mdtGetElementType(pdt);
  const INDEX ct = pssa->ssa_ctUsed;
  mdtStackArrayAdd(pdt, pssa, 1);
  UBYTE *pub = pssa->ssa_pElements;
  CopyValue(pdtElement, ElementAt(pub, pdtElement, ct), ElementAt(pub, pdtElement, j));
  CopyValue(pdtElement, ElementAt(pub, pdtElement, j), ElementAt(pub, pdtElement, i));
  CopyValue(pdtElement, ElementAt(pub, pdtElement, i), ElementAt(pub, pdtElement, ct));
  pssa->ssa_ctUsed = ct;
}

void ExchangePointers(CAnyContainer *pc, INDEX i, INDEX j) {
  void *p = pc->ssa_pElements[i];
  pc->ssa_pElements[i] = pc->ssa_pElements[j];
  pc->ssa_pElements[j] = p;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

FSmartPointerAddRefHook mdtSetSmartPointerAddRefHook(FSmartPointerAddRefHook pfHook) {
  return g_pfAddRef.exchange(pfHook);
}
FHandleOfObjectHook mdtSetHandleOfObjectHook(FHandleOfObjectHook pfHook) { return g_pfHandleOf.exchange(pfHook); }
FObjectOfHandleHook mdtSetObjectOfHandleHook(FObjectOfHandleHook pfHook) { return g_pfObjectOf.exchange(pfHook); }

CDataType *mdtGetTargetType(CDataType *pdt) {
  CTypePtr *ptp = mdtGetTargetRef(pdt);
  return ptp != nullptr ? ptp->GetType() : nullptr;
}

CDataType *mdtStripTypedefs(CDataType *pdt) {
  // The step limit ends a typedef chain that loops back on itself, which would otherwise never
  // finish.
  for (INDEX ctSteps = 0; pdt != nullptr && pdt->dt_eKind == DTT_TYPEDEF; ctSteps++) {
    if (ctSteps > MD_MAX_BASE_CHAIN) {
      DBG_CODEGUARD_ONCE();
      return nullptr;
    }
    pdt = mdtGetTargetType(pdt);
  }
  return pdt;
}

// An element type without a delete operation (pointers, handles, smart pointers, enumerations) has elements
// that need no destructor beyond the release of a smart pointer, so the block is freed rather than leaked.
void mdtFreeElements(CDataType *pdtElement, void *pElements) {
  if (pElements == nullptr) return;
  CDataType *pdt = mdtStripTypedefs(pdtElement);
  if (pdt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A delete operation takes over the whole release, so the code below runs only for types without
  // one.
  const FTypeDelete pfDelete = reinterpret_cast<FTypeDelete>(pdt->GetOperation(DTFN_DELETE));
  if (pfDelete != nullptr) {
    pfDelete(pdt, pElements, 1);
    return;
  }
  if (pdt->dt_eKind == DTT_SMARTPOINTER) {
    // The references are given back while the block still exists. Their number is asked of the
    // block, as no caller passes one.
    void **ppso = static_cast<void **>(pElements);
    for (INDEX i = 0; i < mdArrayCount(pElements); i++) mdtReleaseSmartPointer(ppso[i]);
  }
  memReportFreeArray(pElements, mdtGetStats(pdt));
  memFreeArray(pElements);
}

CDataType *mdtGetElementType(CDataType *pdt) {
  pdt = mdtStripTypedefs(pdt);
  if (pdt == nullptr) return nullptr;
  // Callers pass a null result straight on: NewElements throws on it, and mdtFreeElements reports
  // it when there is a block to free.
  switch (pdt->dt_eKind) {
  case DTT_ARRAY:
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY:
  case DTT_DYNAMICCONTAINER: return mdtGetTargetType(pdt);
  default: return nullptr;
  }
}

// The target's type is ignored and pTarget is stored as given, with no adjustment from a derived
// class to a base, so the caller must pass the address that suits the place.
void mdtSetPointerTarget(CDataType *pdtPlace, void *pPlace, CDataType *, void *pTarget) {
  CDataType *pdt = mdtStripTypedefs(pdtPlace);
  if (pdt == nullptr || pPlace == nullptr) return;
  switch (pdt->dt_eKind) {
  case DTT_POINTER: *static_cast<void **>(pPlace) = pTarget; return;
  case DTT_HANDLE: {
    // Starting from 0 lets a null target empty the handle without needing the hook.
    ULONG ulHandle = 0;
    const FHandleOfObjectHook pf = g_pfHandleOf.load();
    if (pTarget != nullptr && pf == nullptr) DBG_CODEGUARD_ONCE();
    if (pTarget != nullptr && pf != nullptr) ulHandle = pf(pTarget);
    *static_cast<ULONG *>(pPlace) = ulHandle;
    return;
  }
  case DTT_SMARTPOINTER: {
    // The new reference first, so that storing the object a place already holds never frees it.
    void *psoOld = *static_cast<void **>(pPlace);
    AddRef(pTarget);
    *static_cast<void **>(pPlace) = pTarget;
    mdtReleaseSmartPointer(psoOld);
    return;
  }
  default: return;
  }
}

// The pair carries the declared target type, not the object's actual one; mdtGetMostDerived finds
// that. A handle of 0 gives a typed pair with a null object.
CMetaPointer mdtGetPointerTarget(CDataType *pdtPlace, void *pPlace) {
  CDataType *pdt = mdtStripTypedefs(pdtPlace);
  if (pdt == nullptr || pPlace == nullptr) return CMetaPointer();
  switch (pdt->dt_eKind) {
  case DTT_POINTER:
  case DTT_SMARTPOINTER: return CMetaPointer(mdtGetTargetType(pdt), *static_cast<void **>(pPlace));
  case DTT_HANDLE: {
    const ULONG ulHandle = *static_cast<ULONG *>(pPlace);
    const FObjectOfHandleHook pf = g_pfObjectOf.load();
    if (ulHandle == 0 || pf == nullptr) return CMetaPointer(mdtGetTargetType(pdt), nullptr);
    return CMetaPointer(mdtGetTargetType(pdt), pf(ulHandle));
  }
  default: return CMetaPointer();
  }
}

// ---------------------------------------------------------------------------------------------------------
// Static arrays.

void mdtStaticArrayNew(CDataType *pdt, void *pArray, INDEX ct) {
  // A count of 0 or less leaves even a filled array untouched; emptying is left to
  // mdtStaticArrayClear.
  if (ct <= 0 || pArray == nullptr) return;
  CAnyStaticArray *psa = static_cast<CAnyStaticArray *>(pArray);
  if (psa->sa_ctCount != 0) mdtStaticArrayClear(pdt, pArray);
  // The count is set only once the block exists, so a throw from NewElements leaves an empty array
  // rather than a count without elements.
  psa->sa_pElements = NewElements(mdtGetElementType(pdt), ct);
  psa->sa_ctCount = ct;
}

void mdtStaticArrayClear(CDataType *pdt, void *pArray) {
  if (pArray == nullptr) return;
  CAnyStaticArray *psa = static_cast<CAnyStaticArray *>(pArray);
  UBYTE *pubElements = psa->sa_pElements;
  // The header is emptied before the elements are freed, so a destructor that reaches this array
  // finds it empty.
  psa->sa_pElements = nullptr;
  psa->sa_ctCount = 0;
  mdtFreeElements(mdtGetElementType(pdt), pubElements);
}

// Any change of count moves the elements to a block of exactly ct, so their addresses do not
// survive it. Going from 5 to 3 copies the first three; going from 3 to 5 copies three and leaves
// two as NewElements made them.
void mdtStaticArrayResize(CDataType *pdt, void *pArray, INDEX ct) {
  CAnyStaticArray *psa = static_cast<CAnyStaticArray *>(pArray);
  if (psa == nullptr || ct < 0 || ct == psa->sa_ctCount) return;
  if (psa->sa_ctCount == 0) {
    mdtStaticArrayNew(pdt, pArray, ct);
    return;
  }
  if (ct == 0) {
    mdtStaticArrayClear(pdt, pArray);
    return;
  }
  CDataType *pdtElement = mdtGetElementType(pdt);
  UBYTE *pubNew = NewElements(pdtElement, ct);
  CopyElements(pdtElement, pubNew, psa->sa_pElements, psa->sa_ctCount < ct ? psa->sa_ctCount : ct);
  mdtFreeElements(pdtElement, psa->sa_pElements);
  psa->sa_pElements = pubNew;
  psa->sa_ctCount = ct;
}

void mdtStaticArrayRemove(CDataType *pdt, void *pArray, INDEX i) {
  CAnyStaticArray *psa = static_cast<CAnyStaticArray *>(pArray);
  if (psa == nullptr || i < 0 || i >= psa->sa_ctCount) return;
  // The later elements move down first, so the place that the resize drops is the last one. With a
  // single element nothing moves, and the resize clears the array.
  CloseGap(mdtGetElementType(pdt), psa->sa_pElements, i, psa->sa_ctCount);
  mdtStaticArrayResize(pdt, pArray, psa->sa_ctCount - 1);
}

void mdtStaticArrayMoveUp(CDataType *pdt, void *pArray, INDEX i) {
  CAnyStaticArray *psa = static_cast<CAnyStaticArray *>(pArray);
  if (psa == nullptr || i <= 0 || i >= psa->sa_ctCount) return;
  ExchangeStatic(pdt, psa, i, i - 1);
}

void mdtStaticArrayMoveDown(CDataType *pdt, void *pArray, INDEX i) {
  CAnyStaticArray *psa = static_cast<CAnyStaticArray *>(pArray);
  // The element after i must exist too: with 4 elements, 2 is the highest index that can move.
  if (psa == nullptr || i < 0 || i >= psa->sa_ctCount - 1) return;
  ExchangeStatic(pdt, psa, i, i + 1);
}

// ---------------------------------------------------------------------------------------------------------
// Stack arrays.

void mdtStackArrayClear(CDataType *pdt, void *pArray) {
  // Frees the storage as well, unlike mdtSetStackArrayCount with 0, which keeps it. The growth
  // step is left alone for later additions.
  if (pArray == nullptr) return;
  CAnyStackArray *pssa = static_cast<CAnyStackArray *>(pArray);
  UBYTE *pubElements = pssa->ssa_pElements;
  pssa->ssa_pElements = nullptr;
  pssa->ssa_ctAllocated = 0;
  pssa->ssa_ctUsed = 0;
  mdtFreeElements(mdtGetElementType(pdt), pubElements);
}

void mdtStackArrayAdd(CDataType *pdt, void *pArray, INDEX ct) {
  CAnyStackArray *pssa = static_cast<CAnyStackArray *>(pArray);
  if (pssa == nullptr || ct <= 0) return;
  const INDEX ctNeeded = pssa->ssa_ctUsed + ct;
  if (ctNeeded > pssa->ssa_ctAllocated) {
    const INDEX ctStep = pssa->ssa_ctGrowStep > 0 ? pssa->ssa_ctGrowStep : 1;
    // Rounds the shortfall up to whole growth steps. With 10 used, 10 allocated, a step of 4 and 5
    // more wanted, (15 - 10 + 3) / 4 is 2 steps, so 18 are allocated and 15 used.
    const INDEX ctSteps = (ctNeeded - pssa->ssa_ctAllocated + ctStep - 1) / ctStep;
    const INDEX ctUsed = pssa->ssa_ctUsed;
    ReallocateStack(mdtGetElementType(pdt), pssa, pssa->ssa_ctAllocated + ctStep * ctSteps);
    pssa->ssa_ctUsed = ctUsed;
  }
  pssa->ssa_ctUsed += ct;
}

// Allocates exactly what is needed and ignores the growth step: 10 full places and 5 more give 15,
// where mdtStackArrayAdd may allocate more. Repeated small calls therefore reallocate each time
// once the storage is full.
void mdtStackArrayGrow(CDataType *pdt, void *pArray, INDEX ct) {
  CAnyStackArray *pssa = static_cast<CAnyStackArray *>(pArray);
  if (pssa == nullptr || ct <= 0) return;
  const INDEX ctNeeded = pssa->ssa_ctUsed + ct;
  if (ctNeeded > pssa->ssa_ctAllocated) {
    const INDEX ctUsed = pssa->ssa_ctUsed;
    ReallocateStack(mdtGetElementType(pdt), pssa, ctNeeded);
    pssa->ssa_ctUsed = ctUsed;
  }
  pssa->ssa_ctUsed = ctNeeded;
}

void mdtSetStackArrayCount(CDataType *pdt, void *pArray, INDEX ct) {
  CAnyStackArray *pssa = static_cast<CAnyStackArray *>(pArray);
  if (pssa == nullptr) return;
  if (ct < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (ct > pssa->ssa_ctUsed) {
    mdtStackArrayGrow(pdt, pArray, ct - pssa->ssa_ctUsed);
    return;
  }
  // Elements past the new count are not destroyed. They keep their values and reappear with them
  // if the count rises again within the same storage.
  pssa->ssa_ctUsed = ct;
}

void mdtStackArrayRemove(CDataType *pdt, void *pArray, INDEX i) {
  CAnyStackArray *pssa = static_cast<CAnyStackArray *>(pArray);
  if (pssa == nullptr || i < 0 || i >= pssa->ssa_ctUsed) return;
  CloseGap(mdtGetElementType(pdt), pssa->ssa_pElements, i, pssa->ssa_ctUsed);
  // The last place stays allocated and constructed, so unlike mdtStaticArrayRemove this needs no
  // new block.
  pssa->ssa_ctUsed--;
}

void mdtStackArrayMoveUp(CDataType *pdt, void *pArray, INDEX i) {
  CAnyStackArray *pssa = static_cast<CAnyStackArray *>(pArray);
  if (pssa == nullptr || i <= 0 || i >= pssa->ssa_ctUsed) return;
  // The exchange may reallocate a full array, so element addresses taken before the call may no
  // longer hold.
  ExchangeStack(pdt, pssa, i, i - 1);
}

void mdtStackArrayMoveDown(CDataType *pdt, void *pArray, INDEX i) {
  CAnyStackArray *pssa = static_cast<CAnyStackArray *>(pArray);
  if (pssa == nullptr || i < 0 || i >= pssa->ssa_ctUsed - 1) return;
  ExchangeStack(pdt, pssa, i, i + 1);
}

// ---------------------------------------------------------------------------------------------------------
// Dynamic containers.

void mdtContainerRemove(CDataType *, void *pContainer, INDEX i) {
  CAnyContainer *pc = static_cast<CAnyContainer *>(pContainer);
  if (pc == nullptr || i < 0 || i >= pc->ssa_ctUsed) return;
  // The order of the rest is kept: removing index 1 from A, B, C, D leaves A, C, D.
  for (INDEX j = i; j < pc->ssa_ctUsed - 1; j++) pc->ssa_pElements[j] = pc->ssa_pElements[j + 1];
  pc->ssa_ctUsed--;
}

void mdtContainerMoveUp(CDataType *, void *pContainer, INDEX i) {
  CAnyContainer *pc = static_cast<CAnyContainer *>(pContainer);
  if (pc == nullptr || i <= 0 || i >= pc->ssa_ctUsed) return;
  ExchangePointers(pc, i, i - 1);
}

void mdtContainerMoveDown(CDataType *, void *pContainer, INDEX i) {
  CAnyContainer *pc = static_cast<CAnyContainer *>(pContainer);
  if (pc == nullptr || i < 0 || i >= pc->ssa_ctUsed - 1) return;
  ExchangePointers(pc, i, i + 1);
}

void mdtContainerClear(CDataType *, void *pContainer) {
  if (pContainer != nullptr) static_cast<CAnyContainer *>(pContainer)->Clear();
}

void mdtContainerDeleteAll(CDataType *pdt, void *pContainer) {
  CAnyContainer *pc = static_cast<CAnyContainer *>(pContainer);
  if (pc == nullptr) return;
  CDataType *pdtElement = mdtGetElementType(pdt);
  for (INDEX i = 0; i < pc->ssa_ctUsed; i++) {
    void *pObject = pc->ssa_pElements[i];
    // The slot is emptied before its object is deleted, so a destructor that looks into the
    // container does not find the object being destroyed. Other slots are not searched, so each
    // object must be held only once.
    pc->ssa_pElements[i] = nullptr;
    if (pObject == nullptr) continue;
    // The container knows only its element type, so the object's actual type and address are
    // looked up for the deletion to match what was created.
    const CMetaPointer mp = mdtGetMostDerived(pdtElement, pObject);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
  pc->Clear();
}
