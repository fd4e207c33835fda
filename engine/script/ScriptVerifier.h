#pragma once
// The check of byte code that comes from a file. A module that the compiler has just made is trusted; one
// read from a compiled module file may be damaged or made by hand, so before any of its code runs it is
// walked once, function by function:
//  - every instruction has an opcode of the table and exactly the operands its line gives, each in a valid
//    addressing mode and inside the function's code;
//  - every branch lands on the start of an instruction of its own function;
//  - every call of a module function names a record with code, and an engine call a function; every call is
//    ended by the pop of its result and the drop of exactly the bytes its pushes added, and the pushes cover
//    what the function takes; the native and the virtual engine calls, which the compiler does not make, are
//    refused;
//  - frame operands stay inside the function's frame (its arguments, this and its locals), constants inside
//    the module's data, table indices inside their tables, and object pointers, texts and identifiers are
//    never taken from the module's data bytes; frame-relative operands are refused;
//  - object words (pointers, strings, identifiers, and the class pointers of script objects, which only
//    OP_LPDT makes, in a function of the class, to the class or a base of it) are values the machine made (a string, an identifier or a counted pointer written reads
//    the old one, which is freed or released): in the frame, a word the code reads as one, a parameter or
//    result of its kind, and every word a copy moves into one of those is written only with whole words of
//    its kind, zero bytes, copies of such words or a call's result that holds one there, and below this (the
//    arguments and the result slot, which the caller fills) it is a word of the parameters or the result;
//    the object the code runs on and the engine globals are held to their types' layouts the same way; a
//    call pushes a value of the kind for every object word of its function's parameters and result (and a
//    new string, identifier or counted pointer only where the function takes one, which it frees), the
//    object of a virtual call holds a class pointer at its type offset, the type offset of a deletion (of
//    the object a handle names, which the machine asks for its own type) is where a script class of the
//    module keeps its class pointer, and a function called on an object writes it as its class lays the
//    object out;
//  - the offset added to a pointer is a constant, and what is reached behind a pointer (a counted array, a
//    member) lies inside what the pointer points into where the code shows it (a pointer parameter's type,
//    less the constants added to it since), else inside the largest type of the module (each constant on its
//    own: a pointer so moved and handed on, stored again or passed to a function that returns it, can be moved
//    again, so the sum of the constants is not bounded); such a pointee is
//    held to its type's layout as the object the code runs on is, what is written through the element
//    address of an array of the frame is held to what every element of the array holds, and what is reached
//    through the address of a frame variable (and a constant added to it) is held to the frame's words there;
//  - a pointer or reference pushed for a parameter, where the caller's code shows what it points into (a
//    variable or an array element of its frame, what its own parameter points at), has the bytes of the
//    parameter's type there and its object words; the callee's writes are that type's value there;
//  - the engine objects (strings among them) that a function, not a state, constructs in its frame are
//    followed along every way through its code: constructed where none lies, destructed only as they were
//    constructed (type, count, place) and once, copied only through pointers and, where the code shows that
//    a pointer is a frame variable's address, only while one of the copy's type is there; every way to an
//    instruction brings the same ones, none is left at a return, and no way reaches the end of the code
//    (OP_END), which would end the run with the frames of the function's callers;
//  - a string, an identifier, and an engine object the code constructs or destroys, which the machine and the
//    engine work on in place, lie at a multiple of their type's alignment: the offset in the frame, the data,
//    the object, a global or what a pointer points into (as far as the code shows it) is one, and the stack
//    (whose frames and pushes are whole slots), the data and every object start at least slot-aligned;
//  - the state labels and the latent parts point at the entries of their code.
// What the check takes from the file or from the module's data, and what bounds each value or keeps it:
//  - the code's bytes (opcodes, modes, operands): decoded by the opcode table inside their function; no
//    instruction writes code;
//  - the records' code positions: inside the code, one function or state per entry, a variable's none;
//  - the sizes of types: the reader holds each to what the type is made of (a pointer is an address, an
//    array its elements, a class as far as its base and members reach, up to the next slot), a function, a
//    state, a latent and void to no value, which the check counts as none whatever their size word says;
//  - the offsets and types of members: inside their class (the reader); members laid over each other are
//    followed up to 32 levels and four million parts; a string or an identifier member the code uses at its
//    type's alignment (the check of code);
//  - the arguments and the result of a function type: the frame below this, each at most a stack's worth;
//  - the counts and entries of the type's tables (members, arguments, virtual functions): an index inside
//    its table, an entry a record of the module or none;
//  - state labels and latent parts: state entries and function entries of their own code;
//  - the indices of strings, identifiers, globals, type names and functions: inside their tables;
//  - constants of the data (frame sizes, branch distances, counts, element sizes, offsets, type offsets,
//    argument bytes, function, global and type numbers, virtual indices, fill bytes): inside the data, read
//    as the file has them, and kept from every write of the data that the code shows (an instruction's, a
//    called function's into its object, a state operation's into its object's state);
//  - object words in the data: zero bytes in the file, written only as words of their kind.
// A write through a pointer whose target the code does not show (the address of a module variable among
// them) is bounded only as said below, and may reach the data's constants as it may reach other memory.
// What the code computes while it runs (indices, pointers, sizes held in frame slots) stays checked by the
// machine as before. Still trusted: what a pointer whose type the code does not show points at (a local's or
// a call result's, as the file records no types of locals; the address of a record, of a frame variable past
// a branch target or a copy other than of its slot, and of an element of an array of more than 512
// elements), as a write through it is not held to the pointee's layout: a number written there can be read
// back as a pointer, a string or an identifier, so code that reaches such memory can reach any memory (the
// file would have to record the type of every pointer a frame holds to close this); and for a virtual call on
// an object whose class the code does not show, the words that not every function of the module's classes
// with that call's stack agrees on.

#include "core/base/Types.h"

class CScriptModule;

// Throws "Script module code is invalid in FUNCTION at offset N: WHAT." for the first fault found.
void scrVerifyModuleCode(const CScriptModule &scm);

// Where the module's own entry code for the statements at the top of its sources begins (they enter a frame
// of their own behind the OP_END at 0, before the first record's code), or -1 when the module has none. The
// check holds that code to its frame; whoever runs it starts there.
INDEX scrTopLevelCodeStart(const CScriptModule &scm);
