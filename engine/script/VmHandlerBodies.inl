// The bodies of the inline opcode handlers and their shapes, for one kind of run: VmHandlers.h includes this
// file once for the run over the byte code (vmi::CVmRun) and once for the run over the decoded form
// (vmi::CVmFastRun), with VM_RUN naming the run and VM_HANDLER_ opening a handler. Both runs offer the same
// operations (operands by Get/Out/Src/Decode, Push, Pop, Branch, CallScript, Return, Save), so that one
// body serves both.

namespace vmi {

// ---- shapes ---------------------------------------------------------------------------------------------
template <class T, class F> VM_INLINE void Binary(VM_RUN &r, F f) {
  UBYTE *pubD = r.Out<T>();
  const T a = r.Get<T>();
  const T b = r.GetMixed<T>();
  Store<T>(pubD, f(a, b));
}
template <class T, class F> VM_INLINE void Unary(VM_RUN &r, F f) {
  UBYTE *pubD = r.Out<T>();
  const T a = r.Get<T>();
  Store<T>(pubD, f(a));
}
// d op= a, in place.
template <class T, class F> VM_INLINE void InPlace(VM_RUN &r, F f) {
  UBYTE *pubD = r.Out<T>();
  const T a = r.GetMixed<T>();
  Store<T>(pubD, f(Load<T>(pubD), a));
}
template <class TD, class TA, class F> VM_INLINE void Convert(VM_RUN &r, F f) {
  UBYTE *pubD = r.Out<TD>();
  const TA a = r.Get<TA>();
  Store<TD>(pubD, f(a));
}
template <class T, class F> VM_INLINE void Compare(VM_RUN &r, F f) {
  UBYTE *pubD = r.Out<ULONG>();
  const T a = r.Get<T>();
  const T b = r.GetMixed<T>();
  Store<ULONG>(pubD, f(a, b) ? 1u : 0u);
}

// Integer division by zero and the one signed quotient that overflows are reported and give 0.
inline void ReportDivision(VM_RUN &r, const char *strProblem) {
  r.Save();
  ReportDivision(strProblem);
}
template <class T> VM_INLINE T DivideUnsigned(VM_RUN &r, T a, T b, bool bRemainder) {
  if (b == 0) {
    ReportDivision(r, "division by zero");
    return 0;
  }
  return bRemainder ? T(a % b) : T(a / b);
}
// W and B signed division works on the widened values, so the overflow wraps to the narrow width.
template <class T> VM_INLINE T DivideSigned(VM_RUN &r, T a, T b, bool bRemainder) {
  if (b == 0) {
    ReportDivision(r, "division by zero");
    return 0;
  }
  if constexpr (sizeof(T) == 4) {
    if (b == -1 && a == std::numeric_limits<T>::min()) {
      ReportDivision(r, "division overflow: the smallest value divided by -1");
      return 0;
    }
  }
  const SLONG slA = a;
  const SLONG slB = b;
  return T(bRemainder ? slA % slB : slA / slB);
}

} // namespace vmi

// ---- arithmetic -----------------------------------------------------------------------------------------
VM_HANDLER_(AddD) { vmi::Binary<DOUBLE>(r, [](DOUBLE a, DOUBLE b) { return a + b; }); }
VM_HANDLER_(SubD) { vmi::Binary<DOUBLE>(r, [](DOUBLE a, DOUBLE b) { return a - b; }); }
VM_HANDLER_(MulD) { vmi::Binary<DOUBLE>(r, [](DOUBLE a, DOUBLE b) { return a * b; }); }
VM_HANDLER_(DivD) { vmi::Binary<DOUBLE>(r, [](DOUBLE a, DOUBLE b) { return a / b; }); }
VM_HANDLER_(NegD) { vmi::Unary<DOUBLE>(r, [](DOUBLE a) { return -a; }); }
VM_HANDLER_(AddF) { vmi::Binary<FLOAT>(r, [](FLOAT a, FLOAT b) { return a + b; }); }
VM_HANDLER_(SubF) { vmi::Binary<FLOAT>(r, [](FLOAT a, FLOAT b) { return a - b; }); }
VM_HANDLER_(MulF) { vmi::Binary<FLOAT>(r, [](FLOAT a, FLOAT b) { return a * b; }); }
VM_HANDLER_(DivF) { vmi::Binary<FLOAT>(r, [](FLOAT a, FLOAT b) { return a / b; }); }
VM_HANDLER_(NegF) { vmi::Unary<FLOAT>(r, [](FLOAT a) { return -a; }); }

#define VM_INTEGER_ARITHMETIC_(S, S_, U, I)                                                                        \
  VM_HANDLER_(Add##S) { vmi::Binary<U>(r, [](U a, U b) { return U(a + b); }); }                                \
  VM_HANDLER_(Sub##S) { vmi::Binary<U>(r, [](U a, U b) { return U(a - b); }); }                                \
  VM_HANDLER_(Mul##S) { vmi::Binary<U>(r, [](U a, U b) { return U(ULONG(a) * ULONG(b)); }); }                  \
  VM_HANDLER_(Div##S) { vmi::Binary<U>(r, [&r](U a, U b) { return vmi::DivideUnsigned<U>(r, a, b, false); }); }     \
  VM_HANDLER_(Mod##S) { vmi::Binary<U>(r, [&r](U a, U b) { return vmi::DivideUnsigned<U>(r, a, b, true); }); }      \
  VM_HANDLER_(Inc##S) { vmi::InPlace<U>(r, [](U d, U a) { return U(d + a); }); }                               \
  VM_HANDLER_(Dec##S) { vmi::InPlace<U>(r, [](U d, U a) { return U(d - a); }); }                               \
  VM_HANDLER_(Div##S_) { vmi::Binary<I>(r, [&r](I a, I b) { return vmi::DivideSigned<I>(r, a, b, false); }); }    \
  VM_HANDLER_(Mod##S_) { vmi::Binary<I>(r, [&r](I a, I b) { return vmi::DivideSigned<I>(r, a, b, true); }); }     \
  VM_HANDLER_(Neg##S) { vmi::Unary<U>(r, [](U a) { return U(0u - ULONG(a)); }); }
VM_INTEGER_ARITHMETIC_(L, LS, ULONG, SLONG)
VM_INTEGER_ARITHMETIC_(W, WS, UWORD, SWORD)
VM_INTEGER_ARITHMETIC_(B, BS, UBYTE, SBYTE)
#undef VM_INTEGER_ARITHMETIC_

// ---- moves and conversions ------------------------------------------------------------------------------
VM_HANDLER_(MovD2D) { vmi::Convert<DOUBLE, DOUBLE>(r, [](DOUBLE a) { return a; }); }
VM_HANDLER_(MovD2F) { vmi::Convert<FLOAT, DOUBLE>(r, [](DOUBLE a) { return FLOAT(a); }); }
VM_HANDLER_(MovD2L) { vmi::Convert<ULONG, DOUBLE>(r, [](DOUBLE a) { return ULONG(UQUAD(vmi::Truncate(a))); }); }
VM_HANDLER_(MovD2W) { vmi::Convert<UWORD, DOUBLE>(r, [](DOUBLE a) { return UWORD(UQUAD(vmi::Truncate(a))); }); }
VM_HANDLER_(MovD2B) { vmi::Convert<UBYTE, DOUBLE>(r, [](DOUBLE a) { return UBYTE(UQUAD(vmi::Truncate(a))); }); }
VM_HANDLER_(MovF2D) { vmi::Convert<DOUBLE, FLOAT>(r, [](FLOAT a) { return DOUBLE(a); }); }
VM_HANDLER_(MovF2L) { vmi::Convert<ULONG, FLOAT>(r, [](FLOAT a) { return ULONG(UQUAD(vmi::Truncate(a))); }); }
VM_HANDLER_(MovF2W) { vmi::Convert<UWORD, FLOAT>(r, [](FLOAT a) { return UWORD(UQUAD(vmi::Truncate(a))); }); }
VM_HANDLER_(MovF2B) { vmi::Convert<UBYTE, FLOAT>(r, [](FLOAT a) { return UBYTE(UQUAD(vmi::Truncate(a))); }); }
VM_HANDLER_(Mov32) { vmi::Convert<ULONG, ULONG>(r, [](ULONG a) { return a; }); }
VM_HANDLER_(Mov16) { vmi::Convert<UWORD, UWORD>(r, [](UWORD a) { return a; }); }
VM_HANDLER_(Mov8) { vmi::Convert<UBYTE, UBYTE>(r, [](UBYTE a) { return a; }); }
VM_HANDLER_(MovL2D) { vmi::Convert<DOUBLE, ULONG>(r, [](ULONG a) { return DOUBLE(a); }); }
VM_HANDLER_(MovL2F) { vmi::Convert<FLOAT, ULONG>(r, [](ULONG a) { return FLOAT(a); }); }
VM_HANDLER_(MovLS2D) { vmi::Convert<DOUBLE, SLONG>(r, [](SLONG a) { return DOUBLE(a); }); }
VM_HANDLER_(MovLS2F) { vmi::Convert<FLOAT, SLONG>(r, [](SLONG a) { return FLOAT(a); }); }
VM_HANDLER_(MovW2D) { vmi::Convert<DOUBLE, UWORD>(r, [](UWORD a) { return DOUBLE(a); }); }
VM_HANDLER_(MovW2F) { vmi::Convert<FLOAT, UWORD>(r, [](UWORD a) { return FLOAT(a); }); }
VM_HANDLER_(MovW2L) { vmi::Convert<ULONG, UWORD>(r, [](UWORD a) { return ULONG(a); }); }
VM_HANDLER_(MovWS2D) { vmi::Convert<DOUBLE, SWORD>(r, [](SWORD a) { return DOUBLE(a); }); }
VM_HANDLER_(MovWS2F) { vmi::Convert<FLOAT, SWORD>(r, [](SWORD a) { return FLOAT(a); }); }
VM_HANDLER_(MovWS2L) { vmi::Convert<ULONG, SWORD>(r, [](SWORD a) { return ULONG(SLONG(a)); }); }
VM_HANDLER_(MovB2D) { vmi::Convert<DOUBLE, UBYTE>(r, [](UBYTE a) { return DOUBLE(a); }); }
VM_HANDLER_(MovB2F) { vmi::Convert<FLOAT, UBYTE>(r, [](UBYTE a) { return FLOAT(a); }); }
VM_HANDLER_(MovB2L) { vmi::Convert<ULONG, UBYTE>(r, [](UBYTE a) { return ULONG(a); }); }
VM_HANDLER_(MovB2W) { vmi::Convert<UWORD, UBYTE>(r, [](UBYTE a) { return UWORD(a); }); }
VM_HANDLER_(MovBS2D) { vmi::Convert<DOUBLE, SBYTE>(r, [](SBYTE a) { return DOUBLE(a); }); }
VM_HANDLER_(MovBS2F) { vmi::Convert<FLOAT, SBYTE>(r, [](SBYTE a) { return FLOAT(a); }); }
VM_HANDLER_(MovBS2L) { vmi::Convert<ULONG, SBYTE>(r, [](SBYTE a) { return ULONG(SLONG(a)); }); }
VM_HANDLER_(MovBS2W) { vmi::Convert<UWORD, SBYTE>(r, [](SBYTE a) { return UWORD(SWORD(a)); }); }

// ---- comparisons, logic, bits ---------------------------------------------------------------------------
#define VM_COMPARISONS_(S, T)                                                                                  \
  VM_HANDLER_(CmpEq##S) { vmi::Compare<T>(r, [](T a, T b) { return a == b; }); }                               \
  VM_HANDLER_(CmpNe##S) { vmi::Compare<T>(r, [](T a, T b) { return a != b; }); }                               \
  VM_HANDLER_(CmpGt##S) { vmi::Compare<T>(r, [](T a, T b) { return a > b; }); }                                \
  VM_HANDLER_(CmpGe##S) { vmi::Compare<T>(r, [](T a, T b) { return a >= b; }); }                               \
  VM_HANDLER_(CmpLt##S) { vmi::Compare<T>(r, [](T a, T b) { return a < b; }); }                                \
  VM_HANDLER_(CmpLe##S) { vmi::Compare<T>(r, [](T a, T b) { return a <= b; }); }
#define VM_ORDERINGS_(S, T)                                                                                    \
  VM_HANDLER_(CmpGt##S) { vmi::Compare<T>(r, [](T a, T b) { return a > b; }); }                                \
  VM_HANDLER_(CmpGe##S) { vmi::Compare<T>(r, [](T a, T b) { return a >= b; }); }                               \
  VM_HANDLER_(CmpLt##S) { vmi::Compare<T>(r, [](T a, T b) { return a < b; }); }                                \
  VM_HANDLER_(CmpLe##S) { vmi::Compare<T>(r, [](T a, T b) { return a <= b; }); }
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
VM_HANDLER_(CmpEqID) { vmi::Compare<IDENT>(r, [](IDENT a, IDENT b) { return a == b; }); }
VM_HANDLER_(CmpNeID) { vmi::Compare<IDENT>(r, [](IDENT a, IDENT b) { return a != b; }); }

#define VM_LOGIC_AND_BITS_(S, T)                                                                               \
  VM_HANDLER_(LogAnd##S) { vmi::Binary<T>(r, [](T a, T b) { return T(a != 0 && b != 0 ? 1 : 0); }); }          \
  VM_HANDLER_(LogOr##S) { vmi::Binary<T>(r, [](T a, T b) { return T(a != 0 || b != 0 ? 1 : 0); }); }           \
  VM_HANDLER_(LogNot##S) { vmi::Unary<T>(r, [](T a) { return T(a == 0 ? 1 : 0); }); }                          \
  VM_HANDLER_(BitAnd##S) { vmi::Binary<T>(r, [](T a, T b) { return T(a & b); }); }                             \
  VM_HANDLER_(BitOr##S) { vmi::Binary<T>(r, [](T a, T b) { return T(a | b); }); }                              \
  VM_HANDLER_(BitXor##S) { vmi::Binary<T>(r, [](T a, T b) { return T(a ^ b); }); }                             \
  VM_HANDLER_(BitNot##S) { vmi::Unary<T>(r, [](T a) { return T(~a); }); }                                      \
  VM_HANDLER_(BitShl##S) {                                                                                  \
    UBYTE *pubD = r.Out<T>();                                                                             \
    const T a = r.Get<T>();                                                                               \
    const ULONG ulCount = r.Get<UBYTE>() % 32u;                                                           \
    vmi::Store<T>(pubD, T(ULONG(a) << ulCount));                                                             \
  }                                                                                                          \
  VM_HANDLER_(BitShr##S) {                                                                                  \
    UBYTE *pubD = r.Out<T>();                                                                             \
    const T a = r.Get<T>();                                                                               \
    const ULONG ulCount = r.Get<UBYTE>() % 32u;                                                           \
    vmi::Store<T>(pubD, T(ULONG(a) >> ulCount));                                                             \
  }
VM_LOGIC_AND_BITS_(L, ULONG)
VM_LOGIC_AND_BITS_(W, UWORD)
VM_LOGIC_AND_BITS_(B, UBYTE)
#undef VM_LOGIC_AND_BITS_

// ---- stack ----------------------------------------------------------------------------------------------
// A value narrower than a slot fills the slot's low bytes and the rest is zero.
VM_HANDLER_(PushD) {
  const UQUAD uq = r.Get<UQUAD>();
  vmi::Store<UQUAD>(r.Push(8), uq);
}
VM_HANDLER_(Push32) {
  const UQUAD uq = r.Get<ULONG>();
  vmi::Store<UQUAD>(r.Push(4), uq);
}
VM_HANDLER_(PushW) {
  const UQUAD uq = r.Get<UWORD>();
  vmi::Store<UQUAD>(r.Push(2), uq);
}
VM_HANDLER_(PushB) {
  const UQUAD uq = r.Get<UBYTE>();
  vmi::Store<UQUAD>(r.Push(1), uq);
}
// Two 4-byte arguments of a call in one instruction.
VM_HANDLER_(Push2L) {
  const UQUAD uqA = r.Get<ULONG>();
  const UQUAD uqB = r.Get<ULONG>();
  vmi::Store<UQUAD>(r.Push(4), uqA);
  vmi::Store<UQUAD>(r.Push(4), uqB);
}
// An argument of one addition or subtraction, worked out straight into its slot.
VM_HANDLER_(PushAddL) {
  const ULONG ulA = r.Get<ULONG>();
  const ULONG ulB = r.GetMixed<ULONG>();
  vmi::Store<UQUAD>(r.Push(4), UQUAD(ULONG(ulA + ulB)));
}
VM_HANDLER_(PushSubL) {
  const ULONG ulA = r.Get<ULONG>();
  const ULONG ulB = r.GetMixed<ULONG>();
  vmi::Store<UQUAD>(r.Push(4), UQUAD(ULONG(ulA - ulB)));
}
VM_HANDLER_(PopD) {
  UBYTE *pubD = r.Out<UQUAD>();
  vmi::Store<UQUAD>(pubD, vmi::Load<UQUAD>(r.Pop(8)));
}
VM_HANDLER_(Pop32) {
  UBYTE *pubD = r.Out<ULONG>();
  vmi::Store<ULONG>(pubD, vmi::Load<ULONG>(r.Pop(4)));
}
VM_HANDLER_(PopW) {
  UBYTE *pubD = r.Out<UWORD>();
  vmi::Store<UWORD>(pubD, vmi::Load<UWORD>(r.Pop(2)));
}
VM_HANDLER_(PopB) {
  UBYTE *pubD = r.Out<UBYTE>();
  vmi::Store<UBYTE>(pubD, vmi::Load<UBYTE>(r.Pop(1)));
}

// ---- addresses (used in every array access, so inline too) ---------------------------------------------
VM_HANDLER_(Laddr) {
  UBYTE *pubD = r.Out<void *>();
  vmi::Store<void *>(pubD, r.Src(0));
}
VM_HANDLER_(Array) {
  UBYTE *pubD = r.Out<UBYTE *>();
  const SLONG slIndex = r.Get<SLONG>();
  const ULONG ulSize = r.Get<ULONG>();
  UBYTE *pubBase = r.Get<UBYTE *>();
  vmi::Store<UBYTE *>(pubD, slIndex < 0 || pubBase == nullptr ? nullptr : pubBase + UQUAD(ULONG(slIndex)) * ulSize);
}
VM_HANDLER_(ArrayCheck) {
  const ULONG ulCount = r.Get<ULONG>();
  const SLONG slIndex = r.Get<SLONG>();
  UBYTE *pubIndex = r.Out<SLONG>();
  if (slIndex >= 0 && ULONG(slIndex) < ulCount) return;
  r.Save();
  vmReportError("OP_ARRAY tried to access an aray with an out of bounds index.\n");
  vmi::Store<SLONG>(pubIndex, -1);
}
// Element i of the array at a, in one instruction: the check and the address that OP_ARRAY_CHECK, OP_LADDR
// and OP_ARRAY make in three.
#ifndef VM_ARRAY_AT_
#define VM_ARRAY_AT_
template <ULONG ulSize, class Run> VM_INLINE void vmArrayAt(Run &r) {
  UBYTE *pubD = r.template Out<UBYTE *>();
  UBYTE *pubBase;
  const bool bBase = r.template DecodeHinted<vmi::VOH_MIXED>(pubBase, 0, false);
  const SLONG slIndex = r.template Get<SLONG>();
  const ULONG ulCount = r.template GetConstant<ULONG>();
  if (__builtin_expect(bBase && slIndex >= 0 && ULONG(slIndex) < ulCount, 1)) {
    vmi::Store<UBYTE *>(pubD, pubBase + UQUAD(ULONG(slIndex)) * ulSize);
    return;
  }
  r.Save();
  if (bBase) vmReportError("OP_ARRAY tried to access an aray with an out of bounds index.\n");
  vmi::Store<UBYTE *>(pubD, nullptr);
}
#endif
VM_HANDLER_(ArrayAt1) { vmArrayAt<1>(r); }
VM_HANDLER_(ArrayAt4) { vmArrayAt<4>(r); }
VM_HANDLER_(ArrayAt8) { vmArrayAt<8>(r); }
// The store into element i of the array at a, in one instruction: what OP_ARRAY_AT_1 or _4 and the move
// through the element's address do in two, the errors included (an index outside the array, then the write
// through the null address that it leaves, which stores nothing).
#ifndef VM_STORE_AT_
#define VM_STORE_AT_
template <class T, class Run> VM_INLINE void vmStoreAt(Run &r) {
  UBYTE *pubBase;
  const bool bBase = r.template DecodeHinted<vmi::VOH_MIXED>(pubBase, 0, false);
  const SLONG slIndex = r.template Get<SLONG>();
  const ULONG ulCount = r.template GetConstant<ULONG>();
  const T v = r.template GetMixed<T>();
  if (__builtin_expect(bBase && slIndex >= 0 && ULONG(slIndex) < ulCount, 1)) {
    vmi::Store<T>(pubBase + UQUAD(ULONG(slIndex)) * sizeof(T), v);
    return;
  }
  r.Save();
  if (bBase) vmReportError("OP_ARRAY tried to access an aray with an out of bounds index.\n");
  (void)vmi::NullOperand(true);
}
#endif
VM_HANDLER_(StoreAt1) { vmStoreAt<UBYTE>(r); }
VM_HANDLER_(StoreAt4) { vmStoreAt<ULONG>(r); }
// The load of element i of the array at a into d, in one instruction: what OP_ARRAY_AT_1 or _4 and the move
// out of the element's address do in two, the errors included (an index outside the array, then the read
// through the null address that it leaves, which reads 0).
#ifndef VM_LOAD_AT_
#define VM_LOAD_AT_
template <class T, class Run> VM_INLINE void vmLoadAt(Run &r) {
  UBYTE *pubD = r.template Out<ULONG>();
  UBYTE *pubBase;
  const bool bBase = r.template DecodeHinted<vmi::VOH_MIXED>(pubBase, 0, false);
  const SLONG slIndex = r.template Get<SLONG>();
  const ULONG ulCount = r.template GetConstant<ULONG>();
  if (__builtin_expect(bBase && slIndex >= 0 && ULONG(slIndex) < ulCount, 1)) {
    vmi::Store<ULONG>(pubD, ULONG(vmi::Load<T>(pubBase + UQUAD(ULONG(slIndex)) * sizeof(T))));
    return;
  }
  r.Save();
  if (bBase) vmReportError("OP_ARRAY tried to access an aray with an out of bounds index.\n");
  vmi::Store<ULONG>(pubD, ULONG(vmi::Load<T>(vmi::NullOperand(false))));
}
#endif
VM_HANDLER_(LoadAt1) { vmLoadAt<UBYTE>(r); }
VM_HANDLER_(LoadAt4) { vmLoadAt<ULONG>(r); }
// The same for a string element, moved as OP_MOV_S moves it (an index outside the array leaves d as it was,
// as the move from the null address does).
VM_HANDLER_(LoadAtS) {
  UBYTE *pubD = r.Src(INDEX(sizeof(CString)));
  UBYTE *pubBase;
  const bool bBase = r.DecodeHinted<vmi::VOH_MIXED>(pubBase, 0, false);
  const SLONG slIndex = r.Get<SLONG>();
  const ULONG ulCount = r.GetConstant<ULONG>();
  UBYTE *pubA;
  if (__builtin_expect(bBase && slIndex >= 0 && ULONG(slIndex) < ulCount, 1)) {
    pubA = pubBase + UQUAD(ULONG(slIndex)) * sizeof(CString);
  } else {
    r.Save();
    if (bBase) vmReportError("OP_ARRAY tried to access an aray with an out of bounds index.\n");
    pubA = vmi::NullOperand(false);
  }
  if (vmi::CopyTextInPlace(pubD, pubA)) return;
  r.Save();
  vmi::AssignString(pubD, pubA);
}
VM_HANDLER_(AddL2Ptr) {
  UBYTE *pubD = r.Out<UBYTE *>();
  UBYTE *pubA = r.Get<UBYTE *>();
  const SLONG slOffset = r.Get<SLONG>();
  if (pubA == nullptr) {
    vmi::Store<UBYTE *>(pubD, nullptr);
    r.Save();
    vmReportError("OP_ADD_L2PTR tried to access an invalid pointer.\n");
    return;
  }
  vmi::Store<UBYTE *>(pubD, pubA + slOffset);
}

// ---- control flow ---------------------------------------------------------------------------------------
// Distances count from the end of the instruction.
VM_HANDLER_(BraEq) {
  const ULONG ulCondition = r.Get<ULONG>();
  const SLONG slDistance = r.GetConstant<SLONG>();
  if (ulCondition != 0) r.Branch(slDistance);
}
VM_HANDLER_(BraNe) {
  const ULONG ulCondition = r.Get<ULONG>();
  const SLONG slDistance = r.GetConstant<SLONG>();
  if (ulCondition == 0) r.Branch(slDistance);
}
// Strings: the operands are decoded here, the text work is done out of line. The registers are saved first,
// as making a string may fail.
VM_HANDLER_(MovS) {
  UBYTE *pubD = r.Src(INDEX(sizeof(CString)));
  UBYTE *pubA = r.Src(INDEX(sizeof(CString)));
  if (vmi::CopyTextInPlace(pubD, pubA)) return;
  r.Save();
  vmi::AssignString(pubD, pubA);
}
VM_HANDLER_(AddS) {
  UBYTE *pubD;
  const bool bD = r.Decode(pubD, INDEX(sizeof(CString)), true);
  UBYTE *pubA = r.Src(INDEX(sizeof(CString)));
  UBYTE *pubB = r.Src(INDEX(sizeof(CString)));
  if (!bD) return;
  r.Save();
  vmi::ConcatStrings(pubD, pubA, pubB);
}
VM_HANDLER_(MovL2S) {
  UBYTE *pubD = r.Dst(INDEX(sizeof(CString)));
  const ULONG ul = r.Get<ULONG>();
  r.Save();
  vmi::FormatUnsignedIntoString(pubD, ul);
}
VM_HANDLER_(MovLS2S) {
  UBYTE *pubD = r.Dst(INDEX(sizeof(CString)));
  const SLONG sl = r.Get<SLONG>();
  r.Save();
  vmi::FormatSignedIntoString(pubD, sl);
}
#define VM_CMP_S_(Name, Operator)                                                                             \
  VM_HANDLER_(Name) {                                                                                         \
    UBYTE *pubD = r.Out<ULONG>();                                                                    \
    UBYTE *pubA = r.Src(INDEX(sizeof(void *)));                                                               \
    UBYTE *pubB = r.Src(INDEX(sizeof(void *)));                                                               \
    bool bNull = false;                                                                                       \
    const INDEX i = vmi::CompareStringSlots(pubA, pubB, bNull);                                               \
    vmi::Store<ULONG>(pubD, !bNull && i Operator 0 ? 1u : 0u);                                                \
  }
VM_CMP_S_(CmpEqS, ==)
VM_CMP_S_(CmpNeS, !=)
VM_CMP_S_(CmpGtS, >)
VM_CMP_S_(CmpGeS, >=)
VM_CMP_S_(CmpLtS, <)
VM_CMP_S_(CmpLeS, <=)
#undef VM_CMP_S_
VM_HANDLER_(Jump) { r.Branch(r.GetConstant<SLONG>()); }
// A comparison and the branch on its result in one instruction: the branch of a loop or an if that is taken
// when its condition is false.
#define VM_BRA_NOT_(Name, T, Operator)                                                                        \
  VM_HANDLER_(Name) {                                                                                         \
    const T a = r.Get<T>();                                                                                   \
    const T b = r.GetMixed<T>();                                                                              \
    const SLONG slDistance = r.GetConstant<SLONG>();                                                          \
    if (!(a Operator b)) r.Branch(slDistance);                                                                \
  }
VM_BRA_NOT_(BraNotEqL, ULONG, ==)
VM_BRA_NOT_(BraNotNeL, ULONG, !=)
VM_BRA_NOT_(BraNotGtLS, SLONG, >)
VM_BRA_NOT_(BraNotGeLS, SLONG, >=)
VM_BRA_NOT_(BraNotLtLS, SLONG, <)
VM_BRA_NOT_(BraNotLeLS, SLONG, <=)
#undef VM_BRA_NOT_
// The step and the test of a counted loop in one instruction: the branch back to the loop's top is taken
// while the condition holds. The counter wraps as the addition of OP_ADD_L does.
#define VM_ADD_BRA_(Name, Operator)                                                                           \
  VM_HANDLER_(Name) {                                                                                         \
    UBYTE *pubD = r.Out<SLONG>();                                                                    \
    const ULONG ulStep = r.GetMixed<ULONG>();                                                                 \
    const SLONG slLimit = r.GetMixed<SLONG>();                                                                \
    const SLONG slDistance = r.GetConstant<SLONG>();                                                          \
    const SLONG slValue = SLONG(vmi::Load<ULONG>(pubD) + ulStep);                                             \
    vmi::Store<SLONG>(pubD, slValue);                                                                         \
    if (slValue Operator slLimit) r.Branch(slDistance);                                                       \
  }
VM_ADD_BRA_(AddBraLtLS, <)
VM_ADD_BRA_(AddBraLeLS, <=)
VM_ADD_BRA_(AddBraGtLS, >)
VM_ADD_BRA_(AddBraGeLS, >=)
#undef VM_ADD_BRA_
VM_HANDLER_(End) { r.r_bStop = true; }
VM_HANDLER_(Break) {}

VM_HANDLER_(Call) {
  UBYTE *pubObject;
  const bool bObject = r.Decode(pubObject, 0, false);
  const ULONG ulFunction = r.GetConstant<ULONG>();
  const CStaticStackArray<CMetaGlobal *> &afn = r.r_pscm->scm_afnFunctions;
  if (!bObject) {
    if (ulFunction < ULONG(afn.ssa_ctUsed)) {
      r.Save();
      vmi::ReleaseSkippedCall(afn.ssa_pElements[ulFunction]);
    }
    return;
  }
  if (ulFunction >= ULONG(afn.ssa_ctUsed) || afn.ssa_pElements[ulFunction] == nullptr) {
    r.Save();
    vmi::ThrowBadFunction("function", ulFunction);
  }
  r.CallScript(pubObject, afn.ssa_pElements[ulFunction]->mg_iCodePosition);
}

VM_HANDLER_(CallEnter) {
  const ULONG ulLocals = r.GetConstant<ULONG>();
  (void)r.GetConstant<ULONG>();
  vmi::Store<UQUAD>(r.Push(VM_SLOT), UQUAD(SQUAD(r.r_slFP)));
  r.SetFP(r.r_slSP);
  const SLONG slLocals = vmSlotBytes(SLONG(ulLocals > ULONG(VM_STACK_SIZE) ? ULONG(VM_STACK_SIZE) : ulLocals));
  if (SQUAD(r.r_slSP) + slLocals >= VM_STACK_SIZE) {
    r.Save();
    vmi::ThrowOverflow();
  }
  vmi::ZeroSlots(r.Push(slLocals), slLocals);
  r.EnteredFrame();
}

VM_HANDLER_(CallExit) { r.Pop(SLONG(r.GetConstant<UWORD>())); }
// The end of a call with a 4-byte result: the pop of the result slot and the drop of the arguments in one.
VM_HANDLER_(CallExitL) {
  UBYTE *pubD = r.Out<ULONG>();
  const SLONG slBytes = SLONG(r.GetConstant<UWORD>());
  vmi::Store<ULONG>(pubD, vmi::Load<ULONG>(r.Pop(4)));
  r.Pop(slBytes);
}

VM_HANDLER_(Ret) {
  r.r_slSP = r.r_slFP;
  if (r.r_slFP + VM_FRAME_RETURN < 0) {
    r.r_bStop = true;
    return;
  }
  r.SetFP(SLONG(vmi::Load<SQUAD>(r.Pop(VM_SLOT))));
  const UQUAD uqReturn = vmi::Load<UQUAD>(r.Pop(VM_SLOT));
  r.Pop(VM_SLOT);
  r.Return(uqReturn);
}
// The return of a 4-byte value: its move into the result slot and the return in one instruction.
VM_HANDLER_(RetL) {
  UBYTE *pubD = r.Out<ULONG>();
  const ULONG ul = r.GetMixed<ULONG>();
  vmi::Store<ULONG>(pubD, ul);
  vmOpRet(r);
}

