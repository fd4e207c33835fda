#pragma once
// The opcode handlers. The arithmetic, move, comparison, stack and control-flow handlers are inline here so
// that the dispatch loop's switch can take them in; the handlers that call out of the machine (printing,
// strings, calls, objects, states, checkpoints) live in their source files.

#include "engine/script/VmOperands.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vmi {

// ---- shapes ---------------------------------------------------------------------------------------------
template <class T, class F> inline void Binary(F f) {
  UBYTE *pubD = Out<T>();
  const T a = Get<T>();
  const T b = Get<T>();
  Store<T>(pubD, f(a, b));
}
template <class T, class F> inline void Unary(F f) {
  UBYTE *pubD = Out<T>();
  const T a = Get<T>();
  Store<T>(pubD, f(a));
}
// d op= a, in place.
template <class T, class F> inline void InPlace(F f) {
  UBYTE *pubD = Out<T>();
  const T a = Get<T>();
  Store<T>(pubD, f(Load<T>(pubD), a));
}
template <class TD, class TA, class F> inline void Convert(F f) {
  UBYTE *pubD = Out<TD>();
  const TA a = Get<TA>();
  Store<TD>(pubD, f(a));
}
template <class T, class F> inline void Compare(F f) {
  UBYTE *pubD = Out<ULONG>();
  const T a = Get<T>();
  const T b = Get<T>();
  Store<ULONG>(pubD, f(a, b) ? 1u : 0u);
}

// A double or single truncated toward zero to a 64-bit integer; values out of its range (and NaN) give 0
// rather than undefined behaviour.
template <class F> inline SQUAD Truncate(F f) {
  if (!(f > F(-9223372036854775808.0) && f < F(9223372036854775808.0))) return 0;
  return SQUAD(f);
}

// Integer division by zero and the one signed quotient that overflows are reported and give 0.
void ReportDivision(const char *strProblem);
template <class T> inline T DivideUnsigned(T a, T b, bool bRemainder) {
  if (b == 0) {
    ReportDivision("division by zero");
    return 0;
  }
  return bRemainder ? T(a % b) : T(a / b);
}
// W and B signed division works on the widened values, so the overflow wraps to the narrow width.
template <class T> inline T DivideSigned(T a, T b, bool bRemainder) {
  if (b == 0) {
    ReportDivision("division by zero");
    return 0;
  }
  if constexpr (sizeof(T) == 4) {
    if (b == -1 && a == std::numeric_limits<T>::min()) {
      ReportDivision("division overflow: the smallest value divided by -1");
      return 0;
    }
  }
  const SLONG slA = a;
  const SLONG slB = b;
  return T(bRemainder ? slA % slB : slA / slB);
}

} // namespace vmi

#define VM_HANDLER_(Name) inline void vmOp##Name()

// ---- arithmetic -----------------------------------------------------------------------------------------
VM_HANDLER_(AddD) { vmi::Binary<DOUBLE>([](DOUBLE a, DOUBLE b) { return a + b; }); }
VM_HANDLER_(SubD) { vmi::Binary<DOUBLE>([](DOUBLE a, DOUBLE b) { return a - b; }); }
VM_HANDLER_(MulD) { vmi::Binary<DOUBLE>([](DOUBLE a, DOUBLE b) { return a * b; }); }
VM_HANDLER_(DivD) { vmi::Binary<DOUBLE>([](DOUBLE a, DOUBLE b) { return a / b; }); }
VM_HANDLER_(NegD) { vmi::Unary<DOUBLE>([](DOUBLE a) { return -a; }); }
VM_HANDLER_(AddF) { vmi::Binary<FLOAT>([](FLOAT a, FLOAT b) { return a + b; }); }
VM_HANDLER_(SubF) { vmi::Binary<FLOAT>([](FLOAT a, FLOAT b) { return a - b; }); }
VM_HANDLER_(MulF) { vmi::Binary<FLOAT>([](FLOAT a, FLOAT b) { return a * b; }); }
VM_HANDLER_(DivF) { vmi::Binary<FLOAT>([](FLOAT a, FLOAT b) { return a / b; }); }
VM_HANDLER_(NegF) { vmi::Unary<FLOAT>([](FLOAT a) { return -a; }); }

#define VM_INTEGER_ARITHMETIC_(S, S_, U, I)                                                                        \
  VM_HANDLER_(Add##S) { vmi::Binary<U>([](U a, U b) { return U(a + b); }); }                                \
  VM_HANDLER_(Sub##S) { vmi::Binary<U>([](U a, U b) { return U(a - b); }); }                                \
  VM_HANDLER_(Mul##S) { vmi::Binary<U>([](U a, U b) { return U(ULONG(a) * ULONG(b)); }); }                  \
  VM_HANDLER_(Div##S) { vmi::Binary<U>([](U a, U b) { return vmi::DivideUnsigned<U>(a, b, false); }); }     \
  VM_HANDLER_(Mod##S) { vmi::Binary<U>([](U a, U b) { return vmi::DivideUnsigned<U>(a, b, true); }); }      \
  VM_HANDLER_(Inc##S) { vmi::InPlace<U>([](U d, U a) { return U(d + a); }); }                               \
  VM_HANDLER_(Dec##S) { vmi::InPlace<U>([](U d, U a) { return U(d - a); }); }                               \
  VM_HANDLER_(Div##S_) { vmi::Binary<I>([](I a, I b) { return vmi::DivideSigned<I>(a, b, false); }); }    \
  VM_HANDLER_(Mod##S_) { vmi::Binary<I>([](I a, I b) { return vmi::DivideSigned<I>(a, b, true); }); }     \
  VM_HANDLER_(Neg##S) { vmi::Unary<U>([](U a) { return U(0u - ULONG(a)); }); }
VM_INTEGER_ARITHMETIC_(L, LS, ULONG, SLONG)
VM_INTEGER_ARITHMETIC_(W, WS, UWORD, SWORD)
VM_INTEGER_ARITHMETIC_(B, BS, UBYTE, SBYTE)
#undef VM_INTEGER_ARITHMETIC_

// ---- moves and conversions ------------------------------------------------------------------------------
VM_HANDLER_(MovD2D) { vmi::Convert<DOUBLE, DOUBLE>([](DOUBLE a) { return a; }); }
VM_HANDLER_(MovD2F) { vmi::Convert<FLOAT, DOUBLE>([](DOUBLE a) { return FLOAT(a); }); }
VM_HANDLER_(MovD2L) { vmi::Convert<ULONG, DOUBLE>([](DOUBLE a) { return ULONG(UQUAD(vmi::Truncate(a))); }); }
VM_HANDLER_(MovD2W) { vmi::Convert<UWORD, DOUBLE>([](DOUBLE a) { return UWORD(UQUAD(vmi::Truncate(a))); }); }
VM_HANDLER_(MovD2B) { vmi::Convert<UBYTE, DOUBLE>([](DOUBLE a) { return UBYTE(UQUAD(vmi::Truncate(a))); }); }
VM_HANDLER_(MovF2D) { vmi::Convert<DOUBLE, FLOAT>([](FLOAT a) { return DOUBLE(a); }); }
VM_HANDLER_(MovF2L) { vmi::Convert<ULONG, FLOAT>([](FLOAT a) { return ULONG(UQUAD(vmi::Truncate(a))); }); }
VM_HANDLER_(MovF2W) { vmi::Convert<UWORD, FLOAT>([](FLOAT a) { return UWORD(UQUAD(vmi::Truncate(a))); }); }
VM_HANDLER_(MovF2B) { vmi::Convert<UBYTE, FLOAT>([](FLOAT a) { return UBYTE(UQUAD(vmi::Truncate(a))); }); }
VM_HANDLER_(Mov32) { vmi::Convert<ULONG, ULONG>([](ULONG a) { return a; }); }
VM_HANDLER_(Mov16) { vmi::Convert<UWORD, UWORD>([](UWORD a) { return a; }); }
VM_HANDLER_(Mov8) { vmi::Convert<UBYTE, UBYTE>([](UBYTE a) { return a; }); }
VM_HANDLER_(MovL2D) { vmi::Convert<DOUBLE, ULONG>([](ULONG a) { return DOUBLE(a); }); }
VM_HANDLER_(MovL2F) { vmi::Convert<FLOAT, ULONG>([](ULONG a) { return FLOAT(a); }); }
VM_HANDLER_(MovLS2D) { vmi::Convert<DOUBLE, SLONG>([](SLONG a) { return DOUBLE(a); }); }
VM_HANDLER_(MovLS2F) { vmi::Convert<FLOAT, SLONG>([](SLONG a) { return FLOAT(a); }); }
VM_HANDLER_(MovW2D) { vmi::Convert<DOUBLE, UWORD>([](UWORD a) { return DOUBLE(a); }); }
VM_HANDLER_(MovW2F) { vmi::Convert<FLOAT, UWORD>([](UWORD a) { return FLOAT(a); }); }
VM_HANDLER_(MovW2L) { vmi::Convert<ULONG, UWORD>([](UWORD a) { return ULONG(a); }); }
VM_HANDLER_(MovWS2D) { vmi::Convert<DOUBLE, SWORD>([](SWORD a) { return DOUBLE(a); }); }
VM_HANDLER_(MovWS2F) { vmi::Convert<FLOAT, SWORD>([](SWORD a) { return FLOAT(a); }); }
VM_HANDLER_(MovWS2L) { vmi::Convert<ULONG, SWORD>([](SWORD a) { return ULONG(SLONG(a)); }); }
VM_HANDLER_(MovB2D) { vmi::Convert<DOUBLE, UBYTE>([](UBYTE a) { return DOUBLE(a); }); }
VM_HANDLER_(MovB2F) { vmi::Convert<FLOAT, UBYTE>([](UBYTE a) { return FLOAT(a); }); }
VM_HANDLER_(MovB2L) { vmi::Convert<ULONG, UBYTE>([](UBYTE a) { return ULONG(a); }); }
VM_HANDLER_(MovB2W) { vmi::Convert<UWORD, UBYTE>([](UBYTE a) { return UWORD(a); }); }
VM_HANDLER_(MovBS2D) { vmi::Convert<DOUBLE, SBYTE>([](SBYTE a) { return DOUBLE(a); }); }
VM_HANDLER_(MovBS2F) { vmi::Convert<FLOAT, SBYTE>([](SBYTE a) { return FLOAT(a); }); }
VM_HANDLER_(MovBS2L) { vmi::Convert<ULONG, SBYTE>([](SBYTE a) { return ULONG(SLONG(a)); }); }
VM_HANDLER_(MovBS2W) { vmi::Convert<UWORD, SBYTE>([](SBYTE a) { return UWORD(SWORD(a)); }); }

// ---- comparisons, logic, bits ---------------------------------------------------------------------------
#define VM_COMPARISONS_(S, T)                                                                                  \
  VM_HANDLER_(CmpEq##S) { vmi::Compare<T>([](T a, T b) { return a == b; }); }                               \
  VM_HANDLER_(CmpNe##S) { vmi::Compare<T>([](T a, T b) { return a != b; }); }                               \
  VM_HANDLER_(CmpGt##S) { vmi::Compare<T>([](T a, T b) { return a > b; }); }                                \
  VM_HANDLER_(CmpGe##S) { vmi::Compare<T>([](T a, T b) { return a >= b; }); }                               \
  VM_HANDLER_(CmpLt##S) { vmi::Compare<T>([](T a, T b) { return a < b; }); }                                \
  VM_HANDLER_(CmpLe##S) { vmi::Compare<T>([](T a, T b) { return a <= b; }); }
#define VM_ORDERINGS_(S, T)                                                                                    \
  VM_HANDLER_(CmpGt##S) { vmi::Compare<T>([](T a, T b) { return a > b; }); }                                \
  VM_HANDLER_(CmpGe##S) { vmi::Compare<T>([](T a, T b) { return a >= b; }); }                               \
  VM_HANDLER_(CmpLt##S) { vmi::Compare<T>([](T a, T b) { return a < b; }); }                                \
  VM_HANDLER_(CmpLe##S) { vmi::Compare<T>([](T a, T b) { return a <= b; }); }
VM_COMPARISONS_(D, DOUBLE)
VM_COMPARISONS_(F, FLOAT)
VM_COMPARISONS_(L, ULONG)
VM_ORDERINGS_(LS, SLONG)
VM_COMPARISONS_(W, UWORD)
VM_ORDERINGS_(WS, SWORD)
VM_COMPARISONS_(B, UBYTE)
VM_ORDERINGS_(BS, SBYTE)
#undef VM_COMPARISONS_
#undef VM_ORDERINGS_
// Identifiers are equal exactly when they are the same pointer (a null one is the empty identifier).
VM_HANDLER_(CmpEqID) { vmi::Compare<IDENT>([](IDENT a, IDENT b) { return a == b; }); }
VM_HANDLER_(CmpNeID) { vmi::Compare<IDENT>([](IDENT a, IDENT b) { return a != b; }); }

#define VM_LOGIC_AND_BITS_(S, T)                                                                               \
  VM_HANDLER_(LogAnd##S) { vmi::Binary<T>([](T a, T b) { return T(a != 0 && b != 0 ? 1 : 0); }); }          \
  VM_HANDLER_(LogOr##S) { vmi::Binary<T>([](T a, T b) { return T(a != 0 || b != 0 ? 1 : 0); }); }           \
  VM_HANDLER_(LogNot##S) { vmi::Unary<T>([](T a) { return T(a == 0 ? 1 : 0); }); }                          \
  VM_HANDLER_(BitAnd##S) { vmi::Binary<T>([](T a, T b) { return T(a & b); }); }                             \
  VM_HANDLER_(BitOr##S) { vmi::Binary<T>([](T a, T b) { return T(a | b); }); }                              \
  VM_HANDLER_(BitXor##S) { vmi::Binary<T>([](T a, T b) { return T(a ^ b); }); }                             \
  VM_HANDLER_(BitNot##S) { vmi::Unary<T>([](T a) { return T(~a); }); }                                      \
  VM_HANDLER_(BitShl##S) {                                                                                  \
    UBYTE *pubD = vmi::Out<T>();                                                                             \
    const T a = vmi::Get<T>();                                                                               \
    const ULONG ulCount = vmi::Get<UBYTE>() % 32u;                                                           \
    vmi::Store<T>(pubD, T(ULONG(a) << ulCount));                                                             \
  }                                                                                                          \
  VM_HANDLER_(BitShr##S) {                                                                                  \
    UBYTE *pubD = vmi::Out<T>();                                                                             \
    const T a = vmi::Get<T>();                                                                               \
    const ULONG ulCount = vmi::Get<UBYTE>() % 32u;                                                           \
    vmi::Store<T>(pubD, T(ULONG(a) >> ulCount));                                                             \
  }
VM_LOGIC_AND_BITS_(L, ULONG)
VM_LOGIC_AND_BITS_(W, UWORD)
VM_LOGIC_AND_BITS_(B, UBYTE)
#undef VM_LOGIC_AND_BITS_

// ---- stack ----------------------------------------------------------------------------------------------
// A value narrower than a slot fills the slot's low bytes and the rest is zero.
VM_HANDLER_(PushD) {
  const UQUAD uq = vmi::Get<UQUAD>();
  vmi::Store<UQUAD>(vmi::Push(8), uq);
}
VM_HANDLER_(Push32) {
  const UQUAD uq = vmi::Get<ULONG>();
  vmi::Store<UQUAD>(vmi::Push(4), uq);
}
VM_HANDLER_(PushW) {
  const UQUAD uq = vmi::Get<UWORD>();
  vmi::Store<UQUAD>(vmi::Push(2), uq);
}
VM_HANDLER_(PushB) {
  const UQUAD uq = vmi::Get<UBYTE>();
  vmi::Store<UQUAD>(vmi::Push(1), uq);
}
VM_HANDLER_(PopD) {
  UBYTE *pubD = vmi::Out<UQUAD>();
  vmi::Store<UQUAD>(pubD, vmi::Load<UQUAD>(vmi::Pop(8)));
}
VM_HANDLER_(Pop32) {
  UBYTE *pubD = vmi::Out<ULONG>();
  vmi::Store<ULONG>(pubD, vmi::Load<ULONG>(vmi::Pop(4)));
}
VM_HANDLER_(PopW) {
  UBYTE *pubD = vmi::Out<UWORD>();
  vmi::Store<UWORD>(pubD, vmi::Load<UWORD>(vmi::Pop(2)));
}
VM_HANDLER_(PopB) {
  UBYTE *pubD = vmi::Out<UBYTE>();
  vmi::Store<UBYTE>(pubD, vmi::Load<UBYTE>(vmi::Pop(1)));
}

// ---- control flow ---------------------------------------------------------------------------------------
// Distances count from the end of the instruction; a target outside the code ends the run when it is fetched.
VM_HANDLER_(BraEq) {
  const ULONG ulCondition = vmi::Get<ULONG>();
  const SLONG slDistance = vmi::Get<SLONG>();
  if (ulCondition != 0) vm_ulIP += ULONG(slDistance);
}
VM_HANDLER_(BraNe) {
  const ULONG ulCondition = vmi::Get<ULONG>();
  const SLONG slDistance = vmi::Get<SLONG>();
  if (ulCondition == 0) vm_ulIP += ULONG(slDistance);
}
VM_HANDLER_(Jump) { vm_ulIP += ULONG(vmi::Get<SLONG>()); }
VM_HANDLER_(End) { vm_bStop = TRUE; }
VM_HANDLER_(Break) {}

// Script call of a code offset: this and the return pointer go on the stack.
namespace vmi {
inline void CallScript(UBYTE *pubObject, INDEX iCodeOffset) {
  Store<UBYTE *>(Push(VM_SLOT), pubObject);
  Store<UQUAD>(Push(VM_SLOT), UQUAD(vm_ulIP));
  vm_ulIP = ULONG(iCodeOffset);
}
[[noreturn]] void ThrowBadFunction(const char *strWhat, ULONG ulIndex);
// The byte offset of the member "ena_ulDataType" in a class or its bases, -1 when there is none.
SLONG FindDataTypeOffset(CDataType_Struct *pdts);
// Entry f of a class's virtual function table, replaced by the entry of the state the object is in when the
// state overrides it; pubTypeMember is the address of the object's data-type member. Throws for an f past
// the table.
CMetaGlobal *ResolveVirtual(CDataType_Struct *pdts, const UBYTE *pubTypeMember, ULONG ulFunction);
// Calls an engine stub with the object word on the stack.
void CallStub(void *pObject, void *pStub);
} // namespace vmi

VM_HANDLER_(Call) {
  UBYTE *pubObject;
  const bool bObject = vmi::Decode(pubObject, 0, false);
  const ULONG ulFunction = vmi::Get<ULONG>();
  if (!bObject) return;
  const CStaticStackArray<CMetaGlobal *> &afn = vm_pscmCurrent->scm_afnFunctions;
  if (ulFunction >= ULONG(afn.ssa_ctUsed) || afn.ssa_pElements[ulFunction] == nullptr) {
    vmi::ThrowBadFunction("function", ulFunction);
  }
  vmi::CallScript(pubObject, afn.ssa_pElements[ulFunction]->mg_iCodePosition);
}

VM_HANDLER_(CallEnter) {
  const ULONG ulLocals = vmi::Get<ULONG>();
  (void)vmi::Get<ULONG>();
  vmi::Store<UQUAD>(vmi::Push(VM_SLOT), UQUAD(SQUAD(vm_slFP)));
  vm_slFP = vm_slSP;
  const SLONG slLocals = vmSlotBytes(SLONG(ulLocals > ULONG(VM_STACK_SIZE) ? ULONG(VM_STACK_SIZE) : ulLocals));
  if (SQUAD(vm_slSP) + slLocals >= VM_STACK_SIZE) vmi::ThrowOverflow();
  std::memset(vmi::Push(slLocals), 0, size_t(slLocals));
}

VM_HANDLER_(CallExit) { vmi::Pop(SLONG(vmi::Get<UWORD>())); }

VM_HANDLER_(Ret) {
  vm_slSP = vm_slFP;
  if (vm_slFP + VM_FRAME_RETURN < 0) {
    vm_bStop = TRUE;
    return;
  }
  vm_slFP = SLONG(vmi::Load<SQUAD>(vmi::Pop(VM_SLOT)));
  vm_ulIP = ULONG(vmi::Load<UQUAD>(vmi::Pop(VM_SLOT)));
  vmi::Pop(VM_SLOT);
}

// ---- handlers defined in the source files ---------------------------------------------------------------
#define VM_EXTERN_HANDLER_(Name) void vmOp##Name();
VM_EXTERN_HANDLER_(PrintD) VM_EXTERN_HANDLER_(PrintF) VM_EXTERN_HANDLER_(PrintL) VM_EXTERN_HANDLER_(PrintLS)
VM_EXTERN_HANDLER_(PrintW) VM_EXTERN_HANDLER_(PrintWS) VM_EXTERN_HANDLER_(PrintB) VM_EXTERN_HANDLER_(PrintBS)
VM_EXTERN_HANDLER_(PrintS) VM_EXTERN_HANDLER_(PrintID) VM_EXTERN_HANDLER_(PrintLN)
VM_EXTERN_HANDLER_(AddS) VM_EXTERN_HANDLER_(AddL2Ptr) VM_EXTERN_HANDLER_(MovS2ID) VM_EXTERN_HANDLER_(MovID2S)
VM_EXTERN_HANDLER_(MovID2ID) VM_EXTERN_HANDLER_(MovD2S) VM_EXTERN_HANDLER_(MovF2S) VM_EXTERN_HANDLER_(MovL2S)
VM_EXTERN_HANDLER_(MovLS2S) VM_EXTERN_HANDLER_(MovW2S) VM_EXTERN_HANDLER_(MovWS2S) VM_EXTERN_HANDLER_(MovB2S)
VM_EXTERN_HANDLER_(MovBS2S) VM_EXTERN_HANDLER_(MovL2SP) VM_EXTERN_HANDLER_(MovS) VM_EXTERN_HANDLER_(MovN)
VM_EXTERN_HANDLER_(StosB) VM_EXTERN_HANDLER_(Array) VM_EXTERN_HANDLER_(ArrayCheck)
VM_EXTERN_HANDLER_(CmpEqS) VM_EXTERN_HANDLER_(CmpNeS) VM_EXTERN_HANDLER_(CmpGtS) VM_EXTERN_HANDLER_(CmpGeS)
VM_EXTERN_HANDLER_(CmpLtS) VM_EXTERN_HANDLER_(CmpLeS)
VM_EXTERN_HANDLER_(PushS) VM_EXTERN_HANDLER_(PushID) VM_EXTERN_HANDLER_(PushN) VM_EXTERN_HANDLER_(PushSP)
VM_EXTERN_HANDLER_(PopS) VM_EXTERN_HANDLER_(PopID) VM_EXTERN_HANDLER_(PopN)
VM_EXTERN_HANDLER_(CallExtern) VM_EXTERN_HANDLER_(CallVirtual) VM_EXTERN_HANDLER_(CallVirtualExtern)
VM_EXTERN_HANDLER_(CallSuper) VM_EXTERN_HANDLER_(CallLatent) VM_EXTERN_HANDLER_(CallNative)
VM_EXTERN_HANDLER_(CallNativeSuper) VM_EXTERN_HANDLER_(CallEnterRPC) VM_EXTERN_HANDLER_(RetLatent)
VM_EXTERN_HANDLER_(StateEnter) VM_EXTERN_HANDLER_(Lea) VM_EXTERN_HANDLER_(Lea2SP) VM_EXTERN_HANDLER_(LeaCmp)
VM_EXTERN_HANDLER_(Lpdt) VM_EXTERN_HANDLER_(Lcsi) VM_EXTERN_HANDLER_(Laddr) VM_EXTERN_HANDLER_(Lhandle)
VM_EXTERN_HANDLER_(LaddrEx) VM_EXTERN_HANDLER_(LresPtr) VM_EXTERN_HANDLER_(GotoState)
VM_EXTERN_HANDLER_(GotoStateNow) VM_EXTERN_HANDLER_(CheckState) VM_EXTERN_HANDLER_(Sleep)
VM_EXTERN_HANDLER_(Yield) VM_EXTERN_HANDLER_(New) VM_EXTERN_HANDLER_(NewExtern) VM_EXTERN_HANDLER_(Delete)
VM_EXTERN_HANDLER_(DeleteExtern) VM_EXTERN_HANDLER_(Copy) VM_EXTERN_HANDLER_(CopyExtern) VM_EXTERN_HANDLER_(Clone)
VM_EXTERN_HANDLER_(CloneExtern) VM_EXTERN_HANDLER_(ConstructExtern) VM_EXTERN_HANDLER_(DestructExtern)
VM_EXTERN_HANDLER_(RttcH2H) VM_EXTERN_HANDLER_(RttcH2Ptr) VM_EXTERN_HANDLER_(RttcPtr2H)
VM_EXTERN_HANDLER_(RttcPtr2Ptr) VM_EXTERN_HANDLER_(TraceOn) VM_EXTERN_HANDLER_(TraceOff)
VM_EXTERN_HANDLER_(Checkpoint)
#undef VM_EXTERN_HANDLER_
