// The text box's lines: how the text breaks into them, where a point and an index lie, and how they are drawn.

#include "gui/controls/EditControlParts.h"

#include "core/base/CodeGuard.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GfxEnums.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/TextOutput.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>

namespace {

// These colours are fixed, while the usual text and background colours come from the skin through
// the box's colour names.
const COLOR COL_SELECTION = 0xFFBFBFBF;
const COLOR COL_SELECTED_TEXT = 0xFFFF0000;
const COLOR COL_DISABLED_TEXT = 0xFF7F7F7F;
const COLOR COL_CURSOR = 0x00000000;
// The background of a field whose text was refused.
const COLOR COL_REFUSED_BACK = 0xFFFFB0B0;

} // namespace

// Splits the text into lines in order, each with its first and last cursor index. At least one
// line always comes out, even for empty text, and callers such as FirstLineEnd rely on that. Text
// ending in a break gets a further, empty line: "a" and a line feed give 0 to 1 and 2 to 2.
void CEditControl::LayoutLines(SLONG slClientWidth, CStaticStackArray<EditLine> &ael) const {
  ael.Clear();
  const INDEX ctText = TextLength();
  // The margin is kept free on the right as well. With width 100 and margin 2, x starts at 2 and
  // may reach 98.
  const SLONG slLimit = slClientWidth - ec_pixMarginX;
  const BOOL bWrap = ec_bWordWrap && !ec_bSingleLine;
  INDEX iFirst = 0;
  for (;;) {
    EditLine el;
    el.el_iFirst = iFirst;
    el.el_iLast = ctText;
    SLONG x = ec_pixMarginX;
    INDEX iBreak = -1;
    // Stays -1 when the line reaches the end of the text, which ends the outer loop.
    INDEX iNext = -1;
    for (INDEX i = iFirst; i <= ctText; i++) {
      if (i == ctText) break;
      const WCHAR wch = ec_wstrText.GetChar(i);
      const WCHAR wchNext = ec_wstrText.GetChar(i + 1); // 0 past the end
      // A carriage return and line feed, in either order, make one break. Testing them singly
      // first would give an empty line between two lines of text.
      if ((wch == 13 && wchNext == 10) || (wch == 10 && wchNext == 13)) {
        el.el_iLast = i + 1;
        iNext = i + 2;
        break;
      }
      if (wch == 13 || wch == 10) {
        el.el_iLast = i;
        iNext = i + 1;
        break;
      }
      x += Advance(wch);
      // The first character of a line is taken however wide it is. Otherwise iNext would equal
      // iFirst in a very narrow box and the loop would never end.
      if (bWrap && x > slLimit && i != iFirst) {
        // With characters 10 wide and a limit of 98, "hello world" overflows at index 9. The break
        // noted after the space is 6, so the line is 0 to 5 and "world" starts the next one. A
        // line without such a break is cut just before the character that overflowed.
        if (iBreak > iFirst) {
          el.el_iLast = iBreak - 1;
          iNext = iBreak;
        } else {
          el.el_iLast = i - 1;
          iNext = i;
        }
        break;
      }
      // Notes the place after the last space of a run, so the spaces stay on the upper line.
      if (wch == ' ' && wchNext != ' ') iBreak = i + 1;
    }
    ael.Push(el);
    if (iNext < 0 || ec_bSingleLine) return;
    iFirst = iNext;
  }
}

INDEX CEditControl::FirstLineEnd() const {
  CStaticStackArray<EditLine> ael;
  LayoutLines(guiGetClientBox(const_cast<CEditControl *>(this)).GetWidth(), ael);
  return ael[0].el_iLast;
}

Vector2l CEditControl::CalculateLogicalSize(const Box2l &boxClient) {
  CFontInstance *pfi = Font();
  if (pfi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {0, 0};
  }
  CStaticStackArray<EditLine> ael;
  LayoutLines(boxClient.GetWidth(), ael);
  SLONG slWidest = 0;
  for (INDEX iLine = 0; iLine < ael.Count(); iLine++) {
    FLOAT fX = FLOAT(ec_pixMarginX);
    for (INDEX i = ael[iLine].el_iFirst; i < ael[iLine].el_iLast; i++) {
      // The sum is cut to whole pixels after each character, just as in HitTest, so fractions
      // don't build up along the line.
      fX = FLOAT(SLONG(fX + (1.0f + pfi->fi_fCharFixSpacing) * FLOAT(Advance(ec_wstrText.GetChar(i)))));
    }
    slWidest = std::max(slWidest, SLONG(fX));
  }
  const SLONG h = pfi->fi_pfFont.Get() != nullptr ? pfi->fi_pfFont->fnt_pixScrCellHeight : 0;
  // The widest line already includes the left margin, and the one added here is for the right.
  // Three lines of height 16 with a top margin of 2 come to 50.
  return {ec_pixMarginX + slWidest, ec_pixMarginY + h * ael.Count()};
}

// Takes a point measured from the start of the text, with the margins already taken off by
// MoveCursorToPoint, and returns a cursor index. Without a font it returns the present cursor, so
// a click moves nothing.
INDEX CEditControl::HitTest(const Vector2l &vPoint) const {
  CFontInstance *pfi = Font();
  if (pfi == nullptr || pfi->fi_pfFont.Get() == nullptr) return ec_iCursor;
  // At least 1, because the height is a divisor below.
  const SLONG h = std::max(SLONG(1), SLONG(pfi->fi_pfFont->fnt_pixScrCellHeight));
  CStaticStackArray<EditLine> ael;
  LayoutLines(guiGetClientBox(const_cast<CEditControl *>(this)).GetWidth(), ael);
  // A point above the text falls on the first line and one below it on the last.
  const INDEX iLine = std::min(INDEX(ael.Count() - 1), INDEX(std::max(vPoint.y, SLONG(0)) / h));
  const EditLine &el = ael[iLine];
  SLONG x = 0;
  for (INDEX i = el.el_iFirst; i < el.el_iLast; i++) {
    const SLONG slAdvance = Advance(ec_wstrText.GetChar(i));
    x = SLONG(FLOAT(x) + (1.0f + pfi->fi_fCharFixSpacing) * FLOAT(slAdvance));
    // The middle of a character decides. With advances of 10 and no extra spacing, the second
    // character spans 10 to 20: x 15 still gives index 1, while 16 goes on to index 2.
    if (vPoint.x <= x - slAdvance / 2) return i;
  }
  return el.el_iLast;
}

Vector2l CEditControl::GetCursorPosition(INDEX iIndex) const {
  CFontInstance *pfi = Font();
  const SLONG h = (pfi != nullptr && pfi->fi_pfFont.Get() != nullptr) ? pfi->fi_pfFont->fnt_pixScrCellHeight : 0;
  CStaticStackArray<EditLine> ael;
  LayoutLines(guiGetClientBox(const_cast<CEditControl *>(this)).GetWidth(), ael);
  // The last line stands in for an index that no line holds, as can happen in a single-line box
  // whose text goes on past a break.
  INDEX iLine = ael.Count() - 1;
  for (INDEX i = 0; i < ael.Count(); i++) {
    if (ael[i].el_iFirst <= iIndex && iIndex <= ael[i].el_iLast) {
      iLine = i;
      break;
    }
  }
  SLONG x = ec_pixMarginX;
  for (INDEX i = ael[iLine].el_iFirst; i < iIndex && i < TextLength(); i++) x += Advance(ec_wstrText.GetChar(i));
  return {x, SLONG(iLine) * h + ec_pixMarginY};
}

void CEditControl::ScrollCursorIntoView() {
  CFontInstance *pfi = Font();
  if (pfi == nullptr || pfi->fi_pfFont.Get() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const SLONG h = pfi->fi_pfFont->fnt_pixScrCellHeight;
  const Box2l boxClient = guiGetClientBox(this);
  const SLONG slWc = boxClient.GetWidth(), slHc = boxClient.GetHeight();
  Vector2l vOffset = guiGetPhysicalOffset(this);
  const Vector2l vCursor = GetCursorPosition(ec_iCursor);
  // Tests the top left point of the cursor against the visible area, drawn in by one pixel on each
  // side.
  const BOOL bVisible = vOffset.x + 1 <= vCursor.x && vCursor.x <= vOffset.x + slWc - 1 &&
                        vOffset.y + 1 <= vCursor.y && vCursor.y <= vOffset.y + slHc - 1;
  if (bVisible) return;
  // Wrapped text is broken to the width of the box, so only the vertical offset is changed.
  if (!ec_bWordWrap) {
    const SLONG slFix = pfi->fi_pfFont->fnt_pixScrCellFixWidth;
    // Leaves one character cell of room beyond the cursor. With width 100, a cell of 8 and the
    // cursor at 150, the offset becomes 58.
    if (vCursor.x > vOffset.x + slWc - 1) vOffset.x = std::max(SLONG(0), vCursor.x + slFix - slWc);
    if (vCursor.x <= vOffset.x + 1) vOffset.x = std::max(SLONG(0), vCursor.x - slFix);
  }
  if (vCursor.y > vOffset.y + slHc - 1) vOffset.y = std::max(SLONG(0), vCursor.y + h - slHc);
  // Scrolling up leaves one line of context above the cursor, but never goes beyond the start of
  // the text.
  if (vCursor.y <= vOffset.y + 1) vOffset.y = std::max(SLONG(0), vCursor.y - h);
  guiSetPhysicalOffset(this, vOffset);
}

void CEditControl::MoveCursorToPoint(const Vector2l &vPoint) {
  Vector2l v{vPoint.x - ec_pixMarginX, vPoint.y - ec_pixMarginY};
  // A single-line box takes the click on its one line, however high or low it falls.
  if (ec_bSingleLine) v.y = 0;
  ec_iCursor = HitTest(v);
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  ClearSelection();
  Invalidate();
}

// ---- Painting -----------------------------------------------------------------------------------------------

BOOL CEditControl::OnPaint(CDrawPort *pdp) {
  // A refused text colours the whole field and takes precedence over the read-only and normal
  // backgrounds.
  if (ec_bTextRefused) {
    gfuBeginDrawPort(pdp, TRUE);
    gfuFillDrawPort(COL_REFUSED_BACK);
    gfuPopDrawPort();
  } else {
    const IDENT idBack = ec_bReadOnly ? ec_idDisabledFillColor : ec_idBackColor;
    if (!idBack.IsEmpty()) guiFillRect(pdp, idBack, nullptr);
  }
  CFontInstance *pfi = Font();
  // Returns before the draw port is begun for the text, so there is nothing to pop on this path.
  if (pfi == nullptr || pfi->fi_pfFont.Get() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  gfuBeginDrawPort(pdp, TRUE);
  gfuSetFont(pfi);
  const SLONG h = std::max(SLONG(1), SLONG(pfi->fi_pfFont->fnt_pixScrCellHeight));
  const Box2l boxClient = guiGetClientBox(this);
  const Vector2l vOffset = guiGetPhysicalOffset(this);
  CStaticStackArray<EditLine> ael;
  LayoutLines(boxClient.GetWidth(), ael);
  const INDEX iFirstLine = vOffset.y / h;
  const INDEX iEndLine = std::min(INDEX(ael.Count()), INDEX((boxClient.GetHeight() + vOffset.y) / h + 1));
  const BOOL bFocused = HasFocus();
  // The selection stays stored without focus, but isn't shown.
  const BOOL bSelection = bFocused && HasSelection();
  const SLONG slRight = std::max(pdp->GetWidth(), boxClient.GetWidth() + vOffset.x);

  // Drawn before the text, so that the glyphs lie on top of the bars.
  if (bSelection) {
    for (INDEX iLine = 0; iLine < ael.Count(); iLine++) {
      const EditLine &el = ael[iLine];
      if (el.el_iLast < ec_iSelStart || el.el_iFirst > ec_iSelEnd) continue;
      const SLONG y = SLONG(iLine) * h + ec_pixMarginY;
      const SLONG x0 = el.el_iFirst <= ec_iSelStart ? GetCursorPosition(ec_iSelStart).x : ec_pixMarginX;
      // A line on which the selection doesn't end is filled to the right edge, which shows that it
      // carries on below.
      const SLONG x1 = ec_iSelEnd <= el.el_iLast ? GetCursorPosition(ec_iSelEnd).x : slRight;
      gfuFillRectangle(Box3f::FromCorners({FLOAT(x0), FLOAT(y), 0.0f}, {FLOAT(x1), FLOAT(y + h), 0.0f}), COL_SELECTION,
                       COL_SELECTION, COL_SELECTION, COL_SELECTION);
    }
  }

  const COLOR colText = guiGetColor(ec_idTextColor);
  const BOOL bEnabled = IsEnabled();
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  for (INDEX iLine = iFirstLine; iLine < iEndLine; iLine++) {
    const EditLine &el = ael[iLine];
    SLONG x = ec_pixMarginX;
    const SLONG y = SLONG(iLine) * h + ec_pixMarginY;
    // The last index is included, since on a wrapped line it is a character of that line; the test
    // against the text length guards the final line.
    for (INDEX i = el.el_iFirst; i <= el.el_iLast && i < TextLength(); i++) {
      const WCHAR wch = ec_wstrText.GetChar(i);
      // Line breaks end a line; they have no glyph of their own.
      if (wch != 10 && wch != 13) {
        COLOR col = colText;
        if (bSelection && i >= ec_iSelStart && i < ec_iSelEnd) col = COL_SELECTED_TEXT;
        // Comes after the selection test, so a disabled box shows grey text even where it is
        // selected.
        if (!bEnabled) col = COL_DISABLED_TEXT;
        const CString strChar{CWideString(wch)};
        gfuPutText(strChar, Vector3f{FLOAT(x), FLOAT(y), 0.0f}, col);
      }
      x += Advance(wch);
    }
  }
  gfuSetBlendType(GFU_BT_OPAQUE);

  // Drawn last, over text and selection, and left out in the dark half of the blink and while a
  // value is being dragged.
  if (bFocused && ec_bCursorOn && !ec_bValueDragging) {
    const Vector2l vCursor = GetCursorPosition(ec_iCursor);
    gfuClearRectangle(vCursor.x, vCursor.y, 2, h, COL_CURSOR);
  }
  gfuPopDrawPort();
  return TRUE;
}
