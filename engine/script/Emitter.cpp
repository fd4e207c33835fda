#include "engine/script/Emitter.h"

#include "core/base/Exception.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VmOperands.h"

#include <algorithm>
#include <cstring>

namespace {

// Makes sure the bytes an emission writes at the cursor exist, reallocating to the next multiple of the grow
// step above them, and to at least half as much again as there was: a long function's code then moves a few
// times in all rather than once every grow step, which copied the code over and over. The used count reaches
// to the furthest byte written: an emission over code already there (a branch landed, an instruction
// rewritten) does not grow it, or the code would end in bytes that no instruction covers.
void GrowCode(ULONG ctBytes) {
  vm_pscmCurrent->scm_ulCodeVersion++;
  CStaticStackArray<UBYTE> &aub = vm_pscmCurrent->scm_aubCode;
  const INDEX ctUsed = std::max(aub.ssa_ctUsed, INDEX(vm_ulIP + ctBytes));
  if (ctUsed > aub.ssa_ctAllocated) {
    const INDEX ctStep = aub.ssa_ctGrowStep > 0 ? aub.ssa_ctGrowStep : 1;
    const INDEX ctWanted = std::max(ctUsed, aub.ssa_ctAllocated + aub.ssa_ctAllocated / 2);
    aub.Resize((ctWanted / ctStep + 1) * ctStep);
  }
  aub.ssa_ctUsed = ctUsed;
}

void AppendOperand(UBYTE ubMode, const void *pBytes, ULONG ctBytes) {
  if (vm_ubOperand >= 4) errThrowF("An instruction has at most four operands.");
  GrowCode(ctBytes);
  scrSetOperandMode(vm_ubOperand, ubMode);
  std::memcpy(vm_pscmCurrent->scm_aubCode.ssa_pElements + vm_ulIP, pBytes, ctBytes);
  vm_ulIP += ctBytes;
  vm_ubOperand++;
}

} // namespace

BOOL scrEmitOpcode(UWORD uwOpcode, ULONG ulReserve) {
  GrowCode(ulReserve + 4);
  UBYTE *pub = vm_pscmCurrent->scm_aubCode.ssa_pElements + vm_ulIP;
  vmi::Store<UWORD>(pub, uwOpcode);
  vmi::Store<UWORD>(pub + 2, 0);
  vm_ulModeWord = vm_ulIP + 2;
  vm_ulIP += 4 + ulReserve;
  vm_ubOperand = 0;
  return TRUE;
}

void scrSetOperandMode(UBYTE ubOperand, UBYTE ubMode) {
  if (ubOperand >= 4) return;
  vm_pscmCurrent->scm_ulCodeVersion++;
  UBYTE *pub = vm_pscmCurrent->scm_aubCode.ssa_pElements + vm_ulModeWord;
  UWORD uw = vmi::Load<UWORD>(pub);
  uw = UWORD((uw & ~(0xF << (4 * ubOperand))) | ((ubMode & 0xF) << (4 * ubOperand)));
  vmi::Store<UWORD>(pub, uw);
}

BOOL scrEmitOperand(SWORD swOffset, BOOL bForceWord, BOOL bRelative) {
  if (bRelative) {
    AppendOperand(OPM_FRAME_RELATIVE, &swOffset, 2);
  } else if (!bForceWord && swOffset >= -128 && swOffset <= 127) {
    const SBYTE sb = SBYTE(swOffset);
    AppendOperand(OPM_FRAME_S8, &sb, 1);
  } else {
    AppendOperand(OPM_FRAME_S16, &swOffset, 2);
  }
  return TRUE;
}

BOOL scrEmitImmediate(const void *pBytes, ULONG ctBytes) {
  AppendOperand(OPM_DATA, pBytes, ctBytes);
  return TRUE;
}

BOOL scrEmitModeOperand(UBYTE ubMode, SLONG slValue) {
  const INDEX ctWidth = vmGetOperandWidth(ubMode);
  if (ctWidth == 1) {
    const SBYTE sb = SBYTE(slValue);
    AppendOperand(ubMode, &sb, 1);
  } else if (ctWidth == 2) {
    const SWORD sw = SWORD(slValue);
    AppendOperand(ubMode, &sw, 2);
  } else if (ctWidth == 4) {
    AppendOperand(ubMode, &slValue, 4);
  } else {
    errThrowF("Invalid addressing mode %1.", INDEX(ubMode));
  }
  return TRUE;
}

ULONG scrAddDataConstant(const void *pBytes, ULONG ctBytes) {
  CStaticStackArray<UBYTE> &aub = vm_pscmCurrent->scm_aubData;
  const ULONG ulOffset = ULONG(aub.ssa_ctUsed);
  for (ULONG i = 0; i < ctBytes; i++) aub.Push(static_cast<const UBYTE *>(pBytes)[i]);
  return ulOffset;
}

ULONG scrAddDataSpace(ULONG ctBytes, ULONG ulAlign) {
  CStaticStackArray<UBYTE> &aub = vm_pscmCurrent->scm_aubData;
  const ULONG ulOffset = (ULONG(aub.ssa_ctUsed) + ulAlign - 1) / ulAlign * ulAlign;
  const INDEX ctNeeded = INDEX(ulOffset + ctBytes);
  if (ctNeeded > aub.ssa_ctAllocated) {
    const INDEX ctStep = aub.ssa_ctGrowStep > 0 ? aub.ssa_ctGrowStep : 1;
    aub.Resize((ctNeeded + ctStep - 1) / ctStep * ctStep);
  }
  std::memset(aub.ssa_pElements + aub.ssa_ctUsed, 0, size_t(ctNeeded - aub.ssa_ctUsed));
  aub.ssa_ctUsed = ctNeeded;
  return ulOffset;
}
