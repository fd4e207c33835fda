#pragma once
// What the files of the code check share: the operand rules of the opcode table, the kinds of object words and
// the layouts they make, the bounds the check holds a file's values to, the code cut into regions and
// instructions, and the verifier, whose passes the files define by concern:
//   ScriptVerifier.cpp          the passes over the module and over each of its regions, in their order;
//   ScriptVerifierRules.cpp     the opcode table's operand lines, the decoding of the code and the rules of the
//                               instructions that steer the run (branches, entries, calls, class sets and
//                               reads, deletions, labels);
//   ScriptVerifierBounds.cpp    the values taken from the file, each with its bound (listed at its head), and
//                               what each operand reaches;
//   ScriptVerifierLayouts.cpp   the object words of a type's value, and memory that a type lays out;
//   ScriptVerifierFrame.cpp     the frame's object words and the walk of its engine objects along the code;
//   ScriptVerifierPointers.cpp  what the pointers in frame slots point at, and the element addresses;
//   ScriptVerifierCalls.cpp     the stack around calls, their arguments, results and objects, and copies.

#include "core/base/Exception.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"
#include "core/meta/Globals.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptVerifier.h"
#include "engine/script/VirtualMachine.h"
#include "engine/script/VmDecoded.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace vfi {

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

// What a word of memory holds, as far as the check cares: a number of any kind, or an object word that the
// machine made and that it follows or frees (a pointer, a string, an identifier, a script object's class
// pointer, a counted pointer). WK_NULL is what a fill with zero bytes leaves, which is the null value of every
// object word. A class pointer is apart from other pointers: a virtual call reads it as the object's class, so
// only the instruction that sets an object's class (OP_LPDT) makes one. So is a counted pointer: the
// instructions that write one release what the word held before, which must then be a counted object and not
// any address, so only they (and the push of a counted reference) make one; it is read as a pointer wherever
// one is.
enum EWordKind : UBYTE { WK_NUMBER, WK_POINTER, WK_STRING, WK_IDENT, WK_NULL, WK_CLASS, WK_COUNTED };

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

// The bytes of an object or a global whose object words the check follows; an operand past them is refused
// (no object of the compiler's is that large), so that a type from a file costs no more than this.
constexpr SQUAD VF_MAX_LAYOUT = SQUAD(1) << 20;

// The most places a pointer to an element may point at whose pointers the check follows: the elements of an
// array, of arrays inside the elements of another, in the frame or in an object (each access through one is
// checked at every place).
constexpr SQUAD VF_MAX_POINTED_PLACES = 512;

// The most places that the operands of one function reach through pointers whose places the code shows, each
// of which the check follows (a function of the compiler's reaches a few at each operand, up to an array's
// elements).
constexpr SQUAD VF_MAX_NOTED_PLACES = SQUAD(1) << 22;

// How often the pointers of a frame are followed again into one branch target, as what the ways to it bring
// shrinks, before it keeps only the parameters (a function of the compiler's brings the same at each).
constexpr INDEX VF_MAX_POINTER_WALKS = 8;

// The most engine objects, and the most pointers, of a frame that the check keeps for the branch targets of
// one function (a function of the compiler's holds a few at each), so that a module's code costs no more memory
// than this.
constexpr SQUAD VF_MAX_FOLLOWED_OBJECTS = SQUAD(1) << 20;

// How deep the object words of a type are looked for: structs inside structs, arrays of them.
constexpr INDEX VF_MAX_TYPE_DEPTH = 32;

// The most parts (members, bases, elements' types) of one type that the look for its object words visits.
// Members of a file's type may overlap, so that each level could multiply the parts below it; a type of the
// compiler's has its members side by side, and visits no more parts than a layout the check follows has bytes
// a few times over.
constexpr SQUAD VF_MAX_TYPE_PARTS = 4 * VF_MAX_LAYOUT;

// The most bytes a counted operand may reach: more than any frame, object, global or module data holds, and
// small enough that a count times an element's bytes is exact.
constexpr SQUAD VF_MAX_REACH = 0x7FFFFFFF;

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

// Module data bytes that an instruction reads as an object word or as a constant, or writes.
struct CDataReach {
  SQUAD dr_sqFrom;
  SQUAD dr_sqTo;
  const CMetaGlobal *dr_pmg;
  ULONG dr_ulAt;
  bool dr_bWritten = false; // of the object words: the instruction writes them too
};

// The opcode table's rules and the kinds of words (ScriptVerifierRules.cpp).
const COpcodeRule &RuleOf(UWORD uwOpcode);
ULONG ElementBytesOf(UWORD uwOpcode);
const char *WordKindName(UBYTE ubKind);
UBYTE OperandKindOf(UWORD uwOpcode, INDEX iOperand, std::string_view strType);
bool WrittenBlind(UBYTE ubKind);
bool ServesAs(UBYTE ubHeld, UBYTE ubRead);
SQUAD WordBytesOf(UBYTE ubKind);
bool IsCall(UWORD uwOpcode);
bool IsPop(UWORD uwOpcode);
bool FallsThrough(UWORD uwOpcode);

// The sizes that the check takes from types (ScriptVerifierBounds.cpp).
SQUAD ValueBytesOf(const CDataType *pdt);
SQUAD SlotBytesOf(CDataType *pdt);
SQUAD ArgumentBytesOf(const CDataType_Function *pdtf);

// Object words and the layouts they make (ScriptVerifierLayouts.cpp).
bool EarlierWord(const CTypedWord &a, const CTypedWord &b);
std::pair<std::vector<CTypedWord>::const_iterator, std::vector<CTypedWord>::const_iterator>
WordsNear(const std::vector<CTypedWord> &atw, SQUAD sqFrom, SQUAD sqTo);
bool HoldsWord(const std::vector<CTypedWord> &atw, SQUAD sqAt, UBYTE ubKind);
void ObjectWordsOf(CDataType *pdt, SQUAD sqAt, SQUAD sqLimit, std::vector<CTypedWord> &atw);
SQUAD ClassPointerOffsetOf(CDataType *pdt);

// Pointer parameters (ScriptVerifierPointers.cpp).
CDataType *PointeeOfParameter(CDataType *pdtArgument);

// Functions, their callers and the objects they run on (ScriptVerifierCalls.cpp).
CDataType_Function *FunctionTypeOf(const CMetaGlobal *pmg);
CDataType *ObjectClassOf(CDataType *pdtOwner);
std::vector<CTypedWord> FunctionWordsOf(const CDataType_Function *pdtf);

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

// The check of one module's code: its passes and what they gather, region by region and over the whole module.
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
  // What a pointer points at where the code shows it: places in the frame or in an object of a type, each
  // with the bytes from it on that the pointer may reach. A variable of the frame is one place with as many
  // bytes as the frame has from it on; a member one place with the bytes left of its object; an element (at an
  // index the code computes) any element of its array, with an element's bytes. No place: nothing known.
  struct CPointee {
    bool pt_bFrame = false;
    CDataType *pt_pdt = nullptr; // the object's type; none for the frame or a pointee of no value
    std::shared_ptr<const std::vector<SQUAD>> pt_pasqAt; // the places, shared by the copies of the pointee
    SQUAD pt_sqBytes = 0;
    const std::vector<SQUAD> &Places() const {
      static const std::vector<SQUAD> s_asqNone;
      return pt_pasqAt != nullptr ? *pt_pasqAt : s_asqNone;
    }
    void SetPlaces(std::vector<SQUAD> asqAt) { pt_pasqAt = std::make_shared<const std::vector<SQUAD>>(std::move(asqAt)); }
    bool IsKnown() const { return !Places().empty(); }
    bool operator==(const CPointee &pt) const {
      return pt_bFrame == pt.pt_bFrame && pt_pdt == pt.pt_pdt && pt_sqBytes == pt.pt_sqBytes && Places() == pt.Places();
    }
    // Whether what it reaches is held to a type's layout.
    bool IsLaidOut() const { return IsKnown() && !pt_bFrame && pt_pdt != nullptr; }
  };
  // Per instruction and operand, what the pointer in the operand's frame slot points at (see FindPointerBounds).
  std::vector<std::array<CPointee, 4>> vf_aaptPointees;
  std::map<CDataType *, CLayout> vf_mapTypeLayouts;
  mutable std::map<CDataType *, SQUAD> vf_mapCopiedBytes; // what a copy of a type may write (CopiedBytesOf)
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

  // The passes over the module and its regions (ScriptVerifier.cpp).
  void CheckRegion(CRegion &rg);

  // The rules of instructions (ScriptVerifierRules.cpp).
  void Decode(const CRegion &rg);
  void CheckEntry(CRegion &rg);
  void CheckControl(const CInstruction &in, size_t iInstruction);
  void CheckCall(const CInstruction &in, size_t iInstruction);
  void CheckClassSet(const CInstruction &in);
  void CheckDeleteTypeOffset(const CInstruction &in);
  void CheckStateLabels(const CRegion &rg);
  void CheckLatents();
  bool IsStartIn(ULONG ulAt, const CRegion &rg) const;
  const CRegion *RegionAt(ULONG ulAt) const;

  // The values of the file and what operands reach (ScriptVerifierBounds.cpp).
  void FindLargestType();
  void CheckVirtualTables() const;
  void MakeRegions();
  bool ConstantOf(const CInstruction &in, INDEX iOperand, SLONG &slValue) const;
  void NoteConstant(const CInstruction &in, ULONG ulOffset, ULONG ulBytes) const;
  SLONG RequireConstant(const CInstruction &in, INDEX iOperand, const char *strWhat) const;
  void CheckFrameReach(const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqTo, bool bWritten);
  SQUAD ReachOf(const CInstruction &in, SLONG slCount, ULONG ulElement) const;
  SQUAD CountedReachOf(const CInstruction &in) const;
  void CheckOperand(const CInstruction &in, INDEX iOperand);
  void CheckAlignment(const CInstruction &in, INDEX iOperand, SQUAD sqStart, SQUAD sqAlignment, const char *strWhat);
  void CheckReach(const CInstruction &in, INDEX iOperand, SQUAD sqStart, SQUAD sqWidth);
  void CheckDataWrites();

  // Memory laid out by a type (ScriptVerifierLayouts.cpp).
  const CLayout &TypeLayout(CDataType *pdt);
  const CLayout &GlobalLayout(ULONG ulGlobal, const CMetaGlobal *pmg);
  void NoteLaidOutWord(const CLayout &ly, const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqWidth);
  void CheckLaidOutWrite(const CLayout &ly, const CInstruction &in, SQUAD sqFrom, SQUAD sqTo, UBYTE ubKind);
  void CheckLaidOutRead(const CLayout &ly, const CInstruction &in, SQUAD sqFrom, UBYTE ubKind);
  void CheckLaidOutValue(const CLayout &ly, const CInstruction &in, SQUAD sqFrom, SQUAD sqTo,
                         const std::vector<CTypedWord> &atw, bool bWritten);

  // The frame's words and engine objects (ScriptVerifierFrame.cpp).
  UBYTE FillKindOf(const CInstruction &in) const;
  void NoteFrameWord(const CInstruction &in, INDEX iOperand, SQUAD sqFrom, SQUAD sqWidth);
  std::vector<CTypedWord> ElementWordsOf(const CInstruction &in, SQUAD sqWidth) const;
  void AddObjectWord(SQUAD sqFrom, UBYTE ubKind, ULONG ulAt);
  void AddValueWrites(SQUAD sqFrom, SQUAD sqTo, const std::vector<CTypedWord> &atw, ULONG ulAt);
  void NoteObjectWrites(const CInstruction &in, INDEX iObject, SQUAD sqBytes, const std::vector<CTypedWord> &atw);
  void NoteDataObject(const CInstruction &in, INDEX iObject, SQUAD sqStart, SQUAD sqBytes);
  void RequireObjectWord(const CInstruction &in, INDEX iOperand, SQUAD sqRelative, UBYTE ubKind);
  void CheckFrameWords();
  void NoteFunctionWords(const CRegion &rg);
  void FollowConstructions();

  // Pointers in frame slots (ScriptVerifierPointers.cpp).
  bool ParameterPointee(SQUAD sqSlot, CPointee &pt) const;
  const CPointee &PointeeAt(const CInstruction &in, INDEX iOperand) const;
  SQUAD PointerBytesAt(const CInstruction &in, INDEX iOperand) const;
  void FindPointerBounds();
  SQUAD CountedBytesOf(const CInstruction &in) const;
  CPointee PointeeMade(const CInstruction &in, size_t iInstruction, const auto &fnLive) const;
  CDataType *CastTypeOf(const CInstruction &in, INDEX iOperand) const;
  CDataType *CopiedTypeOf(const CInstruction &in) const;
  SQUAD CopiedBytesOf(CDataType *pdt) const;
  CPointee AddressOf(const COperand &op) const;
  CPointee ElementsOf(const CPointee &ptArray, SQUAD ctElements, SQUAD sqElement) const;
  void CheckPointerOffset(const CInstruction &in);
  void CheckArrayAddress(size_t iInstruction);

  // Calls and copies (ScriptVerifierCalls.cpp).
  const CDataType_Function *CalleeOf(const CInstruction &in, std::vector<const CDataType_Function *> &apdtfCandidates);
  void CheckCallEnd(size_t iInstruction);
  void CheckCallStack(size_t iInstruction);
  CDataType *StaticClassOf(const COperand &opObject) const;
  std::vector<const CDataType_Function *> CalleesOf(size_t iInstruction);
  void CheckCallArguments(size_t iInstruction);
  void CheckCopy(const CInstruction &in);
  struct CPush {
    size_t p_i;
    SQUAD p_sqFrom;
    SQUAD p_sqTo;
  };
  void CheckCallPushes(size_t iInstruction, const std::vector<CTypedWord> &atw, const CString &strFunction);
  void CheckHandedPointers(size_t iInstruction, const CDataType_Function *pdtf, const CString &strFunction);
  void CheckPushedObjects(size_t iInstruction, const CDataType_Function *pdtf, const CString &strFunction);
  std::vector<CPush> PushesOf(size_t iInstruction, SQUAD sqLowest, const CString &strFunction) const;
  void CheckPop(size_t iInstruction);
};

} // namespace vfi
