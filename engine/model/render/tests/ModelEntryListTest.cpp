// Flattening model trees into the render state: skeleton and mesh levels of detail, culling and fading with
// their overrides, stretch division, bones and their parents, materials, weight-map binding, children, and the
// trees that are left out (no usable stretch, a model inside itself, nesting too deep).

#include "engine/gfx/tests/GfxTestSupport.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/tests/ModelRenderTestSupport.h"

#include <cmath>
#include <limits>

namespace {

// Builds small trees of configurations, meshes and skeletons in memory, runs them through
// mdlBeginRenderState and mdlAddModel, and reads back the flat arrays that State() exposes. The
// entries refer to each other by index, with -1 for none. Beginning takes model entry 0 and bone 0
// for the placement, so the model added next is entry 1 and its bones start at 1. The arrays
// outlive a call, so a test that builds a second scene empties the state first, and overrides are
// set after that because emptying clears them.
class ModelEntryListTest : public ModelRenderStateFixture {};

// A mesh of one LOD and one surface whose cull distance and fade length are set by hand.
CMesh *CulledMesh(FLOAT fCull, FLOAT fFadeLength) {
  // The LOD reaches to 1000, far past the distances used with this helper, so whether the mesh is
  // drawn depends on the culling values alone.
  CMesh *pmsh = mct_NewMesh({{"L0", 1000.0f, {"S"}}}, fFadeLength);
  pmsh->msh_prmRender->rm_fCullDistance = fCull;
  return pmsh;
}

// Entry 0 owns exactly one bone, bone 0, and has no model behind it. Code that walks parent
// indices can therefore stop at -1, and a model without a parent bone of its own still has bone 0
// to hang on.
TEST_F(ModelEntryListTest, TheRootEntryAndBoneStandForThePlacementOfTheCall) {
  const Matrix34f m = mrt_Translation(1, 2, 3);
  mdlBeginRenderState(m);
  ASSERT_EQ(State().mrs_armeModels.Count(), 1);
  ASSERT_EQ(State().mrs_arbeBones.Count(), 1);
  const RenderModelEntry &rme = State().mrs_armeModels[0];
  EXPECT_EQ(rme.rme_iParentBone, -1);
  EXPECT_EQ(rme.rme_iParentEntry, -1);
  EXPECT_EQ(rme.rme_iFirstMesh, -1);
  EXPECT_EQ(rme.rme_ctMeshes, 0);
  EXPECT_EQ(rme.rme_iFirstEditMesh, -1);
  EXPECT_EQ(rme.rme_iFirstBone, 0);
  EXPECT_EQ(rme.rme_ctBones, 1);
  EXPECT_EQ(rme.rme_mPlacement, m);
  EXPECT_EQ(rme.rme_pmiModel, nullptr);
  const RenderBoneEntry &rbe = State().mrs_arbeBones[0];
  EXPECT_EQ(rbe.rbe_iParentBone, -1);
  EXPECT_EQ(rbe.rbe_qRotation, Quaternion4f::Identity());
  EXPECT_EQ(rbe.rbe_psbBone, nullptr);
}

// Hand is the second bone of the LOD, so it becomes bone 2 behind the root bone and Hips. At 5 the
// LOD that reaches to 10 is used and there are 1 + 2 bones; at 20 no LOD is left, the parent adds
// no bones, and a child that asks for Hand has nothing to hang on.
TEST_F(ModelEntryListTest, AModelBeyondItsSkeletonLODsKeepsOnlyTheChildrenWithoutATargetBone) {
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({});
  pmc->mc_psklSkeletion = mrt_NewSkeleton({{10.0f, {{"Hips", ""}, {"Hand", "Hips"}}}});
  // Both children share this one configuration. Siblings may do so, since neither lies inside the
  // other, and at 5 both get an entry.
  Ptr<CModelConfiguration> pmcChild = mct_NewConfiguration({});
  mct_AddChild(pmc, "OnHand", pmcChild)->mcc_idTargetBone = IDENT("Hand");
  mct_AddChild(pmc, "Loose", pmcChild);
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmc;

  struct Case {
    FLOAT fDistance;
    INDEX ctModels, ctBones;
  } cases[] = {
      {5.0f, 4, 3},  // both children; the hand child hangs on bone 2
      {20.0f, 3, 1}, // no skeleton LOD: only the loose child
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fDistance);
    mdlEmptyRenderState();
    mdlBeginRenderState(Matrix34f::Identity());
    EXPECT_EQ(mdlAddModel(&mi, nullptr, 0, c.fDistance, c.fDistance), 1);
    EXPECT_EQ(State().mrs_armeModels.Count(), c.ctModels);
    EXPECT_EQ(State().mrs_arbeBones.Count(), c.ctBones);
    // The loose child was added to the configuration after the hand child, so it is the last entry
    // in both cases and the same checks fit: entry 3 at 5 and entry 2 at 20.
    const RenderModelEntry &rmeLast = State().mrs_armeModels[c.ctModels - 1];
    EXPECT_EQ(rmeLast.rme_iParentEntry, 1);
    EXPECT_EQ(rmeLast.rme_pmccChild->mcc_idName, IDENT("Loose"));
    EXPECT_EQ(rmeLast.rme_iParentBone, 0);
  }
  // Reads what the last case of the loop left behind, the one at 20. The parent keeps its model
  // entry although it has no skeleton LOD.
  EXPECT_EQ(State().mrs_armeModels[1].rme_pslodSkeleton, nullptr);
  // At 5 the hand child is entry 2, hanging on the second bone of the parent.
  mdlEmptyRenderState();
  mdlBeginRenderState(Matrix34f::Identity());
  mdlAddModel(&mi, nullptr, 0, 5.0f, 5.0f);
  EXPECT_EQ(State().mrs_armeModels[2].rme_iParentBone, 2);
  EXPECT_EQ(State().mrs_armeModels[1].rme_ctBoneLookups, 2);
}

// A LOD serves distances strictly below its limit: 9.9 is still Near, 10.0 is already Far. Past
// the last limit, as at 40, the last LOD stays in use, so only the cull distance can make a mesh
// vanish. A skeleton behaves differently and gives no LOD at all beyond its last limit.
TEST_F(ModelEntryListTest, TheMeshLODIsTheFirstBeyondTheDistanceElseTheLast) {
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({mct_NewMesh({{"Near", 10.0f, {"S"}}, {"Far", 30.0f, {"S"}}})});
  // With a cull distance this large the mesh at 40 is still drawn, so the count of one mesh entry
  // holds for each case.
  pmc->mc_amshMeshes[0].mshi_spMesh->msh_prmRender->rm_fCullDistance = 3e38f;
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmc;
  struct Case {
    FLOAT fDistance;
    const char *strLOD;
  } cases[] = {{0.0f, "Near"}, {9.9f, "Near"}, {10.0f, "Far"}, {29.0f, "Far"}, {40.0f, "Far"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fDistance);
    mdlEmptyRenderState();
    mdlBeginRenderState(Matrix34f::Identity());
    mdlAddModel(&mi, nullptr, 0, c.fDistance, c.fDistance);
    ASSERT_EQ(State().mrs_armheMeshes.Count(), 1);
    EXPECT_EQ(State().mrs_armheMeshes[0].rmhe_prmlLOD->rml_idName, IDENT(c.strLOD));
  }
}

// The factor is the distance left before the cull distance, divided by the fade length and limited
// to 1: with 100 and 20, a distance of 90 gives 10 / 20 = 0.5 and 80 gives 20 / 20 = 1. Culling
// includes the limit itself, so at exactly 100 nothing is drawn. A fade length of 0 means no
// fading, and the factor stays 1 right up to the limit.
TEST_F(ModelEntryListTest, CullingAndFadingFollowTheDistancesAndTheOverrides) {
  // An override of -1 means that none is set. The cull override can only shorten the mesh's own
  // distance, while the fade length override replaces the mesh's value, even one of 0: the last
  // case gives 10 / 40 = 0.25.
  struct Case {
    FLOAT fCull, fFadeLength, fCullOverride, fLengthOverride, fFade;
    BOOL bDrawn;
    FLOAT fFactor;
  } cases[] = {
      {100, 20, -1, -1, 90, TRUE, 0.5f},
      {100, 20, -1, -1, 80, TRUE, 1.0f},
      {100, 20, -1, -1, 100, FALSE, 0},
      {100, 20, -1, -1, 95, TRUE, 0.25f},
      {30, 0, 50, -1, 29, TRUE, 1.0f}, // a larger cull override keeps 30
      {30, 0, 50, -1, 30, FALSE, 0},
      {100, 0, 50, -1, 50, FALSE, 0},  // a smaller one limits it
      {100, 20, -1, 0, 99, TRUE, 1.0f}, // a fade length override of 0 switches fading off
      {100, 0, -1, 40, 90, TRUE, 0.25f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.fCull << " " << c.fFadeLength << " " << c.fCullOverride << " "
                                    << c.fLengthOverride << " " << c.fFade);
    Ptr<CModelConfiguration> pmc = mct_NewConfiguration({CulledMesh(c.fCull, c.fFadeLength)});
    CModelInstance mi;
    mi.mi_pmcConfiguration = pmc;
    mdlEmptyRenderState();
    // Both overrides have to be set after the emptying above, which would put them back to -1, and
    // before the model is added, since that is when they are applied.
    mdlSetCullDistanceOverride(c.fCullOverride);
    mdlSetFadeLengthOverride(c.fLengthOverride);
    mdlBeginRenderState(Matrix34f::Identity());
    // The first distance picks the LODs and stays at 0 here. The second one is compared with the
    // cull distance and drives the fading.
    mdlAddModel(&mi, nullptr, 0, 0.0f, c.fFade);
    ASSERT_EQ(State().mrs_armheMeshes.Count(), c.bDrawn ? 1 : 0);
    if (c.bDrawn) {
      EXPECT_NEAR(State().mrs_armheMeshes[0].rmhe_fFadeFactor, c.fFactor, 1e-6f);
      // A culled mesh leaves no mesh entry at all, while a drawn one brings its single surface
      // along.
      EXPECT_EQ(State().mrs_arseSurfaces.Count(), 1);
    }
  }
  // Emptying forgets both overrides.
  mdlEmptyRenderState();
  EXPECT_EQ(mdlGetCullDistanceOverride(), -1.0f);
  EXPECT_EQ(mdlGetFadeLengthOverride(), -1.0f);
}

// The sign of a stretch only mirrors, so -3 counts as 3 and is the largest here. Taking the
// largest signed value, 2, would give 13.5 and 60 instead: LOD Far, and a mesh culled at 50.
TEST_F(ModelEntryListTest, TheLargestAbsoluteStretchDividesTheDistances) {
  // LOD "Near" below 10, "Far" below 30; cull at 50 with fading over 20.
  CMesh *pmsh = mct_NewMesh({{"Near", 10.0f, {"S"}}, {"Far", 30.0f, {"S"}}}, 20.0f);
  pmsh->msh_prmRender->rm_fCullDistance = 50.0f;
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({pmsh});
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmc;
  mi.mi_vStretch = Vector3f{2.0f, -3.0f, 1.0f};
  mdlBeginRenderState(Matrix34f::Identity());
  // The divided fade distance of 40 lies 10 before the cull distance of 50, and 10 / 20 gives the
  // factor 0.5.
  mdlAddModel(&mi, nullptr, 0, 27.0f, 120.0f); // 9 and 40
  ASSERT_EQ(State().mrs_armheMeshes.Count(), 1);
  EXPECT_EQ(State().mrs_armheMeshes[0].rmhe_prmlLOD->rml_idName, IDENT("Near"));
  EXPECT_NEAR(State().mrs_armheMeshes[0].rmhe_fFadeFactor, 0.5f, 1e-6f);
}

// The largest absolute stretch is a divisor, so zero, NaN and infinity cannot be used. The NaN and
// infinity cases also hold ordinary components of 1, so one bad component is enough to refuse the
// model. The result is then -1 in place of an entry index, and only the root entry remains.
TEST_F(ModelEntryListTest, AStretchWithoutUsableSizeLeavesTheModelOut) {
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({CulledMesh(100.0f, 0.0f)});
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  const Vector3f avStretch[] = {{0, 0, 0}, {fNaN, 1, 1}, {1, fInf, 1}, {-0.0f, 0, 0}};
  for (const Vector3f &v : avStretch) {
    CModelInstance mi;
    mi.mi_pmcConfiguration = pmc;
    mi.mi_vStretch = v;
    mdlEmptyRenderState();
    mdlBeginRenderState(Matrix34f::Identity());
    EXPECT_EQ(mdlAddModel(&mi, nullptr, 0, 5.0f, 5.0f), -1);
    EXPECT_EQ(State().mrs_armeModels.Count(), 1);
    EXPECT_EQ(State().mrs_armheMeshes.Count(), 0);
  }
}

// Parents are looked up among the bones already added, so a parent always has a smaller index than
// its child and one forward pass can place the bones. A bone whose parent comes later or is absent
// falls back to the bone the model itself hangs on, here 0.
TEST_F(ModelEntryListTest, BonesHangOnTheirParentsAndOrphansOnTheModelsFrame) {
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({});
  // "Tail" names a parent that comes after it, "Fin" one that the LOD lacks.
  pmc->mc_psklSkeletion = mrt_NewSkeleton({{100.0f,
                                            {{"Hips", ""},
                                             {"Tail", "Head"},
                                             {"Spine", "Hips", mrt_At(0, 1, 0)},
                                             {"Head", "Spine"},
                                             {"Fin", "Nowhere"}}}});
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmc;
  mdlBeginRenderState(Matrix34f::Identity());
  ASSERT_EQ(mdlAddModel(&mi, nullptr, 0, 0.0f, 0.0f), 1);
  // Index 0 is the root bone, followed by Hips 1, Tail 2, Spine 3, Head 4 and Fin 5. Tail and Fin
  // get 0, Spine gets Hips at 1, and Head gets Spine at 3.
  const INDEX aiParents[] = {-1, 0, 0, 1, 3, 0};
  ASSERT_EQ(State().mrs_arbeBones.Count(), 6);
  for (INDEX i = 0; i < 6; i++) {
    EXPECT_EQ(State().mrs_arbeBones[i].rbe_iParentBone, aiParents[i]) << "bone " << i;
    EXPECT_EQ(State().mrs_arbeBones[i].rbe_iModelEntry, i == 0 ? 0 : 1);
  }
  EXPECT_EQ(State().mrs_armeModels[1].rme_iFirstBone, 1);
  EXPECT_EQ(State().mrs_armeModels[1].rme_ctBones, 5);
  // mdlFindBone answers with an index into the bones of the whole state, mdlFindLODBone with one
  // inside the LOD. Spine is 2 in the LOD but bone 3 in the state, so the two results must not be
  // mixed.
  EXPECT_EQ(mdlFindBone(IDENT("Head")), 4);
  EXPECT_EQ(mdlFindBone(IDENT("Nowhere")), -1);
  EXPECT_EQ(mdlFindLODBone(State().mrs_armeModels[1].rme_pslodSkeleton, IDENT("Spine")), 2);
  EXPECT_EQ(mdlFindLODBone(nullptr, IDENT("Spine")), -1);
}

// The search for a weight map's bone runs over the bones of the whole state from the front, not
// just those of the surface's own model. That is how a child mesh follows its parent's skeleton:
// Arm gives the parent's bone 2 although the child has its own Arm at 3.
TEST_F(ModelEntryListTest, AWeightMapBindsToTheFirstBoneOfItsNameAndAnimationsOffDropsWeightsAndMorphs) {
  // Parent and child both have a bone "Arm"; the child's surface names "Arm", "Leg" (child only) and "None".
  Ptr<CModelConfiguration> pmcParent = mct_NewConfiguration({});
  pmcParent->mc_psklSkeletion = mrt_NewSkeleton({{100.0f, {{"Root", ""}, {"Arm", "Root"}}}});
  CMesh *pmsh = CulledMesh(100.0f, 0.0f);
  // This refers to the surface inside the mesh, not to a copy, so the weight maps and morphs
  // pushed here are what the model draws with.
  CRenderMeshSurface &rms = mct_Surface(pmsh, 0, 0);
  for (const char *str : {"Arm", "Leg", "None"}) rms.rms_aidWeightMaps.Push(IDENT(str));
  rms.rms_asmmMorphs.New(2);
  rms.rms_asmmMorphs[0].smm_idMorphMap = IDENT("Smile");
  rms.rms_asmmMorphs[1].smm_idMorphMap = IDENT("Blink");
  Ptr<CModelConfiguration> pmcChild = mct_NewConfiguration({pmsh});
  pmcChild->mc_psklSkeletion = mrt_NewSkeleton({{100.0f, {{"Arm", ""}, {"Leg", "Arm"}}}});
  mct_AddChild(pmcParent, "Child", pmcChild)->mcc_idTargetBone = IDENT("Arm");
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmcParent;

  mdlBeginRenderState(Matrix34f::Identity());
  mdlAddModel(&mi, nullptr, 0, 0.0f, 0.0f);
  // Bones: 0 root, 1-2 the parent's, 3-4 the child's.
  ASSERT_EQ(State().mrs_arbeBones.Count(), 5);
  ASSERT_EQ(State().mrs_arweWeightMaps.Count(), 3);
  // A name without a bone keeps its entry with -1, so the weight map entries still match the
  // surface's list one for one.
  const INDEX aiBones[] = {2, 4, -1};
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(State().mrs_arweWeightMaps[i].rwe_iBone, aiBones[i]) << i;
    EXPECT_EQ(State().mrs_arweWeightMaps[i].rwe_iSurfaceEntry, 0);
  }
  ASSERT_EQ(State().mrs_armoeMorphs.Count(), 2);
  EXPECT_EQ(State().mrs_armoeMorphs[1].rmoe_idMorphMap, IDENT("Blink"));
  // The entry points at the surface's own morph map, so the mesh has to outlive the render state
  // that refers to it.
  EXPECT_EQ(State().mrs_armoeMorphs[1].rmoe_psmmMorphMap, &rms.rms_asmmMorphs[1]);
  const RenderSurfaceEntry &rse = State().mrs_arseSurfaces[0];
  EXPECT_EQ(rse.rse_ctWeightMaps, 3);
  EXPECT_EQ(rse.rse_ctMorphs, 2);
  // Adding a model only lists the morphs and leaves them inactive, even though there are two.
  EXPECT_FALSE(rse.rse_bMorphsActive);
  // The child hangs on the parent's "Arm", its root bone on that bone.
  EXPECT_EQ(State().mrs_armeModels[2].rme_iParentBone, 2);
  EXPECT_EQ(State().mrs_arbeBones[3].rbe_iParentBone, 2);

  mdlEmptyRenderState();
  // The switch is applied while a model is being added, so the scene must be emptied and built
  // again to see its effect. The surface entry itself remains, with no weight maps.
  mdl_bAllowAnimations = FALSE;
  mdlBeginRenderState(Matrix34f::Identity());
  mdlAddModel(&mi, nullptr, 0, 0.0f, 0.0f);
  EXPECT_EQ(State().mrs_arweWeightMaps.Count(), 0);
  EXPECT_EQ(State().mrs_armoeMorphs.Count(), 0);
  EXPECT_EQ(State().mrs_arseSurfaces[0].rse_ctWeightMaps, 0);
}

// Body keeps its own material because no modifier fits it. Eyes would end with pspOwn if no
// modifier or only the last one applied, so pspEyes proves that the first match wins. Hair shows
// that a surface with a master ignores the material set on itself.
TEST_F(ModelEntryListTest, TheMaterialIsTheMastersOrTheFirstMatchingModifiers) {
  CMesh *pmsh = mct_NewMesh({{"L0", 1000.0f, {"Body", "Eyes", "Hair"}}});
  pmsh->msh_prmRender->rm_fCullDistance = 3e38f;
  Ptr<CShaderPreset> pspOwn = mct_NewMaterial(FALSE);
  Ptr<CShaderPreset> pspMaster = mct_NewMaterial(FALSE);
  Ptr<CShaderPreset> pspEyes = mct_NewMaterial(FALSE);
  mct_Surface(pmsh, 0, 0).rms_pspShaderPreset = pspMaster;
  mct_Surface(pmsh, 0, 1).rms_pspShaderPreset = pspOwn;
  mct_Surface(pmsh, 0, 2).rms_pspShaderPreset = pspOwn;
  mct_Surface(pmsh, 0, 2).rms_iMasterSurface = 0;
  // The surfaces store only the index of their master; this call links them, so it has to come
  // after the index is set.
  mshLinkSectionMasterSurfaces(&pmsh->msh_prmRender->rm_aMeshLODs[0].rml_armsecSections[0]);
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({pmsh});
  // An empty LOD or surface name in a modifier fits any. This one is limited by its LOD name
  // alone; if it did match, its null material would show on all three surfaces.
  mct_AddModifier(pmc, 0, "Other", "", nullptr); // another LOD: never matches
  mct_AddModifier(pmc, 0, "", "Eyes", pspEyes);
  mct_AddModifier(pmc, 0, "L0", "Eyes", pspOwn); // later: never reached
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmc;
  mdlBeginRenderState(Matrix34f::Identity());
  mdlAddModel(&mi, nullptr, 0, 0.0f, 0.0f);
  ASSERT_EQ(State().mrs_arseSurfaces.Count(), 3);
  EXPECT_EQ(State().mrs_arseSurfaces[0].rse_pspMaterial, pspMaster.Get());
  EXPECT_EQ(State().mrs_arseSurfaces[1].rse_pspMaterial, pspEyes.Get());
  EXPECT_EQ(State().mrs_arseSurfaces[2].rse_pspMaterial, pspMaster.Get()); // from its master
}

// One child configuration that culls at 50 is used on both paths with an LOD distance of 10 and a
// fade distance of 60, so only the distance handed on decides whether its mesh is drawn.
TEST_F(ModelEntryListTest, MutatorChildrenFadeWithTheFadeDistanceAndConfigurationChildrenWithTheLODDistance) {
  Ptr<CModelConfiguration> pmcChild = mct_NewConfiguration({CulledMesh(50.0f, 0.0f)});
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({});
  mct_AddChild(pmc, "FromConfig", pmcChild);
  mct_AddChild(pmc, "Hidden", pmcChild)->mcc_bHidden = TRUE;
  mct_AddChild(pmc, "Empty", nullptr);
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmc;
  mi.mi_pmmMutator = memNew<CModelMutator>();
  CModelConfigChild *pmccMutator = memNew<CModelConfigChild>();
  pmccMutator->mcc_miChild.mi_pmcConfiguration = pmcChild;
  mi.mi_pmmMutator->mm_cmiChildren.Add(pmccMutator);

  mdlBeginRenderState(Matrix34f::Identity());
  mdlAddModel(&mi, nullptr, 0, 10.0f, 60.0f);
  // The root, the model, the mutator's child and FromConfig make four. A hidden child and one
  // without a configuration get no entry, while a child whose mesh is culled keeps its entry with
  // no meshes.
  ASSERT_EQ(State().mrs_armeModels.Count(), 4);
  EXPECT_EQ(State().mrs_armeModels[2].rme_pmccChild, pmccMutator); // the mutator's first
  EXPECT_EQ(State().mrs_armeModels[2].rme_ctMeshes, 0);           // 60 is past the cull distance 50
  EXPECT_EQ(State().mrs_armeModels[3].rme_ctMeshes, 1);           // drawn at 10
  EXPECT_EQ(State().mrs_armheMeshes[0].rmhe_iModelEntry, 3);
}

// A mesh object without render data counts as missing, while a null slot is passed over silently.
// Neither stops the loop, so the third mesh still gets its entry. The count belongs to the state
// and goes back to 0 on emptying.
TEST_F(ModelEntryListTest, MeshesWithoutRenderDataAreCountedAndNullMeshesSkipped) {
  CMesh *pmshEmpty = memNew<CMesh>();
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({pmshEmpty, nullptr, CulledMesh(100.0f, 0.0f)});
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmc;
  mdlBeginRenderState(Matrix34f::Identity());
  mdlAddModel(&mi, nullptr, 0, 0.0f, 0.0f);
  EXPECT_EQ(mdlGetMissingMeshCount(), 1);
  EXPECT_EQ(mdlGetMeshEntryCount(), 1);
  mdlEmptyRenderState();
  EXPECT_EQ(mdlGetMissingMeshCount(), 0);
}

// The child holds an instance of its own that shares only the configuration with mi, so the repeat
// must be recognised by the configuration. Comparing instances would let one inner copy through
// and give three entries instead of two.
TEST_F(ModelEntryListTest, AModelInsideItselfAndTooDeepANestingAreLeftOut) {
  // A model that names itself as a child: the inner copy is not added.
  Ptr<CModelConfiguration> pmcSelf = mct_NewConfiguration({});
  mct_AddChild(pmcSelf, "Me", pmcSelf);
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmcSelf;
  mdlBeginRenderState(Matrix34f::Identity());
  EXPECT_EQ(mdlAddModel(&mi, nullptr, 0, 0.0f, 0.0f), 1);
  EXPECT_EQ(State().mrs_armeModels.Count(), 2);
  // Break the cycle before the references are released.
  pmcSelf->mc_cmiChildren[0]->mcc_miChild.mi_pmcConfiguration = nullptr;

  // A chain of distinct models deeper than the bound stops at it.
  const INDEX ctChain = MDL_MAX_MODEL_DEPTH + 8;
  std::vector<Ptr<CModelConfiguration>> apmc;
  for (INDEX i = 0; i < ctChain; i++) apmc.push_back(mct_NewConfiguration({}));
  for (INDEX i = 0; i + 1 < ctChain; i++) mct_AddChild(apmc[size_t(i)], "Next", apmc[size_t(i + 1)]);
  CModelInstance miChain;
  miChain.mi_pmcConfiguration = apmc[0];
  mdlEmptyRenderState();
  mdlBeginRenderState(Matrix34f::Identity());
  mdlAddModel(&miChain, nullptr, 0, 0.0f, 0.0f);
  EXPECT_EQ(State().mrs_armeModels.Count(), 1 + MDL_MAX_MODEL_DEPTH);
}

// One weight map and two bones give each of the five compared arrays at least one element, so
// there is storage whose address can be compared.
TEST_F(ModelEntryListTest, EmptyingKeepsTheStorageSoASecondIdenticalModelAllocatesNothing) {
  CMesh *pmsh = CulledMesh(100.0f, 0.0f);
  mct_Surface(pmsh, 0, 0).rms_aidWeightMaps.Push(IDENT("Arm"));
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({pmsh});
  pmc->mc_psklSkeletion = mrt_NewSkeleton({{100.0f, {{"Root", ""}, {"Arm", "Root"}}}});
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmc;
  mdlBeginRenderState(Matrix34f::Identity());
  mdlAddModel(&mi, nullptr, 0, 0.0f, 0.0f);
  // The addresses are taken before the emptying. If they are the same after the second build, no
  // array was freed or grown in between.
  const void *apv[] = {State().mrs_armeModels.ssa_pElements, State().mrs_arbeBones.ssa_pElements,
                       State().mrs_armheMeshes.ssa_pElements, State().mrs_arseSurfaces.ssa_pElements,
                       State().mrs_arweWeightMaps.ssa_pElements};
  mdlEmptyRenderState();
  EXPECT_EQ(State().mrs_armeModels.Count(), 0);
  EXPECT_EQ(State().mrs_arbeBones.Count(), 0);
  EXPECT_EQ(State().mrs_arseSurfaces.Count(), 0);
  EXPECT_EQ(State().mrs_arweWeightMaps.Count(), 0);
  EXPECT_EQ(State().mrs_pmicCache, nullptr);
  const INDEX ctAllocated = State().mrs_arbeBones.ssa_ctAllocated;
  mdlBeginRenderState(Matrix34f::Identity());
  mdlAddModel(&mi, nullptr, 0, 0.0f, 0.0f);
  EXPECT_EQ(State().mrs_arbeBones.Count(), 3);
  EXPECT_EQ(State().mrs_arbeBones.ssa_ctAllocated, ctAllocated);
  const void *apvAgain[] = {State().mrs_armeModels.ssa_pElements, State().mrs_arbeBones.ssa_pElements,
                            State().mrs_armheMeshes.ssa_pElements, State().mrs_arseSurfaces.ssa_pElements,
                            State().mrs_arweWeightMaps.ssa_pElements};
  for (INDEX i = 0; i < 5; i++) EXPECT_EQ(apvAgain[i], apv[i]) << i;
}

// The use does not nest: while First holds the state, a further begin returns FALSE and takes
// nothing, so it must not be paired with an end. One end after two refusals is enough to free the
// state, and the same caller then succeeds. The second refusal is silent, which keeps a call
// repeated every frame from flooding the log.
TEST_F(ModelEntryListTest, ANestedUseOfTheStateIsRefusedWithOneReport) {
  CGfxLogWatch lw;
  ASSERT_TRUE(mdlBeginRenderStateUse("First"));
  EXPECT_TRUE(mdlIsRenderStateInUse());
  EXPECT_FALSE(mdlBeginRenderStateUse("Second"));
  EXPECT_FALSE(mdlBeginRenderStateUse("Second"));
  EXPECT_EQ(lw.Count(CMT_WARNING, "Second was called while another model call still uses the render state"), 1);
  mdlEndRenderStateUse();
  EXPECT_FALSE(mdlIsRenderStateInUse());
  EXPECT_TRUE(mdlBeginRenderStateUse("Second"));
  mdlEndRenderStateUse();
}

} // namespace
