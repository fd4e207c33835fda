#pragma once
// The process-wide random generator and the table of 1024 random triples that it fills at start-up.
//
// The generator's state is two words: a multiplicative part and a shift-register part. One step multiplies
// the first by 1220703125, shifts the second right by one with the XOR of its bits 0 and 3 fed into bit 31,
// and gives the XOR of the two. The state is shared by every user without a lock: use it from the main
// thread.

#include "core/base/Vector.h"

// Seeds the generator from a 32-bit value (the core start-up passes the low word of the time-stamp counter).
void mthRandomSeed(ULONG ulSeed);
void mthSetRandomState(ULONG ulMultiplicative, ULONG ulShiftRegister);
void mthGetRandomState(ULONG &ulMultiplicative, ULONG &ulShiftRegister);

// One step of the generator.
ULONG mthRandomNext();
// A generator output as a float: the output times 2^-32, rounded to single precision. Outputs within 2^7 of
// 2^32 therefore give exactly 1.0.
FLOAT mthRandomToFloat(ULONG ulValue);

// Fills the table from the generator; each entry takes three steps f1, f2, f3 and holds them as (f3, f2, f1).
void mthFillRandomTable();
// The entry at i & 1023, and its first component.
const Vector3f &mthRandomTableEntry(INDEX i);
FLOAT mthRandomTableValue(INDEX i);
