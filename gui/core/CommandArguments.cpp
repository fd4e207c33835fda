/*
 * Keeps the pushed argument lists, a pointer to the list a holder is filling, and one error flag
 * for all of them in a single state object. Adding and reading single arguments goes through
 * CurrentList, which prefers the holder's list to the top of the stack. Holders fill their own
 * lists with the same adding functions, by opening a CConstructionScope around the call. A handler
 * has to ask guiCmdArgsOK before its list is popped, because the pop clears the flag.
 */
#include "gui/core/CommandArguments.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCmdArgList, void, 1, MDO_CREATABLE)
  MD_MEMBER(cal_avarVariants, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CCmdArgHolder, void, 1, MDO_CREATABLE)
  MD_MEMBER(cah_pcalList, "1").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

struct CCmdArgState {
  // Popped lists stay in the storage, emptied, and serve later pushes.
  CStaticStackArray<CCmdArgList> cas_acalStack;
  CCmdArgList *cas_pcalUnderConstruction = nullptr;
  BOOL cas_bError = FALSE;
};

// Built on the first call, so a holder constructed during static initialisation already finds it.
CCmdArgState &State() {
  static CCmdArgState s_cas;
  return s_cas;
}

// The list that adding and reading use: the one under construction, else the top one, else null.
CCmdArgList *CurrentList() {
  CCmdArgState &cas = State();
  if (cas.cas_pcalUnderConstruction != nullptr) return cas.cas_pcalUnderConstruction;
  if (cas.cas_acalStack.Count() == 0) return nullptr;
  return &cas.cas_acalStack[cas.cas_acalStack.Count() - 1];
}

// A spare slot is reused as it is, so it must have been emptied when it was popped; guiPopCmdArgs
// does that. Growing can move the lists, so a reference to a stack list taken before a push must
// not be used after it.
CCmdArgList &PushEmptyList() {
  CStaticStackArray<CCmdArgList> &acal = State().cas_acalStack;
  if (acal.ssa_ctUsed < acal.ssa_ctAllocated) {
    acal.ssa_ctUsed++;
  } else {
    acal.Push(CCmdArgList());
  }
  State().cas_bError = FALSE;
  return acal[acal.Count() - 1];
}

// Empties a list but keeps its storage.
void EmptyList(CCmdArgList &cal) {
  CStaticStackArray<CVariant> &avar = cal.cal_avarVariants;
  // Overwriting drops the values now; lowering the count alone would leave them in the kept
  // storage.
  for (CVariant &var : avar) var = CVariant();
  avar.ssa_ctUsed = 0;
}

// The argument, or null with the error flag set.
const CVariant *Argument(INDEX i) {
  const CCmdArgList *pcal = CurrentList();
  if (pcal == nullptr || i < 0 || i >= pcal->Count()) {
    State().cas_bError = TRUE;
    return nullptr;
  }
  // Points into the list's storage, so callers copy the value out before the list can change.
  return &pcal->cal_avarVariants[i];
}

// Makes a holder's list the list under construction while it lives.
class CConstructionScope {
public:
  // Saving the previous pointer lets scopes nest: when an inner holder is done, the outer one's
  // list is current again.
  explicit CConstructionScope(CCmdArgList *pcal) : cs_pcalPrevious(State().cas_pcalUnderConstruction) {
    State().cas_pcalUnderConstruction = pcal;
  }
  ~CConstructionScope() { State().cas_pcalUnderConstruction = cs_pcalPrevious; }
  CConstructionScope(const CConstructionScope &) = delete;
  CConstructionScope &operator=(const CConstructionScope &) = delete;

private:
  CCmdArgList *cs_pcalPrevious;
};

} // namespace

CCmdArgHolder::CCmdArgHolder() : cah_pcalList(guiCreateCmdArgList()) {}

// The delegated constructor has to run first, because the scope needs the list it creates.
CCmdArgHolder::CCmdArgHolder(INDEX i) : CCmdArgHolder() {
  CConstructionScope cs(cah_pcalList);
  guiAddCmdArgINDEX(i);
}

CCmdArgHolder::CCmdArgHolder(const char *str) : CCmdArgHolder() {
  CConstructionScope cs(cah_pcalList);
  guiAddCmdArgString(str);
}

CCmdArgHolder::CCmdArgHolder(const CMetaPointer &mp) : CCmdArgHolder() {
  CConstructionScope cs(cah_pcalList);
  guiAddCmdArgMetaPointer(mp);
}

CCmdArgHolder::CCmdArgHolder(const CCmdArgHolder &cah) : cah_pcalList(guiCopyCmdArgList(cah.cah_pcalList)) {
  // With a null list the scope would set nothing, CurrentList would fall back to the stack, and
  // Add would write into the top list there.
  if (cah_pcalList == nullptr) cah_pcalList = guiCreateCmdArgList();
}

CCmdArgHolder &CCmdArgHolder::operator=(const CCmdArgHolder &cah) {
  if (&cah == this) return *this;
  CCmdArgList *pcalCopy = guiCopyCmdArgList(cah.cah_pcalList);
  guiDeleteCmdArgList(cah_pcalList);
  cah_pcalList = pcalCopy != nullptr ? pcalCopy : guiCreateCmdArgList();
  return *this;
}

CCmdArgHolder::~CCmdArgHolder() { guiDeleteCmdArgList(cah_pcalList); }

void CCmdArgHolder::Add(const CVariant &var) {
  CConstructionScope cs(cah_pcalList);
  guiAddCmdArg(var);
}

void CCmdArgHolder::AddString(const char *str) {
  CConstructionScope cs(cah_pcalList);
  guiAddCmdArgString(str);
}

void guiPushCmdArgs() { PushEmptyList(); }

void guiPushCmdArgList(const CCmdArgList *pcal) {
  // Copied before the push: the list may be one of the stack's own, which the push can move.
  CStaticStackArray<CVariant> avarCopy;
  if (pcal != nullptr) avarCopy = pcal->cal_avarVariants;
  CCmdArgList &calTop = PushEmptyList();
  // Pushed straight into the new top, since guiAddCmdArg would pick a list under construction
  // instead.
  for (const CVariant &var : avarCopy) calTop.cal_avarVariants.Push(var);
}

void guiPopCmdArgs() {
  CStaticStackArray<CCmdArgList> &acal = State().cas_acalStack;
  if (acal.Count() == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  EmptyList(acal[acal.Count() - 1]);
  acal.ssa_ctUsed--;
  State().cas_bError = FALSE;
}

INDEX guiGetCmdArgDepth() { return State().cas_acalStack.Count(); }

void guiAddCmdArg(const CVariant &var) {
  CCmdArgList *pcal = CurrentList();
  if (pcal == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pcal->cal_avarVariants.Push(var);
}

void guiAddCmdArgINDEX(INDEX i) { guiAddCmdArg(CVariant::FromINDEX(i)); }
void guiAddCmdArgString(const char *str) { guiAddCmdArg(CVariant::FromString(str != nullptr ? str : "")); }
void guiAddCmdArgMetaPointer(const CMetaPointer &mp) { guiAddCmdArg(CVariant::FromMetaPointer(mp)); }
void guiAddCmdArgHandle(const CMetaHandle &mh) { guiAddCmdArg(CVariant::FromHandle(mh)); }

INDEX guiGetCmdArgCount() {
  const CCmdArgList *pcal = CurrentList();
  if (pcal == nullptr) {
    // The flag tells a missing list from an empty one, as both give 0.
    State().cas_bError = TRUE;
    return 0;
  }
  return pcal->Count();
}

CVariant guiGetCmdArg(INDEX i) {
  const CVariant *pvar = Argument(i);
  return pvar != nullptr ? *pvar : CVariant();
}

INDEX guiGetCmdArgINDEX(INDEX i) {
  const CVariant *pvar = Argument(i);
  if (pvar == nullptr) return 0;
  if (!pvar->IsINDEX()) State().cas_bError = TRUE;
  return pvar->GetINDEX();
}

CString guiGetCmdArgString(INDEX i) {
  const CVariant *pvar = Argument(i);
  if (pvar == nullptr) return "";
  if (!pvar->IsString()) State().cas_bError = TRUE;
  return pvar->GetString();
}

CMetaPointer guiGetCmdArgMetaPointer(INDEX i) {
  const CVariant *pvar = Argument(i);
  if (pvar == nullptr) return CMetaPointer();
  // An argument of another kind passes unnoticed here, so a caller must test the type itself, as
  // ReadMetaFunctionArgs does.
  return pvar->GetMetaPointer();
}

// One question covers the reads since the last push, pop or question.
BOOL guiCmdArgsOK() {
  const BOOL bOK = !State().cas_bError;
  State().cas_bError = FALSE;
  return bOK;
}

CCmdArgList *guiCreateCmdArgList() { return memNew<CCmdArgList>(); }

CCmdArgList *guiCopyCmdArgList(const CCmdArgList *pcal) {
  if (pcal == nullptr) return nullptr;
  return memNew<CCmdArgList>(*pcal);
}

void guiDeleteCmdArgList(CCmdArgList *pcal) { memDelete(pcal); }
