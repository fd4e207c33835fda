// The update pass: once every metadata module is registered it links the type graph, checks it, marks the
// plain-data types and assigns the function indices.

#include "core/meta/DataType.h"

#include "core/base/Console.h"
#include "core/base/Mutex.h"
#include "core/meta/TypeTable.h"

#include <atomic>

namespace {

// Null until a hook is installed; the update pass then runs without computing checksums.
std::atomic<FFormatChecksumHook> g_pfFormatChecksum{nullptr};

// The checksum stays cached in the description for the script module loader; the pass does not use it.
void ComputeChecksum(CDataType *pdt) {
  // Loaded once, so that the pointer tested is the pointer called even if another thread exchanges
  // the hook in between.
  const FFormatChecksumHook pf = g_pfFormatChecksum.load();
  if (pf != nullptr) pf(pdt);
}

bool IsRaw(const CDataType *pdt) { return (pdt->dt_ulFlags & DTF_RAWDATA) != 0; }

// Arrays and typedefs are plain data when what they hold is.
BOOL UpdateAlias(CDataType *pdt, const CTypePtr &tpElement, const char *strUser) {
  // The element goes first because its own update may be what sets its DTF_RAWDATA. In a cycle the
  // element can be marked as updated but not finished, and then counts as not raw unless it
  // already had the flag.
  const BOOL bResult = mdtUpdateType(tpElement, strUser);
  CDataType *pdtElement = tpElement.GetType();
  if (pdtElement != nullptr && IsRaw(pdtElement)) pdt->dt_ulFlags |= DTF_RAWDATA;
  return bResult;
}

// Updates the member types and the base, numbers the struct's functions and decides whether the
// struct is plain data. Errors do not stop it, so one pass reports as many problems as it can
// find.
BOOL UpdateStruct(CDataType_Struct *pdts) {
  BOOL bResult = TRUE;
  bool bRaw = true;
  SQUAD sqSum = 0;
  const CString strClass = pdts->GetNameText();

  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    // Without editor data these members are neither checked nor counted in sqSum.
    if ((sm.sm_ulFlags & SMF_EDIT) && !md_bEditorData) continue;
    const CString strUser = strClass + "::" + sm.GetName();
    if (!mdtUpdateType(sm.sm_tpType, strUser)) bResult = FALSE;
    const CDataType *pdtMember = sm.sm_tpType.GetType();
    if (pdtMember == nullptr) continue;
    // A temporary member rules out plain data whatever its type is.
    if ((sm.sm_ulFlags & SMF_TEMPORARY) || !IsRaw(pdtMember)) bRaw = false;
    sqSum += pdtMember->dt_slSize;
  }

  if (!pdts->dst_tpBase.IsEmpty()) {
    CDataType *pdtBase = pdts->dst_tpBase.GetType();
    const IDENT idBase = pdts->dst_tpBase.GetName();
    if (pdtBase == nullptr) {
      conError("%1 is derived from undeclared type %2\n", strClass, idBase);
      bResult = FALSE;
    } else {
      // The base's own soundness is reported under its own name.
      mdtUpdateType(pdts->dst_tpBase, strClass);
      // This looks at the direct base alone; a base further up is compared when the class derived
      // from it is updated. A base that reports its most derived class needs each derived class to
      // do so too, or an object of that class would be taken for its base.
      const CDataType_Struct *pdtsBase = pdtBase->AsStruct();
      if (pdtsBase == nullptr) {
        conError("%1 is derived from %2, but that is not a class/struct\n", strClass, idBase);
        bResult = FALSE;
      } else if ((pdtsBase->dst_ulOperationMask & DTFN_GETMOSTDERIVED) &&
                 !(pdts->dst_ulOperationMask & DTFN_GETMOSTDERIVED)) {
        conError("%1 doesn't override virtual function mdGetDataType() inherited from %2\n", strClass, idBase);
        bResult = FALSE;
      }
      if (!IsRaw(pdtBase)) bRaw = false;
      sqSum += pdtBase->dt_slSize;
    }
  }

  // Function indices continue after those of the bases: with 5 inherited functions the first one
  // here gets 5 and the second 6. An entry skipped in the loop still uses up its number, because
  // the index comes from the position i.
  const CDataType_Struct *pdtsBase = pdts->GetBase();
  const INDEX ctInherited = pdtsBase != nullptr ? pdtsBase->GetInheritedFunctionCount() : 0;
  for (INDEX i = 0; i < pdts->dst_ctFunctions; i++) {
    CDataType *pdtFunction = pdts->dst_ptpFunctions[i].GetType();
    if (pdtFunction == nullptr || pdtFunction->dt_eKind != DTT_FUNCTION) continue;
    static_cast<CDataType_Function *>(pdtFunction)->df_iFunctionIndex = ctInherited + i;
  }

  // The sizes must add up exactly, which keeps out structs with padding or undeclared bytes.
  // Members of 1 and 4 bytes in a struct of 8 sum to 5, so it is not plain data even though both
  // members are.
  if (bRaw && sqSum == pdts->dt_slSize) pdts->dt_ulFlags |= DTF_RAWDATA;
  return bResult;
}

BOOL UpdateFunction(CDataType_Function *pdtf, const char *strUser) {
  pdtf->df_tpOwner.GetType();
  if (pdtf->df_tpOwner.IsEmpty()) return mdtUpdateType(pdtf->df_tpReturn, strUser);
  // Both results are computed before they are combined, so a bad owner does not hide errors in the
  // return type.
  const BOOL bOwner = mdtUpdateType(pdtf->df_tpOwner, strUser);
  const BOOL bReturn = mdtUpdateType(pdtf->df_tpReturn, strUser);
  return bOwner && bReturn;
}

// A state needs an owner that is a struct, while its base state is optional but must itself be a
// script state. The owner and base types are updated even after an error about their kind.
BOOL UpdateScriptState(CDataType_ScriptState *pdtss, const char *strUser) {
  BOOL bResult = TRUE;
  const char *strState = pdtss->GetNameText();
  if (pdtss->dss_tpOwner.IsEmpty()) {
    conError("State %1 is not a member of a class.\n", strState);
    bResult = FALSE;
  } else {
    const CDataType *pdtOwner = pdtss->dss_tpOwner.GetType();
    if (pdtOwner == nullptr) {
      conError("%1 is derived from undeclared type %2\n", strState, pdtss->dss_tpOwner.GetName());
      bResult = FALSE;
    } else if (!pdtOwner->IsStruct()) {
      conError("%1 is derived from %2, but that is not a class/struct\n", strState, pdtss->dss_tpOwner.GetName());
      bResult = FALSE;
    }
    if (!mdtUpdateType(pdtss->dss_tpOwner, strUser)) bResult = FALSE;
  }
  if (pdtss->dss_tpBaseState.IsEmpty()) return bResult;
  const CDataType *pdtBase = pdtss->dss_tpBaseState.GetType();
  if (pdtBase == nullptr) {
    conError("%1 is derived from undeclared type %2\n", strState, pdtss->dss_tpBaseState.GetName());
    bResult = FALSE;
  } else if (pdtBase->dt_eKind != DTT_SCRIPTSTATE) {
    conError("%1 is derived from %2, but that is not a script state\n", strState, pdtss->dss_tpBaseState.GetName());
    bResult = FALSE;
  }
  if (!mdtUpdateType(pdtss->dss_tpBaseState, strUser)) bResult = FALSE;
  return bResult;
}

// The one description of "void" or "Unknown" that the table holds.
BOOL UpdateSingle(CDataType *pdt, const char *strName, const char *strMessage, const char *strUser) {
  // The comparison is by address: the lookup yields one description for the name, and a second one
  // differs from it and is reported.
  if (mdtFindTypeByName(strName) == pdt) return TRUE;
  conError(strMessage, strUser);
  return FALSE;
}

} // namespace

// Returns the previous hook, so that a caller can put it back later.
FFormatChecksumHook mdtSetFormatChecksumHook(FFormatChecksumHook pfHook) {
  return g_pfFormatChecksum.exchange(pfHook);
}

// Updates a type and, through its references, the types it depends on. TRUE for a type already
// marked says only that it was visited: a failure is returned to the first user that reaches the
// type, and later users get TRUE.
BOOL mdtUpdateType(const CTypePtr &tp, const char *strUser) {
  if (tp.IsEmpty()) {
    conError("NULL type: used by %1\n", strUser);
    return FALSE;
  }
  CDataType *pdt = tp.GetType();
  if (pdt == nullptr) {
    conError("Undeclared type: %1 used by %2\n", tp.GetName(), strUser);
    return FALSE;
  }
  if (pdt->dt_ulFlags & DTF_UPDATED) return TRUE;
  // Marked first, so that a cycle through this type ends here.
  pdt->dt_ulFlags |= DTF_UPDATED;
  ComputeChecksum(pdt);

  switch (pdt->dt_eKind) {
  // An enumeration value holds no reference to anything else, so it is plain data without further
  // checks.
  case DTT_VALUEFIELD: pdt->dt_ulFlags |= DTF_RAWDATA; return TRUE;
  case DTT_POINTER:
  case DTT_REFERENCE:
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY:
  case DTT_DYNAMICCONTAINER:
  case DTT_SMARTPOINTER:
  // The target is checked, but the flag is not passed on: a pointer or container does not become
  // plain data because its target is. A struct with such a member therefore stays out too, unless
  // the member's type was declared with the flag.
  case DTT_HANDLE: return mdtUpdateType(*mdtGetTargetRef(pdt), strUser);
  case DTT_ARRAY:
  case DTT_TYPEDEF: return UpdateAlias(pdt, *mdtGetTargetRef(pdt), strUser);
  case DTT_STRUCT: return UpdateStruct(static_cast<CDataType_Struct *>(pdt));
  case DTT_FUNCTION: return UpdateFunction(static_cast<CDataType_Function *>(pdt), strUser);
  case DTT_VOID: return UpdateSingle(pdt, "void", "Second instance of void type found in %1.", strUser);
  case DTT_UNKNOWN: return UpdateSingle(pdt, "Unknown", "Second instance of unknown type found in %1.", strUser);
  case DTT_SCRIPTSTATE: return UpdateScriptState(static_cast<CDataType_ScriptState *>(pdt), strUser);
  case DTT_SIMPLE:
  // These have nothing to link; they keep the raw flag they were registered with.
  case DTT_SCRIPTLATENT: return TRUE;
  }
  return TRUE;
}

void mdtUpdateTypes() {
  // Held for the whole pass, so that no type is registered or removed by another thread meanwhile;
  // the lookups inside take the same recursive lock again.
  CScopedLock sl(mdtGetTypeTableLock());
  CStaticStackArray<CDataType *> &apdt = mdtGetTypeTable();
  for (INDEX i = 0; i < apdt.Count(); i++) {
    CDataType *pdt = apdt[i];
    // A type first reached as a member or target of an earlier entry is already marked here and
    // returns TRUE, so its errors name that user instead of "<root>".
    if (!mdtUpdateType(CTypePtr(pdt), "<root>")) conWarning("Can't update type %1\n", pdt->dt_idName);
  }
}
