// Handlers of printing, strings and identifiers, block moves, arrays, pointers and the stack slots that hold
// objects (strings, identifiers, counted references).

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Ident.h"
#include "core/base/TextPrimitives.h"
#include "core/resources/SmartObject.h"
#include "engine/script/VmHandlers.h"

#include <new>

namespace {

// Prints at one of the six console levels chosen by the level operand; nothing while execution tracing is on.
void PrintAtLevel(ULONG ulLevel, const CString &strText) {
  if (vm_bTraceExecute) return;
  switch (ulLevel) {
  case 0: conLog("%1", strText); break;
  case 1: conInfo("%1", strText); break;
  case 2: conTrace("%1", strText); break;
  case 3: conDebug("%1", strText); break;
  case 4: conWarning("%1", strText); break;
  case 5: conError("%1", strText); break;
  default: break;
  }
}

template <class T, class F> void PrintValue(F fFormat) {
  const T v = vmi::Get<T>();
  const ULONG ulLevel = vmi::Get<ULONG>();
  PrintAtLevel(ulLevel, fFormat(v));
}

// The engine formatter fetches a DOUBLE argument but does not print it, so doubles are printed through its
// float form.
CString FormatNumber(DOUBLE d) { return strPrintF("%1", FLOAT(d)); }

// A string slot holds the pointer to its text; storage that was never constructed holds null.
bool HasText(const UBYTE *pub) { return vmi::Load<const char *>(pub) != nullptr; }
CString &StringAt(UBYTE *pub) { return *reinterpret_cast<CString *>(pub); }

template <class T, class F> void MoveToString(F fFormat) {
  UBYTE *pubD = vmi::Dst(INDEX(sizeof(CString)));
  const T a = vmi::Get<T>();
  if (!HasText(pubD)) return;
  StringAt(pubD) = fFormat(a);
}

// A block operand of n bytes: checked as a whole where it lies on the stack.
UBYTE *BlockOperand(bool bWrite, ULONG ulBytes) {
  if (ulBytes > ULONG(VM_STACK_SIZE) * 16) errThrowF("Block of %1 bytes is too large at %2.", ulBytes, ULONG(vm_ulModeWord - 2));
  return bWrite ? vmi::Dst(INDEX(ulBytes)) : vmi::Src(INDEX(ulBytes));
}

// The dummies take at most their own size.
bool IsDummy(const UBYTE *pub) { return pub == vmi::g_aubReadDummy || pub == vmi::g_aubWriteDummy; }

} // namespace

namespace vmi {

void AssignString(UBYTE *pubD, UBYTE *pubA) {
  if (!HasText(pubD) || !HasText(pubA) || pubD == pubA) return;
  // The handlers tried the copy into the destination's text first (CopyTextInPlace); what is left is a
  // destination whose text is shorter, which may still have the buffer of a longer one it held before.
  if (StringAt(pubD).CopyIntoBuffer(StringAt(pubA).ConstData())) return;
  StringAt(pubD) = StringAt(pubA);
}

void ConcatStrings(UBYTE *pubD, UBYTE *pubA, UBYTE *pubB) {
  if (!HasText(pubD) || !HasText(pubA) || !HasText(pubB)) return;
  // Appending to the string in place ('s = s + t') spares a copy of all that it held.
  if (pubD == pubA && pubD != pubB) {
    StringAt(pubD) += StringAt(pubB).ConstData();
    return;
  }
  StringAt(pubD) = StringAt(pubA) + StringAt(pubB);
}

void FormatSignedIntoString(UBYTE *pubD, SLONG sl) {
  if (HasText(pubD)) StringAt(pubD) = strPrintF("%1", sl);
}

void FormatUnsignedIntoString(UBYTE *pubD, ULONG ul) {
  if (HasText(pubD)) StringAt(pubD) = strPrintF("%1", ul);
}

} // namespace vmi

void vmOpPrintD() { PrintValue<DOUBLE>([](DOUBLE v) { return " " + FormatNumber(v) + " "; }); }
void vmOpPrintF() { PrintValue<FLOAT>([](FLOAT v) { return " " + FormatNumber(v) + " "; }); }
void vmOpPrintL() { PrintValue<ULONG>([](ULONG v) { return strPrintF(" %1 ", v); }); }
void vmOpPrintLS() { PrintValue<SLONG>([](SLONG v) { return strPrintF(" %1 ", v); }); }
void vmOpPrintW() { PrintValue<UWORD>([](UWORD v) { return strPrintF(" %1 ", SLONG(v)); }); }
void vmOpPrintWS() { PrintValue<SWORD>([](SWORD v) { return strPrintF(" %1 ", SLONG(v)); }); }
void vmOpPrintB() { PrintValue<UBYTE>([](UBYTE v) { return strPrintF(" %1 ", SLONG(v)); }); }
void vmOpPrintBS() { PrintValue<SBYTE>([](SBYTE v) { return strPrintF(" %1 ", SLONG(v)); }); }
void vmOpPrintS() {
  const char *str = vmi::Load<const char *>(vmi::Src(INDEX(sizeof(CString))));
  const ULONG ulLevel = vmi::Get<ULONG>();
  PrintAtLevel(ulLevel, strPrintF(" %1 ", str != nullptr ? str : "error: NULL string"));
}
void vmOpPrintID() {
  const IDENT id = vmi::Get<IDENT>();
  const ULONG ulLevel = vmi::Get<ULONG>();
  PrintAtLevel(ulLevel, strPrintF("ID: %1 ", id));
}
void vmOpPrintLN() { PrintAtLevel(vmi::Get<ULONG>(), "\n"); }

void vmOpMovS2ID() {
  UBYTE *pubD = vmi::Out<IDENT>();
  const char *str = vmi::Load<const char *>(vmi::Src(INDEX(sizeof(CString))));
  if (str == nullptr) return;
  vmi::Store<IDENT>(pubD, IDENT(str));
}
void vmOpMovID2S() {
  UBYTE *pubD = vmi::Dst(INDEX(sizeof(CString)));
  const char *str = vmi::Load<const char *>(vmi::Src(INDEX(sizeof(IDENT))));
  if (!HasText(pubD) || str == nullptr) return;
  StringAt(pubD) = str;
}
void vmOpMovID2ID() {
  UBYTE *pubD = vmi::Out<IDENT>();
  const char *str = vmi::Load<const char *>(vmi::Src(INDEX(sizeof(IDENT))));
  if (str == nullptr) return;
  vmi::Store<const char *>(pubD, str);
}
void vmOpMovD2S() { MoveToString<DOUBLE>([](DOUBLE a) { return FormatNumber(a); }); }
void vmOpMovF2S() { MoveToString<FLOAT>([](FLOAT a) { return FormatNumber(a); }); }
void vmOpMovW2S() { MoveToString<UWORD>([](UWORD a) { return strPrintF("%1", SLONG(a)); }); }
void vmOpMovWS2S() { MoveToString<SWORD>([](SWORD a) { return strPrintF("%1", SLONG(a)); }); }
void vmOpMovB2S() { MoveToString<UBYTE>([](UBYTE a) { return strPrintF("%1", SLONG(a)); }); }
void vmOpMovBS2S() { MoveToString<SBYTE>([](SBYTE a) { return strPrintF("%1", SLONG(a)); }); }

void vmOpMovL2SP() {
  UBYTE *pubD = vmi::Out<CSmartObject *>();
  CSmartObject *psoNew = vmi::Get<CSmartObject *>();
  CSmartObject *psoOld = vmi::Load<CSmartObject *>(pubD);
  CSmartObject::AddRef(psoNew);
  vmi::Store<CSmartObject *>(pubD, psoNew);
  CSmartObject::Release(psoOld);
}

void vmOpMovN() {
  const ULONG ulBytes = vmi::Peek<ULONG>(2);
  UBYTE *pubD = BlockOperand(true, ulBytes);
  UBYTE *pubA = BlockOperand(false, ulBytes);
  vmi::Skip();
  if ((IsDummy(pubD) || IsDummy(pubA)) && ulBytes > ULONG(VM_DUMMY_SIZE)) return;
  std::memmove(pubD, pubA, ulBytes);
}

void vmOpStosB() {
  const SLONG slOffset = vmi::Peek<SLONG>(1);
  const ULONG ulBytes = vmi::Peek<ULONG>(2);
  if (slOffset < 0) errThrowF("OP_STOSB with a negative offset at %1.", ULONG(vm_ulModeWord - 2));
  UBYTE *pubD = BlockOperand(true, ULONG(slOffset) + ulBytes);
  vmi::Skip();
  vmi::Skip();
  const UBYTE ub = vmi::Get<UBYTE>();
  if (IsDummy(pubD) && UQUAD(slOffset) + ulBytes > UQUAD(VM_DUMMY_SIZE)) return;
  std::memset(pubD + slOffset, ub, ulBytes);
}




void vmOpPushS() {
  const char *str = vmi::Load<const char *>(vmi::Src(INDEX(sizeof(CString))));
  UBYTE *pubSlot = vmi::Push(SLONG(sizeof(CString)));
  if (str != nullptr) {
    new (pubSlot) CString(str);
  } else {
    vmi::Store<const char *>(pubSlot, nullptr);
  }
}
void vmOpPushID() {
  const char *str = vmi::Load<const char *>(vmi::Src(INDEX(sizeof(IDENT))));
  UBYTE *pubSlot = vmi::Push(SLONG(sizeof(IDENT)));
  if (str != nullptr) vmi::Store<const char *>(pubSlot, str);
}
void vmOpPushN() {
  const ULONG ulBytes = vmi::Peek<ULONG>(1);
  if (ulBytes > ULONG(VM_STACK_SIZE)) vmi::ThrowOverflow();
  UBYTE *pubA = BlockOperand(false, ulBytes);
  vmi::Skip();
  if (IsDummy(pubA) && ulBytes > ULONG(VM_DUMMY_SIZE)) pubA = nullptr;
  UBYTE *pubSlot = vmi::Push(SLONG(ulBytes));
  std::memset(pubSlot, 0, size_t(vmSlotBytes(SLONG(ulBytes))));
  if (pubA != nullptr) std::memmove(pubSlot, pubA, ulBytes);
}
void vmOpPushSP() {
  CSmartObject *pso = vmi::Get<CSmartObject *>();
  CSmartObject::AddRef(pso);
  vmi::Store<CSmartObject *>(vmi::Push(VM_SLOT), pso);
}

void vmOpPopS() {
  UBYTE *pubD = vmi::Dst(INDEX(sizeof(CString)));
  UBYTE *pubSlot = vmi::Pop(SLONG(sizeof(CString)));
  if (!HasText(pubSlot)) return;
  if (HasText(pubD) && pubD != pubSlot) StringAt(pubD) = StringAt(pubSlot);
  StringAt(pubSlot).~CString();
  vmi::Store<const char *>(pubSlot, nullptr);
}
void vmOpPopID() {
  UBYTE *pubD = vmi::Out<IDENT>();
  const char *str = vmi::Load<const char *>(vmi::Pop(SLONG(sizeof(IDENT))));
  if (vmi::Load<const char *>(pubD) == nullptr) return;
  vmi::Store<const char *>(pubD, str);
}
void vmOpPopN() {
  const ULONG ulBytes = vmi::Peek<ULONG>(1);
  if (ulBytes > ULONG(VM_STACK_SIZE)) vmi::ThrowUnderflow();
  UBYTE *pubD = BlockOperand(true, ulBytes);
  vmi::Skip();
  UBYTE *pubSlot = vmi::Pop(SLONG(ulBytes));
  if (IsDummy(pubD) && ulBytes > ULONG(VM_DUMMY_SIZE)) return;
  std::memmove(pubD, pubSlot, ulBytes);
}
