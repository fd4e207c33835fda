/*
 * Turns a module's byte code into text in one forward pass, an instruction a line. Each
 * instruction starts with a four-byte header, the opcode word and then a word of operand modes,
 * and the operands follow unaligned. An operand's mode alone gives its width, so one that cannot
 * be decoded hides where the next instruction starts.
 */
#include "engine/script/Disassembler.h"

#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"
#include "engine/script/VmOperands.h"

namespace {

CString Signed(SLONG sl) { return sl < 0 ? strPrintF("%1", sl) : strPrintF("+%1", sl); }

// One operand at the offset; returns its width, 0 for an invalid mode.
INDEX OperandText(const UBYTE *pub, UBYTE ubMode, CString &strText) {
  switch (ubMode) {
  case OPM_FRAME_S8: strText = "[fp" + Signed(SBYTE(*pub)) + "]"; return 1;
  case OPM_FRAME_S16: strText = "[fp" + Signed(vmi::Load<SWORD>(pub)) + "]"; return 2;
  case OPM_FRAME_RELATIVE: strText = "[fp+[fp" + Signed(vmi::Load<SWORD>(pub)) + "]]"; return 2;
  case OPM_DATA: strText = strPrintF("data[%1]", vmi::Load<ULONG>(pub)); return 4;
  case OPM_FRAME_POINTER_S32: strText = "[[fp" + Signed(vmi::Load<SLONG>(pub)) + "]]"; return 4;
  case OPM_GLOBAL: strText = strPrintF("global[%1]", vmi::Load<ULONG>(pub)); return 4;
  case OPM_THIS: strText = "[this" + Signed(vmi::Load<SWORD>(pub)) + "]"; return 2;
  case OPM_FRAME_POINTER: strText = "[[fp" + Signed(vmi::Load<SWORD>(pub)) + "]]"; return 2;
  case OPM_STRING: strText = strPrintF("string[%1]", SLONG(vmi::Load<SWORD>(pub))); return 2;
  case OPM_IDENT: strText = strPrintF("ident[%1]", SLONG(vmi::Load<SWORD>(pub))); return 2;
  default: strText = "?"; return 0;
  }
}

} // namespace

CString vmDisassemble(const CScriptModule &scm, ULONG ulFrom, INDEX iTo) {
  const UBYTE *pubCode = scm.scm_aubCode.ssa_pElements;
  // A negative or too large end becomes the used size of the code, so reads stay off bytes that
  // are merely allocated.
  const ULONG ulEnd = iTo < 0 || iTo > scm.scm_aubCode.ssa_ctUsed ? ULONG(scm.scm_aubCode.ssa_ctUsed) : ULONG(iTo);
  CString strText;
  ULONG ulIP = ulFrom;
  while (ulIP + 4 <= ulEnd) {
    const UWORD uwOpcode = vmi::Load<UWORD>(pubCode + ulIP);
    const UWORD uwModes = vmi::Load<UWORD>(pubCode + ulIP + 2);
    CString strLine = strPrintF("%1  ", fmtSpec(ulIP, "08X"));
    const char *strName = vmGetOpcodeName(uwOpcode);
    strLine += *strName != 0 ? CString(strName) : strPrintF("(opcode %1)", ULONG(uwOpcode));
    ulIP += 4;
    INDEX ctOperands = vmGetOperandCount(uwOpcode);
    // The epilogue's frame-size word, which the return never reads.
    const bool bEpilogue = uwOpcode == OP_RET && (uwModes & 0xF) == OPM_DATA;
    // Counting the word as an operand moves the cursor past its four bytes, which would otherwise
    // be decoded as the next header.
    if (bEpilogue) {
      strLine += "  locals";
      ctOperands = 1;
    }
    for (INDEX i = 0; i < ctOperands; i++) {
      CString strOperand;
      // Four bits per operand, the first in the lowest: with a mode word of 0x0021, operand 0 has
      // mode 1 and operand 1 has mode 2.
      const UBYTE ubMode = UBYTE((uwModes >> (4 * i)) & 0xF);
      // Four bytes left are enough for the widest operand. Nearer the end the exact width decides:
      // with two bytes left a 16-bit frame offset is still read, while a data offset shows as "?".
      const INDEX ctWidth = ulIP + 4 <= ulEnd || vmGetOperandWidth(ubMode) + ulIP <= ulEnd ? OperandText(pubCode + ulIP, ubMode, strOperand) : 0;
      strLine += (i == 0 ? (bEpilogue ? " " : "  ") : ", ") + (ctWidth == 0 ? CString("?") : strOperand);
      if (ctWidth == 0) {
        ctOperands = -1;
        break;
      }
      ulIP += ULONG(ctWidth);
    }
    // The partial line is kept even when the listing stops below it.
    strText += strLine + "\n";
    // Past an invalid operand the instruction's length is unknown.
    if (ctOperands < 0 && *strName != 0) break;
  }
  return strText;
}
