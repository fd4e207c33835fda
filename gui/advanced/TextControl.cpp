// The text control's object: metadata, preferences, the attached text and its markers, the editing core,
// typing, the mouse, the caret's blink, the binding to data and the kind that makes it.

#include "gui/advanced/TextControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/KeyboardState.h"
#include "gui/advanced/TextEditing.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/KeyboardFocusAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/controls/EditControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeTimers.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/Preferences.h"

#include <algorithm>
#include <cstring>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CTextControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(ITextControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {
// Declared ahead because the metadata block below takes its address as the operation to run after
// a preference has changed.
INDEX RecolourTexts(CDataType *, void *, CDataType *, void *);
} // namespace

MD_BEGIN_CLASS(CTextControlPreferences, CBasePreferences, 1, MDO_CREATABLE)
  MD_MEMBER(tcp_colNormalTextColor, "2").Type("COLOR").Label("Normal text color")
  MD_MEMBER(tcp_colSelectedTextColor, "3").Type("COLOR").Label("Selected text color")
  MD_MEMBER(tcp_colNormalBackColor, "4").Type("COLOR").Label("Normal background color")
  MD_MEMBER(tcp_colSelectedTextBackColor, "5").Type("COLOR").Label("Selected text background color")
  MD_MEMBER(tcp_bWordWrap, "6").Type("BOOL").Label("Word wrapping")
  MD_MEMBER(tcp_strFind, "7")
  MD_MEMBER(tcp_iWheelLines, "8").Label("Lines skip with wheel")
  MD_OPERATION(DTFN_POSTCHANGE, &RecolourTexts)
MD_END_CLASS();

namespace {

const char *const CURSOR_TIMER = "Cursor timer";
const char *const HANDLER_NAME = "CommandHandler.TextControl";

CTextControlPreferences *&InstalledPreferences() {
  static CTextControlPreferences *s_ptcp = nullptr;
  return s_ptcp;
}

// Every text shows its plain characters in the colours the preferences give.
INDEX RecolourTexts(CDataType *, void *, CDataType *, void *) {
  const CTextControlPreferences *ptcp = guiGetTextControlPreferences();
  for (CText *ptxt : txtGetTexts()) {
    // Entry 0 is the one recoloured, so a text without attributes is skipped; the other entries
    // keep their colours.
    if (ptxt->txt_aatAttributes.Count() == 0) continue;
    ptxt->txt_aatAttributes[0].at_colInk = ptcp->tcp_colNormalTextColor;
    ptxt->txt_aatAttributes[0].at_colPaper = ptcp->tcp_colNormalBackColor;
  }
  return 0;
}

CBasePreferences *CreatePreferences() { return memNew<CTextControlPreferences>(); }
void InstallPreferences(CBasePreferences *pbp) {
  // The installed object is owned here and freed when another replaces it, so a pointer from
  // guiGetTextControlPreferences must not be kept across an installation.
  memDeleteObject(InstalledPreferences());
  InstalledPreferences() = static_cast<CTextControlPreferences *>(pbp);
}

BOOL IsReadOnlyText(const CText *ptxt) {
  // A text that is not tied to a file counts as writable. The edits ask this before they touch the
  // text.
  return ptxt != nullptr && ptxt->IsInFile() && filIsReadOnly(ptxt->GetFileName());
}

void WarnReadOnly() { conWarning("Current file is read only.\n"); }

// A byte that typing puts into the text: printable ASCII, newline and code 0x1F.
BOOL IsTypedTextByte(UBYTE ub) { return (ub >= 0x20 && ub < 0x7F) || ub == '\n' || ub == 0x1F; }

BOOL SameMarkerPosition(const CTextMarker &tmA, const CTextMarker &tmB) {
  // File name (without regard to case), line and character decide; the text handles are not
  // compared.
  return tmA.tm_strFileName.EqualsNoCase(tmB.tm_strFileName) && tmA.tm_iHardLine == tmB.tm_iHardLine &&
         tmA.tm_iCharacter == tmB.tm_iCharacter;
}

void CopyText(CText &txtTo, const CText &txtFrom) {
  // After LoadFromData the control shows the bound text itself, so StoreToData can pass one object
  // as both arguments. Without this test DeleteAll would empty the source too.
  if (&txtTo == &txtFrom) return;
  txtTo.txt_chlHardLines.DeleteAll();
  for (const CHardLine *phl : txtFrom.txt_chlHardLines) {
    // New line objects are made so that the two texts share none and can be edited and freed
    // separately.
    CHardLine *phlNew = memNew<CHardLine>();
    phlNew->hl_strLine = phl->hl_strLine;
    phlNew->hl_aubAttributes = phl->hl_aubAttributes;
    txtTo.txt_chlHardLines.Add(phlNew);
  }
  // An empty source still leaves one empty line, because LinedText treats a text without lines as
  // no text at all.
  if (txtTo.txt_chlHardLines.Count() == 0) txtTo.txt_chlHardLines.Add(memNew<CHardLine>());
  txtTo.txt_aatAttributes = txtFrom.txt_aatAttributes;
  // The changed stamp is what OnIdle compares, so a control showing the target notices the new
  // content.
  txtTo.AddModification(1);
}

} // namespace

CTextControlPreferences *guiGetTextControlPreferences() {
  // Until preferences are installed the defaults stand in, so the result is not null and callers
  // use it unchecked. The search string lives there too, which makes it common to the text
  // controls.
  static CTextControlPreferences s_tcpDefaults;
  CTextControlPreferences *ptcp = InstalledPreferences();
  return ptcp != nullptr ? ptcp : &s_tcpDefaults;
}

CTextControl::CTextControl() {
  bc_ulControlFlags |= BCF_STICKYFOCUS | BCF_CANHAVEFOCUS;
  tc_aiPressedKeys.ssa_ctGrowStep = 16;
  tc_bWordWrap = guiGetTextControlPreferences()->tcp_bWordWrap;
}

CTextControl::~CTextControl() {
  // The listener and the registered markers are both reached through plain pointers, so they are
  // taken out of their lists before the memory goes away.
  txtRemoveEditListener(this);
  CTextMarker **aptm[] = {&tc_ptmAnchor, &tc_ptmCaret, &tc_ptmFirstVisible, &tc_ptmLastVisible};
  for (CTextMarker **pptm : aptm) {
    txtUnregisterMarker(*pptm);
    memDelete(*pptm);
    *pptm = nullptr;
  }
}

// Callers that get a text from here may index its lines after clamping; both a missing text and
// one without lines give null.
CText *CTextControl::LinedText() const {
  CText *ptxt = GetText();
  if (ptxt == nullptr || ptxt->txt_chlHardLines.Count() == 0) return nullptr;
  return ptxt;
}

BOOL CTextControl::IsOwnMarker(const CTextMarker *ptm) const {
  return ptm == tc_ptmAnchor || ptm == tc_ptmCaret || ptm == tc_ptmFirstVisible || ptm == tc_ptmLastVisible;
}

void CTextControl::ClampMarker(CTextMarker &tm) const { txtClampMarker(tm); }

void CTextControl::Collapse() { txtSetPosition(*tc_ptmAnchor, *tc_ptmCaret); }

// ---- The text -----------------------------------------------------------------------------------------------

void CTextControl::AttachText(CText *ptxt) {
  tc_htxtText = ptxt;
  tc_bSizesValid = FALSE;
  // Another text may carry the stamp the last one had: the next idle step reports the change regardless.
  tc_uqModification = ~UQUAD(0);
  // The cache is looked up by line number, and -1 marks an entry as unused. Entries left from the
  // old text would match lines of the new one.
  for (CCachedLayout &cl : tc_aclCache) cl.cl_iLine = -1;
  if (ptxt == nullptr) return;
  txtAddEditListener(this, &CTextControl::OnTextEdited);
  const CString strFile = ptxt->IsInFile() ? ptxt->GetFileName() : CString();
  // Markers made for an earlier text move to the new one: left on the old text, they would follow its
  // edits and point anywhere in this one.
  CTextMarker **aptm[] = {&tc_ptmAnchor, &tc_ptmCaret, &tc_ptmFirstVisible, &tc_ptmLastVisible};
  for (CTextMarker **pptm : aptm) {
    // A marker already on this text keeps its place, so attaching the same text again preserves
    // the caret, the selection and the scroll position.
    if (*pptm == nullptr) {
      *pptm = memNew<CTextMarker>(ptxt);
    } else if ((*pptm)->tm_htxtText.Get() != ptxt) {
      // Taken off while the marker still names its old text; it is registered again below once it
      // has been pointed at the new one.
      txtUnregisterMarker(*pptm);
      (*pptm)->tm_htxtText = ptxt;
      (*pptm)->tm_strFileName = strFile;
      (*pptm)->tm_iHardLine = 0;
      (*pptm)->tm_iCharacter = 0;
    }
    txtRegisterMarker(*pptm);
  }
  tc_tmSearchOrigin = CTextMarker(ptxt);
  if (ptxt->txt_ptcTextColorizer != nullptr) ptxt->ColorizeAll();
  Invalidate();
}

BOOL CTextControl::IsSelectionEmpty() const {
  // The four markers are made together in AttachText, so one null test stands for the set: before
  // a first text there is no selection.
  if (tc_ptmAnchor == nullptr) return TRUE;
  return SameMarkerPosition(*tc_ptmAnchor, *tc_ptmCaret);
}

BOOL CTextControl::IsInSelection(INDEX iLine, INDEX iCharacter) const {
  if (tc_ptmAnchor == nullptr) return FALSE;
  // Copies are ordered, because the caret may stand before the anchor and that direction must
  // survive the question.
  CTextMarker tmS = *tc_ptmAnchor, tmE = *tc_ptmCaret;
  txtOrderMarkers(tmS, tmE);
  CTextMarker tm;
  tm.tm_iHardLine = iLine;
  tm.tm_iCharacter = iCharacter;
  // The start belongs to the selection and the end does not: a selection from column 2 to column 5
  // of a line holds characters 2, 3 and 4.
  return !(tm < tmS) && tm < tmE;
}

CString CTextControl::GetSelectedText() const {
  const CText *ptxt = GetText();
  if (ptxt == nullptr || tc_ptmAnchor == nullptr) return CString();
  return txtGetRange(*ptxt, *tc_ptmAnchor, *tc_ptmCaret);
}

void CTextControl::MoveOtherMarkersAfterInsert(const CTextMarker &tmStart, const CTextMarker &tmEnd) {
  const INDEX ctAdded = tmEnd.tm_iHardLine - tmStart.tm_iHardLine;
  for (CTextMarker *ptm : GetText()->txt_ctmTextMarkers) {
    // The control's own four are left alone, since InsertText sets the caret and the anchor itself
    // and the visible range is worked out separately.
    if (IsOwnMarker(ptm)) continue;
    if (ptm->tm_iHardLine > tmStart.tm_iHardLine) ptm->tm_iHardLine += ctAdded;
    // A marker exactly at the insertion point counts as behind it and moves to the end of the new
    // text.
    if (ptm->tm_iHardLine == tmStart.tm_iHardLine && ptm->tm_iCharacter >= tmStart.tm_iCharacter) {
      const INDEX iDistance = ptm->tm_iCharacter - tmStart.tm_iCharacter;
      ptm->tm_iHardLine = tmEnd.tm_iHardLine;
      ptm->tm_iCharacter = tmEnd.tm_iCharacter + iDistance;
    }
    txtClampMarker(*ptm);
  }
}

void CTextControl::MoveOtherMarkersAfterDelete(const CTextMarker &tmStart, const CTextMarker &tmEnd,
                                               const CTextMarker &tmAt) {
  const INDEX ctRemoved = tmEnd.tm_iHardLine - tmStart.tm_iHardLine;
  for (CTextMarker *ptm : GetText()->txt_ctmTextMarkers) {
    if (IsOwnMarker(ptm)) continue;
    if (ptm->tm_iHardLine > tmEnd.tm_iHardLine) {
      ptm->tm_iHardLine -= ctRemoved;
    } else if (!(*ptm < tmStart) && *ptm < tmEnd) {
      // The marker stood inside the removed text, so the deletion point is the nearest place left
      // for it.
      txtSetPosition(*ptm, tmAt);
    } else if (ptm->tm_iHardLine == tmEnd.tm_iHardLine && ptm->tm_iCharacter >= tmEnd.tm_iCharacter) {
      const INDEX iDistance = ptm->tm_iCharacter - tmEnd.tm_iCharacter;
      txtSetPosition(*ptm, tmAt);
      ptm->tm_iCharacter += iDistance;
    }
    txtClampMarker(*ptm);
  }
}

BOOL CTextControl::InsertText(const CString &strText) {
  CText *ptxt = GetText();
  if (ptxt == nullptr || tc_ptmCaret == nullptr) return FALSE;
  if (IsReadOnlyText(ptxt)) {
    WarnReadOnly();
    return FALSE;
  }
  // Typing over a selection replaces it: the deletion collapses the caret first, and the insertion
  // point is read after that.
  if (!IsSelectionEmpty()) DeleteSelection();
  // The start copied below feeds the insertion and the shifting of other markers, so it must lie
  // within the text.
  txtClampMarker(*tc_ptmCaret);
  const CTextMarker tmStart = *tc_ptmCaret;
  CTextMarker tmEnd;
  txtInsertWithUndo(strText, *ptxt, tmStart, tmEnd);
  txtSetPosition(*tc_ptmAnchor, tmEnd);
  txtSetPosition(*tc_ptmCaret, tmEnd);
  MoveOtherMarkersAfterInsert(tmStart, tmEnd);
  OnCaretMoved();
  return TRUE;
}

BOOL CTextControl::DeleteSelection() {
  CText *ptxt = GetText();
  if (ptxt == nullptr || tc_ptmCaret == nullptr) return FALSE;
  if (IsReadOnlyText(ptxt)) {
    WarnReadOnly();
    return FALSE;
  }
  CTextMarker tmAt;
  // When nothing was removed the markers stay untouched and the caller gets FALSE.
  if (!txtDeleteWithUndo(*ptxt, *tc_ptmAnchor, *tc_ptmCaret, tmAt)) return FALSE;
  // The old extent is copied and ordered before the anchor and the caret move to tmAt, because the
  // other markers' new places are computed from it.
  CTextMarker tmStart = *tc_ptmAnchor, tmEnd = *tc_ptmCaret;
  txtOrderMarkers(tmStart, tmEnd);
  MoveOtherMarkersAfterDelete(tmStart, tmEnd, tmAt);
  txtSetPosition(*tc_ptmAnchor, tmAt);
  txtSetPosition(*tc_ptmCaret, tmAt);
  txtClampMarker(*tc_ptmCaret);
  Collapse();
  // When the deletion began above the view, the first visible row is pulled up to the caret before
  // the range is worked out again.
  if (tc_ptmCaret->tm_iHardLine < tc_ptmFirstVisible->tm_iHardLine) txtSetPosition(*tc_ptmFirstVisible, *tc_ptmCaret);
  UpdateLastVisible();
  UpdateFirstVisible();
  OnCaretMoved();
  return TRUE;
}

void CTextControl::SelectWordAtCaret() {
  const CText *ptxt = LinedText();
  if (ptxt == nullptr) return;
  txtClampMarker(*tc_ptmCaret);
  const CString &strLine = ptxt->txt_chlHardLines[tc_ptmCaret->tm_iHardLine]->hl_strLine;
  const INDEX ctLength = strLine.Length();
  const char *pch = strLine.ConstData();
  const INDEX iCaret = tc_ptmCaret->tm_iCharacter;
  // At the end of the line there is no character under the caret, so a zero byte stands in for it
  // when the classes are compared.
  const char chAt = iCaret < ctLength ? pch[iCaret] : '\0';
  // Two characters match when both tests agree, which yields runs of word characters, of
  // whitespace or of other signs. In "foo = 12" a caret at column 1 selects columns 0 to 3, and
  // one at column 4 selects just the "=".
  auto fSame = [chAt](char ch) {
    return txtIsWordChar(ch) == txtIsWordChar(chAt) && txtIsWhitespace(ch) == txtIsWhitespace(chAt);
  };
  INDEX iStart = iCaret;
  while (iStart > 0 && fSame(pch[iStart - 1])) iStart--;
  INDEX iEnd = iCaret;
  while (iEnd < ctLength && pch[iEnd] != '\n' && fSame(pch[iEnd])) iEnd++;
  tc_ptmAnchor->tm_iHardLine = tc_ptmCaret->tm_iHardLine;
  tc_ptmAnchor->tm_iCharacter = iStart;
  tc_ptmCaret->tm_iCharacter = iEnd;
  OnCaretMoved();
}

void CTextControl::StartIncrementalSearch() {
  // Cleared even when a search is already running, so starting again begins with an empty string.
  // The cursor is pushed just on the way in, to match the single pop in EndIncrementalSearch.
  guiGetTextControlPreferences()->tcp_strFind = "";
  if (tc_bIncrementalSearch) return;
  tc_bIncrementalSearch = TRUE;
  ICursorAugment *pica = guiGetCursorAugment(this, IDENT("Cursor.IBeam"));
  if (pica != nullptr) pica->PushCursor(IDENT("Cursor.Hand"));
}

void CTextControl::EndIncrementalSearch() {
  if (!tc_bIncrementalSearch) return;
  tc_bIncrementalSearch = FALSE;
  ICursorAugment *pica = guiGetCursorAugment(this, IDENT("Cursor.IBeam"));
  if (pica != nullptr) pica->PopCursor();
  Invalidate();
}

void CTextControl::OnCaretMoved() {
  // Moving the caret by other means ends the search. OnKeyboard lowers the first flag while the
  // search itself moves the caret, or each typed letter would end it.
  if (tc_bEndSearchOnCaretMove && tc_bIncrementalSearch) EndIncrementalSearch();
  ScrollCaretIntoView();
  RestartBlink();
  Invalidate();
}

void CTextControl::RestartBlink() {
  if (!HasFocus()) return;
  tc_bCaretShown = TRUE;
  // Stopping first makes the half second count from now, so the caret stays lit while it is being
  // moved.
  guiStopNodeTimer(this, IDENT(CURSOR_TIMER));
  guiStartNodeTimer(this, 0.5f, IDENT(CURSOR_TIMER));
}

void CTextControl::OnTextChanged() {
  guiQueueResize(this);
  UpdateLastVisible();
  UpdateFirstVisible();
  ScrollCaretIntoView();
}

BOOL CTextControl::OnIdle() {
  const CText *ptxt = GetText();
  if (ptxt == nullptr) {
    // A null handle means no text is attached and there is nothing to do; a set handle that yields
    // no text is the case handled below.
    if (tc_htxtText.IsNull()) return FALSE;
    // The text was freed while shown: the control forgets it and shows nothing.
    tc_htxtText = nullptr;
    tc_bSizesValid = FALSE;
    tc_uqModification = ~UQUAD(0);
    for (CCachedLayout &cl : tc_aclCache) cl.cl_iLine = -1;
    guiQueueResize(this);
    Invalidate();
    return TRUE;
  }
  const UQUAD uqStamp = UQUAD(ptxt->GetModification());
  // Edits made between two idle steps share one resize and one event, since just the latest stamp
  // is compared.
  if (uqStamp == tc_uqModification) return FALSE;
  tc_uqModification = uqStamp;
  OnTextChanged();
  guiSendEvent(this, IDENT("Text changed"));
  return TRUE;
}

BOOL CTextControl::OnResized() {
  if (GetText() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  UpdateLastVisible();
  return TRUE;
}

// ---- Typing -------------------------------------------------------------------------------------------------

BOOL CTextControl::OnKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  (void)iRepeat;
  tc_bCaretShown = TRUE;
  if (ket == KET_DIRECT_KEY_RELEASE) {
    // The last key fills the gap, so the order is not kept: with keys 10, 20 and 30 held,
    // releasing 10 leaves 30 and 20. A key whose press was not taken here gives FALSE.
    for (INDEX i = 0; i < tc_aiPressedKeys.Count(); i++) {
      if (tc_aiPressedKeys[i] != iKey) continue;
      tc_aiPressedKeys[i] = tc_aiPressedKeys[tc_aiPressedKeys.Count() - 1];
      tc_aiPressedKeys.Delete(tc_aiPressedKeys.Count() - 1);
      return TRUE;
    }
    return FALSE;
  }
  if (ket != KET_DIRECT_KEY_PRESS) return FALSE;
  CStaticStackArray<UBYTE> aubTyped;
  if (!sysGetTypedCharacters(aubTyped) || aubTyped.Count() == 0) return FALSE;
  // With Ctrl or Alt down the key is not typing, so it is reported as unhandled.
  if (guiGetModifierState() & (KEY_MOD_CTRL | KEY_MOD_ALT)) return FALSE;

  CTextControlPreferences *ptcp = guiGetTextControlPreferences();
  CString strTyped;
  for (UBYTE ub : aubTyped) {
    // Return arrives as a carriage return and is stored as the newline the text uses.
    if (ub == '\r') ub = '\n';
    if (IsTypedTextByte(ub)) {
      strTyped += char(ub);
    } else if (ub == 8 && tc_bIncrementalSearch) {
      // Backspace shortens the search string instead of the text. The search below then runs again
      // with the shorter string.
      const INDEX ctFind = ptcp->tcp_strFind.Length();
      if (ctFind > 0) ptcp->tcp_strFind.Delete(ctFind - 1, 1);
      Invalidate();
    } else {
      // One byte outside the accepted set refuses the whole key press; nothing has been inserted
      // yet, because strTyped is used after the loop. A backspace outside a search ends here too.
      return FALSE;
    }
  }

  if (tc_bIncrementalSearch && tc_ptmCaret != nullptr) {
    if (strTyped == "\n") {
      EndIncrementalSearch();
    } else {
      // The length before typing allows a failed letter to be taken back: with "ab" found and "c"
      // typed, a miss deletes one character from index 2 and leaves "ab".
      const INDEX ctBefore = ptcp->tcp_strFind.Length();
      ptcp->tcp_strFind += strTyped;
      // The caret is put at the start of the current match, so that a longer string can still
      // match at the place already found.
      txtOrderMarkers(*tc_ptmCaret, *tc_ptmAnchor);
      tc_bEndSearchOnCaretMove = FALSE;
      if (!FindNext(TRUE, TRUE)) {
        ptcp->tcp_strFind.Delete(ctBefore, ptcp->tcp_strFind.Length() - ctBefore);
      }
      // Anchor at the start and caret at the end again, also after a miss. The flag is raised
      // after OnCaretMoved, since that call would otherwise end the search.
      txtOrderMarkers(*tc_ptmAnchor, *tc_ptmCaret);
      OnCaretMoved();
      tc_bEndSearchOnCaretMove = TRUE;
    }
  } else if (!strTyped.IsEmpty()) {
    InsertText(strTyped);
  }

  BOOL bKnown = FALSE;
  // A held key repeats its press, so it is recorded once; the release branch above removes a
  // single entry.
  for (INDEX i = 0; i < tc_aiPressedKeys.Count(); i++) bKnown |= tc_aiPressedKeys[i] == iKey;
  if (!bKnown) tc_aiPressedKeys.Push(iKey);
  return TRUE;
}

// ---- The mouse ----------------------------------------------------------------------------------------------

BOOL CTextControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  if (met == MET_LMOUSE_DOWN || met == MET_LMOUSE_DOWN2X || met == MET_RMOUSE_DOWN || met == MET_RMOUSE_DOWN2X) {
    EndIncrementalSearch();
  }
  if (LinedText() == nullptr) return TRUE;
  INDEX iLine = 0, iColumn = 0;
  switch (met) {
  case MET_LMOUSE_DOWN: {
    if (!HitTest(vPoint, iLine, iColumn)) return TRUE;
    tc_ptmAnchor->tm_iHardLine = iLine;
    tc_ptmAnchor->tm_iCharacter = iColumn;
    txtSetPosition(*tc_ptmCaret, *tc_ptmAnchor);
    OnCaretMoved();
    const BOOL bCaptured = guiBeginMouseCapture(this, FALSE);
    // Dragging needs the capture, so neither drag flag is set without it. With Ctrl held the word
    // under the pointer is selected and its ends are remembered for the moves that follow.
    if (!(guiGetModifierState() & KEY_MOD_CTRL)) {
      tc_bDragging = bCaptured;
    } else if (bCaptured) {
      SelectWordAtCaret();
      tc_bWordDragging = TRUE;
      tc_tmWordDragStart = *tc_ptmAnchor;
      tc_tmWordDragEnd = *tc_ptmCaret;
    }
    return TRUE;
  }
  case MET_MOUSE_MOVE:
    if (tc_bDragging && HitTest(vPoint, iLine, iColumn)) {
      tc_ptmCaret->tm_iHardLine = iLine;
      tc_ptmCaret->tm_iCharacter = iColumn;
      OnCaretMoved();
    } else if (tc_bWordDragging && HitTest(vPoint, iLine, iColumn)) {
      // Each move starts again from the word first chosen, so dragging back shrinks the selection
      // and that word stays in it.
      txtSetPosition(*tc_ptmAnchor, tc_tmWordDragStart);
      txtSetPosition(*tc_ptmCaret, tc_tmWordDragEnd);
      CTextMarker tm = *tc_ptmCaret;
      tm.tm_iHardLine = iLine;
      tm.tm_iCharacter = iColumn;
      // With a first word from column 4 to 9, a pointer at column 12 keeps the anchor at 4 and
      // sends the caret on to a word boundary to the right.
      if (tm > *tc_ptmAnchor && tm > *tc_ptmCaret) {
        txtOrderMarkers(*tc_ptmAnchor, *tc_ptmCaret);
        txtWordRight(tm);
        txtSetPosition(*tc_ptmCaret, tm);
        OnCaretMoved();
      } else if (tm < *tc_ptmAnchor && tm < *tc_ptmCaret) {
        // On the other side the anchor takes the word's far end: with the same word, a pointer at
        // column 2 puts it at 9 and the caret moves left from 2.
        txtOrderMarkers(*tc_ptmCaret, *tc_ptmAnchor);
        txtWordLeft(tm);
        txtSetPosition(*tc_ptmCaret, tm);
        OnCaretMoved();
      }
    }
    return TRUE;
  case MET_LMOUSE_UP:
    tc_bDragging = FALSE;
    tc_bWordDragging = FALSE;
    tc_iPreferredColumn = tc_ptmCaret->tm_iCharacter;
    if (guiIsMouseCaptured()) guiReleaseMouseCapture();
    return TRUE;
  case MET_LMOUSE_DOWN2X:
    if (!HitTest(vPoint, iLine, iColumn)) return TRUE;
    tc_ptmCaret->tm_iHardLine = iLine;
    tc_ptmCaret->tm_iCharacter = iColumn;
    SelectWordAtCaret();
    return TRUE;
  case MET_MOUSEWHEELDOWN: {
    const INDEX ctLines = guiGetTextControlPreferences()->tcp_iWheelLines;
    for (INDEX i = 0; i < ctLines; i++) {
      // Tried on a copy first: when the last visible row cannot go down, the end of the text is in
      // view and scrolling stops. Otherwise both ends of the view advance by one row.
      CTextMarker tm = *tc_ptmLastVisible;
      if (!MoveDownVisualRow(tm)) break;
      txtSetPosition(*tc_ptmLastVisible, tm);
      MoveDownVisualRow(*tc_ptmFirstVisible);
    }
    UpdateLastVisible();
    return TRUE;
  }
  case MET_MOUSEWHEELUP: {
    const INDEX ctLines = guiGetTextControlPreferences()->tcp_iWheelLines;
    for (INDEX i = 0; i < ctLines; i++) MoveUpVisualRow(*tc_ptmFirstVisible);
    UpdateLastVisible();
    return TRUE;
  }
  default: return TRUE;
  }
}

// ---- Focus and blink ----------------------------------------------------------------------------------------

BOOL CTextControl::OnActivate() {
  tc_bCaretShown = TRUE;
  guiStartNodeTimer(this, 0.5f, IDENT(CURSOR_TIMER));
  Invalidate();
  return TRUE;
}

BOOL CTextControl::OnDeactivate() {
  guiStopNodeTimer(this, IDENT(CURSOR_TIMER));
  tc_bCaretShown = FALSE;
  // A control being deleted still stops its timer but asks for no repaint.
  if (!(bc_ulControlFlags & BCF_DELETED)) Invalidate();
  return TRUE;
}

BOOL CTextControl::OnTimer(IDENT idTimer) {
  if (idTimer != IDENT(CURSOR_TIMER)) return FALSE;
  tc_bCaretShown = !tc_bCaretShown;
  Invalidate();
  return TRUE;
}

// ---- Data ---------------------------------------------------------------------------------------------------

void CTextControl::LoadFromData() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  // Data of another type is ignored and the present text stays. A match is attached as it is, not
  // copied, so typing edits the bound object directly.
  if (!mp.IsValid() || std::strcmp(mp.mp_pdtDataType->GetNameText(), "CText") != 0) return;
  AttachText(static_cast<CText *>(mp.mp_pObject));
}

void CTextControl::StoreToData() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  const CText *ptxt = GetText();
  if (ptxt == nullptr || !mp.IsValid() || std::strcmp(mp.mp_pdtDataType->GetNameText(), "CText") != 0) {
    return;
  }
  // The copy lies between the two notifications, so whoever watches the data path hears of it
  // before and after the change.
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  CopyText(*static_cast<CText *>(mp.mp_pObject), *ptxt);
  CDataPath::PostChange(*bc_pdpDataPath, 0);
}

// ---- Style and kind -----------------------------------------------------------------------------------------

void CTextControl::ApplyStyle(IDENT) {
  tc_bStyled = TRUE;
  IGuiNode *pin = guiGetNodeInterface(this);
  // Decorators and augments are looked for before they are attached, so styling a control that
  // already has them does not double them.
  if (IBorderDecorator::Find(pin, IDENT()) == nullptr) IBorderDecorator::Attach(pin, IDENT("3DInBorder"), FALSE, IDENT());
  // Scrolling is optional: without a registered scroll decorator kind the control is styled
  // without scroll bars.
  if (guiFindObjectKind(IDENT("Decorator.Scroll")) != nullptr && IScrollDecorator::Find(pin, IDENT()) == nullptr) {
    IScrollDecorator::Attach(pin, SB_ONDEMAND, SB_ONDEMAND, IDENT());
  }
  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) {
    const IDENT idFocus("ActivationGroup.FocusedControl");
    CActivationAugment *paa = static_cast<CActivationAugment *>(IGuiObject::GetObject(piaa));
    if (paa->FindMembership(idFocus) == nullptr) piaa->JoinGroup(idFocus, TRUE);
    piaa->SetActivationGrip(idFocus, TRUE);
  }
  if (guiFindTabStopAugment(this) == nullptr) guiAttachTabStopAugment(this);
  if (guiFindKeyboardFocusAugment(this) == nullptr) guiAttachKeyboardFocusAugment(this);
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  guiEditControlAddRouter(this, picra, IDENT(HANDLER_NAME), 1001);
  guiGetCursorAugment(this, IDENT("Cursor.IBeam"));
}

CTextControl *guiGetTextControl(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  return guiTextControlOfNode(static_cast<CGuiNode *>(IGuiObject::GetObject(pgoi)));
}

CTextControl *guiTextControlOfNode(CGuiNode *pgn) {
  return guiIsOfClass(pgn, CTextControl::mdGetStaticType()) ? static_cast<CTextControl *>(pgn) : nullptr;
}

CTextControl *guiCreateTextControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  const IDENT idKind("Control.Text");
  IGuiObject *pgoi = guiCreateObject(idKind);
  CTextControl *ptc = guiGetTextControl(pgoi);
  if (ptc == nullptr) {
    // The kind may have produced an object of another class, which must be destroyed here because
    // no caller will get a pointer to it.
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pgoi);
  guiPreInitializeNode(ptc);
  guiSetParent(ptc, pgnParent);
  guiSetRelativeRect(ptc, rc);
  guiSetNodeIdent(ptc, idIdentifier);
  // Styled after the parent, rectangle and identifier are set and before the node is initialised.
  // This also sets tc_bStyled, so CompleteTextKind does not style it a second time.
  ptc->ApplyStyle(idKind);
  guiInitializeNode(ptc);
  guiCompleteObject(pgoi);
  return ptc;
}

namespace {

CGuiObject *CreateTextControl() { return memNew<CTextControl>(); }
IGuiObject *CreateTextInterface() { return memNew<ITextControl>(); }

// The handler registry is emptied when the GUI stops, so the handler is made again when it is missing; a
// second registration of the page changes nothing.
void InitializeTextKind(IDENT, IGuiObject *) {
  guiRegisterPreferencePage(IDENT("Gui/Controls/TextControl"), "EngineGUI", &CreatePreferences, &InstallPreferences,
                            nullptr);
  tcEnsureCommandHandler();
}

void CompleteTextKind(IDENT idKind, IGuiObject *pgoi) {
  CTextControl *ptc = guiGetTextControl(pgoi);
  // Reached by controls made through the kind without guiCreateTextControl; they get their style
  // here.
  if (ptc != nullptr && !ptc->tc_bStyled) ptc->ApplyStyle(idKind);
}

void ClassInitNothing() {}

// The flat forwarders of the controls' layer reach the control through these.
CTextControl *FlatTarget(IGuiObject *pgoi) { return guiGetTextControl(pgoi); }

BOOL FlatFind(IGuiObject *pgoi, const CString &strText, BOOL bForward, BOOL bShowMessage) {
  CTextControl *ptc = FlatTarget(pgoi);
  if (ptc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return ptc->FindWithString(strText, bForward, bShowMessage);
}

void FlatReplaceAll(IGuiObject *pgoi, const CString &strText, const CString &strReplacement) {
  CTextControl *ptc = FlatTarget(pgoi);
  if (ptc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ptc->ReplaceAll(strText, strReplacement);
}

BOOL FlatInsertText(IGuiObject *pgoi, const CString &strText) {
  CTextControl *ptc = FlatTarget(pgoi);
  if (ptc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return ptc->InsertText(strText);
}

CString FlatGetSelectedText(IGuiObject *pgoi) {
  CTextControl *ptc = FlatTarget(pgoi);
  if (ptc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return CString("");
  }
  return ptc->GetSelectedText();
}

} // namespace

void guiRegisterTextControlKind() {
  guiRegisterObjectKind(IDENT("Control.Text"), IDENT("Control.Base"), &CreateTextControl, &CreateTextInterface,
                        &InitializeTextKind, &CompleteTextKind, &ClassInitNothing);
  // The controls' layer gets plain function pointers, so its forwarders can search, replace,
  // insert and read the selection through the four functions above without naming CTextControl.
  CTextEditorHooks teh;
  teh.teh_pfFind = &FlatFind;
  teh.teh_pfReplaceAll = &FlatReplaceAll;
  teh.teh_pfInsertText = &FlatInsertText;
  teh.teh_pfGetSelectedText = &FlatGetSelectedText;
  guiSetTextEditorHooks(teh);
}

SVC_DECLARE_SERVICE(TextControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterTextControlKind, nullptr);
