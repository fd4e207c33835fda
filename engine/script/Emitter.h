#pragma once
// The code emitter: appends instructions to the code of vm_pscmCurrent at vm_ulIP, the emission cursor.
// Forward branches are emitted with a reserve (a hole for their operands) and filled once their target is
// known; the used count grows at both emissions, so the code may end in bytes no instruction covers.

#include "core/base/Types.h"
#include "engine/script/VirtualMachine.h"

// An instruction header: the opcode and a zero mode word, followed by ulReserve bytes of hole.
BOOL scrEmitOpcode(UWORD uwOpcode, ULONG ulReserve);
// Replaces the mode nibble of an operand of the current instruction.
void scrSetOperandMode(UBYTE ubOperand, UBYTE ubMode);
// A frame operand: OPM_FRAME_RELATIVE when relative, else the shortest of OPM_FRAME_S8 and OPM_FRAME_S16
// (always OPM_FRAME_S16 when a word is forced).
BOOL scrEmitOperand(SWORD swOffset, BOOL bForceWord, BOOL bRelative);
// Raw operand bytes marked OPM_DATA: the 4-byte data offset of a constant.
BOOL scrEmitImmediate(const void *pBytes, ULONG ctBytes);
// An operand of any mode with its value at the mode's width (1, 2 or 4 bytes).
BOOL scrEmitModeOperand(UBYTE ubMode, SLONG slValue);
// Appends a 4-byte constant to the current module's data; returns its offset.
ULONG scrAddDataConstant(const void *pBytes, ULONG ctBytes);
// Appends ctBytes zero bytes to the current module's data at the next multiple of ulAlign; returns their
// offset. Module-level variables live there, shared by every function of the module.
ULONG scrAddDataSpace(ULONG ctBytes, ULONG ulAlign);
