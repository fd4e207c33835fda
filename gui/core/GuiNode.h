#pragma once
// CGuiNode: the node of the GUI tree. A GUI object with a parent, an ordered list of children (index 0 is the
// front), a relative rectangle, the boxes computed from it, a logical (content) size, a scroll offset, an
// identifier and flags. Every control, panel, decorator and dialog body derives from it.
//
// Frames: a node's own frame has its origin at the top-left corner of its absolute box; its client box lies
// in the own frame (the whole box minus the strips of non-client children); its content frame is offset from
// the client box's corner by the scroll offset: a content point p lies at p - offset + client min in the own
// frame. A client child's absolute box lies in its parent's content frame, a non-client child's in its
// parent's own frame; the root's in desktop coordinates.
//
// The passes (idle, pre-idle, update, paint, pre-mouse, mouse, keyboard, close) are the virtual operations
// the window layer and the controllers call on the root; the On... operations are the node's own hooks.

#include "core/base/Box.h"
#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/Vector.h"
#include "gui/core/GuiEventTypes.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeRect.h"

class CDrawPort;
class CGuiNode;

enum GNodeFlags : ULONG {
  GNF_HIDDEN = 0x1,          // the node is hidden
  GNF_HIDDENBP = 0x2,        // an ancestor is hidden
  GNF_CUSTOMPAINT = 0x4,     // the parent's paint pass skips the node
  GNF_INITIALIZED = 0x8,     // guiInitializeNode has run
  GNF_QUEUED_INV = 0x20000000, // on the repaint queue
  GNF_QUEUED_RES = 0x40000000, // on the resize queue
  GNF_QUEUED_SRT = 0x80000000, // on the reorder queue
};
MD_DECLARE_ENUM(GNodeFlags);

// Boxes and sizes not computed yet.
inline constexpr Box2l GN_INVALID_BOX = {SLONG(0x7FFFFFFF), SLONG(0x7FFFFFFF), SLONG(0x80000000), SLONG(0x80000000)};
inline constexpr Vector2l GN_INVALID_VECTOR = {SLONG(0x7FFFFFFF), SLONG(0x7FFFFFFF)};

class CGNodePrivate {
  MD_DECLARE_STRUCT(CGNodePrivate)
public:
  CGNodePrivate();
  CGNodePrivate(const CGNodePrivate &) = delete;
  CGNodePrivate &operator=(const CGNodePrivate &) = delete;

  CGuiNode *gnp_pgnParent = nullptr;
  Box2l gnp_boxClient = GN_INVALID_BOX;
  Box2l gnp_boxAbsolute = GN_INVALID_BOX;
  CGNodeRect gnp_rcRelative;
  Vector2l gnp_vLogicalSize = GN_INVALID_VECTOR;
  Vector2l gnp_vPhysicalOffset = {0, 0};
  IDENT gnp_idIdentifier;
  ULONG gnp_ulFlags = 0;
  CDynamicContainer<CGuiNode> gnp_cgnChildNodes; // not deleted with the node: its termination ends them
};

class CGuiNode : public CGuiObject {
  MD_DECLARE_CLASS(CGuiNode)
public:
  CGuiNode();
  ~CGuiNode() override;
  CGuiNode(const CGuiNode &) = delete;
  CGuiNode &operator=(const CGuiNode &) = delete;

  // Detaches the node and terminates its subtree from the last child backwards.
  void OnTerminate() override;

  virtual void OnPreInitialize() {}
  virtual void OnInitialize() {}
  // A non-client node cuts its strip off its parent's client box.
  virtual void AdjustParentClientBox(Box2l & /*boxParentClient*/) {}
  virtual Box2l CalculateBox();
  virtual Vector2l CalculateLogicalSize(const Box2l &boxClient);
  virtual Vector2l ClampPhysicalOffset(const Box2l &boxClient, const Vector2l &vLogicalSize,
                                       const Vector2l &vRequested);
  virtual INDEX GetPriority() { return 100000; }
  virtual BOOL IsNonClient() { return FALSE; }
  // (-1, -1): no preferred size.
  virtual Vector2l GetPreferredSize() { return {-1, -1}; }

  // The passes.
  virtual BOOL Idle();
  virtual BOOL PreIdle();
  virtual BOOL Update();
  // TRUE: the node stays.
  virtual BOOL Close();
  virtual BOOL Paint(CDrawPort *pdp);
  // The point is in the node's own frame.
  virtual BOOL Mouse(MouseEventType met, Vector2l &vPoint);
  virtual BOOL PreMouse(MouseEventType met, Vector2l &vPoint);
  virtual BOOL Keyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat);

  // The node's own hooks.
  virtual void OnAttachedToParent(CGuiNode * /*pgnParent*/) {}
  virtual void OnDetachedFromParent(CGuiNode * /*pgnParent*/) {}
  virtual BOOL OnIdle() { return FALSE; }
  virtual BOOL OnPreIdle() { return FALSE; }
  virtual BOOL OnUpdate() { return FALSE; }
  virtual BOOL OnResized() { return FALSE; }
  virtual BOOL OnClose() { return FALSE; }
  virtual BOOL OnPaint(CDrawPort * /*pdp*/) { return TRUE; }
  // The point is in the node's content frame.
  virtual BOOL OnMouse(MouseEventType met, Vector2l &vPoint);
  // The point is in the node's own frame (outside its client box).
  virtual BOOL OnMouseNC(MouseEventType /*met*/, Vector2l & /*vPoint*/) { return FALSE; }
  virtual BOOL OnPreMouse(MouseEventType /*met*/, Vector2l & /*vPoint*/) { return FALSE; }
  virtual BOOL OnPreMouseNC(MouseEventType /*met*/, Vector2l & /*vPoint*/) { return FALSE; }
  virtual BOOL OnKeyboard(KeyboardEventType /*ket*/, INDEX /*iKey*/, INDEX /*iRepeat*/) { return FALSE; }

  CGNodePrivate *gn_pgnp;

private:
  BOOL MousePass(MouseEventType met, Vector2l &vPoint, BOOL bPre);
};

// The children of a node as they were when the copy was made. Walks that send messages or run passes go over a
// copy, so that a handler that adds or removes children makes the walk neither skip nor repeat a child nor read
// past the list. Get gives null for a child that has left the node since (a freed child has left it first, so
// no freed node is handed out).
class CChildListCopy {
public:
  explicit CChildListCopy(CGuiNode *pgnParent);
  INDEX Count() const { return clc_apgn.Count(); }
  CGuiNode *Get(INDEX i) const;

private:
  CGuiNode *clc_pgnParent;
  CStaticStackArray<CGuiNode *> clc_apgn;
};

// Whether a mouse event type is a plain one: every type but the wheel, data drag-over and info-tip requests.
BOOL guiIsPlainMouseEvent(MouseEventType met);

// Whether the mouse controller lets a node take a mouse event. The controllers fill this in at start-up;
// without it every node is allowed.
using FIsMouseNodeAllowed = BOOL (*)(CGuiNode *pgn, MouseEventType met);
FIsMouseNodeAllowed guiSetMouseNodeFilter(FIsMouseNodeAllowed pfFilter);
BOOL guiIsMouseNodeAllowed(CGuiNode *pgn, MouseEventType met);

// Releases the mouse and keyboard captures a node holds. The capture services fill this in at start-up.
using FReleaseNodeCaptures = void (*)(CGuiNode *pgn);
FReleaseNodeCaptures guiSetReleaseNodeCapturesHook(FReleaseNodeCaptures pfRelease);

// The cached boxes and sizes, computed first when still invalid. A null node gives the invalid box (vector).
Box2l guiGetAbsoluteBox(CGuiNode *pgn);
Box2l guiGetClientBox(CGuiNode *pgn);
Vector2l guiGetLogicalSize(CGuiNode *pgn);
Vector2l guiGetPhysicalOffset(CGuiNode *pgn);
// Clamps and stores a scroll offset, tells the node and queues its repaint; the stored value does nothing.
void guiSetPhysicalOffset(CGuiNode *pgn, const Vector2l &vOffset);
// The logical size that the layout stores: at least the client box's size.
Vector2l guiCalculateLogicalSize(CGuiNode *pgn, const Box2l &boxClient);
// The node's preferred size with the strips of its non-client children; (-1, -1) when it has none.
Vector2l guiGetPreferredSize(CGuiNode *pgn);
// The node's priority as handlers of "Message.BoostNodePriority" leave it.
INDEX guiBoostNodePriority(CGuiNode *pgn);
void guiPreInitializeNode(CGuiNode *pgn);
void guiInitializeNode(CGuiNode *pgn);
void guiDestroyNode(CGuiNode *pgn);
// Asks the node and its subtree whether it may close and closes it; TRUE when it was terminated.
BOOL guiRequestClose(CGuiNode *pgn, BOOL bForce);
// Takes the node off the layout queues and releases the captures it holds.
void guiForgetNode(CGuiNode *pgn);
