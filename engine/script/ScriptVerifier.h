#pragma once
// The check of byte code that comes from a file. A module that the compiler has just made is trusted; one
// read from a compiled module file may be damaged or made by hand, so before any of its code runs it is
// walked once, function by function:
//  - every instruction has an opcode of the table and exactly the operands its line gives, each in a valid
//    addressing mode and inside the function's code;
//  - every branch lands on the start of an instruction of its own function;
//  - every call of a module function names a record with code, and the argument bytes the caller drops after
//    it are those the callee's declaration takes;
//  - frame operands stay inside the function's frame (its arguments, this and its locals), constants inside
//    the module's data, table indices inside their tables, and object pointers, texts and identifiers are
//    never taken from the module's data bytes;
//  - the state labels and the latent parts point at the entries of their code.
// What the code computes while it runs (indices, pointers, sizes held in frame slots) stays checked by the
// machine as before.

class CScriptModule;

// Throws "Script module code is invalid in FUNCTION at offset N: WHAT." for the first fault found.
void scrVerifyModuleCode(const CScriptModule &scm);
