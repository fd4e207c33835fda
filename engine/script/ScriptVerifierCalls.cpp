// The code check's calls: the function a call runs, the stack its pushes, pops and drops leave, the arguments
// and results it hands over (object words, pointers whose target the caller shows, objects made for it), the
// object a function runs on and the copies of objects.

#include "engine/script/ScriptVerifierInternal.h"

#include <algorithm>

namespace vfi {

namespace {

// The object words of a function's result as its slot holds them.
std::vector<CTypedWord> ResultWordsOf(const CDataType_Function *pdtf) {
  std::vector<CTypedWord> atw;
  CDataType *pdtReturn = pdtf->df_tpReturn.GetType();
  ObjectWordsOf(pdtReturn, 0, SlotBytesOf(pdtReturn), atw);
  return atw;
}

// The stack bytes a push instruction adds, 0 for any other instruction.
SQUAD PushedBytesOf(const CInstruction &in, SLONG slCount) {
  switch (in.in_uwOpcode) {
  case OP_PUSH_D:
  case OP_PUSH_F:
  case OP_PUSH_L:
  case OP_PUSH_W:
  case OP_PUSH_B:
  case OP_PUSH_S:
  case OP_PUSH_ID:
  case OP_PUSH_SP:
  case OP_PUSH_ADD_L:
  case OP_PUSH_SUB_L: return VM_SLOT;
  case OP_PUSH2_L: return 2 * VM_SLOT;
  case OP_PUSH_N: return vmSlotBytes(slCount);
  default: return 0;
  }
}

// The argument bytes that the call's exit drops, -1 when no exit follows.
SQUAD DroppedBytesAfter(const std::vector<CInstruction> &ain, size_t iCall, const auto &fnConstant) {
  for (size_t i = iCall + 1; i < ain.size() && i <= iCall + 2; i++) {
    const UWORD uwOpcode = ain[i].in_uwOpcode;
    if (uwOpcode != OP_CALL_EXIT && uwOpcode != OP_CALL_EXIT_L) continue;
    SLONG sl = 0;
    if (!fnConstant(ain[i], uwOpcode == OP_CALL_EXIT ? 0 : 1, sl)) return -1;
    return vmSlotBytes(SLONG(UWORD(sl)));
  }
  return -1;
}

// The bytes the pop of a call's result takes, 0 when none follows.
SQUAD ResultPopBytesAfter(const std::vector<CInstruction> &ain, size_t iCall, const auto &fnConstant) {
  if (iCall + 1 >= ain.size()) return 0;
  const CInstruction &in = ain[iCall + 1];
  if (in.in_uwOpcode == OP_CALL_EXIT_L) return VM_SLOT;
  if (!IsPop(in.in_uwOpcode)) return 0;
  SLONG slCount = VM_SLOT;
  if (in.in_uwOpcode == OP_POP_N && !fnConstant(in, 1, slCount)) return -1;
  return vmSlotBytes(slCount);
}

// The object words that every one of the functions has at the same place.
std::vector<CTypedWord> CommonWordsOf(const std::vector<const CDataType_Function *> &apdtf,
                                      std::vector<CTypedWord> (*pfnWords)(const CDataType_Function *)) {
  std::vector<CTypedWord> atw;
  for (size_t i = 0; i < apdtf.size(); i++) {
    const std::vector<CTypedWord> atwOne = pfnWords(apdtf[i]);
    if (i == 0) {
      atw = atwOne;
      continue;
    }
    std::erase_if(atw, [&](const CTypedWord &tw) {
      return std::none_of(atwOne.begin(), atwOne.end(), [&](const CTypedWord &twOne) {
        return twOne.tw_sqAt == tw.tw_sqAt && twOne.tw_ubKind == tw.tw_ubKind;
      });
    });
  }
  return atw;
}

} // namespace

CDataType_Function *FunctionTypeOf(const CMetaGlobal *pmg) {
  CDataType *pdt = pmg != nullptr ? pmg->mg_tpType.GetType() : nullptr;
  return pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION ? static_cast<CDataType_Function *>(pdt) : nullptr;
}

// The class whose object a record's code runs on: the owner of a function, of the latent or the state that
// owns it, or of a state.
CDataType *ObjectClassOf(CDataType *pdtOwner) {
  for (INDEX ct = 0; pdtOwner != nullptr && ct < 4; ct++) {
    if (pdtOwner->dt_eKind == DTT_SCRIPTLATENT) {
      pdtOwner = static_cast<CDataType_ScriptLatent *>(pdtOwner)->dsl_tpOwner.GetType();
    } else if (pdtOwner->dt_eKind == DTT_SCRIPTSTATE) {
      pdtOwner = static_cast<CDataType_ScriptState *>(pdtOwner)->dss_tpOwner.GetType();
    } else {
      return pdtOwner;
    }
  }
  return nullptr;
}

// The object words of a function's parameters and result, at the frame offsets the callee sees them: the
// result slot right below this, the arguments below it, the first of the source highest.
std::vector<CTypedWord> FunctionWordsOf(const CDataType_Function *pdtf) {
  std::vector<CTypedWord> atw;
  CDataType *pdtReturn = pdtf->df_tpReturn.GetType();
  const SQUAD sqResult = VM_FRAME_THIS - SlotBytesOf(pdtReturn);
  ObjectWordsOf(pdtReturn, sqResult, sqResult + SlotBytesOf(pdtReturn), atw);
  ForEachParameter(pdtf, [&](SQUAD sqSlot, CDataType *pdtArgument) {
    ObjectWordsOf(pdtArgument, sqSlot, sqSlot + SlotBytesOf(pdtArgument), atw);
  });
  return atw;
}

// The function a call instruction runs, when the code says which: a function of the module, a global, an
// entry of a class's virtual table (the class of this for a virtual call on this). For a virtual call on
// another object the candidates are the entries of that number in every class the module knows.
const CDataType_Function *CVerifier::CalleeOf(const CInstruction &in,
                                              std::vector<const CDataType_Function *> &apdtfCandidates) {
  apdtfCandidates.clear();
  SLONG sl = 0;
  const auto fnGlobal = [&](INDEX iOperand) -> const CDataType_Function * {
    if (!ConstantOf(in, iOperand, sl) || sl < 0 || sl >= vf_scm.scm_agnGlobals.ssa_ctUsed) return nullptr;
    return FunctionTypeOf(vf_scm.scm_agnGlobals.ssa_pElements[sl].gn_pmgGlobal);
  };
  const auto fnVirtual = [&](CDataType *pdt, INDEX iOperand) -> const CDataType_Function * {
    pdt = scrStripTypedefs(pdt);
    if (pdt == nullptr || pdt->dt_eKind != DTT_STRUCT || !ConstantOf(in, iOperand, sl)) return nullptr;
    const auto *pdts = static_cast<const CDataType_Struct *>(pdt);
    if (sl < 0 || sl >= pdts->dst_ctVirtualFunctions) return nullptr;
    return FunctionTypeOf(pdts->dst_ppmgVirtualFunctions[sl]);
  };
  switch (in.in_uwOpcode) {
  case OP_CALL:
    if (!ConstantOf(in, 1, sl) || sl < 0 || sl >= vf_scm.scm_afnFunctions.ssa_ctUsed) return nullptr;
    return FunctionTypeOf(vf_scm.scm_afnFunctions.ssa_pElements[sl]);
  case OP_CALL_IMPORTED:
  case OP_CALL_EXTERN: return fnGlobal(1);
  case OP_CALL_NATIVE:
  case OP_CALL_NATIVE_SUPER: return fnGlobal(3);
  case OP_CALL_SUPER:
    if (!ConstantOf(in, 1, sl) || sl < 0 || sl >= vf_scm.scm_adtTypes.ssa_ctUsed) return nullptr;
    return fnVirtual(vf_scm.scm_adtTypes.ssa_pElements[sl], 2);
  case OP_CALL_VIRTUAL_EXTERN:
    if (!ConstantOf(in, 2, sl) || sl < 0 || sl >= vf_scm.scm_atnTypeNames.ssa_ctUsed) return nullptr;
    return fnVirtual(vf_scm.scm_atnTypeNames.ssa_pElements[sl].tn_pdtType, 3);
  case OP_CALL_VIRTUAL: {
    CDataType *pdtStatic = StaticClassOf(in.in_aop[0]);
    if (pdtStatic != nullptr) return fnVirtual(pdtStatic, 2);
    const auto fnAdd = [&](CDataType *pdt) {
      const CDataType_Function *pdtf = fnVirtual(pdt, 2);
      if (pdtf != nullptr && std::find(apdtfCandidates.begin(), apdtfCandidates.end(), pdtf) == apdtfCandidates.end()) {
        apdtfCandidates.push_back(pdtf);
      }
    };
    for (CDataType *pdt : vf_scm.scm_adtTypes) fnAdd(pdt);
    for (const CScriptTypeName &tn : vf_scm.scm_atnTypeNames) fnAdd(tn.tn_pdtType);
    return nullptr;
  }
  default: return nullptr;
  }
}

// The result pops and the drops of the arguments end a call: they stand right after it (the drop behind the
// pop), and no branch goes to them past the call.
void CVerifier::CheckCallEnd(size_t iInstruction) {
  const CInstruction &in = vf_ain[iInstruction];
  const auto fnAfterCall = [&](size_t i) { return i > 0 && IsCall(vf_ain[i - 1].in_uwOpcode) && !vf_abTarget[vf_ain[i].in_ulAt]; };
  bool bOwned = fnAfterCall(iInstruction);
  if (!bOwned && in.in_uwOpcode == OP_CALL_EXIT && iInstruction > 0 && IsPop(vf_ain[iInstruction - 1].in_uwOpcode)) {
    bOwned = fnAfterCall(iInstruction - 1) && !vf_abTarget[in.in_ulAt];
  }
  if (!bOwned) Fail(in.in_ulAt, "%1 does not end the call right before it", vmGetOpcodeName(in.in_uwOpcode));
}

// The stack around a call: the pushes right before it hold the function's arguments and result slot, and what
// the pops and the drop after it take off is exactly that (and the object word that an engine function
// without a result leaves), so that the code never pops into its frame or leaves the stack to grow.
void CVerifier::CheckCallStack(size_t iInstruction) {
  const CInstruction &in = vf_ain[iInstruction];
  SQUAD sqPushed = 0;
  if (!vf_abTarget[in.in_ulAt]) {
    for (size_t j = iInstruction; j > 0; j--) {
      const CInstruction &inPush = vf_ain[j - 1];
      SLONG slCount = 0;
      if (inPush.in_uwOpcode == OP_PUSH_N && !ConstantOf(inPush, 1, slCount)) break;
      const SQUAD sqBytes = PushedBytesOf(inPush, slCount);
      if (sqBytes <= 0) break;
      sqPushed += sqBytes;
      // A branch to a push: the pushes before it need not have run.
      if (vf_abTarget[inPush.in_ulAt]) break;
    }
  }
  SQUAD sqPopped = 0;
  size_t k = iInstruction + 1;
  if (k < vf_ain.size() && IsPop(vf_ain[k].in_uwOpcode)) {
    SLONG slCount = VM_SLOT;
    if (vf_ain[k].in_uwOpcode == OP_POP_N) slCount = RequireConstant(vf_ain[k], 1, "count");
    sqPopped += vmSlotBytes(slCount);
    k++;
  }
  if (k < vf_ain.size() && (vf_ain[k].in_uwOpcode == OP_CALL_EXIT || (vf_ain[k].in_uwOpcode == OP_CALL_EXIT_L && k == iInstruction + 1))) {
    const bool bWithResult = vf_ain[k].in_uwOpcode == OP_CALL_EXIT_L;
    sqPopped += vmSlotBytes(SLONG(UWORD(RequireConstant(vf_ain[k], bWithResult ? 1 : 0, "argument size"))));
    if (bWithResult) sqPopped += VM_SLOT;
  }
  const std::vector<const CDataType_Function *> apdtf = CalleesOf(iInstruction);
  const CString strName = apdtf.size() == 1 ? CString(apdtf[0]->GetNameText()) : CString("a virtual function");
  for (const CDataType_Function *pdtfCallee : apdtf) {
    CDataType *pdtReturn = pdtfCallee->df_tpReturn.GetType();
    const SQUAD sqFrame = ArgumentBytesOf(pdtfCallee) + SlotBytesOf(pdtReturn);
    const SQUAD sqLeft = in.in_uwOpcode == OP_CALL_EXTERN && SlotBytesOf(pdtReturn) == 0 ? VM_SLOT : 0;
    if (sqPushed < sqFrame) {
      Fail(in.in_ulAt, "the call of %1 pushes %2 bytes, but the function takes %3", CString(pdtfCallee->GetNameText()),
           sqPushed, sqFrame);
    }
    if (sqPopped != sqFrame + sqLeft) {
      Fail(in.in_ulAt, "the call of %1 takes %2 bytes off the stack after it, but leaves %3 there",
           CString(pdtfCallee->GetNameText()), sqPopped, sqFrame + sqLeft);
    }
  }
  // Without a function to go by, no more than was pushed (and what an engine call may leave).
  const SQUAD sqLeft = in.in_uwOpcode == OP_CALL_EXTERN ? VM_SLOT : 0;
  if (apdtf.empty() && sqPopped > sqPushed + sqLeft) {
    Fail(in.in_ulAt, "the call of %1 takes %2 bytes off the stack after it, more than the %3 pushed for it", strName,
         sqPopped, sqPushed);
  }
}

// The class an object operand has by what the code shows: the object the code runs on (this, or the pointer
// in the this slot), or what a pointer parameter points at.
CDataType *CVerifier::StaticClassOf(const COperand &opObject) const {
  const bool bPointer = opObject.op_ubMode == OPM_FRAME_POINTER || opObject.op_ubMode == OPM_FRAME_POINTER_S32;
  if ((opObject.op_ubMode == OPM_THIS && opObject.op_slValue == 0) || (bPointer && opObject.op_slValue == VM_FRAME_THIS)) {
    return vf_prg->rg_pdtClass;
  }
  const CDataType_Function *pdtf = vf_prg->rg_eKind == RK_FUNCTION ? FunctionTypeOf(vf_prg->rg_pmg) : nullptr;
  if (!bPointer || pdtf == nullptr) return nullptr;
  CDataType *pdtClass = nullptr;
  ForEachParameter(pdtf, [&](SQUAD sqSlot, CDataType *pdtArgument) {
    if (sqSlot != opObject.op_slValue || pdtArgument == nullptr || pdtArgument->dt_eKind != DTT_POINTER) return;
    CDataType *pdtPointee = scrStripTypedefs(static_cast<CDataType_Pointer *>(pdtArgument)->dp_tpPointed.GetType());
    pdtClass = pdtPointee != nullptr && pdtPointee->dt_eKind == DTT_STRUCT ? pdtPointee : nullptr;
  });
  return pdtClass;
}

// The functions a call may run: the one the code names, or for a virtual call whose class the code does not
// show, those of every class the module knows whose stack matches the call's (the argument bytes it drops,
// the result slot it pops).
std::vector<const CDataType_Function *> CVerifier::CalleesOf(size_t iInstruction) {
  std::vector<const CDataType_Function *> apdtf;
  const CDataType_Function *pdtf = CalleeOf(vf_ain[iInstruction], apdtf);
  if (pdtf != nullptr) return {pdtf};
  const auto fnConstant = [this](const CInstruction &inExit, INDEX i, SLONG &sl) { return ConstantOf(inExit, i, sl); };
  const SQUAD sqDropped = DroppedBytesAfter(vf_ain, iInstruction, fnConstant);
  const SQUAD sqResult = ResultPopBytesAfter(vf_ain, iInstruction, fnConstant);
  std::erase_if(apdtf, [&](const CDataType_Function *pdtfCandidate) {
    return ArgumentBytesOf(pdtfCandidate) != sqDropped || SlotBytesOf(pdtfCandidate->df_tpReturn.GetType()) != sqResult;
  });
  return apdtf;
}

// What a call pushes for its function's parameters and result, and the object it runs on.
void CVerifier::CheckCallArguments(size_t iInstruction) {
  const CInstruction &in = vf_ain[iInstruction];
  if (!IsCall(in.in_uwOpcode)) return;
  const std::vector<const CDataType_Function *> apdtf = CalleesOf(iInstruction);
  const COpcodeRule &ocr = RuleOf(in.in_uwOpcode);
  INDEX iObject = -1;
  for (INDEX i = 0; i < ocr.ocr_ctOperands; i++)
    if (ocr.ocr_aor[i].or_strName == "object") iObject = i;
  if (iObject >= 0 && apdtf.size() != 1) {
    // An object in the module's data that one of several functions, or one the code does not name, runs on.
    SQUAD sqBytes = apdtf.empty() ? vf_sqLargestType : 0;
    for (const CDataType_Function *pdtf : apdtf) sqBytes = std::max(sqBytes, ValueBytesOf(ObjectClassOf(pdtf->df_tpOwner.GetType())));
    NoteDataObject(in, iObject, 0, sqBytes);
  }
  if (apdtf.empty()) return;
  const CString strFunction = apdtf.size() == 1 ? CString(apdtf[0]->GetNameText()) : CString("a virtual function");
  CheckCallPushes(iInstruction, CommonWordsOf(apdtf, FunctionWordsOf), strFunction);
  for (const CDataType_Function *pdtf : apdtf) {
    CheckHandedPointers(iInstruction, pdtf, strFunction);
    CheckPushedObjects(iInstruction, pdtf, strFunction);
  }
  if (apdtf.size() != 1) return;
  // An object in the frame, the module's data or this is laid out as the callee's class: it spans the class, its
  // object words are what the frame check or the data check keeps them, and the callee's writes are held to them.
  CDataType *pdtClass = ObjectClassOf(apdtf[0]->df_tpOwner.GetType());
  const UBYTE ubMode = iObject >= 0 ? in.in_aop[iObject].op_ubMode : UBYTE(OPM_NONE);
  const SQUAD sqClass = ValueBytesOf(pdtClass);
  // So is one behind a pointer whose pointee the code shows (a member, an element, what a parameter points at).
  const bool bShown = (ubMode == OPM_FRAME_POINTER || ubMode == OPM_FRAME_POINTER_S32) && PointeeAt(in, iObject).IsKnown();
  if (sqClass > 0 &&
      (ubMode == OPM_FRAME_S8 || ubMode == OPM_FRAME_S16 || ubMode == OPM_DATA || ubMode == OPM_THIS || bShown)) {
    CheckReach(in, iObject, 0, sqClass);
    if (sqClass > VF_MAX_LAYOUT) {
      Fail(in.in_ulAt, "the call runs on an object of %1 bytes, more than the check follows", sqClass);
    }
    const CLayout &lyClass = TypeLayout(pdtClass);
    for (const CTypedWord &tw : lyClass.ly_atw) RequireObjectWord(in, iObject, tw.tw_sqAt, tw.tw_ubKind);
    NoteObjectWrites(in, iObject, sqClass, lyClass.ly_atw);
  }
}

// A copy of an object of a type (the module's, or a named engine type): the source holds the type's object
// words, and the destination is written with them as a function called on it writes it.
void CVerifier::CheckCopy(const CInstruction &in) {
  const SLONG slType = RequireConstant(in, 2, "type");
  const bool bModule = in.in_uwOpcode == OP_COPY;
  const INDEX ctTypes = bModule ? vf_scm.scm_adtTypes.ssa_ctUsed : vf_scm.scm_atnTypeNames.ssa_ctUsed;
  if (slType < 0 || slType >= ctTypes) Fail(in.in_ulAt, "%1 names type %2 of %3", vmGetOpcodeName(in.in_uwOpcode), slType, ctTypes);
  CDataType *pdt = CopiedTypeOf(in);
  const SQUAD sqBytes = ValueBytesOf(pdt);
  if (sqBytes <= 0) return;
  if (sqBytes > VF_MAX_LAYOUT) Fail(in.in_ulAt, "it copies an object of %1 bytes, more than the check follows", sqBytes);
  const CLayout &ly = TypeLayout(pdt);
  for (INDEX iOperand = 0; iOperand < 2; iOperand++) {
    // The copier reads the class word and the pointer members of both objects in place.
    CheckAlignment(in, iOperand, 0, scrGetTypeAlignment(pdt), "a copied object");
    CheckReach(in, iOperand, 0, sqBytes);
    for (const CTypedWord &tw : ly.ly_atw) RequireObjectWord(in, iOperand, tw.tw_sqAt, tw.tw_ubKind);
  }
  NoteObjectWrites(in, 0, sqBytes, ly.ly_atw);
}

// The pushes right before a call fill the callee's parameters and result slot, the last push right below
// this. Where the function takes an object word, the push is one of that kind (a new string, an identifier,
// a counted pointer, or a copy of bytes that hold an object word of the kind); no branch goes between them.
void CVerifier::CheckCallPushes(size_t iInstruction, const std::vector<CTypedWord> &atw, const CString &strFunction) {
  const CInstruction &inCall = vf_ain[iInstruction];
  if (atw.empty()) return;
  SQUAD sqLowest = VM_FRAME_THIS;
  for (const CTypedWord &tw : atw) sqLowest = std::min(sqLowest, tw.tw_sqAt);
  const std::vector<CPush> apush = PushesOf(iInstruction, sqLowest, strFunction);
  for (const CTypedWord &tw : atw) {
    const SQUAD sqWidth = WordBytesOf(tw.tw_ubKind);
    const auto it = std::find_if(apush.begin(), apush.end(),
                                 [&](const CPush &p) { return p.p_sqFrom <= tw.tw_sqAt && tw.tw_sqAt < p.p_sqTo; });
    const CInstruction &inPush = vf_ain[it->p_i];
    const SQUAD sqRelative = tw.tw_sqAt - it->p_sqFrom;
    bool bGood = false;
    switch (inPush.in_uwOpcode) {
    case OP_PUSH_S: bGood = tw.tw_ubKind == WK_STRING && sqRelative == 0; break;
    case OP_PUSH_ID: bGood = tw.tw_ubKind == WK_IDENT && sqRelative == 0; break;
    case OP_PUSH_SP: bGood = tw.tw_ubKind == WK_COUNTED && sqRelative == 0; break;
    case OP_PUSH_N:
      bGood = sqRelative + sqWidth <= SQUAD(ULONG(RequireConstant(inPush, 1, "count")));
      if (bGood) RequireObjectWord(inPush, 0, sqRelative, tw.tw_ubKind);
      break;
    default: break;
    }
    if (!bGood) {
      Fail(inCall.in_ulAt, "the call of %1 takes %2 at frame offset %3, but %4 at offset %5 pushes no such value there",
           strFunction, CString(WordKindName(tw.tw_ubKind)), tw.tw_sqAt, vmGetOpcodeName(inPush.in_uwOpcode),
           inPush.in_ulAt);
    }
  }
}

// A pointer or reference parameter lets the callee reach its type's bytes and hold them to its type's layout.
// Where the caller knows what the pointer it pushes points into (a variable of its frame, an element of a
// frame array, what its own parameter points at), that must hold the type: as many bytes, and object words
// where the type has them; the callee's writes are then the type's value there, as a call on an object is.
void CVerifier::CheckHandedPointers(size_t iInstruction, const CDataType_Function *pdtf, const CString &strFunction) {
  const CInstruction &inCall = vf_ain[iInstruction];
  std::vector<std::pair<SQUAD, CDataType *>> aParameters;
  ForEachParameter(pdtf, [&](SQUAD sqSlot, CDataType *pdtArgument) {
    if (CDataType *pdtPointee = PointeeOfParameter(pdtArgument)) aParameters.emplace_back(sqSlot, pdtPointee);
  });
  if (aParameters.empty()) return;
  const std::vector<CPush> apush = PushesOf(iInstruction, aParameters.back().first, strFunction);
  for (const std::pair<SQUAD, CDataType *> &prm : aParameters) {
    const SQUAD sqParameter = prm.first;
    CDataType *pdtPointee = prm.second;
    const auto it = std::find_if(apush.begin(), apush.end(),
                                 [&](const CPush &p) { return p.p_sqFrom <= sqParameter && sqParameter < p.p_sqTo; });
    if (it == apush.end()) continue;
    const CInstruction &inPush = vf_ain[it->p_i];
    const COperand &op = inPush.in_aop[0];
    if (inPush.in_uwOpcode != OP_PUSH_N || it->p_sqFrom != sqParameter ||
        (op.op_ubMode != OPM_FRAME_S8 && op.op_ubMode != OPM_FRAME_S16)) {
      continue;
    }
    const CPointee &pt = PointeeAt(inPush, 0);
    const SQUAD sqHave = PointerBytesAt(inPush, 0);
    if (sqHave < 0) continue;
    const SQUAD sqNeed = ValueBytesOf(pdtPointee);
    if (sqNeed > sqHave) {
      Fail(inCall.in_ulAt, "the call of %1 takes a pointer to %2 bytes of %3 at frame offset %4, but the pointer "
                           "pushed at offset %5 points into %6",
           strFunction, sqNeed, CString(pdtPointee->GetNameText()), sqParameter, inPush.in_ulAt, sqHave);
    }
    if (sqNeed > VF_MAX_LAYOUT) {
      Fail(inCall.in_ulAt, "the call of %1 takes a pointer to %2 bytes, more than the check follows", strFunction, sqNeed);
    }
    const CLayout &lyPointee = TypeLayout(pdtPointee);
    for (SQUAD sqAt : pt.Places()) {
      if (pt.IsLaidOut()) CheckLaidOutValue(TypeLayout(pt.pt_pdt), inPush, sqAt, sqAt + sqNeed, lyPointee.ly_atw, true);
      if (!pt.pt_bFrame) continue;
      for (const CTypedWord &tw : lyPointee.ly_atw) AddObjectWord(sqAt + tw.tw_sqAt, tw.tw_ubKind, inPush.in_ulAt);
      AddValueWrites(sqAt, sqAt + sqNeed, lyPointee.ly_atw, inPush.in_ulAt);
    }
  }
}

// A push that makes an object (a new string, an identifier, a counted pointer's reference) hands it to the
// callee, which destructs its parameters: it goes where the function takes one of its kind, or nothing would
// free it.
void CVerifier::CheckPushedObjects(size_t iInstruction, const CDataType_Function *pdtf, const CString &strFunction) {
  std::vector<CTypedWord> atw = FunctionWordsOf(pdtf);
  std::sort(atw.begin(), atw.end(), EarlierWord);
  const SQUAD sqLowest = VM_FRAME_THIS - SlotBytesOf(pdtf->df_tpReturn.GetType()) - ArgumentBytesOf(pdtf);
  for (const CPush &p : PushesOf(iInstruction, sqLowest, strFunction)) {
    const CInstruction &inPush = vf_ain[p.p_i];
    UBYTE ubKind = WK_NUMBER;
    if (inPush.in_uwOpcode == OP_PUSH_S) ubKind = WK_STRING;
    if (inPush.in_uwOpcode == OP_PUSH_ID) ubKind = WK_IDENT;
    if (inPush.in_uwOpcode == OP_PUSH_SP) ubKind = WK_COUNTED;
    if (ubKind == WK_NUMBER || HoldsWord(atw, p.p_sqFrom, ubKind)) continue;
    Fail(vf_ain[iInstruction].in_ulAt, "%1 at offset %2 pushes %3 at frame offset %4, where the call of %5 takes none "
         "(nothing would free it)", vmGetOpcodeName(inPush.in_uwOpcode), inPush.in_ulAt, CString(WordKindName(ubKind)),
         p.p_sqFrom, strFunction);
  }
}

// The pushes right before a call that fill the frame of the callee from its this slot down to sqLowest, the
// last one first; no branch goes between them.
std::vector<CVerifier::CPush> CVerifier::PushesOf(size_t iInstruction, SQUAD sqLowest, const CString &strFunction) const {
  const CInstruction &inCall = vf_ain[iInstruction];
  std::vector<CPush> apush;
  SQUAD sqCovered = VM_FRAME_THIS;
  size_t i = iInstruction;
  while (sqCovered > sqLowest) {
    if (i == 0) Fail(inCall.in_ulAt, "the call of %1 does not push all its arguments", strFunction);
    if (vf_abTarget[vf_ain[i].in_ulAt]) {
      Fail(inCall.in_ulAt, "a branch goes to %1, between the pushes of the call of %2 and the call", vf_ain[i].in_ulAt,
           strFunction);
    }
    i--;
    const CInstruction &inPush = vf_ain[i];
    SLONG slCount = 0;
    if (inPush.in_uwOpcode == OP_PUSH_N) slCount = RequireConstant(inPush, 1, "count");
    const SQUAD sqBytes = PushedBytesOf(inPush, slCount);
    if (sqBytes <= 0) {
      Fail(inCall.in_ulAt, "the call of %1 does not push all its arguments: %2 at offset %3 comes before them",
           strFunction, vmGetOpcodeName(inPush.in_uwOpcode), inPush.in_ulAt);
    }
    apush.push_back({i, sqCovered - sqBytes, sqCovered});
    sqCovered -= sqBytes;
  }
  return apush;
}

// A string or identifier popped from the stack, or an object's bytes, is the result of the call right before:
// the result slot holds what the function returns.
void CVerifier::CheckPop(size_t iInstruction) {
  const CInstruction &in = vf_ain[iInstruction];
  std::vector<CTypedWord> atw;
  if (iInstruction > 0 && IsCall(vf_ain[iInstruction - 1].in_uwOpcode) && !vf_abTarget[in.in_ulAt]) {
    atw = CommonWordsOf(CalleesOf(iInstruction - 1), ResultWordsOf);
  }
  if (in.in_uwOpcode != OP_POP_N) {
    const UBYTE ubKind = in.in_uwOpcode == OP_POP_S ? WK_STRING : WK_IDENT;
    const bool bHeld = std::any_of(atw.begin(), atw.end(), [&](const CTypedWord &tw) { return tw.tw_sqAt == 0 && tw.tw_ubKind == ubKind; });
    if (!bHeld) Fail(in.in_ulAt, "%1 pops %2 that no call right before it returns", vmGetOpcodeName(in.in_uwOpcode), WordKindName(ubKind));
    return;
  }
  const COperand &op = in.in_aop[0];
  const CLayout *ply = nullptr;
  if (op.op_ubMode == OPM_THIS) {
    ply = &vf_lyThis;
  } else if (op.op_ubMode == OPM_GLOBAL) {
    const ULONG ulIndex = ULONG(op.op_slValue);
    const CMetaGlobal *pmg = vf_scm.scm_agnGlobals.ssa_pElements[ulIndex].gn_pmgGlobal;
    if (pmg != nullptr) ply = &GlobalLayout(ulIndex, pmg);
  }
  if (ply != nullptr) {
    const SQUAD sqFrom = op.op_ubMode == OPM_THIS ? SQUAD(op.op_slValue) : 0;
    const SQUAD sqTo = sqFrom + SQUAD(ULONG(RequireConstant(in, 1, "count")));
    for (auto [it, itEnd] = WordsNear(ply->ly_atw, sqFrom, sqTo); it != itEnd; ++it) {
      const CTypedWord &twThis = *it;
      const SQUAD sqWordTo = twThis.tw_sqAt + WordBytesOf(twThis.tw_ubKind);
      if (sqWordTo <= sqFrom || twThis.tw_sqAt >= sqTo) continue;
      const bool bPopped = std::any_of(atw.begin(), atw.end(), [&](const CTypedWord &tw) {
        return sqFrom + tw.tw_sqAt == twThis.tw_sqAt && tw.tw_ubKind == twThis.tw_ubKind;
      });
      if (!bPopped) {
        Fail(in.in_ulAt, "it pops a call's result over %1 that %2 holds at %3 offset %4, which the result does not "
                         "hold there",
             CString(WordKindName(twThis.tw_ubKind)), ply->ly_strOwner, CString(ply->ly_strPlace), twThis.tw_sqAt);
      }
    }
    return;
  }
  if (op.op_ubMode != OPM_FRAME_S8 && op.op_ubMode != OPM_FRAME_S16) return;
  CFrameWrite fw;
  fw.fw_sqFrom = op.op_slValue;
  fw.fw_sqTo = SQUAD(op.op_slValue) + SQUAD(ULONG(RequireConstant(in, 1, "count")));
  fw.fw_ubKind = WK_NUMBER;
  fw.fw_ulAt = in.in_ulAt;
  fw.fw_ubHow = WH_POP;
  fw.fw_atwPopped = atw;
  vf_afwWrites.push_back(fw);
}

} // namespace vfi
