#pragma once
// Counting a linked chain that a file may have closed into a loop: joint lists and child lists of aspects.

#include "core/base/Types.h"

// The number of distinct links of a chain from its first link (null: 0), and whether it loops. Brent's cycle
// search: constant memory, each link followed a few times at most. next(p) gives the link after p or null.
template <class T, class Next> INDEX phyCountChain(const T *pFirst, Next next, bool &bLoops) {
  bLoops = false;
  if (pFirst == nullptr) return 0;
  const T *pTortoise = pFirst;
  const T *pHare = next(pFirst);
  INDEX ctPower = 1;
  INDEX ctLength = 1;
  while (pHare != nullptr && pHare != pTortoise) {
    if (ctPower == ctLength) {
      pTortoise = pHare;
      ctPower *= 2;
      ctLength = 0;
    }
    pHare = next(pHare);
    ctLength++;
  }
  if (pHare == nullptr) {
    INDEX ct = 0;
    for (const T *p = pFirst; p != nullptr; p = next(p)) ct++;
    return ct;
  }
  // A loop of ctLength links; the links before it are found by two walkers ctLength apart.
  bLoops = true;
  const T *pLead = pFirst;
  for (INDEX i = 0; i < ctLength; i++) pLead = next(pLead);
  const T *pTrail = pFirst;
  INDEX ctBefore = 0;
  while (pTrail != pLead) {
    pTrail = next(pTrail);
    pLead = next(pLead);
    ctBefore++;
  }
  return ctBefore + ctLength;
}
