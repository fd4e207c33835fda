#include "core/base/Profiler.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/String.h"
#include "core/base/Timer.h"

#include <new>

// Constant-initialised, so that modules may make their nodes from static initialisers in any order.
constinit CProfileNode prf_prnRoot("Root", nullptr, &prf_prnGlobal);
constinit CProfileNode prf_prnGlobal("global", &prf_prnRoot, nullptr);

BOOL prf_bShowProfiler = 0;
FLOAT prf_tmRefreshInterval = 1.0f;
BOOL prf_bFrozenProfiler = 0;
BOOL prf_bAutoFreezeProfiler = 0;
CString prf_strOutputFilter;
INDEX prf_iMaxNodeDepth = 99;
BOOL prf_bDumpRequested = 0;

namespace {

constinit CProfileNode *_pprnCurrent = &prf_prnRoot;

} // namespace

void prfRegisterGlobalNode() {
  if (prf_prnRoot.prn_pprnFirstChild == &prf_prnGlobal) return;
  // "global" is unlinked from wherever it stands and becomes Root's first child again.
  for (CProfileNode **ppprn = &prf_prnRoot.prn_pprnFirstChild; *ppprn != nullptr;
       ppprn = &(*ppprn)->prn_pprnNextSibling) {
    if (*ppprn == &prf_prnGlobal) {
      *ppprn = prf_prnGlobal.prn_pprnNextSibling;
      break;
    }
  }
  prf_prnGlobal.prn_pprnParent = &prf_prnRoot;
  prf_prnGlobal.prn_pprnNextSibling = prf_prnRoot.prn_pprnFirstChild;
  prf_prnRoot.prn_pprnFirstChild = &prf_prnGlobal;
}

CProfileNode *CProfileNode::GetChild(const char *strID) {
  for (CProfileNode *pprn = prn_pprnFirstChild; pprn != nullptr; pprn = pprn->prn_pprnNextSibling) {
    if (pprn->prn_strID == strID) return pprn;
  }
  // Nodes live as long as the process and are not charged to any type's statistics.
  CProfileNode *pprnNew = new (memAllocateUncounted(sizeof(CProfileNode))) CProfileNode(strID, this, nullptr);
  pprnNew->prn_pprnNextSibling = prn_pprnFirstChild;
  prn_pprnFirstChild = pprnNew;
  return pprnNew;
}

CProfileNode *prfGetCurrentNode() {
  return _pprnCurrent;
}

INDEX prfBeginSection(const char *strID, INDEX iAmount) {
  if (_pprnCurrent->prn_strID != strID) _pprnCurrent = _pprnCurrent->GetChild(strID);
  CProfileNode &prn = *_pprnCurrent;
  if (iAmount != 0) prn.prn_fValue += FLOAT(iAmount);
  if (prn.prn_ctNesting == 0) prn.prn_sqTicks -= timReadTimeStamp();
  prn.prn_ctEntries++;
  prn.prn_ctNesting++;
  return prn.prn_ctNesting;
}

void prfEndSection() {
  CProfileNode &prn = *_pprnCurrent;
  // An end without a begin would leave the root and lose the current section.
  if (prn.prn_ctNesting <= 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  prn.prn_ctNesting--;
  if (prn.prn_ctNesting != 0) return;
  // After the display has reset the counters inside a section there is no start reading to close.
  if (prn.prn_ctEntries > 0) prn.prn_sqTicks += timReadTimeStamp();
  if (prn.prn_pprnParent != nullptr) _pprnCurrent = prn.prn_pprnParent;
}

void prfAddSample(FLOAT fValue, const char *strID, INDEX ctSamples) {
  if (strID == nullptr) {
    _pprnCurrent->prn_fValue += fValue;
    _pprnCurrent->prn_ctEntries += ctSamples - 1;
    return;
  }
  CProfileNode *pprn = _pprnCurrent->prn_strID == strID ? _pprnCurrent : _pprnCurrent->GetChild(strID);
  pprn->prn_ctEntries += ctSamples;
  pprn->prn_fValue += fValue;
  // The root has no parent to fall back to.
  if (pprn->prn_pprnParent != nullptr) _pprnCurrent = pprn->prn_pprnParent;
}

void prfMeasureRate(FLOAT &fRate, SQUAD &sqLast, INDEX &ctEvents) {
  const SQUAD sqNow = timReadTimeStamp();
  const FLOAT fElapsed = FLOAT(timTicksToSeconds(sqNow - sqLast));
  ctEvents++;
  if (fElapsed < prf_tmRefreshInterval) return;
  if (sqLast != 0) fRate = FLOAT(ctEvents) / fElapsed;
  sqLast = sqNow;
  ctEvents = 0;
}

void prfDumpProfile() {
  if (!prf_bShowProfiler) {
    conWarning("prfDumpProfile() doesn't work if prf_bShowProfiler is off\n");
    return;
  }
  prf_bDumpRequested = TRUE;
}

void prfFreezeProfiler() {
  prf_bFrozenProfiler = TRUE;
}
void prfUnfreezeProfiler() {
  prf_bFrozenProfiler = FALSE;
}

CProfileSampleManual::~CProfileSampleManual() {
  if (prf_bShowProfiler) prfEndSection();
}
