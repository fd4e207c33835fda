/*
 * Lets a node be dragged onto dock targets, floated off them and put back where it was. An augment
 * on the node holds its current target, which it learns from the docked and undocked messages. One
 * capture object and one drag record serve all nodes, so a single drag runs at a time: starting it
 * notes the node's rectangle and the mouse, and each mouse move then docks the node, hands over a
 * carrier panel's cargo, floats the node off or moves it. Storing and restoring go through one
 * record per node identifier in the preserved data. The service creates the capture object, and
 * without it no drag starts.
 */
#include "gui/panels/DockSourceAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/PersistentPlacementAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiNode.h"
#include "gui/core/IdentifierAugment.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/panels/CarrierAugment.h"
#include "gui/panels/CarrierPanel.h"
#include "gui/panels/DockTargetAugment.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CDockSourceAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(dsa_dtaiTarget, "1")
  MD_MEMBER(dsa_bDockedResize, "2").Type("BOOL")
  MD_MEMBER(dsa_ulValidDockSides, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(IDockSourceAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CDockSourceAugmentMouseCapture, CMouseCapture, 1, MDO_CREATABLE)
  MD_MEMBER(dsamc_pgnCapturer, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CNodeDockTargetPData, void, 1, MDO_CREATABLE)
  MD_MEMBER(ndtpd_idIdentifier, "1")
  MD_MEMBER(ndtpd_idTarget, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CDockSourcePData, CCustomData, 1, MDO_CREATABLE)
  MD_MEMBER(dspd_andtpdTargets, "1")
MD_END_CLASS();

namespace {

const char *const DESC_DOCK_SOURCE = "Desc.DockSourceAugment";
// Width of the band inside a target's box along each side that docks a dragged node there.
constexpr SLONG DOCK_BAND = 10;
constexpr ULONG MODIFIER_CTRL = 0x80000000;

const IDENT &DockSourceKind() {
  static const IDENT s_id("Augment.DockSource");
  return s_id;
}
const IDENT &DockSourceRecord() {
  static const IDENT s_id("PersistantData.DockSource");
  return s_id;
}

// The drag shared by all dock sources: the capture, the node's rectangle and the mouse at the start, and
// whether this drag has said that it cannot float its node.
struct CDockDrag {
  CDockSourceAugmentMouseCapture *dd_pdsamc = nullptr;
  CGNodeRect dd_rcAtStart;
  Vector2l dd_vMouseAtStart = {0, 0};
  BOOL dd_bWarned = FALSE;
};
// The record is a function-local static, so it outlives the service; StartDockSourceAugment and
// StopDockSourceAugment create and delete the capture object inside it.
CDockDrag &Drag() {
  static CDockDrag s_dd;
  return s_dd;
}

CDockSourceAugment *SourceOf(IGuiObject *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CDockSourceAugment::mdGetStaticType()) ? static_cast<CDockSourceAugment *>(pgo) : nullptr;
}

CDockSourceAugment *SourceOfNode(CGuiNode *pgn) { return pgn == nullptr ? nullptr : SourceOf(guiFindDockSourceAugment(pgn)); }

// With bCreate FALSE this only looks, so restoring never leaves an empty record behind. Null also
// comes back when there is no preserved data holder or when it refuses the new object, which is
// then deleted here because nobody took it over.
CDockSourcePData *ObtainSourcePData(BOOL bCreate) {
  CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  if (pcdh == nullptr) return nullptr;
  auto *pdspd = static_cast<CDockSourcePData *>(
      guiFindCustomData(pcdh, CDockSourcePData::mdGetStaticType(), DockSourceRecord()));
  if (pdspd != nullptr || !bCreate) return pdspd;
  pdspd = memNew<CDockSourcePData>();
  if (!guiAddCustomData(pcdh, pdspd, DockSourceRecord())) {
    memDeleteObject(pdspd);
    return nullptr;
  }
  return pdspd;
}

// Store adds a record only when this finds none, which keeps one record per identifier.
INDEX FindRecord(const CDockSourcePData &dspd, IDENT idNode) {
  for (INDEX i = 0; i < dspd.dspd_andtpdTargets.Count(); i++) {
    if (dspd.dspd_andtpdTargets[i].ndtpd_idIdentifier == idNode) return i;
  }
  return -1;
}

// The two node arguments of a dock message when they are sound: the first the augment's own node, the
// second a node with a dock target augment.
IDockTargetAugment *TargetOfDockMessage(CDockSourceAugment &dsa) {
  const INDEX ctArgs = guiGetCmdArgCount();
  CGuiNode *pgnDocked = guiCastToNode(guiGetCmdArgMetaPointer(0));
  CGuiNode *pgnTarget = guiCastToNode(guiGetCmdArgMetaPointer(1));
  // A message about another node is refused even when both arguments are nodes, so an augment
  // never takes over someone else's target.
  if (!guiCmdArgsOK() || ctArgs < 2 || pgnDocked == nullptr || pgnTarget == nullptr || pgnDocked != dsa.gna_pgnNode) {
    return nullptr;
  }
  return guiFindDockTargetAugment(pgnTarget);
}

INDEX OnNodeDocked(void *pContext, CGuiObject *) {
  auto *pdsa = static_cast<CDockSourceAugment *>(pContext);
  IDockTargetAugment *pidt = TargetOfDockMessage(*pdsa);
  if (pidt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // Taking the target from the message means that a docking announced this way is noticed whoever
  // caused it, not only one made by the drag.
  pdsa->dsa_dtaiTarget = pidt;
  return 1;
}

INDEX OnNodeUndocked(void *pContext, CGuiObject *) {
  auto *pdsa = static_cast<CDockSourceAugment *>(pContext);
  IDockTargetAugment *pidt = TargetOfDockMessage(*pdsa);
  // The undocked message must name the target held now; one that names another target is reported
  // and leaves the current docking as it is.
  if (pidt == nullptr || pdsa->dsa_dtaiTarget.Get() != pidt) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  pdsa->dsa_dtaiTarget = nullptr;
  return 1;
}

// The side whose band inside the box holds the point, among the allowed sides; -1 for none.
INDEX BandSide(const Box2l &box, const Vector2l &v, ULONG ulSides) {
  // Mask bits 1, 2, 4 and 8 allow left, top, right and bottom. In a box of 0,0 to 200,100 the left
  // band is x 0 to 9 and the right one x 191 to 200. The sides are tried in the order left, right,
  // top, bottom, so the point 5,3 gives left, or top when the mask is 2. In a box only 5 wide the
  // left band takes 0 to 4 and the right one just 5. The sums are done in SQUAD so that
  // coordinates near the SLONG limits do not overflow.
  const SQUAD px = v.x, py = v.y;
  if ((ulSides & 1) && box.x0 <= px && px < SQUAD(box.x0) + DOCK_BAND && px < box.x1) return GNS_LEFT;
  if ((ulSides & 4) && SQUAD(box.x1) - DOCK_BAND < px && px <= box.x1 && px > box.x0) return GNS_RIGHT;
  if ((ulSides & 2) && box.y0 <= py && py < SQUAD(box.y0) + DOCK_BAND && py < box.y1) return GNS_TOP;
  if ((ulSides & 8) && SQUAD(box.y1) - DOCK_BAND < py && py <= box.y1 && py > box.y0) return GNS_BOTTOM;
  return -1;
}

// Docks the node on the innermost target under the mouse whose band it is in; FALSE when none takes it.
BOOL DockUnderMouse(CGuiNode *pgn, CDockSourceAugment &dsa, const Vector2l &vMouse) {
  CStaticStackArray<CGuiNode *> agn;
  guiGetNodesUnderPoint(agn, vMouse);
  CGuiNode *pgnCurrent = dsa.GetTarget();
  // The list is walked from its end, which is where the innermost nodes are.
  for (INDEX i = agn.Count() - 1; i >= 0; i--) {
    CGuiNode *pgnCandidate = agn[i];
    // The current target is passed over, so a docked node resting in its target's band is not
    // docked anew at each mouse move. It also means that a drag does not take a node straight from
    // one side of a target to another side of the same target.
    if (pgnCandidate == pgnCurrent || guiFindDockTargetAugment(pgnCandidate) == nullptr) continue;
    // A target inside the dragged node would make the node its own ancestor.
    if (pgnCandidate == pgn || guiIsDescendantOf(pgnCandidate, pgn, TRUE)) continue;
    // The client box is tried before the whole box, so a node can dock beside strips that have
    // already been cut off as well as at the outer edge. With a whole box of x 0 to 800 and a
    // client box that starts at 100, x = 105 docks left through the client box, while x = 5 at
    // mid-height does so through the whole box.
    const Box2l aboxes[2] = {guiGetNodeScreenClientBox(pgnCandidate), guiGetNodeScreenBox(pgnCandidate)};
    for (const Box2l &box : aboxes) {
      const INDEX iSide = BandSide(box, vMouse, dsa.dsa_ulValidDockSides);
      if (iSide < 0) continue;
      // The capture is not released here, so the drag goes on and a further move can dock the node
      // on another target.
      guiDockNode(pgnCandidate, pgn, GNodeSide(iSide), nullptr, TRUE);
      return TRUE;
    }
  }
  return FALSE;
}

// The node follows the mouse from where it was when the drag started.
BOOL FreeMove(CGuiNode *pgn, CDockSourceAugment &dsa, const Vector2l &vMouse) {
  // A docked node is placed by its target, so the move counts as handled and changes nothing.
  if (dsa.GetTarget() != nullptr) return TRUE;
  const CDockDrag &dd = Drag();
  // The four coordinates are dereferenced below, so both the present rectangle and the one from
  // the start must have them all.
  if (!guiGetRelativeRect(pgn).IsComplete() || !dd.dd_rcAtStart.IsComplete()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CGuiNode *pgnParent = guiGetParent(pgn);
  // Without a parent the sizes passed to Move stay zero.
  Box2l boxAbsolute{0, 0, 0, 0}, boxClient{0, 0, 0, 0};
  Vector2l vLogical{0, 0};
  if (pgnParent != nullptr) {
    boxAbsolute = guiGetAbsoluteBox(pgnParent);
    boxClient = guiGetClientBox(pgnParent);
    vLogical = guiGetLogicalSize(pgnParent);
  }
  // An inverted box, such as that of a parent not laid out yet, counts as zero instead of giving a
  // negative size.
  auto width = [](const Box2l &box) { return box.x0 > box.x1 ? 0 : SLONG(SQUAD(box.x1) - box.x0); };
  auto height = [](const Box2l &box) { return box.y0 > box.y1 ? 0 : SLONG(SQUAD(box.y1) - box.y0); };
  // The offset is measured from the start of the drag and applied to the rectangle of that moment,
  // so rounding does not add up over many moves. From a start at 100,100 a mouse at 130,90 gives
  // dx = 30 and dy = -10, however many moves came between.
  const SLONG dx = SLONG(SQUAD(vMouse.x) - dd.dd_vMouseAtStart.x);
  const SLONG dy = SLONG(SQUAD(vMouse.y) - dd.dd_vMouseAtStart.y);
  CGNodeRect rc(dd.dd_rcAtStart);
  rc.px0->Move(dx, width(boxAbsolute), vLogical.x, width(boxClient), GNS_LEFT, FALSE);
  rc.py0->Move(dy, height(boxAbsolute), vLogical.y, height(boxClient), GNS_TOP, FALSE);
  rc.px1->Move(dx, width(boxAbsolute), vLogical.x, width(boxClient), GNS_RIGHT, FALSE);
  rc.py1->Move(dy, height(boxAbsolute), vLogical.y, height(boxClient), GNS_BOTTOM, FALSE);
  guiSetRelativeRect(pgn, rc);
  guiInvalidateNodeLayout(pgn);
  // The place is stored at each move, which is why releasing the button has nothing left to store.
  dsa.Store();
  return TRUE;
}

// A docked node hangs centred under the cursor, 10 pixels below its top edge, and a new drag of it starts.
void FloatAway(CGuiNode *pgn, CDockSourceAugment &dsa, const Vector2l &vMouse) {
  // StartDrag refuses while the mouse is captured, so the running capture has to end before the
  // new drag at the bottom can begin.
  guiReleaseMouseCapture();
  // Read before undocking, because the undocked message clears the target and it could not be
  // found afterwards.
  CGuiNode *pgnOldTarget = dsa.GetTarget();
  guiUndockNode(pgn);
  IDockTargetAugment *pidt = pgnOldTarget != nullptr ? guiFindDockTargetAugment(pgnOldTarget) : nullptr;
  if (pidt != nullptr) pidt->StoreDockedNode(pgn);
  // The node is laid out again so that the size read below is the one it has after undocking.
  guiRecalculateNode(pgn);
  const Box2l box = guiGetAbsoluteBox(pgn);
  const SLONG w = box.x0 <= box.x1 ? SLONG(SQUAD(box.x1) - box.x0) : 0;
  const SLONG h = box.y0 <= box.y1 ? SLONG(SQUAD(box.y1) - box.y0) : 0;
  const Vector2l vAt = guiRootToClient(guiGetParent(pgn), vMouse);
  // The rectangle is in the parent's client coordinates, hence the conversion of the mouse. For a
  // node of 200 by 120 and a mouse at 300,50 it runs from 200,40 to 400,160. An odd width loses a
  // pixel to the halving: 201 becomes 200.
  guiSetRelativeRect(pgn, CGNodeRect(vAt.x - w / 2, vAt.y - 10, vAt.x + w / 2, vAt.y - 10 + h));
  dsa.Store();
  // Comes last, since StartDrag takes the rectangle just set as the one the following moves start
  // from.
  dsa.StartDrag();
}

// A dragged carrier panel over another one hands it all its cargo, and the drag goes on as a drag of the
// first cargo node; away from every panel a docked one floats off.
BOOL MoveCarrierPanel(CGuiNode *pgn, ICarrierPanel *pcpi, CDockSourceAugment &dsa, const Vector2l &vMouse) {
  CStaticStackArray<CGuiNode *> agn;
  guiGetNodesUnderPoint(agn, vMouse);
  BOOL bOverItself = FALSE;
  for (INDEX i = agn.Count() - 1; i >= 0; i--) {
    ICarrierPanel *pcpiUnder = guiGetCarrierPanel(agn[i]);
    if (pcpiUnder == nullptr) continue;
    if (pcpiUnder == pcpi) {
      // Only remembered: the walk goes on, because another panel may lie further out under the
      // same point.
      bOverItself = TRUE;
      continue;
    }
    // A panel without the normal title bar takes no cargo, and a panel that cannot give its cargo
    // passes over each candidate and ends in the float or move below.
    if (!pcpiUnder->UsesNormalTitleBar() || !pcpi->CanGiveCargo()) continue;
    // A handle and not a plain pointer, because moving the cargo may end the life of the node; it
    // is looked up again after the move.
    Handle<CGuiNode> hgnFirst;
    if (pcpi->GetDeckCount() > 0 && guiGetDeckCargoCount(pcpi->GetDeck(0)) > 0) {
      hgnFirst = guiGetDeckCargoNode(pcpi->GetDeck(0), 0);
    }
    guiReleaseMouseCapture();
    guiMoveCarrierCargo(pcpi, pcpiUnder, nullptr, GNO_EXACT);
    CGuiNode *pgnFirst = hgnFirst.Get();
    ICarrierAugment *pica = pgnFirst != nullptr && !CGuiObject::IsTerminating(pgnFirst) ? guiFindCarrierAugment(pgnFirst) : nullptr;
    if (pica != nullptr) {
      guiSendMessage(pgnFirst, IDENT("Message.PleaseShowNode"));
      pica->StartDrag();
    }
    // The move counts as handled even when no cargo node can carry the drag on; the drag then
    // simply ends, as the capture is already released.
    return TRUE;
  }
  // A docked panel floats off only once the mouse has left it. While the mouse is over the panel
  // itself FreeMove is called, which leaves a docked node in place.
  if (dsa.GetTarget() != nullptr && !bOverItself) {
    FloatAway(pgn, dsa, vMouse);
    return TRUE;
  }
  return FreeMove(pgn, dsa, vMouse);
}

BOOL HasDockSource(CGuiNode *pgn) { return guiFindDockSourceAugment(pgn) != nullptr; }
BOOL IsDocked(CGuiNode *pgn) {
  CDockSourceAugment *pdsa = SourceOfNode(pgn);
  return pdsa != nullptr && pdsa->GetTarget() != nullptr;
}
INDEX DockSideOf(CGuiNode *pgn) { return guiGetNodeDockSide(pgn); }
// FALSE tells the caller that no drag began: the node has no dock source, the mouse is captured
// already or the capture object is missing.
BOOL BeginDockDrag(CGuiNode *pgn) {
  CDockSourceAugment *pdsa = SourceOfNode(pgn);
  return pdsa != nullptr && pdsa->StartDrag();
}

CGuiObject *CreateDockSourceAugment() { return memNew<CDockSourceAugment>(); }
IGuiObject *CreateDockSourceInterface() { return memNew<IDockSourceAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

void StartDockSourceAugment() {
  guiRegisterDockSourceAugmentKind();
  CDockDrag &dd = Drag();
  // An existing capture object is kept, so starting twice does not leak one.
  if (dd.dd_pdsamc == nullptr) dd.dd_pdsamc = memNew<CDockSourceAugmentMouseCapture>();
  CDecoratorHooks &dh = guiGetDecoratorHooks();
  dh.dh_pfHasDockSource = &HasDockSource;
  dh.dh_pfIsDocked = &IsDocked;
  dh.dh_pfGetDockSide = &DockSideOf;
  dh.dh_pfBeginDockDrag = &BeginDockDrag;
}

void StopDockSourceAugment() {
  CDockDrag &dd = Drag();
  if (dd.dd_pdsamc != nullptr) {
    // A drag still running holds the capture object: it ends before the object goes.
    if (!dd.dd_pdsamc->dsamc_pgnCapturer.IsNull() && guiIsMouseCaptured()) guiReleaseMouseCapture();
    memDeleteObject(dd.dd_pdsamc);
    dd.dd_pdsamc = nullptr;
  }
  dd.dd_rcAtStart = CGNodeRect();
  CDecoratorHooks &dh = guiGetDecoratorHooks();
  // Each hook is cleared only while it still points to the function here; one that was replaced
  // meanwhile stays.
  if (dh.dh_pfHasDockSource == &HasDockSource) dh.dh_pfHasDockSource = nullptr;
  if (dh.dh_pfIsDocked == &IsDocked) dh.dh_pfIsDocked = nullptr;
  if (dh.dh_pfGetDockSide == &DockSideOf) dh.dh_pfGetDockSide = nullptr;
  if (dh.dh_pfBeginDockDrag == &BeginDockDrag) dh.dh_pfBeginDockDrag = nullptr;
}

} // namespace

SVC_DECLARE_SERVICE(DockSourceAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartDockSourceAugment,
                    StopDockSourceAugment);

// ---------------------------------------------------------------------------------------------------------
// The augment.

CDockSourceAugment::CDockSourceAugment() { goa_idIdentifier = DockSourceKind(); }

void CDockSourceAugment::OnAttachNode(CGuiNode *pgn) {
  // The augment itself is the context of both subscriptions, so OnDetachNode must remove them with
  // the same functions before the augment goes.
  guiSubscribeEvent(pgn, IDENT("Message.NodeDocked_internal"), this, &OnNodeDocked, DESC_DOCK_SOURCE);
  guiSubscribeEvent(pgn, IDENT("Message.NodeUndocked_internal"), this, &OnNodeUndocked, DESC_DOCK_SOURCE);
  // A floating node keeps its place through the placement augment; one it has already stays.
  if (guiFindPersistentPlacementAugment(pgn) == nullptr) guiAttachPersistentPlacementAugment(pgn);
}

// Only the subscriptions are undone; the placement augment stays on the node.
void CDockSourceAugment::OnDetachNode(CGuiNode *pgn) {
  guiUnsubscribeEvent(pgn, IDENT("Message.NodeDocked_internal"), this, &OnNodeDocked);
  guiUnsubscribeEvent(pgn, IDENT("Message.NodeUndocked_internal"), this, &OnNodeUndocked);
}

// Null means floating to the drag and to Store.
CGuiNode *CDockSourceAugment::GetTarget() const {
  IDockTargetAugment *pidt = dsa_dtaiTarget.Get();
  return pidt != nullptr ? IGNAugment::GetNode(pidt) : nullptr;
}

BOOL CDockSourceAugment::StartDrag() {
  // A captured mouse is an ordinary refusal and is not reported, unlike the missing capture object
  // or node below.
  if (guiIsMouseCaptured()) return FALSE;
  CDockDrag &dd = Drag();
  if (dd.dd_pdsamc == nullptr || gna_pgnNode == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Set before the capture starts, so that the capture object knows its node from the first event
  // on; a failed start takes it back.
  dd.dd_pdsamc->dsamc_pgnCapturer = gna_pgnNode;
  if (!guiStartMouseCapture(dd.dd_pdsamc, FALSE)) {
    dd.dd_pdsamc->dsamc_pgnCapturer = nullptr;
    return FALSE;
  }
  // The rectangle and the mouse position belong together: FreeMove applies the distance from this
  // position to this rectangle, so both are taken at the same moment.
  dd.dd_rcAtStart = guiGetRelativeRect(gna_pgnNode);
  dd.dd_vMouseAtStart = guiGetMousePosition();
  dd.dd_bWarned = FALSE;
  return TRUE;
}

void CDockSourceAugment::Store() {
  CGuiNode *pgn = gna_pgnNode;
  const IDENT idNode = guiResolveNodeIdent(pgn);
  // The record is keyed by the node's identifier, so a node without one cannot be stored.
  if (pgn == nullptr || idNode.IsEmpty()) return;
  CDockSourcePData *pdspd = ObtainSourcePData(TRUE);
  if (pdspd == nullptr) return;
  INDEX i = FindRecord(*pdspd, idNode);
  if (i < 0) {
    CNodeDockTargetPData ndtpd;
    ndtpd.ndtpd_idIdentifier = idNode;
    // The new record has an empty target, which means floating until the lines below fill it in.
    pdspd->dspd_andtpdTargets.Push(ndtpd);
    i = pdspd->dspd_andtpdTargets.Count() - 1;
  }
  CGuiNode *pgnTarget = GetTarget();
  const IDENT idTarget = guiResolveNodeIdent(pgnTarget);
  // The record names the target by its identifier. A node docked on a target without one is
  // therefore recorded as floating, and its placement is stored instead.
  if (pgnTarget != nullptr && !idTarget.IsEmpty()) {
    pdspd->dspd_andtpdTargets[i].ndtpd_idTarget = idTarget;
    // The record holds only which target it was; the target's own augment keeps the details of the
    // docking.
    dsa_dtaiTarget->StoreDockedNode(pgn);
    return;
  }
  pdspd->dspd_andtpdTargets[i].ndtpd_idTarget = IDENT();
  guiStoreNodePlacement(pgn);
}

// TRUE means that a record was found and dealt with, even when its target no longer exists. FALSE
// means that there is no identifier, no record or no target able to take the node, and the caller
// may then place it in its own way.
BOOL CDockSourceAugment::Restore() {
  CGuiNode *pgn = gna_pgnNode;
  const IDENT idNode = guiResolveNodeIdent(pgn);
  if (pgn == nullptr || idNode.IsEmpty()) return FALSE;
  const CDockSourcePData *pdspd = ObtainSourcePData(FALSE);
  const INDEX i = pdspd != nullptr ? FindRecord(*pdspd, idNode) : -1;
  if (i < 0) return FALSE;
  const IDENT idTarget = pdspd->dspd_andtpdTargets[i].ndtpd_idTarget;
  // An empty target is how Store records a floating node, whose place the placement data holds.
  if (idTarget.IsEmpty()) {
    guiRestoreNodePlacement(pgn);
    return TRUE;
  }
  CGuiNode *pgnTarget = guiFindNodeByIdentifier(guiGetRootNode(), idTarget, TRUE, TRUE);
  // A target that went away leaves the node where it is.
  if (pgnTarget == nullptr) return TRUE;
  IDockTargetAugment *pidt = guiFindDockTargetAugment(pgnTarget);
  // The node itself or one of its descendants as the target would close a loop in the tree, so
  // such a record is refused with a warning.
  if (pidt == nullptr || pgnTarget == pgn || guiIsDescendantOf(pgnTarget, pgn, TRUE)) {
    conWarning("Stored docking of '%1' ignored: '%2' cannot take it\n", idNode.ConstData(), idTarget.ConstData());
    return FALSE;
  }
  pidt->RestoreDockedNode(pgn);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// The interface.

#define DS_RESOLVE(pdsa, result)                                                                               \
  CDockSourceAugment *pdsa = SourceOf(this);                                                                   \
  if (pdsa == nullptr) {                                                                                       \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

// Unlike the other operations this one answers null without a report, so a null result does not
// tell a floating node from a foreign interface.
CGuiNode *IDockSourceAugment::GetTarget() {
  CDockSourceAugment *pdsa = SourceOf(this);
  return pdsa != nullptr ? pdsa->GetTarget() : nullptr;
}

void IDockSourceAugment::Undock() {
  DS_RESOLVE(pdsa, );
  if (pdsa->GetTarget() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The target field is not touched here; OnNodeUndocked clears it when the message arrives.
  guiUndockNode(pdsa->gna_pgnNode);
}

void IDockSourceAugment::SetValidDockSides(ULONG ulMask) {
  DS_RESOLVE(pdsa, );
  // The mask is consulted when a drag looks for a band, so a change counts from the next mouse
  // move and does not undock a node already docked.
  pdsa->dsa_ulValidDockSides = ulMask;
}

ULONG IDockSourceAugment::GetValidDockSides() {
  DS_RESOLVE(pdsa, 0);
  return pdsa->dsa_ulValidDockSides;
}

void IDockSourceAugment::SetDockedResize(BOOL bResize) {
  DS_RESOLVE(pdsa, );
  pdsa->dsa_bDockedResize = bResize;
}

BOOL IDockSourceAugment::GetDockedResize() {
  DS_RESOLVE(pdsa, FALSE);
  return pdsa->dsa_bDockedResize;
}

BOOL IDockSourceAugment::StartDrag() {
  DS_RESOLVE(pdsa, FALSE);
  return pdsa->StartDrag();
}

void IDockSourceAugment::Store() {
  DS_RESOLVE(pdsa, );
  pdsa->Store();
}

BOOL IDockSourceAugment::Restore() {
  DS_RESOLVE(pdsa, FALSE);
  return pdsa->Restore();
}

IDockSourceAugment *IDockSourceAugment::Find(CGuiNode *pgn) { return guiFindDockSourceAugment(pgn); }

// ---------------------------------------------------------------------------------------------------------
// The drag.

INDEX CDockSourceAugmentMouseCapture::OnCapturedMouse(MouseEventType met) {
  // The node can go away in the middle of a drag or lose its augment. The capture is then given
  // up, since otherwise the mouse would stay captured for a node that no longer takes part.
  CGuiNode *pgn = dsamc_pgnCapturer.Get();
  CDockSourceAugment *pdsa = pgn != nullptr && !CGuiObject::IsTerminating(pgn) ? SourceOfNode(pgn) : nullptr;
  if (pdsa == nullptr) {
    guiReleaseMouseCapture();
    return FALSE;
  }
  if (met == MET_LMOUSE_UP) {
    guiReleaseMouseCapture();
    return TRUE;
  }
  // Other mouse events are swallowed while the drag runs and do not reach the nodes below.
  if (met != MET_MOUSE_MOVE) return TRUE;
  const Vector2l vMouse = guiGetMousePosition();
  // With this modifier held the node is only moved: it neither docks nor hands over cargo, and a
  // docked one stays where it is.
  if (guiGetModifierState() & MODIFIER_CTRL) return FreeMove(pgn, *pdsa, vMouse);
  // Docking is tried before the carrier handling, so a carrier panel in a target's band docks
  // there even with another panel under the mouse.
  if (DockUnderMouse(pgn, *pdsa, vMouse)) return TRUE;
  ICarrierPanel *pcpi = guiGetCarrierPanel(pgn);
  if (pcpi != nullptr) return MoveCarrierPanel(pgn, pcpi, *pdsa, vMouse);
  CDockDrag &dd = Drag();
  if (!dd.dd_bWarned) {
    conWarning("Not implemented yet\n");
    dd.dd_bWarned = TRUE;
  }
  return FreeMove(pgn, *pdsa, vMouse);
}

// Clearing the capturer marks the drag as over, which StopDockSourceAugment relies on. FloatAway
// releases and starts again in one go, and StartDrag then sets it anew.
void CDockSourceAugmentMouseCapture::OnCaptureReleased() { dsamc_pgnCapturer = nullptr; }

// ---------------------------------------------------------------------------------------------------------
// Kind.

IDockSourceAugment *guiFindDockSourceAugment(CGuiNode *pgn) {
  return static_cast<IDockSourceAugment *>(
      guiFindAugmentOfKind(pgn, DockSourceKind(), IDockSourceAugment::mdGetStaticType()));
}

IDockSourceAugment *guiAttachDockSourceAugment(CGuiNode *pgn) {
  auto *pi = static_cast<IDockSourceAugment *>(
      guiCreateAugmentOfKind(pgn, DockSourceKind(), IDockSourceAugment::mdGetStaticType()));
  // A kind that gives no augment is passed on as null without a report here.
  if (pi == nullptr) return nullptr;
  guiCompleteObject(pi);
  return pi;
}

void guiRegisterDockSourceAugmentKind() {
  // A kind already registered is kept, so this may be called again, for instance before the
  // service starts.
  if (guiFindObjectKind(DockSourceKind()) != nullptr) return;
  guiRegisterObjectKind(DockSourceKind(), IDENT("Augment.Base"), &CreateDockSourceAugment, &CreateDockSourceInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}

// Null before the service has started and after it has stopped, and the object belongs to the
// service, so the pointer must not be deleted or kept beyond its stop.
CDockSourceAugmentMouseCapture *guiGetDockSourceCapture() { return Drag().dd_pdsamc; }
