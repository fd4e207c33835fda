#include "engine/script/ScriptVerifier.h"

#include "core/base/Exception.h"
#include "core/meta/DataType.h"
#include "core/meta/Globals.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptModuleBinary.h"
#include "engine/script/VirtualMachine.h"
#include "engine/script/VmDecoded.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <set>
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
  case OP_STORE_AT_4:
  case OP_LOAD_AT_4: return 4;
  case OP_ARRAY_AT_8: return 8;
  case OP_LOAD_AT_S: return ULONG(sizeof(CString));
  default: return 1;
  }
}

// What a word of memory holds, as far as the check cares: a number of any kind, or an object word that the
// machine made and that it follows or frees (a pointer, a string, an identifier, a script object's class
// pointer). WK_NULL is what a fill with zero bytes leaves, which is the null value of every object word. A
// class pointer is apart from other pointers: a virtual call reads it as the object's class, so only the
// instruction that sets an object's class (OP_LPDT) makes one.
enum EWordKind : UBYTE { WK_NUMBER, WK_POINTER, WK_STRING, WK_IDENT, WK_NULL, WK_CLASS };

const char *WordKindName(UBYTE ubKind) {
  switch (ubKind) {
  case WK_POINTER: return "a pointer";
  case WK_STRING: return "a string";
  case WK_IDENT: return "an identifier";
  case WK_NULL: return "zero bytes";
  case WK_CLASS: return "a class pointer";
  default: return "a number";
  }
}

UBYTE WordKindOf(std::string_view strType) {
  if (strType == "P") return WK_POINTER;
  if (strType == "S") return WK_STRING;
  if (strType == "ID") return WK_IDENT;
  return WK_NUMBER;
}

// The kind of a typed operand's value: its type's, but the class pointer that OP_LPDT writes.
UBYTE OperandKindOf(UWORD uwOpcode, INDEX iOperand, std::string_view strType) {
  return uwOpcode == OP_LPDT && iOperand == 0 ? UBYTE(WK_CLASS) : WordKindOf(strType);
}

// Whether a typed write makes the word without reading the old one: a string or an identifier written is
// read too (the old one is freed), and so is a counted pointer (the old object is released).
bool WrittenBlind(UWORD uwOpcode, UBYTE ubKind) {
  if (uwOpcode == OP_MOV_L2SP || uwOpcode == OP_LEA2SP) return false;
  return ubKind == WK_POINTER || ubKind == WK_CLASS;
}

SQUAD WordBytesOf(UBYTE ubKind) {
  switch (ubKind) {
  case WK_STRING: return SQUAD(sizeof(CString));
  case WK_IDENT: return SQUAD(sizeof(IDENT));
  default: return VM_SLOT;
  }
}

// One object word of a value, at a byte offset.
struct CTypedWord {
  SQUAD tw_sqAt;
  UBYTE tw_ubKind;
};

// The object words of memory whose layout the code's check knows: the object the code runs on (by its
// class) or an engine global (by its type).
struct CLayout {
  std::vector<CTypedWord> ly_atw;
  bool ly_bKnown = false;
  SQUAD ly_sqFollowed = 0; // the bytes from the start whose words the list holds
  const char *ly_strPlace = "object"; // "object bytes ...", "object offset ..."
  CString ly_strOwner;                // "the class CX", "the global g_x"
};

bool EarlierWord(const CTypedWord &a, const CTypedWord &b) {
  return a.tw_sqAt < b.tw_sqAt || (a.tw_sqAt == b.tw_sqAt && a.tw_ubKind < b.tw_ubKind);
}

// The words of a sorted list that may overlap the bytes sqFrom to sqTo (none is wider than a slot).
std::pair<std::vector<CTypedWord>::const_iterator, std::vector<CTypedWord>::const_iterator>
WordsNear(const std::vector<CTypedWord> &atw, SQUAD sqFrom, SQUAD sqTo) {
  const auto itFrom = std::lower_bound(atw.begin(), atw.end(), CTypedWord{sqFrom - VM_SLOT, 0}, EarlierWord);
  const auto itTo = std::lower_bound(itFrom, atw.end(), CTypedWord{sqTo, 0}, EarlierWord);
  return {itFrom, itTo};
}

// Whether a sorted list holds a word of the kind at the offset.
bool HoldsWord(const std::vector<CTypedWord> &atw, SQUAD sqAt, UBYTE ubKind) {
  return std::binary_search(atw.begin(), atw.end(), CTypedWord{sqAt, ubKind}, EarlierWord);
}

// The bytes of an object or a global whose object words the check follows; an operand past them is refused
// (no object of the compiler's is that large), so that a type from a file costs no more than this.
constexpr SQUAD VF_MAX_LAYOUT = SQUAD(1) << 20;

// The most elements of an array of the frame whose element pointers the check follows (each access through one
// is checked at every element).
constexpr SLONG VF_MAX_FRAME_ELEMENTS = 512;

// The most engine objects of a frame that the check keeps for the branch targets of one function (a function
// of the compiler's holds a few at each), so that a module's code costs no more memory than this.
constexpr SQUAD VF_MAX_FOLLOWED_OBJECTS = SQUAD(1) << 20;

// How deep the object words of a type are looked for: structs inside structs, arrays of them.
constexpr INDEX VF_MAX_TYPE_DEPTH = 32;

// The most parts (members, bases, elements' types) of one type that the look for its object words visits.
// Members of a file's type may overlap, so that each level could multiply the parts below it; a type of the
// compiler's has its members side by side, and visits no more parts than a layout the check follows has bytes
// a few times over.
constexpr SQUAD VF_MAX_TYPE_PARTS = 4 * VF_MAX_LAYOUT;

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

// The object words of a value of the type laid at sqAt, as far as sqLimit (the bytes past it are of no
// concern to the caller: no frame or push reaches them). Pointers, references and counted pointers are
// pointer words, CString and IDENT their own kinds; the containers hold pointers in every word; a struct
// has its base's words and its members'; an array its elements'.
void ObjectWordsIn(CDataType *pdt, SQUAD sqAt, SQUAD sqLimit, std::vector<CTypedWord> &atw, INDEX ctDepth,
                   SQUAD &ctParts) {
  pdt = scrStripTypedefs(pdt);
  const SQUAD sqSize = ValueBytesOf(pdt);
  if (pdt == nullptr || sqAt >= sqLimit || sqSize <= 0) return;
  if (ctDepth > VF_MAX_TYPE_DEPTH) {
    errThrowF("Script module code is invalid: type %1 nests deeper than %2 levels.", CString(pdt->GetNameText()),
              VF_MAX_TYPE_DEPTH);
  }
  if (++ctParts > VF_MAX_TYPE_PARTS) {
    errThrowF("Script module code is invalid: type %1 lies inside a type of more than %2 parts.",
              CString(pdt->GetNameText()), VF_MAX_TYPE_PARTS);
  }
  switch (pdt->dt_eKind) {
  case DTT_POINTER:
  case DTT_REFERENCE:
  case DTT_SMARTPOINTER: atw.push_back({sqAt, WK_POINTER}); return;
  case DTT_SIMPLE:
    if (pdt->dt_idName == IDENT("CString")) atw.push_back({sqAt, WK_STRING});
    else if (pdt->dt_idName == IDENT("IDENT")) atw.push_back({sqAt, WK_IDENT});
    return;
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY:
  case DTT_DYNAMICCONTAINER:
    for (SQUAD sq = 0; sq + VM_SLOT <= sqSize && sqAt + sq < sqLimit; sq += VM_SLOT) atw.push_back({sqAt + sq, WK_POINTER});
    return;
  case DTT_STRUCT: {
    const auto *pdts = static_cast<const CDataType_Struct *>(pdt);
    ObjectWordsIn(pdts->dst_tpBase.GetType(), sqAt, sqLimit, atw, ctDepth + 1, ctParts);
    static const IDENT s_idClassMember("ena_ulDataType");
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      const CDataType_StructMember &sm = pdts->dst_pMembers[i];
      if (sm.sm_slOffset < 0 || sm.sm_slOffset >= sqSize) continue;
      // A script object's class, which a virtual call and a state operation read at its type offset.
      if (sm.sm_idName == s_idClassMember) {
        if (sqAt + sm.sm_slOffset < sqLimit) atw.push_back({sqAt + sm.sm_slOffset, WK_CLASS});
        continue;
      }
      ObjectWordsIn(sm.sm_tpType.GetType(), sqAt + sm.sm_slOffset, sqLimit, atw, ctDepth + 1, ctParts);
    }
    return;
  }
  case DTT_ARRAY: {
    const auto *pda = static_cast<const CDataType_Array *>(pdt);
    CDataType *pdtElement = scrStripTypedefs(pda->da_tpElement.GetType());
    const SQUAD sqElement = ValueBytesOf(pdtElement);
    if (sqElement <= 0) return;
    std::vector<CTypedWord> atwElement;
    ObjectWordsIn(pdtElement, 0, std::min<SQUAD>(sqElement, sqLimit - sqAt), atwElement, ctDepth + 1,
                  ctParts);
    if (atwElement.empty()) return;
    for (SQUAD sq = 0; sq + sqElement <= sqSize && sqAt + sq < sqLimit; sq += sqElement) {
      for (const CTypedWord &tw : atwElement) atw.push_back({sqAt + sq + tw.tw_sqAt, tw.tw_ubKind});
    }
    return;
  }
  default: return;
  }
}

void ObjectWordsOf(CDataType *pdt, SQUAD sqAt, SQUAD sqLimit, std::vector<CTypedWord> &atw) {
  SQUAD ctParts = 0;
  ObjectWordsIn(pdt, sqAt, sqLimit, atw, 0, ctParts);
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

// Where a module's own code starts, behind the OP_END at 0 that the outermost frames return to.
constexpr ULONG VF_TOP_LEVEL_CODE = 4;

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
  CDataType *rg_pdtClass = nullptr;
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
  const SQUAD sqSize = ValueBytesOf(pdt);
  if (sqSize <= 0) return 0;
  return vmSlotBytes(SLONG(std::min<SQUAD>(sqSize, VM_STACK_SIZE + VM_SLOT)));
}

// Each parameter of a function (its type without typedefs) with the frame offset of its slot: the last one
// lies right below the result slot, which lies right below this.
void ForEachParameter(const CDataType_Function *pdtf, const auto &fnParameter) {
  SQUAD sqSlot = VM_FRAME_THIS - SlotBytesOf(pdtf->df_tpReturn.GetType());
  for (INDEX i = pdtf->df_ctArguments - 1; i >= 0; i--) {
    CDataType *pdtArgument = scrStripTypedefs(pdtf->df_pArguments[i].fa_tpType.GetType());
    sqSlot -= SlotBytesOf(pdtArgument);
    fnParameter(sqSlot, pdtArgument);
  }
}

// What a pointer or reference parameter points at, null for another parameter or a pointee of no size.
CDataType *PointeeOfParameter(CDataType *pdtArgument) {
  CDataType *pdtPointee = nullptr;
  if (pdtArgument != nullptr && pdtArgument->dt_eKind == DTT_POINTER) {
    pdtPointee = static_cast<CDataType_Pointer *>(pdtArgument)->dp_tpPointed.GetType();
  } else if (pdtArgument != nullptr && pdtArgument->dt_eKind == DTT_REFERENCE) {
    pdtPointee = static_cast<CDataType_Reference *>(pdtArgument)->dr_tpReferenced.GetType();
  }
  pdtPointee = scrStripTypedefs(pdtPointee);
  return ValueBytesOf(pdtPointee) > 0 ? pdtPointee : nullptr;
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

bool IsCall(UWORD uwOpcode);
bool IsPop(UWORD uwOpcode);

bool FallsThrough(UWORD uwOpcode) {
  return uwOpcode != OP_RET && uwOpcode != OP_RET_L && uwOpcode != OP_END && uwOpcode != OP_JUMP;
}

// Module data bytes that an instruction reads as an object word or as a constant, or writes.
struct CDataReach {
  SQUAD dr_sqFrom;
  SQUAD dr_sqTo;
  const CMetaGlobal *dr_pmg;
  ULONG dr_ulAt;
  bool dr_bWritten = false; // of the object words: the instruction writes them too
};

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
  // Data bytes of an object that a call or a state operation runs on, which the callee or the machine may
  // write as the code does not show.
  std::vector<CDataReach> vf_adrObjectBytes;
  // Data read as a constant that the check relies on (a frame size, a distance, a count, a function): the
  // machine reads the word again when it runs, so no code may write it.
  mutable std::vector<CDataReach> vf_adrConstants;
  // The frame words of the region being checked that hold object words (read as one, or relied on to hold
  // one: a parameter, the result, what a copy moves into one of those), and the frame bytes written.
  struct CFrameWord {
    SQUAD fw_sqFrom;
    SQUAD fw_sqTo;
    UBYTE fw_ubKind;
    ULONG fw_ulAt;
  };
  // A write: of a value of a kind, or a copy of bytes from another operand (MOVN), or the pop of a call's
  // result (POP_N), whose object words are those of the function's result.
  enum EWriteHow : UBYTE { WH_VALUE, WH_COPY, WH_POP };
  struct CFrameWrite {
    SQUAD fw_sqFrom;
    SQUAD fw_sqTo;
    UBYTE fw_ubKind;
    ULONG fw_ulAt;
    UBYTE fw_ubHow = WH_VALUE;
    size_t fw_iInstruction = 0;
    INDEX fw_iSource = -1;
    std::vector<CTypedWord> fw_atwPopped;
  };
  std::vector<CFrameWord> vf_afwObjectWords;
  std::vector<CTypedWord> vf_atwParameters; // the object words of the region's parameters and result, sorted
  std::set<std::pair<SQUAD, UBYTE>> vf_setObjectWords;
  std::vector<CFrameWrite> vf_afwWrites;
  CFrameWrite &AddFrameWrite(SQUAD sqFrom, SQUAD sqTo, UBYTE ubKind, ULONG ulAt) {
    CFrameWrite &fw = vf_afwWrites.emplace_back();
    fw.fw_sqFrom = sqFrom;
    fw.fw_sqTo = sqTo;
    fw.fw_ubKind = ubKind;
    fw.fw_ulAt = ulAt;
    return fw;
  }
  // The object words of the class whose object the region's code runs on, and of the engine globals.
  CLayout vf_lyThis;
  // Per instruction and operand, the bytes that the pointer in the operand's frame slot points into where the
  // code shows it, -1 where it does not (see FindPointerBounds).
  // What a pointer points at: a place in an object of a type, or an element of an array of the frame (at
  // an index the code computes), or a variable of the frame (one element, as many bytes as the frame has from
  // it on), or nothing known.
  struct CPointee {
    CDataType *pt_pdt = nullptr;
    SQUAD pt_sqOffset = 0;
    SQUAD pt_sqElement = 0; // in the frame: an element's bytes (0: not in the frame)
    SQUAD pt_ctElements = 0;
  };
  std::vector<std::array<CPointee, 4>> vf_aaptPointees;
  std::map<CDataType *, CLayout> vf_mapTypeLayouts;
  std::map<ULONG, CLayout> vf_mapGlobals;
  // The largest value any type of the module has: what a pointer of unknown type may be moved or indexed
  // within.
  SQUAD vf_sqLargestType = 0;
  // Where the module's script classes keep their class pointers (found at the first OP_DELETE).
  std::set<SQUAD> vf_setClassWordOffsets;
  bool vf_bClassWordOffsetsFound = false;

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
  void CheckAlignment(const CInstruction &in, INDEX iOperand, SQUAD sqStart, SQUAD sqAlignment, const char *strWhat);
  SQUAD ReachOf(const CInstruction &in, SLONG slCount, ULONG ulElement) const;
  SQUAD CountedReachOf(const CInstruction &in) const;
  void CheckArrayAddress(size_t iInstruction);
  void NoteFrameWord(const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqWidth);
  std::vector<CTypedWord> ElementWordsOf(const CInstruction &in, SQUAD sqWidth) const;
  UBYTE FillKindOf(const CInstruction &in) const;
  void AddObjectWord(SQUAD sqFrom, UBYTE ubKind, ULONG ulAt);
  const CLayout &GlobalLayout(ULONG ulGlobal, const CMetaGlobal *pmg);
  void NoteLaidOutWord(const CLayout &ly, const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqWidth);
  void CheckLaidOutWrite(const CLayout &ly, const CInstruction &in, SQUAD sqFrom, SQUAD sqTo, UBYTE ubKind);
  void CheckLaidOutRead(const CLayout &ly, const CInstruction &in, SQUAD sqFrom, UBYTE ubKind);
  void CheckLaidOutValue(const CLayout &ly, const CInstruction &in, SQUAD sqFrom, SQUAD sqTo,
                         const std::vector<CTypedWord> &atw, bool bWritten);
  void AddValueWrites(SQUAD sqFrom, SQUAD sqTo, const std::vector<CTypedWord> &atw, ULONG ulAt);
  void NoteObjectWrites(const CInstruction &in, INDEX iObject, SQUAD sqBytes, const std::vector<CTypedWord> &atw);
  void NoteDataObject(const CInstruction &in, INDEX iObject, SQUAD sqStart, SQUAD sqBytes);
  void RequireObjectWord(const CInstruction &in, INDEX iOperand, SQUAD sqRelative, UBYTE ubKind);
  void CheckFrameWords();
  void NoteFunctionWords(const CRegion &rg);
  const CDataType_Function *CalleeOf(const CInstruction &in, std::vector<const CDataType_Function *> &apdtfCandidates);
  CDataType *StaticClassOf(const COperand &opObject) const;
  std::vector<const CDataType_Function *> CalleesOf(size_t iInstruction);
  void CheckCopy(const CInstruction &in);
  struct CPush {
    size_t p_i;
    SQUAD p_sqFrom;
    SQUAD p_sqTo;
  };
  std::vector<CPush> PushesOf(size_t iInstruction, SQUAD sqLowest, const CString &strFunction) const;
  void CheckCallPushes(size_t iInstruction, const std::vector<CTypedWord> &atw, const CString &strFunction);
  void CheckHandedPointers(size_t iInstruction, const CDataType_Function *pdtf, const CString &strFunction);
  void CheckPushedObjects(size_t iInstruction, const CDataType_Function *pdtf, const CString &strFunction);
  void CheckCallArguments(size_t iInstruction);
  void CheckPop(size_t iInstruction);
  void CheckCallEnd(size_t iInstruction);
  void CheckCallStack(size_t iInstruction);
  void CheckPointerOffset(const CInstruction &in);
  void CheckClassSet(const CInstruction &in);
  void CheckDeleteTypeOffset(const CInstruction &in);
  CDataType *ParameterPointee(SQUAD sqSlot) const;
  const CPointee &PointeeAt(const CInstruction &in, INDEX iOperand) const;
  const CLayout &TypeLayout(CDataType *pdt);
  void FindPointerBounds();
  void FollowConstructions();
  SQUAD PointerBytesAt(const CInstruction &in, INDEX iOperand) const;
  void FindLargestType();
  void CheckFrameReach(const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqTo, bool bWritten);
  bool ConstantOf(const CInstruction &in, INDEX iOperand, SLONG &slValue) const;
  void NoteConstant(const CInstruction &in, ULONG ulOffset, ULONG ulBytes) const;
  SLONG RequireConstant(const CInstruction &in, INDEX iOperand, const char *strWhat) const;
  void CheckControl(const CInstruction &in, size_t iInstruction);
  void CheckCall(const CInstruction &in, size_t iInstruction);
  void CheckStateLabels(const CRegion &rg);
  void CheckLatents();
  void CheckDataWrites();
  bool IsStartIn(ULONG ulAt, const CRegion &rg) const;
  const CRegion *RegionAt(ULONG ulAt) const;
};

void CVerifier::Verify() {
  FindLargestType();
  MakeRegions();
  vf_abStart.assign(size_t(vf_ulCodeSize) + 1, false);
  vf_abTarget.assign(size_t(vf_ulCodeSize) + 1, false);
  for (CRegion &rg : vf_arg) CheckRegion(rg);
  vf_prg = nullptr;
  CheckLatents();
  CheckDataWrites();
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
               PointeeAt(in, 1).pt_pdt == nullptr && PointeeAt(in, 1).pt_ctElements == 0) {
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
    if (pt.pt_sqElement > 0) {
      for (SQUAD i = 0; i < pt.pt_ctElements; i++) fnRequire(pt.pt_sqOffset + i * pt.pt_sqElement + sqStart, "frame");
    } else {
      fnRequire(pt.pt_sqOffset + sqStart, "pointee");
    }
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
    if (PointerBytesAt(in, iOperand) >= 0) {
      if (sqStart + sqWidth > PointerBytesAt(in, iOperand)) {
        Fail(in.in_ulAt, "operand %1 reaches %2 bytes through the pointer at frame offset %3, which points into %4",
             iOperand, sqStart + sqWidth, op.op_slValue, PointerBytesAt(in, iOperand));
      }
      // And it holds what the type says, or what the frame check keeps the array's elements (any of them).
      const CPointee &pt = PointeeAt(in, iOperand);
      if (pt.pt_pdt != nullptr) NoteLaidOutWord(TypeLayout(pt.pt_pdt), in, iOperand, pt.pt_sqOffset + sqStart, sqWidth);
      for (SQUAD i = 0; i < pt.pt_ctElements; i++) {
        const SQUAD sqAt = pt.pt_sqOffset + i * pt.pt_sqElement + sqStart;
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

// What a fill (STOSB) writes: the null value of every kind when its byte is a zero constant, else numbers.
// The byte is a constant either way, so that no code makes the null fill a fill of other bytes.
UBYTE CVerifier::FillKindOf(const CInstruction &in) const {
  const COperand &opByte = in.in_aop[3];
  if (opByte.op_ubMode != OPM_DATA || ULONG(opByte.op_slValue) >= vf_ulDataSize) return WK_NUMBER;
  NoteConstant(in, ULONG(opByte.op_slValue), 1);
  return vf_pubData[ULONG(opByte.op_slValue)] == 0 ? WK_NULL : WK_NUMBER;
}

// A frame operand's bytes as the check of object words sees them. A typed operand reads or writes a value of
// its kind; a string or identifier that is written is read too (the old one is freed). Of the counted ones,
// a copy (MOVN) moves what its source holds, a fill (STOSB) writes its byte everywhere, a construction writes
// the object words of its type and numbers between them, a destruction reads those object words. A pop of
// a call's result (POP_N) is noted where the calls are checked.
void CVerifier::NoteFrameWord(const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqWidth) {
  const COperandRule &orr = RuleOf(in.in_uwOpcode).ocr_aor[iOperand];
  if (sqWidth <= 0) return;
  if (!orr.or_strType.empty()) {
    const UBYTE ubKind = OperandKindOf(in.in_uwOpcode, iOperand, orr.or_strType);
    if (orr.or_bWritten) AddFrameWrite(sqFrom, sqFrom + sqWidth, ubKind, in.in_ulAt);
    if (ubKind != WK_NUMBER && (!orr.or_bWritten || !WrittenBlind(in.in_uwOpcode, ubKind))) AddObjectWord(sqFrom, ubKind, in.in_ulAt);
    return;
  }
  switch (in.in_uwOpcode) {
  case OP_STORE_AT_1:
  case OP_STORE_AT_4:
    // A number into any element of the array.
    if (iOperand == 0) AddFrameWrite(sqFrom, sqFrom + sqWidth, WK_NUMBER, in.in_ulAt);
    break;
  case OP_MOVN:
    if (iOperand == 0) {
      CFrameWrite &fw = AddFrameWrite(sqFrom, sqFrom + sqWidth, WK_NUMBER, in.in_ulAt);
      fw.fw_ubHow = WH_COPY;
      fw.fw_iInstruction = size_t(&in - vf_ain.data());
      fw.fw_iSource = 1;
    }
    break;
  case OP_STOSB: AddFrameWrite(sqFrom, sqFrom + sqWidth, FillKindOf(in), in.in_ulAt); break;
  case OP_CONSTRUCT_EXTERN:
  case OP_DESTRUCT_EXTERN: {
    const std::vector<CTypedWord> atw = ElementWordsOf(in, sqWidth);
    if (in.in_uwOpcode == OP_CONSTRUCT_EXTERN) {
      AddValueWrites(sqFrom, sqFrom + sqWidth, atw, in.in_ulAt);
    } else {
      for (const CTypedWord &tw : atw) AddObjectWord(sqFrom + tw.tw_sqAt, tw.tw_ubKind, in.in_ulAt);
    }
    break;
  }
  default: break;
  }
}

// The object words of the elements that a construction or a destruction reaches, sqWidth bytes of its type
// name's elements: one element's words, looked up once and repeated at each element (none when it holds none).
std::vector<CTypedWord> CVerifier::ElementWordsOf(const CInstruction &in, SQUAD sqWidth) const {
  const SLONG slType = RequireConstant(in, 1, "type name");
  CDataType *pdt = vf_scm.scm_atnTypeNames.ssa_pElements[slType].tn_pdtType;
  std::vector<CTypedWord> atw;
  const SQUAD sqElement = ValueBytesOf(pdt);
  if (sqElement <= 0) return atw;
  std::vector<CTypedWord> atwElement;
  ObjectWordsOf(pdt, 0, sqElement, atwElement);
  if (atwElement.empty()) return atw;
  for (SQUAD sq = 0; sq + sqElement <= sqWidth; sq += sqElement) {
    for (const CTypedWord &tw : atwElement) atw.push_back({sq + tw.tw_sqAt, tw.tw_ubKind});
  }
  return atw;
}

void CVerifier::AddObjectWord(SQUAD sqFrom, UBYTE ubKind, ULONG ulAt) {
  if (!vf_setObjectWords.insert({sqFrom, ubKind}).second) return;
  // Code that runs on no object has in its this slot the address of its caller's this slot: no pointer it may
  // follow (a write through it would change the caller's object).
  if (vf_prg->rg_slThisSize < 0 && sqFrom < VM_FRAME_RETURN && sqFrom + WordBytesOf(ubKind) > VM_FRAME_THIS) {
    Fail(ulAt, "it takes %1 from the this slot, but the function runs on no object", CString(WordKindName(ubKind)));
  }
  // Below this lie the arguments and the result slot, which the caller filled: only the object words of the
  // function's parameters and result are what the caller is held to push there.
  if (sqFrom < VM_FRAME_THIS && !HoldsWord(vf_atwParameters, sqFrom, ubKind)) {
    Fail(ulAt, "it takes %1 from frame offset %2, where the function's parameters and result hold none",
         CString(WordKindName(ubKind)), sqFrom);
  }
  vf_afwObjectWords.push_back({sqFrom, sqFrom + WordBytesOf(ubKind), ubKind, ulAt});
}

// The parts of a value laid out as the (sorted) words say: each object word of its kind, numbers between them.
void ForEachValuePart(SQUAD sqFrom, SQUAD sqTo, const std::vector<CTypedWord> &atw, const auto &fnPart) {
  SQUAD sqAt = sqFrom;
  const auto fnWrite = [&](SQUAD sqA, SQUAD sqB, UBYTE ubKind) {
    if (sqB > sqA) fnPart(sqA, sqB, ubKind);
  };
  for (const CTypedWord &tw : atw) {
    const SQUAD sqWord = sqFrom + tw.tw_sqAt;
    if (sqWord < sqAt) continue;
    fnWrite(sqAt, sqWord, WK_NUMBER);
    fnWrite(sqWord, sqWord + WordBytesOf(tw.tw_ubKind), tw.tw_ubKind);
    sqAt = sqWord + WordBytesOf(tw.tw_ubKind);
  }
  fnWrite(sqAt, sqTo, WK_NUMBER);
}

// Writes of a value laid out as the words say into the frame.
void CVerifier::AddValueWrites(SQUAD sqFrom, SQUAD sqTo, const std::vector<CTypedWord> &atw, ULONG ulAt) {
  ForEachValuePart(sqFrom, sqTo, atw, [&](SQUAD sqA, SQUAD sqB, UBYTE ubKind) { AddFrameWrite(sqA, sqB, ubKind, ulAt); });
}

// A call's object is written by the callee as its class lays it out: each object word with one of its kind,
// numbers between them. In the frame and in the object the code runs on those writes are held to the words
// there; in the module's data the numbers are kept off its object words and its constants, the object words
// off its constants.
void CVerifier::NoteObjectWrites(const CInstruction &in, INDEX iObject, SQUAD sqBytes, const std::vector<CTypedWord> &atw) {
  const COperand &op = in.in_aop[iObject];
  switch (op.op_ubMode) {
  case OPM_FRAME_S8:
  case OPM_FRAME_S16: AddValueWrites(op.op_slValue, SQUAD(op.op_slValue) + sqBytes, atw, in.in_ulAt); break;
  case OPM_THIS: CheckLaidOutValue(vf_lyThis, in, op.op_slValue, SQUAD(op.op_slValue) + sqBytes, atw, true); break;
  case OPM_FRAME_POINTER:
  case OPM_FRAME_POINTER_S32: {
    // Behind a pointer whose pointee the code shows: a variable of the frame, or an object of a type.
    const CPointee &pt = PointeeAt(in, iObject);
    if (pt.pt_pdt != nullptr) CheckLaidOutValue(TypeLayout(pt.pt_pdt), in, pt.pt_sqOffset, pt.pt_sqOffset + sqBytes, atw, true);
    if (pt.pt_pdt == nullptr && pt.pt_ctElements == 1) AddValueWrites(pt.pt_sqOffset, pt.pt_sqOffset + sqBytes, atw, in.in_ulAt);
    break;
  }
  case OPM_DATA: {
    const SQUAD sqFrom = SQUAD(ULONG(op.op_slValue));
    ForEachValuePart(sqFrom, sqFrom + sqBytes, atw, [&](SQUAD sqA, SQUAD sqB, UBYTE ubKind) {
      const CDataReach dr = {sqA, sqB, vf_prg->rg_pmg, in.in_ulAt, true};
      if (ubKind == WK_NUMBER) vf_adrWritten.push_back(dr);
      else vf_adrObjectWords.push_back(dr);
    });
    break;
  }
  default: break;
  }
}

// The data bytes of an object that an instruction or the function it calls may write, when the code does not
// show as what: kept off the constants.
void CVerifier::NoteDataObject(const CInstruction &in, INDEX iObject, SQUAD sqStart, SQUAD sqBytes) {
  const COperand &op = in.in_aop[iObject];
  if (op.op_ubMode != OPM_DATA || sqBytes <= 0) return;
  const SQUAD sqFrom = SQUAD(ULONG(op.op_slValue)) + sqStart;
  vf_adrObjectBytes.push_back({sqFrom, sqFrom + sqBytes, vf_prg->rg_pmg, in.in_ulAt});
}

// An operand in memory whose layout is known (the object the code runs on, by its class; an engine global, by
// its type): the object words there (pointers, strings, identifiers) are read only as what they are and
// written only with whole words of their kind, zero bytes, copies of such words, or a call's result that
// holds one there; no object word is made of numbers.
void CVerifier::NoteLaidOutWord(const CLayout &ly, const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqWidth) {
  const COperandRule &orr = RuleOf(in.in_uwOpcode).ocr_aor[iOperand];
  if (!ly.ly_bKnown || sqWidth <= 0) return;
  if (sqFrom + sqWidth > ly.ly_sqFollowed) {
    Fail(in.in_ulAt, "operand %1 reaches %2 bytes %3 to %4 of %5, past the %6 whose words the check follows", iOperand,
         CString(ly.ly_strPlace), sqFrom, sqFrom + sqWidth, ly.ly_strOwner, ly.ly_sqFollowed);
  }
  if (!orr.or_strType.empty()) {
    const UBYTE ubKind = OperandKindOf(in.in_uwOpcode, iOperand, orr.or_strType);
    if (orr.or_bWritten) CheckLaidOutWrite(ly, in, sqFrom, sqFrom + sqWidth, ubKind);
    if (ubKind != WK_NUMBER && (!orr.or_bWritten || !WrittenBlind(in.in_uwOpcode, ubKind))) CheckLaidOutRead(ly, in, sqFrom, ubKind);
    return;
  }
  switch (in.in_uwOpcode) {
  case OP_STORE_AT_1:
  case OP_STORE_AT_4:
    if (iOperand == 0) CheckLaidOutWrite(ly, in, sqFrom, sqFrom + sqWidth, WK_NUMBER);
    break;
  case OP_MOVN:
    if (iOperand != 0) break;
    for (auto [it, itEnd] = WordsNear(ly.ly_atw, sqFrom, sqFrom + sqWidth); it != itEnd; ++it) {
      const CTypedWord &tw = *it;
      const SQUAD sqWordTo = tw.tw_sqAt + WordBytesOf(tw.tw_ubKind);
      if (sqWordTo <= sqFrom || tw.tw_sqAt >= sqFrom + sqWidth) continue;
      if (tw.tw_sqAt < sqFrom || sqWordTo > sqFrom + sqWidth) {
        Fail(in.in_ulAt, "it copies %1 bytes %2 to %3 across %4 that %5 holds at %1 offset %6", CString(ly.ly_strPlace),
             sqFrom, sqFrom + sqWidth, CString(WordKindName(tw.tw_ubKind)), ly.ly_strOwner, tw.tw_sqAt);
      }
      RequireObjectWord(in, 1, tw.tw_sqAt - sqFrom, tw.tw_ubKind);
    }
    break;
  case OP_STOSB: CheckLaidOutWrite(ly, in, sqFrom, sqFrom + sqWidth, FillKindOf(in)); break;
  case OP_CONSTRUCT_EXTERN:
  case OP_DESTRUCT_EXTERN: {
    const std::vector<CTypedWord> atw = ElementWordsOf(in, sqWidth);
    CheckLaidOutValue(ly, in, sqFrom, sqFrom + sqWidth, atw, in.in_uwOpcode == OP_CONSTRUCT_EXTERN);
    break;
  }
  default: break;
  }
}

void CVerifier::CheckLaidOutWrite(const CLayout &ly, const CInstruction &in, SQUAD sqFrom, SQUAD sqTo, UBYTE ubKind) {
  for (auto [it, itEnd] = WordsNear(ly.ly_atw, sqFrom, sqTo); it != itEnd; ++it) {
    const CTypedWord &tw = *it;
    const SQUAD sqWordTo = tw.tw_sqAt + WordBytesOf(tw.tw_ubKind);
    if (sqWordTo <= sqFrom || tw.tw_sqAt >= sqTo) continue;
    if (ubKind == tw.tw_ubKind && sqFrom == tw.tw_sqAt && sqTo == sqWordTo) continue;
    if (ubKind == WK_NULL && sqFrom <= tw.tw_sqAt && sqTo >= sqWordTo) continue;
    Fail(in.in_ulAt, "it writes %1 at %2 bytes %3 to %4 over %5 that %6 holds at %2 offset %7",
         CString(WordKindName(ubKind)), CString(ly.ly_strPlace), sqFrom, sqTo, CString(WordKindName(tw.tw_ubKind)),
         ly.ly_strOwner, tw.tw_sqAt);
  }
}

void CVerifier::CheckLaidOutRead(const CLayout &ly, const CInstruction &in, SQUAD sqFrom, UBYTE ubKind) {
  if (!ly.ly_bKnown) return;
  if (!HoldsWord(ly.ly_atw, sqFrom, ubKind)) {
    Fail(in.in_ulAt, "it takes %1 from %2 offset %3, where %4 holds none", CString(WordKindName(ubKind)),
         CString(ly.ly_strPlace), sqFrom, ly.ly_strOwner);
  }
}

// A value laid out as the words say, made (constructed) or used (destructed) in laid-out memory: its object
// words are the layout's there, and a construction writes no number over another object word of the layout.
void CVerifier::CheckLaidOutValue(const CLayout &ly, const CInstruction &in, SQUAD sqFrom, SQUAD sqTo,
                                  const std::vector<CTypedWord> &atw, bool bWritten) {
  for (const CTypedWord &tw : atw) CheckLaidOutRead(ly, in, sqFrom + tw.tw_sqAt, tw.tw_ubKind);
  if (!bWritten) return;
  std::vector<CTypedWord> atwSorted = atw;
  std::sort(atwSorted.begin(), atwSorted.end(), EarlierWord);
  for (auto [it, itEnd] = WordsNear(ly.ly_atw, sqFrom, sqTo); it != itEnd; ++it) {
    const CTypedWord &twHeld = *it;
    const SQUAD sqWordTo = twHeld.tw_sqAt + WordBytesOf(twHeld.tw_ubKind);
    if (sqWordTo <= sqFrom || twHeld.tw_sqAt >= sqTo) continue;
    if (!HoldsWord(atwSorted, twHeld.tw_sqAt - sqFrom, twHeld.tw_ubKind)) {
      Fail(in.in_ulAt, "it constructs %1 bytes %2 to %3 over %4 that %5 holds at %1 offset %6", CString(ly.ly_strPlace),
           sqFrom, sqTo, CString(WordKindName(twHeld.tw_ubKind)), ly.ly_strOwner, twHeld.tw_sqAt);
    }
  }
}

// The layout of an engine global's variable, by its type; a script global (a module's variable lives in its
// module's data) or one without a type has none.
const CLayout &CVerifier::GlobalLayout(ULONG ulGlobal, const CMetaGlobal *pmg) {
  const auto it = vf_mapGlobals.find(ulGlobal);
  if (it != vf_mapGlobals.end()) return it->second;
  CLayout &ly = vf_mapGlobals[ulGlobal];
  ly.ly_strPlace = "global";
  ly.ly_strOwner = strPrintF("the global %1", CString(pmg->mg_idName.ConstData()));
  CDataType *pdt = scrStripTypedefs(pmg->mg_tpType.GetType());
  if (ValueBytesOf(pdt) > 0) {
    ly.ly_sqFollowed = std::min<SQUAD>(ValueBytesOf(pdt), VF_MAX_LAYOUT);
    ObjectWordsOf(pdt, 0, ly.ly_sqFollowed, ly.ly_atw);
    std::sort(ly.ly_atw.begin(), ly.ly_atw.end(), EarlierWord);
    ly.ly_bKnown = true;
  }
  return ly;
}

// The bytes sqRelative on of an operand are relied on to hold an object word of the kind: in the frame they
// join the object words that the frame check follows; in the module's data they are the null value, and no
// instruction writes other bytes over them; in an object, a global or behind a pointer they are what the
// machine and the engine put there.
void CVerifier::RequireObjectWord(const CInstruction &in, INDEX iOperand, SQUAD sqRelative, UBYTE ubKind) {
  const COperand &op = in.in_aop[iOperand];
  const SQUAD sqWidth = WordBytesOf(ubKind);
  switch (op.op_ubMode) {
  case OPM_FRAME_S8:
  case OPM_FRAME_S16: {
    const SQUAD sqFrom = SQUAD(op.op_slValue) + sqRelative;
    CheckFrameReach(in, iOperand, sqFrom, sqFrom + sqWidth, false);
    AddObjectWord(sqFrom, ubKind, in.in_ulAt);
    break;
  }
  case OPM_DATA: {
    const SQUAD sqFrom = SQUAD(ULONG(op.op_slValue)) + sqRelative;
    if (sqFrom < 0 || sqFrom + sqWidth > SQUAD(vf_ulDataSize) ||
        !std::all_of(vf_pubData + sqFrom, vf_pubData + sqFrom + sqWidth, [](UBYTE ub) { return ub == 0; })) {
      Fail(in.in_ulAt, "operand %1 of %2 takes %3 from the module's data", iOperand, vmGetOpcodeName(in.in_uwOpcode),
           WordKindName(ubKind));
    }
    vf_adrObjectWords.push_back({sqFrom, sqFrom + sqWidth, vf_prg->rg_pmg, in.in_ulAt});
    break;
  }
  case OPM_THIS: CheckLaidOutRead(vf_lyThis, in, SQUAD(op.op_slValue) + sqRelative, ubKind); break;
  case OPM_FRAME_POINTER:
  case OPM_FRAME_POINTER_S32: {
    const CPointee &pt = PointeeAt(in, iOperand);
    if (pt.pt_pdt != nullptr) CheckLaidOutRead(TypeLayout(pt.pt_pdt), in, pt.pt_sqOffset + sqRelative, ubKind);
    for (SQUAD i = 0; i < pt.pt_ctElements; i++) AddObjectWord(pt.pt_sqOffset + i * pt.pt_sqElement + sqRelative, ubKind, in.in_ulAt);
    break;
  }
  case OPM_GLOBAL: {
    const ULONG ulIndex = ULONG(op.op_slValue);
    const CMetaGlobal *pmg = ulIndex < ULONG(vf_scm.scm_agnGlobals.ssa_ctUsed) ? vf_scm.scm_agnGlobals.ssa_pElements[ulIndex].gn_pmgGlobal : nullptr;
    if (pmg != nullptr) CheckLaidOutRead(GlobalLayout(ulIndex, pmg), in, sqRelative, ubKind);
    break;
  }
  case OPM_STRING:
  case OPM_IDENT:
    if (sqRelative != 0 || ubKind != (op.op_ubMode == OPM_STRING ? WK_STRING : WK_IDENT)) {
      Fail(in.in_ulAt, "operand %1 of %2 takes %3 from a table of another kind", iOperand,
           vmGetOpcodeName(in.in_uwOpcode), WordKindName(ubKind));
    }
    break;
  default: break;
  }
}

// An object word that the code relies on in its frame is one the machine made: the frame starts zero (the
// null value of every kind), and what is written over any of its bytes is a whole word of its kind, a fill
// of zero bytes, a copy of an object word of the same kind, or the same word of a call's result. Anything
// else (a number, a word of another kind, a word written across it) would make an address, a string or an
// identifier out of the code's own bytes. Copies make their source's word an object word too, until no
// new word is found.
void CVerifier::CheckFrameWords() {
  if (vf_afwObjectWords.empty()) return;
  std::sort(vf_afwWrites.begin(), vf_afwWrites.end(),
            [](const CFrameWrite &a, const CFrameWrite &b) { return a.fw_sqFrom < b.fw_sqFrom; });
  SQUAD sqWidest = 0;
  for (const CFrameWrite &fw : vf_afwWrites) sqWidest = std::max(sqWidest, fw.fw_sqTo - fw.fw_sqFrom);
  for (size_t iWord = 0; iWord < vf_afwObjectWords.size(); iWord++) {
    const CFrameWord fwWord = vf_afwObjectWords[iWord];
    // The writes that can reach the word start less than the widest write before it.
    auto it = std::lower_bound(vf_afwWrites.begin(), vf_afwWrites.end(), fwWord.fw_sqFrom - sqWidest,
                               [](const CFrameWrite &fw, SQUAD sq) { return fw.fw_sqFrom < sq; });
    for (; it != vf_afwWrites.end() && it->fw_sqFrom < fwWord.fw_sqTo; ++it) {
      const CFrameWrite &fw = *it;
      if (fw.fw_sqTo <= fwWord.fw_sqFrom) continue;
      const bool bCovers = fw.fw_sqFrom <= fwWord.fw_sqFrom && fw.fw_sqTo >= fwWord.fw_sqTo;
      if (fw.fw_ubHow == WH_VALUE) {
        if (fw.fw_ubKind == fwWord.fw_ubKind && fw.fw_sqFrom == fwWord.fw_sqFrom && fw.fw_sqTo == fwWord.fw_sqTo) continue;
        if (fw.fw_ubKind == WK_NULL && bCovers) continue;
        Fail(fw.fw_ulAt, "it writes %1 at frame bytes %2 to %3 over %4 at frame offset %5 that offset %6 relies on",
             CString(WordKindName(fw.fw_ubKind)), fw.fw_sqFrom, fw.fw_sqTo, CString(WordKindName(fwWord.fw_ubKind)),
             fwWord.fw_sqFrom, fwWord.fw_ulAt);
      }
      if (!bCovers) {
        Fail(fw.fw_ulAt, "it copies frame bytes %1 to %2 across %3 at frame offset %4 that offset %5 relies on",
             fw.fw_sqFrom, fw.fw_sqTo, CString(WordKindName(fwWord.fw_ubKind)), fwWord.fw_sqFrom, fwWord.fw_ulAt);
      }
      const SQUAD sqRelative = fwWord.fw_sqFrom - fw.fw_sqFrom;
      if (fw.fw_ubHow == WH_COPY) {
        RequireObjectWord(vf_ain[fw.fw_iInstruction], fw.fw_iSource, sqRelative, fwWord.fw_ubKind);
        continue;
      }
      const bool bPopped = std::any_of(fw.fw_atwPopped.begin(), fw.fw_atwPopped.end(), [&](const CTypedWord &tw) {
        return tw.tw_sqAt == sqRelative && tw.tw_ubKind == fwWord.fw_ubKind;
      });
      if (!bPopped) {
        Fail(fw.fw_ulAt, "it pops a call's result over %1 at frame offset %2 that offset %3 relies on, which the "
                         "result does not hold there",
             CString(WordKindName(fwWord.fw_ubKind)), fwWord.fw_sqFrom, fwWord.fw_ulAt);
      }
    }
  }
}

bool SameOperand(const COperand &a, const COperand &b) { return a.op_ubMode == b.op_ubMode && a.op_slValue == b.op_slValue; }

// Whether a write of one operand may change what another names: frame operands by their bytes, and an
// operand through a pointer in the frame by the pointer's slot (writing it moves the operand elsewhere);
// anything else by sameness.
bool MayOverlap(const COperand &a, SQUAD sqWidthA, const COperand &b, SQUAD sqWidthB) {
  const auto fnFrameBytes = [](const COperand &op, SQUAD sqWidth, SQUAD &sqFrom, SQUAD &sqTo) {
    sqFrom = op.op_slValue;
    switch (op.op_ubMode) {
    case OPM_FRAME_S8:
    case OPM_FRAME_S16: sqTo = sqFrom + sqWidth; return true;
    case OPM_FRAME_POINTER:
    case OPM_FRAME_POINTER_S32: sqTo = sqFrom + VM_SLOT; return true;
    default: return false;
    }
  };
  SQUAD sqFromA, sqToA, sqFromB, sqToB;
  if (fnFrameBytes(a, sqWidthA, sqFromA, sqToA) && fnFrameBytes(b, sqWidthB, sqFromB, sqToB) &&
      sqFromA < sqToB && sqFromB < sqToA) {
    return true;
  }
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

// The object words of a function's result as its slot holds them.
std::vector<CTypedWord> ResultWordsOf(const CDataType_Function *pdtf) {
  std::vector<CTypedWord> atw;
  CDataType *pdtReturn = pdtf->df_tpReturn.GetType();
  ObjectWordsOf(pdtReturn, 0, SlotBytesOf(pdtReturn), atw);
  return atw;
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
  if (sqClass > 0 &&
      (ubMode == OPM_FRAME_S8 || ubMode == OPM_FRAME_S16 || ubMode == OPM_DATA || ubMode == OPM_THIS)) {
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
  CDataType *pdt = bModule ? vf_scm.scm_adtTypes.ssa_pElements[slType] : vf_scm.scm_atnTypeNames.ssa_pElements[slType].tn_pdtType;
  const SQUAD sqBytes = ValueBytesOf(pdt);
  if (sqBytes <= 0) return;
  if (sqBytes > VF_MAX_LAYOUT) Fail(in.in_ulAt, "it copies an object of %1 bytes, more than the check follows", sqBytes);
  const CLayout &ly = TypeLayout(pdt);
  for (INDEX iOperand = 0; iOperand < 2; iOperand++) {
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
    case OP_PUSH_SP: bGood = tw.tw_ubKind == WK_POINTER && sqRelative == 0; break;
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
    if (pt.pt_pdt != nullptr) {
      CheckLaidOutValue(TypeLayout(pt.pt_pdt), inPush, pt.pt_sqOffset, pt.pt_sqOffset + sqNeed, lyPointee.ly_atw, true);
      continue;
    }
    const SQUAD ctElements = std::max<SQUAD>(pt.pt_ctElements, 1);
    for (SQUAD i = 0; i < ctElements; i++) {
      const SQUAD sqAt = pt.pt_sqOffset + (ctElements > 1 ? i * pt.pt_sqElement : 0);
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
    if (inPush.in_uwOpcode == OP_PUSH_SP) ubKind = WK_POINTER;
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

// A function relies on its parameters and its result slot holding the object words of their types (its
// callers are checked to push them): its own writes over them are checked as every other write.
void CVerifier::NoteFunctionWords(const CRegion &rg) {
  vf_atwParameters.clear();
  const CDataType_Function *pdtf = rg.rg_eKind == RK_FUNCTION ? FunctionTypeOf(rg.rg_pmg) : nullptr;
  if (pdtf == nullptr) return;
  vf_atwParameters = FunctionWordsOf(pdtf);
  std::sort(vf_atwParameters.begin(), vf_atwParameters.end(), EarlierWord);
  for (const CTypedWord &tw : vf_atwParameters) AddObjectWord(tw.tw_sqAt, tw.tw_ubKind, rg.rg_ulStart);
}

// A pointer plus an offset: the offset is a constant, as the compiler writes it for a member, inside what the
// pointer points into where the code shows it (a parameter's type), else inside the largest type of the
// module.
void CVerifier::CheckPointerOffset(const CInstruction &in) {
  const SLONG slOffset = RequireConstant(in, 2, "offset");
  SQUAD sqLimit = vf_sqLargestType;
  if (PointerBytesAt(in, 1) >= 0) sqLimit = PointerBytesAt(in, 1);
  if (slOffset < 0 || slOffset >= sqLimit) {
    Fail(in.in_ulAt, "OP_ADD_L2PTR moves a pointer by %1 bytes, outside the %2 bytes it may point into", slOffset, sqLimit);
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

// The type a pointer or reference parameter at the frame offset points at, null when the slot is none or the
// type has no size.
CDataType *CVerifier::ParameterPointee(SQUAD sqSlot) const {
  const CDataType_Function *pdtf = vf_prg->rg_eKind == RK_FUNCTION ? FunctionTypeOf(vf_prg->rg_pmg) : nullptr;
  if (pdtf == nullptr) return nullptr;
  CDataType *pdtPointee = nullptr;
  bool bFound = false;
  ForEachParameter(pdtf, [&](SQUAD sqAt, CDataType *pdtArgument) {
    if (sqAt != sqSlot || bFound) return;
    bFound = true;
    pdtPointee = PointeeOfParameter(pdtArgument);
  });
  return pdtPointee;
}

const CVerifier::CPointee &CVerifier::PointeeAt(const CInstruction &in, INDEX iOperand) const {
  static const CPointee s_ptUnknown;
  const size_t i = size_t(&in - vf_ain.data());
  return i < vf_aaptPointees.size() ? vf_aaptPointees[i][size_t(iOperand)] : s_ptUnknown;
}

SQUAD CVerifier::PointerBytesAt(const CInstruction &in, INDEX iOperand) const {
  const CPointee &pt = PointeeAt(in, iOperand);
  if (pt.pt_sqElement > 0) return pt.pt_sqElement;
  return pt.pt_pdt != nullptr ? ValueBytesOf(pt.pt_pdt) - pt.pt_sqOffset : -1;
}

// The layout of a type that a pointer points at.
const CLayout &CVerifier::TypeLayout(CDataType *pdt) {
  const auto it = vf_mapTypeLayouts.find(pdt);
  if (it != vf_mapTypeLayouts.end()) return it->second;
  CLayout &ly = vf_mapTypeLayouts[pdt];
  ly.ly_strOwner = strPrintF("the type %1", CString(pdt->GetNameText()));
  ly.ly_sqFollowed = std::min<SQUAD>(ValueBytesOf(pdt), VF_MAX_LAYOUT);
  ObjectWordsOf(pdt, 0, ly.ly_sqFollowed, ly.ly_atw);
  std::sort(ly.ly_atw.begin(), ly.ly_atw.end(), EarlierWord);
  ly.ly_bKnown = true;
  return ly;
}

// What the pointers in frame slots point into, where the code shows it: a pointer parameter points into its
// type's bytes (while nothing writes its slot), a copy of such a pointer into as many, and one moved by a
// constant into what remains past the constant. Followed through each run of instructions that no branch
// enters, from the write of the slot to its uses; at a branch target only the parameters that no
// instruction writes are known.
void CVerifier::FindPointerBounds() {
  vf_aaptPointees.assign(vf_ain.size(), {});
  const auto fnFrame = [](const COperand &op) { return op.op_ubMode == OPM_FRAME_S8 || op.op_ubMode == OPM_FRAME_S16; };
  // The branch targets, and the frame bytes each instruction writes.
  std::vector<bool> abTarget(vf_ain.size(), false);
  std::vector<ULONG> aulStarts(vf_ain.size());
  for (size_t k = 0; k < vf_ain.size(); k++) aulStarts[k] = vf_ain[k].in_ulAt;
  struct CWrite {
    SQUAD w_sqFrom;
    SQUAD w_sqTo;
  };
  std::vector<std::vector<CWrite>> aaw(vf_ain.size());
  for (size_t k = 0; k < vf_ain.size(); k++) {
    const CInstruction &in = vf_ain[k];
    const COpcodeRule &ocr = RuleOf(in.in_uwOpcode);
    for (INDEX i = 0; i < ocr.ocr_ctOperands; i++) {
      const COperandRule &orr = ocr.ocr_aor[i];
      SLONG slDistance = 0;
      if (orr.or_strName == "distance" && ConstantOf(in, i, slDistance)) {
        const SQUAD sqTarget = SQUAD(in.in_ulNext) + slDistance;
        const auto it = std::lower_bound(aulStarts.begin(), aulStarts.end(), ULONG(std::clamp<SQUAD>(sqTarget, 0, 0xFFFFFFFF)));
        if (it != aulStarts.end() && SQUAD(*it) == sqTarget) abTarget[size_t(it - aulStarts.begin())] = true;
      }
      const COperand &op = in.in_aop[i];
      const bool bUntypedWrite = (in.in_uwOpcode == OP_MOVN || in.in_uwOpcode == OP_POP_N || in.in_uwOpcode == OP_STOSB ||
                                  in.in_uwOpcode == OP_STORE_AT_1 || in.in_uwOpcode == OP_STORE_AT_4 ||
                                  in.in_uwOpcode == OP_CONSTRUCT_EXTERN) && i == 0;
      if (!fnFrame(op) || !(orr.or_bWritten || bUntypedWrite)) continue;
      SQUAD sqFrom = op.op_slValue;
      SQUAD sqTo = sqFrom + std::max<SQUAD>(orr.or_ulWidth, 1);
      if (orr.or_strType.empty()) {
        // A counted write: its count when it is a byte count, else as far as the frame goes.
        SLONG slCount = 0;
        SLONG slOffset = 0;
        if (ocr.ocr_iOffset >= 0 && ConstantOf(in, ocr.ocr_iOffset, slOffset)) sqFrom += slOffset;
        const bool bBytes = in.in_uwOpcode == OP_MOVN || in.in_uwOpcode == OP_POP_N || in.in_uwOpcode == OP_STOSB;
        sqTo = bBytes && ocr.ocr_iCount >= 0 && ConstantOf(in, ocr.ocr_iCount, slCount) ? sqFrom + SQUAD(ULONG(slCount))
                                                                                        : vf_prg->rg_sqFrameHi;
      }
      aaw[k].push_back({sqFrom, sqTo});
    }
  }
  // The parameters that nothing writes. The writes sorted by their first byte, with the furthest end among
  // each and those before it: a slot is written when, of the writes that start before its end, one ends past
  // its start (so many parameters and many writes cost their sort, not their product).
  std::vector<std::pair<SQUAD, SQUAD>> aWrites;
  for (const std::vector<CWrite> &aw : aaw)
    for (const CWrite &w : aw) aWrites.emplace_back(w.w_sqFrom, w.w_sqTo);
  std::sort(aWrites.begin(), aWrites.end());
  for (size_t i = 1; i < aWrites.size(); i++) aWrites[i].second = std::max(aWrites[i].second, aWrites[i - 1].second);
  std::map<SQUAD, CPointee> mapParameters;
  for (SQUAD sq = vf_prg->rg_sqFrameLo; sq + VM_SLOT <= VM_FRAME_THIS; sq++) {
    CDataType *pdtPointee = ParameterPointee(sq);
    if (pdtPointee == nullptr) continue;
    const auto it = std::lower_bound(aWrites.begin(), aWrites.end(), sq + VM_SLOT,
                                     [](const std::pair<SQUAD, SQUAD> &w, SQUAD sqEnd) { return w.first < sqEnd; });
    const bool bWritten = it != aWrites.begin() && std::prev(it)->second > sq;
    if (!bWritten) mapParameters[sq] = {pdtPointee, 0, 0, 0};
  }
  std::map<SQUAD, CPointee> mapLive = mapParameters;
  for (size_t k = 0; k < vf_ain.size(); k++) {
    const CInstruction &in = vf_ain[k];
    if (abTarget[k]) mapLive = mapParameters;
    const auto fnLive = [&](SQUAD sqSlot) {
      const auto it = mapLive.find(sqSlot);
      return it != mapLive.end() ? it->second : CPointee();
    };
    // The instruction's reads come before its writes.
    for (INDEX i = 0; i < RuleOf(in.in_uwOpcode).ocr_ctOperands; i++) {
      const COperand &op = in.in_aop[i];
      if (op.op_ubMode == OPM_FRAME_POINTER || op.op_ubMode == OPM_FRAME_POINTER_S32 ||
          (in.in_uwOpcode == OP_ADD_L2PTR && i == 1 && fnFrame(op)) || (in.in_uwOpcode == OP_PUSH_N && i == 0 && fnFrame(op))) {
        vf_aaptPointees[k][size_t(i)] = fnLive(op.op_slValue);
      }
    }
    // A known pointer made by the instruction.
    CPointee ptMade;
    SLONG sl = 0;
    if (in.in_uwOpcode == OP_ADD_L2PTR && fnFrame(in.in_aop[0]) && fnFrame(in.in_aop[1]) && ConstantOf(in, 2, sl)) {
      const CPointee pt = fnLive(in.in_aop[1].op_slValue);
      if (pt.pt_pdt != nullptr && sl >= 0 && pt.pt_sqOffset + sl < ValueBytesOf(pt.pt_pdt)) {
        ptMade = {pt.pt_pdt, pt.pt_sqOffset + sl, 0, 0};
      } else if (pt.pt_ctElements == 1 && sl >= 0 && sl < pt.pt_sqElement) {
        ptMade = {nullptr, pt.pt_sqOffset + sl, pt.pt_sqElement - sl, 1};
      }
    } else if (in.in_uwOpcode == OP_MOVN && fnFrame(in.in_aop[0]) && fnFrame(in.in_aop[1]) && ConstantOf(in, 2, sl) &&
               sl == VM_SLOT) {
      ptMade = fnLive(in.in_aop[1].op_slValue);
    } else if ((in.in_uwOpcode == OP_ARRAY_AT_1 || in.in_uwOpcode == OP_ARRAY_AT_4 || in.in_uwOpcode == OP_ARRAY_AT_8) &&
               fnFrame(in.in_aop[0]) && fnFrame(in.in_aop[1]) && ConstantOf(in, 3, sl) && sl > 0 &&
               sl <= VF_MAX_FRAME_ELEMENTS) {
      // An element of an array of the frame (a larger array's elements are not followed).
      ptMade.pt_sqOffset = in.in_aop[1].op_slValue;
      ptMade.pt_sqElement = ElementBytesOf(in.in_uwOpcode);
      ptMade.pt_ctElements = sl;
    } else if (in.in_uwOpcode == OP_LADDR && fnFrame(in.in_aop[0]) && fnFrame(in.in_aop[1])) {
      // The address of a variable of the frame: what is reached through it is the frame's, up to the frame's
      // end (a constant added to it moves it within).
      ptMade.pt_sqOffset = in.in_aop[1].op_slValue;
      ptMade.pt_sqElement = vf_prg->rg_sqFrameHi - in.in_aop[1].op_slValue;
      ptMade.pt_ctElements = 1;
    }
    for (const CWrite &w : aaw[k]) {
      for (auto it = mapLive.lower_bound(w.w_sqFrom - VM_SLOT + 1); it != mapLive.end() && it->first < w.w_sqTo;) {
        it = mapLive.erase(it);
      }
    }
    if (ptMade.pt_pdt != nullptr || ptMade.pt_sqElement > 0) mapLive[in.in_aop[0].op_slValue] = ptMade;
  }
}

// A value the engine constructs and destructs (OP_CONSTRUCT_EXTERN), which a script class is not: a string, an
// identifier, a counted pointer, an engine struct.
bool IsEngineObjectType(CDataType *pdt) {
  switch (pdt->dt_eKind) {
  case DTT_STRUCT: return (pdt->dt_ulFlags & DTF_SCRIPTCLASS) == 0;
  case DTT_SMARTPOINTER: return true;
  case DTT_SIMPLE: return pdt->dt_idName == IDENT("CString") || pdt->dt_idName == IDENT("IDENT");
  default: return false;
  }
}

// The engine objects a function constructs in its frame (strings among them), followed along every way
// through its code: each is constructed where none lies, destructed and copied only while it is there, as the
// type and the count it was constructed with; every way to an instruction brings the same objects, and none is
// left at a return. An object destructed twice, one of another type or one never constructed would have the
// engine free what it never made or call through a pointer the frame's bytes make. A copy of an engine object
// goes through the pointers the compiler makes for it; where the code shows that such a pointer is the
// address of a frame variable, the object there is one of the copy's type. A state's code, which its labels
// enter with the objects of an earlier run, is not followed.
void CVerifier::FollowConstructions() {
  if (vf_prg->rg_eKind == RK_STATE) return;
  struct CObjectMade {
    SQUAD om_sqAt;
    CDataType *om_pdtType;
    SLONG om_slCount;
    SQUAD om_sqBytes;
    bool operator==(const CObjectMade &) const = default;
  };
  using CMade = std::vector<CObjectMade>;
  const auto fnEarlier = [](const CObjectMade &a, const CObjectMade &b) { return a.om_sqAt < b.om_sqAt; };
  const auto fnIndexAt = [&](ULONG ulAt) {
    const auto it = std::lower_bound(vf_ain.begin(), vf_ain.end(), ulAt,
                                     [](const CInstruction &in, ULONG ul) { return in.in_ulAt < ul; });
    return size_t(it - vf_ain.begin());
  };
  const auto fnDescribe = [&](const CMade &am) {
    if (am.empty()) return CString("none");
    CString str;
    for (const CObjectMade &om : am) {
      if (str.Length() > 0) str += ", ";
      const CString strType = om.om_pdtType != nullptr ? CString(om.om_pdtType->GetNameText()) : CString("no type");
      str += strPrintF("%1 x %2 at frame offset %3", om.om_slCount, strType, om.om_sqAt);
    }
    return str;
  };
  // The caller constructs what the function takes by value, and the function destructs it.
  CMade amEntry;
  const CDataType_Function *pdtf = vf_prg->rg_eKind == RK_FUNCTION ? FunctionTypeOf(vf_prg->rg_pmg) : nullptr;
  if (pdtf != nullptr) {
    ForEachParameter(pdtf, [&](SQUAD sqSlot, CDataType *pdtArgument) {
      if (ValueBytesOf(pdtArgument) > 0 && IsEngineObjectType(pdtArgument)) {
        amEntry.push_back({sqSlot, pdtArgument, 1, ValueBytesOf(pdtArgument)});
      }
    });
  }
  std::sort(amEntry.begin(), amEntry.end(), fnEarlier);
  // What the frame holds where a branch lands, each way that reaches it compared with the first; the runs of
  // instructions between are walked once, from the entry or a branch target on.
  std::map<size_t, CMade> mapAtTarget = {{0, amEntry}};
  std::vector<size_t> aiWork = {0};
  SQUAD ctKept = SQUAD(amEntry.size());
  const auto fnReach = [&](size_t iNext, const CMade &am, ULONG ulFrom) {
    const auto [it, bNew] = mapAtTarget.try_emplace(iNext, am);
    if (bNew) {
      ctKept += SQUAD(am.size());
      if (ctKept > VF_MAX_FOLLOWED_OBJECTS) {
        Fail(vf_ain[iNext].in_ulAt, "the objects of the frame are followed to more branch targets than the check "
                                    "keeps (%1 objects)", VF_MAX_FOLLOWED_OBJECTS);
      }
      aiWork.push_back(iNext);
    } else if (it->second != am) {
      Fail(vf_ain[iNext].in_ulAt, "the ways to it bring different objects in the frame: %1 from offset %2, %3 from "
                                  "another", fnDescribe(am), ulFrom, fnDescribe(it->second));
    }
  };
  while (!aiWork.empty()) {
    const size_t iRun = aiWork.back();
    aiWork.pop_back();
    CMade am = mapAtTarget[iRun];
    for (size_t k = iRun; k < vf_ain.size(); k++) {
      const CInstruction &in = vf_ain[k];
      const COperand &op = in.in_aop[0];
      const bool bFrame = op.op_ubMode == OPM_FRAME_S8 || op.op_ubMode == OPM_FRAME_S16;
      switch (in.in_uwOpcode) {
      case OP_CONSTRUCT_EXTERN:
      case OP_DESTRUCT_EXTERN: {
        if (!bFrame) break;
        const SLONG slType = RequireConstant(in, 1, "type name");
        CDataType *pdtType = scrStripTypedefs(vf_scm.scm_atnTypeNames.ssa_pElements[slType].tn_pdtType);
        const SLONG slCount = RequireConstant(in, 2, "count");
        const SQUAD sqBytes = SQUAD(slCount) * ValueBytesOf(pdtType);
        const CObjectMade omThis = {op.op_slValue, pdtType, slCount, sqBytes};
        const auto itSame = std::find(am.begin(), am.end(), omThis);
        // A construction of nothing makes nothing; a destruction of nothing is no destruction of what is there.
        if (in.in_uwOpcode == OP_CONSTRUCT_EXTERN && sqBytes <= 0) break;
        if (in.in_uwOpcode == OP_DESTRUCT_EXTERN) {
          if (itSame == am.end()) {
            Fail(in.in_ulAt, "it destructs %1, which is not constructed there (the frame holds %2)",
                 fnDescribe({omThis}), fnDescribe(am));
          }
          am.erase(itSame);
          break;
        }
        for (const CObjectMade &om : am) {
          if (om.om_sqAt < omThis.om_sqAt + sqBytes && omThis.om_sqAt < om.om_sqAt + om.om_sqBytes) {
            Fail(in.in_ulAt, "it constructs %1 over %2, which is constructed there", fnDescribe({omThis}),
                 fnDescribe({om}));
          }
        }
        am.push_back(omThis);
        std::sort(am.begin(), am.end(), fnEarlier);
        break;
      }
      case OP_COPY_EXTERN: {
        // The type's number was checked with the copy.
        const SLONG slType = RequireConstant(in, 2, "type");
        CDataType *pdt = scrStripTypedefs(vf_scm.scm_atnTypeNames.ssa_pElements[slType].tn_pdtType);
        const SQUAD sqElement = ValueBytesOf(pdt);
        for (INDEX i = 0; i < 2; i++) {
          const UBYTE ubMode = in.in_aop[i].op_ubMode;
          if (ubMode != OPM_FRAME_POINTER && ubMode != OPM_FRAME_POINTER_S32) {
            Fail(in.in_ulAt, "operand %1 of OP_COPY_EXTERN is no pointer to the object", i);
          }
          const CPointee &pt = PointeeAt(in, i);
          if (pt.pt_pdt != nullptr || pt.pt_ctElements != 1 || sqElement <= 0) continue;
          const bool bThere = std::any_of(am.begin(), am.end(), [&](const CObjectMade &om) {
            const SQUAD sqInto = pt.pt_sqOffset - om.om_sqAt;
            return om.om_pdtType == pdt && sqInto >= 0 && sqInto < om.om_sqBytes && sqInto % sqElement == 0;
          });
          if (!bThere) {
            Fail(in.in_ulAt, "it copies %1 at frame offset %2, where none is constructed (the frame holds %3)",
                 CString(pdt->GetNameText()), pt.pt_sqOffset, fnDescribe(am));
          }
        }
        break;
      }
      case OP_END:
        // The end of the code ends the whole run, the frames of the function's callers with it.
        if (vf_prg->rg_pmg != nullptr) Fail(in.in_ulAt, "OP_END would end the run inside the function");
        [[fallthrough]];
      case OP_RET:
      case OP_RET_L:
        if (!am.empty()) {
          Fail(in.in_ulAt, "it returns with objects in the frame that nothing destructs: %1", fnDescribe(am));
        }
        break;
      default: break;
      }
      const INDEX iDistance = vmGetDistanceOperand(in.in_uwOpcode);
      SLONG slDistance = 0;
      if (iDistance >= 0 && ConstantOf(in, iDistance, slDistance)) {
        const size_t iTarget = fnIndexAt(ULONG(SQUAD(in.in_ulNext) + slDistance));
        if (iTarget < vf_ain.size()) fnReach(iTarget, am, in.in_ulAt);
      }
      if (!FallsThrough(in.in_uwOpcode) || k + 1 >= vf_ain.size()) break;
      if (vf_abTarget[vf_ain[k + 1].in_ulAt]) {
        fnReach(k + 1, am, in.in_ulAt);
        break;
      }
    }
  }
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
  }
  switch (in.in_uwOpcode) {
  case OP_CALL_NATIVE:
  case OP_CALL_NATIVE_SUPER:
  case OP_CALL_VIRTUAL_EXTERN:
    // Calls whose stack the code cannot show (a native call runs engine or script code, as the machine is set
    // up), and which the compiler does not make.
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

} // namespace

void scrVerifyModuleCode(const CScriptModule &scm) {
  CVerifier vf(scm);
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
