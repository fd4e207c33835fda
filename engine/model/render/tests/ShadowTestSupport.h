#pragma once
// What the model shadow tests share: a directional light of a chosen colour for the object lighting,
// stand-in hulls that rendering's collision call-outs hand out (each a record of category, model instance and
// placement), the blob's ray answered from a record, a ground quad of collision triangles as a receiver, and
// a recorder of the drawing calls that the shadows make.

#include "core/base/Quaternion.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/model/render/CollisionMesh.h"
#include "engine/model/render/Mesh.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/RenderMesh.h"
#include "engine/model/render/ShadowImage.h"
#include "engine/model/render/tests/ModelConfigTestSupport.h"
#include "engine/render/ObjectLighting.h"
#include "engine/render/RenderCallOuts.h"

#include <string>
#include <vector>

// The light that the object lighting gathers: its colour and the way it travels (world = object space here).
struct CShadowLight {
  static inline COLOR sl_col = 0x606060;
  static inline Vector3f sl_vTravel{0.0f, -1.0f, 0.0f};
  static void Gather() {
    if (sl_col != 0) renAddDirectionalLight(sl_col, 0, sl_vTravel, FALSE);
  }
};

// A stand-in for a hull; the call-outs hand out its address as the hull.
struct CFakeHull {
  BOOL fh_bModelHull = TRUE;
  IDENT fh_idCategory{"solid"};
  CModelInstance *fh_pmi = nullptr;
  QuatVect fh_qv = QuatVect::Identity();
};

struct CFakeRay {
  Vector3f fr_vOrigin, fr_vDirection;
  FLOAT fr_fLength = 0.0f;
  CEntity *fr_penIgnored = reinterpret_cast<CEntity *>(1);
  IDENT fr_idCategory;
};

struct CFakeCollision {
  static inline std::vector<CFakeHull *> fc_apfh;
  static inline std::vector<Box3f> fc_aboxSearched;
  static inline std::vector<CFakeRay> fc_afrCast;
  static inline BOOL fc_bRayHits = TRUE;
  static inline Vector3f fc_vHit, fc_vHitNormal{0.0f, 1.0f, 0.0f};

  static void Install() {
    fc_apfh.clear();
    fc_aboxSearched.clear();
    fc_afrCast.clear();
    fc_bRayHits = TRUE;
    fc_vHit = Vector3f{};
    fc_vHitNormal = Vector3f{0.0f, 1.0f, 0.0f};
    CRenderCallOuts &rco = renGetCallOuts();
    rco.rco_pfGetHullsNearBox = [](CStaticStackArray<CHull *> &aphu, const Box3f &box) {
      fc_aboxSearched.push_back(box);
      for (CFakeHull *pfh : fc_apfh)
        aphu.Push(reinterpret_cast<CHull *>(pfh));
    };
    rco.rco_pfGetModelHullInfo = [](CHull *phu, IDENT &idCategory, CModelInstance *&pmi,
                                    QuatVect &qv) -> BOOL {
      const CFakeHull *pfh = reinterpret_cast<const CFakeHull *>(phu);
      if (pfh == nullptr || !pfh->fh_bModelHull) return FALSE;
      idCategory = pfh->fh_idCategory;
      pmi = pfh->fh_pmi;
      qv = pfh->fh_qv;
      return TRUE;
    };
    rco.rco_pfCastShadowRay = [](const Vector3f &vOrigin, const Vector3f &vDirection, FLOAT fLength,
                                 CEntity *penIgnored, IDENT idCategory, Vector3f &vHit,
                                 Vector3f &vNormal) -> BOOL {
      fc_afrCast.push_back({vOrigin, vDirection, fLength, penIgnored, idCategory});
      if (!fc_bRayHits) return FALSE;
      vHit = fc_vHit;
      vNormal = fc_vHitNormal;
      return TRUE;
    };
  }
  static void Uninstall() {
    CRenderCallOuts &rco = renGetCallOuts();
    rco.rco_pfGetHullsNearBox = nullptr;
    rco.rco_pfGetModelHullInfo = nullptr;
    rco.rco_pfCastShadowRay = nullptr;
    fc_apfh.clear();
  }
};

// A ground quad at height fY, x and z from -fHalf to fHalf, as two triangles facing up, in one tree leaf;
// surface bytes 3.
inline CMesh *sht_NewGroundMesh(FLOAT fHalf, FLOAT fY) {
  CMesh *pmsh = memNew<CMesh>();
  pmsh->msh_prmRender = mshNewRenderMesh();
  mshCreateLODs(pmsh->msh_prmRender, 1);
  CCollisionMesh *pcm = memNew<CCollisionMesh>();
  pmsh->msh_pcmCollision = pcm;
  const FLOAT a = fHalf;
  const Vector3f av[4] = {{-a, fY, -a}, {-a, fY, a}, {a, fY, a}, {a, fY, -a}};
  pcm->cm_avPositions.New(4);
  for (INDEX i = 0; i < 4; i++)
    pcm->cm_avPositions[i] = av[i];
  const UWORD auw[6] = {0, 1, 2, 0, 2, 3};
  pcm->cm_auwIndices.New(6);
  for (INDEX i = 0; i < 6; i++)
    pcm->cm_auwIndices[i] = auw[i];
  pcm->cm_aubSurfaceIndices.New(2);
  pcm->cm_aubSurfaceIndices[0] = 3;
  pcm->cm_aubSurfaceIndices[1] = 3;
  pcm->cm_acmsSurfaces.New(4);
  pcm->cm_aNodes.New(1);
  pcm->cm_aNodes[0] = {UWORD(3 << 14), 0, 2, 0};
  pcm->cm_aiTriangles.New(2);
  pcm->cm_aiTriangles[0] = 0;
  pcm->cm_aiTriangles[1] = 1;
  pcm->cm_boxMesh = Box3f{-a, fY, -a, a, fY, a};
  return pmsh;
}

// A model instance of one mesh and a given box (the configuration is counted by the instance).
inline CModelInstance *sht_NewInstance(CMesh *pmsh, const Box3f &box) {
  CModelConfiguration *pmc = pmsh != nullptr ? mct_NewConfiguration({pmsh}) : mct_NewConfiguration({});
  pmc->mc_boxBoundingBox = box;
  CModelInstance *pmi = mdlNewModelInstance();
  pmi->mi_pmcConfiguration = pmc;
  return pmi;
}

struct CShadowCall {
  std::string sc_strName;
  std::vector<double> sc_adArgs;
  std::string sc_strText;
};

// Records the drawing entries the shadows use; program creation answers 7 and 8 (0 and 0 when told to).
struct CShadowRecorder {
  static inline std::vector<CShadowCall> sr_aCalls;
  static inline BOOL sr_bPrograms = TRUE;

  static void Add(const char *strName, std::vector<double> ad = {}, std::string str = {}) {
    sr_aCalls.push_back({strName, std::move(ad), std::move(str)});
  }
  static std::vector<CShadowCall> Calls(const char *strName) {
    std::vector<CShadowCall> a;
    for (const CShadowCall &sc : sr_aCalls) {
      if (sc.sc_strName == strName) a.push_back(sc);
    }
    return a;
  }
  static INDEX Count(const char *strName) { return INDEX(Calls(strName).size()); }

  static void Install() {
    sr_aCalls.clear();
    sr_bPrograms = TRUE;
    GfxFunctionTable &t = gfxFunctionTable;
    t.gfxCreateProgram = [](const char *str, BOOL bVertex) -> ULONG {
      Add("CreateProgram", {double(bVertex)}, str);
      return sr_bPrograms ? (bVertex ? 7 : 8) : 0;
    };
    t.gfxSetVertexProgram = [](ULONG ul) { Add("SetVertexProgram", {double(ul)}); };
    t.gfxSetPixelProgram = [](ULONG ul) { Add("SetPixelProgram", {double(ul)}); };
    t.gfxSetPixelProgramConstants = [](INDEX iFirst, INDEX ctRows, const FLOAT *pf) {
      std::vector<double> ad{double(iFirst)};
      for (INDEX i = 0; i < 4 * ctRows; i++)
        ad.push_back(pf[i]);
      Add("SetPixelProgramConstants", ad);
    };
    t.gfxSetVertexProgramConstants = [](INDEX iFirst, INDEX ctRows, const FLOAT *pf) {
      std::vector<double> ad{double(iFirst)};
      for (INDEX i = 0; i < 4 * ctRows; i++)
        ad.push_back(pf[i]);
      Add("SetVertexProgramConstants", ad);
    };
    t.gfxBindTexture = [](INDEX iUnit, ULONG ul) { Add("BindTexture", {double(iUnit), double(ul)}); };
    t.gfxSetTextureWrapping = [](INDEX, GfxTexWrap eU, GfxTexWrap, GfxTexWrap) {
      Add("SetTextureWrapping", {double(eU)});
    };
    t.gfxBlendFunc = [](GfxBlend eSource, GfxBlend eDestination) {
      Add("BlendFunc", {double(eSource), double(eDestination)});
    };
    t.gfxFrontFace = [](GfxPolyFace e) { Add("FrontFace", {double(e)}); };
    t.gfxPolygonOffset = [](FLOAT fFactor, FLOAT fUnits) { Add("PolygonOffset", {fFactor, fUnits}); };
    t.gfxSetStream = [](INDEX iChannel, const void *p, GfxUsageType eType, SLONG slSize, SLONG slStride) {
      // The data as floats (colours as their words), for the test to read back.
      std::vector<double> ad{double(iChannel), double(eType), double(slSize), double(slStride)};
      for (SLONG i = 0; i < slSize / 4; i++) {
        ad.push_back(eType == GFX_UBYTE4N ? double(static_cast<const ULONG *>(p)[i])
                                          : double(static_cast<const FLOAT *>(p)[i]));
      }
      Add("SetStream", ad);
    };
    t.gfxSetStreamBuffer = [](INDEX iChannel, ULONG ul, GfxUsageType eType, SLONG slOffset, SLONG slSize,
                              SLONG slStride) {
      Add("SetStreamBuffer",
          {double(iChannel), double(ul), double(eType), double(slOffset), double(slSize), double(slStride)});
    };
    t.gfxSetIndices = [](const void *p, INDEX ct, GfxUsageType) {
      std::vector<double> ad;
      for (INDEX i = 0; i < ct; i++)
        ad.push_back(static_cast<const UWORD *>(p)[i]);
      Add("SetIndices", ad);
    };
    t.gfxDrawPrimitives = [](GfxPrimitive e, INDEX ct, INDEX) {
      Add("DrawPrimitives", {double(e), double(ct)});
    };
    t.gfxDrawIndexedPrimitives = [](GfxPrimitive e, INDEX ct, INDEX ctVertices, INDEX) {
      Add("DrawIndexedPrimitives", {double(e), double(ct), double(ctVertices)});
    };
  }
};
