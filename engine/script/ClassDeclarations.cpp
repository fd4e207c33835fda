// Script classes: the layout of a class declared by a script (its base first, then its members packed back
// to back after the base's bytes).

#include "core/base/Exception.h"
#include "core/meta/TypeNames.h"
#include "core/meta/TypeTable.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"

void scrLayOutClass(CDataType_Struct *pdts) {
  if (pdts == nullptr) return;
  CDataType *pdtBase = nullptr;
  if (!pdts->dst_tpBase.IsEmpty()) {
    pdtBase = scrResolveTypePtr(pdts->dst_tpBase);
    scrLayOutType(pdtBase);
  }
  if (pdtBase != nullptr && (pdtBase->dt_ulFlags & DTF_SCRIPTED) != 0) {
    const CString strAdapter = CString(pdtBase->GetNameText()) + "Adapter";
    CDataType *pdtAdapter = scrFindTypeByString(strAdapter);
    if (pdtAdapter == nullptr) scrError("missing adapter class for class %1.", scrQuotedType(pdtBase));
    pdts->dst_tpBase = CTypePtr(pdtAdapter);
    pdtBase = pdtAdapter;
  }
  // No alignment: members follow each other byte for byte, as stored objects of script classes expect.
  SLONG slOffset = pdtBase != nullptr ? pdtBase->dt_slSize : 0;
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    CDataType_StructMember &sm = pdts->dst_pMembers[i];
    CDataType *pdtMember = scrResolveTypePtr(sm.sm_tpType);
    scrLayOutType(pdtMember);
    sm.sm_slOffset = slOffset;
    slOffset += pdtMember->dt_slSize;
  }
  pdts->dt_slSize = slOffset;
}

void scrLayOutState(CDataType_ScriptState *pdss) {
  if (pdss == nullptr) return;
  scrResolveTypePtr(pdss->dss_tpOwner);
  if (!pdss->dss_tpBaseState.IsEmpty()) scrResolveTypePtr(pdss->dss_tpBaseState);
}
