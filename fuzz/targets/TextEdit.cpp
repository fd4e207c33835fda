// Edits of a windowless text driven by the input: inserts of its bytes, deletes, marker moves, undo, redo,
// attribute fills and line layouts with and without wrapping. After every step the text keeps its rules:
// at least one line, "\n" ending every line but the last and nowhere else, one attribute byte per byte; and
// a layout has a position per character, runs in order inside the line and sizes that are numbers.

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "fuzz/FuzzTarget.h"
#include "gui/advanced/TextControl.h"
#include "gui/advanced/TextEditing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Fail(const char *strWhat) {
  std::fprintf(stderr, "Text rule broken: %s\n", strWhat);
  std::abort();
}

void CheckText(const CText &txt) {
  const INDEX ctLines = txt.txt_chlHardLines.Count();
  if (ctLines < 1) Fail("a text without lines");
  for (INDEX i = 0; i < ctLines; i++) {
    const CHardLine &hl = *txt.txt_chlHardLines[i];
    const INDEX ct = hl.hl_strLine.Length();
    if (hl.hl_aubAttributes.Count() != ct) Fail("attribute bytes differ from the line's bytes");
    const char *pch = hl.hl_strLine.ConstData();
    for (INDEX c = 0; c < ct - 1; c++) {
      if (pch[c] == '\n') Fail("a line feed inside a line");
    }
    const BOOL bEnds = ct > 0 && pch[ct - 1] == '\n';
    if (i < ctLines - 1 && !bEnds) Fail("a line before the last without its line feed");
    if (i == ctLines - 1 && bEnds) Fail("a last line ending in a line feed");
  }
}

void CheckMarker(const CTextMarker &tm) {
  CTextMarker tmClamped = tm;
  txtClampMarker(tmClamped);
  if (tmClamped.tm_iHardLine != tm.tm_iHardLine || tmClamped.tm_iCharacter != tm.tm_iCharacter) {
    Fail("a moved marker outside the text");
  }
}

void CheckLayout(const CText &txt, INDEX iLine, const CTextLineLayout &tll) {
  if (tll.tll_avCharacters.Count() != txt.txt_chlHardLines[iLine]->hl_strLine.Length()) Fail("a character unplaced");
  if (!std::isfinite(tll.tll_vSize.x) || !std::isfinite(tll.tll_vSize.y) || tll.tll_vSize.x < 0.0f) {
    Fail("a layout size that is no size");
  }
  INDEX iPrevious = -1;
  for (INDEX iStart : tll.tll_aiRunStarts) {
    if (iStart <= iPrevious || iStart >= tll.tll_avCharacters.Count()) Fail("runs out of order");
    iPrevious = iStart;
  }
  if (tll.tll_aiRunStarts.Count() != tll.tll_avRunPositions.Count()) Fail("a run without its position");
  if (tll.tll_avCharacters.Count() > 0 && (tll.tll_aiRunStarts.Count() == 0 || tll.tll_aiRunStarts[0] != 0)) {
    Fail("a first character outside a run");
  }
}

struct CInput {
  const UBYTE *in_pub;
  SLONG in_slSize;
  SLONG in_slAt = 0;
  BOOL More() const { return in_slAt < in_slSize; }
  UBYTE Next() { return in_slAt < in_slSize ? in_pub[in_slAt++] : UBYTE(0); }
};

void MoveMarker(CTextMarker &tm, CInput &in) {
  const UBYTE ub = in.Next();
  switch (ub % 6) {
  case 0: txtCharLeft(tm); break;
  case 1: txtCharRight(tm); break;
  case 2: txtWordLeft(tm); break;
  case 3: txtWordRight(tm); break;
  case 4: txtMoveToEnd(tm); break;
  default:
    tm.tm_iHardLine = INDEX(in.Next()) - 8;
    tm.tm_iCharacter = INDEX(in.Next()) - 8;
    txtClampMarker(tm);
    break;
  }
  CheckMarker(tm);
}

} // namespace

TELMORA_FUZZ_TARGET(text_edit) {
  static const bool s_bRegistered = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    mdRunRegistrations("EngineGui");
    return true;
  }();
  (void)s_bRegistered;

  CText *ptxt = memNew<CText>();
  // The control only lays out here: no window, no focus, no view.
  CTextControl *ptc = memNew<CTextControl>();
  ptc->tc_htxtText = ptxt;
  ptxt->txt_aatAttributes.Push(CAttributes());
  CTextMarker tmA(ptxt), tmB(ptxt);
  // Records of the edits made, mirrored from what each edit did, so undo and redo run in their order.
  std::vector<CTextJournalAction *> apjaDone, apjaUndone;
  auto fForget = [](std::vector<CTextJournalAction *> &apja) {
    for (CTextJournalAction *pja : apja) memDeleteObject(pja);
    apja.clear();
  };
  // A new edit ends what could be redone.
  auto fRecord = [&](CTextJournalAction *pja, const CString &str, const CTextMarker &tmS, const CTextMarker &tmE) {
    pja->tja_htxtText = ptxt;
    pja->tja_strText = str;
    pja->tja_tmStart = tmS;
    pja->tja_tmEnd = tmE;
    apjaDone.push_back(pja);
    fForget(apjaUndone);
  };

  CInput in{pubData, slSize};
  for (INDEX iStep = 0; in.More() && iStep < 4096; iStep++) {
    const UBYTE ubOp = in.Next();
    switch (ubOp % 8) {
    case 0: { // insert bytes of the input at A
      const INDEX ct = in.Next() % 32;
      std::string str;
      for (INDEX i = 0; i < ct && in.More(); i++) str += char(in.Next());
      const CString strText(str.c_str());
      CTextMarker tmEnd;
      txtClampMarker(tmA);
      const CTextMarker tmStart = tmA;
      txtInsertWithUndo(strText, *ptxt, tmStart, tmEnd);
      if (strText.IsEmpty()) break;
      fRecord(txtNewJournalAction<CTextInsertAction>(), strText, tmStart, tmEnd);
      txtSetPosition(tmA, tmEnd);
      CheckMarker(tmEnd);
      break;
    }
    case 1: { // delete between A and B
      CTextMarker tmS = tmA, tmE = tmB;
      txtOrderMarkers(tmS, tmE);
      const CString strRange = txtGetRange(*ptxt, tmS, tmE);
      CTextMarker tmOut;
      if (!txtDeleteWithUndo(*ptxt, tmS, tmE, tmOut) || strRange.IsEmpty()) break;
      fRecord(txtNewJournalAction<CTextDeleteAction>(), strRange, tmS, tmE);
      txtSetPosition(tmA, tmOut);
      txtSetPosition(tmB, tmOut);
      break;
    }
    case 2: MoveMarker(tmA, in); break;
    case 3: MoveMarker(tmB, in); break;
    case 4:
      if (!apjaDone.empty()) {
        apjaDone.back()->Undo();
        apjaUndone.push_back(apjaDone.back());
        apjaDone.pop_back();
      }
      break;
    case 5:
      if (!apjaUndone.empty()) {
        apjaUndone.back()->Redo();
        apjaDone.push_back(apjaUndone.back());
        apjaUndone.pop_back();
      }
      break;
    case 6: { // lay out the first lines, wrapped at a width of the input or not at all
      const UBYTE ubWidth = in.Next();
      const FLOAT fWidth = ubWidth == 0 ? 3e38f : FLOAT(ubWidth) - 8.0f;
      for (INDEX i = 0; i < ptxt->txt_chlHardLines.Count() && i < 64; i++) {
        CheckLayout(*ptxt, i, ptc->LayoutLine(i, fWidth));
      }
      break;
    }
    default: // attribute bytes past the table draw as attribute 0
      txtFillAttribute(*ptxt, tmA, tmB, in.Next());
      break;
    }
    txtClampMarker(tmA);
    txtClampMarker(tmB);
    CheckText(*ptxt);
  }
  fForget(apjaDone);
  fForget(apjaUndone);
  ptc->tc_htxtText = nullptr;
  memDeleteObject(ptc);
  memDeleteObject(ptxt);
}
