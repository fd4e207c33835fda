#include "gui/core/BorderPainters.h"

#include "core/base/Ident.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/GuiBorders.h"


namespace {

enum EPattern {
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
  FBorderPainter pr_pfPainter;
};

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

INDEX PaintPattern(CDrawPort *pdp, EPattern ePattern, COLOR col0, COLOR col1, COLOR col2, COLOR col3) {
  if (pdp == nullptr) return 0;
  const COLOR acol[4] = {col0, col1, col2, col3};
  gfuBeginDrawPort(pdp, TRUE);
  const FLOAT fW = FLOAT(pdp->GetWidth()), fH = FLOAT(pdp->GetHeight());
  switch (ePattern) {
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
  }
  gfuPopDrawPort();
  return 0;
}

// "NoBorder" has a painter, one that paints nothing, so that painting it is not taken for a missing one.
INDEX PaintNothing(CDrawPort *, SLONG *) { return 0; }

// The style's named borders, in the order they are registered.
const CPainterRow g_aprPainters[] = {
    {"NoBorder", {0, 0, 0, 0}, &PaintNothing},
    {"ThinBorder", {1, 1, 1, 1}, &guiPaintThinBorder},
    {"ThinBrightBorder", {1, 1, 1, 1}, &guiPaintThinBrightBorder},
    {"PanelBorder", {3, 3, 3, 3}, &guiPaintPanelBorder},
    {"StatusBarBorder", {0, 1, 0, 0}, &guiPaintStatusBarBorder},
    {"TabBarBorder", {0, 2, 0, 0}, &guiPaintTabBarBorder},
    {"TabItemActiveBorder", {1, 0, 1, 1}, &guiPaintTabItemActiveBorder},
    {"TabItemInactiveBorder", {0, 1, 0, 0}, &guiPaintTabItemInactiveBorder},
    {"Thin3DBorder", {1, 1, 1, 1}, &guiPaintThin3DBorder},
    {"3DInBorder", {2, 2, 2, 2}, &guiPaint3DInBorder},
    {"3DInLightBorder", {2, 2, 2, 2}, &guiPaint3DInBorder},
    {"3DOutBorder", {2, 2, 2, 2}, &guiPaint3DOutBorder},
    {"Scroll3DOutBorder", {2, 2, 2, 2}, &guiPaintScroll3DOutBorder},
    {"Edge2Border", {2, 2, 2, 2}, &guiPaintEdgeBorder},
    {"MenuBorder", {2, 2, 2, 2}, &guiPaintMenuBorder},
    {"Border.Flat_Upper", {1, 1, 1, 1}, &guiPaintFlatUpperBorder},
    {"Border.Flat_Lower", {1, 1, 1, 1}, &guiPaintFlatLowerBorder},
    {"TestBorder", {3, 3, 3, 3}, &guiPaintTestBorder},
    {"Border.FocusIndicator", {3, 3, 3, 3}, &guiPaintFocusIndicator},
    {"Border.HoverIndicator", {3, 3, 3, 3}, &guiPaintHoverIndicator},
    {"LightBorderOut2", {2, 2, 2, 2}, &guiPaintLightBorderOut},
    {"LightBorderIn2", {2, 2, 2, 2}, &guiPaintLightBorderIn},
};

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

INDEX guiPaintThinBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_FRAME, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000);
}
INDEX guiPaintThinBrightBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_FRAME, 0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080);
}
INDEX guiPaintPanelBorder(CDrawPort *pdp, SLONG *) { return PaintPattern(pdp, PAT_PANEL, 0, 0, 0, 0); }
INDEX guiPaintStatusBarBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_STATUS_BAR, 0xFFFFFFFF, 0, 0, 0);
}
INDEX guiPaintTabBarBorder(CDrawPort *pdp, SLONG *) { return PaintPattern(pdp, PAT_TAB_BAR, 0xFFD4D0C8, 0, 0, 0); }
// The right edge is black without alpha: it replaces the pixels where blending is off.
INDEX guiPaintTabItemActiveBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_TAB_ACTIVE, 0xFFFFFFFF, 0xFF000000, 0x00000000, 0);
}
INDEX guiPaintTabItemInactiveBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_TAB_INACTIVE, 0xFF000000, 0, 0, 0);
}
INDEX guiPaintThin3DBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_FRAME, 0xFF808080, 0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF);
}
INDEX guiPaint3DInBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_BEVEL, 0xFF808080, 0xFF000000, 0xFFFFFFFF, 0xFFD4D0C8);
}
INDEX guiPaint3DOutBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_BEVEL, 0xFFFFFFFF, 0xFFD4D0C8, 0xFF000000, 0xFF808080);
}
INDEX guiPaintScroll3DOutBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_BEVEL, 0xFFD4D0C8, 0xFFFFFFFF, 0xFF000000, 0xFF808080);
}
INDEX guiPaintEdgeBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_BEVEL, 0xFFDFDFDF, 0xFF5F5F5F, 0xFFDFDFDF, 0xFF5F5F5F);
}
INDEX guiPaintMenuBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_BEVEL, 0xFFD4D0C8, 0xFFFFFFFF, 0xFF404040, 0xFF808080);
}
INDEX guiPaintFlatUpperBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_FRAME, 0xFFEAE8E4, 0xFFEAE8E4, 0xFF404040, 0xFF404040);
}
INDEX guiPaintFlatLowerBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_FRAME, 0xFF404040, 0xFF404040, 0xFFD4D0C8, 0xFFD4D0C8);
}
INDEX guiPaintTestBorder(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_BAND, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFF00);
}
INDEX guiPaintFocusIndicator(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_BAND, 0xFFE32727, 0xFFE32727, 0xFFE32727, 0xFFE32727);
}
INDEX guiPaintHoverIndicator(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_BAND, 0xFF29B7EB, 0xFF29B7EB, 0xFF29B7EB, 0xFF29B7EB);
}
INDEX guiPaintLightBorderOut(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_BEVEL, 0xFF404040, 0xFFFFFFFF, 0xFF404040, 0xFF808080);
}
INDEX guiPaintLightBorderIn(CDrawPort *pdp, SLONG *) {
  return PaintPattern(pdp, PAT_BEVEL, 0xFF404040, 0xFF808080, 0xFF404040, 0xFFD4D0C8);
}

void guiRegisterDefaultBorderPainters() {
  for (const CPainterRow &pr : g_aprPainters) {
    guiRegisterBorderStyle(IDENT(pr.pr_strName), pr.pr_aslWidths, pr.pr_pfPainter);
  }
}
