/*
 * Runs one drag of typed data from a source to a target, with its state in a single static
 * structure. A start lets the source supply the data, then puts a regulator on the mouse
 * controller and a capture on the keyboard. Each mouse move leaves the current target and raises a
 * drag-over event, during which a node or tool may offer itself as the next one. A drop or a
 * cancel removes the regulator and capture before it tells source and target, and clears the data
 * last.
 */
#include "gui/core/DataDrag.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/platform/KeyTable.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"

MD_MODULE("EngineGui");

// The classes that keep pure virtual methods are registered without MDO_CREATABLE, as no instance
// of them can be made.
MD_BEGIN_CLASS(CDragSource, CObject, 1, 0)
MD_END_CLASS();
MD_BEGIN_CLASS(CDropTarget, CObject, 1, 0)
MD_END_CLASS();
MD_BEGIN_CLASS(CDataDragMouseRegulator, CMouseRegulator, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CDataDragKeyboardCapture, CKeyboardCapture, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CGNodeDragSource, CDragSource, 1, MDO_CREATABLE)
  MD_MEMBER(nds_hgnSource, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CGNodeDropTarget, CDropTarget, 1, MDO_CREATABLE)
  MD_MEMBER(nds_hgnTarget, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CToolDropTarget, CDropTarget, 1, 0)
MD_END_CLASS();
MD_BEGIN_CLASS(CToolDragSource, CDragSource, 1, 0)
MD_END_CLASS();

namespace {

constexpr INDEX KEY_ESCAPE = 96;
// All bits are set in -1, so it must be tested for before any masking: with allowed effects 3,
// masking it would give 3 instead of no forced effect.
constexpr INDEX DE_NONE = -1; // no forced effect

struct CDragState {
  CDragSource *ds_pdsActive = nullptr;
  CDropTarget *ds_pdtCurrent = nullptr;
  // Made by guiStartDragSource and deleted by RemoveInputTakers.
  CDataDragMouseRegulator *ds_pddmr = nullptr;
  CMetaPointer ds_mpData;
  // Before the first drag every effect counts as set; a finished drag leaves none.
  INDEX ds_iAllowed = -1;
  INDEX ds_iDefault = -1;
  INDEX ds_iForced = DE_NONE;
  CGNodeDragSource *ds_pgndsAdapter = nullptr;
  CGNodeDropTarget *ds_pgndtAdapter = nullptr;
  CToolDropTarget *ds_ptdtAdapter = nullptr; // the editor framework's
  CToolDragSource *ds_ptdsAdapter = nullptr; // the editor framework's
};

CDragState &State() {
  static CDragState s_ds;
  return s_ds;
}

// One static object serves every drag, so RemoveInputTakers can tell the drag's own capture by its
// address.
CDataDragKeyboardCapture *KeyboardCapture() {
  static CDataDragKeyboardCapture s_ddkc;
  return &s_ddkc;
}

// A node that is being terminated counts as gone, so the adapters send it no more messages.
CGuiNode *LiveNode(const Handle<CGuiNode> &hgn) {
  CGuiNode *pgn = hgn.Get();
  return pgn != nullptr && !CGuiObject::IsTerminating(pgn) ? pgn : nullptr;
}

void ResetEffects() {
  State().ds_iAllowed = 0;
  State().ds_iDefault = 0;
  State().ds_iForced = DE_NONE;
}

// Takes the drag's regulator off the mouse controller and its capture off the keyboard.
void RemoveInputTakers() {
  CDragState &ds = State();
  if (ds.ds_pddmr != nullptr) {
    CDataDragMouseRegulator *pddmr = ds.ds_pddmr;
    // Cleared before the removal, so that a nested call finds no regulator and cannot delete it
    // twice.
    ds.ds_pddmr = nullptr;
    IMouseController *pimc = guiGetMouseController();
    if (pimc != nullptr) IEventController::RemoveRegulator(pimc, pddmr);
    memDeleteObject(pddmr);
  }
  // A capture that belongs to someone else stays in place.
  if (guiGetKeyboardCapturer() == KeyboardCapture()) guiReleaseKeyboardCapture();
}

// The source hears the end of its drag and is let go before it is told, so that its handler may start a new one.
void EndSource() {
  CDragSource *pds = State().ds_pdsActive;
  State().ds_pdsActive = nullptr;
  if (pds != nullptr) pds->OnEndDrag();
}

// Does nothing without a target, so each mouse move may call it. The field is cleared first, so
// the target's handler already sees no current target.
void LeaveTarget() {
  CDropTarget *pdt = State().ds_pdtCurrent;
  State().ds_pdtCurrent = nullptr;
  if (pdt != nullptr) pdt->OnDragLeave();
}

// The cursor and the targets follow the mouse (or the modifier keys) at once.
void RefreshMouse() { guiRefreshMouse(); }

} // namespace

// The regulator and the keyboard capture.

INDEX CDataDragMouseRegulator::PreMouse(MouseEventType met) {
  switch (met) {
  // The event raised by the move case below must pass, or no node would be asked whether it takes
  // the data.
  case MET_DATA_DRAG_OVER: return 0;
  case MET_MOUSE_MOVE:
  case MET_MOUSE_PROBE: {
    // guiSetDropTarget refuses while a target is current, so the old one has to leave before the
    // node now under the mouse can accept. A target that stays under the mouse accepts anew on
    // each move.
    LeaveTarget();
    IMouseController *pimc = guiGetMouseController();
    if (pimc != nullptr) pimc->HandleMouseEvent(MET_DATA_DRAG_OVER);
    return 1;
  }
  case MET_LMOUSE_UP:
    // Deletes this regulator: nothing of it is touched afterwards.
    guiDropDragData();
    return 1;
  default: return 1;
  }
}

void CDataDragMouseRegulator::GetCursor(IDENT &idCursor) {
  if (State().ds_pdtCurrent == nullptr) {
    idCursor = IDENT("Cursor.Forbid");
    return;
  }
  // Only a single effect bit gets a cursor of its own. With move (1) allowed and Ctrl forcing copy
  // (2), the effect is 2 & 1 = 0 and the forbidding cursor shows.
  switch (guiGetDragEffect()) {
  case DE_MOVE: idCursor = IDENT("Cursor.DragMove"); break;
  case DE_COPY: idCursor = IDENT("Cursor.DragCopy"); break;
  case DE_LINK: idCursor = IDENT("Cursor.DragLink"); break;
  default: idCursor = IDENT("Cursor.Forbid"); break;
  }
}

INDEX CDataDragKeyboardCapture::OnCapturedKey(KeyboardEventType ket, INDEX iKey, INDEX) {
  if (ket == KET_DIRECT_KEY_PRESS && iKey == KEY_ESCAPE) {
    guiCancelDataDrag();
    return 1;
  }
  // The modifiers are read as a state, not taken from the key of this event, so an event that
  // finds them all released brings the default effect back. Ctrl wins over Alt, and Alt over
  // Shift.
  const ULONG ulModifiers = guiGetModifierState();
  INDEX iForced = DE_NONE;
  if (ulModifiers & KEY_MOD_CTRL) {
    iForced = DE_COPY;
  } else if (ulModifiers & KEY_MOD_ALT) {
    iForced = DE_LINK;
  } else if (ulModifiers & KEY_MOD_SHIFT) {
    iForced = DE_MOVE;
  }
  // Key events that leave the forced effect as it was do not refresh the mouse, which would make
  // the targets leave and accept again.
  if (iForced != State().ds_iForced) {
    State().ds_iForced = iForced;
    RefreshMouse();
  }
  return 1;
}

// The node adapters.

BOOL CGNodeDragSource::OnBeginDrag() {
  CGuiNode *pgn = LiveNode(nds_hgnSource);
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return guiSendMessage(pgn, IDENT("Message.BeginDataDrag")) != 0;
}

BOOL CGNodeDragSource::OnEndDrag() {
  CGuiNode *pgn = LiveNode(nds_hgnSource);
  // Let go before the message is sent: the node's handler may start a new drag through this same
  // adapter, and clearing afterwards would wipe out the new node.
  nds_hgnSource = nullptr;
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  guiSendMessage(pgn, IDENT("Message.EndDataDrag"));
  return FALSE;
}

BOOL CGNodeDropTarget::OnDropData() {
  CGuiNode *pgn = LiveNode(nds_hgnTarget);
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return guiSendMessage(pgn, IDENT("Message.DropData")) != 0;
}

// guiAcceptDataDrop turns nodes away while this handle holds a live one, so it must be emptied for
// the next node to get in.
void CGNodeDropTarget::OnDragLeave() { nds_hgnTarget = nullptr; }

// The operations.

BOOL guiStartDragSource(CDragSource *pds, INDEX iAllowedEffects, INDEX iDefaultEffect) {
  CDragState &ds = State();
  // The default must share a bit with the allowed effects: default move (1) with copy and link
  // allowed (6) gives 1 & 6 = 0 and is refused.
  if (pds == nullptr || (iDefaultEffect & iAllowedEffects) == 0 || ds.ds_pdsActive != nullptr ||
      guiIsMouseCaptured() || guiIsKeyboardCaptured()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  IMouseController *pimc = guiGetMouseController();
  if (pimc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  ds.ds_pdtCurrent = nullptr;
  // Data left from earlier must not pass for this source's, as the validity test below is how a
  // source that set none is found out.
  ds.ds_mpData = CMetaPointer();
  // A source that declines here gets no OnEndDrag call.
  if (!pds->OnBeginDrag()) return FALSE;
  if (!ds.ds_mpData.IsValid()) {
    DBG_CODEGUARD_ONCE();
    // The source may have got ready for a drag (marked its items, held its node): it hears that none comes.
    ds.ds_mpData = CMetaPointer();
    pds->OnEndDrag();
    return FALSE;
  }
  // Set only once the data is there; during OnBeginDrag guiHasDragData is still FALSE and
  // guiSetDropTarget still refuses.
  ds.ds_pdsActive = pds;
  ds.ds_iAllowed = iAllowedEffects;
  ds.ds_iDefault = iDefaultEffect;
  ds.ds_iForced = DE_NONE;
  ds.ds_pddmr = memNew<CDataDragMouseRegulator>();
  IEventController::AddRegulator(pimc, ds.ds_pddmr, 0, FALSE);
  guiStartKeyboardCapture(KeyboardCapture());
  // Comes last, as looking for the first target needs the active source, the effects and the
  // regulator in place.
  RefreshMouse();
  return TRUE;
}

BOOL guiStartDataDrag(CGuiNode *pgn, INDEX iAllowedEffects, INDEX iDefaultEffect) {
  CGNodeDragSource *pgnds = State().ds_pgndsAdapter;
  if (pgn == nullptr || pgnds == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // While the adapter carries a running drag, letting go of its node would end that drag's messages.
  if (State().ds_pdsActive == pgnds) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Set before the start, because OnBeginDrag sends its message to this node.
  pgnds->nds_hgnSource = pgn;
  if (!guiStartDragSource(pgnds, iAllowedEffects, iDefaultEffect)) {
    pgnds->nds_hgnSource = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL guiSetDropTarget(CDropTarget *pdt) {
  CDragState &ds = State();
  if (ds.ds_pdsActive == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The first target to accept keeps its place until LeaveTarget; later offers get FALSE without a
  // report.
  if (pdt == nullptr || ds.ds_pdtCurrent != nullptr) return FALSE;
  ds.ds_pdtCurrent = pdt;
  return TRUE;
}

void guiAcceptDataDrop(CGuiNode *pgn) {
  CGNodeDropTarget *pgndt = State().ds_pgndtAdapter;
  if (pgn == nullptr || pgndt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A live node that accepted earlier keeps the adapter, while a handle whose node has gone is
  // simply overwritten.
  if (LiveNode(pgndt->nds_hgnTarget) != nullptr) return;
  pgndt->nds_hgnTarget = pgn;
  if (!guiSetDropTarget(pgndt)) pgndt->nds_hgnTarget = nullptr;
}

void CToolDropTarget::OnDragLeave() {
  tdt_ptoTool = nullptr;
  tdt_pvcView = nullptr;
}

void guiAcceptToolDataDrop(CTool *pto, CViewControl *pvc) {
  CToolDropTarget *ptdt = State().ds_ptdtAdapter;
  if (pto == nullptr || ptdt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (ptdt->tdt_ptoTool != nullptr) return;
  ptdt->tdt_ptoTool = pto;
  ptdt->tdt_pvcView = pvc;
  if (!guiSetDropTarget(ptdt)) ptdt->OnDragLeave();
}

CToolDropTarget *guiSetToolDropTargetAdapter(CToolDropTarget *ptdt) {
  CDragState &ds = State();
  CToolDropTarget *ptdtOld = ds.ds_ptdtAdapter;
  // Installing the same adapter again leaves a running drag alone. Otherwise the cancel runs
  // before the swap, so the old target still gets its OnDragLeave.
  if (ptdtOld != nullptr && ptdtOld != ptdt && ds.ds_pdsActive != nullptr && ds.ds_pdtCurrent == ptdtOld) {
    guiCancelDataDrag();
  }
  ds.ds_ptdtAdapter = ptdt;
  return ptdtOld;
}

BOOL CToolDragSource::OnBeginDrag() {
  if (tds_ptoTool == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return CallToolBeginDrag();
}

BOOL CToolDragSource::OnEndDrag() {
  if (tds_ptoTool == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Tool and view stay set during the call, since the handler works with them.
  const BOOL bResult = CallToolEndDrag();
  tds_ptoTool = nullptr;
  tds_pvcView = nullptr;
  return bResult;
}

CToolDragSource *guiSetToolDragSourceAdapter(CToolDragSource *ptds) {
  CDragState &ds = State();
  CToolDragSource *ptdsOld = ds.ds_ptdsAdapter;
  if (ptdsOld != nullptr && ptdsOld != ptds && ds.ds_pdsActive == ptdsOld) guiCancelDataDrag();
  ds.ds_ptdsAdapter = ptds;
  return ptdsOld;
}

// Does not ask for a running drag, because the source calls it from OnBeginDrag, before it becomes
// the active one.
void guiSetDragData(CDataType *pdt, void *pObject) { State().ds_mpData = CMetaPointer(pdt, pObject); }

CMetaPointer guiGetDragData() { return State().ds_mpData; }

BOOL guiHasDragData() { return State().ds_pdsActive != nullptr && State().ds_mpData.IsValid(); }

INDEX guiGetDragEffect() {
  const CDragState &ds = State();
  if (ds.ds_iAllowed == 0 || ds.ds_iDefault == 0) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // A forced effect that is not allowed yields 0 and does not fall back to the default: with
  // allowed 5, default 1 and Ctrl held, the result is 2 & 5 = 0.
  const INDEX iEffect = ds.ds_iForced != DE_NONE ? ds.ds_iForced : ds.ds_iDefault;
  return iEffect & ds.ds_iAllowed;
}

void guiCancelDataDrag() {
  if (State().ds_pdsActive == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Reset first, so a handler that asks for the effect during a cancel gets 0. The data is cleared
  // last and can still be read when OnEndDrag is called.
  ResetEffects();
  RemoveInputTakers();
  EndSource();
  LeaveTarget();
  State().ds_mpData = CMetaPointer();
}

void guiDropDragData() {
  CDragState &ds = State();
  if (ds.ds_pdsActive == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (ds.ds_pdtCurrent == nullptr) {
    guiCancelDataDrag();
    return;
  }
  // Done before the drop, so the target's handler runs without the drag's regulator and capture in
  // the way.
  RemoveInputTakers();
  // After a taken drop the effects last until the source has heard the end, so its handler can
  // learn whether the data was moved, copied or linked. After a refused drop it gets 0.
  if (!ds.ds_pdtCurrent->OnDropData()) ResetEffects();
  LeaveTarget();
  EndSource();
  ds.ds_mpData = CMetaPointer();
  ResetEffects();
}

CDragSource *guiGetActiveDragSource() { return State().ds_pdsActive; }
CDropTarget *guiGetCurrentDropTarget() { return State().ds_pdtCurrent; }

// Adapters that exist already are kept, so a second call changes nothing.
void guiCreateDataDragAdapters() {
  CDragState &ds = State();
  if (ds.ds_pgndsAdapter == nullptr) ds.ds_pgndsAdapter = memNew<CGNodeDragSource>();
  if (ds.ds_pgndtAdapter == nullptr) ds.ds_pgndtAdapter = memNew<CGNodeDropTarget>();
}

void guiDeleteDataDragAdapters() {
  CDragState &ds = State();
  // A drag still running must not keep its regulator, its capture or a pointer to a deleted adapter.
  if (ds.ds_pdsActive != nullptr) guiCancelDataDrag();
  if (ds.ds_pgndsAdapter != nullptr) memDeleteObject(ds.ds_pgndsAdapter);
  // With the pointers null, guiStartDataDrag and guiAcceptDataDrop refuse, and
  // guiCreateDataDragAdapters can make new adapters.
  ds.ds_pgndsAdapter = nullptr;
  if (ds.ds_pgndtAdapter != nullptr) memDeleteObject(ds.ds_pgndtAdapter);
  ds.ds_pgndtAdapter = nullptr;
}
