// Animation sets: lookup rows built from the envelopes and rebuilt after a read and a copy, the key search
// with frames inside and outside the keys, the statistics row, the resource type that exists while the
// service runs, and the files that are refused.

#include "core/meta/tests/MetaFileBytes.h"
#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/LogWatch.h"
#include "engine/model/ModelStatistics.h"
#include "engine/model/tests/AnimTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

namespace {

// Written as a binary metadata file and read back; null with the message when reading threw.
CAnimSet *ReadAnimSetBack(CAnimSet &as, std::string &strError) {
  const CMetaPointer mp = mdtestReadBack(CAnimSet::mdGetStaticType(), &as, strError);
  // Goes through CObject first, so that the step down to CAnimSet is made from the object's base
  // class and not from an untyped address.
  return static_cast<CAnimSet *>(static_cast<CObject *>(mp.mp_pObject));
}

struct Row {
  const char *strName;
  // One slot per kind of envelope, holding an index into the animation's an_caeAnimEnvelopes, or
  // -1 for none. As the tests below show, the slots are float, vector, quaternion, colour and
  // vector with length, in that order.
  INDEX aiIndices[ANI_ENVELOPE_TYPES];
};

// The rows of the animation, which must ascend by identifier address and hold exactly these.
void ExpectRows(const CAnimation &an, std::initializer_list<Row> aRows, const char *strWhere) {
  const CStaticStackArray<EnvelopeLookup> &ael = an.an_aelEnvelopeLookupTable;
  // An ASSERT here leaves only this function; the calling test carries on.
  ASSERT_EQ(ael.Count(), INDEX(aRows.size())) << strWhere;
  for (INDEX i = 1; i < ael.Count(); i++) {
    // Strictly less, so two rows for one name fail as well. The addresses are compared as integers
    // because ordering unrelated pointers with < has no specified result.
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(ael[i - 1].el_idEnvelopeName.ConstData()),
              reinterpret_cast<std::uintptr_t>(ael[i].el_idEnvelopeName.ConstData()))
        << strWhere;
  }
  // The order of the rows depends on where the identifiers lie in memory, so each expected row is
  // looked up by name and not by position.
  for (const Row &r : aRows) {
    const EnvelopeLookup *pel = nullptr;
    for (const EnvelopeLookup &el : ael) {
      if (el.el_idEnvelopeName == IDENT(r.strName)) pel = &el;
    }
    ASSERT_NE(pel, nullptr) << strWhere << " " << r.strName;
    for (INDEX i = 0; i < ANI_ENVELOPE_TYPES; i++) EXPECT_EQ(pel->el_aiEnvIndices[i], r.aiIndices[i]) << strWhere;
  }
}

TEST(AnimSetTest, LookupRowsIndexEnvelopesByTargetAndAreRebuiltAfterReadAndCopy) {
  mdltRegisterMetadata();
  CAnimation *pan = atNewAnimation("AstWalk", 0, 20, 10.0f);
  atAddEnvelope<CVec3AnimEnvelope, Vector3f>(*pan, "AstHip", {{0, {1, 2, 3}}});
  atAddEnvelope<CQuatAnimEnvelope, Quaternion4f>(*pan, "AstHip", {{0, Quaternion4f::Identity()}});
  atAddEnvelope<CFloatAnimEnvelope, FLOAT>(*pan, "AstBlink", {{0, 0.5f}, {10, 1.0f}});
  Ptr<CAnimSet> pas = atNewSet({pan});
  // The envelopes have indices 0, 1 and 2 in the order they were added. "AstHip" has a vector and
  // a quaternion and so one row with 0 and 1; "AstBlink" has a single float at index 2.
  ExpectRows(*pan, {{"AstHip", {-1, 0, 1, -1, -1}}, {"AstBlink", {2, -1, -1, -1, -1}}}, "built");
  // What a file says of the derived fields is not trusted.
  pan->an_caeAnimEnvelopes[2]->ae_iLastFrame = 999;
  pan->an_caeAnimEnvelopes[2]->ae_ctKeyFrames = 7;

  std::string strError;
  Ptr<CAnimSet> pasRead = ReadAnimSetBack(*pas, strError);
  ASSERT_NE(pasRead.Get(), nullptr) << strError;
  const CAnimation &anRead = *pasRead->as_canAnimations[0];
  ExpectRows(anRead, {{"AstHip", {-1, 0, 1, -1, -1}}, {"AstBlink", {2, -1, -1, -1, -1}}}, "read");
  // The last key is at frame 10 and there are two keys, whatever was written; frames 0 to 10 make
  // 11, hence the inverse 1/11.
  EXPECT_EQ(anRead.an_caeAnimEnvelopes[2]->ae_iLastFrame, 10);
  EXPECT_EQ(anRead.an_caeAnimEnvelopes[2]->ae_ctKeyFrames, 2);
  EXPECT_FLOAT_EQ(anRead.an_caeAnimEnvelopes[2]->ae_fOoFrameNum, 1.0f / 11.0f);

  // Cloned from the set that was read, not from the one built here, so the tables must survive
  // both steps one after the other.
  CMetaPointer mpClone;
  objCloneObject(mpClone, CAnimSet::mdGetStaticType(), pasRead.Get());
  Ptr<CAnimSet> pasClone = static_cast<CAnimSet *>(static_cast<CObject *>(mpClone.mp_pObject));
  ASSERT_NE(pasClone.Get(), nullptr);
  ExpectRows(*pasClone->as_canAnimations[0], {{"AstHip", {-1, 0, 1, -1, -1}}, {"AstBlink", {2, -1, -1, -1, -1}}},
             "copied");
}

TEST(AnimSetTest, ALaterEnvelopeOfAKindWinsAndKeylessEnvelopesAreLeftOut) {
  mdltRegisterMetadata();
  CAnimation *pan = atNewAnimation("AstLater", 0, 10, 10.0f);
  atAddEnvelope<CVec3AnimEnvelope, Vector3f>(*pan, "AstArm", {{0, {0, 0, 0}}});
  atAddEnvelope<CColorAnimEnvelope, COLOR>(*pan, "AstArm", {{0, 0xFF000000}});
  atAddEnvelope<CVec3AnimEnvelope, Vector3f>(*pan, "AstArm", {{0, {1, 1, 1}}});
  atAddEnvelope<CFloatAnimEnvelope, FLOAT>(*pan, "AstEmpty", {});
  atAddEnvelope<CVec3LenAnimEnvelope, Vector3f>(*pan, "AstArm", {{0, {1, 1, 1}}});
  Ptr<CAnimSet> pas = atNewSet({pan});
  // The vector slot has 2, the later of the indices 0 and 2. The keyless float at index 3 gets no
  // row but still takes up its index, so the last envelope is 4.
  ExpectRows(*pan, {{"AstArm", {-1, 2, -1, 1, 4}}}, "built");
}

// The result is the index of a key, not a frame: with keys at 0, 10 and 20, frame 15 gives 1, the
// key at 10. A frame before the first key gives 0 and one after the last key gives the last index,
// even for INT_MIN and INT_MAX.
TEST(AnimSetTest, TheKeySearchFindsTheKeyAtOrBeforeAFrameAndStaysWithinTheKeys) {
  mdltRegisterMetadata();
  struct Case {
    std::vector<INDEX> aiKeys;
    INDEX iFrame;
    INDEX iExpected;
  };
  const Case cases[] = {
      {{0, 10, 20}, 15, 1},       {{0, 10, 20}, 20, 2}, {{0, 10, 20}, 0, 0}, {{0, 10, 20}, 9, 0},
      {{0, 10, 20}, 10, 1},       {{0, 2, 9}, 8, 1},    {{0, 2, 9}, 1, 0},   {{0, 2, 9}, 3, 1},
      // Before the first key and after the last one.
      {{5, 10}, 2, 0},            {{5, 10}, 30, 1},     {{5, 10}, INT_MAX, 1}, {{5, 10}, INT_MIN, 0},
      {{4}, 4, 0},                {{4}, 9, 0},
  };
  for (const Case &c : cases) {
    CFloatAnimEnvelope ae;
    ae.ae_aafKeyFrames.New(INDEX(c.aiKeys.size()));
    for (size_t i = 0; i < c.aiKeys.size(); i++) ae.ae_aafKeyFrames[INDEX(i)].af_iFrameNumber = c.aiKeys[i];
    // Must follow the frame numbers, since it derives the first and last frame and the key count
    // from them.
    ae.UpdateFrameRange();
    EXPECT_EQ(FindKeyFrame(ae, ae.ae_aafKeyFrames, c.iFrame), c.iExpected)
        << "key " << c.aiKeys[0] << ".., frame " << c.iFrame;
  }
  // The derived fields of the first example.
  CFloatAnimEnvelope ae;
  // Key 0 is left as it was created and counts as frame 0, as the first frame below confirms.
  ae.ae_aafKeyFrames.New(3);
  ae.ae_aafKeyFrames[1].af_iFrameNumber = 10;
  ae.ae_aafKeyFrames[2].af_iFrameNumber = 20;
  // Returns the number of frames covered, both ends included: 20 - 0 + 1 = 21.
  EXPECT_EQ(ae.UpdateFrameRange(), 21);
  EXPECT_EQ(ae.ae_iFirstFrame, 0);
  EXPECT_EQ(ae.ae_iLastFrame, 20);
  EXPECT_EQ(ae.ae_ctKeyFrames, 3);
  EXPECT_FLOAT_EQ(ae.ae_fOoFrameNum, 1.0f / 21.0f);
  // Stale derived fields still keep the search within the keys.
  ae.ae_ctKeyFrames = 1000;
  EXPECT_EQ(FindKeyFrame(ae, ae.ae_aafKeyFrames, 15), 1);
  // No keys: nothing to find.
  CFloatAnimEnvelope aeEmpty;
  EXPECT_EQ(aeEmpty.UpdateFrameRange(), 0);
  // With no keys there is no valid index, so callers have to expect -1.
  EXPECT_EQ(FindKeyFrame(aeEmpty, aeEmpty.ae_aafKeyFrames, 0), -1);
}

// Splits a row at its commas and drops leading spaces, so a field of spaces alone becomes an empty
// string. An empty field after a final comma is not returned, as getline stops at the end of the
// text.
std::vector<std::string> Fields(const CString &str) {
  std::vector<std::string> astr;
  std::stringstream ss(str.ConstData());
  std::string strField;
  while (std::getline(ss, strField, ',')) {
    const size_t iFirst = strField.find_first_not_of(' ');
    astr.push_back(iFirst == std::string::npos ? "" : strField.substr(iFirst));
  }
  return astr;
}

TEST(AnimSetTest, ASetWithoutAnimationsGivesARowWithItsSizeAndOneAnimSet) {
  mdltRegisterMetadata();
  Ptr<CAnimSet> pas = memNew<CAnimSet>();
  const CResourceStatistics rst = pas->GetStatistics();
  EXPECT_STREQ(rst.rst_strFileName.ConstData(), "ModelRelated.csv");
  EXPECT_STREQ(rst.rst_strHeader.ConstData(), mdlStatisticsHeader().ConstData());
  const std::vector<std::string> astr = Fields(rst.rst_strValues);
  // An ASSERT, because the checks below index up to field 15.
  ASSERT_EQ(astr.size(), 16u) << rst.rst_strValues.ConstData();
  const double dKB = std::stod(astr[0]);
  EXPECT_GT(dKB, 0.0);
  // A zero and an empty field mean different things here: the first group has a value that is
  // zero, the second has none.
  for (size_t i : {1u, 2u, 3u, 12u}) EXPECT_EQ(astr[i], "0") << i;
  for (size_t i : {4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 13u}) EXPECT_EQ(astr[i], "") << i;
  EXPECT_EQ(astr[14], "1");
  // The animations size is the same bytes in thousands.
  EXPECT_NEAR(std::stod(astr[15]), dKB * 1.024, 0.02);
}

TEST(AnimSetTest, SetFilesAreKnownOnlyWhileTheServiceRuns) {
  mdltRegisterMetadata();
  CService *psvc = svcFindService(IDENT("Service.AnimSet"));
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.Application"));
  EXPECT_EQ(psvc->svc_iRunLevel, 11);
  EXPECT_EQ(psvc->svc_iPriority, 100);
  EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);
  // The test makes its own registry before the service starts and deletes it after the service has
  // stopped, so the type can be looked up before, during and after the run.
  resCreateResourceTypeRegistry();
  CResourceTypeInfo rti;
  EXPECT_FALSE(resGetResourceTypeInfo("CAnimSet", rti, FALSE));
  svcStart(psvc);
  ASSERT_TRUE(resGetResourceTypeInfo("CAnimSet", rti, FALSE));
  EXPECT_STREQ(rti.rti_strGroup.ConstData(), "Animsets");
  EXPECT_STREQ(rti.rti_strMask.ConstData(), "*.ans");
  EXPECT_STREQ(rti.rti_strClasses.ConstData(), "CAnimSet");
  EXPECT_STREQ(rti.rti_strSingular.ConstData(), "Animset");
  svcStop(psvc);
  // Stopping takes the type out again; the service leaves nothing behind in the registry.
  EXPECT_FALSE(resGetResourceTypeInfo("CAnimSet", rti, FALSE));
  resDeleteResourceTypeRegistry();
}

// Each case spoils one thing in an otherwise usable animation. The set can still be built and
// written; it is the reading that refuses it.
TEST(AnimSetTest, FilesThatTheEvaluationCannotUseAreRefusedNamingWhatIsWrong) {
  mdltRegisterMetadata();
  struct Case {
    const char *strWhat;
    std::function<void(CAnimation &)> fnDamage;
    // Every one of these must occur in the message, so that it leads to the animation and, where
    // one is at fault, to the envelope and the key.
    std::vector<std::string> astrNamed;
  };
  // The key named is the first that does not lie after the one before it: key 1 for frames 3, 3
  // and key 2 for frames 0, 8, 4.
  const Case cases[] = {
      {"keyless", [](CAnimation &an) { atAddEnvelope<CQuatAnimEnvelope, Quaternion4f>(an, "AstBone", {}); },
       {"AstDamaged", "AstBone", "no keys"}},
      {"equal keys",
       [](CAnimation &an) { atAddEnvelope<CFloatAnimEnvelope, FLOAT>(an, "AstBone", {{3, 0.0f}, {3, 1.0f}}); },
       {"AstDamaged", "AstBone", "key 1"}},
      {"descending keys",
       [](CAnimation &an) {
         atAddEnvelope<CVec3AnimEnvelope, Vector3f>(an, "AstBone", {{0, {}}, {8, {}}, {4, {}}});
       },
       {"AstDamaged", "AstBone", "key 2"}},
      {"frames reversed", [](CAnimation &an) { an.an_iLastFrame = an.an_iFirstFrame - 1; },
       {"AstDamaged", "last frame"}},
      {"rate not a number", [](CAnimation &an) { an.an_fFramesPerSec = std::nanf(""); }, {"AstDamaged", "rate"}},
      {"infinite seconds", [](CAnimation &an) { an.an_fSecPerFrame = INFINITY; }, {"AstDamaged", "rate"}},
  };
  for (const Case &c : cases) {
    CAnimation *pan = atNewAnimation("AstDamaged", 0, 9, 10.0f);
    // A good envelope comes first, so a bad one added by the case is found only if the check goes
    // beyond the first.
    atAddEnvelope<CFloatAnimEnvelope, FLOAT>(*pan, "AstFine", {{0, 1.0f}});
    c.fnDamage(*pan);
    Ptr<CAnimSet> pas = atNewSet({pan});
    std::string strError;
    Ptr<CAnimSet> pasRead = ReadAnimSetBack(*pas, strError);
    EXPECT_EQ(pasRead.Get(), nullptr) << c.strWhat;
    for (const std::string &str : c.astrNamed) {
      EXPECT_NE(strError.find(str), std::string::npos) << c.strWhat << ": " << strError;
    }
  }
}

} // namespace

namespace {

TEST(AnimSetTest, BuildingTablesWithoutASetIsReportedOnceAndDoesNothing) {
  mdltRegisterMetadata();
  // Makes the guard report again even if an earlier test set it off; without this the count below
  // could be 0.
  dbgRearmCodeGuards();
  CLogWatch lw;
  BuildLookupTables(nullptr);
  // The second call returns just as quietly with a null set, but its report is held back, so the
  // count stays at 1.
  BuildLookupTables(nullptr);
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1);
}

} // namespace
