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
//    object of a virtual call holds a class pointer at its type offset, where a class whose function it may
//    run keeps its own, the type offset of a deletion (of the object a handle names, which the machine asks
//    for its own type) is where a script class of the module keeps its class pointer, and a function called
//    on an object writes it as its class lays the object out;
//  - the offset added to a pointer is a constant, and what is reached behind a pointer (a counted array, a member,
//    the object of a call) lies inside what the pointer points into where the code shows it, else inside the
//    largest type of the module (each constant on its own: a pointer so moved and handed on, stored again or passed
//    to a function that returns it, can be moved again, so the sum of the constants is not bounded). The code shows
//    it where every way to an instruction brings the same, from the address of a variable of the frame, of a member
//    of the object the code runs on, of an engine global or of what a shown pointer points at, or from a pointer
//    parameter (a pointer to a type of no value reaches no bytes), through copies of the pointer's slot, constants
//    added (a member, inside what the pointer reaches) and element addresses (OP_ARRAY after the check of its
//    index, the element instructions) of an array that lies inside it, each element any of the count, up to 512
//    places in all: what is read or written there is held, at every place it may point at, to the frame's words or
//    to the layout of the type the object has, as the object the code runs on is;
//  - a pointer or reference pushed for a parameter, where the caller's code shows what it points into, has the
//    bytes of the parameter's type there and its object words; the callee's writes are that type's value there;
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
// What the check takes from the file or from the module's data, and what bounds each value or keeps it, is
// listed at the head of ScriptVerifierBounds.cpp, which reads them.
// A write through a pointer whose target the code does not show (the address of a module variable among
// them) is bounded only as said below, and may reach the data's constants as it may reach other memory.
// What the code computes while it runs (indices, pointers, sizes held in frame slots) stays checked by the
// machine as before. Still trusted: what a pointer whose target the code does not show points at (as the file
// records no types of locals: one that the ways into a branch target bring differently or that a copy other than of
// its slot makes, a call's result, one read from memory, a handle's object, a cast's result, the address of a
// module variable, an element of arrays of more than 512 elements in all), as a write through it is not held to the
// pointee's layout: a number written there can be read back as a pointer, a string or an identifier, so code that
// reaches such memory can reach any memory (the file would have to record the type of every pointer a frame holds
// to close this); and for a virtual call on an object whose class the code does not show, the words that not every
// function of the module's classes with that call's stack agrees on, and which class it reads beyond that one of
// them keeps its class pointer there.

#include "core/base/Types.h"

class CScriptModule;

// Throws "Script module code is invalid in FUNCTION at offset N: WHAT." for the first fault found.
void scrVerifyModuleCode(const CScriptModule &scm);

// Where the module's own entry code for the statements at the top of its sources begins (they enter a frame
// of their own behind the OP_END at 0, before the first record's code), or -1 when the module has none. The
// check holds that code to its frame; whoever runs it starts there.
INDEX scrTopLevelCodeStart(const CScriptModule &scm);
