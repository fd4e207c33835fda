#pragma once
// Byte code as text, one instruction a line, for logs and tests:
//
//   00000010  OP_ADD_L  [fp+16], [fp+8], data[4]
//
// Operands: [fp+n] (frame), [fp+[fp+n]] (frame-relative), data[n], [[fp+n]] (pointer in the frame),
// global[n], [this+n], string[n], ident[n]; "?" for an invalid mode, after which the line ends. The
// function epilogue's frame-size word after OP_RET shows as "locals data[n]".

#include "core/base/String.h"
#include "core/base/Types.h"

class CScriptModule;

// The instructions from one offset to another (the end of the code for -1).
CString vmDisassemble(const CScriptModule &scm, ULONG ulFrom, INDEX iTo = -1);
