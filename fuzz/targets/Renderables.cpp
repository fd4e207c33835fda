// Bytes taken as a script of renderables in a world: visibility boxes, plain renderables, primitives, editor
// primitives, pie slices, haze, models and editor models (over real instances, with or without a
// configuration), background viewers and joints (with or without a real template) made with raw float sizes,
// boxes, colours, distances, stretches and placements (NaN, infinities, flat, inverted and huge ones all
// come; editor kinds shown or not), entered, moved,
// re-activated, destroyed, ray-tested and drawn in frames with occlusion queries on, the grid settings
// changed on the way, and the world destroyed before or after them. The domain's promises are checked after
// every step; nothing may crash, loop or leak.

#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/OcclusionQueries.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/render/Culling.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderCommands.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderableKinds.h"
#include "engine/render/ModelRenderable.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/VisBoxRenderable.h"
#include "engine/world/World.h"
#include "fuzz/FuzzTarget.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Turns a byte string into up to 256 steps on one world that holds at most 48 renderables at a
// time. The first two bytes choose the render settings and the teardown order; each step then
// takes an operation byte and a selector byte, and draws further operands as it needs them. The
// vector of unique pointers owns the renderables, while the world's domain only lists them, and
// CheckDomain compares the domain's lists with each renderable's own group link. The engine's
// global state is set up before the first step and put back after the last, so one input doesn't
// colour the next.
class CBytes {
public:
  CBytes(const UBYTE *pub, SLONG sl) : b_pub(pub), b_ct(sl) {}
  // Past the end it gives zeros instead of failing, so a step cut short by the end of the input
  // still completes; the main loop stops at its next AtEnd test.
  UBYTE Byte() { return b_i < b_ct ? b_pub[b_i++] : 0; }
  // Assembles the bits with the lowest byte first and copies them unchanged, so any pattern can
  // come out: 00 00 80 3F gives 0x3F800000, which is 1.0, and 00 00 C0 7F gives a NaN.
  FLOAT Float() {
    ULONG ul = 0;
    for (INDEX i = 0; i < 4; i++) ul |= ULONG(Byte()) << (8 * i);
    FLOAT f;
    std::memcpy(&f, &ul, sizeof(f));
    return f;
  }
  BOOL AtEnd() const { return b_i >= b_ct; }

private:
  const UBYTE *b_pub;
  SLONG b_ct;
  SLONG b_i = 0;
};

class CPlainRenderable : public CRenderable {
  MD_DECLARE_CLASS(CPlainRenderable)
public:
  Box3f pr_box;
  Box3f &GetBoundingBox(Box3f &box) override {
    box = pr_box;
    return box;
  }
  BOOL TestRay() override { return renTestRayAgainstBox(this, pr_box); }
  void Prepare() override {
    // The queue call may return null, in which case there is no command to mark.
    if (CRenderableRenCmd *pcmd = QueueRenderCommand(3e38f, TRUE)) pcmd->rc_ulKey |= RCK_OPAQUE;
  }
};

CRenderRayQuery _rrq;

QuatVect ReadPlacement(CBytes &b) {
  QuatVect qv;
  // A braced list is evaluated from left to right, which fixes which input bytes reach which
  // member. The quaternion is not normalised.
  qv.q = {b.Float(), b.Float(), b.Float(), b.Float()};
  qv.v = {b.Float(), b.Float(), b.Float()};
  return qv;
}

// Every renderable of the domain is where the domain says, and no group chain loops.
void CheckDomain(CRenderingDomain *prd) {
  if (prd == nullptr) return;
  for (CRenderable *pre : prd->rd_creRenderables) {
    if (pre->as_ulFlags & ASF_HIGHPRIORITY) continue;
    const BOOL bRoot = prd->rd_creRootRenderables.GetIndex(pre) >= 0;
    // A parent that is no visibility group gives null here, just as having no parent does, so the
    // renderable must then be a root.
    const auto *pvg = dynamic_cast<CVisGroupRenderable *>(pre->re_preVisGroup);
    const BOOL bMember = pvg != nullptr && pvg->re_creMembers.GetIndex(pre) >= 0;
    // Equality catches both faults at once: listed as root and as member, or listed as neither.
    if (bRoot == bMember) std::abort();
    INDEX ct = 0;
    for (CRenderable *p = pre->re_preVisGroup; p != nullptr; p = p->re_preVisGroup) {
      // The first test finds a ring through the renderable itself. A ring further up, such as A to
      // B to C to B, never comes back to A, so the depth limit has to end that walk.
      if (p == pre || ++ct > REN_MAX_GROUP_DEPTH) std::abort();
    }
  }
}

void DrawFrame(ULONG ulOwner) {
  auto *pvw = new CViewRenCmd;
  pvw->Setup(Matrix34f::Identity(), Matrix44f::Identity(), 0.0f, 1.0f, ulOwner);
  pvw->Collect();
  pvw->Execute();
  delete pvw;
  // The allocator and the list pool are reset only after the view command has executed and been
  // deleted.
  renCommandAllocator.Clear();
  renCommandListPool.Reclaim();
  gfxUpdateOcclusionQueries();
}

} // namespace

TELMORA_FUZZ_TARGET(renderables) {
  fuzRegisterMetadata();
  CBytes b(pubData, slSize);
  // These three are copied before anything below changes them; the end of the target writes them
  // back.
  const GfxFunctionTable gftSaved = gfxFunctionTable;
  const ULONG ulSavedFlags = gfx_ulAPIFlags;
  const CRenderingSettings rsSaved = ren_rs;
  Ptr<CWorld> pwo = memNew<CWorld>();
  wldSetCurrentWorld(pwo);
  gfxSetDummyAPI(GFX_API_NULL);
  gfx_ulAPIFlags = GFX_OCCLUSION_QUERIES;
  gfxInitOcclusionQueries();
  // The lambda captures nothing, as it must to become a plain function pointer, so the query it
  // hands out has to be a global.
  renGetCallOuts().rco_pfRayQueryState = [] { return &_rrq; };
  const UBYTE ubSettings = b.Byte();
  // Bits 1 and 2 can only add to the default flags, and bit 4 only removes one: a byte of 6 adds
  // editor models and takes the background away.
  ren_rs.rs_ulFlags = RSF_DEFAULT | ((ubSettings & 1) ? ULONG(RSF_VISIBILITY) : 0UL) |
                      ((ubSettings & 2) ? ULONG(RSF_EDITORMODELS) : 0UL);
  if (ubSettings & 4) ren_rs.rs_ulFlags &= ~ULONG(RSF_BACKGROUND);
  const BOOL bWorldFirst = b.Byte() & 1;

  std::vector<std::unique_ptr<CRenderable>> apre;
  INDEX ctSteps = 0;
  while (!b.AtEnd() && ctSteps++ < 256) {
    const UBYTE ubOp = b.Byte();
    const UBYTE ubWhich = b.Byte();
    // The selector wraps round the live renderables: 50 with 48 of them picks index 2. The pointer
    // is stale once the destroy step has erased its entry.
    CRenderable *pre = apre.empty() ? nullptr : apre[ubWhich % apre.size()].get();
    // The next codes make the kinds that stand on models and physics.
    if (ubOp >= 0xE0 && ubOp < 0xF0) {
      // When full, the operands stay unread, so the bytes that would have described the renderable
      // are taken as the next steps.
      if (apre.size() >= 48) continue;
      std::unique_ptr<CRenderable> pNew;
      switch (ubOp % 4) {
      case 0:
      case 1: {
        CModelRenderable *pmr = (ubOp % 4 == 0) ? new CModelRenderable : new CEditorModelRenderable;
        pNew.reset(pmr);
        pmr->mr_fCullDistance = b.Float();
        pmr->mr_fFadeLength = b.Float();
        // In this case the selector serves as a set of switches: 0x07 turns on box distance, a
        // configuration and the shadow flag at bit 18.
        pmr->mr_bBoxDistance = ubWhich & 1;
        pmr->as_ulFlags |= ULONG(ubWhich & 0x84) << 16; // dynamic and static shadow
        if (pmr->mr_pmiModelInstance != nullptr) {
          pmr->mr_pmiModelInstance->mi_vStretch = {b.Float(), b.Float(), b.Float()};
          if (ubWhich & 2) {
            Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
            pmc->mc_boxBoundingBox = {b.Float(), b.Float(), b.Float(), b.Float(), b.Float(), b.Float()};
            pmc->mc_fMaxDistance = b.Float();
            pmc->mc_fFadeOutStart = b.Float();
            pmr->mr_pmiModelInstance->mi_pmcConfiguration = pmc;
          }
        }
        break;
      }
      case 2: {
        auto *pbv = new CSimpleBackgroundViewerRenderable;
        pbv->bv_fDistance = b.Float();
        pNew.reset(pbv);
        break;
      }
      default: {
        auto *pjr = new CJointRenderable;
        static const char *const astrClasses[] = {"CBallJointTemplate", "CHingeJointTemplate", "CJointTemplate",
                                                  "CModelRenderable"};
        // Without the call-out the joint keeps no template from here. The fourth name is a class
        // made above as a renderable.
        if (auto pf = renGetCallOuts().rco_pfNewJointTemplate) pjr->jr_pjtJointToRender = pf(astrClasses[ubWhich % 4]);
        pNew.reset(pjr);
        break;
      }
      }
      // The placement is set before Initialize, so the renderable starts out with the raw values.
      pNew->as_qvRelPlacement = ReadPlacement(b);
      pNew->as_qvAbsPlacement = pNew->as_qvRelPlacement;
      pNew->Initialize();
      apre.push_back(std::move(pNew));
      CheckDomain(pwo->wo_prdRendering);
      continue;
    }
    // The top operation codes make the plain kinds, with raw values for every member.
    if (ubOp >= 0xF0) {
      if (apre.size() >= 48) continue;
      std::unique_ptr<CRenderable> pNew;
      switch (ubOp % 4) {
      case 0:
      case 1: {
        CPrimitiveRenderable *ppr = (ubOp % 4 == 0) ? new CPrimitiveRenderable : new CEditorPrimitiveRenderable;
        ppr->re_pdPrimitive = {PrimitiveType(ubWhich % 8), b.Float(), b.Float(), b.Float()};
        ppr->re_colColor = ULONG(b.Byte()) << 24 | ULONG(b.Byte()) << 8 | b.Byte();
        // The top bit is independent of the type taken from the low three: 0x83 gives type 3,
        // double-sided.
        ppr->re_bDoubleSided = ubWhich >> 7;
        pNew.reset(ppr);
        break;
      }
      case 2: {
        auto *pps = new CPieSliceRenderable;
        pps->re_fRMin = b.Float();
        pps->re_fRMax = b.Float();
        pps->re_fStartAngle = b.Float();
        pps->re_fEndAngle = b.Float();
        pps->re_fHeight = b.Float();
        pps->re_colColor = ULONG(b.Byte()) << 24 | 0x0000FF;
        pNew.reset(pps);
        break;
      }
      default: {
        auto *phz = new CHazeEffectRenderable;
        phz->re_boxInfluence = {b.Float(), b.Float(), b.Float(), b.Float(), b.Float(), b.Float()};
        phz->re_fFadeDistance = b.Float();
        phz->re_fNear = b.Float();
        phz->re_fFar = b.Float();
        phz->re_fFarClip = b.Float();
        pNew.reset(phz);
        break;
      }
      }
      pNew->as_qvRelPlacement = ReadPlacement(b);
      pNew->as_qvAbsPlacement = pNew->as_qvRelPlacement;
      pNew->Initialize();
      apre.push_back(std::move(pNew));
      CheckDomain(pwo->wo_prdRendering);
      continue;
    }
    // Codes below 0xE0 land here, 28 of them for each of the eight operations.
    switch (ubOp % 8) {
    case 0:
    case 1: {
      if (apre.size() >= 48) break;
      std::unique_ptr<CRenderable> pNew;
      if (ubOp % 8 == 0) {
        auto *pvb = new CVisBoxRenderable;
        pvb->re_vSize = {b.Float(), b.Float(), b.Float()};
        pvb->re_fCullDistance = b.Float();
        pvb->re_bOcclusionTest = b.Byte() & 1;
        pNew.reset(pvb);
      } else {
        auto *ppr = new CPlainRenderable;
        ppr->pr_box = {b.Float(), b.Float(), b.Float(), b.Float(), b.Float(), b.Float()};
        pNew.reset(ppr);
      }
      pNew->as_ulFlags |= ULONG(b.Byte() & 0x51) << 16; // invisible, high priority, conditional
      pNew->as_qvRelPlacement = ReadPlacement(b);
      pNew->as_qvAbsPlacement = pNew->as_qvRelPlacement;
      pNew->Initialize();
      apre.push_back(std::move(pNew));
      break;
    }
    case 2:
      if (pre != nullptr) {
        // The old placement needs a copy of its own, because the next line overwrites the member
        // before the notification receives both.
        const QuatVect qvOld = pre->as_qvAbsPlacement;
        pre->as_qvAbsPlacement = pre->as_qvRelPlacement = ReadPlacement(b);
        pre->OnPlacementChanged(&qvOld, &pre->as_qvAbsPlacement);
      }
      break;
    case 3:
      if (pre != nullptr) pre->Activate(nullptr, nullptr);
      break;
    case 4:
      if (pre != nullptr) {
        for (auto it = apre.begin(); it != apre.end(); ++it) {
          if (it->get() == pre) {
            // Erasing destroys the renderable and invalidates the iterator, so the loop must end
            // here. The check after the switch then sees what the destruction left in the domain.
            apre.erase(it);
            break;
          }
        }
      }
      break;
    case 5:
      // The query is rewritten for each such step, but all the tests within the step share it, so
      // whatever one writes there the next one sees.
      _rrq = CRenderRayQuery{{b.Float(), b.Float(), b.Float()}, {b.Float(), b.Float(), b.Float()}, 0.0f, 3e38f};
      for (auto &p : apre) {
        p->TestRay();
        p->Bake();
      }
      break;
    case 6:
      ren_ctOcclusionPassThreshold = INDEX(b.Byte());
      DrawFrame(1);
      break;
    case 7:
      // The subdivision runs from -4 to 35, so negative values are tried too: a byte of 0 gives
      // -4, 39 gives 35 and 40 gives -4 again.
      pwo->wo_iGridSubdivision = INDEX(b.Byte() % 40) - 4;
      pwo->wo_fGridWorldSize = b.Float();
      pwo->ApplyGridParameters();
      break;
    }
    CheckDomain(pwo->wo_prdRendering);
  }

  // On this path the renderables outlive the world and are destroyed without it; otherwise they go
  // first. The same two statements below then find both pointers already null.
  if (bWorldFirst) {
    wldSetCurrentWorld(nullptr);
    pwo = nullptr;
  }
  apre.clear();
  wldSetCurrentWorld(nullptr);
  pwo = nullptr;
  renGetCallOuts().rco_pfRayQueryState = nullptr;
  // The queries are released while the function table they were used with is still in place,
  // before the saved one returns.
  gfxReleaseOcclusionQueries();
  gfxFunctionTable = gftSaved;
  gfx_ulAPIFlags = ulSavedFlags;
  ren_rs = rsSaved;
  // The draw step sets this from a byte and no copy was saved, so it goes back to a fixed value.
  ren_ctOcclusionPassThreshold = 8;
}
