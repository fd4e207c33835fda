/*
 * Keeps the process-wide list of registered types with one index by name and one by alias, and
 * answers questions about derivation and operations from it. Registration fills the list and the
 * indices together under one recursive mutex; type references then find their descriptions through
 * the name index and cache what they find. The derivation and operation queries climb a struct's
 * bases through those references, so a base must be registered before a query can pass through it.
 * Queries call each other with the lock held, which works because the mutex is recursive.
 */
#include "core/meta/TypeTable.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/KeyedHashTable.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"

#include <atomic>
#include <new>

namespace {

// The alias index is keyed by the persistent alias of a struct; only structs with one are entered.
struct CKeyStructAlias {
  // The cast is unchecked, so a description must pass HasAlias before it is handed to the alias
  // index.
  static IDENT Get(const CDataType *pdt) { return static_cast<const CDataType_Struct *>(pdt)->dst_idAlias; }
};

// The list and both indices refer to the same descriptions, so a change to one has to be matched
// in the others under tt_mx.
struct CTypeTable {
  CStaticStackArray<CDataType *> tt_apdtTypes; // registration order
  CKeyedHashTable<CDataType, CKeyMember<&CDataType::dt_idName>> tt_htNames;
  CKeyedHashTable<CDataType, CKeyStructAlias> tt_htAliases;
  CMutex tt_mx;
};

constexpr INDEX TABLE_BUCKETS = 1000;
constexpr INDEX TABLE_INITIAL_FACTOR = 10;
constexpr INDEX TABLE_GROW_FACTOR = 10;

// Built on first use and never destroyed: static destructors of other files may still look types up.
CTypeTable &TypeTable() {
  alignas(CTypeTable) static unsigned char s_aubStorage[sizeof(CTypeTable)];
  // C++ runs the initializer of a local static once, even when several threads arrive together, so
  // the table is complete before a caller sees it.
  static CTypeTable *s_ptt = [] {
    CTypeTable *ptt = new (s_aubStorage) CTypeTable();
    ptt->tt_apdtTypes.ssa_ctGrowStep = 16;
    ptt->tt_htNames.SetAllocationParameters(TABLE_BUCKETS, TABLE_INITIAL_FACTOR, TABLE_GROW_FACTOR);
    ptt->tt_htAliases.SetAllocationParameters(TABLE_BUCKETS, TABLE_INITIAL_FACTOR, TABLE_GROW_FACTOR);
    return ptt;
  }();
  return *s_ptt;
}

bool HasAlias(const CDataType *pdt) {
  const CDataType_Struct *pdts = pdt->AsStruct();
  return pdts != nullptr && !pdts->dst_idAlias.IsEmpty();
}

// The next class up a struct's base chain, or null at the end or at a base that does not resolve.
CDataType *NextBase(CDataType *pdt) {
  const CDataType_Struct *pdts = pdt->AsStruct();
  if (pdts == nullptr || pdts->dst_tpBase.IsEmpty()) return nullptr;
  return pdts->dst_tpBase.GetType();
}

// Counts the steps of a base-chain walk; a chain that loops (broken declarations) is cut with a report.
class CChainGuard {
public:
  bool Step() {
    // The walks call this before they look at a class, so at most MD_MAX_BASE_CHAIN classes of a
    // chain are examined.
    if (++cg_ctSteps <= MD_MAX_BASE_CHAIN) return true;
    DBG_CODEGUARD_ONCE();
    return false;
  }

private:
  INDEX cg_ctSteps = 0;
};

// A struct counts as derived from itself, so the result includes pdt when it is registered and
// passes the abstract filter. For null or a type that is not a struct the array comes back empty,
// not null.
CStaticStackArray<CDataType *> *CollectDerived(CDataType *pdt, bool bCreatableOnly) {
  CStaticStackArray<CDataType *> *papdt = memNew<CStaticStackArray<CDataType *>>();
  CTypeTable &tt = TypeTable();
  CScopedLock sl(tt.tt_mx);
  for (INDEX i = 0; i < tt.tt_apdtTypes.Count(); i++) {
    CDataType *pdtCandidate = tt.tt_apdtTypes[i];
    if (bCreatableOnly && (pdtCandidate->dt_ulFlags & DTF_ABSTRACT)) continue;
    if (mdtIsDerivedFrom(pdtCandidate, pdt)) papdt->Push(pdtCandidate);
  }
  return papdt;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Type references.

CTypePtr::CTypePtr(const char *strName) : tp_pdtType(nullptr) {
  if (strName != nullptr && strName[0] != 0) tp_idName = IDENT(strName);
}

CDataType *CTypePtr::GetType() const {
  // Every thread that resolves the reference stores the same description.
  std::atomic_ref<CDataType *> arPointer(tp_pdtType);
  // The acquire pairs with the release below: a thread that reads the stored pointer also sees the
  // writes made before it was stored.
  CDataType *pdt = arPointer.load(std::memory_order_acquire);
  if (pdt != nullptr || tp_idName.IsEmpty()) return pdt;
  pdt = mdtFindType(tp_idName);
  // A miss is not stored, so the next call looks the name up again. A hit stays cached even after
  // the type is unregistered.
  if (pdt != nullptr) arPointer.store(pdt, std::memory_order_release);
  return pdt;
}

CDataType *CTypePtr::Resolve() const {
  CDataType *pdt = GetType();
  if (pdt == nullptr) errThrowF("Cannot resolve type '%1'", GetName());
  return pdt;
}

IDENT CTypePtr::GetName() const {
  if (!tp_idName.IsEmpty()) return tp_idName;
  if (tp_pdtType != nullptr) return tp_pdtType->dt_idName;
  return IDENT();
}

// Unlike CTypePtr, this looks the name up at once; an unknown name leaves a null type beside the
// given object pointer.
CMetaPointer::CMetaPointer(const char *strTypeName, void *pObject)
    : mp_pdtDataType(mdtFindTypeByName(strTypeName)), mp_pObject(pObject) {}

// ---------------------------------------------------------------------------------------------------------
// The table.

CStaticStackArray<CDataType *> &mdtGetTypeTable() { return TypeTable().tt_apdtTypes; }

CMutex &mdtGetTypeTableLock() { return TypeTable().tt_mx; }

void mdtRegisterType(CDataType *pdt) {
  if (pdt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CTypeTable &tt = TypeTable();
  CScopedLock sl(tt.tt_mx);
  tt.tt_apdtTypes.Push(pdt);
  tt.tt_htNames.Add(pdt);
  // The name and alias serve as index keys, so they must stay unchanged while the type is
  // registered; mdtUnregisterType asks HasAlias again to decide whether there is an alias entry to
  // remove.
  if (HasAlias(pdt)) tt.tt_htAliases.Add(pdt);
}

void mdtUnregisterType(CDataType *pdt) {
  if (pdt == nullptr) return;
  CTypeTable &tt = TypeTable();
  CScopedLock sl(tt.tt_mx);
  CStaticStackArray<CDataType *> &apdt = tt.tt_apdtTypes;
  INDEX i = 0;
  while (i < apdt.Count() && apdt[i] != pdt) i++;
  if (i == apdt.Count()) return;
  // The last entry fills the gap: removing B from A, B, C, D leaves A, D, C. Code that unregisters
  // types while walking the list by index must look at the same position again.
  apdt[i] = apdt[apdt.Count() - 1];
  apdt.ssa_ctUsed--;
  tt.tt_htNames.Remove(pdt);
  if (HasAlias(pdt)) tt.tt_htAliases.Remove(pdt);
}

CDataType *mdtFindType(IDENT idName) {
  CTypeTable &tt = TypeTable();
  CScopedLock sl(tt.tt_mx);
  CDataType *pdt = nullptr;
  if (!tt.tt_htNames.Find(idName, pdt)) return nullptr;
  return pdt;
}

CDataType *mdtFindTypeByName(const char *strName) {
  if (strName == nullptr || strName[0] == 0) return nullptr;
  return mdtFindType(IDENT(strName));
}

CDataType *mdtFindTypeByAlias(IDENT idAlias) {
  CTypeTable &tt = TypeTable();
  CScopedLock sl(tt.tt_mx);
  CDataType *pdt = nullptr;
  if (!tt.tt_htAliases.Find(idAlias, pdt)) return nullptr;
  return pdt;
}

CDataType *mdtFindTypeByAliasName(const char *strAlias) {
  if (strAlias == nullptr || strAlias[0] == 0) return nullptr;
  return mdtFindTypeByAlias(IDENT(strAlias));
}

// ---------------------------------------------------------------------------------------------------------
// Queries.

BOOL mdtIsDerivedFrom(CDataType *pdtA, CDataType *pdtB) {
  // Two types that are not structs give FALSE even when they are the same description.
  if (pdtA == nullptr || pdtB == nullptr || !pdtA->IsStruct() || !pdtB->IsStruct()) return FALSE;
  CScopedLock sl(mdtGetTypeTableLock());
  CChainGuard cg;
  for (CDataType *pdt = pdtA; pdt != nullptr && pdt->IsStruct() && cg.Step(); pdt = NextBase(pdt)) {
    // The counterpart link is tested from both sides, so it is enough that one of the two
    // descriptions holds it. A null link matches nothing, since neither pdt nor pdtB is null here.
    if (pdt == pdtB || pdt->dt_pdtCounterpart == pdtB || pdt == pdtB->dt_pdtCounterpart) return TRUE;
  }
  return FALSE;
}

CDataType *mdtGetCommonBase(CDataType *pdtA, CDataType *pdtB) {
  if (pdtA == nullptr || pdtB == nullptr || !pdtA->IsStruct() || !pdtB->IsStruct()) return nullptr;
  CScopedLock sl(mdtGetTypeTableLock());
  CChainGuard cg;
  for (CDataType *pdt = pdtA; pdt != nullptr && pdt->IsStruct() && cg.Step(); pdt = NextBase(pdt)) {
    // With Cat derived from Animal and Dog derived from Animal, Cat is tried first and fails, then
    // Animal succeeds and is returned. Each test walks B's chain afresh under a guard of its own.
    if (mdtIsDerivedFrom(pdtB, pdt)) return pdt;
  }
  return nullptr;
}

BOOL mdtIsAbstract(CDataType *pdt) {
  if (pdt == nullptr) return FALSE;
  return (pdt->dt_ulFlags & DTF_ABSTRACT) != 0;
}

CStaticStackArray<CDataType *> *mdtGetDerivedTypes(CDataType *pdt) { return CollectDerived(pdt, false); }

CStaticStackArray<CDataType *> *mdtGetCreatableDerivedTypes(CDataType *pdt) { return CollectDerived(pdt, true); }

CString mdtGetValueDisplayName(IDENT idEnumeration, INDEX iValue) {
  // Held across the lookup and the use of the entry, so that the type cannot be unregistered
  // between the two.
  CScopedLock sl(mdtGetTypeTableLock());
  CDataType *pdt = mdtFindType(idEnumeration);
  if (pdt == nullptr || pdt->dt_eKind != DTT_VALUEFIELD) return CString();
  const CDataType_ValueFieldEntry *pvfe = static_cast<CDataType_ValueField *>(pdt)->FindValue(iValue);
  return pvfe != nullptr ? pvfe->vfe_strDisplayName : CString();
}

CMetaPointer mdtGetMostDerived(CDataType *pdt, void *pObject) {
  if (pdt == nullptr || pObject == nullptr) return CMetaPointer(pdt, pObject);
  const FTypeGetMostDerived pf = reinterpret_cast<FTypeGetMostDerived>(pdt->GetOperation(DTFN_GETMOSTDERIVED));
  if (pf == nullptr) return CMetaPointer(pdt, pObject);
  return pf(pdt, pObject);
}

FTypeFunction mdtFindOperation(CDataType *pdt, INDEX iSlot) {
  CScopedLock sl(mdtGetTypeTableLock());
  CChainGuard cg;
  for (; pdt != nullptr && cg.Step(); pdt = NextBase(pdt)) {
    if (pdt->dt_pdtfFunctions != nullptr) {
      const FTypeFunction pf = pdt->dt_pdtfFunctions->GetSlot(iSlot);
      if (pf != nullptr) return pf;
    }
    // Checked after the slot, so a type that is not a struct can still supply its own
    // implementation; it only has no base to continue with.
    if (!pdt->IsStruct()) return nullptr;
  }
  return nullptr;
}

CString mdtGetObjectDescription(CDataType *pdt, void *pObject) {
  if (pObject != nullptr) {
    // Type and pointer are replaced together, because the operation found for the actual class
    // must receive the object pointer that belongs to that class.
    const CMetaPointer mp = mdtGetMostDerived(pdt, pObject);
    pdt = mp.mp_pdtDataType;
    pObject = mp.mp_pObject;
  }
  const FTypeDescribe pf = reinterpret_cast<FTypeDescribe>(mdtFindOperation(pdt, dtfSlotOf(DTFN_DESCRIBE)));
  if (pf != nullptr) {
    CString strDescription = pf(pdt, pObject);
    // An empty text counts as no description and falls through to the display name of the same
    // class.
    if (!strDescription.IsEmpty()) return strDescription;
  }
  const CDataType_Struct *pdts = pdt != nullptr ? pdt->AsStruct() : nullptr;
  if (pdts != nullptr && !pdts->dst_idDisplayName.IsEmpty()) return CString(pdts->dst_idDisplayName.ConstData());
  return CString();
}
