// The row of a model configuration in "ModelRelated.csv". Sub-resources stored in other files are counted
// in their own rows, not here.

#include "core/base/CodeGuard.h"
#include "core/meta/ObjectCollection.h"
#include "engine/model/AnimSet.h"
#include "engine/model/ModelStatistics.h"
#include "engine/model/render/ModelConfiguration.h"

namespace {

// File names are compared without regard to case, so "Body.msh" and "body.MSH" are the same file.
BOOL IsCounted(const CResource *prs, const CString &strOwnFile) {
  const CString strFile = prs->GetFileName();
  return strFile == "" || strFile.EqualsNoCase(strOwnFile.ConstData());
}

// FALSE when a part that the counts say exists cannot be had.
BOOL AddLOD(CModelStatisticsRow &msr, CRenderMesh *prm, INDEX iLOD) {
  // Adds one LOD's figures to the row. The sums stay in locals until every section and surface has
  // been read, so a failure part way leaves no item of this LOD in the row.
  CRenderMeshLOD *prml = mshGetLOD(prm, iLOD);
  if (prml == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  INDEX ctSurfaces = 0, ctVertices = 0, ctTriangles = 0, ctShaders = 0, ctWeights = 0, ctTangents = 0;
  const INDEX ctSections = mshGetSectionCount(prml);
  for (INDEX iSection = 0; iSection < ctSections; iSection++) {
    CRenderMeshSection *prmsec = mshGetSection(prml, iSection);
    if (prmsec == nullptr) {
      DBG_CODEGUARD_ONCE();
      return FALSE;
    }
    const INDEX ctSectionSurfaces = mshGetSurfaceCount(prmsec);
    for (INDEX iSurface = 0; iSurface < ctSectionSurfaces; iSurface++) {
      CRenderMeshSurface *prms = mshGetSurface(prmsec, iSurface);
      if (prms == nullptr) {
        DBG_CODEGUARD_ONCE();
        return FALSE;
      }
      ctSurfaces++;
      ctVertices += prms->rms_ctVertices;
      ctTriangles += prms->rms_ctTriangles;
      // The surface's own material: modifiers of the configuration are not counted.
      const CShaderPreset *psp = mshGetSurfaceShaderPreset(prms);
      // Counted per surface, not per distinct preset: two surfaces sharing a preset of three
      // shader configurations add six. A surface linked to a master brings in the master's preset.
      if (psp != nullptr) ctShaders += psp->sc_ascShaderConfigs.Count();
      // Weights and tangents are counted in vertices: a surface of 500 vertices adds 500 if it has
      // the buffer and 0 if it has not.
      ctWeights += mshGetSurfaceWeightCount(prms);
      ctTangents += mshGetSurfaceTangentCount(prms);
    }
  }
  CStaticStackArray<IDENT> aidUV, aidColor;
  // The collected names are free of duplicates, so a UV map used by ten surfaces of the LOD counts
  // once.
  mshCollectUVMapIDs(prml, aidUV);
  mshCollectColorMapIDs(prml, aidColor);
  mdlAppendLODItem(msr.msr_strSurfaces, iLOD, ctSurfaces);
  mdlAppendLODItem(msr.msr_strVertices, iLOD, ctVertices);
  mdlAppendLODItem(msr.msr_strTriangles, iLOD, ctTriangles);
  mdlAppendLODItem(msr.msr_strShaders, iLOD, ctShaders);
  mdlAppendLODItem(msr.msr_strWeights, iLOD, ctWeights);
  mdlAppendLODItem(msr.msr_strTangents, iLOD, ctTangents);
  mdlAppendLODItem(msr.msr_strUVMaps, iLOD, aidUV.Count());
  mdlAppendLODItem(msr.msr_strColorMaps, iLOD, aidColor.Count());
  return TRUE;
}

} // namespace

// The header and file name are filled in first and the values last, so a return on a failed part
// gives a result whose values were not set here.
CResourceStatistics CModelConfiguration::GetStatistics() {
  CResourceStatistics rst;
  rst.rst_strHeader = mdlStatisticsHeader();
  rst.rst_strFileName = MDL_STATISTICS_FILE;
  const CString strOwnFile = GetFileName();
  CModelStatisticsRow msr;
  msr.msr_fSizeKB = FLOAT(objGetMemorySize(this)) / 1024.0f;
  msr.msr_ctAttachments = mc_cmiChildren.Count();
  msr.msr_ctMeshes = mc_amshMeshes.Count();
  for (CMeshInstance &mshi : mc_amshMeshes) {
    CMesh *pmsh = mshi.mshi_spMesh.Get();
    // The mesh count above takes in every mesh instance, but only meshes that pass IsCounted add
    // LOD figures.
    if (pmsh == nullptr || !IsCounted(pmsh, strOwnFile)) continue;
    CRenderMesh *prm = mshGetRenderMesh(pmsh);
    if (prm == nullptr) continue;
    msr.msr_ctLODs = mshGetLODCount(prm);
    for (INDEX iLOD = 0; iLOD < msr.msr_ctLODs; iLOD++) {
      if (!AddLOD(msr, prm, iLOD)) return rst;
    }
  }
  CSkeleton *pskl = mc_psklSkeletion.Get();
  if (pskl != nullptr && IsCounted(pskl, strOwnFile)) {
    msr.msr_ctSkeletonLODs = sklGetLODCount(pskl);
    for (INDEX iLOD = 0; iLOD < msr.msr_ctSkeletonLODs; iLOD++) {
      CSkeletonLOD *pslod = sklGetLOD(pskl, iLOD);
      if (pslod == nullptr) {
        DBG_CODEGUARD_ONCE();
        return rst;
      }
      // One item per skeleton LOD: its maximum distance in brackets, then its bone count.
      mdlAppendLODItem(msr.msr_strSkeletonBones, iLOD,
                       strPrintF("(%1m)-%2", sklGetLODMaxDistance(pslod), sklGetLODBoneCount(pslod)));
    }
  }
  if (mc_pmahAnimHost != nullptr) {
    CStaticStackArray<CAnimSet *> apas;
    mc_pmahAnimHost->GetAnimSets(apas);
    // All animation sets are counted, but only those that pass IsCounted add to the size below.
    msr.msr_ctAnimSets = apas.Count();
    // Summed as a double, so that small sets are not rounded away beside a large total.
    DOUBLE dBytes = 0.0;
    for (CAnimSet *pas : apas) {
      if (pas != nullptr && IsCounted(pas, strOwnFile)) dBytes += DOUBLE(objGetMemorySize(pas));
    }
    // Given in thousands of bytes: 250000 bytes become 250.
    msr.msr_fAnimationsSize = FLOAT(dBytes * 0.001);
  }
  rst.rst_strValues = mdlStatisticsValues(msr);
  return rst;
}
