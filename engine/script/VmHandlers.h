#pragma once
// The opcode handlers. The arithmetic, move, comparison, stack and control-flow handlers are inline: their
// bodies (VmHandlerBodies.inl) are made once for the run over the byte code and once for the run over the
// decoded form, which the dispatch loop takes in. The handlers that call out of the machine (printing,
// strings, calls, objects, states, checkpoints) live in their source files; the dispatch loop runs their
// instructions through the byte-code decoder.

#include "engine/script/VmDecoded.h"

#include "core/base/CharTables.h"
#include "core/base/TextPrimitives.h"

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>

namespace vmi {

// A double or single truncated toward zero to a 64-bit integer; values out of its range (and NaN) give 0
// rather than undefined behaviour.
template <class F> VM_INLINE SQUAD Truncate(F f) {
  if (!(f > F(-9223372036854775808.0) && f < F(9223372036854775808.0))) return 0;
  return SQUAD(f);
}

// Integer division by zero and the one signed quotient that overflows are reported and give 0.
void ReportDivision(const char *strProblem);

// Clears a function's locals (whole slots): the few slots of a small function slot by slot in place, as a call
// of the library's fill would cost more than the stores; larger frames by that call.
VM_INLINE void ZeroSlots(UBYTE *pub, SLONG ctBytes) {
  if (ctBytes > 16 * VM_SLOT) {
    std::memset(pub, 0, size_t(ctBytes));
    return;
  }
  for (UBYTE *pubEnd = pub + ctBytes; pub < pubEnd; pub += VM_SLOT) {
    Store<UQUAD>(pub, 0);
    // Keeps the compiler from turning the loop back into the library call.
    __asm__("" : "+r"(pub));
  }
}

// Script call of a code offset on the machine's registers, for the calls made out of line: this and the
// return pointer go on the stack.
inline void CallScript(UBYTE *pubObject, INDEX iCodeOffset) {
  Store<UBYTE *>(Push(VM_SLOT), pubObject);
  Store<UQUAD>(Push(VM_SLOT), UQUAD(vm_ulIP));
  vm_ulIP = ULONG(iCodeOffset);
}
// Script call of a function record: within the current module as CallScript; into the record's module when
// that is another one, with the caller's module in the return word.
void CallScriptRecord(UBYTE *pubObject, const CMetaGlobal *pmg);
// A call of a script function skipped for want of an object: ends the string and counted-reference
// arguments that the caller's code made for it (the callee would have); nothing without a record.
void ReleaseSkippedCall(const CMetaGlobal *pmg);
[[noreturn]] void ThrowBadFunction(const char *strWhat, ULONG ulIndex);
// The current module's type i and engine type name i, checked against their tables.
CDataType *ModuleType(ULONG ulIndex);
CDataType *EngineType(ULONG ulIndex);
// Whether a pointer is a type this process knows: the current module's own types or the registered ones. An
// object's data-type word is only followed once it is known to be one.
bool IsKnownType(CDataType *pdt);
// The byte offset of the member "ena_ulDataType" in a class or its bases, -1 when there is none.
SLONG FindDataTypeOffset(CDataType_Struct *pdts);
// Entry f of a class's virtual function table, replaced by the entry of the state the object is in when the
// state overrides it; pubTypeMember is the address of the object's data-type member. Throws for an f past
// the table.
CMetaGlobal *ResolveVirtual(CDataType_Struct *pdts, const UBYTE *pubTypeMember, ULONG ulFunction);
// Calls an engine stub with the object word on the stack.
void CallStub(void *pObject, void *pStub);
// The string work of the string handlers, on their decoded operands: a slot that was never constructed (a
// null text) is left alone and reads as no text.
// AssignString is the move that CopyTextInPlace could not make in the destination's text.
void AssignString(UBYTE *pubD, UBYTE *pubA);
void ConcatStrings(UBYTE *pubD, UBYTE *pubA, UBYTE *pubB);
void FormatSignedIntoString(UBYTE *pubD, SLONG sl);
void FormatUnsignedIntoString(UBYTE *pubD, ULONG ul);

// The string moves and comparisons of a sort, done inline: a move where the destination's text is at least as
// long as the source's is a copy into its buffer, and a comparison looks at bytes until the first difference.

// Copies the text of the string at pubA into the buffer of the one at pubD when it fits there; true when the
// move is done (also when either slot holds no text, where a move does nothing), false when the destination
// must be given a new text (by AssignString). Each byte of the destination is checked to be no terminator
// before it is written, so nothing is written past its buffer.
VM_INLINE bool CopyTextInPlace(UBYTE *pubD, const UBYTE *pubA) {
  char *strD = Load<char *>(pubD);
  const char *strA = Load<const char *>(pubA);
  if (strD == nullptr || strA == nullptr) return true;
  if (strD[0] == 0) return strA[0] == 0;
  for (;; strA++, strD++) {
    const char ch = *strA;
    if (ch == 0) {
      *strD = 0;
      return true;
    }
    if (*strD == 0) return false;
    *strD = ch;
  }
}
// strCompareNoCase of the two texts; bNull set when either is no text. Equal bytes are equal whatever their
// case, so case is folded from the first difference on.
VM_INLINE INDEX CompareStringSlots(const UBYTE *pubA, const UBYTE *pubB, bool &bNull) {
  const char *strA = Load<const char *>(pubA);
  const char *strB = Load<const char *>(pubB);
  bNull = strA == nullptr || strB == nullptr;
  if (bNull) return 0;
  while (*strA == *strB) {
    if (*strA == 0) return 0;
    strA++;
    strB++;
  }
  const SBYTE sbA = SBYTE(strLowerChar(*strA));
  const SBYTE sbB = SBYTE(strLowerChar(*strB));
  if (sbA != sbB) return sbA < sbB ? -1 : 1;
  if (sbA == 0) return 0;
  return strCompareNoCase(strA + 1, strB + 1);
}
} // namespace vmi

// The handlers on the byte code. Each also gets a form without arguments (the opcode table's, and
// vmExecuteInstruction's) that works on the machine's registers through a run of its own, and a mark that it
// is inline.
#define VM_RUN vmi::CVmRun
#define VM_HANDLER_(Name)                                                                                     \
  VM_INLINE void vmOp##Name(vmi::CVmRun &r);                                                                 \
  inline constexpr bool vmIsInline##Name = true;                                                             \
  inline void vmOp##Name() {                                                                                 \
    vmi::CVmRun r;                                                                                           \
    r.Load();                                                                                                \
    vmOp##Name(r);                                                                                           \
    r.Save();                                                                                                \
  }                                                                                                          \
  VM_INLINE void vmOp##Name([[maybe_unused]] vmi::CVmRun &r)
#include "engine/script/VmHandlerBodies.inl"
#undef VM_HANDLER_
#undef VM_RUN

// The handlers on the decoded form.
#define VM_RUN vmi::CVmFastRun
#define VM_HANDLER_(Name) VM_INLINE void vmOp##Name([[maybe_unused]] vmi::CVmFastRun &r)
#include "engine/script/VmHandlerBodies.inl"
#undef VM_HANDLER_
#undef VM_RUN

// The handlers on decoded operands that are all frame offsets or addresses.
#define VM_RUN vmi::CVmPlainRun
#define VM_HANDLER_(Name) VM_INLINE void vmOp##Name([[maybe_unused]] vmi::CVmPlainRun &r)
#include "engine/script/VmHandlerBodies.inl"
#undef VM_HANDLER_
#undef VM_RUN

// ---- handlers defined in the source files ---------------------------------------------------------------
// They work on the machine's registers. The form on the decoded run is never called (the dispatch loop runs
// these instructions through the byte-code decoder); it only lets the loop's table of handlers be made from
// the opcode table.
#define VM_EXTERN_HANDLER_(Name)                                                                              \
  void vmOp##Name();                                                                                         \
  inline constexpr bool vmIsInline##Name = false;                                                            \
  inline void vmOp##Name(vmi::CVmFastRun &) {}
VM_EXTERN_HANDLER_(PrintD) VM_EXTERN_HANDLER_(PrintF) VM_EXTERN_HANDLER_(PrintL) VM_EXTERN_HANDLER_(PrintLS)
VM_EXTERN_HANDLER_(PrintW) VM_EXTERN_HANDLER_(PrintWS) VM_EXTERN_HANDLER_(PrintB) VM_EXTERN_HANDLER_(PrintBS)
VM_EXTERN_HANDLER_(PrintS) VM_EXTERN_HANDLER_(PrintID) VM_EXTERN_HANDLER_(PrintLN)
VM_EXTERN_HANDLER_(MovS2ID) VM_EXTERN_HANDLER_(MovID2S)
VM_EXTERN_HANDLER_(MovID2ID) VM_EXTERN_HANDLER_(MovD2S) VM_EXTERN_HANDLER_(MovF2S) 
VM_EXTERN_HANDLER_(MovW2S) VM_EXTERN_HANDLER_(MovWS2S) VM_EXTERN_HANDLER_(MovB2S)
VM_EXTERN_HANDLER_(MovBS2S) VM_EXTERN_HANDLER_(MovL2SP) VM_EXTERN_HANDLER_(MovN)
VM_EXTERN_HANDLER_(StosB) 


VM_EXTERN_HANDLER_(PushS) VM_EXTERN_HANDLER_(PushID) VM_EXTERN_HANDLER_(PushN) VM_EXTERN_HANDLER_(PushSP)
VM_EXTERN_HANDLER_(PopS) VM_EXTERN_HANDLER_(PopID) VM_EXTERN_HANDLER_(PopN)
VM_EXTERN_HANDLER_(CallExtern) VM_EXTERN_HANDLER_(CallVirtual) VM_EXTERN_HANDLER_(CallVirtualExtern)
VM_EXTERN_HANDLER_(CallSuper) VM_EXTERN_HANDLER_(CallLatent) VM_EXTERN_HANDLER_(CallNative)
VM_EXTERN_HANDLER_(CallNativeSuper) VM_EXTERN_HANDLER_(CallEnterRPC) VM_EXTERN_HANDLER_(RetLatent)
VM_EXTERN_HANDLER_(StateEnter) VM_EXTERN_HANDLER_(Lea) VM_EXTERN_HANDLER_(Lea2SP) VM_EXTERN_HANDLER_(LeaCmp)
VM_EXTERN_HANDLER_(Lpdt) VM_EXTERN_HANDLER_(Lcsi) VM_EXTERN_HANDLER_(Lhandle)
VM_EXTERN_HANDLER_(LaddrEx) VM_EXTERN_HANDLER_(LresPtr) VM_EXTERN_HANDLER_(GotoState)
VM_EXTERN_HANDLER_(GotoStateNow) VM_EXTERN_HANDLER_(CheckState) VM_EXTERN_HANDLER_(Sleep)
VM_EXTERN_HANDLER_(Yield) VM_EXTERN_HANDLER_(New) VM_EXTERN_HANDLER_(NewExtern) VM_EXTERN_HANDLER_(Delete)
VM_EXTERN_HANDLER_(DeleteExtern) VM_EXTERN_HANDLER_(Copy) VM_EXTERN_HANDLER_(CopyExtern) VM_EXTERN_HANDLER_(Clone)
VM_EXTERN_HANDLER_(CloneExtern) VM_EXTERN_HANDLER_(ConstructExtern) VM_EXTERN_HANDLER_(DestructExtern)
VM_EXTERN_HANDLER_(RttcH2H) VM_EXTERN_HANDLER_(RttcH2Ptr) VM_EXTERN_HANDLER_(RttcPtr2H)
VM_EXTERN_HANDLER_(RttcPtr2Ptr) VM_EXTERN_HANDLER_(TraceOn) VM_EXTERN_HANDLER_(TraceOff)
VM_EXTERN_HANDLER_(Checkpoint) VM_EXTERN_HANDLER_(CallImported)
#undef VM_EXTERN_HANDLER_
