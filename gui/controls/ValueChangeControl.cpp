/*
 * Turns a press and drag on the control into begin, change and end events, whose amount listeners
 * read through GetDelta. OnMouse drives the drag: vcc_bPushed marks it as running, and OnPaint
 * reads the same flag to choose the icon and its offset. The border is a decorator that
 * InitializeValueChange attaches under a fixed name and SetBorder later finds by that name.
 * Registration ties the create and initialize functions to the kind "Control.ValueChange" and
 * installs ReadAmount as the reader of the drag amount; stopping the service takes the reader out
 * again.
 */
#include "gui/controls/ValueChangeControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/controls/EditControl.h"
#include "gui/core/Captures.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CValueChangeControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(vcc_ptMouseDown, "1")
  MD_MEMBER(vcc_ptLastCursorPos, "2")
  MD_MEMBER(vcc_vDelta, "3")
  MD_MEMBER(vcc_bPushed, "4")
  MD_MEMBER(vcc_idActiveNormalBackColor, "5")
  MD_MEMBER(vcc_idActiveHovertedBackColor, "6")
  MD_MEMBER(vcc_idNormalBorderType, "7")
  MD_MEMBER(vcc_idPushedBorderType, "8")
  MD_MEMBER(vcc_idValueIcon, "9")
  MD_MEMBER(vcc_idValueIconHoverted, "10")
MD_END_CLASS();
MD_BEGIN_CLASS(IValueChangeControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Attach and Find must use this same name, or SetBorder finds nothing and the border stops
// following the press.
const char *const BORDER_DECORATOR = "Control border decorator";

} // namespace

CValueChangeControl::CValueChangeControl()
    : vcc_idActiveNormalBackColor("Color.Back_Normal"), vcc_idActiveHovertedBackColor("Color.Back_Hoverted"),
      vcc_idNormalBorderType("NoBorder"), vcc_idPushedBorderType("LightBorderIn2"),
      vcc_idValueIcon("Icon.ValueChange"), vcc_idValueIconHoverted("Icon.ValueChangeHoverted") {}

void CValueChangeControl::SetBorder(IDENT idBorderType) {
  IBorderDecorator *pibd = IBorderDecorator::Find(guiGetNodeInterface(this), IDENT(BORDER_DECORATOR));
  // Without the decorator the drag still works; just the border stays as it is.
  if (pibd != nullptr) pibd->SetBorderType(idBorderType);
}

BOOL CValueChangeControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  switch (met) {
  case MET_LMOUSE_DOWN:
    // When the capture is refused the press is still consumed, but vcc_bPushed stays FALSE, so the
    // following moves and the release send no events.
    if (!guiBeginMouseCapture(this, FALSE)) return TRUE;
    vcc_bPushed = TRUE;
    vcc_ptMouseDown = guiGetMousePosition();
    vcc_ptLastCursorPos = vcc_ptMouseDown;
    // Zeroed before the begin event, so a listener that calls GetDelta there does not read the
    // last step of the previous drag.
    vcc_vDelta = {0, 0};
    guiSendEvent(this, IDENT("Value change begin event"));
    SetBorder(vcc_idPushedBorderType);
    Invalidate();
    return TRUE;
  case MET_MOUSE_MOVE:
    if (vcc_bPushed) {
      const Vector2l vMouse = guiGetMousePosition();
      // The delta is taken from where the hand went; the next one from where the cursor was put back.
      const Vector2l vRecentred = guiGetRecenteredMousePosition();
      // From a last position of (100, 50) a mouse at (103, 48) gives (3, -2). If the cursor was
      // put back to (200, 150), the next step is measured from there, and the jump itself is not
      // counted. The delta is stored before the event because listeners fetch it with GetDelta.
      vcc_vDelta = {vMouse.x - vcc_ptLastCursorPos.x, vMouse.y - vcc_ptLastCursorPos.y};
      vcc_ptLastCursorPos = vRecentred;
      guiSendEvent(this, IDENT("Value change event"));
    }
    return TRUE;
  case MET_LMOUSE_UP:
    if (vcc_bPushed) {
      // Cleared before the event and the release of the capture, so a mouse message handled inside
      // either one finds no running drag.
      vcc_bPushed = FALSE;
      guiSendEvent(this, IDENT("Value change end event"));
      // Listeners of the end event have already run and may have moved the capture, so it is
      // released only while this control still holds it.
      if (guiGetMouseCapture() == this) guiReleaseMouseCapture();
      SetBorder(vcc_idNormalBorderType);
      Invalidate();
    }
    return TRUE;
  default:
    return CBaseControl::OnMouse(met, vPoint);
  }
}

BOOL CValueChangeControl::OnPaint(CDrawPort *pdp) {
  const IDENT idIcon = (!vcc_bPushed && IsHovered()) ? vcc_idValueIconHoverted : vcc_idValueIcon;
  // The size comes from the normal icon even when the hovered one is drawn, so both start at the
  // same point. A port 20 wide and an icon 8 wide give x = 10 - 4 = 6, or 7 while pushed.
  const Vector2l vIcon = guiGetIconSize(vcc_idValueIcon);
  const SLONG slOffset = vcc_bPushed ? 1 : 0;
  const SLONG x = guiGetDrawPortWidth(pdp) / 2 - vIcon.x / 2 + slOffset;
  const SLONG y = guiGetDrawPortHeight(pdp) / 2 - vIcon.y / 2 + slOffset;
  guiDrawIcon(pdp, x, y, idIcon);
  return TRUE;
}

BOOL CValueChangeControl::OnHoverGained() {
  // OnPaint picks the icon by IsHovered, so a change of hover needs a repaint.
  Invalidate();
  return FALSE;
}

BOOL CValueChangeControl::OnHoverLost() {
  Invalidate();
  return FALSE;
}

namespace {

CGuiObject *CreateValueChange() { return memNew<CValueChangeControl>(); }
IGuiObject *CreateValueChangeInterface() { return memNew<IValueChangeControl>(); }

void InitializeValueChange(IDENT, IGuiObject *pigo) {
  CGuiObject *pgo = pigo == nullptr ? nullptr : IGuiObject::GetObject(pigo);
  // The class is checked before the cast below; a null interface arrives here as a null object.
  if (!guiIsOfClass(pgo, CValueChangeControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CValueChangeControl *pvcc = static_cast<CValueChangeControl *>(pgo);
  IBorderDecorator::Attach(guiGetNodeInterface(pvcc), pvcc->vcc_idNormalBorderType, FALSE, IDENT(BORDER_DECORATOR));
}

void ClassInitNothing() {}

// What a text box steps its value by: the drag's movement across.
Vector2f ReadAmount(CGuiObject *pgo) {
  // An object of another class yields a zero amount instead of being cast.
  if (!guiIsOfClass(pgo, CValueChangeControl::mdGetStaticType())) return {0.0f, 0.0f};
  const Vector2l v = static_cast<CValueChangeControl *>(pgo)->GetDelta();
  return {FLOAT(v.x), FLOAT(v.y)};
}

} // namespace

void guiRegisterValueChangeControlKind() {
  guiRegisterObjectKind(IDENT("Control.ValueChange"), IDENT("Control.Base"), &CreateValueChange,
                        &CreateValueChangeInterface, &InitializeValueChange, nullptr, &ClassInitNothing);
  guiSetValueChangeAmountReader(&ReadAmount);
}

namespace {

void RemoveAmountReader() { guiSetValueChangeAmountReader(nullptr); }

} // namespace

SVC_DECLARE_SERVICE(ValueChangeControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterValueChangeControlKind,
                    RemoveAmountReader);
