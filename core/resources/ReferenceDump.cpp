/*
 * Keeps a watch table in step with the type table, slot for slot, and prints it with totals. A
 * dump refreshes the table and copies its rows under the type-table lock, then sorts and logs the
 * copy with the lock released. Marks live in three places that have to agree: the flag in the
 * table, the list of indices and the string of names. A rebuild throws the first two away and
 * makes them again from the names.
 */
#include "core/resources/ReferenceDump.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Formatter.h"
#include "core/base/Ident.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/base/StaticStackArray.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Timer.h"
#include "core/io/FileSystem.h"
#include "core/meta/CallStub.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"

#include <algorithm>
#include <new>
#include <vector>

MD_MODULE("Engine");

MD_FUNCTION(dbgDumpReferences, MGF_COMPLETION);
MD_FUNCTION_AS(dbgMarkDataType, "BOOL", MGF_COMPLETION);
MD_FUNCTION_AS(dbgUnMarkDataType, "BOOL", MGF_COMPLETION);
MD_FUNCTION(dbgClearMarkDataTypes, MGF_COMPLETION);
MD_FUNCTION(dbgDumpMarkDataTypes, MGF_COMPLETION);

namespace {

constexpr INDEX DBG_DUMP_CHANNEL = 5;
constexpr INDEX DBG_WATCH_GROW_STEP = 256;
constexpr const char *DBG_DUMP_NAME = "Temp/DebugInfo/dbgReferencesDump_0000.log";
constexpr const char *DBG_DASHES = "-------------------------------------------------------------------------------------\n";

// One registered type as last seen, at the same place as the type in the type table.
struct CTypeWatch {
  IDENT tw_idName;
  ULONG tw_ctObjects = 0;
  ULONG tw_ctArrays = 0;
  // Refresh compares this with the live counter and copies the other counts only when the two
  // differ.
  ULONG tw_ctOperations = 0;
  Time tw_tmChanged; // when the operations counter was last seen to change; 0 at first
  BOOL tw_bMarked = FALSE;
};

// One row of the dump.
struct CReferenceRow {
  IDENT rr_idName;
  ULONG rr_ctObjects;
  ULONG rr_ctArrays;
  ULONG rr_ctOperations;
  ULONG rr_slBytes;
  Time rr_tmChanged;
  BOOL rr_bMarked;
};

// The watch table, the marked list (indices into the table) and the marked names (" Name," each, in the
// order of marking), which outlive rebuilds of the table. Guarded by the type-table lock.
struct CWatchState {
  CStaticStackArray<CTypeWatch> ws_atw;
  CStaticStackArray<INDEX> ws_aiMarked;
  CString ws_strMarkedNames;
};

// Built on first use in static storage and never destroyed, so the console functions can reach it
// at any time.
CWatchState &State() {
  alignas(CWatchState) static unsigned char s_aubStorage[sizeof(CWatchState)];
  static CWatchState *s_pws = new (s_aubStorage) CWatchState();
  return *s_pws;
}

// A type without statistics of its own is read through those of void, so callers need no null
// test, but such types all show the same numbers.
CAllocationStats &StatsOf(CDataType *pdt) {
  CAllocationStats *pStats = mdtGetStats(pdt);
  return pStats != nullptr ? *pStats : *memStatsOf<void>();
}

// The leading space and trailing comma make a search match whole names: with " CModuleBeacon," in
// the list, " CModule," is not found.
CString MarkEntry(const char *strName) { return strPrintF(" %1,", strName); }

bool HasSpace(const CString &str) { return strFindCharCase(str, ' ') >= 0; }

// The caller holds the type-table lock, and dbgMarkDataType takes it again on the same thread, so
// the lock must allow nesting. The rows have to be in place before the names are marked, since
// marking searches the table.
void Rebuild(CWatchState &ws, const CStaticStackArray<CDataType *> &apdt) {
  ws.ws_atw.Clear();
  ws.ws_atw.ssa_ctGrowStep = DBG_WATCH_GROW_STEP;
  for (CDataType *pdt : apdt) {
    const CAllocationStats &as = StatsOf(pdt);
    // The row takes the live counter but leaves the change time at 0, so a rebuilt type counts as
    // unchanged until a later look finds its counter moved.
    CTypeWatch tw;
    tw.tw_idName = pdt->GetName();
    tw.tw_ctObjects = as.as_ctObjects;
    tw.tw_ctArrays = as.as_ctArrays;
    tw.tw_ctOperations = as.as_ctOperations;
    ws.ws_atw.Push(tw);
  }
  ws.ws_aiMarked.Clear();
  // The names are marked again in the order they were first marked.
  const CString strNames = ws.ws_strMarkedNames;
  // The walk runs over a copy because marking can append to the string in the state, which might
  // move the text under the pointer.
  const char *pch = strNames.ConstData();
  while (*pch != 0) {
    const char *pchEnd = pch;
    while (*pchEnd != 0 && *pchEnd != ',') pchEnd++;
    // From " CModule, CResource," the first pass cuts " CModule", trims it to "CModule" and goes
    // on after the comma; after the last comma it meets the terminating zero and stops.
    CString strName(pch, INDEX(pchEnd - pch));
    strName.TrimSpaces();
    if (!strName.IsEmpty()) dbgMarkDataType(strName);
    pch = *pchEnd == ',' ? pchEnd + 1 : pchEnd;
  }
}

// Brings the table up to the type table (rebuilding it when the set of types changed) and notes the types
// whose operations counter moved since the last look.
void Refresh(CWatchState &ws, Time tmNow) {
  // The caller must hold the type-table lock, as this reference is to the live table.
  const CStaticStackArray<CDataType *> &apdt = mdtGetTypeTable();
  if (apdt.Count() != ws.ws_atw.Count()) Rebuild(ws, apdt);
  for (INDEX i = 0; i < ws.ws_atw.Count(); i++) {
    CTypeWatch &tw = ws.ws_atw[i];
    CDataType *pdt = apdt[i];
    // The count alone misses a change that leaves as many types as before, so each slot's name is
    // checked too.
    if (pdt->GetName() != tw.tw_idName) {
      Rebuild(ws, apdt);
      // The loop's increment turns -1 into 0, so the scan starts again on the new table. Its names
      // now come from the same type table, so a second rebuild cannot follow in this call.
      i = -1;
      continue;
    }
    const CAllocationStats &as = StatsOf(pdt);
    if (as.as_ctOperations == tw.tw_ctOperations) continue;
    tw.tw_ctObjects = as.as_ctObjects;
    tw.tw_ctArrays = as.as_ctArrays;
    tw.tw_ctOperations = as.as_ctOperations;
    tw.tw_tmChanged = tmNow;
  }
}

// The rows of the marked types and of those that changed no longer than the age ago (every type for a
// negative age).
std::vector<CReferenceRow> CollectRows(Time tmAge) {
  CScopedLock sl(mdtGetTypeTableLock());
  CWatchState &ws = State();
  const Time tmNow = timGetTime();
  Refresh(ws, tmNow);
  std::vector<CReferenceRow> arr;
  for (const CTypeWatch &tw : ws.ws_atw) {
    // With an age of 10 seconds at time 100, a type that changed at 95 is kept and one that
    // changed at 80 is dropped unless marked. A type never seen to change has time 0, so its age
    // is the whole current time.
    const bool bRecent = tmAge.value < 0 || tmNow - tw.tw_tmChanged <= tmAge;
    if (!tw.tw_bMarked && !bRecent) continue;
    CReferenceRow rr;
    rr.rr_idName = tw.tw_idName;
    rr.rr_ctObjects = tw.tw_ctObjects;
    rr.rr_ctArrays = tw.tw_ctArrays;
    rr.rr_ctOperations = tw.tw_ctOperations;
    // The watch table holds no byte count, so this one is read live, while the other counts are
    // those that Refresh noted.
    rr.rr_slBytes = StatsOf(mdtFindType(tw.tw_idName)).as_slBytes;
    rr.rr_tmChanged = tw.tw_tmChanged;
    rr.rr_bMarked = tw.tw_bMarked;
    arr.push_back(rr);
  }
  return arr;
}

// Each key decides only when it differs, which gives std::sort the strict order it needs: a marked
// type with 0 bytes still comes before an unmarked one with 4096.
bool RowOrder(const CReferenceRow &rr1, const CReferenceRow &rr2) {
  if (rr1.rr_bMarked != rr2.rr_bMarked) return rr1.rr_bMarked;
  if (rr1.rr_slBytes != rr2.rr_slBytes) return rr1.rr_slBytes > rr2.rr_slBytes;
  if (rr1.rr_ctObjects != rr2.rr_ctObjects) return rr1.rr_ctObjects > rr2.rr_ctObjects;
  if (rr1.rr_ctArrays != rr2.rr_ctArrays) return rr1.rr_ctArrays > rr2.rr_ctArrays;
  return strCompare(rr1.rr_idName.ConstData(), rr2.rr_idName.ConstData()) < 0;
}

void LogRows(const std::vector<CReferenceRow> &arr) {
  conInfo("%1 %2 %3 %4 %5\n", fmtSpec("DataType name", "-34"), fmtSpec("Age", "12"), fmtSpec("Refs", "12"),
          fmtSpec("ArrayRefs", "12"), fmtSpec("Approx. bytes", "12"));
  conInfo(DBG_DASHES);
  UQUAD uqObjects = 0;
  UQUAD uqArrays = 0;
  UQUAD uqBytes = 0;
  for (const CReferenceRow &rr : arr) {
    conInfo("%1 %2 %3 %4 %5\n", fmtSpec(rr.rr_idName, "-34"), fmtSpec(rr.rr_ctOperations, "12"),
            fmtSpec(rr.rr_ctObjects, "12"), fmtSpec(rr.rr_ctArrays, "12"), fmtSpec(rr.rr_slBytes, "12"));
    uqObjects += rr.rr_ctObjects;
    uqArrays += rr.rr_ctArrays;
    uqBytes += rr.rr_slBytes;
  }
  conInfo(DBG_DASHES);
  // The application's total comes from the heap and not from the rows, so it need not equal the
  // sum above it.
  CHeapInfo hi;
  memGetHeapInfo(hi);
  conInfo("Number of datatypes:        %1\n", INDEX(arr.size()));
  conInfo("Number of objects:          %1\n", uqObjects);
  conInfo("Number of arrays:           %1\n", uqArrays);
  conInfo("Memory used by objects:     %1\n", uqBytes);
  conInfo("Memory used by application: %1\n", hi.hi_slTotalAllocated);
}

} // namespace

void dbgDumpReferences() {
  const CString strFileName = filGetFreeNumberedFileName(DBG_DUMP_NAME, 4);
  conTryOpenChannelFile(DBG_DUMP_CHANNEL, strFileName, 'w');
  conDisablePrefix(DBG_DUMP_CHANNEL);
  // A negative age lets every type through, marked or not.
  std::vector<CReferenceRow> arr = CollectRows(Time::FromWholeSeconds(-1));
  std::sort(arr.begin(), arr.end(), RowOrder);
  LogRows(arr);
  conCloseChannelFile(DBG_DUMP_CHANNEL);
}

// TRUE means that the pattern was accepted, even if it matched nothing.
BOOL dbgMarkDataType(const CString &strPattern) {
  if (HasSpace(strPattern)) return FALSE;
  CScopedLock sl(mdtGetTypeTableLock());
  CWatchState &ws = State();
  for (INDEX i = 0; i < ws.ws_atw.Count(); i++) {
    CTypeWatch &tw = ws.ws_atw[i];
    // Skipping types already marked keeps each index in the marked list once.
    if (tw.tw_bMarked || !strMatchesWildcardCase(tw.tw_idName.ConstData(), strPattern)) continue;
    tw.tw_bMarked = TRUE;
    ws.ws_aiMarked.Push(i);
    const CString strEntry = MarkEntry(tw.tw_idName.ConstData());
    // During a rebuild the name is already in the string, so only the flag and the index are set
    // and the order of marking stays.
    if (strFind(ws.ws_strMarkedNames, strEntry) < 0) ws.ws_strMarkedNames += strEntry;
  }
  return TRUE;
}

BOOL dbgUnMarkDataType(const CString &strPattern) {
  if (HasSpace(strPattern)) return FALSE;
  CScopedLock sl(mdtGetTypeTableLock());
  CWatchState &ws = State();
  INDEX i = 0;
  while (i < ws.ws_aiMarked.Count()) {
    CTypeWatch &tw = ws.ws_atw[ws.ws_aiMarked[i]];
    if (!strMatchesWildcardCase(tw.tw_idName.ConstData(), strPattern)) {
      i++;
      continue;
    }
    const CString strEntry = MarkEntry(tw.tw_idName.ConstData());
    const INDEX iEntry = strFind(ws.ws_strMarkedNames, strEntry);
    // Stopping here leaves the types unmarked so far as they are: the work is not undone on
    // failure.
    if (iEntry < 0) return FALSE;
    ws.ws_strMarkedNames.Delete(iEntry, strEntry.Length());
    if (!tw.tw_bMarked) {
      DBG_CODEGUARD_ONCE();
      return FALSE;
    }
    tw.tw_bMarked = FALSE;
    // The last entry takes this one's place and is looked at next.
    const INDEX iLast = ws.ws_aiMarked.Count() - 1;
    // With [4, 7, 9] and i at 0 the list becomes [9, 7] and 9 is tested next. The indices lose the
    // order of marking, which only the string of names keeps.
    ws.ws_aiMarked[i] = ws.ws_aiMarked[iLast];
    ws.ws_aiMarked.Delete(iLast);
  }
  return TRUE;
}

void dbgClearMarkDataTypes() {
  CScopedLock sl(mdtGetTypeTableLock());
  CWatchState &ws = State();
  // The flags are reached through the index list, so they must be reset before it is cleared.
  for (INDEX iMarked : ws.ws_aiMarked) ws.ws_atw[iMarked].tw_bMarked = FALSE;
  ws.ws_aiMarked.Clear();
  ws.ws_strMarkedNames = "";
}

void dbgDumpMarkDataTypes() {
  CString strNames;
  {
    // The names are copied under the lock so that logging runs without it.
    CScopedLock sl(mdtGetTypeTableLock());
    strNames = State().ws_strMarkedNames;
  }
  INDEX iPos = 0;
  while (iPos < strNames.Length()) {
    CString strName;
    const INDEX ctRead = strScanF(strNames.ConstData() + iPos, "%1", &strName);
    // A scan that reads nothing more (spaces alone are left) ends the list.
    if (ctRead <= 0 || strName.IsEmpty()) break;
    conInfo("%1\n", strName);
    // The scan's result serves as the number of characters consumed and moves the position to the
    // next entry.
    iPos += ctRead;
  }
}
