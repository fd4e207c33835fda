// Render mesh data: LOD choice, master-surface links, counts, map-name collection, LOD removal with what the
// LODs own, and buffers that old files stored inline.

#include "core/base/CodeGuard.h"
#include "core/testing/LogWatch.h"
#include "engine/model/render/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds small meshes by hand, runs the msh functions on them and compares the indices, pointers
// or bytes that come out. Two helpers serve the tests: one makes a mesh with given LOD distances,
// the other turns a found LOD into its index. A code guard reports once until it is rearmed, so
// tests that count reports first rearm the guards, then open a log watch and count this text in
// it. Tests that create shader modifier lists or write and read meshes register the metadata
// first.
const char *const CODEGUARD_TEXT = "Code guard was activated";

// Makes one LOD per distance, in the order given and without sorting. The caller owns the mesh and
// ends it with mshDeleteRenderMesh.
CRenderMesh *MeshWithLODs(const std::vector<FLOAT> &afMaxDistances) {
  CRenderMesh *prm = mshNewRenderMesh();
  mshCreateLODs(prm, INDEX(afMaxDistances.size()));
  for (INDEX i = 0; i < INDEX(afMaxDistances.size()); i++) prm->rm_aMeshLODs[i].rml_fMaxDistance = afMaxDistances[i];
  return prm;
}

// The search returns a pointer into the mesh's own LOD array, so subtracting the array's start
// gives the index; -1 stands for no LOD found.
INDEX FoundLOD(CRenderMesh *prm, FLOAT fDistance) {
  const CRenderMeshLOD *prml = mshFindLOD(prm, fDistance);
  return prml == nullptr ? -1 : INDEX(prml - prm->rm_aMeshLODs.begin());
}

TEST(RenderMeshTest, TheNearestLODAboveTheDistanceWinsAndTheLaterOfATie) {
  // The distances are out of order on purpose: an answer based on position instead of distance
  // gives a wrong index. The equal 50s sit at 0 and 2, so a tie that went to the earlier one would
  // show as 0.
  CRenderMesh *prm = MeshWithLODs({50.0f, 3e38f, 50.0f, 20.0f});
  const struct {
    FLOAT fDistance;
    INDEX iExpected;
  } cases[] = {
      {0.0f, 3},   // 20 is the smallest above 0
      {20.0f, 2},  // strictly above: 20 no longer qualifies; of the two 50s the later
      {49.0f, 2},
      {50.0f, 1},  // only the default LOD is above
      {1e30f, 1},
      {3e38f, -1}, // nothing is above the search start
  };
  for (const auto &c : cases) EXPECT_EQ(FoundLOD(prm, c.fDistance), c.iExpected) << c.fDistance;
  mshDeleteRenderMesh(prm);

  // A lone LOD at 3e38 equals the value the search starts from, and must still be found for
  // smaller distances. A search accepting only distances strictly below its best so far would miss
  // it.
  CRenderMesh *prmDefault = MeshWithLODs({3e38f});
  EXPECT_EQ(FoundLOD(prmDefault, 0.0f), 0);
  EXPECT_EQ(FoundLOD(prmDefault, 1e30f), 0);
  EXPECT_EQ(FoundLOD(prmDefault, 3e38f), -1);
  mshDeleteRenderMesh(prmDefault);
}

TEST(RenderMeshTest, MasterLinksFollowTheIndexAndABadOneStaysNullWithOneReport) {
  msht_RegisterMetadata();
  dbgRearmCodeGuards();
  CLogWatch lw;
  CRenderMeshSection rmsec;
  // Master links are pointers into this array, so it gets its full size before any link is made.
  rmsec.rmsec_amsrfSurfaces.New(4);
  CStaticArray<CRenderMeshSurface> &arms = rmsec.rmsec_amsrfSurfaces;
  arms[0].rms_psmlModifiers = memNew<CShaderModifierList>();
  arms[1].rms_iMasterSurface = 0;
  arms[2].rms_iMasterSurface = 2; // itself
  arms[3].rms_iMasterSurface = 4; // past the section
  // The second pass checks that linking again changes nothing. Surfaces 2 and 3 are bad in both
  // passes, yet one report in all is expected.
  for (int iPass = 0; iPass < 2; iPass++) mshLinkSectionMasterSurfaces(&rmsec);
  EXPECT_EQ(arms[0].rms_prmsMasterSurface, nullptr);
  EXPECT_EQ(arms[1].rms_prmsMasterSurface, &arms[0]);
  EXPECT_EQ(arms[2].rms_prmsMasterSurface, nullptr);
  EXPECT_EQ(arms[3].rms_prmsMasterSurface, nullptr);
  EXPECT_EQ(lw.CountContaining(CODEGUARD_TEXT), 1);
  // A linked surface draws with its master's modifiers.
  EXPECT_EQ(mshGetSurfaceModifiers(&arms[1]), arms[0].rms_psmlModifiers);
  // Surface 2 has neither a list of its own nor a master, so the answer is null.
  EXPECT_EQ(mshGetSurfaceModifiers(&arms[2]), nullptr);
}

TEST(RenderMeshTest, TangentAndWeightCountsNeedABuffer) {
  CRenderMeshSurface rms;
  rms.rms_ctVertices = 24;
  EXPECT_EQ(mshGetSurfaceTangentCount(&rms), 0);
  EXPECT_EQ(mshGetSurfaceWeightCount(&rms), 0);
  // The vertex count of 24 was there all along; it is the element path that makes the tangent
  // count follow it. Weights have no path yet and stay at 0.
  mshSetElementPath(rms.rms_rmepTangents, RMEF_FLOAT4, 0, 0);
  EXPECT_EQ(rms.rms_rmepTangents.rmep_ubType, 0x86);
  EXPECT_EQ(mshGetSurfaceTangentCount(&rms), 24);
  EXPECT_EQ(mshGetSurfaceWeightCount(&rms), 0);
  dbgRearmCodeGuards();
  CLogWatch lw;
  // Each of the two functions answers 0 for a null surface and makes its own report, hence 2
  // below.
  EXPECT_EQ(mshGetSurfaceVertexCount(nullptr), 0);
  EXPECT_EQ(mshGetSurfaceTriangleCount(nullptr), 0);
  EXPECT_EQ(lw.CountContaining(CODEGUARD_TEXT), 2);
}

TEST(RenderMeshTest, AccessorsGivenAnIndexOutOfRangeReportOnceAndGiveNull) {
  dbgRearmCodeGuards();
  CLogWatch lw;
  CRenderMesh *prm = MeshWithLODs({10.0f});
  CRenderMeshSection *prmsec = mshAddSection(mshGetLOD(prm, 0));
  // Six bad calls with a report are made over the two passes, but the LOD, section and surface
  // accessors each report only the first time: 3. The inner mshGetLOD(prm, 0) is valid and adds
  // none.
  for (int iPass = 0; iPass < 2; iPass++) {
    EXPECT_EQ(mshGetLOD(prm, 1), nullptr);
    EXPECT_EQ(mshGetSection(mshGetLOD(prm, 0), -1), nullptr);
    EXPECT_EQ(mshGetSurface(prmsec, 0), nullptr);
    EXPECT_EQ(mshGetVertexBuffer(prm, 0), nullptr);
  }
  // The buffer lists answer null without a report, as callers probe them.
  EXPECT_EQ(lw.CountContaining(CODEGUARD_TEXT), 3);
  mshDeleteRenderMesh(prm);
}

TEST(RenderMeshTest, MapNamesAreCollectedOnceEach) {
  CRenderMeshLOD rml;
  CRenderMeshSection *prmsec = mshAddSection(&rml);
  prmsec->rmsec_amsrfSurfaces.New(2);
  for (CRenderMeshSurface &rms : prmsec->rmsec_amsrfSurfaces) {
    rms.rms_ctUVMaps = 2;
    rms.rms_aidUVMapIDs[0] = IDENT("A");
    rms.rms_aidUVMapIDs[1] = IDENT("B");
    // This entry lies past the count of 2, so it must not appear in the result.
    rms.rms_aidUVMapIDs[2] = IDENT("NotCounted");
  }
  CStaticStackArray<IDENT> aid;
  mshCollectUVMapIDs(&rml, aid);
  ASSERT_EQ(aid.Count(), 2);
  EXPECT_EQ(aid[0], IDENT("A"));
  EXPECT_EQ(aid[1], IDENT("B"));

  // A later duplicate takes the last entry: A A B C gives A C B.
  prmsec->rmsec_amsrfSurfaces[0].rms_ctColorMaps = 4;
  const char *astr[] = {"A", "A", "B", "C"};
  for (INDEX i = 0; i < 4; i++) prmsec->rmsec_amsrfSurfaces[0].rms_aidColorMapIDs[i] = IDENT(astr[i]);
  CStaticStackArray<IDENT> aidColors;
  mshCollectColorMapIDs(&rml, aidColors);
  ASSERT_EQ(aidColors.Count(), 3);
  EXPECT_EQ(aidColors[0], IDENT("A"));
  EXPECT_EQ(aidColors[1], IDENT("C"));
  EXPECT_EQ(aidColors[2], IDENT("B"));
}

// The removal rule as stated, one comparison at a time.
std::vector<std::string> RemovedPairwise(std::vector<std::string> astr) {
  for (size_t i = 0; i < astr.size(); i++) {
    for (size_t j = i + 1; j < astr.size();) {
      if (astr[j] == astr[i]) {
        // The last entry fills the gap and j stays where it is, because the entry moved in has not
        // yet been compared with astr[i]. With A B A A, the A at 2 is replaced by the last A and
        // must be tested again to reach A B; stepping on would leave A B A.
        astr[j] = astr.back();
        astr.pop_back();
      } else {
        j++;
      }
    }
  }
  return astr;
}

TEST(RenderMeshTest, DuplicateNamesGoByThePairwiseRuleOnAnyList) {
  // Names already in the list take part as well; a LOD without surfaces appends nothing.
  const CRenderMeshLOD rml;
  // The fixed seed gives the same 300 lists on every run, so a failing list number can be
  // repeated.
  unsigned uSeed = 12345;
  for (int iList = 0; iList < 300; iList++) {
    std::vector<std::string> astr;
    // Lengths run from 0 to 39, which includes the empty list.
    const int ct = iList % 40;
    for (int i = 0; i < ct; i++) {
      uSeed = uSeed * 1103515245u + 12345u;
      // The alphabet has 1 to 7 letters, so duplicates range from total to occasional: list 45 has
      // 5 names drawn from A to D. The high bits are used because the low bits of such a generator
      // repeat quickly.
      astr.push_back(std::string(1, char('A' + (uSeed >> 16) % (1 + iList % 7))));
    }
    CStaticStackArray<IDENT> aid;
    for (const std::string &str : astr) aid.Push(IDENT(str.c_str()));
    mshCollectUVMapIDs(&rml, aid);
    std::vector<std::string> astrGot;
    for (const IDENT &id : aid) astrGot.push_back(id.ConstData());
    // The comparison covers order as well as content, since the rule moves entries.
    EXPECT_EQ(astrGot, RemovedPairwise(astr)) << iList;
  }
}

TEST(RenderMeshTest, RemovingALODMovesTheLaterOnesWithWhatTheyOwn) {
  msht_RegisterMetadata();
  CRenderMesh *prm = MeshWithLODs({10.0f, 20.0f, 30.0f});
  for (INDEX iLOD = 0; iLOD < 3; iLOD++) {
    CRenderMeshLOD &rml = prm->rm_aMeshLODs[iLOD];
    rml.rml_psmlModifiers = memNew<CShaderModifierList>();
    CRenderMeshSection *prmsec = mshAddSection(&rml);
    prmsec->rmsec_amsrfSurfaces.New(2);
    prmsec->rmsec_amsrfSurfaces[0].rms_psmlModifiers = memNew<CShaderModifierList>();
    prmsec->rmsec_amsrfSurfaces[1].rms_iMasterSurface = 0;
    mshLinkSectionMasterSurfaces(prmsec);
  }
  // The addresses are noted before the removal, while LOD 2 is still at index 2; afterwards it is
  // at index 1.
  const CShaderModifierList *psmlLOD2 = prm->rm_aMeshLODs[2].rml_psmlModifiers;
  const CShaderModifierList *psmlSurface2 = prm->rm_aMeshLODs[2].rml_armsecSections[0].rmsec_amsrfSurfaces[0].rms_psmlModifiers;
  mshRemoveLOD(prm, 1);
  ASSERT_EQ(mshGetLODCount(prm), 2);
  CRenderMeshLOD &rmlMoved = prm->rm_aMeshLODs[1];
  EXPECT_EQ(rmlMoved.rml_fMaxDistance, 30.0f);
  // Ownership moved with the LOD: the same lists, not copies, and nothing freed twice at the end.
  EXPECT_EQ(rmlMoved.rml_psmlModifiers, psmlLOD2);
  CStaticArray<CRenderMeshSurface> &arms = rmlMoved.rml_armsecSections[0].rmsec_amsrfSurfaces;
  EXPECT_EQ(arms[0].rms_psmlModifiers, psmlSurface2);
  // The link is a plain pointer, so after the move it must name element 0 of the array that the
  // LOD holds now.
  EXPECT_EQ(arms[1].rms_prmsMasterSurface, &arms[0]);
  EXPECT_EQ(prm->rm_aMeshLODs[0].rml_fMaxDistance, 10.0f);
  mshDeleteRenderMesh(prm);
}

// Both surfaces are destroyed at the end of the test; a shared modifier list would then have two
// owners.
TEST(RenderMeshTest, ACopiedSurfaceOwnsItsOwnModifiers) {
  msht_RegisterMetadata();
  CRenderMeshSurface rms;
  rms.rms_psmlModifiers = memNew<CShaderModifierList>();
  rms.rms_aidWeightMaps.Push(IDENT("Bone"));
  CRenderMeshSurface rmsCopy(rms);
  // An empty list clones to none; what matters is that the copy never shares the original's.
  EXPECT_NE(rmsCopy.rms_psmlModifiers, rms.rms_psmlModifiers);
  ASSERT_EQ(rmsCopy.rms_aidWeightMaps.Count(), 1);
  EXPECT_EQ(rmsCopy.rms_aidWeightMaps[0], IDENT("Bone"));
}

TEST(RenderMeshTest, AFormatFiveFileWithInlineBuffersGetsHoldersWithTheSameBytes) {
  msht_RegisterMetadata();
  CRenderMesh *prm = mshNewRenderMesh();
  prm->rm_aVB_OLD.New(2);
  // Different lengths and letters make swapped or cut-off buffers show up.
  prm->rm_aVB_OLD.begin()[0].SetContent(GFX_STATIC, 8, "abcdefgh");
  prm->rm_aVB_OLD.begin()[1].SetContent(GFX_STATIC, 4, "wxyz");
  std::string strText = msht_Write(CRenderMesh::mdGetStaticType(), prm, TRUE);
  mshDeleteRenderMesh(prm);
  // The same file as a writer of format 5 made it: the class's recorded format is the only difference.
  const size_t iClass = strText.find("Name: \"CRenderMesh\"");
  ASSERT_NE(iClass, std::string::npos);
  // The search starts at the class's name, so that an earlier class's format is not the one
  // changed.
  const size_t iFormat = strText.find("Format: 6", iClass);
  ASSERT_NE(iFormat, std::string::npos);
  // "Format: " is 8 characters long, so this is the digit; replacing one character leaves the rest
  // of the text in place.
  strText[iFormat + 8] = '5';

  std::string strError;
  const CMetaPointer mp = msht_Read(strText, strError);
  ASSERT_NE(mp.mp_pObject, nullptr) << strError;
  CRenderMesh *prmRead = static_cast<CRenderMesh *>(mp.mp_pObject);
  // Reading empties the old inline lists and puts one holder per buffer in the new list, in the
  // same order. No index buffers were stored, so none may appear.
  EXPECT_EQ(prmRead->rm_aVB_OLD.Count(), 0);
  EXPECT_EQ(prmRead->rm_aIB_OLD.Count(), 0);
  EXPECT_EQ(prmRead->rm_avbIndexBuffers.Count(), 0);
  ASSERT_EQ(prmRead->rm_avbVertexBuffers.Count(), 2);
  const std::vector<UBYTE> aub0 = msht_BufferBytes(mshGetVertexBuffer(prmRead, 0));
  const std::vector<UBYTE> aub1 = msht_BufferBytes(mshGetVertexBuffer(prmRead, 1));
  EXPECT_EQ(std::string(aub0.begin(), aub0.end()), "abcdefgh");
  EXPECT_EQ(std::string(aub1.begin(), aub1.end()), "wxyz");
  // The object read belongs to the caller and is deleted through the data type that came with it.
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);

  // The current format keeps what it read.
  std::string strCurrentError;
  CRenderMesh *prmNew = mshNewRenderMesh();
  mshAddVertexBuffer(prmNew, 4);
  const CMetaPointer mpNew = msht_Read(msht_Write(CRenderMesh::mdGetStaticType(), prmNew), strCurrentError);
  mshDeleteRenderMesh(prmNew);
  ASSERT_NE(mpNew.mp_pObject, nullptr) << strCurrentError;
  // The holder must survive the reading: a conversion applied to this format too, rebuilding the
  // list from the empty old one, would give 0.
  EXPECT_EQ(static_cast<CRenderMesh *>(mpNew.mp_pObject)->rm_avbVertexBuffers.Count(), 1);
  mdtDeleteValue(mpNew.mp_pdtDataType, mpNew.mp_pObject);
}

} // namespace
