#pragma once
// Action targets: small objects that know one thing to do, now or after the current event: execute a command,
// send a message to a GUI object, or call a function, each with a stored argument list that the target owns.
// Executing now pushes a copy of the list on the argument stack around the work; executing later schedules
// a copy of the target for phase SAO_AFTER (gui/core/ScheduledActions.h), so the target stays usable.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "core/resources/Handle.h"
#include "gui/core/CommandArguments.h"

class CGuiNode;
class CGuiObject;

class CActionTarget : public CObject {
  MD_DECLARE_CLASS(CActionTarget)
public:
  virtual INDEX Execute(BOOL bNow) = 0;
};

class CCommandTarget : public CActionTarget {
  MD_DECLARE_CLASS(CCommandTarget)
public:
  IDENT ca_idCommand;
  CCmdArgList *ca_pcalArgList = nullptr;

  CCommandTarget() = default;
  ~CCommandTarget() override;
  CCommandTarget(const CCommandTarget &) = delete;
  CCommandTarget &operator=(const CCommandTarget &) = delete;

  void Set(IDENT idCommand, const CCmdArgList *pcalArgs);
  // Now: TRUE exactly when a handler executed the command; a command blocked by a router is not executed.
  // Later: TRUE. An empty command is reported and answers FALSE.
  INDEX Execute(BOOL bNow) override;
};

class CMessageTarget : public CActionTarget {
  MD_DECLARE_CLASS(CMessageTarget)
public:
  IDENT ma_idMessage;
  Handle<CGuiObject> ma_hgnTarget; // weak: the receiver may be gone by the time the target runs
  CCmdArgList *ma_pcalArgList = nullptr;

  CMessageTarget() = default;
  ~CMessageTarget() override;
  CMessageTarget(const CMessageTarget &) = delete;
  CMessageTarget &operator=(const CMessageTarget &) = delete;

  void Set(IDENT idMessage, CGuiObject *pgoReceiver, const CCmdArgList *pcalArgs);
  // Now: the send's result, 0 without a receiver. Later: 1.
  INDEX Execute(BOOL bNow) override;
};

using FCallbackTargetFunction = INDEX (*)(void *pArgument);

class CCallbackTarget : public CActionTarget {
  MD_DECLARE_CLASS(CCallbackTarget)
public:
  void *cba_pArgument = nullptr;
  FCallbackTargetFunction cba_pfFunction = nullptr;
  CCmdArgList *cba_pcalArgList = nullptr;

  CCallbackTarget() = default;
  ~CCallbackTarget() override;
  CCallbackTarget(const CCallbackTarget &) = delete;
  CCallbackTarget &operator=(const CCallbackTarget &) = delete;

  void Set(FCallbackTargetFunction pfFunction, void *pArgument, const CCmdArgList *pcalArgs);
  // Now: the function's result. Later: 1. A null function is reported and answers 0.
  INDEX Execute(BOOL bNow) override;
};
