// The text control's lines in pixels: laying a hard line out in visual rows, the window of visible rows and
// its scrolling, the caret's place, hit testing, the sizes and the painting.

#include "gui/advanced/TextControl.h"

#include "core/base/CodeGuard.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GfxEnums.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/TextOutput.h"
#include "gui/advanced/TextEditing.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Without a font (a windowless run) characters still take room, so rows and lines keep their meaning.
constexpr FLOAT FONTLESS_WIDTH = 8.0f;
// GetLineHeight and CharacterWidth both fall back to these figures when the font is null or holds
// no font data, so twenty fontless characters measure 160 by 16.
constexpr FLOAT FONTLESS_HEIGHT = 16.0f;
// Close to the largest finite FLOAT, so the overflow test in LayoutLine does not fire and a hard
// line stays one row.
constexpr FLOAT NO_WRAP = 3e38f;

INDEX LineCount(const CText &txt) { return txt.txt_chlHardLines.Count(); }
const CHardLine &LineAt(const CText &txt, INDEX i) { return *txt.txt_chlHardLines[i]; }

// The attribute array may be shorter than the line; characters past its end read as attribute 0
// instead of indexing outside it.
UBYTE AttributeAt(const CHardLine &hl, INDEX i) {
  return i < hl.hl_aubAttributes.Count() ? hl.hl_aubAttributes[i] : UBYTE(0);
}

// The first column identifies a row only within one hard line, so callers must compare the hard
// lines beforehand.
BOOL SameRow(const CVisualRow &vrA, const CVisualRow &vrB) { return vrA.vr_iFirst == vrB.vr_iFirst; }

// The bytes of a run as the font output takes them: UTF-8, a byte from 0x80 standing for the code point of
// its value (which is the glyph its width was measured with).
std::string DrawnText(const char *pch, INDEX ct, BOOL bLineEndsAsSpaces) {
  std::string str;
  // A lower bound only: bytes from 0x80 up take two bytes in the result, and the string grows for
  // them.
  str.reserve(size_t(ct));
  for (INDEX i = 0; i < ct; i++) {
    const UBYTE ub = UBYTE(pch[i]);
    if (ub == '\t' || (bLineEndsAsSpaces && ub == '\n')) {
      str += ' ';
    } else if (ub >= 0x80) {
      // Two bytes are enough for values up to 0xFF. Byte 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 |
      // 0x29 = 0xA9.
      str += char(0xC0 | (ub >> 6));
      str += char(0x80 | (ub & 0x3F));
    } else {
      str += char(ub);
    }
  }
  return str;
}

} // namespace

// ---- Fonts and the per-line sizes ---------------------------------------------------------------------------

CFontInstance *CTextControl::GetAttributeFont(INDEX iAttribute) const {
  // An index outside the attribute table falls back to attribute 0, and an unregistered font to
  // the default fixed one. The result can still be null if that one is missing too, which
  // GetLineHeight and CharacterWidth allow for.
  const CText *ptxt = GetText();
  if (ptxt == nullptr || ptxt->txt_aatAttributes.Count() == 0) return guiGetFont(IDENT("Font.Default_Fixed"));
  if (iAttribute < 0 || iAttribute >= ptxt->txt_aatAttributes.Count()) iAttribute = 0;
  CFontInstance *pfi = guiGetFont(ptxt->txt_aatAttributes[iAttribute].at_idFont);
  return pfi != nullptr ? pfi : guiGetFont(IDENT("Font.Default_Fixed"));
}

FLOAT CTextControl::GetLineHeight(CFontInstance *pfi) const {
  if (pfi == nullptr || pfi->fi_pfFont.Get() == nullptr) return FONTLESS_HEIGHT;
  // At least one pixel, so that a tiny scale cannot collapse rows onto each other.
  return std::max(1.0f, FLOAT(pfi->fi_pfFont->fnt_pixScrCellHeight) * pfi->fi_fScale);
}

FLOAT CTextControl::CharacterWidth(CFontInstance *pfi, char ch) const {
  if (pfi == nullptr || pfi->fi_pfFont.Get() == nullptr) return FONTLESS_WIDTH;
  // A tab is as wide as a space because DrawnText also draws it as one; the two must agree, or the
  // caret and the text after a tab drift apart.
  if (ch == '\t') ch = ' ';
  // The cast through UBYTE keeps characters from 0x80 up from becoming negative indices where char
  // is signed.
  const FLOAT fCell = (pfi->fi_ulFlags & FNT_FIXED_WIDTH) ? FLOAT(pfi->GetFixedWidth())
                                                           : FLOAT(pfi->GetCharacter(INDEX(UBYTE(ch))).fc_ulScrCellWidth);
  return fCell * pfi->fi_fScale * pfi->fi_fAspect;
}

// Patches the size table after lines iLine to iLine + ctOld - 1 were replaced by ctNew lines, so
// that UpdateLineSizes need not measure the whole text after each edit. pUser must be the control
// itself.
void CTextControl::OnTextEdited(void *pUser, CText *ptxt, INDEX iLine, INDEX ctOld, INDEX ctNew, INDEX iStampDelta) {
  CTextControl *ptc = static_cast<CTextControl *>(pUser);
  if (ptxt != ptc->GetText()) return;
  // CachedLayout compares this counter, so raising it makes the layouts cached so far stale. It
  // has to happen before the early returns below, which concern the size table only.
  ptc->tc_ctEditsSeen++;
  if (!ptc->tc_bSizesValid) return;
  CStaticStackArray<Vector2f> &av = ptc->tc_avLineSizes;
  // The table can be patched only if this is the one edit it has not seen: its stamp plus the
  // delta must give the text's present stamp, and the counts must agree. With 10 sizes, replacing
  // 2 lines by 5 must leave a text of 13 lines. Otherwise the table is dropped and rebuilt on the
  // next query.
  const BOOL bInStep = ptc->tc_sqSizesStamp + iStampDelta == ptxt->GetModification() &&
                       av.Count() - ctOld + ctNew == LineCount(*ptxt) && iLine >= 0 && iLine + ctOld <= av.Count();
  if (!bInStep) {
    ptc->tc_bSizesValid = FALSE;
    return;
  }
  // The lines that go leave the totals.
  for (INDEX i = iLine; i < iLine + ctOld; i++) {
    // A negative width marks a line not yet measured, which was never added to the totals and so
    // must not be subtracted.
    if (av[i].x < 0.0f) continue;
    ptc->tc_fSizesHeight -= av[i].y;
    // A height can be subtracted from a sum, but a maximum cannot be undone: once a line as wide
    // as the maximum goes, the width has to be searched for again.
    if (av[i].x >= ptc->tc_fSizesWidth) ptc->tc_bWidthStale = TRUE;
  }
  // The changed lines are measured again on the next query; the others keep their sizes. Typing within a
  // line replaces one line by one, which costs nothing here; a change of the line count moves the tail once.
  const Vector2f vUnknown{-1.0f, -1.0f};
  const INDEX ctOldTotal = av.Count();
  if (ctNew > ctOld) {
    // Grown geometrically, not by the array's step: a paste of many lines into a short text would copy the
    // sizes once per step.
    const INDEX ctNeeded = ctOldTotal + ctNew - ctOld;
    if (ctNeeded > av.ssa_ctAllocated) av.Resize(std::max(ctNeeded, av.ssa_ctAllocated + av.ssa_ctAllocated / 2));
    for (INDEX i = ctOld; i < ctNew; i++) av.Push(vUnknown);
    std::move_backward(av.begin() + iLine + ctOld, av.begin() + ctOldTotal, av.end());
  } else if (ctNew < ctOld) {
    // The tail moves down over the removed entries first, and the surplus is then dropped from the
    // end. Deleting before the move would lose the sizes of the last lines.
    std::move(av.begin() + iLine + ctOld, av.end(), av.begin() + iLine + ctNew);
    for (INDEX i = ctNew; i < ctOld; i++) av.Delete(av.Count() - 1);
  }
  for (INDEX i = iLine; i < iLine + ctNew; i++) av[i] = vUnknown;
  // The lines still to measure: those of earlier edits, moved as this edit moved them, and these.
  auto fMoved = [&](INDEX j) { return j < iLine ? j : (j >= iLine + ctOld ? j + ctNew - ctOld : iLine); };
  INDEX iFirst = iLine, iLast = iLine + ctNew - 1;
  if (ptc->tc_iUnmeasuredFirst >= 0) {
    iFirst = std::min(iFirst, fMoved(ptc->tc_iUnmeasuredFirst));
    iLast = std::max(iLast, fMoved(ptc->tc_iUnmeasuredLast));
  }
  ptc->tc_iUnmeasuredFirst = iFirst;
  // After a removal at the end of the text, a moved index can point just past the last line.
  ptc->tc_iUnmeasuredLast = std::min(iLast, av.Count() - 1);
  ptc->tc_sqSizesStamp = ptxt->GetModification();
}

// Brings the table and both totals up to date for unwrapped text. It either starts over with every
// line unknown or measures just the span that OnTextEdited left.
void CTextControl::UpdateLineSizes() {
  const CText *ptxt = LinedText();
  if (ptxt == nullptr) return;
  const INDEX ctLines = LineCount(*ptxt);
  if (!tc_bSizesValid || tc_sqSizesStamp != ptxt->GetModification() || tc_avLineSizes.Count() != ctLines) {
    tc_avLineSizes.Clear();
    // A growth step of the whole line count lets the pushes below fill the array without repeated
    // reallocation.
    tc_avLineSizes.ssa_ctGrowStep = std::max(INDEX(16), ctLines);
    for (INDEX i = 0; i < ctLines; i++) tc_avLineSizes.Push(Vector2f{-1.0f, -1.0f});
    tc_sqSizesStamp = ptxt->GetModification();
    tc_bSizesValid = TRUE;
    tc_fSizesWidth = 0.0f;
    tc_fSizesHeight = 0.0f;
    tc_bWidthStale = FALSE;
    tc_iUnmeasuredFirst = 0;
    tc_iUnmeasuredLast = ctLines - 1;
  }
  for (INDEX i = std::max(INDEX(0), tc_iUnmeasuredFirst); i <= tc_iUnmeasuredLast && i < ctLines; i++) {
    Vector2f &v = tc_avLineSizes[i];
    // The span can contain lines that were already counted; their old height leaves the sum before
    // the new one enters, or it would count twice.
    if (v.x >= 0.0f) {
      tc_fSizesHeight -= v.y;
      if (v.x >= tc_fSizesWidth) tc_bWidthStale = TRUE;
    }
    // This goes to LayoutLine directly instead of CachedLayout, so measuring a long text does not
    // push the layouts of the visible lines out of the cache.
    v = LayoutLine(i, NO_WRAP).tll_vSize;
    tc_fSizesHeight += v.y;
    tc_fSizesWidth = std::max(tc_fSizesWidth, v.x);
  }
  tc_iUnmeasuredFirst = -1;
  tc_iUnmeasuredLast = -1;
  // Only an edit of the widest line makes the whole text be looked at again.
  if (tc_bWidthStale) {
    // By now the span has been measured, so no entry is unknown and the maximum is taken over real
    // widths.
    tc_fSizesWidth = 0.0f;
    for (const Vector2f &v : tc_avLineSizes) tc_fSizesWidth = std::max(tc_fSizesWidth, v.x);
    tc_bWidthStale = FALSE;
  }
}

// ---- Laying out ---------------------------------------------------------------------------------------------

FLOAT CTextControl::GetWrapWidth() const {
  if (!tc_bWordWrap) return NO_WRAP;
  return FLOAT(guiGetClientBox(const_cast<CTextControl *>(this)).GetWidth() - tc_iLeftMargin);
}

// Returns a copy, unlike CachedLayout, so the caller can keep it while other lines are laid out.
CTextLineLayout CTextControl::GetLineLayout(INDEX iLine) const { return CachedLayout(iLine, GetWrapWidth()); }

// Each line number maps to one slot, and lines that lie CACHED_LAYOUTS apart share it. The
// returned reference therefore holds only until a call lays out another line in that slot or the
// same line under changed conditions. Take a copy through GetLineLayout where that can happen in
// between.
const CTextLineLayout &CTextControl::CachedLayout(INDEX iLine, FLOAT fWrapWidth) const {
  const CText *ptxtStamped = GetText();
  const SQUAD sqStamp = ptxtStamped != nullptr ? ptxtStamped->GetModification() : -1;
  const BOOL bMarkers = tc_ptmAnchor != nullptr && tc_ptmCaret != nullptr;
  // The selection's ends matter to a line's runs only where they lie on it.
  const INDEX aiMarks[4] = {
      bMarkers && tc_ptmAnchor->tm_iHardLine == iLine ? tc_ptmAnchor->tm_iCharacter : -1,
      bMarkers && tc_ptmCaret->tm_iHardLine == iLine ? tc_ptmCaret->tm_iCharacter : -1,
      bMarkers && tc_ptmAnchor->tm_iHardLine == iLine ? 1 : 0,
      bMarkers && tc_ptmCaret->tm_iHardLine == iLine ? 1 : 0,
  };
  // The lower bound keeps a negative line number from giving a negative remainder and so an index
  // before the array. LayoutLine then returns an empty layout for it.
  CCachedLayout &cl = tc_aclCache[std::max(INDEX(0), iLine) % CACHED_LAYOUTS];
  // Whatever LayoutLine depends on has to appear in this comparison. The marks belong here because
  // runs split at them: moving the caret within a line changes its runs though the text stays the
  // same.
  if (cl.cl_iLine == iLine && cl.cl_ctEdits == tc_ctEditsSeen && cl.cl_sqStamp == sqStamp &&
      cl.cl_fWidth == fWrapWidth && std::equal(aiMarks, aiMarks + 4, cl.cl_aiMarks)) {
    return cl.cl_tll;
  }
  cl.cl_tll = LayoutLine(iLine, fWrapWidth);
  cl.cl_iLine = iLine;
  cl.cl_ctEdits = tc_ctEditsSeen;
  cl.cl_sqStamp = sqStamp;
  cl.cl_fWidth = fWrapWidth;
  std::copy(aiMarks, aiMarks + 4, cl.cl_aiMarks);
  return cl.cl_tll;
}

// Advances a pen over the characters, storing each one's top left corner, and starts a new run
// where the attribute changes, at a selection end, and at a row start. Positions are relative to
// the hard line's own top left corner. An unknown or empty line gives a layout without characters,
// which callers have to check before indexing.
CTextLineLayout CTextControl::LayoutLine(INDEX iLine, FLOAT fWrapWidth) const {
  CTextLineLayout tll;
  const CText *ptxt = LinedText();
  if (ptxt == nullptr || iLine < 0 || iLine >= LineCount(*ptxt)) return tll;
  const CHardLine &hl = LineAt(*ptxt, iLine);
  const char *pch = hl.hl_strLine.ConstData();
  const INDEX ctChars = hl.hl_strLine.Length();
  if (ctChars == 0) return tll;
  tll.tll_avCharacters.ssa_ctGrowStep = std::max(INDEX(16), ctChars);

  // Fonts looked up once a layout: a line of many runs would otherwise search the registry per run.
  CFontInstance *apfi[256];
  // One entry for each possible UBYTE value, so the lookup needs no bounds check. The separate
  // flags let a null font count as found.
  BOOL abFound[256] = {};
  auto fFont = [&](UBYTE ub) {
    if (!abFound[ub]) {
      apfi[ub] = GetAttributeFont(ub);
      abFound[ub] = TRUE;
    }
    return apfi[ub];
  };
  const BOOL bMarkers = tc_ptmAnchor != nullptr && tc_ptmCaret != nullptr;
  // Splitting runs at the anchor and the caret makes each run wholly selected or wholly
  // unselected. PaintLine relies on this: it asks about a run's first character only, and draws
  // the caret only at run starts or after the text's last character.
  auto fIsMarked = [&](INDEX i) {
    return bMarkers && ((tc_ptmAnchor->tm_iHardLine == iLine && tc_ptmAnchor->tm_iCharacter == i) ||
                        (tc_ptmCaret->tm_iHardLine == iLine && tc_ptmCaret->tm_iCharacter == i));
  };

  Vector2f vPen{0.0f, 0.0f};
  INDEX iLastSpace = -1;
  INDEX iPrevAttribute = -1; // no byte equals it, so the first character opens a run
  CFontInstance *pfi = fFont(0);
  auto fOpenRun = [&](INDEX i) {
    const UBYTE ub = AttributeAt(hl, i);
    const INDEX ct = tll.tll_aiRunStarts.Count();
    // A character may open a run and then turn out not to fit. Its run is then moved to the new
    // row instead of being entered twice.
    if (ct > 0 && tll.tll_aiRunStarts[ct - 1] == i) {
      tll.tll_avRunPositions[ct - 1] = vPen;
    } else {
      tll.tll_avRunPositions.Push(vPen);
      tll.tll_aiRunStarts.Push(i);
    }
    pfi = fFont(ub);
    iPrevAttribute = ub;
  };

  for (INDEX i = 0; i < ctChars; i++) {
    // The run is opened before the character is measured, because fOpenRun also switches pfi to
    // that character's font.
    if (INDEX(AttributeAt(hl, i)) != iPrevAttribute || fIsMarked(i)) fOpenRun(i);
    const char ch = pch[i];
    FLOAT w = CharacterWidth(pfi, ch);
    // Stored provisionally at the present pen; a wrap below overwrites it with the place on the
    // new row.
    tll.tll_avCharacters.Push(vPen);
    if (ch == ' ' || ch == '\t') iLastSpace = i;
    // A character that starts its row stays on it however wide: wrapping it would only open an empty row.
    if (vPen.x + w > fWrapWidth && i != iLastSpace && vPen.x > 0.0f) {
      // A space or tab that overflows does not get here: it hangs over the edge, and the break
      // comes at the character after it.
      vPen.x = 0.0f;
      vPen.y += GetLineHeight(pfi);
      // No space on this row yet, so the word is longer than the row and is cut right before this
      // character.
      if (iLastSpace < 0) {
        tll.tll_avCharacters[i] = vPen;
        fOpenRun(i);
      } else {
        // The break goes after the last space, and the word begun there is laid out again on the
        // new row. With width 40 and fontless characters, "ab cdef" overflows at the e (40 + 8 >
        // 40). The last space is at 2, so c moves to (0, 16), the loop resumes behind it, and d
        // lands at x = 8.
        const INDEX iNext = iLastSpace + 1;
        // The pen must advance by the width of the character that now starts the row, not of the
        // one that overflowed. It is read from two neighbouring positions, so this must come
        // before the positions are cut off.
        if (iNext != i) w = tll.tll_avCharacters[iNext + 1].x - tll.tll_avCharacters[iNext].x;
        while (tll.tll_avCharacters.Count() > iNext + 1) tll.tll_avCharacters.Delete(tll.tll_avCharacters.Count() - 1);
        tll.tll_avCharacters[iNext] = vPen;
        while (tll.tll_aiRunStarts.Count() > 0 && tll.tll_aiRunStarts[tll.tll_aiRunStarts.Count() - 1] > iLastSpace) {
          // Runs that began after the space were placed on the old row; they are removed here and
          // arise again as the loop passes their characters.
          tll.tll_aiRunStarts.Delete(tll.tll_aiRunStarts.Count() - 1);
          tll.tll_avRunPositions.Delete(tll.tll_avRunPositions.Count() - 1);
        }
        fOpenRun(iNext);
        // The loop's increment continues with the character after iNext. Forgetting the space is
        // needed as well, since it now lies on the finished row and a later overflow must not
        // break there again.
        i = iNext;
        iLastSpace = -1;
      }
    }
    vPen.x += w;
    // Hanging spaces and over-wide characters do not widen the line beyond the wrap width.
    tll.tll_vSize.x = std::max(tll.tll_vSize.x, std::min(vPen.x, fWrapWidth));
  }
  // The pen's y is the top of the last row, so that row's own height is still to be added.
  tll.tll_vSize.y = vPen.y + GetLineHeight(pfi);
  return tll;
}

// Finds the row by scanning for characters at x exactly 0, the value LayoutLine assigns at a row
// start. A column past the end counts as the last character, so a marker at the end of the text
// belongs to the last row. An empty line or negative column gives a default row.
CVisualRow CTextControl::GetVisualRow(INDEX iLine, INDEX iColumn) const {
  CVisualRow vr;
  const CTextLineLayout &tll = CachedLayout(iLine, GetWrapWidth());
  const INDEX ctChars = tll.tll_avCharacters.Count();
  iColumn = std::min(iColumn, ctChars - 1);
  if (ctChars == 0 || iColumn < 0) return vr;
  // The first character sits at x = 0 and raises this to row 0.
  vr.vr_iRow = -1;
  for (INDEX i = 0; i <= iColumn; i++) {
    if (tll.tll_avCharacters[i].x != 0.0f) continue;
    vr.vr_iFirst = i;
    vr.vr_iRow++;
  }
  vr.vr_iRow = std::max(INDEX(0), vr.vr_iRow);
  vr.vr_iLast = ctChars - 1;
  for (INDEX i = iColumn + 1; i < ctChars; i++) {
    if (tll.tll_avCharacters[i].x == 0.0f) {
      vr.vr_iLast = i - 1;
      break;
    }
  }
  return vr;
}

// Gives 0 for an empty line, which has no characters to start a row.
INDEX CTextControl::CountVisualRows(INDEX iLine) const {
  const CTextLineLayout &tll = CachedLayout(iLine, GetWrapWidth());
  INDEX ct = 0;
  for (const Vector2f &v : tll.tll_avCharacters) ct += v.x == 0.0f ? 1 : 0;
  return ct;
}

// ---- Moves by rows ------------------------------------------------------------------------------------------

BOOL CTextControl::MoveUpVisualRow(CTextMarker &tm) const {
  const CText *ptxt = LinedText();
  if (ptxt == nullptr) return FALSE;
  // The marker is clamped even when the move fails, so FALSE does not mean that it was left
  // untouched.
  txtClampMarker(tm);
  const CVisualRow vr = GetVisualRow(tm.tm_iHardLine, tm.tm_iCharacter);
  CVisualRow vrTo;
  if (vr.vr_iFirst > 0) {
    vrTo = GetVisualRow(tm.tm_iHardLine, vr.vr_iFirst - 1);
  } else {
    if (tm.tm_iHardLine == 0) return FALSE;
    tm.tm_iHardLine--;
    vrTo = GetVisualRow(tm.tm_iHardLine, LineAt(*ptxt, tm.tm_iHardLine).hl_strLine.Length() - 1);
  }
  // The preferred column counts from the row's start and is cut at the row's end. With column 10
  // and a target row of 20 to 25, min(30, 25) gives 25; the preference itself stays, so a longer
  // row further on gets column 10 back.
  tm.tm_iCharacter = std::min(tc_iPreferredColumn + vrTo.vr_iFirst, vrTo.vr_iLast);
  return TRUE;
}

// The counterpart of MoveUpVisualRow with one difference: from the text's last row the marker goes
// to the very end of the text, yet the result is FALSE. The window code reads that as no further
// row.
BOOL CTextControl::MoveDownVisualRow(CTextMarker &tm) const {
  const CText *ptxt = LinedText();
  if (ptxt == nullptr) return FALSE;
  txtClampMarker(tm);
  if (txtIsAtEnd(tm)) return FALSE;
  const INDEX ctChars = LineAt(*ptxt, tm.tm_iHardLine).hl_strLine.Length();
  const CVisualRow vr = GetVisualRow(tm.tm_iHardLine, tm.tm_iCharacter);
  if (vr.vr_iLast < ctChars - 1) {
    const CVisualRow vrTo = GetVisualRow(tm.tm_iHardLine, vr.vr_iLast + 1);
    tm.tm_iCharacter = std::min(tc_iPreferredColumn + vrTo.vr_iFirst, vrTo.vr_iLast);
    return TRUE;
  }
  if (tm.tm_iHardLine < LineCount(*ptxt) - 1) {
    tm.tm_iHardLine++;
    const CVisualRow vrTo = GetVisualRow(tm.tm_iHardLine, 0);
    // The first row of a hard line starts at column 0, so the preferred column needs no offset.
    tm.tm_iCharacter = std::min(tc_iPreferredColumn, vrTo.vr_iLast);
    return TRUE;
  }
  txtMoveToEnd(tm);
  return FALSE;
}

void CTextControl::MoveToRowStart(CTextMarker &tm) const {
  if (LinedText() == nullptr) return;
  txtClampMarker(tm);
  tm.tm_iCharacter = GetVisualRow(tm.tm_iHardLine, tm.tm_iCharacter).vr_iFirst;
}

void CTextControl::MoveToRowEnd(CTextMarker &tm) const {
  const CText *ptxt = LinedText();
  if (ptxt == nullptr) return;
  txtClampMarker(tm);
  const CVisualRow vr = GetVisualRow(tm.tm_iHardLine, tm.tm_iCharacter);
  const INDEX ctChars = LineAt(*ptxt, tm.tm_iHardLine).hl_strLine.Length();
  tm.tm_iCharacter = vr.vr_iLast;
  // On the text's last row the marker goes past the last character, which is the end position. On
  // other rows it stays on the last character, since one further would already be the next row.
  if (tm.tm_iHardLine == LineCount(*ptxt) - 1 && vr.vr_iLast >= ctChars - 1) txtMoveToEnd(tm);
}

void CTextControl::SetColumnInRow(CTextMarker &tm, INDEX iOffset) const {
  const CText *ptxt = LinedText();
  if (ptxt == nullptr) return;
  txtClampMarker(tm);
  const INDEX ctChars = LineAt(*ptxt, tm.tm_iHardLine).hl_strLine.Length();
  if (ctChars == 0) {
    tm.tm_iCharacter = 0;
    return;
  }
  const CVisualRow vr = GetVisualRow(tm.tm_iHardLine, tm.tm_iCharacter);
  // The end of the text lies after the last row's last character; no other row reaches past its own.
  const BOOL bEndRow = tm.tm_iHardLine == LineCount(*ptxt) - 1 && vr.vr_iLast == ctChars - 1;
  // For a row of 20 to 25, an offset of 9 gives 25, or 26 if it is the text's last row. Negative
  // offsets count as 0.
  tm.tm_iCharacter = std::min(vr.vr_iFirst + std::max(INDEX(0), iOffset), vr.vr_iLast + (bEndRow ? 1 : 0));
}

// The caret's place as a column in characters and a count of rows below the first visible one.
// PlaceCaretAtRowOffset takes such a pair and puts the caret back at the same place in a window
// that has moved.
Vector2l CTextControl::GetCaretRowOffset() const {
  if (LinedText() == nullptr) return {0, 0};
  const CVisualRow vrCaret = GetVisualRow(tc_ptmCaret->tm_iHardLine, tc_ptmCaret->tm_iCharacter);
  const SLONG slColumn = SLONG(tc_ptmCaret->tm_iCharacter - vrCaret.vr_iFirst);
  CTextMarker tm = *tc_ptmFirstVisible;
  txtClampMarker(tm);
  SLONG slRows = 0;
  // A caret above the window cannot be reached by going down and is reported on row 0.
  if (*tc_ptmCaret < tm) return {slColumn, 0};
  // Bounded by the caret's line: each step goes one row down or stops.
  while (tm.tm_iHardLine < tc_ptmCaret->tm_iHardLine ||
         (tm.tm_iHardLine == tc_ptmCaret->tm_iHardLine &&
          !SameRow(GetVisualRow(tm.tm_iHardLine, tm.tm_iCharacter), vrCaret))) {
    if (!MoveDownVisualRow(tm)) break;
    slRows++;
  }
  return {slColumn, slRows};
}

void CTextControl::PlaceCaretAtRowOffset(const Vector2l &vOffset) {
  if (LinedText() == nullptr) return;
  txtSetPosition(*tc_ptmCaret, *tc_ptmFirstVisible);
  // When the text has fewer rows than asked for, the caret stays on the last one. The column is
  // set afterwards from that row's start, so where the preferred column put the caret on the way
  // does not matter.
  for (SLONG i = 0; i < vOffset.y; i++) {
    if (!MoveDownVisualRow(*tc_ptmCaret)) break;
  }
  const CVisualRow vr = GetVisualRow(tc_ptmCaret->tm_iHardLine, tc_ptmCaret->tm_iCharacter);
  tc_ptmCaret->tm_iCharacter = std::min(vr.vr_iFirst + std::max(SLONG(0), vOffset.x), SLONG(vr.vr_iLast));
  txtClampMarker(*tc_ptmCaret);
  OnCaretMoved();
}

// ---- The visible window -------------------------------------------------------------------------------------

INDEX CTextControl::LinesPerPage() const {
  const SLONG slHeight = guiGetClientBox(const_cast<CTextControl *>(this)).GetHeight();
  // Rows are counted with the height of attribute 0's font, and a partial row is not counted: a
  // height of 100 with rows of 16 gives 6. The lower bound keeps the divisor from being zero.
  const SLONG slLine = std::max(SLONG(1), SLONG(GetLineHeight(GetAttributeFont(0))));
  return std::max(INDEX(1), INDEX(slHeight / slLine));
}

void CTextControl::UpdateLastVisible() { FillWindowFrom(TRUE); }
void CTextControl::UpdateFirstVisible() { FillWindowFrom(FALSE); }

// The window measured from one of its ends: the other end lies a page of rows away, or at the text's edge.
void CTextControl::FillWindowFrom(BOOL bFromFirst) {
  const CText *ptxt = LinedText();
  if (ptxt == nullptr || ptxt->IsEmpty()) return;
  txtClampMarker(*tc_ptmFirstVisible);
  txtClampMarker(*tc_ptmLastVisible);
  CTextMarker &tmTo = bFromFirst ? *tc_ptmLastVisible : *tc_ptmFirstVisible;
  txtSetPosition(tmTo, bFromFirst ? *tc_ptmFirstVisible : *tc_ptmLastVisible);
  // The starting row is itself part of the page, so a page of 6 rows takes 5 steps.
  const INDEX ctRows = LinesPerPage() - 1;
  for (INDEX i = 0; i < ctRows; i++) {
    if (!(bFromFirst ? MoveDownVisualRow(tmTo) : MoveUpVisualRow(tmTo))) break;
  }
  // The steps leave the markers at the preferred column, so both are aligned at the end: the first
  // to its row's start, the last to its row's end. Comparisons of the caret with the window depend
  // on this.
  MoveToRowEnd(*tc_ptmLastVisible);
  MoveToRowStart(*tc_ptmFirstVisible);
  Invalidate();
}

void CTextControl::KeepCaretInView() {
  if (LinedText() == nullptr) return;
  CTextMarker &tmCaret = *tc_ptmCaret;
  const CTextMarker &tmFirst = *tc_ptmFirstVisible, &tmLast = *tc_ptmLastVisible;
  BOOL bMoved = TRUE;
  if (tmCaret.tm_iHardLine < tmFirst.tm_iHardLine) {
    // From another hard line the caret takes over just the line number and keeps its column, which
    // the clamp below then fits to that line.
    tmCaret.tm_iHardLine = tmFirst.tm_iHardLine;
  } else if (tmCaret.tm_iHardLine == tmFirst.tm_iHardLine && tmCaret.tm_iCharacter < tmFirst.tm_iCharacter) {
    txtSetPosition(tmCaret, tmFirst);
  } else if (tmCaret.tm_iHardLine > tmLast.tm_iHardLine) {
    tmCaret.tm_iHardLine = tmLast.tm_iHardLine;
  } else if (tmCaret.tm_iHardLine == tmLast.tm_iHardLine && tmCaret.tm_iCharacter > tmLast.tm_iCharacter) {
    txtSetPosition(tmCaret, tmLast);
  } else {
    bMoved = FALSE;
  }
  // A caret that was already in the window leaves the selection as it is; only a moved caret
  // collapses it.
  if (!bMoved) return;
  txtClampMarker(tmCaret);
  Collapse();
}

void CTextControl::ScrollRowUp() {
  tc_bCaretShown = TRUE;
  if (LinedText() == nullptr) return;
  // The move is tried on a copy, so the window keeps its place when there is no row above.
  CTextMarker tm = *tc_ptmFirstVisible;
  if (!MoveUpVisualRow(tm)) return;
  txtSetPosition(*tc_ptmFirstVisible, tm);
  UpdateLastVisible();
  KeepCaretInView();
  Invalidate();
}

void CTextControl::ScrollRowDown() {
  tc_bCaretShown = TRUE;
  if (LinedText() == nullptr) return;
  // The copy only probes whether a row exists below the window. The first marker is what moves,
  // and UpdateLastVisible then derives the last one from it.
  CTextMarker tm = *tc_ptmLastVisible;
  if (!MoveDownVisualRow(tm)) return;
  MoveDownVisualRow(*tc_ptmFirstVisible);
  UpdateLastVisible();
  KeepCaretInView();
  Invalidate();
}

void CTextControl::ScrollCaretIntoView() {
  const CText *ptxt = LinedText();
  if (ptxt == nullptr || ptxt->IsEmpty()) return;
  txtClampMarker(*tc_ptmCaret);
  // The view's markers take the caret's whole position, so that they land on the caret's own row.
  if (*tc_ptmCaret < *tc_ptmFirstVisible) {
    txtSetPosition(*tc_ptmFirstVisible, *tc_ptmCaret);
    MoveToRowStart(*tc_ptmFirstVisible);
    UpdateLastVisible();
  }
  if (*tc_ptmCaret > *tc_ptmLastVisible) {
    txtSetPosition(*tc_ptmLastVisible, *tc_ptmCaret);
    MoveToRowEnd(*tc_ptmLastVisible);
    UpdateFirstVisible();
  }
  // Measured once more from the last row, with markers clamped: if lines have gone from the end of
  // the text, the first row moves up to keep the page filled as far as the text allows.
  UpdateFirstVisible();
  ScrollHorizontally();
  Invalidate();
}

void CTextControl::ScrollHorizontally() {
  if (tc_bWordWrap) {
    Invalidate();
    return;
  }
  Vector2f vCaret;
  if (!GetCaretPixelPosition(vCaret)) {
    Invalidate();
    return;
  }
  const SLONG slWidth = guiGetAbsoluteBox(this).GetWidth();
  const Vector2l vOffset = guiGetPhysicalOffset(this);
  SLONG slOffset = vOffset.x;
  const SLONG slCaret = SLONG(vCaret.x);
  // The caret is kept 50 pixels away from either edge. With a width of 400 and offset 0, a caret
  // at 380 is beyond 350 and gives 380 + 50 - 400 = 30.
  if (slCaret >= slWidth + slOffset - 50) {
    slOffset = slCaret + 50 - slWidth;
  } else if (slCaret > slOffset + 50) {
    // well inside: the offset stays
  } else {
    // With an offset of 100, a caret at 40 gives max(-10, 0) = 0, so the view does not scroll past
    // the text's left edge.
    slOffset = std::max(slCaret - 50, SLONG(0));
  }
  if (slOffset != vOffset.x) guiSetPhysicalOffset(this, {slOffset, vOffset.y});
  tc_bCaretShown = TRUE;
  Invalidate();
}

// ---- Pixels and points --------------------------------------------------------------------------------------

BOOL CTextControl::GetCaretPixelPosition(Vector2f &vPosition) const {
  vPosition = {0.0f, 0.0f};
  const CText *ptxt = LinedText();
  if (ptxt == nullptr) return FALSE;
  if (ptxt->IsEmpty()) return TRUE;
  CTextMarker tmFirst = *tc_ptmFirstVisible, tmLast = *tc_ptmLastVisible;
  txtClampMarker(tmFirst);
  txtClampMarker(tmLast);
  if (LineAt(*ptxt, tmFirst.tm_iHardLine).hl_strLine.Length() == 0) return TRUE;
  const CTextMarker &tmCaret = *tc_ptmCaret;
  if (tmCaret.tm_iHardLine < tmFirst.tm_iHardLine || tmCaret.tm_iHardLine > tmLast.tm_iHardLine) return FALSE;
  FLOAT fX = FLOAT(tc_iLeftMargin), fY = 0.0f;
  for (INDEX iLine = tmFirst.tm_iHardLine; iLine <= tmCaret.tm_iHardLine; iLine++) {
    const CTextLineLayout tll = GetLineLayout(iLine);
    // The window may begin in the middle of a wrapped line, so the sum starts above zero level by
    // the hidden rows: beginning on the third row of 16 pixels makes it -32.
    if (iLine == tmFirst.tm_iHardLine) fY = -tll.tll_avCharacters[tmFirst.tm_iCharacter].y;
    if (iLine < tmCaret.tm_iHardLine) {
      fY += tll.tll_vSize.y;
      continue;
    }
    const INDEX ctChars = tll.tll_avCharacters.Count();
    if (ctChars == 0) {
      vPosition = {fX, fY};
    } else if (tmCaret.tm_iCharacter < ctChars) {
      const Vector2f &v = tll.tll_avCharacters[tmCaret.tm_iCharacter];
      vPosition = {fX + v.x, fY + v.y};
    } else {
      // At the end of the text there is no character to take the position from, so it is the last
      // character's corner plus that character's width.
      const Vector2f &v = tll.tll_avCharacters[ctChars - 1];
      const CHardLine &hl = LineAt(*ptxt, iLine);
      const FLOAT fAdvance = CharacterWidth(GetAttributeFont(AttributeAt(hl, ctChars - 1)),
                                            hl.hl_strLine.ConstData()[ctChars - 1]);
      vPosition = {fX + v.x + fAdvance, fY + v.y};
    }
  }
  return TRUE;
}

// Finds the line and column nearest to a point. It also scrolls one row when the point lies above
// the window or below its last line, which is why it is not const: repeated calls during a drag
// keep the text moving.
BOOL CTextControl::HitTest(const Vector2l &vPoint, INDEX &iLine, INDEX &iColumn) {
  iLine = 0;
  iColumn = 0;
  if (GetText() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const CText *ptxt = LinedText();
  if (ptxt == nullptr || ptxt->IsEmpty()) return TRUE;
  const FLOAT fX = FLOAT(vPoint.x - tc_iLeftMargin);
  // Scrolling comes before the first marker is read, so the result refers to the window after the
  // move.
  if (vPoint.y < 0) ScrollRowUp();
  txtClampMarker(*tc_ptmFirstVisible);
  txtClampMarker(*tc_ptmLastVisible);
  const CTextMarker &tmFirst = *tc_ptmFirstVisible;
  iLine = tmFirst.tm_iHardLine;
  if (LineAt(*ptxt, tmFirst.tm_iHardLine).hl_strLine.Length() == 0) return TRUE;

  SLONG slTop = 0;
  const INDEX iLastLine = std::min(tc_ptmLastVisible->tm_iHardLine, LineCount(*ptxt) - 1);
  for (INDEX i = tmFirst.tm_iHardLine; i <= iLastLine; i++) {
    const CTextLineLayout tll = GetLineLayout(i);
    if (i == tmFirst.tm_iHardLine) {
      slTop = -SLONG(tll.tll_avCharacters[std::min(tmFirst.tm_iCharacter, tll.tll_avCharacters.Count() - 1)].y);
    }
    const SLONG slBottom = slTop + SLONG(tll.tll_vSize.y);
    if (slBottom >= vPoint.y) {
      iLine = i;
      const FLOAT fY = FLOAT(vPoint.y - slTop);
      FLOAT fBest = 0.0f;
      iColumn = 0;
      for (INDEX c = 0; c < tll.tll_avCharacters.Count(); c++) {
        const Vector2f &v = tll.tll_avCharacters[c];
        // Rows that start below the point are no candidates. For a point above the window this
        // ends the search at once and leaves column 0.
        if (v.y > fY) break;
        // Distances are measured to the characters' top left corners, so the right half of a
        // character leads to the next one. With corners at 0, 8 and 16, a point at x = 13 is
        // nearest to 16 and gives column 2.
        const FLOAT fDistance = std::fabs(v.x - fX) + std::fabs(v.y - fY);
        if (c == 0 || fDistance < fBest) {
          fBest = fDistance;
          iColumn = c;
        }
      }
      return TRUE;
    }
    slTop = slBottom;
  }
  // The position is read before the scroll, so it is the end of the window as it was when the
  // point was tested.
  iLine = tc_ptmLastVisible->tm_iHardLine;
  iColumn = tc_ptmLastVisible->tm_iCharacter;
  tc_bCaretShown = TRUE;
  ScrollRowDown();
  return TRUE;
}

// ---- Sizes --------------------------------------------------------------------------------------------------

Vector2f CTextControl::GetTextSize() const {
  if (GetText() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {0.0f, 0.0f};
  }
  const CText *ptxt = LinedText();
  if (ptxt == nullptr) return {0.0f, 0.0f};
  Vector2f vSize{0.0f, 0.0f};
  if (!tc_bWordWrap) {
    // Unwrapped sizes do not depend on the control's width and are kept up to date incrementally.
    // Wrapped ones do, so the loop below goes through the layouts again on each query.
    const_cast<CTextControl *>(this)->UpdateLineSizes();
    return {tc_fSizesWidth, tc_fSizesHeight};
  }
  for (INDEX i = 0; i < LineCount(*ptxt); i++) {
    const CTextLineLayout tll = GetLineLayout(i);
    vSize.x = std::max(vSize.x, tll.tll_vSize.x);
    vSize.y += tll.tll_vSize.y;
  }
  return vSize;
}

Vector2l CTextControl::CalculateLogicalSize(const Box2l &) {
  if (tc_bWordWrap || GetText() == nullptr) return {0, 0};
  // Only the width is reported: sideways the control scrolls by its physical offset, while up and
  // down it moves its visible-row markers.
  return {SLONG(GetTextSize().x), 0};
}

SLONG CTextControl::GetPreferredWidth() {
  if (GetText() == nullptr) return tc_iLeftMargin;
  return SLONG(FLOAT(tc_iLeftMargin) + GetTextSize().x);
}

SLONG CTextControl::GetPreferredHeight() {
  if (GetText() == nullptr) return 0;
  return SLONG(GetTextSize().y);
}

// ---- Painting -----------------------------------------------------------------------------------------------

namespace {

void DrawCaret(FLOAT fX, FLOAT fY, FLOAT fHeight) {
  // Two pixels wide, from one left of the position: at x = 8 it covers columns 7 and 8.
  gfuClearRectangle(PIX(SLONG(fX) - 1), PIX(SLONG(fY)), 2, PIX(SLONG(fHeight)), 0);
}

} // namespace

BOOL CTextControl::OnPaint(CDrawPort *pdp) {
  const CTextControlPreferences *ptcp = guiGetTextControlPreferences();
  gfuBeginDrawPort(pdp, TRUE);
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  // An opaque background looks the same cleared as blended, and a clear costs a fraction of a fill.
  const COLOR colBack = ptcp->tcp_colNormalBackColor;
  if ((colBack >> 24) == 0xFF) gfuClearDrawPort(colBack);
  else gfuFillDrawPort(colBack);
  const CText *ptxt = LinedText();
  if (ptxt != nullptr && ptxt->IsEmpty()) {
    if (tc_bCaretShown) DrawCaret(FLOAT(tc_iLeftMargin), 0.0f, GetLineHeight(GetAttributeFont(0)));
  } else if (ptxt != nullptr) {
    // The text may have shrunk since the markers were set, and the first one is used below as an
    // index into the layout.
    txtClampMarker(*tc_ptmFirstVisible);
    txtClampMarker(*tc_ptmLastVisible);
    txtClampMarker(*tc_ptmAnchor);
    txtClampMarker(*tc_ptmCaret);
    const CTextMarker &tmFirst = *tc_ptmFirstVisible;
    if (LineAt(*ptxt, tmFirst.tm_iHardLine).hl_strLine.Length() > 0) {
      const INDEX iLastLine = std::min(tc_ptmLastVisible->tm_iHardLine, LineCount(*ptxt) - 1);
      // One hard line more than the window holds, because LinesPerPage drops a partial row and the
      // strip at the bottom would otherwise stay blank.
      const INDEX iPaintTo = std::min(iLastLine + 1, LineCount(*ptxt) - 1);
      FLOAT fY = 0.0f;
      const FLOAT fWrapWidth = GetWrapWidth();
      for (INDEX iLine = tmFirst.tm_iHardLine; iLine <= iPaintTo; iLine++) {
        // Painting a line lays out nothing, so the cached layout stays in place meanwhile.
        const CTextLineLayout &tll = CachedLayout(iLine, fWrapWidth);
        if (iLine == tmFirst.tm_iHardLine) fY = -tll.tll_avCharacters[tmFirst.tm_iCharacter].y;
        PaintLine(iLine, tll, FLOAT(tc_iLeftMargin), fY);
        fY += tll.tll_vSize.y;
      }
    }
  }
  gfuSetBlendType(GFU_BT_OPAQUE);
  gfuPopDrawPort();
  return TRUE;
}

// Draws a line run by run. A run has one font and one selection state and lies on a single row, so
// one origin and one string are enough for it.
void CTextControl::PaintLine(INDEX iLine, const CTextLineLayout &tll, FLOAT fX, FLOAT fY) {
  const CText &txt = *GetText();
  const CTextControlPreferences *ptcp = guiGetTextControlPreferences();
  const CHardLine &hl = LineAt(txt, iLine);
  const char *pch = hl.hl_strLine.ConstData();
  const INDEX ctChars = tll.tll_avCharacters.Count();
  const CTextMarker &tmCaret = *tc_ptmCaret;
  const BOOL bLastLine = iLine == LineCount(txt) - 1;
  const BOOL bCaretAtEnd = txtIsAtEnd(tmCaret);

  if (ctChars == 0) {
    // An empty line has no run to carry the caret, so it is drawn here, at the line's origin.
    if (tc_bCaretShown && bCaretAtEnd && bLastLine) DrawCaret(fX, fY, GetLineHeight(GetAttributeFont(0)));
    return;
  }
  const INDEX ctRuns = tll.tll_aiRunStarts.Count();
  for (INDEX iRun = 0; iRun < ctRuns; iRun++) {
    const INDEX iStart = tll.tll_aiRunStarts[iRun];
    const INDEX iEnd = iRun + 1 < ctRuns ? tll.tll_aiRunStarts[iRun + 1] : ctChars;
    if (iEnd <= iStart) continue;
    const Vector2f vOrigin{fX + tll.tll_avRunPositions[iRun].x, fY + tll.tll_avRunPositions[iRun].y};
    INDEX iAttribute = AttributeAt(hl, iStart);
    // The same fallback as in GetAttributeFont, so font and colours come from the same attribute.
    if (iAttribute >= txt.txt_aatAttributes.Count()) iAttribute = 0;
    CFontInstance *pfi = GetAttributeFont(iAttribute);
    gfuSetFont(pfi);
    const BOOL bSelected = IsInSelection(iLine, iStart);
    // Within a selection the line end is drawn as a space, which gives it a width and makes the
    // selected line break visible in the highlight.
    const std::string strDrawn = DrawnText(pch + iStart, iEnd - iStart, bSelected);
    const Vector3f vPen{vOrigin.x, vOrigin.y, 0.0f};
    if (bSelected) {
      const Vector2f vSize = gfuGetTextExtent(strDrawn.c_str(), pfi);
      const Box3f box = Box3f::FromCorners({FLOAT(SLONG(vOrigin.x)), FLOAT(SLONG(vOrigin.y)), 0.0f},
                                           {FLOAT(SLONG(vOrigin.x + vSize.x)), FLOAT(SLONG(vOrigin.y + vSize.y)), 0.0f});
      const COLOR col = ptcp->tcp_colSelectedTextBackColor;
      gfuFillRectangle(box, col, col, col, col);
      gfuPutText(strDrawn.c_str(), vPen, ptcp->tcp_colSelectedTextColor);
    } else {
      const CAttributes atDefault;
      const CAttributes &at = txt.txt_aatAttributes.Count() > 0 ? txt.txt_aatAttributes[iAttribute] : atDefault;
      // Paper in the normal background colour needs no rectangle, since OnPaint has already
      // covered the control with it.
      if (at.at_colPaper != ptcp->tcp_colNormalBackColor) {
        const Vector2f vSize = gfuGetTextExtent(strDrawn.c_str(), pfi);
        const Box3f box = Box3f::FromCorners({FLOAT(SLONG(vOrigin.x)), FLOAT(SLONG(vOrigin.y)), 0.0f},
                                             {FLOAT(SLONG(vOrigin.x + vSize.x)), FLOAT(SLONG(vOrigin.y + vSize.y)), 0.0f});
        gfuFillRectangle(box, at.at_colPaper, at.at_colPaper, at.at_colPaper, at.at_colPaper);
      }
      gfuPutText(strDrawn.c_str(), vPen, at.at_colInk);
    }
    // A caret on a character coincides with a run start, because LayoutLine opens a run there. It
    // is drawn after the run's background, which would otherwise cover it.
    if (tc_bCaretShown && tmCaret.tm_iHardLine == iLine && tmCaret.tm_iCharacter == iStart) {
      DrawCaret(vOrigin.x, vOrigin.y, GetLineHeight(pfi));
    }
  }
  // The end of the text lies behind the last character and matches no run start, so this case is
  // drawn separately, by the same reckoning as in GetCaretPixelPosition.
  if (tc_bCaretShown && bCaretAtEnd && bLastLine) {
    const Vector2f &v = tll.tll_avCharacters[ctChars - 1];
    CFontInstance *pfi = GetAttributeFont(AttributeAt(hl, ctChars - 1));
    DrawCaret(fX + v.x + CharacterWidth(pfi, pch[ctChars - 1]), fY + v.y, GetLineHeight(pfi));
  }
}
