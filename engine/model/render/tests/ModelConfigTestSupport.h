#pragma once
// What the model configuration tests share: meshes of given LODs and surfaces built by hand, materials that
// report themselves opaque or translucent, and configurations held by counted references.

#include "core/base/tests/CodeGuardCounter.h"
#include "core/base/Memory.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/tests/MeshTestSupport.h"
#include "engine/render/Shader.h"

#include <vector>

struct CLODSpec {
  const char *ls_strName;
  FLOAT ls_fMaxDistance;
  std::vector<const char *> ls_astrSurfaces;
};

// A mesh with a render mesh of those LODs, one section each; no fade length unless given.
inline CMesh *mct_NewMesh(const std::vector<CLODSpec> &als, FLOAT fFadeLength = 0.0f) {
  CMesh *pmsh = memNew<CMesh>();
  CRenderMesh *prm = mshNewRenderMesh();
  pmsh->msh_prmRender = prm;
  prm->rm_fFadeLength = fFadeLength;
  mshCreateLODs(prm, INDEX(als.size()));
  for (size_t iLOD = 0; iLOD < als.size(); iLOD++) {
    CRenderMeshLOD *prml = mshGetLOD(prm, INDEX(iLOD));
    prml->rml_idName = IDENT(als[iLOD].ls_strName);
    prml->rml_fMaxDistance = als[iLOD].ls_fMaxDistance;
    CRenderMeshSection *prmsec = mshAddSection(prml);
    prmsec->rmsec_amsrfSurfaces.New(INDEX(als[iLOD].ls_astrSurfaces.size()));
    for (size_t i = 0; i < als[iLOD].ls_astrSurfaces.size(); i++) {
      prmsec->rmsec_amsrfSurfaces[INDEX(i)].rms_idName = IDENT(als[iLOD].ls_astrSurfaces[i]);
    }
  }
  return pmsh;
}

inline CRenderMeshSurface &mct_Surface(CMesh *pmsh, INDEX iLOD, INDEX iSurface) {
  return pmsh->msh_prmRender->rm_aMeshLODs[iLOD].rml_armsecSections[0].rmsec_amsrfSurfaces[iSurface];
}

inline void mct_TranslucentState(CShaderArgs *, CShaderState &ss) { ss.ss_bOpaque = FALSE; }

// A material of one configuration whose shader reports itself translucent, or one of no configuration
// (which counts as opaque).
inline CShaderPreset *mct_NewMaterial(BOOL bTranslucent) {
  CShaderPreset *psp = memNew<CShaderPreset>();
  if (bTranslucent) {
    CShader *psh = memNew<CShader>();
    psh->sh_pfnGetState = &mct_TranslucentState;
    psp->sc_ascShaderConfigs.New(1);
    psp->sc_ascShaderConfigs[0].sc_pshShader = psh;
  }
  return psp;
}

inline CModelConfiguration *mct_NewConfiguration(std::initializer_list<CMesh *> apmsh) {
  CModelConfiguration *pmc = memNew<CModelConfiguration>();
  pmc->mc_amshMeshes.New(INDEX(apmsh.size()));
  INDEX i = 0;
  for (CMesh *pmsh : apmsh) pmc->mc_amshMeshes[i++].mshi_spMesh = pmsh;
  return pmc;
}

inline CMeshModifier &mct_AddModifier(CModelConfiguration *pmc, INDEX iMesh, const char *strLOD,
                                      const char *strSurface, CShaderPreset *psp, ULONG ulPlatforms = 0xFFFFFFFF) {
  CMeshInstance &mshi = pmc->mc_amshMeshes[iMesh];
  if (mshi.mshi_pmmlModifiers == nullptr) mshi.mshi_pmmlModifiers = memNew<CMeshModifierList>();
  CMeshModifier mm;
  mm.mm_idMeshLOD = IDENT(strLOD);
  mm.mm_idSurface = IDENT(strSurface);
  mm.mm_pmtrMaterial = psp;
  mm.mm_ulPlatforms = EPlatform(ulPlatforms);
  mshi.mshi_pmmlModifiers->mml_ammModifiers.Push(mm);
  CStaticStackArray<CMeshModifier> &amm = mshi.mshi_pmmlModifiers->mml_ammModifiers;
  return amm[amm.Count() - 1];
}

// A child record whose instance uses the configuration.
inline CModelConfigChild *mct_AddChild(CModelConfiguration *pmc, const char *strName, CModelConfiguration *pmcChild) {
  CModelConfigChild *pmcc = memNew<CModelConfigChild>();
  pmcc->mcc_idName = IDENT(strName);
  pmcc->mcc_miChild.mi_pmcConfiguration = pmcChild;
  pmc->mc_cmiChildren.Add(pmcc);
  return pmcc;
}
