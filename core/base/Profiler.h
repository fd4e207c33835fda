#pragma once
// The profiler: a tree of nested, named sections timed with the time-stamp counter. A section is known by the
// address of its name (a string literal), not by its text. Callers open and close sections, and add samples,
// only while prf_bShowProfiler is set; sections are closed in the order they were opened. Main thread only:
// there is one current section and no lock.
//
// The metadata of the core module declares the variables below to the console, together with the console
// functions prfDumpProfile, prfFreezeProfiler and prfUnfreezeProfiler. The profile display that reads them is
// not part of the engine.

#include "core/base/Types.h"

class CString;

class CProfileNode {
public:
  constexpr CProfileNode(const char *strID, CProfileNode *pprnParent, CProfileNode *pprnFirstChild)
      : prn_strID(strID), prn_pprnParent(pprnParent), prn_pprnFirstChild(pprnFirstChild) {}
  CProfileNode(const CProfileNode &) = delete;
  CProfileNode &operator=(const CProfileNode &) = delete;

  // The child with this identifier, made (with zero counters, at the head of the child list) when missing.
  CProfileNode *GetChild(const char *strID);

  SQUAD prn_sqTicks = 0;   // time-stamp ticks spent in the section at its outermost nesting
  INDEX prn_ctEntries = 0; // times entered (and samples counted)
  FLOAT prn_fValue = 0.0f; // accumulated sample value
  const char *prn_strID;   // the section's name; compared by address
  INDEX prn_ctNesting = 0; // how many times the section is entered right now
  CProfileNode *prn_pprnParent;
  CProfileNode *prn_pprnFirstChild;
  CProfileNode *prn_pprnNextSibling = nullptr;
};

// "Root" (no parent) and its first child "global", under which modules make their own nodes in advance.
extern CProfileNode prf_prnRoot;
extern CProfileNode prf_prnGlobal;
// Makes "global" the first child of "Root" (the tree starts that way, constant-initialised before any static
// initialiser runs; calling it again changes nothing).
void prfRegisterGlobalNode();
// The section being timed now; "Root" at start.
CProfileNode *prfGetCurrentNode();

extern BOOL prf_bShowProfiler;       // callers open sections and add samples only while it is set
extern FLOAT prf_tmRefreshInterval;  // seconds over which prfMeasureRate averages
extern BOOL prf_bFrozenProfiler;     // set by prfFreezeProfiler, cleared by prfUnfreezeProfiler
extern BOOL prf_bAutoFreezeProfiler; // for the profile display
extern CString prf_strOutputFilter;  // for the profile display
extern INDEX prf_iMaxNodeDepth;      // for the profile display
extern BOOL prf_bDumpRequested;      // set by prfDumpProfile; the profile display reads and clears it

// Enters a section (a child of the current one, or the current one again); an amount other than 0 is added
// to its sample value. Returns the section's new nesting depth.
INDEX prfBeginSection(const char *strID, INDEX iAmount);
// Leaves the current section.
void prfEndSection();
// Adds a sample. With a null identifier to the current section, counted ctSamples times in place of its
// entry (0 leaves the entry uncounted). With an identifier to that section: a child of the current one (the
// current section stays) or the current one itself (which is then left, its depth unchanged).
void prfAddSample(FLOAT fValue, const char *strID, INDEX ctSamples);
// An event-rate meter: counts an event and, once prf_tmRefreshInterval seconds have passed since the last
// measurement, stores events per second in the rate (not on the first call, which only starts it).
void prfMeasureRate(FLOAT &fRate, SQUAD &sqLast, INDEX &ctEvents);

void prfDumpProfile();
void prfFreezeProfiler();
void prfUnfreezeProfiler();

// The scoped sample of the script language's PROFILE statement: its end closes the current section.
class CProfileSampleManual {
public:
  CProfileSampleManual() = default;
  CProfileSampleManual(const CProfileSampleManual &) = delete;
  CProfileSampleManual &operator=(const CProfileSampleManual &) = delete;
  ~CProfileSampleManual();

  ULONG psm_ulValue = 0;
};
