// The text control's searching: the find engine with wrap-around over the shared find string, the search
// suggestion, find of the selected text, replace-all, the replace dialog's opening and go-to-line.

#include "gui/advanced/TextControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "gui/advanced/FindReplaceDialog.h"
#include "gui/advanced/TextEditing.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/commondialogs/EntryDialogs.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/core/NodeInterface.h"
#include "gui/dialogs/Dialog.h"


#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

INDEX LineCount(const CText &txt) { return txt.txt_chlHardLines.Count(); }

// The casts matter because std::tolower takes an int that must hold an unsigned char value, and a
// plain char above 127 can be negative.
BOOL SameNoCase(char chA, char chB) {
  return std::tolower(static_cast<unsigned char>(chA)) == std::tolower(static_cast<unsigned char>(chB));
}

} // namespace

// The first (or last) occurrence of the find string wholly inside characters iFrom to iTo - 1 of a line.
BOOL CTextControl::FindInLine(INDEX iLine, INDEX iFrom, INDEX iTo, BOOL bLast, INDEX &iFound) const {
  const CString &strFind = guiGetTextControlPreferences()->tcp_strFind;
  const INDEX ctFind = strFind.Length();
  const CString &strLine = GetText()->txt_chlHardLines[iLine]->hl_strLine;
  const INDEX ctLine = strLine.Length();
  // Callers may pass an end far beyond the line, so the range is cut to the line before it is
  // used. An empty find string is refused here, since it would otherwise match at every position.
  // With "ab" sought from column 4 of a 5-character line, 5 - 4 = 1 is less than 2 and the answer
  // is FALSE.
  iFrom = std::max(INDEX(0), iFrom);
  iTo = std::min(iTo, ctLine);
  if (ctFind == 0 || iTo - iFrom < ctFind) return FALSE;
  const char *pchLine = strLine.ConstData(), *pchFind = strFind.ConstData();
  // Reads as many characters as the find string has without checking bounds, so both loops below
  // must offer only starts with i + ctFind <= iTo.
  auto fMatchAt = [&](INDEX i) {
    for (INDEX j = 0; j < ctFind; j++) {
      if (!SameNoCase(pchLine[i + j], pchFind[j])) return false;
    }
    return true;
  };
  if (bLast) {
    // The last possible start is iTo - ctFind: for iTo 10 and a find string of 3 characters it is
    // 7, which covers characters 7 to 9.
    for (INDEX i = iTo - ctFind; i >= iFrom; i--) {
      if (fMatchAt(i)) {
        iFound = i;
        return TRUE;
      }
    }
    return FALSE;
  }
  for (INDEX i = iFrom; i + ctFind <= iTo; i++) {
    if (fMatchAt(i)) {
      iFound = i;
      return TRUE;
    }
  }
  return FALSE;
}

// The focus is given back after the message box call returns, so that typing goes on in the text.
void CTextControl::ShowNotFound() {
  guiRunMessageBox("Find", "The specified text was not found", MBF_OK, MBF_OK);
  guiSetFocusedControl(this);
}

// Searches for the shared find string, which callers set beforehand, and selects the match with
// the anchor at its start and the caret at its end. The next forward search therefore begins right
// after the match. Without a match the selection keeps its place, apart from the clamping and
// ordering done at the top.
BOOL CTextControl::FindNext(BOOL bForward, BOOL bShowMessage) {
  if (GetText() == nullptr || tc_ptmCaret == nullptr || LineCount(*GetText()) == 0) return FALSE;
  txtClampMarker(*tc_ptmCaret);
  txtClampMarker(*tc_ptmAnchor);
  // Backward the search must start before the selection, or it would find the selected match
  // again. With "ab" selected from 4 to 6 and the caret at 6, columns 0 to 6 would yield 4 once
  // more; after the ordering the caret is at 4.
  if (!bForward && !IsSelectionEmpty()) txtOrderMarkers(*tc_ptmCaret, *tc_ptmAnchor);
  tc_tmSearchOrigin = *tc_ptmCaret;
  const INDEX iOrigin = tc_ptmCaret->tm_iHardLine, iColumn = tc_ptmCaret->tm_iCharacter;
  const INDEX ctLines = LineCount(*GetText());
  const INDEX iWhole = 0x7FFFFFFF;
  INDEX iFoundLine = -1, iFound = 0;
  // The first hit wins: once iFoundLine is set, further calls return at once, so the order of the
  // calls below is the search order. Within a line a backward search takes the last match.
  auto fTry = [&](INDEX iLine, INDEX iFrom, INDEX iTo) {
    if (iFoundLine >= 0 || !FindInLine(iLine, iFrom, iTo, !bForward, iFound)) return;
    iFoundLine = iLine;
  };
  if (bForward) {
    fTry(iOrigin, iColumn, iWhole);
    for (INDEX i = iOrigin + 1; i < ctLines; i++) fTry(i, 0, iWhole);
    for (INDEX i = 0; i < iOrigin; i++) fTry(i, 0, iWhole);
  } else {
    fTry(iOrigin, 0, iColumn);
    for (INDEX i = iOrigin - 1; i >= 0; i--) fTry(i, 0, iWhole);
    for (INDEX i = ctLines - 1; i > iOrigin; i--) fTry(i, 0, iWhole);
  }
  // The caret's line comes once more in full, for a match on its other side or one that spans the
  // caret. This is also how the only occurrence in a text is found again.
  fTry(iOrigin, 0, iWhole);
  if (iFoundLine < 0) {
    if (bShowMessage) ShowNotFound();
    return FALSE;
  }
  tc_ptmAnchor->tm_iHardLine = iFoundLine;
  tc_ptmAnchor->tm_iCharacter = iFound;
  txtSetPosition(*tc_ptmCaret, *tc_ptmAnchor);
  tc_ptmCaret->tm_iCharacter += guiGetTextControlPreferences()->tcp_strFind.Length();
  // A match that takes in the line's "\n" would leave the caret behind the line feed, where no
  // marker may stand, so it is pulled back onto it.
  txtClampMarker(*tc_ptmCaret);
  OnCaretMoved();
  return TRUE;
}

BOOL CTextControl::FindWithString(const CString &strText, BOOL bForward, BOOL bShowMessage) {
  guiGetTextControlPreferences()->tcp_strFind = strText;
  return FindNext(bForward, bShowMessage);
}

// Answers the selection, or else the word at the caret. The word is obtained by really selecting
// it, so both markers are saved first and put back afterwards.
CString CTextControl::GetSearchSuggestion() {
  if (GetText() == nullptr || tc_ptmCaret == nullptr) return CString();
  if (!IsSelectionEmpty()) return GetSelectedText();
  const CTextMarker tmAnchor = *tc_ptmAnchor, tmCaret = *tc_ptmCaret;
  SelectWordAtCaret();
  const CString strWord = GetSelectedText();
  txtSetPosition(*tc_ptmAnchor, tmAnchor);
  txtSetPosition(*tc_ptmCaret, tmCaret);
  // A result with a space in it is not offered as a word; callers take the empty string as a sign
  // to fall back on the shared find string.
  return std::strchr(strWord.ConstData(), ' ') == nullptr ? strWord : CString();
}

void CTextControl::FindSelected(BOOL bForward) {
  if (GetText() == nullptr || tc_ptmCaret == nullptr) return;
  // If no word gets selected either, the find string becomes empty, which matches nowhere, and
  // FindNext shows its message.
  if (IsSelectionEmpty()) SelectWordAtCaret();
  guiGetTextControlPreferences()->tcp_strFind = GetSelectedText();
  if (!bForward) txtOrderMarkers(*tc_ptmCaret, *tc_ptmAnchor);
  FindNext(bForward, TRUE);
}

BOOL CTextControl::ReplaceAll(const CString &strFind, const CString &strReplacement) {
  if (GetText() == nullptr || tc_ptmCaret == nullptr) return FALSE;
  // Starting at the top makes the wrap-around recognisable: until then each match starts at or
  // after the end of the previous replacement.
  tc_ptmCaret->tm_iHardLine = 0;
  tc_ptmCaret->tm_iCharacter = 0;
  Collapse();
  tc_iPreferredColumn = 0;
  OnCaretMoved();
  CTextControlPreferences *ptcp = guiGetTextControlPreferences();
  ptcp->tcp_strFind = strFind;
  BOOL bResult = TRUE;
  INDEX ctReplaced = 0;
  CTextMarker tmPreviousEnd;
  // A match that starts before the end of the previous replacement lies in text that was searched already:
  // the search has come round. Comparing starts (not ends) replaces every occurrence that was there before
  // the call exactly once, also when the replacement is shorter than the match.
  while (FindNext(TRUE, FALSE)) {
    // Replacing "a" by "aa" in "a b a" matches at 0 and then at 5, ending at 7. The next search
    // comes round to 0, which lies before 7, so it stops after 2 replacements. The count is tested
    // first because tmPreviousEnd means nothing before the first replacement.
    if (ctReplaced > 0 && *tc_ptmAnchor < tmPreviousEnd) break;
    if (!InsertText(strReplacement)) {
      bResult = FALSE;
      break;
    }
    tmPreviousEnd = *tc_ptmCaret;
    ctReplaced++;
    // FindNext reads the shared string and not the parameter, so it is set anew before each
    // search.
    ptcp->tcp_strFind = strFind;
  }
  guiRunMessageBox("Replace results", strPrintF("%1 replacement(s) were made.", ctReplaced), MBF_OK, MBF_OK);
  return bResult;
}

void CTextControl::GoToLineNumber(FLOAT fValue) {
  if (GetText() == nullptr || tc_ptmCaret == nullptr) return;
  const FLOAT fLines = FLOAT(std::max(INDEX(1), LineCount(*GetText())));
  // NaN compares false both ways: it lands on the first line.
  if (!(fValue >= 1.0f)) fValue = 1.0f;
  if (fValue > fLines) fValue = fLines;
  // Lines are counted from 1 for the user and from 0 here, and fractions are dropped: 12.7 becomes
  // index 11, or index 9 in a text of 10 lines.
  tc_ptmAnchor->tm_iHardLine = INDEX(fValue - 1.0f);
  tc_ptmAnchor->tm_iCharacter = 0;
  txtClampMarker(*tc_ptmAnchor);
  txtSetPosition(*tc_ptmCaret, *tc_ptmAnchor);
  Invalidate();
  OnCaretMoved();
}

void CTextControl::GoToLine() {
  if (GetText() == nullptr || tc_ptmCaret == nullptr) return;
  FLOAT fValue = FLOAT(tc_ptmCaret->tm_iHardLine + 1);
  const CString strLabel = strPrintF("Line number (1 - %1):", LineCount(*GetText()));
  if (!guiAskForValue("Go to line", strLabel, fValue)) return;
  GoToLineNumber(fValue);
}

void CTextControl::ShowFindPrompt() {
  if (GetText() == nullptr || tc_ptmCaret == nullptr) return;
  CString strText = GetSearchSuggestion();
  if (strText.IsEmpty()) strText = guiGetTextControlPreferences()->tcp_strFind;
  if (!guiAskForText("Find", "Find what:", strText)) return;
  guiGetTextControlPreferences()->tcp_strFind = strText;
  FindNext(TRUE, TRUE);
}

void CTextControl::ShowReplaceDialog() {
  if (GetText() == nullptr || tc_ptmCaret == nullptr) return;
  CString strText = GetSearchSuggestion();
  if (strText.IsEmpty()) strText = guiGetTextControlPreferences()->tcp_strFind;
  // A dialog that is already open is kept and only pointed at this control; the suggested text is
  // used just when a new one is opened.
  CFindReplaceDlg *pfrd = guiFindReplaceDialog();
  if (pfrd == nullptr) pfrd = guiOpenReplaceDialog(strText);
  if (pfrd == nullptr) return;
  pfrd->SetTarget(this);
  guiActivateDialog(pfrd);
}
