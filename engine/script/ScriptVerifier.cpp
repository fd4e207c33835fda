// The code check of compiled modules read from a file: the passes over the module, and over each of its
// regions of code in their order. What each pass holds lies in the files named in ScriptVerifierInternal.h.

#include "engine/script/ScriptVerifier.h"

#include "engine/script/ScriptVerifierInternal.h"

#include <algorithm>

namespace vfi {

void CVerifier::Verify() {
  FindLargestType();
  CheckVirtualTables();
  MakeRegions();
  vf_abStart.assign(size_t(vf_ulCodeSize) + 1, false);
  vf_abTarget.assign(size_t(vf_ulCodeSize) + 1, false);
  for (CRegion &rg : vf_arg) CheckRegion(rg);
  vf_prg = nullptr;
  CheckLatents();
  CheckDataWrites();
}

void CVerifier::CheckRegion(CRegion &rg) {
  vf_prg = &rg;
  vf_afwObjectWords.clear();
  vf_setObjectWords.clear();
  vf_afwWrites.clear();
  vf_lyThis = CLayout();
  if (rg.rg_pdtClass != nullptr) {
    vf_lyThis.ly_sqFollowed = std::min<SQUAD>(ValueBytesOf(rg.rg_pdtClass), VF_MAX_LAYOUT);
    ObjectWordsOf(rg.rg_pdtClass, 0, vf_lyThis.ly_sqFollowed, vf_lyThis.ly_atw);
    std::sort(vf_lyThis.ly_atw.begin(), vf_lyThis.ly_atw.end(), EarlierWord);
    vf_lyThis.ly_bKnown = true;
    vf_lyThis.ly_strOwner = strPrintF("the class %1", CString(rg.rg_pdtClass->GetNameText()));
  }
  Decode(rg);
  CheckEntry(rg);
  NoteFunctionWords(rg);
  FindPointerBounds();
  for (size_t i = 0; i < vf_ain.size(); i++) {
    const CInstruction &in = vf_ain[i];
    for (INDEX iOperand = 0; iOperand < RuleOf(in.in_uwOpcode).ocr_ctOperands; iOperand++) CheckOperand(in, iOperand);
    CheckControl(in, i);
  }
  // With every branch of the region known, the element addresses and the checks of their indices, the
  // arguments that calls push and the results they pop.
  for (size_t i = 0; i < vf_ain.size(); i++) {
    switch (vf_ain[i].in_uwOpcode) {
    case OP_ARRAY: CheckArrayAddress(i); break;
    case OP_POP_N:
    case OP_POP_S:
    case OP_POP_ID: CheckPop(i); [[fallthrough]];
    case OP_POP_D:
    case OP_POP_F:
    case OP_POP_L:
    case OP_POP_W:
    case OP_POP_B:
    case OP_CALL_EXIT:
    case OP_CALL_EXIT_L: CheckCallEnd(i); break;
    case OP_COPY:
    case OP_COPY_EXTERN: CheckCopy(vf_ain[i]); break;
    default:
      if (IsCall(vf_ain[i].in_uwOpcode)) {
        CheckCallStack(i);
        CheckCallArguments(i);
      }
      break;
    }
  }
  FollowConstructions();
  CheckFrameWords();
  // The code may not run on into the next function's entry.
  const UWORD uwLast = vf_ain.back().in_uwOpcode;
  if (FallsThrough(uwLast)) {
    Fail(vf_ain.back().in_ulAt, "the last instruction (%1) runs on past the end of the function", vmGetOpcodeName(uwLast));
  }
  if (rg.rg_eKind == RK_STATE) CheckStateLabels(rg);
}

} // namespace vfi

namespace {

// Where a module's own code starts, behind the OP_END at 0 that the outermost frames return to.
constexpr ULONG VF_TOP_LEVEL_CODE = 4;

} // namespace

void scrVerifyModuleCode(const CScriptModule &scm) {
  vfi::CVerifier vf(scm);
  vf.Verify();
}

INDEX scrTopLevelCodeStart(const CScriptModule &scm) {
  const ULONG ulCodeSize = ULONG(scm.scm_aubCode.Count());
  ULONG ulFirst = ulCodeSize;
  for (const CMetaGlobal *pmg : scm.scm_afnFunctions) {
    if (pmg == nullptr || pmg->mg_iCodePosition < 0) continue;
    const CDataType *pdt = pmg->mg_tpType.GetType();
    if (pdt == nullptr || (pdt->dt_eKind != DTT_FUNCTION && pdt->dt_eKind != DTT_SCRIPTSTATE)) continue;
    ulFirst = std::min(ulFirst, ULONG(pmg->mg_iCodePosition));
  }
  // The entry instruction with its two constants must end before the first record's code.
  if (ulFirst <= VF_TOP_LEVEL_CODE + 4 || vmi::Load<UWORD>(scm.scm_aubCode.ssa_pElements + VF_TOP_LEVEL_CODE) != OP_CALL_ENTER) {
    return -1;
  }
  return INDEX(VF_TOP_LEVEL_CODE);
}
