// Creation and destruction of objects and values by type, and the calls of the optional type operations.

#include "core/meta/TypeTable.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/ValueOperations.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

// Set by the object layer through mdtSetSmartPointerReleaseHook; while it is null,
// mdtReleaseSmartPointer keeps the object.
std::atomic<FSmartPointerReleaseHook> g_pfReleaseSmartPointer{nullptr};

// The cells that hold enumeration values are charged to the unsigned scalar of their size.
CAllocationStats *StatsOfValueCell(SLONG slSize) {
  // Null means that no record fits the size; mdtCreateValue then turns to the type's own DTFN_NEW.
  switch (slSize) {
  case 1: return memStatsOf<UBYTE>();
  case 2: return memStatsOf<UWORD>();
  case 4: return memStatsOf<ULONG>();
  default: return nullptr;
  }
}

// A zeroed cell of a size, charged to a record.
void *NewCell(size_t size, CAllocationStats *pStats) {
  void *pCell = memAllocate(size, pStats);
  // The zero fill is the default value itself: number 0 for an enumeration and a null pointer for
  // the pointer kinds.
  std::memset(pCell, 0, size);
  return pCell;
}

// pStats must be the record the cell was charged to in NewCell, or the counts of both records
// drift. The report comes first, while the block still exists.
void FreeCell(void *pCell, CAllocationStats *pStats) {
  memReportFree(pCell, pStats);
  memFree(pCell);
}

CDataType *AliasedType(CDataType *pdtTypedef) {
  return static_cast<CDataType_Typedef *>(pdtTypedef)->dtd_tpAliased.GetType();
}

// A ct of -1 asks for a single object and other values for an array block. The pair returned may
// hold a null object, which the callers test; pdt must not be null.
CMetaPointer NewThroughOperation(CDataType *pdt, INDEX ct) {
  const FTypeNew pf = reinterpret_cast<FTypeNew>(pdt->GetOperation(DTFN_NEW));
  if (pf == nullptr) errThrowF("Cannot create objects of type %1.", pdt->dt_idName);
  return pf(pdt, ct);
}

// The implementation of a slot for an element or member type, called when the type has an operations table.
void CallSlot(INDEX iSlot, CDataType *pdt, void *pObject) {
  // A type without a table of its own gets no call, even if a base has an implementation.
  // MayNotify makes the same test, and the two must agree, or a caller that trusts its FALSE would
  // skip a hook.
  if (pdt == nullptr || pdt->dt_pdtfFunctions == nullptr) return;
  const FTypeObject pf = reinterpret_cast<FTypeObject>(mdtFindOperation(pdt, iSlot));
  if (pf != nullptr) pf(pdt, pObject);
}

void WalkValue(INDEX iSlot, CDataType *pdt, void *pObject);

void WalkElements(INDEX iSlot, CDataType *pdtElement, UBYTE *pubElements, INDEX ctElements) {
  if (pdtElement == nullptr || pubElements == nullptr) return;
  // Asked once of the declared element type; if it cannot tell the actual class, the elements are
  // taken as declared.
  const bool bMostDerived = pdtElement->GetOperation(DTFN_GETMOSTDERIVED) != nullptr;
  for (INDEX i = 0; i < ctElements; i++) {
    // The step is the declared element size, computed in size_t so that the product is not limited
    // to the range of INDEX. With 12-byte elements, element 3 starts at byte 36.
    CMetaPointer mp(pdtElement, pubElements + size_t(i) * size_t(pdtElement->dt_slSize));
    if (bMostDerived) mp = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
    // The element is called before its own sub-objects, the same order as in mdtNotify and
    // WalkStruct.
    CallSlot(iSlot, mp.mp_pdtDataType, mp.mp_pObject);
    WalkValue(iSlot, mp.mp_pdtDataType, mp.mp_pObject);
  }
}

// Calls the hook for the members, not for the struct itself; whoever started the walk has already
// made that call.
void WalkStruct(INDEX iSlot, CDataType_Struct *pdts, UBYTE *pubObject) {
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    CDataType_StructMember &sm = pdts->dst_pMembers[i];
    CDataType *pdtMember = sm.sm_tpType.GetType();
    if (pdtMember == nullptr) continue;
    UBYTE *pubMember = pubObject + sm.sm_slOffset;
    CallSlot(iSlot, pdtMember, pubMember);
    WalkValue(iSlot, pdtMember, pubMember);
  }
}

// The embedded sub-objects of a value; objects reached through pointers are not visited.
void WalkValue(INDEX iSlot, CDataType *pdt, void *pObject) {
  UBYTE *pubObject = static_cast<UBYTE *>(pObject);
  // The loop goes round again only for a struct, to move on to its base; the other kinds return.
  // pObject stays the same throughout, so the base's member offsets are applied to the same
  // address.
  for (INDEX ctSteps = 0; pdt != nullptr && pObject != nullptr; ctSteps++) {
    // Stops a base chain that loops back on itself, which would otherwise repeat the same members
    // without end.
    if (ctSteps > MD_MAX_BASE_CHAIN) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    switch (pdt->dt_eKind) {
    case DTT_STRUCT: {
      CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdt);
      // No CallSlot follows for the base, because the search in mdtFindOperation already climbs to
      // the nearest implementation; calling it again for the base could run one hook twice on one
      // object.
      WalkStruct(iSlot, pdts, pubObject);
      // The base's part of the same object, by the base's kind.
      pdt = pdts->dst_tpBase.IsEmpty() ? nullptr : pdts->dst_tpBase.GetType();
      continue;
    }
    case DTT_ARRAY: {
      CDataType_Array *pdta = static_cast<CDataType_Array *>(pdt);
      const INDEX ct = pdta->da_ctDimensions > 0 ? pdta->da_piDimensions[0] : 0;
      WalkElements(iSlot, pdta->da_tpElement.GetType(), pubObject, ct);
      return;
    }
    case DTT_STATICARRAY: {
      // The cast to bytes serves only to read the header. sa_ctCount counts elements, not bytes,
      // and WalkElements applies the real element size.
      CStaticArray<UBYTE> *psa = static_cast<CStaticArray<UBYTE> *>(pObject);
      WalkElements(iSlot, static_cast<CDataType_CStaticArray *>(pdt)->dsa_tpElement.GetType(), psa->sa_pElements,
                   psa->sa_ctCount);
      return;
    }
    case DTT_STATICSTACKARRAY: {
      CStaticStackArray<UBYTE> *pssa = static_cast<CStaticStackArray<UBYTE> *>(pObject);
      // Only the used elements are visited; slots allocated beyond ssa_ctUsed hold no live
      // objects.
      WalkElements(iSlot, static_cast<CDataType_CStaticStackArray *>(pdt)->dssa_tpElement.GetType(),
                   pssa->ssa_pElements, pssa->ssa_ctUsed);
      return;
    }
    // Goes through mdtNotify and not WalkValue, so that the aliased type's own hook is called
    // before its sub-objects are walked.
    case DTT_TYPEDEF: mdtNotify(iSlot, AliasedType(pdt), pObject); return;
    default: return;
    }
  }
}

// How much of a type's tree the question below looks at before it answers "maybe": types shared along many
// paths of a broken or contrived declaration must not make it slower than the walk it spares.
constexpr INDEX MAY_NOTIFY_VISITS = 4096;

// The walk above without objects: whether the slot has an implementation for the type, its bases, or a type
// that the walk reaches from it. Elements whose actual class only the objects know, and a tree too deep or
// too large to look at, answer TRUE: the walk itself is done then.
bool MayNotify(INDEX iSlot, CDataType *pdt, INDEX ctDepth, INDEX &ctVisits) {
  // ctDepth belongs to one path, while ctVisits is shared by the whole question. A deep nesting
  // and a wide tree with many shared types are thus both cut off. TRUE is the harmless answer,
  // since it costs only a walk that may call nothing.
  if (pdt == nullptr) return false;
  if (ctDepth > MD_MAX_BASE_CHAIN || ++ctVisits > MAY_NOTIFY_VISITS) return true;
  // The bases met in the loop below need no such test: mdtFindOperation has already searched them,
  // and the walk makes no separate call for them.
  if (pdt->dt_pdtfFunctions != nullptr && mdtFindOperation(pdt, iSlot) != nullptr) return true;
  for (INDEX ctSteps = 0; pdt != nullptr; ctSteps++) {
    if (ctSteps > MD_MAX_BASE_CHAIN || ++ctVisits > MAY_NOTIFY_VISITS) return true;
    CDataType *pdtElement = nullptr;
    switch (pdt->dt_eKind) {
    case DTT_STRUCT: {
      CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdt);
      for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
        // One member that may need the hook settles the answer for the whole struct.
        if (MayNotify(iSlot, pdts->dst_pMembers[i].sm_tpType.GetType(), ctDepth + 1, ctVisits)) return true;
      }
      pdt = pdts->dst_tpBase.IsEmpty() ? nullptr : pdts->dst_tpBase.GetType();
      continue;
    }
    case DTT_ARRAY: pdtElement = static_cast<CDataType_Array *>(pdt)->da_tpElement.GetType(); break;
    case DTT_STATICARRAY:
      pdtElement = static_cast<CDataType_CStaticArray *>(pdt)->dsa_tpElement.GetType();
      break;
    case DTT_STATICSTACKARRAY:
      pdtElement = static_cast<CDataType_CStaticStackArray *>(pdt)->dssa_tpElement.GetType();
      break;
    case DTT_TYPEDEF: return MayNotify(iSlot, AliasedType(pdt), ctDepth + 1, ctVisits);
    // The walk stops at these kinds as well, so pointers, smart pointers and containers of
    // pointers add nothing. A kind added to WalkValue has to be added here too.
    default: return false;
    }
    if (pdtElement == nullptr) return false;
    // An element may be of a derived class whose hook the declared type does not show, so only a
    // walk over real objects can decide.
    if (pdtElement->GetOperation(DTFN_GETMOSTDERIVED) != nullptr) return true;
    return MayNotify(iSlot, pdtElement, ctDepth + 1, ctVisits);
  }
  return false;
}

INDEX CallChange(ULONG ulFlag, CDataType *pdt, void *pObject, CDataType *pdtMember, void *pMember) {
  // Searches the bases directly, so here a type without an operations table still gets the hook of
  // its base, unlike in CallSlot.
  const FTypeChange pf = reinterpret_cast<FTypeChange>(mdtFindOperation(pdt, dtfSlotOf(ulFlag)));
  if (pf == nullptr) return 0;
  return pf(pdt, pObject, pdtMember, pMember);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Objects and arrays.

CMetaPointer mdtNewObject(const CTypePtr &tp) {
  // A copy, so that the caller's reference is not changed.
  const CTypePtr tpCopy(tp);
  CDataType *pdt = tpCopy.GetType();
  if (pdt == nullptr) return CMetaPointer();
  const FTypeNew pf = reinterpret_cast<FTypeNew>(pdt->GetOperation(DTFN_NEW));
  if (pf == nullptr) return CMetaPointer();
  // The -1 asks for one object and not an array block.
  return pf(pdt, -1);
}

CMetaPointer mdtNewArray(CDataType *pdt, INDEX ct) {
  if (pdt == nullptr) errThrowF("Cannot create objects of type %1.", "NULL");
  if (pdt->dt_eKind == DTT_TYPEDEF) {
    CDataType *pdtAliased = AliasedType(pdt);
    if (pdtAliased == nullptr) errThrowF("Cannot create objects of type %1.", pdt->dt_idName);
    // The pair keeps the typedef as its type, while the memory comes from the aliased type's
    // operation. A typedef of a typedef is followed one step per call.
    return CMetaPointer(pdt, mdtNewArray(pdtAliased, ct).mp_pObject);
  }
  const CMetaPointer mp = NewThroughOperation(pdt, ct);
  if (mp.mp_pObject == nullptr) {
    errThrowF("Not enough memory to create array of %1 objects of type %2.", ct, pdt->dt_idName);
  }
  return mp;
}

void mdtDeleteArray(CDataType *pdt, void *pArray) {
  if (pdt == nullptr) return;
  const FTypeDelete pf = reinterpret_cast<FTypeDelete>(pdt->GetOperation(DTFN_DELETE));
  // The last argument tells an array block (1) from a single object (-1, as in mdtDeleteValue); it
  // is not the number of elements.
  if (pf != nullptr) pf(pdt, pArray, 1);
}

// Allocates nothing: pMemory must already be large enough and suitably aligned for the type. A
// type without the operation leaves the memory as it was.
void mdtConstructObject(CDataType *pdt, void *pMemory) {
  if (pdt == nullptr) return;
  const FTypeObject pf = reinterpret_cast<FTypeObject>(pdt->GetOperation(DTFN_CONSTRUCT));
  if (pf != nullptr) pf(pdt, pMemory);
}

void mdtDestructObject(CDataType *pdt, void *pObject) {
  if (pdt == nullptr) return;
  const FTypeObject pf = reinterpret_cast<FTypeObject>(pdt->GetOperation(DTFN_DESTRUCT));
  if (pf != nullptr) pf(pdt, pObject);
}

// ---------------------------------------------------------------------------------------------------------
// Values.

CMetaPointer mdtCreateValue(CDataType *pdt) {
  if (pdt == nullptr) errThrowF("Cannot create objects of type %1.", "NULL");
  switch (pdt->dt_eKind) {
  case DTT_VALUEFIELD:
    // An enumeration of another size leaves the switch and is made by its DTFN_NEW, or throws when
    // it has none.
    if (StatsOfValueCell(pdt->dt_slSize) == nullptr) break;
    return CMetaPointer(pdt, NewCell(size_t(pdt->dt_slSize), StatsOfValueCell(pdt->dt_slSize)));
  case DTT_POINTER:
  case DTT_SMARTPOINTER: return CMetaPointer(pdt, NewCell(sizeof(void *), nullptr));
  // An empty header is enough for any element type, so UBYTE stands in for the real one.
  // mdtDeleteValue later takes the element type from the description.
  case DTT_STATICARRAY: return CMetaPointer(pdt, new (memAllocate(sizeof(CStaticArray<UBYTE>), nullptr)) CStaticArray<UBYTE>());
  case DTT_STATICSTACKARRAY:
  case DTT_DYNAMICCONTAINER:
    return CMetaPointer(pdt, new (memAllocate(sizeof(CStaticStackArray<void *>), nullptr)) CStaticStackArray<void *>());
  case DTT_TYPEDEF: {
    CDataType *pdtAliased = AliasedType(pdt);
    if (pdtAliased == nullptr) errThrowF("Cannot create objects of type %1.", pdt->dt_idName);
    // The pair names the typedef, and mdtDeleteValue accepts it as it is, since it follows the
    // alias in the same way.
    return CMetaPointer(pdt, mdtCreateValue(pdtAliased).mp_pObject);
  }
  default: break;
  }
  const CMetaPointer mp = NewThroughOperation(pdt, -1);
  if (mp.mp_pObject == nullptr) errThrowF("Not enough memory to create object of type %1.", pdt->dt_idName);
  return mp;
}

// Frees a value together with what it owns, by kind. The type must be the one the value was
// created with, because it decides which memory record is credited and how the contents are
// destroyed.
void mdtDeleteValue(CDataType *pdt, void *pValue) {
  if (pdt == nullptr || pValue == nullptr) return;
  switch (pdt->dt_eKind) {
  case DTT_VALUEFIELD:
    if (pdt->dt_slSize != 1 && pdt->dt_slSize != 2 && pdt->dt_slSize != 4 && pdt->dt_slSize != 8) break;
    FreeCell(pValue, StatsOfValueCell(pdt->dt_slSize));
    return;
  case DTT_POINTER: {
    void *pPointed = *static_cast<void **>(pValue);
    // A pointer value owns its target: the object is deleted by the declared pointed type, and
    // pointers inside it are followed likewise. A cell that only borrows an object must be set to
    // null before it is passed here.
    if (pPointed != nullptr) mdtDeleteValue(static_cast<CDataType_Pointer *>(pdt)->dp_tpPointed.GetType(), pPointed);
    FreeCell(pValue, nullptr);
    return;
  }
  case DTT_STATICARRAY: {
    // The header is freed by hand: its C++ destructor would free the elements as bytes.
    CStaticArray<UBYTE> *psa = static_cast<CStaticArray<UBYTE> *>(pValue);
    // The elements go first, by their real type; the header that holds their address is freed
    // after them.
    mdtFreeElements(static_cast<CDataType_CStaticArray *>(pdt)->dsa_tpElement.GetType(), psa->sa_pElements);
    FreeCell(pValue, nullptr);
    return;
  }
  case DTT_STATICSTACKARRAY: {
    CStaticStackArray<UBYTE> *pssa = static_cast<CStaticStackArray<UBYTE> *>(pValue);
    mdtFreeElements(static_cast<CDataType_CStaticStackArray *>(pdt)->dssa_tpElement.GetType(),
                    pssa->ssa_pElements);
    FreeCell(pValue, nullptr);
    return;
  }
  case DTT_DYNAMICCONTAINER: {
    // The objects it points to are not its own.
    CStaticStackArray<void *> *pssa = static_cast<CStaticStackArray<void *> *>(pValue);
    // Frees the list of pointers only; the cell itself came from memAllocate and is returned
    // separately.
    pssa->~CStaticStackArray<void *>();
    FreeCell(pValue, nullptr);
    return;
  }
  case DTT_SMARTPOINTER:
    // The pointer is read and released before its cell is freed; a null pointer is accepted and
    // does nothing.
    mdtReleaseSmartPointer(*static_cast<void **>(pValue));
    FreeCell(pValue, nullptr);
    return;
  case DTT_TYPEDEF: mdtDeleteValue(AliasedType(pdt), pValue); return;
  default: break;
  }
  const FTypeDelete pf = reinterpret_cast<FTypeDelete>(pdt->GetOperation(DTFN_DELETE));
  // The -1 marks a single object, matching the -1 given to DTFN_NEW in mdtCreateValue.
  if (pf != nullptr) pf(pdt, pValue, -1);
}

// ---------------------------------------------------------------------------------------------------------
// Hooks.

void mdtNotify(INDEX iSlot, CDataType *pdt, void *pObject) {
  if (pdt == nullptr || pObject == nullptr) return;
  CallSlot(iSlot, pdt, pObject);
  WalkValue(iSlot, pdt, pObject);
}

BOOL mdtMayNotify(INDEX iSlot, CDataType *pdt) {
  // A fresh count for each question, so one large type does not use up the budget of the next.
  INDEX ctVisits = 0;
  return MayNotify(iSlot, pdt, 0, ctVisits);
}

// The DTFN_ values are flags, while the walk works with slot numbers; dtfSlotOf converts one to
// the other.
void mdtNotifyPreSave(CDataType *pdt, void *pObject) { mdtNotify(dtfSlotOf(DTFN_PRESAVE), pdt, pObject); }
void mdtNotifyPostSave(CDataType *pdt, void *pObject) { mdtNotify(dtfSlotOf(DTFN_POSTSAVE), pdt, pObject); }
void mdtNotifyPostLoad(CDataType *pdt, void *pObject) { mdtNotify(dtfSlotOf(DTFN_POSTLOAD), pdt, pObject); }
void mdtNotifyPostClone(CDataType *pdt, void *pObject) { mdtNotify(dtfSlotOf(DTFN_POSTCLONE), pdt, pObject); }

INDEX mdtCallPreChange(CDataType *pdt, void *pObject, CDataType *pdtMember, void *pMember) {
  return CallChange(DTFN_PRECHANGE, pdt, pObject, pdtMember, pMember);
}

INDEX mdtCallPostChange(CDataType *pdt, void *pObject, CDataType *pdtMember, void *pMember) {
  return CallChange(DTFN_POSTCHANGE, pdt, pObject, pdtMember, pMember);
}

// The exchange is atomic and hands back the old hook, which lets the caller restore it.
FSmartPointerReleaseHook mdtSetSmartPointerReleaseHook(FSmartPointerReleaseHook pfHook) {
  return g_pfReleaseSmartPointer.exchange(pfHook);
}

void mdtReleaseSmartPointer(void *psoObject) {
  // Null is tested before the hook, so empty smart pointers can be freed even when no object layer
  // is installed.
  if (psoObject == nullptr) return;
  const FSmartPointerReleaseHook pf = g_pfReleaseSmartPointer.load();
  if (pf == nullptr) {
    // Without the object layer nothing can hold a counted reference; keep the object rather than guess.
    DBG_CODEGUARD_ONCE();
    return;
  }
  pf(psoObject);
}

// Widened to SQUAD before the call, with the sign kept, so a negative size still arrives as a
// removal.
void memCountExternalBlock(SLONG slSize, ULONG ulAlignment) { memReportExternal(SQUAD(slSize), ulAlignment); }
