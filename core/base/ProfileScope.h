#pragma once

#include "core/base/Profiler.h"

// A section open for the extent of a scope: entered only while prf_bShowProfiler is set, and left however the
// scope is left. Leave and Enter take a stretch of the scope out of the section and back into it.
class CProfileScope {
public:
  explicit CProfileScope(const char *strID) : ps_strID(strID) { Enter(); }
  CProfileScope(const CProfileScope &) = delete;
  CProfileScope &operator=(const CProfileScope &) = delete;
  ~CProfileScope() { Leave(); }

  void Enter() {
    if (ps_bOpen || !prf_bShowProfiler) return;
    prfBeginSection(ps_strID, 0);
    ps_bOpen = TRUE;
  }
  void Leave() {
    if (!ps_bOpen) return;
    prfEndSection();
    ps_bOpen = FALSE;
  }
  // A sample of the section (prfAddSample without an identifier), while it is open.
  void AddSample(FLOAT fValue, INDEX ctSamples) const {
    if (ps_bOpen) prfAddSample(fValue, nullptr, ctSamples);
  }

private:
  const char *ps_strID;
  BOOL ps_bOpen = FALSE;
};
