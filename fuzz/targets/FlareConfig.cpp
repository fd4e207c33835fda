// The bytes as a flare configuration file ("*.lfx") through the metadata reader. A configuration that the
// read accepted is drawn by flare renderables at several places, at every quality (out of range ones too),
// over two frames on the dummy graphics API, whose occlusion queries answer the pixel count that the first
// four bytes of the input script; nothing may crash, loop or leak.

#include "core/base/Projection.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxSettings.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/OcclusionQueries.h"
#include "engine/render/LensFlares.h"
#include "engine/render/RenderCommands.h"
#include "engine/render/RenderGlobals.h"
#include "engine/world/World.h"
#include "fuzz/FuzzTarget.h"

#include <memory>
#include <vector>

namespace {

ULONG _ulScriptedPixels = 0;

// The graphics state the target changes, put back however it ends.
class CGfxSaved {
public:
  CGfxSaved() : gs_gft(gfxFunctionTable), gs_ulFlags(gfx_ulAPIFlags), gs_iQuality(efx_iLensFlareQuality) {}
  ~CGfxSaved() {
    gfxReleaseOcclusionQueries();
    gfxFunctionTable = gs_gft;
    gfx_ulAPIFlags = gs_ulFlags;
    efx_iLensFlareQuality = gs_iQuality;
    gfx_scState.sc_pCurrentDrawPort = nullptr;
    renCurrentView = nullptr;
    renCommandAllocator.Clear();
    renCommandListPool.Reclaim();
    renFrameGlareColor = 0;
  }

private:
  GfxFunctionTable gs_gft;
  ULONG gs_ulFlags;
  INDEX gs_iQuality;
};

Matrix44f Projection() {
  Matrix44f m;
  mthFrustumProjection(m, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1000.0f);
  return m;
}

} // namespace

TELMORA_FUZZ_TARGET(flare_config) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  _ulScriptedPixels = 0;
  for (SLONG i = 0; i < 4 && i < slSize; i++) _ulScriptedPixels |= ULONG(pubData[i]) << (8 * i);

  Ptr<CFlareConfiguration> pfc;
  {
    CStream strm;
    fuzOpenMemoryStream(strm, pubData, slSize);
    const CMetaPointer mp = mdReadMetaStream(strm);
    if (mp.mp_pObject == nullptr) return;
    const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
    if (!mdtIsDerivedFrom(mpActual.mp_pdtDataType, CFlareConfiguration::mdGetStaticType())) {
      mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
      return;
    }
    pfc = static_cast<CFlareConfiguration *>(static_cast<CObject *>(mpActual.mp_pObject));
  }

  CGfxSaved gs;
  gfxSetDummyAPI(GFX_API_NULL);
  gfx_ulAPIFlags = GFX_OCCLUSION_QUERIES;
  gfxFunctionTable.gfxGetOcclusionQueryResult = [](INDEX, ULONG *pulPixels, BOOL) -> BOOL {
    if (pulPixels != nullptr) *pulPixels = _ulScriptedPixels;
    return TRUE;
  };
  gfxInitOcclusionQueries();
  CDrawPort dp;
  dp.dp_boxRect = {0, 0, 640, 480};
  dp.dp_boxClip = dp.dp_boxRect;
  gfx_scState.sc_pCurrentDrawPort = &dp;

  Ptr<CWorld> pwo = memNew<CWorld>();
  wldSetCurrentWorld(pwo);
  struct CNoWorld {
    ~CNoWorld() { wldSetCurrentWorld(nullptr); }
  } noWorld;

  // At the centre, aside, far, at the viewer and behind it; one glaring with odd values.
  const Vector3f avAt[] = {{0, 0, -10}, {4, -2, -10}, {0, 0, -150}, {0, 0, 0}, {0, 0, 10}};
  std::vector<std::unique_ptr<CFlareRenderable>> afr;
  for (const Vector3f &v : avAt) {
    auto pfr = std::make_unique<CFlareRenderable>();
    pfr->re_pfcConfig = pfc.Get();
    pfr->re_fGlaring = 7.0f;
    pfr->re_colColor = 0x80FF8040;
    pfr->as_qvRelPlacement = {Quaternion4f::Identity(), v};
    pfr->as_qvAbsPlacement = pfr->as_qvRelPlacement;
    pfr->Initialize();
    afr.push_back(std::move(pfr));
  }
  afr[1]->re_fCoverage = 1e-30f;
  afr[2]->re_fHotSpot = afr[2]->re_fFallOff = 200.0f; // hot spot and fall-off at one distance

  for (INDEX iQuality = -1; iQuality <= 4; iQuality++) {
    for (INDEX iFrame = 0; iFrame < 2; iFrame++) {
      efx_iLensFlareQuality = iQuality;
      auto *pvw = new CViewRenCmd;
      pvw->Setup(Matrix34f::Identity(), Projection(), 0.0f, 1.0f, 1);
      pvw->Collect();
      pvw->Execute();
      delete pvw;
      renCommandAllocator.Clear();
      renCommandListPool.Reclaim();
    }
  }
  afr.clear();
}
