#include "engine/script/VmDecoded.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "engine/script/ScriptModule.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vmi {

ULONG WidthOfOperandType(const char *strType, size_t ctChars) {
  const std::string_view strv(strType, ctChars);
  if (strv == "D") return 8;
  if (strv == "F" || strv == "L" || strv == "LS" || strv == "H") return 4;
  if (strv == "W" || strv == "WS") return 2;
  if (strv == "B" || strv == "BS") return 1;
  if (strv == "S") return ULONG(sizeof(CString));
  if (strv == "ID") return ULONG(sizeof(IDENT));
  if (strv == "P") return ULONG(sizeof(void *));
  return 0;
}

namespace {

// The widths of an opcode's operands from its operand text ("d:L a:L b:L").
void OperandWidths(UWORD uwOpcode, ULONG (&aulWidth)[4]) {
  const char *pch = vmGetOperandText(uwOpcode);
  for (INDEX i = 0; i < 4; i++) {
    aulWidth[i] = 0;
    while (*pch == ' ') pch++;
    if (*pch == 0) continue;
    const char *pchEnd = pch;
    while (*pchEnd != 0 && *pchEnd != ' ') pchEnd++;
    const char *pchColon = pch;
    while (pchColon < pchEnd && *pchColon != ':') pchColon++;
    if (pchColon < pchEnd) aulWidth[i] = WidthOfOperandType(pchColon + 1, size_t(pchEnd - pchColon - 1));
    pch = pchEnd;
  }
}

// Fills a decoded operand from the operand's mode and bytes; false when the mode is one the decoded form
// does not take (the instruction then runs through the byte-code decoder).
bool DecodeOperand(const CScriptModule &scm, UBYTE ubMode, const UBYTE *pubOperand, ULONG ulWidth,
                   CVmOperandSlot &os) {
  os.os_ubMode = ubMode;
  os.os_ulWidth = ulWidth;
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
    if (UQUAD(ulOffset) + ulWidth > ulSize) return false;
    os.os_ubKind = VOK_ADDRESS;
    os.os_sqValue = SQUAD(reinterpret_cast<uintptr_t>(scm.scm_aubData.ssa_pElements + ulOffset));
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
    os.os_ulWidth = 0xFFFFFFFFu;
    return true;
  }
  case OPM_FRAME_POINTER:
    os.os_ubKind = VOK_POINTER;
    os.os_sqValue = Load<SWORD>(pubOperand);
    os.os_ulWidth = 0xFFFFFFFFu;
    return true;
  case OPM_FRAME_POINTER_S32:
    // The element that an array access addressed: a pointer in the frame like the mode above, with a wider
    // offset.
    os.os_ubKind = VOK_POINTER;
    os.os_sqValue = Load<SLONG>(pubOperand);
    os.os_ulWidth = 0xFFFFFFFFu;
    return true;
  case OPM_THIS:
    os.os_ubKind = VOK_THIS;
    os.os_sqValue = Load<SWORD>(pubOperand);
    os.os_ulWidth = 0xFFFFFFFFu;
    return true;
  default: return false;
  }
}

// The frame pointer's bits that go into a decoded operand's address: all of them for a frame offset, none
// for an address.
void SetFrameMask(CVmOperandSlot &os) { os.os_uFrameMask = os.os_ubKind == VOK_FRAME ? ~uintptr_t(0) : 0; }

// The frame bytes an instruction's operands reach, as one range.
void SetFrameRange(CVmInsn &insn, INDEX ctOperands) {
  SQUAD sqLo = 0;
  SQUAD sqHi = 0;
  bool bAny = false;
  auto Reach = [&](SQUAD sqFrom, SQUAD sqTo) {
    sqLo = bAny ? std::min(sqLo, sqFrom) : sqFrom;
    sqHi = bAny ? std::max(sqHi, sqTo) : sqTo;
    bAny = true;
  };
  for (INDEX i = 0; i < ctOperands; i++) {
    const CVmOperandSlot &os = insn.vi_aos[i];
    if (os.os_ubKind == VOK_FRAME) Reach(os.os_sqValue, os.os_sqValue + os.os_ulWidth);
    if (os.os_ubKind == VOK_POINTER) Reach(os.os_sqValue, os.os_sqValue + VM_SLOT);
    if (os.os_ubKind == VOK_THIS) Reach(VM_FRAME_THIS, VM_FRAME_THIS + VM_SLOT);
  }
  insn.vi_slFrameLo = SLONG(sqLo);
  insn.vi_ulFrameSpan = ULONG(sqHi - sqLo);
  insn.vi_bFrame = bAny;
}

// The instructions that begin a region: a function's or a state's entry, which sets up the frame.
bool IsFrameEntry(UWORD uwOpcode) {
  return uwOpcode == OP_CALL_ENTER || uwOpcode == OP_CALL_ENTER_RPC || uwOpcode == OP_STATE_ENTER;
}

// The frame bytes that the decoded instructions from iFrom up to iTo reach together, given to each of them.
// A region that reaches no frame bytes holds on any frame; one that reaches more than the stack on none.
void SetRegion(CVmDecodedCode &vdc, const CVmLabels &vl, INDEX iFrom, INDEX iTo) {
  SQUAD sqLo = 0;
  SQUAD sqHi = 0;
  bool bAny = false;
  for (INDEX i = iFrom; i < iTo; i++) {
    const CVmInsn &insn = vdc.vdc_pinsn[i];
    if (insn.vi_pLabel == vl.vl_pRaw || !insn.vi_bFrame) continue;
    const SQUAD sqFrom = insn.vi_slFrameLo;
    const SQUAD sqTo = sqFrom + SQUAD(insn.vi_ulFrameSpan);
    sqLo = bAny ? std::min(sqLo, sqFrom) : sqFrom;
    sqHi = bAny ? std::max(sqHi, sqTo) : sqTo;
    bAny = true;
  }
  SQUAD sqRegionLo = sqLo;
  UQUAD uqLimit = UQUAD(SQUAD(VM_STACK_SIZE) - (sqHi - sqLo));
  if (!bAny) {
    sqRegionLo = 0;
    uqLimit = ~UQUAD(0);
  } else if (sqHi - sqLo > SQUAD(VM_STACK_SIZE)) {
    // frame + lo is at least this far below the stack for any frame pointer an SLONG holds: a huge unsigned.
    sqRegionLo = -(SQUAD(1) << 40);
    uqLimit = 0;
  }
  for (INDEX i = iFrom; i < iTo; i++) {
    vdc.vdc_pinsn[i].vi_sqRegionLo = sqRegionLo;
    vdc.vdc_pinsn[i].vi_uqRegionLimit = uqLimit;
  }
}

// Whether every frame byte that the region of b reaches is one that the region of a reaches: a run that
// goes from a to b within one frame needs no check of the frame.
bool RegionWithin(const CVmInsn &b, const CVmInsn &a) {
  if (b.vi_uqRegionLimit == ~UQUAD(0)) return true;
  if (a.vi_uqRegionLimit == ~UQUAD(0)) return false;
  // lo and lo + span of each, from the region's lo and its limit (stack size - span).
  const SQUAD sqSpanA = SQUAD(VM_STACK_SIZE) - SQUAD(a.vi_uqRegionLimit);
  const SQUAD sqSpanB = SQUAD(VM_STACK_SIZE) - SQUAD(b.vi_uqRegionLimit);
  return b.vi_sqRegionLo >= a.vi_sqRegionLo && b.vi_sqRegionLo + sqSpanB <= a.vi_sqRegionLo + sqSpanA;
}

// A call's callee as the function table is now: the code offset of its start in vi_slDistance and the
// instruction there. The call checks the offset against the table's when it runs.
void DecodeCallTarget(const CScriptModule &scm, const CVmDecodedCode &vdc, CVmInsn &insn) {
  if (insn.vi_aos[1].os_ubKind != VOK_ADDRESS) return;
  const ULONG ulFunction = Load<ULONG>(reinterpret_cast<const UBYTE *>(insn.vi_aos[1].os_sqValue));
  const CStaticStackArray<CMetaGlobal *> &afn = scm.scm_afnFunctions;
  if (ulFunction >= ULONG(afn.ssa_ctUsed) || afn.ssa_pElements[ulFunction] == nullptr) return;
  const INDEX iAt = afn.ssa_pElements[ulFunction]->mg_iCodePosition;
  if (iAt < 0 || ULONG(iAt) >= vdc.vdc_ulCodeSize || vdc.vdc_pulIndex[iAt] == VM_NOT_DECODED) return;
  // The call does not change the frame: the callee's first instruction (its entry, which reaches no frame
  // bytes) may ask no more of it than the call's region.
  if (!RegionWithin(vdc.vdc_pinsn[vdc.vdc_pulIndex[iAt]], insn)) return;
  insn.vi_slDistance = SLONG(iAt);
  insn.vi_pinsnTarget = vdc.vdc_pinsn + vdc.vdc_pulIndex[iAt];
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
    insn.vi_ulIndex = ULONG(ctInsns);
    insn.vi_pLabel = vl.vl_pRaw;
    const UWORD uwOpcode = Load<UWORD>(pubCode + ulAt);
    const ULONG ulModes = Load<UWORD>(pubCode + ulAt + 2);
    const INDEX ctOperands = vmGetOperandCount(uwOpcode);
    bool bFast = ctOperands >= 0 && uwOpcode < VM_OPCODE_COUNT && vl.vl_apFast[uwOpcode] != nullptr;
    bool bLength = ctOperands >= 0;
    ULONG aulWidth[4];
    OperandWidths(uwOpcode, aulWidth);
    ULONG ulIP = ulAt + 4;
    for (INDEX i = 0; bLength && i < ctOperands; i++) {
      const UBYTE ubMode = UBYTE((ulModes >> (4 * i)) & 15);
      const INDEX ctWidth = vmGetOperandWidth(ubMode);
      if (ctWidth == 0 || ulIP + ULONG(ctWidth) > ulSize) {
        bLength = false;
        break;
      }
      if (bFast && !DecodeOperand(scm, ubMode, pubCode + ulIP, aulWidth[i], insn.vi_aos[i])) bFast = false;
      ulIP += ULONG(ctWidth);
    }
    pvdc->vdc_pulIndex[ulAt] = ULONG(ctInsns);
    ctInsns++;
    if (!bLength) {
      insn.vi_ulNext = ulAt + 4;
      break;
    }
    insn.vi_ulNext = ulIP;
    if (bFast) {
      SetFrameRange(insn, ctOperands);
      // A span larger than the stack never fits: such an instruction runs through the byte-code decoder,
      // which reports the operand outside the stack.
      if (insn.vi_ulFrameSpan <= ULONG(VM_STACK_SIZE)) {
        // Operands that are all frame offsets or addresses take the handler that does not test their kind.
        bool bPlain = true;
        for (INDEX i = 0; i < ctOperands; i++) {
          SetFrameMask(insn.vi_aos[i]);
          bPlain = bPlain && insn.vi_aos[i].os_ubKind <= VOK_ADDRESS;
        }
        insn.vi_pLabel = bPlain ? vl.vl_apPlain[uwOpcode] : vl.vl_apFast[uwOpcode];
      }
    }
    ulAt = ulIP;
  }
  // The end of the walk: the byte-code decoder takes it from there (the end of the code ends the run).
  CVmInsn &insnEnd = pvdc->vdc_pinsn[ctInsns];
  insnEnd.vi_pLabel = vl.vl_pRaw;
  insnEnd.vi_ulAt = ctInsns > 0 ? pvdc->vdc_pinsn[ctInsns - 1].vi_ulNext : 0;
  insnEnd.vi_ulNext = insnEnd.vi_ulAt;
  pvdc->vdc_ctInsns = ctInsns;

  // The regions: each entry on its own, and the code from behind it up to the next entry. An entry whose
  // operands are not all constants runs through the byte-code decoder, as its handler does not check the
  // frame it is reached with.
  INDEX iRegion = 0;
  for (INDEX i = 0; i <= ctInsns; i++) {
    if (i < ctInsns && !IsFrameEntry(Load<UWORD>(pubCode + pvdc->vdc_pinsn[i].vi_ulAt))) continue;
    SetRegion(*pvdc, vl, iRegion, i);
    if (i == ctInsns) break;
    CVmInsn &insnEntry = pvdc->vdc_pinsn[i];
    if (insnEntry.vi_bFrame) insnEntry.vi_pLabel = vl.vl_pRaw;
    SetRegion(*pvdc, vl, i, i + 1);
    iRegion = i + 1;
  }
  SetRegion(*pvdc, vl, ctInsns, ctInsns + 1);

  // Branches whose distance is a constant: their targets as the constants are now, where the target's region
  // asks no more of the frame than the branch's own.
  for (INDEX i = 0; i < ctInsns; i++) {
    CVmInsn &insn = pvdc->vdc_pinsn[i];
    if (insn.vi_pLabel == vl.vl_pRaw) continue;
    const UWORD uwOpcode = Load<UWORD>(pubCode + insn.vi_ulAt);
    if (uwOpcode == OP_CALL) {
      DecodeCallTarget(scm, *pvdc, insn);
      continue;
    }
    const INDEX iDistance = vmGetDistanceOperand(uwOpcode);
    if (iDistance < 0 || insn.vi_aos[iDistance].os_ubKind != VOK_ADDRESS) continue;
    insn.vi_slDistance = Load<SLONG>(reinterpret_cast<const UBYTE *>(insn.vi_aos[iDistance].os_sqValue));
    const ULONG ulTarget = insn.vi_ulNext + ULONG(insn.vi_slDistance);
    if (ulTarget < ulSize && pvdc->vdc_pulIndex[ulTarget] != VM_NOT_DECODED &&
        RegionWithin(pvdc->vdc_pinsn[pvdc->vdc_pulIndex[ulTarget]], insn)) {
      insn.vi_pinsnTarget = pvdc->vdc_pinsn + pvdc->vdc_pulIndex[ulTarget];
    }
  }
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

void ThrowWiderThanDecoded(const CVmInsn &insn, INDEX iOperand, INDEX ctBytes) {
  errThrowF("Operand %1 of the instruction at %2 is used for %3 bytes, more than its opcode declares.", iOperand,
            insn.vi_ulAt, ctBytes);
}

} // namespace vmi
