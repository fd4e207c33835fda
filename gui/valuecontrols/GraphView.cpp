#include "gui/valuecontrols/GraphView.h"

#include <algorithm>
#include <cmath>

namespace {

// An integer pixel from a float that may be anything: far outside any box, but never undefined.
SLONG ClampedPixel(DOUBLE d) {
  if (std::isnan(d)) return 0;
  return SLONG(std::clamp(d, -1.0e9, 1.0e9));
}

// A grid of more lines than this is not drawn line by line: a range that small next to its values has no
// numbers to tell apart anyway.
constexpr INDEX MAX_GRID_LINES = 4096;

} // namespace

BOOL CGraphView::IsFinite() const {
  return std::isfinite(gv_fMinX) && std::isfinite(gv_fMinY) && std::isfinite(gv_fMaxX) && std::isfinite(gv_fMaxY);
}

Vector2l CGraphView::ToPixel(const Vector2f &v, SLONG slWidth, SLONG slHeight) const {
  const DOUBLE dX = (DOUBLE(v.x) - gv_fMinX) * slWidth / (DOUBLE(gv_fMaxX) - gv_fMinX);
  const DOUBLE dY = (DOUBLE(gv_fMaxY) - v.y) * slHeight / (DOUBLE(gv_fMaxY) - gv_fMinY);
  return Vector2l{ClampedPixel(std::trunc(dX)), ClampedPixel(std::trunc(dY))};
}

Vector2f CGraphView::ToDisplay(const Vector2l &v, SLONG slWidth, SLONG slHeight) const {
  if (slWidth <= 0 || slHeight <= 0) return Vector2f{0.0f, 0.0f};
  const FLOAT fX = (gv_fMaxX - gv_fMinX) * FLOAT(v.x) / FLOAT(slWidth) + gv_fMinX;
  const FLOAT fY = gv_fMaxY - (gv_fMaxY - gv_fMinY) * FLOAT(v.y) / FLOAT(slHeight);
  return Vector2f{fX, fY};
}

void CGraphView::AddMargin(SLONG slWidth, SLONG slHeight) {
  const Vector2f p = ToDisplay(Vector2l{GV_MARGIN, GV_MARGIN}, slWidth, slHeight);
  const FLOAT fDX = p.x - gv_fMinX;
  gv_fMinX -= fDX;
  gv_fMaxX += fDX;
  const FLOAT fDY = gv_fMaxY - p.y;
  gv_fMinY -= fDY;
  gv_fMaxY += fDY;
}

void CGraphView::ZoomKeepPoint(const Vector2f &p, FLOAT fFactor) {
  if (!(fFactor > GV_MIN_ZOOM_FACTOR)) fFactor = GV_MIN_ZOOM_FACTOR;
  const FLOAT fS = 1.0f / fFactor;
  gv_fMinX = p.x - (p.x - gv_fMinX) * fS;
  gv_fMinY = p.y - (p.y - gv_fMinY) * fS;
  gv_fMaxX = (gv_fMaxX - p.x) * fS + p.x;
  gv_fMaxY = (gv_fMaxY - p.y) * fS + p.y;
}

void CGraphView::ZoomCentre(const Vector2f &p, FLOAT fFactor) {
  if (!(fFactor > GV_MIN_ZOOM_FACTOR)) fFactor = GV_MIN_ZOOM_FACTOR;
  const FLOAT fS = 1.0f / (2.0f * fFactor);
  const FLOAT fW = gv_fMaxX - gv_fMinX;
  const FLOAT fH = gv_fMaxY - gv_fMinY;
  gv_fMinX = p.x - fW * fS;
  gv_fMaxX = p.x + fW * fS;
  gv_fMinY = p.y - fH * fS;
  gv_fMaxY = p.y + fH * fS;
}

CGraphFit::CGraphFit(BOOL bFitX, BOOL bFitY)
    : gf_gv{bFitX ? 0.0f : 3e38f, bFitY ? 0.0f : 3e38f, bFitX ? 1.0f : -3e38f, bFitY ? 1.0f : -3e38f} {}

void CGraphFit::Add(FLOAT fX, FLOAT fY) {
  // A point that is no number or infinite would make the whole view so.
  if (std::isfinite(fX)) {
    if (fX < gf_gv.gv_fMinX) gf_gv.gv_fMinX = fX;
    if (fX > gf_gv.gv_fMaxX) gf_gv.gv_fMaxX = fX;
  }
  if (std::isfinite(fY)) {
    if (fY < gf_gv.gv_fMinY) gf_gv.gv_fMinY = fY;
    if (fY > gf_gv.gv_fMaxY) gf_gv.gv_fMaxY = fY;
  }
}

CGraphView CGraphFit::GetView() const {
  CGraphView gv = gf_gv;
  if (gv.gv_fMaxY < gv.gv_fMinY || gv.gv_fMaxX < gv.gv_fMinX) return CGraphView{};
  if (gv.gv_fMinX == gv.gv_fMaxX) {
    gv.gv_fMinX -= 0.5f;
    gv.gv_fMaxX += 0.5f;
  }
  if (gv.gv_fMinY == gv.gv_fMaxY) {
    gv.gv_fMinY -= 0.5f;
    gv.gv_fMaxY += 0.5f;
  }
  return gv;
}

CGridLines gvGridLines(FLOAT fMin, FLOAT fMax, SLONG slBudget) {
  CGridLines gl;
  const DOUBLE dRange = DOUBLE(fMax) - fMin;
  if (!std::isfinite(dRange) || !(dRange > 0.0)) return gl;
  const DOUBLE dE = std::trunc(std::log10(dRange) - 2.0);
  DOUBLE dStep = std::pow(10.0, dE);
  while (std::trunc(dRange / dStep) > slBudget && slBudget > 0) dStep *= 5.0;
  const DOUBLE dFirst = std::trunc(DOUBLE(fMin) / dStep) * dStep;
  if (!std::isfinite(dStep) || !(dStep > 0.0) || !std::isfinite(dFirst)) return gl;
  // Counted instead of added up: a step too small to change a large value would never reach the end.
  const DOUBLE dCount = std::floor((DOUBLE(fMax) - dFirst) / dStep) + 1.0;
  if (!(dCount >= 1.0) || dCount > MAX_GRID_LINES) return gl;
  gl.gl_dFirst = dFirst;
  gl.gl_dStep = dStep;
  gl.gl_ctLines = INDEX(dCount);
  gl.gl_iDecimals = dE < 0.0 ? INDEX(-dE) : 0;
  return gl;
}
