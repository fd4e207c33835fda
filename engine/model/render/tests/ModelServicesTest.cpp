// The services of the model modules and their console variables, as the engine's start-up finds them.

#include "core/meta/Globals.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/tests/ModelConfigTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each service is looked up in two ways, by its identifier and by the name of its global variable,
// and both must lead to the same descriptor. The services are only inspected, not started, so this
// test needs no resource type registry.
TEST(ModelServicesTest, TheServicesStandAtTheirGroupsAndLevels) {
  msht_RegisterMetadata();
  struct Case {
    const char *strService;
    const char *strGlobal;
    const char *strGroup;
    INDEX iLevel;
    FServiceFunction pfStart, pfStop;
  } cases[] = {
      {"Service.Skeleton", "_svc_Skeleton", "Group.Application", 11, &sklRegisterSkeletonType,
       &sklUnregisterSkeletonType},
      {"Service.ModelConfig", "_svc_ModelConfig", "Group.Application", 11, &mdlRegisterModelType,
       &mdlUnregisterModelType},
      {"Service.ModelShadow", "_svc_ModelShadow", "Group.GFX", 2, &mdlStartModelShadows, &mdlEndModelShadows},
      {"Service.ModelCache", "_svc_ModelCache", "Group.Application", 11, &mdlStartModelCache, &mdlEndModelCache},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strService);
    const CService *psvc = svcFindService(IDENT(c.strService));
    ASSERT_NE(psvc, nullptr);
    EXPECT_EQ(psvc->svc_idGroup, IDENT(c.strGroup));
    EXPECT_EQ(psvc->svc_iRunLevel, c.iLevel);
    EXPECT_EQ(psvc->svc_iPriority, 100);
    // The running bit is masked out because it tells the service's current state, not how it was
    // declared. Every other flag must be clear.
    EXPECT_EQ(psvc->svc_ulFlags & ~SVCF_RUNNING, 0u);
    EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);
    EXPECT_EQ(psvc->svc_pfStart, c.pfStart);
    EXPECT_EQ(psvc->svc_pfStop, c.pfStop);
    const CMetaGlobal *pmg = mdFindGlobal(c.strGlobal);
    ASSERT_NE(pmg, nullptr);
    EXPECT_EQ(pmg->mg_pAddress, psvc);
  }
}

// The type is looked up before the start, while registered and after the stop, so a row left over
// from elsewhere would fail the first check.
TEST(ModelServicesTest, ModelFilesAreAKnownTypeOnlyWhileTheServiceRuns) {
  msht_RegisterMetadata();
  resCreateResourceTypeRegistry();
  CResourceTypeInfo rti;
  EXPECT_FALSE(resGetResourceTypeInfo("CModelConfiguration", rti, FALSE));
  mdlRegisterModelType();
  ASSERT_TRUE(resGetResourceTypeInfo("CModelConfiguration", rti, FALSE));
  EXPECT_STREQ(rti.rti_strGroup.ConstData(), "Models");
  EXPECT_STREQ(rti.rti_strMask.ConstData(), "*.mdl");
  EXPECT_STREQ(rti.rti_strClasses.ConstData(), "CModelConfiguration");
  EXPECT_STREQ(rti.rti_strSingular.ConstData(), "Model");
  mdlUnregisterModelType();
  EXPECT_FALSE(resGetResourceTypeInfo("CModelConfiguration", rti, FALSE));
  // Without its creator the replacement is a bare configuration: no mesh, even while meshes have theirs.
  mshRegisterMeshType();
  CResource *prs = resCreateReplacement(IDENT("CModelConfiguration"));
  Ptr<CModelConfiguration> pmc = dynamic_cast<CModelConfiguration *>(prs);
  ASSERT_NE(pmc.Get(), nullptr);
  EXPECT_EQ(pmc->mc_amshMeshes.Count(), 0);
  // Clearing the pointer drops this test's reference to the replacement while the mesh type and
  // the registry still exist; left to the end of the scope, that would happen after both are gone.
  pmc = nullptr;
  mshUnregisterMeshType();
  resDeleteResourceTypeRegistry();
}

// The values are read from the live variables, so the test also relies on nothing in the same
// process having left one changed. ModelShadowTest, for instance, puts shd_fClipOffset back in its
// TearDown.
TEST(ModelServicesTest, TheConsoleVariablesHoldTheirDefaultsAndFlags) {
  msht_RegisterMetadata();
  struct Case {
    const char *strName;
    const char *strType;
    // Wide enough to hold either type exactly. The clip offset is written as 0.1f because the
    // variable is a FLOAT: widened, it equals 0.1f but not the double 0.1, and the comparison
    // below is exact.
    DOUBLE dDefault;
    ULONG ulFlags;
  } cases[] = {
      {"shd_bShowPolys", "BOOL", 0, 2},          {"shd_bShowLightbox", "BOOL", 0, 2},
      {"shd_fClipOffset", "FLOAT", 0.1f, 6},     {"mdl_iMaxWeightsPerVertex", "INDEX", 2, 6},
      {"mdl_bHardwareSkinning", "BOOL", 1, 6},   {"mdl_bAllowAnimations", "BOOL", 1, 2},
      {"mdl_bAllowRendering", "BOOL", 1, 2},     {"mdl_bCacheAnimations", "BOOL", 1, 6},
      {"mdl_ctMaxCachedModels", "INDEX", 64, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    const CMetaGlobal *pmg = mdFindGlobal(c.strName);
    ASSERT_NE(pmg, nullptr);
    EXPECT_EQ(pmg->mg_ulFlags, c.ulFlags);
    EXPECT_STREQ(pmg->mg_tpType.GetName().ConstData(), c.strType);
    // The address carries no type, so the type name in the table decides how it is read. BOOL
    // variables go through the INDEX branch, which works only while BOOL and INDEX share size and
    // representation.
    const DOUBLE dValue = std::strcmp(c.strType, "FLOAT") == 0 ? DOUBLE(*static_cast<const FLOAT *>(pmg->mg_pAddress))
                                                              : DOUBLE(*static_cast<const INDEX *>(pmg->mg_pAddress));
    EXPECT_EQ(dValue, c.dDefault);
  }
}

} // namespace
