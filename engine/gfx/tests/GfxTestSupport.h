#pragma once
// What the graphics front-end tests share: stand-ins for canvases and draw ports that the state cache reads
// through its hooks, a guard that puts the function table and the state cache back after a test, and a
// collector of the console lines printed during a test.

#include "core/base/Console.h"
#include "core/base/String.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/swr/Rasteriser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// A canvas as the front end sees it.
struct CFakeCanvas {
  GfxSurface *fc_pgsSurface = nullptr;
  PIX fc_pixWidth = 0;
  PIX fc_pixHeight = 0;
  INDEX fc_ctActivations = 0;
};

// A draw port as the front end sees it.
struct CFakeDrawPort {
  CFakeCanvas *fdp_pfcCanvas = nullptr;
  Box2l fdp_boxRect;
  Box2l fdp_boxVisible;
  INDEX fdp_iKey = 0;
};

inline CCanvas *AsCanvas(CFakeCanvas *pfc) {
  return reinterpret_cast<CCanvas *>(pfc);
}
inline CDrawPort *AsDrawPort(CFakeDrawPort *pfdp) {
  return reinterpret_cast<CDrawPort *>(pfdp);
}

// Installs hooks that read the stand-ins; activating a canvas counts and makes it the API's render target.
class CFakeTargets {
public:
  CFakeTargets() {
    GfxTargetHooks th;
    th.th_pGetCanvasInfo = &CanvasInfo;
    th.th_pGetDrawPortInfo = &DrawPortInfo;
    th.th_pActivateCanvas = &Activate;
    ft_thOld = gfxSetTargetHooks(th);
  }
  ~CFakeTargets() { gfxSetTargetHooks(ft_thOld); }
  CFakeTargets(const CFakeTargets &) = delete;
  CFakeTargets &operator=(const CFakeTargets &) = delete;

private:
  static BOOL CanvasInfo(const CCanvas *pCanvas, GfxCanvasInfo &ci) {
    const CFakeCanvas *pfc = reinterpret_cast<const CFakeCanvas *>(pCanvas);
    ci.ci_pgsSurface = pfc->fc_pgsSurface;
    ci.ci_pixWidth = pfc->fc_pixWidth;
    ci.ci_pixHeight = pfc->fc_pixHeight;
    return TRUE;
  }
  static BOOL DrawPortInfo(const CDrawPort *pdp, GfxDrawPortInfo &dpi) {
    const CFakeDrawPort *pfdp = reinterpret_cast<const CFakeDrawPort *>(pdp);
    dpi.dpi_pCanvas = pfdp->fdp_pfcCanvas != nullptr ? AsCanvas(pfdp->fdp_pfcCanvas) : nullptr;
    dpi.dpi_boxRect = pfdp->fdp_boxRect;
    dpi.dpi_boxVisible = pfdp->fdp_boxVisible;
    dpi.dpi_iKey = pfdp->fdp_iKey;
    return TRUE;
  }
  static void Activate(CCanvas *pCanvas) {
    reinterpret_cast<CFakeCanvas *>(pCanvas)->fc_ctActivations++;
    gfxActivateSurface(pCanvas, -1);
  }
  GfxTargetHooks ft_thOld;
};

// Puts the function table, the state cache, the API variables and the rasteriser's state back as they were.
class CGfxStateGuard {
public:
  CGfxStateGuard()
      : sg_gft(gfxFunctionTable), sg_sc(gfx_scState), sg_eAPI(gfx_iCurrentAPI), sg_ulFlags(gfx_ulAPIFlags),
        sg_grs(gfx_grsRenderState) {}
  ~CGfxStateGuard() {
    gfxFunctionTable = sg_gft;
    gfx_scState = sg_sc;
    gfx_iCurrentAPI = sg_eAPI;
    gfx_ulAPIFlags = sg_ulFlags;
    gfx_grsRenderState = sg_grs;
    ras_rsState = CRasterState();
  }
  CGfxStateGuard(const CGfxStateGuard &) = delete;
  CGfxStateGuard &operator=(const CGfxStateGuard &) = delete;

private:
  GfxFunctionTable sg_gft;
  GfxStateCache sg_sc;
  GfxAPI sg_eAPI;
  ULONG sg_ulFlags;
  CGfxRenderState sg_grs;
};

// The console lines printed while it lives.
class CGfxLogWatch {
public:
  CGfxLogWatch() {
    Lines().clear();
    conAddListener(&OnLine, 0);
  }
  ~CGfxLogWatch() { conRemoveListener(&OnLine, 0); }
  CGfxLogWatch(const CGfxLogWatch &) = delete;
  CGfxLogWatch &operator=(const CGfxLogWatch &) = delete;

  // The lines at the level that contain the text.
  int Count(ULONG ulLevel, const std::string &strText) const {
    int ct = 0;
    for (const auto &line : Lines()) {
      if (line.first == ulLevel && line.second.find(strText) != std::string::npos) ct++;
    }
    return ct;
  }
  size_t Total() const { return Lines().size(); }

private:
  static std::vector<std::pair<ULONG, std::string>> &Lines() {
    static std::vector<std::pair<ULONG, std::string>> s_aLines;
    return s_aLines;
  }
  static void OnLine(ULONG) {
    ULONG ulLevel = CMT_NONE;
    CString strLine;
    conGetLine(0, &ulLevel, &strLine);
    Lines().emplace_back(ulLevel, strLine.ConstData());
  }
};

// The entries of the table as plain pointers, in their order.
inline void (*const *TableEntries(const GfxFunctionTable &gft))() {
  return reinterpret_cast<void (*const *)()>(&gft);
}
