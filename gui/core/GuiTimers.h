#pragma once
// GUI timers: periodic callbacks of nodes, info tips and controls. Each running timer is one record tying a
// timer object and its owner (an IDENT and a key) to a platform timer of the main window, of phase 0. The
// window layer passes a firing's platform id to guiFireTimer. No timer runs in windowless mode.
//
// A timer object that is deleted while it runs is stopped by its destructor, so a firing can never reach
// freed memory.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"

class CBaseTimer : public CObject {
  MD_DECLARE_CLASS(CBaseTimer)
public:
  ~CBaseTimer() override;
  virtual INDEX OnTimer(IDENT idOwner) = 0;
};

using FTimerCallback = void (*)(IDENT idOwner, void *pArgument);

class CCallbackTimer : public CBaseTimer {
  MD_DECLARE_CLASS(CCallbackTimer)
public:
  void *ct_pArgument = nullptr;
  FTimerCallback ct_pfFunction = nullptr;
  // Calls the function and answers 1; without one it is reported and answers 0.
  INDEX OnTimer(IDENT idOwner) override;
};

struct CTimerRecord {
  MD_DECLARE_STRUCT(CTimerRecord)
public:
  FLOAT tr_fInterval = 0.0f;
  IDENT tr_idOwnerID;
  ULONG tr_ulSystemID = 0;
  CBaseTimer *tr_pbtOwner = nullptr; // not owned
  ULONG tr_ulOwnerKey = 0;
};

// Starts a platform timer of the period (whole milliseconds, the fraction dropped). Refused with a report:
// a null timer, a period not above 0, an empty owner, a timer already running for the owner and key.
void guiStartTimer(CBaseTimer *pbt, FLOAT fSeconds, IDENT idOwner, ULONG ulKey);
// Stops the timer of this object and owner; a missing one is reported.
void guiStopTimer(CBaseTimer *pbt, IDENT idOwner);
CBaseTimer *guiFindTimer(IDENT idOwner, ULONG ulKey);
// OnTimer of the record with the platform id; 0 when none has it.
INDEX guiFireTimer(ULONG ulSystemID);
// A callback timer made, listed and started; stopped and deleted by guiStopCallbackTimer.
void guiStartCallbackTimer(IDENT idOwner, FTimerCallback pfFunction, void *pArgument, FLOAT fSeconds, ULONG ulKey);
void guiStopCallbackTimer(IDENT idOwner, FTimerCallback pfFunction, ULONG ulKey);
INDEX guiCountTimers();
// Stops every timer (the GUI's stop); callback timers are deleted.
void guiStopAllTimers();
