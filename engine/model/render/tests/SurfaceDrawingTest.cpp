// Surface drawing on a recording shader: the input arrays a surface is described by, the choice between
// vertex-program and processor skinning, the materials of the surface and the mutator, the modifier frames
// and fade factor around each mesh, and the green placeholder of a model with nothing to draw.

#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/SurfaceDrawing.h"
#include "engine/model/render/tests/ModelDrawTestSupport.h"
#include "engine/render/DefaultShader.h"
#include "engine/render/ShaderFog.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/ShaderModifiers.h"
#include "engine/render/ShaderPreset.h"

#include <gtest/gtest.h>

#include "core/base/Profiler.h"

#include <cstring>
#include <map>
#include <vector>

namespace {

// One draw of the recording shader.
struct CDrawnSurface {
  COLOR ds_colTag = 0; // the front fill colour of the arguments drawn with
  // Keyed by input slot and filled only for slots that are bound, so the size of the map is the
  // number of arrays the draw was given.
  std::map<INDEX, CShaderInputArray> ds_mapArrays;
  INDEX ds_ctBones = 0;
  INDEX ds_ctWeights = 0;
  INDEX ds_ctTriangles = 0;
  FLOAT ds_fFade = 0.0f;
  INDEX ds_ctFrames = 0;
};

// RecordDraw appends one entry per shader draw, in draw order. SetUp clears it, and tests that
// loop over cases clear it again before each case so that entry 0 belongs to that case.
std::vector<CDrawnSurface> _adsDrawn;
// The bone limit RecordState answers with. It is apart from the limit a preset carries in
// mtr_iMaxBoneMatrices, so a test can tell which of the two was obeyed.
INDEX _ctForcedLimit = 0;

// Stands in for the drawing itself: copies the shader inputs while they are set and issues no
// primitives. The copy has to be made here because palette, frames and fade factor are taken back
// once the draw is over. Arguments of another type leave the tag at 0.
INDEX RecordDraw(CShaderArgs *psa) {
  CDrawnSurface ds;
  if (auto *pdsa = dynamic_cast<CDefaultShaderArgs *>(psa)) ds.ds_colTag = pdsa->dsa_colFrontFill.value;
  for (INDEX i = 0; i < SHA_INPUT_SLOTS; i++) {
    if (shaIsInputArrayPresent(i)) ds.ds_mapArrays[i] = shaGetInputArray(i);
  }
  shaGetBoneMatrices(ds.ds_ctBones);
  ds.ds_ctWeights = shaGetBoneWeightCount();
  ds.ds_ctTriangles = shaGetPrimitiveCount();
  ds.ds_fFade = shaGetFadeFactor();
  ds.ds_ctFrames = shaGetInputFrameCount();
  _adsDrawn.push_back(ds);
  return 1;
}

void RecordState(CShaderArgs *, CShaderState &ss) { ss.ss_ctMaxBoneMatrices = _ctForcedLimit; }

void SetupRecorder(CShader *psh) {
  psh->sh_pfnRender = &RecordDraw;
  psh->sh_pfnGetState = &RecordState;
  psh->sh_psaDefault = memNew<CDefaultShaderArgs>();
  psh->sh_psaScratch = memNew<CDefaultShaderArgs>();
}

// The value a sample of that name has gathered under the current profiling section (0 before the first).
FLOAT SampleValue(const char *strID) {
  // Only direct children of the current section are searched, and the value is a running sum, so
  // callers compare a reading before the draw with one after it.
  for (CProfileNode *pprn = prfGetCurrentNode()->prn_pprnFirstChild; pprn != nullptr;
       pprn = pprn->prn_pprnNextSibling) {
    if (std::strcmp(pprn->prn_strID, strID) == 0) return pprn->prn_fValue;
  }
  return 0.0f;
}

// Makes the recording shader the default for each test and keeps one quad mesh and one model
// instance for the render state to refer to. Tests fill the state, draw, then judge the copies in
// _adsDrawn.
class SurfaceDrawingTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    msht_RegisterMetadata();
    mdlRestoreRenderSettings(ModelRenderSettings());
    _adsDrawn.clear();
    _ctForcedLimit = 0;
    sdt_pshRecorder = memNew<CShader>(&SetupRecorder);
    sdt_pshPrevious = shaGetDefaultShader();
    sdt_psaPrevious = shaGetDefaultShaderArgs();
    shaSetDefaultShader(sdt_pshRecorder, sdt_pshRecorder->sh_psaDefault);
    sdt_prm = mdt_NewQuadMesh(mdt_DefaultQuad());
  }
  void TearDown() override {
    // The state was filled with sdt_prm and often with the address of sdt_mi, so it is emptied
    // before the mesh is deleted below.
    mdlEmptyRenderState();
    shaSetForcedShader(nullptr, nullptr);
    // The previous default goes back before sdt_pshRecorder is let go, so the default never names
    // a shader that is being released.
    shaSetDefaultShader(sdt_pshPrevious, sdt_psaPrevious);
    shaClearInputArrays();
    mshDeleteRenderMesh(sdt_prm);
    sdt_pshRecorder = nullptr;
    mdlRestoreRenderSettings(ModelRenderSettings());
    GfxRecorderFixture::TearDown();
  }

  // A preset of one configuration of the recording shader whose arguments carry the tag.
  void MakePreset(CShaderPreset &sp, COLOR colTag, INDEX ctMaxBones) {
    sp.sc_ascShaderConfigs.New(1);
    sp.sc_ascShaderConfigs[0].sc_pshShader = sdt_pshRecorder.Get();
    auto *pdsa = memNew<CDefaultShaderArgs>();
    pdsa->dsa_colFrontFill.value = colTag;
    sp.sc_ascShaderConfigs[0].sc_pspParams = pdsa;
    sp.mtr_iMaxBoneMatrices = ctMaxBones;
  }

  // Repeats the two matrices of the two-bone palette in turn: Palette(30) holds 15 of each. The
  // tests here that use it look at how many matrices there are, not at what they do to the
  // vertices.
  static std::vector<Matrix34f> Palette(INDEX ct) {
    std::vector<Matrix34f> am;
    for (INDEX i = 0; i < ct; i++) am.push_back(mdt_TwoBonePalette()[size_t(i % 2)]);
    return am;
  }

  ULONG VertexBuffer() const { return mshGetVertexBuffer(sdt_prm, 0)->vb_ulBuffer; }
  ULONG IndexBuffer() const { return mshGetIndexBuffer(sdt_prm, 0)->vb_ulBuffer; }

  Ptr<CShader> sdt_pshRecorder;
  CShader *sdt_pshPrevious = nullptr;
  CShaderArgs *sdt_psaPrevious = nullptr;
  CRenderMesh *sdt_prm = nullptr;
  CModelInstance sdt_mi;
};

TEST_F(SurfaceDrawingTest, ASurfaceIsDescribedByItsMeshStreams) {
  CRenderMeshSurface *prms = mdt_QuadSurface(sdt_prm);
  CRenderMeshElementPath rmep;
  // The UV map is pointed at the normals stream, so the row expected for SHA_TEXCOORD0 repeats
  // that of SHA_NORMAL except for the name "Skin".
  mshSetElementPath(rmep, RMEF_FLOAT3, 0, MDT_NORMALS);
  mshSetSurfaceElement(prms, RMSE_UVMAP, rmep, 0, IDENT("Skin"));
  prms->rms_ctUVMaps = 1;
  // A palette is supplied although the model is marked as not animated, so the bone count of 0
  // checked at the end comes from that flag and not from an empty palette.
  mdt_FillState(sdt_prm, &sdt_mi, FALSE, Palette(2));
  mdlRenderModelEntries();
  ASSERT_EQ(_adsDrawn.size(), 1u);
  const CDrawnSurface &ds = _adsDrawn[0];
  EXPECT_EQ(ds.ds_ctTriangles, 2);
  // Sizes are the element stride times the count: 4 vertices of 12 bytes give 48, 4 tangents of 16
  // give 64, and 6 indices of 2 give 12.
  struct Case {
    INDEX iSlot;
    ULONG ulBuffer;
    GfxUsageType eFormat;
    SLONG slOffset, slSize, slStride;
    IDENT idName;
  } cases[] = {
      {SHA_INDEX, IndexBuffer(), GFX_UWORD, 0, 12, 2, IDENT()},
      {SHA_POSITION, VertexBuffer(), GFX_FLOAT3, MDT_POSITIONS, 48, 12, IDENT()},
      {SHA_NORMAL, VertexBuffer(), GFX_FLOAT3, MDT_NORMALS, 48, 12, IDENT()},
      {SHA_TANGENT, VertexBuffer(), GFX_FLOAT4, MDT_TANGENTS, 64, 16, IDENT()},
      {SHA_WEIGHTS, VertexBuffer(), GFX_UBYTE4N, MDT_WEIGHTS, 16, 4, IDENT()},
      {SHA_INDICES, VertexBuffer(), GFX_UBYTE4N, MDT_BONES, 16, 4, IDENT()},
      {SHA_TEXCOORD0, VertexBuffer(), GFX_FLOAT3, MDT_NORMALS, 48, 12, IDENT("Skin")},
  };
  // With the sizes equal and each listed slot found below, no slot outside the table can have been
  // bound.
  EXPECT_EQ(ds.ds_mapArrays.size(), std::size(cases));
  for (const Case &c : cases) {
    ASSERT_EQ(ds.ds_mapArrays.count(c.iSlot), 1u) << c.iSlot;
    const CShaderInputArray &sia = ds.ds_mapArrays.at(c.iSlot);
    EXPECT_EQ(sia.sia_ulVertexBuffer, c.ulBuffer) << c.iSlot;
    EXPECT_EQ(sia.sia_eFormat, c.eFormat) << c.iSlot;
    EXPECT_EQ(sia.sia_slOffset, c.slOffset) << c.iSlot;
    EXPECT_EQ(sia.sia_slSize, c.slSize) << c.iSlot;
    EXPECT_EQ(sia.sia_slStride, c.slStride) << c.iSlot;
    EXPECT_EQ(sia.sia_idName, c.idName) << c.iSlot;
  }
  // Not posed: no bone matrices, whatever the weight maps.
  EXPECT_EQ(ds.ds_ctBones, 0);
}

// The comparison is strict: with 30 matrices a limit of 30 still skins on the processor and 31 is
// the first to use the vertex program. A limit of 255 does not help when the settings forbid
// hardware skinning.
TEST_F(SurfaceDrawingTest, TheVertexProgramSkinsOnlyWhenTheMaterialTakesMoreMatricesThanTheSurfaceHasWeightMaps) {
  struct Case {
    INDEX ctLimit;
    BOOL bHardware;
    bool bProgram;
  } cases[] = {
      {24, TRUE, false},
      {30, TRUE, false},
      {31, TRUE, true},
      {255, FALSE, false},
  };
  for (const Case &c : cases) {
    Ptr<CShaderPreset> psp = memNew<CShaderPreset>();
    MakePreset(*psp, 0xFF000001, c.ctLimit);
    _adsDrawn.clear();
    mdt_FillState(sdt_prm, &sdt_mi, TRUE, Palette(30), {}, psp);
    mdlGetRenderSettings().mrss_bHardwareSkinning = c.bHardware;
    mdlRenderModelEntries();
    ASSERT_EQ(_adsDrawn.size(), 1u);
    const CDrawnSurface &ds = _adsDrawn[0];
    const CShaderInputArray &siaPositions = ds.ds_mapArrays.at(SHA_POSITION);
    if (c.bProgram) {
      EXPECT_EQ(ds.ds_ctBones, 30);
      EXPECT_EQ(ds.ds_ctWeights, 4);
      EXPECT_EQ(siaPositions.sia_ulVertexBuffer, VertexBuffer());
    } else {
      EXPECT_EQ(ds.ds_ctBones, 0) << c.ctLimit;
      // Skinned positions, normals and tangents in temporary buffers of their own.
      EXPECT_NE(siaPositions.sia_ulVertexBuffer, VertexBuffer());
      EXPECT_EQ(siaPositions.sia_slOffset, 0);
      EXPECT_EQ(siaPositions.sia_eFormat, GFX_FLOAT3);
      EXPECT_EQ(ds.ds_mapArrays.at(SHA_TANGENT).sia_eFormat, GFX_FLOAT4);
      EXPECT_EQ(ds.ds_mapArrays.at(SHA_TANGENT).sia_slSize, 64);
    }
    // The palette is taken back after the draw, and the temporary buffers are gone.
    INDEX ctBones = -1;
    // Starts from -1 so that the 0 expected below must have been written by the call.
    shaGetBoneMatrices(ctBones);
    EXPECT_EQ(ctBones, 0);
    // Reads the buffer name kept from the draw: the mesh's own buffer still has a record, while
    // the temporary one must have lost it.
    EXPECT_EQ(gfxGetVertexBufferRecord(siaPositions.sia_ulVertexBuffer) != nullptr, c.bProgram);
    mdlEmptyRenderState();
  }
}

TEST_F(SurfaceDrawingTest, AForcedShaderReportsTheBoneLimit) {
  auto *pdsa = memNew<CDefaultShaderArgs>();
  shaSetForcedShader(sdt_pshRecorder, pdsa);
  Ptr<CShaderPreset> psp = memNew<CShaderPreset>();
  // The preset would allow 255 matrices, enough for the program in both rounds. Falling back to
  // the processor at a limit of 2 therefore shows that the forced shader's own answer decides.
  MakePreset(*psp, 0xFF000001, 255);
  for (INDEX ctLimit : {2, 3}) {
    _ctForcedLimit = ctLimit;
    _adsDrawn.clear();
    mdt_FillState(sdt_prm, &sdt_mi, TRUE, Palette(2), {}, psp);
    mdlRenderModelEntries();
    ASSERT_EQ(_adsDrawn.size(), 1u);
    // Two bones need a limit above 2: at 2 the palette is not bound and the count is 0, at 3 both
    // matrices are.
    EXPECT_EQ(_adsDrawn[0].ds_ctBones, ctLimit > 2 ? 2 : 0) << ctLimit;
    mdlEmptyRenderState();
  }
  // The forced arguments are a plain pointer owned by this test, so they are unset before being
  // deleted.
  shaSetForcedShader(nullptr, nullptr);
  memDeleteObject(pdsa);
}

TEST_F(SurfaceDrawingTest, TheMutatorsMaterialReplacesOrJoinsTheSurfaces) {
  Ptr<CShaderPreset> pspSurface = memNew<CShaderPreset>();
  Ptr<CShaderPreset> pspMutator = memNew<CShaderPreset>();
  MakePreset(*pspSurface, 0xFF0000AA, 255);
  MakePreset(*pspMutator, 0xFF0000BB, 255);
  // The statistics count the quad's 2 triangles and 4 vertices once for every pass drawn.
  const BOOL bSavedProfiler = prf_bShowProfiler;
  // Switched on for the samples read below and restored after the loop. The loop uses only EXPECT
  // checks, which do not leave the function, so the restore is reached even when a case fails.
  prf_bShowProfiler = TRUE;
  struct Case {
    bool bMutatorMaterial;
    BOOL bCombine;
    std::vector<COLOR> acolDrawn;
    FLOAT fTriangles, fVertices;
  } cases[] = {
      {false, FALSE, {0xFF0000AA}, 2, 4},
      {true, FALSE, {0xFF0000BB}, 2, 4},
      {true, TRUE, {0xFF0000AA, 0xFF0000BB}, 4, 8},
  };
  for (const Case &c : cases) {
    CModelInstance mi;
    mi.mi_pmmMutator = memNew<CModelMutator>();
    if (c.bMutatorMaterial) mi.mi_pmmMutator->mm_pmtrMaterial = pspMutator;
    mi.mi_pmmMutator->mm_bCombineMaterials = c.bCombine;
    _adsDrawn.clear();
    mdt_FillState(sdt_prm, &mi, FALSE, {}, {}, pspSurface);
    const FLOAT fTrianglesBefore = SampleValue("surfaces:triangles");
    const FLOAT fVerticesBefore = SampleValue("shaders:vertices");
    mdlRenderModelEntries();
    std::vector<COLOR> acol;
    for (const CDrawnSurface &ds : _adsDrawn) acol.push_back(ds.ds_colTag);
    // Order counts as well as content: when materials are combined, the surface's own pass comes
    // before the mutator's.
    EXPECT_EQ(acol, c.acolDrawn);
    EXPECT_EQ(SampleValue("surfaces:triangles") - fTrianglesBefore, c.fTriangles);
    EXPECT_EQ(SampleValue("shaders:vertices") - fVerticesBefore, c.fVertices);
    // The state was given the address of mi, which ends with this iteration, so it is emptied
    // first.
    mdlEmptyRenderState();
  }
  prf_bShowProfiler = bSavedProfiler;
}

TEST_F(SurfaceDrawingTest, EachMeshDrawsInItsFadeAndModifierFramesWhichAreUndoneAfterwards) {
  mdt_FillState(sdt_prm, &sdt_mi, FALSE, {});
  mdlGetRenderState().mrs_armheMeshes[0].rmhe_fFadeFactor = 0.25f;
  // Taken as a base so that the test depends on the frames added by the draw and not on how many
  // were there already.
  const INDEX ctFramesBefore = shaGetInputFrameCount();
  mdlRenderModelEntries();
  ASSERT_EQ(_adsDrawn.size(), 1u);
  EXPECT_EQ(_adsDrawn[0].ds_fFade, 0.25f);
  // Instance, render mesh, mesh LOD and surface, then the shader's own frame.
  EXPECT_EQ(_adsDrawn[0].ds_ctFrames, ctFramesBefore + 5);
  EXPECT_EQ(shaGetInputFrameCount(), ctFramesBefore);
  EXPECT_EQ(shaGetFadeFactor(), 1.0f);
  EXPECT_EQ(sha_ctMeshSurfaces, 1);
}

TEST_F(SurfaceDrawingTest, APlaceholderShowsOnlyWhenAMeshWasMissingAndNothingElseCouldBeDrawn) {
  // Static so that the lambda below can reach it without a capture.
  static std::vector<Matrix34f> s_amAtDraw;
  // The recording shader draws no primitives, so whatever arrives here is the placeholder. The
  // model matrix is stored at the moment of the call.
  gfxFunctionTable.gfxDrawPrimitives = [](GfxPrimitive, INDEX, INDEX) { s_amAtDraw.push_back(gfx_scState.sc_mModel); };
  // The first case meets every condition for a placeholder; each of the others breaks just one:
  // nothing missing, a mesh to draw, or a forced shader.
  struct Case {
    INDEX ctMissing;
    bool bMesh;
    bool bForced;
    bool bPlaceholder;
  } cases[] = {
      {1, false, false, true},
      {0, false, false, false},
      {1, true, false, false},
      {1, false, true, false},
  };
  auto *pdsa = memNew<CDefaultShaderArgs>();
  for (const Case &c : cases) {
    s_amAtDraw.clear();
    mdt_FillState(sdt_prm, &sdt_mi, FALSE, {});
    ModelRenderState &mrs = mdlGetRenderState();
    // The top model and a child after it, placed apart.
    mrs.mrs_armeModels[1].rme_mPlacement = Matrix34f{1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0};
    // Copied out before the push, then changed, so the child differs from the top model in having
    // no meshes and in its placement.
    RenderModelEntry rmeChild = mrs.mrs_armeModels[1];
    rmeChild.rme_ctMeshes = 0;
    rmeChild.rme_mPlacement = Matrix34f{1, 0, 0, 9, 0, 1, 0, 0, 0, 0, 1, 0};
    mrs.mrs_armeModels.Push(rmeChild);
    if (!c.bMesh) {
      // The model's mesh count and the mesh list are cleared together, so the entry does not claim
      // meshes the list no longer has.
      mrs.mrs_armeModels[1].rme_ctMeshes = 0;
      mdlSetListCount(mrs.mrs_armheMeshes, 0);
    }
    mrs.mrs_ctMissingMeshes = c.ctMissing;
    if (c.bForced) shaSetForcedShader(sdt_pshRecorder, pdsa);
    mdlRenderModelEntries();
    shaSetForcedShader(nullptr, nullptr);
    EXPECT_EQ(!s_amAtDraw.empty(), c.bPlaceholder) << c.ctMissing << c.bMesh << c.bForced;
    // In the top model's space.
    if (!s_amAtDraw.empty()) {
      // m03 is the x translation: 5 belongs to the top model, 9 would mean the child's placement
      // was used.
      EXPECT_EQ(s_amAtDraw[0].m03, 5.0f);
    }
    mdlEmptyRenderState();
  }
  memDeleteObject(pdsa);
}

} // namespace
