#include "engine/script/ScriptVerifier.h"

#include "core/base/Exception.h"
#include "core/meta/DataType.h"
#include "core/meta/Globals.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"
#include "engine/script/VmDecoded.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// ---- the opcode table's operand lines ---------------------------------------------------------------------

// One operand as the opcode table describes it ("d:L", "distance:LS", "a"): its name, its type letters (empty
// for an address that the instruction reads or writes a counted number of bytes at) and its width.
struct COperandRule {
  std::string_view or_strName;
  std::string_view or_strType;
  ULONG or_ulWidth = 0;
  bool or_bWritten = false;
};

struct COpcodeRule {
  bool ocr_bKnown = false;
  INDEX ocr_ctOperands = 0;
  COperandRule ocr_aor[4];
  // The operands that give the count and the starting offset of an untyped one, -1 when absent. The count is
  // of bytes, or of elements of ocr_ulElement bytes, or (ocr_iElementType) of the engine type that operand
  // names.
  INDEX ocr_iCount = -1;
  INDEX ocr_iOffset = -1;
  ULONG ocr_ulElement = 1;
  INDEX ocr_iElementType = -1;
};

// The bytes of one element of the array that an element instruction addresses.
ULONG ElementBytesOf(UWORD uwOpcode) {
  switch (uwOpcode) {
  case OP_ARRAY_AT_4:
  case OP_STORE_AT_4: return 4;
  case OP_ARRAY_AT_8: return 8;
  default: return 1;
  }
}

// The most bytes a counted operand may reach: more than any frame, object, global or module data holds, and
// small enough that a count times an element's bytes is exact.
constexpr SQUAD VF_MAX_REACH = 0x7FFFFFFF;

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

const COpcodeRule &RuleOf(UWORD uwOpcode) {
  static const std::vector<COpcodeRule> s_aocr = [] {
    std::vector<COpcodeRule> aocr(static_cast<size_t>(VM_OPCODE_COUNT));
    for (INDEX i = 0; i < VM_OPCODE_COUNT; i++) aocr[size_t(i)] = MakeRule(UWORD(i));
    return aocr;
  }();
  static const COpcodeRule s_ocrUnknown;
  return uwOpcode < s_aocr.size() ? s_aocr[uwOpcode] : s_ocrUnknown;
}

// ---- the module's code, cut into functions ------------------------------------------------------------------

enum ERegionKind { RK_PROLOGUE, RK_FUNCTION, RK_STATE };

// The code of one record, from its entry up to the next record's (or the end of the code).
struct CRegion {
  ULONG rg_ulStart = 0;
  ULONG rg_ulEnd = 0;
  const CMetaGlobal *rg_pmg = nullptr;
  ERegionKind rg_eKind = RK_PROLOGUE;
  // The frame bytes its operands may reach, frame + lo up to frame + hi; this lies at VM_FRAME_THIS.
  SQUAD rg_sqFrameLo = 0;
  SQUAD rg_sqFrameHi = 0;
  // The bytes of the object this points at; -1 when the code runs on no object.
  SLONG rg_slThisSize = -1;
};

struct COperand {
  UBYTE op_ubMode = OPM_NONE;
  SLONG op_slValue = 0; // the operand's bytes, sign-extended for the signed modes
  ULONG op_ulAt = 0;
};

struct CInstruction {
  ULONG in_ulAt = 0;
  ULONG in_ulNext = 0;
  UWORD in_uwOpcode = 0;
  COperand in_aop[4];
};

// The stack bytes of a value of the type; a size from a file that no stack could hold counts as just more
// than the stack, so that sums of them stay exact.
SQUAD SlotBytesOf(CDataType *pdt) {
  pdt = scrStripTypedefs(pdt);
  if (pdt == nullptr || pdt->dt_eKind == DTT_VOID || pdt->dt_slSize <= 0) return 0;
  return vmSlotBytes(std::min<SLONG>(pdt->dt_slSize, VM_STACK_SIZE + VM_SLOT));
}

CDataType_Function *FunctionTypeOf(const CMetaGlobal *pmg) {
  CDataType *pdt = pmg != nullptr ? pmg->mg_tpType.GetType() : nullptr;
  return pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION ? static_cast<CDataType_Function *>(pdt) : nullptr;
}

// The bytes a function's caller pushes for its arguments (not its result slot).
SQUAD ArgumentBytesOf(const CDataType_Function *pdtf) {
  SQUAD sqBytes = 0;
  for (INDEX i = 0; i < pdtf->df_ctArguments; i++) sqBytes += SlotBytesOf(pdtf->df_pArguments[i].fa_tpType.GetType());
  return sqBytes;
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

bool FallsThrough(UWORD uwOpcode) {
  return uwOpcode != OP_RET && uwOpcode != OP_RET_L && uwOpcode != OP_END && uwOpcode != OP_JUMP;
}

// Module data bytes that an instruction reads as an object word, or writes.
struct CDataReach {
  SQUAD dr_sqFrom;
  SQUAD dr_sqTo;
  const CMetaGlobal *dr_pmg;
  ULONG dr_ulAt;
};

class CVerifier {
public:
  explicit CVerifier(const CScriptModule &scm)
      : vf_scm(scm), vf_pubCode(scm.scm_aubCode.ssa_pElements), vf_ulCodeSize(ULONG(scm.scm_aubCode.ssa_ctUsed)),
        vf_pubData(scm.scm_aubData.ssa_pElements), vf_ulDataSize(ULONG(scm.scm_aubData.ssa_ctUsed)) {}

  void Verify();

private:
  const CScriptModule &vf_scm;
  const UBYTE *vf_pubCode;
  ULONG vf_ulCodeSize;
  const UBYTE *vf_pubData;
  ULONG vf_ulDataSize;
  std::vector<CRegion> vf_arg;
  const CRegion *vf_prg = nullptr;        // the region being checked
  std::vector<CInstruction> vf_ain;       // its instructions
  std::vector<bool> vf_abStart;           // per code byte: an instruction of a checked region starts there
  std::vector<bool> vf_abTarget;          // per code byte: a branch goes there
  std::vector<CDataReach> vf_adrObjectWords; // data read as pointers, texts or identifiers (null in the file)
  std::vector<CDataReach> vf_adrWritten;     // data written as anything else
  // Frame slots of the region being checked that are read as pointers, and frame bytes written with values
  // of a type (a pointer's write recorded with the offset it starts at).
  struct CFrameWord {
    SQUAD fw_sqFrom;
    SQUAD fw_sqTo;
    bool fw_bPointer;
    ULONG fw_ulAt;
  };
  std::vector<CFrameWord> vf_afwPointerReads;
  std::vector<CFrameWord> vf_afwWrites;

  [[noreturn]] void Fail(ULONG ulAt, const char *strFormat, const auto &...args) const {
    const CString strWhat = strPrintF(strFormat, args...);
    const char *strFunction = vf_prg != nullptr && vf_prg->rg_pmg != nullptr ? vf_prg->rg_pmg->mg_idName.ConstData()
                                                                              : "the module's entry code";
    errThrowF("Script module code is invalid in %1 at offset %2: %3.", CString(strFunction), ulAt, strWhat);
  }

  template <class T> T Load(const UBYTE *pub) const {
    T v;
    std::memcpy(&v, pub, sizeof(T));
    return v;
  }

  void MakeRegions();
  void CheckRegion(CRegion &rg);
  void Decode(const CRegion &rg);
  void CheckEntry(CRegion &rg);
  void CheckOperand(const CInstruction &in, INDEX iOperand);
  void CheckReach(const CInstruction &in, INDEX iOperand, SQUAD sqStart, SQUAD sqWidth);
  SQUAD ReachOf(const CInstruction &in, SLONG slCount, ULONG ulElement) const;
  SQUAD CountedReachOf(const CInstruction &in) const;
  void CheckArrayAddress(size_t iInstruction);
  void NoteFrameWord(const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqWidth);
  void CheckFramePointers();
  void CheckFrameReach(const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqTo, bool bWritten);
  bool ConstantOf(const CInstruction &in, INDEX iOperand, SLONG &slValue) const;
  SLONG RequireConstant(const CInstruction &in, INDEX iOperand, const char *strWhat) const;
  void CheckControl(const CInstruction &in, size_t iInstruction);
  void CheckCall(const CInstruction &in, size_t iInstruction);
  void CheckLoadAt(const CInstruction &in);
  void CheckStateLabels(const CRegion &rg);
  void CheckLatents();
  void CheckDataWrites();
  bool IsStartIn(ULONG ulAt, const CRegion &rg) const;
  const CRegion *RegionAt(ULONG ulAt) const;
};

void CVerifier::Verify() {
  MakeRegions();
  vf_abStart.assign(size_t(vf_ulCodeSize) + 1, false);
  vf_abTarget.assign(size_t(vf_ulCodeSize) + 1, false);
  for (CRegion &rg : vf_arg) CheckRegion(rg);
  vf_prg = nullptr;
  CheckLatents();
  CheckDataWrites();
}

// An object word of the data stays what the machine put there: no instruction writes other bytes over it.
void CVerifier::CheckDataWrites() {
  for (const CDataReach &drWrite : vf_adrWritten) {
    for (const CDataReach &drWord : vf_adrObjectWords) {
      if (drWrite.dr_sqFrom >= drWord.dr_sqTo || drWord.dr_sqFrom >= drWrite.dr_sqTo) continue;
      errThrowF("Script module code is invalid in %1 at offset %2: it writes data bytes %3 to %4, which %5 at "
                "offset %6 reads as an object word.",
                CString(drWrite.dr_pmg != nullptr ? drWrite.dr_pmg->mg_idName.ConstData() : "the module's entry code"),
                drWrite.dr_ulAt, drWrite.dr_sqFrom, drWrite.dr_sqTo,
                CString(drWord.dr_pmg != nullptr ? drWord.dr_pmg->mg_idName.ConstData() : "the module's entry code"),
                drWord.dr_ulAt);
    }
  }
}

// Every record with code starts a region; the bytes before the first record are the module's own entry code
// (the OP_END that the outermost frames return to).
void CVerifier::MakeRegions() {
  std::vector<CRegion> arg;
  for (const CMetaGlobal *pmg : vf_scm.scm_afnFunctions) {
    if (pmg == nullptr || pmg->mg_iCodePosition < 0) continue;
    CRegion rg;
    rg.rg_pmg = pmg;
    vf_prg = &rg;
    if (ULONG(pmg->mg_iCodePosition) >= vf_ulCodeSize) Fail(ULONG(pmg->mg_iCodePosition), "the entry lies past the code");
    rg.rg_ulStart = ULONG(pmg->mg_iCodePosition);
    CDataType *pdt = pmg->mg_tpType.GetType();
    if (pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION) {
      const auto *pdtf = static_cast<CDataType_Function *>(pdt);
      rg.rg_eKind = RK_FUNCTION;
      rg.rg_sqFrameLo = VM_FRAME_THIS - SlotBytesOf(pdtf->df_tpReturn.GetType()) - ArgumentBytesOf(pdtf);
      CDataType *pdtClass = ObjectClassOf(pdtf->df_tpOwner.GetType());
      if (pdtClass != nullptr) rg.rg_slThisSize = std::max<SLONG>(pdtClass->dt_slSize, 0);
    } else if (pdt != nullptr && pdt->dt_eKind == DTT_SCRIPTSTATE) {
      rg.rg_eKind = RK_STATE;
      rg.rg_sqFrameLo = VM_FRAME_THIS;
      CDataType *pdtClass = ObjectClassOf(pdt);
      if (pdtClass != nullptr) rg.rg_slThisSize = std::max<SLONG>(pdtClass->dt_slSize, 0);
    } else {
      // A variable's index word is no code position.
      continue;
    }
    arg.push_back(rg);
  }
  vf_prg = nullptr;
  std::sort(arg.begin(), arg.end(), [](const CRegion &a, const CRegion &b) { return a.rg_ulStart < b.rg_ulStart; });
  for (size_t i = 0; i + 1 < arg.size(); i++) {
    if (arg[i].rg_ulStart == arg[i + 1].rg_ulStart) {
      vf_prg = &arg[i + 1];
      Fail(arg[i].rg_ulStart, "its entry is the entry of %1 too", CString(arg[i].rg_pmg->mg_idName.ConstData()));
    }
  }
  vf_arg.clear();
  const ULONG ulFirst = arg.empty() ? vf_ulCodeSize : arg.front().rg_ulStart;
  if (ulFirst > 0) {
    CRegion rg;
    rg.rg_ulEnd = ulFirst;
    vf_arg.push_back(rg);
  }
  for (size_t i = 0; i < arg.size(); i++) {
    arg[i].rg_ulEnd = i + 1 < arg.size() ? arg[i + 1].rg_ulStart : vf_ulCodeSize;
    vf_arg.push_back(arg[i]);
  }
}

void CVerifier::CheckRegion(CRegion &rg) {
  vf_prg = &rg;
  vf_afwPointerReads.clear();
  vf_afwWrites.clear();
  Decode(rg);
  CheckEntry(rg);
  for (size_t i = 0; i < vf_ain.size(); i++) {
    const CInstruction &in = vf_ain[i];
    for (INDEX iOperand = 0; iOperand < RuleOf(in.in_uwOpcode).ocr_ctOperands; iOperand++) CheckOperand(in, iOperand);
    CheckControl(in, i);
  }
  // With every branch of the region known, the element addresses and the checks of their indices.
  for (size_t i = 0; i < vf_ain.size(); i++)
    if (vf_ain[i].in_uwOpcode == OP_ARRAY) CheckArrayAddress(i);
  CheckFramePointers();
  // The code may not run on into the next function's entry.
  const UWORD uwLast = vf_ain.back().in_uwOpcode;
  if (FallsThrough(uwLast)) {
    Fail(vf_ain.back().in_ulAt, "the last instruction (%1) runs on past the end of the function", vmGetOpcodeName(uwLast));
  }
  if (rg.rg_eKind == RK_STATE) CheckStateLabels(rg);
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

bool CVerifier::ConstantOf(const CInstruction &in, INDEX iOperand, SLONG &slValue) const {
  const COperand &op = in.in_aop[iOperand];
  if (op.op_ubMode != OPM_DATA) return false;
  const ULONG ulOffset = ULONG(op.op_slValue);
  if (UQUAD(ulOffset) + 4 > UQUAD(vf_ulDataSize)) return false;
  slValue = Load<SLONG>(vf_pubData + ulOffset);
  return true;
}

// The value of an operand that the verifier relies on (a distance, a function, a frame size): a constant of
// the module's data, read as it is in the file.
SLONG CVerifier::RequireConstant(const CInstruction &in, INDEX iOperand, const char *strWhat) const {
  SLONG slValue = 0;
  if (!ConstantOf(in, iOperand, slValue)) Fail(in.in_ulAt, "the %1 of %2 is not a constant of the module", strWhat, vmGetOpcodeName(in.in_uwOpcode));
  return slValue;
}

void CVerifier::CheckFrameReach(const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqTo, bool bWritten) {
  const CRegion &rg = *vf_prg;
  if (sqFrom < rg.rg_sqFrameLo || sqTo > rg.rg_sqFrameHi) {
    Fail(in.in_ulAt, "operand %1 reaches frame bytes %2 to %3, outside the frame (%4 to %5)", iOperand, sqFrom, sqTo,
         rg.rg_sqFrameLo, rg.rg_sqFrameHi);
  }
  // The return word and the caller's frame pointer belong to the call, and this to the caller.
  const SQUAD sqLinkFrom = bWritten ? VM_FRAME_THIS : VM_FRAME_RETURN;
  if (sqFrom < 0 && sqTo > sqLinkFrom && !(sqFrom == sqTo)) {
    Fail(in.in_ulAt, "operand %1 %2 the frame's link words", iOperand, bWritten ? "writes" : "reads");
  }
}

// The bytes that count elements of the given size take; a count that no array could hold is refused here,
// before any sum is made of it.
SQUAD CVerifier::ReachOf(const CInstruction &in, SLONG slCount, ULONG ulElement) const {
  // Two 32-bit factors: the product fits 64 unsigned bits.
  const UQUAD uqReach = UQUAD(ULONG(slCount)) * UQUAD(ulElement);
  if (uqReach > UQUAD(VF_MAX_REACH)) {
    Fail(in.in_ulAt, "the count of %1 is %2 elements of %3 bytes, more than any array holds",
         vmGetOpcodeName(in.in_uwOpcode), ULONG(slCount), ulElement);
  }
  return SQUAD(uqReach);
}

// The bytes that an untyped operand reaches: the instruction's count of bytes or elements. The count must be
// a constant of the module, as the code generator writes it: a count the code could change would let the
// instruction reach past what the check saw.
SQUAD CVerifier::CountedReachOf(const CInstruction &in) const {
  const COpcodeRule &ocr = RuleOf(in.in_uwOpcode);
  const SLONG slCount = RequireConstant(in, ocr.ocr_iCount, "count");
  ULONG ulElement = ocr.ocr_ulElement;
  if (ocr.ocr_iElementType >= 0) {
    const SLONG slType = RequireConstant(in, ocr.ocr_iElementType, "type name");
    const INDEX ctTypes = vf_scm.scm_atnTypeNames.ssa_ctUsed;
    if (slType < 0 || slType >= ctTypes) Fail(in.in_ulAt, "%1 names type %2 of %3", vmGetOpcodeName(in.in_uwOpcode), slType, ctTypes);
    const CDataType *pdt = vf_scm.scm_atnTypeNames.ssa_pElements[slType].tn_pdtType;
    // A type without a size stops the instruction before it touches anything.
    ulElement = pdt != nullptr && pdt->dt_slSize > 0 ? ULONG(pdt->dt_slSize) : 0;
  }
  return ReachOf(in, slCount, ulElement);
}

void CVerifier::CheckOperand(const CInstruction &in, INDEX iOperand) {
  const COpcodeRule &ocr = RuleOf(in.in_uwOpcode);
  const COperandRule &orr = ocr.ocr_aor[iOperand];
  // An untyped operand reaches the bytes that the instruction's count (and offset) give.
  SQUAD sqStart = 0;
  SQUAD sqWidth = orr.or_ulWidth;
  if (orr.or_strType.empty()) {
    if (ocr.ocr_iCount >= 0) sqWidth = CountedReachOf(in);
    if (ocr.ocr_iOffset >= 0) sqStart = RequireConstant(in, ocr.ocr_iOffset, "offset");
  }
  CheckReach(in, iOperand, sqStart, sqWidth);
}

// The bytes sqStart to sqStart + sqWidth of the operand lie in what its mode addresses: the frame, the
// object, the module's data, the global's variable, a table entry of the operand's type.
void CVerifier::CheckReach(const CInstruction &in, INDEX iOperand, SQUAD sqStart, SQUAD sqWidth) {
  const COperandRule &orr = RuleOf(in.in_uwOpcode).ocr_aor[iOperand];
  const COperand &op = in.in_aop[iOperand];
  const bool bTyped = !orr.or_strType.empty();
  const bool bObjectWord = orr.or_strType == "S" || orr.or_strType == "ID" || orr.or_strType == "P";
  switch (op.op_ubMode) {
  case OPM_FRAME_S8:
  case OPM_FRAME_S16: {
    const SQUAD sqFrom = SQUAD(op.op_slValue) + sqStart;
    CheckFrameReach(in, iOperand, sqFrom, sqFrom + sqWidth, orr.or_bWritten);
    NoteFrameWord(in, iOperand, sqFrom, sqWidth);
    break;
  }
  case OPM_FRAME_RELATIVE: CheckFrameReach(in, iOperand, op.op_slValue, SQUAD(op.op_slValue) + 4, false); break;
  case OPM_FRAME_POINTER:
  case OPM_FRAME_POINTER_S32:
    CheckFrameReach(in, iOperand, op.op_slValue, SQUAD(op.op_slValue) + VM_SLOT, false);
    vf_afwPointerReads.push_back({op.op_slValue, SQUAD(op.op_slValue) + VM_SLOT, true, in.in_ulAt});
    break;
  case OPM_THIS: {
    if (vf_prg->rg_slThisSize < 0) Fail(in.in_ulAt, "operand %1 addresses the object, but the function runs on none", iOperand);
    const SQUAD sqFrom = SQUAD(op.op_slValue) + sqStart;
    if (sqFrom < 0 || sqFrom + sqWidth > vf_prg->rg_slThisSize) {
      Fail(in.in_ulAt, "operand %1 reaches object bytes %2 to %3, outside the object's %4", iOperand, sqFrom,
           sqFrom + sqWidth, vf_prg->rg_slThisSize);
    }
    break;
  }
  case OPM_DATA: {
    const SQUAD sqFrom = SQUAD(ULONG(op.op_slValue)) + sqStart;
    if (sqFrom < 0 || sqFrom + sqWidth > SQUAD(vf_ulDataSize)) {
      Fail(in.in_ulAt, "operand %1 reaches data bytes %2 to %3, past the module's %4", iOperand, sqFrom, sqFrom + sqWidth,
           vf_ulDataSize);
    }
    const CDataReach dr = {sqFrom, sqFrom + sqWidth, vf_prg->rg_pmg, in.in_ulAt};
    if (bObjectWord) {
      // Pointers, texts and identifiers live in memory the machine made: of the file's bytes only the null
      // one (a null pointer, the empty text) is taken, or written over (which frees what was there).
      if (!std::all_of(vf_pubData + sqFrom, vf_pubData + sqFrom + sqWidth, [](UBYTE ub) { return ub == 0; })) {
        Fail(in.in_ulAt, "operand %1 of %2 takes a value of type %3 from the module's data", iOperand,
             vmGetOpcodeName(in.in_uwOpcode), CString(std::string(orr.or_strType).c_str()));
      }
      vf_adrObjectWords.push_back(dr);
    } else if (orr.or_bWritten) {
      vf_adrWritten.push_back(dr);
    }
    break;
  }
  case OPM_GLOBAL: {
    const ULONG ulIndex = ULONG(op.op_slValue);
    const INDEX ctGlobals = vf_scm.scm_agnGlobals.ssa_ctUsed;
    if (ulIndex >= ULONG(ctGlobals)) Fail(in.in_ulAt, "operand %1 names global %2 of %3", iOperand, ulIndex, ctGlobals);
    const CMetaGlobal *pmg = vf_scm.scm_agnGlobals.ssa_pElements[ulIndex].gn_pmgGlobal;
    // An unnamed global is a null address, which the machine turns into its dummy.
    if (pmg == nullptr) break;
    CDataType *pdt = scrStripTypedefs(pmg->mg_tpType.GetType());
    // A global whose variable has no size (a function, an unknown type) gives no bytes to reach.
    const SLONG slSize = pdt != nullptr ? std::max<SLONG>(pdt->dt_slSize, 0) : 0;
    if (sqStart < 0 || (sqStart + sqWidth > slSize && (slSize > 0 || !bTyped))) {
      Fail(in.in_ulAt, "operand %1 uses bytes %2 to %3 of the global %4, which has %5", iOperand, sqStart,
           sqStart + sqWidth, CString(pmg->mg_idName.ConstData()), slSize);
    }
    break;
  }
  case OPM_STRING:
  case OPM_IDENT: {
    const bool bString = op.op_ubMode == OPM_STRING;
    const INDEX ct = bString ? vf_scm.scm_astrStrings.ssa_ctUsed : vf_scm.scm_aidIdents.ssa_ctUsed;
    if (op.op_slValue < 0 || op.op_slValue >= ct) {
      Fail(in.in_ulAt, "operand %1 names %2 %3 of %4", iOperand, bString ? "string" : "identifier", op.op_slValue, ct);
    }
    // A table entry is an object: only an operand of its type (or one that takes its address) may use it.
    const std::string_view strType = bString ? "S" : "ID";
    if (bTyped ? orr.or_strType != strType : sqWidth != 0) {
      Fail(in.in_ulAt, "operand %1 uses a %2 as a value of another type", iOperand, bString ? "string" : "identifier");
    }
    break;
  }
  default: break;
  }
}

// A frame operand's bytes as the pointer check sees them: a pointer that is read, or a value of a type that is
// written. Counted block copies are not values of a
// type: they move whole objects, pointers and all.
void CVerifier::NoteFrameWord(const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqWidth) {
  const COperandRule &orr = RuleOf(in.in_uwOpcode).ocr_aor[iOperand];
  if (orr.or_strType.empty() || sqWidth <= 0) return;
  const bool bPointer = orr.or_strType == "P";
  if (orr.or_bWritten) {
    vf_afwWrites.push_back({sqFrom, sqFrom + sqWidth, bPointer, in.in_ulAt});
  } else if (bPointer) {
    vf_afwPointerReads.push_back({sqFrom, sqFrom + sqWidth, true, in.in_ulAt});
  }
}

// A pointer that the code reads from its frame is one the machine made: the slot starts zero (null) and only
// pointers are written there, each over the whole slot. A value of another type written over any of its
// bytes, or a pointer written across it, would make an address out of the code's own numbers.
void CVerifier::CheckFramePointers() {
  if (vf_afwPointerReads.empty()) return;
  std::sort(vf_afwWrites.begin(), vf_afwWrites.end(),
            [](const CFrameWord &a, const CFrameWord &b) { return a.fw_sqFrom < b.fw_sqFrom; });
  SQUAD sqWidest = 0;
  for (const CFrameWord &fw : vf_afwWrites) sqWidest = std::max(sqWidest, fw.fw_sqTo - fw.fw_sqFrom);
  for (const CFrameWord &fwRead : vf_afwPointerReads) {
    // The writes that can reach the slot start less than the widest write before it.
    auto it = std::lower_bound(vf_afwWrites.begin(), vf_afwWrites.end(), fwRead.fw_sqFrom - sqWidest,
                               [](const CFrameWord &fw, SQUAD sq) { return fw.fw_sqFrom < sq; });
    for (; it != vf_afwWrites.end() && it->fw_sqFrom < fwRead.fw_sqTo; ++it) {
      if (it->fw_sqTo <= fwRead.fw_sqFrom) continue;
      if (it->fw_bPointer && it->fw_sqFrom == fwRead.fw_sqFrom && it->fw_sqTo == fwRead.fw_sqTo) continue;
      Fail(it->fw_ulAt, "it writes frame bytes %1 to %2 over the pointer at frame offset %3 that offset %4 reads",
           it->fw_sqFrom, it->fw_sqTo, fwRead.fw_sqFrom, fwRead.fw_ulAt);
    }
  }
}

bool SameOperand(const COperand &a, const COperand &b) { return a.op_ubMode == b.op_ubMode && a.op_slValue == b.op_slValue; }

// Whether two operands may name overlapping bytes: frame slots by their offsets, anything else by sameness.
bool MayOverlap(const COperand &a, SQUAD sqWidthA, const COperand &b, SQUAD sqWidthB) {
  const auto bFrame = [](const COperand &op) { return op.op_ubMode == OPM_FRAME_S8 || op.op_ubMode == OPM_FRAME_S16; };
  if (bFrame(a) && bFrame(b)) return a.op_slValue < b.op_slValue + sqWidthB && b.op_slValue < a.op_slValue + sqWidthA;
  return SameOperand(a, b);
}

// OP_ARRAY adds index times element size to its base unchecked; what keeps the address inside the array is
// the OP_ARRAY_CHECK that the code generator puts right before it (or before the OP_LADDR that takes the
// array's address), which turns an index outside the count into -1. So the check must be there, on the same
// index, with no branch into the instructions after it and nothing between that writes the index; and when
// the base is the address just taken, the count's elements must lie inside the array's operand.
void CVerifier::CheckArrayAddress(size_t iInstruction) {
  const CInstruction &inArray = vf_ain[iInstruction];
  const COperand &opIndex = inArray.in_aop[1];
  const COperand &opBase = inArray.in_aop[3];
  const CInstruction *pinAddress = nullptr;
  size_t iCheck = iInstruction;
  if (iCheck > 0 && vf_ain[iCheck - 1].in_uwOpcode == OP_LADDR && SameOperand(vf_ain[iCheck - 1].in_aop[0], opBase)) {
    pinAddress = &vf_ain[--iCheck];
  }
  const CInstruction *pinCheck = iCheck > 0 && vf_ain[iCheck - 1].in_uwOpcode == OP_ARRAY_CHECK ? &vf_ain[iCheck - 1] : nullptr;
  if (pinCheck == nullptr || !SameOperand(pinCheck->in_aop[1], opIndex) || !SameOperand(pinCheck->in_aop[2], opIndex)) {
    Fail(inArray.in_ulAt, "the index of OP_ARRAY is not checked by an OP_ARRAY_CHECK right before it");
  }
  for (size_t i = iCheck; i <= iInstruction; i++) {
    if (vf_abTarget[vf_ain[i].in_ulAt]) {
      Fail(inArray.in_ulAt, "a branch goes to %1, between the check of the index and OP_ARRAY", vf_ain[i].in_ulAt);
    }
  }
  if (pinAddress != nullptr && MayOverlap(pinAddress->in_aop[0], VM_SLOT, opIndex, 4)) {
    Fail(inArray.in_ulAt, "the address of the array is written over the checked index");
  }
  const SLONG slCount = RequireConstant(*pinCheck, 0, "count");
  const SLONG slElement = RequireConstant(inArray, 2, "element size");
  const SQUAD sqReach = ReachOf(*pinCheck, slCount, ULONG(slElement));
  // A base that is not the address just taken is a pointer (an array inside an object reached through one),
  // whose bytes are the pointer's own business, as for every access through a pointer.
  if (pinAddress != nullptr) CheckReach(*pinAddress, 1, 0, sqReach);
}

bool CVerifier::IsStartIn(ULONG ulAt, const CRegion &rg) const {
  return ulAt >= rg.rg_ulStart && ulAt < rg.rg_ulEnd && vf_abStart[ulAt];
}

const CRegion *CVerifier::RegionAt(ULONG ulAt) const {
  for (const CRegion &rg : vf_arg)
    if (rg.rg_pmg != nullptr && rg.rg_ulStart == ulAt) return &rg;
  return nullptr;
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
  switch (in.in_uwOpcode) {
  case OP_CALL: CheckCall(in, iInstruction); break;
  case OP_LOAD_AT_1:
  case OP_LOAD_AT_4:
  case OP_LOAD_AT_S: CheckLoadAt(in); break;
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

// An element load reads up to count elements from the array's start: the count is a constant of the module, and
// that many elements lie within the frame, the module's data or the object. An array behind a pointer has no
// size known here and is refused, and so is an array of strings in the module's data (objects are not taken
// from the file).
void CVerifier::CheckLoadAt(const CInstruction &in) {
  const bool bString = in.in_uwOpcode == OP_LOAD_AT_S;
  const SQUAD sqElement = in.in_uwOpcode == OP_LOAD_AT_1 ? 1 : bString ? SQUAD(sizeof(CString)) : 4;
  const SQUAD sqBytes = SQUAD(ULONG(RequireConstant(in, 3, "element count"))) * sqElement;
  const COperand &op = in.in_aop[1];
  switch (op.op_ubMode) {
  case OPM_FRAME_S8:
  case OPM_FRAME_S16: CheckFrameReach(in, 1, op.op_slValue, SQUAD(op.op_slValue) + sqBytes, false); break;
  case OPM_DATA: {
    const SQUAD sqFrom = SQUAD(ULONG(op.op_slValue));
    if (bString) Fail(in.in_ulAt, "%1 takes strings from the module's data", vmGetOpcodeName(in.in_uwOpcode));
    if (sqFrom + sqBytes > SQUAD(vf_ulDataSize)) {
      Fail(in.in_ulAt, "the array of %1 reaches data bytes %2 to %3, past the module's %4",
           vmGetOpcodeName(in.in_uwOpcode), sqFrom, sqFrom + sqBytes, vf_ulDataSize);
    }
    break;
  }
  case OPM_THIS: {
    const SQUAD sqFrom = op.op_slValue;
    if (sqFrom < 0 || sqFrom + sqBytes > vf_prg->rg_slThisSize) {
      Fail(in.in_ulAt, "the array of %1 reaches object bytes %2 to %3, outside the object's %4",
           vmGetOpcodeName(in.in_uwOpcode), sqFrom, sqFrom + sqBytes, vf_prg->rg_slThisSize);
    }
    break;
  }
  default:
    Fail(in.in_ulAt, "the array of %1 has addressing mode %2, whose size is not known", vmGetOpcodeName(in.in_uwOpcode),
         INDEX(op.op_ubMode));
  }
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
    }
  }
}

} // namespace

void scrVerifyModuleCode(const CScriptModule &scm) {
  CVerifier vf(scm);
  vf.Verify();
}
