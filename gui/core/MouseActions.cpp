/*
 * Turns button and move events into gestures through a bit mask of the down events still open. An
 * event first selects its button's row in a table; a down event then sets a bit, an up event
 * clears it and yields the click, and a move yields the drag of the first held button in table
 * order. The mask lives in the handler object and the logic in its interface. The service declared
 * at the end registers the kind from which handlers are created.
 */
#include "gui/core/MouseActions.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(MouseAction)
  MD_VALUE(MA_NONE)
  MD_VALUE(MA_LMB_CLICK)
  MD_VALUE(MA_MMB_CLICK)
  MD_VALUE(MA_RMB_CLICK)
  MD_VALUE(MA_LMB_CLICK2X)
  MD_VALUE(MA_MMB_CLICK2X)
  MD_VALUE(MA_RMB_CLICK2X)
  MD_VALUE(MA_LMB_DRAG)
  MD_VALUE(MA_MMB_DRAG)
  MD_VALUE(MA_RMB_DRAG)
  MD_VALUE(MA_LMB_DRAG2X)
  MD_VALUE(MA_MMB_DRAG2X)
  MD_VALUE(MA_RMB_DRAG2X)
MD_END_ENUM();

MD_BEGIN_CLASS(CMouseActionExecutor, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CMouseActionHandler, CGuiObject, 1, MDO_CREATABLE)
  MD_MEMBER(mah_ulMouseCapture, "1")
  MD_MEMBER(mah_maeExecutor, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(IMouseActionHandler, IGuiObject, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &HandlerKind() {
  static const IDENT s_id("Handler.MouseAction");
  return s_id;
}

// One button's events and gestures.
struct CButtonGroup {
  MouseEventType bg_metUp, bg_metDown, bg_metDown2X;
  MouseAction bg_maClick, bg_maClick2X, bg_maDrag, bg_maDrag2X;
};
// In the order a move looks for a held button: left, middle, right.
const CButtonGroup BUTTON_GROUPS[] = {
    {MET_LMOUSE_UP, MET_LMOUSE_DOWN, MET_LMOUSE_DOWN2X, MA_LMB_CLICK, MA_LMB_CLICK2X, MA_LMB_DRAG, MA_LMB_DRAG2X},
    {MET_MMOUSE_UP, MET_MMOUSE_DOWN, MET_MMOUSE_DOWN2X, MA_MMB_CLICK, MA_MMB_CLICK2X, MA_MMB_DRAG, MA_MMB_DRAG2X},
    {MET_RMOUSE_UP, MET_RMOUSE_DOWN, MET_RMOUSE_DOWN2X, MA_RMB_CLICK, MA_RMB_CLICK2X, MA_RMB_DRAG, MA_RMB_DRAG2X},
};

// The event type is the shift count (type 3 gives 8), so its values must stay below the width of
// ULONG.
ULONG Bit(MouseEventType met) { return 1UL << ULONG(met); }

// An interface without an object, or with one of another class, gives null, which the callers
// report.
CMouseActionHandler *HandlerOf(IMouseActionHandler *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CMouseActionHandler::mdGetStaticType()) ? static_cast<CMouseActionHandler *>(pgo)
                                                                     : nullptr;
}

const CButtonGroup *GroupOf(const CMouseActionHandler *pmah, MouseEventType met) {
  for (const CButtonGroup &bg : BUTTON_GROUPS) {
    if (met == bg.bg_metUp || met == bg.bg_metDown || met == bg.bg_metDown2X) return &bg;
  }
  if (met != MET_MOUSE_MOVE) return nullptr;
  // A move names no button, so the mask decides: with left and right both held the left row wins,
  // and right drags are seen only after the left button is up.
  for (const CButtonGroup &bg : BUTTON_GROUPS) {
    if (pmah->mah_ulMouseCapture & (Bit(bg.bg_metDown) | Bit(bg.bg_metDown2X))) return &bg;
  }
  return nullptr;
}

CGuiObject *CreateHandler() { return memNew<CMouseActionHandler>(); }
IGuiObject *CreateInterface() { return memNew<IMouseActionHandler>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

} // namespace

MouseAction IMouseActionHandler::HandleMouseEvent(MouseEventType met) {
  CMouseActionHandler *pmah = HandlerOf(this);
  if (pmah == nullptr) {
    DBG_CODEGUARD_ONCE();
    return MA_NONE;
  }
  const CButtonGroup *pbg = GroupOf(pmah, met);
  if (pbg == nullptr) return MA_NONE;
  CMouseActionExecutor *pmae = pmah->mah_maeExecutor.Get();
  ULONG &ulCapture = pmah->mah_ulMouseCapture;
  if (met == pbg->bg_metDown || met == pbg->bg_metDown2X) {
    // Read before the bit goes in: a second button pressed while the first is held finds a
    // non-zero mask and begins no new capture.
    const BOOL bFirst = ulCapture == 0;
    ulCapture |= Bit(met);
    if (bFirst && pmae != nullptr) pmae->OnCaptureBegin();
    return MA_NONE;
  }
  MouseAction ma = MA_NONE;
  if (met == pbg->bg_metUp) {
    if (ulCapture & Bit(pbg->bg_metDown)) {
      ma = pbg->bg_maClick;
      // Cleared before the executor runs, so a gesture that calls back into the handler finds this
      // button released.
      ulCapture &= ~Bit(pbg->bg_metDown);
    } else if (ulCapture & Bit(pbg->bg_metDown2X)) {
      ma = pbg->bg_maClick2X;
      ulCapture &= ~Bit(pbg->bg_metDown2X);
    } else {
      // An up event without its down event, as after a Reset in mid-press, gives neither a gesture
      // nor a capture end.
      return MA_NONE;
    }
    // The executor may be freed by its own gesture: resolved again before the end.
    if (pmae != nullptr) pmae->Execute(ma);
    pmae = pmah->mah_maeExecutor.Get();
    if (ulCapture == 0 && pmae != nullptr) pmae->OnCaptureEnd();
    return ma;
  }
  // A move with a button of the group held.
  ma = (ulCapture & Bit(pbg->bg_metDown)) ? pbg->bg_maDrag : pbg->bg_maDrag2X;
  if (pmae != nullptr) pmae->Execute(ma);
  return ma;
}

void IMouseActionHandler::Reset() {
  CMouseActionHandler *pmah = HandlerOf(this);
  if (pmah == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CMouseActionExecutor *pmae = pmah->mah_maeExecutor.Get();
  // The end is told before the mask is emptied, so here OnCaptureEnd can still see which buttons
  // were held.
  if (pmah->mah_ulMouseCapture != 0 && pmae != nullptr) pmae->OnCaptureEnd();
  pmah->mah_ulMouseCapture = 0;
}

void guiRegisterMouseActionHandlerKind() {
  // A kind registered earlier by hand is kept, so the service may start afterwards.
  if (guiFindObjectKind(HandlerKind()) != nullptr) return;
  guiRegisterObjectKind(HandlerKind(), IDENT(), &CreateHandler, &CreateInterface, &InitializeNothing, nullptr,
                        &StartNothing);
}

IMouseActionHandler *guiCreateMouseActionHandler() {
  IGuiObject *pgoi = guiCreateObject(HandlerKind());
  if (pgoi == nullptr) return nullptr;
  // Both factories' results are checked, since HandleMouseEvent and Reset need a
  // CMouseActionHandler behind the interface.
  if (!guiIsOfClass(pgoi, IMouseActionHandler::mdGetStaticType()) || HandlerOf(static_cast<IMouseActionHandler *>(pgoi)) == nullptr) {
    DBG_CODEGUARD_ONCE();
    guiDestroyObject(pgoi);
    return nullptr;
  }
  // The executor handle is still empty at this point; the caller names an executor afterwards if
  // it wants the calls.
  guiInitializeObject(pgoi);
  guiCompleteObject(pgoi);
  return static_cast<IMouseActionHandler *>(pgoi);
}

SVC_DECLARE_SERVICE(MouseActionHandler, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterMouseActionHandlerKind, nullptr);
