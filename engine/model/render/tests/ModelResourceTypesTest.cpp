// The services that register skeletons and meshes as resource types: their descriptors, the rows they add
// and remove, and the mesh's replacement creator.

#include "core/meta/Service.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "engine/model/Skeleton.h"
#include "engine/model/render/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Each service goes through the same cycle: look up its descriptor, call its start function, read
// the row that adds, call its stop function and see the row gone. The start and stop functions are
// called directly here, so the resource type registry has to be created before the loop and
// deleted after it.
TEST(ModelResourceTypesTest, SkeletonsAndMeshesRegisterTheirRowsWhileTheirServicesRun) {
  msht_RegisterMetadata();
  resCreateResourceTypeRegistry();
  struct Case {
    const char *strService;
    FServiceFunction pfStart;
    FServiceFunction pfStop;
    // In order: the type name used as the lookup key, then the expected group, file mask, class
    // list and singular name.
    const char *astrRow[5];
  };
  const Case cases[] = {
      {"Service.Skeleton", &sklRegisterSkeletonType, &sklUnregisterSkeletonType,
       {"CSkeleton", "Skeleton", "*.skl", "CSkeleton", "Skeleton"}},
      {"Service.Mesh", &mshRegisterMeshType, &mshUnregisterMeshType, {"CMesh", "Meshes", "*.bmf", "CMesh", "Mesh"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strService);
    const CService *psvc = svcFindService(IDENT(c.strService));
    ASSERT_NE(psvc, nullptr);
    EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.Application"));
    EXPECT_EQ(psvc->svc_iRunLevel, 11);
    EXPECT_EQ(psvc->svc_iPriority, 100);
    EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);
    EXPECT_EQ(psvc->svc_pfStart, c.pfStart);
    EXPECT_EQ(psvc->svc_pfStop, c.pfStop);
    c.pfStart();
    CResourceTypeInfo rti;
    ASSERT_TRUE(resGetResourceTypeInfo(c.astrRow[0], rti, FALSE));
    EXPECT_STREQ(rti.rti_strGroup.ConstData(), c.astrRow[1]);
    EXPECT_STREQ(rti.rti_strMask.ConstData(), c.astrRow[2]);
    EXPECT_STREQ(rti.rti_strClasses.ConstData(), c.astrRow[3]);
    EXPECT_STREQ(rti.rti_strSingular.ConstData(), c.astrRow[4]);
    c.pfStop();
    // The lookup has to fail again here, which shows that stopping removes the very row that
    // starting added.
    EXPECT_FALSE(resGetResourceTypeInfo(c.astrRow[0], rti, FALSE));
  }
  resDeleteResourceTypeRegistry();
}

TEST(ModelResourceTypesTest, TheCubeStandsInForAMeshOnlyWhileTheServiceRuns) {
  msht_RegisterMetadata();
  resCreateResourceTypeRegistry();
  mshRegisterMeshType();
  CResource *prs = resCreateReplacement(IDENT("CMesh"));
  CMesh *pmsh = dynamic_cast<CMesh *>(prs);
  ASSERT_NE(pmsh, nullptr);
  ASSERT_NE(pmsh->msh_prmRender, nullptr);
  // A cube has six faces of two triangles each, hence 12, all in the first surface of the first
  // LOD.
  EXPECT_EQ(pmsh->msh_prmRender->rm_aMeshLODs[0].rml_armsecSections[0].rmsec_amsrfSurfaces[0].rms_ctTriangles, 12);
  // The replacement arrives as a raw pointer that nothing here holds a reference to. Taking one
  // reference and dropping it again disposes of it, so pmsh must not be used after the release.
  CSmartObject::AddRef(prs);
  CSmartObject::Release(prs);
  mshUnregisterMeshType();
  // Without its creator a mesh is replaced by a default (empty) mesh.
  CResource *prsDefault = resCreateReplacement(IDENT("CMesh"));
  CMesh *pmshDefault = dynamic_cast<CMesh *>(prsDefault);
  ASSERT_NE(pmshDefault, nullptr);
  EXPECT_EQ(pmshDefault->msh_prmRender, nullptr);
  CSmartObject::AddRef(prsDefault);
  CSmartObject::Release(prsDefault);
  resDeleteResourceTypeRegistry();
}

} // namespace
