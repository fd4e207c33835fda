#include "engine/script/VmDecoded.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "engine/script/ScriptModule.h"

#include <cstring>

namespace vmi {

namespace {

// Fills a decoded operand from the operand's mode and bytes; false when the mode is one the decoded form
// does not take (the instruction then runs through the byte-code decoder).
bool DecodeOperand(const CScriptModule &scm, UBYTE ubMode, const UBYTE *pubOperand, CVmOperandSlot &os) {
  os.os_ubMode = ubMode;
  os.os_ulAvail = 0;
  switch (ubMode) {
  case OPM_FRAME_S8:
    os.os_ubKind = VOK_FRAME;
    os.os_sqValue = SBYTE(*pubOperand);
    return true;
  case OPM_FRAME_S16:
    os.os_ubKind = VOK_FRAME;
    os.os_sqValue = Load<SWORD>(pubOperand);
    return true;
  case OPM_DATA: {
    const ULONG ulOffset = Load<ULONG>(pubOperand);
    const ULONG ulSize = ULONG(scm.scm_aubData.ssa_ctUsed);
    if (ulOffset > ulSize) return false;
    os.os_ubKind = VOK_ADDRESS;
    os.os_sqValue = SQUAD(reinterpret_cast<uintptr_t>(scm.scm_aubData.ssa_pElements + ulOffset));
    os.os_ulAvail = ulSize - ulOffset;
    return true;
  }
  case OPM_STRING:
  case OPM_IDENT: {
    const SWORD swIndex = Load<SWORD>(pubOperand);
    const bool bString = ubMode == OPM_STRING;
    const INDEX ct = bString ? scm.scm_astrStrings.ssa_ctUsed : scm.scm_aidIdents.ssa_ctUsed;
    if (swIndex < 0 || swIndex >= ct) return false;
    const void *p = bString ? static_cast<const void *>(scm.scm_astrStrings.ssa_pElements + swIndex)
                            : static_cast<const void *>(scm.scm_aidIdents.ssa_pElements + swIndex);
    os.os_ubKind = VOK_ADDRESS;
    os.os_sqValue = SQUAD(reinterpret_cast<uintptr_t>(p));
    // The byte-code decoder does not limit what is read of a table entry either.
    os.os_ulAvail = 0xFFFFFFFFu;
    return true;
  }
  case OPM_FRAME_POINTER:
    os.os_ubKind = VOK_POINTER;
    os.os_sqValue = Load<SWORD>(pubOperand);
    return true;
  case OPM_THIS:
    os.os_ubKind = VOK_THIS;
    os.os_sqValue = Load<SWORD>(pubOperand);
    return true;
  default: return false;
  }
}

} // namespace

CVmDecodedCode *DecodeCode(const CScriptModule &scm, const CVmLabels &vl) {
  const UBYTE *pubCode = scm.scm_aubCode.ssa_pElements;
  const ULONG ulSize = ULONG(scm.scm_aubCode.ssa_ctUsed);
  CVmDecodedCode *pvdc = memNew<CVmDecodedCode>();
  pvdc->vdc_pubCode = pubCode;
  pvdc->vdc_ulCodeSize = ulSize;
  pvdc->vdc_pubData = scm.scm_aubData.ssa_pElements;
  pvdc->vdc_ulDataSize = ULONG(scm.scm_aubData.ssa_ctUsed);
  pvdc->vdc_pStrings = scm.scm_astrStrings.ssa_pElements;
  pvdc->vdc_ctStrings = scm.scm_astrStrings.ssa_ctUsed;
  pvdc->vdc_pIdents = scm.scm_aidIdents.ssa_pElements;
  pvdc->vdc_ctIdents = scm.scm_aidIdents.ssa_ctUsed;
  pvdc->vdc_ulVersion = scm.scm_ulCodeVersion;
  // The shortest instruction is its 4-byte header: at most one instruction per 4 bytes, and the end.
  const INDEX ctMax = INDEX(ulSize / 4 + 1);
  pvdc->vdc_pinsn = static_cast<CVmInsn *>(
      memAllocateArray(size_t(ctMax) * sizeof(CVmInsn), ctMax, memStatsOf<UBYTE>()));
  std::memset(static_cast<void *>(pvdc->vdc_pinsn), 0, size_t(ctMax) * sizeof(CVmInsn));
  pvdc->vdc_pulIndex = static_cast<ULONG *>(
      memAllocateArray(size_t(ulSize + 1) * sizeof(ULONG), INDEX(ulSize + 1), memStatsOf<UBYTE>()));
  for (ULONG i = 0; i <= ulSize; i++) pvdc->vdc_pulIndex[i] = VM_NOT_DECODED;

  INDEX ctInsns = 0;
  ULONG ulAt = 0;
  // The walk stops where the length of an instruction is not known (a bad mode, an unknown opcode, operands
  // past the code): what lies behind it is reached only through the byte-code decoder.
  while (ulAt + 4 <= ulSize) {
    CVmInsn &insn = pvdc->vdc_pinsn[ctInsns];
    insn.vi_ulAt = ulAt;
    insn.vi_pLabel = vl.vl_pRaw;
    const UWORD uwOpcode = Load<UWORD>(pubCode + ulAt);
    const ULONG ulModes = Load<UWORD>(pubCode + ulAt + 2);
    const INDEX ctOperands = vmGetOperandCount(uwOpcode);
    bool bFast = ctOperands >= 0 && uwOpcode < VM_OPCODE_COUNT && vl.vl_apFast[uwOpcode] != nullptr;
    bool bLength = ctOperands >= 0;
    ULONG ulIP = ulAt + 4;
    for (INDEX i = 0; bLength && i < ctOperands; i++) {
      const UBYTE ubMode = UBYTE((ulModes >> (4 * i)) & 15);
      const INDEX ctWidth = vmGetOperandWidth(ubMode);
      if (ctWidth == 0 || ulIP + ULONG(ctWidth) > ulSize) {
        bLength = false;
        break;
      }
      if (bFast && !DecodeOperand(scm, ubMode, pubCode + ulIP, insn.vi_aos[i])) bFast = false;
      ulIP += ULONG(ctWidth);
    }
    pvdc->vdc_pulIndex[ulAt] = ULONG(ctInsns);
    ctInsns++;
    if (!bLength) {
      insn.vi_ulNext = ulAt + 4;
      break;
    }
    insn.vi_ulNext = ulIP;
    if (bFast) insn.vi_pLabel = vl.vl_apFast[uwOpcode];
    ulAt = ulIP;
  }
  // The end of the walk: the byte-code decoder takes it from there (the end of the code ends the run).
  CVmInsn &insnEnd = pvdc->vdc_pinsn[ctInsns];
  insnEnd.vi_pLabel = vl.vl_pRaw;
  insnEnd.vi_ulAt = ctInsns > 0 ? pvdc->vdc_pinsn[ctInsns - 1].vi_ulNext : 0;
  insnEnd.vi_ulNext = insnEnd.vi_ulAt;
  pvdc->vdc_ctInsns = ctInsns;
  return pvdc;
}

bool IsDecodingCurrent(const CVmDecodedCode &vdc, const CScriptModule &scm) {
  return vdc.vdc_ulVersion == scm.scm_ulCodeVersion && vdc.vdc_pubCode == scm.scm_aubCode.ssa_pElements &&
         vdc.vdc_ulCodeSize == ULONG(scm.scm_aubCode.ssa_ctUsed) && vdc.vdc_pubData == scm.scm_aubData.ssa_pElements &&
         vdc.vdc_ulDataSize == ULONG(scm.scm_aubData.ssa_ctUsed) &&
         vdc.vdc_pStrings == scm.scm_astrStrings.ssa_pElements && vdc.vdc_ctStrings == scm.scm_astrStrings.ssa_ctUsed &&
         vdc.vdc_pIdents == scm.scm_aidIdents.ssa_pElements && vdc.vdc_ctIdents == scm.scm_aidIdents.ssa_ctUsed;
}

CVmDecodedCode *GetDecodedCode(CScriptModule &scm, const CVmLabels &vl) {
  CVmDecodedCode *pvdc = scm.scm_pvdcDecoded;
  if (pvdc != nullptr && IsDecodingCurrent(*pvdc, scm)) return pvdc;
  // A run that is still going on in this module finds the new form when it loads its registers again.
  FreeDecodedCode(pvdc);
  scm.scm_pvdcDecoded = nullptr;
  scm.scm_pvdcDecoded = DecodeCode(scm, vl);
  return scm.scm_pvdcDecoded;
}

void FreeDecodedCode(CVmDecodedCode *pvdc) {
  if (pvdc == nullptr) return;
  memFreeArray(pvdc->vdc_pinsn);
  memFreeArray(pvdc->vdc_pulIndex);
  memDelete(pvdc);
}

void ThrowOutsideDecoded(const CVmInsn &insn, INDEX iOperand, SQUAD sqValue) {
  ThrowOutsideAt(insn.vi_ulAt, iOperand, insn.vi_aos[iOperand].os_ubMode, sqValue);
}

} // namespace vmi
