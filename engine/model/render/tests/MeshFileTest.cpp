// Mesh files: a sound file loads whole; each rule a damaged file can break refuses the whole file with a
// message naming the class and the element; marks a file brings in are cleared.

#include "engine/model/render/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One triangle drawn from vertex buffer 0 (positions at 0, bone index bytes at 36) and index buffer 0, two
// weight maps, one morph target; a collision mesh of its own three vertices under a root leaf.
CMesh *SoundMesh() {
  CMesh *pmsh = memNew<CMesh>();
  CRenderMesh *prm = mshNewRenderMesh();
  pmsh->msh_prmRender = prm;
  // Twelve floats make 48 bytes: nine for the positions of three vertices (36 bytes) and three as
  // room for the bone index bytes written next.
  const INDEX iVB = msht_AddVertexBuffer<FLOAT>(prm, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0});
  UBYTE *pubBones = mshGetVertexBuffer(prm, iVB)->vb_aubContent.begin() + 36;
  // Four bytes for each of three vertices. None is above 1, the last index into the two weight
  // maps; the damage case sets byte 5 to 2.
  const UBYTE aubBones[12] = {0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0};
  std::memcpy(pubBones, aubBones, 12);
  const INDEX iIB = msht_AddIndexBuffer16(prm, {0, 1, 2});
  mshCreateLODs(prm, 1);
  CRenderMeshSection *prmsec = mshAddSection(mshGetLOD(prm, 0));
  prmsec->rmsec_amsrfSurfaces.New(1);
  CRenderMeshSurface &rms = prmsec->rmsec_amsrfSurfaces[0];
  // Many damage cases lean on these counts: lowering the vertices to 2, for example, leaves index
  // 2 pointing past them.
  rms.rms_ctTriangles = 1;
  rms.rms_ctVertices = 3;
  mshSetElementPath(rms.rms_rmepIndices, RMEF_UWORD, iIB, 0);
  mshSetElementPath(rms.rms_rmepPositions, RMEF_FLOAT3, iVB, 0);
  mshSetElementPath(rms.rms_rmepBoneIndices, RMEF_UBYTE4N, iVB, 36);
  rms.rms_aidWeightMaps.Push(IDENT("Root"));
  rms.rms_aidWeightMaps.Push(IDENT("Arm"));
  rms.rms_asmmMorphs.New(1);
  rms.rms_asmmMorphs[0].smm_aulIndices.New(1);
  // Names the last of the three vertices. The position array has one entry to match this one
  // index, and the normal array stays empty, which the loader accepts.
  rms.rms_asmmMorphs[0].smm_aulIndices[0] = 2;
  rms.rms_asmmMorphs[0].smm_avPositions.New(1);

  CCollisionMesh *pcm = memNew<CCollisionMesh>();
  pmsh->msh_pcmCollision = pcm;
  pcm->cm_avPositions.New(3);
  pcm->cm_avPositions[1] = {1, 0, 0};
  pcm->cm_avPositions[2] = {0, 1, 0};
  pcm->cm_auwIndices.New(3);
  for (INDEX i = 0; i < 3; i++) pcm->cm_auwIndices[i] = UWORD(i);
  pcm->cm_aubSurfaceIndices.New(1);
  pcm->cm_acmsSurfaces.New(1);
  pcm->cm_aNodes.New(1);
  // A 3 in the top two bits makes the node a leaf, with a run of one triangle entry. A case below
  // stores 100 instead, which clears those bits, so the node is read as a split with children.
  pcm->cm_aNodes[0] = {UWORD(3 << 14), 0, 1, 0};
  pcm->cm_aiTriangles.New(1);
  pcm->cm_aiTriangles[0] = 0;
  pcm->cm_boxMesh = Box3f{0, 0, 0, 1, 1, 0};
  return pmsh;
}

// These helpers return places inside the mesh itself, so a damage function changes what is then
// written. They check no bounds and need a mesh shaped like the one from SoundMesh.
CRenderMeshSurface &Surface(CMesh &msh) { return msh.msh_prmRender->rm_aMeshLODs[0].rml_armsecSections[0].rmsec_amsrfSurfaces[0]; }
CCollisionMesh &Collision(CMesh &msh) { return *msh.msh_pcmCollision; }
UBYTE *VertexBytes(CMesh &msh) { return mshGetVertexBuffer(msh.msh_prmRender, 0)->vb_aubContent.begin(); }

TEST(MeshFileTest, ASoundMeshLoadsWholeAndItsSurfaceBytesLoseStrayMarks) {
  msht_RegisterMetadata();
  // Both the binary and the text form must load alike.
  for (BOOL bText : {FALSE, TRUE}) {
    CMesh *pmsh = SoundMesh();
    // Bit 0x80 is the stray mark: 0x85 goes into the file and 5 must come out.
    Collision(*pmsh).cm_aubSurfaceIndices[0] = 0x80 | 5;
    std::string strError;
    CMesh *pmshRead = msht_ReadMesh(msht_Write(CMesh::mdGetStaticType(), pmsh, bText), strError);
    // The source goes before the checks, so the mesh that was read has to stand on its own.
    msht_DeleteMesh(pmsh);
    ASSERT_NE(pmshRead, nullptr) << strError;
    EXPECT_EQ(Surface(*pmshRead).rms_aidWeightMaps.Count(), 2);
    EXPECT_EQ(Collision(*pmshRead).cm_aubSurfaceIndices[0], 5);
    // Three indices of two bytes.
    EXPECT_EQ(msht_BufferBytes(mshGetIndexBuffer(pmshRead->msh_prmRender, 0)).size(), 6u);
    msht_DeleteMesh(pmshRead);
  }
}

TEST(MeshFileTest, AFileThatBreaksARuleIsRefusedWhole) {
  msht_RegisterMetadata();
  // Each damage function gets a fresh sound mesh. The message is a fragment that the error text
  // must contain, so the text around it may vary.
  struct Case {
    const char *strName;
    std::function<void(CMesh &)> fnDamage;
    const char *strMessage;
  };
  const char *const strSurface = "CMesh, LOD 0, section 0, surface 0: ";
  const char *const strCollision = "CMesh, collision mesh: ";
  const Case cases[] = {
      {"nine UV maps", [](CMesh &m) { Surface(m).rms_ctUVMaps = 9; }, "9 UV maps and 0 colour maps"},
      {"negative colour maps", [](CMesh &m) { Surface(m).rms_ctColorMaps = -1; }, "0 UV maps and -1 colour maps"},
      {"negative vertex count", [](CMesh &m) { Surface(m).rms_ctVertices = -1; }, "negative counts"},
      {"format 9", [](CMesh &m) { Surface(m).rms_rmepPositions.rmep_ubType = 0x89; }, "position path has format 9"},
      {"float indices", [](CMesh &m) { Surface(m).rms_rmepIndices.rmep_ubType = 0x85; }, "indices are 7"},
      {"index buffer past the list", [](CMesh &m) { Surface(m).rms_rmepIndices.rmep_ubIndex = 1; },
       "index path names buffer 1 of 1"},
      {"counted colour map past the list",
       [](CMesh &m) {
         // The count brings path 0 into use; the path then names buffer 7 in a list of one.
         Surface(m).rms_ctColorMaps = 1;
         mshSetElementPath(Surface(m).rms_armepColorMaps[0], RMEF_UBYTE4N, 7, 0);
       },
       "colour map path names buffer 7 of 1"},
      {"stream wrapping past 32 bits", [](CMesh &m) { Surface(m).rms_rmepPositions.rmep_ulOffset = 0xFFFFFFF0u; },
       "position stream (offset 4294967280, 3 elements) ends past its buffer of 48 bytes"},
      {"index past the vertices", [](CMesh &m) { Surface(m).rms_ctVertices = 2; }, "index 2 is 2, past the 2 vertices"},
      {"bone index past the weight maps", [](CMesh &m) { VertexBytes(m)[36 + 5] = 2; },
       "bone index byte 5 is 2, past the 2 weight maps"},
      {"morph vertex past the vertices", [](CMesh &m) { Surface(m).rms_asmmMorphs[0].smm_aulIndices[0] = 3; },
       "morph 0 names vertex 3, past the 3 vertices"},
      {"morph array of another length", [](CMesh &m) { Surface(m).rms_asmmMorphs[0].smm_avNormals.New(2); },
       "morph 0 has an array of 2 entries for its 1 indices"},
      {"collision corner past the vertices", [](CMesh &m) { Collision(m).cm_auwIndices[2] = 3; },
       "triangle 0 has a corner past the 3 vertices"},
      {"two surface bytes", [](CMesh &m) { Collision(m).cm_aubSurfaceIndices.New(2); },
       "2 surface bytes for 1 triangles"},
      {"two edge bytes",
       [](CMesh &m) {
         // The sound mesh has no edge bytes at all, which is accepted. Once there are some, their
         // number must match the one triangle.
         Collision(m).cm_aubEdgeVtxBits.Push(0);
         Collision(m).cm_aubEdgeVtxBits.Push(0);
       },
       "2 edge bytes for 1 triangles"},
      {"child before its node", [](CMesh &m) { Collision(m).cm_aNodes[0].mnd_uwSplitOffset = 100; },
       "node 0 has children 0 and 1 of 1 nodes"},
      {"run past the entries", [](CMesh &m) { Collision(m).cm_aNodes[0].mnd_ctTriCount = 2; },
       "node 0 runs past the 1 triangle entries"},
      {"entry past the triangles", [](CMesh &m) { Collision(m).cm_aiTriangles[0] = 1; },
       "triangle entry 0 is 1 of 1 triangles"},
      {"too many nodes",
       [](CMesh &m) {
         CStaticArray<CCollisionMeshNode> &aNodes = Collision(m).cm_aNodes;
         aNodes.Clear();
         aNodes.New(CM_MAX_NODES + 1);
         // Every node becomes a leaf, so none can be refused for its children and the count of
         // 65537 is what breaks the rule.
         for (CCollisionMeshNode &mnd : aNodes) mnd.mnd_uwSplitOffset = UWORD(3 << 14);
       },
       "65537 nodes (at most 65536)"},
      {"shared window past its buffer",
       [](CMesh &m) {
         Collision(m).cm_bUseRenderingGeometry = TRUE;
         Collision(m).cm_ubVtxBufferIndex = 0;
         // The window starts inside the buffer but ends at 24 + 3 * 12 = 60, past its 48 bytes.
         Collision(m).cm_ulPositionsOffset = 24;
         Collision(m).cm_ctVertices = 3;
       },
       "shared window (offset 24, 3 vertices) does not lie in its buffer of 48 bytes"},
      {"vertex count below -1", [](CMesh &m) { Collision(m).cm_ctVertices = -2; }, "vertex count -2"},
  };
  for (const Case &c : cases) {
    // Built anew for each case, so damage never adds up from one case to the next.
    CMesh *pmsh = SoundMesh();
    c.fnDamage(*pmsh);
    std::string strError;
    CMesh *pmshRead = msht_ReadMesh(msht_Write(CMesh::mdGetStaticType(), pmsh), strError);
    msht_DeleteMesh(pmsh);
    EXPECT_EQ(pmshRead, nullptr) << c.strName;
    // Null when the file was refused as expected; otherwise this frees the mesh that should not
    // have loaded.
    msht_DeleteMesh(pmshRead);
    EXPECT_NE(strError.find(c.strMessage), std::string::npos) << c.strName << ": " << strError;
    // The message must also say where the fault lies. Either prefix will do, as the table mixes
    // surface and collision cases.
    const bool bNamesElement = strError.find(strSurface) != std::string::npos ||
                               strError.find(strCollision) != std::string::npos;
    EXPECT_TRUE(bNamesElement) << c.strName << ": " << strError;
  }
}

} // namespace
