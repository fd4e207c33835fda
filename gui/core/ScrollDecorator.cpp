/*
 * Shows scroll bars at the right and bottom of the parent node's client box and turns presses,
 * drags and the wheel into changes of the parent's physical offset. AdjustParentClientBox decides
 * which bars are shown, takes their strips from the client box and stores the bar and button
 * boxes. Painting and mouse handling read those boxes, so they depend on a layout having run
 * first. The scroll position is kept by the parent alone, and thumbs are calculated from it
 * whenever they are needed. A drag lasts as long as the mouse capture and works from the mouse
 * position and offset saved at the press.
 */
#include "gui/core/ScrollDecorator.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/KeyTable.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CScrollDecorator, CBaseDecorator, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IScrollDecoratorImpl, IScrollDecorator, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Amounts added to the parent's offset by a press on an end button, a press on the bar beside the
// thumb, and one wheel event.
constexpr SLONG SD_BUTTON_STEP = 10;
constexpr SLONG SD_PAGE_STEP = 100;
constexpr SLONG SD_WHEEL_STEP = 45;

// Containment with the right and bottom edges included.
BOOL Inside(const Box2l &box, const Vector2l &v) {
  return box.x0 <= v.x && v.x <= box.x1 && box.y0 <= v.y && v.y <= box.y1;
}

// Axis gives a reference for writing one coordinate; AxisOf reads one and also accepts constants
// and temporaries.
SLONG &Axis(Vector2l &v, INDEX iAxis) { return iAxis == 0 ? v.x : v.y; }
SLONG AxisOf(const Vector2l &v, INDEX iAxis) { return iAxis == 0 ? v.x : v.y; }

// Null for a null interface as well as for an object of another class, so callers need only one
// test.
CScrollDecorator *ScrollOf(IGuiObject *pi) {
  CGuiObject *pgo = pi != nullptr ? IGuiObject::GetObject(pi) : nullptr;
  return guiIsOfClass(pgo, CScrollDecorator::mdGetStaticType()) ? static_cast<CScrollDecorator *>(pgo) : nullptr;
}

// A change of behaviour changes which strips the node gives up.
void Relayout(CScrollDecorator *psd) {
  guiInvalidateNodeLayout(psd);
  if (CGuiNode *pgn = guiGetParent(psd)) guiInvalidateNodeLayout(pgn);
}

void PaintHolder(CDrawPort *pdp, const Box2l &box) {
  CDrawPort dp = pdp->GetSubDrawPort(box);
  guiFillRect(&dp, IDENT("NormalScrollHolderColor"), nullptr);
  guiPaintBorderStyle(&dp, IDENT("Scroll3DOutBorder"));
}

void PaintButton(CDrawPort *pdp, const Box2l &box, const char *strIcon, SLONG s) {
  PaintHolder(pdp, box);
  const CRegisteredIcon *pri = guiGetIcon(IDENT(strIcon));
  // A missing icon leaves the button with its background and border only.
  if (pri == nullptr) return;
  // Centres the icon in a button of side s. With s 16 and an icon 10 wide the margin is 3 and the
  // icon covers 3 to 13 at its own size. With one 9 wide, 3.5 is cut to 3, so the icon is
  // stretched to 10.
  const SLONG slOX = SLONG(DOUBLE(s - (pri->ri_slX1 - pri->ri_slX0)) * 0.5);
  const SLONG slOY = SLONG(DOUBLE(s - (pri->ri_slY1 - pri->ri_slY0)) * 0.5);
  CDrawPort dp = pdp->GetSubDrawPort(box);
  guiStretchIcon(&dp, pri, Box2l{slOX, slOY, s - slOX, s - slOY},
                 Box2l{pri->ri_slX0, pri->ri_slY0, pri->ri_slX1, pri->ri_slY1}, 0xFFFFFFFF);
}

CGuiObject *CreateScroll() { return memNew<CScrollDecorator>(); }
IGuiObject *CreateScrollInterface() { return memNew<IScrollDecoratorImpl>(); }
void InitializeScroll(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

} // namespace

// Read anew on each call, while the stored boxes keep the size that held at the last layout.
SLONG CScrollDecorator::GetBarSize() { return SLONG(guiGetValue(IDENT("ActiveNormalScrollSize"))); }

void CScrollDecorator::AdjustParentClientBox(Box2l &boxParentClient) {
  CBaseDecorator::AdjustParentClientBox(boxParentClient);
  sd_bHorizontalShown = FALSE;
  sd_bVerticalShown = FALSE;
  const Box2l box = boxParentClient;
  Box2l b = box;
  const SLONG s = GetBarSize();
  CGuiNode *pgn = guiGetParent(this);
  if (pgn != nullptr && (sd_sbHorizontal != SB_NEVER || sd_sbVertical != SB_NEVER)) {
    // Each bar taken may make the other needed; four rounds settle every case.
    SLONG aslPrevious[4] = {0, 0, 0, 0};
    // Take a box of 100 by 100, bars of 16, both on demand and a logical size that stays 90 by
    // 120. The first round takes the vertical bar, leaving a width of 84; the second finds 90 > 84
    // and takes the horizontal one too. The third changes nothing, and the fourth sees equal sizes
    // and stops. Bars are only added during the rounds, never taken back, so the result cannot
    // swing to and fro.
    for (INDEX iRound = 0; iRound < 4; iRound++) {
      const SLONG w = b.GetWidth(), h = b.GetHeight();
      const Vector2l vLogical = guiCalculateLogicalSize(pgn, b);
      const SLONG aslNow[4] = {vLogical.x, vLogical.y, w, h};
      // The first round has nothing to compare with. Without the test of iRound, sizes that are
      // all zero would match the initial zeros and end the loop before an SB_ALLWAYS bar is taken.
      if (iRound > 0 && std::equal(aslNow, aslNow + 4, aslPrevious)) break;
      std::copy(aslNow, aslNow + 4, aslPrevious);
      const BOOL bNeedHorizontal =
          sd_sbHorizontal == SB_ALLWAYS || (sd_sbHorizontal == SB_ONDEMAND && vLogical.x > w);
      const BOOL bNeedVertical = sd_sbVertical == SB_ALLWAYS || (sd_sbVertical == SB_ONDEMAND && vLogical.y > h);
      if (bNeedHorizontal) {
        sd_bHorizontalShown = TRUE;
        // Measured from the original box, not from b, so a bar found necessary in several rounds
        // takes its strip only once.
        b.y1 = box.y1 - s;
      }
      if (bNeedVertical) {
        sd_bVerticalShown = TRUE;
        b.x1 = box.x1 - s;
      }
    }
  }
  boxParentClient = b;
  const SLONG W = b.GetWidth(), H = b.GetHeight();
  // The boxes count from the corner of the remaining client box. For 200 by 100 with both bars of
  // 16, W is 184 and H is 84: the horizontal bar is 0,84 to 184,100, the vertical one 184,0 to
  // 200,84, and the corner square belongs to neither. They are filled in for hidden bars too, so
  // test the shown flags before using them.
  sd_boxHorizontalBar = {0, H, W, H + s};
  sd_boxLeftButton = {0, H, s, H + s};
  sd_boxRightButton = {W - s, H, W, H + s};
  sd_boxVerticalBar = {W, 0, W + s, H};
  sd_boxTopButton = {W, 0, W + s, s};
  sd_boxBottomButton = {W, H - s, W + s, H};
}

Box2l CScrollDecorator::GetHorizontalThumb() {
  CGuiNode *pgn = guiGetParent(this);
  if (pgn == nullptr) return {};
  const Box2l &bar = sd_boxHorizontalBar;
  // Only the extent along the bar is calculated; across it the thumb takes the bar's full
  // thickness.
  const CScrollThumb st = guiScrollThumb(bar.x0, bar.GetWidth(), GetBarSize(), guiGetClientBox(pgn).GetWidth(),
                                         guiGetLogicalSize(pgn).x, guiGetPhysicalOffset(pgn).x,
                                         guiGetValue(IDENT("MinimumScrollSize")));
  return {st.st_slStart, bar.y0, st.st_slEnd, bar.y1};
}

Box2l CScrollDecorator::GetVerticalThumb() {
  CGuiNode *pgn = guiGetParent(this);
  if (pgn == nullptr) return {};
  const Box2l &bar = sd_boxVerticalBar;
  const CScrollThumb st = guiScrollThumb(bar.y0, bar.GetHeight(), GetBarSize(), guiGetClientBox(pgn).GetHeight(),
                                         guiGetLogicalSize(pgn).y, guiGetPhysicalOffset(pgn).y,
                                         guiGetValue(IDENT("MinimumScrollSize")));
  return {bar.x0, st.st_slStart, bar.x1, st.st_slEnd};
}

void CScrollDecorator::Step(INDEX iAxis, SLONG slStep) {
  CGuiNode *pgn = guiGetParent(this);
  if (pgn == nullptr) return;
  // The whole offset is read first, so the other axis keeps its value when the vector is written
  // back.
  Vector2l v = guiGetPhysicalOffset(pgn);
  Axis(v, iAxis) += slStep;
  guiSetPhysicalOffset(pgn, v);
}

BOOL CScrollDecorator::OnPaint(CDrawPort *pdp) {
  const SLONG s = GetBarSize();
  BOOL bPainted = FALSE;
  if (sd_bHorizontalShown) {
    CDrawPort dpBar = pdp->GetSubDrawPort(sd_boxHorizontalBar);
    guiFillRect(&dpBar, IDENT("NormalScrollSliderColor"), nullptr);
    const Box2l boxThumb = GetHorizontalThumb();
    // An empty thumb box, as returned when there is no parent, leaves the bare bar.
    if (boxThumb.GetWidth() > 0) PaintHolder(pdp, boxThumb);
    PaintButton(pdp, sd_boxLeftButton, "Icon.Direction.Left_Enabled", s);
    PaintButton(pdp, sd_boxRightButton, "Icon.Direction.Right_Enabled", s);
    bPainted = TRUE;
  }
  if (sd_bVerticalShown) {
    CDrawPort dpBar = pdp->GetSubDrawPort(sd_boxVerticalBar);
    guiFillRect(&dpBar, IDENT("NormalScrollSliderColor"), nullptr);
    const Box2l boxThumb = GetVerticalThumb();
    if (boxThumb.GetHeight() > 0) PaintHolder(pdp, boxThumb);
    PaintButton(pdp, sd_boxTopButton, "Icon.Direction.Up_Enabled", s);
    PaintButton(pdp, sd_boxBottomButton, "Icon.Direction.Down_Enabled", s);
    bPainted = TRUE;
  }
  return bPainted;
}

BOOL CScrollDecorator::PressOnBar(INDEX iAxis, const Vector2l &vPoint) {
  const Box2l &boxLow = iAxis == 0 ? sd_boxLeftButton : sd_boxTopButton;
  const Box2l &boxHigh = iAxis == 0 ? sd_boxRightButton : sd_boxBottomButton;
  // Boxes include their edges, so a point on the border of a button and the thumb lies in both;
  // the buttons are tested first and win.
  if (Inside(boxLow, vPoint)) {
    Step(iAxis, -SD_BUTTON_STEP);
  } else if (Inside(boxHigh, vPoint)) {
    Step(iAxis, SD_BUTTON_STEP);
  } else {
    const Box2l boxThumb = iAxis == 0 ? GetHorizontalThumb() : GetVerticalThumb();
    const SLONG slAt = AxisOf(vPoint, iAxis);
    if (Inside(boxThumb, vPoint)) {
      // The drag starts only if the capture is granted, because OnMouse ends any drag whose
      // capture this decorator does not hold.
      if (guiBeginMouseCapture(this, FALSE)) {
        (iAxis == 0 ? sd_bDraggingHorizontal : sd_bDraggingVertical) = TRUE;
        sd_vDragMouse = guiGetMousePosition();
        // Each later move is calculated from this starting offset and not from the previous move,
        // so rounding does not add up. The parent is not tested here: OnMouse has already returned
        // if there is none.
        sd_slDragOffset = AxisOf(guiGetPhysicalOffset(guiGetParent(this)), iAxis);
      }
    } else if (slAt <= AxisOf(boxThumb.GetMin(), iAxis)) {
      Step(iAxis, -SD_PAGE_STEP);
    } else if (slAt >= AxisOf(boxThumb.GetMax(), iAxis)) {
      Step(iAxis, SD_PAGE_STEP);
    }
  }
  // A press on a bar counts as handled even when it moved nothing, for instance when the capture
  // was refused.
  return TRUE;
}

BOOL CScrollDecorator::OnMouse(MouseEventType met, Vector2l &vPoint) {
  CGuiNode *pgn = guiGetParent(this);
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // A capture that ended otherwise (the node hidden or gone) ends the drag too: without the button a move
  // must not scroll.
  if ((sd_bDraggingHorizontal || sd_bDraggingVertical) && guiGetMouseCaptureDecorator() != this) {
    sd_bDraggingHorizontal = FALSE;
    sd_bDraggingVertical = FALSE;
  }
  const BOOL bOnHorizontal = sd_bHorizontalShown && Inside(sd_boxHorizontalBar, vPoint);
  const BOOL bOnVertical = sd_bVerticalShown && Inside(sd_boxVerticalBar, vPoint);
  switch (met) {
  case MET_LMOUSE_DOWN:
  // Handled like a plain press, so quick repeated presses on a button each scroll.
  case MET_LMOUSE_DOWN2X:
    if (bOnHorizontal) return PressOnBar(0, vPoint);
    if (bOnVertical) return PressOnBar(1, vPoint);
    return FALSE;
  case MET_MOUSE_MOVE: {
    // Without a drag a move changes nothing and is only claimed while the pointer is over a shown
    // bar. During a drag the pointer may leave the bar, since the tests of its box are not
    // consulted.
    if (!sd_bDraggingHorizontal && !sd_bDraggingVertical) return bOnHorizontal || bOnVertical;
    const INDEX iAxis = sd_bDraggingHorizontal ? 0 : 1;
    const Box2l &boxBar = iAxis == 0 ? sd_boxHorizontalBar : sd_boxVerticalBar;
    const SLONG slLength = iAxis == 0 ? boxBar.GetWidth() : boxBar.GetHeight();
    // Both positions come from guiGetMousePosition, so their difference is the distance moved
    // since the press; vPoint plays no part in it.
    const SLONG slMouse = AxisOf(guiGetMousePosition(), iAxis) - AxisOf(sd_vDragMouse, iAxis);
    Vector2l vOffset = guiGetPhysicalOffset(pgn);
    Axis(vOffset, iAxis) = guiScrollDragOffset(sd_slDragOffset, slMouse, AxisOf(guiGetLogicalSize(pgn), iAxis),
                                               slLength, GetBarSize());
    guiSetPhysicalOffset(pgn, vOffset);
    Step(iAxis, 0);
    return TRUE;
  }
  case MET_LMOUSE_UP:
    // A release that ends no drag of this decorator is left unhandled.
    if (!sd_bDraggingHorizontal && !sd_bDraggingVertical) return FALSE;
    sd_bDraggingHorizontal = FALSE;
    sd_bDraggingVertical = FALSE;
    guiReleaseMouseCapture();
    return TRUE;
  case MET_MOUSEWHEELUP:
  case MET_MOUSEWHEELDOWN: {
    const SLONG slStep = met == MET_MOUSEWHEELUP ? -SD_WHEEL_STEP : SD_WHEEL_STEP;
    const ULONG ulModifiers = guiGetModifierState();
    // The wheel works wherever the pointer is, not just over a bar. Shift scrolls sideways if the
    // horizontal bar is shown, even with Ctrl held; if it is not, Shift falls through to the
    // vertical bar. Ctrl without that sideways case leaves the event unhandled.
    if ((ulModifiers & KEY_MOD_SHIFT) && sd_bHorizontalShown) {
      Step(0, slStep);
      return TRUE;
    }
    if (sd_bVerticalShown && !(ulModifiers & KEY_MOD_CTRL)) {
      Step(1, slStep);
      return TRUE;
    }
    return FALSE;
  }
  default: return FALSE;
  }
}

void IScrollDecoratorImpl::SetHorizontalBehavior(ScrollBehavior sb) {
  CScrollDecorator *psd = ScrollOf(this);
  if (psd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Only the wish is stored here. The bar appears or goes when the next layout runs
  // AdjustParentClientBox.
  psd->sd_sbHorizontal = sb;
  Relayout(psd);
}

void IScrollDecoratorImpl::SetVerticalBehavior(ScrollBehavior sb) {
  CScrollDecorator *psd = ScrollOf(this);
  if (psd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  psd->sd_sbVertical = sb;
  Relayout(psd);
}

// Must run before a decorator of this kind is created by name; the service below does it at start.
// The initialisers passed are empty, as the kind needs no set-up of its own.
void guiRegisterScrollDecorator() {
  guiRegisterObjectKind(IDENT("Decorator.Scroll"), IDENT(), &CreateScroll, &CreateScrollInterface,
                        &InitializeScroll, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(ScrollDecorator, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterScrollDecorator, nullptr);
