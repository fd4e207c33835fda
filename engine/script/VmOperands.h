#pragma once
// Operand decoding and stack access for the opcode handlers: inline, on the machine's registers, with the
// bounds checks that keep every access inside the stack, the module's data and its tables.

#include "core/base/Types.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"

#include <cstring>

namespace vmi {

extern UBYTE g_aubReadDummy[VM_DUMMY_SIZE];
extern UBYTE g_aubWriteDummy[VM_DUMMY_SIZE];

// Cold paths: they log or throw.
[[noreturn]] void ThrowOutside(UBYTE ubMode, SQUAD sqValue);
[[noreturn]] void ThrowInvalidMode(UBYTE ubMode);
[[noreturn]] void ThrowCodeEnd();
[[noreturn]] void ThrowOverflow();
[[noreturn]] void ThrowUnderflow();
UBYTE *NullOperand(bool bWrite);

// A frame's return word: the instruction pointer, and above it the number of the caller's module when the
// call went into another module's code (0 when caller and callee share the module, the common case that a
// return takes without looking further).
inline UQUAD ReturnWord(ULONG ulIP, ULONG ulModule) { return UQUAD(ulIP) | (UQUAD(ulModule) << 32); }
// A call within one module made from the decoded form also leaves there, beside the instruction pointer, the
// index of the decoded instruction it returns to (marked by the top bit, which no module number reaches), so
// that the return needs no look-up from code offset to decoded instruction. The index is only a hint: the
// return takes it when that decoded instruction still starts at the instruction pointer, and goes by the
// instruction pointer otherwise (a new decoding, the byte-code decoder, a frame the script wrote into).
inline constexpr UQUAD VM_RETURN_DECODED = UQUAD(1) << 63;
inline UQUAD ReturnWordDecoded(ULONG ulIP, ULONG ulIndex) {
  return UQUAD(ulIP) | (UQUAD(ulIndex & 0x7FFFFFFFu) << 32) | VM_RETURN_DECODED;
}
// The number of the module a return word goes back to, 0 for the module of the callee.
inline ULONG ReturnModuleOf(UQUAD uqReturn) {
  return (uqReturn & VM_RETURN_DECODED) != 0 ? 0 : ULONG(uqReturn >> 32);
}
inline ULONG ReturnIndexOf(UQUAD uqReturn) { return ULONG(uqReturn >> 32) & 0x7FFFFFFFu; }
// Goes back through a return word that names a module: the machine's module and instruction pointer are
// set; a module that has died since the call throws.
void ReturnToModule(UQUAD uqReturn);

template <class T> inline T Load(const UBYTE *pub) {
  T v;
  std::memcpy(&v, pub, sizeof(T));
  return v;
}
template <class T> inline void Store(UBYTE *pub, T v) { std::memcpy(pub, &v, sizeof(T)); }

// The stack address of frame + offset, checked to hold ctBytes.
inline UBYTE *FrameAt(SQUAD sqOffset, INDEX ctBytes, UBYTE ubMode) {
  const SQUAD sqAt = SQUAD(vm_slFP) + sqOffset;
  if (sqAt < 0 || sqAt + ctBytes > VM_STACK_SIZE) ThrowOutside(ubMode, sqOffset);
  return vm_pubStack + sqAt;
}

// Decodes the next operand of ctBytes into an address. Returns false, with the dummy area, for a null
// address; throws for an operand outside its area, an invalid mode or operand bytes past the code.
inline bool Decode(UBYTE *&pubAddress, INDEX ctBytes, bool bWrite) {
  CScriptModule &scm = *vm_pscmCurrent;
  const UBYTE *pubCode = scm.scm_aubCode.ssa_pElements;
  const ULONG ulCodeSize = ULONG(scm.scm_aubCode.ssa_ctUsed);
  const UBYTE ubMode = UBYTE((Load<UWORD>(pubCode + vm_ulModeWord) >> (4 * vm_ubOperand)) & 15);
  const UBYTE *pubOperand = pubCode + vm_ulIP;
  UBYTE *pub = nullptr;
  ULONG ulWidth;
  switch (ubMode) {
  case OPM_FRAME_S8:
    ulWidth = 1;
    if (vm_ulIP + ulWidth > ulCodeSize) ThrowCodeEnd();
    pub = FrameAt(SBYTE(*pubOperand), ctBytes, ubMode);
    break;
  case OPM_FRAME_S16:
    ulWidth = 2;
    if (vm_ulIP + ulWidth > ulCodeSize) ThrowCodeEnd();
    pub = FrameAt(Load<SWORD>(pubOperand), ctBytes, ubMode);
    break;
  case OPM_FRAME_RELATIVE: {
    ulWidth = 2;
    if (vm_ulIP + ulWidth > ulCodeSize) ThrowCodeEnd();
    const SLONG slRelative = Load<SLONG>(FrameAt(Load<SWORD>(pubOperand), 4, ubMode));
    pub = FrameAt(slRelative, ctBytes, ubMode);
    break;
  }
  case OPM_DATA: {
    ulWidth = 4;
    if (vm_ulIP + ulWidth > ulCodeSize) ThrowCodeEnd();
    const ULONG ulOffset = Load<ULONG>(pubOperand);
    if (UQUAD(ulOffset) + UQUAD(ctBytes) > UQUAD(scm.scm_aubData.ssa_ctUsed)) ThrowOutside(ubMode, ulOffset);
    pub = scm.scm_aubData.ssa_pElements + ulOffset;
    break;
  }
  case OPM_FRAME_POINTER_S32:
    ulWidth = 4;
    if (vm_ulIP + ulWidth > ulCodeSize) ThrowCodeEnd();
    pub = Load<UBYTE *>(FrameAt(Load<SLONG>(pubOperand), VM_SLOT, ubMode));
    break;
  case OPM_GLOBAL: {
    ulWidth = 4;
    if (vm_ulIP + ulWidth > ulCodeSize) ThrowCodeEnd();
    const ULONG ulIndex = Load<ULONG>(pubOperand);
    if (ulIndex >= ULONG(scm.scm_agnGlobals.ssa_ctUsed)) ThrowOutside(ubMode, ulIndex);
    const CMetaGlobal *pmg = scm.scm_agnGlobals.ssa_pElements[ulIndex].gn_pmgGlobal;
    pub = pmg != nullptr ? static_cast<UBYTE *>(pmg->mg_pAddress) : nullptr;
    break;
  }
  case OPM_THIS: {
    ulWidth = 2;
    if (vm_ulIP + ulWidth > ulCodeSize) ThrowCodeEnd();
    UBYTE *pubThis = Load<UBYTE *>(FrameAt(VM_FRAME_THIS, VM_SLOT, ubMode));
    // A null object with an offset would make a wild pointer out of the offset alone.
    pub = pubThis != nullptr ? pubThis + Load<SWORD>(pubOperand) : nullptr;
    break;
  }
  case OPM_FRAME_POINTER:
    ulWidth = 2;
    if (vm_ulIP + ulWidth > ulCodeSize) ThrowCodeEnd();
    pub = Load<UBYTE *>(FrameAt(Load<SWORD>(pubOperand), VM_SLOT, ubMode));
    break;
  case OPM_STRING: {
    ulWidth = 2;
    if (vm_ulIP + ulWidth > ulCodeSize) ThrowCodeEnd();
    const SWORD swIndex = Load<SWORD>(pubOperand);
    if (swIndex < 0 || swIndex >= scm.scm_astrStrings.ssa_ctUsed) ThrowOutside(ubMode, swIndex);
    pub = reinterpret_cast<UBYTE *>(scm.scm_astrStrings.ssa_pElements + swIndex);
    break;
  }
  case OPM_IDENT: {
    ulWidth = 2;
    if (vm_ulIP + ulWidth > ulCodeSize) ThrowCodeEnd();
    const SWORD swIndex = Load<SWORD>(pubOperand);
    if (swIndex < 0 || swIndex >= scm.scm_aidIdents.ssa_ctUsed) ThrowOutside(ubMode, swIndex);
    pub = reinterpret_cast<UBYTE *>(scm.scm_aidIdents.ssa_pElements + swIndex);
    break;
  }
  default: ThrowInvalidMode(ubMode);
  }
  vm_ulIP += ulWidth;
  vm_ubOperand++;
  if (pub == nullptr) {
    pubAddress = NullOperand(bWrite);
    return false;
  }
  pubAddress = pub;
  return true;
}

// The address of an operand that is read (written), the dummy for a null one.
inline UBYTE *Src(INDEX ctBytes) {
  UBYTE *pub;
  Decode(pub, ctBytes, false);
  return pub;
}
inline UBYTE *Dst(INDEX ctBytes) {
  UBYTE *pub;
  Decode(pub, ctBytes, true);
  return pub;
}
template <class T> inline T Get() { return Load<T>(Src(INDEX(sizeof(T)))); }
template <class T> inline UBYTE *Out() { return Dst(INDEX(sizeof(T))); }

// Passes over the next operand without decoding it.
inline void Skip() {
  const UBYTE *pubCode = vm_pscmCurrent->scm_aubCode.ssa_pElements;
  const UBYTE ubMode = UBYTE((Load<UWORD>(pubCode + vm_ulModeWord) >> (4 * vm_ubOperand)) & 15);
  const INDEX ctWidth = vmGetOperandWidth(ubMode);
  if (ctWidth == 0) ThrowInvalidMode(ubMode);
  vm_ulIP += ULONG(ctWidth);
  vm_ubOperand++;
}
// The value of a later operand (a byte count that earlier operands are checked against), read ahead; the
// decoding position stays where it was.
template <class T> inline T Peek(INDEX ctSkip) {
  const ULONG ulIP = vm_ulIP;
  const UBYTE ubOperand = vm_ubOperand;
  for (INDEX i = 0; i < ctSkip; i++) Skip();
  const T v = Get<T>();
  vm_ulIP = ulIP;
  vm_ubOperand = ubOperand;
  return v;
}

// Stack pushes and pops in whole slots.
inline UBYTE *Push(SLONG ctBytes) {
  const SLONG ctSlot = vmSlotBytes(ctBytes);
  if (ctBytes < 0 || SQUAD(vm_slSP) + ctSlot > VM_STACK_SIZE) ThrowOverflow();
  UBYTE *pub = vm_pubStack + vm_slSP;
  vm_slSP += ctSlot;
  return pub;
}
inline UBYTE *Pop(SLONG ctBytes) {
  const SLONG ctSlot = vmSlotBytes(ctBytes);
  if (ctBytes < 0 || vm_slSP - ctSlot < 0) ThrowUnderflow();
  vm_slSP -= ctSlot;
  return vm_pubStack + vm_slSP;
}

} // namespace vmi
