/*
 * Sends mouse or keyboard input to one receiver for as long as a capture runs. Starting a capture
 * wraps the receiver in a new regulator and adds it to the device's controller; its Activate
 * records it in the shared state, where events, queries and releases look for it. Nodes are
 * captured through one shared adapter per device, so guiCreateNodeCaptureAdapters must run before
 * a node can capture anything. A release takes the regulator out of the controller, tells the
 * receiver, then deletes the regulator but not the receiver.
 */
#include "gui/core/Captures.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/platform/Cursor.h"
#include "core/platform/SystemWindow.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CMouseCapture, CObject, 1, 0)
MD_END_CLASS();
MD_BEGIN_CLASS(CKeyboardCapture, CObject, 1, 0)
MD_END_CLASS();
MD_BEGIN_CLASS(CCaptureMouseRegulator, CMouseRegulator, 1, MDO_CREATABLE)
  MD_MEMBER(cmr_bHiddenCursor, "1").Type("BOOL")
  MD_MEMBER(cmr_pmcCapturer, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CCaptureKeyboardRegulator, CKeyboardRegulator, 1, MDO_CREATABLE)
  MD_MEMBER(ckr_pkc, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CGNodeMouseCapture, CMouseCapture, 1, MDO_CREATABLE)
  MD_MEMBER(gnmc_pgnCapturer, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CGNodeKeyboardCapture, CKeyboardCapture, 1, MDO_CREATABLE)
  MD_MEMBER(gnkc_pbcCapturer, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CLockMouseCapture, CMouseCapture, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CLockKeyboardCapture, CKeyboardCapture, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// A null current pointer does not prove that no capture exists. One covered by a newer scope has
// been deactivated, which clears the pointer, while its regulator stays in the controller and its
// adapter still holds the node.
struct CCaptureState {
  // Written only by the regulators' own Activate and Deactivate, so it follows what the controller
  // does with them.
  CCaptureMouseRegulator *cs_pcmrCurrent = nullptr;
  CCaptureKeyboardRegulator *cs_pckrCurrent = nullptr;
  // The state owns both adapters, from guiCreateNodeCaptureAdapters to
  // guiDeleteNodeCaptureAdapters.
  CGNodeMouseCapture *cs_pgnmcAdapter = nullptr;
  CGNodeKeyboardCapture *cs_pgnkcAdapter = nullptr;
};

// The static is built on the first call, so it is ready whichever function is used first.
CCaptureState &State() {
  static CCaptureState s_cs;
  return s_cs;
}

// Whether a node is of a class that may not be registered yet (the controls sit above this area).
BOOL IsOfClassNamed(CGuiNode *pgn, const char *strClass) {
  // The lookup gives null while the class is not registered, and the answer is then FALSE, as it
  // is for a null node.
  const CDataType *pdt = mdtFindTypeByName(strClass);
  return pgn != nullptr && pdt != nullptr && guiIsOfClass(pgn, pdt);
}

// Deletes the capture regulators of a covered scope whose receiver is the adapter: such a capture is not
// current, so no release finds it, and once its node is gone it would come back to life when the scope above
// it closes and eat every event for nobody. Scopes hold regulators by handle, so a deleted one is skipped.
template <class TRegulator, class FOfAdapter>
void DropCoveredCaptures(IEventController *piec, FOfAdapter fOfAdapter) {
  CEventController *pec = IEventController::GetController(piec);
  if (pec == nullptr) return;
  // Matches are gathered first and deleted after the walk, so that no deletion can disturb the
  // stacks while they are being read.
  CStaticStackArray<TRegulator *> apr;
  for (INDEX iScope = 0; iScope < pec->ec_arhRegulatorStack.Count(); iScope++) {
    CStaticStackArray<CRegulatorHolder> &arh = pec->ec_arhRegulatorStack[iScope].rs_arhRegulators;
    for (INDEX i = 0; i < arh.Count(); i++) {
      CEventRegulator *per = arh[i].rh_herRegulator.Get();
      // The class test comes first because the cast, and the predicate that reads the receiver
      // through it, are valid only for a TRegulator.
      if (guiIsOfClass(per, TRegulator::mdGetStaticType()) && fOfAdapter(static_cast<TRegulator *>(per)))
        apr.Push(static_cast<TRegulator *>(per));
    }
  }
  for (TRegulator *pr : apr) memDeleteObject(pr);
}

} // namespace

// Receivers.

BOOL CMouseCapture::AllowsNode(CGuiNode *, MouseEventType) { return TRUE; }
void CMouseCapture::GetCursor(IDENT &idCursor) { idCursor = IDENT(); }

// The regulators.

void CCaptureMouseRegulator::Activate() {
  // Without a main window the platform capture is skipped (reported), but the regulator still becomes the
  // current capture: otherwise no release could ever find it and it would stay in its scope for good.
  CSystemWindow *pswMain = sysGetMainWindow();
  if (pswMain == nullptr) {
    DBG_CODEGUARD_ONCE();
  } else {
    pswMain->SetCapture();
  }
  // The position is stored before hiding, so that Deactivate can bring the cursor back to where it
  // vanished.
  if (cmr_bHiddenCursor) {
    cmr_vHiddenAt = sysGetCursorPos();
    sysHideCursor();
  }
  State().cs_pcmrCurrent = this;
}

// Runs on a release and also when a newer scope covers the capture, which gives that scope a
// visible cursor and a free mouse. A later Activate takes both again and stores a new position.
void CCaptureMouseRegulator::Deactivate() {
  sysReleaseCapture();
  if (cmr_bHiddenCursor) {
    // Moved before it is shown, so the cursor does not appear first at the place it reached while
    // hidden.
    sysSetCursorPos(cmr_vHiddenAt);
    sysShowCursor();
  }
  // If another regulator has already become current, its entry must stay: with B current,
  // deactivating A leaves B in place.
  if (State().cs_pcmrCurrent == this) State().cs_pcmrCurrent = nullptr;
}

// Answers 1 once the receiver has been called, whatever OnCapturedMouse returns, and 0 when this
// regulator is not the current capture.
INDEX CCaptureMouseRegulator::PreMouse(MouseEventType met) {
  if (State().cs_pcmrCurrent != this || cmr_pmcCapturer == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  cmr_pmcCapturer->OnCapturedMouse(met);
  return 1;
}

// The receiver decides which nodes take part; a regulator that is not current admits none.
BOOL CCaptureMouseRegulator::AllowsNode(CGuiNode *pgn, MouseEventType met) {
  if (State().cs_pcmrCurrent != this || cmr_pmcCapturer == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return cmr_pmcCapturer->AllowsNode(pgn, met);
}

void CCaptureMouseRegulator::GetCursor(IDENT &idCursor) {
  // Cleared before the check, so the early return leaves an empty identifier and not the caller's
  // old value.
  idCursor = IDENT();
  if (State().cs_pcmrCurrent != this || cmr_pmcCapturer == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  cmr_pmcCapturer->GetCursor(idCursor);
}

// Unlike the mouse, the keyboard takes no platform capture here; being current is all there is to
// it.
void CCaptureKeyboardRegulator::Activate() { State().cs_pckrCurrent = this; }

void CCaptureKeyboardRegulator::Deactivate() {
  if (State().cs_pckrCurrent == this) State().cs_pckrCurrent = nullptr;
}

INDEX CCaptureKeyboardRegulator::PreKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  if (State().cs_pckrCurrent != this || ckr_pkc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  ckr_pkc->OnCapturedKey(ket, iKey, iRepeat);
  return 1;
}

// The node adapters.

INDEX CGNodeMouseCapture::OnCapturedMouse(MouseEventType met) {
  if (gnmc_pgnCapturer == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 1;
  }
  // The node gets the position in its own client space, even when the mouse is outside it. With
  // the client origin at root (100, 50) and no scaling, a mouse at (90, 70) arrives as (-10, 20).
  Vector2l vPoint = guiRootToClient(gnmc_pgnCapturer, guiGetMousePosition());
  gnmc_pgnCapturer->OnMouse(met, vPoint);
  return 1;
}

// Clearing the node also marks the adapter as free: guiCaptureMouse refuses to start while it is
// set.
void CGNodeMouseCapture::OnCaptureReleased() { gnmc_pgnCapturer = nullptr; }

BOOL CGNodeMouseCapture::AllowsNode(CGuiNode *pgn, MouseEventType) { return pgn == gnmc_pgnCapturer; }

void CGNodeMouseCapture::GetCursor(IDENT &idCursor) {
  idCursor = IDENT();
  // Without a node, or for a node without a cursor augment, the identifier stays empty.
  ICursorAugment *pi = gnmc_pgnCapturer == nullptr ? nullptr : guiFindCursorAugment(gnmc_pgnCapturer);
  if (pi != nullptr) pi->GetCursor(idCursor);
}

INDEX CGNodeKeyboardCapture::OnCapturedKey(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  if (gnkc_pbcCapturer == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 1;
  }
  gnkc_pbcCapturer->Keyboard(ket, iKey, iRepeat);
  return 1;
}

void CGNodeKeyboardCapture::OnCaptureReleased() { gnkc_pbcCapturer = nullptr; }

// A repeated call keeps the existing adapters, and with them any capture that runs through them.
void guiCreateNodeCaptureAdapters() {
  CCaptureState &cs = State();
  if (cs.cs_pgnmcAdapter == nullptr) cs.cs_pgnmcAdapter = memNew<CGNodeMouseCapture>();
  if (cs.cs_pgnkcAdapter == nullptr) cs.cs_pgnkcAdapter = memNew<CGNodeKeyboardCapture>();
}

void guiDeleteNodeCaptureAdapters() {
  CCaptureState &cs = State();
  // A capture still running through an adapter ends first: its regulator must not outlive its receiver.
  if (cs.cs_pcmrCurrent != nullptr && cs.cs_pcmrCurrent->cmr_pmcCapturer == cs.cs_pgnmcAdapter)
    guiReleaseMouseCapture();
  if (cs.cs_pckrCurrent != nullptr && cs.cs_pckrCurrent->ckr_pkc == cs.cs_pgnkcAdapter) guiReleaseKeyboardCapture();
  CGNodeMouseCapture *pgnmc = cs.cs_pgnmcAdapter;
  CGNodeKeyboardCapture *pgnkc = cs.cs_pgnkcAdapter;
  // Regulators hold plain pointers to their receivers, so the covered ones must go before the
  // adapters are deleted below.
  DropCoveredCaptures<CCaptureMouseRegulator>(
      guiGetMouseController(), [&](CCaptureMouseRegulator *pcmr) { return pcmr->cmr_pmcCapturer == pgnmc; });
  DropCoveredCaptures<CCaptureKeyboardRegulator>(
      guiGetKeyboardController(), [&](CCaptureKeyboardRegulator *pckr) { return pckr->ckr_pkc == pgnkc; });
  if (cs.cs_pgnmcAdapter != nullptr) memDeleteObject(cs.cs_pgnmcAdapter);
  cs.cs_pgnmcAdapter = nullptr;
  if (cs.cs_pgnkcAdapter != nullptr) memDeleteObject(cs.cs_pgnkcAdapter);
  cs.cs_pgnkcAdapter = nullptr;
}

// Locks.

CLockMouseCapture *guiGetMouseLock() {
  // One lasting object serves every lock, so a lock is recognised by comparing addresses, as
  // guiUnlockKeyboard does for the keyboard.
  static CLockMouseCapture s_lmc;
  return &s_lmc;
}

CLockKeyboardCapture *guiGetKeyboardLock() {
  static CLockKeyboardCapture s_lkc;
  return &s_lkc;
}

void guiUnlockKeyboard() {
  // Ends only a lock. A capture held by a node or another receiver is left running and the call is
  // reported.
  if (guiGetKeyboardCapturer() != guiGetKeyboardLock()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiReleaseKeyboardCapture();
}

// The mouse.

BOOL guiStartMouseCapture(CMouseCapture *pmc, BOOL bHideCursor) {
  IMouseController *pmc2 = guiGetMouseController();
  // Only a current capture blocks a new one. Under a modal scope that covers a capture, another
  // receiver can still start its own.
  if (State().cs_pcmrCurrent != nullptr || pmc2 == nullptr || pmc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CCaptureMouseRegulator *pcmr = memNew<CCaptureMouseRegulator>();
  // Both fields are set before the regulator is added, because adding it can activate it at once
  // and Activate reads the hidden cursor flag.
  pcmr->cmr_bHiddenCursor = bHideCursor;
  pcmr->cmr_pmcCapturer = pmc;
  IEventController::AddRegulator(pmc2, pcmr, 100000, FALSE);
  // A controller without a scope takes nothing: the regulator never became current and is dropped.
  if (State().cs_pcmrCurrent != pcmr) {
    memDeleteObject(pcmr);
    return FALSE;
  }
  // The capture may want a different cursor from the one shown, so it is chosen anew here and
  // again after the release.
  guiUpdateCursor();
  return TRUE;
}

void guiReleaseMouseCapture() {
  CCaptureMouseRegulator *pcmr = State().cs_pcmrCurrent;
  IMouseController *pmc = guiGetMouseController();
  if (pcmr == nullptr || pmc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Kept in a local because the receiver is told only after the regulator has been removed and is
  // no longer current.
  CMouseCapture *pmcCapturer = pcmr->cmr_pmcCapturer;
  IEventController::RemoveRegulator(pmc, pcmr);
  // Removal deactivates it; should it not have been found, it still stops being the capture.
  if (State().cs_pcmrCurrent == pcmr) pcmr->Deactivate();
  if (pmcCapturer != nullptr) pmcCapturer->OnCaptureReleased();
  memDeleteObject(pcmr);
  guiUpdateCursor();
}

BOOL guiCaptureMouse(CGuiNode *pgn, BOOL bHideCursor) {
  // A running capture is an ordinary refusal and stays silent; a missing node or adapter, or a
  // busy one, is reported.
  if (State().cs_pcmrCurrent != nullptr) return FALSE;
  CGNodeMouseCapture *pgnmc = State().cs_pgnmcAdapter;
  // The adapter can be busy with nothing current when its capture is covered by a scope.
  // Overwriting the node would hand that capture to the new node once the scope closes.
  if (pgn == nullptr || pgnmc == nullptr || pgnmc->gnmc_pgnCapturer != nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Set before the start, since the receiver may be asked for its node's cursor while the capture
  // is starting.
  pgnmc->gnmc_pgnCapturer = pgn;
  if (!guiStartMouseCapture(pgnmc, bHideCursor)) {
    // Reported by the start; the adapter must not look busy for a capture that never began.
    pgnmc->gnmc_pgnCapturer = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL guiBeginMouseCapture(CGuiNode *pgn, BOOL bHideCursor) { return guiCaptureMouse(pgn, bHideCursor); }

// Answers from the adapter, not from the current regulator: a covered node capture is still
// returned, while a capture by another receiver, such as the lock, gives null.
CGuiNode *guiGetMouseCapture() {
  CGNodeMouseCapture *pgnmc = State().cs_pgnmcAdapter;
  if (pgnmc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pgnmc->gnmc_pgnCapturer;
}

CGuiNode *guiGetMouseCaptureControl() {
  CGuiNode *pgn = guiGetMouseCapture();
  return IsOfClassNamed(pgn, "CBaseControl") ? pgn : nullptr;
}

CGuiNode *guiGetMouseCaptureDecorator() {
  CGuiNode *pgn = guiGetMouseCapture();
  return IsOfClassNamed(pgn, "CBaseDecorator") ? pgn : nullptr;
}

// Counts any receiver, but only while its capture is current, so it can be FALSE when
// guiGetMouseCapture still returns a node.
BOOL guiIsMouseCaptured() {
  const CCaptureMouseRegulator *pcmr = State().cs_pcmrCurrent;
  return pcmr != nullptr && pcmr->cmr_pmcCapturer != nullptr;
}

// The keyboard.

BOOL guiStartKeyboardCapture(CKeyboardCapture *pkc) {
  IKeyboardController *pkbc = guiGetKeyboardController();
  if (State().cs_pckrCurrent != nullptr || pkbc == nullptr || pkc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CCaptureKeyboardRegulator *pckr = memNew<CCaptureKeyboardRegulator>();
  pckr->ckr_pkc = pkc;
  IEventController::AddRegulator(pkbc, pckr, 100000, FALSE);
  // As with the mouse, a regulator that did not become current was not taken by the controller and
  // is deleted here.
  if (State().cs_pckrCurrent != pckr) {
    memDeleteObject(pckr);
    return FALSE;
  }
  return TRUE;
}

void guiReleaseKeyboardCapture() {
  CCaptureKeyboardRegulator *pckr = State().cs_pckrCurrent;
  IKeyboardController *pkbc = guiGetKeyboardController();
  if (pckr == nullptr || pkbc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CKeyboardCapture *pkc = pckr->ckr_pkc;
  IEventController::RemoveRegulator(pkbc, pckr);
  // Covers a regulator that the removal did not find, which would otherwise stay current after
  // being deleted.
  if (State().cs_pckrCurrent == pckr) pckr->Deactivate();
  if (pkc != nullptr) pkc->OnCaptureReleased();
  memDeleteObject(pckr);
}

BOOL guiCaptureKeyboard(CGuiNode *pgn) {
  if (State().cs_pckrCurrent != nullptr) return FALSE;
  CGNodeKeyboardCapture *pgnkc = State().cs_pgnkcAdapter;
  if (pgn == nullptr || pgnkc == nullptr || pgnkc->gnkc_pbcCapturer != nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  pgnkc->gnkc_pbcCapturer = pgn;
  if (!guiStartKeyboardCapture(pgnkc)) {
    // Frees the adapter again; otherwise each later guiCaptureKeyboard would be refused as busy.
    pgnkc->gnkc_pbcCapturer = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL guiBeginKeyboardCapture(CGuiNode *pgn) { return guiCaptureKeyboard(pgn); }

CGuiNode *guiGetKeyboardCapture() {
  CGNodeKeyboardCapture *pgnkc = State().cs_pgnkcAdapter;
  if (pgnkc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pgnkc->gnkc_pbcCapturer;
}

// Gives the receiver itself, which may be the node adapter, the lock or another object; null when
// no keyboard capture is current.
CKeyboardCapture *guiGetKeyboardCapturer() {
  const CCaptureKeyboardRegulator *pckr = State().cs_pckrCurrent;
  return pckr == nullptr ? nullptr : pckr->ckr_pkc;
}

BOOL guiIsKeyboardCaptured() { return guiGetKeyboardCapturer() != nullptr; }

// Must be called before a node goes away, since the adapters hold it by plain pointer. The two
// devices are handled separately because one node can hold both captures.
void guiReleaseNodeCaptures(CGuiNode *pgn) {
  CCaptureState &cs = State();
  if (cs.cs_pgnmcAdapter == nullptr || cs.cs_pgnkcAdapter == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pgn == nullptr) return;
  if (cs.cs_pgnmcAdapter->gnmc_pgnCapturer == pgn) {
    // The node being in the adapter is not enough: the current capture may belong to another
    // receiver above it, and a plain release would end that one instead.
    if (cs.cs_pcmrCurrent != nullptr && cs.cs_pcmrCurrent->cmr_pmcCapturer == cs.cs_pgnmcAdapter) {
      guiReleaseMouseCapture();
    } else {
      // A capture covered by a modal scope is not current, but it must not outlive its node.
      CGNodeMouseCapture *pgnmc = cs.cs_pgnmcAdapter;
      DropCoveredCaptures<CCaptureMouseRegulator>(
          guiGetMouseController(), [&](CCaptureMouseRegulator *pcmr) { return pcmr->cmr_pmcCapturer == pgnmc; });
      pgnmc->OnCaptureReleased();
    }
  }
  if (cs.cs_pgnkcAdapter->gnkc_pbcCapturer == pgn) {
    if (cs.cs_pckrCurrent != nullptr && cs.cs_pckrCurrent->ckr_pkc == cs.cs_pgnkcAdapter) {
      guiReleaseKeyboardCapture();
    } else {
      CGNodeKeyboardCapture *pgnkc = cs.cs_pgnkcAdapter;
      DropCoveredCaptures<CCaptureKeyboardRegulator>(
          guiGetKeyboardController(), [&](CCaptureKeyboardRegulator *pckr) { return pckr->ckr_pkc == pgnkc; });
      // No release runs on this path, so the adapter is cleared by hand; it would otherwise keep
      // the node and refuse new captures.
      pgnkc->OnCaptureReleased();
    }
  }
}
SVC_DECLARE_SERVICE(MouseCapture, EngineGUI, 0, 100, SST_AUTOMATIC, nullptr, nullptr);
