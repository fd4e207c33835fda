/*
 * Compares the stock with an earlier moment by file path. resStoreStockState keeps the sorted
 * paths in one global record, and resDisplayStockDiff takes the present files, drops those whose
 * paths are recorded and lists the rest with their resources. The record holds texts and not file
 * pointers, so it does not depend on the recorded files staying in the stock.
 */
#include "core/resources/StockDiagnostics.h"

#include "core/base/Console.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/CallStub.h"
#include "core/meta/Globals.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceLoader.h"
#include "core/resources/ResourceStock.h"

#include <algorithm>

MD_MODULE("Core");

MD_FUNCTION(resStoreStockState, MGF_COMPLETION);
MD_FUNCTION(resDisplayStockDiff, MGF_COMPLETION);
MD_FUNCTION(resDumpRefHolderStack, MGF_COMPLETION);

namespace {

constexpr INDEX RECORD_GROW_STEP = 16;

// The one record; replaced by the next, never freed otherwise.
CStaticStackArray<CString> *g_pastrRecord = nullptr;

// The stock's files sorted by path; under the stock lock.
CStaticStackArray<CResourceFile *> SortedFiles() {
  CStaticStackArray<CResourceFile *> aprf;
  for (CResourceFile *prf : resGetFiles())
    aprf.Push(prf);
  resSortFilesByPath(aprf);
  return aprf;
}

// Runs under the caller's stock lock. The reference count shows how many references still hold the
// resource.
void ListFile(CResourceFile *prf) {
  conInfo("%1.\n", prf->GetFileName());
  for (CResource *prs : prf->rf_crsShared) {
    const CDataType *pdt = prs->mdGetDataType();
    conInfo("  Type = '%1', RefCount = '%2', Name = '%3', ID = '%4'\n",
            pdt != nullptr ? pdt->GetNameText() : "NoType", prs->so_slReferences, prs->GetName(),
            prs->rs_iID);
  }
}

} // namespace

void resStoreStockState() {
  memDelete(g_pastrRecord);
  g_pastrRecord = nullptr;
  // Loading is paused before the stock lock is taken and resumed after the inner block has
  // released it.
  resPauseLoading();
  CStaticStackArray<CString> *pastr = memNew<CStaticStackArray<CString>>();
  pastr->ssa_ctGrowStep = RECORD_GROW_STEP;
  {
    CStockLock sl;
    const CStaticStackArray<CResourceFile *> aprf = SortedFiles();
    pastr->Resize(aprf.Count());
    for (CResourceFile *prf : aprf)
      pastr->Push(prf->GetFileName());
  }
  resResumeLoading();
  g_pastrRecord = pastr;
  conInfo("Stock state recorded. Stock diff can be later examined with resDisplayStockDiff() call.\n");
}

// The lock is held until the listing ends, because the array holds plain pointers to the stock's
// files. With "a" and "b" recorded and "b" and "c" in the stock, only "c" is listed: a file that
// has left the stock is not reported.
void resDisplayStockDiff() {
  CStockLock sl;
  if (g_pastrRecord == nullptr) {
    conInfo("Nothing to compare stock state with. Use resStoreStockState() to record stock state.\n");
    return;
  }
  CStaticStackArray<CResourceFile *> aprf = SortedFiles();
  resRemoveRecordedFiles(aprf, *g_pastrRecord);
  if (aprf.Count() == 0) {
    conInfo("No diff in stock.\n");
    return;
  }
  for (CResourceFile *prf : aprf)
    ListFile(prf);
}

void resDumpRefHolderStack() {
  conError("Reference count tracker isn't enabled.\n");
}

CStaticStackArray<CString> *resGetStockFileNames() {
  CStockLock sl;
  const CStaticStackArray<CResourceFile *> aprf = SortedFiles();
  CStaticStackArray<CString> *pastr = memNew<CStaticStackArray<CString>>();
  pastr->ssa_ctGrowStep = RECORD_GROW_STEP;
  for (CResourceFile *prf : aprf)
    pastr->Push(prf->GetFileName());
  return pastr;
}

void resSortFilesByPath(CStaticStackArray<CResourceFile *> &aprf) {
  // The sort is stable: paths that differ only in case compare equal and keep the order they came
  // in.
  std::stable_sort(aprf.begin(), aprf.end(), [](const CResourceFile *prf1, const CResourceFile *prf2) {
    return strCompareNoCase(prf1->GetFileName(), prf2->GetFileName()) < 0;
  });
}

// A linear search that does not rely on the paths being sorted; resRemoveRecordedFiles runs it
// once for each file.
INDEX resFindPath(const CStaticStackArray<CString> &astrPaths, const CString &strPath) {
  for (INDEX i = 0; i < astrPaths.Count(); i++) {
    if (astrPaths[i].EqualsNoCase(strPath)) return i;
  }
  return -1;
}

void resRemoveRecordedFiles(CStaticStackArray<CResourceFile *> &aprf,
                            const CStaticStackArray<CString> &astrRecord) {
  // The kept files are gathered apart and assigned at the end, so the array does not change while
  // it is walked.
  CStaticStackArray<CResourceFile *> aprfKept;
  for (CResourceFile *prf : aprf) {
    if (resFindPath(astrRecord, prf->GetFileName()) < 0) aprfKept.Push(prf);
  }
  aprf = aprfKept;
}
