// Mesh resources: the replacement cube, platform finalisation, the collision normals offset filled on load,
// the statistics row and the edit-mesh calls without an editing component.

#include "core/base/CodeGuard.h"
#include "core/meta/ObjectCloning.h"
#include "core/testing/LogWatch.h"
#include "core/base/Memory.h"
#include "core/resources/ResourceFile.h"
#include "engine/model/ModelStatistics.h"
#include "engine/model/render/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds small meshes in memory, puts each through one operation, and checks the outcome in its
// LODs, buffers, statistics or log lines. The load tests write a mesh to bytes and read those into
// a second mesh, so the checks see only what the bytes carried. Meshes from the builders belong to
// the test, which frees them with msht_DeleteMesh. The edit-mesh tests depend on one shared
// component pointer, so a test that installs its own component has to put the old one back.
Vector3f ReadVector(const std::vector<UBYTE> &aub, size_t iOffset) {
  Vector3f v;
  std::memcpy(&v, aub.data() + iOffset, 12);
  return v;
}

TEST(MeshTest, TheReplacementIsAUnitCubeOfTwelveOutwardTriangles) {
  msht_RegisterMetadata();
  CMesh *pmsh = static_cast<CMesh *>(mshCreateReplacementMesh());
  ASSERT_NE(pmsh, nullptr);
  EXPECT_EQ(pmsh->msh_pcmCollision, nullptr);
  CRenderMesh *prm = mshGetRenderMesh(pmsh);
  ASSERT_NE(prm, nullptr);
  EXPECT_EQ(prm->rm_fCullDistance, 3e38f);
  ASSERT_EQ(mshGetLODCount(prm), 1);
  const CRenderMeshLOD &rml = prm->rm_aMeshLODs[0];
  EXPECT_EQ(rml.rml_boxBoundingBox, (Box3f{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}));
  const CRenderMeshSurface &rms = rml.rml_armsecSections[0].rmsec_amsrfSurfaces[0];
  EXPECT_EQ(rms.rms_ctTriangles, 12);
  // Six faces with four corners each. The eight corners of the cube are not shared between faces,
  // because each face needs its own normal and UVs.
  EXPECT_EQ(rms.rms_ctVertices, 24);
  EXPECT_EQ(rms.rms_ctUVMaps, 1);
  EXPECT_EQ(rms.rms_aidUVMapIDs[0], IDENT("Default"));
  // The high bit marks the path as in use and the low bits hold the format, here 4.
  EXPECT_EQ(rms.rms_armepUVMaps[0].rmep_ubType, 0x84);
  // One buffer holds three blocks in a row: 24 positions of 12 bytes from 0, 24 normals of 12
  // bytes from 288, and the UVs from 576.
  EXPECT_EQ(rms.rms_armepUVMaps[0].rmep_ulOffset, 576u);
  EXPECT_EQ(rms.rms_rmepIndices.rmep_ubType, 0x87);
  EXPECT_EQ(rms.rms_rmepNormals.rmep_ulOffset, 288u);
  EXPECT_EQ(rms.rms_psmlModifiers, nullptr);

  const std::vector<UBYTE> aubIndices = msht_BufferBytes(mshGetIndexBuffer(prm, 0));
  const std::vector<UBYTE> aubVertices = msht_BufferBytes(mshGetVertexBuffer(prm, 0));
  // Twelve triangles of three two-byte indices.
  ASSERT_EQ(aubIndices.size(), 72u);
  // The UV block adds 24 * 8 = 192 bytes to the 576 before it.
  ASSERT_EQ(aubVertices.size(), 768u);
  // Byte for byte where it counts: the first face's triangles and corners, the last UV.
  const UWORD auwFirstFace[6] = {2, 0, 1, 2, 1, 3};
  EXPECT_EQ(std::memcmp(aubIndices.data(), auwFirstFace, 12), 0);
  const FLOAT afFirstCorner[3] = {-0.5f, 0.5f, 0.5f};
  EXPECT_EQ(std::memcmp(aubVertices.data(), afFirstCorner, 12), 0);
  const FLOAT afLastUV[2] = {0.0f, 0.0f};
  EXPECT_EQ(std::memcmp(aubVertices.data() + 576 + 23 * 8, afLastUV, 8), 0);
  const FLOAT afSecondUV[2] = {0.0f, 0.0f};
  EXPECT_EQ(std::memcmp(aubVertices.data() + 576 + 1 * 8, afSecondUV, 8), 0);
  // Each face maps the whole texture: its four corners take the four corners of UV space.
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    int iCornersSeen = 0;
    for (INDEX i = 0; i < 4; i++) {
      FLOAT afUV[2];
      std::memcpy(afUV, aubVertices.data() + 576 + (iFace * 4 + i) * 8, 8);
      // Each UV corner gets its own bit, u + 2v: (1,0) sets bit 1 and (1,1) sets bit 3. Four
      // vertices can reach 0xF only if no corner of the texture is used twice.
      iCornersSeen |= 1 << (int(afUV[0]) + 2 * int(afUV[1]));
    }
    EXPECT_EQ(iCornersSeen, 0xF) << iFace;
  }

  // Every triangle turns counter-clockwise about its face's outward normal, which each corner carries, and
  // its corners lie on that face.
  for (INDEX iTri = 0; iTri < 12; iTri++) {
    UWORD auw[3];
    std::memcpy(auw, aubIndices.data() + iTri * 6, 6);
    const Vector3f p0 = ReadVector(aubVertices, auw[0] * 12u);
    const Vector3f p1 = ReadVector(aubVertices, auw[1] * 12u);
    const Vector3f p2 = ReadVector(aubVertices, auw[2] * 12u);
    // The length of this product is twice the triangle's area, and its direction follows the
    // winding.
    const Vector3f vCross = mthCross(p1 - p0, p2 - p0);
    for (INDEX iCorner = 0; iCorner < 3; iCorner++) {
      // Triangles 2f and 2f + 1 use vertices 4f to 4f + 3: triangle 5 belongs to face 2 and may
      // use only vertices 8 to 11.
      EXPECT_EQ(auw[iCorner] / 4, iTri / 2) << iTri; // the face's own vertices
      const Vector3f n = ReadVector(aubVertices, 288 + auw[iCorner] * 12u);
      const Vector3f p = ReadVector(aubVertices, auw[iCorner] * 12u);
      // Each face lies half a unit from the centre along its normal. An inward normal would give
      // -0.5. The values are exact in binary, so comparing for equality is sound.
      EXPECT_EQ(n.x * p.x + n.y * p.y + n.z * p.z, 0.5f) << iTri;
    }
    const Vector3f n = ReadVector(aubVertices, 288 + auw[0] * 12u);
    // A triangle wound the other way would give -1.
    EXPECT_EQ(vCross.x * n.x + vCross.y * n.y + vCross.z * n.z, 1.0f) << iTri; // area 1/2 of a unit square
  }
  msht_DeleteMesh(pmsh);
}

// A mesh with the LODs' platform masks; LOD i draws with index buffer i and vertex buffer i.
CMesh *MeshForPlatforms(const std::vector<INDEX> &aiPlatforms) {
  CMesh *pmsh = memNew<CMesh>();
  CRenderMesh *prm = mshNewRenderMesh();
  pmsh->msh_prmRender = prm;
  mshCreateLODs(prm, INDEX(aiPlatforms.size()));
  for (INDEX iLOD = 0; iLOD < INDEX(aiPlatforms.size()); iLOD++) {
    CRenderMeshLOD &rml = prm->rm_aMeshLODs[iLOD];
    rml.rml_plaPlatform = EPlatform(aiPlatforms[size_t(iLOD)]);
    // Distances of 10, 20, 30 and so on serve as labels that tell which LODs are left after
    // finalising.
    rml.rml_fMaxDistance = FLOAT(10 * (iLOD + 1));
    CRenderMeshSection *prmsec = mshAddSection(&rml);
    prmsec->rmsec_amsrfSurfaces.New(1);
    CRenderMeshSurface &rms = prmsec->rmsec_amsrfSurfaces[0];
    // Every LOD adds one buffer of each kind, so the returned indices equal iLOD in both lists.
    mshSetElementPath(rms.rms_rmepIndices, RMEF_UWORD, mshAddIndexBuffer(prm, 6, GFX_INDEX16), 0);
    mshSetElementPath(rms.rms_rmepPositions, RMEF_FLOAT3, mshAddVertexBuffer(prm, 36), 0);
  }
  return pmsh;
}

// Gives one flag for each place in the list, in order, false where the holder no longer has a
// buffer.
std::vector<bool> Kept(const CStaticArray<VBufferHolder> &avbh) {
  std::vector<bool> ab;
  for (const VBufferHolder &vbh : avbh) ab.push_back(vbh.vbh_vb.GetRawObject() != nullptr);
  return ab;
}

TEST(MeshTest, FinalizingDropsTheLODsAndBuffersThatThePlatformDoesNotUse) {
  msht_RegisterMetadata();
  struct Case {
    const char *strName;
    std::vector<INDEX> aiPlatforms;
    EPlatform ePlatform;
    // The expected LODs by their distances. One set of flags serves both buffer lists, since LOD i
    // uses buffer i in each.
    std::vector<FLOAT> afKeptDistances;
    std::vector<bool> abKept;
  };
  // In the mixed row LODs 1 and 2 stay for Xbox: one has the default mask -1, the other names the
  // platform. Their distances are 20 and 30, and buffers 0 and 3 are dropped with the two PC LODs.
  const Case cases[] = {
      {"Xbox-only LOD for PC", {PLA_XBOX}, PLA_PC, {}, {false}},
      {"default mask for PC", {-1}, PLA_PC, {10.0f}, {true}},
      {"default mask for Xbox", {-1}, PLA_XBOX, {10.0f}, {true}},
      {"mixed for Xbox", {PLA_PC, -1, PLA_XBOX, PLA_PC}, PLA_XBOX, {20.0f, 30.0f}, {false, true, true, false}},
  };
  for (const Case &c : cases) {
    CMesh *pmsh = MeshForPlatforms(c.aiPlatforms);
    pmsh->Finalize(c.ePlatform, FALSE);
    CRenderMesh *prm = pmsh->msh_prmRender;
    std::vector<FLOAT> afDistances;
    for (const CRenderMeshLOD &rml : prm->rm_aMeshLODs) afDistances.push_back(rml.rml_fMaxDistance);
    EXPECT_EQ(afDistances, c.afKeptDistances) << c.strName;
    // The lists keep their length, so the indices of the kept paths stay valid.
    EXPECT_EQ(Kept(prm->rm_avbIndexBuffers), c.abKept) << c.strName;
    EXPECT_EQ(Kept(prm->rm_avbVertexBuffers), c.abKept) << c.strName;
    msht_DeleteMesh(pmsh);
  }
}

TEST(MeshTest, FinalizingIsRefusedWhileCollisionUsesTheRenderGeometry) {
  msht_RegisterMetadata();
  // An Xbox-only LOD, which finalising for PC would drop. That it is still there afterwards shows
  // that the call changed nothing.
  CMesh *pmsh = MeshForPlatforms({PLA_XBOX});
  pmsh->SetName("Crate");
  pmsh->msh_pcmCollision = memNew<CCollisionMesh>();
  pmsh->msh_pcmCollision->cm_bUseRenderingGeometry = TRUE;
  CLogWatch lw;
  pmsh->Finalize(PLA_PC, FALSE);
  EXPECT_EQ(mshGetLODCount(pmsh->msh_prmRender), 1);
  EXPECT_EQ(Kept(pmsh->msh_prmRender->rm_avbVertexBuffers), std::vector<bool>{true});
  // The search stops at the opening quote and the next check starts at PC, so whatever the message
  // prints before the platform's name is left open.
  const auto aLines = lw.Find("Can't finalize 'Crate' mesh for '");
  ASSERT_EQ(aLines.size(), 1u);
  EXPECT_EQ(aLines[0].first, ULONG(CMT_WARNING));
  EXPECT_NE(aLines[0].second.find("PC' platform because it's rendering LODs are used by collision system."),
            std::string::npos)
      << aLines[0].second;
  msht_DeleteMesh(pmsh);
}

TEST(MeshTest, FinalizingKeepsColourMapBuffersAndTheBufferThatCollisionReads) {
  msht_RegisterMetadata();
  CMesh *pmsh = MeshForPlatforms({-1});
  CRenderMesh *prm = pmsh->msh_prmRender;
  CRenderMeshSurface &rms = prm->rm_aMeshLODs[0].rml_armsecSections[0].rmsec_amsrfSurfaces[0];
  // Buffer 1 only through a counted colour map; buffer 2 through one past the count; buffer 3 only through
  // the collision mesh; buffer 4 through a path whose in-use bit is clear.
  const INDEX iColor = mshAddVertexBuffer(prm, 12);
  // Buffer 0 came with the LOD, so these additions get indices 1 to 4 in order.
  const INDEX iUncounted = mshAddVertexBuffer(prm, 12);
  const INDEX iCollision = mshAddVertexBuffer(prm, 36);
  const INDEX iUnused = mshAddVertexBuffer(prm, 12);
  // Only the path at index 0 counts. The one at index 1 is filled in as well, but must not keep
  // its buffer.
  rms.rms_ctColorMaps = 1;
  mshSetElementPath(rms.rms_armepColorMaps[0], RMEF_UBYTE4N, iColor, 0);
  mshSetElementPath(rms.rms_armepColorMaps[1], RMEF_UBYTE4N, iUncounted, 0);
  // Set by hand because mshSetElementPath would also mark the path as in use.
  rms.rms_rmepTangents.rmep_ubIndex = UBYTE(iUnused);
  rms.rms_rmepTangents.rmep_ulOffset = 0;
  pmsh->msh_pcmCollision = memNew<CCollisionMesh>();
  // Sharing alone does not stop finalising: the single LOD has the default mask and stays on PC,
  // so the unused buffers are still dropped.
  pmsh->msh_pcmCollision->cm_bUseRenderingGeometry = TRUE;
  pmsh->msh_pcmCollision->cm_ubVtxBufferIndex = UBYTE(iCollision);
  pmsh->msh_pcmCollision->cm_ulPositionsOffset = 0;
  pmsh->msh_pcmCollision->cm_ctVertices = 3;
  pmsh->Finalize(PLA_PC, FALSE);
  // Kept are 0 for the positions, 1 for the counted colour map and 3 for collision; 2 and 4 have
  // no user that counts.
  EXPECT_EQ(Kept(prm->rm_avbVertexBuffers), (std::vector<bool>{true, true, false, true, false}));
  msht_DeleteMesh(pmsh);
}

// A mesh whose collision mesh shares vertex buffer 0 of the render mesh.
CMesh *SharingMesh(bool bWithLOD) {
  CMesh *pmsh = memNew<CMesh>();
  CRenderMesh *prm = mshNewRenderMesh();
  pmsh->msh_prmRender = prm;
  // Eighteen floats, 72 bytes: three positions, then three normals from byte 36.
  const INDEX iVB = msht_AddVertexBuffer<FLOAT>(prm, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1});
  const INDEX iIB = msht_AddIndexBuffer16(prm, {0, 1, 2});
  if (bWithLOD) {
    mshCreateLODs(prm, 2);
    // The finest LOD is deliberately not the first, so code that simply took LOD 0 would give the
    // wrong offset.
    prm->rm_aMeshLODs[0].rml_fMaxDistance = 50.0f;
    prm->rm_aMeshLODs[1].rml_fMaxDistance = 20.0f; // the one chosen for distance 0
    for (CRenderMeshLOD &rml : prm->rm_aMeshLODs) {
      CRenderMeshSection *prmsec = mshAddSection(&rml);
      prmsec->rmsec_amsrfSurfaces.New(1);
      CRenderMeshSurface &rms = prmsec->rmsec_amsrfSurfaces[0];
      rms.rms_ctTriangles = 1;
      rms.rms_ctVertices = 3;
      mshSetElementPath(rms.rms_rmepIndices, RMEF_UWORD, iIB, 0);
      mshSetElementPath(rms.rms_rmepPositions, RMEF_FLOAT3, iVB, 0);
      // The finest LOD points at the real normals at 36, the other at 24. The two values differ so
      // that the offset found on load tells which LOD it came from.
      mshSetElementPath(rms.rms_rmepNormals, RMEF_FLOAT3, iVB, rml.rml_fMaxDistance == 20.0f ? 36 : 24);
    }
  }
  CCollisionMesh *pcm = memNew<CCollisionMesh>();
  pmsh->msh_pcmCollision = pcm;
  pcm->cm_bUseRenderingGeometry = TRUE;
  pcm->cm_ubVtxBufferIndex = UBYTE(iVB);
  pcm->cm_ulPositionsOffset = 0;
  pcm->cm_ctVertices = 3;
  pcm->cm_auwIndices.New(3);
  for (INDEX i = 0; i < 3; i++) pcm->cm_auwIndices[i] = UWORD(i);
  pcm->cm_aubSurfaceIndices.New(1);
  return pmsh;
}

TEST(MeshTest, ALoadedSharingCollisionMeshGetsTheNormalsOffsetOfTheFinestLOD) {
  msht_RegisterMetadata();
  // Without LODs there is no surface to take an offset from, and the field must then hold
  // 0xFFFFFFFF.
  for (bool bWithLOD : {true, false}) {
    CMesh *pmsh = SharingMesh(bWithLOD);
    std::string strError;
    CMesh *pmshRead = msht_ReadMesh(msht_Write(CMesh::mdGetStaticType(), pmsh), strError);
    msht_DeleteMesh(pmsh);
    ASSERT_NE(pmshRead, nullptr) << strError;
    EXPECT_EQ(pmshRead->msh_pcmCollision->cm_ulNormalsOffset, bWithLOD ? 36u : 0xFFFFFFFFu);
    msht_DeleteMesh(pmshRead);
  }
}

TEST(MeshTest, SavingAMeshWithABadCollisionMeshWarnsAndSavesAnyway) {
  msht_RegisterMetadata();
  CMesh *pmsh = SharingMesh(false);
  // Two corners at the same vertex: a flat triangle.
  pmsh->msh_pcmCollision->cm_auwIndices[2] = 1;
  CLogWatch lw;
  const std::string strBytes = msht_Write(CMesh::mdGetStaticType(), pmsh);
  // The mesh belongs to no resource file, which the warning prints as an empty name and -1.
  EXPECT_EQ(lw.Count(CMT_WARNING, "A collision mesh for resource :-1 has errors!"), 1);
  EXPECT_EQ(lw.Count(CMT_WARNING, "Collision mesh has invalid triangle at coordinates"), 1);
  std::string strError;
  CMesh *pmshRead = msht_ReadMesh(strBytes, strError);
  ASSERT_NE(pmshRead, nullptr) << strError; // a flat triangle is a warning, not a refusal
  EXPECT_EQ(pmshRead->msh_pcmCollision->cm_auwIndices[2], 1);
  msht_DeleteMesh(pmshRead);
  msht_DeleteMesh(pmsh);
}

TEST(MeshTest, ABadCollisionMeshOfNoFileIsSavedWholeWhileOtherFilesAreInTheStock) {
  msht_RegisterMetadata();
  // Any file in the stock: the warning must not search the stock for the mesh's owner in the middle of the save.
  CResourceFile *prfOther = memNew<CResourceFile>();
  prfOther->SetFileName("Other.bmf");
  CMesh *pmsh = SharingMesh(false);
  pmsh->msh_pcmCollision->cm_auwIndices[2] = 1;
  CLogWatch lw;
  const std::string strBytes = msht_Write(CMesh::mdGetStaticType(), pmsh);
  EXPECT_EQ(lw.Count(CMT_WARNING, "A collision mesh for resource :-1 has errors!"), 1);
  std::string strError;
  CMesh *pmshRead = msht_ReadMesh(strBytes, strError);
  // An expectation, not an assertion: a failed assertion would leave the function before the
  // clean-up, and the extra file would stay in the stock for later tests. This is why the null
  // check follows.
  EXPECT_NE(pmshRead, nullptr) << strError;
  if (pmshRead != nullptr) {
    EXPECT_EQ(pmshRead->msh_pcmCollision->cm_auwIndices[2], 1);
  }
  msht_DeleteMesh(pmshRead);
  msht_DeleteMesh(pmsh);
  memDeleteObject(prfOther);
}

TEST(MeshTest, TheStatisticsRowCountsEachLOD) {
  msht_RegisterMetadata();
  CMesh *pmsh = SharingMesh(true);
  // Only LOD 0 gets UV maps and tangents, so the two halves of those cells differ and a mix-up of
  // LODs would show.
  CRenderMeshSurface &rms = pmsh->msh_prmRender->rm_aMeshLODs[0].rml_armsecSections[0].rmsec_amsrfSurfaces[0];
  rms.rms_ctUVMaps = 2;
  rms.rms_aidUVMapIDs[0] = IDENT("Base");
  rms.rms_aidUVMapIDs[1] = IDENT("Detail");
  mshSetElementPath(rms.rms_rmepTangents, RMEF_FLOAT4, 0, 0);
  const CResourceStatistics rst = pmsh->GetStatistics();
  EXPECT_STREQ(rst.rst_strFileName.ConstData(), "ModelRelated.csv");
  EXPECT_STREQ(rst.rst_strHeader.ConstData(), mdlStatisticsHeader().ConstData());
  const std::string strValues = rst.rst_strValues.ConstData();
  // Pads on the left to the column's width: "0" in width 12 becomes eleven spaces and the digit,
  // between commas. The text must not be longer than the width, or the unsigned subtraction wraps.
  auto Field = [](const std::string &str, size_t ctWidth) {
    return "," + std::string(ctWidth - str.size(), ' ') + str + ",";
  };
  // Attachments 0, one mesh, two LODs; then surfaces, vertices, triangles, shaders (no presets), weights,
  // tangents (only LOD 0's surface has them), UV map names, colour map names.
  EXPECT_NE(strValues.find(Field("0", 12) + "      1,      2,"), std::string::npos) << strValues;
  // Each cell lists [LOD:count] pairs. Two LODs with one-digit counts take ten characters, hence
  // the widths less 10. Tangents read [0:3][1:0], one for each of LOD 0's three vertices.
  EXPECT_NE(strValues.find(Field("[0:1][1:1]", 41) + std::string(42 - 10, ' ') + "[0:3][1:3]," +
                           std::string(43 - 10, ' ') + "[0:1][1:1]," + std::string(41 - 10, ' ') + "[0:0][1:0]," +
                           std::string(41 - 10, ' ') + "[0:0][1:0]," + std::string(42 - 10, ' ') + "[0:3][1:0]," +
                           std::string(40 - 10, ' ') + "[0:2][1:0]," + std::string(43 - 10, ' ') + "[0:0][1:0],"),
            std::string::npos)
      << strValues;
  msht_DeleteMesh(pmsh);

  // A mesh without render data has no values to report, but still names the statistics file.
  CMesh mshEmpty;
  const CResourceStatistics rstEmpty = mshEmpty.GetStatistics();
  EXPECT_STREQ(rstEmpty.rst_strValues.ConstData(), "");
  EXPECT_STREQ(rstEmpty.rst_strFileName.ConstData(), "ModelRelated.csv");
}

TEST(MeshTest, AClonedMeshLinksItsMastersIntoItsOwnSurfaces) {
  msht_RegisterMetadata();
  CMesh *pmsh = SharingMesh(true);
  CRenderMeshSection &rmsec = pmsh->msh_prmRender->rm_aMeshLODs[0].rml_armsecSections[0];
  // Resizing can move the surfaces in memory, so the link call has to come after it; a pointer to
  // a master taken earlier could dangle.
  rmsec.rmsec_amsrfSurfaces.Resize(2);
  rmsec.rmsec_amsrfSurfaces[1].rms_iMasterSurface = 0;
  mshLinkSectionMasterSurfaces(&rmsec);
  CMetaPointer mpClone;
  objCloneObject(mpClone, CMesh::mdGetStaticType(), pmsh);
  CMesh *pmshClone = static_cast<CMesh *>(static_cast<CObject *>(mpClone.mp_pObject));
  ASSERT_NE(pmshClone, nullptr);
  ASSERT_NE(pmshClone->msh_prmRender, pmsh->msh_prmRender);
  CStaticArray<CRenderMeshSurface> &armsClone =
      pmshClone->msh_prmRender->rm_aMeshLODs[0].rml_armsecSections[0].rmsec_amsrfSurfaces;
  ASSERT_EQ(armsClone.Count(), 2);
  // A plain copy of the pointer would still lead to the source's surface 0. The clone has to find
  // the master in its own array.
  EXPECT_EQ(armsClone[1].rms_prmsMasterSurface, &armsClone[0]);
  EXPECT_EQ(armsClone[0].rms_prmsMasterSurface, nullptr);
  msht_DeleteMesh(pmshClone);
  msht_DeleteMesh(pmsh);
}

// An editing component that records what it is asked.
class CTestEditMeshInterface : public IEditMeshInterface {
public:
  // Whoever takes this call owns the edit mesh and must free it, otherwise it would leak.
  void Delete(CEditMesh *pem) override {
    emi_astrCalls.push_back("Delete");
    memDeleteObject(pem);
  }
  void Attach(CEditMesh *, CMesh *pmsh) override {
    emi_astrCalls.push_back("Attach");
    emi_pmshAttached = pmsh;
  }
  BOOL Query(CEditMesh *) override {
    emi_astrCalls.push_back("Query");
    return TRUE;
  }
  void Draw(CEditMesh *, ULONG ulDistance) override { emi_astrCalls.push_back("Draw " + std::to_string(ulDistance)); }
  // The 7 is an arbitrary answer that the test looks for on the caller's side.
  ULONG RayTest(CEditMesh *, void *) override {
    emi_astrCalls.push_back("RayTest");
    return 7;
  }
  // Makes no entry in the call list, which is why the expected list has none for it.
  void GetSourceFile(CEditMesh *, CString &strFile) override { strFile = "Meshes/Crate.ems"; }
  std::vector<std::string> emi_astrCalls;
  CMesh *emi_pmshAttached = nullptr;
};

TEST(MeshTest, EditMeshCallsGoToTheInstalledComponent) {
  msht_RegisterMetadata();
  CTestEditMeshInterface emi;
  // The component lives on this test's stack, so the old pointer has to be back before the
  // function ends.
  IEditMeshInterface *pemiOld = mshSetEditMeshInterface(&emi);
  {
    // The inner scope destroys the mesh while the component is still installed, so the Delete call
    // is on record before the list is compared.
    CMesh msh;
    msh.msh_pemEdit = memNew<CEditMesh>();
    // Stands in for a load: this is the call that hands the mesh to the component's Attach.
    mshAfterLoad(&msh);
    EXPECT_EQ(emi.emi_pmshAttached, &msh);
    EXPECT_TRUE(mshEditMeshQuery(&msh));
    // The number reaches Draw as its distance and appears in the list as "Draw 12".
    mshEditMeshCommand(&msh, 12);
    EXPECT_EQ(mshEditMeshRequest(&msh, nullptr), 7u);
    EXPECT_STREQ(mshGetEditMeshSourceFile(&msh).ConstData(), "Meshes/Crate.ems");
  }
  // The mesh's destruction hands its edit mesh over for deletion.
  EXPECT_EQ(emi.emi_astrCalls, (std::vector<std::string>{"Attach", "Query", "Draw 12", "RayTest", "Delete"}));
  mshSetEditMeshInterface(pemiOld);
}

TEST(MeshTest, EditMeshCallsWithoutAnEditingComponentReportAndAnswerNothing) {
  msht_RegisterMetadata();
  // The count of four below needs every guard ready to report, even one that an earlier test set
  // off.
  dbgRearmCodeGuards();
  CLogWatch lw;
  CMesh msh;
  EXPECT_FALSE(mshEditMeshQuery(&msh));
  mshEditMeshCommand(&msh, 10);
  EXPECT_EQ(mshEditMeshRequest(&msh, nullptr), 0u);
  EXPECT_STREQ(mshGetEditMeshSourceFile(&msh).ConstData(), "");
  mshDeleteEditMesh(&msh);
  // The five calls give four reports in all, and each one that returns something gives a neutral
  // value: false, zero or an empty string.
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 4);
  // Editing data that a file brought in is freed with the mesh even without an editing component.
  msh.msh_pemEdit = memNew<CEditMesh>();
}

} // namespace
