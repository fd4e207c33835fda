// Positions, ranges and the raw edits of texts, and the undo records of the text control.

#include "gui/advanced/TextEditing.h"

#include "core/base/CodeGuard.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

INDEX LineCount(const CText &txt) { return txt.txt_chlHardLines.Count(); }

const CHardLine &LineAt(const CText &txt, INDEX i) { return *txt.txt_chlHardLines[i]; }
CHardLine &LineAt(CText &txt, INDEX i) { return *txt.txt_chlHardLines[i]; }

// A line as bytes and attribute bytes of equal count: a loaded text whose attributes do not match its bytes
// is read as if the missing ones were 0.
struct CLineBytes {
  std::string lb_str;
  std::string lb_aub;
};

// The line is read as a C string, so its byte count is what precedes the first zero byte. A line
// of 5 bytes with 3 attributes gets two zeros added; with 7 attributes the last two are dropped.
CLineBytes ReadLine(const CHardLine &hl) {
  CLineBytes lb;
  lb.lb_str = hl.hl_strLine.ConstData();
  const INDEX ct = INDEX(lb.lb_str.size());
  lb.lb_aub.assign(size_t(ct), '\0');
  const INDEX ctAttributes = std::min(ct, hl.hl_aubAttributes.Count());
  for (INDEX i = 0; i < ctAttributes; i++) lb.lb_aub[size_t(i)] = char(hl.hl_aubAttributes[i]);
  return lb;
}

void WriteLine(CHardLine &hl, const CLineBytes &lb) {
  hl.hl_strLine = CString(lb.lb_str.data(), INDEX(lb.lb_str.size()));
  hl.hl_aubAttributes.Clear();
  hl.hl_aubAttributes.Resize(INDEX(lb.lb_aub.size()));
  // Resize only provides the room. The count of used elements is set by hand, before the loop
  // fills them by index.
  hl.hl_aubAttributes.ssa_ctUsed = INDEX(lb.lb_aub.size());
  for (size_t i = 0; i < lb.lb_aub.size(); i++) hl.hl_aubAttributes[INDEX(i)] = UBYTE(lb.lb_aub[i]);
}

// The caller owns the new line until it is put into a text, whose RemoveLines frees it with
// memDelete.
CHardLine *NewLine(const CLineBytes &lb) {
  CHardLine *phl = memNew<CHardLine>();
  WriteLine(*phl, lb);
  return phl;
}

// Puts the lines in after line iAfter in one pass, so that a paste of many lines into a long text does not
// move the text's tail once per line.
void InsertLines(CText &txt, INDEX iAfter, const CStaticStackArray<CHardLine *> &aphl) {
  CDynamicContainer<CHardLine> &chl = txt.txt_chlHardLines;
  const INDEX ctOld = chl.Count();
  // Grown geometrically: the container's fixed step would copy the whole list once per 16 lines of a paste,
  // and an exact fit would copy it on every Enter.
  const INDEX ctNeeded = ctOld + aphl.Count();
  // The larger of the need and one and a half times the present room is taken: a full list of 100
  // that needs 101 grows to 150.
  if (ctNeeded > chl.ssa_ctAllocated) chl.Resize(std::max(ctNeeded, chl.ssa_ctAllocated + chl.ssa_ctAllocated / 2));
  for (CHardLine *phl : aphl) chl.Add(phl);
  // The new lines were added at the end and are now turned into place: A B C X Y with iAfter 0
  // becomes A X Y B C.
  std::rotate(chl.begin() + iAfter + 1, chl.begin() + ctOld, chl.end());
}

// Deletes lines iFirst to iLast in one pass.
void RemoveLines(CText &txt, INDEX iFirst, INDEX iLast) {
  // An empty range is normal: a deletion within one line asks for the lines from iFirst to iFirst
  // - 1.
  if (iLast < iFirst) return;
  CDynamicContainer<CHardLine> &chl = txt.txt_chlHardLines;
  for (INDEX i = iFirst; i <= iLast; i++) memDelete(chl[i]);
  std::move(chl.begin() + iLast + 1, chl.end(), chl.begin() + iFirst);
  for (INDEX ct = iLast - iFirst + 1; ct > 0; ct--) chl.Delete(chl.Count() - 1);
}

INDEX LineLength(const CText &txt, INDEX iLine) { return LineAt(txt, iLine).hl_strLine.Length(); }

// The last place a marker may stand on a line: on its line feed, or after the last character of the text's
// last line. Never after a line feed, not even one that ends the last line (as a loaded text that ends in a
// line feed has it): what is typed there would join a row of its own to that line, which then counts as one
// line where the user sees two.
INDEX LastColumn(const CText &txt, INDEX iLine) {
  const CString &strLine = LineAt(txt, iLine).hl_strLine;
  const INDEX ctLength = strLine.Length();
  const BOOL bEndsInLineFeed = ctLength > 0 && strLine.ConstData()[ctLength - 1] == '\n';
  // "ab\n" gives 2, the column of its line feed, wherever the line stands; "ab" as the last line
  // gives 2 as well, which is after the "b". An empty line gives 0.
  return iLine == LineCount(txt) - 1 && !bEndsInLineFeed ? ctLength : std::max(INDEX(0), ctLength - 1);
}

// Outside the line the answer is a zero character, which ClassOf counts as CC_OTHER, so callers
// may look past either end.
char CharAt(const CString &str, INDEX i, INDEX ctLength) {
  return i >= 0 && i < ctLength ? str.ConstData()[i] : '\0';
}

// The three kinds of characters that word moves tell apart.
enum CharClass { CC_WORD, CC_SPACE, CC_OTHER };
CharClass ClassOf(char ch) {
  if (txtIsWordChar(ch)) return CC_WORD;
  if (txtIsWhitespace(ch)) return CC_SPACE;
  return CC_OTHER;
}

// The text a marker points into, with the marker clamped to it; null without a text or a line.
CText *ClampedText(CTextMarker &tm) {
  CText *ptxt = tm.tm_htxtText.Get();
  if (ptxt == nullptr || LineCount(*ptxt) == 0) return nullptr;
  txtClampMarker(tm);
  return ptxt;
}

// A static inside the function is built at the first call, so a listener can be added even while
// other static objects are still being set up.
std::vector<std::pair<void *, FTextEditListener>> &EditListeners() {
  static std::vector<std::pair<void *, FTextEditListener>> s_aListeners;
  return s_aListeners;
}

// Called when the lines already hold their new content. A listener that is added or removed during
// the round counts from the next call on, because the round runs over the copy.
void TellEdit(CText *ptxt, INDEX iLine, INDEX ctOld, INDEX ctNew, INDEX iStampDelta) {
  // A copy: a listener may leave the list while it is told.
  const std::vector<std::pair<void *, FTextEditListener>> aListeners = EditListeners();
  for (const auto &listener : aListeners) listener.second(listener.first, ptxt, iLine, ctOld, ctNew, iStampDelta);
}

} // namespace

void txtAddEditListener(void *pUser, FTextEditListener pfListener) {
  // The user pointer is the key: a second registration with the same pointer is ignored and the
  // first function stays.
  for (const auto &listener : EditListeners()) {
    if (listener.first == pUser) return;
  }
  EditListeners().emplace_back(pUser, pfListener);
}

void txtRemoveEditListener(void *pUser) {
  std::vector<std::pair<void *, FTextEditListener>> &aListeners = EditListeners();
  for (size_t i = 0; i < aListeners.size(); i++) {
    if (aListeners[i].first != pUser) continue;
    aListeners.erase(aListeners.begin() + std::ptrdiff_t(i));
    // There is at most one entry per user pointer, so the search ends here and the index is not
    // used after the erase.
    return;
  }
}

// Plain ASCII ranges, independent of the locale: an accented letter is no word character.
BOOL txtIsWordChar(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
}

// A tab is not whitespace here, so word moves treat it as CC_OTHER.
BOOL txtIsWhitespace(char ch) { return ch == ' ' || ch == '\n'; }

void txtOrderMarkers(CTextMarker &tmA, CTextMarker &tmB) {
  if (tmA > tmB) txtSwapMarkers(tmA, tmB);
}

// Exchanges the whole markers, with their text and file name, unlike txtSetPosition, which copies
// the place alone.
void txtSwapMarkers(CTextMarker &tmA, CTextMarker &tmB) {
  const CTextMarker tm = tmA;
  tmA = tmB;
  tmB = tm;
}

void txtClampMarker(CTextMarker &tm) {
  const CText *ptxt = tm.tm_htxtText.Get();
  if (ptxt == nullptr) return;
  const INDEX ctLines = LineCount(*ptxt);
  if (ctLines == 0) {
    tm.tm_iHardLine = 0;
    tm.tm_iCharacter = 0;
    return;
  }
  // The line must be limited first, since the limit of the column is looked up on that line.
  tm.tm_iHardLine = std::clamp(tm.tm_iHardLine, INDEX(0), ctLines - 1);
  tm.tm_iCharacter = std::clamp(tm.tm_iCharacter, INDEX(0), LastColumn(*ptxt, tm.tm_iHardLine));
}

// A missing text or one without lines counts as being at the end, so a loop that moves right until
// the end stops.
BOOL txtIsAtEnd(const CTextMarker &tm) {
  const CText *ptxt = tm.tm_htxtText.Get();
  if (ptxt == nullptr || LineCount(*ptxt) == 0) return TRUE;
  const INDEX iLast = LineCount(*ptxt) - 1;
  return tm.tm_iHardLine == iLast && tm.tm_iCharacter >= LastColumn(*ptxt, iLast);
}

void txtMoveToEnd(CTextMarker &tm) {
  const CText *ptxt = tm.tm_htxtText.Get();
  if (ptxt == nullptr) return;
  if (LineCount(*ptxt) == 0) {
    tm.tm_iHardLine = 0;
    tm.tm_iCharacter = 0;
    return;
  }
  tm.tm_iHardLine = LineCount(*ptxt) - 1;
  tm.tm_iCharacter = LastColumn(*ptxt, tm.tm_iHardLine);
}

BOOL txtCharLeft(CTextMarker &tm) {
  const CText *ptxt = ClampedText(tm);
  if (ptxt == nullptr) return FALSE;
  if (tm.tm_iHardLine == 0 && tm.tm_iCharacter == 0) return FALSE;
  if (tm.tm_iCharacter > 0) {
    tm.tm_iCharacter--;
    return TRUE;
  }
  tm.tm_iHardLine--;
  // The last character of the line above is its line feed: from the start of the line after "ab\n"
  // the marker goes to column 2, not 3.
  tm.tm_iCharacter = std::max(INDEX(0), LineLength(*ptxt, tm.tm_iHardLine) - 1);
  return TRUE;
}

BOOL txtCharRight(CTextMarker &tm) {
  const CText *ptxt = ClampedText(tm);
  if (ptxt == nullptr || txtIsAtEnd(tm)) return FALSE;
  const INDEX ctLength = LineLength(*ptxt, tm.tm_iHardLine);
  // On "ab\n" followed by another line the columns run 0, 1, 2 and then column 0 of the next line.
  // On a last line "ab" the step from 1 goes to 2, after the "b", through the second branch.
  if (tm.tm_iCharacter < ctLength - 1) {
    tm.tm_iCharacter++;
  } else if (tm.tm_iHardLine == LineCount(*ptxt) - 1) {
    tm.tm_iCharacter = LastColumn(*ptxt, tm.tm_iHardLine);
  } else {
    tm.tm_iHardLine++;
    tm.tm_iCharacter = 0;
  }
  return TRUE;
}

BOOL txtWordRight(CTextMarker &tm) {
  const CText *ptxt = ClampedText(tm);
  if (ptxt == nullptr || txtIsAtEnd(tm)) return FALSE;
  const CString &strLine = LineAt(*ptxt, tm.tm_iHardLine).hl_strLine;
  const INDEX ctLength = strLine.Length();
  // On the line's last character, usually the line feed, the move crosses into the next line and
  // stops at its start without skipping blanks there.
  if (tm.tm_iCharacter >= ctLength - 1) {
    if (tm.tm_iHardLine == LineCount(*ptxt) - 1) {
      tm.tm_iCharacter = LastColumn(*ptxt, tm.tm_iHardLine);
    } else {
      tm.tm_iHardLine++;
      tm.tm_iCharacter = 0;
    }
    return TRUE;
  }
  const INDEX iStart = tm.tm_iCharacter;
  INDEX i = iStart;
  // First the run of characters of the starting class is passed, then the blanks after it, but not
  // the line's last character. In "foo  bar\n" from column 1 the first loop reaches 3 and the
  // second 5. A start on a blank skips the first loop.
  const CharClass cc = ClassOf(CharAt(strLine, i, ctLength));
  while (i < ctLength && cc != CC_SPACE && ClassOf(CharAt(strLine, i, ctLength)) == cc) i++;
  while (i < ctLength - 1 && txtIsWhitespace(CharAt(strLine, i, ctLength))) i++;
  tm.tm_iCharacter = i;
  return i != iStart;
}

BOOL txtWordLeft(CTextMarker &tm) {
  const CText *ptxt = ClampedText(tm);
  if (ptxt == nullptr) return FALSE;
  if (tm.tm_iHardLine == 0 && tm.tm_iCharacter == 0) return FALSE;
  if (tm.tm_iCharacter == 0) {
    tm.tm_iHardLine--;
    // From the start of a line the move only goes up to the line feed above; the word before it
    // takes another call.
    tm.tm_iCharacter = std::max(INDEX(0), LineLength(*ptxt, tm.tm_iHardLine) - 1);
    return TRUE;
  }
  const CString &strLine = LineAt(*ptxt, tm.tm_iHardLine).hl_strLine;
  const INDEX ctLength = strLine.Length();
  const INDEX iStart = tm.tm_iCharacter;
  // The character before the marker decides, not the one under it. In "foo  bar\n" from column 5
  // the blanks lead back to 2 and the word loop to 0; from column 7 the start is 6 and the result
  // 5.
  INDEX i = iStart - 1;
  while (i > 0 && txtIsWhitespace(CharAt(strLine, i, ctLength))) i--;
  const CharClass cc = ClassOf(CharAt(strLine, i, ctLength));
  // A blank at this point means that only blanks lie before the marker, and it stays at the start
  // of the line.
  if (cc != CC_SPACE) {
    while (i > 0 && ClassOf(CharAt(strLine, i - 1, ctLength)) == cc) i--;
  }
  if (i == iStart && i > 0) i--;
  tm.tm_iCharacter = i;
  return TRUE;
}

CString txtGetRange(const CText &txt, CTextMarker tmStart, CTextMarker tmEnd) {
  txtOrderMarkers(tmStart, tmEnd);
  const INDEX ctLines = LineCount(txt);
  std::string str;
  for (INDEX iLine = std::max(INDEX(0), tmStart.tm_iHardLine); iLine <= tmEnd.tm_iHardLine && iLine < ctLines;
       iLine++) {
    const CString &strLine = LineAt(txt, iLine).hl_strLine;
    const INDEX ctLength = strLine.Length();
    const INDEX iFrom = iLine == tmStart.tm_iHardLine ? std::clamp(tmStart.tm_iCharacter, INDEX(0), ctLength) : 0;
    const INDEX iTo = iLine == tmEnd.tm_iHardLine ? std::clamp(tmEnd.tm_iCharacter, iFrom, ctLength) : ctLength;
    str.append(strLine.ConstData() + iFrom, size_t(iTo - iFrom));
  }
  return CString(str.data(), INDEX(str.size()));
}

void txtFillAttribute(CText &txt, CTextMarker tmStart, CTextMarker tmEnd, UBYTE ubAttribute) {
  txtOrderMarkers(tmStart, tmEnd);
  const INDEX ctLines = LineCount(txt);
  for (INDEX iLine = std::max(INDEX(0), tmStart.tm_iHardLine); iLine <= tmEnd.tm_iHardLine && iLine < ctLines;
       iLine++) {
    CHardLine &hl = LineAt(txt, iLine);
    CLineBytes lb = ReadLine(hl);
    const INDEX ctLength = INDEX(lb.lb_str.size());
    const INDEX iFrom = iLine == tmStart.tm_iHardLine ? std::clamp(tmStart.tm_iCharacter, INDEX(0), ctLength) : 0;
    const INDEX iTo = iLine == tmEnd.tm_iHardLine ? std::clamp(tmEnd.tm_iCharacter, iFrom, ctLength) : ctLength;
    for (INDEX i = iFrom; i < iTo; i++) lb.lb_aub[size_t(i)] = char(ubAttribute);
    // Writing the line back also brings its attribute count in step with its bytes. The text's
    // stamp is not moved, so a change of attributes alone does not make the text count as
    // modified; listeners are told with a delta of 0.
    WriteLine(hl, lb);
    TellEdit(&txt, iLine, 1, 1, 0);
  }
}

void txtInsert(const CString &strText, CText *ptxt, const CTextMarker &tmStart, CTextMarker &tmEnd,
               INDEX iStampDelta) {
  CTextMarker tm = tmStart;
  if (ptxt == nullptr) {
    tmEnd = tm;
    return;
  }
  if (LineCount(*ptxt) == 0) ptxt->txt_chlHardLines.Add(memNew<CHardLine>());
  // The marker is tied to this text before clamping, because txtClampMarker does nothing for a
  // marker without one.
  tm.tm_htxtText = ptxt;
  txtClampMarker(tm);

  // The reference stays good when lines are added below, since the text holds pointers and the
  // lines themselves do not move. The old content is copied because hlStart is overwritten before
  // the rest of it is used.
  CHardLine &hlStart = LineAt(*ptxt, tm.tm_iHardLine);
  const CLineBytes lbOld = ReadLine(hlStart);
  const size_t iSplit = size_t(tm.tm_iCharacter);
  const std::string strInserted = strText.ConstData();

  // The string cut after each "\n": the first piece ends the start line, the whole ones become lines of
  // their own, the last one starts the line that takes the rest of the start line.
  size_t iPiece = 0;
  size_t iBreak = strInserted.find('\n');
  CLineBytes lbFirst;
  lbFirst.lb_str = lbOld.lb_str.substr(0, iSplit);
  lbFirst.lb_aub = lbOld.lb_aub.substr(0, iSplit);
  // Without a line feed only this line changes: "X" put into "abcd" at column 2 gives "abXcd" and
  // the end column 3.
  if (iBreak == std::string::npos) {
    lbFirst.lb_str += strInserted + lbOld.lb_str.substr(iSplit);
    lbFirst.lb_aub += std::string(strInserted.size(), '\0') + lbOld.lb_aub.substr(iSplit);
    WriteLine(hlStart, lbFirst);
    tmEnd = tm;
    tmEnd.tm_iCharacter = INDEX(iSplit + strInserted.size());
    ptxt->AddModification(iStampDelta);
    TellEdit(ptxt, tm.tm_iHardLine, 1, 1, iStampDelta);
    return;
  }
  lbFirst.lb_str += strInserted.substr(0, iBreak + 1);
  lbFirst.lb_aub += std::string(iBreak + 1, '\0');
  WriteLine(hlStart, lbFirst);
  iPiece = iBreak + 1;

  CStaticStackArray<CHardLine *> aphlNew;
  // Room for one line per remaining "\n" and one for the last piece. Inserting "x\ny\nz" into
  // "abcd" at column 2 leaves "abx\n" on the start line and makes two new lines, "y\n" and "zcd".
  aphlNew.Resize(INDEX(std::count(strInserted.begin() + std::ptrdiff_t(iPiece), strInserted.end(), '\n')) + 1);
  for (iBreak = strInserted.find('\n', iPiece); iBreak != std::string::npos;
       iBreak = strInserted.find('\n', iPiece)) {
    CLineBytes lb;
    lb.lb_str = strInserted.substr(iPiece, iBreak + 1 - iPiece);
    lb.lb_aub.assign(lb.lb_str.size(), '\0');
    aphlNew.Push(NewLine(lb));
    iPiece = iBreak + 1;
  }
  CLineBytes lbLast;
  // If the string ends in "\n" the last piece is empty, and this line holds just the rest of the
  // start line.
  lbLast.lb_str = strInserted.substr(iPiece) + lbOld.lb_str.substr(iSplit);
  lbLast.lb_aub = std::string(strInserted.size() - iPiece, '\0') + lbOld.lb_aub.substr(iSplit);
  aphlNew.Push(NewLine(lbLast));
  InsertLines(*ptxt, tm.tm_iHardLine, aphlNew);

  tmEnd = tm;
  tmEnd.tm_iHardLine = tm.tm_iHardLine + aphlNew.Count();
  // The end lies after the last piece. For "x\ny\nz" that piece starts at 4 of 5 characters, so
  // the column is 1, two lines below the start.
  tmEnd.tm_iCharacter = INDEX(strInserted.size() - iPiece);
  ptxt->AddModification(iStampDelta);
  TellEdit(ptxt, tm.tm_iHardLine, 1, 1 + aphlNew.Count(), iStampDelta);
}

void txtDelete(CText *ptxt, const Handle<CText> &htxt, const CTextMarker &tmStart, const CTextMarker &tmEnd,
               CTextMarker &tmOut, INDEX iStampDelta) {
  CTextMarker tmS = tmStart, tmE = tmEnd;
  if (ptxt == nullptr || LineCount(*ptxt) == 0) {
    tmOut = tmS;
    return;
  }
  tmS.tm_htxtText = ptxt;
  tmE.tm_htxtText = ptxt;
  txtClampMarker(tmS);
  txtClampMarker(tmE);
  // Ordering comes after clamping, so that it compares places that exist in the text.
  txtOrderMarkers(tmS, tmE);

  CHardLine &hlStart = LineAt(*ptxt, tmS.tm_iHardLine);
  const CLineBytes lbStart = ReadLine(hlStart);
  // Both ends are read before the start line is rewritten and the end line is freed.
  const CLineBytes lbEnd = tmE.tm_iHardLine == tmS.tm_iHardLine ? lbStart : ReadLine(LineAt(*ptxt, tmE.tm_iHardLine));
  CLineBytes lb;
  lb.lb_str = lbStart.lb_str.substr(0, size_t(tmS.tm_iCharacter)) + lbEnd.lb_str.substr(size_t(tmE.tm_iCharacter));
  lb.lb_aub = lbStart.lb_aub.substr(0, size_t(tmS.tm_iCharacter)) + lbEnd.lb_aub.substr(size_t(tmE.tm_iCharacter));
  WriteLine(hlStart, lb);
  RemoveLines(*ptxt, tmS.tm_iHardLine + 1, tmE.tm_iHardLine);

  // The file name is copied first because tmOut may be the same object as tmStart. It comes from
  // tmStart, as the ordering may have exchanged tmS and tmE.
  const CString strFile = tmStart.tm_strFileName;
  tmOut = tmS;
  tmOut.tm_htxtText = htxt;
  tmOut.tm_strFileName = strFile;
  ptxt->AddModification(iStampDelta);
  TellEdit(ptxt, tmS.tm_iHardLine, tmE.tm_iHardLine - tmS.tm_iHardLine + 1, 1, iStampDelta);
}

void txtInsertWithUndo(const CString &strText, CText &txt, const CTextMarker &tmStart, CTextMarker &tmEnd) {
  CTextMarker tm = tmStart;
  if (strText.IsEmpty()) {
    tmEnd = tm;
    return;
  }
  // The first line is made here already and the marker clamped, so that the record below keeps the
  // place where the string really goes in; undoing deletes exactly from there to tmAfter.
  if (LineCount(txt) == 0) txt.txt_chlHardLines.Add(memNew<CHardLine>());
  tm.tm_htxtText = &txt;
  txtClampMarker(tm);

  guiBeginJournalAction();
  CTextMarker tmAfter;
  // The insertion precedes its record because the end position is known only afterwards.
  txtInsert(strText, &txt, tm, tmAfter, +1);
  CTextInsertAction *pja = txtNewJournalAction<CTextInsertAction>();
  pja->tja_htxtText = &txt;
  pja->tja_strText = strText;
  pja->tja_tmStart = tm;
  pja->tja_tmEnd = tmAfter;
  guiAddJournalEntry(pja);
  guiEndJournalAction("Text inserted", 0);
  tmEnd = tmAfter;
}

BOOL txtDeleteWithUndo(CText &txt, CTextMarker tmStart, CTextMarker tmEnd, CTextMarker &tmOut) {
  // Only the places are compared, before any check against the text, so an empty range succeeds
  // without a journal group even when it lies outside.
  if (tmStart.tm_iHardLine == tmEnd.tm_iHardLine && tmStart.tm_iCharacter == tmEnd.tm_iCharacter) {
    tmOut = tmStart;
    return TRUE;
  }
  txtOrderMarkers(tmStart, tmEnd);
  const INDEX ctLines = LineCount(txt);
  // A line outside the text is refused, while a column outside its line is merely clamped below.
  if (tmStart.tm_iHardLine < 0 || tmStart.tm_iHardLine >= ctLines || tmEnd.tm_iHardLine >= ctLines) return FALSE;
  tmStart.tm_htxtText = &txt;
  tmEnd.tm_htxtText = &txt;
  txtClampMarker(tmStart);
  txtClampMarker(tmEnd);

  guiBeginJournalAction();
  CTextDeleteAction *pja = txtNewJournalAction<CTextDeleteAction>();
  pja->tja_htxtText = &txt;
  // The text must be read before txtDelete removes it, since undoing inserts this copy again.
  pja->tja_strText = txtGetRange(txt, tmStart, tmEnd);
  pja->tja_tmStart = tmStart;
  pja->tja_tmEnd = tmEnd;
  guiAddJournalEntry(pja);
  txtDelete(&txt, tmStart.tm_htxtText, tmStart, tmEnd, tmOut, +1);
  guiEndJournalAction("Text deleted", 0);
  return TRUE;
}

// Serves the redo of an insertion and the undo of a deletion. The recorded positions fit only if
// the text is as it was at that point of the journal, so edits must be undone and redone in order.
// Only the characters are recorded; they come back with attribute 0.
void CTextJournalAction::InsertAgain(INDEX iStampDelta) {
  CText *ptxt = tja_htxtText.Get();
  if (ptxt == nullptr) return;
  CTextMarker tmEnd;
  txtInsert(tja_strText, ptxt, tja_tmStart, tmEnd, iStampDelta);
}

// The counterpart, for undoing an insertion and redoing a deletion. The resulting position is
// discarded: the record does not move a caret.
void CTextJournalAction::DeleteAgain(INDEX iStampDelta) {
  CText *ptxt = tja_htxtText.Get();
  if (ptxt == nullptr) return;
  CTextMarker tmOut;
  txtDelete(ptxt, tja_htxtText, tja_tmStart, tja_tmEnd, tmOut, iStampDelta);
}
