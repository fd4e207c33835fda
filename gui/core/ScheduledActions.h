#pragma once
// Scheduled actions: deferred action targets, each tagged with the phase of event processing in which it
// runs. The window layer and the windowless GUI step run the scheduler at fixed points around every event;
// a run executes the actions of its phase that were waiting when it began, once each, and removes them.
// A run nested in an action (a modal loop) leaves alone the records that an outer run holds.
//
// Scheduling is allowed on any thread; runs belong to the main thread.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandTarget.h"

enum ScheduledActionOccurrence : INDEX {
  SAO_AFTER = 0,  // after each processed window event
  SAO_BEFORE = 1, // before each processed window event, before the node tree's queues
  SAO_ONIDLE = 2, // in the idle pass, after the root's idle pass and before SAO_AFTER
};
MD_DECLARE_ENUM(ScheduledActionOccurrence);

struct CScheduledAction {
  MD_DECLARE_STRUCT(CScheduledAction)
public:
  INDEX sa_iLockCount = 0;             // runs in progress that hold the record
  CActionTarget *sa_patAction = nullptr; // owned
  ScheduledActionOccurrence sa_sao = SAO_AFTER;
};

// Each appends a record with a new target and a copy of the arguments; for a phase other than SAO_AFTER the
// message pump is woken so that the action runs even when no input arrives. Invalid arguments (an empty
// command or message, a null receiver or function) are reported and nothing is scheduled.
void guiScheduleCommand(IDENT idCommand, const CCmdArgList *pcalArgs, ScheduledActionOccurrence sao);
void guiScheduleMessage(CGuiObject *pgoReceiver, IDENT idMessage, const CCmdArgList *pcalArgs,
                        ScheduledActionOccurrence sao);
void guiScheduleCallback(FCallbackTargetFunction pfFunction, void *pArgument, const CCmdArgList *pcalArgs,
                         ScheduledActionOccurrence sao);
// Runs the actions of the phase that were waiting when the run began and no outer run holds.
void guiRunScheduledActions(ScheduledActionOccurrence sao);
// How many records wait (any phase).
INDEX guiCountScheduledActions();
// Deletes every waiting action unrun (the GUI's stop).
void guiClearScheduledActions();
