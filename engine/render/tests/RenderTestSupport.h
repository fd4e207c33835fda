#pragma once
// What the render-command and culling tests share: the recording function table with the entries these
// tests read added to it, the module state put back after each test, and a renderable whose box, cull
// distance and key the test sets and which notes what it was asked to do; and a listener that keeps the
// warnings printed while it lives.

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/String.h"
#include "core/base/Projection.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/render/Culling.h"
#include "engine/render/EffectCulling.h"
#include "engine/render/RenderCommands.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/Renderable.h"
#include "engine/render/ShaderFog.h"

#include <numbers>
#include <string>
#include <vector>

inline void rtRegisterMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  (void)s_bDone;
}

// A renderable for tests: it queues one ordinary command with its key when prepared, and notes its
// operations in the recorder's call list ("Render", "RenderEffect") with itself as the object.
class CTestRenderable : public CRenderable {
  MD_DECLARE_CLASS(CTestRenderable)
public:
  Box3f tr_box = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  FLOAT tr_fCullDistance = 3e38f;
  BOOL tr_bBoxDistance = TRUE;
  BOOL tr_bEffect = FALSE; // queues an effect command instead
  ULONG tr_ulKey = RCK_OPAQUE;
  INDEX tr_ctPrepared = 0;
  INDEX tr_ctRendered = 0;
  CRenCmd *tr_pcmdLast = nullptr; // the command made at the last Prepare, null when culled

  Box3f &GetBoundingBox(Box3f &box) override {
    box = tr_box;
    return box;
  }
  BOOL TestRay() override { return FALSE; }
  void Prepare() override {
    tr_ctPrepared++;
    if (tr_bEffect) {
      tr_pcmdLast = QueueEffectCommand();
    } else {
      tr_pcmdLast = QueueRenderCommand(tr_fCullDistance, tr_bBoxDistance);
    }
    if (tr_pcmdLast == nullptr) return;
    tr_pcmdLast->rc_ulKey |= tr_ulKey;
    if (tr_ulKey & RCK_TRANSLUCENT) tr_pcmdLast->rc_fDepth = -tr_pcmdLast->rc_fDepth;
  }
  void Render(CRenderableRenCmd *pcmd) override {
    (void)pcmd;
    tr_ctRendered++;
    CGfxRecorder::Record("Render", this);
  }
  INDEX RenderEffect(CEffectRenCmd *pcmd) override {
    (void)pcmd;
    CGfxRecorder::Record("RenderEffect", this);
    return 1;
  }

  // At a point, unrotated (a root: its relative placement is its place in the world).
  void PlaceAt(const Vector3f &v) {
    as_qvRelPlacement = {Quaternion4f::Identity(), v};
    as_qvAbsPlacement = as_qvRelPlacement;
  }
};

// A projection with a horizontal field of view of 90 degrees (the tangent of its half exactly 1).
inline Matrix44f rtRightAngleProjection(FLOAT fNear = 1.0f, FLOAT fFar = 1000.0f) {
  Matrix44f m;
  mthFrustumProjection(m, -fNear, fNear, fNear, -fNear, fNear, fFar);
  return m;
}

// The recording table with the draws, clears, depth ranges and colour masks recorded as well, and the
// command module's state put back after each test.
class CRenderRecorderFixture : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    rtRegisterMetadata();
    GfxFunctionTable &t = gfxFunctionTable;
    t.gfxClearDrawPort = [](ULONG ul, COLOR col, FLOAT f, ULONG ulStencil) {
      CGfxRecorder::Record("ClearDrawPort", nullptr, {SQUAD(ul), SQUAD(col), SQUAD(f * 1000), SQUAD(ulStencil)});
    };
    t.gfxDepthRange = [](FLOAT fNear, FLOAT fFar) {
      CGfxRecorder::Record("DepthRange", nullptr, {SQUAD(fNear * 1000), SQUAD(fFar * 1000)});
    };
    t.gfxColorMask = [](BOOL bR, BOOL bG, BOOL bB, BOOL bA) {
      CGfxRecorder::Record("ColorMask", nullptr, {bR, bG, bB, bA});
    };
    // The primitive, the count and the simple shader's colour at the draw.
    t.gfxDrawIndexedPrimitives = [](GfxPrimitive e, INDEX ct, INDEX, INDEX) {
      CGfxRecorder::Record("Draw", nullptr, {e, ct, SQUAD(gfx_grsRenderState.grs_colColor)});
    };
    rrf_aSaved = {ren_bFrustumCulling, ren_bOcclusionCulling, ren_bShowOccludees, ren_bFreezeVisibility,
                  ren_bOpaqueOnly,     ren_ctOcclusionPassThreshold};
    rrf_fSavedSize = ren_fOcclusionSizeTreshold;
    rrf_fSavedBias = ren_fLODBias;
  }

  void TearDown() override {
    renCurrentView = nullptr;
    renCurrentVisGroupCmd = nullptr;
    renCommandAllocator.Clear();
    renCommandListPool.Reclaim();
    ren_bFrustumCulling = rrf_aSaved[0];
    ren_bOcclusionCulling = rrf_aSaved[1];
    ren_bShowOccludees = rrf_aSaved[2];
    ren_bFreezeVisibility = rrf_aSaved[3];
    ren_bOpaqueOnly = rrf_aSaved[4];
    ren_ctOcclusionPassThreshold = rrf_aSaved[5];
    ren_fOcclusionSizeTreshold = rrf_fSavedSize;
    ren_fLODBias = rrf_fSavedBias;
    GfxRecorderFixture::TearDown();
  }

  // An outermost view at the origin looking down -Z, current for collection.
  static CViewRenCmd *BeginView(const Matrix34f &mView = Matrix34f::Identity(),
                                const Matrix44f &mProjection = rtRightAngleProjection(), ULONG ulOwner = 1) {
    auto *pvw = new CViewRenCmd;
    pvw->Setup(mView, mProjection, 0.0f, 1.0f, ulOwner);
    pvw->MakeCurrent();
    return pvw;
  }
  // Ends the collection and the frame: executes the view when asked, destroys it, reclaims the memory.
  static void EndView(CViewRenCmd *pvw, BOOL bExecute) {
    renCurrentView = nullptr;
    if (bExecute) pvw->Execute();
    delete pvw;
    renCommandAllocator.Clear();
    renCommandListPool.Reclaim();
  }

  // The names of the recorded calls among those given, in order, joined with commas.
  static std::string Sequence(const std::vector<std::string> &astrNames) {
    std::string str;
    for (const CGfxCall &gc : CGfxRecorder::gr_aCalls) {
      for (const std::string &strName : astrNames) {
        if (gc.gc_strName != strName) continue;
        if (!str.empty()) str += ",";
        str += strName;
      }
    }
    return str;
  }

private:
  std::vector<INDEX> rrf_aSaved;
  FLOAT rrf_fSavedSize = 0.0f;
  FLOAT rrf_fSavedBias = 0.0f;
};

// The warnings printed while it lives, each as the console holds it (with its line feed).
class CWarnings {
public:
  CWarnings() {
    Lines().clear();
    conAddListener(&OnLine, 0);
  }
  ~CWarnings() { conRemoveListener(&OnLine, 0); }
  CWarnings(const CWarnings &) = delete;
  CWarnings &operator=(const CWarnings &) = delete;
  static std::vector<std::string> &Lines() {
    static std::vector<std::string> s_astr;
    return s_astr;
  }

private:
  static void OnLine(ULONG) {
    ULONG ulLevel = CMT_NONE;
    CString strLine;
    conGetLine(0, &ulLevel, &strLine);
    if (ulLevel == CMT_WARNING) Lines().push_back(strLine.ConstData());
  }
};
