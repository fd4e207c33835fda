/*
 * Implements the operations on the tree of GUI nodes: linking and unlinking children, showing and
 * hiding, setting rectangles, broadcasting messages, converting points between frames and reading
 * captions. The work sits in free functions on CGuiNode; the IGuiNode members find their node
 * through GetNode and then call the same functions or touch the same properties. A change to the
 * tree updates flags and links, tells the nodes through events and messages, and queues reorder,
 * resize and repaint instead of laying out on the spot. GNF_HIDDEN is a node's own state, while
 * GNF_HIDDENBP records a hidden ancestor and is kept current by walks down the tree.
 */
#include "gui/core/NodeInterface.h"

#include "core/base/CodeGuard.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/LayoutQueues.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(IGuiNode, IGuiObject, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// These hooks start null and are filled through the setters below. Each use tests for null first,
// so the node functions work with none installed.
FGetRootNode g_pfGetRootNode = nullptr;
FGetCaptionAugmentText g_pfGetCaption = nullptr;
FSetCaptionAugmentText g_pfSetCaption = nullptr;

// With several bits in ulFlag the answer is TRUE when at least one of them is set; the callers
// that pass GNF_HIDDEN | GNF_HIDDENBP rely on this.
BOOL HasFlag(CGuiNode *pgn, ULONG ulFlag) {
  return (pgn->gn_pgnp->gnp_ulFlags & ulFlag) != 0;
}

void Event(CGuiNode *pgn, const char *strEvent) {
  guiSendEvent(pgn, IDENT(strEvent));
}

void Message(CGuiNode *pgn, const char *strMessage) {
  CGuiObject::SendMessage(pgn, IDENT(strMessage));
}

// A node as a message argument: its data type and the object, the empty pair for null.
CMetaPointer NodeArgument(CGuiNode *pgn) {
  return guiGetMetaPointer(pgn);
}

// The messages of a child-list change carry (parent, node).
void ChildListMessages(CGuiNode *pgnParent, CGuiNode *pgn, const char *strToNode, const char *strToParent) {
  // Both messages are sent between one push and one pop, so they read the same argument pair. The
  // node hears first, then the parent.
  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(NodeArgument(pgnParent));
  guiAddCmdArgMetaPointer(NodeArgument(pgn));
  Message(pgn, strToNode);
  Message(pgnParent, strToParent);
  guiPopCmdArgs();
}

// A node's size or its children changed: its children are re-sorted and it is laid out again.
void QueueReorderAndLayout(CGuiNode *pgn) {
  guiQueueReorder(pgn);
  guiQueueResize(pgn);
  guiQueueRepaint(pgn);
}

// An ancestor of these children became hidden: each child is marked, and below each that is not hidden itself
// the walk goes on and the child hears it became hidden.
void MarkHiddenBelow(CGuiNode *pgn) {
  // The walk runs over a copy because an event handler can change the child list; an entry that
  // comes back null is passed over.
  const CChildListCopy clc(pgn);
  for (INDEX i = 0; i < clc.Count(); i++) {
    CGuiNode *pgnChild = clc.Get(i);
    if (pgnChild == nullptr) continue;
    pgnChild->gn_pgnp->gnp_ulFlags |= GNF_HIDDENBP;
    // A child with GNF_HIDDEN takes the mark but its subtree is not entered: that subtree was
    // marked when the child itself was hidden, and its nodes were already invisible, so they must
    // not hear the event again.
    if (HasFlag(pgnChild, GNF_HIDDEN)) continue;
    Event(pgnChild, "Event.BecomeHidden");
    MarkHiddenBelow(pgnChild);
  }
}

// The opposite walk, when no hidden ancestor is left above these children.
void ClearHiddenBelow(CGuiNode *pgn) {
  const CChildListCopy clc(pgn);
  for (INDEX i = 0; i < clc.Count(); i++) {
    CGuiNode *pgnChild = clc.Get(i);
    if (pgnChild == nullptr) continue;
    pgnChild->gn_pgnp->gnp_ulFlags &= ~GNF_HIDDENBP;
    // Below a child that is hidden itself the marks must stay. With A over B over C, and both A
    // and B hidden, showing A clears the mark on B, but C keeps its own because B still hides it.
    if (HasFlag(pgnChild, GNF_HIDDEN)) continue;
    Event(pgnChild, "Event.BecomeVisible");
    QueueReorderAndLayout(pgn);
    ClearHiddenBelow(pgnChild);
  }
}

BOOL IsChildOf(CGuiNode *pgnParent, CGuiNode *pgn) {
  return pgnParent->gn_pgnp->gnp_cgnChildNodes.GetIndex(pgn) >= 0;
}

// Static, because guiGetRelativeRect returns a reference and needs an object that outlives the
// call even when it is given no node.
CGNodeRect &SharedZeroRect() {
  static CGNodeRect rc(0, 0, 0, 0);
  return rc;
}

// The node behind an interface when it is one; each member reports from its own call site.
#define GN_NODE_OR_RETURN(value)                                                                              \
  CGuiNode *pgn = GetNode();                                                                                  \
  if (pgn == nullptr) {                                                                                       \
    DBG_CODEGUARD_ONCE();                                                                                     \
    return value;                                                                                             \
  }

// For functions that are handed the node. An empty second argument expands to a plain return,
// which is how the void functions use it.
#define GN_CHECK_NODE(pgn, value)                                                                             \
  if ((pgn) == nullptr) {                                                                                     \
    DBG_CODEGUARD_ONCE();                                                                                     \
    return value;                                                                                             \
  }

} // namespace

// Structure and identity.

CGuiNode *guiGetParent(CGuiNode *pgn) {
  GN_CHECK_NODE(pgn, nullptr);
  return pgn->gn_pgnp->gnp_pgnParent;
}

// Moves a node by detaching and then attaching, in that order, since guiAddChildNode refuses a
// node that still has a parent. A null pgnParent only detaches.
void guiSetParent(CGuiNode *pgn, CGuiNode *pgnParent) {
  GN_CHECK_NODE(pgn, );
  CGuiNode *pgnOld = pgn->gn_pgnp->gnp_pgnParent;
  if (pgnOld != nullptr) guiRemoveChildNode(pgnOld, pgn);
  if (pgnParent != nullptr) guiAddChildNode(pgnParent, pgn);
  // Naming the current parent again still runs the removal and the addition with their own
  // messages, but sends no Event.ParentChanged.
  if (pgnOld == pgnParent) return;
  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(NodeArgument(pgnOld));
  guiAddCmdArgMetaPointer(NodeArgument(pgnParent));
  Message(pgn, "Event.ParentChanged");
  guiPopCmdArgs();
}

IDENT guiGetNodeIdent(CGuiNode *pgn) {
  GN_CHECK_NODE(pgn, IDENT());
  return pgn->gn_pgnp->gnp_idIdentifier;
}

void guiSetNodeIdent(CGuiNode *pgn, IDENT id) {
  GN_CHECK_NODE(pgn, );
  pgn->gn_pgnp->gnp_idIdentifier = id;
}

// Gives the stored rectangle itself. A change made through the reference queues no layout;
// guiSetRelativeRect does both.
CGNodeRect &guiGetRelativeRect(CGuiNode *pgn) {
  GN_CHECK_NODE(pgn, SharedZeroRect());
  return pgn->gn_pgnp->gnp_rcRelative;
}

// Appends to the array without emptying it, as the two filtered versions below do.
void guiGetChildren(CGuiNode *pgn, CStaticStackArray<CGuiNode *> &agn) {
  GN_CHECK_NODE(pgn, );
  for (CGuiNode *pgnChild : pgn->gn_pgnp->gnp_cgnChildNodes) agn.Push(pgnChild);
}

// Goes by each child's own GNF_HIDDEN only, so a child counts as visible here even when an
// ancestor is hidden.
void guiGetVisibleChildren(CGuiNode *pgn, CStaticStackArray<CGuiNode *> &agn) {
  GN_CHECK_NODE(pgn, );
  for (CGuiNode *pgnChild : pgn->gn_pgnp->gnp_cgnChildNodes) {
    if (!HasFlag(pgnChild, GNF_HIDDEN)) agn.Push(pgnChild);
  }
}

void guiGetHiddenChildren(CGuiNode *pgn, CStaticStackArray<CGuiNode *> &agn) {
  GN_CHECK_NODE(pgn, );
  for (CGuiNode *pgnChild : pgn->gn_pgnp->gnp_cgnChildNodes) {
    if (HasFlag(pgnChild, GNF_HIDDEN)) agn.Push(pgnChild);
  }
}

// Tests all direct children before going deeper, then searches their subtrees in list order. If
// the first child contains a node with the wanted identifier and the second child has that
// identifier itself, the second child is returned. Without GFC_HIDDEN a hidden child is skipped
// together with everything below it.
CGuiNode *guiFindChild(CGuiNode *pgn, IDENT id, ULONG ulFlags) {
  GN_CHECK_NODE(pgn, nullptr);
  const BOOL bHidden = (ulFlags & GFC_HIDDEN) != 0;
  for (CGuiNode *pgnChild : pgn->gn_pgnp->gnp_cgnChildNodes) {
    if (!bHidden && HasFlag(pgnChild, GNF_HIDDEN)) continue;
    if (pgnChild->gn_pgnp->gnp_idIdentifier == id) return pgnChild;
  }
  if ((ulFlags & GFC_RECURSIVE) == 0) return nullptr;
  for (CGuiNode *pgnChild : pgn->gn_pgnp->gnp_cgnChildNodes) {
    if (!bHidden && HasFlag(pgnChild, GNF_HIDDEN)) continue;
    if (CGuiNode *pgnFound = guiFindChild(pgnChild, id, ulFlags)) return pgnFound;
  }
  return nullptr;
}

// The parent's child list.

void guiAddChildNode(CGuiNode *pgnParent, CGuiNode *pgn) {
  if (pgnParent == nullptr || pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A node has one parent at a time, so it must be detached before it can be added elsewhere.
  if (pgn->gn_pgnp->gnp_pgnParent != nullptr || IsChildOf(pgnParent, pgn)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The list entry and the parent pointer are both set before the hook and the messages, so
  // handlers see a finished link.
  pgnParent->gn_pgnp->gnp_cgnChildNodes.Add(pgn);
  pgn->gn_pgnp->gnp_pgnParent = pgnParent;
  pgn->OnAttachedToParent(pgnParent);
  ChildListMessages(pgnParent, pgn, "Message.ParentSet", "Message.ChildAdded");
  const BOOL bParentHidden = HasFlag(pgnParent, GNF_HIDDEN | GNF_HIDDENBP);
  // A visible node joining a hidden branch becomes hidden: it is marked, then the nodes below it
  // are marked and told, and it hears its own event last.
  if (!HasFlag(pgn, GNF_HIDDEN)) {
    QueueReorderAndLayout(pgnParent);
    if (bParentHidden) {
      pgn->gn_pgnp->gnp_ulFlags |= GNF_HIDDENBP;
      MarkHiddenBelow(pgn);
      Event(pgn, "Event.BecomeHidden");
    }
  } else if (bParentHidden) {
    // A node that is hidden itself only takes the mark. It was not visible before, so it hears
    // nothing, and its subtree already carries the mark.
    pgn->gn_pgnp->gnp_ulFlags |= GNF_HIDDENBP;
  }
}

void guiRemoveChildNode(CGuiNode *pgnParent, CGuiNode *pgn) {
  if (pgnParent == nullptr || pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Refused before anything changes: a call that is reported leaves the node on its queues.
  if (pgn->gn_pgnp->gnp_pgnParent != pgnParent || !IsChildOf(pgnParent, pgn)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiForgetNode(pgn);
  // The mark comes from the ancestors being left, so it is dropped here. Unless the node is hidden
  // itself, it and its visible descendants hear that they became visible, while the node is still
  // linked to the old parent.
  if (HasFlag(pgn, GNF_HIDDENBP)) {
    pgn->gn_pgnp->gnp_ulFlags &= ~GNF_HIDDENBP;
    if (!HasFlag(pgn, GNF_HIDDEN)) {
      Event(pgn, "Event.BecomeVisible");
      ClearHiddenBelow(pgn);
    }
  }
  // The hook runs while the node is still in the parent's list; the messages go out once both
  // directions of the link are gone.
  pgn->OnDetachedFromParent(pgnParent);
  pgnParent->gn_pgnp->gnp_cgnChildNodes.RemoveOrdered(pgn);
  pgn->gn_pgnp->gnp_pgnParent = nullptr;
  ChildListMessages(pgnParent, pgn, "Message.ParentUnset", "Message.ChildRemoved");
  // Removing a hidden node does not change the set of visible children, so the parent is not
  // queued.
  if (!HasFlag(pgn, GNF_HIDDEN)) QueueReorderAndLayout(pgnParent);
}

void guiShowChildNode(CGuiNode *pgnParent, CGuiNode *pgn) {
  if (pgnParent == nullptr || pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Showing a child that is not hidden is refused and reported, so the events below mark a real
  // change of state.
  if (!IsChildOf(pgnParent, pgn) || !HasFlag(pgn, GNF_HIDDEN)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgn->gn_pgnp->gnp_ulFlags &= ~GNF_HIDDEN;
  // Clearing the node's own flag makes it visible only if no ancestor hides it. Under a hidden
  // ancestor it sends Event.Show alone, and Event.BecomeVisible follows when that ancestor is
  // shown.
  if (!HasFlag(pgn, GNF_HIDDENBP)) {
    Event(pgn, "Event.BecomeVisible");
    ClearHiddenBelow(pgn);
  }
  Event(pgn, "Event.Show");
  QueueReorderAndLayout(pgnParent);
  guiQueueResize(pgn);
  guiQueueRepaint(pgn);
}

void guiHideChildNode(CGuiNode *pgnParent, CGuiNode *pgn) {
  if (pgnParent == nullptr || pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (!IsChildOf(pgnParent, pgn) || HasFlag(pgn, GNF_HIDDEN)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiForgetNode(pgn);
  pgn->gn_pgnp->gnp_ulFlags |= GNF_HIDDEN;
  // With GNF_HIDDENBP set, the node and its subtree were invisible already, so the walk and
  // Event.BecomeHidden are skipped. Event.Hide is sent in both cases.
  if (!HasFlag(pgn, GNF_HIDDENBP)) {
    MarkHiddenBelow(pgn);
    Event(pgn, "Event.BecomeHidden");
  }
  Event(pgn, "Event.Hide");
  QueueReorderAndLayout(pgnParent);
}

// Rectangle.

void guiSetRelativeRect(CGuiNode *pgn, const CGNodeRect &rc) {
  GN_CHECK_NODE(pgn, );
  pgn->gn_pgnp->gnp_rcRelative = rc;
  guiQueueResize(pgn);
  guiQueueRepaint(pgn);
  // The parent is queued too, because the sides of other nodes can be tied to this node's box.
  if (CGuiNode *pgnParent = pgn->gn_pgnp->gnp_pgnParent) {
    guiQueueResize(pgnParent);
    guiQueueRepaint(pgnParent);
  }
}

void guiSetRelativeBox(CGuiNode *pgn, const Box2l &box) {
  GN_CHECK_NODE(pgn, );
  guiSetRelativeRect(pgn, CGNodeRect(box));
}

// Fixed sides hold to the parent's near edges and glued ones to its far edges, so the docked node
// follows the parent's size. GNS_RIGHT with slSize 40 puts the left side 40 from the far edge and
// the right side at distance 0 from it. Any other side value leaves the rectangle unchanged.
void guiDockToSide(CGuiNode *pgn, GNodeSide gns, SLONG slSize) {
  switch (gns) {
  case GNS_LEFT:
    guiSetRelativeRect(pgn, CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCFixed(slSize), CGNCGlued(0)));
    break;
  case GNS_TOP:
    guiSetRelativeRect(pgn, CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCFixed(slSize)));
    break;
  case GNS_RIGHT:
    guiSetRelativeRect(pgn, CGNodeRect(CGNCGlued(slSize), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)));
    break;
  case GNS_BOTTOM:
    guiSetRelativeRect(pgn, CGNodeRect(CGNCFixed(0), CGNCGlued(slSize), CGNCGlued(0), CGNCGlued(0)));
    break;
  default:
    break;
  }
}

// Sizes the node so that its client area gets vSize, adding the thickness of the non-client part
// as measured from the current boxes. With an absolute width of 120 and a client width of 100 the
// difference is 20, so asking for 300 gives an offset of 320.
void guiSetNodeClientSize(CGuiNode *pgn, const Vector2l &vSize) {
  GN_CHECK_NODE(pgn, );
  const Box2l boxAbsolute = guiGetAbsoluteBox(pgn);
  const Box2l boxClient = guiGetClientBox(pgn);
  const SLONG slNonClientWidth = boxAbsolute.GetWidth() - boxClient.GetWidth();
  const SLONG slNonClientHeight = boxAbsolute.GetHeight() - boxClient.GetHeight();
  CGNodeRect &rc = pgn->gn_pgnp->gnp_rcRelative;
  // A target coordinate without a node reads this node's own box under construction. Right and
  // bottom are thus offsets from its left and top, which the layout computes first, and the
  // position stays as it was.
  rc.SetRight(CGNCTarget(nullptr, GNS_LEFT, vSize.x + slNonClientWidth));
  rc.SetBottom(CGNCTarget(nullptr, GNS_TOP, vSize.y + slNonClientHeight));
  guiQueueResize(pgn);
  guiQueueRepaint(pgn);
}

// Visibility and flags.

void guiShowNode(CGuiNode *pgn) {
  GN_CHECK_NODE(pgn, );
  CGuiNode *pgnParent = pgn->gn_pgnp->gnp_pgnParent;
  // Visibility is changed through the parent, which has to be laid out again, so a node without a
  // parent can be neither shown nor hidden this way.
  if (pgnParent == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiShowChildNode(pgnParent, pgn);
}

void guiHideNode(CGuiNode *pgn) {
  GN_CHECK_NODE(pgn, );
  CGuiNode *pgnParent = pgn->gn_pgnp->gnp_pgnParent;
  if (pgnParent == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiHideChildNode(pgnParent, pgn);
}

BOOL guiIsNodeHidden(CGuiNode *pgn) {
  GN_CHECK_NODE(pgn, FALSE);
  return HasFlag(pgn, GNF_HIDDEN);
}

BOOL guiIsNodeHiddenByParent(CGuiNode *pgn) {
  GN_CHECK_NODE(pgn, FALSE);
  return HasFlag(pgn, GNF_HIDDENBP);
}

// Needs no climb through the ancestors, because GNF_HIDDENBP already records whether one of them
// is hidden.
BOOL guiIsNodeOrParentHidden(CGuiNode *pgn) {
  GN_CHECK_NODE(pgn, FALSE);
  return HasFlag(pgn, GNF_HIDDEN | GNF_HIDDENBP);
}

BOOL guiIsNodeInitialized(CGuiNode *pgn) {
  GN_CHECK_NODE(pgn, FALSE);
  return HasFlag(pgn, GNF_INITIALIZED);
}

BOOL guiIsNonClientNode(CGuiNode *pgn) {
  GN_CHECK_NODE(pgn, FALSE);
  return pgn->IsNonClient();
}

void guiSetCustomPaint(CGuiNode *pgn) {
  GN_CHECK_NODE(pgn, );
  pgn->gn_pgnp->gnp_ulFlags |= GNF_CUSTOMPAINT;
}

BOOL guiIsTerminated(CGuiObject *pgo) {
  return CGuiObject::IsTerminating(pgo);
}

// Invalidation.

void guiInvalidateNode(CGuiNode *pgn) {
  guiQueueRepaint(pgn);
}

void guiInvalidateNodeLayout(CGuiNode *pgn) {
  guiQueueResize(pgn);
  guiQueueRepaint(pgn);
}

void guiInvalidateNodeOrder(CGuiNode *pgn) {
  guiQueueReorder(pgn);
}

// Messages.

FGetRootNode guiSetRootNodeGetter(FGetRootNode pfGetter) {
  const FGetRootNode pfOld = g_pfGetRootNode;
  g_pfGetRootNode = pfGetter;
  return pfOld;
}

CGuiNode *guiFindRootNode() {
  return g_pfGetRootNode != nullptr ? g_pfGetRootNode() : nullptr;
}

// Sends to the node first and then down its subtree, and joins the results bit by bit: answers of
// 1 and 4 give 5. A null node means the root; with no root the result is 0. The starting node gets
// the message even when hidden, but without bIncludeHidden a hidden child is left out with its
// whole subtree.
INDEX guiBroadcastMessage(CGuiNode *pgn, IDENT idMessage, BOOL bIncludeHidden) {
  if (pgn == nullptr) pgn = guiFindRootNode();
  if (pgn == nullptr) return 0;
  INDEX r = CGuiObject::SendMessage(pgn, idMessage);
  const CChildListCopy clc(pgn);
  for (INDEX i = 0; i < clc.Count(); i++) {
    CGuiNode *pgnChild = clc.Get(i);
    if (pgnChild == nullptr || (!bIncludeHidden && HasFlag(pgnChild, GNF_HIDDEN))) continue;
    r |= guiBroadcastMessage(pgnChild, idMessage, bIncludeHidden);
  }
  return r;
}

// Frames.

Vector2l guiLocalToRoot(CGuiNode *pgn, const Vector2l &vPoint) {
  GN_CHECK_NODE(pgn, GN_INVALID_VECTOR);
  const Vector2l v = vPoint + guiGetAbsoluteBox(pgn).GetMin();
  CGuiNode *pgnParent = pgn->gn_pgnp->gnp_pgnParent;
  if (pgnParent == nullptr) return v;
  return pgn->IsNonClient() ? guiLocalToRoot(pgnParent, v) : guiClientToRoot(pgnParent, v);
}

// Turns a content point into a point of the node's own frame, by taking off the physical offset
// and adding the client origin, and leaves the rest to guiLocalToRoot.
Vector2l guiClientToRoot(CGuiNode *pgn, const Vector2l &vPoint) {
  GN_CHECK_NODE(pgn, GN_INVALID_VECTOR);
  return guiLocalToRoot(pgn, vPoint - pgn->gn_pgnp->gnp_vPhysicalOffset + guiGetClientBox(pgn).GetMin());
}

// The inverse of guiLocalToRoot, so the steps run the other way: the point is first brought into
// the parent's frame, and only then is this node's origin subtracted. In the example there, (115,
// 96) goes through (15, -4) and (11, 6) back to (1, 1).
Vector2l guiRootToLocal(CGuiNode *pgn, const Vector2l &vPoint) {
  GN_CHECK_NODE(pgn, GN_INVALID_VECTOR);
  CGuiNode *pgnParent = pgn->gn_pgnp->gnp_pgnParent;
  Vector2l v = vPoint;
  if (pgnParent != nullptr) v = pgn->IsNonClient() ? guiRootToLocal(pgnParent, vPoint) : guiRootToClient(pgnParent, vPoint);
  return v - guiGetAbsoluteBox(pgn).GetMin();
}

Vector2l guiRootToClient(CGuiNode *pgn, const Vector2l &vPoint) {
  GN_CHECK_NODE(pgn, GN_INVALID_VECTOR);
  return guiRootToLocal(pgn, vPoint) - guiGetClientBox(pgn).GetMin() + pgn->gn_pgnp->gnp_vPhysicalOffset;
}

// Casts and descriptions.

IGuiNode *guiGetNodeInterface(CGuiNode *pgn) {
  IGuiObject *pgoi = CGuiObject::GetInterface(pgn);
  // The class test must come before the static_cast, which checks nothing itself.
  if (pgoi == nullptr || !guiIsOfClass(pgoi, IGuiNode::md_pdtClassType)) return nullptr;
  return static_cast<IGuiNode *>(pgoi);
}

CGuiNode *guiCastToNode(const CMetaPointer &mp) {
  if (!mp.IsValid() || !mdtIsDerivedFrom(mp.mp_pdtDataType, CGuiNode::md_pdtClassType)) return nullptr;
  // The address is read as a CObject first, so that the second cast can apply whatever offset lies
  // between CObject and CGuiNode.
  return static_cast<CGuiNode *>(static_cast<CObject *>(mp.mp_pObject));
}

CMetaPointer guiGetMetaPointer(CGuiObject *pgo) {
  if (pgo == nullptr) return CMetaPointer();
  // The dynamic_cast to void gives the address of the complete object, which belongs with the
  // dynamic type that mdGetDataType reports; pgo itself may point at a base part inside it.
  return CMetaPointer(pgo->mdGetDataType(), dynamic_cast<void *>(pgo));
}

CMetaHandle guiGetMetaHandle(CGuiObject *pgo) {
  if (pgo == nullptr) return CMetaHandle();
  return CMetaHandle(pgo, pgo->mdGetDataType());
}

FGetCaptionAugmentText guiSetCaptionAugmentReader(FGetCaptionAugmentText pfReader) {
  const FGetCaptionAugmentText pfOld = g_pfGetCaption;
  g_pfGetCaption = pfReader;
  return pfOld;
}

// FALSE covers a null node, no installed reader and a reader that has no answer. Unlike
// guiGetNodeCaption, it reports nothing for null.
BOOL guiGetCaptionAugmentText(CGuiNode *pgn, CString &strCaption) {
  return pgn != nullptr && g_pfGetCaption != nullptr && g_pfGetCaption(pgn, strCaption);
}

FSetCaptionAugmentText guiSetCaptionAugmentWriter(FSetCaptionAugmentText pfWriter) {
  const FSetCaptionAugmentText pfOld = g_pfSetCaption;
  g_pfSetCaption = pfWriter;
  return pfOld;
}

BOOL guiSetCaptionAugmentText(CGuiNode *pgn, const CString &strCaption) {
  return pgn != nullptr && g_pfSetCaption != nullptr && g_pfSetCaption(pgn, strCaption);
}

CString guiGetNodeCaption(CGuiNode *pgn) {
  GN_CHECK_NODE(pgn, "");
  CString strCaption;
  // A reader that answers TRUE decides the caption, even with an empty text. Otherwise the name of
  // the node's class stands in.
  if (g_pfGetCaption != nullptr && g_pfGetCaption(pgn, strCaption)) return strCaption;
  CDataType *pdt = pgn->mdGetDataType();
  if (pdt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return "";
  }
  return idtGetText(pdt->GetName());
}

// The interface.

CGuiNode *IGuiNode::GetNode() {
  if (goi_pgo == nullptr || !guiIsOfClass(goi_pgo, CGuiNode::md_pdtClassType)) return nullptr;
  return static_cast<CGuiNode *>(goi_pgo);
}

CGuiNode *IGuiNode::GetParent() {
  GN_NODE_OR_RETURN(nullptr);
  return guiGetParent(pgn);
}

void IGuiNode::SetParent(CGuiNode *pgnParent) {
  GN_NODE_OR_RETURN();
  guiSetParent(pgn, pgnParent);
}

IDENT IGuiNode::GetIdent() {
  GN_NODE_OR_RETURN(IDENT());
  return pgn->gn_pgnp->gnp_idIdentifier;
}

void IGuiNode::SetIdent(IDENT id) {
  GN_NODE_OR_RETURN();
  pgn->gn_pgnp->gnp_idIdentifier = id;
}

void IGuiNode::SetRelativeRect(const CGNodeRect &rc) {
  GN_NODE_OR_RETURN();
  guiSetRelativeRect(pgn, rc);
}

void IGuiNode::SetRelativeBox(Box2l box) {
  GN_NODE_OR_RETURN();
  guiSetRelativeBox(pgn, box);
}

void IGuiNode::SetRelativeBoxLegacy(SLONG slLeft, SLONG slTop, SLONG slRight, SLONG slBottom) {
  GN_NODE_OR_RETURN();
  guiSetRelativeBoxLegacy(pgn, slLeft, slTop, slRight, slBottom);
}

void guiSetRelativeBoxLegacy(CGuiNode *pgn, SLONG slLeft, SLONG slTop, SLONG slRight, SLONG slBottom) {
  // The order of the array is left, top, right, bottom, the same as the side indices.
  const SLONG aslRect[4] = {slLeft, slTop, slRight, slBottom};
  guiSetNodeLegacyRect(pgn, aslRect);
}

void IGuiNode::SetClientSize(Vector2l vSize) {
  GN_NODE_OR_RETURN();
  guiSetNodeClientSize(pgn, vSize);
}

void IGuiNode::Show() {
  GN_NODE_OR_RETURN();
  guiShowNode(pgn);
}

void IGuiNode::Hide() {
  GN_NODE_OR_RETURN();
  guiHideNode(pgn);
}

BOOL IGuiNode::IsHidden() {
  GN_NODE_OR_RETURN(FALSE);
  return HasFlag(pgn, GNF_HIDDEN);
}

void IGuiNode::Invalidate() {
  GN_NODE_OR_RETURN();
  guiQueueRepaint(pgn);
}

void IGuiNode::InvalidateLayout() {
  GN_NODE_OR_RETURN();
  guiQueueResize(pgn);
  guiQueueRepaint(pgn);
}

Box2l IGuiNode::GetAbsoluteBox() {
  GN_NODE_OR_RETURN(GN_INVALID_BOX);
  return guiGetAbsoluteBox(pgn);
}

Box2l IGuiNode::GetClientBox() {
  GN_NODE_OR_RETURN(GN_INVALID_BOX);
  return guiGetClientBox(pgn);
}

Box2l IGuiNode::GetScreenBox() {
  GN_NODE_OR_RETURN(GN_INVALID_BOX);
  return guiGetNodeScreenBox(pgn);
}

Vector2l IGuiNode::GetOwnPreferredSize() {
  // The extra parentheses are needed: the preprocessor would otherwise split the macro argument at
  // the comma inside the braces.
  GN_NODE_OR_RETURN((Vector2l{-1, -1}));
  return pgn->GetPreferredSize();
}

Vector2l IGuiNode::GetPreferredSize() {
  GN_NODE_OR_RETURN((Vector2l{-1, -1}));
  return guiGetPreferredSize(pgn);
}

BOOL IGuiNode::RequestClose(BOOL bForce) {
  GN_NODE_OR_RETURN(FALSE);
  return guiRequestClose(pgn, bForce);
}

// Tests the node's rectangle only, so another node lying on top does not change the answer.
// Terminating nodes and nodes hidden by themselves or by an ancestor are ruled out before the box
// is read.
BOOL guiIsMouseOverNode(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (CGuiObject::IsTerminating(pgn) || guiIsNodeOrParentHidden(pgn)) return FALSE;
  const Vector2l vMouse = guiGetMousePosition();
  // The mouse is on the desktop, so the box must be too: a nested node's own box is its parent's.
  const Box2l box = guiGetNodeScreenBox(pgn);
  // Both edges are included: with x0 = 10 and x1 = 20, the positions 10 and 20 are inside and 21
  // is not.
  return vMouse.x >= box.x0 && vMouse.x <= box.x1 && vMouse.y >= box.y0 && vMouse.y <= box.y1;
}
