#pragma once
// The run time of macro programs: an interpreter owned by a host, threads that walk through statements,
// thread and global variables, per-thread state of statements and expressions, latent blocks (a thread
// waiting for another thread or call to end), and events that objects send to waiting threads through the
// world's macro domain. A thread runs synchronously when it is run, resumed or woken; there is no scheduler.
//
// The run-time context (current thread, interpreter, program, event and sender) is a set of globals that
// every run, resume and delivery saves and restores, so runs nest on the calling thread.
//
// One macro must not hang the engine: a run executes at most macGetStepLimit() statements and then yields
// (the thread goes on from there at its next run), and runs nest at most macGetNestingLimit() deep (a
// thread woken deeper is left ready for its host's next run instead of running on the stack); an
// interpreter keeps at most macGetThreadLimit() unfinished threads, so a macro that runs itself without end
// cannot start threads without end.

#include "engine/macro/MacroCode.h"
#include "engine/macro/MacroOwned.h"
#include "engine/macro/MacroProgram.h"

#include "core/base/Ident.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "core/resources/SmartObject.h"
#include "core/resources/Variant.h"
#include "core/meta/Object.h"

#include <memory>
#include <vector>

class CMacroInterpreter;
class CMacroInterpreterImp;
class CMacroProgram;
class CMacroThread;
class CObject;

// The per-thread state of an expression or a statement, keyed by the segment's ID. A concrete class is
// registered under its segment's class name with "Instance" appended, so a stored thread reads it back.
class CMacroExpressionInstance : public CObject {
  MD_DECLARE_CLASS(CMacroExpressionInstance)
public:
  INDEX mei_iID = -1;
};

class CMacroStatementInstance : public CObject {
  MD_DECLARE_CLASS(CMacroStatementInstance)
public:
  INDEX msi_iID = -1;
};

struct CMacroVariableInstance {
  MD_DECLARE_STRUCT(CMacroVariableInstance)
public:
  IDENT mvi_idName;
  INDEX mvi_iID = -1;
  // An object that an older stored state kept in place of a value; AfterLoad turns it into the value.
  CObject *mvi_pobObject = nullptr;
  CVariant mvi_vntValue;

  // A void value with an object set becomes a handle of that object (with its own data type), and the
  // object is cleared.
  void AfterLoad();
};

// A latent block of a thread: valid while the thread lives and the block number is not negative. The
// handle resolves to null once the thread is gone, so an ID kept past its thread's end (an engine function
// that holds it may outlive the interpreter) never reaches a thread made later.
struct CMacroLatentID {
  MD_DECLARE_STRUCT(CMacroLatentID)
public:
  Handle<CMacroThread> mlid_hThread;
  INDEX mlid_ctLatentBlock = -1;

  BOOL IsValid() const;
  void Reset() {
    mlid_hThread = Handle<CMacroThread>();
    mlid_ctLatentBlock = -1;
  }
  // Opens a new latent block on the current thread and blocks it.
  void Begin();
  // Resumes the thread when this is still its latest block.
  void Signal();
};

class CMacroThread : public CObject {
  MD_DECLARE_CLASS(CMacroThread)
public:
  CMacroOwnedList<CMacroExpressionInstance> mt_ceiExpressions;
  CMacroOwnedList<CMacroStatementInstance> mt_csiStatements;
  CMacroOwnedList<CMacroVariableInstance> mt_cVariables;
  // Counted: the host may let its last reference go while the thread still waits in the program.
  Ptr<CMacroProgram> mt_pmpMacro;
  INDEX mt_iCurrentStatement = -1;
  Handle<CMacroStatement> mt_hmsCurrentStatement;
  BOOL mt_bDeleted = FALSE;
  BOOL mt_bBlockedByLatent = FALSE;
  INDEX mt_ctLatentBlock = 0;
  Handle<CMacroInterpreterImp> mt_pmiiMacroInterpreterImp;
  BOOL mt_bBlockedByWait = FALSE;
  Handle<CMacroStatement> mt_hmsThreadStartStatement;
  CVariant mt_vntThis;
  // Stored too: a thread that a latent Run started must still resume its starter after a load.
  CMacroLatentID mt_mlidParent;
  BOOL mt_bAllowExecution = TRUE;
  BOOL mt_bExecutedAtLeastOnce = FALSE;
  // The run stopped at its step limit after moving to a statement it has not executed yet.
  BOOL mt_bYielded = FALSE;

  CMacroThread() = default;
  ~CMacroThread() override;
  CMacroThread(const CMacroThread &) = delete;
  CMacroThread &operator=(const CMacroThread &) = delete;

  void Run();
  void Finish();
  // Whether the thread still has work (not finished).
  BOOL IsFinished() const { return mt_bDeleted; }
  CMacroStatement *GetCurrentStatement() const { return mt_hmsCurrentStatement.Get(); }
  CMacroInterpreterImp *GetInterpreterImp() const { return mt_pmiiMacroInterpreterImp.Get(); }

  // After a load or a copy of the thread: the program reference is resolved to the actual program, and the
  // statement whose segment ID is mt_iCurrentStatement becomes the current statement again (null when none).
  void AfterLoad();
  // The expression's value, or void without an expression.
  void Evaluate(CObjectExpression *poe, CVariant &vntOut);

  CMacroVariableInstance *FindVariable(IDENT idName);
  void GetVariableValue(IDENT idName, CVariant &vntOut);
  void SetVariable(IDENT idName, const CVariant &vnt);
};

class CMacroInterpreterImp : public CObject {
  MD_DECLARE_CLASS(CMacroInterpreterImp)
public:
  CMacroOwnedList<CMacroVariableInstance> mi_cVariables;
  CMacroOwnedList<CMacroThread> mi_cThreads;
  INDEX mi_ctIDCounter = 0;
  INDEX mi_ctRecursionPass = 0;
  BOOL mi_bDeleteSelf = FALSE;
  Handle<CMacroInterpreter> mi_pmiMacroInterpreter;

  CMacroInterpreterImp() = default;
  ~CMacroInterpreterImp() override;
  CMacroInterpreterImp(const CMacroInterpreterImp &) = delete;
  CMacroInterpreterImp &operator=(const CMacroInterpreterImp &) = delete;

  // Creates a thread at the statement (it does not run yet); with bLatent the current thread blocks until
  // the new one ends. Null on the client side or without a statement.
  CMacroThread *StartThread(CMacroProgram *pmp, CMacroStatement *pmsStart, const CVariant &vntThis, BOOL bLatent);
  void FinishAllThreads();
  BOOL HasGlobalVariable(IDENT idName) const;
  void SetGlobalVariable(IDENT idName, const CVariant &vnt);
  CMacroVariableInstance *FindGlobalVariable(IDENT idName);
};

// A host's interpreter. It may live anywhere (on the stack too); its implementation, which holds every
// thread and global, is on the engine heap so that threads can name it by handle.
class CMacroInterpreter : public CObject {
  MD_DECLARE_CLASS(CMacroInterpreter)
public:
  CMacroOwned<CMacroInterpreterImp> mi_pmii;
  CMacroInterpreter();
  ~CMacroInterpreter() override;
  CMacroInterpreter(const CMacroInterpreter &) = delete;
  CMacroInterpreter &operator=(const CMacroInterpreter &) = delete;

  // Starts a thread at the named function's body; null when there is no such function.
  CMacroThread *StartFunction(CMacroProgram *pmp, IDENT idFunction, const CVariant &vntThis = CVariant());
  // Runs every unfinished thread once, in start order; threads started meanwhile run in the next round.
  void RunAll();
  INDEX GetThreadCount() const { return INDEX(mi_pmii->mi_cThreads.size()); }
  CMacroThread *GetThread(INDEX i) const { return mi_pmii->mi_cThreads[i]; }
};

// A registration of a thread waiting for an event of an object.
struct CThreadEvent {
  MD_DECLARE_STRUCT(CThreadEvent)
public:
  Handle<CObject> te_hobObject;
  Handle<CMacroThread> te_hThread;
  IDENT te_idEvent;
  ULONG te_ulEventID = 0;
};

// The event registrations of a world.
class CMacroDomain {
public:
  std::vector<CThreadEvent> md_ateEvents;
  ULONG md_ulUniqueEventID = 0;
};

// What the macro run time needs of the world it runs in: the current world's macro domain, the simulation
// time and whether this is the client side of a network session. A host (the world) installs them; without
// a host there is no domain, the time is 0 and this is not the client side.
struct CMacroWorldHooks {
  CMacroDomain *(*mwh_pfGetDomain)() = nullptr;
  Time (*mwh_pfGetSimulationTime)() = nullptr;
  BOOL (*mwh_pfIsClientSide)() = nullptr;
};
void macSetWorldHooks(const CMacroWorldHooks &mwh);
CMacroDomain *macGetCurrentDomain();
Time macGetSimulationTime();
BOOL macIsClientSide();

ULONG macAddThreadEvent(CObject *pobObject, CMacroThread *pmt, IDENT idEvent);
void macRemoveThreadEvent(CMacroThread *pmt, IDENT idEvent, ULONG ulEventID);
void macSendEvent(CObject *pobSender, IDENT idEvent);

// The run-time context.
CMacroThread *macGetCurrentThread();
CMacroInterpreterImp *macGetCurrentInterpreterImp();
CMacroProgram *macGetCurrentRunProgram();
IDENT macGetCurrentEvent();
CObject *macGetCurrentEventSender();
Handle<CObject> macGetLastEventSender();
BOOL macGetLatentBegun();
void macSetLatentBegun(BOOL b);

// Per-thread state of the current thread.
CMacroExpressionInstance *macGetExpressionInstance(const CMacroExpression *pme, BOOL &bCreated);
void macRemoveExpressionInstance(const CMacroExpression *pme);
CMacroStatementInstance *macGetStatementInstance(const CMacroStatement *pms, BOOL &bCreated);
void macRemoveStatementInstance(const CMacroStatement *pms);
// Moves the current thread to a statement: OnLeave of the old, OnEnter of the new one.
void macSetCurrentStatement(CMacroStatement *pms);
// Moves the current thread without the enter and leave calls.
void macSetCurrentStatementDirect(CMacroStatement *pms);

INDEX macGetStepLimit();
INDEX macGetNestingLimit();
INDEX macGetThreadLimit();

// Thread context switch, saved and restored around nested runs.
struct CMacroRunContext {
  CMacroThread *rc_pmt;
  CMacroInterpreterImp *rc_pmii;
  Ptr<CMacroProgram> rc_pmp;
  static CMacroRunContext Save();
  void Restore() const;
};
