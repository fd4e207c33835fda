// Skeletons: LOD choice by distance, platform trimming, lookup tables after load and clone, the accessors'
// answers to null and out-of-range arguments, and the files that are refused.

#include "core/meta/tests/MetaFileBytes.h"
#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "engine/model/Skeleton.h"
#include "engine/model/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const char *const CODEGUARD_TEXT = "Code guard was activated";

// An empty strParent describes a bone without a parent.
struct BoneDesc {
  const char *strName;
  const char *strParent;
};

// Appends one LOD with its bones in the order given. The platform comes as an INDEX so that tests
// can pass -1 or several platforms combined. The lookup table is not built here, so a test that
// needs one has to load, clone or build.
void AddLOD(CSkeleton &skl, FLOAT fMaxDistance, INDEX iPlatform, std::vector<BoneDesc> aBones = {}) {
  CStaticArray<CSkeletonLOD> &aslod = skl.skl_aslodSkeletonLODs;
  aslod.Resize(aslod.Count() + 1);
  // Taken after the Resize, which may move the elements.
  CSkeletonLOD &slod = aslod[aslod.Count() - 1];
  slod.slod_fMaxDistance = fMaxDistance;
  slod.slod_plaPlatform = EPlatform(iPlatform);
  for (const BoneDesc &bd : aBones) {
    SkeletonBone sb;
    sb.sb_idName = IDENT(bd.strName);
    sb.sb_idParent = IDENT(bd.strParent);
    slod.slod_asbBones.Push(sb);
  }
}

// Written as a binary metadata file and read back; null with the message when reading threw.
CSkeleton *ReadBack(CSkeleton &skl, std::string &strError) {
  const CMetaPointer mp = mdtestReadBack(CSkeleton::mdGetStaticType(), &skl, strError);
  // The untyped pointer goes to CObject first and only then to CSkeleton, so the compiler can
  // apply any offset between the two. A null stays null through both casts.
  return static_cast<CSkeleton *>(static_cast<CObject *>(mp.mp_pObject));
}

// Accepts null, so a test that expects a refused file can call it without asking first.
void DeleteSkeleton(CSkeleton *pskl) {
  if (pskl != nullptr) mdtDeleteValue(CSkeleton::mdGetStaticType(), pskl);
}

// The handle is the address of the name's characters, so the order is neither alphabetical nor the
// same from run to run. Equal neighbours pass, since two bones may share a name. An empty table
// passes too, which is why callers check the count first.
bool TableAscendsByHandle(const CSkeletonLOD &slod) {
  for (INDEX i = 1; i < slod.slod_ablBoneLookupTable.Count(); i++) {
    // Compared as integers, because C++ leaves the order of pointers into unrelated strings
    // unspecified.
    const auto uA = reinterpret_cast<std::uintptr_t>(slod.slod_ablBoneLookupTable[i - 1].bl_idBoneName.ConstData());
    const auto uB = reinterpret_cast<std::uintptr_t>(slod.slod_ablBoneLookupTable[i].bl_idBoneName.ConstData());
    if (uA > uB) return false;
  }
  return true;
}

TEST(SkeletonTest, TheSmallestQualifyingDistanceWinsAndTheLaterOfEqualOnes) {
  mdltRegisterMetadata();
  CSkeleton skl;
  EXPECT_EQ(sklFindLOD(&skl, 0.0f), -1); // no LODs at all
  AddLOD(skl, 10.0f, -1);
  AddLOD(skl, 50.0f, -1);
  AddLOD(skl, 50.0f, -1);
  // A LOD qualifies only while its maximum distance is greater than the distance asked for. At
  // 10.0 LOD 0 has just dropped out and LODs 1 and 2 tie at 50, so the later one, 2, is the
  // answer. At 50.0 nothing qualifies and the answer is -1.
  const struct {
    FLOAT fDistance;
    INDEX iExpected;
  } cases[] = {{0.0f, 0}, {5.0f, 0}, {9.99f, 0}, {10.0f, 2}, {20.0f, 2}, {50.0f, -1}, {1e9f, -1}};
  for (const auto &c : cases) EXPECT_EQ(sklFindLOD(&skl, c.fDistance), c.iExpected) << c.fDistance;
}

TEST(SkeletonTest, ALODBeyondTheSearchStartIsNeverChosen) {
  mdltRegisterMetadata();
  CSkeleton skl;
  // Still a finite float, as the largest is about 3.4e38, but above the value the search starts
  // from. The LOD is passed over as if it were not there.
  AddLOD(skl, 3.2e38f, -1);
  EXPECT_EQ(sklFindLOD(&skl, 0.0f), -1);
  AddLOD(skl, 100.0f, -1);
  // LOD 0 is still skipped, but it keeps its place, so the new LOD answers with index 1.
  EXPECT_EQ(sklFindLOD(&skl, 0.0f), 1);
}

TEST(SkeletonTest, FinalizingKeepsTheLODsOfThePlatformInOrder) {
  mdltRegisterMetadata();
  CSkeleton skl;
  // Distances tell the LODs apart after the trim.
  AddLOD(skl, 1.0f, PLA_PC);
  AddLOD(skl, 2.0f, -1);
  AddLOD(skl, 3.0f, PLA_PC);
  AddLOD(skl, 4.0f, PLA_XBOX);
  AddLOD(skl, 5.0f, PLA_PC | PLA_XBOX);
  AddLOD(skl, 6.0f, PLA_PC);
  // A LOD stays when its platform bits include the one asked for, and -1 has every bit set. Of the
  // six, those at 2, 4 and 5 stay. The PC ones sit at the front, in the middle and at the end, so
  // removal is tried in each position.
  skl.Finalize(PLA_XBOX, FALSE);
  ASSERT_EQ(sklGetLODCount(&skl), 3);
  EXPECT_EQ(skl.skl_aslodSkeletonLODs[0].slod_fMaxDistance, 2.0f);
  EXPECT_EQ(skl.skl_aslodSkeletonLODs[1].slod_fMaxDistance, 4.0f);
  EXPECT_EQ(skl.skl_aslodSkeletonLODs[2].slod_fMaxDistance, 5.0f);

  // Trimming a skeleton without LODs has to leave it empty.
  CSkeleton sklEmpty;
  sklEmpty.Finalize(PLA_PC, FALSE);
  EXPECT_EQ(sklGetLODCount(&sklEmpty), 0);
}

TEST(SkeletonTest, LookupTablesAscendByHandleAfterLoadAndClone) {
  mdltRegisterMetadata();
  CSkeleton skl;
  // Interned in an order unlike the bones', so that a table left in bone order would show.
  IDENT("SklTestZeta");
  IDENT("SklTestAlpha");
  IDENT("SklTestMid");
  AddLOD(skl, 10.0f, -1,
         {{"SklTestMid", ""}, {"SklTestAlpha", "SklTestMid"}, {"SklTestZeta", "SklTestMid"}, {"SklTestAlpha", ""}});
  std::string strError;
  // Nothing in this test calls sklBuildBoneLookupTables, so the table found below comes from the
  // load.
  CSkeleton *psklRead = ReadBack(skl, strError);
  ASSERT_NE(psklRead, nullptr) << strError;
  CSkeletonLOD *pslod = sklGetLOD(psklRead, 0);
  ASSERT_NE(pslod, nullptr);
  // The count comes first because the order check would also accept an empty table.
  ASSERT_EQ(pslod->slod_ablBoneLookupTable.Count(), 4);
  EXPECT_TRUE(TableAscendsByHandle(*pslod));
  // Every bone is in the table once, with its own index.
  INDEX iIndexSum = 0;
  for (const BoneLookup &bl : pslod->slod_ablBoneLookupTable) {
    EXPECT_EQ(pslod->slod_asbBones[bl.bl_iBoneIndex].sb_idName, bl.bl_idBoneName);
    iIndexSum += bl.bl_iBoneIndex;
  }
  EXPECT_EQ(iIndexSum, 0 + 1 + 2 + 3);
  // The first of two equal names is found.
  EXPECT_EQ(sklFindBone(pslod, IDENT("SklTestAlpha")), &pslod->slod_asbBones[1]);
  // A name that no bone has gives null.
  EXPECT_EQ(sklFindBone(pslod, IDENT("SklTestNone")), nullptr);

  CMetaPointer mpClone;
  // Cloned from the skeleton that was read, so both have tables. The clone's is checked by itself,
  // and each of the two skeletons is deleted separately.
  objCloneObject(mpClone, CSkeleton::mdGetStaticType(), psklRead);
  CSkeleton *psklClone = static_cast<CSkeleton *>(static_cast<CObject *>(mpClone.mp_pObject));
  ASSERT_NE(psklClone, nullptr);
  ASSERT_EQ(psklClone->skl_aslodSkeletonLODs[0].slod_ablBoneLookupTable.Count(), 4);
  EXPECT_TRUE(TableAscendsByHandle(psklClone->skl_aslodSkeletonLODs[0]));
  DeleteSkeleton(psklClone);
  DeleteSkeleton(psklRead);
}

TEST(SkeletonTest, BonesAndLODsComeBackWithTheirValuesInBothForms) {
  mdltRegisterMetadata();
  for (BOOL bText : {FALSE, TRUE}) {
    CSkeleton skl;
    AddLOD(skl, 25.0f, PLA_XBOX, {{"SklTestRoot", ""}, {"SklTestTip", "SklTestRoot"}});
    SkeletonBone &sb = skl.skl_aslodSkeletonLODs[0].slod_asbBones[1];
    sb.sb_fLength = 2.5f;
    sb.sb_ulIKFlags = SkeletonBoneIKFlags(SIKF_HEADING | SIKF_BANKING);
    sb.sb_vMinLimit = {-1.0f, -0.5f, 0.0f};
    sb.sb_qvRelPlacement.v = {0.0f, 3.0f, 0.0f};
    // Set around the whole call, because the writing happens inside ReadBack.
    md_bSaveAsText = bText;
    std::string strError;
    CSkeleton *psklRead = ReadBack(skl, strError);
    // Put back before the ASSERT, which leaves the test on failure and would otherwise keep text
    // saving on for the tests that follow.
    md_bSaveAsText = FALSE;
    ASSERT_NE(psklRead, nullptr) << strError;
    const CSkeletonLOD &slod = psklRead->skl_aslodSkeletonLODs[0];
    EXPECT_EQ(slod.slod_fMaxDistance, 25.0f);
    EXPECT_EQ(INDEX(slod.slod_plaPlatform), INDEX(PLA_XBOX));
    const SkeletonBone &sbRead = slod.slod_asbBones[1];
    EXPECT_EQ(sbRead.sb_idParent, IDENT("SklTestRoot"));
    EXPECT_EQ(sbRead.sb_fLength, 2.5f);
    // The heading and banking flags together make 5, and no other flag may come back with them.
    EXPECT_EQ(ULONG(sbRead.sb_ulIKFlags), 5u);
    EXPECT_EQ(sbRead.sb_vMinLimit.y, -0.5f);
    // Never set above, so this is the default limit surviving the round trip. The same goes for
    // the quaternion's w below.
    EXPECT_EQ(sbRead.sb_vMaxLimit.z, 3.14159274f);
    EXPECT_EQ(sbRead.sb_qvRelPlacement.v.y, 3.0f);
    EXPECT_EQ(sbRead.sb_qvRelPlacement.q.w, 1.0f);
    DeleteSkeleton(psklRead);
  }
}

TEST(SkeletonTest, ABuiltTableSortsBonesByHandle) {
  mdltRegisterMetadata();
  CSkeleton skl;
  AddLOD(skl, 10.0f, -1, {{"SklTestB1", ""}, {"SklTestB2", ""}, {"SklTestB3", ""}});
  // Reversed handle order in the bones, whatever the interning order was.
  CStaticStackArray<SkeletonBone> &asb = skl.skl_aslodSkeletonLODs[0].slod_asbBones;
  // Sorted from the highest handle to the lowest, so the ascending table must list the bones
  // backwards: 2, 1, 0. The three names differ, which leaves only one correct order.
  std::sort(asb.begin(), asb.end(), [](const SkeletonBone &a, const SkeletonBone &b) {
    return reinterpret_cast<std::uintptr_t>(a.sb_idName.ConstData()) >
           reinterpret_cast<std::uintptr_t>(b.sb_idName.ConstData());
  });
  sklBuildBoneLookupTables(&skl);
  const CStaticArray<BoneLookup> &abl = skl.skl_aslodSkeletonLODs[0].slod_ablBoneLookupTable;
  ASSERT_EQ(abl.Count(), 3);
  EXPECT_EQ(abl[0].bl_iBoneIndex, 2);
  EXPECT_EQ(abl[1].bl_iBoneIndex, 1);
  EXPECT_EQ(abl[2].bl_iBoneIndex, 0);
}

TEST(SkeletonTest, NullAndOutOfRangeArgumentsReportOnceAndGiveNeutralAnswers) {
  mdltRegisterMetadata();
  // A guard reports once and then stays quiet. Rearming makes the count below independent of
  // guards that earlier tests have set off.
  dbgRearmCodeGuards();
  CLogWatch lw;
  CSkeleton skl;
  AddLOD(skl, 10.0f, -1);
  // Each pass makes eight bad calls to six functions. The second pass must get the same neutral
  // answers without adding a report.
  for (int iPass = 0; iPass < 2; iPass++) {
    EXPECT_EQ(sklGetLODCount(nullptr), 0);
    EXPECT_EQ(sklGetLOD(nullptr, 0), nullptr);
    EXPECT_EQ(sklGetLOD(&skl, 1), nullptr);
    EXPECT_EQ(sklGetLOD(&skl, -1), nullptr);
    EXPECT_EQ(sklGetLODBoneCount(nullptr), 0);
    EXPECT_EQ(sklGetLODMaxDistance(nullptr), -1.0f);
    EXPECT_EQ(sklFindBone(nullptr, IDENT("x")), nullptr);
    sklBuildBoneLookupTables(nullptr);
  }
  // One report per call site, however often it is reached: count, LOD, bones, distance, find, build.
  EXPECT_EQ(lw.CountContaining(CODEGUARD_TEXT), 6);
  // After the count, a valid LOD shows that the real distance comes through where null gave -1.
  EXPECT_EQ(sklGetLODMaxDistance(sklGetLOD(&skl, 0)), 10.0f);
  EXPECT_FALSE(sklIsBeingEdited(&skl));
}

TEST(SkeletonTest, ANewBoneHasUnitLengthFullLimitsAndIdentityPlacements) {
  const SkeletonBone sb;
  EXPECT_STREQ(sb.sb_idName.ConstData(), "Unnamed");
  EXPECT_TRUE(sb.sb_idParent.IsEmpty());
  EXPECT_EQ(sb.sb_fLength, 1.0f);
  EXPECT_EQ(sb.sb_vMinLimit.x, -3.14159274f);
  EXPECT_EQ(sb.sb_vMinLimit.z, -3.14159274f);
  EXPECT_EQ(sb.sb_vMaxLimit.y, 3.14159274f);
  EXPECT_EQ(ULONG(sb.sb_ulIKFlags), 0u);
  EXPECT_EQ(sb.sb_fOffsetLength, 0.0f);
  EXPECT_EQ(sb.sb_qvRelPlacement.q.w, 1.0f);
  EXPECT_EQ(sb.sb_qvRelPlacement.q.x, 0.0f);
  EXPECT_EQ(sb.sb_qvRelPlacement.v.y, 0.0f);
  EXPECT_EQ(sb.sb_mInvAbsPlacement, Matrix34f::Identity());
  const CSkeletonLOD slod;
  EXPECT_EQ(slod.slod_fMaxDistance, 1000000.0f);
  // All bits set, so a new LOD belongs to every platform until it is given one.
  EXPECT_EQ(INDEX(slod.slod_plaPlatform), -1);
}

// An editor's handler that keeps one skeleton's editing data open and counts what it is given to delete.
class CTestEditHandler : public CSkeletonEditHandler {
public:
  BOOL IsOpen(CEditSkeleton *pes) override { return pes == teh_pesOpen; }
  // The handler takes over the data and has to free it. Counting alone would leak it.
  void DeleteEditData(CEditSkeleton *pes) override {
    teh_ctDeleted++;
    memDeleteObject(pes);
  }
  CEditSkeleton *teh_pesOpen = nullptr;
  int teh_ctDeleted = 0;
};

TEST(SkeletonTest, EditingDataGoesToTheEditorsHandlerOrIsFreedWithoutOne) {
  mdltRegisterMetadata();
  CTestEditHandler teh;
  // The previous handler is kept so that it can be put back. The test's handler is a local, and
  // must not stay registered after it is gone.
  CSkeletonEditHandler *psehOld = sklSetEditHandler(&teh);
  {
    CSkeleton skl;
    skl.skl_pesEdit = memNew<CEditSkeleton>();
    // Having editing data is not enough to count as being edited: the handler must also say that
    // it is open.
    EXPECT_FALSE(sklIsBeingEdited(&skl));
    teh.teh_pesOpen = skl.skl_pesEdit;
    EXPECT_TRUE(sklIsBeingEdited(&skl));
  }
  // The skeleton went out of scope while the handler was set, so its data was handed over exactly
  // once, even though it was still open.
  EXPECT_EQ(teh.teh_ctDeleted, 1);
  sklSetEditHandler(psehOld);
  // Without a handler the skeleton frees the data itself (the leak check at exit would see it otherwise).
  CSkeleton skl;
  skl.skl_pesEdit = memNew<CEditSkeleton>();
  EXPECT_FALSE(sklIsBeingEdited(&skl));
}

TEST(SkeletonTest, AFileWithAParentThatIsNotAnEarlierBoneIsRefused) {
  mdltRegisterMetadata();
  const struct {
    std::vector<BoneDesc> aBones;
    const char *strBadParent;
  } cases[] = {
      {{{"SklTestRoot", ""}, {"SklTestArm", "SklTestHand"}, {"SklTestHand", "SklTestRoot"}}, "SklTestHand"}, // parent comes later
      {{{"SklTestRoot", ""}, {"SklTestSelf", "SklTestSelf"}}, "SklTestSelf"}, // its own parent
      {{{"SklTestRoot", ""}, {"SklTestLeg", "SklTestMissing"}}, "SklTestMissing"},
  };
  for (const auto &c : cases) {
    CSkeleton skl;
    // A sound LOD comes first, so the message has to give the right LOD number, 1, and not just
    // the first.
    AddLOD(skl, 10.0f, -1, {{"SklTestRoot", ""}});
    AddLOD(skl, 20.0f, -1, c.aBones);
    std::string strError;
    CSkeleton *psklRead = ReadBack(skl, strError);
    EXPECT_EQ(psklRead, nullptr) << c.strBadParent;
    // Does nothing when the file was refused, and frees the skeleton if it was wrongly accepted.
    DeleteSkeleton(psklRead);
    // In each case bone 1 is the first bad one. In the first case its parent exists, but only as
    // bone 2, so the message must name the child's position and not the parent's.
    EXPECT_NE(strError.find("CSkeleton, LOD 1, bone 1"), std::string::npos) << strError;
    EXPECT_NE(strError.find(c.strBadParent), std::string::npos) << strError;
  }
}

} // namespace
