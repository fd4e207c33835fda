// Worlds: defaults, the current world and its state manager, records and entity IDs, saving, finalising for
// platforms, destruction, and the service that registers the type.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/LogWatch.h"
#include "engine/macro/MacroInterpreter.h"
#include "engine/script/StateMachine.h"
#include "engine/world/Simulation.h"
#include "engine/world/PointerPairTable.h"
#include "engine/world/ScriptingDomain.h"
#include "engine/world/World.h"
#include "engine/world/tests/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class WorldTest : public ::testing::Test {
protected:
  void SetUp() override {
    wtRegisterMetadata();
    wtJournal().clear();
    wt_pwo = memNew<CWorld>();
    wldSetCurrentWorld(wt_pwo);
  }
  void TearDown() override {
    wldSetCurrentWorld(nullptr);
    wt_pwo = nullptr;
  }
  CWtProperties *AddRecord(const char *strName, FLOAT fX = 0.0f) {
    CWtProperties *pep = wtNewRecord(strName, fX);
    wldAddProperties(pep, FALSE);
    return pep;
  }
  static bool Logged(const CLogWatch &lw, const std::string &str) {
    const std::vector<std::string> astr = lw.Texts();
    return std::find(astr.begin(), astr.end(), str) != astr.end();
  }
  Ptr<CWorld> wt_pwo;
};

TEST_F(WorldTest, ANewWorldHasItsDefaultsAndHandsOutIDZeroFirst) {
  CWorld &wo = *wt_pwo;
  EXPECT_EQ(wo.wo_vGravity.y, -30.0f);
  EXPECT_EQ(wo.wo_vGravity.x, 0.0f);
  EXPECT_EQ(wo.wo_vDampingCoeff, 0.5f);
  EXPECT_EQ(wo.wo_iGridSubdivision, 12);
  EXPECT_EQ(wo.wo_fGridWorldSize, 4096.0f);
  EXPECT_EQ(wo.wo_ulSaveCounter, 1u);
  EXPECT_NE(wo.wo_psdScripting, nullptr);
  EXPECT_NE(wo.wo_pmdMacro, nullptr);
  // No area made rendering or sound domains in this program: their members stay empty.
  EXPECT_EQ(wo.wo_prdRendering, nullptr);
  EXPECT_EQ(wo.wo_psslSoundList, nullptr);

  CWtProperties *pepA = wtNewRecord("a");
  CWtProperties *pepB = wtNewRecord("b");
  EXPECT_EQ(wldAddProperties(pepA, TRUE), 0);
  EXPECT_EQ(wldAddProperties(pepB, TRUE), 1);
  EXPECT_EQ(pepA->ep_ulEntityID, 0u);
  EXPECT_EQ(pepB->ep_ulEntityID, 1u);
  // Already held: its index, and no new ID.
  EXPECT_EQ(wldAddProperties(pepA, TRUE), 0);
  EXPECT_EQ(wo.wo_ulEntityID, 1u);
}

TEST_F(WorldTest, AHiddenRecordIsFoundWhereItIs) {
  CWtProperties *pep = wtNewRecord("hidden");
  wt_pwo->wo_cepHidden.Add(pep);
  AddRecord("shown");
  EXPECT_EQ(wldAddProperties(pep, TRUE), 0);
  EXPECT_EQ(wt_pwo->wo_cepProperties.Count(), 1);
  EXPECT_EQ(pep->ep_ulEntityID, 0xFFFFFFFFu);
}

TEST_F(WorldTest, WithoutAWorldTheGettersAreNullAndNothingIsAdded) {
  wldSetCurrentWorld(nullptr);
  EXPECT_EQ(wldGetCurrentWorld(), nullptr);
  EXPECT_EQ(wldGetSoundSyncList(), nullptr);
  EXPECT_EQ(wldGetVibroSyncList(), nullptr);
  EXPECT_EQ(stmGetStateManager(), nullptr);
  CWtProperties *pep = wtNewRecord("lost");
  EXPECT_EQ(wldAddProperties(pep, TRUE), -1);
  EXPECT_EQ(pep->ep_ulEntityID, 0xFFFFFFFFu);
  entDeleteProperties(pep);
}

TEST_F(WorldTest, MakingAWorldCurrentActivatesItsStateManager) {
  Ptr<CWorld> pwoOther = memNew<CWorld>();
  ASSERT_NE(pwoOther->wo_psdScripting->sd_pstmStateManager, wt_pwo->wo_psdScripting->sd_pstmStateManager);
  EXPECT_EQ(stmGetStateManager(), wt_pwo->wo_psdScripting->sd_pstmStateManager);
  wldSetCurrentWorld(pwoOther);
  EXPECT_EQ(wldGetCurrentWorld(), pwoOther.Get());
  EXPECT_EQ(stmGetStateManager(), pwoOther->wo_psdScripting->sd_pstmStateManager);
  wldSetCurrentWorld(wt_pwo);
  EXPECT_EQ(stmGetStateManager(), wt_pwo->wo_psdScripting->sd_pstmStateManager);
  // Destroying a world that is not current leaves the current one and its manager in place.
  pwoOther = nullptr;
  EXPECT_EQ(wldGetCurrentWorld(), wt_pwo.Get());
  EXPECT_EQ(stmGetStateManager(), wt_pwo->wo_psdScripting->sd_pstmStateManager);
}

TEST_F(WorldTest, MacrosAndTheSimulationReachTheCurrentWorld) {
  EXPECT_EQ(macGetCurrentDomain(), wt_pwo->wo_pmdMacro);
  EXPECT_EQ(macGetSimulationTime().value, 0);
  CSimulation *psim = memNew<CSimulation>();
  simSetCurrentSimulation(psim);
  psim->sim_tmCurrent.value = 0x300000000LL; // three seconds
  EXPECT_EQ(macGetSimulationTime().value, 0x300000000LL);
  // Destroying the current simulation leaves no world current.
  memDelete(psim);
  EXPECT_EQ(wldGetCurrentWorld(), nullptr);
  EXPECT_EQ(macGetCurrentDomain(), nullptr);
  EXPECT_EQ(stmGetStateManager(), nullptr);
}

class CCountingListener : public CWorldListener {
public:
  INDEX cl_ctCalls = 0;
  void OnWorldWithoutInfo() override { cl_ctCalls++; }
};

TEST_F(WorldTest, TheListenerHearsOfAFileWorldWithoutInformationEntity) {
  Ptr<CCountingListener> pcl = memNew<CCountingListener>();
  wldSetWorldListener(pcl);
  // Not in a file: nothing to tell.
  Ptr<CWorld> pwoLoose = memNew<CWorld>();
  wldSetCurrentWorld(pwoLoose);
  EXPECT_EQ(pcl->cl_ctCalls, 0);
  CResourceFile *prf = memNew<CResourceFile>();
  Ptr<CWorld> pwoFile = memNew<CWorld>();
  prf->AddResource(pwoFile);
  wldSetCurrentWorld(pwoFile);
  EXPECT_EQ(pcl->cl_ctCalls, 1);
  wldSetCurrentWorld(nullptr);
  EXPECT_EQ(pcl->cl_ctCalls, 1);
  wldSetWorldListener(nullptr);
  pwoFile = nullptr;
  memDeleteObject(prf);
}

TEST_F(WorldTest, EverySaveRaisesTheCounterInBothForms) {
  for (BOOL bText : {FALSE, TRUE}) {
    Ptr<CWorld> pwo = memNew<CWorld>();
    wt_pwo->wo_iGridSubdivision = 7;
    pwo->wo_iGridSubdivision = 7;
    CStream strm;
    md_bSaveAsText = bText;
    for (INDEX iSave = 0; iSave < 2; iSave++) {
      strm.OpenMemory();
      mdWriteMetaFile(strm, CWorld::mdGetStaticType(), pwo.Get());
    }
    md_bSaveAsText = FALSE;
    EXPECT_EQ(pwo->wo_ulSaveCounter, 3u) << bText;
    strm.SetPos(0);
    const CMetaPointer mp = mdReadMetaStream(strm);
    ASSERT_EQ(mp.mp_pdtDataType, CWorld::mdGetStaticType()) << bText;
    Ptr<CWorld> pwoRead = static_cast<CWorld *>(static_cast<CObject *>(mp.mp_pObject));
    // The second write carried the counter as it stood after its own raise.
    EXPECT_EQ(pwoRead->wo_ulSaveCounter, 3u) << bText;
    EXPECT_EQ(pwoRead->wo_iGridSubdivision, 7) << bText;
    EXPECT_NE(pwoRead->wo_psdScripting, nullptr) << bText;
  }
}

// Turns the editor-data switch on (or off) for a scope, as an editor process has it, and back when it ends.
class CEditorDataSwitch {
public:
  explicit CEditorDataSwitch(BOOL bOn) : eds_bOld(md_bEditorData) { md_bEditorData = bOn; }
  ~CEditorDataSwitch() { md_bEditorData = eds_bOld; }
  CEditorDataSwitch(const CEditorDataSwitch &) = delete;
  CEditorDataSwitch &operator=(const CEditorDataSwitch &) = delete;

private:
  BOOL eds_bOld;
};

// What a read world holds, in a form a test compares at once: each record's name and its parent's name
// ("-" for a root), visible ones first, then "hidden:" ones.
std::vector<std::string> RecordTree(const CWorld &wo) {
  std::vector<std::string> astr;
  auto Add = [&](const CDynamicContainer<CEntityProperties> &c, const char *strPrefix) {
    for (INDEX i = 0; i < c.Count(); i++) {
      const CEntityProperties *pep = c[i];
      astr.push_back(std::string(strPrefix) + pep->ep_strName.ConstData() + "<" +
                     (pep->ep_pepParent != nullptr ? pep->ep_pepParent->ep_strName.ConstData() : "-"));
    }
  };
  Add(wo.wo_cepProperties, "");
  Add(wo.wo_cepHidden, "hidden:");
  return astr;
}

// Writes the world to memory with the switches given and reads it back with the editor-data switch as
// given; null when the file's root is no world.
Ptr<CWorld> WriteAndRead(CWorld *pwo, BOOL bText, BOOL bEditorWrite, BOOL bStrip, BOOL bEditorRead) {
  CStream strm;
  strm.OpenMemory();
  {
    CEditorDataSwitch eds(bEditorWrite);
    md_bSaveAsText = bText;
    md_bStripEditData = bStrip;
    mdWriteMetaFile(strm, CWorld::mdGetStaticType(), pwo);
    md_bSaveAsText = FALSE;
    md_bStripEditData = FALSE;
  }
  strm.SetPos(0);
  CEditorDataSwitch eds(bEditorRead);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pdtDataType != CWorld::mdGetStaticType()) return nullptr;
  return static_cast<CWorld *>(static_cast<CObject *>(mp.mp_pObject));
}

TEST_F(WorldTest, AWorldWithRecordsRoundTripsInBothFormsWhileEditorDataIsKept) {
  // A chain root > child > grandchild, a second root, and a hidden record under the root.
  CWtProperties *pepRoot = AddRecord("root", 10.0f);
  CWtProperties *pepChild = AddRecord("child");
  pepChild->SetParent(pepRoot);
  pepChild->ep_qvPlacement.v.x = 3.0f;
  CWtProperties *pepGrand = AddRecord("grand");
  pepGrand->SetParent(pepChild);
  pepGrand->ep_qvPlacement.v.x = 1.0f;
  CWtProperties *pepOther = AddRecord("other", -5.0f);
  pepOther->wp_pepTarget = pepGrand;
  CWtProperties *pepHidden = wtNewRecord("ghost");
  wt_pwo->wo_cepHidden.Add(pepHidden);
  pepHidden->SetParent(pepRoot);
  pepHidden->ep_qvPlacement.v.x = 2.0f;
  pepHidden->ep_ulEntityID = 77;
  wt_pwo->wo_iGridSubdivision = 9;
  const std::vector<std::string> astrTree = {"root<-", "child<root", "grand<child", "other<-", "hidden:ghost<root"};
  ASSERT_EQ(RecordTree(*wt_pwo), astrTree);

  for (BOOL bText : {FALSE, TRUE}) {
    Ptr<CWorld> pwoRead = WriteAndRead(wt_pwo.Get(), bText, TRUE, FALSE, TRUE);
    ASSERT_NE(pwoRead, nullptr) << bText;
    EXPECT_EQ(RecordTree(*pwoRead), astrTree) << bText;
    EXPECT_EQ(pwoRead->wo_iGridSubdivision, 9) << bText;
    ASSERT_EQ(pwoRead->wo_cepProperties.Count(), 4) << bText;
    ASSERT_EQ(pwoRead->wo_cepHidden.Count(), 1) << bText;
    CEntityProperties *pepRootRead = pwoRead->wo_cepProperties[0];
    CEntityProperties *pepChildRead = pwoRead->wo_cepProperties[1];
    CEntityProperties *pepGrandRead = pwoRead->wo_cepProperties[2];
    CEntityProperties *pepGhostRead = pwoRead->wo_cepHidden[0];
    // The child lists come back as they were: the newest child first.
    EXPECT_EQ(pepRootRead->ep_pepFirstChild, pepGhostRead) << bText;
    EXPECT_EQ(pepGhostRead->ep_pepNextSibling, pepChildRead) << bText;
    EXPECT_EQ(pepChildRead->ep_pepFirstChild, pepGrandRead) << bText;
    // 10 + 3 + 1 along the chain; the hidden record 10 + 2.
    EXPECT_EQ(pepGrandRead->GetAbsolutePlacement().v.x, 14.0f) << bText;
    EXPECT_EQ(pepGhostRead->GetAbsolutePlacement().v.x, 12.0f) << bText;
    EXPECT_EQ(pepGhostRead->ep_ulEntityID, 77u) << bText;
    // A reference between records leads to the read record, not to the written one.
    EXPECT_EQ(static_cast<CWtProperties *>(pwoRead->wo_cepProperties[3])->wp_pepTarget, pepGrandRead) << bText;
  }
}

struct EditDataCase {
  const char *ec_strWhat;
  BOOL ec_bEditorWrite, ec_bStrip, ec_bEditorRead;
  bool ec_bRecordsBack;
};

TEST_F(WorldTest, RecordsTravelOnlyWhenBothSidesKeepEditorData) {
  AddRecord("root", 1.0f);
  wt_pwo->wo_cepHidden.Add(wtNewRecord("ghost"));
  wt_pwo->wo_iGridSubdivision = 5;
  const EditDataCase acases[] = {
      {"kept and read", TRUE, FALSE, TRUE, true},
      // A file with editor data stays readable where it is not kept: the records are passed over.
      {"kept, read without", TRUE, FALSE, FALSE, false},
      // Stripped as for a target platform: nothing of them is in the file.
      {"stripped", TRUE, TRUE, TRUE, false},
      {"written without", FALSE, FALSE, TRUE, false},
  };
  for (const EditDataCase &ec : acases) {
    for (BOOL bText : {FALSE, TRUE}) {
      Ptr<CWorld> pwoRead;
      try {
        pwoRead = WriteAndRead(wt_pwo.Get(), bText, ec.ec_bEditorWrite, ec.ec_bStrip, ec.ec_bEditorRead);
      } catch (CException &ex) {
        ADD_FAILURE() << ec.ec_strWhat << bText << ": " << ex.GetMessage();
        continue;
      }
      ASSERT_NE(pwoRead, nullptr) << ec.ec_strWhat << bText;
      EXPECT_EQ(pwoRead->wo_iGridSubdivision, 5) << ec.ec_strWhat << bText;
      EXPECT_EQ(pwoRead->wo_cepProperties.Count(), ec.ec_bRecordsBack ? 1 : 0) << ec.ec_strWhat << bText;
      EXPECT_EQ(pwoRead->wo_cepHidden.Count(), ec.ec_bRecordsBack ? 1 : 0) << ec.ec_strWhat << bText;
    }
  }
}

TEST_F(WorldTest, DestroyingAWorldDeletesItsRecordsAndEntitiesAndRestoresTheCurrentOne) {
  Ptr<CWorld> pwoOther = memNew<CWorld>();
  wldSetCurrentWorld(pwoOther);
  CWtProperties *pep = wtNewRecord("doomed");
  wldAddProperties(pep, TRUE);
  CreateEntityFromProperties(pep);
  ASSERT_EQ(pwoOther->wo_cenEntities.Count(), 1);
  pwoOther->wo_cepHidden.Add(wtNewRecord("hidden"));
  wldSetCurrentWorld(wt_pwo);
  wtJournal().clear();
  pwoOther = nullptr; // the last reference: the world goes
  EXPECT_EQ(wtJournal(), std::vector<std::string>({"delete"}));
  EXPECT_EQ(wldGetCurrentWorld(), wt_pwo.Get());
  EXPECT_EQ(stmGetStateManager(), wt_pwo->wo_psdScripting->sd_pstmStateManager);
}

struct FinalizeCase {
  const char *fc_strWhat;
  ULONG fc_ulMask;
  std::vector<std::string> fc_astrKept;   // records after finalisation, in order
  std::vector<std::string> fc_astrHidden; // hidden records after it
  bool fc_bUnhideWarning;
};

TEST_F(WorldTest, FinalisingForPlatformsKeepsOrDropsRecords) {
  const ULONG ulPC = 0x1, ulConsole = 0x2;
  const FinalizeCase acases[] = {
      {"all platforms", 0xFFFFFFFF, {"pc", "console", "both"}, {"hidden"}, false},
      {"pc", ulPC, {"pc", "both", "hidden"}, {}, true},
      {"console", ulConsole, {"console", "both", "hidden"}, {}, true},
  };
  for (const FinalizeCase &fc : acases) {
    Ptr<CWorld> pwo = memNew<CWorld>();
    wldSetCurrentWorld(pwo);
    AddRecord("pc")->ep_ulPlatforms = EPlatform(ulPC);
    AddRecord("console")->ep_ulPlatforms = EPlatform(ulConsole);
    AddRecord("both")->ep_ulPlatforms = EPlatform(ulPC | ulConsole);
    CWtProperties *pepHidden = wtNewRecord("hidden");
    pepHidden->ep_ulPlatforms = EPlatform(ulPC | ulConsole);
    pwo->wo_cepHidden.Add(pepHidden);
    wldSetCurrentWorld(wt_pwo);
    CLogWatch lw;
    pwo->Finalize(EPlatform(fc.fc_ulMask), FALSE);
    EXPECT_EQ(wldGetCurrentWorld(), wt_pwo.Get()) << fc.fc_strWhat;
    std::vector<std::string> astrKept, astrHidden;
    for (INDEX i = 0; i < pwo->wo_cepProperties.Count(); i++) {
      astrKept.push_back(pwo->wo_cepProperties[i]->ep_strName.ConstData());
      EXPECT_NE(pwo->wo_cepProperties[i]->ep_penEntity, nullptr) << fc.fc_strWhat;
    }
    for (INDEX i = 0; i < pwo->wo_cepHidden.Count(); i++) {
      astrHidden.push_back(pwo->wo_cepHidden[i]->ep_strName.ConstData());
      EXPECT_EQ(pwo->wo_cepHidden[i]->ep_penEntity, nullptr) << fc.fc_strWhat;
    }
    EXPECT_EQ(astrKept, fc.fc_astrKept) << fc.fc_strWhat;
    EXPECT_EQ(astrHidden, fc.fc_astrHidden) << fc.fc_strWhat;
    EXPECT_EQ(pwo->wo_cenEntities.Count(), INDEX(fc.fc_astrKept.size())) << fc.fc_strWhat;
    EXPECT_EQ(Logged(lw, "1 entities were hidden, unhiding them during finalization.\n"), fc.fc_bUnhideWarning)
        << fc.fc_strWhat;
  }
}

TEST_F(WorldTest, FinalisingHandsOutConsecutiveIDsAndKeepsTheGivenOnes) {
  CWtProperties *pepA = AddRecord("a");
  CWtProperties *pepB = AddRecord("b");
  CWtProperties *pepC = AddRecord("c");
  pepB->ep_ulEntityID = 40;
  wt_pwo->wo_ulEntityID = 4; // the last ID handed out
  wt_pwo->FinalizeWorld(0xFFFFFFFF);
  EXPECT_EQ(pepA->ep_ulEntityID, 5u);
  EXPECT_EQ(pepB->ep_ulEntityID, 40u);
  EXPECT_EQ(pepC->ep_ulEntityID, 6u);
  ASSERT_NE(pepC->ep_penEntity, nullptr);
  EXPECT_EQ(pepC->ep_penEntity->en_ulEntityID, 6u);
  EXPECT_EQ(pepC->ep_penEntity->en_pecClass.Get(), wtGetClass());
  // Again: the records keep their IDs, and every entity is made anew.
  CEntity *penOld = pepA->ep_penEntity;
  wt_pwo->FinalizeWorld(0xFFFFFFFF);
  EXPECT_EQ(pepA->ep_ulEntityID, 5u);
  EXPECT_EQ(wt_pwo->wo_ulEntityID, 6u);
  EXPECT_EQ(wt_pwo->wo_cenEntities.Count(), 3);
  (void)penOld;
}

TEST_F(WorldTest, FinalisingRebuildsTheTreeKeepingRelativePlacements) {
  CWtProperties *pepRoot = AddRecord("root", 10.0f);
  CWtProperties *pepChild = AddRecord("child", 0.0f);
  pepChild->SetParent(pepRoot);
  pepChild->ep_qvPlacement.v.x = 3.0f; // relative to the root
  CWtProperties *pepSecond = AddRecord("second");
  pepSecond->SetParent(pepRoot);
  wt_pwo->FinalizeWorld(0xFFFFFFFF);
  EXPECT_EQ(pepChild->ep_pepParent, pepRoot);
  EXPECT_EQ(pepChild->ep_qvPlacement.v.x, 3.0f);
  EXPECT_EQ(pepChild->GetAbsolutePlacement().v.x, 13.0f);
  // Children are attached in list order, each new one in front.
  EXPECT_EQ(pepRoot->ep_pepFirstChild, pepSecond);
  EXPECT_EQ(pepSecond->ep_pepNextSibling, pepChild);
  EXPECT_EQ(pepChild->ep_pepNextSibling, nullptr);
}

TEST_F(WorldTest, FinalisingBreaksALoadedCycleOfParents) {
  CWtProperties *pepA = AddRecord("a");
  CWtProperties *pepB = AddRecord("b");
  // As a damaged file could leave them: each the other's parent.
  pepA->ep_pepParent = pepB;
  pepB->ep_pepParent = pepA;
  pepA->ep_pepFirstChild = pepB;
  pepB->ep_pepFirstChild = pepA;
  CLogWatch lw;
  wt_pwo->FinalizeWorld(0xFFFFFFFF);
  EXPECT_EQ(pepA->ep_pepParent, pepB);
  EXPECT_EQ(pepB->ep_pepParent, nullptr);
  EXPECT_FALSE(IsDescendantOf(pepB, pepA));
  EXPECT_TRUE(Logged(lw, "Entity \"b\" would be its own ancestor; it is made a root.\n"));
}

TEST_F(WorldTest, WhatADamagedFileBroughtIsMadeConsistentAfterReading) {
  CWtProperties *pepA = AddRecord("a");
  CWtProperties *pepB = AddRecord("b");
  CWtProperties *pepC = AddRecord("c");
  CreateEntityFromProperties(pepA);
  // Listed twice, an entity shared by two records, a loop of parents, a parent the world does not hold, and
  // a child list that names a stranger.
  wt_pwo->wo_cepProperties.Add(pepA);
  wt_pwo->wo_cenEntities.Add(pepA->ep_penEntity);
  pepB->ep_penEntity = pepA->ep_penEntity;
  pepA->ep_pepParent = pepB;
  pepB->ep_pepParent = pepA;
  CWtProperties *pepStranger = wtNewRecord("stranger");
  pepC->ep_pepParent = pepStranger;
  pepC->ep_pepFirstChild = pepStranger;
  CLogWatch lw;
  wt_pwo->OnAfterRead();
  EXPECT_EQ(wt_pwo->wo_cepProperties.Count(), 3);
  EXPECT_EQ(wt_pwo->wo_cenEntities.Count(), 1);
  EXPECT_NE(pepA->ep_penEntity, nullptr);
  EXPECT_EQ(pepB->ep_penEntity, nullptr);
  // a's link is dropped (it would close the loop), b's kept: b under a.
  EXPECT_EQ(pepA->ep_pepParent, nullptr);
  EXPECT_EQ(pepB->ep_pepParent, pepA);
  EXPECT_EQ(pepA->ep_pepFirstChild, pepB);
  EXPECT_EQ(pepC->ep_pepParent, nullptr);
  EXPECT_EQ(pepC->ep_pepFirstChild, nullptr);
  // Listed twice, entity listed twice, entity shared, loop, stranger parent.
  EXPECT_TRUE(Logged(lw, "World file had 5 broken entity links; they were dropped.\n"));
  entDeleteProperties(pepStranger);
}

// A record whose parent's child list does not name it, as a file gives the three links independently.
TEST_F(WorldTest, LinksThatDisagreeAreMadeAgainFromTheParentLinks) {
  CWtProperties *pepRoot = AddRecord("root");
  CWtProperties *pepListed = AddRecord("listed");
  CWtProperties *pepUnlisted = AddRecord("unlisted");
  pepRoot->ep_pepFirstChild = pepListed;
  pepListed->ep_pepParent = pepRoot;
  pepUnlisted->ep_pepParent = pepRoot;
  pepUnlisted->ep_pepNextSibling = pepRoot; // a sibling link that leads up the tree
  EXPECT_EQ(wt_pwo->MendLinks(), 0);
  // Children are attached in list order, each new one in front: unlisted, then listed.
  EXPECT_EQ(pepRoot->ep_pepFirstChild, pepUnlisted);
  EXPECT_EQ(pepUnlisted->ep_pepNextSibling, pepListed);
  EXPECT_EQ(pepListed->ep_pepNextSibling, nullptr);
  EXPECT_EQ(pepUnlisted->ep_pepParent, pepRoot);
}

// A world whose read failed is deleted without ever being mended after reading: deleting the root first must
// not leave the record its list does not name pointing at it (the sanitiser catches the read of freed memory).
TEST_F(WorldTest, AWorldWhoseLinksDisagreeIsDeletedWithoutTouchingAFreedParent) {
  for (const bool bRootFirst : {true, false}) {
    Ptr<CWorld> pwo = memNew<CWorld>();
    wldSetCurrentWorld(pwo);
    CWtProperties *pepRoot = wtNewRecord("root", 1.0f);
    CWtProperties *pepListed = wtNewRecord("listed");
    CWtProperties *pepUnlisted = wtNewRecord("unlisted");
    if (bRootFirst) wldAddProperties(pepRoot, FALSE);
    wldAddProperties(pepListed, FALSE);
    wldAddProperties(pepUnlisted, FALSE);
    if (!bRootFirst) wldAddProperties(pepRoot, FALSE);
    pepRoot->ep_pepFirstChild = pepListed;
    pepListed->ep_pepParent = pepRoot;
    pepUnlisted->ep_pepParent = pepRoot;
    wldSetCurrentWorld(wt_pwo);
    pwo = nullptr;
  }
  EXPECT_EQ(wt_pwo->wo_cepProperties.Count(), 0);
}

TEST_F(WorldTest, FinalisingDeletesTheUnusedResourcesOfTheWorldsFile) {
  CResourceFile *prf = memNew<CResourceFile>();
  Ptr<CWorld> pwo = memNew<CWorld>();
  prf->AddResource(pwo);
  CEntityClass *pecUnused = memNew<CEntityClass>();
  prf->AddResource(pecUnused);
  Ptr<CEntityClass> pecUsed = memNew<CEntityClass>();
  prf->AddResource(pecUsed);
  prf->rf_ulFlags |= RFF_OLDFORMATS;
  pwo->wo_cepProperties.Add(wtNewRecord("r"));
  CLogWatch lw;
  pwo->Finalize(PLA_PC, FALSE);
  ASSERT_EQ(prf->rf_crsShared.Count(), 2);
  EXPECT_EQ(prf->rf_crsShared.GetIndex(pwo.Get()), 0);
  EXPECT_EQ(prf->rf_crsShared.GetIndex(pecUsed.Get()), 1);
  EXPECT_EQ(prf->rf_ulFlags & RFF_OLDFORMATS, 0u);
  const std::vector<std::string> astr = lw.Texts();
  EXPECT_EQ(std::count_if(astr.begin(), astr.end(),
                          [](const std::string &str) {
                            return str.starts_with("Deleting 1 unused resources, worth ") &&
                                   str.ends_with(" bytes of memory.\n");
                          }),
            1);
  pwo = nullptr;
  pecUsed = nullptr;
  memDeleteObject(prf);
}

TEST_F(WorldTest, FinalisingAWorldWithoutRecordsChangesNothing) {
  CScriptingDomain *psd = wt_pwo->wo_psdScripting;
  Ptr<CWorld> pwo = wt_pwo;
  wt_pwo->FinalizeWorld(0x1);
  EXPECT_EQ(wt_pwo->wo_psdScripting, psd);
}

TEST_F(WorldTest, FinalisingCallsThePlatformHookOnTheKeptRecordsOnly) {
  AddRecord("kept")->ep_ulPlatforms = EPlatform(0x1);
  AddRecord("dropped")->ep_ulPlatforms = EPlatform(0x2);
  wt_pwo->FinalizeWorld(0x1);
  const std::vector<std::string> &astr = wtJournal();
  EXPECT_EQ(std::count(astr.begin(), astr.end(), "finalize kept"), 1);
  EXPECT_EQ(std::count(astr.begin(), astr.end(), "finalize dropped"), 0);
}

TEST_F(WorldTest, TheServiceRegistersAndUnregistersTheType) {
  resCreateResourceTypeRegistry();
  CResourceTypeInfo rti;
  wldRegisterWorldType();
  ASSERT_TRUE(resGetResourceTypeInfo("CWorld", rti, FALSE));
  EXPECT_STREQ(rti.rti_strMask.ConstData(), "*.wld");
  EXPECT_STREQ(rti.rti_strGroup.ConstData(), "Worlds");
  EXPECT_STREQ(rti.rti_strSingular.ConstData(), "World");
  wldUnregisterWorldType();
  EXPECT_FALSE(resGetResourceTypeInfo("CWorld", rti, FALSE));
  resDeleteResourceTypeRegistry();
}

} // namespace
