// Entities and property records: re-parenting with its cycle refusal, re-creating entities and re-applying
// the records that refer to them, deleting records, the client-side deletion warning, and records whose
// class makes no entity.

#include "core/base/Exception.h"
#include "core/testing/LogWatch.h"
#include "engine/model/AnimClock.h"
#include "engine/world/PointerPairTable.h"
#include "engine/world/World.h"
#include "engine/world/tests/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each test gets a world of its own, made current before any record is added, because
// wldAddProperties reaches the world only through the current one and answers -1 without it.
class EntityTest : public ::testing::Test {
protected:
  void SetUp() override {
    wtRegisterMetadata();
    wtJournal().clear();
    et_pwo = memNew<CWorld>();
    wldSetCurrentWorld(et_pwo);
  }
  // The hooks are emptied first, so whatever goes with the world reaches none of a test's lambdas.
  // The world stops being current before the fixture drops its pointer to it.
  void TearDown() override {
    entGetNetworkHooks() = CEntityNetworkHooks();
    wldSetCurrentWorld(nullptr);
    et_pwo = nullptr;
  }
  // The record is added as a root, so fX is both its relative and its absolute x until SetParent
  // rewrites the placement.
  CWtProperties *AddRecord(const char *strName, FLOAT fX = 0.0f) {
    CWtProperties *pep = wtNewRecord(strName, fX);
    wldAddProperties(pep, TRUE);
    return pep;
  }
  // Compares whole messages, so the text handed in must end with the line break that the log call
  // wrote.
  static bool Logged(const CLogWatch &lw, const std::string &str) {
    const std::vector<std::string> astr = lw.Texts();
    return std::find(astr.begin(), astr.end(), str) != astr.end();
  }
  // The records that refer to pep, by name, as the reference table has them.
  std::vector<std::string> Referrers(CEntityProperties *pep) {
    // In each pair the referring record comes first and the one referred to second. The names are
    // sorted below, so expectations do not hang on the table's own order.
    CStaticStackArray<void *> ap;
    et_pwo->wo_pptReferences->GetFirstsBySecond(pep, ap);
    std::vector<std::string> astr;
    for (INDEX i = 0; i < ap.Count(); i++) {
      astr.push_back(static_cast<CEntityProperties *>(ap[i])->ep_strName.ConstData());
    }
    std::sort(astr.begin(), astr.end());
    return astr;
  }
  Ptr<CWorld> et_pwo;
};

TEST_F(EntityTest, ReparentingUnderItsOwnDescendantIsRefused) {
  // root at x 1; child at 2 under it (absolute 3); grandchild at 4 under the child (absolute 7).
  CWtProperties *pepRoot = AddRecord("root", 1.0f);
  CWtProperties *pepChild = AddRecord("child", 3.0f);
  CWtProperties *pepGrand = AddRecord("grand", 7.0f);
  pepChild->SetParent(pepRoot);
  pepGrand->SetParent(pepChild);
  // SetParent changes the relative placement to keep the absolute one: 3 - 1 = 2 for the child and
  // 7 - 3 = 4 for the grandchild.
  EXPECT_EQ(pepChild->ep_qvPlacement.v.x, 2.0f);
  EXPECT_EQ(pepGrand->ep_qvPlacement.v.x, 4.0f);
  // Under its grandchild, its child, itself: each refused, the root stays a root where it stood.
  for (CWtProperties *pepNewParent : {pepGrand, pepChild, pepRoot}) {
    pepRoot->SetParent(pepNewParent);
    EXPECT_EQ(pepRoot->ep_pepParent, nullptr) << pepNewParent->ep_strName.ConstData();
    EXPECT_EQ(pepRoot->ep_qvPlacement.v.x, 1.0f);
    EXPECT_EQ(pepGrand->GetAbsolutePlacement().v.x, 7.0f);
    EXPECT_TRUE(IsDescendantOf(pepGrand, pepRoot));
  }
  // A middle record moved to a root keeps its absolute placement, and its old parent forgets it.
  pepChild->SetParent(nullptr);
  // The child's own x becomes 1 + 2 = 3, while the grandchild keeps its 4 below it, so its
  // absolute x is still 3 + 4 = 7.
  EXPECT_EQ(pepChild->ep_qvPlacement.v.x, 3.0f);
  EXPECT_EQ(pepRoot->ep_pepFirstChild, nullptr);
  EXPECT_EQ(pepGrand->GetAbsolutePlacement().v.x, 7.0f);
}

TEST_F(EntityTest, APlacementUnderARotatedParentKeepsItsAbsolutePosition) {
  CWtProperties *pepParent = AddRecord("parent", 5.0f);
  // A quarter turn about y: x goes to -z.
  const FLOAT f = 0.70710678f;
  // Half the angle goes into the quaternion: sin 45 and cos 45 are both 0.70710678, here as y and
  // as w, which is the last component.
  pepParent->ep_qvPlacement.q = Quaternion4f{0.0f, f, 0.0f, f};
  CWtProperties *pepChild = AddRecord("child", 6.0f);
  pepChild->SetParent(pepParent);
  // Absolute (6, 0, 0) is (1, 0, 0) from the parent's origin; turned back it is (0, 0, 1) in its frame.
  EXPECT_NEAR(pepChild->ep_qvPlacement.v.x, 0.0f, 1e-5f);
  EXPECT_NEAR(pepChild->ep_qvPlacement.v.z, 1.0f, 1e-5f);
  // The way back: the parent's turn takes (0, 0, 1) to (1, 0, 0), and its origin at x 5 makes that
  // 6.
  const QuatVect qv = pepChild->GetAbsolutePlacement();
  EXPECT_NEAR(qv.v.x, 6.0f, 1e-5f);
  EXPECT_NEAR(qv.v.z, 0.0f, 1e-5f);
}

TEST_F(EntityTest, ReparentingRecreatesTheEntityAndReappliesItsReferrers) {
  CWtProperties *pepTarget = AddRecord("target");
  CWtProperties *pepUser = AddRecord("user");
  CWtProperties *pepParent = AddRecord("parent");
  pepUser->wp_pepTarget = pepTarget;
  CreateEntityFromProperties(pepTarget);
  CreateEntityFromProperties(pepUser);
  CreateEntityFromProperties(pepParent);
  // The reference was set by plain assignment after the record had been added, so it is the
  // creation of the user's entity that brings the pair into the table.
  EXPECT_EQ(Referrers(pepTarget), std::vector<std::string>({"user"}));
  CEntity *penOld = pepTarget->ep_penEntity;
  ASSERT_NE(penOld, nullptr);
  wtJournal().clear();
  pepTarget->SetParent(pepParent);
  // The old entity goes before its replacement is made. The user's record is applied again last,
  // once the new entity of its target exists; the new parent is not touched.
  EXPECT_EQ(wtJournal(), std::vector<std::string>({"delete", "create target", "apply target", "apply user"}));
  ASSERT_NE(pepTarget->ep_penEntity, nullptr);
  EXPECT_EQ(pepTarget->ep_penEntity->en_ulEntityID, pepTarget->ep_ulEntityID);
  EXPECT_EQ(et_pwo->wo_cenEntities.Count(), 3);
}

TEST_F(EntityTest, DeletingARecordDropsItsPairsOnBothSidesAndFreesItsChildren) {
  CWtProperties *pepA = AddRecord("a");
  CWtProperties *pepB = AddRecord("b", 2.0f);
  CWtProperties *pepC = AddRecord("c", 5.0f);
  pepA->wp_pepTarget = pepB;
  pepB->wp_pepTarget = pepC;
  pepC->SetParent(pepB);
  for (CWtProperties *pep : {pepA, pepB, pepC}) CreateEntityFromProperties(pep);
  // The record c counts as a referrer of b through its parent link, since its wp_pepTarget is
  // null.
  ASSERT_EQ(Referrers(pepB), std::vector<std::string>({"a", "c"}));
  ASSERT_EQ(Referrers(pepC), std::vector<std::string>({"b"}));
  // Clears the member so that no living record points at the deleted one. Plain assignment does
  // not reach the table, so the pair of a and b is still there for the deletion to drop.
  pepA->wp_pepTarget = nullptr;
  entDeleteProperties(pepB);
  EXPECT_EQ(Referrers(pepC), std::vector<std::string>());
  CStaticStackArray<void *> ap;
  // The address of the deleted record serves only as the key of the lookup.
  et_pwo->wo_pptReferences->GetFirstsBySecond(pepB, ap);
  EXPECT_EQ(ap.Count(), 0);
  // The child is a root at the place it stood.
  EXPECT_EQ(pepC->ep_pepParent, nullptr);
  // Under b the child's x was 5 - 2 = 3; as a root it takes its absolute 5 again.
  EXPECT_EQ(pepC->ep_qvPlacement.v.x, 5.0f);
  EXPECT_EQ(et_pwo->wo_cepProperties.Count(), 2);
  EXPECT_EQ(et_pwo->wo_cenEntities.Count(), 2);
}

// One row of the deletion table. A warning is due only when a client deletes a dynamic entity and
// neither the entity's flag nor the global switch allows it.
struct ClientDeleteCase {
  const char *cd_strWhat;
  BOOL cd_bClient;
  ENetBehavior cd_eNet;
  ULONG cd_ulFlags;
  BOOL cd_bAllowAll;
  bool cd_bWarned;
};

// The hook lambdas capture nothing, so they read the side and count the calls through these two
// variables.
BOOL _bClient = FALSE;
INDEX _ctServerDeletes = 0;

TEST_F(EntityTest, AClientDeletingADynamicEntityIsWarnedUnlessAllowed) {
  const ClientDeleteCase acases[] = {
      {"client, dynamic", TRUE, NEB_DYNAMIC, ENF_NONE, FALSE, true},
      {"client, dynamic, allowed by flag", TRUE, NEB_DYNAMIC, ENF_ALLOW_CLIENT_DELETE, FALSE, false},
      {"client, dynamic, allowed for all", TRUE, NEB_DYNAMIC, ENF_NONE, TRUE, false},
      {"client, static", TRUE, NEB_STATIC, ENF_NONE, FALSE, false},
      {"server, dynamic", FALSE, NEB_DYNAMIC, ENF_NONE, FALSE, false},
  };
  entGetNetworkHooks().enh_pfIsClientSide = [] { return _bClient; };
  entGetNetworkHooks().enh_pfIsServerSide = [] { return BOOL(!_bClient); };
  entGetNetworkHooks().enh_pfEntityDeleted = [](CEntity *) { _ctServerDeletes++; };
  for (const ClientDeleteCase &cd : acases) {
    CWtProperties *pep = AddRecord("net");
    CreateEntityFromProperties(pep);
    CWtEntity *pen = static_cast<CWtEntity *>(pep->ep_penEntity);
    ASSERT_NE(pen, nullptr);
    // GetNetBehavior answers straight from we_eNet, so the row's behaviour can be put on the
    // finished entity just before it is deleted.
    pen->we_eNet = cd.cd_eNet;
    pen->en_ulFlags = cd.cd_ulFlags;
    _bClient = cd.cd_bClient;
    ent_bAllowClientDelete = cd.cd_bAllowAll;
    _ctServerDeletes = 0;
    CLogWatch lw;
    entDeleteProperties(pep);
    // Put back at once, because the switch is global and a failed ASSERT in the next row would
    // leave the test early.
    ent_bAllowClientDelete = FALSE;
    EXPECT_EQ(Logged(lw, "Client is deleting a NEB_DYNAMIC entity of type CWtEntity.\n"), cd.cd_bWarned)
        << cd.cd_strWhat;
    // The deletion hook runs on the server side only: once there, and not for a client even when
    // its deletion is allowed. A warned deletion still goes through, as the empty entity list
    // shows.
    EXPECT_EQ(_ctServerDeletes, cd.cd_bClient ? 0 : 1) << cd.cd_strWhat;
    EXPECT_EQ(et_pwo->wo_cenEntities.Count(), 0) << cd.cd_strWhat;
  }
}

TEST_F(EntityTest, ARecordWhoseClassMakesNoEntityGetsNoneAndAnError) {
  CEntityClass *pec = memNew<CEntityClass>();
  // This reference keeps the class alive after the record has gone, so its counter can still be
  // read at the end.
  Ptr<CEntityClass> pecHold = pec;
  pec->ec_pdtEntity = CEntity::mdGetStaticType(); // abstract: nothing can be made of it
  pec->ec_pdtProperties = CWtProperties::mdGetStaticType();
  CEntityProperties *pep = pec->CreateProperties();
  ASSERT_NE(pep, nullptr);
  pep->ep_strName = "broken";
  wldAddProperties(pep, TRUE);
  CLogWatch lw;
  CreateEntityFromProperties(pep);
  EXPECT_EQ(pep->ep_penEntity, nullptr);
  EXPECT_EQ(et_pwo->wo_cenEntities.Count(), 0);
  EXPECT_TRUE(Logged(lw, "Entity \"broken\" has a class that makes no entity; it is left without one.\n"));
  // The record's reference on its class goes with it.
  const SLONG slBefore = pec->so_slReferences;
  entDeleteProperties(pep);
  // The count is expected to fall by two as the record is deleted.
  EXPECT_EQ(pec->so_slReferences, slBefore - 2);
}

TEST_F(EntityTest, ARecordWithoutAClassIsRepairedFromItsType) {
  CWtProperties *pep = AddRecord("classless");
  pep->ep_pecClass = nullptr;
  CLogWatch lw;
  CreateEntityFromProperties(pep);
  // The class can be found from the record's type because wtGetClass tied it to both the entity
  // type and the record type.
  EXPECT_EQ(pep->ep_pecClass.Get(), wtGetClass());
  EXPECT_NE(pep->ep_penEntity, nullptr);
  EXPECT_TRUE(Logged(lw, "Invaild ep_pecClass pointer saved. Please report.\n"));
}

} // namespace

namespace {

TEST_F(EntityTest, AnEntityIsInitialisedWithTheAnimationClockAtZeroAndTheClockIsPutBack) {
  struct Case {
    const char *strName;
    bool bThrows;
  };
  const Case cases[] = {{"plain", false}, {"failing", true}};
  for (const Case &c : cases) {
    const Time tmBefore = Time::FromWholeSeconds(7);
    aniSetAnimationTime(tmBefore);
    // A value that is neither 0 nor 7 seconds, so the check for zero below fails if OnCreate never
    // ran. The record named "failing" notes the clock before it throws, so the check holds for
    // both cases.
    wtClockAtCreate() = Time::FromWholeSeconds(99);
    CWtProperties *pep = AddRecord(c.strName);
    bool bThrown = false;
    try {
      CreateEntityFromProperties(pep);
    } catch (const CException &) {
      bThrown = true;
    }
    EXPECT_EQ(bThrown, c.bThrows) << c.strName;
    EXPECT_EQ(wtClockAtCreate(), Time{}) << c.strName;
    // The clock must be back at 7 seconds even when the creation was left by an exception.
    EXPECT_EQ(mdlAnimationTime, tmBefore) << c.strName;
  }
  aniSetAnimationTime(Time{});
}

} // namespace
