/*
 * Steps one shared two-word generator and serves random triples from a table filled by it. Seed or
 * set the state before filling, since the table's contents follow from it.
 */
#include "core/base/Random.h"

namespace {

constexpr INDEX RANDOM_TABLE_SIZE = 1024;

ULONG _ulRandomA = 0; // multiplicative part
ULONG _ulRandomB = 0; // shift-register part
Vector3f _avRandomTable[RANDOM_TABLE_SIZE];

} // namespace

// Seed 0 keeps the multiplicative part at 0 through every step, leaving the shift register alone
// to vary the output.
void mthRandomSeed(ULONG ulSeed) {
  _ulRandomA = ulSeed * 1220703125UL;
  _ulRandomB = ulSeed ^ 0x12345678UL;
}

void mthSetRandomState(ULONG ulMultiplicative, ULONG ulShiftRegister) {
  _ulRandomA = ulMultiplicative;
  _ulRandomB = ulShiftRegister;
}

void mthGetRandomState(ULONG &ulMultiplicative, ULONG &ulShiftRegister) {
  ulMultiplicative = _ulRandomA;
  ulShiftRegister = _ulRandomB;
}

ULONG mthRandomNext() {
  _ulRandomA *= 1220703125UL;
  _ulRandomB = (_ulRandomB >> 1) | (((_ulRandomB ^ (_ulRandomB >> 3)) & 1UL) << 31);
  return _ulRandomA ^ _ulRandomB;
}

FLOAT mthRandomToFloat(ULONG ulValue) {
  return FLOAT(DOUBLE(ulValue) * (1.0 / 4294967296.0));
}

// Advances the shared state by 3072 steps, which shifts what later callers draw.
void mthFillRandomTable() {
  for (Vector3f &v : _avRandomTable) {
    const FLOAT f1 = mthRandomToFloat(mthRandomNext());
    const FLOAT f2 = mthRandomToFloat(mthRandomNext());
    const FLOAT f3 = mthRandomToFloat(mthRandomNext());
    v = Vector3f{f3, f2, f1};
  }
}

const Vector3f &mthRandomTableEntry(INDEX i) {
  // The mask needs a power-of-two table size; it also wraps negative indices, −1 to 1023.
  return _avRandomTable[i & (RANDOM_TABLE_SIZE - 1)];
}

FLOAT mthRandomTableValue(INDEX i) {
  return mthRandomTableEntry(i).x;
}
