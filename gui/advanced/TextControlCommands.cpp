// The text control's named commands ("CommandHandler.TextControl") and their default keys: caret moves,
// selection, paging, editing, the clipboard, brackets and the entries to searching.

#include "gui/advanced/TextControl.h"

#include "core/base/Memory.h"
#include "core/meta/ObjectClipboard.h"
#include "gui/advanced/TextEditing.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"

#include <cstring>

namespace {

// Turns a command's context into its control, or null, on which the TEXT_COMMAND wrapper returns
// without running the body. The context has to be passed as a CGuiObject pointer, because the cast
// from void * adjusts nothing. The commands below count on what is set up here: a text, a caret,
// at least one line, and both selection markers clamped.
CTextControl *ControlOf(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  if (!guiIsOfClass(pgo, CTextControl::mdGetStaticType())) return nullptr;
  CTextControl *ptc = static_cast<CTextControl *>(pgo);
  // Every command works on the text through the control's markers.
  CText *ptxt = ptc->GetText();
  if (ptxt == nullptr || ptc->tc_ptmCaret == nullptr) return nullptr;
  if (ptxt->txt_chlHardLines.Count() == 0) ptxt->txt_chlHardLines.Add(memNew<CHardLine>());
  txtClampMarker(*ptc->tc_ptmCaret);
  txtClampMarker(*ptc->tc_ptmAnchor);
  return ptc;
}

// The character right after the marker, or '\0' where there is none: on a line outside the text,
// and also at the end of a line. In a line of 5 characters, column 5 already gives '\0', so
// callers see a line end as no character.
char CharAt(const CText &txt, const CTextMarker &tm) {
  if (tm.tm_iHardLine < 0 || tm.tm_iHardLine >= txt.txt_chlHardLines.Count()) return '\0';
  const CString &str = txt.txt_chlHardLines[tm.tm_iHardLine]->hl_strLine;
  if (tm.tm_iCharacter < 0 || tm.tm_iCharacter >= str.Length()) return '\0';
  return str.ConstData()[tm.tm_iCharacter];
}

// Keeps the caret's column within the hard line. Page hands it to SetColumnInRow when there is no
// further page; RowMove does not call this, so moving up or down does not overwrite the column
// through it.
void RememberColumn(CTextControl *ptc) { ptc->tc_iPreferredColumn = ptc->tc_ptmCaret->tm_iCharacter; }

// ---- Caret moves --------------------------------------------------------------------------------------------

void CharMove(CTextControl *ptc, BOOL bRight) {
  ptc->tc_bCaretShown = TRUE;
  // Without a selection the caret takes one step and the anchor follows. With one, the key only
  // closes the selection at the side it points to, and no further step is taken.
  if (ptc->IsSelectionEmpty()) {
    if (bRight ? txtCharRight(*ptc->tc_ptmCaret) : txtCharLeft(*ptc->tc_ptmCaret)) ptc->Collapse();
  } else {
    // Ordering puts the earlier end in the anchor and the later one in the caret. With columns 3
    // to 7 of a line selected, left then copies the anchor to the caret and ends at 3, while right
    // keeps the caret at 7.
    txtOrderMarkers(*ptc->tc_ptmAnchor, *ptc->tc_ptmCaret);
    if (!bRight) txtSetPosition(*ptc->tc_ptmCaret, *ptc->tc_ptmAnchor);
    ptc->Collapse();
  }
  RememberColumn(ptc);
  ptc->OnCaretMoved();
}

// Unlike CharMove, this still moves when there is a selection: the caret first takes the end that
// lies in the direction of the move, then goes one row on from there. With rows 4 to 6 selected,
// down leads to row 7 and up to row 3.
void RowMove(CTextControl *ptc, BOOL bDown) {
  ptc->tc_bCaretShown = TRUE;
  if (!ptc->IsSelectionEmpty()) {
    if (bDown) txtOrderMarkers(*ptc->tc_ptmAnchor, *ptc->tc_ptmCaret);
    else txtOrderMarkers(*ptc->tc_ptmCaret, *ptc->tc_ptmAnchor);
  }
  if (bDown) ptc->MoveDownVisualRow(*ptc->tc_ptmCaret);
  else ptc->MoveUpVisualRow(*ptc->tc_ptmCaret);
  // Done whether or not the caret found another row, so at the first or last row the key still
  // closes the selection.
  ptc->Collapse();
  ptc->OnCaretMoved();
}

void WordMove(CTextControl *ptc, BOOL bRight, BOOL bExtend) {
  ptc->tc_bCaretShown = TRUE;
  const BOOL bMoved = bRight ? txtWordRight(*ptc->tc_ptmCaret) : txtWordLeft(*ptc->tc_ptmCaret);
  // When there is no word to move to, the markers stay as they are: at the text's start, a word
  // move to the left leaves an existing selection standing even without bExtend.
  if (!bMoved) return;
  if (!bExtend) ptc->Collapse();
  RememberColumn(ptc);
  ptc->OnCaretMoved();
}

// Home goes to the row's start, and from there to the first character that is not blank.
void Home(CTextControl *ptc, BOOL bExtend) {
  ptc->tc_bCaretShown = TRUE;
  CTextMarker &tmCaret = *ptc->tc_ptmCaret;
  // The column before the move tells a first press from a second one: only a caret that already
  // stood at the row's start goes on past the blanks.
  const INDEX iOld = tmCaret.tm_iCharacter;
  ptc->MoveToRowStart(tmCaret);
  if (!bExtend) ptc->Collapse();
  RememberColumn(ptc);
  const char ch = CharAt(*ptc->GetText(), tmCaret);
  // In a row of two blanks and "ab", a caret at column 4 goes to 0 and stops, since 0 differs from
  // 4. The next press finds 0 equal to 0 with a blank under the caret and takes the word step. A
  // row that starts with other text keeps the caret at its start.
  if (tmCaret.tm_iCharacter == iOld && (ch == ' ' || ch == '\t')) {
    txtWordRight(tmCaret);
    if (!bExtend) ptc->Collapse();
  }
  ptc->OnCaretMoved();
}

void End(CTextControl *ptc, BOOL bExtend) {
  ptc->tc_bCaretShown = TRUE;
  ptc->MoveToRowEnd(*ptc->tc_ptmCaret);
  if (!bExtend) ptc->Collapse();
  RememberColumn(ptc);
  ptc->OnCaretMoved();
}

void TextStart(CTextControl *ptc, BOOL bExtend) {
  ptc->tc_bCaretShown = TRUE;
  ptc->tc_ptmCaret->tm_iHardLine = 0;
  ptc->tc_ptmCaret->tm_iCharacter = 0;
  if (!bExtend) ptc->Collapse();
  ptc->tc_iPreferredColumn = 0;
  ptc->OnCaretMoved();
}

void TextEnd(CTextControl *ptc, BOOL bExtend) {
  ptc->tc_bCaretShown = TRUE;
  txtMoveToEnd(*ptc->tc_ptmCaret);
  if (!bExtend) ptc->Collapse();
  ptc->OnCaretMoved();
}

// Moves the window of visible rows by a page and then puts the caret back at the same place within
// the window. When no text lies beyond the window, the caret goes to the last or first row of the
// text instead.
void Page(CTextControl *ptc, BOOL bDown, BOOL bExtend) {
  ptc->tc_bCaretShown = TRUE;
  // Has to be read before the visible markers change, since it describes the caret's place in the
  // old window; PlaceCaretAtRowOffset applies it to the new one.
  const Vector2l vOffset = ptc->GetCaretRowOffset();
  CTextMarker &tmFirst = *ptc->tc_ptmFirstVisible, &tmLast = *ptc->tc_ptmLastVisible, &tmCaret = *ptc->tc_ptmCaret;
  // ControlOf clamps only the caret and the anchor, so the two visible markers are brought back
  // into the text here before they are stepped from.
  txtClampMarker(tmFirst);
  txtClampMarker(tmLast);
  if (bDown) {
    // A copy tries the step, so the window's marker stays put if it fails. A step past the last
    // visible position gives the start of the next page; a failed one means that the window
    // already reaches the text's end.
    CTextMarker tm = tmLast;
    if (txtCharRight(tm)) {
      txtSetPosition(tmFirst, tm);
      ptc->UpdateLastVisible();
      ptc->PlaceCaretAtRowOffset(vOffset);
    } else {
      txtMoveToEnd(tmCaret);
      if (!bExtend) ptc->Collapse();
      ptc->SetColumnInRow(tmCaret, ptc->tc_iPreferredColumn);
    }
    // Runs after both cases: near the end, fewer rows than a page may follow the new first one, so
    // the window's start is worked out again from its end.
    ptc->UpdateFirstVisible();
  } else {
    CTextMarker tm = tmFirst;
    // The mirror of paging down: the position before the first visible one becomes the end of the
    // new window, and its start is worked out from that. The end is then computed once more,
    // because near the top there may be less than a page of rows above.
    if (txtCharLeft(tm)) {
      txtSetPosition(tmLast, tm);
      ptc->UpdateFirstVisible();
      ptc->UpdateLastVisible();
      ptc->PlaceCaretAtRowOffset(vOffset);
    } else {
      tmCaret.tm_iHardLine = 0;
      tmCaret.tm_iCharacter = 0;
      ptc->SetColumnInRow(tmCaret, ptc->tc_iPreferredColumn);
    }
  }
  if (!bExtend) ptc->Collapse();
  ptc->OnCaretMoved();
}

// Finds the partner of the bracket at the caret, or of the one just before it, and puts the caret
// in front of that partner. The search runs on a copy of the caret, so without a bracket or a
// partner the caret and the selection stay as they were.
void Brace(CTextControl *ptc, BOOL bExtend) {
  ptc->tc_bCaretShown = TRUE;
  const CText &txt = *ptc->GetText();
  CTextMarker tm = *ptc->tc_ptmCaret;
  // At the text's end no character follows the caret, so the search starts one place back. The
  // check below may then step back once more.
  if (txtIsAtEnd(tm)) txtCharLeft(tm);
  const char *const strBrackets = "()[]{}";
  // strchr also matches the terminating zero of the list, so the '\0' that CharAt gives at a line
  // end has to be ruled out first.
  auto fBracket = [&](char ch) { return ch != '\0' && std::strchr(strBrackets, ch) != nullptr; };
  char chStart = CharAt(txt, tm);
  if (!fBracket(chStart)) {
    txtCharLeft(tm);
    chStart = CharAt(txt, tm);
    if (!fBracket(chStart)) return;
  }
  // Opening brackets sit at even places in the list, each followed by its closing one. '[' is at
  // 2, so the search goes forward for the ']' at 3; '}' is at 5, so it goes backward for the '{'
  // at 4.
  const INDEX iKind = INDEX(std::strchr(strBrackets, chStart) - strBrackets);
  const BOOL bForward = iKind % 2 == 0;
  const char chPartner = strBrackets[bForward ? iKind + 1 : iKind - 1];
  // Counts the nested pairs of the same kind still open; other kinds of bracket are ignored. In
  // "(a(b)c)" from column 0, the '(' at 2 raises it to 1, the ')' at 4 lowers it to 0, and the ')'
  // at 6 meets 0 and ends the search.
  INDEX iDepth = 0;
  for (;;) {
    if (!(bForward ? txtCharRight(tm) : txtCharLeft(tm))) return;
    const char ch = CharAt(txt, tm);
    if (ch == chPartner) {
      if (iDepth == 0) break;
      iDepth--;
    } else if (ch == chStart) {
      iDepth++;
    }
  }
  // The caret lands before the partner, so when a selection is extended forward from an opening
  // bracket, the closing one stays outside it.
  txtSetPosition(*ptc->tc_ptmCaret, tm);
  if (!bExtend) ptc->Collapse();
  ptc->OnCaretMoved();
}

// ---- Editing ------------------------------------------------------------------------------------------------

void DeleteChar(CTextControl *ptc, BOOL bRight) {
  ptc->tc_bCaretShown = TRUE;
  if (ptc->IsSelectionEmpty()) {
    // With nothing selected, moving only the caret selects one character, which DeleteSelection
    // then removes. At the text's start or end the step fails and nothing is deleted.
    if (!(bRight ? txtCharRight(*ptc->tc_ptmCaret) : txtCharLeft(*ptc->tc_ptmCaret))) return;
  }
  ptc->DeleteSelection();
}

// The caret moves by a word while the anchor stays, and whatever lies between them is deleted. An
// existing selection is thus changed by that word first, and it is deleted even when the caret
// could not move.
void DeleteWord(CTextControl *ptc, BOOL bRight) {
  ptc->tc_bCaretShown = TRUE;
  if (bRight ? txtWordRight(*ptc->tc_ptmCaret) : txtWordLeft(*ptc->tc_ptmCaret)) {
    RememberColumn(ptc);
    ptc->OnCaretMoved();
  }
  ptc->DeleteSelection();
}

void InsertTab(CTextControl *ptc) {
  ptc->DeleteSelection();
  const INDEX ctTab = guiGetTextControlPreferences()->tcp_iTabSpaces;
  // Keeps a tab size of 0 from reaching the remainder below, where it would divide by zero. A
  // selection has already been deleted by then.
  if (ctTab < 1) return;
  // Fills up to the next tab stop, counted from the hard line's start and after the selection is
  // gone. With a tab size of 4, column 5 gets 4 - 1 = 3 spaces and ends at 8, while column 8 gets
  // a full 4.
  const INDEX ctSpaces = ctTab - ptc->tc_ptmCaret->tm_iCharacter % ctTab;
  for (INDEX i = 0; i < ctSpaces; i++) {
    // InsertText refuses a read-only file's text, and the first refusal ends the loop.
    if (!ptc->InsertText(" ")) return;
  }
}

// Breaks the line at the start of the row where the selection begins. If that row starts a hard
// line, this opens an empty line above it, and the step up puts the caret there.
void InsertLine(CTextControl *ptc) {
  txtOrderMarkers(*ptc->tc_ptmAnchor, *ptc->tc_ptmCaret);
  ptc->MoveToRowStart(*ptc->tc_ptmAnchor);
  // With both markers at the row's start the selection is empty, so the text that was selected is
  // kept.
  txtSetPosition(*ptc->tc_ptmCaret, *ptc->tc_ptmAnchor);
  if (!ptc->InsertText("\n")) return;
  ptc->MoveUpVisualRow(*ptc->tc_ptmCaret);
  ptc->Collapse();
  ptc->OnCaretMoved();
}

// Deletes each visual row the selection touches, from the start of the first to the end of the
// last. With word wrap on, that can be just part of a hard line.
void DeleteLine(CTextControl *ptc) {
  ptc->tc_bCaretShown = TRUE;
  txtOrderMarkers(*ptc->tc_ptmAnchor, *ptc->tc_ptmCaret);
  ptc->MoveToRowStart(*ptc->tc_ptmAnchor);
  ptc->MoveToRowEnd(*ptc->tc_ptmCaret);
  // Takes the line end into the deletion, so that no empty line is left behind. On the text's last
  // line there is none to step over, and the line end before it stays.
  txtCharRight(*ptc->tc_ptmCaret);
  ptc->DeleteSelection();
}

void ChangeAttributes(CTextControl *ptc) {
  CText &txt = *ptc->GetText();
  // At least 1, so that the remainder below is defined for a text whose attribute table is empty.
  const INDEX ctAttributes = std::max(INDEX(1), txt.txt_aatAttributes.Count());
  // The cycle belongs to the control and advances on every call, even with nothing selected. With
  // three attributes, successive calls give 1, 2, 0, 1.
  ptc->tc_ubAttributeCycle = UBYTE((INDEX(ptc->tc_ubAttributeCycle) + 1) % ctAttributes);
  if (!ptc->IsSelectionEmpty()) txtFillAttribute(txt, *ptc->tc_ptmAnchor, *ptc->tc_ptmCaret, ptc->tc_ubAttributeCycle);
  ptc->Invalidate();
}

void ToggleWordWrap(CTextControl *ptc) {
  ptc->tc_bWordWrap = !ptc->tc_bWordWrap;
  // Wrapped rows never reach past the width: a horizontal scroll left from before would hide their starts.
  if (ptc->tc_bWordWrap) guiSetPhysicalOffset(ptc, {0, guiGetPhysicalOffset(ptc).y});
  ptc->ScrollCaretIntoView();
  guiQueueResize(ptc);
}

// ---- The clipboard ------------------------------------------------------------------------------------------

void PutOnClipboard(const CString &strText) {
  // The clipboard is handed a heap copy that is not freed here. The CMetaPointer without an object
  // serves only to look up the data type by its name, the same name that Paste checks for.
  objSetClipboardObject(CMetaPointer("CString", nullptr).mp_pdtDataType, memNew<CString>(strText));
}

// Copies the selection, or without one the caret's whole row with its line end, which then stays selected.
void CopyOrCut(CTextControl *ptc, BOOL bCut) {
  if (!ptc->IsSelectionEmpty()) {
    PutOnClipboard(ptc->GetSelectedText());
    // Replaces the row remembered from an earlier copy without a selection, so that Paste no
    // longer compares with that row.
    ptc->tc_strLineClipboard = "";
    if (bCut) ptc->DeleteSelection();
    return;
  }
  // GetSelectedText reads the control's own markers, so the row has to be selected for a moment;
  // these copies let a plain copy undo that.
  const CTextMarker tmAnchor = *ptc->tc_ptmAnchor, tmCaret = *ptc->tc_ptmCaret;
  txtSetPosition(*ptc->tc_ptmAnchor, tmCaret);
  ptc->MoveToRowStart(*ptc->tc_ptmAnchor);
  const CVisualRow vr = ptc->GetVisualRow(tmCaret.tm_iHardLine, tmCaret.tm_iCharacter);
  ptc->tc_ptmCaret->tm_iCharacter = vr.vr_iLast;
  txtClampMarker(*ptc->tc_ptmCaret);
  // The selection ends before the caret, so one more step takes in the character at the row's last
  // place.
  txtCharRight(*ptc->tc_ptmCaret);
  CString strRow = ptc->GetSelectedText();
  // A copy puts both markers back, which leaves the selection empty as before. For a cut they stay
  // around the row, for DeleteSelection at the end to remove it.
  if (!bCut) {
    txtSetPosition(*ptc->tc_ptmAnchor, tmAnchor);
    txtSetPosition(*ptc->tc_ptmCaret, tmCaret);
  }
  const INDEX ctRow = strRow.Length();
  // A wrapped row or the text's last line may come without a line end, so one is added: a lone
  // "ab" becomes "ab\n" and pastes as a line of its own. The test for zero length comes first
  // because the index would otherwise be -1.
  if (ctRow == 0 || strRow.ConstData()[ctRow - 1] != '\n') strRow += "\n";
  ptc->tc_strLineClipboard = strRow;
  PutOnClipboard(strRow);
  if (bCut) ptc->DeleteSelection();
}

void Paste(CTextControl *ptc) {
  const CMetaPointer mp = objGetClipboardObject();
  // Anything but a string on the clipboard is ignored, and the selection is left alone.
  if (!mp.IsValid() || std::strcmp(mp.mp_pdtDataType->GetNameText(), "CString") != 0) return;
  const CString strText = *static_cast<const CString *>(mp.mp_pObject);
  // A row copied without a selection goes in at the start of the caret's row, not in the middle of
  // it: with "ab\n" remembered and the caret at column 3 of "xyzw", the new line lands above
  // "xyzw". The match is by content and ignores case, so equal text from elsewhere is treated
  // alike.
  if (ptc->IsSelectionEmpty() && strText.EqualsNoCase(ptc->tc_strLineClipboard)) {
    ptc->MoveToRowStart(*ptc->tc_ptmCaret);
    ptc->Collapse();
  }
  ptc->InsertText(strText);
}

// ---- The table ----------------------------------------------------------------------------------------------

#define TEXT_COMMAND(name, body)                                                                               \
  INDEX name(void *pContext) {                                                                                 \
    CTextControl *ptc = ControlOf(pContext);                                                                   \
    if (ptc == nullptr) return 1;                                                                              \
    body;                                                                                                      \
    return 1;                                                                                                  \
  }

// A body may be several statements joined by semicolons: CmdSelectAll brings both markers to the
// start, then moves only the caret to the end. A comma outside parentheses would be read as
// another macro argument. The extending commands move the caret without Collapse, which keeps the
// anchor in place.
TEXT_COMMAND(CmdDeleteCharLeft, DeleteChar(ptc, FALSE))
TEXT_COMMAND(CmdDeleteCharRight, DeleteChar(ptc, TRUE))
TEXT_COMMAND(CmdDeleteWordLeft, DeleteWord(ptc, FALSE))
TEXT_COMMAND(CmdDeleteWordRight, DeleteWord(ptc, TRUE))
TEXT_COMMAND(CmdCursorLeft, CharMove(ptc, FALSE))
TEXT_COMMAND(CmdCursorRight, CharMove(ptc, TRUE))
TEXT_COMMAND(CmdCursorUp, RowMove(ptc, FALSE))
TEXT_COMMAND(CmdCursorDown, RowMove(ptc, TRUE))
TEXT_COMMAND(CmdCursorWordLeft, WordMove(ptc, FALSE, FALSE))
TEXT_COMMAND(CmdCursorWordRight, WordMove(ptc, TRUE, FALSE))
TEXT_COMMAND(CmdCursorHome, Home(ptc, FALSE))
TEXT_COMMAND(CmdCursorEnd, End(ptc, FALSE))
TEXT_COMMAND(CmdCursorBOF, TextStart(ptc, FALSE))
TEXT_COMMAND(CmdCursorEOF, TextEnd(ptc, FALSE))
TEXT_COMMAND(CmdSelectAll, TextStart(ptc, FALSE); TextEnd(ptc, TRUE))
TEXT_COMMAND(CmdExtendLeft, ptc->tc_bCaretShown = TRUE; txtCharLeft(*ptc->tc_ptmCaret); ptc->OnCaretMoved())
TEXT_COMMAND(CmdExtendRight, ptc->tc_bCaretShown = TRUE; txtCharRight(*ptc->tc_ptmCaret); ptc->OnCaretMoved())
TEXT_COMMAND(CmdExtendWordLeft, WordMove(ptc, FALSE, TRUE))
TEXT_COMMAND(CmdExtendWordRight, WordMove(ptc, TRUE, TRUE))
TEXT_COMMAND(CmdExtendUp, ptc->tc_bCaretShown = TRUE; ptc->MoveUpVisualRow(*ptc->tc_ptmCaret); ptc->OnCaretMoved())
TEXT_COMMAND(CmdExtendDown, ptc->tc_bCaretShown = TRUE; ptc->MoveDownVisualRow(*ptc->tc_ptmCaret);
             ptc->OnCaretMoved())
TEXT_COMMAND(CmdExtendHome, Home(ptc, TRUE))
TEXT_COMMAND(CmdExtendEnd, End(ptc, TRUE))
TEXT_COMMAND(CmdExtendBOF, TextStart(ptc, TRUE))
TEXT_COMMAND(CmdExtendEOF, TextEnd(ptc, TRUE))
TEXT_COMMAND(CmdToggleWordWrap, ToggleWordWrap(ptc))
TEXT_COMMAND(CmdSelectWord, ptc->SelectWordAtCaret())
TEXT_COMMAND(CmdCut, CopyOrCut(ptc, TRUE))
TEXT_COMMAND(CmdPaste, Paste(ptc))
TEXT_COMMAND(CmdCopy, CopyOrCut(ptc, FALSE))
TEXT_COMMAND(CmdInsertLine, InsertLine(ptc))
TEXT_COMMAND(CmdDeleteLine, DeleteLine(ptc))
TEXT_COMMAND(CmdPageDown, Page(ptc, TRUE, FALSE))
TEXT_COMMAND(CmdPageUp, Page(ptc, FALSE, FALSE))
TEXT_COMMAND(CmdExtendPageDown, Page(ptc, TRUE, TRUE))
TEXT_COMMAND(CmdExtendPageUp, Page(ptc, FALSE, TRUE))
TEXT_COMMAND(CmdMoveControlDown, ptc->ScrollRowDown())
TEXT_COMMAND(CmdMoveControlUp, ptc->ScrollRowUp())
TEXT_COMMAND(CmdChangeAttributes, ChangeAttributes(ptc))
TEXT_COMMAND(CmdGoToBrace, Brace(ptc, FALSE))
TEXT_COMMAND(CmdExtendToBrace, Brace(ptc, TRUE))
TEXT_COMMAND(CmdFind, ptc->ShowFindPrompt())
TEXT_COMMAND(CmdFindNext, ptc->FindNext(TRUE, TRUE))
TEXT_COMMAND(CmdFindPrevious, ptc->FindNext(FALSE, TRUE))
TEXT_COMMAND(CmdFindNextSelected, ptc->FindSelected(TRUE))
TEXT_COMMAND(CmdFindPreviousSelected, ptc->FindSelected(FALSE))
TEXT_COMMAND(CmdIncrementalSearch, ptc->StartIncrementalSearch())
TEXT_COMMAND(CmdReplace, ptc->ShowReplaceDialog())
TEXT_COMMAND(CmdCancel, ptc->EndIncrementalSearch(); ptc->Collapse(); ptc->OnCaretMoved())
TEXT_COMMAND(CmdInsertTab, InsertTab(ptc))
TEXT_COMMAND(CmdGoToLine, ptc->GoToLine())

const ULONG CTRL = 0x80000000, ALT = 0x40000000, SHIFT = 0x20000000;
// The codes lie below the modifier bits, so OR joins them without overlap: CTRL | SHIFT | K_LEFT
// is 0xA0000082.
const ULONG K_BACKSPACE = 0x62, K_DELETE = 0x85, K_LEFT = 0x82, K_RIGHT = 0x83, K_UP = 0x80, K_DOWN = 0x81,
            K_HOME = 0x86, K_END = 0x87, K_A = 0x30, K_W = 0x21, K_X = 0x41, K_V = 0x43, K_C = 0x42, K_INSERT = 0x84,
            K_ENTER = 0x65, K_NUM_ENTER = 0xA5, K_L = 0x38, K_D = 0x32, K_PAGE_DOWN = 0x89, K_PAGE_UP = 0x88,
            K_TILDE = 0x61, K_BRACKET = 0x2B, K_F = 0x33, K_F3 = 0x53, K_I = 0x27, K_R = 0x23, K_ESCAPE = 0x60,
            K_TAB = 0x63, K_G = 0x34;
// HELD suits commands that may repeat while the key stays down, such as caret moves. PRESS is
// given to those like the word wrap toggle, which a repeat would turn back.
const CommandActivationEvent HELD = CAE_DIRECT_PRESSANDHELD, PRESS = CAE_DIRECT_KEYPRESS;

// One row of the table below. The command name is used both to register the function and to bind
// its keys, so the two cannot drift apart.
struct TextCommand {
  const char *tcm_strCommand;
  FCommandFunction tcm_pfExecute;
  ULONG tcm_aulKeys[2]; // 0: no second key
  CommandActivationEvent tcm_cae;
};

// A new command needs a function made with TEXT_COMMAND and a row here; registration and key
// binding both loop over this table.
const TextCommand TEXT_COMMANDS[] = {
    {"DeleteCharLeft", &CmdDeleteCharLeft, {K_BACKSPACE, 0}, HELD},
    {"DeleteCharRight", &CmdDeleteCharRight, {K_DELETE, 0}, HELD},
    {"DeleteWordLeft", &CmdDeleteWordLeft, {CTRL | K_BACKSPACE, 0}, HELD},
    {"DeleteWordRight", &CmdDeleteWordRight, {CTRL | K_DELETE, 0}, HELD},
    {"CursorLeft", &CmdCursorLeft, {K_LEFT, 0}, HELD},
    {"CursorRight", &CmdCursorRight, {K_RIGHT, 0}, HELD},
    {"CursorUp", &CmdCursorUp, {K_UP, 0}, HELD},
    {"CursorDown", &CmdCursorDown, {K_DOWN, 0}, HELD},
    {"CursorWordLeft", &CmdCursorWordLeft, {CTRL | K_LEFT, 0}, HELD},
    {"CursorWordRight", &CmdCursorWordRight, {CTRL | K_RIGHT, 0}, HELD},
    {"CursorHome", &CmdCursorHome, {K_HOME, 0}, HELD},
    {"CursorEnd", &CmdCursorEnd, {K_END, 0}, HELD},
    {"CursorBOF", &CmdCursorBOF, {CTRL | K_HOME, 0}, HELD},
    {"CursorEOF", &CmdCursorEOF, {CTRL | K_END, 0}, HELD},
    {"SelectAll", &CmdSelectAll, {CTRL | K_A, 0}, HELD},
    {"ExtendSelectionLeft", &CmdExtendLeft, {SHIFT | K_LEFT, 0}, HELD},
    {"ExtendSelectionRight", &CmdExtendRight, {SHIFT | K_RIGHT, 0}, HELD},
    {"ExtendWordSelectionLeft", &CmdExtendWordLeft, {CTRL | SHIFT | K_LEFT, 0}, HELD},
    {"ExtendWordSelectionRight", &CmdExtendWordRight, {CTRL | SHIFT | K_RIGHT, 0}, HELD},
    {"ExtendLineSelectionUp", &CmdExtendUp, {SHIFT | K_UP, 0}, HELD},
    {"ExtendLineSelectionDown", &CmdExtendDown, {SHIFT | K_DOWN, 0}, HELD},
    {"ExtendSelectionHome", &CmdExtendHome, {SHIFT | K_HOME, 0}, HELD},
    {"ExtendSelectionEnd", &CmdExtendEnd, {SHIFT | K_END, 0}, HELD},
    {"ExtendSelectionBOF", &CmdExtendBOF, {CTRL | SHIFT | K_HOME, 0}, HELD},
    {"ExtendSelectionEOF", &CmdExtendEOF, {CTRL | SHIFT | K_END, 0}, HELD},
    {"ToggleWordWrap", &CmdToggleWordWrap, {CTRL | SHIFT | K_W, 0}, PRESS},
    {"SelectWord", &CmdSelectWord, {CTRL | K_W, 0}, PRESS},
    {"Cut", &CmdCut, {CTRL | K_X, SHIFT | K_DELETE}, PRESS},
    {"Paste", &CmdPaste, {CTRL | K_V, SHIFT | K_INSERT}, PRESS},
    {"Copy", &CmdCopy, {CTRL | K_C, CTRL | K_INSERT}, PRESS},
    {"InsertLine", &CmdInsertLine, {CTRL | K_ENTER, CTRL | K_NUM_ENTER}, PRESS},
    {"DeleteLine", &CmdDeleteLine, {CTRL | K_L, CTRL | K_D}, PRESS},
    {"PageDown", &CmdPageDown, {K_PAGE_DOWN, 0}, HELD},
    {"PageUp", &CmdPageUp, {K_PAGE_UP, 0}, HELD},
    {"ExtendSelectionPageDown", &CmdExtendPageDown, {SHIFT | K_PAGE_DOWN, 0}, HELD},
    {"ExtendSelectionPageUp", &CmdExtendPageUp, {SHIFT | K_PAGE_UP, 0}, HELD},
    {"MoveControlDown", &CmdMoveControlDown, {CTRL | K_DOWN, 0}, HELD},
    {"MoveControlUp", &CmdMoveControlUp, {CTRL | K_UP, 0}, HELD},
    {"ChangeAttributes", &CmdChangeAttributes, {CTRL | ALT | K_TILDE, 0}, PRESS},
    {"GoToBrace", &CmdGoToBrace, {CTRL | K_BRACKET, 0}, HELD},
    {"ExtendSelectionToBrace", &CmdExtendToBrace, {CTRL | SHIFT | K_BRACKET, 0}, HELD},
    {"Find", &CmdFind, {CTRL | K_F, 0}, PRESS},
    {"FindNext", &CmdFindNext, {K_F3, 0}, PRESS},
    {"FindPrevious", &CmdFindPrevious, {SHIFT | K_F3, 0}, PRESS},
    {"FindNextSelected", &CmdFindNextSelected, {CTRL | K_F3, 0}, PRESS},
    {"FindPreviousSelected", &CmdFindPreviousSelected, {CTRL | SHIFT | K_F3, 0}, PRESS},
    {"IncrementalSearch", &CmdIncrementalSearch, {CTRL | K_I, 0}, PRESS},
    {"Replace", &CmdReplace, {CTRL | K_R, 0}, PRESS},
    {"Cancel", &CmdCancel, {K_ESCAPE, 0}, PRESS},
    {"InsertTab", &CmdInsertTab, {K_TAB, 0}, HELD},
    {"GoToLine", &CmdGoToLine, {CTRL | K_G, 0}, HELD},
};

} // namespace

void tcEnsureCommandHandler() {
  const IDENT idHandler("CommandHandler.TextControl");
  // Makes repeated calls harmless: a handler already in the registry is left as it is, without
  // binding its keys twice or adding rows of the table to it.
  if (guiFindCommandHandler(idHandler) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(idHandler);
  // All commands are registered before the second loop binds any key, so each binding names a
  // command the handler already has.
  for (const TextCommand &tcm : TEXT_COMMANDS) {
    CCommandHandler::RegisterCommand(pch, tcm.tcm_strCommand, "", tcm.tcm_pfExecute, nullptr);
  }
  for (const TextCommand &tcm : TEXT_COMMANDS) {
    // The comparison depends on the spelling in the table: if that command is renamed there, it
    // loses its own shortcut text without any error.
    const char *strShortcut = std::strcmp(tcm.tcm_strCommand, "DeleteCharRight") == 0 ? "Delete" : "";
    for (ULONG ulKey : tcm.tcm_aulKeys) {
      // Binds once for each key that is not 0, so "Cut" gets two bindings and "Find" one.
      if (ulKey != 0) CCommandHandler::BindShortcut(pch, tcm.tcm_strCommand, strShortcut, ulKey, tcm.tcm_cae, nullptr);
    }
  }
}
