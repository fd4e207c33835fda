#pragma once
// A function table that records the front end's calls, for tests that need no real renderer. The fixture
// fills the table with the dummy API, replaces the entries the front end calls with recorders, and puts the
// table, the capability flags and the state cache back afterwards.

#include "engine/gfx/Canvas.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/OcclusionQueries.h"

#include "core/base/Memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct CGfxCall {
  std::string gc_strName;
  const void *gc_pObject = nullptr; // the canvas, draw port or data the call was given
  std::vector<SQUAD> gc_asqArgs;
};

// What the recorded entries answer.
struct CGfxAnswers {
  BOOL ga_bMakeSurfaces = TRUE;    // gfxCreateWindowSurface and gfxCreateRenderTargetSurface
  BOOL ga_bResizeSucceeds = TRUE;  // gfxResizeWindowSurface
  ULONG ga_ulRenderTexture = 0;    // written by gfxCreateRenderTargetSurface
  BOOL ga_bReadPixels = TRUE;      // gfxReadPixels gives a block
  ULONG ga_ulNextBufferObject = 0; // gfxCreateBufferObject: 0 refuses, else the object (then counting up)
  BOOL ga_bMapBuffers = TRUE;      // gfxLockBufferObject gives a pointer
  BOOL ga_bQueryReady = TRUE;      // gfxGetOcclusionQueryResult
  ULONG ga_ulQueryPixels = 0;      // the pixels it writes
};

class CGfxRecorder {
public:
  static inline std::vector<CGfxCall> gr_aCalls;
  static inline CGfxAnswers gr_gaAnswers;
  static inline Matrix44f gr_mLastProjection;
  static inline UBYTE gr_aubMapped[256];

  static void Record(const char *strName, const void *pObject = nullptr, std::vector<SQUAD> asqArgs = {}) {
    gr_aCalls.push_back({strName, pObject, std::move(asqArgs)});
  }

  // The calls of one name, in order.
  static std::vector<CGfxCall> Calls(const char *strName) {
    std::vector<CGfxCall> aCalls;
    for (const CGfxCall &gc : gr_aCalls) {
      if (gc.gc_strName == strName) aCalls.push_back(gc);
    }
    return aCalls;
  }
  static INDEX Count(const char *strName) { return INDEX(Calls(strName).size()); }

  static void Install() {
    gr_aCalls.clear();
    gr_gaAnswers = CGfxAnswers();
    gr_mLastProjection = Matrix44f::Identity();
    GfxFunctionTable &t = gfxFunctionTable;
    t.gfxActivateSurface = [](CCanvas *pcv, INDEX i) { Record("ActivateSurface", pcv, {i}); };
    t.gfxSetViewport = [](CDrawPort *pdp) { Record("SetViewport", pdp); };
    t.gfxSetClipRect = [](PIX x, PIX y, PIX w, PIX h) -> BOOL {
      Record("SetClipRect", nullptr, {x, y, w, h});
      return TRUE;
    };
    t.gfxSetProjectionMatrix = [](const FLOAT *pf) {
      // As an API does: the state cache keeps the projection as given (here unadjusted as well).
      gr_mLastProjection = {pf[0], pf[1], pf[2],  pf[3],  pf[4],  pf[5],  pf[6],  pf[7],
                            pf[8], pf[9], pf[10], pf[11], pf[12], pf[13], pf[14], pf[15]};
      gfxStoreProjection(gr_mLastProjection, gr_mLastProjection);
      Record("SetProjectionMatrix");
    };
    t.gfxPresent = [](CCanvas *pcv, BOOL bNotFirst) -> BOOL {
      Record("Present", pcv, {bNotFirst});
      return TRUE;
    };
    t.gfxFinish = [](INDEX) { Record("Finish"); };
    t.gfxSetGammaTable = [](const UWORD *puw) { Record("SetGammaTable", puw); };
    t.gfxCreateWindowSurface = [](CSystemWindow *psw, GfxColorFormat e) -> GfxSurface * {
      Record("CreateWindowSurface", psw, {e});
      if (!gr_gaAnswers.ga_bMakeSurfaces) return nullptr;
      GfxSurface *pgs = new GfxSurface;
      pgs->gs_ctBuffers = 2;
      return pgs;
    };
    t.gfxCreateRenderTargetSurface = [](PIX w, PIX h, INDEX, GfxColorFormat, GfxColorFormat,
                                        ULONG *pul) -> GfxSurface * {
      Record("CreateRenderTargetSurface", nullptr, {w, h, *pul});
      if (!gr_gaAnswers.ga_bMakeSurfaces) return nullptr;
      *pul = gr_gaAnswers.ga_ulRenderTexture;
      return new GfxSurface;
    };
    t.gfxDestroySurface = [](CCanvas *pcv) { Record("DestroySurface", pcv); };
    t.gfxResizeWindowSurface = [](CCanvas *pcv) -> BOOL {
      Record("ResizeWindowSurface", pcv);
      return gr_gaAnswers.ga_bResizeSucceeds;
    };
    t.gfxReadPixels = [](const SLONG *psl, INDEX iFace) -> ULONG * {
      Record("ReadPixels", nullptr, {psl[0], psl[1], psl[2], psl[3], iFace});
      if (!gr_gaAnswers.ga_bReadPixels) return nullptr;
      const size_t ct = size_t(psl[2] - psl[0]) * size_t(psl[3] - psl[1]);
      return static_cast<ULONG *>(memAllocateRaw(ct * sizeof(ULONG)));
    };
    t.gfxBeginOcclusionQuery = [](INDEX i) { Record("BeginOcclusionQuery", nullptr, {i}); };
    t.gfxEndOcclusionQuery = [](INDEX i) { Record("EndOcclusionQuery", nullptr, {i}); };
    t.gfxGetOcclusionQueryResult = [](INDEX i, ULONG *pul, BOOL bFlag) -> BOOL {
      Record("GetOcclusionQueryResult", nullptr, {i, bFlag});
      *pul = gr_gaAnswers.ga_ulQueryPixels;
      return gr_gaAnswers.ga_bQueryReady;
    };
    t.gfxDeleteOcclusionQuery = [](INDEX i) { Record("DeleteOcclusionQuery", nullptr, {i}); };
    t.gfxCreateBufferObject = [](SLONG sl, INDEX iBits, const void *p) -> ULONG {
      Record("CreateBufferObject", p, {sl, iBits});
      const ULONG ul = gr_gaAnswers.ga_ulNextBufferObject;
      if (ul != 0) gr_gaAnswers.ga_ulNextBufferObject++;
      return ul;
    };
    t.gfxDeleteBufferObject = [](ULONG ul, BOOL b) { Record("DeleteBufferObject", nullptr, {ul, b}); };
    t.gfxWriteBufferObject = [](ULONG ul, BOOL b, const void *p, SLONG sl, SLONG slOff) {
      Record("WriteBufferObject", p, {ul, b, sl, slOff});
    };
    t.gfxLockBufferObject = [](ULONG ul, BOOL b, GfxAccessType e, SLONG sl, SLONG slOff) -> void * {
      Record("LockBufferObject", nullptr, {ul, b, e, sl, slOff});
      return gr_gaAnswers.ga_bMapBuffers ? gr_aubMapped + slOff : nullptr;
    };
    t.gfxUnlockBufferObject = [](ULONG ul, BOOL b, INDEX ct) {
      Record("UnlockBufferObject", nullptr, {ul, b, ct});
    };
    t.gfxReleaseProgram = [](GfxProgramRecord *ppr, BOOL b) {
      Record("ReleaseProgram", nullptr, {ppr->pr_ulObject, b});
    };
  }
};

// Each test starts from the dummy API with recorders, no current canvas or draw port, empty tables and no
// occlusion-query pool.
class GfxRecorderFixture : public ::testing::Test {
protected:
  void SetUp() override {
    grf_tSaved = gfxFunctionTable;
    grf_ulSavedFlags = gfx_ulAPIFlags;
    grf_eSavedAPI = gfx_iCurrentAPI;
    grf_iSavedDevice = gfx_iCurrentDevice;
    gfxSetDummyAPI(GFX_API_NULL);
    gfx_ulAPIFlags = 0;
    CGfxRecorder::Install();
    gfx_scState = GfxStateCache();
    gfxInstallCanvasHooks();
    gfxReleaseOcclusionQueries();
    gfxFreeTables();
  }

  void TearDown() override {
    while (gfuGetDrawPortStackDepth() > 0)
      gfuPopDrawPort();
    gfxDeferSwaps(FALSE);
    gfxReleaseOcclusionQueries();
    gfxFreeTables();
    gfx_scState = GfxStateCache();
    gfxFunctionTable = grf_tSaved;
    gfx_ulAPIFlags = grf_ulSavedFlags;
    gfx_iCurrentAPI = grf_eSavedAPI;
    gfx_iCurrentDevice = grf_iSavedDevice;
  }

private:
  GfxFunctionTable grf_tSaved;
  ULONG grf_ulSavedFlags = 0;
  GfxAPI grf_eSavedAPI = GFX_API_NULL;
  INDEX grf_iSavedDevice = -1;
};
