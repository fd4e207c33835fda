/*
 * Shows the actions of a target node's action stock as a strip of flat icon buttons along one side
 * of the parent. SetTarget stores the target and marks the recorded stock age as stale, while
 * SetSide stores the side and rebuilds at once. From then on the idle pass drives the bar: it
 * compares the stock's age with the recorded one and calls Rebuild when they differ. Rebuild
 * replaces the buttons, derives the thickness from their number and sets the relative rectangle,
 * which CalculateBox later turns into a box inside the parent's client area.
 */
#include "gui/controls/ActionStockBarNode.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActionStockAugment.h"
#include "gui/augments/CommandAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CActionStockBar, CGuiNode, 1, MDO_CREATABLE)
  MD_MEMBER(asb_gns, "1")
  MD_MEMBER(asb_slSize, "2").Type("SLONG")
  MD_MEMBER(asb_boxPhysical, "3")
  MD_MEMBER(asb_ulLastStockAge, "4").Type("ULONG")
  MD_MEMBER(asb_hgnTarget, "5")
MD_END_CLASS();
MD_BEGIN_CLASS(IActionStockBarImpl, IActionStockBar, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &ActionStockBarKind() {
  static const IDENT s_id("AuxNode.ActionStockBar");
  return s_id;
}

CActionStockBar *BarOf(IActionStockBar *pi) {
  CGuiObject *pgo = pi != nullptr ? IGuiObject::GetObject(pi) : nullptr;
  return guiIsOfClass(pgo, CActionStockBar::mdGetStaticType()) ? static_cast<CActionStockBar *>(pgo) : nullptr;
}

CGuiObject *CreateBar() { return memNew<CActionStockBar>(); }
IGuiObject *CreateBarInterface() { return memNew<IActionStockBarImpl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

// The button for the action at position i of the stock.
void BuildButton(CActionStockBar *pasb, IActionStockAugment *pias, IDENT idAction, INDEX i) {
  // Offsets count back from the far edge: button 0 spans 1 to 15, button 1 spans 14 to 28, button
  // 2 spans 27 to 41. Three actions give a thickness of 13 * 3 + 2 = 41, so the last button just
  // reaches the near edge; change the step here and in Rebuild together.
  const SLONG x = 1 + 13 * i;
  const CGNodeRect rc(CGNCGlued(x + 14), CGNCFixed(1), CGNCGlued(x), CGNCGlued(1));
  CBaseControl *pbc = guiCreateControl(pasb, IDENT("Control.Button_Flat"), rc, IDENT());
  // A failed button keeps its place in the array (its handle resolves to nothing).
  pasb->asb_ahgnButtons.Push(Handle<CGuiNode>(pbc));
  if (pbc == nullptr) return;
  IGuiObject *pibc = CGuiObject::GetInterface(pbc);
  guiSetControlCaption(pibc, "");
  guiSetControlIcon(pibc, IDENT(), pias->GetIcon(idAction));
  ICommandAugment *pica = ICommandAugment::Find(pbc);
  if (pica == nullptr) return;
  const IDENT idCommand = pias->GetCommand(idAction);
  const IDENT idMessage = pias->GetMessage(idAction);
  // A command wins when the action has both. With neither, the button stays unbound but still
  // shows its icon.
  if (!idCommand.IsEmpty()) {
    pica->SetCommand(idCommand, pias->GetArgList(idAction));
  } else if (!idMessage.IsEmpty()) {
    pica->SetMessage(idMessage, pias->GetArgList(idAction), pasb->asb_hgnTarget.Get());
  }
}

} // namespace

SVC_DECLARE_SERVICE(ActionStockBar, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterActionStockBarKind, nullptr);

void CActionStockBar::DestroyButtons() {
  for (INDEX i = asb_ahgnButtons.Count() - 1; i >= 0; i--) {
    CGuiNode *pgn = asb_ahgnButtons[i].Get();
    // A handle may resolve to nothing, because creation failed or the node is already gone.
    if (pgn != nullptr) guiDestroyNode(pgn);
  }
  asb_ahgnButtons.Clear();
}

void CActionStockBar::Rebuild() {
  DestroyButtons();
  // Zeroed before the stock is looked up, so that a missing or empty stock gives a strip without
  // thickness.
  asb_slSize = 0;
  IActionStockAugment *pias = guiFindActionStockAugment(asb_hgnTarget.Get());
  if (pias != nullptr) {
    CStaticStackArray<IDENT> aidActions;
    pias->GetActionIdents(aidActions);
    // An empty stock's age is recorded too, so that idle passes stay quiet until the stock changes instead of
    // building nothing again on every pass; the bar then lies along its side without thickness, which also
    // gives a bar built first on an empty stock a rectangle at all.
    if (aidActions.Count() == 0) {
      asb_ulLastStockAge = pias->GetAge();
      LayOutBySide();
      return;
    }
    asb_slSize = 13 * aidActions.Count() + 2;
    for (INDEX i = 0; i < aidActions.Count(); i++) BuildButton(this, pias, aidActions[i], i);
    // This is the value OnIdle compares against; without it every idle pass would build the
    // buttons again.
    asb_ulLastStockAge = pias->GetAge();
  }
  LayOutBySide();
}

void CActionStockBar::LayOutBySide() {
  const SLONG s = asb_slSize;
  switch (asb_gns) {
  case GNS_LEFT: guiSetRelativeRect(this, CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCFixed(s), CGNCGlued(0))); break;
  case GNS_TOP: guiSetRelativeRect(this, CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCFixed(s))); break;
  case GNS_RIGHT: guiSetRelativeRect(this, CGNodeRect(CGNCGlued(s), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0))); break;
  case GNS_BOTTOM: guiSetRelativeRect(this, CGNodeRect(CGNCFixed(0), CGNCGlued(s), CGNCGlued(0), CGNCGlued(0))); break;
  default: break;
  }
}

Box2l CActionStockBar::CalculateBox() {
  // Before the parent's first layout there is no box to lie in yet: the frame is then empty, at the origin.
  const bool bFrame = gn_pgnp->gnp_pgnParent != nullptr && asb_boxPhysical != GN_INVALID_BOX;
  const Box2l boxFrame = bFrame ? asb_boxPhysical : Box2l{};
  // The rectangle is resolved against the frame's size alone and moved to its origin afterwards. A
  // right-hand strip of 28 in a frame from x 10 to 210 resolves to 172 to 200, then moves to 182
  // to 210.
  const Box2l box = guiCalculateRect(this, gn_pgnp->gnp_rcRelative, Box2l{}, Box2l{},
                                     Vector2l{boxFrame.GetWidth(), boxFrame.GetHeight()});
  // Returned before the shift, since adding an origin would make it differ from GN_INVALID_BOX and
  // callers could not recognise it.
  if (box == GN_INVALID_BOX) return box;
  return {box.x0 + boxFrame.x0, box.y0 + boxFrame.y0, box.x1 + boxFrame.x0, box.y1 + boxFrame.y0};
}

BOOL CActionStockBar::OnIdle() {
  IActionStockAugment *pias = guiFindActionStockAugment(asb_hgnTarget.Get());
  if (pias == nullptr) {
    // Without a stock the buttons go, but the size and rectangle stay as they were.
    DestroyButtons();
    return FALSE;
  }
  if (pias->GetAge() == asb_ulLastStockAge) return FALSE;
  Rebuild();
  return TRUE;
}

void IActionStockBarImpl::SetTarget(CGuiNode *pgnTarget) {
  CActionStockBar *pasb = BarOf(this);
  if (pasb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pasb->asb_hgnTarget = Handle<CGuiNode>(pgnTarget);
  // A stale mark that makes the next OnIdle rebuild for the new target. A SetSide call in between
  // rebuilds straight away and records the real age, so the idle pass then has nothing to do.
  pasb->asb_ulLastStockAge = 0xFFFFFFFF;
}

void IActionStockBarImpl::SetSide(GNodeSide gns) {
  CActionStockBar *pasb = BarOf(this);
  if (pasb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pasb->asb_gns = gns;
  pasb->Rebuild();
}

void guiRegisterActionStockBarKind() {
  // Makes a repeated call harmless: the kind is registered once.
  if (guiFindObjectKind(ActionStockBarKind()) != nullptr) return;
  guiRegisterObjectKind(ActionStockBarKind(), IDENT(), &CreateBar, &CreateBarInterface, &InitializeNothing, nullptr,
                        &ClassInitNothing);
}
