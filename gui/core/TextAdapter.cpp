/*
 * Composes a text from its source and modifiers, breaks it into positioned lines and paints them.
 * Setters only store a value and clear validity flags; the work waits until a size, the text or a
 * painting is asked for. UpdateLayout then brings the composed text up to date and hands it to
 * CLayout, which gathers characters in a shared buffer, closes them into lines and finally shifts
 * the whole block vertically. Whatever makes the text stale makes the layout stale too, while a
 * new font, box or alignment keeps the composed text.
 */
#include "gui/core/TextAdapter.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/Font.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(GNodeAlignH)
  MD_VALUE(GNAH_LEFT)
  MD_VALUE(GNAH_CENTER)
  MD_VALUE(GNAH_RIGHT)
MD_END_ENUM();

MD_BEGIN_ENUM(GNodeAlignV)
  MD_VALUE(GNAV_TOP)
  MD_VALUE(GNAV_CENTER)
  MD_VALUE(GNAV_BOTTOM)
MD_END_ENUM();

MD_BEGIN_CLASS(CGNodeAlign, void, 1, MDO_CREATABLE)
  MD_MEMBER(gna_gnah, "1")
  MD_MEMBER(gna_gnav, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CTextLine, void, 1, MDO_CREATABLE)
  MD_MEMBER(tl_strText, "1")
  MD_MEMBER(tl_vSize, "2")
  MD_MEMBER(tl_vOffset, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(TextModifier, void, 1, MDO_CREATABLE)
  MD_MEMBER(tm_idModifier, "1")
  MD_MEMBER(tm_strText, "2")
  MD_MEMBER(tm_iPriority, "3")
  MD_MEMBER(tm_bPrefix, "4").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_CLASS(CTextAdapterImp, void, 1, MDO_CREATABLE)
  MD_MEMBER(tai_ulFlags, "1")
  MD_MEMBER(tai_idFont, "2")
  MD_MEMBER(tai_idColor, "3")
  MD_MEMBER(tai_idAcclrColor, "4")
  MD_MEMBER(tai_boxClient, "5")
  MD_MEMBER(tai_boxMargin, "6")
  MD_MEMBER(tai_gnaAlign, "7")
  MD_MEMBER(tai_strSourceText, "8")
  MD_MEMBER(tai_strModifiedText, "9")
  MD_MEMBER(tai_vLinesSize, "10")
  MD_MEMBER(tai_atlLines, "11")
  MD_MEMBER(tai_ctmModifiers, "12").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CTextAdapter, void, 1, MDO_CREATABLE)
  MD_MEMBER(ta_tai, "1")
MD_END_CLASS();

namespace {

// Its minimum lies above its maximum, so IsValidBox refuses it: multi-line and ellipsis texts get
// no lines before a client box is set. It also differs from every proper box, so the first
// SetClientBox with one takes effect.
constexpr Box2l INVALID_BOX = {0x7FFFFFFF, 0x7FFFFFFF, SLONG(0x80000000), SLONG(0x80000000)};
constexpr WCHAR LINE_FEED = 10;
// Measured and drawn in place of a line feed when the text is not multi-line, which keeps such a
// text on one line.
constexpr WCHAR LINE_FEED_STAND_IN = 7;

// One pending character with its advance. The advance is a full 32-bit value: a glyph may be wider than a
// byte can tell.
struct CPendingChar {
  WCHAR pc_wch = 0;
  SLONG pc_slAdvance = 0;
};

// The working storage of layout, shared by every adapter (main thread only).
struct CLayoutBuffer {
  CStaticStackArray<CPendingChar> lb_apc;
  // Kept equal to the sum of the advances in lb_apc: a step that adds or drops characters must
  // adjust it as well, since wrapping and line sizes rely on it.
  SLONG lb_slWidth = 0;
  SLONG lb_slLineHeight = 0;
};

CLayoutBuffer &Buffer() {
  static CLayoutBuffer s_lb;
  return s_lb;
}

void PopAll(CStaticStackArray<CPendingChar> &apc) {
  while (apc.Count() > 0) apc.Delete(apc.Count() - 1);
}

BOOL IsValidBox(const Box2l &box) { return box.x0 <= box.x1 && box.y0 <= box.y1; }

// Positions are summed in 64 bits because a client box may reach 0x7FFFFFFF; a result beyond 32
// bits stops at the end of the range instead of wrapping to the other sign.
SLONG Clamp(SQUAD sq) {
  return SLONG(std::clamp<SQUAD>(sq, SQUAD(-0x7FFFFFFF) - 1, SQUAD(0x7FFFFFFF)));
}

// Lays out one adapter's text: its state and the text's font for one pass.
class CLayout {
public:
  CLayout(CTextAdapterImp &tai, const CFontInstance &fi) : ly_tai(tai), ly_fi(fi) {}

  // Goes through the text once, gathering characters until a line feed, the lack of room or the
  // end closes a line. EndLine adds to the adapter's lines and size, so both must be empty
  // beforehand, as UpdateLayout leaves them.
  void Run(const CString &strText) {
    CLayoutBuffer &lb = Buffer();
    PopAll(lb.lb_apc);
    lb.lb_apc.ssa_ctGrowStep = 256;
    lb.lb_slWidth = 0;
    const CFont *pf = ly_fi.fi_pfFont.Get();
    // The fraction is cut off: a cell height of 15 at scale 1.5 gives 22. An instance without a
    // font gives lines of height 0.
    lb.lb_slLineHeight = pf != nullptr ? SLONG(FLOAT(pf->fnt_pixScrCellHeight) * ly_fi.fi_fScale) : 0;

    const ULONG ulFlags = ly_tai.tai_ulFlags;
    const Box2l &boxClient = ly_tai.tai_boxClient;
    const Box2l &boxMargin = ly_tai.tai_boxMargin;
    // The width left between the side margins: a client box from 0 to 100 with margins 4 and 6
    // leaves 90.
    const SQUAD sqRoom = SQUAD(boxClient.x1) - boxClient.x0 - boxMargin.x0 - boxMargin.x1;
    if (ulFlags & (TAF_MULTILINE | TAF_ELLIPSIS)) {
      // Returning here skips AlignVertically too, so the size stays 0 by 0 without the margins. A
      // text with neither flag is laid out whatever the box.
      if (!IsValidBox(boxClient) || sqRoom <= 0) return;
    }
    const BOOL bMultiLine = (ulFlags & TAF_MULTILINE) != 0;
    // The wrap flags have no effect unless TAF_MULTILINE is set as well.
    const BOOL bWrap = bMultiLine && (ulFlags & (TAF_WORD_WRAP | TAF_CHAR_WRAP)) != 0;
    const BOOL bEllipsis = (ulFlags & TAF_ELLIPSIS) != 0;
    const BOOL bMarks = (ulFlags & TAF_ACCELERATORS) != 0;

    const char *str = strText.ConstData();
    const INDEX ctBytes = strLen(str);
    INDEX iByte = 0;
    BOOL bCutLine = FALSE; // the ellipsis cut the line: it is a line even when nothing of it was left
    while (iByte < ctBytes) {
      const INDEX iBefore = iByte;
      WCHAR wch = WCHAR(strDecodeUTF8(str, iByte));
      // If the decoder leaves the index where it was, stepping over one byte keeps the loop from
      // running forever.
      if (iByte == iBefore) iByte++;
      // An empty line counts, but a closing line feed opens no further one: "a\n\nb" gives three
      // lines and "a\n" gives one.
      if (wch == LINE_FEED && bMultiLine) {
        EndLine();
        bCutLine = FALSE;
        continue;
      }
      if (wch == LINE_FEED) wch = LINE_FEED_STAND_IN;
      SLONG slAdvance = Advance(wch);
      // A mark takes no width but stays in the line for the drawing. In "A&&B" the first '&' is
      // followed by another and keeps its width, the second gets 0, so the pair measures as one
      // character.
      if (wch == '&' && bMarks && str[iByte] != '&' && str[iByte] != '\n' && str[iByte] != 0) slAdvance = 0;

      if (bWrap && SQUAD(lb.lb_slWidth) + slAdvance > sqRoom) {
        // The space that overflows ends the line and is dropped. With a room of 30 and advances of
        // 10, "abc def" becomes "abc" and "def".
        if (wch == ' ') {
          EndLine();
          continue;
        }
        // A character wider than the whole room starts no empty line of its own.
        if (lb.lb_apc.Count() > 0) {
          if (ulFlags & TAF_CHAR_WRAP) {
            EndLine();
          } else {
            WordWrap();
          }
        }
        Append(wch, slAdvance);
        continue;
      }
      if (bEllipsis && SQUAD(lb.lb_slWidth) + slAdvance > sqRoom) {
        Ellipsis(sqRoom);
        bCutLine = TRUE;
        // The rest of the line is left out: up to the next line feed, which ends the line, or to the end.
        while (iByte < ctBytes && !(bMultiLine && str[iByte] == '\n')) iByte++;
        if (iByte < ctBytes) {
          // The line feed is consumed here, so the main loop does not meet it and end the same
          // line twice. Searching for it by bytes works because UTF-8 never uses that byte inside
          // a longer character.
          iByte++;
          EndLine();
          bCutLine = FALSE;
        }
        continue;
      }
      Append(wch, slAdvance);
    }
    // The last line usually has no line feed to close it. AlignVertically must come after it,
    // since it needs the height of all lines.
    if (lb.lb_apc.Count() > 0 || bCutLine) EndLine();
    AlignVertically();
  }

private:
  // Each advance is cut to whole pixels before it is added: two characters of width 7 at scale 1.5
  // and aspect 1 take 10 each, 20 together and not 21.
  SLONG Advance(WCHAR wch) const {
    const FLOAT fScaleX = ly_fi.fi_fScale * ly_fi.fi_fAspect;
    return SLONG(FLOAT(ly_fi.GetCharacter(INDEX(wch)).fc_ulScrCellWidth) * fScaleX);
  }

  void Append(WCHAR wch, SLONG slAdvance) {
    CLayoutBuffer &lb = Buffer();
    lb.lb_apc.Push(CPendingChar{wch, slAdvance});
    lb.lb_slWidth += slAdvance;
  }

  // Turns the pending characters, possibly none, into a line below the previous one, then empties
  // the buffer for the next line.
  void EndLine() {
    CLayoutBuffer &lb = Buffer();
    CString strLine;
    for (const CPendingChar &pc : lb.lb_apc) {
      // A UTF-8 character takes at most four bytes; the fifth holds the closing zero.
      char ach[5] = {0, 0, 0, 0, 0};
      INDEX iByte = 0;
      strEncodeUTF8(pc.pc_wch, ach, iByte);
      ach[iByte] = 0;
      strLine += ach;
    }
    CStaticStackArray<CTextLine> &atl = ly_tai.tai_atlLines;
    CTextLine tl;
    tl.tl_strText = strLine;
    tl.tl_vSize = Vector2l{lb.lb_slWidth, lb.lb_slLineHeight};
    if (atl.Count() == 0) {
      tl.tl_vOffset.y = 0;
    } else {
      const CTextLine &tlPrevious = atl[atl.Count() - 1];
      tl.tl_vOffset.y = tlPrevious.tl_vOffset.y + tlPrevious.tl_vSize.y;
    }
    const Box2l &boxClient = ly_tai.tai_boxClient;
    const Box2l &boxMargin = ly_tai.tai_boxMargin;
    const SQUAD sqW = SQUAD(boxClient.x1) - boxClient.x0;
    const SQUAD sqWidth = lb.lb_slWidth;
    // A line too wide for the box starts at the left margin whatever the alignment, so its
    // beginning stays in view. Offsets are relative to the box's left side; boxClient.x0 is not
    // added.
    if (SQUAD(boxMargin.x0) + sqWidth + boxMargin.x1 > sqW) {
      tl.tl_vOffset.x = boxMargin.x0;
    } else {
      switch (ly_tai.tai_gnaAlign.gna_gnah) {
      // Centring uses the whole client width, not the room between the margins: a width of 40 in a
      // box of 100 starts at 30, even with unequal margins.
      case GNAH_CENTER: tl.tl_vOffset.x = Clamp((sqW - sqWidth) / 2); break;
      case GNAH_RIGHT: tl.tl_vOffset.x = Clamp(sqW - sqWidth - boxMargin.x1); break;
      default: tl.tl_vOffset.x = boxMargin.x0; break;
      }
    }
    atl.Push(tl);
    Vector2l &vSize = ly_tai.tai_vLinesSize;
    vSize.x = std::max(vSize.x, lb.lb_slWidth);
    vSize.y += lb.lb_slLineHeight;
    PopAll(lb.lb_apc);
    lb.lb_slWidth = 0;
  }

  // Breaks the pending line at its last space or after its last backslash, whichever is later (not at its
  // first character): the words after it start the next line, without the space. A path longer than a line
  // ("HKEY_CURRENT_USER\Software\...") breaks between its names, not inside one; only a line without either
  // breaks where it overflows.
  void WordWrap() {
    CLayoutBuffer &lb = Buffer();
    CStaticStackArray<CPendingChar> &apc = lb.lb_apc;
    INDEX iBreak = -1;
    INDEX ctDropped = 0;
    for (INDEX i = apc.Count() - 1; i >= 1; i--) {
      if (apc[i].pc_wch == ' ' || apc[i].pc_wch == '\\') {
        // A space moves to the carried part and is dropped there, while a backslash stays on the
        // closed line: "ab cd" splits into "ab" and "cd", "ab\cd" into "ab\" and "cd". After a
        // backslash at the very end iBreak equals the count and nothing is carried over.
        iBreak = apc[i].pc_wch == ' ' ? i : i + 1;
        ctDropped = apc[i].pc_wch == ' ' ? 1 : 0;
        break;
      }
    }
    if (iBreak < 0) {
      EndLine();
      return;
    }
    // The tail is copied first because EndLine empties the shared buffer. Its advances leave the
    // width before that call, so the closed line is recorded without them; Append adds them again
    // for the new line.
    CStaticStackArray<CPendingChar> apcMoved;
    for (INDEX i = iBreak; i < apc.Count(); i++) {
      apcMoved.Push(apc[i]);
      lb.lb_slWidth -= apc[i].pc_slAdvance;
    }
    while (apc.Count() > iBreak) apc.Delete(apc.Count() - 1);
    EndLine();
    for (INDEX i = ctDropped; i < apcMoved.Count(); i++) Append(apcMoved[i].pc_wch, apcMoved[i].pc_slAdvance);
  }

  // Drops characters from the end until three dots fit. With a room of 50 and advances of 10, a
  // pending "abcde" shrinks to "ab" and becomes "ab...".
  void Ellipsis(SQUAD sqRoom) {
    CLayoutBuffer &lb = Buffer();
    CStaticStackArray<CPendingChar> &apc = lb.lb_apc;
    const SLONG slDot = Advance('.');
    while (apc.Count() > 0 && SQUAD(lb.lb_slWidth) + 3 * SQUAD(slDot) > sqRoom) {
      lb.lb_slWidth -= apc[apc.Count() - 1].pc_slAdvance;
      apc.Delete(apc.Count() - 1);
    }
    // When no character is left the dots are omitted too; Run still records the empty line through
    // bCutLine.
    if (apc.Count() == 0) return;
    for (INDEX i = 0; i < 3; i++) Append('.', slDot);
  }

  void AlignVertically() {
    CStaticStackArray<CTextLine> &atl = ly_tai.tai_atlLines;
    const Box2l &boxClient = ly_tai.tai_boxClient;
    const Box2l &boxMargin = ly_tai.tai_boxMargin;
    SQUAD sqTotal = 0;
    for (const CTextLine &tl : atl) sqTotal += tl.tl_vSize.y;
    const SQUAD sqH = SQUAD(boxClient.y1) - boxClient.y0;
    SQUAD sqShift = boxMargin.y0;
    // A block too tall for the box starts at the top margin, which keeps its first line in view.
    // Otherwise, two lines of 16 centred in a height of 100 are shifted by 34 and start at 34 and
    // 50.
    if (SQUAD(boxMargin.y0) + sqTotal + boxMargin.y1 <= sqH) {
      switch (ly_tai.tai_gnaAlign.gna_gnav) {
      case GNAV_CENTER: sqShift = (sqH - sqTotal) / 2; break;
      case GNAV_BOTTOM: sqShift = sqH - boxMargin.y1 - sqTotal; break;
      default: break;
      }
    }
    for (CTextLine &tl : atl) tl.tl_vOffset.y = Clamp(tl.tl_vOffset.y + sqShift);
    Vector2l &vSize = ly_tai.tai_vLinesSize;
    // The margins join the size only now, once for the whole block, because EndLine was still
    // comparing and summing bare line sizes.
    vSize.x = Clamp(SQUAD(vSize.x) + boxMargin.x0 + boxMargin.x1);
    vSize.y = Clamp(SQUAD(vSize.y) + boxMargin.y0 + boxMargin.y1);
  }

  CTextAdapterImp &ly_tai;
  const CFontInstance &ly_fi;
};

} // namespace

CTextAdapterImp::CTextAdapterImp() {
  tai_boxClient = INVALID_BOX;
  tai_gnaAlign.gna_gnah = GNAH_LEFT;
  tai_gnaAlign.gna_gnav = GNAV_CENTER;
  tai_atlLines.ssa_ctGrowStep = 16;
}

// The modifiers are held by pointer and owned here: AddModifier allocates them, and those that
// RemoveModifier has not freed go with the adapter.
CTextAdapterImp::~CTextAdapterImp() { tai_ctmModifiers.DeleteAll(); }

CTextAdapter::CTextAdapter() : ta_tai(memNew<CTextAdapterImp>()) {}

CTextAdapter::~CTextAdapter() { memDelete(ta_tai); }

// Like the other setters it returns TRUE only for a real change; setting an equal text keeps the
// composed text and the layout.
BOOL CTextAdapter::SetText(const CString &strText) {
  if (ta_tai->tai_strSourceText == strText) return FALSE;
  ta_tai->tai_strSourceText = strText;
  ta_tai->tai_ulFlags &= ~(TAF_LAYOUT_VALID | TAF_TEXT_VALID);
  ta_tai->tai_strModifiedText = "";
  return TRUE;
}

BOOL CTextAdapter::SetFont(IDENT idFont) {
  if (ta_tai->tai_idFont == idFont) return FALSE;
  ta_tai->tai_idFont = idFont;
  ta_tai->tai_ulFlags &= ~TAF_LAYOUT_VALID;
  return TRUE;
}

// Colours do not affect measuring and are read at each painting, so the layout stays valid.
BOOL CTextAdapter::SetColor(IDENT idColor) {
  if (ta_tai->tai_idColor == idColor) return FALSE;
  ta_tai->tai_idColor = idColor;
  return TRUE;
}

BOOL CTextAdapter::SetAcceleratorColor(IDENT idColor) {
  if (ta_tai->tai_idAcclrColor == idColor) return FALSE;
  ta_tai->tai_idAcclrColor = idColor;
  return TRUE;
}

BOOL CTextAdapter::SetAlignment(const CGNodeAlign &gna) {
  if (ta_tai->tai_gnaAlign == gna) return FALSE;
  ta_tai->tai_gnaAlign = gna;
  ta_tai->tai_ulFlags &= ~TAF_LAYOUT_VALID;
  return TRUE;
}

CGNodeAlign CTextAdapter::GetAlignment() const { return ta_tai->tai_gnaAlign; }

namespace {

// Sets and clears bits of the flags; a change makes the layout stale.
BOOL ChangeFlags(CTextAdapterImp &tai, ULONG ulSet, ULONG ulClear) {
  // Clearing comes before setting, so a bit present in both masks ends up set.
  const ULONG ulNew = (tai.tai_ulFlags & ~ulClear) | ulSet;
  if (ulNew == tai.tai_ulFlags) return FALSE;
  tai.tai_ulFlags = ulNew & ~ULONG(TAF_LAYOUT_VALID);
  return TRUE;
}

} // namespace

BOOL CTextAdapter::SetMultiLine(BOOL bOn) {
  return bOn ? ChangeFlags(*ta_tai, TAF_MULTILINE, 0) : ChangeFlags(*ta_tai, 0, TAF_MULTILINE);
}

// Wrapping and the ellipsis are rival answers to a line that is too long, so turning one on clears
// the other. Turning it off clears its own bit only and does not bring the other back.
BOOL CTextAdapter::SetWordWrap(BOOL bOn) {
  return bOn ? ChangeFlags(*ta_tai, TAF_WORD_WRAP, TAF_CHAR_WRAP | TAF_ELLIPSIS)
             : ChangeFlags(*ta_tai, 0, TAF_WORD_WRAP);
}

BOOL CTextAdapter::SetEllipsis(BOOL bOn) {
  return bOn ? ChangeFlags(*ta_tai, TAF_ELLIPSIS, TAF_WORD_WRAP | TAF_CHAR_WRAP)
             : ChangeFlags(*ta_tai, 0, TAF_ELLIPSIS);
}

BOOL CTextAdapter::SetAcceleratorMode(BOOL bMarks, BOOL bHighlight) {
  const ULONG ulSet = (bMarks ? ULONG(TAF_ACCELERATORS) : 0) | (bHighlight ? ULONG(TAF_HIGHLIGHT_ACCEL) : 0);
  // Both bits are written in one call, the ones not asked for being cleared, so the result tells
  // whether either of them changed.
  return ChangeFlags(*ta_tai, ulSet, (TAF_ACCELERATORS | TAF_HIGHLIGHT_ACCEL) & ~ulSet);
}

// Paint calls this every time; the comparison is what spares an unchanged size a new layout.
BOOL CTextAdapter::SetClientBox(const Box2l &box) {
  const Box2l &boxOld = ta_tai->tai_boxClient;
  if (boxOld.x0 == box.x0 && boxOld.y0 == box.y0 && boxOld.x1 == box.x1 && boxOld.y1 == box.y1) return FALSE;
  ta_tai->tai_boxClient = box;
  ta_tai->tai_ulFlags &= ~TAF_LAYOUT_VALID;
  return TRUE;
}

BOOL CTextAdapter::SetMargin(const Box2l &boxMargin) {
  const Box2l &boxOld = ta_tai->tai_boxMargin;
  if (boxOld.x0 == boxMargin.x0 && boxOld.y0 == boxMargin.y0 && boxOld.x1 == boxMargin.x1 &&
      boxOld.y1 == boxMargin.y1) {
    return FALSE;
  }
  ta_tai->tai_boxMargin = boxMargin;
  ta_tai->tai_ulFlags &= ~TAF_LAYOUT_VALID;
  return TRUE;
}

// Each modifier wraps the result of those before it, so later ones lie further out. "Map" with the
// prefix "Tools" and the suffix "Edited" becomes "Tools - Map - Edited".
void CTextAdapter::UpdateModifiedText() {
  CTextAdapterImp &tai = *ta_tai;
  if (tai.tai_ulFlags & TAF_TEXT_VALID) return;
  CString str = tai.tai_strSourceText;
  for (const TextModifier *ptm : tai.tai_ctmModifiers) {
    // With nothing to join to, the modifier stands alone, without a separator.
    if (str.Length() == 0) {
      str = ptm->tm_strText;
    } else if (ptm->tm_bPrefix) {
      str = strPrintF("%1 - %2", ptm->tm_strText, str);
    } else {
      str = strPrintF("%1 - %2", str, ptm->tm_strText);
    }
  }
  tai.tai_strModifiedText = str;
  tai.tai_ulFlags |= TAF_TEXT_VALID;
}

CString CTextAdapter::GetText() {
  UpdateModifiedText();
  return ta_tai->tai_strModifiedText;
}

BOOL CTextAdapter::HasModifier(IDENT idModifier) const {
  for (const TextModifier *ptm : ta_tai->tai_ctmModifiers) {
    if (ptm->tm_idModifier == idModifier) return TRUE;
  }
  return FALSE;
}

// The identifier is the modifier's key, and a second one under it is refused and reported. To
// change a modifier's text, remove it and add it again.
BOOL CTextAdapter::AddModifier(const CString &strText, IDENT idModifier, INDEX iPriority, BOOL bPrefix) {
  if (HasModifier(idModifier)) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  TextModifier *ptm = memNew<TextModifier>();
  ptm->tm_idModifier = idModifier;
  ptm->tm_strText = strText;
  ptm->tm_iPriority = iPriority;
  ptm->tm_bPrefix = bPrefix;
  ta_tai->tai_ctmModifiers.Add(ptm);
  ta_tai->tai_ulFlags &= ~(TAF_TEXT_VALID | TAF_LAYOUT_VALID);
  ta_tai->tai_strModifiedText = "";
  return TRUE;
}

BOOL CTextAdapter::AddPrefix(const CString &strText, IDENT idModifier, INDEX iPriority) {
  return AddModifier(strText, idModifier, iPriority, TRUE);
}

BOOL CTextAdapter::AddSuffix(const CString &strText, IDENT idModifier, INDEX iPriority) {
  return AddModifier(strText, idModifier, iPriority, FALSE);
}

BOOL CTextAdapter::RemoveModifier(IDENT idModifier) {
  for (TextModifier *ptm : ta_tai->tai_ctmModifiers) {
    if (ptm->tm_idModifier != idModifier) continue;
    // The container changes during its own loop, so the method must return without another step.
    // One match is enough, since AddModifier admits no duplicates.
    ta_tai->tai_ctmModifiers.Remove(ptm);
    memDelete(ptm);
    ta_tai->tai_ulFlags &= ~(TAF_TEXT_VALID | TAF_LAYOUT_VALID);
    ta_tai->tai_strModifiedText = "";
    return TRUE;
  }
  return FALSE;
}

void CTextAdapter::UpdateLayout() {
  CTextAdapterImp &tai = *ta_tai;
  if (tai.tai_ulFlags & TAF_LAYOUT_VALID) return;
  tai.tai_atlLines.Clear();
  tai.tai_vLinesSize = Vector2l{0, 0};
  UpdateModifiedText();
  // Set before the early returns: an empty text or a missing font counts as a finished layout
  // without lines, and is not tried again until a change clears the flag.
  tai.tai_ulFlags |= TAF_LAYOUT_VALID;
  if (tai.tai_idFont.IsEmpty() || tai.tai_strModifiedText.Length() == 0) return;
  const CFontInstance *pfi = guiGetFont(tai.tai_idFont);
  if (pfi == nullptr) {
    if (!guiIsUnreadableSkinFile(tai.tai_idFont)) DBG_CODEGUARD_ONCE();
    return;
  }
  CLayout(tai, *pfi).Run(tai.tai_strModifiedText);
}

// The result depends on the client box set last, as wrapped text is measured at that box's width.
// It includes the margins once a layout has run.
Vector2l CTextAdapter::GetLinesSize() {
  UpdateLayout();
  return ta_tai->tai_vLinesSize;
}

// Measures in a practically endless box, so that only line feeds break the text. That box stays
// set afterwards; the next Paint replaces it with its own and lays out anew.
Vector2l CTextAdapter::GetPreferredSize() {
  SetClientBox(Box2l{0, 0, 0x7FFFFFFF, 0x7FFFFFFF});
  return GetLinesSize();
}

void CTextAdapter::Paint(CDrawPort *pdp, IDENT idColor, IDENT idAcclrColor, BOOL bDisabled) {
  if (pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  SetClientBox(Box2l{0, 0, pdp->GetWidth(), pdp->GetHeight()});
  UpdateLayout();
  CTextAdapterImp &tai = *ta_tai;
  // Checked after the layout, so the box and the lines are current even when nothing is drawn.
  if (tai.tai_idFont.IsEmpty() || idColor.IsEmpty()) return;
  const BOOL bMarks = (tai.tai_ulFlags & TAF_ACCELERATORS) != 0;
  const BOOL bHighlight = (tai.tai_ulFlags & TAF_HIGHLIGHT_ACCEL) != 0;
  for (const CTextLine &tl : tai.tai_atlLines) {
    // Lines with marks still contain their '&' characters, which the layout gave no width, so they
    // need the formatted drawing. Without marks '&' is an ordinary character in both places.
    if (bMarks) {
      guiDrawFormattedText(pdp, tl.tl_vOffset.x, tl.tl_vOffset.y, tai.tai_idFont, tl.tl_strText.ConstData(), idColor,
                           idAcclrColor, bHighlight, !bDisabled, FALSE);
    } else {
      guiDrawText(pdp, tl.tl_vOffset.x, tl.tl_vOffset.y, tai.tai_idFont, tl.tl_strText.ConstData(), idColor,
                  !bDisabled);
    }
  }
}

// Paints with the stored colours; if the text colour is empty, the other overload updates the
// layout and draws nothing.
void CTextAdapter::Paint(CDrawPort *pdp, BOOL bDisabled) {
  Paint(pdp, ta_tai->tai_idColor, ta_tai->tai_idAcclrColor, bDisabled);
}
