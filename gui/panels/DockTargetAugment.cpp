/*
 * Keeps the nodes docked along the four sides of a target node, with a strip panel for each, and
 * stores that layout under persistent identifiers. guiDockNode creates the strip, records the node
 * together with its former parent and placement, moves it in and sends the docked messages;
 * UndockRecord reverses this. Both undock paths, by request and on termination, end in
 * UndockRecord. Show, hide, terminate and border-drag events come back through the subscribed
 * callbacks, which look up the record again from the sender. StoreDockedNode and RestoreDockedNode
 * translate between live strips and the preserved data, where array order stands for strip order.
 */
#include "gui/panels/DockTargetAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/ExtenderNode.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiNode.h"
#include "gui/core/IdentifierAugment.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/panels/DockPanel.h"
#include "gui/panels/DockSourceAugment.h"

MD_MODULE("EngineGui");

// The strip panel carries the owned flag; the docked node and its former parent are reached
// through handles that can come back null, so users of a record check Get() first.
MD_BEGIN_CLASS(CDockedNode, void, 1, MDO_CREATABLE)
  MD_MEMBER(dn_pdpiDockPanel, "1").Flags(SMF_OWNED)
  MD_MEMBER(dn_hgnNode, "2")
  MD_MEMBER(dn_hgnParent, "3")
  MD_MEMBER(dn_rcOldPlacement, "4")
  MD_MEMBER(dn_peniExtender, "5")
MD_END_CLASS();
MD_BEGIN_CLASS(CDockNodeList, void, 1, MDO_CREATABLE)
  MD_MEMBER(dnl_adnNodes, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CDockTargetAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(gndta_Lists, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(IDockTargetAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CNodeDockSourcePData, void, 1, MDO_CREATABLE)
  MD_MEMBER(ndspd_idIdentifier, "1")
  MD_MEMBER(ndspd_slSize, "2").Type("SLONG")
  MD_MEMBER(ndspd_gnsSide, "3")
MD_END_CLASS();
// No member holds the strip order: the position of an entry in dtpd_andspdSources is the order, so
// entries must be inserted at the right place, not merely appended.
MD_BEGIN_CLASS(CDockTargetPData, CCustomData, 1, MDO_CREATABLE)
  MD_MEMBER(dtpd_andspdSources, "1")
MD_END_CLASS();

namespace {

const char *const DESC_DOCK_TARGET = "Desc.DockTargetAugment";
// A stored strip thicker than this comes from a damaged file: no screen is that large.
constexpr SLONG MAX_STORED_SIZE = 65536;

// The identifier is built on the first call and shared afterwards, so attaching, finding and
// registering agree on the same kind.
const IDENT &DockTargetKind() {
  static const IDENT s_id("Augment.DockTarget");
  return s_id;
}

// The class check is what makes the static_cast valid; a null interface or one whose object is of
// another class gives null.
CDockTargetAugment *TargetOf(IGuiObject *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CDockTargetAugment::mdGetStaticType()) ? static_cast<CDockTargetAugment *>(pgo) : nullptr;
}

CDockTargetAugment *TargetAugmentOfNode(CGuiNode *pgn) {
  return pgn == nullptr ? nullptr : TargetOf(guiFindDockTargetAugment(pgn));
}

CGuiNode *NodeOf(IGuiObject *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : IGuiObject::GetObject(pi);
  return guiIsOfClass(pgo, CGuiNode::mdGetStaticType()) ? static_cast<CGuiNode *>(pgo) : nullptr;
}

// A side doubles as the index into gndta_Lists, so a value from outside, such as stored data, has
// to pass this check before it is used.
BOOL IsValidSide(INDEX iSide) { return iSide >= GNS_LEFT && iSide <= GNS_BOTTOM; }
BOOL IsHorizontalSide(INDEX iSide) { return iSide == GNS_LEFT || iSide == GNS_RIGHT; }

// Width or height of a box; 0 for a box the layout has not computed yet.
SQUAD Extent(const Box2l &box, BOOL bHorizontal) {
  if (box.x0 > box.x1 || box.y0 > box.y1) return 0;
  // Widened before subtracting: corners at -2000000000 and 2000000000 lie 4000000000 apart, more
  // than a 32-bit integer holds.
  return bHorizontal ? SQUAD(box.x1) - box.x0 : SQUAD(box.y1) - box.y0;
}

// A strip never grows past the target it cuts from, nor below nothing. Before the target's first layout its
// extent is unknown, and only the sign is checked.
SLONG LimitToTarget(SQUAD sqSize, CGuiNode *pgnTarget, INDEX iSide) {
  if (sqSize < 0) sqSize = 0;
  const Box2l box = guiGetAbsoluteBox(pgnTarget);
  if (box.x0 <= box.x1 && box.y0 <= box.y1) {
    const SQUAD sqExtent = Extent(box, IsHorizontalSide(iSide));
    if (sqSize > sqExtent) sqSize = sqExtent;
  }
  // This cap also applies while the target has no computed box, so a size that StoreDockedNode
  // writes after a border drag passes the range check in RestoreDockedNode.
  if (sqSize > MAX_STORED_SIZE) sqSize = MAX_STORED_SIZE;
  return SLONG(sqSize);
}

// Both messages share one argument frame, with the node as argument 0 and the target as argument
// 1. The internal message goes first, and the pop must match the push on the way out.
void SendDockMessages(CGuiNode *pgn, CGuiNode *pgnTarget, const char *strInternal, const char *strPublic) {
  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(guiGetMetaPointer(pgn));
  guiAddCmdArgMetaPointer(guiGetMetaPointer(pgnTarget));
  guiSendMessage(pgn, IDENT(strInternal));
  guiSendMessage(pgn, IDENT(strPublic));
  guiPopCmdArgs();
}

// The context is the augment that OnAttachNode passed when subscribing; the sender is not needed,
// since the whole target is ending.
INDEX OnTargetTerminate(void *pContext, CGuiObject *) {
  static_cast<CDockTargetAugment *>(pContext)->UndockAll();
  return 1;
}

// The result points into the side's array, so it holds only until a record is added to or deleted
// from that list. Look it up again after anything that may dock or undock.
CDockedNode *RecordOfSender(CDockTargetAugment &dta, CGuiObject *pgoSender) {
  INDEX iSide, iRecord;
  CGuiNode *pgn = guiIsOfClass(pgoSender, CGuiNode::mdGetStaticType()) ? static_cast<CGuiNode *>(pgoSender) : nullptr;
  if (pgn == nullptr || !dta.FindDockedNode(pgn, iSide, iRecord)) return nullptr;
  return &dta.gndta_Lists[iSide].dnl_adnNodes[iRecord];
}

// The docked node lies inside its strip, so showing it has to show the strip too; OnDockedHide
// does the reverse, or an empty strip would keep its place on the target.
INDEX OnDockedShow(void *pContext, CGuiObject *pgoSender) {
  CDockedNode *pdn = RecordOfSender(*static_cast<CDockTargetAugment *>(pContext), pgoSender);
  CGuiNode *pgnPanel = pdn != nullptr ? NodeOf(pdn->dn_pdpiDockPanel) : nullptr;
  if (pgnPanel == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  guiShowNode(pgnPanel);
  return 1;
}

INDEX OnDockedHide(void *pContext, CGuiObject *pgoSender) {
  CDockedNode *pdn = RecordOfSender(*static_cast<CDockTargetAugment *>(pContext), pgoSender);
  CGuiNode *pgnPanel = pdn != nullptr ? NodeOf(pdn->dn_pdpiDockPanel) : nullptr;
  if (pgnPanel == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  guiHideNode(pgnPanel);
  return 1;
}

// Declared early to break a circle: OnDockedTerminate calls it, while its body uses
// UnsubscribeDocked, which names OnDockedTerminate.
void UndockRecord(CDockTargetAugment &dta, INDEX iSide, INDEX iRecord);

// A sender without a record is not reported here, unlike in the show and hide callbacks: there is
// simply nothing left to undock.
INDEX OnDockedTerminate(void *pContext, CGuiObject *pgoSender) {
  auto *pdta = static_cast<CDockTargetAugment *>(pContext);
  INDEX iSide, iRecord;
  CGuiNode *pgn = guiIsOfClass(pgoSender, CGuiNode::mdGetStaticType()) ? static_cast<CGuiNode *>(pgoSender) : nullptr;
  if (pgn != nullptr && pdta->FindDockedNode(pgn, iSide, iRecord)) UndockRecord(*pdta, iSide, iRecord);
  return 1;
}

// Finds the strip whose border sent the message, changes its thickness by argument 0 and stores
// the node at once, so the dragged size is what a later restore sees. With a left strip of 200, a
// change of 30 gives 230; a right strip of 200 needs -30 to reach 230.
INDEX OnBorderExtended(void *pContext, CGuiObject *pgoSender) {
  auto *pdta = static_cast<CDockTargetAugment *>(pContext);
  const INDEX iChange = guiGetCmdArgINDEX(0);
  // The value is not used; reading it lets guiCmdArgsOK cover the second argument as well.
  guiGetCmdArgINDEX(1);
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  for (INDEX iSide = 0; iSide < 4; iSide++) {
    CStaticStackArray<CDockedNode> &adn = pdta->gndta_Lists[iSide].dnl_adnNodes;
    for (INDEX i = 0; i < adn.Count(); i++) {
      if (adn[i].dn_peniExtender == nullptr || NodeOf(adn[i].dn_peniExtender) != pgoSender) continue;
      IDockPanel *pidp = adn[i].dn_pdpiDockPanel;
      // Dragging the border away from the target's edge widens the strip.
      const SQUAD sqChange = (iSide == GNS_LEFT || iSide == GNS_TOP) ? SQUAD(iChange) : -SQUAD(iChange);
      pidp->SetSize(LimitToTarget(SQUAD(pidp->GetSize()) + sqChange, pdta->gna_pgnNode, iSide));
      CGuiNode *pgn = adn[i].dn_hgnNode.Get();
      if (pgn != nullptr) pdta->StoreDockedNode(pgn);
      return 1;
    }
  }
  return 1;
}

void SubscribeDocked(CDockTargetAugment &dta, CGuiNode *pgn) {
  guiSubscribeEvent(pgn, IDENT("Event.Show"), &dta, &OnDockedShow, DESC_DOCK_TARGET);
  guiSubscribeEvent(pgn, IDENT("Event.Hide"), &dta, &OnDockedHide, DESC_DOCK_TARGET);
  guiSubscribeEvent(pgn, IDENT("Event.Terminate"), &dta, &OnDockedTerminate, DESC_DOCK_TARGET);
}

// Must name the same events, context and callbacks as SubscribeDocked; an event added there and
// forgotten here would leave a listener pointing at the augment.
void UnsubscribeDocked(CDockTargetAugment &dta, CGuiNode *pgn) {
  guiUnsubscribeEvent(pgn, IDENT("Event.Show"), &dta, &OnDockedShow);
  guiUnsubscribeEvent(pgn, IDENT("Event.Hide"), &dta, &OnDockedHide);
  guiUnsubscribeEvent(pgn, IDENT("Event.Terminate"), &dta, &OnDockedTerminate);
}

// A node that ends or lies inside one that is ending: a target's termination is told before its children
// end, so a parent inside the target still looks alive then.
BOOL IsGoing(CGuiNode *pgn) {
  // The depth limit ends the walk even if the parent chain were to loop; a chain that reaches it
  // counts as not going.
  for (INDEX iDepth = 0; pgn != nullptr && iDepth < 4096; iDepth++, pgn = guiGetParent(pgn)) {
    if (guiIsTerminated(pgn) || CGuiObject::IsTerminating(pgn)) return TRUE;
  }
  return FALSE;
}

// Where an undocked node goes: its former parent while that lives and outlives the target, else the root
// while it lives, else nowhere new. A parent inside the node's own subtree would make the node its own
// ancestor.
CGuiNode *HomeOf(CGuiNode *pgn, CGuiNode *pgnFormer) {
  if (pgnFormer != nullptr && !IsGoing(pgnFormer) && pgnFormer != pgn && !guiIsDescendantOf(pgnFormer, pgn, TRUE)) {
    return pgnFormer;
  }
  CGuiNode *pgnRoot = guiGetRootNode();
  if (pgnRoot != nullptr && !IsGoing(pgnRoot) && pgnRoot != pgn) return pgnRoot;
  return nullptr;
}

// Takes one record out and gives the node back: listeners off, record deleted, messages sent, node
// moved home with its old placement, strip destroyed last. The node has to leave the strip before
// that, because it is a child of it. When the node's handle is already null, just the record and
// the strip are removed.
void UndockRecord(CDockTargetAugment &dta, INDEX iSide, INDEX iRecord) {
  CStaticStackArray<CDockedNode> &adn = dta.gndta_Lists[iSide].dnl_adnNodes;
  // A copy, because the Delete below removes the array element while its panel, parent and
  // placement are still needed.
  const CDockedNode dn = adn[iRecord];
  CGuiNode *pgn = dn.dn_hgnNode.Get();
  if (pgn != nullptr) UnsubscribeDocked(dta, pgn);
  // Deleted before the messages go out, so a handler that looks the node up no longer finds it
  // docked here, and a nested undock cannot process the same record twice.
  adn.Delete(iRecord);
  CGuiNode *pgnPanel = NodeOf(dn.dn_pdpiDockPanel);
  if (pgn != nullptr) {
    SendDockMessages(pgn, dta.gna_pgnNode, "Message.NodeUndocked_internal", "Message.NodeUndocked");
    CGuiNode *pgnHome = HomeOf(pgn, dn.dn_hgnParent.Get());
    if (pgnHome != nullptr) guiSetParent(pgn, pgnHome);
    // The node keeps the strip's thickness of this moment, from its former near edge.
    const SLONG slSize = pgnPanel != nullptr ? dn.dn_pdpiDockPanel->GetSize() : 0;
    const INDEX iPanelSide = pgnPanel != nullptr ? INDEX(dn.dn_pdpiDockPanel->GetSide()) : iSide;
    CGNodeRect rc(dn.dn_rcOldPlacement);
    // Only the far edge is replaced. A node from a left or right strip that is 180 thick becomes
    // 180 wide and keeps its old top and bottom; one from a top or bottom strip becomes 180 high
    // instead.
    if (IsHorizontalSide(iPanelSide)) rc.SetRight(CGNCTarget(nullptr, GNS_LEFT, slSize));
    else rc.SetBottom(CGNCTarget(nullptr, GNS_TOP, slSize));
    guiSetRelativeRect(pgn, rc);
  }
  // The record was the only owner; a panel already on its way out (its parent went) is not destroyed twice.
  if (pgnPanel != nullptr && !CGuiObject::IsTerminating(pgnPanel)) guiDestroyObject(dn.dn_pdpiDockPanel);
}

CDockSourceAugment *SourceOfNode(CGuiNode *pgn) {
  IDockSourceAugment *pi = guiFindDockSourceAugment(pgn);
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CDockSourceAugment::mdGetStaticType()) ? static_cast<CDockSourceAugment *>(pgo) : nullptr;
}

// The nodes docked on the target in the order of their strips among the target's children.
void DockedNodesInPanelOrder(CDockTargetAugment &dta, CStaticStackArray<CGuiNode *> &agn) {
  CStaticStackArray<CGuiNode *> agnChildren;
  guiGetChildren(dta.gna_pgnNode, agnChildren);
  for (CGuiNode *pgnChild : agnChildren) {
    for (INDEX iSide = 0; iSide < 4; iSide++) {
      for (const CDockedNode &dn : dta.gndta_Lists[iSide].dnl_adnNodes) {
        if (dn.dn_pdpiDockPanel == nullptr || NodeOf(dn.dn_pdpiDockPanel) != pgnChild) continue;
        CGuiNode *pgn = dn.dn_hgnNode.Get();
        if (pgn != nullptr) agn.Push(pgn);
      }
    }
  }
}

// Returns the index of the first entry with the identifier, or -1.
INDEX FindStoredRecord(const CDockTargetPData &dtpd, IDENT idIdentifier) {
  for (INDEX i = 0; i < dtpd.dtpd_andspdSources.Count(); i++) {
    if (dtpd.dtpd_andspdSources[i].ndspd_idIdentifier == idIdentifier) return i;
  }
  return -1;
}

CGuiObject *CreateDockTargetAugment() { return memNew<CDockTargetAugment>(); }
IGuiObject *CreateDockTargetInterface() { return memNew<IDockTargetAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

} // namespace

SVC_DECLARE_SERVICE(DockTargetAugment, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterDockTargetAugmentKind, nullptr);

CDockTargetAugment::CDockTargetAugment() { goa_idIdentifier = DockTargetKind(); }

void CDockTargetAugment::OnAttachNode(CGuiNode *pgn) {
  guiSubscribeEvent(pgn, IDENT("Event.Terminate"), this, &OnTargetTerminate, DESC_DOCK_TARGET);
}

// Ends the subscription made in OnAttachNode.
void CDockTargetAugment::OnDetachNode(CGuiNode *pgn) {
  guiUnsubscribeEvent(pgn, IDENT("Event.Terminate"), this, &OnTargetTerminate);
  // The target's termination undocked everything; should the augment go otherwise, no docked node may keep
  // listeners that point at it.
  for (CDockNodeList &dnl : gndta_Lists) {
    for (CDockedNode &dn : dnl.dnl_adnNodes) {
      CGuiNode *pgnDocked = dn.dn_hgnNode.Get();
      if (pgnDocked != nullptr) UnsubscribeDocked(*this, pgnDocked);
      // Border listeners carry this augment as context too, so they are removed along with those
      // of the docked nodes.
      if (dn.dn_peniExtender != nullptr && NodeOf(dn.dn_peniExtender) != nullptr) {
        guiUnsubscribeEvent(NodeOf(dn.dn_peniExtender), IDENT("Message.ValueExtended"), this, &OnBorderExtended);
      }
    }
  }
}

// On success iSide and iRecord locate the record. On a miss iSide is left at 4, and for a null
// node both stay untouched, so callers must not use them unless the result is TRUE.
BOOL CDockTargetAugment::FindDockedNode(CGuiNode *pgn, INDEX &iSide, INDEX &iRecord) const {
  if (pgn == nullptr) return FALSE;
  for (iSide = 0; iSide < 4; iSide++) {
    const CStaticStackArray<CDockedNode> &adn = gndta_Lists[iSide].dnl_adnNodes;
    for (iRecord = 0; iRecord < adn.Count(); iRecord++) {
      if (adn[iRecord].dn_hgnNode.Get() == pgn) return TRUE;
    }
  }
  return FALSE;
}

void CDockTargetAugment::UndockAll() {
  for (INDEX iSide = 0; iSide < 4; iSide++) {
    // An undock may end in code that docks or undocks other nodes: the count is read again every time.
    while (gndta_Lists[iSide].dnl_adnNodes.Count() > 0) {
      // Takes the last record of the side; UndockRecord deletes it before it sends messages, so
      // the loop makes progress even when handlers interfere.
      UndockRecord(*this, iSide, gndta_Lists[iSide].dnl_adnNodes.Count() - 1);
    }
  }
}

// Brings the stored entry of the node in line with its present state: the old entry goes first,
// and a new one is written only if the node is docked here. Calling it for a node that has just
// been undocked therefore erases its entry. Nodes or targets without an identifier are not stored.
void CDockTargetAugment::StoreDockedNode(CGuiNode *pgn) {
  const IDENT idTarget = guiResolveNodeIdent(gna_pgnNode);
  const IDENT idNode = guiResolveNodeIdent(pgn);
  if (gna_pgnNode == nullptr || pgn == nullptr || idTarget.IsEmpty() || idNode.IsEmpty()) return;
  CDockTargetPData *pdtpd = guiObtainDockTargetPData(idTarget, TRUE);
  if (pdtpd == nullptr) return;
  CStaticStackArray<CNodeDockSourcePData> &ands = pdtpd->dtpd_andspdSources;
  // Runs backwards so that a deletion does not shift entries still to be checked; duplicates of
  // the identifier go as well.
  for (INDEX i = ands.Count() - 1; i >= 0; i--) {
    if (ands[i].ndspd_idIdentifier == idNode) ands.Delete(i);
  }
  INDEX iSide, iRecord;
  if (!FindDockedNode(pgn, iSide, iRecord)) return;
  CStaticStackArray<CGuiNode *> agnOrder;
  DockedNodesInPanelOrder(*this, agnOrder);
  INDEX iAt = -1;
  for (INDEX i = 0; i < agnOrder.Count(); i++) {
    if (agnOrder[i] == pgn) iAt = i;
  }
  if (iAt < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // After the nearest node before it that is stored already, so the stored order follows the strips.
  INDEX iInsert = 0;
  // With strips A, X, B and stored entries A, C, storing B steps over the unstored X, finds A at 0
  // and inserts at 1, giving A, B, C. If no earlier strip is stored, the entry goes to the front.
  for (INDEX i = iAt - 1; i >= 0; i--) {
    const IDENT idBefore = guiResolveNodeIdent(agnOrder[i]);
    const INDEX iStored = idBefore.IsEmpty() ? -1 : FindStoredRecord(*pdtpd, idBefore);
    if (iStored >= 0) {
      iInsert = iStored + 1;
      break;
    }
  }
  CNodeDockSourcePData ndspd;
  ndspd.ndspd_idIdentifier = idNode;
  ndspd.ndspd_gnsSide = GNodeSide(iSide);
  ndspd.ndspd_slSize = gndta_Lists[iSide].dnl_adnNodes[iRecord].dn_pdpiDockPanel->GetSize();
  ands.Insert(iInsert, ndspd);
}

// Docks the node from its stored entry: side and neighbour go through guiDockNode, the thickness
// is set afterwards. FALSE means no identifier, no entry, an unusable entry or a docking that did
// not take place.
BOOL CDockTargetAugment::RestoreDockedNode(CGuiNode *pgn) {
  const IDENT idTarget = guiResolveNodeIdent(gna_pgnNode);
  const IDENT idNode = guiResolveNodeIdent(pgn);
  if (gna_pgnNode == nullptr || pgn == nullptr || idTarget.IsEmpty() || idNode.IsEmpty()) return FALSE;
  const CDockTargetPData *pdtpd = guiObtainDockTargetPData(idTarget, FALSE);
  if (pdtpd == nullptr) return FALSE;
  const INDEX iStored = FindStoredRecord(*pdtpd, idNode);
  if (iStored < 0) return FALSE;
  // Copied, since docking sends messages and their handlers may change the stored array before the
  // size is used.
  const CNodeDockSourcePData ndspd = pdtpd->dtpd_andspdSources[iStored];
  if (!IsValidSide(ndspd.ndspd_gnsSide) || ndspd.ndspd_slSize < 0 || ndspd.ndspd_slSize > MAX_STORED_SIZE) {
    conWarning("Stored docking of '%1' on '%2' ignored: side %3, size %4\n", idNode.ConstData(),
               idTarget.ConstData(), INDEX(ndspd.ndspd_gnsSide), ndspd.ndspd_slSize);
    return FALSE;
  }
  // Before the first node docked now that the layout stores after this one.
  CGuiNode *pgnBefore = nullptr;
  // With A, B, C stored and A and C docked now, restoring B finds C and puts B's strip before it.
  // If nothing stored later is docked, pgnBefore stays null and the strip is not moved.
  for (INDEX i = iStored + 1; i < pdtpd->dtpd_andspdSources.Count() && pgnBefore == nullptr; i++) {
    const IDENT idLater = pdtpd->dtpd_andspdSources[i].ndspd_idIdentifier;
    for (INDEX iSide = 0; iSide < 4 && pgnBefore == nullptr; iSide++) {
      for (const CDockedNode &dn : gndta_Lists[iSide].dnl_adnNodes) {
        CGuiNode *pgnDocked = dn.dn_hgnNode.Get();
        if (pgnDocked != nullptr && pgnDocked != pgn && guiGetNodeIdent(pgnDocked) == idLater) {
          pgnBefore = pgnDocked;
          break;
        }
      }
    }
  }
  // Docking without storing keeps the saved entry intact; storing here would overwrite its size
  // with the provisional one guiDockNode picks.
  guiDockNode(gna_pgnNode, pgn, ndspd.ndspd_gnsSide, pgnBefore, FALSE);
  INDEX iSide, iRecord;
  // guiDockNode returns nothing, so the record is the proof that it worked.
  if (!FindDockedNode(pgn, iSide, iRecord)) return FALSE;
  gndta_Lists[iSide].dnl_adnNodes[iRecord].dn_pdpiDockPanel->SetSize(
      LimitToTarget(ndspd.ndspd_slSize, gna_pgnNode, iSide));
  return TRUE;
}

void IDockTargetAugment::StoreDockedNode(CGuiNode *pgn) {
  CDockTargetAugment *pdta = TargetOf(this);
  if (pdta == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pdta->StoreDockedNode(pgn);
}

BOOL IDockTargetAugment::RestoreDockedNode(CGuiNode *pgn) {
  CDockTargetAugment *pdta = TargetOf(this);
  if (pdta == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return pdta->RestoreDockedNode(pgn);
}

IDockTargetAugment *guiFindDockTargetAugment(CGuiNode *pgn) {
  return static_cast<IDockTargetAugment *>(
      guiFindAugmentOfKind(pgn, DockTargetKind(), IDockTargetAugment::mdGetStaticType()));
}

// Null when the augment could not be created; otherwise the object is completed before the caller
// gets it.
IDockTargetAugment *guiAttachDockTargetAugment(CGuiNode *pgn) {
  auto *pi = static_cast<IDockTargetAugment *>(
      guiCreateAugmentOfKind(pgn, DockTargetKind(), IDockTargetAugment::mdGetStaticType()));
  if (pi == nullptr) return nullptr;
  guiCompleteObject(pi);
  return pi;
}

// Does nothing if the kind is registered already, so it may be called again besides the service
// start that names it.
void guiRegisterDockTargetAugmentKind() {
  if (guiFindObjectKind(DockTargetKind()) != nullptr) return;
  guiRegisterObjectKind(DockTargetKind(), IDENT("Augment.Base"), &CreateDockTargetAugment, &CreateDockTargetInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}

// Docks the node on a side of the target, leaving its present target first if it has one. The node
// needs a dock source augment and the target a dock target augment; these checks come before any
// change, so a refused call leaves the node where it was.
void guiDockNode(CGuiNode *pgnTarget, CGuiNode *pgn, GNodeSide gns, CGuiNode *pgnBefore, BOOL bStore) {
  CDockSourceAugment *pdsa = SourceOfNode(pgn);
  CDockTargetAugment *pdta = TargetAugmentOfNode(pgnTarget);
  if (pdsa == nullptr || pdta == nullptr || !IsValidSide(gns)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A node docked inside its own subtree would become its own ancestor.
  if (pgnTarget == pgn || guiIsDescendantOf(pgnTarget, pgn, TRUE)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CGuiNode *pgnOld = pdsa->GetTarget();
  if (pgnOld != nullptr) {
    guiUndockNode(pgn);
    IDockTargetAugment *pidtOld = guiFindDockTargetAugment(pgnOld);
    // The node is no longer docked there, so this call removes its entry from the old target's
    // stored layout.
    if (bStore && pidtOld != nullptr) pidtOld->StoreDockedNode(pgn);
  }
  const BOOL bHorizontal = IsHorizontalSide(gns);
  SQUAD sqSize = Extent(guiGetAbsoluteBox(pgn), bHorizontal);
  const SQUAD sqHalf = Extent(guiGetAbsoluteBox(pgnTarget), bHorizontal) / 2;
  if (sqSize < 0) sqSize = 0;
  // A new strip takes at most half the target: a node 500 wide docked left on a target 800 wide
  // gets 400, one 300 wide keeps 300. A target without a computed box gives 0.
  if (sqSize > sqHalf) sqSize = sqHalf;

  IDockPanel *pidp = guiCreateDockPanel(guiGetNodeInterface(pgnTarget), gns, SLONG(sqSize), IDENT());
  CGuiNode *pgnPanel = NodeOf(pidp);
  if (pgnPanel == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CDockedNode dn;
  dn.dn_pdpiDockPanel = pidp;
  dn.dn_hgnNode = pgn;
  // Parent and placement are read after the undock above and before the move into the strip, so
  // the record keeps the floating state and not a strip.
  dn.dn_hgnParent = guiGetParent(pgn);
  dn.dn_rcOldPlacement = guiGetRelativeRect(pgn);
  if (pdsa->dsa_bDockedResize) {
    IExtenderNode *pien = guiCreateExtenderNode(pgnPanel, gnrFull(), bHorizontal ? GND_HORIZONTAL : GND_VERTICAL, IDENT());
    CGuiNode *pgnBorder = NodeOf(pien);
    if (pgnBorder != nullptr) {
      IExtenderNode::SetDecoratorMode(pien, TRUE);
      // The border sits on the side opposite the docked one, facing the rest of the target: 0
      // (left) gives 2 (right), 3 (bottom) gives 1 (top).
      IExtenderNode::SetSide(pien, GNodeSide((INDEX(gns) + 2) % 4));
      IExtenderNode::SetSize(pien, 5);
      dn.dn_peniExtender = pien;
      guiSubscribeEvent(pgnBorder, IDENT("Message.ValueExtended"), pdta, &OnBorderExtended, DESC_DOCK_TARGET);
    }
  }
  pdta->gndta_Lists[gns].dnl_adnNodes.Push(dn);
  guiSetParent(pgn, pgnPanel);
  guiSetRelativeRect(pgn, gnrFull());
  if (pgnBefore != nullptr) {
    INDEX iSide, iRecord;
    // A pgnBefore that is not docked on this target is ignored, and the strip stays where its
    // creation put it.
    if (pdta->FindDockedNode(pgnBefore, iSide, iRecord)) {
      CGuiNode *pgnBeforePanel = NodeOf(pdta->gndta_Lists[iSide].dnl_adnNodes[iRecord].dn_pdpiDockPanel);
      if (pgnBeforePanel != nullptr && pgnBeforePanel != pgnPanel) guiMoveNodeInOrder(pgnPanel, pgnBeforePanel);
    }
  }
  // Subscribed once the record exists, because the show and hide callbacks report a sender that
  // has none.
  SubscribeDocked(*pdta, pgn);
  SendDockMessages(pgn, pgnTarget, "Message.NodeDocked_internal", "Message.NodeDocked");
  if (bStore) pdsa->Store();
}

// The target is taken from the node's dock source; a node that is floating or has no record on
// that target is reported and left alone.
void guiUndockNode(CGuiNode *pgn) {
  CDockSourceAugment *pdsa = SourceOfNode(pgn);
  CDockTargetAugment *pdta = pdsa != nullptr ? TargetAugmentOfNode(pdsa->GetTarget()) : nullptr;
  INDEX iSide, iRecord;
  if (pdta == nullptr || !pdta->FindDockedNode(pgn, iSide, iRecord)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  UndockRecord(*pdta, iSide, iRecord);
}

namespace {

// The record of the node on the target its dock source names; reported only when the augments are missing.
CDockedNode *DockRecordOf(CGuiNode *pgn, INDEX &iSide) {
  CDockSourceAugment *pdsa = SourceOfNode(pgn);
  if (pdsa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CGuiNode *pgnTarget = pdsa->GetTarget();
  if (pgnTarget == nullptr) return nullptr;
  CDockTargetAugment *pdta = TargetAugmentOfNode(pgnTarget);
  if (pdta == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  INDEX iRecord;
  if (!pdta->FindDockedNode(pgn, iSide, iRecord)) return nullptr;
  return &pdta->gndta_Lists[iSide].dnl_adnNodes[iRecord];
}

} // namespace

IDockPanel *guiGetNodeDockPanel(CGuiNode *pgn) {
  INDEX iSide;
  CDockedNode *pdn = DockRecordOf(pgn, iSide);
  return pdn != nullptr ? pdn->dn_pdpiDockPanel : nullptr;
}

INDEX guiGetNodeDockSide(CGuiNode *pgn) {
  INDEX iSide = -1;
  // A failed search can leave iSide at 4, so the result is checked instead of returning iSide as
  // it stands.
  return DockRecordOf(pgn, iSide) != nullptr ? iSide : -1;
}

// Finds the stored layout of a target by its identifier and, with bCreate, adds an empty one when
// there is none. Null when there is no preserved data holder, the identifier is empty, or nothing
// is found and bCreate is FALSE.
CDockTargetPData *guiObtainDockTargetPData(IDENT idTarget, BOOL bCreate) {
  CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  if (pcdh == nullptr || idTarget.IsEmpty()) return nullptr;
  auto *pdtpd = static_cast<CDockTargetPData *>(guiFindCustomData(pcdh, CDockTargetPData::mdGetStaticType(), idTarget));
  if (pdtpd != nullptr || !bCreate) return pdtpd;
  pdtpd = memNew<CDockTargetPData>();
  if (!guiAddCustomData(pcdh, pdtpd, idTarget)) {
    // The holder did not take the new object, so it is freed here.
    memDeleteObject(pdtpd);
    return nullptr;
  }
  return pdtpd;
}
