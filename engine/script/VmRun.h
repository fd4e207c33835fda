#pragma once
// The registers of a run held in locals. The dispatch loop keeps the instruction pointer, the stack and
// frame pointers and the current module's code and data in a CVmRun, so that the compiler can keep them in
// registers instead of reloading the process-wide registers after every store the byte code makes. The
// machine's registers are brought up to date (Save) before anything outside the inline handlers runs, and
// read again (Load) after it.
//
// Nothing here takes the address of a CVmRun out of line: the error paths get values, and every path that
// throws saves the registers first, so that the dispatch loop's handler of exceptions needs nothing of the
// run (which would keep the run's registers in memory all through the loop).

#include "engine/script/VmOperands.h"

// The dispatch loop's handlers and operand decoding are forced inline: as calls, the run's registers would
// have to live in memory. Not in an unoptimised or a sanitised build: there speed is not the point, and forcing
// every handler into the one loop makes that file take many minutes and gigabytes to compile.
#if defined(__SANITIZE_ADDRESS__)
#define VM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VM_SANITIZED 1
#endif
#endif
#if defined(__OPTIMIZE__) && !defined(VM_SANITIZED)
#define VM_INLINE inline __attribute__((always_inline))
#else
#define VM_INLINE inline
#endif

namespace vmi {

// Error paths with the values they report; each brings the machine's registers up to date first.
[[noreturn]] void ThrowOutsideAt(ULONG ulInstruction, INDEX iOperand, UBYTE ubMode, SQUAD sqValue);
[[noreturn]] void ThrowInvalidModeAt(ULONG ulInstruction, INDEX iOperand, UBYTE ubMode);
[[noreturn]] void ThrowCodeEndAt(ULONG ulInstruction);
[[noreturn]] void ThrowUnderflowAt(ULONG ulInstruction);
// The address of an operand of the modes that reach the module's tables, globals or pointers (out of line).
UBYTE *DecodeIndirect(UBYTE ubMode, const UBYTE *pubOperand, SLONG slFP, INDEX ctBytes, ULONG ulInstruction,
                      INDEX iOperand, bool &bNull);

// The kind of operand a handler expects at an operand (see CVmRunAccess::GetConstant).
enum EVmOperandHint { VOH_CONSTANT = 1, VOH_MIXED = 2 };

// Operand and stack access shared by the runs over byte code and over the decoded form. The run supplies
// Decode, Save, InstructionAt (the code offset an error reports) and its stack registers.
template <class Run> struct CVmRunAccess {
  VM_INLINE UBYTE *Src(INDEX ctBytes) {
    UBYTE *pub;
    Self().Decode(pub, ctBytes, false);
    return pub;
  }
  VM_INLINE UBYTE *Dst(INDEX ctBytes) {
    UBYTE *pub;
    Self().Decode(pub, ctBytes, true);
    return pub;
  }
  template <class T> VM_INLINE T Get() { return vmi::Load<T>(Src(INDEX(sizeof(T)))); }
  template <class T> VM_INLINE UBYTE *Out() { return Dst(INDEX(sizeof(T))); }
  // Operands that are mostly constants of the module (counts, distances), and operands that are constants as
  // often as locals (a loop's step and limit, a stored value, the second operand of an operation): the run
  // over the decoded form orders its test of the operand's kind for each; the byte-code run reads them as any
  // other operand.
  template <class T> VM_INLINE T GetConstant() {
    UBYTE *pub;
    Self().template DecodeHinted<VOH_CONSTANT>(pub, INDEX(sizeof(T)), false);
    return vmi::Load<T>(pub);
  }
  template <class T> VM_INLINE T GetMixed() {
    UBYTE *pub;
    Self().template DecodeHinted<VOH_MIXED>(pub, INDEX(sizeof(T)), false);
    return vmi::Load<T>(pub);
  }

  VM_INLINE UBYTE *Push(SLONG ctBytes) {
    Run &r = Self();
    const SLONG ctSlot = vmSlotBytes(ctBytes);
    if (__builtin_expect(ctBytes < 0 || SQUAD(r.r_slSP) + ctSlot > VM_STACK_SIZE, 0)) {
      r.Save();
      ThrowOverflow();
    }
    UBYTE *pub = r.r_pubStack + r.r_slSP;
    r.r_slSP += ctSlot;
    return pub;
  }
  VM_INLINE UBYTE *Pop(SLONG ctBytes) {
    Run &r = Self();
    const SLONG ctSlot = vmSlotBytes(ctBytes);
    if (__builtin_expect(ctBytes < 0 || r.r_slSP - ctSlot < 0, 0)) {
      r.Save();
      ThrowUnderflowAt(r.InstructionAt());
    }
    r.r_slSP -= ctSlot;
    return r.r_pubStack + r.r_slSP;
  }

private:
  VM_INLINE Run &Self() { return static_cast<Run &>(*this); }
};

struct CVmRun : CVmRunAccess<CVmRun> {
  CScriptModule *r_pscm;
  const UBYTE *r_pubCode;
  ULONG r_ulCodeSize;
  UBYTE *r_pubData;
  ULONG r_ulDataSize;
  UBYTE *r_pubStack;
  ULONG r_ulIP;
  ULONG r_ulInstruction; // offset of the current instruction
  ULONG r_ulModes;       // the current instruction's remaining mode nibbles
  INDEX r_iOperand;
  SLONG r_slSP;
  SLONG r_slFP;
  bool r_bStop;
  bool r_bNearEnd; // the current instruction's operands may reach past the code: checked one by one

  // The whole state from the machine's registers (at an instruction boundary or inside one).
  VM_INLINE void Load() {
    r_pscm = vm_pscmCurrent;
    r_pubCode = r_pscm->scm_aubCode.ssa_pElements;
    r_ulCodeSize = ULONG(r_pscm->scm_aubCode.ssa_ctUsed);
    r_pubData = r_pscm->scm_aubData.ssa_pElements;
    r_ulDataSize = ULONG(r_pscm->scm_aubData.ssa_ctUsed);
    r_pubStack = vm_pubStack;
    r_ulIP = vm_ulIP;
    r_ulInstruction = vm_ulModeWord - 2;
    r_iOperand = vm_ubOperand;
    r_ulModes = r_ulInstruction + 4 <= r_ulCodeSize ? ULONG(Load16(r_pubCode + vm_ulModeWord)) >> (4 * r_iOperand) : 0;
    r_slSP = vm_slSP;
    r_slFP = vm_slFP;
    r_bStop = false;
    r_bNearEnd = true;
  }
  VM_INLINE void Save() const {
    vm_pscmCurrent = r_pscm;
    vm_ulIP = r_ulIP;
    vm_ulModeWord = r_ulInstruction + 2;
    vm_ubOperand = UBYTE(r_iOperand);
    vm_slSP = r_slSP;
    vm_slFP = r_slFP;
    if (r_bStop) vm_bStop = TRUE;
  }
  VM_INLINE static UWORD Load16(const UBYTE *pub) { return vmi::Load<UWORD>(pub); }

  // Reads the next instruction's header; false at the end of the code.
  VM_INLINE void Fetch(UWORD &uwOpcode) {
    if (__builtin_expect(r_ulIP + 4 > r_ulCodeSize, 0)) {
      Save();
      ThrowCodeEndAt(r_ulIP);
    }
    r_ulInstruction = r_ulIP;
    uwOpcode = Load16(r_pubCode + r_ulIP);
    r_ulModes = Load16(r_pubCode + r_ulIP + 2);
    r_ulIP += 4;
    r_iOperand = 0;
    // No instruction is longer than its header and four 4-byte operands.
    r_bNearEnd = r_ulInstruction + 20 > r_ulCodeSize;
  }

  VM_INLINE UBYTE *FrameAt(SQUAD sqOffset, INDEX ctBytes, UBYTE ubMode) {
    // A negative offset from the stack base turns into a huge unsigned one: one comparison checks both ends.
    const UQUAD uqAt = UQUAD(SQUAD(r_slFP) + sqOffset);
    if (__builtin_expect(uqAt > UQUAD(VM_STACK_SIZE) || UQUAD(ctBytes) > UQUAD(VM_STACK_SIZE) - uqAt, 0)) {
      { Save(); ThrowOutsideAt(r_ulInstruction, r_iOperand, ubMode, sqOffset); }
    }
    return r_pubStack + uqAt;
  }

  // The address of the next operand, checked for ctBytes; the dummy area (false) for a null pointer.
  // The modes of locals and constants are tested one by one rather than through a jump table: each operand
  // of each handler is a branch of its own that the processor learns.
  VM_INLINE bool Decode(UBYTE *&pubAddress, INDEX ctBytes, bool bWrite) {
    const UBYTE ubMode = UBYTE(r_ulModes & 15);
    r_ulModes >>= 4;
    const UBYTE *pubOperand = r_pubCode + r_ulIP;
    if (ubMode == OPM_FRAME_S8) {
      if (__builtin_expect(r_bNearEnd, 0) && r_ulIP + 1 > r_ulCodeSize) { Save(); ThrowCodeEndAt(r_ulInstruction); }
      pubAddress = FrameAt(SBYTE(*pubOperand), ctBytes, ubMode);
      r_ulIP += 1;
    } else if (ubMode == OPM_DATA) {
      if (__builtin_expect(r_bNearEnd, 0) && r_ulIP + 4 > r_ulCodeSize) { Save(); ThrowCodeEndAt(r_ulInstruction); }
      const ULONG ulOffset = vmi::Load<ULONG>(pubOperand);
      if (UQUAD(ulOffset) + UQUAD(ctBytes) > UQUAD(r_ulDataSize)) { Save(); ThrowOutsideAt(r_ulInstruction, r_iOperand, ubMode, ulOffset); }
      pubAddress = r_pubData + ulOffset;
      r_ulIP += 4;
    } else if (ubMode == OPM_FRAME_S16) {
      if (__builtin_expect(r_bNearEnd, 0) && r_ulIP + 2 > r_ulCodeSize) { Save(); ThrowCodeEndAt(r_ulInstruction); }
      pubAddress = FrameAt(SWORD(Load16(pubOperand)), ctBytes, ubMode);
      r_ulIP += 2;
    } else if (ubMode == OPM_FRAME_POINTER) {
      if (__builtin_expect(r_bNearEnd, 0) && r_ulIP + 2 > r_ulCodeSize) { Save(); ThrowCodeEndAt(r_ulInstruction); }
      UBYTE *pub = vmi::Load<UBYTE *>(FrameAt(SWORD(Load16(pubOperand)), VM_SLOT, ubMode));
      r_ulIP += 2;
      r_iOperand++;
      if (__builtin_expect(pub == nullptr, 0)) {
        Save();
        pubAddress = NullOperand(bWrite);
        return false;
      }
      pubAddress = pub;
      return true;
    } else {
      return DecodeOther(pubAddress, ubMode, pubOperand, ctBytes, bWrite);
    }
    r_iOperand++;
    return true;
  }
  // Pointers, tables, globals and invalid modes.
  VM_INLINE bool DecodeOther(UBYTE *&pubAddress, UBYTE ubMode, const UBYTE *pubOperand, INDEX ctBytes, bool bWrite) {
    const INDEX ctWidth = vmGetOperandWidth(ubMode);
    if (ctWidth == 0) { Save(); ThrowInvalidModeAt(r_ulInstruction, r_iOperand, ubMode); }
    if (r_ulIP + ULONG(ctWidth) > r_ulCodeSize) { Save(); ThrowCodeEndAt(r_ulInstruction); }
    bool bNull = false;
    Save(); // it may throw
    pubAddress = DecodeIndirect(ubMode, pubOperand, r_slFP, ctBytes, r_ulInstruction, r_iOperand, bNull);
    r_ulIP += ULONG(ctWidth);
    r_iOperand++;
    if (bNull) {
      Save();
      pubAddress = NullOperand(bWrite);
      return false;
    }
    return true;
  }
  template <int iHint> VM_INLINE bool DecodeHinted(UBYTE *&pubAddress, INDEX ctBytes, bool bWrite) {
    return Decode(pubAddress, ctBytes, bWrite);
  }
  VM_INLINE ULONG InstructionAt() const { return r_ulInstruction; }

  // Distances count from the end of the instruction; a target outside the code ends the run when it is
  // fetched.
  VM_INLINE void Branch(SLONG slDistance) { r_ulIP += ULONG(slDistance); }
  VM_INLINE void ReturnTo(ULONG ulIP) { r_ulIP = ulIP; }
  // Back through a frame's return word (a decoded instruction's index in it is of no use here).
  VM_INLINE void Return(UQUAD uqReturn) {
    if (__builtin_expect(ReturnModuleOf(uqReturn) != 0, 0)) {
      ReturnAcross(uqReturn);
      return;
    }
    ReturnTo(ULONG(uqReturn));
  }
  // The return into the caller's module, out of the way of the returns within one module.
  VM_INLINE void ReturnAcross(UQUAD uqReturn) {
    Save();
    ReturnToModule(uqReturn);
    Load();
  }
  VM_INLINE void SetFP(SLONG slFP) { r_slFP = slFP; }
  // Every operand is checked against the frame as it is decoded.
  VM_INLINE void EnteredFrame() {}
  // Script call of a code offset: this and the return pointer go on the stack.
  VM_INLINE void CallScript(UBYTE *pubObject, INDEX iCodeOffset) {
    vmi::Store<UBYTE *>(Push(VM_SLOT), pubObject);
    vmi::Store<UQUAD>(Push(VM_SLOT), UQUAD(r_ulIP));
    r_ulIP = ULONG(iCodeOffset);
  }
};

} // namespace vmi
