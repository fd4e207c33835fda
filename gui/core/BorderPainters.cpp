#include "gui/core/BorderPainters.h"

#include "core/base/Ident.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/GuiBorders.h"

#include <utility>

namespace {

enum EPattern {
  PAT_NONE,
  PAT_FRAME,       // frame A: top, left, bottom, right
  PAT_BEVEL,       // bevel B: outer top-left, inner top-left, outer bottom-right, inner bottom-right
  PAT_PANEL,       // bevel C: its colours are its own
  PAT_BAND,        // band D: top, left, bottom, right
  PAT_STATUS_BAR,  // one white line along the top
  PAT_TAB_BAR,     // two lines along the top in the first colour
  PAT_TAB_ACTIVE,  // left, bottom, right: left, bottom and right colours
  PAT_TAB_INACTIVE // one line along the top in the first colour
};

struct CPainterRow {
  const char *pr_strName;
  SLONG pr_aslWidths[4]; // left, top, right, bottom
  EPattern pr_ePattern;
  COLOR pr_acol[4];
};

// The style's named borders, in the order they are registered.
constexpr CPainterRow g_aprPainters[] = {
    {"NoBorder", {0, 0, 0, 0}, PAT_NONE, {0, 0, 0, 0}},
    {"ThinBorder", {1, 1, 1, 1}, PAT_FRAME, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
    {"ThinBrightBorder", {1, 1, 1, 1}, PAT_FRAME, {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080}},
    {"PanelBorder", {3, 3, 3, 3}, PAT_PANEL, {0, 0, 0, 0}},
    {"StatusBarBorder", {0, 1, 0, 0}, PAT_STATUS_BAR, {0xFFFFFFFF, 0, 0, 0}},
    {"TabBarBorder", {0, 2, 0, 0}, PAT_TAB_BAR, {0xFFD4D0C8, 0, 0, 0}},
    // The right edge is black without alpha: it replaces the pixels where blending is off.
    {"TabItemActiveBorder", {1, 0, 1, 1}, PAT_TAB_ACTIVE, {0xFFFFFFFF, 0xFF000000, 0x00000000, 0}},
    {"TabItemInactiveBorder", {0, 1, 0, 0}, PAT_TAB_INACTIVE, {0xFF000000, 0, 0, 0}},
    {"Thin3DBorder", {1, 1, 1, 1}, PAT_FRAME, {0xFF808080, 0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF}},
    {"3DInBorder", {2, 2, 2, 2}, PAT_BEVEL, {0xFF808080, 0xFF000000, 0xFFFFFFFF, 0xFFD4D0C8}},
    {"3DInLightBorder", {2, 2, 2, 2}, PAT_BEVEL, {0xFF808080, 0xFF000000, 0xFFFFFFFF, 0xFFD4D0C8}},
    {"3DOutBorder", {2, 2, 2, 2}, PAT_BEVEL, {0xFFFFFFFF, 0xFFD4D0C8, 0xFF000000, 0xFF808080}},
    {"Scroll3DOutBorder", {2, 2, 2, 2}, PAT_BEVEL, {0xFFD4D0C8, 0xFFFFFFFF, 0xFF000000, 0xFF808080}},
    {"Edge2Border", {2, 2, 2, 2}, PAT_BEVEL, {0xFFDFDFDF, 0xFF5F5F5F, 0xFFDFDFDF, 0xFF5F5F5F}},
    {"MenuBorder", {2, 2, 2, 2}, PAT_BEVEL, {0xFFD4D0C8, 0xFFFFFFFF, 0xFF404040, 0xFF808080}},
    {"Border.Flat_Upper", {1, 1, 1, 1}, PAT_FRAME, {0xFFEAE8E4, 0xFFEAE8E4, 0xFF404040, 0xFF404040}},
    {"Border.Flat_Lower", {1, 1, 1, 1}, PAT_FRAME, {0xFF404040, 0xFF404040, 0xFFD4D0C8, 0xFFD4D0C8}},
    {"TestBorder", {3, 3, 3, 3}, PAT_BAND, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFF00}},
    {"Border.FocusIndicator", {3, 3, 3, 3}, PAT_BAND, {0xFFE32727, 0xFFE32727, 0xFFE32727, 0xFFE32727}},
    {"Border.HoverIndicator", {3, 3, 3, 3}, PAT_BAND, {0xFF29B7EB, 0xFF29B7EB, 0xFF29B7EB, 0xFF29B7EB}},
    {"LightBorderOut2", {2, 2, 2, 2}, PAT_BEVEL, {0xFF404040, 0xFFFFFFFF, 0xFF404040, 0xFF808080}},
    {"LightBorderIn2", {2, 2, 2, 2}, PAT_BEVEL, {0xFF404040, 0xFF808080, 0xFF404040, 0xFFD4D0C8}},
};
constexpr size_t PAINTER_COUNT = sizeof(g_aprPainters) / sizeof(g_aprPainters[0]);

void Line(FLOAT fX0, FLOAT fY0, FLOAT fX1, FLOAT fY1, COLOR col) { guiDrawBorderLine(fX0, fY0, fX1, fY1, col); }

void PaintFrame(FLOAT fW, FLOAT fH, const COLOR acol[4]) {
  Line(0.5f, 0.5f, fW - 0.5f, 0.5f, acol[0]);
  Line(0.5f, 0.5f, 0.5f, fH + 0.5f, acol[1]);
  Line(1.5f, fH - 0.5f, fW - 0.5f, fH - 0.5f, acol[2]);
  Line(fW - 0.5f, 0.5f, fW - 0.5f, fH + 0.5f, acol[3]);
}

void PaintBevel(FLOAT fW, FLOAT fH, const COLOR acol[4]) {
  Line(0.5f, 0.5f, fW - 0.5f, 0.5f, acol[0]);
  Line(1.5f, 1.5f, fW - 1.5f, 1.5f, acol[1]);
  Line(0.5f, 0.5f, 0.5f, fH + 0.5f, acol[0]);
  Line(1.5f, 1.5f, 1.5f, fH - 0.5f, acol[1]);
  Line(1.5f, fH - 0.5f, fW - 0.5f, fH - 0.5f, acol[2]);
  Line(2.5f, fH - 1.5f, fW - 1.5f, fH - 1.5f, acol[3]);
  Line(fW - 0.5f, 0.5f, fW - 0.5f, fH + 0.5f, acol[2]);
  Line(fW - 1.5f, 1.5f, fW - 1.5f, fH - 0.5f, acol[3]);
}

void PaintPanel(FLOAT fW, FLOAT fH) {
  static const COLOR acolUpper[3] = {0xFFD4D0C8, 0xFFFFFFFF, 0xFFD4D0C8};
  static const COLOR acolLower[3] = {0xFF404040, 0xFF808080, 0xFFD4D0C8};
  for (INDEX k = 0; k < 3; k++) {
    const FLOAT f = FLOAT(k);
    Line(f + 0.5f, f + 0.5f, fW - f - 0.5f, f + 0.5f, acolUpper[k]);
  }
  for (INDEX k = 0; k < 3; k++) {
    const FLOAT f = FLOAT(k);
    Line(f + 0.5f, f + 0.5f, f + 0.5f, fH + f - 0.5f, acolUpper[k]);
  }
  for (INDEX k = 0; k < 3; k++) {
    const FLOAT f = FLOAT(k);
    Line(f + 0.5f, fH - f - 0.5f, fW + f - 0.5f, fH - f - 0.5f, acolLower[k]);
  }
  for (INDEX k = 0; k < 3; k++) {
    const FLOAT f = FLOAT(k);
    Line(fW - f - 0.5f, f + 0.5f, fW - f - 0.5f, fH - f - 0.5f, acolLower[k]);
  }
}

void PaintBand(FLOAT fW, FLOAT fH, const COLOR acol[4]) {
  for (INDEX k = 0; k < 3; k++) Line(0.5f, FLOAT(k) + 0.5f, fW - 0.5f, FLOAT(k) + 0.5f, acol[0]);
  for (INDEX k = 0; k < 3; k++) Line(FLOAT(k) + 0.5f, 0.5f, FLOAT(k) + 0.5f, fH + 0.5f, acol[1]);
  for (INDEX k = 0; k < 3; k++) Line(1.5f, fH - FLOAT(k) - 0.5f, fW - 0.5f, fH - FLOAT(k) - 0.5f, acol[2]);
  for (INDEX k = 0; k < 3; k++) Line(fW - FLOAT(k) - 0.5f, 0.5f, fW - FLOAT(k) - 0.5f, fH + 0.5f, acol[3]);
}

void PaintRow(const CPainterRow &pr, CDrawPort *pdp) {
  if (pdp == nullptr || pr.pr_ePattern == PAT_NONE) return;
  gfuBeginDrawPort(pdp, TRUE);
  const FLOAT fW = FLOAT(pdp->GetWidth()), fH = FLOAT(pdp->GetHeight());
  const COLOR *acol = pr.pr_acol;
  switch (pr.pr_ePattern) {
  case PAT_FRAME: PaintFrame(fW, fH, acol); break;
  case PAT_BEVEL: PaintBevel(fW, fH, acol); break;
  case PAT_PANEL: PaintPanel(fW, fH); break;
  case PAT_BAND: PaintBand(fW, fH, acol); break;
  case PAT_STATUS_BAR:
  case PAT_TAB_INACTIVE: Line(0.5f, 0.5f, fW - 0.5f, 0.5f, acol[0]); break;
  case PAT_TAB_BAR:
    Line(0.5f, 0.5f, fW - 0.5f, 0.5f, acol[0]);
    Line(0.5f, 1.5f, fW - 0.5f, 1.5f, acol[0]);
    break;
  case PAT_TAB_ACTIVE:
    Line(0.5f, 0.5f, 0.5f, fH + 0.5f, acol[0]);
    Line(1.5f, fH - 0.5f, fW - 0.5f, fH - 0.5f, acol[1]);
    Line(fW - 0.5f, 0.5f, fW - 0.5f, fH + 0.5f, acol[2]);
    break;
  case PAT_NONE: break;
  }
  gfuPopDrawPort();
}

// A painter gets only the draw port, so each row has a function of its own.
template <size_t iRow> INDEX PainterOf(CDrawPort *pdp, SLONG *) {
  PaintRow(g_aprPainters[iRow], pdp);
  return 0;
}

template <size_t... aiRows> void RegisterRows(std::index_sequence<aiRows...>) {
  (guiRegisterBorderStyle(IDENT(g_aprPainters[aiRows].pr_strName), g_aprPainters[aiRows].pr_aslWidths,
                          &PainterOf<aiRows>),
   ...);
}

} // namespace

void guiDrawBorderLine(FLOAT fX0, FLOAT fY0, FLOAT fX1, FLOAT fY1, COLOR col) {
  // Along its run the line goes from the left or top edge of its first pixel to that of the pixel after its
  // last: the same pixels as from centre to centre, but a run that ends past the draw port still reaches
  // the draw port's last pixel, as the renderer cuts the end at the edge and counts whole steps.
  const BOOL bHorizontal = fY0 == fY1;
  if (bHorizontal) {
    fX0 -= 0.5f;
    fX1 -= 0.5f;
  } else {
    fY0 -= 0.5f;
    fY1 -= 0.5f;
  }
  gfuDrawLine(Vector3f{fX0, fY0, 0.0f}, Vector3f{fX1, fY1, 0.0f}, col, GFU_LINE_SOLID);
}

void guiRegisterDefaultBorderPainters() { RegisterRows(std::make_index_sequence<PAINTER_COUNT>()); }
