// Code-generation support: symbols as operands, type questions, the conversion rules, construction and
// destruction of objects, scope exits, and forward branches.

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/meta/Globals.h"
#include "core/meta/TypeNames.h"
#include "core/meta/TypeTable.h"
#include "engine/script/Emitter.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptCompiler.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptSymbolTable.h"
#include "engine/script/VirtualMachine.h"

#include <cstring>

// ---- symbols ------------------------------------------------------------------------------------------------

CScriptSymbolTable &scrSymbols() {
  // A reference can't be null, so with no compiler running this raises an error instead. The
  // helpers that reach the symbol table through here therefore work only while a compilation is in
  // progress.
  if (scr_pscCompiler == nullptr) errThrowF("The script compiler is not running.");
  return scr_pscCompiler->sc_sstSymbols;
}

CScriptSymbol &scrGetSymbol(INDEX iSymbol) { return scrSymbols().GetSymbol(iSymbol); }

// An index outside the table, such as the -1 of a failed search, gives a null type rather than an
// error, so callers may test the type alone. Typedefs are stripped, which lets the result be
// compared by address with the entries of scr_sbtBasic.
CDataType *scrGetSymbolType(INDEX iSymbol) {
  if (iSymbol < 0 || iSymbol >= scrSymbols().CountSymbols()) return nullptr;
  return scrStripTypedefs(scrGetSymbol(iSymbol).ss_pdtType);
}

INDEX scrAddTemporary(CDataType *pdt) { return scrSymbols().AddTemporary(pdt); }

INDEX scrAddSlongConstant(SLONG sl) { return scrSymbols().AddConstant(SCK_SLONG, &sl); }

INDEX scrFindSymbol(const char *strName) { return scrSymbols().FindSymbol(strName); }

// The answer depends only on where the symbol lives, not on its type. Temporaries, constants,
// strings and SSK_REFERENCE_ARGUMENT fall to the default and are refused, though some of them are
// encoded below exactly like an assignable kind.
BOOL scrIsLValue(INDEX iSymbol) {
  if (iSymbol < 0) return FALSE;
  switch (scrGetSymbol(iSymbol).ss_iKind) {
  case SSK_FRAME_ADDRESS:
  case SSK_VARIABLE:
  case SSK_ARGUMENT:
  case SSK_FRAME_OFFSET:
  case SSK_GLOBAL:
  case SSK_MEMBER:
  case SSK_MODULE_VARIABLE:
  case SSK_REFERENCE: return TRUE;
  default: return FALSE;
  }
}

// The symbol's kind picks the addressing mode, and the same field ss_ulValue is then read as a
// frame offset, a data offset or an index. FALSE means that no operand was written, which leaves
// the instruction one operand short.
BOOL scrEmitSymbolOperand(INDEX iSymbol) {
  if (iSymbol < 0 || iSymbol >= scrSymbols().CountSymbols()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const CScriptSymbol &ss = scrGetSymbol(iSymbol);
  // The stored value is unsigned but frame offsets may lie on either side of the frame pointer:
  // 0xFFFFFFF8 becomes -8 here, and the range test below relies on that sign.
  const SLONG slValue = SLONG(ss.ss_ulValue);
  switch (ss.ss_iKind) {
  case SSK_FRAME_ADDRESS: return scrEmitModeOperand(OPM_FRAME_POINTER_S32, slValue);
  case SSK_VARIABLE:
  case SSK_ARGUMENT:
  case SSK_TEMPORARY:
    // A frame word is addressed by 16 bits: a frame that grew past them can't be addressed at all.
    if (slValue < -32768 || slValue > 32767) scrError("function frame too large.");
    return scrEmitOperand(SWORD(slValue), FALSE, FALSE);
  case SSK_MODULE_VARIABLE: return scrEmitModeOperand(OPM_DATA, slValue);
  case SSK_FRAME_OFFSET: return scrEmitModeOperand(OPM_FRAME_RELATIVE, slValue);
  case SSK_CONSTANT:
  // What goes into the code is ss_ulValue itself. For the constant made by
  // scrAddNullPointerConstant this is the place of the constant in the module's data, as with the
  // distance word of a branch, and not the constant's own value.
  case SSK_LABEL: return scrEmitImmediate(&ss.ss_ulValue, 4);
  case SSK_GLOBAL:
    // A global used as an operand is noted as used here, so code that holds only its symbol and
    // never calls scrFindImportedGlobal is covered too.
    scrNumberImportedGlobal(slValue);
    return scrEmitModeOperand(OPM_GLOBAL, slValue);
  case SSK_MEMBER: return scrEmitModeOperand(OPM_THIS, slValue);
  case SSK_REFERENCE:
  case SSK_REFERENCE_ARGUMENT: return scrEmitModeOperand(OPM_FRAME_POINTER, slValue);
  case SSK_STRING: return scrEmitModeOperand(OPM_STRING, slValue);
  case SSK_IDENT: return scrEmitModeOperand(OPM_IDENT, slValue);
  default: return FALSE;
  }
}

// Notes a global as used by the current module. Nothing is recorded unless the module is
// numbering, and the search keeps each global once, in the order of first use, so repeated calls
// are harmless.
void scrNumberDataInstance(CMetaGlobal *pmg) {
  CScriptModule *pscm = vm_pscmCurrent;
  if (pscm == nullptr || pmg == nullptr || !pscm->scm_bNumbering) return;
  for (INDEX i = 0; i < pscm->scm_amgNumberedInstances.Count(); i++) {
    if (pscm->scm_amgNumberedInstances[i] == pmg) return;
  }
  pscm->scm_amgNumberedInstances.Push(pmg);
  // Reached only the first time a global is seen, since a known one has returned above. Of the
  // global's type, only the four kinds tested here are registered along with it.
  CDataType *pdt = pmg->mg_tpType.GetType();
  if (pdt != nullptr && (pdt->dt_eKind == DTT_SIMPLE || pdt->dt_eKind == DTT_STRUCT || pdt->dt_eKind == DTT_VALUEFIELD ||
                         pdt->dt_eKind == DTT_TYPEDEF)) {
    scrRegisterUsedType(pdt);
  }
}

// Hands the index back unchanged so that a lookup can be wrapped in the call, as
// scrFindImportedGlobal does. An index outside the import table is passed through and simply not
// recorded.
INDEX scrNumberImportedGlobal(INDEX iGlobal) {
  CScriptModule *pscm = vm_pscmCurrent;
  if (pscm != nullptr && iGlobal >= 0 && iGlobal < pscm->scm_agnGlobals.Count()) {
    scrNumberDataInstance(pscm->scm_agnGlobals[iGlobal].gn_pmgGlobal);
  }
  return iGlobal;
}

// Only the two lists are emptied. The flag scm_bNumbering keeps its value, so a module that is
// still numbering goes on from empty lists.
void scrReleaseNumbering(CScriptModule *pscm) {
  if (pscm == nullptr) return;
  pscm->scm_adtNumberedTypes.Clear();
  pscm->scm_amgNumberedInstances.Clear();
}

namespace {

// The instruction scrEmit made last, while nothing has been emitted after it: an assignment of its result can
// have it write the assigned variable instead of a temporary that a move would copy.
struct CLastInstruction {
  // Where the instruction begins in the code. Taking it back means setting the write position to
  // this value.
  ULONG li_ulStart = 0;
  // The write position just after the instruction. All ones stands for "no instruction": the write
  // position does not get there, so the comparison with vm_ulIP fails.
  ULONG li_ulEnd = 0xFFFFFFFFu;
  // Positions are relative to one module's code, so an equal position in another module must not
  // count as a match.
  CScriptModule *li_pscm = nullptr;
  UWORD li_uwOpcode = 0;
  INDEX li_ctOperands = 0;
  // Symbol indices, not encoded operands: the instruction can be emitted again from them in
  // another form. Only the first li_ctOperands entries belong to it.
  INDEX li_aiOperands[4] = {};
};
CLastInstruction g_liLast;

// Instructions that only write their first operand, after reading all the others: the arithmetic,
// conversions, comparisons, logic and bit operations of plain values (and the concatenation of strings).
BOOL WritesOnlyItsResult(UWORD uwOpcode) {
  // These are tested before the ranges below so that the refusal wins wherever one of them lies
  // inside a range. An increment, for example, reads the variable it writes: aimed at another
  // target it would change the wrong value.
  switch (uwOpcode) {
  case OP_INC_L:
  case OP_DEC_L:
  case OP_INC_LS:
  case OP_DEC_LS:
  case OP_INC_W:
  case OP_DEC_W:
  case OP_INC_WS:
  case OP_DEC_WS:
  case OP_INC_B:
  case OP_DEC_B:
  case OP_INC_BS:
  case OP_DEC_BS:
  case OP_ADD_L2PTR:
  case OP_MOV_S2ID:
  case OP_MOV_ID2S: return FALSE;
  default: break;
  }
  // The ranges depend on the order of the opcode enumeration. An opcode inserted between two of
  // these ends is at once taken for one that only writes its first operand, and
  // scrRetargetLastResult will redirect it.
  return (uwOpcode >= OP_ADD_D && uwOpcode <= OP_MOV_BS2S) || (uwOpcode >= OP_CMP_EQ_D && uwOpcode <= OP_BIT_SHR_B) ||
         uwOpcode == OP_CALL_EXIT_L;
}

} // namespace

// Emits a whole instruction and remembers it for the helpers below, which may replace it by a
// shorter or combined one. Code written through scrEmitOpcode directly leaves the record alone but
// moves vm_ulIP, so the old record no longer matches and can't be used by mistake.
void scrEmit(UWORD uwOpcode, std::initializer_list<INDEX> aiOperands) {
  const ULONG ulStart = vm_ulIP;
  scrEmitOpcode(uwOpcode, 0);
  for (INDEX iSymbol : aiOperands)
    scrEmitSymbolOperand(iSymbol);
  g_liLast.li_ulStart = ulStart;
  g_liLast.li_ulEnd = vm_ulIP;
  g_liLast.li_pscm = vm_pscmCurrent;
  g_liLast.li_uwOpcode = uwOpcode;
  g_liLast.li_ctOperands = 0;
  for (INDEX iSymbol : aiOperands) {
    if (g_liLast.li_ctOperands < 4) g_liLast.li_aiOperands[g_liLast.li_ctOperands++] = iSymbol;
  }
}

// Needed where the current position gains a meaning without any code being written, as when a
// branch lands on it. The position tests alone would still take the last instruction for
// replaceable.
void scrForgetLastInstruction() { g_liLast.li_ulEnd = 0xFFFFFFFFu; }

namespace {

// Whether the last instruction is still the last one in the code.
BOOL IsLastInstructionCurrent() {
  // The module, the write position and the used length of the code must all agree with the record.
  // If one of them has moved, cutting back to li_ulStart would remove code that belongs to
  // something else.
  const CLastInstruction &li = g_liLast;
  return li.li_pscm == vm_pscmCurrent && vm_pscmCurrent != nullptr && li.li_ulEnd == vm_ulIP &&
         INDEX(li.li_ulEnd) == vm_pscmCurrent->scm_aubCode.ssa_ctUsed;
}

} // namespace

// On FALSE the caller's structure is left untouched.
BOOL scrGetLastInstruction(CScriptEmitted &se) {
  if (!IsLastInstructionCurrent()) return FALSE;
  const CLastInstruction &li = g_liLast;
  se.se_ulStart = li.li_ulStart;
  se.se_ulEnd = li.li_ulEnd;
  se.se_uwOpcode = li.li_uwOpcode;
  se.se_ctOperands = li.li_ctOperands;
  // All four slots are copied, but those from se_ctOperands on may still hold symbols of an
  // earlier instruction and must not be read.
  for (INDEX i = 0; i < 4; i++) se.se_aiOperands[i] = li.li_aiOperands[i];
  return TRUE;
}

// Drops the code from ulFrom up to the current end, which may be more than the last instruction.
// Nothing happens when the record is out of date or ulFrom lies ahead. Temporaries and data
// constants made for the dropped code stay.
void scrTakeBackCode(ULONG ulFrom) {
  if (!IsLastInstructionCurrent() || ulFrom > vm_ulIP) return;
  vm_ulIP = ulFrom;
  vm_pscmCurrent->scm_aubCode.ssa_ctUsed = INDEX(ulFrom);
  // The record no longer describes code that exists. Its opcode and operands stay readable until
  // the next scrEmit overwrites them.
  g_liLast.li_ulEnd = 0xFFFFFFFFu;
}

// Turns "uwLast a" followed by an operation on b into the single "uwFused a, b". TRUE means the
// second operation is already in the code and must not be emitted again; FALSE means nothing was
// changed.
BOOL scrFuseWithLastInstruction(UWORD uwLast, UWORD uwFused, INDEX iSymbol) {
  if (!IsLastInstructionCurrent() || g_liLast.li_uwOpcode != uwLast || g_liLast.li_ctOperands != 1) return FALSE;
  const INDEX iFirst = g_liLast.li_aiOperands[0];
  scrTakeBackCode(g_liLast.li_ulStart);
  scrEmit(uwFused, {iFirst, iSymbol});
  return TRUE;
}

// Combines a sum or difference with the push of its result: "OP_ADD_L t, a, b" and a push of t
// become "OP_PUSH_ADD_L a, b". On FALSE the caller still has to push iResult itself.
BOOL scrPushLastResult(INDEX iResult) {
  if (!IsLastInstructionCurrent() || g_liLast.li_ctOperands != 3 || g_liLast.li_aiOperands[0] != iResult) return FALSE;
  const UWORD uwLast = g_liLast.li_uwOpcode;
  if (uwLast != OP_ADD_L && uwLast != OP_SUB_L) return FALSE;
  // The combined instruction never writes the result, so only a temporary qualifies, and the
  // caller must not read it afterwards. A variable would miss its new value.
  if (iResult < 0 || scrGetSymbol(iResult).ss_iKind != SSK_TEMPORARY) return FALSE;
  const INDEX iA = g_liLast.li_aiOperands[1];
  const INDEX iB = g_liLast.li_aiOperands[2];
  scrTakeBackCode(g_liLast.li_ulStart);
  scrEmit(uwLast == OP_ADD_L ? OP_PUSH_ADD_L : OP_PUSH_SUB_L, {iA, iB});
  return TRUE;
}

// Replaces the computing of an element's address by a direct store: "OP_ARRAY_AT_4 t, array,
// index, count" and a move through t become "OP_STORE_AT_4 array, index, count, value". It works
// only if the value needed no code after the address was computed, since such code would now be
// the last instruction.
BOOL scrStoreIntoLastElement(INDEX iElement, INDEX iValue) {
  if (!IsLastInstructionCurrent() || g_liLast.li_ctOperands != 4 || iElement < 0 || iValue < 0) return FALSE;
  const UWORD uwLast = g_liLast.li_uwOpcode;
  if (uwLast != OP_ARRAY_AT_1 && uwLast != OP_ARRAY_AT_4) return FALSE;
  const CScriptSymbol &ssElement = scrGetSymbol(iElement);
  const CScriptSymbol &ssAddress = scrGetSymbol(g_liLast.li_aiOperands[0]);
  // The element is reached through a frame word, and the instruction has just written one. Equal
  // offsets show that both are the same word, so it is this element's address that can be dropped.
  if (ssElement.ss_iKind != SSK_FRAME_ADDRESS || ssAddress.ss_iKind != SSK_TEMPORARY ||
      ssElement.ss_ulValue != ssAddress.ss_ulValue) {
    return FALSE;
  }
  const INDEX iTo = scrGetValueTypeIndex(scrGetSymbolType(iElement));
  const INDEX iFrom = scrGetValueTypeIndex(scrGetSymbolType(iValue));
  if (iTo < 0 || iFrom < 0) return FALSE;
  const INDEX iMove = scrGetConversionOpcode(iFrom, iTo);
  UWORD uwStore = 0;
  // The move that would have been needed decides whether a direct store exists. One-byte elements
  // take a byte or the low part of a long, four-byte ones only a long; other pairs leave uwStore
  // at 0 and keep the two separate instructions.
  if (uwLast == OP_ARRAY_AT_1 && (iMove == OP_MOV_B2B || iMove == OP_MOV_L2B)) uwStore = OP_STORE_AT_1;
  if (uwLast == OP_ARRAY_AT_4 && iMove == OP_MOV_L2L) uwStore = OP_STORE_AT_4;
  if (uwStore == 0) return FALSE;
  const INDEX iArray = g_liLast.li_aiOperands[1];
  const INDEX iIndex = g_liLast.li_aiOperands[2];
  const INDEX iCount = g_liLast.li_aiOperands[3];
  scrTakeBackCode(g_liLast.li_ulStart);
  scrEmit(uwStore, {iArray, iIndex, iCount, iValue});
  return TRUE;
}

namespace {

// The load that takes the place of the last instruction and the move iMove of the element it addressed, 0
// when there is none (see scrLoadFromLastElement).
UWORD LoadOfLastElement(INDEX iElement, INDEX iMove) {
  // A query only: no code is changed here, so a caller may ask first and create its temporary
  // afterwards.
  if (!IsLastInstructionCurrent() || g_liLast.li_ctOperands != 4 || iElement < 0) return 0;
  const UWORD uwLast = g_liLast.li_uwOpcode;
  UWORD uwLoad = 0;
  // Element size and move must fit together: a size of 1 goes with widening a byte to a long, 4
  // with copying a long or a float, 8 with copying a string. An iMove of -1 matches none of them.
  if (uwLast == OP_ARRAY_AT_1 && iMove == OP_MOV_B2L) uwLoad = OP_LOAD_AT_1;
  if (uwLast == OP_ARRAY_AT_4 && (iMove == OP_MOV_L2L || iMove == OP_MOV_F2F)) uwLoad = OP_LOAD_AT_4;
  if (uwLast == OP_ARRAY_AT_8 && iMove == OP_MOV_S) uwLoad = OP_LOAD_AT_S;
  if (uwLoad == 0) return 0;
  const CScriptSymbol &ssElement = scrGetSymbol(iElement);
  const CScriptSymbol &ssAddress = scrGetSymbol(g_liLast.li_aiOperands[0]);
  if (ssElement.ss_iKind != SSK_FRAME_ADDRESS || ssAddress.ss_iKind != SSK_TEMPORARY ||
      ssElement.ss_ulValue != ssAddress.ss_ulValue) {
    return 0;
  }
  // The verifier bounds the array by its count only where its place is known: a local, module data or the
  // object, not the target of a pointer.
  // Strings are objects: their arrays are taken only from the frame and the object, whose bytes are no file's.
  const INDEX iArrayKind = scrGetSymbol(g_liLast.li_aiOperands[1]).ss_iKind;
  if (iArrayKind != SSK_VARIABLE && iArrayKind != SSK_ARGUMENT && iArrayKind != SSK_TEMPORARY &&
      iArrayKind != SSK_MEMBER && (iArrayKind != SSK_MODULE_VARIABLE || uwLoad == OP_LOAD_AT_S)) {
    return 0;
  }
  return uwLoad;
}

} // namespace

// The target takes the place of the address among the operands: "OP_ARRAY_AT_4 t, array, index,
// count" and "OP_MOV_L2L r, t" become "OP_LOAD_AT_4 r, array, index, count". t is then never
// written, so nothing may read it later.
BOOL scrLoadFromLastElement(INDEX iTarget, INDEX iElement, INDEX iMove) {
  const UWORD uwLoad = LoadOfLastElement(iElement, iMove);
  if (uwLoad == 0 || iTarget < 0) return FALSE;
  const INDEX iArray = g_liLast.li_aiOperands[1];
  const INDEX iIndex = g_liLast.li_aiOperands[2];
  const INDEX iCount = g_liLast.li_aiOperands[3];
  scrTakeBackCode(g_liLast.li_ulStart);
  scrEmit(uwLoad, {iTarget, iArray, iIndex, iCount});
  return TRUE;
}

// Returns the symbol to use from now on: a temporary holding the element's value if the load could
// be combined, otherwise iElement as it came. Callers can use the result without checking which of
// the two they got.
INDEX scrLoadLastElement(INDEX iElement) {
  if (iElement < 0 || scrGetSymbol(iElement).ss_iKind != SSK_FRAME_ADDRESS) return iElement;
  CDataType *pdt = scrGetSymbolType(iElement);
  const INDEX iType = scrGetValueTypeIndex(pdt);
  // Only longs and floats are loaded this way. Other types give -1, for which no load is found.
  const INDEX iMove = iType == SVT_ULONG || iType == SVT_SLONG ? OP_MOV_L2L : iType == SVT_FLOAT ? OP_MOV_F2F : -1;
  // Asked before the temporary is created, so that no temporary is left over when the element
  // stays as it is.
  if (LoadOfLastElement(iElement, iMove) == 0) return iElement;
  const INDEX iLoaded = scrAddTemporary(pdt);
  return scrLoadFromLastElement(iLoaded, iElement, iMove) ? iLoaded : iElement;
}

// Lets an assignment skip its move: "OP_MUL_L t, a, b" followed by a move of t to v becomes
// "OP_MUL_L v, a, b". On TRUE the caller must leave out the move. The types of result and target
// are not compared here, so the caller has to offer a target that the instruction can write in the
// same form.
BOOL scrRetargetLastResult(INDEX iResult, INDEX iTarget) {
  CLastInstruction &li = g_liLast;
  if (!IsLastInstructionCurrent() || li.li_ctOperands == 0 || li.li_aiOperands[0] != iResult ||
      !WritesOnlyItsResult(li.li_uwOpcode)) {
    return FALSE;
  }
  // The result is no longer written under its old symbol. A temporary can do without it, a
  // variable would keep a stale value.
  if (scrGetSymbol(iResult).ss_iKind != SSK_TEMPORARY) return FALSE;
  // The instruction is emitted again in its place with the target as its result.
  vm_ulIP = li.li_ulStart;
  vm_pscmCurrent->scm_aubCode.ssa_ctUsed = INDEX(li.li_ulStart);
  // 'v = v + x' and 'v = v - x' add to the variable in place (v += x), an instruction of one operand fewer.
  if ((li.li_uwOpcode == OP_ADD_L || li.li_uwOpcode == OP_SUB_L) && li.li_ctOperands == 3 &&
      li.li_aiOperands[1] == iTarget) {
    // Only the first source operand may be the target: "OP_SUB_L t, v, x" becomes "OP_DEC_L v, x",
    // while x + v with target v is emitted again in the three-operand form below.
    li.li_uwOpcode = li.li_uwOpcode == OP_ADD_L ? OP_INC_L : OP_DEC_L;
    li.li_ctOperands = 2;
    li.li_aiOperands[0] = iTarget;
    li.li_aiOperands[1] = li.li_aiOperands[2];
    scrEmitOpcode(li.li_uwOpcode, 0);
    scrEmitSymbolOperand(iTarget);
    scrEmitSymbolOperand(li.li_aiOperands[1]);
    // The new instruction starts where the old one did, so li_ulStart still holds and only the end
    // moves. With the record kept right, the instruction can still be combined with what follows.
    li.li_ulEnd = vm_ulIP;
    return TRUE;
  }
  scrEmitOpcode(li.li_uwOpcode, 0);
  scrEmitSymbolOperand(iTarget);
  for (INDEX i = 1; i < li.li_ctOperands; i++) scrEmitSymbolOperand(li.li_aiOperands[i]);
  li.li_aiOperands[0] = iTarget;
  li.li_ulEnd = vm_ulIP;
  return TRUE;
}

// ---- types --------------------------------------------------------------------------------------------------

CDataType *scrStripTypedefs(CDataType *pdt) {
  // The limit of 64 steps ends the walk even if a typedef leads back to itself. A null type passes
  // through as null.
  for (INDEX ct = 0; pdt != nullptr && pdt->dt_eKind == DTT_TYPEDEF && ct < 64; ct++)
    pdt = scrGetBaseType(pdt);
  return pdt;
}

namespace {

// Signed long, unsigned long and DTT_VALUEFIELD types count as one type here, so scrConvertSymbol
// emits no code between them.
BOOL IsLong(CDataType *pdt) {
  return pdt != nullptr && (pdt == scr_sbtBasic.sbt_apdtValues[SVT_SLONG] ||
                            pdt == scr_sbtBasic.sbt_apdtValues[SVT_ULONG] || pdt->dt_eKind == DTT_VALUEFIELD);
}

BOOL IsPair(CDataType *pdtA, CDataType *pdtB, INDEX i1, INDEX i2) {
  CDataType *pdt1 = scr_sbtBasic.sbt_apdtValues[i1];
  CDataType *pdt2 = scr_sbtBasic.sbt_apdtValues[i2];
  return (pdtA == pdt1 && pdtB == pdt2) || (pdtA == pdt2 && pdtB == pdt1);
}

BOOL IsKind(CDataType *pdt, DataTypeKind eKind) { return pdt != nullptr && pdt->dt_eKind == eKind; }

} // namespace

// Looser than identity: two type objects of the same name match, and so do the signed and unsigned
// forms of one width. UWORD and SWORD are the same here, UWORD and SLONG are not. A null type
// equals only another null.
BOOL scrIsSameType(CDataType *pdtA, CDataType *pdtB) {
  if (pdtA == nullptr || pdtB == nullptr) return pdtA == pdtB;
  if (pdtA == pdtB || mdtGetTypeName(pdtA) == mdtGetTypeName(pdtB)) return TRUE;
  if (IsLong(pdtA) && IsLong(pdtB)) return TRUE;
  return IsPair(pdtA, pdtB, SVT_UWORD, SVT_SWORD) || IsPair(pdtA, pdtB, SVT_UBYTE, SVT_SBYTE);
}

// Derivation in either direction is enough, so casts to a base and to a derived class both pass.
// Two classes that merely share a base do not.
BOOL scrAreClassesRelated(CDataType *pdtA, CDataType *pdtB) {
  if (pdtA == nullptr || pdtB == nullptr) return FALSE;
  if (pdtA == pdtB) return TRUE;
  return mdtIsDerivedFrom(pdtA, pdtB) || mdtIsDerivedFrom(pdtB, pdtA);
}

// Tells whether a value needs code at the end of its life; scrEmitScopeDestruction asks this for
// each local. An array is judged by its elements, through as many levels as there are. Plain
// pointers and handles own nothing and give FALSE.
BOOL scrIsManagedType(CDataType *pdt) {
  pdt = scrStripTypedefs(pdt);
  if (pdt == nullptr) return FALSE;
  if (pdt->dt_eKind == DTT_ARRAY) return scrIsManagedType(scrGetBaseType(pdt));
  if (pdt->dt_eKind == DTT_STRUCT || pdt->dt_eKind == DTT_SMARTPOINTER) return TRUE;
  return pdt == scr_sbtBasic.sbt_apdtValues[SVT_STRING] || pdt == scr_sbtBasic.sbt_apdtValues[SVT_IDENT];
}

CDataType *scrFindType(const char *strName) { return scrFindTypeByString(CString(strName)); }

// The result is a position in scm_atnTypeNames, or -1. Types are matched by address, not by name
// as in scrIsSameType, and a hit also registers the type as used.
INDEX scrFindImportedType(CDataType *pdt) {
  if (vm_pscmCurrent == nullptr || pdt == nullptr) return -1;
  const CStaticStackArray<CScriptTypeName> &atn = vm_pscmCurrent->scm_atnTypeNames;
  for (INDEX i = 0; i < atn.Count(); i++) {
    if (atn[i].tn_pdtType != pdt) continue;
    // The code addresses the entry: the compiled file must name its type.
    scrRegisterUsedType(pdt);
    return i;
  }
  return -1;
}

INDEX scrFindModuleType(CDataType *pdt) {
  if (vm_pscmCurrent == nullptr || pdt == nullptr) return -1;
  const CStaticStackArray<CDataType *> &adt = vm_pscmCurrent->scm_adtTypes;
  for (INDEX i = 0; i < adt.Count(); i++) {
    if (adt[i] == pdt) return i;
  }
  return -1;
}

// The global registry is asked first, so a registered name wins over a function of the same name
// in the module being compiled. The second search finds functions that only the module knows so
// far.
CMetaGlobal *scrFindGlobalByString(const char *strName) {
  CMetaGlobal *pmg = mdFindGlobal(strName);
  if (pmg != nullptr || vm_pscmCurrent == nullptr) return pmg;
  const CStaticStackArray<CMetaGlobal *> &afn = vm_pscmCurrent->scm_afnFunctions;
  for (INDEX i = 0; i < afn.Count(); i++) {
    if (afn[i] != nullptr && std::strcmp(afn[i]->mg_idName.ConstData(), strName) == 0) return afn[i];
  }
  return nullptr;
}

// A hit counts as a use: the global is numbered before its index is returned. Don't call this
// merely to ask whether a global is imported.
INDEX scrFindImportedGlobal(const CMetaGlobal *pmg) {
  if (vm_pscmCurrent == nullptr || pmg == nullptr) return -1;
  const CStaticStackArray<CScriptGlobalName> &agn = vm_pscmCurrent->scm_agnGlobals;
  for (INDEX i = 0; i < agn.Count(); i++) {
    if (agn[i].gn_pmgGlobal == pmg) return scrNumberImportedGlobal(i);
  }
  return -1;
}

// Emits a call of a function record on iObject. A function of the current module is named by its
// position in scm_afnFunctions; a null record skips the search and ends in the error below.
void scrEmitRecordCall(INDEX iObject, CMetaGlobal *pmg, CDataType *pdtClass) {
  const CStaticStackArray<CMetaGlobal *> &afn = vm_pscmCurrent->scm_afnFunctions;
  for (INDEX i = 0; pmg != nullptr && i < afn.Count(); i++) {
    if (afn[i] != pmg) continue;
    scrEmit(OP_CALL, {iObject, scrAddSlongConstant(SLONG(i))});
    return;
  }
  // Another module's function (a class derived from a class of a module loaded before): the call carries
  // the module, whose code the record's position lies in.
  const INDEX iGlobal = pmg != nullptr && (pmg->mg_ulFlags & MGF_SCRIPT) != 0 ? scrFindImportedGlobal(pmg) : -1;
  if (iGlobal < 0) scrError("unknown data type: %1\n", scrQuotedType(pdtClass));
  scrEmit(OP_CALL_IMPORTED, {iObject, scrAddSlongConstant(SLONG(iGlobal))});
}

// ---- conversions --------------------------------------------------------------------------------------------

BOOL scrIsNullLiteral(INDEX iSymbol) {
  if (iSymbol < 0 || vm_pscmCurrent == nullptr) return FALSE;
  const CScriptSymbol &ss = scrGetSymbol(iSymbol);
  if (ss.ss_iKind != SSK_CONSTANT || ss.ss_pdtType != scr_sbtBasic.sbt_apdtValues[SVT_SLONG]) return FALSE;
  // NULL is the constant the import made for the name; a literal 0 written in the source is not an address.
  const INDEX iNull = scrFindSymbol("NULL");
  // The comparison is between the two ss_ulValue fields; the number 0 itself is never tested. If
  // the symbol NULL is not known, no constant counts as a null literal.
  return iNull >= 0 && scrGetSymbol(iNull).ss_ulValue == ss.ss_ulValue &&
         scrGetSymbol(iNull).ss_iKind == SSK_CONSTANT;
}

namespace {

// The type's index among the module's types, or among the imported ones with bit 31 set, as a constant.
INDEX TypeIndexConstant(CDataType *pdt) {
  // The module's own types are tried first. Index 3 among them stays 3, while index 3 among the
  // imported types becomes 0x80000003, so one operand can name an entry of either table.
  INDEX i = scrFindModuleType(pdt);
  if (i < 0) {
    i = scrFindImportedType(pdt);
    if (i < 0) scrError("unkonwn data type: %1\n", scrQuotedType(pdt));
    i = INDEX(ULONG(i) | 0x80000000UL);
  }
  return scrAddSlongConstant(SLONG(i));
}

// Emits a cast between object references. The type operands name the classes referred to, not the
// pointer or handle types, hence scrGetBaseType on both sides.
void EmitCheckedCast(CDataType *pdtTo, INDEX iResult, CDataType *pdtFrom, INDEX iSource) {
  const INDEX iTo = TypeIndexConstant(scrGetBaseType(pdtTo));
  const INDEX iFrom = TypeIndexConstant(scrGetBaseType(pdtFrom));
  // A source that is itself reached through a reference is first brought into a temporary with
  // OP_LADDR, and the cast then works on that temporary.
  if (scrGetSymbol(iSource).ss_iKind == SSK_REFERENCE) {
    const INDEX iLoaded = scrAddTemporary(pdtFrom);
    scrEmit(OP_LADDR, {iLoaded, iSource});
    iSource = iLoaded;
  }
  UWORD uwOpcode;
  // Only handles are told apart. Everything else counts as a pointer, so a cast to a smart pointer
  // uses the same opcodes as one to a plain pointer.
  if (IsKind(pdtFrom, DTT_HANDLE)) {
    uwOpcode = IsKind(pdtTo, DTT_HANDLE) ? OP_RTTC_H2H : OP_RTTC_H2PTR;
  } else {
    uwOpcode = IsKind(pdtTo, DTT_HANDLE) ? OP_RTTC_PTR2H : OP_RTTC_PTR2PTR;
  }
  scrEmit(uwOpcode, {iTo, iResult, iFrom, iSource});
}

} // namespace

INDEX scrAddNullPointerConstant() {
  const UQUAD uqNull = 0;
  CScriptSymbolTable &sst = scrSymbols();
  // A temporary is created without a type and then rewritten as a constant whose value is the
  // place of the null word in the data. Each call adds a new symbol. The zero it copies is a
  // UQUAD, which bounds the VM_SLOT bytes read from it.
  const INDEX iNull = sst.AddTemporary(nullptr);
  CScriptSymbol &ss = sst.GetSymbol(iNull);
  ss.ss_iKind = SSK_CONSTANT;
  ss.ss_ulValue = scrAddDataConstant(&uqNull, ULONG(VM_SLOT));
  ss.ss_pdtType = scr_sbtBasic.sbt_pdtVoidPointer;
  return iNull;
}

void scrEmitPointerMove(INDEX iTo, INDEX iFrom) {
  // NULL is a 32-bit constant: the move reads a null word of the pointer's width instead.
  if (scrIsNullLiteral(iFrom)) iFrom = scrAddNullPointerConstant();
  scrEmit(OP_MOVN, {iTo, iFrom, scrAddSlongConstant(VM_SLOT)});
}

// Converts iSymbol to pdtTo, emitting code where needed. The argument is replaced by the symbol of
// the result, which is also returned, so the caller must go on with the new index. If the types
// already match, the symbol stays and no code is made.
INDEX scrConvertSymbol(CDataType *pdtTo, INDEX &iSymbol) {
  pdtTo = scrStripTypedefs(pdtTo);
  CDataType *pdtFrom = scrGetSymbolType(iSymbol);
  if (scrIsSameType(pdtTo, pdtFrom)) return iSymbol;
  const BOOL bFromReference = IsKind(pdtFrom, DTT_REFERENCE);
  CDataType *pdtFromValue = bFromReference ? scrStripTypedefs(scrGetBaseType(pdtFrom)) : pdtFrom;
  const DataTypeKind eKind = pdtTo != nullptr ? pdtTo->dt_eKind : DTT_UNKNOWN;
  if (eKind == DTT_REFERENCE) {
    // A reference takes the address of the source, so the types must already agree: a converted
    // copy would leave it bound to a temporary instead of the source.
    if (!scrIsSameType(scrStripTypedefs(scrGetBaseType(pdtTo)), pdtFrom)) {
      scrError("cannot assign %1 to %2.", scrQuotedType(pdtFrom), scrQuotedType(pdtTo));
    }
    const INDEX iAddress = scrAddTemporary(scr_sbtBasic.sbt_pdtVoidPointer);
    scrEmit(OP_LADDR, {iAddress, iSymbol});
    iSymbol = iAddress;
    return iSymbol;
  }
  const INDEX iResult = scrAddTemporary(pdtTo);
  // A string temporary is an object and must exist before the conversion assigns to it. Because
  // this goes through scrEmitConstruction, a conversion to a string is refused inside an early-out
  // expression.
  if (pdtTo == scr_sbtBasic.sbt_apdtValues[SVT_STRING]) scrEmitConstruction(pdtTo, iResult, FALSE);
  const BOOL bFromObjectRef = IsKind(pdtFrom, DTT_HANDLE) || IsKind(pdtFrom, DTT_POINTER);
  switch (eKind) {
  case DTT_SMARTPOINTER: {
    // Stays null for a source that is neither handle nor pointer; the error below then names the
    // source type itself instead of the class it refers to.
    CDataType *pdtPointee = bFromObjectRef ? scrGetBaseType(pdtFrom) : nullptr;
    CDataType *pdtResource = mdtFindTypeByName("CResource");
    if (pdtPointee == nullptr || !mdtIsDerivedFrom(pdtPointee, pdtResource)) {
      scrError("type %1 is not derived from \"CResource\", cannot assign it to a smart pointer.",
               scrQuotedType(pdtPointee != nullptr ? pdtPointee : pdtFrom));
    }
    // Being a resource is not enough: two classes may both derive from CResource and still have
    // nothing else in common.
    if (!scrAreClassesRelated(scrGetBaseType(pdtTo), pdtPointee)) {
      scrError("can't cast from %1 to %2 because classes are not related.", scrQuotedType(pdtFrom),
               scrQuotedType(pdtTo));
    }
    EmitCheckedCast(pdtTo, iResult, pdtFrom, iSymbol);
    break;
  }
  case DTT_POINTER:
    // Only NULL becomes a pointer: an integer is no address the script may forge.
    if (scrIsNullLiteral(iSymbol)) {
      scrEmitPointerMove(iResult, iSymbol);
      break;
    }
    if (!scrAreClassesRelated(scrGetBaseType(pdtTo), scrGetBaseType(pdtFrom)) || !bFromObjectRef) {
      scrError("can't cast from %1 to %2 because classes are not related.", scrQuotedType(pdtFrom),
               scrQuotedType(pdtTo));
    }
    EmitCheckedCast(pdtTo, iResult, pdtFrom, iSymbol);
    break;
  case DTT_HANDLE:
    // Unlike a pointer, a handle can be made from a number, which is copied as it is without a
    // class check. Since scrIsSameType treats both longs alike, a signed value is accepted too.
    // The default case below holds the opposite direction.
    if (!IsKind(pdtFrom, DTT_HANDLE) && scrIsSameType(pdtFrom, scr_sbtBasic.sbt_apdtValues[SVT_ULONG])) {
      scrEmit(OP_MOV_L2L, {iResult, iSymbol});
      break;
    }
    if (!bFromObjectRef || !scrAreClassesRelated(scrGetBaseType(pdtTo), scrGetBaseType(pdtFrom))) {
      scrError("can't cast from %1 to %2 because classes are not related.", scrQuotedType(pdtFrom),
               scrQuotedType(pdtTo));
    }
    EmitCheckedCast(pdtTo, iResult, pdtFrom, iSymbol);
    break;
  default: {
    if (IsKind(pdtFrom, DTT_HANDLE) && scrIsSameType(pdtTo, scr_sbtBasic.sbt_apdtValues[SVT_ULONG])) {
      scrEmit(OP_MOV_L2L, {iResult, iSymbol});
      break;
    }
    const INDEX iTo = scrGetValueTypeIndex(pdtTo);
    INDEX iFrom = scrGetValueTypeIndex(pdtFromValue);
    // A DTT_VALUEFIELD type has no entry of its own among the value types and is converted like a
    // signed long.
    if (iFrom < 0 && IsKind(pdtFromValue, DTT_VALUEFIELD)) iFrom = SVT_SLONG;
    const INDEX iOpcode = scrGetConversionOpcode(iFrom, iTo);
    if (iOpcode < 0) scrError("can't convert %1 to %2", scrQuotedType(pdtFrom), scrQuotedType(pdtTo));
    // An array element just addressed for this conversion is loaded in one instruction.
    if (!bFromReference && scrLoadFromLastElement(iResult, iSymbol, iOpcode)) break;
    // Emitted piece by piece rather than through scrEmit, because a source behind a reference
    // needs another mode than its symbol's own. The conversion is therefore not recorded as the
    // last instruction, and the helpers above won't alter it.
    scrEmitOpcode(UWORD(iOpcode), 0);
    scrEmitSymbolOperand(iResult);
    if (bFromReference) {
      // The opcode was chosen for the type behind the reference, so the operand has to reach that
      // value and not the reference itself.
      scrEmitModeOperand(OPM_FRAME_RELATIVE, SLONG(scrGetSymbol(iSymbol).ss_ulValue));
    } else {
      scrEmitSymbolOperand(iSymbol);
    }
    break;
  }
  }
  iSymbol = iResult;
  return iSymbol;
}

INDEX scrConvertToSymbolType(INDEX iSymbolA, INDEX &iSymbolB) {
  return scrConvertSymbol(scrGetSymbolType(iSymbolA), iSymbolB);
}

namespace {

// Ranks types for mixed expressions; the lower rank is converted to the higher. Bytes and types
// that are no plain values share rank 0.
INDEX BalanceLevel(CDataType *pdt) {
  const INDEX i = scrGetValueTypeIndex(pdt);
  switch (i) {
  case SVT_STRING: return 5;
  case SVT_DOUBLE: return 4;
  case SVT_FLOAT: return 3;
  case SVT_ULONG:
  case SVT_SLONG: return 2;
  case SVT_UWORD:
  case SVT_SWORD: return 1;
  default: return 0;
  }
}

} // namespace

// Brings two operands to one type and replaces the index of the converted one. With an SWORD (1)
// and a FLOAT (3), the SWORD becomes a float. -1 means the types were identical and nothing was
// done, so it is not an error.
INDEX scrBalanceOperands(INDEX &iSymbolA, INDEX &iSymbolB) {
  CDataType *pdtA = scrGetSymbolType(iSymbolA);
  CDataType *pdtB = scrGetSymbolType(iSymbolB);
  if (pdtA == pdtB) return -1;
  const INDEX iLevelA = BalanceLevel(pdtA);
  const INDEX iLevelB = BalanceLevel(pdtB);
  if (iLevelA == 5) return scrConvertSymbol(pdtA, iSymbolB);
  if (iLevelA > iLevelB) return scrConvertSymbol(pdtA, iSymbolB);
  if (iLevelB > iLevelA) return scrConvertSymbol(pdtB, iSymbolA);
  // At equal rank the direction matters only for types that scrIsSameType tells apart: at rank 0 A
  // follows B, above it B follows A. For a signed and an unsigned long no code results.
  if (iLevelA == 0) return scrConvertSymbol(pdtB, iSymbolA);
  return scrConvertSymbol(pdtA, iSymbolB);
}

// ---- objects ------------------------------------------------------------------------------------------------

void scrEmitConstruction(CDataType *pdt, INDEX iSymbol, BOOL bDestruct) {
  // Serves both construction and destruction, in one of three ways chosen by the element type:
  // smart pointers by a move, script classes by calling their functions, other types by one
  // instruction for the whole array.
  pdt = scrStripTypedefs(pdt);
  if (pdt == nullptr) return;
  // Code in an early-out expression may be jumped over at run time, while the destruction at the
  // scope's end is emitted without such a condition. It would then destroy an object that was
  // never constructed. The counter is reset first so that the error doesn't leave it raised.
  if (scr_ctShortCircuitDepth != 0) {
    scr_ctShortCircuitDepth = 0;
    scrError("construction of an object not allowed in early-out expression evaluation. class: %1",
             scrQuotedType(pdt));
  }
  CDataType *pdtElement = pdt;
  INDEX ctElements = 1;
  if (pdt->dt_eKind == DTT_ARRAY) {
    const CDataType_Array *pda = static_cast<const CDataType_Array *>(pdt);
    pdtElement = scrStripTypedefs(pda->da_tpElement.GetType());
    // All dimensions are flattened into one count: an array of 3 by 4 is handled as 12 elements in
    // a row.
    for (INDEX i = 0; i < pda->da_ctDimensions; i++)
      ctElements *= pda->da_piDimensions[i];
  }
  if (pdtElement == nullptr) return;
  if (pdtElement->dt_eKind == DTT_SMARTPOINTER) {
    // The counted pointer reads a whole pointer: the 32-bit NULL would take the bytes behind it as an address.
    if (bDestruct) scrEmit(OP_MOV_L2SP, {iSymbol, scrAddNullPointerConstant()});
    return;
  }
  const CString strRecord =
      strPrintF("%1::%2", pdtElement->GetNameText(), bDestruct ? "Destructor" : "Constructor");
  CMetaGlobal *pmg = scrFindGlobalByString(strRecord.ConstData());
  // Strings, idents and types without a constructor or destructor record go the extern way at the
  // end of the function, as do records that lack flag 8.
  const BOOL bExtern = pdtElement == scr_sbtBasic.sbt_apdtValues[SVT_STRING] ||
                       pdtElement == scr_sbtBasic.sbt_apdtValues[SVT_IDENT] || pmg == nullptr ||
                       (pmg->mg_ulFlags & 8) == 0;
  if (!bExtern) {
    // One object of a script class: its constructor called directly, its destructor through the object's
    // class, so that the destructor of the class it really has runs.
    // An array of them: each element in turn, destroyed in the reverse order of construction. An element is
    // addressed like the array, its offset moved by the elements before it, which only an array in the frame
    // or in the object allows.
    const INDEX iArrayKind = scrGetSymbol(iSymbol).ss_iKind;
    if (ctElements != 1 && iArrayKind != SSK_ARGUMENT && iArrayKind != SSK_VARIABLE && iArrayKind != SSK_MEMBER) {
      scrError("unknown data type: %1\n", scrQuotedType(pdtElement));
    }
    for (INDEX iStep = 0; iStep < ctElements; iStep++) {
      // With 3 elements of 16 bytes, construction visits the offsets 0, 16, 32 and destruction 32,
      // 16, 0.
      const INDEX iElement = bDestruct ? ctElements - 1 - iStep : iStep;
      INDEX iObject = iSymbol;
      if (ctElements != 1) {
        // A copy, not a reference: adding the element's symbol to the table below can't disturb
        // the values read from the array's.
        const CScriptSymbol ssArray = scrGetSymbol(iSymbol);
        iObject = scrSymbols().AddTemporary(nullptr);
        CScriptSymbol &ss = scrSymbols().GetSymbol(iObject);
        ss.ss_iKind = ssArray.ss_iKind;
        ss.ss_ulValue = ssArray.ss_ulValue + ULONG(iElement * pdtElement->dt_slSize);
        ss.ss_pdtType = pdtElement;
      }
      if (!bDestruct) {
        scrEmitRecordCall(iObject, pmg, pdtElement);
      } else {
        scrEmit(OP_CALL_VIRTUAL, {iObject, scrAddSlongConstant(scrGetDataTypeOffset(pdtElement)),
                                  scrAddSlongConstant(SLONG(scrFindVirtualFunction(pdtElement, "Destructor")))});
      }
      scrEmit(OP_CALL_EXIT, {scrAddSlongConstant(0)});
      // The element's symbol served this call only: still typed, it would count as an object of the scope,
      // whose end would destroy the element a second time (a string member freed twice).
      if (iObject != iSymbol) scrSymbols().GetSymbol(iObject).ss_pdtType = nullptr;
    }
    return;
  }
  // The type must be in the module's import table, as the instruction names it by its index there.
  // It also carries the element count, so no loop is needed.
  const INDEX iType = scrFindImportedType(pdtElement);
  if (iType < 0) scrError("unknown data type: %1\n", scrQuotedType(pdtElement));
  scrEmit(bDestruct ? OP_DESTRUCT_EXTERN : OP_CONSTRUCT_EXTERN,
          {iSymbol, scrAddSlongConstant(SLONG(iType)), scrAddSlongConstant(SLONG(ctElements))});
}

// Emits the destruction of every live object from the newest declaration back to the first one of
// iScope, so scopes nested inside it are unwound as well. Only code is produced; the scope stays
// open, which lets a jump out of the middle use this while compiling goes on.
void scrEmitScopeDestruction(INDEX iScope) {
  if (iScope < 0) return;
  CScriptSymbolTable &sst = scrSymbols();
  if (iScope > sst.GetCurrentScope()) return;
  const INDEX iFirst = sst.GetScopeFirstDeclaration(iScope);
  for (INDEX i = sst.CountDeclarations() - 1; i >= iFirst; i--) {
    const INDEX iSymbol = sst.GetDeclaration(i).sd_iSymbol;
    if (iSymbol < 0) continue;
    const CScriptSymbol &ss = sst.GetSymbol(iSymbol);
    // Only objects that live in the frame end with the scope. References, members and globals
    // belong to someone else.
    if (ss.ss_iKind != SSK_VARIABLE && ss.ss_iKind != SSK_ARGUMENT && ss.ss_iKind != SSK_TEMPORARY) continue;
    // A symbol whose type was cleared, as scrEmitConstruction does for array elements, is not
    // managed and is passed over here.
    if (scrIsManagedType(ss.ss_pdtType)) scrEmitConstruction(ss.ss_pdtType, iSymbol, TRUE);
  }
}

// ---- jumps --------------------------------------------------------------------------------------------------

namespace {

// The branch that is taken unless the comparison holds, for the comparisons that have one.
UWORD BranchUnless(UWORD uwCompare) {
  switch (uwCompare) {
  case OP_CMP_EQ_L: return OP_BRA_NOT_EQ_L;
  case OP_CMP_NE_L: return OP_BRA_NOT_NE_L;
  case OP_CMP_GT_LS: return OP_BRA_NOT_GT_LS;
  case OP_CMP_GE_LS: return OP_BRA_NOT_GE_LS;
  case OP_CMP_LT_LS: return OP_BRA_NOT_LT_LS;
  case OP_CMP_LE_LS: return OP_BRA_NOT_LE_LS;
  // Other comparisons, such as OP_CMP_EQ_D, have no combined form: 0 makes scrEmitBranch keep the
  // comparison and the branch apart.
  default: return 0;
  }
}

} // namespace

// The comparison that holds exactly when the given one does not.
UWORD NegatedComparison(UWORD uwCompare) {
  // Only comparisons of longs are listed. "Not greater" equals "less or equal" for integers, but
  // not for floating-point values, where a NaN makes both false.
  switch (uwCompare) {
  case OP_CMP_EQ_L: return OP_CMP_NE_L;
  case OP_CMP_NE_L: return OP_CMP_EQ_L;
  case OP_CMP_GT_LS: return OP_CMP_LE_LS;
  case OP_CMP_GE_LS: return OP_CMP_LT_LS;
  case OP_CMP_LT_LS: return OP_CMP_GE_LS;
  case OP_CMP_LE_LS: return OP_CMP_GT_LS;
  default: return 0;
  }
}

// Emits a branch whose target may still be unknown. The distance lies in a word of the module's
// data, not in the code; the returned pair of that word's offset and the position after the branch
// is what scrLandBranch needs to fill it in. An iCondition of -1 means the opcode takes no
// condition.
CScriptBranch scrEmitBranch(UWORD uwOpcode, INDEX iCondition) {
  // A branch on a comparison's temporary that the instruction just before computed becomes one instruction
  // that compares and branches; the temporary is then never written, and nothing else reads it. A branch
  // taken when the comparison holds is the one taken unless its negation holds.
  const CLastInstruction &li = g_liLast;
  // After OP_CMP_LT_LS, OP_BRA_NE gives OP_BRA_NOT_LT_LS directly. OP_BRA_EQ first negates the
  // comparison to OP_CMP_GE_LS and gives OP_BRA_NOT_GE_LS, which branches exactly when "less"
  // holds.
  const UWORD uwFused = uwOpcode == OP_BRA_NE   ? BranchUnless(li.li_uwOpcode)
                        : uwOpcode == OP_BRA_EQ ? BranchUnless(NegatedComparison(li.li_uwOpcode))
                                                : UWORD(0);
  if (uwFused != 0 && iCondition >= 0 && li.li_pscm == vm_pscmCurrent && vm_pscmCurrent != nullptr &&
      li.li_ulEnd == vm_ulIP && INDEX(li.li_ulEnd) == vm_pscmCurrent->scm_aubCode.ssa_ctUsed &&
      li.li_ctOperands == 3 && li.li_aiOperands[0] == iCondition &&
      scrGetSymbol(iCondition).ss_iKind == SSK_TEMPORARY) {
    // The comparison is cut off by hand, and its operands are read from the record afterwards.
    // That works because scrEmitOpcode and scrEmitSymbolOperand, unlike scrEmit, don't overwrite
    // the record.
    vm_ulIP = li.li_ulStart;
    vm_pscmCurrent->scm_aubCode.ssa_ctUsed = INDEX(li.li_ulStart);
    g_liLast.li_ulEnd = 0xFFFFFFFFu;
    scrEmitOpcode(uwFused, 0);
    scrEmitSymbolOperand(li.li_aiOperands[1]);
    scrEmitSymbolOperand(li.li_aiOperands[2]);
    // A placeholder until the branch is landed. scrLandBranch overwrites this word in place, so it
    // has to belong to this branch alone.
    const SLONG slZero = 0;
    const ULONG ulData = scrAddDataConstant(&slZero, 4);
    scrEmitImmediate(&ulData, 4);
    return {ulData, vm_ulIP};
  }
  scrEmitOpcode(uwOpcode, 0);
  if (iCondition >= 0) scrEmitSymbolOperand(iCondition);
  const SLONG slZero = 0;
  const ULONG ulData = scrAddDataConstant(&slZero, 4);
  scrEmitImmediate(&ulData, 4);
  return {ulData, vm_ulIP};
}

void scrLandBranch(const CScriptBranch &sb, ULONG ulTarget) {
  // The next instruction is a branch target: the last one must not be emitted again together with it.
  if (ulTarget == vm_ulIP) scrForgetLastInstruction();
  // The distance counts from the end of the branch: one ending at 120 gets 80 for the target 200
  // and -80 for the target 40.
  const SLONG slDistance = SLONG(ulTarget) - SLONG(sb.sb_ulEnd);
  std::memcpy(vm_pscmCurrent->scm_aubData.ssa_pElements + sb.sb_ulDataOffset, &slDistance, 4);
}

// For a target that is already known, such as the start of a loop: the distance is filled in right
// after the jump is emitted.
void scrEmitJumpTo(ULONG ulTarget) { scrLandBranch(scrEmitBranch(OP_JUMP, -1), ulTarget); }

void scrEmitBreakOrContinue(INDEX iKind, CScriptNode *pnStatement) {
  (void)pnStatement;
  if (scr_aslLoops.Count() == 0) scrError("Invalid statement.");
  // The innermost entry decides. A switch has an entry here too, which is why 'break' can leave
  // it, while 'continue' (kind 1) is refused there even if a loop encloses the switch.
  const CScriptLoop &sl = scr_aslLoops[scr_aslLoops.Count() - 1];
  if (iKind == 1 && sl.sl_bSwitch) scrError("'continue' does nothing in 'switch'\n");
  // The jump skips the code at the normal end of the scopes it leaves, so their objects are
  // destroyed before it.
  scrEmitScopeDestruction(sl.sl_iScope);
  const CScriptBranch sb = scrEmitBranch(OP_JUMP, -1);
  // The target is not known yet. The entry keeps the kind of jump together with the two values
  // scrLandBranch needs to land it later.
  scr_asjJumps.Push({iKind, sb.sb_ulDataOffset, sb.sb_ulEnd});
}
