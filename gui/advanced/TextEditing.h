#pragma once
// The position and editing primitives of texts (CText) as the text control applies them, and the two undo
// records that make an insertion and a deletion undoable. They work on hard lines and markers only and know
// nothing of rows, views or selections.
//
// Every change moves the text's modification stamp: +1 for doing or redoing, -1 for undoing, so a text whose
// edits were all undone counts as unmodified again. Characters an insertion adds get attribute 0; the others
// keep theirs. After any edit every hard line but the last ends in "\n", no other byte of a line is "\n", and
// each line has exactly one attribute byte per byte.
//
//   CTextMarker tmEnd;
//   txtInsertWithUndo("a\nb", txt, tmStart, tmEnd); // one journal group "Text inserted"

#include "core/base/Memory.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Text.h"
#include "gui/core/ActionJournal.h"

#include <new>

// Swaps the two markers when a lies after b; txtSwapMarkers swaps them whatever their order.
void txtOrderMarkers(CTextMarker &tmA, CTextMarker &tmB);
void txtSwapMarkers(CTextMarker &tmA, CTextMarker &tmB);
// Limits the line to the text's lines and the column to the line (at most its "\n", or its length on the
// last line). A marker of a missing text is left alone.
void txtClampMarker(CTextMarker &tm);
// Places a marker at another's line and character; its text, file name and registration stay.
inline void txtSetPosition(CTextMarker &tm, const CTextMarker &tmAt) {
  tm.tm_iHardLine = tmAt.tm_iHardLine;
  tm.tm_iCharacter = tmAt.tm_iCharacter;
}
// On the last line at its length.
BOOL txtIsAtEnd(const CTextMarker &tm);
void txtMoveToEnd(CTextMarker &tm);
// One character left or right across line ends; FALSE (and no move) at the start or the end of the text.
BOOL txtCharLeft(CTextMarker &tm);
BOOL txtCharRight(CTextMarker &tm);
// One word left or right; FALSE when no move was possible.
BOOL txtWordLeft(CTextMarker &tm);
BOOL txtWordRight(CTextMarker &tm);
// Letters, digits and "_".
BOOL txtIsWordChar(char ch);
// Space and "\n".
BOOL txtIsWhitespace(char ch);

// The characters between the two markers, in text order.
CString txtGetRange(const CText &txt, CTextMarker tmStart, CTextMarker tmEnd);
// Sets the attribute byte of every character from the earlier marker up to the later one.
void txtFillAttribute(CText &txt, CTextMarker tmStart, CTextMarker tmEnd, UBYTE ubAttribute);

// The raw edits: the string goes in at the start (tmEnd gets the position after it); the range between the
// markers goes out (tmOut gets the start). The stamp moves by the delta. A text without lines gets one first.
void txtInsert(const CString &strText, CText *ptxt, const CTextMarker &tmStart, CTextMarker &tmEnd,
               INDEX iStampDelta);
void txtDelete(CText *ptxt, const Handle<CText> &htxt, const CTextMarker &tmStart, const CTextMarker &tmEnd,
               CTextMarker &tmOut, INDEX iStampDelta);
// The edits the control makes, each inside one journal group of its own. An empty string changes nothing
// (tmEnd is then the start); an empty range changes nothing and answers TRUE; a range outside the text
// changes nothing and answers FALSE.
void txtInsertWithUndo(const CString &strText, CText &txt, const CTextMarker &tmStart, CTextMarker &tmEnd);
BOOL txtDeleteWithUndo(CText &txt, CTextMarker tmStart, CTextMarker tmEnd, CTextMarker &tmOut);

// Told of every raw edit after the text's stamp moved: lines iLine to iLine + ctOld - 1 became ctNew lines (a
// line that was only changed counts as one replaced by one). A view that caches per-line figures follows the
// edits with it instead of measuring the whole text again.
using FTextEditListener = void (*)(void *pUser, CText *ptxt, INDEX iLine, INDEX ctOld, INDEX ctNew,
                                   INDEX iStampDelta);
void txtAddEditListener(void *pUser, FTextEditListener pfListener);
void txtRemoveEditListener(void *pUser);

// An insertion or a deletion, to be undone and redone. The text is held weakly: once it is gone the record
// does nothing. The records are not metadata classes: they are made and deleted only by this code and the
// journal, and are charged to the statistics of no type.
class CTextJournalAction : public CJournalAction {
public:
  CDataType *mdGetDataType() const override { return nullptr; }

  Handle<CText> tja_htxtText;
  CString tja_strText;
  CTextMarker tja_tmStart;
  CTextMarker tja_tmEnd;

protected:
  void InsertAgain(INDEX iStampDelta);
  void DeleteAgain(INDEX iStampDelta);
};

class CTextInsertAction : public CTextJournalAction {
public:
  void Undo() override { DeleteAgain(-1); }
  void Redo() override { InsertAgain(+1); }
};

class CTextDeleteAction : public CTextJournalAction {
public:
  void Undo() override { InsertAgain(-1); }
  void Redo() override { DeleteAgain(+1); }
};

// A record on the engine heap, charged as the journal will free it.
template <class T> T *txtNewJournalAction() {
  return new (memAllocate(sizeof(T), nullptr)) T();
}
