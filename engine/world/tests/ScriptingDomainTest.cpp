// Scripting domains: each owns a state manager, which forgets an entity when the entity is deleted; steppers
// made through the metadata start without an entity and at precedence 0.

#include "core/meta/TypeTable.h"
#include "engine/script/StateMachine.h"
#include "engine/world/ScriptingDomain.h"
#include "engine/world/World.h"
#include "engine/world/tests/EntityTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptingDomainTest, StepperArraysMadeThroughTheMetadataStartEmpty) {
  wtRegisterMetadata();
  const CMetaPointer mp = mdtNewArray(CEntityStepper::mdGetStaticType(), 3);
  ASSERT_NE(mp.mp_pObject, nullptr);
  const CEntityStepper *pes = static_cast<const CEntityStepper *>(mp.mp_pObject);
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_TRUE(pes[i].es_henEntity.IsNull()) << i;
    EXPECT_EQ(pes[i].es_iPrecedence, 0) << i;
  }
  // The object pointer alone does not tell the element type, so the type from the meta pointer
  // goes along with it.
  mdtDeleteArray(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST(ScriptingDomainTest, DeletingAnEntityMakesTheWorldsStateManagerForgetIt) {
  wtRegisterMetadata();
  Ptr<CWorld> pwo = memNew<CWorld>();
  // Must come before the records are added: they join the current world, and stmGetStateManager
  // answers with that world's manager.
  wldSetCurrentWorld(pwo);
  CWtProperties *pepKept = wtNewRecord("kept");
  CWtProperties *pepGone = wtNewRecord("gone");
  for (CWtProperties *pep : {pepKept, pepGone}) {
    wldAddProperties(pep, TRUE);
    CreateEntityFromProperties(pep);
  }
  CStateManager *pstm = pwo->wo_psdScripting->sd_pstmStateManager;
  ASSERT_EQ(stmGetStateManager(), pstm);
  for (CWtProperties *pep : {pepKept, pepGone}) {
    CEntity *pen = pep->ep_penEntity;
    // Both entities get an entry, so the deletion below can be seen to remove one and spare the
    // other.
    pstm->Schedule(hdlGetHandle(pen), pen->mdGetDataType(), pen->mdGetDataType(), Time{100}, 0, 0);
  }
  // Handles are read while both entities exist; after the deletion pepGone can no longer be
  // followed to its entity.
  const ULONG ulGone = hdlGetHandle(pepGone->ep_penEntity);
  const ULONG ulKept = hdlGetHandle(pepKept->ep_penEntity);
  CDataType *pdt = CWtEntity::mdGetStaticType();
  entDeleteProperties(pepGone);
  // A negative index means no entry. The same lookup succeeding for the kept entity shows that the
  // handle and type do find entries, so the miss is a real removal.
  EXPECT_LT(pstm->stm_enlEntries.FindEntry(ulGone, pdt), 0);
  EXPECT_GE(pstm->stm_enlEntries.FindEntry(ulKept, pdt), 0);
  wldSetCurrentWorld(nullptr);
  EXPECT_EQ(stmGetStateManager(), nullptr);
}

} // namespace
