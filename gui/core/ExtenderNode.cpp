/*
 * Implements a drag handle that reports mouse movement along one axis as messages on its own node
 * and leaves any resizing to the listeners. A left press takes the mouse capture and stores the
 * position; moves and the release then send the change since the last step and since the press. In
 * decorator mode AdjustParentClientBox stores the parent's box and cuts the strip off it, and
 * CalculateBox places the node in that stored box, so the cut has to come first. The interface's
 * static functions find the node behind the interface, change its fields and renew the rectangle,
 * cursor or border to match.
 */
#include "gui/core/ExtenderNode.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/AuxiliaryNodes.h"
#include "gui/core/BorderDecorator.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CExtenderNode, CGuiNode, 1, MDO_CREATABLE)
  MD_MEMBER(en_gns, "1")
  MD_MEMBER(en_slSize, "2").Type("SLONG")
  MD_MEMBER(en_boxPhysical, "3")
  MD_MEMBER(en_bInvisible, "4").Type("BOOL")
  MD_MEMBER(en_bDecoratorMode, "5").Type("BOOL")
  MD_MEMBER(en_gndDirection, "6")
MD_END_CLASS();
MD_BEGIN_CLASS(IExtenderNode, IGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &ExtenderKind() {
  static const IDENT s_id("Node.Extender");
  return s_id;
}
const IDENT &BorderIdent() {
  static const IDENT s_id("ExtenderNode.BorderDecorator");
  return s_id;
}

// Only one node holds the mouse capture at a time, so one drag state serves every extender. Desktop
// coordinates.
struct ExtenderDrag {
  Vector2l ed_vStart{0, 0};
  Vector2l ed_vPrevious{0, 0};
};
ExtenderDrag &Drag() {
  static ExtenderDrag s_ed;
  return s_ed;
}

// Gives null both for a null interface and for an object of another class; the class check is what
// makes the downcast valid.
CExtenderNode *ExtenderOf(IExtenderNode *pien) {
  CGuiObject *pgo = pien != nullptr ? IGuiObject::GetObject(pien) : nullptr;
  return guiIsOfClass(pgo, CExtenderNode::mdGetStaticType()) ? static_cast<CExtenderNode *>(pgo) : nullptr;
}

CGuiObject *CreateExtender() { return memNew<CExtenderNode>(); }
IGuiObject *CreateExtenderInterface() { return memNew<IExtenderNode>(); }

// A new extender is visible, framed, and shows the four-way cursor until it is given an axis.
void InitializeExtender(IDENT, IGuiObject *pgoi) {
  IExtenderNode *pien = static_cast<IExtenderNode *>(pgoi);
  IExtenderNode::SetInvisible(pien, FALSE);
  if (guiGetCursorAugment(pien->GetNode(), IDENT("Cursor.SizeAll")) == nullptr) DBG_CODEGUARD_ONCE();
}

void ClassInitExtender() {
  guiRegisterColor(IDENT("Color.Extender_Back"), 0xFFD4D0C8);
  // Line borders stay registered over a stop of the GUI.
  if (guiGetBorder(IDENT("Border.ExtenderNode")) == nullptr) {
    CGuiBorder *pgb = guiRegisterBorder(IDENT("Border.ExtenderNode"));
    CGuiBorder::AddLine(pgb, GNS_LEFT, 0xFFFFFFFF);
    CGuiBorder::AddLine(pgb, GNS_TOP, 0xFFFFFFFF);
    CGuiBorder::AddLine(pgb, GNS_RIGHT, 0xFF808080);
    CGuiBorder::AddLine(pgb, GNS_BOTTOM, 0xFF808080);
  }
}

} // namespace

SVC_DECLARE_SERVICE(ExtenderNode, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterExtenderNodeKind, nullptr);

void guiRegisterExtenderNodeKind() {
  // Every start, not only the kind's first registration: a restarted GUI has fresh colour preferences.
  ClassInitExtender();
  // A repeated call stops here, having renewed just the colour, and the border if it was gone.
  if (guiFindObjectKind(ExtenderKind()) != nullptr) return;
  guiRegisterObjectKind(ExtenderKind(), IDENT(), &CreateExtender, &CreateExtenderInterface, &InitializeExtender,
                        nullptr, &ClassInitExtender);
}

// Fixed coordinates count from the near edge and glued ones from the far edge, so the strip spans
// its side at any parent size. With GNS_RIGHT and a size of 10 in a frame 200 wide it runs from x
// 190 to x 200.
void CExtenderNode::LayOutBySide() {
  const SLONG s = en_slSize;
  switch (en_gns) {
  case GNS_LEFT: guiSetRelativeRect(this, CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCFixed(s), CGNCGlued(0))); break;
  case GNS_TOP: guiSetRelativeRect(this, CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCFixed(s))); break;
  case GNS_RIGHT: guiSetRelativeRect(this, CGNodeRect(CGNCGlued(s), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0))); break;
  case GNS_BOTTOM: guiSetRelativeRect(this, CGNodeRect(CGNCFixed(0), CGNCGlued(s), CGNCGlued(0), CGNCGlued(0))); break;
  default: break;
  }
}

BOOL CExtenderNode::IsDragging() { return guiIsMouseCaptured() && guiGetMouseCapture() == this; }

// The box is stored before the cut because the strip lies in the part cut away: with
// (10,20)-(210,120), GNS_RIGHT and size 10, en_boxPhysical keeps x1 = 210 while the parent's box
// ends at 200. Strips that get the same box one after another stack inwards. Outside decorator
// mode the stored box is made invalid, so an old one is not used after a later switch back.
void CExtenderNode::AdjustParentClientBox(Box2l &boxParentClient) {
  if (!en_bDecoratorMode) {
    en_boxPhysical = GN_INVALID_BOX;
    return;
  }
  en_boxPhysical = boxParentClient;
  switch (en_gns) {
  case GNS_LEFT: boxParentClient.x0 += en_slSize; break;
  case GNS_TOP: boxParentClient.y0 += en_slSize; break;
  case GNS_RIGHT: boxParentClient.x1 -= en_slSize; break;
  case GNS_BOTTOM: boxParentClient.y1 -= en_slSize; break;
  default: break;
  }
}

Box2l CExtenderNode::CalculateBox() {
  if (!en_bDecoratorMode) return CGuiNode::CalculateBox();
  // Before the parent's first layout there is no box to lie in yet: the frame is then empty, at the origin.
  const bool bFrame = gn_pgnp->gnp_pgnParent != nullptr && en_boxPhysical != GN_INVALID_BOX;
  const Box2l boxFrame = bFrame ? en_boxPhysical : Box2l{};
  // The rectangle is worked out in a frame at the origin and then moved by the frame's corner. For
  // a stored box (10,20)-(210,120) the frame is 200 by 100, a right strip of 10 gives
  // (190,0)-(200,100), and the move makes it (200,20)-(210,120), exactly the part cut from the
  // parent.
  const Box2l box = guiCalculateRect(this, gn_pgnp->gnp_rcRelative, Box2l{}, Box2l{},
                                     Vector2l{boxFrame.GetWidth(), boxFrame.GetHeight()});
  // The invalid box is a marker; adding the offset could turn it into a box that no longer
  // compares as invalid.
  if (box == GN_INVALID_BOX) return box;
  return {box.x0 + boxFrame.x0, box.y0 + boxFrame.y0, box.x1 + boxFrame.x0, box.y1 + boxFrame.y0};
}

BOOL CExtenderNode::OnPaint(CDrawPort *pdp) {
  if (en_bInvisible) return FALSE;
  guiFillRect(pdp, IDENT("Color.Extender_Back"), nullptr);
  return TRUE;
}

BOOL CExtenderNode::OnMouse(MouseEventType met, Vector2l &vPoint) {
  const auto Along = [this](const Vector2l &v) { return en_gndDirection == GND_VERTICAL ? v.y : v.x; };
  // Sends a step of the drag: the change since the previous step and since the press.
  const auto SendStep = [&](const char *strMessage) {
    const Vector2l vMouse = guiGetMousePosition();
    const INDEX iStep = Along(vMouse) - Along(Drag().ed_vPrevious);
    const INDEX iTotal = Along(vMouse) - Along(Drag().ed_vStart);
    // Stored before the message goes out, so a move handled while a listener runs is measured from
    // here and not counted twice. A press at x 100 with moves to 104 and 110 sends steps 4 and 6
    // with totals 4 and 10; a release at 110 sends 0 and 10.
    Drag().ed_vPrevious = vMouse;
    guiPushCmdArgs();
    guiAddCmdArgINDEX(iStep);
    guiAddCmdArgINDEX(iTotal);
    guiSendMessage(this, IDENT(strMessage));
    guiPopCmdArgs();
  };
  switch (met) {
  case MET_LMOUSE_DOWN:
    // Without the capture no drag starts: the stored positions stay as they are and the base class
    // handles the press.
    if (!guiCaptureMouse(this, FALSE)) return CGuiNode::OnMouse(met, vPoint);
    Drag().ed_vStart = Drag().ed_vPrevious = guiGetMousePosition();
    guiSendMessage(this, IDENT("Message.ExtensionBegun"));
    return TRUE;
  case MET_MOUSE_MOVE:
    if (IsDragging()) SendStep("Message.ValueExtended");
    return TRUE;
  case MET_LMOUSE_UP:
    if (!IsDragging()) return CGuiNode::OnMouse(met, vPoint);
    SendStep("Message.ExtensionComplete");
    // A listener may have ended the capture, or destroyed this node, which ends it too: only a capture
    // still held here is released.
    if (guiIsMouseCaptured() && guiGetMouseCapture() == this) guiReleaseMouseCapture();
    return TRUE;
  default: return CGuiNode::OnMouse(met, vPoint);
  }
}

// Declares pen in the calling function and returns from it when pien is no extender. It therefore
// cannot be wrapped in a block of its own, and it fits only functions that return nothing.
#define EN_RESOLVE(pen)                                                                                        \
  CExtenderNode *pen = ExtenderOf(pien);                                                                       \
  if (pen == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return;                                                                                                    \
  }

void IExtenderNode::SetDirection(IExtenderNode *pien, GNodeDirection gnd) {
  EN_RESOLVE(pen);
  pen->en_gndDirection = gnd;
  ICursorAugment *pica = guiFindCursorAugment(pen);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Taking the old cursor off first keeps the stack from growing with each change of axis; the
  // first call replaces the four-way cursor. The axis itself is stored above, so it changes even
  // when there is no augment.
  pica->PopCursor();
  pica->PushCursor(IDENT(gnd == GND_VERTICAL ? "Cursor.SizeNS" : "Cursor.SizeWE"));
}

void IExtenderNode::SetInvisible(IExtenderNode *pien, BOOL bInvisible) {
  EN_RESOLVE(pen);
  if (pen->en_bInvisible) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (bInvisible) {
    IBorderDecorator *pibd = IBorderDecorator::Find(pien, BorderIdent());
    if (pibd != nullptr) guiDestroyObject(pibd);
  } else if (IBorderDecorator::Find(pien, BorderIdent()) == nullptr) {
    // A visible extender has its border already: a second one would frame it twice and narrow its client box.
    IBorderDecorator::Attach(pien, IDENT("Border.ExtenderNode"), FALSE, BorderIdent());
  }
  pen->en_bInvisible = bInvisible;
}

void IExtenderNode::SetDecoratorMode(IExtenderNode *pien, BOOL bDecoratorMode) {
  EN_RESOLVE(pen);
  // Stored before any layout is asked for, since IsNonClient, AdjustParentClientBox and
  // CalculateBox all branch on it. After switching off, the parent needs a new layout to get back
  // the pixels the strip took.
  pen->en_bDecoratorMode = bDecoratorMode;
  if (bDecoratorMode) {
    pen->LayOutBySide();
  } else if (guiGetParent(pen) != nullptr) {
    guiInvalidateNodeLayout(guiGetParent(pen));
  }
}

void IExtenderNode::SetSide(IExtenderNode *pien, GNodeSide gns) {
  EN_RESOLVE(pen);
  pen->en_gns = gns;
  // Replaces the node's rectangle outside decorator mode too, so a rectangle given at creation is
  // lost once a side or a size is set.
  pen->LayOutBySide();
}

void IExtenderNode::SetSize(IExtenderNode *pien, SLONG slSize) {
  EN_RESOLVE(pen);
  pen->en_slSize = slSize;
  pen->LayOutBySide();
}

IExtenderNode *guiCreateExtenderNode(CGuiNode *pgnParent, const CGNodeRect &rc, GNodeDirection gnd,
                                     IDENT idIdentifier) {
  IExtenderNode *pien = guiCreateAuxiliaryNodeOf<IExtenderNode>(ExtenderKind(), pgnParent, idIdentifier,
                                                                [&](IExtenderNode *pi) {
                                                                  pi->SetRelativeRect(rc);
                                                                  // SetDirection needs the cursor augment that
                                                                  // InitializeExtender asks for, so the kind's
                                                                  // initializer has to run before this step.
                                                                  IExtenderNode::SetDirection(pi, gnd);
                                                                });
  if (pien == nullptr) DBG_CODEGUARD_ONCE();
  return pien;
}

IExtenderNode *IExtenderNode::Create(CGuiNode *pgnParent, const CGNodeRect &rc, GNodeDirection gnd,
                                     IDENT idIdentifier) {
  return guiCreateExtenderNode(pgnParent, rc, gnd, idIdentifier);
}
