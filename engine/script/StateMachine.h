#pragma once
// The entity state machine: each object of a script class with states is in one state; its state code can
// wait (sleep, yield) and switch to another state. The manager keeps one entry per waiting object in a list
// ordered by the time at which the object goes on, the entry of the object whose code runs now, and the
// states that objects are to switch to. The state opcodes reach the current manager through the machine's
// state hooks.
//
// Going on (RunDueEntries): the world's clock hands the manager the present time; every entry whose time is
// not later than it is taken out of the list in list order, becomes the current entry, and its object's
// state code continues in the module of its state at the code offset of the entry's label, in a frame of
// its own on an otherwise empty stack (the label's entry instruction sets the state's frame size). What the
// code does then (sleep, yield, a state change) schedules the object again; entries scheduled at the present
// time while the step runs (a state's start, a yield) wait for the next step, so one step never loops.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/MetaHandle.h"

class CDataType;

// The classes below are declared in the metadata with persistent member IDs, so that a world saves and
// loads the waiting objects with their states, labels and latents. An object is named by a meta handle:
// its handle and its class.
struct CSMEntry {
  MD_DECLARE_STRUCT(CSMEntry)
public:
  CMetaHandle sme_mhObject;
  Time sme_tmNextThink = {-(SQUAD(1) << 32)};
  INDEX sme_iCurrentState = -1;
  INDEX sme_iCurrentLabel = -1;
  INDEX sme_iCurrentLatent = -1;
  SLONG sme_slBasePointer = -1;
  SLONG sme_iReturnLabel = -1;
  INDEX sme_iNextEntry = -1;
  INDEX sme_iPrevEntry = -1;
  SLONG sme_slTypeOffset = 0;
  IDENT sme_idNextThinker;
};

// A doubly linked list in an array, ordered by time; an entry goes behind every entry of an equal or earlier
// time.
class CEntryList {
  MD_DECLARE_STRUCT(CEntryList)
public:
  CStaticStackArray<CSMEntry> enl_asmeEntries;
  CStaticStackArray<INDEX> enl_aiFreeSlots;
  INDEX enl_iHead = -1;
  INDEX enl_iTail = -1;

  INDEX FindEntry(ULONG ulHandle, CDataType *pdt) const;
  INDEX FindInsertPosition(Time tm) const;
  void Insert(const CSMEntry &sme);
  void Remove(INDEX iSlot);
  // Whether the links, the head, the tail and the free slots make one list over every slot.
  bool IsWellLinked() const;
  // Links a list read from a file again when it is not well linked: the slots that name an object, in the
  // order of their times; the others free. Returns whether the links had to be made again.
  bool MendLinks();
  void OnAfterRead();
};

// The script stack of an object at its last immediate state change (kept while dbg_bLogTransitionStack is
// set).
struct CStateDebugEntry {
  MD_DECLARE_STRUCT(CStateDebugEntry)
public:
  CMetaHandle sde_mhObject;
  CString sde_strStackTrace;
};

struct CDesiredState {
  MD_DECLARE_STRUCT(CDesiredState)
public:
  CMetaHandle des_mhObject;
  INDEX des_iDesiredState = -2;
};

class CStateManager {
  MD_DECLARE_STRUCT(CStateManager)
public:
  Time stm_tmCurrentTime = {0};
  CSMEntry stm_smeCurrentEntry;
  BOOL stm_bCurrentEntityStateChanged = FALSE;
  CEntryList stm_enlEntries;
  CStaticStackArray<CStateDebugEntry> stm_asdeDebugEntries; // at most one per object
  CStaticStackArray<CDesiredState> stm_adesDesiredStates;   // at most one per object

  void Schedule(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, Time tm, INDEX iLabel, INDEX iState);
  BOOL RemoveObject(ULONG ulHandle, CDataType *pdt);
  void SetDesiredState(ULONG ulHandle, CDataType *pdt, INDEX iState);
  INDEX GetDesiredState(ULONG ulHandle);
  // Replaces the object's debug record.
  void AddDebugEntry(ULONG ulHandle, CDataType *pdt, const CString &strStackTrace);
  void RemoveDebugEntry(ULONG ulHandle);
  // Drops the scheduled entries and debug records of objects of the class: its script module is releasing
  // it, and an entry would lead the next step into the freed class.
  void ForgetType(const CDataType *pdt);

  void EnterState(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, INDEX iState);
  void LeaveState(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, INDEX iState);
  void GotoState(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, INDEX iState);
  void GotoStateNow(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, INDEX iState);
  void CheckState(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass);
  void Sleep(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, FLOAT fSeconds, INDEX iLabel);
  void Yield(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, INDEX iLabel);
  // A latent of the running object's class: its begin and run parts run at once, then the state code waits
  // until the latent returns. The state code goes on at its return label: the label of the running state
  // whose code offset is where the calling instruction left the machine (the compiler puts a label behind
  // every latent call); the entry's earlier return label stays when there is none.
  void CallLatent(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, INDEX iLatent);
  // Leaves the object's latent (its abort part runs). The running object goes on at its return label at the
  // present time, in the frame it had when it entered the latent. Another object (its latent ended from
  // elsewhere) keeps its state and is scheduled at its return label at the present time; the machine's
  // registers belong to the running object and are left alone then.
  void ReturnLatent(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass);

  // Sets the present time and lets every object due by then go on (see the file's comment). The number of
  // entries that went on.
  INDEX RunDueEntries(Time tmNow);

private:
  BOOL IsCurrent(ULONG ulHandle, CDataType *pdt) const {
    return stm_smeCurrentEntry.sme_mhObject.GetHandle() == ulHandle &&
           stm_smeCurrentEntry.sme_mhObject.GetDataType() == pdt;
  }
  void Wait(ULONG ulHandle, CDataType *pdt, Time tmWake, INDEX iLabel);
};

// The current manager (null for none); setting one installs the state hooks of the machine.
CStateManager *stmGetStateManager();
void stmSetStateManager(CStateManager *pstm);
// CStateManager::ForgetType on the current manager, when there is one.
void stmForgetType(const CDataType *pdt);

extern BOOL dbg_bLogTransitionStack; // record the script stack at every immediate state change
extern BOOL dbg_bCallDebugFuncs;     // also call "OnDebugBegin" and "OnDebugEnd" around state changes

// Debug functions that scripts and the console call: the object's next thinker and the time until it is
// due; the object's state logged; every waiting object's state logged.
template <class T> class Handle;
class CObject;
CString dbgGetThinker(Handle<CObject> henEntity);
void dbgDumpEntityState(Handle<CObject> henEntity);
void dbgDumpStates();

// Calls a function of the object by its short name through the object's class and state (a state's own
// function of that name first); nothing when the class has none.
void stmCallObjectFunction(ULONG ulHandle, CDataType *pdtClass, const char *strName);
