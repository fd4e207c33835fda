/*
 * Creates, finds and places the strips and frames that decorate a GUI node, and forwards docking
 * and blocking questions to hooks. Each Attach makes an object by its registered kind, parents and
 * configures it between guiPreInitializeNode and guiInitializeNode, then completes it. The holder
 * is the one decorator implemented here: its side and size determine both where it docks and how
 * much it takes from the parent's client box. The other interfaces are abstract here and get their
 * behaviour from the object that their kind creates. The hook table is shared by the query
 * functions and by guiDragNodeSides, which saves the placement through it.
 */
#include "gui/core/Decorators.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinPreferences.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(ScrollBehavior)
  MD_VALUE(SB_ALLWAYS)
  MD_VALUE(SB_ONDEMAND)
  MD_VALUE(SB_NEVER)
MD_END_ENUM();

MD_BEGIN_CLASS(CBaseDecorator, CGuiNode, 1, MDO_ABSTRACT)
MD_END_CLASS();

// Lays the node out inside the parent's client box. The rectangle is calculated against the size
// of that box alone and then shifted by its origin: with a client box from x 10 to 110, a result
// of 0 to 100 becomes 10 to 110.
Box2l CBaseDecorator::CalculateBox() {
  // Before the parent's first layout the box is still invalid: the frame is then empty, at the origin.
  const bool bFrame = gn_pgnp->gnp_pgnParent != nullptr && bd_boxParentClient != GN_INVALID_BOX;
  const Box2l boxFrame = bFrame ? bd_boxParentClient : Box2l{};
  const Vector2l vFrame{boxFrame.GetWidth(), boxFrame.GetHeight()};
  const Box2l box = guiCalculateRect(this, gn_pgnp->gnp_rcRelative, Box2l{}, Box2l{}, vFrame);
  // The invalid marker is returned before the shift; adding the origin would turn it into an
  // ordinary-looking box that no longer compares equal to GN_INVALID_BOX.
  if (box == GN_INVALID_BOX) return box;
  return {box.x0 + boxFrame.x0, box.y0 + boxFrame.y0, box.x1 + boxFrame.x0, box.y1 + boxFrame.y0};
}
MD_BEGIN_CLASS(IBaseDecorator, IGuiNode, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(CHolderDecorator, CBaseDecorator, 1, MDO_CREATABLE)
  MD_MEMBER(hd_slSize, "1").Type("SLONG")
  MD_MEMBER(hd_gns, "2")
  MD_MEMBER(hd_idBackColor, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(IHolderDecorator, IBaseDecorator, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IBorderDecorator, IBaseDecorator, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(IScrollDecorator, IBaseDecorator, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(ITitleBarDecorator, IBaseDecorator, 1, MDO_ABSTRACT)
MD_END_CLASS();

namespace {

// A decorator object of the kind whose interface derives from I, initialised; null (reported) otherwise.
template <class I> I *CreateDecorator(const char *strKind) {
  // Does just the first part of the work. The object still has no parent, and each Attach must go
  // on to initialise its node and call guiCompleteObject.
  I *pi = guiCreateObjectOfClass<I>(IDENT(strKind));
  if (pi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pi);
  return pi;
}

// Left and top are fixed at 0, right and bottom glued at 0. Borders and scroll decorators use it
// to cover their parent.
CGNodeRect WholeArea() { return CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)); }

// Looks at the one child that guiFindChild returns. If that child has the identifier but its
// interface is of another class, the result is null and no further child is tried.
template <class I> I *FindDecorator(IGuiNode *piParent, IDENT idIdentifier, ULONG ulFlags) {
  CGuiNode *pgnParent = piParent != nullptr ? piParent->GetNode() : nullptr;
  if (pgnParent == nullptr) return nullptr;
  CGuiNode *pgn = guiFindChild(pgnParent, idIdentifier, ulFlags);
  if (pgn == nullptr) return nullptr;
  IGuiObject *pgoi = guiGetNodeInterface(pgn);
  // The class test has to come before the static_cast, which checks nothing itself.
  return guiIsOfClass(pgoi, I::mdGetStaticType()) ? static_cast<I *>(pgoi) : nullptr;
}

// Leads from the interface to the node object that stores the side, size and colour. It gives null
// for a null interface or an object of another class, and the callers report that.
CHolderDecorator *HolderOf(IHolderDecorator *pi) {
  CGuiObject *pgo = pi != nullptr ? IGuiObject::GetObject(pi) : nullptr;
  return guiIsOfClass(pgo, CHolderDecorator::mdGetStaticType()) ? static_cast<CHolderDecorator *>(pgo) : nullptr;
}

CGuiObject *CreateHolder() { return memNew<CHolderDecorator>(); }
IGuiObject *CreateHolderInterface() { return memNew<IHolderDecorator>(); }
// The strip's logical size covers what it holds, and the mouse over it shows the arrow. The holder augment
// lives in the augment layer above this one: it is reached through its registered kind.
void InitializeHolder(IDENT, IGuiObject *pgoi) {
  CGuiNode *pgn = HolderOf(static_cast<IHolderDecorator *>(pgoi));
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const IDENT idHolder("Augment.Holder");
  const CDataType *pdtAugment = IGNAugment::mdGetStaticType();
  // The augment is made only if its kind is registered and the node does not have one yet, so a
  // holder also works without that layer and never gets a second augment here.
  if (guiFindObjectKind(idHolder) != nullptr && guiFindAugmentOfKind(pgn, idHolder, pdtAugment) == nullptr) {
    IGuiObject *pgoiHolder = guiCreateAugmentOfKind(pgn, idHolder, pdtAugment);
    // The new augment is completed at once, since nothing later in this function or in Attach does
    // it.
    if (pgoiHolder != nullptr) guiCompleteObject(pgoiHolder);
  }
  guiGetCursorAugment(pgn, IDENT("Cursor.Arrow"));
}
void ClassInitNothing() {}

} // namespace

// Must run after each change of hd_gns or hd_slSize, as the docked rectangle is derived from both.
// SetSide and SetSize do this; code that writes the fields directly has to call it too.
void CHolderDecorator::UpdatePlacement() {
  guiDockToSide(this, hd_gns, hd_slSize);
}

// Reserves the strip's space so that content laid out in the client box does not lie under it. For
// a box {0, 0, 200, 100}, a holder of size 24 on GNS_TOP moves y0 to 24, and on GNS_BOTTOM moves
// y1 to 76. Any other side value takes nothing.
void CHolderDecorator::AdjustParentClientBox(Box2l &boxParentClient) {
  CBaseDecorator::AdjustParentClientBox(boxParentClient);
  switch (hd_gns) {
  case GNS_LEFT: boxParentClient.x0 += hd_slSize; break;
  case GNS_TOP: boxParentClient.y0 += hd_slSize; break;
  case GNS_RIGHT: boxParentClient.x1 -= hd_slSize; break;
  case GNS_BOTTOM: boxParentClient.y1 -= hd_slSize; break;
  default: break;
  }
}

BOOL CHolderDecorator::OnPaint(CDrawPort *pdp) {
  // Without a colour nothing is drawn and FALSE is returned. The test comes before
  // gfuBeginDrawPort, so the begin and the pop stay paired.
  if (hd_idBackColor.IsEmpty()) return FALSE;
  gfuBeginDrawPort(pdp, TRUE);
  gfuFillDrawPort(guiGetColor(hd_idBackColor));
  gfuPopDrawPort();
  return TRUE;
}

// Side and size are set before guiInitializeNode, so the node is initialised with its placement
// already known. A null piParent is passed on as a null parent.
IHolderDecorator *IHolderDecorator::Attach(IGuiNode *piParent, GNodeSide gns, SLONG slSize, IDENT idIdentifier) {
  IHolderDecorator *pi = CreateDecorator<IHolderDecorator>("Decorator.Holder");
  if (pi == nullptr) return nullptr;
  CGuiNode *pgn = pi->GetNode();
  guiPreInitializeNode(pgn);
  pi->SetParent(piParent != nullptr ? piParent->GetNode() : nullptr);
  pi->SetIdent(idIdentifier);
  // SetSide docks with the size the object was created with; SetSize then docks again with the
  // final one, so the placement is right once both have run.
  SetSide(pi, gns);
  SetSize(pi, slSize);
  guiInitializeNode(pgn);
  guiCompleteObject(pi);
  return pi;
}

IHolderDecorator *IHolderDecorator::Find(IGuiNode *piParent, IDENT idIdentifier, ULONG ulFlags) {
  return FindDecorator<IHolderDecorator>(piParent, idIdentifier, ulFlags);
}

void IHolderDecorator::SetSide(IHolderDecorator *pi, GNodeSide gns) {
  CHolderDecorator *phd = HolderOf(pi);
  if (phd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  phd->hd_gns = gns;
  phd->UpdatePlacement();
}

void IHolderDecorator::SetSize(IHolderDecorator *pi, SLONG slSize) {
  CHolderDecorator *phd = HolderOf(pi);
  if (phd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  phd->hd_slSize = slSize;
  phd->UpdatePlacement();
}

// The colour does not affect placement, so a repaint is enough. An empty identifier makes OnPaint
// draw nothing again.
void IHolderDecorator::SetBackColor(IHolderDecorator *pi, IDENT idColor) {
  CHolderDecorator *phd = HolderOf(pi);
  if (phd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  phd->hd_idBackColor = idColor;
  guiInvalidateNode(phd);
}

// Returns -1 for anything that is not a holder, which is why the type is INDEX and not GNodeSide.
// Test for it before using the result as a side.
INDEX IHolderDecorator::GetSide(IHolderDecorator *pi) {
  CHolderDecorator *phd = HolderOf(pi);
  if (phd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  return phd->hd_gns;
}

IBorderDecorator *IBorderDecorator::Attach(IGuiNode *piParent, IDENT idBorderType, BOOL bResizable,
                                           IDENT idIdentifier) {
  IBorderDecorator *pi = CreateDecorator<IBorderDecorator>("Decorator.Border");
  if (pi == nullptr) return nullptr;
  CGuiNode *pgn = pi->GetNode();
  guiPreInitializeNode(pgn);
  pi->SetParent(piParent != nullptr ? piParent->GetNode() : nullptr);
  // The border covers the whole parent; its type and resizability are set before the node is
  // initialised, like the rectangle.
  pi->SetRelativeRect(WholeArea());
  pi->SetIdent(idIdentifier);
  pi->SetBorderType(idBorderType);
  pi->SetResizable(bResizable);
  guiInitializeNode(pgn);
  guiCompleteObject(pi);
  return pi;
}

IBorderDecorator *IBorderDecorator::Find(IGuiNode *piParent, IDENT idIdentifier) {
  return FindDecorator<IBorderDecorator>(piParent, idIdentifier, 0);
}

IScrollDecorator *IScrollDecorator::Attach(IGuiNode *piParent, ScrollBehavior sbHorizontal,
                                           ScrollBehavior sbVertical, IDENT idIdentifier) {
  IScrollDecorator *pi = CreateDecorator<IScrollDecorator>("Decorator.Scroll");
  if (pi == nullptr) return nullptr;
  CGuiNode *pgn = pi->GetNode();
  guiPreInitializeNode(pgn);
  pi->SetParent(piParent != nullptr ? piParent->GetNode() : nullptr);
  pi->SetIdent(idIdentifier);
  // Covers the whole parent. The two behaviours are independent, so one direction can scroll on
  // demand while the other never does.
  pi->SetRelativeRect(WholeArea());
  pi->SetHorizontalBehavior(sbHorizontal);
  pi->SetVerticalBehavior(sbVertical);
  guiInitializeNode(pgn);
  guiCompleteObject(pi);
  return pi;
}

IScrollDecorator *IScrollDecorator::Find(IGuiNode *piParent, IDENT idIdentifier) {
  return FindDecorator<IScrollDecorator>(piParent, idIdentifier, 0);
}

ITitleBarDecorator *ITitleBarDecorator::Attach(IGuiNode *piParent, IDENT idIdentifier) {
  ITitleBarDecorator *pi = CreateDecorator<ITitleBarDecorator>("Decorator.TitleBar");
  if (pi == nullptr) return nullptr;
  CGuiNode *pgn = pi->GetNode();
  guiPreInitializeNode(pgn);
  pi->SetParent(piParent != nullptr ? piParent->GetNode() : nullptr);
  pi->SetIdent(idIdentifier);
  // A new title bar starts at the top, and no rectangle is set here, unlike for a border or scroll
  // decorator.
  pi->SetSide(GNS_TOP);
  guiInitializeNode(pgn);
  guiCompleteObject(pi);
  return pi;
}

ITitleBarDecorator *ITitleBarDecorator::Find(IGuiNode *piParent, IDENT idIdentifier) {
  return FindDecorator<ITitleBarDecorator>(piParent, idIdentifier, 0);
}

// Returns the one table by mutable reference, so that other code can install its functions in it.
// The wrappers below test each pointer before calling, so a hook that is left null gives a neutral
// answer: FALSE, -1 or no action.
CDecoratorHooks &guiGetDecoratorHooks() {
  static CDecoratorHooks s_dh;
  return s_dh;
}

BOOL guiIsNodeBlocked(CGuiNode *pgn, IDENT idState) {
  const CDecoratorHooks &dh = guiGetDecoratorHooks();
  return pgn != nullptr && dh.dh_pfIsNodeBlocked != nullptr && dh.dh_pfIsNodeBlocked(pgn, idState);
}

BOOL guiIsNodeDocked(CGuiNode *pgn) {
  const CDecoratorHooks &dh = guiGetDecoratorHooks();
  return pgn != nullptr && dh.dh_pfIsDocked != nullptr && dh.dh_pfIsDocked(pgn);
}

BOOL guiIsNodeCarried(CGuiNode *pgn) {
  const CDecoratorHooks &dh = guiGetDecoratorHooks();
  return pgn != nullptr && dh.dh_pfIsCarried != nullptr && dh.dh_pfIsCarried(pgn);
}

// -1 stands for a null node and for a hook that is not installed; callers cannot tell these apart.
INDEX guiGetDockSide(CGuiNode *pgn) {
  const CDecoratorHooks &dh = guiGetDecoratorHooks();
  return pgn != nullptr && dh.dh_pfGetDockSide != nullptr ? dh.dh_pfGetDockSide(pgn) : -1;
}

void guiStoreNodePlacement(CGuiNode *pgn) {
  const CDecoratorHooks &dh = guiGetDecoratorHooks();
  if (pgn != nullptr && dh.dh_pfStoreNodePlacement != nullptr) dh.dh_pfStoreNodePlacement(pgn);
}

// ulSides is a bit mask: 1 left, 2 top, 4 right, 8 bottom. So 12 drags the bottom right corner, 5
// shifts the node sideways and 15 moves it whole. vDelta is the whole distance since the press:
// calls with x 5 and then 9 leave the side 9 from its start, not 14.
BOOL guiDragNodeSides(CGuiNode *pgn, const CGNodeRect &rcAtPress, ULONG ulSides, const Vector2l &vDelta,
                      BOOL bMoveOffset) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // All four current sides and the press rectangle must exist before anything is changed; a
  // missing one is reported and the node stays as it was.
  const CGNodeRect &rcNow = pgn->gn_pgnp->gnp_rcRelative;
  if (rcNow.px0 == nullptr) { DBG_CODEGUARD_ONCE(); return FALSE; }
  if (rcNow.py0 == nullptr) { DBG_CODEGUARD_ONCE(); return FALSE; }
  if (rcNow.px1 == nullptr) { DBG_CODEGUARD_ONCE(); return FALSE; }
  if (rcNow.py1 == nullptr) { DBG_CODEGUARD_ONCE(); return FALSE; }
  if (!rcAtPress.IsComplete()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The sizes are measured before the new rectangle is set, so all sides are moved against the
  // same measurements. A node without a parent passes a logical size of 0.
  const Box2l boxAbsolute = guiGetAbsoluteBox(pgn);
  const Box2l boxClient = guiGetClientBox(pgn);
  CGuiNode *pgnParent = guiGetParent(pgn);
  const Vector2l vLogical = pgnParent != nullptr ? guiGetLogicalSize(pgnParent) : Vector2l{0, 0};
  const SLONG bw = boxAbsolute.GetWidth(), bh = boxAbsolute.GetHeight();
  const SLONG cw = boxClient.GetWidth(), ch = boxClient.GetHeight();
  // Moved from the rectangle of the press every time, so the sides follow the whole displacement, not the
  // increments (which would add up the rounding of ratio coordinates).
  CGNodeRect rc(rcAtPress);
  if (ulSides & 1) rc.px0->Move(vDelta.x, bw, vLogical.x, cw, GNS_LEFT, bMoveOffset);
  if (ulSides & 2) rc.py0->Move(vDelta.y, bh, vLogical.y, ch, GNS_TOP, bMoveOffset);
  if (ulSides & 4) rc.px1->Move(vDelta.x, bw, vLogical.x, cw, GNS_RIGHT, bMoveOffset);
  if (ulSides & 8) rc.py1->Move(vDelta.y, bh, vLogical.y, ch, GNS_BOTTOM, bMoveOffset);
  // The rectangle is set first, so that both the new layout and the placement hook called last see
  // the moved sides.
  guiSetRelativeRect(pgn, rc);
  guiInvalidateNodeLayout(pgn);
  guiStoreNodePlacement(pgn);
  return TRUE;
}

// Ties the kind's name to its two factories and its initialiser. IHolderDecorator::Attach asks for
// exactly this name, so it depends on this registration having run.
void guiRegisterHolderDecorator() {
  guiRegisterObjectKind(IDENT("Decorator.Holder"), IDENT(), &CreateHolder, &CreateHolderInterface,
                        &InitializeHolder, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(HolderDecorator, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterHolderDecorator, nullptr);
