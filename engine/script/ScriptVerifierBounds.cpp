// The code check's bounds of the values it takes from a module file: the sizes of types, the records' regions
// of code, the constants of the module's data, and what each operand reaches in the frame, the object, the
// data, a global or behind a pointer; and the writes that the data's object words and constants are kept from.
//
// What the check takes from the file or from the module's data, and what bounds each value or keeps it:
//  - the code's bytes (opcodes, modes, operands): decoded by the opcode table inside their function; no
//    instruction writes code;
//  - the records' code positions: inside the code, one function or state per entry, a variable's none;
//  - the sizes of types: the reader holds each to what the type is made of (a pointer is an address, an
//    array its elements, a class as far as its base and members reach, up to the next slot), a function, a
//    state, a latent and void to no value, which the check counts as none whatever their size word says;
//  - the offsets and types of members: inside their class (the reader); members laid over each other are
//    followed up to 32 levels and four million parts; a string or an identifier member the code uses at its
//    type's alignment (the check of code);
//  - the arguments and the result of a function type: the frame below this, each at most a stack's worth;
//  - the counts and entries of the type's tables (members, arguments, virtual functions): an index inside
//    its table, an entry a record of the module or none;
//  - a class's virtual function table: as the compiler fills it, its base's slots first (past an adapter
//    base), each the base's function or the class's override of it with the same signature, then one slot
//    for each function the class adds, in the order it declares them; a slot may be empty (the file leaves
//    out an entry that nothing numbered, another module's function), and a call of it is refused as it runs;
//  - state labels and latent parts: state entries and function entries of their own code;
//  - the indices of strings, identifiers, globals, type names and functions: inside their tables;
//  - constants of the data (frame sizes, branch distances, counts, element sizes, offsets, type offsets,
//    argument bytes, function, global and type numbers, virtual indices, fill bytes): inside the data, read
//    as the file has them, and kept from every write of the data that the code shows (an instruction's, a
//    called function's into its object, a state operation's into its object's state);
//  - object words in the data: zero bytes in the file, written only as words of their kind.

#include "engine/script/ScriptVerifierInternal.h"

#include "core/meta/TypeNames.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vfi {

namespace {

const char *DataReachOwner(const CDataReach &dr) {
  return dr.dr_pmg != nullptr ? dr.dr_pmg->mg_idName.ConstData() : "the module's entry code";
}

// Data reaches sorted by their first byte, each with the furthest-reaching one among it and those before it:
// a write overlaps one exactly when, of those that start before its end, the furthest ends past its start.
// So a file with many writes and many reaches costs their sort, not their product.
class CDataReaches {
public:
  explicit CDataReaches(const std::vector<CDataReach> &adr) : drs_padr(&adr) {
    drs_aFurthest.reserve(adr.size());
    for (size_t i = 0; i < adr.size(); i++) drs_aFurthest.push_back({adr[i].dr_sqFrom, i});
    std::sort(drs_aFurthest.begin(), drs_aFurthest.end());
    for (size_t i = 1; i < drs_aFurthest.size(); i++) {
      if (adr[drs_aFurthest[i - 1].second].dr_sqTo > adr[drs_aFurthest[i].second].dr_sqTo) {
        drs_aFurthest[i].second = drs_aFurthest[i - 1].second;
      }
    }
  }
  // A reach that the bytes overlap, or null.
  const CDataReach *Overlapping(const CDataReach &dr) const {
    const auto it = std::lower_bound(drs_aFurthest.begin(), drs_aFurthest.end(), dr.dr_sqTo,
                                     [](const std::pair<SQUAD, size_t> &p, SQUAD sq) { return p.first < sq; });
    if (it == drs_aFurthest.begin()) return nullptr;
    const CDataReach &drFurthest = (*drs_padr)[std::prev(it)->second];
    return drFurthest.dr_sqTo > dr.dr_sqFrom && dr.dr_sqTo > dr.dr_sqFrom ? &drFurthest : nullptr;
  }

private:
  const std::vector<CDataReach> *drs_padr;
  std::vector<std::pair<SQUAD, size_t>> drs_aFurthest; // first byte, the furthest reach up to it
};

// The short name of a record "Class::Name".
std::string_view ShortNameOf(const CMetaGlobal *pmg) {
  const std::string_view str = pmg->mg_idName.ConstData();
  const size_t iColon = str.rfind(':');
  return iColon != std::string_view::npos ? str.substr(iColon + 1) : str;
}

CDataType_Function *FunctionOf(CDataType *pdt) {
  pdt = scrStripTypedefs(pdt);
  return pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION ? static_cast<CDataType_Function *>(pdt) : nullptr;
}

CString TypeNameOf(const CTypePtr &tp) {
  CDataType *pdt = tp.GetType();
  return pdt != nullptr ? mdtGetTypeName(pdt) : CString(tp.GetName().ConstData());
}

// What an override must keep of the function it overrides: the caller pushes the arguments and pops the
// result by the slot's function.
bool SameSignature(const CDataType_Function *pdtfA, const CDataType_Function *pdtfB) {
  if (pdtfA->df_ctArguments != pdtfB->df_ctArguments) return false;
  if (TypeNameOf(pdtfA->df_tpReturn) != TypeNameOf(pdtfB->df_tpReturn)) return false;
  for (INDEX i = 0; i < pdtfA->df_ctArguments; i++) {
    if (TypeNameOf(pdtfA->df_pArguments[i].fa_tpType) != TypeNameOf(pdtfB->df_pArguments[i].fa_tpType)) return false;
  }
  return true;
}

// The table a class's table begins with: an adapter base lends the class none of its own.
CDataType_Struct *TableBaseOf(const CDataType_Struct *pdts) {
  CDataType_Struct *pdtsBase = pdts->GetBase();
  if (pdtsBase != nullptr && (pdtsBase->dt_ulFlags & DTF_ADAPTER) != 0) pdtsBase = pdtsBase->GetBase();
  return pdtsBase;
}

bool IsClassOrBase(const CDataType *pdtOwner, const CDataType_Struct *pdts) {
  for (INDEX iDepth = 0; pdts != nullptr && iDepth <= VF_MAX_TYPE_DEPTH; iDepth++, pdts = pdts->GetBase()) {
    if (pdtOwner == pdts) return true;
  }
  return false;
}

// One class's table, which the machine takes a virtual call's function from by the index alone: an entry
// that is no function, another class's or one of another signature would run with an object, arguments and
// a result laid out for another.
class CVirtualTableCheck {
public:
  explicit CVirtualTableCheck(CDataType_Struct *pdts) : vt_pdts(pdts), vt_strClass(pdts->GetNameText()) {}

  void Check() {
    CDataType_Struct *pdtsBase = TableBaseOf(vt_pdts);
    const INDEX ctInherited = pdtsBase != nullptr ? pdtsBase->dst_ctVirtualFunctions : 0;
    const INDEX ctTable = vt_pdts->dst_ctVirtualFunctions;
    // Refused before the base's table is walked, so that no class costs more than its own table's slots.
    if (ctTable < ctInherited) {
      errThrowF("Script module code is invalid: the virtual function table of class %1 has %2 slots, fewer than its "
                "base's %3.",
                vt_strClass, ctTable, ctInherited);
    }
    std::unordered_map<std::string_view, INDEX> mapInherited;
    for (INDEX i = 0; i < ctInherited; i++) {
      const CMetaGlobal *pmg = pdtsBase->dst_ppmgVirtualFunctions[i];
      if (pmg != nullptr) mapInherited.emplace(ShortNameOf(pmg), i);
    }
    // The class's own functions by name, and those that override none, which take the slots after the base's.
    std::vector<CDataType_Function *> apdtfAdded;
    for (INDEX i = 0; i < vt_pdts->dst_ctFunctions; i++) {
      CDataType_Function *pdtf = FunctionOf(vt_pdts->dst_ptpFunctions[i].GetType());
      if (pdtf == nullptr) continue;
      const std::string_view strName = pdtf->GetNameText();
      vt_mapOwn.emplace(strName, pdtf);
      if (mapInherited.count(strName) == 0) apdtfAdded.push_back(pdtf);
    }
    if (ctTable != ctInherited + INDEX(apdtfAdded.size())) RefuseCount(ctInherited, ctInherited + INDEX(apdtfAdded.size()));
    for (INDEX i = 0; i < ctInherited; i++) CheckInherited(i, pdtsBase->dst_ppmgVirtualFunctions[i]);
    for (INDEX i = ctInherited; i < ctTable; i++) CheckAdded(i, apdtfAdded[size_t(i - ctInherited)]);
  }

private:
  CDataType_Struct *vt_pdts;
  CString vt_strClass;
  std::unordered_map<std::string_view, CDataType_Function *> vt_mapOwn;

  [[noreturn]] void RefuseCount(INDEX ctInherited, INDEX ctMade) const {
    errThrowF("Script module code is invalid: the virtual function table of class %1 has %2 slots, where its base's "
              "%3 and the %4 it adds make %5.",
              vt_strClass, vt_pdts->dst_ctVirtualFunctions, ctInherited, ctMade - ctInherited, ctMade);
  }

  [[noreturn]] void Refuse(INDEX iSlot, const CString &strWhat) const {
    errThrowF("Script module code is invalid: slot %1 of the virtual function table of class %2 %3.", iSlot, vt_strClass,
              strWhat);
  }

  // The entry (not empty) as a function of the class or of a base, or the refusal.
  CDataType_Function *FunctionIn(INDEX iSlot, const CMetaGlobal *pmg) const {
    const CString strEntry = pmg->mg_idName.ConstData();
    CDataType_Function *pdtf = FunctionOf(pmg->mg_tpType.GetType());
    if (pdtf == nullptr) Refuse(iSlot, strPrintF("holds %1, which is not a function", strEntry));
    const CDataType *pdtOwner = scrStripTypedefs(pdtf->df_tpOwner.GetType());
    if (!IsClassOrBase(pdtOwner, vt_pdts)) {
      Refuse(iSlot, strPrintF("holds %1, a function of %2, which is neither %3 nor a base of it", strEntry,
                              CString(pdtOwner != nullptr ? pdtOwner->GetNameText() : "no class"), vt_strClass));
    }
    return pdtf;
  }

  // A slot of the base's table: the class's override of the base's function, else the base's function.
  void CheckInherited(INDEX iSlot, const CMetaGlobal *pmgBase) {
    const CMetaGlobal *pmg = vt_pdts->dst_ppmgVirtualFunctions[iSlot];
    if (pmg == nullptr) return;
    const CDataType_Function *pdtfOverride = nullptr;
    if (pmgBase != nullptr) {
      const auto it = vt_mapOwn.find(ShortNameOf(pmgBase));
      if (it != vt_mapOwn.end()) pdtfOverride = it->second;
    }
    if (pdtfOverride == nullptr && pmg == pmgBase) return;
    if (pmgBase == nullptr) Refuse(iSlot, strPrintF("holds %1, where its base's table has none", CString(pmg->mg_idName.ConstData())));
    const CString strBase = pmgBase->mg_idName.ConstData();
    const CString strBelongs = pdtfOverride != nullptr ? vt_strClass + "::" + pdtfOverride->GetNameText() : strBase;
    CDataType_Function *pdtf = FunctionIn(iSlot, pmg);
    const CDataType_Function *pdtfBase = FunctionOf(pmgBase->mg_tpType.GetType());
    if (pdtfBase != nullptr && !SameSignature(pdtf, pdtfBase)) {
      Refuse(iSlot, strPrintF("holds %1, whose signature is not that of %2", CString(pmg->mg_idName.ConstData()), strBase));
    }
    if (pdtf != pdtfOverride) {
      Refuse(iSlot, strPrintF("holds %1, where %2 belongs", CString(pmg->mg_idName.ConstData()), strBelongs));
    }
  }

  // A slot after the base's: the function the class adds there.
  void CheckAdded(INDEX iSlot, CDataType_Function *pdtfAdded) {
    const CMetaGlobal *pmg = vt_pdts->dst_ppmgVirtualFunctions[iSlot];
    if (pmg == nullptr) return;
    const CString strAdded = vt_strClass + "::" + pdtfAdded->GetNameText();
    const CDataType_Function *pdtf = FunctionIn(iSlot, pmg);
    if (pdtf == pdtfAdded) return;
    if (!SameSignature(pdtf, pdtfAdded)) {
      Refuse(iSlot, strPrintF("holds %1, whose signature is not that of %2", CString(pmg->mg_idName.ConstData()), strAdded));
    }
    Refuse(iSlot, strPrintF("holds %1, where %2 belongs", CString(pmg->mg_idName.ConstData()), strAdded));
  }
};

} // namespace

// The bytes of a value of the type: its size, which the reader of a module file has checked against what the
// type is made of, and none for a type that holds no value (a function, a state, a latent, void), whatever
// its size word says. Every bound the check takes from a type is this.
SQUAD ValueBytesOf(const CDataType *pdt) {
  if (pdt == nullptr) return 0;
  switch (pdt->dt_eKind) {
  case DTT_FUNCTION:
  case DTT_SCRIPTSTATE:
  case DTT_SCRIPTLATENT:
  case DTT_VOID:
  case DTT_UNKNOWN: return 0;
  default: return std::max<SLONG>(pdt->dt_slSize, 0);
  }
}

// The stack bytes of a value of the type; a size from a file that no stack could hold counts as just more
// than the stack, so that sums of them stay exact.
SQUAD SlotBytesOf(CDataType *pdt) {
  pdt = scrStripTypedefs(pdt);
  const SQUAD sqSize = ValueBytesOf(pdt);
  if (sqSize <= 0) return 0;
  return vmSlotBytes(SLONG(std::min<SQUAD>(sqSize, VM_STACK_SIZE + VM_SLOT)));
}

// The bytes a function's caller pushes for its arguments (not its result slot).
SQUAD ArgumentBytesOf(const CDataType_Function *pdtf) {
  SQUAD sqBytes = 0;
  for (INDEX i = 0; i < pdtf->df_ctArguments; i++) sqBytes += SlotBytesOf(pdtf->df_pArguments[i].fa_tpType.GetType());
  return sqBytes;
}

// The largest value of a type the module's code names (a function's or a state's type names none).
void CVerifier::FindLargestType() {
  const auto fnNote = [this](CDataType *pdt) {
    for (INDEX i = 0; i < 2 && pdt != nullptr; i++) {
      pdt = scrStripTypedefs(pdt);
      if (pdt == nullptr) return;
      vf_sqLargestType = std::max<SQUAD>(vf_sqLargestType, std::min<SQUAD>(ValueBytesOf(pdt), VF_MAX_REACH));
      if (pdt->dt_eKind != DTT_POINTER && pdt->dt_eKind != DTT_REFERENCE) return;
      pdt = pdt->dt_eKind == DTT_POINTER ? static_cast<CDataType_Pointer *>(pdt)->dp_tpPointed.GetType()
                                         : static_cast<CDataType_Reference *>(pdt)->dr_tpReferenced.GetType();
    }
  };
  for (CDataType *pdt : vf_scm.scm_adtTypes) fnNote(pdt);
  for (const CScriptTypeName &tn : vf_scm.scm_atnTypeNames) fnNote(tn.tn_pdtType);
  for (const CScriptGlobalName &gn : vf_scm.scm_agnGlobals)
    if (gn.gn_pmgGlobal != nullptr) fnNote(gn.gn_pmgGlobal->mg_tpType.GetType());
}

// The module's classes' virtual function tables are what the compiler makes of their declarations: the code
// check takes a virtual call's function from them, and the machine runs what they hold.
void CVerifier::CheckVirtualTables() const {
  for (CDataType *pdt : vf_scm.scm_adtTypes) {
    if (pdt != nullptr && pdt->dt_eKind == DTT_STRUCT) CVirtualTableCheck(static_cast<CDataType_Struct *>(pdt)).Check();
  }
}

// Every record with code starts a region; the bytes before the first record are the module's own entry code
// (the OP_END that the outermost frames return to, and the statements at the top of its sources).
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
      rg.rg_pdtClass = pdtClass;
      if (pdtClass != nullptr) rg.rg_slThisSize = SLONG(ValueBytesOf(pdtClass));
    } else if (pdt != nullptr && pdt->dt_eKind == DTT_SCRIPTSTATE) {
      rg.rg_eKind = RK_STATE;
      rg.rg_sqFrameLo = VM_FRAME_THIS;
      CDataType *pdtClass = ObjectClassOf(pdt);
      rg.rg_pdtClass = pdtClass;
      if (pdtClass != nullptr) rg.rg_slThisSize = SLONG(ValueBytesOf(pdtClass));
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
  // Statements at the top of the sources run behind the OP_END at 0 in a frame they enter themselves, like a
  // function of no arguments and no object; without that entry the bytes before the first record reach no
  // frame at all.
  const INDEX iTopLevel = scrTopLevelCodeStart(vf_scm);
  const ULONG ulPrologueEnd = iTopLevel >= 0 ? ULONG(iTopLevel) : ulFirst;
  if (ulPrologueEnd > 0) {
    CRegion rg;
    rg.rg_ulEnd = ulPrologueEnd;
    vf_arg.push_back(rg);
  }
  if (ulPrologueEnd < ulFirst) {
    CRegion rg;
    rg.rg_eKind = RK_FUNCTION;
    rg.rg_ulStart = ulPrologueEnd;
    rg.rg_ulEnd = ulFirst;
    rg.rg_sqFrameLo = VM_FRAME_THIS;
    vf_arg.push_back(rg);
  }
  for (size_t i = 0; i < arg.size(); i++) {
    arg[i].rg_ulEnd = i + 1 < arg.size() ? arg[i + 1].rg_ulStart : vf_ulCodeSize;
    vf_arg.push_back(arg[i]);
  }
}

bool CVerifier::ConstantOf(const CInstruction &in, INDEX iOperand, SLONG &slValue) const {
  const COperand &op = in.in_aop[iOperand];
  if (op.op_ubMode != OPM_DATA) return false;
  const ULONG ulOffset = ULONG(op.op_slValue);
  if (UQUAD(ulOffset) + 4 > UQUAD(vf_ulDataSize)) return false;
  slValue = Load<SLONG>(vf_pubData + ulOffset);
  NoteConstant(in, ulOffset, 4);
  return true;
}

// Data bytes whose value the check decided something by: the machine reads them again when it runs, so no
// code may write them.
void CVerifier::NoteConstant(const CInstruction &in, ULONG ulOffset, ULONG ulBytes) const {
  // The passes over a region read the same operands again: one note of each in a row is enough.
  const CMetaGlobal *pmg = vf_prg != nullptr ? vf_prg->rg_pmg : nullptr;
  if (vf_adrConstants.empty() || vf_adrConstants.back().dr_sqFrom != SQUAD(ulOffset) ||
      vf_adrConstants.back().dr_ulAt != in.in_ulAt || vf_adrConstants.back().dr_pmg != pmg) {
    vf_adrConstants.push_back({SQUAD(ulOffset), SQUAD(ulOffset) + ulBytes, pmg, in.in_ulAt});
  }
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
    ulElement = ULONG(ValueBytesOf(pdt));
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
  // What the machine or the engine works on in place as an object (a string, an identifier, an engine object
  // it constructs or destroys) lies where its type's alignment puts it; pointers it only copies as bytes.
  // Checked before the words the operand reaches are followed, which would name the misplaced word otherwise.
  if (orr.or_strType == "S" || orr.or_strType == "ID") {
    CheckAlignment(in, iOperand, sqStart, VM_SLOT, WordKindName(OperandKindOf(in.in_uwOpcode, iOperand, orr.or_strType)));
  } else if (orr.or_strType.empty() && iOperand == 0 &&
             (in.in_uwOpcode == OP_CONSTRUCT_EXTERN || in.in_uwOpcode == OP_DESTRUCT_EXTERN)) {
    const SLONG slType = RequireConstant(in, 1, "type name");
    CDataType *pdt = vf_scm.scm_atnTypeNames.ssa_pElements[slType].tn_pdtType;
    CheckAlignment(in, iOperand, sqStart, scrGetTypeAlignment(pdt), "an engine object");
  } else if (in.in_uwOpcode == OP_LOAD_AT_S && iOperand == 1) {
    CheckAlignment(in, iOperand, sqStart, VM_SLOT, "an array of strings");
  }
  CheckReach(in, iOperand, sqStart, sqWidth);
  // The elements of a string array are strings where the array lies.
  if (in.in_uwOpcode == OP_LOAD_AT_S && iOperand == 1) {
    const SQUAD sqStrings = sqWidth / SQUAD(sizeof(CString)) * SQUAD(sizeof(CString));
    const COperand &op = in.in_aop[1];
    if (op.op_ubMode == OPM_DATA) {
      // The module's data: the strings' bytes null in the file, and kept from other writes, as one reach (a
      // count as large as the data would otherwise note a word per element, for every such instruction).
      const SQUAD sqFrom = SQUAD(ULONG(op.op_slValue));
      if (!std::all_of(vf_pubData + sqFrom, vf_pubData + sqFrom + sqStrings, [](UBYTE ub) { return ub == 0; })) {
        Fail(in.in_ulAt, "operand 1 of %1 takes %2 from the module's data", vmGetOpcodeName(in.in_uwOpcode),
             WordKindName(WK_STRING));
      }
      if (sqStrings > 0) vf_adrObjectWords.push_back({sqFrom, sqFrom + sqStrings, vf_prg->rg_pmg, in.in_ulAt});
    } else if ((op.op_ubMode == OPM_FRAME_POINTER || op.op_ubMode == OPM_FRAME_POINTER_S32) &&
               !PointeeAt(in, 1).IsKnown()) {
      // Behind a pointer whose pointee the code does not show, the machine's words are trusted: nothing to note
      // per element (a count up to the module's largest type would otherwise cost a step per element).
    } else {
      for (SQUAD sq = 0; sq < sqStrings; sq += SQUAD(sizeof(CString))) RequireObjectWord(in, 1, sq, WK_STRING);
    }
  }
}

// The operand's bytes from sqStart on hold a value that is worked on in place, so they start at a multiple of
// its alignment inside what the operand addresses. The stack (whose frames and pushes are whole slots), the
// module's data and the objects are allocated at least slot-aligned, so an offset that is a multiple keeps the
// address one. Behind a pointer whose pointee the code does not show only the offset added to it is known.
void CVerifier::CheckAlignment(const CInstruction &in, INDEX iOperand, SQUAD sqStart, SQUAD sqAlignment, const char *strWhat) {
  if (sqAlignment <= 1) return;
  const COperand &op = in.in_aop[iOperand];
  const auto fnRequire = [&](SQUAD sqAt, const char *strPlace) {
    if (sqAt % sqAlignment == 0) return;
    Fail(in.in_ulAt, "operand %1 places %2 at %3 offset %4, which is no multiple of its alignment %5", iOperand,
         CString(strWhat), CString(strPlace), sqAt, sqAlignment);
  };
  switch (op.op_ubMode) {
  case OPM_FRAME_S8:
  case OPM_FRAME_S16: fnRequire(SQUAD(op.op_slValue) + sqStart, "frame"); break;
  case OPM_THIS: fnRequire(SQUAD(op.op_slValue) + sqStart, "object"); break;
  case OPM_DATA: fnRequire(SQUAD(ULONG(op.op_slValue)) + sqStart, "data"); break;
  case OPM_GLOBAL: fnRequire(sqStart, "global"); break;
  case OPM_FRAME_POINTER:
  case OPM_FRAME_POINTER_S32: {
    const CPointee &pt = PointeeAt(in, iOperand);
    for (SQUAD sqAt : pt.Places()) fnRequire(sqAt + sqStart, pt.pt_bFrame ? "frame" : "pointee");
    if (!pt.IsKnown()) fnRequire(sqStart, "pointee");
    break;
  }
  default: break;
  }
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
  case OPM_FRAME_RELATIVE:
    // Its address is frame + a number the code keeps in the frame: any byte of the stack, the words of the
    // callers' frames among them. The compiler makes no such operand for code that runs.
    Fail(in.in_ulAt, "operand %1 is frame-relative, which may reach any byte of the stack", iOperand);
  case OPM_FRAME_POINTER:
  case OPM_FRAME_POINTER_S32:
    CheckFrameReach(in, iOperand, op.op_slValue, SQUAD(op.op_slValue) + VM_SLOT, false);
    AddObjectWord(op.op_slValue, WK_POINTER, in.in_ulAt);
    // What is reached behind a pointer lies in what the pointer points into, where the code shows it (a
    // parameter's type); a counted array behind any other is bounded by the largest value of the module's types.
    if (const CPointee &pt = PointeeAt(in, iOperand); pt.IsKnown()) {
      if (sqStart < 0 || sqStart + sqWidth > pt.pt_sqBytes) {
        Fail(in.in_ulAt, "operand %1 reaches %2 bytes through the pointer at frame offset %3, which points into %4",
             iOperand, sqStart + sqWidth, op.op_slValue, pt.pt_sqBytes);
      }
      // And at every place it may point at, it holds what the type says or what the frame check keeps there.
      for (SQUAD sqPlace : pt.Places()) {
        const SQUAD sqAt = sqPlace + sqStart;
        if (pt.IsLaidOut()) NoteLaidOutWord(TypeLayout(pt.pt_pdt), in, iOperand, sqAt, sqWidth);
        if (!pt.pt_bFrame) continue;
        CheckFrameReach(in, iOperand, sqAt, sqAt + sqWidth, orr.or_bWritten);
        NoteFrameWord(in, iOperand, sqAt, sqWidth);
      }
    } else if (!bTyped && sqStart + sqWidth > vf_sqLargestType) {
      Fail(in.in_ulAt, "operand %1 reaches %2 bytes through a pointer, more than any type of the module holds (%3)",
           iOperand, sqStart + sqWidth, vf_sqLargestType);
    }
    break;
  case OPM_THIS: {
    if (vf_prg->rg_slThisSize < 0) Fail(in.in_ulAt, "operand %1 addresses the object, but the function runs on none", iOperand);
    const SQUAD sqFrom = SQUAD(op.op_slValue) + sqStart;
    if (sqFrom < 0 || sqFrom + sqWidth > vf_prg->rg_slThisSize) {
      Fail(in.in_ulAt, "operand %1 reaches object bytes %2 to %3, outside the object's %4", iOperand, sqFrom,
           sqFrom + sqWidth, vf_prg->rg_slThisSize);
    }
    NoteLaidOutWord(vf_lyThis, in, iOperand, sqFrom, sqWidth);
    break;
  }
  case OPM_DATA: {
    const SQUAD sqFrom = SQUAD(ULONG(op.op_slValue)) + sqStart;
    if (sqFrom < 0 || sqFrom + sqWidth > SQUAD(vf_ulDataSize)) {
      Fail(in.in_ulAt, "operand %1 reaches data bytes %2 to %3, past the module's %4", iOperand, sqFrom, sqFrom + sqWidth,
           vf_ulDataSize);
    }
    const CDataReach dr = {sqFrom, sqFrom + sqWidth, vf_prg->rg_pmg, in.in_ulAt, orr.or_bWritten};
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
    const SQUAD slSize = ValueBytesOf(pdt);
    if (sqStart < 0 || (sqStart + sqWidth > slSize && (slSize > 0 || !bTyped))) {
      Fail(in.in_ulAt, "operand %1 uses bytes %2 to %3 of the global %4, which has %5", iOperand, sqStart,
           sqStart + sqWidth, CString(pmg->mg_idName.ConstData()), slSize);
    }
    // The address of an engine function is its call stub: code, which no operand reads or writes as a value.
    if (bTyped && pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION) {
      Fail(in.in_ulAt, "operand %1 uses the function %2 as a value", iOperand, CString(pmg->mg_idName.ConstData()));
    }
    NoteLaidOutWord(GlobalLayout(ulIndex, pmg), in, iOperand, sqStart, sqWidth);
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

// An object word of the data stays what the machine put there, and a constant the check relied on what the
// file holds: no instruction writes other bytes over the one, or any bytes over the other.
void CVerifier::CheckDataWrites() {
  if (vf_adrWritten.empty() && vf_adrObjectBytes.empty() &&
      std::none_of(vf_adrObjectWords.begin(), vf_adrObjectWords.end(), [](const CDataReach &dr) { return dr.dr_bWritten; })) {
    return;
  }
  const CDataReaches drsObjectWords(vf_adrObjectWords);
  const CDataReaches drsConstants(vf_adrConstants);
  const auto fnFail = [](const CDataReach &drWrite, const CDataReach &drKept, const char *strHow) {
    errThrowF("Script module code is invalid in %1 at offset %2: it writes data bytes %3 to %4, which %5 at "
              "offset %6 %7.",
              CString(DataReachOwner(drWrite)), drWrite.dr_ulAt, drWrite.dr_sqFrom, drWrite.dr_sqTo,
              CString(DataReachOwner(drKept)), drKept.dr_ulAt, CString(strHow));
  };
  for (const CDataReach &drWrite : vf_adrWritten) {
    if (const CDataReach *pdr = drsObjectWords.Overlapping(drWrite)) fnFail(drWrite, *pdr, "reads as an object word");
    if (const CDataReach *pdr = drsConstants.Overlapping(drWrite)) fnFail(drWrite, *pdr, "relies on as a constant");
  }
  for (const CDataReach &drWrite : vf_adrObjectWords) {
    if (!drWrite.dr_bWritten) continue;
    if (const CDataReach *pdr = drsConstants.Overlapping(drWrite)) fnFail(drWrite, *pdr, "relies on as a constant");
  }
  for (const CDataReach &drWrite : vf_adrObjectBytes) {
    if (const CDataReach *pdr = drsConstants.Overlapping(drWrite)) fnFail(drWrite, *pdr, "relies on as a constant");
  }
}

} // namespace vfi
