/*
 * Carries macro threads through their statements. StartThread places a thread at a statement and
 * lists it; Run executes the current statement, and while each one reports that it is done, Next
 * moves the thread on, until there is no further statement and Finish resumes a waiting parent.
 * Statements and expressions find their thread, variables and instances through the current-run
 * globals, so code that enters a thread first saves those globals and puts them back afterwards.
 * Threads are entered in three ways: by the host's RunAll, by a signal that ends a latent block,
 * and by macSendEvent for threads registered for an event.
 */
#include "engine/macro/MacroInterpreter.h"

#include "engine/macro/MacroProgram.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/meta/Object.h"
#include "core/resources/MetaHandle.h"

#include <algorithm>
#include <unordered_map>

namespace {

CMacroWorldHooks _mwhHooks;

CMacroThread *_pmtCurrent = nullptr;
CMacroInterpreterImp *_pmiiCurrent = nullptr;
// Counted while current, so that a program whose last other reference goes during a run lives to its end.
Ptr<CMacroProgram> _pmpCurrentRun;
IDENT _idCurrentEvent;
CObject *_pobCurrentSender = nullptr;
Handle<CObject> _hobLastSender;
// Raised by CMacroLatentID::Begin and lowered only through macSetLatentBegun. To learn whether a
// call opened a latent block, clear the flag before the call and read it after. It is not part of
// CMacroRunContext, so a nested run can raise it too.
BOOL _bLatentBegun = FALSE;

// How many statements one run of a thread executes before it yields, and how deep runs may nest (a thread
// that resumes or wakes another runs it on its own stack).
constexpr INDEX STEP_LIMIT = 10000;
constexpr INDEX NESTING_LIMIT = 32;
INDEX _ctNesting = 0;
// Threads that have not finished, per interpreter: a macro that runs itself without end would otherwise
// start threads without end.
constexpr INDEX THREAD_LIMIT = 1024;

// Callers save a CMacroRunContext first, as the former values are overwritten. The thread must not
// be null.
void MakeCurrent(CMacroThread *pmt) {
  _pmtCurrent = pmt;
  _pmiiCurrent = pmt->GetInterpreterImp();
  _pmpCurrentRun = pmt->mt_pmpMacro;
}

} // namespace

CMacroRunContext CMacroRunContext::Save() { return {_pmtCurrent, _pmiiCurrent, _pmpCurrentRun}; }

void CMacroRunContext::Restore() const {
  _pmtCurrent = rc_pmt;
  _pmiiCurrent = rc_pmii;
  _pmpCurrentRun = rc_pmp;
}

void macSetWorldHooks(const CMacroWorldHooks &mwh) { _mwhHooks = mwh; }
CMacroDomain *macGetCurrentDomain() {
  // Each hook is tested by itself, so a host may install only some of them and the others keep
  // their defaults.
  return _mwhHooks.mwh_pfGetDomain != nullptr ? _mwhHooks.mwh_pfGetDomain() : nullptr;
}
Time macGetSimulationTime() {
  return _mwhHooks.mwh_pfGetSimulationTime != nullptr ? _mwhHooks.mwh_pfGetSimulationTime() : Time();
}
BOOL macIsClientSide() { return _mwhHooks.mwh_pfIsClientSide != nullptr && _mwhHooks.mwh_pfIsClientSide(); }

CMacroThread *macGetCurrentThread() { return _pmtCurrent; }
CMacroInterpreterImp *macGetCurrentInterpreterImp() { return _pmiiCurrent; }
CMacroProgram *macGetCurrentRunProgram() { return _pmpCurrentRun; }
IDENT macGetCurrentEvent() { return _idCurrentEvent; }
CObject *macGetCurrentEventSender() { return _pobCurrentSender; }
Handle<CObject> macGetLastEventSender() { return _hobLastSender; }
BOOL macGetLatentBegun() { return _bLatentBegun; }
void macSetLatentBegun(BOOL b) { _bLatentBegun = b; }
INDEX macGetStepLimit() { return STEP_LIMIT; }
INDEX macGetNestingLimit() { return NESTING_LIMIT; }
INDEX macGetThreadLimit() { return THREAD_LIMIT; }

// ------------------------------------------------------------------------------------------------ instances

namespace {

// Expression and statement instances live in parallel lists of the current thread, keyed by the segment's ID.
template <class TInstance, class TSegment>
TInstance *FindOrCreateInstance(CMacroOwnedList<TInstance> &aInstances, INDEX TInstance::*piID,
                                const TSegment *pseg, const char *strNoTypeWarning, BOOL &bCreated) {
  // The ID alone decides the match, so segments sharing an ID would share one instance. The
  // pointer to member lets the same search serve both kinds of instance.
  for (TInstance *pinst : aInstances) {
    if (pinst->*piID == pseg->mcs_iID) return pinst;
  }
  TInstance *pinst = pseg->NewInstance();
  if (pinst == nullptr) {
    conWarning(strNoTypeWarning, strPrintF("%1Instance", pseg->GetClassName()));
    return nullptr;
  }
  (*pinst).*piID = pseg->mcs_iID;
  aInstances.emplace_back(pinst);
  bCreated = TRUE;
  return pinst;
}

template <class TInstance>
void RemoveInstance(CMacroOwnedList<TInstance> &aInstances, INDEX TInstance::*piID, INDEX iID) {
  for (TInstance *pinst : aInstances) {
    if (pinst->*piID != iID) continue;
    // Taken out before it is destroyed: its destructor may ask for instances of the same thread.
    aInstances.Remove(pinst);
    macDeleteOwned(pinst);
    // The list has just changed under the loop, so the iteration must not go on.
    return;
  }
}

} // namespace

CMacroExpressionInstance *macGetExpressionInstance(const CMacroExpression *pme, BOOL &bCreated) {
  bCreated = FALSE;
  CMacroThread *pmt = _pmtCurrent;
  // Unnumbered segments all carry -1, so state stored under it would be mixed between them.
  if (pme->mcs_iID == -1 || pmt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return FindOrCreateInstance(pmt->mt_ceiExpressions, &CMacroExpressionInstance::mei_iID, pme,
                              "Can't find data type for expression instance class: %1.", bCreated);
}

void macRemoveExpressionInstance(const CMacroExpression *pme) {
  if (_pmtCurrent == nullptr) return;
  RemoveInstance(_pmtCurrent->mt_ceiExpressions, &CMacroExpressionInstance::mei_iID, pme->mcs_iID);
}

CMacroStatementInstance *macGetStatementInstance(const CMacroStatement *pms, BOOL &bCreated) {
  bCreated = FALSE;
  CMacroThread *pmt = _pmtCurrent;
  if (pms->mcs_iID == -1 || pmt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return FindOrCreateInstance(pmt->mt_csiStatements, &CMacroStatementInstance::msi_iID, pms,
                              "Can't find data type for statement instance class: %1.", bCreated);
}

void macRemoveStatementInstance(const CMacroStatement *pms) {
  if (_pmtCurrent == nullptr) return;
  RemoveInstance(_pmtCurrent->mt_csiStatements, &CMacroStatementInstance::msi_iID, pms->mcs_iID);
}

// OnLeave and OnEnter both run before the position changes, so during either call the thread still
// reports the old statement. A null statement leaves the thread without a position, which makes
// Run finish it.
void macSetCurrentStatement(CMacroStatement *pms) {
  CMacroThread *pmt = _pmtCurrent;
  if (pmt == nullptr) return;
  if (CMacroStatement *pmsOld = pmt->GetCurrentStatement()) pmsOld->OnLeave();
  if (pms != nullptr) pms->OnEnter();
  macSetCurrentStatementDirect(pms);
}

void macSetCurrentStatementDirect(CMacroStatement *pms) {
  CMacroThread *pmt = _pmtCurrent;
  if (pmt == nullptr) return;
  // The statement caches its own handle; when that no longer leads back to this very object, a new
  // one is taken.
  if (pms != nullptr && hdlGetObject(pms->ms_ulHandle) != pms) pms->ms_ulHandle = hdlGetHandle(pms);
  pmt->mt_hmsCurrentStatement.SetHandle(pms != nullptr ? pms->ms_ulHandle : 0);
  // The ID is kept beside the handle because AfterLoad finds the statement again by ID.
  pmt->mt_iCurrentStatement = pms != nullptr ? pms->mcs_iID : -1;
}

// ---------------------------------------------------------------------------------------------------- latent

BOOL CMacroLatentID::IsValid() const {
  return mlid_ctLatentBlock >= 0 && mlid_hThread.Get() != nullptr;
}

void CMacroLatentID::Begin() {
  if (macIsClientSide()) return;
  // An ID that still holds an open block resumes that thread before it is overwritten, as its
  // waiter could no longer be reached through this ID afterwards.
  Signal();
  CMacroThread *pmt = _pmtCurrent;
  if (pmt == nullptr) return;
  mlid_hThread = pmt;
  pmt->mt_ctLatentBlock++;
  // The number tells blocks of one thread apart. The first block gets 1; if another ID then opens
  // a second, the thread is at 2, and a late Signal of the first is ignored because 1 is not 2.
  mlid_ctLatentBlock = pmt->mt_ctLatentBlock;
  // The flag holds back only later calls of Run. A loop already running does not test it, so the
  // statement that opened the block has to report from Execute that it is not done.
  pmt->mt_bBlockedByLatent = TRUE;
  _bLatentBegun = TRUE;
}

void CMacroLatentID::Signal() {
  if (macIsClientSide() || !IsValid()) return;
  CMacroThread *pmt = mlid_hThread.Get();
  CMacroStatement *pms = pmt->GetCurrentStatement();
  if (!pmt->mt_bBlockedByLatent || mlid_ctLatentBlock != pmt->mt_ctLatentBlock || pms == nullptr) return;
  if (_pmtCurrent != nullptr && _pmtCurrent->GetCurrentStatement() == pms) return;
  const CMacroRunContext rc = CMacroRunContext::Save();
  // Next and the calls it leads to act on the current thread, so the waiting thread has to be made
  // current before it is moved.
  MakeCurrent(pmt);
  pmt->mt_bBlockedByLatent = FALSE;
  // Cleared before the thread goes on, because the resumed code may open a new block on this same
  // ID, which a later Reset would wipe out.
  Reset();
  // The signal counts as the end of the blocked statement, so the thread moves past it. If nothing
  // follows, the thread is finished and its own parent is signalled, which lets a chain of latent
  // starts unwind.
  if (!pms->Next()) {
    if (pmt->mt_mlidParent.IsValid()) pmt->mt_mlidParent.Signal();
    pmt->mt_bDeleted = TRUE;
  } else {
    // Too deep to run here (Run refuses), the thread goes on at its host's next run.
    pmt->Run();
  }
  rc.Restore();
}

// ---------------------------------------------------------------------------------------------------- thread

CMacroThread::~CMacroThread() {
  const CMacroRunContext rc = CMacroRunContext::Save();
  // The lists are emptied here, with this thread current, because destructors of instances may ask
  // for other instances of their thread. Left to the member destructors, that would happen after
  // the context was restored.
  _pmtCurrent = this;
  _pmiiCurrent = GetInterpreterImp();
  mt_ceiExpressions.clear();
  mt_csiStatements.clear();
  mt_cVariables.clear();
  // Registrations that outlived their expressions would point at a dead thread.
  if (CMacroDomain *pmd = macGetCurrentDomain()) {
    auto &a = pmd->md_ateEvents;
    a.erase(std::remove_if(a.begin(), a.end(), [this](const CThreadEvent &te) {
                             return te.te_hThread.Get() == this || te.te_hThread.Get() == nullptr;
                           }),
            a.end());
  }
  rc.Restore();
}

void CMacroThread::Run() {
  if (macIsClientSide() || mt_bDeleted || !mt_bAllowExecution) return;
  if (_ctNesting >= NESTING_LIMIT) return;
  // From here on the method must reach its end: the nesting count and the saved context are undone
  // only there, so the loop leaves by break and not by return.
  _ctNesting++;
  const CMacroRunContext rc = CMacroRunContext::Save();
  MakeCurrent(this);
  if (!mt_bExecutedAtLeastOnce) {
    // Later statements are entered through macSetCurrentStatement; the first was set directly by
    // StartThread, so its OnEnter is made up for here, once.
    if (CMacroStatement *pms = GetCurrentStatement()) pms->OnEnter();
    mt_bExecutedAtLeastOnce = TRUE;
  }
  // Handlers are checked even for a blocked thread. They may move or finish it, so the condition
  // below reads the statement and the flags afresh.
  if (CMacroStatement *pms = GetCurrentStatement()) pms->CheckHandlers();
  // Outside an event a thread runs unless a latent block holds it; during an event only a thread
  // marked as waiting runs.
  const BOOL bEvent = !_idCurrentEvent.IsEmpty();
  if (GetCurrentStatement() != nullptr && !mt_bDeleted && mt_bAllowExecution &&
      ((!bEvent && !mt_bBlockedByLatent) || (bEvent && mt_bBlockedByWait))) {
    BOOL bStarting = mt_bYielded;
    mt_bYielded = FALSE;
    BOOL bDone = GetCurrentStatement()->Execute(bStarting);
    // Counts the statement just executed. After the 10000th and its Next, the count becomes 10001
    // and passes the limit, so the thread stops on a statement not yet executed. mt_bYielded then
    // makes the next run pass TRUE to Execute for it, as the loop would have done.
    INDEX ctSteps = 1;
    while (bDone && !mt_bDeleted && mt_bAllowExecution) {
      // A statement that went from under the thread (its program was changed) ends the thread.
      CMacroStatement *pms = GetCurrentStatement();
      if (pms == nullptr || !pms->Next()) {
        Finish();
        break;
      }
      if (mt_bDeleted) break;
      if (++ctSteps > STEP_LIMIT) {
        // A loop without waits must not hold the engine: go on from here at the next run.
        mt_bYielded = TRUE;
        break;
      }
      CMacroStatement *pmsNext = GetCurrentStatement();
      if (pmsNext == nullptr) {
        Finish();
        break;
      }
      bDone = pmsNext->Execute(TRUE);
    }
  }
  rc.Restore();
  _ctNesting--;
}

// Signalling may run the waiting parent right here, on this stack. The signal resets the parent
// ID, so a second Finish does not resume the same block again. The thread is only marked, not
// destroyed, so a Run still in progress may go on using it.
void CMacroThread::Finish() {
  if (mt_mlidParent.IsValid()) mt_mlidParent.Signal();
  mt_bDeleted = TRUE;
}

namespace {

// Finds the first statement of a program with a segment ID.
class CStatementFinder : public CMacroSegmentVisitor {
public:
  INDEX sf_iID;
  CMacroStatement *sf_pms = nullptr;
  explicit CStatementFinder(INDEX iID) : sf_iID(iID) {}
  void Visit(CMacroCodeSegment *pmcs) override {
    if (sf_pms != nullptr || pmcs->mcs_iID != sf_iID) return;
    sf_pms = dynamic_cast<CMacroStatement *>(pmcs);
  }
};

} // namespace

void CMacroThread::AfterLoad() {
  // Reading the reference resolves a proxy: the reference then holds the actual program.
  CMacroProgram *pmp = mt_pmpMacro.Get();
  // Cleared first, so that a missing program or an ID no longer found leaves no statement instead
  // of a stale one.
  mt_hmsCurrentStatement = Handle<CMacroStatement>();
  if (pmp == nullptr || mt_iCurrentStatement == -1) return;
  CStatementFinder sf(mt_iCurrentStatement);
  pmp->Accept(sf);
  mt_hmsCurrentStatement = sf.sf_pms;
}

void CMacroThread::Evaluate(CObjectExpression *poe, CVariant &vntOut) {
  if (poe == nullptr) {
    vntOut = CVariant();
    return;
  }
  poe->Evaluate(vntOut);
}

void CMacroVariableInstance::AfterLoad() {
  if (!mvi_vntValue.IsVoid() || mvi_pobObject == nullptr) return;
  mvi_vntValue = CVariant::FromHandle(CMetaHandle(mvi_pobObject, mvi_pobObject->mdGetDataType()));
  mvi_pobObject = nullptr;
}

// The thread's own variables are searched before the globals, so a thread variable hides a global
// of the same name.
CMacroVariableInstance *CMacroThread::FindVariable(IDENT idName) {
  for (CMacroVariableInstance *pmvi : mt_cVariables) {
    if (pmvi->mvi_idName == idName) return pmvi;
  }
  if (CMacroInterpreterImp *pmii = GetInterpreterImp()) return pmii->FindGlobalVariable(idName);
  return nullptr;
}

void CMacroThread::GetVariableValue(IDENT idName, CVariant &vntOut) {
  CMacroVariableInstance *pmvi = FindVariable(idName);
  vntOut = pmvi != nullptr ? pmvi->mvi_vntValue : CVariant();
}

void CMacroThread::SetVariable(IDENT idName, const CVariant &vnt) {
  // The lookup includes globals, so an existing global is changed in place; only a name found
  // nowhere becomes a new variable, and it belongs to this thread.
  if (CMacroVariableInstance *pmvi = FindVariable(idName)) {
    pmvi->mvi_vntValue = vnt;
    return;
  }
  CMacroVariableInstance *pmvi = memNew<CMacroVariableInstance>();
  pmvi->mvi_idName = idName;
  CMacroInterpreterImp *pmii = GetInterpreterImp();
  pmvi->mvi_iID = pmii != nullptr ? pmii->mi_ctIDCounter++ : -1;
  pmvi->mvi_vntValue = vnt;
  mt_cVariables.emplace_back(pmvi);
}

// ------------------------------------------------------------------------------------------------ interpreter

CMacroInterpreterImp::~CMacroInterpreterImp() {
  // Threads go first, so the globals still exist while the thread destructors run.
  mi_cThreads.clear();
  mi_cVariables.clear();
}

CMacroThread *CMacroInterpreterImp::StartThread(CMacroProgram *pmp, CMacroStatement *pmsStart, const CVariant &vntThis,
                                                BOOL bLatent) {
  if (macIsClientSide() || pmsStart == nullptr) return nullptr;
  // Finished threads may still be in the list, so only those not marked deleted count towards the
  // limit.
  INDEX ctLive = 0;
  for (const CMacroThread *pmtOld : mi_cThreads) ctLive += pmtOld->mt_bDeleted ? 0 : 1;
  if (ctLive >= THREAD_LIMIT) {
    conWarning("Macro thread not started: %1 macro threads are running.\n", ctLive);
    return nullptr;
  }
  CMacroThread *pmt = memNew<CMacroThread>();
  pmt->mt_hmsThreadStartStatement = pmsStart;
  pmt->mt_hmsCurrentStatement = pmsStart;
  pmt->mt_iCurrentStatement = pmsStart->mcs_iID;
  // Begin acts on the current thread, the starter, and not on the new one. The new thread keeps
  // the starter's block as its parent and signals it on finishing. With no current thread the ID
  // stays invalid and nothing is blocked.
  if (bLatent) pmt->mt_mlidParent.Begin();
  pmt->mt_vntThis = vntThis;
  pmt->mt_pmiiMacroInterpreterImp = this;
  pmt->mt_pmpMacro = pmp;
  mi_cThreads.emplace_back(pmt);
  return pmt;
}

void CMacroInterpreterImp::FinishAllThreads() {
  // Finish can resume a parent that starts further threads, so the loop uses an index and reads
  // the count anew each time; threads added meanwhile are finished too.
  for (INDEX i = 0; i < mi_cThreads.Count(); i++) mi_cThreads[i]->Finish();
}

CMacroVariableInstance *CMacroInterpreterImp::FindGlobalVariable(IDENT idName) {
  for (CMacroVariableInstance *pmvi : mi_cVariables) {
    if (pmvi->mvi_idName == idName) return pmvi;
  }
  return nullptr;
}

BOOL CMacroInterpreterImp::HasGlobalVariable(IDENT idName) const {
  return const_cast<CMacroInterpreterImp *>(this)->FindGlobalVariable(idName) != nullptr;
}

void CMacroInterpreterImp::SetGlobalVariable(IDENT idName, const CVariant &vnt) {
  if (CMacroVariableInstance *pmvi = FindGlobalVariable(idName)) {
    pmvi->mvi_vntValue = vnt;
    return;
  }
  CMacroVariableInstance *pmvi = memNew<CMacroVariableInstance>();
  pmvi->mvi_idName = idName;
  pmvi->mvi_iID = mi_ctIDCounter++;
  pmvi->mvi_vntValue = vnt;
  mi_cVariables.emplace_back(pmvi);
}

// The back-reference is a handle, which only an object on the engine heap can be given: an interpreter on
// the stack or inside another object leaves it null, and nothing of the run time reads it.
CMacroInterpreter::CMacroInterpreter() : mi_pmii(macNew<CMacroInterpreterImp>()) {}

CMacroInterpreter::~CMacroInterpreter() {
  mi_pmii->mi_bDeleteSelf = TRUE;
  // Deferred while a run is inside it: whoever raised the count frees it.
  if (mi_pmii->mi_ctRecursionPass >= 1) mi_pmii.release();
}

CMacroThread *CMacroInterpreter::StartFunction(CMacroProgram *pmp, IDENT idFunction, const CVariant &vntThis) {
  CMacroFunction *pmf = pmp != nullptr ? pmp->FindFunction(idFunction) : nullptr;
  if (pmf == nullptr || pmf->mf_pmsbStatementBlock == nullptr) return nullptr;
  const CMacroRunContext rc = CMacroRunContext::Save();
  _pmtCurrent = nullptr;
  // Started without a latent block, so the new thread has no parent to resume and the caller's
  // thread, if there is one, is not held up.
  CMacroThread *pmt = mi_pmii->StartThread(pmp, pmf->mf_pmsbStatementBlock.get(), vntThis, FALSE);
  rc.Restore();
  return pmt;
}

void CMacroInterpreter::RunAll() {
  // Threads started during this round run in the next one, so a macro that starts itself cannot keep the
  // round going.
  const INDEX ctThreads = mi_pmii->mi_cThreads.Count();
  // The fixed count relies on no thread leaving the list during the round. A finished one is
  // merely marked, and Run returns at once for it.
  for (INDEX i = 0; i < ctThreads; i++) mi_pmii->mi_cThreads[i]->Run();
}

// ------------------------------------------------------------------------------------------------------ events

ULONG macAddThreadEvent(CObject *pobObject, CMacroThread *pmt, IDENT idEvent) {
  CMacroDomain *pmd = macGetCurrentDomain();
  if (pmd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return ULONG(-1);
  }
  CThreadEvent te;
  te.te_hobObject = pobObject;
  te.te_hThread = pmt;
  te.te_idEvent = idEvent;
  // Counting up before use makes 1 the first ID. A thread may register for the same event more
  // than once, and the ID tells macRemoveThreadEvent which registration to drop.
  te.te_ulEventID = ++pmd->md_ulUniqueEventID;
  pmd->md_ateEvents.push_back(te);
  return te.te_ulEventID;
}

void macRemoveThreadEvent(CMacroThread *pmt, IDENT idEvent, ULONG ulEventID) {
  CMacroDomain *pmd = macGetCurrentDomain();
  if (pmd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  auto &a = pmd->md_ateEvents;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i].te_hThread.Get() == pmt && a[i].te_idEvent == idEvent && a[i].te_ulEventID == ulEventID) {
      // The last entry fills the gap, which avoids shifting the rest but changes their order, and
      // with it the order in which macSendEvent runs threads.
      a[i] = a.back();
      a.pop_back();
      return;
    }
  }
}

void macSendEvent(CObject *pobSender, IDENT idEvent) {
  if (macIsClientSide()) return;
  const IDENT idSavedEvent = _idCurrentEvent;
  CObject *pobSavedSender = _pobCurrentSender;
  _idCurrentEvent = idEvent;
  _pobCurrentSender = pobSender;
  // Unlike the event and sender above, this is not put back at the end, so it still names the
  // sender after delivery.
  _hobLastSender = pobSender;
  CMacroDomain *pmd = macGetCurrentDomain();
  if (pmd == nullptr) {
    DBG_CODEGUARD_ONCE();
  } else {
    // Threads are gathered before any of them runs, since a run may add or remove registrations
    // and so upset a loop over md_ateEvents. A thread registered twice for the event is gathered
    // once, and a null sender matches no registration.
    std::vector<Handle<CMacroThread>> apmt;
    for (const CThreadEvent &te : pmd->md_ateEvents) {
      if (te.te_idEvent != idEvent || te.te_hobObject.Get() != pobSender || pobSender == nullptr) continue;
      if (te.te_hThread.Get() == nullptr) continue;
      if (std::find(apmt.begin(), apmt.end(), te.te_hThread) == apmt.end()) apmt.push_back(te.te_hThread);
    }
    // A run may end an interpreter (an engine function can): only threads that still live are run.
    for (const Handle<CMacroThread> &hmt : apmt) {
      if (CMacroThread *pmt = hmt.Get()) pmt->Run();
    }
  }
  _idCurrentEvent = idSavedEvent;
  _pobCurrentSender = pobSavedSender;
}
