/*
 * Runs the GUI tree: carries painting, input, idle and close passes from a node down to its
 * children, turns points between frames, and ends subtrees. A pass combines the node's virtual
 * hook with the event callbacks of the same step, and the children are walked over a copy of their
 * list because both may change the tree. Boxes and logical size are cached in the node's private
 * block and computed on first use, so a pass can read them without a layout call before it. Two
 * process-wide hooks let other code filter mouse targets and release captures. Termination empties
 * the child list first and then detaches the node from its parent.
 */
#include "gui/core/GuiNode.h"

#include "core/base/CodeGuard.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/resources/Handle.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_FLAGS(GNodeFlags)
  MD_VALUE(GNF_HIDDEN)
  MD_VALUE(GNF_HIDDENBP)
  MD_VALUE(GNF_CUSTOMPAINT)
  MD_VALUE(GNF_INITIALIZED)
  MD_VALUE(GNF_QUEUED_INV)
  MD_VALUE(GNF_QUEUED_RES)
  MD_VALUE(GNF_QUEUED_SRT)
MD_END_ENUM();

MD_BEGIN_CLASS(CGNodePrivate, void, 1, MDO_CREATABLE)
  MD_MEMBER(gnp_pgnParent, "1")
  MD_MEMBER(gnp_boxClient, "2")
  MD_MEMBER(gnp_boxAbsolute, "3")
  MD_MEMBER(gnp_rcRelative, "4")
  MD_MEMBER(gnp_vLogicalSize, "5")
  MD_MEMBER(gnp_vPhysicalOffset, "6")
  MD_MEMBER(gnp_idIdentifier, "7")
  MD_MEMBER(gnp_ulFlags, "8")
  MD_MEMBER(gnp_cgnChildNodes, "9").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CGuiNode, CGuiObject, 1, MDO_ABSTRACT)
  MD_MEMBER(gn_pgnp, "99").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

FIsMouseNodeAllowed g_pfIsMouseNodeAllowed = nullptr;
FReleaseNodeCaptures g_pfReleaseNodeCaptures = nullptr;

BOOL HasFlag(CGuiNode *pgn, ULONG ulFlag) {
  return (pgn->gn_pgnp->gnp_ulFlags & ulFlag) != 0;
}

// Both edges count as inside, so a box from 0 to 10 contains 0 and 10, and two boxes sharing an
// edge both contain it. GN_INVALID_BOX has its minimum above its maximum and therefore contains no
// point.
BOOL Inside(const Box2l &box, const Vector2l &v) {
  return box.x0 <= v.x && v.x <= box.x1 && box.y0 <= v.y && v.y <= box.y1;
}

// Sends a message carrying no arguments of its own.
INDEX Send(CGuiNode *pgn, const char *strMessage) {
  return CGuiObject::SendMessage(pgn, IDENT(strMessage));
}

} // namespace

CGNodePrivate::CGNodePrivate() {
  gnp_cgnChildNodes.ssa_ctGrowStep = 16;
}

CGuiNode::CGuiNode() : gn_pgnp(memNew<CGNodePrivate>()) {}

CGuiNode::~CGuiNode() {
  memDelete(gn_pgnp);
  gn_pgnp = nullptr;
}

BOOL guiIsPlainMouseEvent(MouseEventType met) {
  return met != MET_MOUSEWHEELUP && met != MET_MOUSEWHEELDOWN && met != MET_DATA_DRAG_OVER &&
         met != MET_REQUEST_INFOTIP;
}

// Returns the filter that was set before, so a caller can put it back. Null removes the filter and
// lets every node take mouse events.
FIsMouseNodeAllowed guiSetMouseNodeFilter(FIsMouseNodeAllowed pfFilter) {
  const FIsMouseNodeAllowed pfOld = g_pfIsMouseNodeAllowed;
  g_pfIsMouseNodeAllowed = pfFilter;
  return pfOld;
}

BOOL guiIsMouseNodeAllowed(CGuiNode *pgn, MouseEventType met) {
  return g_pfIsMouseNodeAllowed == nullptr || g_pfIsMouseNodeAllowed(pgn, met);
}

FReleaseNodeCaptures guiSetReleaseNodeCapturesHook(FReleaseNodeCaptures pfRelease) {
  const FReleaseNodeCaptures pfOld = g_pfReleaseNodeCaptures;
  g_pfReleaseNodeCaptures = pfRelease;
  return pfOld;
}

// Copies pointers only and keeps no node alive. The parent must stay readable as long as the copy
// is used, because Get looks into its current list.
CChildListCopy::CChildListCopy(CGuiNode *pgnParent) : clc_pgnParent(pgnParent) {
  for (CGuiNode *pgn : pgnParent->gn_pgnp->gnp_cgnChildNodes) clc_apgn.Push(pgn);
}

CGuiNode *CChildListCopy::Get(INDEX i) const {
  CGuiNode *pgn = clc_apgn[i];
  // Compared before it is read: the pointer may name a node freed meanwhile, which is in no list any more.
  const CDynamicContainer<CGuiNode> &cgn = clc_pgnParent->gn_pgnp->gnp_cgnChildNodes;
  // The quick case is a child still at its old index. After a removal the others shift: with A, B,
  // C copied and A gone, index 1 now holds C, so B is searched for and found at 0.
  if (i < cgn.Count() && cgn[i] == pgn) return pgn;
  return cgn.GetIndex(pgn) >= 0 ? pgn : nullptr;
}

// Termination.

void CGuiNode::OnTerminate() {
  guiForgetNode(this);
  // Destroying a child runs its own OnTerminate, which detaches it from this node; that is what
  // shortens the list and moves the loop on.
  while (gn_pgnp->gnp_cgnChildNodes.Count() > 0) {
    CGuiNode *pgnLast = gn_pgnp->gnp_cgnChildNodes[gn_pgnp->gnp_cgnChildNodes.Count() - 1];
    const INDEX ctBefore = gn_pgnp->gnp_cgnChildNodes.Count();
    guiDestroyNode(pgnLast);
    // A child whose termination was refused (already terminating) would stay in the list for ever.
    if (gn_pgnp->gnp_cgnChildNodes.Count() == ctBefore) guiRemoveChildNode(this, pgnLast);
    // Neither way took the child out, so another round would repeat the same attempt without end.
    if (gn_pgnp->gnp_cgnChildNodes.Count() == ctBefore) break;
  }
  if (gn_pgnp->gnp_pgnParent != nullptr) {
    // Hiding comes before detaching, while the node can still reach its parent.
    if (!HasFlag(this, GNF_HIDDEN)) guiHideNode(this);
    guiSetParent(this, nullptr);
  }
}

// Boxes.

Box2l CGuiNode::CalculateBox() {
  // The parent's boxes come through the caching getters, so an outdated parent is computed before
  // its child. A root is placed against empty boxes and a zero size.
  CGuiNode *pgnParent = gn_pgnp->gnp_pgnParent;
  if (pgnParent == nullptr) {
    return guiCalculateRect(this, gn_pgnp->gnp_rcRelative, Box2l{}, Box2l{}, Vector2l{0, 0});
  }
  return guiCalculateRect(this, gn_pgnp->gnp_rcRelative, guiGetAbsoluteBox(pgnParent), guiGetClientBox(pgnParent),
                          guiGetLogicalSize(pgnParent));
}

Vector2l CGuiNode::CalculateLogicalSize(const Box2l &boxClient) {
  return {boxClient.GetWidth(), boxClient.GetHeight()};
}

Vector2l CGuiNode::ClampPhysicalOffset(const Box2l &boxClient, const Vector2l &vLogicalSize,
                                       const Vector2l &vRequested) {
  Vector2l v;
  // With a logical width of 500 and a client width of 200, a request of 400 becomes 300 and one of
  // -5 becomes 0. The upper bound is applied last and would win if negative;
  // guiCalculateLogicalSize prevents that by giving at least the client size.
  v.x = std::min(std::max(vRequested.x, SLONG(0)), vLogicalSize.x - boxClient.GetWidth());
  v.y = std::min(std::max(vRequested.y, SLONG(0)), vLogicalSize.y - boxClient.GetHeight());
  return v;
}

// The passes.

namespace {

// Each visible child runs even after one has returned TRUE; the results are only combined. A
// hidden child is skipped together with its whole subtree.
template <class FPass> BOOL ChildrenFirst(CGuiNode *pgn, FPass fPass) {
  BOOL r = FALSE;
  const CChildListCopy clc(pgn);
  for (INDEX i = 0; i < clc.Count(); i++) {
    CGuiNode *pgnChild = clc.Get(i);
    if (pgnChild == nullptr || HasFlag(pgnChild, GNF_HIDDEN)) continue;
    r |= fPass(pgnChild);
  }
  return r;
}

} // namespace

BOOL CGuiNode::Idle() {
  BOOL r = ChildrenFirst(this, [](CGuiNode *pgn) { return pgn->Idle(); });
  // The combining with |= is deliberate in effect: a short-circuiting || would drop the hook or
  // the callbacks as soon as a child had reported TRUE.
  r |= OnIdle();
  r |= guiSendEvent(this, IDENT("Event.Idle")) != 0;
  return r;
}

BOOL CGuiNode::PreIdle() {
  BOOL r = ChildrenFirst(this, [](CGuiNode *pgn) { return pgn->PreIdle(); });
  r |= OnPreIdle();
  r |= guiSendEvent(this, IDENT("Event.PreIdle")) != 0;
  return r;
}

BOOL CGuiNode::Update() {
  BOOL r = ChildrenFirst(this, [](CGuiNode *pgn) { return pgn->Update(); });
  r |= OnUpdate();
  r |= guiSendEvent(this, IDENT("Event.Update")) != 0;
  return r;
}

BOOL CGuiNode::Paint(CDrawPort *pdp) {
  if (pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const Box2l boxClient = guiGetClientBox(this);
  const Vector2l vLogical = guiGetLogicalSize(this);
  // Read before the hooks run, so a scroll made inside OnPaint does not move the children halfway
  // through this pass. An offset of (0, 50) with a logical size of (200, 500) gives a content box
  // from (0, -50) to (200, 450).
  const Vector2l vOffset = gn_pgnp->gnp_vPhysicalOffset;
  CDrawPort dpClient = pdp->GetSubDrawPort(boxClient);
  // The content frame: the client port's origin moves back by the scroll offset.
  dpClient.SetRelativeBox({-vOffset.x, -vOffset.y, vLogical.x - vOffset.x, vLogical.y - vOffset.y});
  // The node paints before its children, so they appear on top of it.
  BOOL r = OnPaint(&dpClient);
  r |= guiSendPaintEvent(this, IDENT("Event.Paint"), &dpClient) != 0;
  const CChildListCopy clc(this);
  // Back to front: index 0 is the front child and must be painted last to cover its siblings.
  for (INDEX i = clc.Count() - 1; i >= 0; i--) {
    CGuiNode *pgnChild = clc.Get(i);
    if (pgnChild == nullptr || HasFlag(pgnChild, GNF_HIDDEN) || HasFlag(pgnChild, GNF_CUSTOMPAINT)) continue;
    const Box2l boxChild = guiGetAbsoluteBox(pgnChild);
    // The port must match the frame of the child's box: the own frame for a non-client child, the
    // scrolled content frame for the others.
    CDrawPort dpChild = pgnChild->IsNonClient() ? pdp->GetSubDrawPort(boxChild) : dpClient.GetSubDrawPort(boxChild);
    r |= pgnChild->Paint(&dpChild);
  }
  return r;
}

BOOL CGuiNode::Mouse(MouseEventType met, Vector2l &vPoint) {
  return MousePass(met, vPoint, FALSE);
}

BOOL CGuiNode::PreMouse(MouseEventType met, Vector2l &vPoint) {
  return MousePass(met, vPoint, TRUE);
}

// Order of one pass: the _Handle callbacks, the non-client step if the point is outside the client
// box, the children from front to back, then the node itself if the point is inside.
BOOL CGuiNode::MousePass(MouseEventType met, Vector2l &vPoint, BOOL bPre) {
  // This result does not stop the pass and skips the mouse filter; it only counts at the end, when
  // nobody else took the event.
  const INDEX h = guiSendMouseEvent(this, IDENT(bPre ? "Event.PreMouse_Handle" : "Event.Mouse_Handle"), met, vPoint);
  const Box2l boxClient = guiGetClientBox(this);
  const Vector2l vOffset = gn_pgnp->gnp_vPhysicalOffset;
  // Own frame to content frame: point (30, 40) with client minimum (0, 20) and offset (0, 100)
  // gives (30, 120).
  Vector2l vContent = vPoint - boxClient.GetMin() + vOffset;
  const BOOL bInside = Inside(boxClient, vPoint);
  if (!bInside && guiIsMouseNodeAllowed(this, met)) {
    BOOL r = bPre ? OnPreMouseNC(met, vPoint) : OnMouseNC(met, vPoint);
    r |= guiSendMouseEvent(this, IDENT(bPre ? "Event.PreMouse_NC" : "Event.Mouse_NC"), met, vPoint) != 0;
    // Taking the event here keeps it from non-client children too, so a hook that returns TRUE for
    // the whole border cuts off the strips lying there.
    if (r) return TRUE;
  }
  const CChildListCopy clc(this);
  for (INDEX i = 0; i < clc.Count(); i++) {
    CGuiNode *pgnChild = clc.Get(i);
    if (pgnChild == nullptr || HasFlag(pgnChild, GNF_HIDDEN)) continue;
    const Vector2l vParent = pgnChild->IsNonClient() ? vPoint : vContent;
    const Box2l boxChild = guiGetAbsoluteBox(pgnChild);
    if (!Inside(boxChild, vParent)) continue;
    // Into the child's own frame: content point (30, 120) and a child box starting at (10, 100)
    // give (20, 20).
    Vector2l vChild = vParent - boxChild.GetMin();
    // The first child to take the event ends the walk. One that declines leaves it to the siblings
    // behind it and finally to this node.
    if (bPre ? pgnChild->PreMouse(met, vChild) : pgnChild->Mouse(met, vChild)) return TRUE;
  }
  if (bInside && guiIsMouseNodeAllowed(this, met)) {
    BOOL r = bPre ? OnPreMouse(met, vContent) : OnMouse(met, vContent);
    r |= guiSendMouseEvent(this, IDENT(bPre ? "Event.PreMouse" : "Event.Mouse"), met, vContent) != 0;
    if (r) return TRUE;
  }
  return h != 0;
}

BOOL CGuiNode::OnMouse(MouseEventType met, Vector2l &) {
  // Taking plain events by default stops a click from passing through to siblings behind or to the
  // parent. Wheel, drag-over and info-tip events are declined and so travel on up to an ancestor
  // that wants them.
  return guiIsPlainMouseEvent(met);
}

// Does not go down to the children; the callbacks run even when the hook has handled the key.
BOOL CGuiNode::Keyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  BOOL r = OnKeyboard(ket, iKey, iRepeat);
  r |= guiSendKeyboardEvent(this, IDENT("Event.Keyboard"), ket, iKey, iRepeat) != 0;
  return r;
}

BOOL CGuiNode::Close() {
  BOOL r = OnClose();
  r |= guiSendEvent(this, IDENT("Event.Close")) != 0;
  // A node that refuses by itself settles the matter: its children are not asked.
  if (r) return TRUE;
  CStaticStackArray<Handle<CGuiNode>> ahgnGo;
  CStaticStackArray<Handle<CGuiNode>> ahgnStay;
  const CChildListCopy clc(this);
  for (INDEX i = clc.Count() - 1; i >= 0; i--) {
    CGuiNode *pgnChild = clc.Get(i);
    if (pgnChild == nullptr) continue; // a child's close detached others
    if (!pgnChild->Close()) {
      ahgnGo.Push(Handle<CGuiNode>(pgnChild));
    } else {
      ahgnStay.Push(Handle<CGuiNode>(pgnChild));
      r = TRUE;
    }
  }
  // Only a mixed answer destroys children here: if one of three refuses, this node stays and the
  // other two go. If all agree, they are left for the caller to end together with this node.
  if (ahgnGo.Count() > 0 && ahgnStay.Count() > 0) {
    for (const Handle<CGuiNode> &hgn : ahgnGo) {
      CGuiNode *pgn = hgn.Get();
      // Destroying one child may have ended another on the list; Destroy would refuse and report a
      // second attempt.
      if (pgn != nullptr && !CGuiObject::IsTerminating(pgn)) guiDestroyNode(pgn);
    }
  }
  return r;
}

// Free functions.

namespace {

// The cached box or size, computed first when it is still invalid.
template <class T> T CachedValue(CGuiNode *pgn, T CGNodePrivate::*pMember, const T &tInvalid) {
  // The invalid value doubles as the "not computed" mark, so resetting a member to it is enough to
  // have it computed at the next read.
  if (pgn->gn_pgnp->*pMember == tInvalid) guiRecalculateNode(pgn);
  return pgn->gn_pgnp->*pMember;
}

} // namespace

Box2l guiGetAbsoluteBox(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return GN_INVALID_BOX;
  }
  return CachedValue(pgn, &CGNodePrivate::gnp_boxAbsolute, GN_INVALID_BOX);
}

Box2l guiGetClientBox(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return GN_INVALID_BOX;
  }
  return CachedValue(pgn, &CGNodePrivate::gnp_boxClient, GN_INVALID_BOX);
}

Vector2l guiGetLogicalSize(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return GN_INVALID_VECTOR;
  }
  return CachedValue(pgn, &CGNodePrivate::gnp_vLogicalSize, GN_INVALID_VECTOR);
}

Vector2l guiGetPhysicalOffset(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return GN_INVALID_VECTOR;
  }
  return pgn->gn_pgnp->gnp_vPhysicalOffset;
}

void guiSetPhysicalOffset(CGuiNode *pgn, const Vector2l &vOffset) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Compares the request before clamping: at a limit of 300, a request for 400 still passes, is
  // stored as 300 and sends the message and repaint.
  if (vOffset == pgn->gn_pgnp->gnp_vPhysicalOffset) return;
  const Box2l boxClient = guiGetClientBox(pgn);
  const Vector2l vLogical = guiGetLogicalSize(pgn);
  // Stored before the message goes out, so handlers read the new offset.
  pgn->gn_pgnp->gnp_vPhysicalOffset = pgn->ClampPhysicalOffset(boxClient, vLogical, vOffset);
  Send(pgn, "Message.PhysicalOffsetChanged");
  guiQueueRepaint(pgn);
}

Vector2l guiCalculateLogicalSize(CGuiNode *pgn, const Box2l &boxClient) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {0, 0};
  }
  Vector2l v = pgn->CalculateLogicalSize(boxClient);
  // Handlers read a copy of the client box and may change the size itself.
  Box2l boxClientCopy = boxClient;
  // The arguments point at locals of this call, so handlers must not keep them, and the push needs
  // its matching pop on every way out.
  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(CMetaPointer("Box2l", &boxClientCopy));
  guiAddCmdArgMetaPointer(CMetaPointer("Vector2l", &v));
  Send(pgn, "Message.CalculateLogicalSize");
  guiPopCmdArgs();
  // The floor comes from the caller's box, not the handlers' copy. A client box of 200 by 100 and
  // a wish for 150 by 400 give 200 by 400.
  return {std::max(v.x, boxClient.GetWidth()), std::max(v.y, boxClient.GetHeight())};
}

Vector2l guiGetPreferredSize(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {-1, -1};
  }
  Vector2l v = pgn->GetPreferredSize();
  if (v.x == -1 && v.y == -1) return v;
  // Walks the live list, so a GetPreferredSize override must not add or remove children. Each axis
  // is summed on its own and -1 stays -1: (100, -1) with a strip of (16, -1) gives (116, -1).
  for (CGuiNode *pgnChild : pgn->gn_pgnp->gnp_cgnChildNodes) {
    if (HasFlag(pgnChild, GNF_HIDDEN) || !pgnChild->IsNonClient()) continue;
    const Vector2l vChild = guiGetPreferredSize(pgnChild);
    if (v.x != -1 && vChild.x != -1) v.x += vChild.x;
    if (v.y != -1 && vChild.y != -1) v.y += vChild.y;
  }
  return v;
}

INDEX guiBoostNodePriority(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  INDEX iPriority = pgn->GetPriority();
  // By reference: handlers raise or lower it.
  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(CMetaPointer("INDEX", &iPriority));
  Send(pgn, "Message.BoostNodePriority");
  guiPopCmdArgs();
  return iPriority;
}

void guiPreInitializeNode(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgn->OnPreInitialize();
}

void guiInitializeNode(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgn->OnInitialize();
  Send(pgn, "Message.Initialize");
  // Set last, so the hook and the message handlers still see the node as not initialized.
  pgn->gn_pgnp->gnp_ulFlags |= GNF_INITIALIZED;
}

void guiDestroyNode(CGuiNode *pgn) {
  // Termination happens at once but the memory stays until guiDeleteDestroyedObjects, which is why
  // callers may still read the node afterwards.
  CGuiObject::Destroy(pgn);
}

BOOL guiRequestClose(CGuiNode *pgn, BOOL bForce) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  BOOL bAllow = TRUE;
  // The flag travels by reference, so that any node of the subtree can refuse.
  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(guiGetMetaPointer(pgn));
  guiAddCmdArgMetaPointer(CMetaPointer("BOOL", &bAllow));
  guiAddCmdArgINDEX(bForce);
  guiBroadcastMessage(pgn, IDENT("Message.AllowClose"), TRUE);
  guiPopCmdArgs();
  // A refusal by message holds even with bForce, which skips only the Close pass below.
  if (!bAllow) return FALSE;
  if (!bForce) {
    // TRUE from Close means the node stays, though some of its children may already have been
    // destroyed.
    if (pgn->Close()) return FALSE;
    // A close handler may have terminated the node itself; that counts as success and must not
    // reach Destroy again.
    if (CGuiObject::IsTerminating(pgn)) return TRUE;
  }
  CGuiObject::Destroy(pgn);
  return TRUE;
}

void guiForgetNode(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiRemoveNodeFromQueues(pgn);
  if (g_pfReleaseNodeCaptures != nullptr) g_pfReleaseNodeCaptures(pgn);
}
