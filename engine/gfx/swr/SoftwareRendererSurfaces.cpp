// The software renderer's window surfaces: a bitmap of the window's client size with a depth buffer, made the
// rasteriser's target when its canvas is activated, and copied into the window's own surface on present.

#include "engine/gfx/swr/SoftwareRendererInternal.h"

#include <algorithm>
#include <cstring>

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/platform/SystemWindow.h"

namespace {

// The window surface of a canvas and its bitmap, or FALSE when the canvas has none.
BOOL GetBitmap(const CCanvas *pCanvas, GfxCanvasInfo &ci, CSfwBitmap *&psb) {
  psb = nullptr;
  if (!gfxGetCanvasInfo(pCanvas, ci) || ci.ci_pgsSurface == nullptr) return FALSE;
  psb = static_cast<CSfwBitmap *>(ci.ci_pgsSurface->gs_hBitmap);
  return psb != nullptr;
}

// Makes the bitmap and the depth buffer at the window's client size (each side at least 1).
void CreateBuffers(GfxSurface &gs, CSystemWindow *psw) {
  const Box2l boxClient = psw->GetClientRect();
  CSfwBitmap *psb = new CSfwBitmap;
  psb->sb_pswWindow = psw;
  psb->sb_pixWidth = std::max<PIX>(1, boxClient.GetWidth());
  psb->sb_pixHeight = std::max<PIX>(1, boxClient.GetHeight());
  const size_t ctPixels = size_t(psb->sb_pixWidth) * size_t(psb->sb_pixHeight);
  psb->sb_pcolPixels = static_cast<COLOR *>(memAllocateRaw(ctPixels * sizeof(COLOR)));
  std::memset(psb->sb_pcolPixels, 0, ctPixels * sizeof(COLOR));
  gs.gs_hBitmap = psb;
  gs.gs_pColorBits = psb->sb_pcolPixels;
  gs.gs_pulDepthBuffer = static_cast<ULONG *>(memAllocateRaw(ctPixels * sizeof(ULONG)));
  std::memset(gs.gs_pulDepthBuffer, 0, ctPixels * sizeof(ULONG));
}

void DeleteBuffers(GfxSurface &gs) {
  // The rasteriser must not keep drawing into memory that is given back.
  if (ras_rsState.rs_pcolColorBuffer == gs.gs_pColorBits && gs.gs_pColorBits != nullptr) {
    rasSetBuffers(nullptr, nullptr, 0, 0);
  }
  CSfwBitmap *psb = static_cast<CSfwBitmap *>(gs.gs_hBitmap);
  if (psb != nullptr) {
    memHeapFree(psb->sb_pcolPixels);
    delete psb;
  }
  memHeapFree(gs.gs_pulDepthBuffer);
  gs.gs_hBitmap = nullptr;
  gs.gs_pColorBits = nullptr;
  gs.gs_pulDepthBuffer = nullptr;
}

void SetTarget(const GfxSurface &gs) {
  const CSfwBitmap *psb = static_cast<const CSfwBitmap *>(gs.gs_hBitmap);
  if (psb == nullptr) {
    rasSetBuffers(nullptr, nullptr, 0, 0);
    return;
  }
  // The bitmap's own size, not the canvas's: the width is also the row pitch, and a canvas whose size changed
  // before its surface was resized would otherwise let the rasteriser write past the bitmap.
  rasSetBuffers(psb->sb_pcolPixels, gs.gs_pulDepthBuffer, psb->sb_pixWidth, psb->sb_pixHeight);
}

} // namespace

GfxSurface *sfwCreateWindowSurface(CSystemWindow *pswWindow, GfxColorFormat) {
  if (pswWindow == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  GfxSurface *pgs = new GfxSurface;
  CreateBuffers(*pgs, pswWindow);
  pgs->gs_eColorFormat = GFX_RGBA8;
  pgs->gs_eDepthFormat = GFX_D32;
  pgs->gs_ctBuffers = 2;
  pgs->gs_ulSpare = 0;
  return pgs;
}

BOOL sfwResizeWindowSurface(CCanvas *pCanvas) {
  GfxCanvasInfo ci;
  CSfwBitmap *psb;
  if (!GetBitmap(pCanvas, ci, psb)) return FALSE;
  GfxSurface &gs = *ci.ci_pgsSurface;
  const BOOL bActive = ras_rsState.rs_pcolColorBuffer == gs.gs_pColorBits;
  CSystemWindow *psw = psb->sb_pswWindow;
  DeleteBuffers(gs);
  CreateBuffers(gs, psw);
  if (bActive) SetTarget(gs);
  return TRUE;
}

void sfwDestroySurface(CCanvas *pCanvas) {
  GfxCanvasInfo ci;
  if (!gfxGetCanvasInfo(pCanvas, ci) || ci.ci_pgsSurface == nullptr) return;
  DeleteBuffers(*ci.ci_pgsSurface);
}

void sfwActivateSurface(CCanvas *pCanvas, INDEX) {
  GfxCanvasInfo ci;
  if (!gfxGetCanvasInfo(pCanvas, ci) || ci.ci_pgsSurface == nullptr) {
    rasSetBuffers(nullptr, nullptr, 0, 0);
    return;
  }
  SetTarget(*ci.ci_pgsSurface);
}

void sfwSetViewport(CDrawPort *pDrawPort) {
  GfxDrawPortInfo dpi;
  if (!gfxGetDrawPortInfo(pDrawPort, dpi)) return;
  Box2l box = dpi.dpi_boxVisible;
  const CRasterState &rs = ras_rsState;
  // The visible box lies inside the canvas; one that reaches outside the target is cut to it.
  const Box2l boxTarget = {0, 0, rs.rs_slBufferWidth, rs.rs_slBufferHeight};
  if (rs.rs_pcolColorBuffer != nullptr &&
      (box.x0 < 0 || box.y0 < 0 || box.x1 > boxTarget.x1 || box.y1 > boxTarget.y1)) {
    DBG_CODEGUARD_ONCE();
  }
  box.x0 = std::clamp(box.x0, SLONG(0), boxTarget.x1);
  box.y0 = std::clamp(box.y0, SLONG(0), boxTarget.y1);
  box.x1 = std::clamp(box.x1, box.x0, boxTarget.x1);
  box.y1 = std::clamp(box.y1, box.y0, boxTarget.y1);
  rasSetViewport(box.x0, box.y0, box.x1, box.y1);
}

BOOL sfwPresent(CCanvas *pCanvas, BOOL) {
  GfxCanvasInfo ci;
  CSfwBitmap *psb;
  if (!GetBitmap(pCanvas, ci, psb) || psb->sb_pswWindow == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CSystemWindow *psw = psb->sb_pswWindow;
  CWindowSurface *pws = psw->GetDC();
  if (pws == nullptr) return FALSE;
  // The canvas's size, cut to the bitmap and to the window's surface: after a resize that the surface has not
  // followed yet, the old size is copied, and never more than either side holds.
  const PIX pixWidth = std::min({ci.ci_pixWidth, psb->sb_pixWidth, PIX(pws->ws_iWidth)});
  const PIX pixHeight = std::min({ci.ci_pixHeight, psb->sb_pixHeight, PIX(pws->ws_iHeight)});
  for (PIX y = 0; y < pixHeight && pixWidth > 0; y++) {
    std::memcpy(pws->Row(y), psb->sb_pcolPixels + size_t(y) * size_t(psb->sb_pixWidth),
                size_t(pixWidth) * sizeof(COLOR));
  }
  psw->ReleaseDC();
  return TRUE;
}
