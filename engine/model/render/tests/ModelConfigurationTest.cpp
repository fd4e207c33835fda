// Model configurations: derived fade and cull distances, mesh modifier lookup, platform finalisation, the
// display texts, the replacement model, source files, and files refused after loading.

#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "engine/model/render/tests/ModelConfigTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace {

// One row of the fade table: the LODs and fade length go to mct_NewMesh, and fStart, fEnd and fMax
// are what mdlComputeFadeDistances must leave in the configuration.
struct FadeCase {
  const char *strWhat;
  std::vector<CLODSpec> als;
  INDEX iTranslucentLOD; // the LOD whose first surface gets a translucent material; -1 for none
  FLOAT fFadeLength;
  FLOAT fStart, fEnd, fMax;
};

// Each row builds a fresh mesh and configuration, because the computation stores its results in
// both. The end of the fade and the cull distance are separate values: with a translucent first
// LOD of 10 and an opaque second of 40, the fade ends at 10 while the model is drawn up to 40.
TEST(ModelConfigurationTest, FadeDistancesFollowTheLODsTheirMaterialsAndTheFadeLength) {
  msht_RegisterMetadata();
  const FadeCase cases[] = {
      // LODs 10 and 40, opaque: fading starts and ends at the cull distance.
      {"opaque", {{"A", 10, {"S"}}, {"B", 40, {"S"}}}, -1, 0.0f, 40, 40, 40},
      // The second LOD translucent: it fades from the first LOD's distance to its own.
      {"translucent second", {{"A", 10, {"S"}}, {"B", 40, {"S"}}}, 1, 0.0f, 10, 40, 40},
      // Fade length 5: from 35 to the cull distance 40.
      {"fade length", {{"A", 10, {"S"}}, {"B", 40, {"S"}}}, -1, 5.0f, 35, 40, 40},
      // A fade length beyond the cull distance starts at 0.
      {"long fade", {{"A", 10, {"S"}}, {"B", 40, {"S"}}}, -1, 50.0f, 0, 40, 40},
      // The translucent first LOD has nothing below it: it fades from 0.
      {"translucent first", {{"A", 10, {"S"}}, {"B", 40, {"S"}}}, 0, 0.0f, 0, 10, 40},
      // Without LODs the mesh is never culled; the configuration's end is the unset value raised to 0.
      {"no LODs", {}, -1, 0.0f, 3e38f, 3e38f, 3e38f},
  };
  for (const FadeCase &c : cases) {
    SCOPED_TRACE(c.strWhat);
    CMesh *pmsh = mct_NewMesh(c.als, c.fFadeLength);
    Ptr<CShaderPreset> pspTranslucent = mct_NewMaterial(TRUE);
    // With -1 the surfaces keep no material at all, and the expected distances show that such a
    // surface counts as opaque. The material has to be in place before the distances are computed.
    if (c.iTranslucentLOD >= 0) mct_Surface(pmsh, c.iTranslucentLOD, 0).rms_pspShaderPreset = pspTranslucent;
    Ptr<CModelConfiguration> pmc = mct_NewConfiguration({pmsh});
    mdlComputeFadeDistances(pmc);
    // Exact comparison works here because the expected values are either copied from the input or
    // small whole numbers, such as 40 - 5 = 35.
    EXPECT_EQ(pmc->mc_fFadeOutStart, c.fStart);
    EXPECT_EQ(pmc->mc_fFadeOutEnd, c.fEnd);
    EXPECT_EQ(pmc->mc_fMaxDistance, c.fMax);
  }
}

// Having no mesh differs from having a mesh without LODs: the start and the cull distance are 3e38
// in both cases, but here the end is 0, so it lies below the start.
TEST(ModelConfigurationTest, AnEmptyConfigurationIsNeverCulledAndEndsItsFadeAtZero) {
  msht_RegisterMetadata();
  Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
  // A stale end is planted so that the 0 expected below must come from the computation and not
  // from the constructor.
  pmc->mc_fFadeOutEnd = 7.0f;
  mdlComputeFadeDistances(pmc);
  EXPECT_EQ(pmc->mc_fMaxDistance, 3e38f);
  EXPECT_EQ(pmc->mc_fFadeOutStart, 3e38f);
  EXPECT_EQ(pmc->mc_fFadeOutEnd, 0.0f);
}

// The far surface's own material is opaque, so on its own it would give a start of 40. The
// modifier's translucent material takes precedence and moves the start to the near LOD's distance,
// 10. Had the modifier also applied to "Near", the start would be 0.
TEST(ModelConfigurationTest, AModifierMaterialDecidesWhetherASurfaceFades) {
  msht_RegisterMetadata();
  CMesh *pmsh = mct_NewMesh({{"Near", 10, {"Body"}}, {"Far", 40, {"Body"}}});
  Ptr<CShaderPreset> pspOpaque = mct_NewMaterial(FALSE);
  mct_Surface(pmsh, 1, 0).rms_pspShaderPreset = pspOpaque;
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({pmsh});
  mct_AddModifier(pmc, 0, "Far", "Body", mct_NewMaterial(TRUE));
  mdlComputeFadeDistances(pmc);
  EXPECT_EQ(pmc->mc_fFadeOutStart, 10.0f);
  // The same distances are stored in the render mesh too, not just in the configuration that holds
  // it.
  EXPECT_EQ(pmsh->msh_prmRender->rm_fFadeOutStart, 10.0f);
  EXPECT_EQ(pmsh->msh_prmRender->rm_fFadeOutEnd, 40.0f);
  EXPECT_EQ(pmsh->msh_prmRender->rm_fCullDistance, 40.0f);
}

// The parent alone would give 20, 20, 20 and the child 60, 60, 60. Combining them takes the
// smallest start and the largest end and cull distance, hence 20, 60, 60.
TEST(ModelConfigurationTest, ChildrenWidenTheDistancesAndACycleIsSkippedWithOneWarning) {
  msht_RegisterMetadata();
  Ptr<CModelConfiguration> pmcParent = mct_NewConfiguration({mct_NewMesh({{"A", 20, {"S"}}})});
  Ptr<CModelConfiguration> pmcChild = mct_NewConfiguration({mct_NewMesh({{"A", 60, {"S"}}})});
  mct_AddChild(pmcParent, "Child", pmcChild);
  mdlComputeFadeDistances(pmcParent);
  EXPECT_EQ(pmcParent->mc_fMaxDistance, 60.0f);
  EXPECT_EQ(pmcParent->mc_fFadeOutStart, 20.0f);
  EXPECT_EQ(pmcParent->mc_fFadeOutEnd, 60.0f);

  // The child now holds its parent: the computation ends, the looping child is left out once.
  CModelConfigChild *pmccBack = mct_AddChild(pmcChild, "Back", pmcParent);
  // The watch starts after the first computation, so the count belongs to the pass over the cycle
  // parent, "Child", "Back", parent.
  CLogWatch lw;
  mdlComputeFadeDistances(pmcParent);
  EXPECT_EQ(lw.Count(CMT_WARNING, "child 'Back' uses a model that contains it"), 1);
  EXPECT_EQ(pmcParent->mc_fMaxDistance, 60.0f);
  // Break the cycle so that both go.
  pmccBack->mcc_miChild.mi_pmcConfiguration = nullptr;
}

// The list order decides, not how closely a modifier fits. An empty name matches whatever LOD or
// surface is asked for, so a modifier with both names empty would hide every one listed after it.
TEST(ModelConfigurationTest, TheFirstMatchingModifierGivesTheMaterial) {
  msht_RegisterMetadata();
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({mct_NewMesh({{"L0", 10, {"Body"}}})});
  Ptr<CShaderPreset> pspExact = mct_NewMaterial(FALSE);
  Ptr<CShaderPreset> pspAny = mct_NewMaterial(FALSE);
  // Asked before the first mct_AddModifier call, which is what creates the modifier list, so the
  // lookup has to cope with a mesh instance that has none.
  EXPECT_EQ(mdlGetMeshModifierMaterial(pmc, 0, IDENT("L0"), IDENT("Body")), nullptr);
  mct_AddModifier(pmc, 0, "L0", "Body", pspExact);
  mct_AddModifier(pmc, 0, "", "", pspAny);
  struct Case {
    // "L1" is no LOD of this mesh: the lookup compares the names it is given with those of the
    // modifiers and does not require them to exist in the mesh.
    const char *strLOD, *strSurface;
    CShaderPreset *pspExpected;
  } cases[] = {
      {"L0", "Body", pspExact}, // named exactly, listed first
      {"L0", "Head", pspAny},   // only the modifier of empty names matches
      {"L1", "Body", pspAny},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.strLOD) + ":" + c.strSurface);
    EXPECT_EQ(mdlGetMeshModifierMaterial(pmc, 0, IDENT(c.strLOD), IDENT(c.strSurface)), c.pspExpected);
  }
  // A matching modifier without material ends the search with null.
  CMeshModifier mmEmpty;
  // A default modifier has both names empty and therefore matches everything. Placed at index 0 it
  // is met before pspExact, and its null material is the answer instead of a reason to search on.
  pmc->mc_amshMeshes[0].mshi_pmmlModifiers->mml_ammModifiers.Insert(0, mmEmpty);
  EXPECT_EQ(mdlGetMeshModifierMaterial(pmc, 0, IDENT("L0"), IDENT("Body")), nullptr);
}

// Index 1 is the first past the single mesh and -1 lies below the range. Both calls return null,
// yet together they add just one report.
TEST(ModelConfigurationTest, AMeshIndexOutOfRangeIsReportedOnceAndGivesNull) {
  msht_RegisterMetadata();
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({mct_NewMesh({{"L0", 10, {"Body"}}})});
  CCodeGuardCounter cgc;
  EXPECT_EQ(mdlGetMeshModifierMaterial(pmc, 1, IDENT("L0"), IDENT("Body")), nullptr);
  EXPECT_EQ(mdlGetMeshModifierMaterial(pmc, -1, IDENT("L0"), IDENT("Body")), nullptr);
  EXPECT_EQ(cgc.Count(), 1);
}

// Platforms are bit masks, and a modifier stays when it shares a bit with the target. For target
// 1, mask 2 gives 2 & 1 = 0 and goes, while 3 & 1 = 1 stays, as does the mask with all bits set.
// The survivors keep their order, which matters because the first match wins in the lookup.
TEST(ModelConfigurationTest, FinalizeDropsTheModifiersOfOtherPlatforms) {
  msht_RegisterMetadata();
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({mct_NewMesh({{"L0", 10, {"Body"}}})});
  mct_AddModifier(pmc, 0, "", "A", nullptr, 2);
  mct_AddModifier(pmc, 0, "", "B", nullptr, 0xFFFFFFFF);
  mct_AddModifier(pmc, 0, "", "C", nullptr, 2);
  mct_AddModifier(pmc, 0, "", "D", nullptr, 3);
  pmc->Finalize(EPlatform(1), FALSE);
  const CStaticStackArray<CMeshModifier> &amm = pmc->mc_amshMeshes[0].mshi_pmmlModifiers->mml_ammModifiers;
  ASSERT_EQ(amm.Count(), 2);
  EXPECT_EQ(amm[0].mm_idSurface, IDENT("B"));
  EXPECT_EQ(amm[1].mm_idSurface, IDENT("D"));
}

// Empty names must still give a readable label: "<any>" for either half of a modifier, "Unnamed"
// for a child. The hidden flag adds a suffix to the child's name.
TEST(ModelConfigurationTest, ModifiersAndChildrenDescribeThemselves) {
  msht_RegisterMetadata();
  CMeshModifier mm;
  EXPECT_STREQ(mm.Describe().ConstData(), "<any>:<any>");
  mm.mm_idMeshLOD = IDENT("LOD1");
  EXPECT_STREQ(mm.Describe().ConstData(), "LOD1:<any>");
  mm.mm_idSurface = IDENT("Glass");
  EXPECT_STREQ(mm.Describe().ConstData(), "LOD1:Glass");
  CModelConfigChild mcc;
  EXPECT_STREQ(mcc.Describe().ConstData(), "Unnamed");
  mcc.mcc_idName = IDENT("Gun");
  mcc.mcc_bHidden = TRUE;
  EXPECT_STREQ(mcc.Describe().ConstData(), "Gun (hidden)");
  // Through the metadata's describe operation, as editors label list entries.
  CDataType *pdt = CModelConfigChild::mdGetStaticType();
  ASSERT_NE(pdt, nullptr);
  // The metadata call gets the object as an untyped pointer plus its type, and has to arrive at
  // the same text as the direct call above.
  EXPECT_STREQ(mdtGetObjectDescription(pdt, &mcc).ConstData(), "Gun (hidden)");
}

TEST(ModelConfigurationTest, TheReplacementHoldsTheReplacementMesh) {
  msht_RegisterMetadata();
  // The registry must exist before types are registered in it, and the mesh type is needed as well
  // because the model's replacement contains the mesh's replacement.
  resCreateResourceTypeRegistry();
  mshRegisterMeshType();
  mdlRegisterModelType();
  CResource *prs = resCreateReplacement(IDENT("CModelConfiguration"));
  // The cast yields null for a resource of another class, which the next check catches before
  // anything is dereferenced.
  Ptr<CModelConfiguration> pmc = dynamic_cast<CModelConfiguration *>(prs);
  ASSERT_NE(pmc.Get(), nullptr);
  ASSERT_EQ(pmc->mc_amshMeshes.Count(), 1);
  CMesh *pmsh = pmc->mc_amshMeshes[0].mshi_spMesh.Get();
  ASSERT_NE(pmsh, nullptr);
  // The mesh's own replacement: the cube.
  EXPECT_EQ(pmsh->msh_prmRender->rm_aMeshLODs[0].rml_armsecSections[0].rmsec_amsrfSurfaces[0].rms_ctTriangles, 12);
  EXPECT_NE(pmc->mc_pmahAnimHost, nullptr);
  EXPECT_EQ(pmc->mc_pmahAnimHost->GetOwnerResource(), pmc.Get());
  // The configuration and its mesh are released while their types are still registered; the types
  // and then the registry go afterwards, in the reverse order of their creation.
  pmc = nullptr;
  mdlUnregisterModelType();
  mshUnregisterMeshType();
  resDeleteResourceTypeRegistry();
}

// An editing interface that names each mesh's source.
class CSourceNames : public IEditMeshInterface {
public:
  // Matches the memNew with which the test allocates its edit meshes.
  void Delete(CEditMesh *pem) override { memDeleteObject(pem); }
  void Attach(CEditMesh *, CMesh *) override {}
  BOOL Query(CEditMesh *) override { return FALSE; }
  void Draw(CEditMesh *, ULONG) override {}
  ULONG RayTest(CEditMesh *, void *) override { return 0; }
  // The pointer serves purely as a key. An edit mesh that was never entered gets an empty name,
  // since the map's operator[] inserts one.
  void GetSourceFile(CEditMesh *pem, CString &strFile) override { strFile = sn_astr[pem]; }
  std::map<CEditMesh *, CString> sn_astr;
};

// All meshes end up in one string, each name quoted and separated by a space. The extension is
// replaced by .lwo, or appended when there is none: the dot in "Art/v1.2/Gun" belongs to a folder,
// so the name becomes "Gun.lwo" and is not cut at "v1".
TEST(ModelConfigurationTest, SourceFilesListTheMeshesAsQuotedLwoNames) {
  msht_RegisterMetadata();
  CSourceNames sn;
  IEditMeshInterface *pemiOld = mshSetEditMeshInterface(&sn);
  CMesh *pmsh1 = mct_NewMesh({});
  CMesh *pmsh2 = mct_NewMesh({});
  pmsh1->msh_pemEdit = memNew<CEditMesh>();
  pmsh2->msh_pemEdit = memNew<CEditMesh>();
  sn.sn_astr[pmsh1->msh_pemEdit] = "Art/Hero.max";
  sn.sn_astr[pmsh2->msh_pemEdit] = "Art/v1.2/Gun";
  {
    // The inner block ends the configuration before the previous interface is put back, so edit
    // meshes deleted along with it still go through sn.
    Ptr<CModelConfiguration> pmc = mct_NewConfiguration({pmsh1, pmsh2});
    CStaticStackArray<CString> astr;
    pmc->GetSourceFiles(astr, FALSE);
    ASSERT_EQ(astr.Count(), 1);
    EXPECT_STREQ(astr[0].ConstData(), "\"Art/Hero.lwo\" \"Art/v1.2/Gun.lwo\"");
  }
  mshSetEditMeshInterface(pemiOld);
}

TEST(ModelConfigurationTest, AFileWithABrokenBoxStretchOrOffsetIsRefused) {
  msht_RegisterMetadata();
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  struct Case {
    const char *strWhat;
    // The NaN is passed in because a lambda that captures cannot convert to a plain function
    // pointer. The inverted box ignores it: its values are finite and fail by their order.
    void (*pfBreak)(CModelConfiguration &mc, FLOAT fNaN);
    const char *strMember;
  } cases[] = {
      {"box not finite", [](CModelConfiguration &mc, FLOAT f) { mc.mc_boxBoundingBox.y1 = f; }, "mc_boxBoundingBox"},
      {"box inverted", [](CModelConfiguration &mc, FLOAT) { mc.mc_boxBoundingBox.x0 = 2.0f; }, "mc_boxBoundingBox"},
      {"child stretch", [](CModelConfiguration &mc, FLOAT f) { mc.mc_cmiChildren[0]->mcc_miChild.mi_vStretch.z = f; },
       "mi_vStretch"},
      {"child offset", [](CModelConfiguration &mc, FLOAT f) { mc.mc_cmiChildren[0]->mcc_qvTargetOffset.v.x = f; },
       "mcc_qvTargetOffset"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
    // The child needs no configuration of its own; it is there for the rows that break
    // mc_cmiChildren[0].
    mct_AddChild(pmc, "Child", nullptr);
    // The sound configuration reads back.
    std::string strError;
    {
      const CMetaPointer mp = msht_Read(msht_Write(CModelConfiguration::mdGetStaticType(), pmc.Get()), strError);
      ASSERT_NE(mp.mp_pObject, nullptr) << strError;
      // The untyped pointer is cast to CObject first and then down, as in msht_ReadMesh. The
      // counted reference releases the copy at the end of the block.
      Ptr<CModelConfiguration> pmcRead = static_cast<CModelConfiguration *>(static_cast<CObject *>(mp.mp_pObject));
      EXPECT_EQ(pmcRead->mc_cmiChildren.Count(), 1);
      // The host's owner must be the copy that was read, not the configuration that was written.
      EXPECT_EQ(pmcRead->mc_pmahAnimHost->GetOwnerResource(), pmcRead.Get());
      // The distances were derived after the read: stored as constructed (3e38), an empty model ends at 0.
      EXPECT_EQ(pmcRead->mc_fFadeOutEnd, 0.0f);
    }
    // Breaking one member of a configuration that has just been read back soundly ties the refusal
    // to that member.
    c.pfBreak(*pmc, fNaN);
    // Writing accepts the broken value; the refusal comes from the read. msht_Read sets strError
    // when it catches an exception, so the text searched below is from this read.
    const CMetaPointer mp = msht_Read(msht_Write(CModelConfiguration::mdGetStaticType(), pmc.Get()), strError);
    EXPECT_EQ(mp.mp_pObject, nullptr);
    EXPECT_NE(strError.find(c.strMember), std::string::npos) << strError;
  }
}

} // namespace

namespace {

// Changes reported to the host are added to its owner's count: 3 and then -1 leave 2. The owner is
// already set by construction, without a load.
TEST(ModelConfigurationTest, TheAnimHostsModificationsCountAsTheConfigurations) {
  msht_RegisterMetadata();
  Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
  ASSERT_NE(pmc->mc_pmahAnimHost, nullptr);
  EXPECT_EQ(pmc->mc_pmahAnimHost->GetOwnerResource(), pmc.Get());
  pmc->mc_pmahAnimHost->OnModified(3);
  pmc->mc_pmahAnimHost->OnModified(-1);
  EXPECT_EQ(pmc->GetModification(), 2);
}

} // namespace
