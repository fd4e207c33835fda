/*
 * Keeps one active node per group and moves that status between nodes. Requests go into a queue in
 * one shared state; a run takes them off one by one, and requests that message handlers make
 * meanwhile wait in the same queue. The run then carries related groups along: it queues nodes
 * near the new one and deactivates those left unconnected. Memberships live in each node's
 * augment, while the record of the active node is shared, and both have to agree. Messages run
 * foreign code, so nodes, memberships and records are looked up again after them.
 */
#include "gui/augments/ActivationAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/MasterAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiNode.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ScheduledActions.h"

#include <deque>
#include <unordered_set>
#include <vector>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CActivationGroup, void, 1, MDO_CREATABLE)
  MD_MEMBER(ag_idGroup, "1")
  MD_MEMBER(ag_bState, "2").Type("BOOL")
  MD_MEMBER(ag_bAutoActivate, "3").Type("BOOL")
  MD_MEMBER(ag_bAutoDeactivate, "4").Type("BOOL")
  MD_MEMBER(ag_bHierarchyOnly, "5").Type("BOOL")
  MD_MEMBER(ag_bMouseAutoActivate, "6").Type("BOOL")
  MD_MEMBER(ag_bHoverAutoActivate, "7").Type("BOOL")
  MD_MEMBER(ag_bActivationGrip, "8").Type("BOOL")
  MD_MEMBER(ag_iPriorityBoost, "9")
MD_END_CLASS();
MD_BEGIN_CLASS(CNodeToActivate, void, 1, MDO_CREATABLE)
  MD_MEMBER(nta_idGroup, "1")
  MD_MEMBER(nta_hgnNode, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CActiveNode, void, 1, MDO_CREATABLE)
  MD_MEMBER(an_idGroup, "1")
  MD_MEMBER(an_ulActivationAge, "2")
  MD_MEMBER(an_hgnNode, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(CActivationAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(aa_idDefaultGroup, "1")
  MD_MEMBER(aa_aagGroups, "2")
  MD_MEMBER(aa_ntaActive, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(IActivationAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &ActivationKind() {
  static const IDENT s_id("Augment.Activation");
  return s_id;
}

const INDEX g_ctMaxHistory = 64;
const char *const g_strPreviewIdent = "Ident.ActiveNodePreview";

// Used for queued requests, proposals and history alike. The handle goes null when its node is
// gone, so gn_bNamed alone separates a request to empty the group from one whose node died while
// waiting.
struct CGroupNode {
  IDENT gn_idGroup;
  Handle<CGuiNode> gn_hgnNode;
  BOOL gn_bNamed = FALSE; // the request named a node (which may be gone by the time it is processed)
};

// Shared by all nodes of the GUI and reset at the service's start and stop. For a group with an
// active node, the record's handle and that node's ag_bState belong together and change together;
// as_aidHandled and as_aidActivated hold results of the current run only.
struct CActivationState {
  CStaticStackArray<CActiveNode> as_aanGroups;
  std::deque<CGroupNode> as_dgnQueue;
  // Groups settled in this run: activated, queued for activation or found active close to an
  // activated node. DeactivateUnconnected and AutoActivateHierarchy leave them alone.
  std::vector<IDENT> as_aidHandled;
  std::vector<IDENT> as_aidActivated;
  std::vector<CGroupNode> as_agnProposals;
  std::vector<CGroupNode> as_agnHistory; // oldest first
  // TRUE while a run or a deactivation sends messages: RequestActivation then just queues, which
  // prevents a run inside a run.
  BOOL as_bBusy = FALSE;
  // Counts finished runs. Groups activated in one run share its number: two groups activated in
  // run 7 both record 7, and the next run records 8.
  ULONG as_ulAge = 0;
  BOOL as_bPreview = FALSE;

  CActivationState() { as_aanGroups.ssa_ctGrowStep = 16; }
};

CActivationState &State() {
  static CActivationState s_as;
  return s_as;
}

BOOL Contains(const std::vector<IDENT> &aid, IDENT id) {
  for (const IDENT &idAt : aid) {
    if (idAt == id) return TRUE;
  }
  return FALSE;
}

// Keeps the order of insertion, which AutoActivateHierarchy relies on to ask the groups settled
// first before the others.
void AddOnce(std::vector<IDENT> &aid, IDENT id) {
  if (!Contains(aid, id)) aid.push_back(id);
}

// The pointer leads into the array and may go stale when JoinGroup adds a group, so callers look
// the record up again after sending a message.
CActiveNode *FindRecord(IDENT idGroup) {
  CStaticStackArray<CActiveNode> &aan = State().as_aanGroups;
  for (INDEX i = 0; i < aan.Count(); i++) {
    if (aan[i].an_idGroup == idGroup) return &aan[i];
  }
  return nullptr;
}

CActivationAugment *AugmentOf(CGuiNode *pgn) {
  if (pgn == nullptr) return nullptr;
  CGNAugment *pgna = guiFindAugment(pgn, ActivationKind());
  return guiIsOfClass(pgna, CActivationAugment::mdGetStaticType()) ? static_cast<CActivationAugment *>(pgna)
                                                                   : nullptr;
}

CActivationAugment *ActivationOf(IActivationAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CActivationAugment::mdGetStaticType()) ? static_cast<CActivationAugment *>(pgo)
                                                                  : nullptr;
}

CActivationGroup *MembershipOf(CGuiNode *pgn, IDENT idGroup) {
  CActivationAugment *paa = AugmentOf(pgn);
  return paa != nullptr ? paa->FindMembership(idGroup) : nullptr;
}

BOOL IsLocked(CGuiNode *pgn) { return guiIsNodeInputLocked(pgn); }

BOOL HasKeyboardFocusAugment(CGuiNode *pgn) {
  return guiFindAugment(pgn, IDENT("Augment.KeyboardFocus")) != nullptr;
}

// Lying under follows masters as well as parents, so that a popup menu sides with the node that opened it.
BOOL Related(CGuiNode *pgn1, CGuiNode *pgn2) {
  return guiIsNodeMasteredBy(pgn1, pgn2, TRUE) || guiIsNodeMasteredBy(pgn2, pgn1, TRUE);
}

// Whether the node may take part in hierarchy activation: no node activated in this run, nor one waiting in
// the queue, that auto-activates in its group stands beside it in an unrelated branch.
BOOL IsAllowed(CGuiNode *pgnX) {
  // Takes the node from the group's record for activated groups, but from the request itself for
  // queued ones. The node itself and nodes without auto-activation do not object. Example: with an
  // auto-activating page A activated in this run, a control inside A passes, while one on the
  // neighbouring page B is refused, since neither lies under the other.
  CActivationState &as = State();
  for (const IDENT &idGroup : as.as_aidActivated) {
    CActiveNode *pan = FindRecord(idGroup);
    CGuiNode *pgnY = pan != nullptr ? pan->an_hgnNode.Get() : nullptr;
    if (pgnY == nullptr || pgnY == pgnX) continue;
    CActivationGroup *pag = MembershipOf(pgnY, idGroup);
    if (pag == nullptr || !pag->ag_bAutoActivate) continue;
    if (!Related(pgnX, pgnY)) return FALSE;
  }
  for (const CGroupNode &gn : as.as_dgnQueue) {
    CGuiNode *pgnY = gn.gn_hgnNode.Get();
    if (pgnY == nullptr || pgnY == pgnX) continue;
    CActivationGroup *pag = MembershipOf(pgnY, gn.gn_idGroup);
    if (pag == nullptr || !pag->ag_bAutoActivate) continue;
    if (!Related(pgnX, pgnY)) return FALSE;
  }
  return TRUE;
}

// Search 1: the group's active node found from the node upwards through its master and then its parents, or
// downwards through its shown children (the first hit in child order). Upwards the master links may have been
// made into a loop by a later re-parenting; the nodes passed are kept so that such a loop ends.
CGuiNode *FindActiveUpwards(CGuiNode *pgn, IDENT idGroup, std::unordered_set<CGuiNode *> &setPassed) {
  // The set is shared by the master and the parent branch, so a node reached both ways is examined
  // once. A node that is active but not allowed does not end the search; it goes on above it.
  if (pgn == nullptr || !setPassed.insert(pgn).second) return nullptr;
  CActivationGroup *pag = MembershipOf(pgn, idGroup);
  if (pag != nullptr && pag->ag_bState && IsAllowed(pgn)) return pgn;
  CGuiNode *pgnFound = FindActiveUpwards(guiGetNodeMaster(pgn), idGroup, setPassed);
  return pgnFound != nullptr ? pgnFound : FindActiveUpwards(guiGetParent(pgn), idGroup, setPassed);
}

CGuiNode *FindActiveInHierarchy(CGuiNode *pgn, IDENT idGroup, BOOL bUp) {
  if (pgn == nullptr) return nullptr;
  if (bUp) {
    std::unordered_set<CGuiNode *> setPassed;
    return FindActiveUpwards(pgn, idGroup, setPassed);
  }
  // The same test as upwards, but children come from guiGetVisibleChildren, so active nodes in
  // hidden branches are not found. No set of passed nodes is kept here, as children are followed
  // and masters are not.
  CActivationGroup *pag = MembershipOf(pgn, idGroup);
  if (pag != nullptr && pag->ag_bState && IsAllowed(pgn)) return pgn;
  CStaticStackArray<CGuiNode *> apgn;
  guiGetVisibleChildren(pgn, apgn);
  for (INDEX i = 0; i < apgn.Count(); i++) {
    CGuiNode *pgnFound = FindActiveInHierarchy(apgn[i], idGroup, FALSE);
    if (pgnFound != nullptr) return pgnFound;
  }
  return nullptr;
}

BOOL IsActiveInHierarchy(CGuiNode *pgn, IDENT idGroup) {
  return FindActiveInHierarchy(pgn, idGroup, TRUE) != nullptr || FindActiveInHierarchy(pgn, idGroup, FALSE) != nullptr;
}

// Search 2: the nearest node that may be auto-activated in the group. Every unlocked node with an activation
// augment on the way uses one level of depth (depth 1 becomes 0, 0 ends the path); others are passed through.
CGuiNode *FindAutoActivatable(CGuiNode *pgn, IDENT idGroup, BOOL bUp, INDEX iDepth, BOOL bKeyboardFocus) {
  if (pgn == nullptr) return nullptr;
  CActivationAugment *paa = AugmentOf(pgn);
  if (paa != nullptr && !IsLocked(pgn)) {
    CActivationGroup *pag = paa->FindMembership(idGroup);
    // The match is tested before the depth is used up. With depth 1, a page with an augment but
    // not in the group costs the level, a plain panel below it costs nothing, and the next
    // unlocked control with an augment is tested as the last one on that path.
    if (pag != nullptr && pag->ag_bAutoActivate && IsAllowed(pgn) &&
        (!bKeyboardFocus || HasKeyboardFocusAugment(pgn))) {
      return pgn;
    }
    if (iDepth == 0) return nullptr;
    // Only 1 counts down to 0; a depth above 1 would stay as it is and leave the search unlimited.
    // The callers here pass 1.
    if (iDepth == 1) iDepth = 0;
  }
  if (bUp) return FindAutoActivatable(guiGetParent(pgn), idGroup, TRUE, iDepth, bKeyboardFocus);
  CStaticStackArray<CGuiNode *> apgn;
  guiGetVisibleChildren(pgn, apgn);
  for (INDEX i = 0; i < apgn.Count(); i++) {
    CGuiNode *pgnFound = FindAutoActivatable(apgn[i], idGroup, FALSE, iDepth, bKeyboardFocus);
    if (pgnFound != nullptr) return pgnFound;
  }
  return nullptr;
}

void SendGroupMessage(CGuiNode *pgn, const char *strMessage, IDENT idGroup, CGuiNode *pgnOther) {
  // Lets callers pass a handle's node straight on, although an earlier message may have destroyed
  // it.
  if (pgn == nullptr) return;
  guiPushCmdArgs();
  // Handlers find the group as argument 0 and the other node as argument 1: the one taking over
  // for a deactivation, the previous one for an activation. An empty handle stands for no other
  // node.
  guiAddCmdArgString(idGroup.ConstData());
  guiAddCmdArgHandle(pgnOther != nullptr ? guiGetMetaHandle(pgnOther) : CMetaHandle());
  guiSendMessage(pgn, IDENT(strMessage));
  guiPopCmdArgs();
}

BOOL IsDefaultGroup(CGuiNode *pgn, IDENT idGroup) {
  CActivationAugment *paa = AugmentOf(pgn);
  return paa != nullptr && !paa->aa_idDefaultGroup.IsEmpty() && paa->aa_idDefaultGroup == idGroup;
}

void AttachPreview(CGuiNode *pgn) {
  IBorderDecorator::Attach(guiGetNodeInterface(pgn), IDENT("Border.ActiveNodePreview"), FALSE,
                           IDENT(g_strPreviewIdent));
}

void DetachPreview(CGuiNode *pgn) {
  IBorderDecorator *pibd = IBorderDecorator::Find(guiGetNodeInterface(pgn), IDENT(g_strPreviewIdent));
  if (pibd != nullptr) guiDestroyObject(pibd);
}

void QueueReorderOfParent(CGuiNode *pgn) {
  CGuiNode *pgnParent = guiGetParent(pgn);
  if (pgnParent != nullptr) guiQueueReorder(pgnParent);
}

// Takes the group from its active node; nobody else is activated here.
void Deactivate(CGuiNode *pgn, CGuiNode *pgnTakingOver, IDENT idGroup) {
  // The node has to be a member, flagged active and the one in the group's record; anything else
  // is reported and changes nothing. Listeners hear of it twice: the first message comes while the
  // node is still active, the second when the group is already empty and the flag cleared.
  CActivationState &as = State();
  // The earlier value is put back on every exit, so a deactivation within a run does not end the
  // run's busy state.
  const BOOL bWasBusy = as.as_bBusy;
  as.as_bBusy = TRUE;
  const Handle<CGuiNode> hgn(pgn);
  const Handle<CGuiNode> hgnTakingOver(pgnTakingOver);
  CActivationGroup *pag = MembershipOf(pgn, idGroup);
  CActiveNode *pan = FindRecord(idGroup);
  if (pag == nullptr || !pag->ag_bState || pan == nullptr || pan->an_hgnNode.Get() != pgn) {
    DBG_CODEGUARD_ONCE();
    as.as_bBusy = bWasBusy;
    return;
  }
  const BOOL bDefault = IsDefaultGroup(pgn, idGroup);
  SendGroupMessage(hgn.Get(), "Message.NodePreDeactivatedInGroup", idGroup, hgnTakingOver.Get());
  if (bDefault) SendGroupMessage(hgn.Get(), "Event.PreDeactivate", idGroup, hgnTakingOver.Get());
  // The handlers may have joined groups (records and memberships move) or deactivated the node themselves.
  pan = FindRecord(idGroup);
  pgn = hgn.Get();
  pag = MembershipOf(pgn, idGroup);
  if (pan != nullptr && pan->an_hgnNode.Get() == pgn) pan->an_hgnNode = nullptr;
  if (pag == nullptr || !pag->ag_bState) {
    as.as_bBusy = bWasBusy;
    return;
  }
  pag->ag_bState = FALSE;
  // Copied while the membership pointer is valid; the messages that follow may move or destroy it.
  const BOOL bAutoActivate = pag->ag_bAutoActivate;
  const BOOL bBoost = pag->ag_iPriorityBoost != 0;
  SendGroupMessage(pgn, "Message.NodeDeactivatedInGroup", idGroup, hgnTakingOver.Get());
  if (bDefault) SendGroupMessage(hgn.Get(), "Event.Deactivate", idGroup, hgnTakingOver.Get());
  pgn = hgn.Get();
  if (pgn != nullptr && bAutoActivate) {
    // The nearest ancestor with an augment remembers the node, so that ConnectHierarchy can bring
    // it back when that ancestor is activated again. Older entries of the group go first: with A
    // and then B deactivated below one page, the page keeps only B. The push at the end makes the
    // list run from oldest to newest.
    for (CGuiNode *pgnUp = guiGetParent(pgn); pgnUp != nullptr; pgnUp = guiGetParent(pgnUp)) {
      CActivationAugment *paaUp = AugmentOf(pgnUp);
      if (paaUp == nullptr) continue;
      CStaticStackArray<CNodeToActivate> &anta = paaUp->aa_ntaActive;
      for (INDEX i = anta.Count() - 1; i >= 0; i--) {
        if (anta[i].nta_idGroup == idGroup) anta.Delete(i);
      }
      CNodeToActivate nta;
      nta.nta_idGroup = idGroup;
      nta.nta_hgnNode = pgn;
      anta.Push(nta);
      break;
    }
  }
  if (pgn != nullptr && as.as_bPreview) DetachPreview(pgn);
  // The boost counted only while the node was active, so its place among its siblings may change
  // now.
  if (pgn != nullptr && bBoost) QueueReorderOfParent(pgn);
  as.as_bBusy = bWasBusy;
}

void Enqueue(CGuiNode *pgn, IDENT idGroup) {
  CGroupNode gn;
  gn.gn_idGroup = idGroup;
  gn.gn_hgnNode = pgn;
  gn.gn_bNamed = pgn != nullptr;
  State().as_dgnQueue.push_back(gn);
}

// Brings the other groups into line with a newly activated node.
void ConnectHierarchy(CGuiNode *pgnN) {
  // Each group comes to one of three ends: active near the node already and left as it is, queued
  // for a remembered or found node, or left unsettled for the later passes. Remembered nodes come
  // first so that a page gets back the child that was active last, instead of one that a search
  // happens to meet.
  CActivationState &as = State();
  CActivationAugment *paaN = AugmentOf(pgnN);
  if (paaN == nullptr) return;
  // Remembered children, newest first. Requests only queue here (the run is busy), so the list stays as it is.
  for (INDEX i = paaN->aa_ntaActive.Count() - 1; i >= 0; i--) {
    const IDENT idGroup = paaN->aa_ntaActive[i].nta_idGroup;
    CGuiNode *pgnM = paaN->aa_ntaActive[i].nta_hgnNode.Get();
    if (Contains(as.as_aidHandled, idGroup)) continue;
    if (pgnM == nullptr || guiIsTerminated(pgnM) || IsLocked(pgnM)) continue;
    if (IsActiveInHierarchy(pgnN, idGroup)) {
      AddOnce(as.as_aidHandled, idGroup);
    } else if (guiIsDescendantOf(pgnM, pgnN, TRUE) && !guiIsNodeOrParentHidden(pgnM) && IsAllowed(pgnM)) {
      Enqueue(pgnM, idGroup);
      AddOnce(as.as_aidHandled, idGroup);
    }
  }
  for (INDEX i = 0; i < as.as_aanGroups.Count(); i++) {
    const IDENT idGroup = as.as_aanGroups[i].an_idGroup;
    if (Contains(as.as_aidHandled, idGroup)) continue;
    if (IsActiveInHierarchy(pgnN, idGroup)) {
      AddOnce(as.as_aidHandled, idGroup);
      continue;
    }
    // Searches from the node itself upwards. Searching downwards is left to AutoActivateHierarchy,
    // which runs after the unconnected groups were emptied.
    CGuiNode *pgnFound = FindAutoActivatable(pgnN, idGroup, TRUE, 1, FALSE);
    if (pgnFound != nullptr) {
      Enqueue(pgnFound, idGroup);
      AddOnce(as.as_aidHandled, idGroup);
    }
  }
}

// One queued request; TRUE when it changed the group (an activation, or the group emptied on request).
BOOL ActivateInGroup(const CGroupNode &gnRequest) {
  // A request goes through checks, the deactivation of the old node, the new state and then the
  // messages. TRUE also covers a group that lost its old node but did not get the new one, so that
  // ProcessQueue goes on to its follow-up passes.
  CActivationState &as = State();
  const IDENT idGroup = gnRequest.gn_idGroup;
  CActiveNode *pan = FindRecord(idGroup);
  if (pan == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CGuiNode *pgn = gnRequest.gn_hgnNode.Get();
  const Handle<CGuiNode> hgnOld = pan->an_hgnNode;
  if (gnRequest.gn_bNamed) {
    // Whether the node can take the group is settled before the group's node is touched: a node that cannot
    // take it leaves the group as it was.
    if (pgn == nullptr || guiIsTerminated(pgn)) return FALSE;
    CActivationGroup *pag = MembershipOf(pgn, idGroup);
    if (pag == nullptr || pag->ag_bState) {
      DBG_CODEGUARD_ONCE();
      return FALSE;
    }
    if (IsLocked(pgn)) return FALSE;
    // A hidden node is asked through a message to be shown. If it is still hidden afterwards, the
    // request is dropped before the group's node is deactivated below.
    if (guiIsNodeOrParentHidden(pgn)) {
      SendGroupMessage(pgn, "Message.PleaseShowNode", idGroup, hgnOld.Get());
      pgn = gnRequest.gn_hgnNode.Get();
      if (pgn == nullptr || guiIsTerminated(pgn) || guiIsNodeOrParentHidden(pgn)) return FALSE;
    }
  }
  // Showing the node may have moved the group already (a document area that swaps its maximized document hides
  // the one before, which loses the group): the node that holds it now is the one to deactivate.
  pan = FindRecord(idGroup);
  CGuiNode *pgnOld = pan == nullptr ? nullptr : pan->an_hgnNode.Get();
  if (pgnOld != nullptr && pgnOld != pgn) Deactivate(pgnOld, pgn, idGroup);
  if (!gnRequest.gn_bNamed) return TRUE;
  // The deactivation's handlers may have changed the node; a node that can no longer take the group leaves it
  // empty, which is a change all the same.
  pgn = gnRequest.gn_hgnNode.Get();
  CActivationGroup *pag = MembershipOf(pgn, idGroup);
  pan = FindRecord(idGroup);
  if (pgn == nullptr || guiIsTerminated(pgn) || pag == nullptr || pag->ag_bState || pan == nullptr ||
      pan->an_hgnNode.Get() != nullptr) {
    return TRUE;
  }
  // Record and flag are set before the activation messages go out, so a handler that asks for the
  // active node gets the new one.
  pan->an_hgnNode = pgn;
  pan->an_ulActivationAge = as.as_ulAge;
  pag->ag_bState = TRUE;
  const BOOL bBoost = pag->ag_iPriorityBoost != 0;
  if (as.as_bPreview) AttachPreview(pgn);
  if (pag->ag_bAutoActivate && !pag->ag_bHierarchyOnly) {
    CGroupNode gn;
    gn.gn_idGroup = idGroup;
    gn.gn_hgnNode = pgn;
    gn.gn_bNamed = TRUE;
    // A node activated repeatedly is recorded each time, so the last entry is the latest recorded
    // activation. Nodes bound to the hierarchy only, or without auto-activation, are not recorded
    // and so give guiRestoreActivation nothing to return to.
    as.as_agnHistory.push_back(gn);
    while (INDEX(as.as_agnHistory.size()) > g_ctMaxHistory) as.as_agnHistory.erase(as.as_agnHistory.begin());
  }
  const Handle<CGuiNode> hgn(pgn);
  const BOOL bDefault = IsDefaultGroup(pgn, idGroup);
  SendGroupMessage(pgn, "Message.NodeActivatedInGroup", idGroup, hgnOld.Get());
  if (bDefault) SendGroupMessage(hgn.Get(), "Event.Activate", idGroup, hgnOld.Get());
  pgn = hgn.Get();
  if (pgn != nullptr && bBoost) QueueReorderOfParent(pgn);
  // Marked before ConnectHierarchy runs, so that this group is not connected a second time and
  // IsAllowed measures other nodes against the new one.
  AddOnce(as.as_aidHandled, idGroup);
  AddOnce(as.as_aidActivated, idGroup);
  if (pgn != nullptr && !guiIsTerminated(pgn)) ConnectHierarchy(pgn);
  return TRUE;
}

// Takes the active node from groups that no activation in this run has settled, but only where the
// node's membership asks for it with ag_bAutoDeactivate. The array is indexed afresh at each step,
// since the messages may let nodes join new groups.
void DeactivateUnconnected() {
  CActivationState &as = State();
  for (INDEX i = 0; i < as.as_aanGroups.Count(); i++) {
    const IDENT idGroup = as.as_aanGroups[i].an_idGroup;
    CGuiNode *pgn = as.as_aanGroups[i].an_hgnNode.Get();
    if (pgn == nullptr || Contains(as.as_aidHandled, idGroup)) continue;
    CActivationGroup *pag = MembershipOf(pgn, idGroup);
    if (pag != nullptr && pag->ag_bAutoDeactivate) Deactivate(pgn, nullptr, idGroup);
  }
}

// Fills empty, unsettled groups from below the nodes of settled ones. The settled groups are asked
// in the order they were settled, and the first hit is queued. Example: a page was activated and
// another group is empty. A member with a keyboard focus augment below the page is preferred, and
// only if there is none does the second search take an auto-activating member without one.
void AutoActivateHierarchy() {
  CActivationState &as = State();
  for (INDEX i = 0; i < as.as_aanGroups.Count(); i++) {
    const IDENT idGroup = as.as_aanGroups[i].an_idGroup;
    if (as.as_aanGroups[i].an_hgnNode.Get() != nullptr || Contains(as.as_aidHandled, idGroup)) continue;
    for (size_t iHandled = 0; iHandled < as.as_aidHandled.size(); iHandled++) {
      const IDENT idHandled = as.as_aidHandled[iHandled];
      CActiveNode *panHandled = FindRecord(idHandled);
      if (panHandled == nullptr) {
        DBG_CODEGUARD_ONCE();
        break;
      }
      if (idHandled == idGroup) continue;
      CGuiNode *pgnA = panHandled->an_hgnNode.Get();
      if (pgnA == nullptr) continue;
      CActivationGroup *pagA = MembershipOf(pgnA, idHandled);
      if (pagA == nullptr || !pagA->ag_bAutoActivate) continue;
      CGuiNode *pgnFound = FindAutoActivatable(pgnA, idGroup, FALSE, 1, TRUE);
      if (pgnFound == nullptr) pgnFound = FindAutoActivatable(pgnA, idGroup, FALSE, 1, FALSE);
      if (pgnFound == nullptr) continue;
      Enqueue(pgnFound, idGroup);
      AddOnce(as.as_aidHandled, idGroup);
      break;
    }
  }
}

// Drains the queue, makes two follow-up passes and starts again while these queue something.
// Deactivation comes first, because the groups it empties can then be filled by auto-activation;
// requests made by its handlers are served in between. Auto-activation marks a group as handled
// when it queues a node, so it does not choose twice for the same group in one run.
void ProcessQueue() {
  CActivationState &as = State();
  INDEX ctActivations = 0;
  for (;;) {
    while (!as.as_dgnQueue.empty()) {
      as.as_bBusy = TRUE;
      const CGroupNode gn = as.as_dgnQueue.front();
      as.as_dgnQueue.pop_front();
      // A named node that is gone is not the group's node, even when the group is empty.
      if (gn.gn_bNamed || guiGetActiveNode(gn.gn_idGroup) != nullptr) {
        if (!gn.gn_bNamed || guiGetActiveNode(gn.gn_idGroup) != gn.gn_hgnNode.Get()) {
          if (ActivateInGroup(gn)) ctActivations++;
        }
      }
      as.as_bBusy = FALSE;
    }
    // Without a change there is nothing to connect: a run of refused requests leaves the other
    // groups as they were.
    if (ctActivations == 0) break;
    as.as_bBusy = TRUE;
    DeactivateUnconnected();
    as.as_bBusy = FALSE;
    if (!as.as_dgnQueue.empty()) continue;
    as.as_bBusy = TRUE;
    AutoActivateHierarchy();
    as.as_bBusy = FALSE;
    if (as.as_dgnQueue.empty()) break;
  }
  as.as_aidHandled.clear();
  as.as_aidActivated.clear();
  as.as_ulAge++;
}

BOOL IsPress(MouseEventType met) {
  switch (met) {
  case MET_LMOUSE_DOWN: case MET_LMOUSE_DOWN2X: case MET_RMOUSE_DOWN: case MET_RMOUSE_DOWN2X:
  case MET_MMOUSE_DOWN: case MET_MMOUSE_DOWN2X: return TRUE;
  default: return FALSE;
  }
}

// The handlers on the node; the context is the augment.
INDEX OnDeactivateAll(void *pContext, CGuiObject *pgoSender) {
  CActivationAugment *paa = static_cast<CActivationAugment *>(pContext);
  if (pgoSender == nullptr || paa->gna_pgnNode != pgoSender || AugmentOf(paa->gna_pgnNode) != paa) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CGuiNode *pgn = paa->gna_pgnNode;
  const Handle<CGuiNode> hgn(pgn);
  for (INDEX i = 0; i < paa->aa_aagGroups.Count(); i++) {
    if (!paa->aa_aagGroups[i].ag_bState) continue;
    Deactivate(pgn, nullptr, paa->aa_aagGroups[i].ag_idGroup);
    pgn = hgn.Get();
    // The messages may have destroyed the node or its augment; the loop must not touch the array
    // after that.
    if (pgn == nullptr || AugmentOf(pgn) != paa) break;
  }
  return TRUE;
}

INDEX OnHoverStatusGained(void *pContext, CGuiObject *) {
  CActivationAugment *paa = static_cast<CActivationAugment *>(pContext);
  CGuiNode *pgn = paa->gna_pgnNode;
  for (INDEX i = 0; i < paa->aa_aagGroups.Count(); i++) {
    const CActivationGroup ag = paa->aa_aagGroups[i];
    if (!ag.ag_bHoverAutoActivate || ag.ag_bState) continue;
    CGuiNode *pgnActive = guiGetActiveNode(ag.ag_idGroup);
    CActivationGroup *pagActive = MembershipOf(pgnActive, ag.ag_idGroup);
    // A grip on the group's present node holds the group against hovering. The flag is not
    // consulted for mouse presses or direct requests.
    if (pagActive != nullptr && pagActive->ag_bActivationGrip) continue;
    CActivationAugment::RequestActivation(pgn, ag.ag_idGroup);
  }
  return TRUE;
}

INDEX OnBoostNodePriority(void *pContext, CGuiObject *) {
  CActivationAugment *paa = static_cast<CActivationAugment *>(pContext);
  const CMetaPointer mp = guiGetCmdArgMetaPointer(0);
  const BOOL bOK = guiCmdArgsOK();
  if (!bOK || mp.mp_pObject == nullptr || mp.mp_pdtDataType != mdtFindTypeByName("INDEX")) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The sender's own variable is changed in place, hence the type test before the cast. With a
  // priority of 10 and active groups boosting by 5 and 3 the result is 18; a boost in an inactive
  // group adds nothing.
  INDEX &iPriority = *static_cast<INDEX *>(mp.mp_pObject);
  for (INDEX i = 0; i < paa->aa_aagGroups.Count(); i++) {
    if (paa->aa_aagGroups[i].ag_bState) iPriority += paa->aa_aagGroups[i].ag_iPriorityBoost;
  }
  return TRUE;
}

INDEX OnPreMouseHandle(void *pContext, CGuiObject *, MouseEventType met, Vector2l &) {
  if (!IsPress(met)) return FALSE;
  CActivationAugment *paa = static_cast<CActivationAugment *>(pContext);
  CGuiNode *pgn = paa->gna_pgnNode;
  IMouseController *pimc = guiGetMouseController();
  // Without a mouse controller nothing restricts the press. The activation is only proposed here:
  // guiProcessActivationProposals turns it into a request, by which time a later proposal for the
  // same group may have replaced it.
  const BOOL bAllowed = pimc == nullptr || pimc->IsNodeAllowed(pgn, met);
  for (INDEX i = 0; i < paa->aa_aagGroups.Count(); i++) {
    if (paa->aa_aagGroups[i].ag_bMouseAutoActivate && bAllowed) {
      guiProposeActivation(pgn, paa->aa_aagGroups[i].ag_idGroup);
    }
  }
  return TRUE;
}

INDEX RestoreScheduled(void *) {
  guiRestoreActivation(FALSE);
  return 1;
}

CGuiObject *CreateActivationAugment() { return memNew<CActivationAugment>(); }
IGuiObject *CreateActivationInterface() { return memNew<IActivationAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}

void StartActivationKind() {
  if (guiGetBorder(IDENT("Border.ActiveNodePreview")) != nullptr) return;
  CGuiBorder *pgb = guiRegisterBorder(IDENT("Border.ActiveNodePreview"));
  for (INDEX iSide = 0; iSide < 4; iSide++) CGuiBorder::AddLine(pgb, iSide, 0xFFE32727);
}

void UpdateHoverHook() { guiUpdateHover(); }

void StartActivationAugment() {
  guiRegisterActivationAugmentKind();
  // Each GUI starts with its own groups and history: what a stopped GUI left names nodes that are gone.
  State() = CActivationState();
  // The mouse controller's steps that belong to this layer: proposals before the mouse pass, the hover update
  // after the layout queues, and the cursor after the pass.
  guiSetMousePassHooks(&guiProcessActivationProposals, &UpdateHoverHook, &guiUpdateCursor);
  guiSetBuiltInCommandEffect(IDENT("ToggleFocusedControlPreview"), &guiToggleActiveNodePreview);
}

// Groups still active at the stop are named in a warning, then the hooks are withdrawn before the
// state is cleared, so no mouse pass calls into a stopped layer.
void StopActivationAugment() {
  CActivationState &as = State();
  for (INDEX i = 0; i < as.as_aanGroups.Count(); i++) {
    if (as.as_aanGroups[i].an_hgnNode.Get() != nullptr) {
      conWarning("There is active node in '%1' group.\n", as.as_aanGroups[i].an_idGroup.ConstData());
    }
  }
  guiSetMousePassHooks(nullptr, nullptr, nullptr);
  as = CActivationState();
}

} // namespace

SVC_DECLARE_SERVICE(ActivationAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartActivationAugment,
                    StopActivationAugment);

CActivationAugment::CActivationAugment() {
  goa_idIdentifier = ActivationKind();
  aa_aagGroups.ssa_ctGrowStep = 16;
  aa_ntaActive.ssa_ctGrowStep = 16;
}

// Termination, hiding and locking share one handler, since each costs the node its groups. The
// augment is the context of the subscriptions, so OnDetachNode has to remove each of them with the
// same event and handler, or a later event would reach a dead augment. A subscription added here
// needs its counterpart there.
void CActivationAugment::OnAttachNode(CGuiNode *pgn) {
  const char *strDesc = "Desc.ActivationAugment";
  guiSubscribeEvent(pgn, IDENT("Event.PreTerminate"), this, &OnDeactivateAll, strDesc);
  guiSubscribeEvent(pgn, IDENT("Event.BecomeHidden"), this, &OnDeactivateAll, strDesc);
  guiSubscribeEvent(pgn, IDENT("Message.NodeLocked"), this, &OnDeactivateAll, strDesc);
  guiSubscribeEvent(pgn, IDENT("Message.HoverStatusGained"), this, &OnHoverStatusGained, strDesc);
  guiSubscribeEvent(pgn, IDENT("Message.BoostNodePriority"), this, &OnBoostNodePriority, strDesc);
  guiSubscribeMouse(pgn, IDENT("Event.PreMouse_Handle"), this, &OnPreMouseHandle, strDesc);
}

void CActivationAugment::OnDetachNode(CGuiNode *pgn) {
  guiUnsubscribeEvent(pgn, IDENT("Event.PreTerminate"), this, &OnDeactivateAll);
  guiUnsubscribeEvent(pgn, IDENT("Event.BecomeHidden"), this, &OnDeactivateAll);
  guiUnsubscribeEvent(pgn, IDENT("Message.NodeLocked"), this, &OnDeactivateAll);
  guiUnsubscribeEvent(pgn, IDENT("Message.HoverStatusGained"), this, &OnHoverStatusGained);
  guiUnsubscribeEvent(pgn, IDENT("Message.BoostNodePriority"), this, &OnBoostNodePriority);
  guiUnsubscribeMouse(pgn, IDENT("Event.PreMouse_Handle"), this, &OnPreMouseHandle);
}

CActivationGroup *CActivationAugment::FindMembership(IDENT idGroup) {
  // An empty group means the default one. The pointer found leads into the array and may go stale
  // when JoinGroup adds a membership.
  if (idGroup.IsEmpty()) idGroup = aa_idDefaultGroup;
  if (idGroup.IsEmpty()) return nullptr;
  for (INDEX i = 0; i < aa_aagGroups.Count(); i++) {
    if (aa_aagGroups[i].ag_idGroup == idGroup) return &aa_aagGroups[i];
  }
  return nullptr;
}

// Requests from outside the run enter the queue here. A null node with a group asks to empty that
// group; a null node without one has no default to look up and is reported.
void CActivationAugment::RequestActivation(CGuiNode *pgn, IDENT idGroup) {
  if (idGroup.IsEmpty()) {
    CActivationAugment *paa = AugmentOf(pgn);
    if (paa == nullptr || paa->aa_idDefaultGroup.IsEmpty()) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    idGroup = paa->aa_idDefaultGroup;
  }
  Enqueue(pgn, idGroup);
  // While busy the entry just waits in the queue, and the caller gets control back before the node
  // is active.
  if (State().as_bBusy) return;
  ProcessQueue();
}

IActivationAugment *IActivationAugment::Attach(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  if (IActivationAugment *pi = Find(pgn)) return pi;
  guiRegisterActivationAugmentKind();
  IActivationAugment *pi = static_cast<IActivationAugment *>(
      guiCreateAugmentOfKind(pgn, ActivationKind(), IActivationAugment::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

IActivationAugment *IActivationAugment::Find(CGuiNode *pgn) {
  return static_cast<IActivationAugment *>(
      guiFindAugmentOfKind(pgn, ActivationKind(), IActivationAugment::mdGetStaticType()));
}

// The interface's augment and the membership of a group; a failed test is reported at the caller's site.
#define AA_RESOLVE(paa, result)                                                                                \
  CActivationAugment *paa = ActivationOf(this);                                                                \
  if (paa == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }
// Declares both names for the code after it. An empty group resolves to the default one, so the
// methods below work on the default group when given none.
#define AA_MEMBERSHIP(paa, pag, idGroup, result)                                                               \
  AA_RESOLVE(paa, result)                                                                                      \
  CActivationGroup *pag = paa->FindMembership(idGroup);                                                        \
  if (pag == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

void IActivationAugment::JoinGroup(IDENT idGroup, BOOL bMakeDefault) {
  AA_RESOLVE(paa, );
  if (idGroup.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A repeated join is reported and ends here, so it cannot change the default group either.
  for (INDEX i = 0; i < paa->aa_aagGroups.Count(); i++) {
    if (paa->aa_aagGroups[i].ag_idGroup == idGroup) {
      DBG_CODEGUARD_ONCE();
      return;
    }
  }
  CActivationGroup ag;
  ag.ag_idGroup = idGroup;
  paa->aa_aagGroups.Push(ag);
  if (bMakeDefault) paa->aa_idDefaultGroup = idGroup;
  // The first member of a group creates its record, which stays until the state is reset; a group
  // thus remains known when its members are gone.
  if (FindRecord(idGroup) == nullptr) {
    CActiveNode an;
    an.an_idGroup = idGroup;
    State().as_aanGroups.Push(an);
  }
}

void IActivationAugment::Activate(IDENT idGroup) {
  AA_RESOLVE(paa, );
  CActivationAugment::RequestActivation(paa->gna_pgnNode, idGroup);
}

BOOL IActivationAugment::IsActive(IDENT idGroup) {
  AA_RESOLVE(paa, FALSE);
  CActivationGroup *pag = paa->FindMembership(idGroup);
  return pag != nullptr && pag->ag_bState;
}

IDENT IActivationAugment::GetDefaultGroup() {
  AA_RESOLVE(paa, IDENT());
  return paa->aa_idDefaultGroup;
}

// Works at once, not through the queue, and leaves the group empty. A membership that is not
// active is reported.
void IActivationAugment::Deactivate(CGuiNode *pgnTakingOver, IDENT idGroup) {
  AA_MEMBERSHIP(paa, pag, idGroup, );
  ::Deactivate(paa->gna_pgnNode, pgnTakingOver, pag->ag_idGroup);
}

// This and the following setters only store a value; no run starts, and the value counts from the
// next search or event that reads it.
void IActivationAugment::SetAutoActivate(IDENT idGroup, BOOL b) {
  AA_MEMBERSHIP(paa, pag, idGroup, );
  pag->ag_bAutoActivate = b;
}
BOOL IActivationAugment::GetAutoActivate(IDENT idGroup) {
  AA_MEMBERSHIP(paa, pag, idGroup, FALSE);
  return pag->ag_bAutoActivate;
}
void IActivationAugment::SetAutoDeactivate(IDENT idGroup, BOOL b) {
  AA_MEMBERSHIP(paa, pag, idGroup, );
  pag->ag_bAutoDeactivate = b;
}
BOOL IActivationAugment::GetAutoDeactivate(IDENT idGroup) {
  AA_MEMBERSHIP(paa, pag, idGroup, FALSE);
  return pag->ag_bAutoDeactivate;
}
void IActivationAugment::SetHierarchyOnly(IDENT idGroup, BOOL b) {
  AA_MEMBERSHIP(paa, pag, idGroup, );
  pag->ag_bHierarchyOnly = b;
}
void IActivationAugment::SetHoverAutoActivate(IDENT idGroup, BOOL b) {
  AA_MEMBERSHIP(paa, pag, idGroup, );
  pag->ag_bHoverAutoActivate = b;
}
void IActivationAugment::SetActivationGrip(IDENT idGroup, BOOL b) {
  AA_MEMBERSHIP(paa, pag, idGroup, );
  pag->ag_bActivationGrip = b;
}
BOOL IActivationAugment::GetActivationGrip(IDENT idGroup) {
  AA_MEMBERSHIP(paa, pag, idGroup, FALSE);
  return pag->ag_bActivationGrip;
}
void IActivationAugment::SetPriorityBoost(IDENT idGroup, INDEX iBoost) {
  AA_MEMBERSHIP(paa, pag, idGroup, );
  pag->ag_iPriorityBoost = iBoost;
}
void IActivationAugment::SetGroupOption(IDENT idGroup, ULONG ulOptions) {
  AA_MEMBERSHIP(paa, pag, idGroup, );
  // Replaces all six flags: AGO_AUTO_ACTIVATE with AGO_ACTIVATION_GRIP sets these two and clears
  // the other four. The priority boost keeps its value.
  pag->ag_bAutoActivate = (ulOptions & AGO_AUTO_ACTIVATE) != 0;
  pag->ag_bAutoDeactivate = (ulOptions & AGO_AUTO_DEACTIVATE) != 0;
  pag->ag_bHierarchyOnly = (ulOptions & AGO_HIERARCHY_ONLY) != 0;
  pag->ag_bMouseAutoActivate = (ulOptions & AGO_MOUSE_AUTO_ACTIVATE) != 0;
  pag->ag_bHoverAutoActivate = (ulOptions & AGO_HOVER_AUTO_ACTIVATE) != 0;
  pag->ag_bActivationGrip = (ulOptions & AGO_ACTIVATION_GRIP) != 0;
}

void IActivationAugment::ForgetActivation(IDENT idGroup) {
  AA_RESOLVE(paa, );
  if (idGroup.IsEmpty()) idGroup = paa->aa_idDefaultGroup;
  std::vector<CGroupNode> &agn = State().as_agnHistory;
  // From the end, so that erasing does not shift entries still to be visited. The node stays
  // active; it is just no longer a candidate for guiRestoreActivation in this group.
  for (INDEX i = INDEX(agn.size()) - 1; i >= 0; i--) {
    if (agn[i].gn_idGroup == idGroup && agn[i].gn_hgnNode.Get() == paa->gna_pgnNode) agn.erase(agn.begin() + i);
  }
}

namespace {
// The title bar's look follows whether its node is active.
BOOL IsNodeActive(CGuiNode *pgn, IDENT idGroup) {
  IActivationAugment *pia = IActivationAugment::Find(pgn);
  return pia != nullptr && pia->IsActive(idGroup);
}
} // namespace

void guiRegisterActivationAugmentKind() {
  guiGetDecoratorHooks().dh_pfIsActive = &IsNodeActive;
  if (guiFindObjectKind(ActivationKind()) != nullptr) return;
  guiRegisterObjectKind(ActivationKind(), IDENT("Augment.Base"), &CreateActivationAugment,
                        &CreateActivationInterface, &InitializeNothing, nullptr, &StartActivationKind);
}

CGuiNode *guiGetActiveNode(IDENT idGroup) {
  CActiveNode *pan = FindRecord(idGroup);
  return pan != nullptr ? pan->an_hgnNode.Get() : nullptr;
}

BOOL guiIsNodeActive(CGuiNode *pgn, IDENT idGroup) {
  IActivationAugment *pi = IActivationAugment::Find(pgn);
  return pi != nullptr && pi->IsActive(idGroup);
}

void guiRestoreActivation(BOOL bScheduled) {
  if (bScheduled) {
    guiScheduleCallback(&RestoreScheduled, nullptr, nullptr, SAO_AFTER);
    return;
  }
  IMouseController *pimc = guiGetMouseController();
  // A copy: the request below runs messages that may record new entries.
  const std::vector<CGroupNode> agn = State().as_agnHistory;
  // Newest first, and only the first usable node is requested. With A, B and C recorded and C
  // hidden, B is requested and A is not looked at.
  for (INDEX i = INDEX(agn.size()) - 1; i >= 0; i--) {
    CGuiNode *pgn = agn[i].gn_hgnNode.Get();
    if (pgn == nullptr || guiIsTerminated(pgn) || IsLocked(pgn) || guiIsNodeOrParentHidden(pgn)) continue;
    if (pimc != nullptr && !pimc->IsNodeAllowed(pgn, MET_MOUSE_MOVE)) continue;
    CActivationAugment::RequestActivation(pgn, agn[i].gn_idGroup);
    return;
  }
}

void guiGetActivationGroups(CStaticStackArray<IDENT> &aidGroups) {
  const CStaticStackArray<CActiveNode> &aan = State().as_aanGroups;
  for (INDEX i = 0; i < aan.Count(); i++) aidGroups.Push(aan[i].an_idGroup);
}

void guiToggleActiveNodePreview() {
  CActivationState &as = State();
  for (INDEX i = 0; i < as.as_aanGroups.Count(); i++) {
    CGuiNode *pgn = as.as_aanGroups[i].an_hgnNode.Get();
    if (pgn == nullptr) continue;
    if (as.as_bPreview) DetachPreview(pgn);
    else AttachPreview(pgn);
  }
  // Flipped last, because the loop needs the old value to tell attaching from detaching. From then
  // on, ActivateInGroup and Deactivate keep the borders in step.
  as.as_bPreview = !as.as_bPreview;
}

BOOL guiIsActiveNodePreviewOn() { return State().as_bPreview; }

void guiProposeActivation(CGuiNode *pgn, IDENT idGroup) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (CGroupNode &gn : State().as_agnProposals) {
    if (gn.gn_idGroup == idGroup) {
      // The latest proposal wins but keeps the earlier one's place in the list.
      gn.gn_hgnNode = pgn;
      return;
    }
  }
  CGroupNode gn;
  gn.gn_idGroup = idGroup;
  gn.gn_hgnNode = pgn;
  gn.gn_bNamed = TRUE;
  State().as_agnProposals.push_back(gn);
}

void guiProcessActivationProposals() {
  std::vector<CGroupNode> agnProposals;
  // Emptied first: proposals that handlers make during the requests below are kept for the next
  // call.
  agnProposals.swap(State().as_agnProposals);
  // Each proposal goes right after the leading run of entries whose nodes contain it, so that a node comes
  // after its ancestors; processing from the end then requests inner nodes first.
  std::vector<CGroupNode> agnOrdered;
  for (const CGroupNode &gn : agnProposals) {
    CGuiNode *pgn = gn.gn_hgnNode.Get();
    size_t iAt = 0;
    while (iAt < agnOrdered.size() && pgn != nullptr &&
           guiIsDescendantOf(pgn, agnOrdered[iAt].gn_hgnNode.Get(), TRUE)) {
      iAt++;
    }
    if (iAt == 0) agnOrdered.push_back(gn);
    else agnOrdered.insert(agnOrdered.begin() + iAt, gn);
  }
  for (INDEX i = INDEX(agnOrdered.size()) - 1; i >= 0; i--) {
    CGuiNode *pgn = agnOrdered[i].gn_hgnNode.Get();
    if (pgn == nullptr) {
      DBG_CODEGUARD_ONCE();
      continue;
    }
    // Saves a run that would raise the age and change nothing else.
    if (guiIsNodeActive(pgn, agnOrdered[i].gn_idGroup)) continue;
    conTrace("%1 - Proposal ('%2')\n", agnOrdered[i].gn_idGroup.ConstData(), guiGetNodeCaption(pgn));
    CActivationAugment::RequestActivation(pgn, agnOrdered[i].gn_idGroup);
  }
}

INDEX guiCountActivationHistory() { return INDEX(State().as_agnHistory.size()); }
ULONG guiGetActivationAge() { return State().as_ulAge; }

void guiSetFocusedControl(CGuiNode *pgn) {
  // A null node takes the focus from the present control and leaves the group empty.
  CActivationAugment::RequestActivation(pgn, IDENT("ActivationGroup.FocusedControl"));
}

CGuiNode *guiGetFocusedControl() { return guiGetActiveNode(IDENT("ActivationGroup.FocusedControl")); }

// The empty group selects the node's default one; a node without a default, or a null node, is
// reported.
void guiActivateNode(CGuiNode *pgn) { CActivationAugment::RequestActivation(pgn, IDENT()); }
