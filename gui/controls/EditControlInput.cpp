// The text box's input: typed characters, the mouse, focus and the cursor's blink, and the editing steps that
// the commands run.

#include "gui/controls/EditControlParts.h"

#include "core/base/CharTables.h"
#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/DataType.h"
#include "core/meta/ObjectClipboard.h"
#include "core/platform/KeyboardState.h"
#include "engine/gfx/Font.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeTimers.h"

#include <algorithm>
#include <cstring>

namespace {

// UTF-16 writes a character beyond the BMP as a high half followed by a low half. U+1F600, for
// instance, is 0xD83D and then 0xDE00, and takes two indexes in the text.
bool IsHighSurrogate(WCHAR wch) { return wch >= 0xD800 && wch <= 0xDBFF; }
bool IsLowSurrogate(WCHAR wch) { return wch >= 0xDC00 && wch <= 0xDFFF; }

// Typed text keeps every character but the controls. The class table covers only the first code points; a
// character past it (a CJK letter, a character beyond the BMP) is text all the same, drawn as the font's
// replacement glyph when the font lacks it, never dropped from what the user typed.
bool IsTypedTextChar(WCHAR wch, BOOL bPair) {
  // The caller has already checked both halves, so a pair needs no look at the class table.
  if (bPair) return true;
  // Half a pair on its own is no character. Without this test it would pass the next line, because
  // its code lies past the table.
  if (IsHighSurrogate(wch) || IsLowSurrogate(wch)) return false;
  return strIsPrintableW(wch) || wch >= STR_CTWIDECHARS;
}

// Starting, stopping and recognising the timer all go through this name, so they have to agree on
// it.
const char *const CURSOR_TIMER = "Cursor timer";

// Separate bits in ec_ulMouseState that record which press began the mouse capture, a single or a
// double click. MET_LMOUSE_UP releases the capture only when one of them is set.
const ULONG MOUSE_DRAG = 0x10;
const ULONG MOUSE_WORD_DRAG = 0x20;

// Words are made of ASCII letters, digits and the underscore. Accented letters and CJK characters
// count as gaps, so CursorWord passes over them as it does over spaces.
BOOL IsWordChar(WCHAR wch) {
  return (wch >= '0' && wch <= '9') || (wch >= 'A' && wch <= 'Z') || (wch >= 'a' && wch <= 'z') || wch == '_';
}

} // namespace

// ---- Input --------------------------------------------------------------------------------------------------

BOOL CEditControl::OnKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  if (ket == KET_DIRECT_KEY_PRESS) {
    // With Ctrl or Alt held the key is left unhandled, so that it can serve as a shortcut instead
    // of typing a character.
    if (guiGetModifierState() & (KEY_MOD_CTRL | KEY_MOD_ALT)) return FALSE;
    CStaticStackArray<UBYTE> aubText;
    if (!sysGetTypedCharacters(aubText) || aubText.Count() == 0) return FALSE;
    // The typed bytes are read as a C string on the next line and need a closing zero.
    aubText.Push(0);
    const CWideString wstrTyped{CString(reinterpret_cast<const char *>(&aubText[0]))};
    BOOL bPrintable = FALSE;
    for (INDEX i = 0; i < wstrTyped.Length(); i++) {
      // A character beyond the BMP comes as a pair of surrogates and goes in as one.
      CWideString wstrChar(wstrTyped.GetChar(i));
      const BOOL bPair = IsHighSurrogate(wstrTyped.GetChar(i)) && i + 1 < wstrTyped.Length() &&
                         IsLowSurrogate(wstrTyped.GetChar(i + 1));
      if (bPair) wstrChar += CWideString(wstrTyped.GetChar(i + 1));
      // A skipped character doesn't end the loop, so printable ones after it in the same press
      // still go in.
      if (!IsTypedTextChar(wstrTyped.GetChar(i), bPair)) continue;
      if (bPair) i++;
      // Set before the insert is tried: a key that types text counts as used even when InsertText
      // refuses it.
      bPrintable = TRUE;
      // A replaced selection takes the character at its start.
      const INDEX iAt = HasSelection() ? ec_iSelStart : ec_iCursor;
      if (InsertText(ec_iCursor, CString(wstrChar))) {
        // With characters 2 to 5 selected, typing one letter gives iAt 2 and puts the cursor at 3;
        // a surrogate pair puts it at 4.
        ec_iCursor = iAt + wstrChar.Length();
        ScrollCursorIntoView();
        ec_bCursorOn = TRUE;
        // The selection must be gone before the next character of the same press, which would
        // otherwise take iAt from the old selection start.
        ClearSelection();
      }
    }
    if (!bPrintable) return FALSE;
    BOOL bKnown = FALSE;
    // A key is listed once however often its press arrives, so that a single release takes it off
    // the list.
    for (INDEX i = 0; i < ec_aiConsumedKeys.Count(); i++) bKnown |= ec_aiConsumedKeys[i] == iKey;
    if (!bKnown) ec_aiConsumedKeys.Push(iKey);
    return TRUE;
  }
  if (ket == KET_DIRECT_KEY_RELEASE) {
    for (INDEX i = 0; i < ec_aiConsumedKeys.Count(); i++) {
      if (ec_aiConsumedKeys[i] != iKey) continue;
      // The last entry fills the gap and the end is cut off. The order of the list has no meaning,
      // so nothing needs to be shifted.
      ec_aiConsumedKeys[i] = ec_aiConsumedKeys[ec_aiConsumedKeys.Count() - 1];
      ec_aiConsumedKeys.Delete(ec_aiConsumedKeys.Count() - 1);
      return TRUE;
    }
    return FALSE;
  }
  (void)iRepeat;
  return FALSE;
}

BOOL CEditControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  switch (met) {
  case MET_LMOUSE_DOWN:
    // Without the capture no drag state is set, and the click goes to the base control.
    if (!guiBeginMouseCapture(this, FALSE)) return CBaseControl::OnMouse(met, vPoint);
    ec_ulMouseState |= MOUSE_DRAG;
    if (guiGetModifierState() & KEY_MOD_SHIFT) ExtendSelection([&] { MoveCursorToPoint(vPoint); });
    else MoveCursorToPoint(vPoint);
    return TRUE;
  case MET_LMOUSE_DOWN2X:
    if (!guiBeginMouseCapture(this, FALSE)) return CBaseControl::OnMouse(met, vPoint);
    // Goes back to the start of the word, then extends over it to its end. In "one two" with the
    // cursor at 6 this selects 4 to 7.
    CursorWord(-1);
    ExtendSelection([&] { CursorWord(+1); });
    ec_ulMouseState |= MOUSE_WORD_DRAG;
    return TRUE;
  case MET_LMOUSE_UP:
    if (ec_ulMouseState & MOUSE_DRAG) {
      guiReleaseMouseCapture();
      ec_ulMouseState &= ~MOUSE_DRAG;
    } else if (ec_ulMouseState & MOUSE_WORD_DRAG) {
      guiReleaseMouseCapture();
      ec_ulMouseState &= ~MOUSE_WORD_DRAG;
    } else {
      return CBaseControl::OnMouse(met, vPoint);
    }
    return TRUE;
  case MET_MOUSE_MOVE:
    // Both the recorded drag and the button's present state must agree, so a move with the button
    // up doesn't extend the selection.
    if ((ec_ulMouseState & (MOUSE_DRAG | MOUSE_WORD_DRAG)) && (guiGetModifierState() & MOD_LEFT_BUTTON)) {
      ExtendSelection([&] { MoveCursorToPoint(vPoint); });
      return TRUE;
    }
    return CBaseControl::OnMouse(met, vPoint);
  default: return CBaseControl::OnMouse(met, vPoint);
  }
}

BOOL CEditControl::OnActivate() {
  // In a single-line box the whole text is selected on focus, so the first typed character
  // replaces it.
  if (ec_bSingleLine) SelectAll();
  ec_bCursorOn = TRUE;
  // The timer flips the cursor every quarter of a second, so a full blink lasts half a second.
  guiStartNodeTimer(this, 0.25f, IDENT(CURSOR_TIMER));
  Invalidate();
  return TRUE;
}

BOOL CEditControl::OnDeactivate() {
  // Leaving the box applies the text as Enter does, but with FALSE, which tells ApplyText the two
  // cases apart.
  ApplyText(FALSE);
  guiStopNodeTimer(this, IDENT(CURSOR_TIMER));
  if (!(bc_ulControlFlags & BCF_DELETED)) Invalidate();
  // The list belongs to the time the box had focus; an old entry would swallow a later release of
  // the same key.
  ec_aiConsumedKeys.Clear();
  return TRUE;
}

BOOL CEditControl::OnTimer(IDENT idTimer) {
  if (idTimer != IDENT(CURSOR_TIMER)) return FALSE;
  ec_bCursorOn = !ec_bCursorOn;
  Invalidate();
  return TRUE;
}

// ---- Editing steps ------------------------------------------------------------------------------------------

void CEditControl::CursorLeft() {
  ClearSelection();
  if (ec_iCursor > 0) ec_iCursor--;
  ScrollCursorIntoView();
  // Every move shows the cursor at once, whatever phase of the blink it was in.
  ec_bCursorOn = TRUE;
  Invalidate();
}

void CEditControl::CursorRight() {
  ClearSelection();
  // A single-line box shows nothing past the first line break, so the cursor stops there even if
  // the text goes on.
  if (ec_iCursor < TextLength() && !(ec_bSingleLine && ec_iCursor >= FirstLineEnd())) ec_iCursor++;
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  Invalidate();
}

// Steps once by d, skips what isn't a word, then runs to the word's far edge. In "one two", going
// right from 0 gives 3 and then 7; going left from 7 gives 4 and then 0.
void CEditControl::CursorWord(INDEX d) {
  const INDEX L = ec_bSingleLine ? FirstLineEnd() : TextLength();
  INDEX p = ec_iCursor;
  if (ec_iCursor + d >= 0 && ec_iCursor + d <= L) p = ec_iCursor + d;
  BOOL bDone = FALSE;
  if (p > 0) {
    while (p < L) {
      // Going right, the character just passed is tested; going left, the one at p. The second
      // loop looks one character further in the direction of travel, so that p stops at the edge
      // of the word.
      const WCHAR wch = ec_wstrText.GetChar(d > 0 ? p - 1 : p);
      if (IsWordChar(wch)) break;
      p += d;
      if (p < 1) {
        bDone = TRUE;
        break;
      }
    }
    while (!bDone && p > 0 && p < L) {
      const WCHAR wch = ec_wstrText.GetChar(d > 0 ? p : p - 1);
      if (!IsWordChar(wch)) break;
      p += d;
    }
  }
  ec_iCursor = std::max(INDEX(0), p);
  ClearSelection();
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  Invalidate();
}

void CEditControl::CursorVertical(INDEX iDirection) {
  if (ec_bSingleLine) return;
  CFontInstance *pfi = Font();
  if (pfi == nullptr || pfi->fi_pfFont.Get() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const SLONG h = pfi->fi_pfFont->fnt_pixScrCellHeight;
  const Vector2l v = GetCursorPosition(ec_iCursor);
  // Aims at the middle of the neighbouring line. With h 16 and a margin of 2, the second line
  // starts at 18: down gives 42, which HitTest sees as 40 and puts on the third line.
  const SLONG y = v.y + h / 2 + (iDirection < 0 ? -h : h);
  SLONG x = SLONG(FLOAT(v.x) + FLOAT(Advance(ec_wstrText.GetChar(ec_iCursor))) * pfi->fi_fCharFixSpacing * 0.5f);
  // If the cursor is still where the last vertical move left it, the old x is used again. Passing
  // through a short line therefore doesn't lose the column.
  if (ec_iStickyCursor == ec_iCursor) x = ec_pixStickyX;
  else ec_pixStickyX = x;
  // Above the first line there is no line: the cursor stays on it.
  MoveCursorToPoint({x, std::max(y, ec_pixMarginY)});
  // Recorded after the move, since it must hold the index the cursor has landed on.
  ec_iStickyCursor = ec_iCursor;
}

void CEditControl::CursorLineEdge(BOOL bEnd) {
  CStaticStackArray<EditLine> ael;
  LayoutLines(guiGetClientBox(this).GetWidth(), ael);
  for (INDEX i = 0; i < ael.Count(); i++) {
    // The ranges of two lines don't overlap, so the first match is the right one. With wrapping
    // on, this is the edge of the line as shown, not of the paragraph.
    if (ael[i].el_iFirst <= ec_iCursor && ec_iCursor <= ael[i].el_iLast) {
      ec_iCursor = bEnd ? ael[i].el_iLast : ael[i].el_iFirst;
      break;
    }
  }
  ClearSelection();
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  Invalidate();
}

void CEditControl::CursorFileEdge(BOOL bEnd) {
  ec_iCursor = !bEnd ? 0 : (ec_bSingleLine ? FirstLineEnd() : TextLength());
  ClearSelection();
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  Invalidate();
}

void CEditControl::DeleteLeft() {
  if (ec_iCursor <= 0) return;
  if (HasSelection()) {
    const INDEX iStart = ec_iSelStart;
    // When the deletion is refused, cursor and selection stay as they were.
    if (!DeleteRange(iStart, ec_iSelEnd - iStart)) return;
    ec_iCursor = iStart;
  } else {
    if (!DeleteRange(ec_iCursor - 1, 1)) return;
    ec_iCursor--;
  }
  ClearSelection();
  ScrollCursorIntoView();
  Invalidate();
}

void CEditControl::DeleteRight() {
  if (HasSelection()) {
    const INDEX iStart = ec_iSelStart;
    if (!DeleteRange(iStart, ec_iSelEnd - iStart)) return;
    ec_iCursor = iStart;
  } else {
    // At the end there is nothing to the right to delete.
    if (ec_iCursor >= TextLength()) return;
    // The cursor keeps its index, because the following text closes up to it.
    if (!DeleteRange(ec_iCursor, 1)) return;
  }
  ClearSelection();
  Invalidate();
}

void CEditControl::CutOrCopy(BOOL bCut) {
  // Without a selection the clipboard gets an empty string and the text stays as it is.
  const BOOL bSelection = HasSelection();
  const INDEX iStart = bSelection ? ec_iSelStart : 0;
  // The end is held to the text length, so a selection reaching past the text copies no more than
  // there is.
  const INDEX ctChars = bSelection ? std::min(ec_iSelEnd, TextLength()) - iStart : 0;
  // The string is a heap object handed to the clipboard by pointer together with its type; nothing
  // here frees it.
  CString *pstr = memNew<CString>(CString(ec_wstrText.Mid(iStart, ctChars)));
  objSetClipboardObject(CMetaPointer("CString", nullptr).mp_pdtDataType, pstr);
  if (!bCut || !bSelection) return;
  // The clipboard is already filled at this point, so a refused cut still acts as a copy.
  if (!DeleteRange(iStart, ctChars)) return;
  ec_iCursor = iStart;
  ClearSelection();
  Invalidate();
}

void CEditControl::Paste() {
  const CMetaPointer mp = objGetClipboardObject();
  // The type name guards the cast below: an object of another type is ignored.
  if (!mp.IsValid() || std::strcmp(mp.mp_pdtDataType->GetNameText(), "CString") != 0) return;
  const CString strText = *static_cast<const CString *>(mp.mp_pObject);
  const INDEX iAt = HasSelection() ? ec_iSelStart : ec_iCursor;
  if (!InsertText(ec_iCursor, strText)) return;
  // Indexes count wide characters, so the length is taken from the wide form of the string.
  ec_iCursor = iAt + CWideString(strText).Length();
  ClearSelection();
  ScrollCursorIntoView();
  Invalidate();
}

void CEditControl::NewLine() {
  // A single-line box takes no line break, so the command applies the text instead.
  if (ec_bSingleLine) {
    ApplyText(TRUE);
    return;
  }
  if (!InsertText(ec_iCursor, "\n")) return;
  ec_iCursor++;
  ClearSelection();
  ScrollCursorIntoView();
  Invalidate();
}

