// The rendering module's start-up: its globals as they are before the entry point, and the order in which
// its services make what they serve when the engine raises the groups.

#include "engine/render/tests/RenderTestSupport.h"

#include "core/meta/Service.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "engine/render/DefaultShader.h"
#include "engine/render/tests/DefaultShaderTestSupport.h"

namespace {

TEST(RenderServicesTest, GlobalsStartEmptyAndAtIdentity) {
  EXPECT_EQ(renPassViewMatrix, Matrix34f::Identity());
  EXPECT_EQ(renPassProjectionMatrix, Matrix44f::Identity());
  EXPECT_EQ(renInverseShader.Get(), nullptr);
  EXPECT_EQ(renDepthShader.Get(), nullptr);
  EXPECT_EQ(renCommandListPool.CountUsed(), 0);
  EXPECT_EQ(renCurrentView, nullptr);
  EXPECT_EQ(renGetCurrentRenderable(), nullptr);
}

TEST(RenderServicesTest, TheApplicationGroupRegistersTheTypesBeforeAnyGraphicsService) {
  rtRegisterMetadata();
  // The core's services below level 11 make the type registry that these fill.
  svcSetGroupRunLevel(IDENT("Group.Application"), 20);
  CResourceTypeInfo rti;
  for (const char *strClass : {"CShader", "CShaderPreset", "CMaterialAttributes"}) {
    EXPECT_TRUE(resGetResourceTypeInfo(strClass, rti, FALSE)) << strClass;
  }
  // The graphics group has not been raised: its services wait for the graphics start-up.
  CService *psvcDefault = svcFindService(IDENT("Service.DefaultShader"));
  ASSERT_NE(psvcDefault, nullptr);
  EXPECT_EQ(psvcDefault->svc_ulFlags & SVCF_RUNNING, 0u);
  EXPECT_EQ(shaDefaultShader.Get(), nullptr);

  svcSetGroupRunLevel(IDENT("Group.Application"), -1);
  EXPECT_EQ(psvcDefault->svc_ulFlags & SVCF_RUNNING, 0u);
}

class RenderServicesGfxTest : public CDefaultShaderFixture {};

TEST_F(RenderServicesGfxTest, RaisingTheGraphicsGroupAgainMakesTheShadersAnew) {
  const IDENT idGfx("Group.GFX");
  svcSetGroupRunLevel(idGfx, 10);
  CShader *pshFirst = shaDefaultShader.Get();
  ASSERT_NE(pshFirst, nullptr);
  const INDEX ctPrograms = INDEX(dstState().rs_astrPrograms.size());
  EXPECT_GT(ctPrograms, 0);
  // Lowered below the services' level: the shader's graphics objects go and the global is null.
  svcSetGroupRunLevel(idGfx, -1);
  EXPECT_EQ(shaDefaultShader.Get(), nullptr);
  EXPECT_EQ(CGfxRecorder::Count("ReleaseProgram"), ctPrograms);
  // Raised again: taken again from the engine's module file, its programs made anew.
  svcSetGroupRunLevel(idGfx, 10);
  EXPECT_EQ(shaDefaultShader.Get(), pshFirst);
  EXPECT_EQ(INDEX(dstState().rs_astrPrograms.size()), 2 * ctPrograms);
  // A shader that cannot be loaded is replaced by it.
  {
    const Ptr<CResource> prs(resCreateReplacement(IDENT("CShader")));
    EXPECT_EQ(prs.Get(), pshFirst);
  }
  svcSetGroupRunLevel(idGfx, -1);
}

} // namespace
