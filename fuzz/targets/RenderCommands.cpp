// Bytes taken as a frame: a camera (a 3x4 view matrix), a projection (4x4), culling settings, and test
// renderables with their placements, boxes, cull distances, flags and keys; some of them draw a nested view.
// Every value is taken as the raw bits of a float, so NaN, infinities, flat and huge boxes all come. The
// frame is collected, sorted (the order is checked), executed on the dummy graphics API with occlusion
// queries on, destroyed and reclaimed; nothing may crash, loop or leak.

#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/OcclusionQueries.h"
#include "engine/render/Culling.h"
#include "engine/render/EffectCulling.h"
#include "engine/render/RenderCommands.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/Renderable.h"
#include "engine/world/World.h"
#include "fuzz/FuzzTarget.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class CByteReader {
public:
  CByteReader(const UBYTE *pub, SLONG sl) : br_pub(pub), br_ct(sl) {}
  UBYTE Byte() {
    if (br_i >= br_ct) return 0;
    return br_pub[br_i++];
  }
  FLOAT Float() {
    ULONG ul = 0;
    for (INDEX i = 0; i < 4; i++) ul |= ULONG(Byte()) << (8 * i);
    FLOAT f;
    std::memcpy(&f, &ul, sizeof(f));
    return f;
  }
  BOOL AtEnd() const { return br_i >= br_ct; }

private:
  const UBYTE *br_pub;
  SLONG br_ct;
  SLONG br_i = 0;
};

const ULONG _aulClasses[] = {RCK_EFFECT, RCK_OPAQUE,  RCK_SHADOWCASTER, RCK_GROUP_OCCLUDED,
                             RCK_VIEW,   RCK_TRANSLUCENT, RCK_FLARE,     RCK_GROUP_VISIBLE};

class CFuzzRenderable : public CVisGroupRenderable {
  MD_DECLARE_CLASS(CFuzzRenderable)
public:
  Box3f fr_box;
  FLOAT fr_fCullDistance = 3e38f;
  UBYTE fr_ubKind = 0; // bits 0-2 the class, 3 occlusion test, 4 effect, 5 nested view, 6 box distance
  Matrix34f fr_mView;
  Matrix44f fr_mProjection;

  Box3f &GetBoundingBox(Box3f &box) override {
    box = fr_box;
    return box;
  }
  BOOL TestRay() override { return FALSE; }
  void TestVisibility(CVisGroupRenCmd *pcmd) override { pcmd->vgc_bVisible = TRUE; }
  void Prepare() override {
    if (fr_ubKind & 0x20) {
      // A nested view of the same world, in which this renderable prepares itself again: the views nest as
      // deep as the engine lets them.
      auto *pvw = new CViewRenCmd;
      pvw->Setup(fr_mView, fr_mProjection, 0.5f, 1.0f, re_ulSerial);
      pvw->rc_ulKey = RCK_VIEW;
      pvw->vw_ulClearBuffers = 0;
      pvw->Collect();
      return;
    }
    CRenCmd *pcmd = nullptr;
    if (fr_ubKind & 0x10) {
      pcmd = QueueEffectCommand();
    } else if ((fr_ubKind & 7) == 7) {
      auto *pvgc = new CVisGroupRenCmd;
      if (!ObjectCulling(pvgc, this, fr_fCullDistance, (fr_ubKind & 0x40) != 0)) {
        renDiscardCommand(pvgc);
        return;
      }
      pcmd = pvgc;
    } else {
      pcmd = QueueRenderCommand(fr_fCullDistance, (fr_ubKind & 0x40) != 0);
    }
    if (pcmd == nullptr) return;
    pcmd->rc_ulKey |= _aulClasses[fr_ubKind & 7] | ((fr_ubKind & 8) ? RCF_OCCLUSION_TEST : 0UL);
  }
};

// The graphics state the target changes, put back however it ends.
class CGfxSaved {
public:
  CGfxSaved() : gs_gft(gfxFunctionTable), gs_ulFlags(gfx_ulAPIFlags) {}
  ~CGfxSaved() {
    gfxReleaseOcclusionQueries();
    gfxFunctionTable = gs_gft;
    gfx_ulAPIFlags = gs_ulFlags;
    renCurrentView = nullptr;
    renCommandAllocator.Clear();
    renCommandListPool.Reclaim();
  }

private:
  GfxFunctionTable gs_gft;
  ULONG gs_ulFlags;
};

void CheckOrder(const CViewRenCmd &vw) {
  const CRenCmdList &acmd = *vw.vw_pacmdCommands;
  for (INDEX i = 1; i < acmd.Count(); i++) {
    CRenCmd *pcmdA = acmd[i - 1], *pcmdB = acmd[i];
    if (renCompareCommands(&pcmdA, &pcmdB) > 0) std::abort();
  }
}

} // namespace

TELMORA_FUZZ_TARGET(render_commands) {
  fuzRegisterMetadata();
  CByteReader br(pubData, slSize);
  CGfxSaved gs;
  Ptr<CWorld> pwo = memNew<CWorld>();
  wldSetCurrentWorld(pwo);
  struct CNoWorld {
    ~CNoWorld() { wldSetCurrentWorld(nullptr); }
  } noWorld;
  gfxSetDummyAPI(GFX_API_NULL);
  gfx_ulAPIFlags = GFX_OCCLUSION_QUERIES;
  gfxInitOcclusionQueries();

  Matrix34f mView;
  for (FLOAT *pf = &mView.m00; pf <= &mView.m23; pf++) *pf = br.Float();
  Matrix44f mProjection;
  for (FLOAT *pf = &mProjection.m00; pf <= &mProjection.m33; pf++) *pf = br.Float();
  const UBYTE ubSettings = br.Byte();
  const BOOL bSavedFrustum = ren_bFrustumCulling, bSavedFreeze = ren_bFreezeVisibility;
  const BOOL bSavedOpaque = ren_bOpaqueOnly, bSavedShow = ren_bShowOccludees;
  const INDEX iSavedThreshold = ren_ctOcclusionPassThreshold;
  const FLOAT fSavedSize = ren_fOcclusionSizeTreshold;
  ren_bFrustumCulling = ubSettings & 1;
  ren_bFreezeVisibility = (ubSettings >> 1) % 3;
  ren_bOpaqueOnly = (ubSettings >> 3) & 1;
  ren_bShowOccludees = (ubSettings >> 4) & 1;
  ren_ctOcclusionPassThreshold = INDEX(SBYTE(br.Byte()));
  ren_fOcclusionSizeTreshold = br.Float();

  // Destroyed before the world: each leaves its domain.
  std::vector<std::unique_ptr<CFuzzRenderable>> afr;
  BOOL bNested = FALSE;
  while (!br.AtEnd() && afr.size() < 64) {
    auto pfr = std::make_unique<CFuzzRenderable>();
    QuatVect &qv = pfr->as_qvRelPlacement;
    qv.q = {br.Float(), br.Float(), br.Float(), br.Float()};
    qv.v = {br.Float(), br.Float(), br.Float()};
    pfr->fr_box = {br.Float(), br.Float(), br.Float(), br.Float(), br.Float(), br.Float()};
    pfr->fr_fCullDistance = br.Float();
    pfr->as_ulFlags = ULONG(br.Byte()) << 16;
    pfr->re_fFrozenDistance = br.Float();
    pfr->fr_ubKind = br.Byte();
    // One nesting renderable at most: two would each open views inside the other's at every level.
    if (pfr->fr_ubKind & 0x20) {
      if (bNested) pfr->fr_ubKind &= ~0x20;
      bNested = TRUE;
    }
    pfr->fr_mView = mView;
    pfr->fr_mProjection = mProjection;
    pfr->Initialize();
    afr.push_back(std::move(pfr));
  }

  // Two frames, so that the second reads the first one's occlusion results.
  for (INDEX iFrame = 0; iFrame < 2; iFrame++) {
    auto *pvw = new CViewRenCmd;
    pvw->Setup(mView, mProjection, 0.0f, 1.0f, 1);
    pvw->Collect();
    pvw->Execute();
    CheckOrder(*pvw);
    delete pvw;
    renCommandAllocator.Clear();
    renCommandListPool.Reclaim();
  }
  afr.clear();

  ren_bFrustumCulling = bSavedFrustum;
  ren_bFreezeVisibility = bSavedFreeze;
  ren_bOpaqueOnly = bSavedOpaque;
  ren_bShowOccludees = bSavedShow;
  ren_ctOcclusionPassThreshold = iSavedThreshold;
  ren_fOcclusionSizeTreshold = fSavedSize;
}
