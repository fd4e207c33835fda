/*
 * Keeps the GUI busy for as long as a bar object exists. Start takes the node and, unless the bar
 * is inert, puts the regulator on the mouse controller and starts the keyboard capture; the
 * destructor undoes this. In between, the timer writes pb_bDone and the capture records a cancel
 * request. Both are mere flags: the code that runs the work has to look at them and delete the
 * bar.
 */
#include "gui/controls/ProgressBar.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiTimers.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"

#include <cstdint>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CProgressMouseRegulator, CMouseRegulator, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CBusyKeyboardCapture, CKeyboardCapture, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CProgressBar, void, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

constexpr INDEX KEY_ESCAPE = 96;
constexpr INDEX KEY_LEFT_CONTROL = 114;
constexpr INDEX KEY_RIGHT_CONTROL = 115;
constexpr INDEX KEY_PAUSE = 140;

void PollTimer(IDENT, void *pArgument) { pbPollTimer(static_cast<CProgressBar *>(pArgument)); }

// One timer per bar under the bar's identifier.
ULONG TimerKey(const CProgressBar *ppb) { return ULONG(reinterpret_cast<std::uintptr_t>(ppb)); }

// PBF_INERT outweighs the rest: 0x1 blocks, 0x9 does not. Start and the destructor both ask this,
// so the flags must stay the same in between, or the regulator scope is left unbalanced.
BOOL Blocks(ULONG ulFlags) { return (ulFlags & PBF_BLOCKED) && !(ulFlags & PBF_INERT); }
BOOL NodeUsable(ULONG ulFlags) { return (ulFlags & PBF_NODE_USABLE) && !(ulFlags & PBF_INERT); }

} // namespace

// ---- The regulator --------------------------------------------------------------------------------------------

CGuiNode *CProgressMouseRegulator::UsableNodeUnderMouse() {
  CGuiNode *pgn = pmr_ppbBar == nullptr ? nullptr : pmr_ppbBar->GetNode();
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  if (!NodeUsable(pmr_ppbBar->pb_ulFlags) || !guiIsMouseOverNode(pgn)) return nullptr;
  return pgn;
}

// Over a usable node the event goes on through the controller's own passes, which AllowsNode limits to that
// node and what lies in it: the node's children (the cancel button) then see the event with their hover and
// capture handling as they would without the bar. Anywhere else the event is taken.
INDEX CProgressMouseRegulator::PreMouse(MouseEventType) { return UsableNodeUnderMouse() == nullptr; }

BOOL CProgressMouseRegulator::AllowsNode(CGuiNode *pgn, MouseEventType) {
  CGuiNode *pgnBar = UsableNodeUnderMouse();
  return pgnBar != nullptr && (pgn == pgnBar || guiIsDescendantOf(pgn, pgnBar, TRUE));
}

void CProgressMouseRegulator::GetCursor(IDENT &idCursor) {
  idCursor = IDENT(UsableNodeUnderMouse() != nullptr ? "Cursor.Arrow" : "Cursor.Wait");
}

// ---- The busy capture ----------------------------------------------------------------------------------------

INDEX CBusyKeyboardCapture::OnCapturedKey(KeyboardEventType ket, INDEX iKey, INDEX) {
  const BOOL bPress = ket == KET_DIRECT_KEY_PRESS;
  if (iKey == KEY_LEFT_CONTROL || iKey == KEY_RIGHT_CONTROL) {
    if (bPress || ket == KET_DIRECT_KEY_RELEASE) bkc_bControlDown = bPress;
  }
  // Escape counts with or without Control, Pause only while Control is down. Nothing here clears
  // the request; Start does.
  if (bPress && (iKey == KEY_ESCAPE || (iKey == KEY_PAUSE && bkc_bControlDown))) bkc_bCancelRequested = TRUE;
  return 1;
}

// Made on the first call and shared by every bar, so there is a single cancel flag.
CBusyKeyboardCapture *guiGetBusyCapture() {
  static CBusyKeyboardCapture *s_pbkc = memNew<CBusyKeyboardCapture>();
  return s_pbkc;
}

BOOL guiIsBusyCancelRequested() { return guiGetBusyCapture()->bkc_bCancelRequested; }

// ---- The bar -------------------------------------------------------------------------------------------------

CProgressBar::CProgressBar() : pb_pRegulator(memNew<CProgressMouseRegulator>()) {
  pb_pRegulator->pmr_ppbBar = this;
}

CGuiNode *CProgressBar::GetNode() const {
  IGuiNode *pin = pb_hNode.Get();
  return pin == nullptr ? nullptr : pin->GetNode();
}

void CProgressBar::Start(CGuiNode *pgnNode, IDENT idTimer, FLOAT fSeconds, ULONG ulFlags, FProgressPoll pfnPoll,
                         void *pArgument) {
  pb_hNode = Handle<IGuiNode>(guiGetNodeInterface(pgnNode));
  pb_pfnPoll = pfnPoll;
  pb_pArgument = pArgument;
  pb_idTimer = idTimer;
  // Only the two option bits come from the caller: 0x2 gives 0x3, and 0x4 gives plain 0x1.
  pb_ulFlags = PBF_BLOCKED | (ulFlags & (PBF_NODE_USABLE | PBF_INERT));
  if (Blocks(pb_ulFlags)) {
    IMouseController *pimc = guiGetMouseController();
    IEventController::PushRegulatorScope(pimc);
    IEventController::AddRegulator(pimc, pb_pRegulator, 1, FALSE);
    // Cleared before the capture starts, because the shared object still holds what an earlier
    // busy state left in it.
    guiGetBusyCapture()->bkc_bCancelRequested = FALSE;
    guiGetBusyCapture()->bkc_bControlDown = FALSE;
    guiStartKeyboardCapture(guiGetBusyCapture());
  }
  // With an empty identifier no timer runs, and pb_bDone stays FALSE unless pbPollTimer is called
  // in another way.
  if (idTimer != IDENT()) guiStartCallbackTimer(idTimer, &PollTimer, this, fSeconds, TimerKey(this));
}

CProgressBar::~CProgressBar() {
  // The timer goes first, since its argument is this bar; it is looked up because it may have
  // ended already.
  if (pb_idTimer != IDENT() && guiFindTimer(pb_idTimer, TimerKey(this)) != nullptr) {
    guiStopCallbackTimer(pb_idTimer, &PollTimer, TimerKey(this));
  }
  if (Blocks(pb_ulFlags)) {
    IMouseController *pimc = guiGetMouseController();
    IEventController::RemoveRegulator(pimc, pb_pRegulator);
    IEventController::PopRegulatorScope(pimc);
    // If something else has captured the keyboard meanwhile, that capture is left in place.
    if (guiGetKeyboardCapturer() == guiGetBusyCapture()) {
      guiReleaseKeyboardCapture();
    } else {
      DBG_CODEGUARD_ONCE();
    }
  }
  memDelete(pb_pRegulator);
  pb_pRegulator = nullptr;
  if (CGuiNode *pgn = GetNode()) guiDestroyObject(guiGetNodeInterface(pgn));
}

void pbPollTimer(CProgressBar *ppb) {
  if (ppb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Written anew on each call: an answer of 3 gives FALSE, 0 gives TRUE, and a later positive
  // answer would turn it back to FALSE.
  ppb->pb_bDone = ppb->pb_pfnPoll == nullptr || ppb->pb_pfnPoll(ppb, ppb->pb_pArgument) <= 0;
}
