#include "core/resources/ResourceTasks.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Mutex.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/Registration.h"
#include "core/platform/Threads.h"
#include "core/resources/Resource.h"

#include <exception>
#include <new>
#include <vector>

MD_MODULE("Core");

MD_BEGIN_CLASS(CResourceTask, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

namespace {

constexpr INDEX TASK_LIST_GROW_STEP = 16;

// The tasks of one resource, in the order they were posted.
struct CPendingEntry {
  CResource *pe_prs = nullptr;
  CStaticStackArray<CResourceTask *> pe_aptask;
};

struct CPendingTable {
  CMutex pt_mx;
  std::vector<CPendingEntry> pt_aEntries;
};

// Built on first use and never destroyed: resources are still destroyed while statics are.
CPendingTable &Table() {
  alignas(CPendingTable) static unsigned char s_aubStorage[sizeof(CPendingTable)];
  static CPendingTable *s_ppt = new (s_aubStorage) CPendingTable();
  return *s_ppt;
}

INDEX FindEntry(const CPendingTable &pt, const CResource *prs) {
  for (size_t i = 0; i < pt.pt_aEntries.size(); i++) {
    if (pt.pt_aEntries[i].pe_prs == prs) return INDEX(i);
  }
  return -1;
}

// The last entry takes the removed one's place.
void RemoveEntry(CPendingTable &pt, INDEX iEntry) {
  pt.pt_aEntries[size_t(iEntry)] = std::move(pt.pt_aEntries.back());
  pt.pt_aEntries.pop_back();
}

void LogTaskFailure(const char *strMessage) {
  conError("Resource task failed: %1\n", strMessage);
}

// A task that throws must not stop the tasks queued behind it.
void RunAndDelete(CResourceTask *ptask, CResource *prs) {
  try {
    ptask->Execute(prs);
  } catch (const CException &ex) {
    LogTaskFailure(ex.GetMessage());
  } catch (const std::exception &ex) {
    LogTaskFailure(ex.what());
  }
  memDeleteObject(ptask);
}

bool IsTableEmpty() {
  CPendingTable &pt = Table();
  CScopedLock sl(pt.pt_mx);
  return pt.pt_aEntries.empty();
}

} // namespace

CResourceTask::~CResourceTask() {}

BOOL resIsMainThread() {
  return thrGetCurrentThreadId() == thrGetMainThreadId();
}

void resPostResourceTask(CResource *prs, CResourceTask *ptask) {
  if (ptask == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CPendingTable &pt = Table();
  CScopedLock slReferences(soGetReferenceLock());
  CScopedLock sl(pt.pt_mx);
  if (resIsMainThread()) {
    RunAndDelete(ptask, prs);
    return;
  }
  INDEX iEntry = FindEntry(pt, prs);
  if (iEntry < 0) {
    pt.pt_aEntries.emplace_back();
    pt.pt_aEntries.back().pe_prs = prs;
    pt.pt_aEntries.back().pe_aptask.ssa_ctGrowStep = TASK_LIST_GROW_STEP;
    iEntry = INDEX(pt.pt_aEntries.size()) - 1;
  }
  pt.pt_aEntries[size_t(iEntry)].pe_aptask.Push(ptask);
  if (prs != nullptr) prs->so_ulFlags |= SOF_RESOLVE;
}

INDEX resRunPendingTasks() {
  // The common case, nothing queued, takes no global lock.
  if (IsTableEmpty()) return 0;
  CPendingTable &pt = Table();
  CScopedLock slReferences(soGetReferenceLock());
  CScopedLock sl(pt.pt_mx);
  INDEX ctRun = 0;
  // A task may post or drop tasks: the first entry is looked up again after every task.
  while (!pt.pt_aEntries.empty()) {
    CPendingEntry &pe = pt.pt_aEntries.front();
    CStaticStackArray<CResourceTask *> &aptask = pe.pe_aptask;
    if (aptask.Count() == 0) {
      RemoveEntry(pt, 0);
      continue;
    }
    CResourceTask *ptask = aptask[0];
    aptask[0] = aptask[aptask.Count() - 1];
    aptask.ssa_ctUsed--;
    RunAndDelete(ptask, pe.pe_prs);
    ctRun++;
  }
  return ctRun;
}

INDEX resDropPendingTasks(CResource *prs) {
  CPendingTable &pt = Table();
  CScopedLock slReferences(soGetReferenceLock());
  CScopedLock sl(pt.pt_mx);
  const INDEX iEntry = FindEntry(pt, prs);
  if (iEntry < 0) return 0;
  CStaticStackArray<CResourceTask *> aptask = std::move(pt.pt_aEntries[size_t(iEntry)].pe_aptask);
  RemoveEntry(pt, iEntry);
  for (CResourceTask *ptask : aptask)
    memDeleteObject(ptask);
  return aptask.Count();
}

void resObjectMoved(CResource *prsOld, CResource *prsNew) {
  CPendingTable &pt = Table();
  CScopedLock slReferences(soGetReferenceLock());
  CScopedLock sl(pt.pt_mx);
  const INDEX iEntry = FindEntry(pt, prsOld);
  if (iEntry < 0) return;
  pt.pt_aEntries[size_t(iEntry)].pe_prs = prsNew;
  // The new resource must send the main thread to its queue as the old one would have.
  if (prsNew != nullptr) prsNew->so_ulFlags |= SOF_RESOLVE;
}
