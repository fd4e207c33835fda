// The code check's rules of the opcode table: the operand lines that tell each operand's name, type and width,
// the kinds of words a typed operand reads or writes, the decoding of a region into instructions, and the rules
// of the instructions that steer the run (branches, the entries of functions and states, calls of module and
// engine functions, the setting of an object's class, the class a virtual call or a deletion reads, the state
// labels and the latent parts).

#include "engine/script/ScriptVerifierInternal.h"

#include "engine/script/ScriptModuleBinary.h"

#include <algorithm>
#include <string_view>

namespace vfi {

namespace {

UBYTE WordKindOf(std::string_view strType) {
  if (strType == "P") return WK_POINTER;
  if (strType == "S") return WK_STRING;
  if (strType == "ID") return WK_IDENT;
  return WK_NUMBER;
}

COpcodeRule MakeRule(UWORD uwOpcode) {
  COpcodeRule ocr;
  const INDEX ctOperands = vmGetOperandCount(uwOpcode);
  if (ctOperands < 0 || ctOperands > 4) return ocr;
  ocr.ocr_bKnown = true;
  ocr.ocr_ctOperands = ctOperands;
  const std::string_view strText = vmGetOperandText(uwOpcode);
  size_t i = 0;
  for (INDEX iOperand = 0; iOperand < ctOperands; iOperand++) {
    while (i < strText.size() && strText[i] == ' ') i++;
    const size_t iEnd = std::min(strText.find(' ', i), strText.size());
    const std::string_view strWord = strText.substr(i, iEnd - i);
    i = iEnd;
    COperandRule &orr = ocr.ocr_aor[iOperand];
    const size_t iColon = strWord.find(':');
    orr.or_strName = strWord.substr(0, iColon);
    if (iColon != std::string_view::npos) orr.or_strType = strWord.substr(iColon + 1);
    // The object of a call or a state operation is the operand's address itself, whatever its type says.
    if (orr.or_strName == "object") orr.or_strType = std::string_view();
    // So are the objects of a copy, which the check holds to the copied type where it knows their memory.
    if ((uwOpcode == OP_COPY || uwOpcode == OP_COPY_EXTERN) && iOperand < 2) orr.or_strType = std::string_view();
    orr.or_ulWidth = vmi::WidthOfOperandType(orr.or_strType.data(), orr.or_strType.size());
    // The table's convention: the operand named d is written, every other one is read; besides, OP_ARRAY_CHECK
    // writes its index (-1 when it is outside) and the fused stores write into their array.
    orr.or_bWritten = orr.or_strName == "d" || (uwOpcode == OP_ARRAY_CHECK && iOperand == 2) ||
                      ((uwOpcode == OP_STORE_AT_1 || uwOpcode == OP_STORE_AT_4) && iOperand == 0);
    if (orr.or_strName == "n" || orr.or_strName == "count") ocr.ocr_iCount = iOperand;
    if (orr.or_strName == "offset") ocr.ocr_iOffset = iOperand;
    if (orr.or_strName == "typename" && (uwOpcode == OP_CONSTRUCT_EXTERN || uwOpcode == OP_DESTRUCT_EXTERN)) {
      ocr.ocr_iElementType = iOperand;
    }
  }
  ocr.ocr_ulElement = ElementBytesOf(uwOpcode);
  return ocr;
}

// The offset of a script class's data-type member (its class pointer), in the class or a base; -1 for none.
SQUAD ClassWordOffsetOf(const CDataType *pdt) {
  static const IDENT s_idClassMember("ena_ulDataType");
  if (pdt == nullptr || (pdt->dt_ulFlags & DTF_SCRIPTCLASS) == 0) return -1;
  const CDataType_Struct *pdts = pdt->AsStruct();
  for (INDEX ct = 0; pdts != nullptr && ct < VF_MAX_TYPE_DEPTH; ct++, pdts = pdts->GetBase()) {
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      if (pdts->dst_pMembers[i].sm_idName == s_idClassMember) return pdts->dst_pMembers[i].sm_slOffset;
    }
  }
  return -1;
}

} // namespace

// The bytes of one element of the array that an element instruction addresses.
ULONG ElementBytesOf(UWORD uwOpcode) {
  switch (uwOpcode) {
  case OP_ARRAY_AT_4:
  case OP_STORE_AT_4:
  case OP_LOAD_AT_4: return 4;
  case OP_ARRAY_AT_8: return 8;
  case OP_LOAD_AT_S: return ULONG(sizeof(CString));
  default: return 1;
  }
}

const char *WordKindName(UBYTE ubKind) {
  switch (ubKind) {
  case WK_POINTER: return "a pointer";
  case WK_STRING: return "a string";
  case WK_IDENT: return "an identifier";
  case WK_NULL: return "zero bytes";
  case WK_CLASS: return "a class pointer";
  case WK_COUNTED: return "a counted pointer";
  default: return "a number";
  }
}

// The kind of a typed operand's value: its type's, but the class pointer that OP_LPDT writes and the counted
// pointers that OP_MOV_L2SP and OP_LEA2SP write.
UBYTE OperandKindOf(UWORD uwOpcode, INDEX iOperand, std::string_view strType) {
  if (uwOpcode == OP_LPDT && iOperand == 0) return WK_CLASS;
  if ((uwOpcode == OP_MOV_L2SP || uwOpcode == OP_LEA2SP) && iOperand == 0) return WK_COUNTED;
  return WordKindOf(strType);
}

// Whether a typed write makes the word without reading the old one: a string or an identifier written is
// read too (the old one is freed), and so is a counted pointer (the old object is released).
bool WrittenBlind(UBYTE ubKind) { return ubKind == WK_POINTER || ubKind == WK_CLASS; }

// Whether a word that holds one kind may be read as another: as itself, and a counted pointer as a pointer
// (the machine follows it as any other; only its release needs the count).
bool ServesAs(UBYTE ubHeld, UBYTE ubRead) { return ubHeld == ubRead || (ubHeld == WK_COUNTED && ubRead == WK_POINTER); }

SQUAD WordBytesOf(UBYTE ubKind) {
  switch (ubKind) {
  case WK_STRING: return SQUAD(sizeof(CString));
  case WK_IDENT: return SQUAD(sizeof(IDENT));
  default: return VM_SLOT;
  }
}

const COpcodeRule &RuleOf(UWORD uwOpcode) {
  static const std::vector<COpcodeRule> s_aocr = [] {
    std::vector<COpcodeRule> aocr(static_cast<size_t>(VM_OPCODE_COUNT));
    for (INDEX i = 0; i < VM_OPCODE_COUNT; i++) aocr[size_t(i)] = MakeRule(UWORD(i));
    return aocr;
  }();
  static const COpcodeRule s_ocrUnknown;
  return uwOpcode < s_aocr.size() ? s_aocr[uwOpcode] : s_ocrUnknown;
}

bool IsCall(UWORD uwOpcode) {
  switch (uwOpcode) {
  case OP_CALL:
  case OP_CALL_IMPORTED:
  case OP_CALL_EXTERN:
  case OP_CALL_VIRTUAL:
  case OP_CALL_VIRTUAL_EXTERN:
  case OP_CALL_SUPER:
  case OP_CALL_NATIVE:
  case OP_CALL_NATIVE_SUPER: return true;
  default: return false;
  }
}

bool IsPop(UWORD uwOpcode) {
  switch (uwOpcode) {
  case OP_POP_D:
  case OP_POP_F:
  case OP_POP_L:
  case OP_POP_W:
  case OP_POP_B:
  case OP_POP_S:
  case OP_POP_ID:
  case OP_POP_N: return true;
  default: return false;
  }
}

bool FallsThrough(UWORD uwOpcode) {
  return uwOpcode != OP_RET && uwOpcode != OP_RET_L && uwOpcode != OP_END && uwOpcode != OP_JUMP;
}

// Cuts the region into instructions by the opcode table: known opcodes, operands in valid modes, the unused
// mode nibbles 0, nothing past the region.
void CVerifier::Decode(const CRegion &rg) {
  vf_ain.clear();
  ULONG ulAt = rg.rg_ulStart;
  while (ulAt < rg.rg_ulEnd) {
    // A branch that was reserved and then filled grows the code twice, so the code may end in zero bytes
    // that no instruction covers; nothing runs there, as nothing may branch or fall there.
    if (!vf_ain.empty() && rg.rg_ulEnd == vf_ulCodeSize && !FallsThrough(vf_ain.back().in_uwOpcode) &&
        std::all_of(vf_pubCode + ulAt, vf_pubCode + rg.rg_ulEnd, [](UBYTE ub) { return ub == 0; })) {
      break;
    }
    if (rg.rg_ulEnd - ulAt < 4) Fail(ulAt, "an instruction header runs past the end of the function");
    CInstruction in;
    in.in_ulAt = ulAt;
    in.in_uwOpcode = Load<UWORD>(vf_pubCode + ulAt);
    const UWORD uwModes = Load<UWORD>(vf_pubCode + ulAt + 2);
    const COpcodeRule &ocr = RuleOf(in.in_uwOpcode);
    if (!ocr.ocr_bKnown) Fail(ulAt, "opcode %1 is not an instruction of the machine", ULONG(in.in_uwOpcode));
    ULONG ulIP = ulAt + 4;
    for (INDEX i = 0; i < 4; i++) {
      const UBYTE ubMode = UBYTE((uwModes >> (4 * i)) & 15);
      if (i >= ocr.ocr_ctOperands) {
        if (ubMode != OPM_NONE) Fail(ulAt, "%1 has %2 operands, but operand %3 has mode %4", vmGetOpcodeName(in.in_uwOpcode), ocr.ocr_ctOperands, i, INDEX(ubMode));
        continue;
      }
      const INDEX ctWidth = vmGetOperandWidth(ubMode);
      if (ctWidth == 0) Fail(ulAt, "operand %1 of %2 has the invalid addressing mode %3", i, vmGetOpcodeName(in.in_uwOpcode), INDEX(ubMode));
      if (ULONG(ctWidth) > rg.rg_ulEnd - ulIP) Fail(ulAt, "operand %1 runs past the end of the function", i);
      COperand &op = in.in_aop[i];
      op.op_ubMode = ubMode;
      op.op_ulAt = ulIP;
      const UBYTE *pub = vf_pubCode + ulIP;
      if (ctWidth == 1) op.op_slValue = SBYTE(*pub);
      else if (ctWidth == 2) op.op_slValue = Load<SWORD>(pub);
      else op.op_slValue = Load<SLONG>(pub);
      ulIP += ULONG(ctWidth);
    }
    in.in_ulNext = ulIP;
    vf_abStart[ulAt] = true;
    vf_ain.push_back(in);
    ulAt = ulIP;
  }
}

// A function begins by entering its frame, a state by setting up the state's frame; the size they give is
// the frame that the operands may reach.
void CVerifier::CheckEntry(CRegion &rg) {
  if (rg.rg_eKind == RK_PROLOGUE) return;
  const CInstruction &in = vf_ain.front();
  const bool bFunction = rg.rg_eKind == RK_FUNCTION;
  const bool bEntry = bFunction ? in.in_uwOpcode == OP_CALL_ENTER || in.in_uwOpcode == OP_CALL_ENTER_RPC
                                : in.in_uwOpcode == OP_STATE_ENTER;
  if (!bEntry) {
    Fail(in.in_ulAt, "%1 begins with %2 instead of its frame entry", bFunction ? "the function" : "the state",
         vmGetOpcodeName(in.in_uwOpcode));
  }
  const SLONG slLocals = RequireConstant(in, 0, "frame size");
  if (slLocals < 0 || slLocals > VM_STACK_SIZE) Fail(in.in_ulAt, "frame size %1 does not fit the stack", slLocals);
  rg.rg_sqFrameHi = vmSlotBytes(slLocals);
}

// Branches, calls and the instructions that only a function's entry or a state's label may hold.
void CVerifier::CheckControl(const CInstruction &in, size_t iInstruction) {
  const INDEX iDistance = vmGetDistanceOperand(in.in_uwOpcode);
  if (iDistance >= 0) {
    const SLONG slDistance = RequireConstant(in, iDistance, "distance");
    const ULONG ulTarget = ULONG(SQUAD(in.in_ulNext) + slDistance);
    const SQUAD sqTarget = SQUAD(in.in_ulNext) + slDistance;
    if (sqTarget < vf_prg->rg_ulStart || sqTarget >= vf_prg->rg_ulEnd) {
      Fail(in.in_ulAt, "the branch goes to %1, outside the function", sqTarget);
    }
    if (!vf_abStart[ulTarget]) Fail(in.in_ulAt, "the branch goes to %1, inside an instruction", ulTarget);
    vf_abTarget[ulTarget] = true;
  }
  // An object whose class the machine reads (a virtual call, a state operation, a latent): the word at the
  // type offset is the object's class pointer, which OP_LPDT set, the state index after it.
  const COpcodeRule &ocr = RuleOf(in.in_uwOpcode);
  INDEX iObject = -1;
  INDEX iTypeOffset = -1;
  for (INDEX i = 0; i < ocr.ocr_ctOperands; i++) {
    if (ocr.ocr_aor[i].or_strName == "object") iObject = i;
    if (ocr.ocr_aor[i].or_strName == "typeoffset") iTypeOffset = i;
  }
  if (iObject >= 0 && iTypeOffset >= 0) {
    const SLONG slTypeOffset = RequireConstant(in, iTypeOffset, "type offset");
    CheckReach(in, iObject, slTypeOffset, VM_SLOT + 4);
    RequireObjectWord(in, iObject, slTypeOffset, WK_CLASS);
    NoteDataObject(in, iObject, slTypeOffset + VM_SLOT, 4);
    // A virtual call runs a function of the class it reads on the object: the class pointer it reads is where a
    // class whose function it may run keeps its own, not where only a member object's lies.
    if (in.in_uwOpcode == OP_CALL_VIRTUAL) {
      const std::vector<const CDataType_Function *> apdtf = CalleesOf(iInstruction);
      const bool bKept = apdtf.empty() || std::any_of(apdtf.begin(), apdtf.end(), [&](const CDataType_Function *pdtf) {
        return ClassPointerOffsetOf(ObjectClassOf(pdtf->df_tpOwner.GetType())) == slTypeOffset;
      });
      if (!bKept) {
        Fail(in.in_ulAt, "the virtual call reads the class at object offset %1, where no class whose function it may "
                         "run keeps its class pointer",
             slTypeOffset);
      }
    }
  }
  switch (in.in_uwOpcode) {
  case OP_CALL_NATIVE:
  case OP_CALL_NATIVE_SUPER:
  case OP_CALL_VIRTUAL_EXTERN:
    // Calls whose stack the code cannot show (a native call runs engine or script code, as the machine is set
    // up), and which the compiler does not make.
  case OP_LADDR_EX:
    // The address of the global whose number the operand holds, which may be one the code keeps in its frame:
    // the compiler takes a global's address with OP_LADDR of the global's operand, which the check lays out.
    Fail(in.in_ulAt, "%1 is not an instruction of compiled code", vmGetOpcodeName(in.in_uwOpcode));
  case OP_CALL: CheckCall(in, iInstruction); break;
  case OP_CALL_EXTERN:
  case OP_CALL_IMPORTED: {
    // The machine calls the global's address as a function: a variable's would run its bytes.
    const SLONG slGlobal = RequireConstant(in, 1, "global");
    const INDEX ctGlobals = vf_scm.scm_agnGlobals.ssa_ctUsed;
    if (slGlobal < 0 || slGlobal >= ctGlobals) Fail(in.in_ulAt, "the call names global %1 of %2", slGlobal, ctGlobals);
    const CMetaGlobal *pmg = vf_scm.scm_agnGlobals.ssa_pElements[slGlobal].gn_pmgGlobal;
    if (pmg != nullptr && FunctionTypeOf(pmg) == nullptr) {
      Fail(in.in_ulAt, "the call names the global %1, which is no function", CString(pmg->mg_idName.ConstData()));
    }
    break;
  }
  case OP_ADD_L2PTR: CheckPointerOffset(in); break;
  case OP_LPDT: CheckClassSet(in); break;
  case OP_DELETE: CheckDeleteTypeOffset(in); break;
  case OP_CALL_ENTER:
  case OP_CALL_ENTER_RPC:
    if (iInstruction != 0 || vf_prg->rg_eKind != RK_FUNCTION) Fail(in.in_ulAt, "a function entry stands inside the code");
    break;
  case OP_STATE_ENTER: {
    if (vf_prg->rg_eKind != RK_STATE) Fail(in.in_ulAt, "a state entry stands outside a state");
    const SLONG slLocals = RequireConstant(in, 0, "frame size");
    if (slLocals < 0 || slLocals > VM_STACK_SIZE || vmSlotBytes(slLocals) != vf_prg->rg_sqFrameHi) {
      Fail(in.in_ulAt, "the state entry sets up %1 frame bytes, not the state's %2", slLocals, vf_prg->rg_sqFrameHi);
    }
    break;
  }
  default: break;
  }
}

// A call of a module function: the record exists and has code, and the argument bytes dropped after the call
// (OP_CALL_EXIT behind the pop of the result when there is one, or OP_CALL_EXIT_L) are those the callee takes.
void CVerifier::CheckCall(const CInstruction &in, size_t iInstruction) {
  INDEX iFunctionOperand = -1;
  const COpcodeRule &ocr = RuleOf(in.in_uwOpcode);
  for (INDEX i = 0; i < ocr.ocr_ctOperands; i++)
    if (ocr.ocr_aor[i].or_strName == "function") iFunctionOperand = i;
  if (iFunctionOperand < 0) return;
  const SLONG slFunction = RequireConstant(in, iFunctionOperand, "function");
  const INDEX ctFunctions = vf_scm.scm_afnFunctions.ssa_ctUsed;
  if (slFunction < 0 || slFunction >= ctFunctions) Fail(in.in_ulAt, "the call names function %1 of %2", slFunction, ctFunctions);
  const CMetaGlobal *pmg = vf_scm.scm_afnFunctions.ssa_pElements[slFunction];
  const CDataType_Function *pdtf = FunctionTypeOf(pmg);
  if (pdtf == nullptr || pmg->mg_iCodePosition < 0) Fail(in.in_ulAt, "the call names function %1, which has no code", slFunction);
  const SQUAD sqArguments = ArgumentBytesOf(pdtf);
  SQUAD sqDropped = 0;
  for (size_t i = iInstruction + 1; i < vf_ain.size() && i <= iInstruction + 2; i++) {
    // The drop alone, or together with the pop of a 4-byte result.
    const UWORD uwOpcode = vf_ain[i].in_uwOpcode;
    if (uwOpcode != OP_CALL_EXIT && uwOpcode != OP_CALL_EXIT_L) continue;
    const INDEX iBytes = uwOpcode == OP_CALL_EXIT ? 0 : 1;
    sqDropped = vmSlotBytes(SLONG(UWORD(RequireConstant(vf_ain[i], iBytes, "argument size"))));
    break;
  }
  if (sqDropped != sqArguments) {
    Fail(in.in_ulAt, "the call of %1 drops %2 argument bytes, but the function takes %3",
         CString(pmg->mg_idName.ConstData()), sqDropped, sqArguments);
  }
}

// A function of a class sets the class of the object it runs on: to its own, or to a base's (a destructor hands
// the object so to its base's destructor). Any other class would have the object's virtual calls run functions
// laid out for another object.
void CVerifier::CheckClassSet(const CInstruction &in) {
  const SLONG slType = RequireConstant(in, 1, "type");
  const INDEX ctTypes = vf_scm.scm_adtTypes.ssa_ctUsed;
  if (slType < 0 || slType >= ctTypes) Fail(in.in_ulAt, "OP_LPDT names type %1 of %2", slType, ctTypes);
  if (in.in_aop[0].op_ubMode != OPM_THIS || vf_prg->rg_pdtClass == nullptr) {
    Fail(in.in_ulAt, "OP_LPDT sets the class of another object than the one its function runs on");
  }
  CDataType *pdt = scrStripTypedefs(vf_scm.scm_adtTypes.ssa_pElements[slType]);
  const CDataType_Struct *pdts = vf_prg->rg_pdtClass->AsStruct();
  for (INDEX iDepth = 0; pdts != nullptr && iDepth <= VF_MAX_TYPE_DEPTH; iDepth++, pdts = pdts->GetBase()) {
    if (pdts == pdt) return;
  }
  Fail(in.in_ulAt, "OP_LPDT sets the class of the object to %1, which is neither %2 nor a base of it",
       CString(pdt != nullptr ? pdt->GetNameText() : "no type"), CString(vf_prg->rg_pdtClass->GetNameText()));
}

// OP_DELETE names no object the code shows: it reads the class of whatever object the handle names at its type
// offset. That offset is where a script class of the module keeps its class pointer (the machine holds it to
// the object's own), or the read would go wherever the file says.
void CVerifier::CheckDeleteTypeOffset(const CInstruction &in) {
  const SLONG slTypeOffset = RequireConstant(in, 1, "type offset");
  if (!vf_bClassWordOffsetsFound) {
    for (const CDataType *pdt : vf_scm.scm_adtTypes) vf_setClassWordOffsets.insert(ClassWordOffsetOf(pdt));
    vf_bClassWordOffsetsFound = true;
  }
  if (slTypeOffset >= 0 && vf_setClassWordOffsets.count(slTypeOffset) != 0) return;
  Fail(in.in_ulAt, "OP_DELETE reads a class pointer at offset %1, where no script class of the module has one",
       slTypeOffset);
}

// Every label of a state is a state entry of the state's own code; the state machine resumes there.
void CVerifier::CheckStateLabels(const CRegion &rg) {
  CDataType *pdt = rg.rg_pmg->mg_tpType.GetType();
  const auto *pdss = static_cast<const CDataType_ScriptState *>(pdt);
  for (INDEX i = 0; i < pdss->dss_ctLabels; i++) {
    const ULONG ulAt = pdss->dss_pLabels[i].sl_ulFirst;
    if (!IsStartIn(ulAt, rg)) Fail(rg.rg_ulStart, "label %1 points at %2, not at an instruction of the state", i, ulAt);
    if (Load<UWORD>(vf_pubCode + ulAt) != OP_STATE_ENTER) Fail(rg.rg_ulStart, "label %1 points at %2, not at a state entry", i, ulAt);
  }
}

// The parts of every latent of the module are function entries.
void CVerifier::CheckLatents() {
  for (const CDataType *pdt : vf_scm.scm_adtTypes) {
    if (pdt == nullptr || pdt->dt_eKind != DTT_SCRIPTLATENT) continue;
    const auto *pdsl = static_cast<const CDataType_ScriptLatent *>(pdt);
    for (INDEX i = 0; i < 3; i++) {
      const ULONG ulAt = pdsl->dsl_aulScript[i];
      if (ulAt == SCR_LATENT_PART_EMPTY) continue;
      const CRegion *prg = RegionAt(ulAt);
      if (prg == nullptr || prg->rg_eKind != RK_FUNCTION) {
        errThrowF("Script module code is invalid in %1 at offset %2: the %3 part is not a function entry.",
                  CString(pdt->GetNameText()), ulAt, CString(scr_astrLatentParts[i]));
      }
      // The file names a part by its function, which must be one of this latent's.
      if (scrFindLatentPartFunction(vf_scm, pdsl, ulAt) == nullptr) {
        errThrowF("Script module code is invalid in %1 at offset %2: the %3 part is no function of the latent.",
                  CString(pdt->GetNameText()), ulAt, CString(scr_astrLatentParts[i]));
      }
    }
  }
}

bool CVerifier::IsStartIn(ULONG ulAt, const CRegion &rg) const {
  return ulAt >= rg.rg_ulStart && ulAt < rg.rg_ulEnd && vf_abStart[ulAt];
}

const CRegion *CVerifier::RegionAt(ULONG ulAt) const {
  for (const CRegion &rg : vf_arg)
    if (rg.rg_pmg != nullptr && rg.rg_ulStart == ulAt) return &rg;
  return nullptr;
}

} // namespace vfi
