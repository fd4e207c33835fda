// A metadata file read into objects: a directional light with its shadow buffer (or a shadow buffer alone)
// has the buffer limited and finalised for the second platform, lights objects at points around and inside
// its influence box, has its buffer baked by a child baker with a test box in front of the light casting a
// shadow, and bakes its light onto a test box's 16 × 16 light map (drawn by a stand-in for the model
// renderer). Buffers whose content does not match their size,
// projections with any values and boxes that are empty, flat or no numbers must neither crash nor read
// outside the buffer.

#include "core/base/Quaternion.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/LightMapBaker.h"
#include "engine/render/ModelRenderable.h"
#include "engine/render/ObjectLighting.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/TextureBakeTarget.h"
#include "engine/world/World.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/targets/BakeScene.h"

#include <cmath>
#include <vector>

namespace {

// The largest buffer side the baker is asked for here: the input decides the size, and a 2048-texel buffer
// per input would only slow the search down.
constexpr INDEX MAX_FUZZ_BUFFER_SIDE = 128;

// The two faces of the test box seen along Z, side by side in the light map.
void DrawTwoFaces(CModelInstance *, const Matrix34f &mPlacement, FLOAT, BOOL) {
  static const Vector3f s_av[8] = {{-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                                   {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
  static const Vector3f s_avNormals[8] = {{0, 0, 1},  {0, 0, 1},  {0, 0, 1},  {0, 0, 1},
                                          {0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  static const FLOAT s_afUV[16] = {0.05f, 0.05f, 0.45f, 0.05f, 0.45f, 0.95f, 0.05f, 0.95f,
                                   0.55f, 0.05f, 0.95f, 0.05f, 0.95f, 0.95f, 0.55f, 0.95f};
  static const UWORD s_auw[12] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6};
  gfxSetModelMatrix(mPlacement);
  shaClearInputArrays();
  shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, s_av, sizeof(s_av), 12, IDENT());
  shaSetInputArray(SHA_NORMAL, 0, GFX_FLOAT3, s_avNormals, sizeof(s_avNormals), 12, IDENT());
  shaSetInputArray(SHA_TEXCOORD0, 0, GFX_FLOAT2, s_afUV, sizeof(s_afUV), 8, idtFromString("LightMap"));
  shaSetInputArray(SHA_INDEX, 0, GFX_UWORD, s_auw, sizeof(s_auw), 2, IDENT());
  shaSetPrimitives(GFX_TRIANGLES, 4);
  ExecShader(nullptr, nullptr);
}

void LimitAndFinalize(CShadowBuffer &sb) {
  sb.LimitSize();
  sb.Finalize(PLA_XBOX, FALSE);
}

// The points of a 3 × 3 × 3 grid over the box and a few fixed ones, as reference points of lit objects.
std::vector<Vector3f> PointsAround(const Box3f &box) {
  std::vector<Vector3f> av = {{0, 0, 0}, {0, 0, -1}, {100, -100, 5}, {0, 0, -1e30f}};
  for (INDEX i = 0; i < 27; i++) {
    const FLOAT afT[3] = {FLOAT(i % 3) * 0.5f, FLOAT(i / 3 % 3) * 0.5f, FLOAT(i / 9) * 0.5f};
    const Vector3f v{box.x0 + (box.x1 - box.x0) * afT[0], box.y0 + (box.y1 - box.y0) * afT[1],
                     box.z0 + (box.z1 - box.z0) * afT[2]};
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) av.push_back(v);
  }
  return av;
}

void LightAt(CDirectionalLightSource &dl, const Vector3f &v) {
  renSetLitObject(Matrix34f::FromRotation(Matrix33f::Identity(), v), Box3f{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f});
  renResetObjectLights();
  dl.ApplyLighting();
}

void ExerciseLight(CDirectionalLightSource &dl) {
  const CBakeScene bs(&DrawTwoFaces);
  // Whatever tree the file gave it, the light stands alone here.
  dl.as_pasParent = nullptr;
  dl.as_pasFirstChild = nullptr;
  dl.as_pasNextSibling = nullptr;
  dl.as_penOwner = nullptr;
  dl.Initialize();
  if (CShadowBuffer *psb = dl.ls_psbDepth.Get()) LimitAndFinalize(*psb);
  const std::vector<Vector3f> av = PointsAround(dl.ls_boxInfluence);
  for (const Vector3f &v : av) LightAt(dl, v);

  // A model in front of the light casts a shadow: the test box drawn by the stand-in renderer. Without the
  // model area's instances it gets a stand-in one, only ever handed to the stand-ins and taken away before
  // the renderable is destroyed.
  CModelRenderable mr;
  CModelInstance *pmiOwn = mr.mr_pmiModelInstance;
  if (pmiOwn == nullptr) mr.mr_pmiModelInstance = reinterpret_cast<CModelInstance *>(&mr);
  mr.as_ulFlags |= ASF_STATICSHADOW;
  Matrix34f mLight;
  mthMatrixFromPlacement(mLight, dl.as_qvAbsPlacement);
  // Turned as the light is, so that the box's two faces face it.
  mr.as_qvRelPlacement = {dl.as_qvAbsPlacement.q,
                          mLight.GetTranslation() - Vector3f{mLight.m02, mLight.m12, mLight.m22} * 3.0f};
  mr.Initialize();
  struct CForget {
    CModelRenderable &f_mr;
    CModelInstance *f_pmiOwn;
    ~CForget() { f_mr.mr_pmiModelInstance = f_pmiOwn; }
  } forget{mr, pmiOwn};

  // The buffer baked anew from the world's shadow casters, then sampled again.
  if (CShadowBuffer *psb = dl.ls_psbDepth.Get()) {
    if (psb->sb_pixWidth > MAX_FUZZ_BUFFER_SIDE || psb->sb_pixWidth < 0) psb->sb_pixWidth = MAX_FUZZ_BUFFER_SIDE;
    CShadowBufferBaker baker;
    baker.SetParent(&dl);
    baker.Bake();
    baker.SetParent(nullptr);
    for (const Vector3f &v : av) LightAt(dl, v);
  }

  std::vector<ULONG> aulTexels(16 * 16, 0);
  CTextureBakeTarget tbt;
  tbt.tbt_pixWidth = 16;
  tbt.tbt_pixHeight = 16;
  tbt.tbt_pulTexels = aulTexels.data();
  tbt.tbt_pmiModel = reinterpret_cast<CModelInstance *>(aulTexels.data()); // read by the stand-ins only
  tbt.tbt_idUVMap = idtFromString("LightMap");
  CTextureBakerLightMap tb;
  tb.tb_bAmbientOcclusion = FALSE;
  dl.BakeLightMap(&tbt, &tb);
}

} // namespace

TELMORA_FUZZ_TARGET(shadow_buffer) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mpActual.mp_pdtDataType == CDirectionalLightSource::md_pdtClassType) {
    ExerciseLight(*static_cast<CDirectionalLightSource *>(mpActual.mp_pObject));
  } else if (mpActual.mp_pdtDataType == CShadowBuffer::md_pdtClassType) {
    auto *psb = static_cast<CShadowBuffer *>(mpActual.mp_pObject);
    const INDEX iMaxSaved = bkr_iMaxOcclusionMapSize;
    LimitAndFinalize(*psb);
    bkr_iMaxOcclusionMapSize = iMaxSaved;
    for (const Vector3f &v : PointsAround(Box3f{-1, -1, -1, 1, 1, 1})) {
      (void)CDirectionalLightSource::ShadowFactor(*psb, v);
    }
  }
  mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
}
