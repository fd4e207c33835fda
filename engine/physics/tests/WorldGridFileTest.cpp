// A world read back from a file keeps its grid settings: the collision grid and the rendering domain's three
// grids come back with the stored subdivision and world size, also when the domains were saved with other
// settings than the world's.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "engine/physics/CollisionDomain.h"
#include "engine/physics/CollisionGrid.h"
#include "engine/physics/tests/PhysicsTestSupport.h"
#include "engine/render/LightGrid.h"
#include "engine/render/RenderableGrid.h"
#include "engine/render/RenderingDomain.h"

#include <gtest/gtest.h>

namespace {

class WorldGridFileTest : public PhysicsWorldFixture {};

Ptr<CWorld> WriteAndRead(CWorld *pwo, BOOL bText) {
  CStream strm;
  strm.OpenMemory();
  md_bSaveAsText = bText;
  mdWriteMetaFile(strm, CWorld::mdGetStaticType(), pwo);
  md_bSaveAsText = FALSE;
  strm.SetPos(0);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pdtDataType != CWorld::mdGetStaticType()) return nullptr;
  return static_cast<CWorld *>(static_cast<CObject *>(mp.mp_pObject));
}

TEST_F(WorldGridFileTest, AWorldReadBackHasTheGridsOfItsStoredSettings) {
  struct Case {
    const char *c_strWhat;
    BOOL c_bApplied; // the settings were applied to the domains before the save
  };
  const Case acases[] = {{"applied", TRUE}, {"changed without applying", FALSE}};
  for (const Case &c : acases) {
    for (BOOL bText : {FALSE, TRUE}) {
      Ptr<CWorld> pwo = memNew<CWorld>();
      pwo->wo_iGridSubdivision = 6;
      pwo->wo_fGridWorldSize = 1024.0f;
      if (c.c_bApplied) pwo->ApplyGridParameters();
      Ptr<CWorld> pwoRead = WriteAndRead(pwo.Get(), bText);
      ASSERT_NE(pwoRead, nullptr) << c.c_strWhat << bText;
      EXPECT_EQ(pwoRead->wo_iGridSubdivision, 6) << c.c_strWhat << bText;
      EXPECT_EQ(pwoRead->wo_fGridWorldSize, 1024.0f) << c.c_strWhat << bText;
      ASSERT_NE(pwoRead->wo_pcdCollision, nullptr) << c.c_strWhat << bText;
      const CCollisionGrid &cg = *pwoRead->wo_pcdCollision->cd_pcgCollisionGrid;
      EXPECT_EQ(cg.cgd_iGridLevels, 6) << c.c_strWhat << bText;
      EXPECT_EQ(cg.cgd_fGridWorldSize, 1024.0f) << c.c_strWhat << bText;
      ASSERT_NE(pwoRead->wo_prdRendering, nullptr) << c.c_strWhat << bText;
      const CRenderingDomain &rd = *pwoRead->wo_prdRendering;
      for (const CGenericGrid2D *pgg : {static_cast<const CGenericGrid2D *>(rd.rd_prgVisGroups),
                                        static_cast<const CGenericGrid2D *>(rd.rd_prgRenderables),
                                        static_cast<const CGenericGrid2D *>(rd.rd_plgLightGrid)}) {
        EXPECT_EQ(pgg->gg_iGridLevels, 6) << c.c_strWhat << bText;
        EXPECT_EQ(pgg->gg_fGridWorldSize, 1024.0f) << c.c_strWhat << bText;
      }
      EXPECT_NE(pwoRead->wo_ppdPhysics, nullptr) << c.c_strWhat << bText;
    }
  }
}

} // namespace
