/*
 * Keeps two separate registries of named borders and draws the kind made of coloured lines. Styles
 * are appended to a list that is searched from its end, while line borders sit in a table that
 * owns the border objects and refuses a name already taken. A caller registers a line border,
 * appends colours to its four side lists, and the drawing code turns each list index into a
 * distance from the edge. The width query reads the same lists, so widths and drawing cannot
 * disagree.
 */
#include "gui/core/GuiBorders.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/ObjectKinds.h"

#include <deque>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CGuiBorder, void, 1, MDO_CREATABLE)
  MD_MEMBER(gb_acolX0, "1")
  MD_MEMBER(gb_acolY0, "2")
  MD_MEMBER(gb_acolX1, "3")
  MD_MEMBER(gb_acolY1, "4")
MD_END_CLASS();

namespace {

// A deque keeps its records in place as it grows, so a record handed out stays valid until the clear.
std::deque<CBorderStyle> &BorderStyles() {
  static std::deque<CBorderStyle> s_abs;
  return s_abs;
}

struct CLineBorderRecord {
  IDENT lbr_idName;
  CGuiBorder *lbr_pgb = nullptr;
};

class CLineBorderTable : public CIndexedTable {
public:
  ~CLineBorderTable() override {
    // The table owns the borders, so a pointer got from guiRegisterBorder or guiGetBorder must not
    // be freed by its holder.
    for (CLineBorderRecord &lbr : lbt_albr) memDelete(lbr.lbr_pgb);
  }
  void *Add() override {
    lbt_albr.emplace_back();
    return &lbt_albr.back();
  }
  INDEX Count() const override { return INDEX(lbt_albr.size()); }
  void *GetRecord(INDEX i) override { return &lbt_albr[size_t(i)]; }
  // The test is inverted: TRUE means that record i carries another name.
  BOOL Differs(INDEX i, IDENT idKey) override { return lbt_albr[size_t(i)].lbr_idName != idKey; }

private:
  std::deque<CLineBorderRecord> lbt_albr;
};

CLineBorderTable &LineBorders() {
  static CLineBorderTable s_lbt;
  return s_lbt;
}

void DrawLine(FLOAT fX0, FLOAT fY0, FLOAT fX1, FLOAT fY1, COLOR col) {
  // The top byte is the opacity. Skipping here, not in guiDrawBorder's loops, lets a transparent
  // line still use up its index, so the lines inside it keep their inset.
  if ((col & 0xFF000000) == 0) return;
  gfuDrawLine(Vector3f{fX0, fY0, 0.0f}, Vector3f{fX1, fY1, 0.0f}, col, 0xFFFFFFFF);
}

} // namespace

void guiRegisterBorderStyle(IDENT idName, const SLONG aslWidths[4], FBorderPainter pfPainter) {
  CBorderStyle bs;
  for (INDEX i = 0; i < 4; i++) bs.bs_aslWidths[i] = aslWidths[i];
  bs.bs_pfPainter = pfPainter;
  bs.bs_idName = idName;
  BorderStyles().push_back(bs);
}

const CBorderStyle *guiGetBorderStyle(IDENT idName) {
  // An unknown name yields this shared record, never null, which is why guiGetBorderStyleWidths
  // reads the result unchecked.
  static const CBorderStyle s_bsDefault;
  std::deque<CBorderStyle> &abs = BorderStyles();
  // Searching from the back lets a second registration of a name hide the first without touching
  // it, so pointers to the older record stay usable.
  for (auto it = abs.rbegin(); it != abs.rend(); ++it) {
    if (it->bs_idName == idName) return &*it;
  }
  return &s_bsDefault;
}

void guiGetBorderStyleWidths(IDENT idName, SLONG aslOut[4]) {
  const CBorderStyle *pbs = guiGetBorderStyle(idName);
  for (INDEX i = 0; i < 4; i++) aslOut[i] = pbs->bs_aslWidths[i];
}

// Every pointer obtained from guiGetBorderStyle dangles after this, except one to the default
// record.
void guiClearBorderStyles() { BorderStyles().clear(); }

CGuiBorder::CGuiBorder() {
  gb_acolX0.ssa_ctGrowStep = 16;
  gb_acolY0.ssa_ctGrowStep = 16;
  gb_acolX1.ssa_ctGrowStep = 16;
  gb_acolY1.ssa_ctGrowStep = 16;
}

void CGuiBorder::AddLine(CGuiBorder *pgb, INDEX iSide, COLOR col) {
  if (pgb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Lines are appended, so calls must go from the outermost line inwards.
  switch (iSide) {
  case 0: pgb->gb_acolX0.Push(col); break;
  case 1: pgb->gb_acolY0.Push(col); break;
  case 2: pgb->gb_acolX1.Push(col); break;
  case 3: pgb->gb_acolY1.Push(col); break;
  default: break;
  }
}

void CGuiBorder::AddLines(CGuiBorder *pgb, COLOR colLeft, COLOR colTop, COLOR colRight, COLOR colBottom) {
  if (pgb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgb->gb_acolX0.Push(colLeft);
  pgb->gb_acolY0.Push(colTop);
  pgb->gb_acolX1.Push(colRight);
  pgb->gb_acolY1.Push(colBottom);
}

CGuiBorder *guiRegisterBorder(IDENT idName) {
  CLineBorderTable &lbt = LineBorders();
  // The name is checked before Add, because Add already puts a record into the table and a refused
  // name must leave none behind.
  if (lbt.Find(idName) != nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CLineBorderRecord *plbr = static_cast<CLineBorderRecord *>(lbt.Add());
  plbr->lbr_idName = idName;
  plbr->lbr_pgb = memNew<CGuiBorder>();
  return plbr->lbr_pgb;
}

CGuiBorder *guiGetBorder(IDENT idName) {
  CLineBorderRecord *plbr = static_cast<CLineBorderRecord *>(LineBorders().Find(idName));
  return plbr != nullptr ? plbr->lbr_pgb : nullptr;
}

void guiGetBorderWidths(SLONG aslOut[4], const CGuiBorder *pgb) {
  if (pgb == nullptr) {
    DBG_CODEGUARD_ONCE();
    for (INDEX i = 0; i < 4; i++) aslOut[i] = 0;
    return;
  }
  aslOut[0] = pgb->gb_acolX0.Count();
  aslOut[1] = pgb->gb_acolY0.Count();
  aslOut[2] = pgb->gb_acolX1.Count();
  aslOut[3] = pgb->gb_acolY1.Count();
}

void guiDrawBorder(CDrawPort *pdp, const CGuiBorder *pgb) {
  if (pgb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Both null checks come before this call, so no early return can skip the matching
  // gfuPopDrawPort at the end.
  gfuBeginDrawPort(pdp, TRUE);
  const FLOAT fW = FLOAT(pdp->GetWidth());
  const FLOAT fH = FLOAT(pdp->GetHeight());
  for (INDEX i = 0; i < pgb->gb_acolX0.Count(); i++) {
    const FLOAT f = FLOAT(i);
    DrawLine(f + 0.5f, f + 0.5f, f + 0.5f, fH - f + 0.5f, pgb->gb_acolX0[i]);
  }
  for (INDEX i = 0; i < pgb->gb_acolY0.Count(); i++) {
    const FLOAT f = FLOAT(i);
    DrawLine(f + 0.5f, f + 0.5f, fW - f + 0.5f, f + 0.5f, pgb->gb_acolY0[i]);
  }
  // The right and bottom lines go innermost first, so the outer line is drawn last at the shared corner.
  for (INDEX j = pgb->gb_acolX1.Count() - 1; j >= 0; j--) {
    const FLOAT f = FLOAT(j);
    DrawLine(fW - 1.0f - f + 0.5f, f + 0.5f, fW - 1.0f - f + 0.5f, fH - f + 0.5f, pgb->gb_acolX1[j]);
  }
  for (INDEX j = pgb->gb_acolY1.Count() - 1; j >= 0; j--) {
    const FLOAT f = FLOAT(j);
    DrawLine(f + 0.5f, fH - 1.0f - f + 0.5f, fW - 1.0f - f + 0.5f, fH - 1.0f - f + 0.5f, pgb->gb_acolY1[j]);
  }
  gfuPopDrawPort();
}
