// Conditions: logical operators, time, counted, one-time, repeated and event conditions, and the adapter that
// reads an object value as a condition.

#include "engine/macro/MacroCode.h"
#include "engine/macro/MacroInterpreter.h"
#include "engine/macro/MacroParse.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/MetaHandle.h"

#include <cmath>

// The per-thread states of the conditions that remember something between runs of their thread. A thread's
// stored state keeps them; the event registrations do not travel with them (they live in the world).
class CAndThenBoolMacroExpressionInstance : public CMacroExpressionInstance {
  MD_DECLARE_CLASS(CAndThenBoolMacroExpressionInstance)
public:
  // Set when the left side has held once. From then on the left side is not asked again, so it may
  // turn false while the right side is awaited.
  BOOL mei_bFirstExpressionFulfilled = FALSE;
};

class CTimeMacroExpressionInstance : public CMacroExpressionInstance {
  MD_DECLARE_CLASS(CTimeMacroExpressionInstance)
public:
  // Taken when the instance is made, so the wait runs from then and not from the start of the
  // thread. It is saved with the thread, and a restored wait goes on from the same start.
  Time mei_tmStartTime = macGetSimulationTime();
  // Keeps the wait from answering true a second time while the same instance lives.
  BOOL mei_bAlreadyFulfilled = FALSE;
};

class CCounterMacroExpressionInstance : public CMacroExpressionInstance {
  MD_DECLARE_CLASS(CCounterMacroExpressionInstance)
public:
  // How often the condition has held since this instance was made; dropping the instance restarts
  // the count at 0.
  INDEX mei_ctTimesOccured = 0;
};

class COnceMacroExpressionInstance : public CMacroExpressionInstance {
  MD_DECLARE_CLASS(COnceMacroExpressionInstance)
public:
  // Used as a flag, 0 or 1, though declared and saved as an INDEX.
  INDEX mei_bHasOccured = 0;
};

namespace {
// One wait: a single event from a single object. An event whose object expression yields three
// objects becomes three of these.
struct CEBEArrayMemberFulfillment {
  IDENT amf_idEvent;
  Handle<CObject> amf_hobObject;
  // Used by the EET_ALL form, where the waits may be met in different runs of the thread and have
  // to be remembered until the last one is.
  BOOL amf_bFulfilled = FALSE;
  // The number macAddThreadEvent returned; the destructor needs it to withdraw this registration.
  ULONG amf_ulEventID = 0;
};
} // namespace

class CEventBoolExpressionInstance : public CMacroExpressionInstance {
  MD_DECLARE_CLASS(CEventBoolExpressionInstance)
public:
  std::vector<CEBEArrayMemberFulfillment> ebei_cArrrayMemberFulfillment;
  BOOL ebei_bWasFulfilled = FALSE;
  // The thread that registered the waits; the registrations are withdrawn in its name. A handle, so that
  // an instance read from a stored thread (made with no thread current) names no thread.
  Handle<CMacroThread> ebei_hmtOwner = macGetCurrentThread();

  // Ties the registrations to the life of the instance: removing the instance is how the
  // expression stops waiting. When the handle no longer yields a thread there is no one to
  // withdraw them for, and the list is dropped as it is.
  ~CEventBoolExpressionInstance() override {
    CMacroThread *pmtOwner = ebei_hmtOwner.Get();
    if (pmtOwner == nullptr) return;
    for (const CEBEArrayMemberFulfillment &amf : ebei_cArrrayMemberFulfillment) {
      macRemoveThreadEvent(pmtOwner, amf.amf_idEvent, amf.amf_ulEventID);
    }
  }
};

MD_MODULE("Engine");

MD_BEGIN_CLASS(CAndThenBoolMacroExpressionInstance, CMacroExpressionInstance, 1, MDO_CREATABLE)
  MD_MEMBER(mei_bFirstExpressionFulfilled, "1").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(CTimeMacroExpressionInstance, CMacroExpressionInstance, 1, MDO_CREATABLE)
  MD_MEMBER(mei_tmStartTime, "1")
  MD_MEMBER(mei_bAlreadyFulfilled, "2").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(CCounterMacroExpressionInstance, CMacroExpressionInstance, 1, MDO_CREATABLE)
  MD_MEMBER(mei_ctTimesOccured, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(COnceMacroExpressionInstance, CMacroExpressionInstance, 1, MDO_CREATABLE)
  MD_MEMBER(mei_bHasOccured, "1")
MD_END_CLASS();
// The waits and their owner are not listed as members, so an instance read from a file starts with
// an empty wait list.
MD_BEGIN_CLASS(CEventBoolExpressionInstance, CMacroExpressionInstance, 1, MDO_CREATABLE)
  MD_MEMBER(ebei_bWasFulfilled, "1").Type("BOOL")
MD_END_CLASS();

namespace {

// Finds the current state of pme. The cast is unchecked: T must be the class that the NewInstance
// of the same expression makes. The result can be null, which the callers test for; whether the
// instance was just created does not matter to them.
template <class T> T *GetInstance(const CMacroExpression *pme) {
  BOOL bCreated = FALSE;
  return static_cast<T *>(macGetExpressionInstance(pme, bCreated));
}

// Shared by the prefix forms (Not, counted, once, every): steps to the next token, parses an
// expression at the given precedence and stores it in place as a condition. A simple exception
// from any of these steps is passed on as a parse error with the same message.
void ParseCondition(PBoolExpression &place, INDEX iPrecedence) {
  try {
    macNextToken();
    macParseBoolExpression(place, macParseExpression(iPrecedence));
  } catch (const CSimpleException &ex) {
    macThrowParseError(ex.GetMessage(), 0);
  }
}

} // namespace

// ---------------------------------------------------------------------------------------------------- logical

void CLogicalBoolMacroExpression::AssignIDs() {
  macAssignChildIDs(me_pbmeLeft.get());
  macAssignChildIDs(me_pbmeRight.get());
}

void CLogicalBoolMacroExpression::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (me_pbmeLeft != nullptr) me_pbmeLeft->CollectVariables(aidVars);
  if (me_pbmeRight != nullptr) me_pbmeRight->CollectVariables(aidVars);
}

void CLogicalBoolMacroExpression::SetLeftOperand(CMacroExpression *pme) { macParseBoolExpression(me_pbmeLeft, pme); }
void CLogicalBoolMacroExpression::SetRightOperand(CMacroExpression *pme) {
  macParseBoolExpression(me_pbmeRight, pme);
}

// Tells both sides, whichever of them held. In an "or" the side that did not hold is reset too: a
// time condition there drops its instance and so loses the time already waited.
void CLogicalBoolMacroExpression::OnFulfilled() {
  if (me_pbmeLeft != nullptr) me_pbmeLeft->OnFulfilled();
  if (me_pbmeRight != nullptr) me_pbmeRight->OnFulfilled();
}

void CLogicalBoolMacroExpression::OnEnter() {
  if (me_pbmeLeft != nullptr) me_pbmeLeft->OnEnter();
  if (me_pbmeRight != nullptr) me_pbmeRight->OnEnter();
}

void CLogicalBoolMacroExpression::OnLeave() {
  if (me_pbmeLeft != nullptr) me_pbmeLeft->OnLeave();
  if (me_pbmeRight != nullptr) me_pbmeRight->OnLeave();
}

// The right side is not evaluated when the left is false. This matters for operands with state: a
// counted condition on the right does not count in a run where the left fails.
BOOL CAndBoolMacroExpression::Evaluate() {
  if (me_pbmeLeft == nullptr || me_pbmeRight == nullptr) return FALSE;
  return me_pbmeLeft->Evaluate() && me_pbmeRight->Evaluate();
}

void CAndBoolMacroExpression::WriteSource(CMacroSource &msrc) {
  macWriteBoolOperand(msrc, me_pbmeLeft.get());
  msrc.AppendMarked(memNew<CBoolExpressionSourceMarker>(), " and ");
  macWriteBoolOperand(msrc, me_pbmeRight.get());
}

CMacroExpressionInstance *CAndThenBoolMacroExpression::NewInstance() const {
  return memNew<CAndThenBoolMacroExpressionInstance>();
}

// Waits for the two sides in order. If the left holds in run 1 and the right first holds in run 5,
// run 5 answers true even if the left is false by then. Both may also hold in the same run,
// because the right is tested right after the left is noted.
BOOL CAndThenBoolMacroExpression::Evaluate() {
  auto *pmei = GetInstance<CAndThenBoolMacroExpressionInstance>(this);
  if (pmei == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (!pmei->mei_bFirstExpressionFulfilled) {
    pmei->mei_bFirstExpressionFulfilled = me_pbmeLeft != nullptr && me_pbmeLeft->Evaluate();
    if (!pmei->mei_bFirstExpressionFulfilled) return FALSE;
  }
  if (me_pbmeRight != nullptr && me_pbmeRight->Evaluate()) {
    // The sides are told here, at the moment the pair is complete, so that an event or time
    // operand drops the state it was met with.
    if (me_pbmeLeft != nullptr) me_pbmeLeft->OnFulfilled();
    me_pbmeRight->OnFulfilled();
    return TRUE;
  }
  return FALSE;
}

void CAndThenBoolMacroExpression::WriteSource(CMacroSource &msrc) {
  macWriteBoolOperand(msrc, me_pbmeLeft.get());
  msrc.Append(" and then ");
  macWriteBoolOperand(msrc, me_pbmeRight.get());
}

// A left side that holds ends the evaluation, so a right side with state does not advance in that
// run. A missing side counts as false, and the other can still fulfil the condition.
BOOL COrBoolMacroExpression::Evaluate() {
  if (me_pbmeLeft != nullptr && me_pbmeLeft->Evaluate()) return TRUE;
  return me_pbmeRight != nullptr && me_pbmeRight->Evaluate();
}

void COrBoolMacroExpression::WriteSource(CMacroSource &msrc) {
  macWriteBoolOperand(msrc, me_pbmeLeft.get());
  msrc.Append(" or ");
  macWriteBoolOperand(msrc, me_pbmeRight.get());
}

// ------------------------------------------------------------------------------------------------------ unary

void CUnaryBoolMacroExpression::AssignIDs() { macAssignChildIDs(me_pbmeCondition.get()); }

void CUnaryBoolMacroExpression::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (me_pbmeCondition != nullptr) me_pbmeCondition->CollectVariables(aidVars);
}

void CUnaryBoolMacroExpression::OnFulfilled() {
  if (me_pbmeCondition != nullptr) me_pbmeCondition->OnFulfilled();
}
void CUnaryBoolMacroExpression::OnEnter() {
  if (me_pbmeCondition != nullptr) me_pbmeCondition->OnEnter();
}
void CUnaryBoolMacroExpression::OnLeave() {
  if (me_pbmeCondition != nullptr) me_pbmeCondition->OnLeave();
}

// A negation of nothing answers false, like every other condition with a missing operand.
BOOL CNotBoolMacroExpression::Evaluate() { return me_pbmeCondition != nullptr && !me_pbmeCondition->Evaluate(); }

void CNotBoolMacroExpression::WriteSource(CMacroSource &msrc) {
  msrc.Append("Not ");
  macWriteBoolOperand(msrc, me_pbmeCondition.get());
}

void CNotBoolMacroExpression::Parse() { ParseCondition(me_pbmeCondition, 0); }

void CTrueMacroExpression::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CBoolExpressionSourceMarker>(), "True");
}

void CFalseMacroExpression::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CBoolExpressionSourceMarker>(), "False");
}

// The period is kept twice, as a plain number and as a constant expression. Evaluate and
// WriteSource use the expression; the number is what AfterLoad falls back on.
CTimeMacroExpression::CTimeMacroExpression(FLOAT fSeconds)
    : me_fWaitPeriod(fSeconds), me_poePeriodValue(memNew<CFloatConstObjectExpression>(fSeconds)) {
  me_iPrecedence = 4000;
}

CMacroExpressionInstance *CTimeMacroExpression::NewInstance() const { return memNew<CTimeMacroExpressionInstance>(); }

void CTimeMacroExpression::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (me_poePeriodValue != nullptr) me_poePeriodValue->CollectVariables(aidVars);
}

// An object loaded without a period expression gets a constant made from the plain number, so the
// code below can rely on the expression alone.
void CTimeMacroExpression::AfterLoad() {
  if (me_poePeriodValue == nullptr) me_poePeriodValue = macNew<CFloatConstObjectExpression>(me_fWaitPeriod);
}

// Answers true once per instance, in the first run after the period has passed. With a start at 10
// s and a period of 2 s, a run at exactly 12 s still answers false, as the comparison is strict.
BOOL CTimeMacroExpression::Evaluate() {
  if (me_poePeriodValue == nullptr) return FALSE;
  auto *pmei = GetInstance<CTimeMacroExpressionInstance>(this);
  if (pmei == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CVariant vntPeriod;
  // Evaluated anew in each run, so a period taken from a variable can change during the wait; the
  // start time stays the same.
  me_poePeriodValue->Evaluate(vntPeriod);
  // The period has to be a FLOAT; a value of another type leaves the condition false.
  if (!vntPeriod.IsValid() || !vntPeriod.IsFLOAT() || pmei->mei_bAlreadyFulfilled) return FALSE;
  const Time tmPeriod = Time::FromSeconds(vntPeriod.GetFLOAT());
  if (macGetSimulationTime().value > pmei->mei_tmStartTime.value + tmPeriod.value) {
    pmei->mei_bAlreadyFulfilled = TRUE;
    return TRUE;
  }
  return FALSE;
}

// Dropping the instance discards the start time and the fulfilled flag together, so the next wait
// begins with a new instance.
void CTimeMacroExpression::OnFulfilled() { macRemoveExpressionInstance(this); }

void CTimeMacroExpression::WriteSource(CMacroSource &msrc) {
  auto *pmsm = memNew<CBoolExpressionSourceMarker>();
  // The marker is opened and closed by hand because the period writes its own text between the two
  // ends; AppendMarked covers one given string.
  msrc.BeginMarker(*pmsm);
  if (me_poePeriodValue != nullptr) {
    me_poePeriodValue->WriteSource(msrc);
  } else {
    msrc.Append("?");
  }
  msrc.Append(" sec");
  msrc.EndMarker(*pmsm);
  msrc.AddMarker(pmsm);
}

CMacroExpressionInstance *CCounterMacroExpression::NewInstance() const {
  return memNew<CCounterMacroExpressionInstance>();
}

// True in the run where the count reaches me_ctCountTo. For 3 times, the first two hits answer
// false and the third true; a fourth hit on the same instance would make the count 4 and answer
// false again.
BOOL CCounterMacroExpression::Evaluate() {
  auto *pmei = GetInstance<CCounterMacroExpressionInstance>(this);
  if (pmei == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (me_pbmeCondition != nullptr && me_pbmeCondition->Evaluate()) {
    // Resets the condition after each hit, so that one which answers true once, such as an event,
    // can be met again for the next count.
    me_pbmeCondition->OnFulfilled();
    pmei->mei_ctTimesOccured++;
    return pmei->mei_ctTimesOccured == me_ctCountTo;
  }
  return FALSE;
}

// Does not pass the call on to the condition, which Evaluate has already told of each hit.
void CCounterMacroExpression::OnFulfilled() { macRemoveExpressionInstance(this); }

void CCounterMacroExpression::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CBoolExpressionSourceMarker>(), strPrintF("%1 times ", me_ctCountTo));
  macWriteBoolOperand(msrc, me_pbmeCondition.get());
}

void CCounterMacroExpression::Parse() {
  ParseCondition(me_pbmeCondition, 5000);
  macUngetToken(1);
}

CMacroExpressionInstance *COnceMacroExpression::NewInstance() const { return memNew<COnceMacroExpressionInstance>(); }

// Once the flag is set, the condition is no longer evaluated for this instance, so any state it
// has stands still.
BOOL COnceMacroExpression::Evaluate() {
  auto *pmei = GetInstance<COnceMacroExpressionInstance>(this);
  if (pmei == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (!pmei->mei_bHasOccured && me_pbmeCondition != nullptr && me_pbmeCondition->Evaluate()) {
    pmei->mei_bHasOccured = 1;
    return TRUE;
  }
  return FALSE;
}

void COnceMacroExpression::OnFulfilled() { macRemoveExpressionInstance(this); }

void COnceMacroExpression::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CBoolExpressionSourceMarker>(), "once ");
  macWriteBoolOperand(msrc, me_pbmeCondition.get());
}

void COnceMacroExpression::Parse() { ParseCondition(me_pbmeCondition, 5000); }

// Resets the condition in the same run in which it holds, which lets an event or time condition be
// met over and over. It needs no instance, since nothing is remembered here.
BOOL CEveryMacroExpression::Evaluate() {
  if (me_pbmeCondition != nullptr && me_pbmeCondition->Evaluate()) {
    me_pbmeCondition->OnFulfilled();
    return TRUE;
  }
  return FALSE;
}

void CEveryMacroExpression::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CBoolExpressionSourceMarker>(), "every ");
  macWriteBoolOperand(msrc, me_pbmeCondition.get());
}

void CEveryMacroExpression::Parse() { ParseCondition(me_pbmeCondition, 5000); }

// ------------------------------------------------------------------------------------------------------ events

CMacroExpressionInstance *CEventBoolExpression::NewInstance() const { return memNew<CEventBoolExpressionInstance>(); }

// Turns the single object and event fields into a list of one and the wait-for-all flag into
// EET_ALL. A list that already has entries is kept and the single fields are dropped. The old
// fields are cleared at the end, so a second call changes nothing.
void CEventBoolExpression::UpgradeOldForm() {
  if (ebe_bWaitForAll) {
    ebe_eetType = EET_ALL;
    ebe_bWaitForAll = FALSE;
  }
  if (ebe_aseEvents.empty() && (ebe_poeObject != nullptr || !ebe_idEvent.IsEmpty())) {
    auto pse = macNew<CSingleEvent>();
    pse->se_poeObject = std::move(ebe_poeObject);
    pse->se_idEvent = ebe_idEvent;
    ebe_aseEvents.push_back(std::move(pse));
  }
  ebe_poeObject.reset();
  ebe_idEvent = IDENT();
}

void CEventBoolExpression::CollectChildVariables(std::vector<IDENT> &aidVars) {
  for (CSingleEvent *pse : ebe_aseEvents) {
    CSingleEvent &se = *pse;
    if (se.se_poeObject != nullptr) se.se_poeObject->CollectVariables(aidVars);
  }
}

// Compares the event the thread is being run for with the waits OnEnter registered. The plain and
// "any" forms are fulfilled by the first match. The "all" form marks matches from run to run: in
// event all(a.x, b.y), x from a answers false and a later y from b answers true.
BOOL CEventBoolExpression::Evaluate() {
  auto *pmei = GetInstance<CEventBoolExpressionInstance>(this);
  if (pmei == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // A fulfilled instance stays silent until OnFulfilled replaces it.
  if (pmei->ebei_bWasFulfilled) return FALSE;
  CObject *pobSender = macGetCurrentEventSender();
  const IDENT idEvent = macGetCurrentEvent();
  for (CEBEArrayMemberFulfillment &amf : pmei->ebei_cArrrayMemberFulfillment) {
    // Both the event and its sender have to match. A run without a current event or without a
    // sender matches nothing, so an object that has gone, whose handle gives null, cannot match a
    // missing sender.
    if (idEvent.IsEmpty() || amf.amf_idEvent != idEvent || amf.amf_hobObject.Get() != pobSender ||
        pobSender == nullptr) {
      continue;
    }
    if (ebe_eetType != EET_ALL) {
      pmei->ebei_bWasFulfilled = TRUE;
      return TRUE;
    }
    // The loop goes on after a match, so the same object and event listed twice are both marked by
    // one event.
    amf.amf_bFulfilled = TRUE;
  }
  // Without this, an empty list would pass the loop below and count as fulfilled.
  if (pmei->ebei_cArrrayMemberFulfillment.empty()) return FALSE;
  for (const CEBEArrayMemberFulfillment &amf : pmei->ebei_cArrrayMemberFulfillment) {
    if (!amf.amf_bFulfilled) return FALSE;
  }
  pmei->ebei_bWasFulfilled = TRUE;
  return TRUE;
}

// Waits afresh: the old instance goes first and takes its registrations and marks with it, then
// OnEnter registers the events on a new one. In the other order the new waits would be removed
// with the old.
void CEventBoolExpression::OnFulfilled() {
  macRemoveExpressionInstance(this);
  OnEnter();
}

// Registers the current thread for the listed events and notes each registration in the instance.
// The object expressions are evaluated here, not in Evaluate, so a variable that changes later
// does not alter what is waited for.
void CEventBoolExpression::OnEnter() {
  auto *pmei = GetInstance<CEventBoolExpressionInstance>(this);
  CMacroThread *pmt = macGetCurrentThread();
  if (pmei == nullptr || pmt == nullptr) return;
  for (CSingleEvent *pse : ebe_aseEvents) {
    CSingleEvent &se = *pse;
    // An event without a name, written as "?", adds no wait and so does not hold up the "all"
    // form.
    if (se.se_idEvent.IsEmpty()) continue;
    CVariant vnt;
    if (se.se_poeObject != nullptr) se.se_poeObject->Evaluate(vnt);
    // Handles and arrays of handles name objects to wait on; a value of another kind adds no wait.
    if (!vnt.IsHANDLE() && !vnt.IsMetaHandleArray()) continue;
    for (CObject *pob : CVariant::GetObjects(vnt)) {
      if (pob == nullptr) continue;
      CEBEArrayMemberFulfillment amf;
      amf.amf_idEvent = se.se_idEvent;
      amf.amf_hobObject = pob;
      amf.amf_ulEventID = macAddThreadEvent(pob, pmt, se.se_idEvent);
      pmei->ebei_cArrrayMemberFulfillment.push_back(amf);
    }
  }
}

void CEventBoolExpression::OnLeave() { macRemoveExpressionInstance(this); }

void CEventBoolExpression::WriteSource(CMacroSource &msrc) {
  // The word carries the kind of wait, with plain "event" for whatever is neither "all" nor "any".
  const char *strWord = ebe_eetType == EET_ALL ? "event all" : ebe_eetType == EET_ANY ? "event any" : "event";
  msrc.AppendMarked(memNew<CBoolExpressionSourceMarker>(), strWord);
  msrc.Append("(");
  for (size_t i = 0; i < ebe_aseEvents.size(); i++) {
    CSingleEvent &se = *ebe_aseEvents[i];
    if (i > 0) msrc.Append(", ");
    macWriteObjectOperand(msrc, se.se_poeObject.get());
    msrc.Append(".");
    auto *pmsm = memNew<CEventSourceMarker>();
    // The marker carries the static type of the object expression, or null without one; Parse
    // fills its marker in the same way.
    pmsm->esm_pdtType = se.se_poeObject != nullptr ? se.se_poeObject->GetStaticType() : nullptr;
    msrc.AppendMarked(pmsm, se.se_idEvent.IsEmpty() ? "?" : se.se_idEvent.ConstData());
  }
  msrc.Append(")");
}

// Reads a bracketed, comma-separated list of object.event pairs and appends one CSingleEvent for
// each pair.
void CEventBoolExpression::Parse() {
  if (!macNextTokenIs(TID_MOP_BR_ROUND_OPEN)) {
    macThrowParseError("'(' expected et the begining of event list.", macGetCurrentLine());
  }
  for (;;) {
    CMacroOwned<CSingleEvent> pse = macNew<CSingleEvent>();
    CSingleEvent &se = *pse;
    se.se_poeObject.reset(macParseObjectOperand(FALSE));
    // An object that parsed as an error has no event name read after it, but its entry is still
    // added, and a comma or ')' has to follow.
    if (!(se.se_poeObject != nullptr && se.se_poeObject->IsError())) {
      if (!macNextTokenIs(TID_MOP_DOT)) macThrowParseError("'.' expected after object name.", macGetCurrentLine());
      // A token that is neither a name nor "?" is not stepped over. In event(door.) it is the ')',
      // which then ends the list and leaves the event name empty.
      CToken *ptok = macNextToken();
      if (ptok->tok_iKind == TID_IDENTIFIER) {
        auto *pmsm = memNew<CEventSourceMarker>();
        pmsm->esm_pdtType = se.se_poeObject != nullptr ? se.se_poeObject->GetStaticType() : nullptr;
        macMarkToken(pmsm, *ptok);
        se.se_idEvent = IDENT(ptok->tok_strText.ConstData());
        macNextToken();
      } else if (ptok->tok_iKind == TID_MOP_QUESTION) {
        // The written placeholder of a missing event name reads back as one.
        macMarkToken(memNew<CEventSourceMarker>(), *ptok);
        macNextToken();
      }
    }
    ebe_aseEvents.push_back(std::move(pse));
    const INDEX iKind = macCurrentToken()->tok_iKind;
    if (iKind == TID_MOP_BR_ROUND_CLOSED) break;
    if (iKind != TID_MOP_COMMA) macThrowParseError("comma or ')' expected in event list.", 0);
  }
  // Steps past the closing bracket, leaving the token after the list as the current one.
  macNextToken();
}

// ----------------------------------------------------------------------------------------------------- adapter

void CObjectAdapterBoolExpression::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (me_poeObject != nullptr) me_poeObject->CollectVariables(aidVars);
}

// True for an INDEX other than 0. Other types are not converted, so a FLOAT of 1.0 answers false,
// as do an invalid value and a missing object.
BOOL CObjectAdapterBoolExpression::Evaluate() {
  if (me_poeObject == nullptr) return FALSE;
  CVariant vnt;
  me_poeObject->Evaluate(vnt);
  return vnt.IsValid() && vnt.IsINDEX() && vnt.GetINDEX() != 0;
}

void CObjectAdapterBoolExpression::WriteSource(CMacroSource &msrc) {
  macWriteObjectOperand(msrc, me_poeObject.get());
}
