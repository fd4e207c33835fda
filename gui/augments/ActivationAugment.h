#pragma once
// Activation: which node is the current one of a kind (the focused control, the active panel, the active
// document...). Each kind is an activation group named by an IDENT with at most one active node; a node takes
// part in groups through its activation augment ("Augment.Activation"), one membership record per group.
// Keyboard focus is the group "ActivationGroup.FocusedControl".
//
// Requests are queued and processed as one run: activating a node deactivates the group's previous node, then
// the other groups are brought into line with the new node's place in the tree (a panel re-activates the
// control that last had the focus inside it, a control activates the panel around it, groups whose active node
// is no longer related are emptied). A request that arrives while a run is busy waits in the queue and is
// carried out within the same run.
//
// A request for a node that cannot take the group (not a member, locked, gone, or still hidden after
// "Message.PleaseShowNode") changes nothing: the group keeps its node. Only an explicit request for no node
// empties a group.
//
// Messages to the nodes carry argument 0, the group's text, and argument 1, a handle of the other node of the
// change (empty when there is none): "Message.NodePreDeactivatedInGroup", "Event.PreDeactivate",
// "Message.NodeDeactivatedInGroup", "Event.Deactivate" to the node losing the group, "Message.PleaseShowNode"
// to a hidden node about to be activated, "Message.NodeActivatedInGroup", "Event.Activate" to the node gaining
// it; the "Event." ones only for the node's default group.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/NodeAugment.h"

class CGuiNode;

// One membership of a node.
struct CActivationGroup {
  MD_DECLARE_STRUCT(CActivationGroup)
public:
  IDENT ag_idGroup;
  BOOL ag_bState = FALSE;             // the node is the group's active node
  BOOL ag_bAutoActivate = TRUE;       // hierarchy passes may activate it; recorded in the history; remembered
  BOOL ag_bAutoDeactivate = TRUE;     // loses the group when a run leaves it unconnected
  BOOL ag_bHierarchyOnly = FALSE;     // not recorded in the history
  BOOL ag_bMouseAutoActivate = TRUE;  // a button press on it proposes it
  BOOL ag_bHoverAutoActivate = FALSE; // hovering it requests it
  BOOL ag_bActivationGrip = FALSE;    // while active, hovering other nodes does not take the group away
  INDEX ag_iPriorityBoost = 0;        // added to the node's priority while it is active
};

// The bits of a membership's option word, one per switch of the record, in the record's order. Callers that set
// up a membership in one call hand over the whole word (SetGroupOption).
enum ActivationGroupOption : ULONG {
  AGO_AUTO_ACTIVATE = 0x01,
  AGO_AUTO_DEACTIVATE = 0x02,
  AGO_HIERARCHY_ONLY = 0x04,
  AGO_MOUSE_AUTO_ACTIVATE = 0x08,
  AGO_HOVER_AUTO_ACTIVATE = 0x10,
  AGO_ACTIVATION_GRIP = 0x20,
};

// The descendant that was last active below a node, per group.
struct CNodeToActivate {
  MD_DECLARE_STRUCT(CNodeToActivate)
public:
  IDENT nta_idGroup;
  Handle<CGuiNode> nta_hgnNode;
};

// One group of the whole GUI.
struct CActiveNode {
  MD_DECLARE_STRUCT(CActiveNode)
public:
  IDENT an_idGroup;
  ULONG an_ulActivationAge = 0; // the activation age when the current node became active
  Handle<CGuiNode> an_hgnNode;  // a destroyed node reads as no node
};

class CActivationAugment : public CGNAugment {
  MD_DECLARE_CLASS(CActivationAugment)
public:
  IDENT aa_idDefaultGroup;
  CStaticStackArray<CActivationGroup> aa_aagGroups; // join order
  CStaticStackArray<CNodeToActivate> aa_ntaActive;

  CActivationAugment();
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;

  // The membership of the group (the empty group: the default one), null when the node has not joined it.
  CActivationGroup *FindMembership(IDENT idGroup);
  // Queues (node or null, group) and processes the queue unless a run is busy. The empty group is the
  // node's default group.
  static void RequestActivation(CGuiNode *pgn, IDENT idGroup);
};

class IActivationAugment : public IGNAugment {
  MD_DECLARE_CLASS(IActivationAugment)
public:
  // The node's augment, created when missing; null (reported) for a null node.
  static IActivationAugment *Attach(CGuiNode *pgn);
  static IActivationAugment *Find(CGuiNode *pgn);

  // A membership with the defaults; joining twice is reported and changes nothing.
  void JoinGroup(IDENT idGroup, BOOL bMakeDefault);
  void Activate(IDENT idGroup);
  // FALSE for a group the node has not joined (unreported).
  BOOL IsActive(IDENT idGroup);
  IDENT GetDefaultGroup();
  // Deactivates the node in the group with the node taking over (null for none); reported when the node is
  // not the group's active node.
  void Deactivate(CGuiNode *pgnTakingOver, IDENT idGroup);
  // The per-group settings; a group the node has not joined is reported (getters answer FALSE).
  void SetAutoActivate(IDENT idGroup, BOOL b);
  BOOL GetAutoActivate(IDENT idGroup);
  void SetAutoDeactivate(IDENT idGroup, BOOL b);
  BOOL GetAutoDeactivate(IDENT idGroup);
  void SetHierarchyOnly(IDENT idGroup, BOOL b);
  void SetHoverAutoActivate(IDENT idGroup, BOOL b);
  void SetActivationGrip(IDENT idGroup, BOOL b);
  BOOL GetActivationGrip(IDENT idGroup);
  void SetPriorityBoost(IDENT idGroup, INDEX iBoost);
  // Sets every switch of the membership from the word of ActivationGroupOption bits: a bit that is clear turns
  // its switch off. The priority boost is not a switch and stays. A group the node has not joined is reported.
  void SetGroupOption(IDENT idGroup, ULONG ulOptions);
  // Removes the node's history entries of the group (the empty group: the default one).
  void ForgetActivation(IDENT idGroup);
};

// Registers the kind and its preview border (once).
void guiRegisterActivationAugmentKind();
// The group's active node; null when it has none or nobody joined it.
CGuiNode *guiGetActiveNode(IDENT idGroup);
BOOL guiIsNodeActive(CGuiNode *pgn, IDENT idGroup);
// Gives the activation back to the newest history entry that still lives, is shown, unlocked and allowed by
// the mouse controller; with bScheduled at the scheduler's next phase-0 pass.
void guiRestoreActivation(BOOL bScheduled);
// Appends every known group in the order of first join.
void guiGetActivationGroups(CStaticStackArray<IDENT> &aidGroups);
// Frames the active nodes for debugging, or stops framing them.
void guiToggleActiveNodePreview();
BOOL guiIsActiveNodePreviewOn();
// Proposes the node for the group in the current mouse event: the innermost proposer of a group wins.
void guiProposeActivation(CGuiNode *pgn, IDENT idGroup);
// Requests the proposals of the mouse event, inner nodes first, and forgets them.
void guiProcessActivationProposals();
// The history's entries, oldest first (for inspection).
INDEX guiCountActivationHistory();
// The age counter: raised by one after every run.
ULONG guiGetActivationAge();

// Keyboard focus.
void guiSetFocusedControl(CGuiNode *pgn);
CGuiNode *guiGetFocusedControl();
// Activates the node in its default group.
void guiActivateNode(CGuiNode *pgn);
