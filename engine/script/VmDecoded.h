#pragma once
// The decoded form of a module's code, made once when the module is first run after its code changed, and
// the run's registers over it.
//
// Decoding walks the code from its start, instruction after instruction, and records for each one the
// handler to jump to and each operand already resolved: a frame offset, an absolute address (module data,
// string and identifier table entries, their bounds checked here once), or a frame slot holding a pointer.
// What stays dynamic is checked while the code runs: the frame pointer moves, so frame offsets are still
// checked against the stack (once for a function's code where the run enters it, see CVmDecodedCode); the
// data left behind an address is checked against the operand's width; pointers read from frames are checked
// for null. An instruction whose operands do not fit that form (globals,
// frame-relative offsets, bad modes, operands past the code), an opcode whose handler lives out of line, and
// any code offset that the walk did not reach run through the byte-code decoder, one instruction at a time,
// exactly as before: the decoded form is only a faster way to the same effect.
//
// Branch, call and return targets stay byte offsets (frames hold byte offsets, and a branch distance is read
// from the module's data when the branch runs); a table from code offset to decoded instruction finds them.
//
// The decoded form is checked against the module before it is used (code, data and tables where they were
// and as large as they were, and the module's code version, which every writer of code bytes raises).

#include "engine/script/VmRun.h"

namespace vmi {

// The bytes an operand of a type letter of the opcode table takes ("L" 4, "D" 8, "S" a CString...); an operand
// without a type is an address that nothing is read from (0).
ULONG WidthOfOperandType(const char *strType, size_t ctChars);

// How a decoded operand yields its address.
enum EVmOperandKind : UBYTE {
  VOK_FRAME = 0,   // frame + value
  VOK_ADDRESS = 1, // the address in value (module data checked to hold the operand's width)
  VOK_POINTER = 2, // the pointer stored at frame + value; null reported
  VOK_THIS = 3,    // this + value; a null this reported
};
// CVmFastRun::DecodeHinted selects frame or address by these values.
static_assert(VOK_FRAME == 0 && VOK_ADDRESS == 1);

struct CVmOperandSlot {
  SQUAD os_sqValue;
  uintptr_t os_uFrameMask; // all ones for VOK_FRAME, else 0 (the plain run adds frame & mask to the value)
  ULONG os_ulWidth; // the bytes the instruction reads or writes there, by the opcode table
  UBYTE os_ubKind;
  UBYTE os_ubMode; // the addressing mode in the code
};

struct CVmInsn {
  const void *vi_pLabel; // the handler in the dispatch loop
  ULONG vi_ulAt;         // code offset of the instruction
  ULONG vi_ulNext;       // code offset behind it
  // The frame bytes the operands reach, frame + lo up to frame + lo + span. An instruction whose span is
  // larger than the stack never runs decoded.
  SLONG vi_slFrameLo;
  ULONG vi_ulFrameSpan;
  // The frame bytes that the decoded instructions of its region reach together (see CVmDecodedCode), as the
  // lowest offset and the highest frame pointer + lo that still holds them (stack size - span). The frame
  // is checked against them where the run enters the region or the frame changes, not at each instruction.
  SQUAD vi_sqRegionLo;
  UQUAD vi_uqRegionLimit;
  // A branch's target for the distance its constant held when decoded (null when not known); for a call, the
  // callee's first instruction and its code offset.
  const CVmInsn *vi_pinsnTarget;
  SLONG vi_slDistance;
  bool vi_bFrame; // some operand reaches the frame
  ULONG vi_ulIndex; // its own index among the decoded instructions
  CVmOperandSlot vi_aos[4];
};

inline constexpr ULONG VM_NOT_DECODED = 0xFFFFFFFFu;

// The decoded instructions are cut into regions at each function and state entry: a region is the code of
// one function (or state) as far as the walk laid it out, and its entry instruction is a region of its own
// that reaches no frame bytes. While the run stays in a region the frame pointer does not change, so the
// frame is checked against the region's bytes only where the run comes into it: a branch or a call whose
// target reaches no more frame bytes than its own region goes straight there; a return, a function entry
// (after it set the new frame), a jump by code offset and every load of the registers check the frame
// against the region they go to. A frame that does not hold the region's bytes sends the run to the
// byte-code decoder, instruction by instruction, until the frame changes: it finds the operand at fault,
// if the run gets to it.
struct CVmDecodedCode {
  // What the decoding was made from.
  const UBYTE *vdc_pubCode;
  ULONG vdc_ulCodeSize;
  const UBYTE *vdc_pubData;
  ULONG vdc_ulDataSize;
  const void *vdc_pStrings;
  INDEX vdc_ctStrings;
  const void *vdc_pIdents;
  INDEX vdc_ctIdents;
  ULONG vdc_ulVersion;
  // The instructions in code order, followed by one that stands for the end of the walk.
  CVmInsn *vdc_pinsn;
  INDEX vdc_ctInsns;
  // For each code offset, the index of the instruction that starts there, or VM_NOT_DECODED.
  ULONG *vdc_pulIndex;
};

// The labels a decoding points instructions at: the handler of each opcode that has an inline one (null for
// the others) and the label that runs an instruction through the byte-code decoder.
struct CVmLabels {
  const void *const *vl_apFast;
  const void *const *vl_apPlain; // the same handlers on operands that are all frame offsets or addresses
  const void *vl_pRaw;
};

// The module's decoded form, made anew when the module changed since it was made.
CVmDecodedCode *GetDecodedCode(CScriptModule &scm, const CVmLabels &vl);
// Whether a decoded form still matches its module.
bool IsDecodingCurrent(const CVmDecodedCode &vdc, const CScriptModule &scm);
void FreeDecodedCode(CVmDecodedCode *pvdc);
// Decodes a module's code (exposed for tests of the decoder).
CVmDecodedCode *DecodeCode(const CScriptModule &scm, const CVmLabels &vl);

// Report of a handler that reads or writes more of an operand than the opcode table says.
[[noreturn]] void ThrowWiderThanDecoded(const CVmInsn &insn, INDEX iOperand, INDEX ctBytes);

// The registers of a run over the decoded form. r_pinsn is the instruction being run; the one that runs next
// is the one behind it unless a handler chose another (r_bJumped, r_pinsnNext). Keeping the choice in a flag
// that most handlers never set lets the compiler drop r_pinsnNext from them.
struct CVmFastRun : CVmRunAccess<CVmFastRun> {
  CScriptModule *r_pscm;
  CVmDecodedCode *r_pvdc;
  UBYTE *r_pubStack;
  UBYTE *r_pubFrame; // r_pubStack + r_slFP
  const CVmInsn *r_pinsn;
  const CVmInsn *r_pinsnNext;
  CVmInsn *r_pinsnRaw; // stands for a code offset without a decoded instruction
  const CVmLabels *r_pvl;
  INDEX r_iOperand;
  bool r_bJumped;
  SLONG r_slSP;
  SLONG r_slFP;
  bool r_bStop;

  // The whole state from the machine's registers; the next instruction is the one at vm_ulIP.
  VM_INLINE void Load() {
    r_pscm = vm_pscmCurrent;
    r_pvdc = GetDecodedCode(*r_pscm, *r_pvl);
    r_pubStack = vm_pubStack;
    r_slSP = vm_slSP;
    SetFP(vm_slFP);
    r_bStop = false;
    GoTo(vm_ulIP);
  }
  // The machine's registers in the middle of the current instruction (before a call out or an error).
  VM_INLINE void Save() const {
    vm_pscmCurrent = r_pscm;
    vm_ulIP = r_pinsn->vi_ulAt + 4;
    vm_ulModeWord = r_pinsn->vi_ulAt + 2;
    vm_ubOperand = UBYTE(r_iOperand);
    vm_slSP = r_slSP;
    vm_slFP = r_slFP;
  }
  // The machine's registers between instructions: the instruction pointer at the next one.
  VM_INLINE void SaveBetween() const {
    vm_pscmCurrent = r_pscm;
    vm_ulIP = Next()->vi_ulAt;
    vm_ulModeWord = r_pinsn->vi_ulAt + 2;
    vm_ubOperand = 0;
    vm_slSP = r_slSP;
    vm_slFP = r_slFP;
    if (r_bStop) vm_bStop = TRUE;
  }

  VM_INLINE const CVmInsn *Next() const { return r_bJumped ? r_pinsnNext : r_pinsn + 1; }

  // Continues at a code offset: its decoded instruction, or the byte-code decoder there.
  VM_INLINE void GoTo(ULONG ulTarget) {
    r_bJumped = true;
    if (__builtin_expect(ulTarget < r_pvdc->vdc_ulCodeSize, 1)) {
      const ULONG ulIndex = r_pvdc->vdc_pulIndex[ulTarget];
      if (__builtin_expect(ulIndex != VM_NOT_DECODED, 1)) {
        Enter(r_pvdc->vdc_pinsn + ulIndex);
        return;
      }
    }
    GoToRaw(ulTarget);
  }
  VM_INLINE void GoToRaw(ULONG ulTarget) {
    r_bJumped = true;
    r_pinsnRaw->vi_ulAt = ulTarget;
    r_pinsnNext = r_pinsnRaw;
  }
  // Continues at a decoded instruction of a region that the frame was not checked against.
  VM_INLINE void Enter(const CVmInsn *pinsn) {
    if (__builtin_expect(FrameFits(*pinsn), 1)) {
      r_bJumped = true;
      r_pinsnNext = pinsn;
      return;
    }
    GoToRaw(pinsn->vi_ulAt);
  }
  // The frame pointer changed at a function entry: the region behind the entry is checked against the new
  // frame.
  VM_INLINE void EnteredFrame() {
    if (__builtin_expect(FrameFits(r_pinsn[1]), 1)) return;
    GoToRaw(r_pinsn->vi_ulNext);
  }
  // Distances count from the end of the instruction. A distance as it was decoded goes straight to its
  // target.
  VM_INLINE void Branch(SLONG slDistance) {
    if (__builtin_expect(slDistance == r_pinsn->vi_slDistance && r_pinsn->vi_pinsnTarget != nullptr, 1)) {
      r_bJumped = true;
      r_pinsnNext = r_pinsn->vi_pinsnTarget;
      return;
    }
    GoTo(r_pinsn->vi_ulNext + ULONG(slDistance));
  }
  VM_INLINE void ReturnTo(ULONG ulIP) { GoTo(ulIP); }
  // Back through a frame's return word: straight to the decoded instruction it names while that still starts
  // at the return's instruction pointer.
  VM_INLINE void Return(UQUAD uqReturn) {
    if (__builtin_expect((uqReturn & VM_RETURN_DECODED) != 0, 1)) {
      const ULONG ulIndex = ReturnIndexOf(uqReturn);
      if (__builtin_expect(ulIndex < ULONG(r_pvdc->vdc_ctInsns) &&
                               r_pvdc->vdc_pinsn[ulIndex].vi_ulAt == ULONG(uqReturn), 1)) {
        Enter(r_pvdc->vdc_pinsn + ulIndex);
        return;
      }
      GoTo(ULONG(uqReturn));
      return;
    }
    if (__builtin_expect(ULONG(uqReturn >> 32) != 0, 0)) {
      ReturnAcross(uqReturn);
      return;
    }
    GoTo(ULONG(uqReturn));
  }
  // The return into the caller's module: the run goes on over that module's decoded form.
  VM_INLINE void ReturnAcross(UQUAD uqReturn) {
    Save();
    ReturnToModule(uqReturn);
    Load();
  }
  VM_INLINE void SetFP(SLONG slFP) {
    r_slFP = slFP;
    r_pubFrame = r_pubStack + slFP;
  }

  // Whether the frame holds every frame byte that the region of an instruction reaches: frame + lo must lie
  // in the stack with the span above it. The range was worked out when the code was decoded (64-bit, so
  // nothing wraps; a negative frame + lo turns into a huge unsigned value): one comparison.
  VM_INLINE bool FrameFits(const CVmInsn &insn) const {
    return UQUAD(SQUAD(r_slFP) + insn.vi_sqRegionLo) <= insn.vi_uqRegionLimit;
  }

  // A handler that reaches further than its line in the opcode table says would leave the checked bytes.
  VM_INLINE void CheckDecodedWidth([[maybe_unused]] const CVmOperandSlot &os, [[maybe_unused]] INDEX ctBytes) {
#ifndef NDEBUG
    if (UQUAD(ctBytes) > UQUAD(os.os_ulWidth)) {
      Save();
      ThrowWiderThanDecoded(*r_pinsn, r_iOperand, ctBytes);
    }
#endif
  }

  // The frame bytes were checked for the instruction's whole region (FrameFits) when the run entered it.
  VM_INLINE bool Decode(UBYTE *&pubAddress, [[maybe_unused]] INDEX ctBytes, bool bWrite) {
    const CVmOperandSlot &os = r_pinsn->vi_aos[r_iOperand];
    CheckDecodedWidth(os, ctBytes);
    if (__builtin_expect(os.os_ubKind == VOK_FRAME, 1)) {
      pubAddress = r_pubFrame + os.os_sqValue;
    } else if (os.os_ubKind == VOK_ADDRESS) {
      pubAddress = reinterpret_cast<UBYTE *>(os.os_sqValue);
    } else {
      UBYTE *pub;
      if (os.os_ubKind == VOK_POINTER) {
        pub = vmi::Load<UBYTE *>(r_pubFrame + os.os_sqValue);
      } else {
        // A null object with an offset would make a wild pointer out of the offset alone.
        UBYTE *pubThis = vmi::Load<UBYTE *>(r_pubFrame + VM_FRAME_THIS);
        pub = pubThis != nullptr ? pubThis + os.os_sqValue : nullptr;
      }
      if (__builtin_expect(pub == nullptr, 0)) {
        r_iOperand++;
        Save();
        pubAddress = NullOperand(bWrite);
        return false;
      }
      pubAddress = pub;
    }
    r_iOperand++;
    return true;
  }
  // A constant is tested for first; an operand that is a constant or a local as often is addressed without a
  // branch on which (frame + value, or the address in value). Other kinds go through Decode.
  template <int iHint> VM_INLINE bool DecodeHinted(UBYTE *&pubAddress, INDEX ctBytes, bool bWrite) {
    const CVmOperandSlot &os = r_pinsn->vi_aos[r_iOperand];
    CheckDecodedWidth(os, ctBytes);
    if constexpr (iHint == VOH_CONSTANT) {
      if (__builtin_expect(os.os_ubKind == VOK_ADDRESS, 1)) {
        pubAddress = reinterpret_cast<UBYTE *>(os.os_sqValue);
        r_iOperand++;
        return true;
      }
    } else {
      if (__builtin_expect(os.os_ubKind <= VOK_ADDRESS, 1)) {
        const uintptr_t uFrame = reinterpret_cast<uintptr_t>(r_pubFrame) & (uintptr_t(os.os_ubKind) - 1);
        pubAddress = reinterpret_cast<UBYTE *>(uFrame + uintptr_t(os.os_sqValue));
        r_iOperand++;
        return true;
      }
    }
    return Decode(pubAddress, ctBytes, bWrite);
  }
  VM_INLINE ULONG InstructionAt() const { return r_pinsn->vi_ulAt; }
  // Script call of a code offset: this and the return offset go on the stack.
  VM_INLINE void CallScript(UBYTE *pubObject, INDEX iCodeOffset) {
    Store<UBYTE *>(Push(VM_SLOT), pubObject);
    // The decoded instruction behind the call, when the call is a decoded one (the return checks the hint).
    Store<UQUAD>(Push(VM_SLOT), ReturnWordDecoded(r_pinsn->vi_ulNext, r_pinsn->vi_ulIndex + 1));
    // The callee found when the call was decoded, while the function still starts where it did (its entry
    // reaches no frame bytes: it checks the frame it makes).
    if (__builtin_expect(iCodeOffset == r_pinsn->vi_slDistance && r_pinsn->vi_pinsnTarget != nullptr, 1)) {
      r_bJumped = true;
      r_pinsnNext = r_pinsn->vi_pinsnTarget;
      return;
    }
    GoTo(ULONG(iCodeOffset));
  }
};

// The run over a decoded instruction whose operands are all frame offsets or addresses (CVmInsn's kinds
// VOK_FRAME and VOK_ADDRESS), as the decoding found them: the same registers, the operand's address made
// without a test of its kind. The dispatch loop holds its registers in one of these and hands the handlers
// of other instructions the CVmFastRun it is.
struct CVmPlainRun : CVmFastRun, CVmRunAccess<CVmPlainRun> {
  using CVmRunAccess<CVmPlainRun>::Src;
  using CVmRunAccess<CVmPlainRun>::Dst;
  using CVmRunAccess<CVmPlainRun>::Get;
  using CVmRunAccess<CVmPlainRun>::Out;
  using CVmRunAccess<CVmPlainRun>::GetConstant;
  using CVmRunAccess<CVmPlainRun>::GetMixed;
  using CVmRunAccess<CVmPlainRun>::Push;
  using CVmRunAccess<CVmPlainRun>::Pop;

  VM_INLINE bool Decode(UBYTE *&pubAddress, [[maybe_unused]] INDEX ctBytes, bool) {
    const CVmOperandSlot &os = r_pinsn->vi_aos[r_iOperand];
    CheckDecodedWidth(os, ctBytes);
    pubAddress = reinterpret_cast<UBYTE *>((reinterpret_cast<uintptr_t>(r_pubFrame) & os.os_uFrameMask) +
                                           uintptr_t(os.os_sqValue));
    r_iOperand++;
    return true;
  }
  template <int iHint> VM_INLINE bool DecodeHinted(UBYTE *&pubAddress, INDEX ctBytes, bool bWrite) {
    return Decode(pubAddress, ctBytes, bWrite);
  }
};

} // namespace vmi
