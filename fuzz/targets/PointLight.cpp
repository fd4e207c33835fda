// A metadata file read into objects; a point light among them enters a test world, lights an object, moves,
// and bakes its light onto a test box's 16 × 16 light map (the box drawn with six faces in a light-map atlas
// by a stand-in for the model renderer), then is deleted with the world still current. Lights with any
// values (NaN, infinities, negative reaches, stale grid entries) must neither crash nor leave a dangling
// entry.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/LightSource.h"
#include "engine/render/ObjectLighting.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/TextureBakeTarget.h"
#include "engine/world/World.h"
#include "fuzz/FuzzTarget.h"

#include <vector>

namespace {

// The test box: a cube of half size 1 whose faces lie side by side in a 3 × 2 atlas of the light map.
struct CTestBox {
  Vector3f tb_av[24];
  Vector3f tb_avNormals[24];
  FLOAT tb_afUV[48];
  UWORD tb_auw[36];
  CTestBox() {
    const Vector3f avAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (INDEX f = 0; f < 6; f++) {
      const Vector3f n = avAxes[f];
      const Vector3f u = f < 2 ? Vector3f{0, 1, 0} : Vector3f{1, 0, 0};
      const Vector3f v = f < 4 && f >= 2 ? Vector3f{0, 0, 1} : (f < 2 ? Vector3f{0, 0, 1} : Vector3f{0, 1, 0});
      const FLOAT afCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (INDEX c = 0; c < 4; c++) {
        const INDEX i = f * 4 + c;
        tb_av[i] = n + u * afCorner[c][0] + v * afCorner[c][1];
        tb_avNormals[i] = n;
        tb_afUV[2 * i] = (FLOAT(f % 3) + (afCorner[c][0] + 1) * 0.45f + 0.05f) / 3.0f;
        tb_afUV[2 * i + 1] = (FLOAT(f / 3) + (afCorner[c][1] + 1) * 0.45f + 0.05f) / 2.0f;
      }
      const UWORD auwFace[6] = {0, 1, 2, 0, 2, 3};
      for (INDEX k = 0; k < 6; k++) tb_auw[f * 6 + k] = UWORD(f * 4 + auwFace[k]);
    }
  }
};

const CTestBox &TestBox() {
  static const CTestBox s_tb;
  return s_tb;
}

BOOL BoxInfo(CModelInstance *, CRenderModelInfo &rmi) {
  rmi.rmi_boxBounds = Box3f{-1, -1, -1, 1, 1, 1};
  return TRUE;
}

void DrawBox(CModelInstance *, const Matrix34f &mPlacement, FLOAT, BOOL) {
  const CTestBox &tb = TestBox();
  gfxSetModelMatrix(mPlacement);
  shaClearInputArrays();
  shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, tb.tb_av, sizeof(tb.tb_av), 12, IDENT());
  shaSetInputArray(SHA_NORMAL, 0, GFX_FLOAT3, tb.tb_avNormals, sizeof(tb.tb_avNormals), 12, IDENT());
  shaSetInputArray(SHA_TEXCOORD0, 0, GFX_FLOAT2, tb.tb_afUV, sizeof(tb.tb_afUV), 8, idtFromString("LightMap"));
  shaSetInputArray(SHA_INDEX, 0, GFX_UWORD, tb.tb_auw, sizeof(tb.tb_auw), 2, IDENT());
  shaSetPrimitives(GFX_TRIANGLES, 12);
  ExecShader(nullptr, nullptr);
}

// The services, the stand-ins and a current world for one input; everything is put back after it.
struct CBakeScene {
  CBakeScene() {
    bs_rcoSaved = renGetCallOuts();
    renGetCallOuts().rco_pfGetModelInfo = &BoxInfo;
    renGetCallOuts().rco_pfRenderModel = &DrawBox;
    renStartDepthRendering();
    renStartInverseRendering();
    bs_pwo = memNew<CWorld>();
    wldSetCurrentWorld(bs_pwo);
  }
  ~CBakeScene() {
    wldSetCurrentWorld(nullptr);
    bs_pwo = nullptr;
    rasSetBuffers(nullptr, nullptr, 0, 0);
    rasSetTexture(0, nullptr, 0, 0);
    shaClearInputArrays();
    renFreeDepthBuffer();
    renStopInverseRendering();
    renStopDepthRendering();
    renGetCallOuts() = bs_rcoSaved;
    renPassViewMatrix = Matrix34f::Identity();
    renPassProjectionMatrix = Matrix44f::Identity();
  }
  CRenderCallOuts bs_rcoSaved;
  Ptr<CWorld> bs_pwo;
};

} // namespace

TELMORA_FUZZ_TARGET(point_light) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mpActual.mp_pdtDataType == CPointLightSource::md_pdtClassType) {
    auto *ppl = static_cast<CPointLightSource *>(mpActual.mp_pObject);
    const CBakeScene bs;
    // Whatever tree the file gave it, the light stands alone here.
    ppl->as_pasParent = nullptr;
    ppl->as_pasFirstChild = nullptr;
    ppl->as_pasNextSibling = nullptr;
    ppl->as_penOwner = nullptr;
    ppl->Initialize();
    renSetLitObject(Matrix34f::Identity(), Box3f{-1, -1, -1, 1, 1, 1});
    renResetObjectLights();
    ppl->ApplyLighting();
    std::vector<ULONG> aulTexels(16 * 16, 0);
    CTextureBakeTarget tbt;
    tbt.tbt_pixWidth = 16;
    tbt.tbt_pixHeight = 16;
    tbt.tbt_pulTexels = aulTexels.data();
    tbt.tbt_pmiModel = reinterpret_cast<CModelInstance *>(aulTexels.data()); // read by the stand-ins only
    tbt.tbt_idUVMap = idtFromString("LightMap");
    CTextureBakerLightMap tb;
    ppl->BakeLightMap(&tbt, &tb);
    const QuatVect qvOld = ppl->as_qvAbsPlacement;
    ppl->as_qvAbsPlacement.v = ppl->as_qvAbsPlacement.v + Vector3f{2, 0, 0};
    ppl->OnPlacementChanged(&qvOld, &ppl->as_qvAbsPlacement);
    ppl->BakeLightMap(&tbt, &tb);
    mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
    return;
  }
  mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
}
