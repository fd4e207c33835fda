#include "engine/world/World.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/ScreenShot.h"
#include "engine/macro/MacroInterpreter.h"
#include "engine/world/Entity.h"
#include "engine/world/PointerPairTable.h"
#include "engine/world/ScriptingDomain.h"
#include "engine/world/Simulation.h"

#include <unordered_set>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CWorldSaveData, void, 1, MDO_CREATABLE)
MD_MEMBER(wsd_tmSimTime, "1")
MD_MEMBER(wsd_strWorldFN, "2")
MD_MEMBER(wsd_ulSaveCounter, "3")
MD_END_CLASS();

namespace {

// A pointer to a domain class of an area above this one, which this area knows by name only.
CTypePtr DomainPointerType(const char *strClass) {
  return CTypePtr(mdtNewCompositeType(DTT_POINTER, CString(strClass) + "*", CTypePtr(strClass),
                                      SLONG(sizeof(void *)), 0, nullptr));
}

} // namespace

// A domain of an area above this one is stored with the world when that area is linked: it has filled the
// domain's maker before registration runs, and its class is registered in the same module. Without the area
// the member is always null and is not declared, so that no file needs a class that no one registers.
#define WLD_DOMAIN_MEMBER(MemberName, strClass, Maker, strID)                                                \
  ;                                                                                                          \
  if (wldGetDomainMakers().Maker.dm_pfCreate != nullptr)                                                     \
  md_mcb.Member(DomainPointerType(strClass), #MemberName, offsetof(md_Class, MemberName), strID)

// The macro domain is never stored.
MD_BEGIN_CLASS(CWorld, CResource, 1, MDO_CREATABLE)
MD_MEMBER(wo_pwsdSaveData, "18").Flags(SMF_OWNED)
MD_MEMBER(wo_cenEntities, "1").Flags(SMF_OWNED)
MD_MEMBER(wo_cepProperties, "5").Flags(SMF_OWNED | SMF_EDIT)
MD_MEMBER(wo_cepHidden, "6").Flags(SMF_OWNED | SMF_EDIT)
MD_MEMBER(wo_henWorldInfo, "7")
WLD_DOMAIN_MEMBER(wo_prdRendering, "CRenderingDomain", wdm_Rendering, "2").Flags(SMF_OWNED)
WLD_DOMAIN_MEMBER(wo_ppdPhysics, "CPhysicsDomain", wdm_Physics, "3").Flags(SMF_OWNED)
WLD_DOMAIN_MEMBER(wo_pcdCollision, "CCollisionDomain", wdm_Collision, "4").Flags(SMF_OWNED)
MD_MEMBER(wo_psdScripting, "8").Flags(SMF_OWNED)
WLD_DOMAIN_MEMBER(wo_psslSoundList, "CSoundSyncList", wdm_SoundList, "12").Flags(SMF_OWNED)
WLD_DOMAIN_MEMBER(wo_pmslMovieList, "CMovieSyncList", wdm_MovieList, "13").Flags(SMF_OWNED | SMF_DONTCOPY)
WLD_DOMAIN_MEMBER(wo_pvslVibroList, "CVibroSyncList", wdm_VibroList, "14").Flags(SMF_OWNED | SMF_DONTCOPY)
MD_MEMBER(wo_ulSaveCounter, "19")
MD_MEMBER(wo_ulEntityID, "9")
MD_MEMBER(wo_vGravity, "10")
MD_MEMBER(wo_vDampingCoeff, "11")
MD_MEMBER(wo_iGridSubdivision, "16")
MD_MEMBER(wo_fGridWorldSize, "17")
MD_HOOK(DTFN_PRESAVE, OnBeforeWrite)
MD_HOOK(DTFN_POSTLOAD, OnAfterRead)
MD_END_CLASS();

SVC_DECLARE_SERVICE(World, Application, 11, 100, SST_AUTOMATIC, wldRegisterWorldType, wldUnregisterWorldType);

namespace {

// The current world is a counted reference; while a world is being destroyed or finalised it is made
// current for the duration without a reference (its count may be 0), which the override holds.
Ptr<CWorld> _pwoCurrent;
CWorld *_pwoOverride = nullptr;
bool _bOverride = false;
Ptr<CWorldListener> _pwlListener;

// Makes a world current without counting a reference, its state manager with it, and restores the previous
// current world (and its state manager) when it goes out of scope, also when a deletion throws.
class CUncountedWorldSwitch {
public:
  explicit CUncountedWorldSwitch(CWorld *pwo)
      : uws_pwoOverride(_pwoOverride), uws_bOverride(_bOverride), uws_pwoPrevious(wldGetCurrentWorld()) {
    _pwoOverride = pwo;
    _bOverride = true;
    ActivateStateManager(pwo->wo_psdScripting);
  }
  ~CUncountedWorldSwitch() {
    _pwoOverride = uws_pwoOverride;
    _bOverride = uws_bOverride;
    ActivateStateManager(uws_pwoPrevious != nullptr ? uws_pwoPrevious->wo_psdScripting : nullptr);
  }
  CUncountedWorldSwitch(const CUncountedWorldSwitch &) = delete;
  CUncountedWorldSwitch &operator=(const CUncountedWorldSwitch &) = delete;

private:
  CWorld *uws_pwoOverride;
  bool uws_bOverride;
  CWorld *uws_pwoPrevious;
};

CMacroDomain *CurrentMacroDomain() {
  CWorld *pwo = wldGetCurrentWorld();
  return pwo != nullptr ? pwo->wo_pmdMacro : nullptr;
}

Time CurrentSimulationTime() {
  // Macros run in the editor too, where no simulation runs: their time stands at 0 there.
  return simGetCurrentSimulation() != nullptr ? simGetSimulationTime() : Time();
}

// Macros ask the same question of the network as entity deletion does, through the entry the network fills.
BOOL CurrentIsClientSide() {
  const CEntityNetworkHooks &enh = entGetNetworkHooks();
  return enh.enh_pfIsClientSide != nullptr && enh.enh_pfIsClientSide();
}

void ClearCurrentWorld() { wldSetCurrentWorld(nullptr); }

CString ScreenShotBase() {
  if (simGetCurrentSimulation() != nullptr) return simGetSimulationWorldName();
  CWorld *pwo = wldGetCurrentWorld();
  if (pwo == nullptr || pwo->rs_prf == nullptr) return "";
  return pwo->rs_prf->GetFileName();
}

void InstallHooks() {
  CMacroWorldHooks mwh;
  mwh.mwh_pfGetDomain = &CurrentMacroDomain;
  mwh.mwh_pfGetSimulationTime = &CurrentSimulationTime;
  mwh.mwh_pfIsClientSide = &CurrentIsClientSide;
  macSetWorldHooks(mwh);
  simSetClearWorldHook(&ClearCurrentWorld);
  gfuSetScreenShotBaseHook(&ScreenShotBase);
}

template <class T> T *MakeDomain(const CWorldDomainMaker<T> &dm) {
  return dm.dm_pfCreate != nullptr ? dm.dm_pfCreate() : nullptr;
}
template <class T> void DeleteDomain(const CWorldDomainMaker<T> &dm, T *&p) {
  if (p == nullptr) return;
  if (dm.dm_pfDelete != nullptr) {
    dm.dm_pfDelete(p);
  } else {
    // Made by a maker that has since been taken away: nothing here knows how to free it.
    dbgCodeGuard(__FILE__, __LINE__);
  }
  p = nullptr;
}
template <class T> void ApplyGrid(const CWorldDomainMaker<T> &dm, T *p, INDEX iSubdivision, FLOAT fSize) {
  if (p != nullptr && dm.dm_pfApplyGrid != nullptr) dm.dm_pfApplyGrid(p, iSubdivision, fSize);
}

// Deletes the first object of the container until it is empty; the object leaves the container before it
// is deleted, so a class whose destructor forgets to leave cannot keep the loop going.
template <class T, class F> void DeleteAllOf(CDynamicContainer<T> &c, F pfDelete) {
  while (c.Count() > 0) {
    T *p = c[0];
    c.RemoveOrdered(p);
    if (p != nullptr) pfDelete(p);
  }
}

} // namespace

CWorldDomainMakers &wldGetDomainMakers() {
  static CWorldDomainMakers s_wdm;
  return s_wdm;
}

CWorld *wldGetCurrentWorld() {
  if (_bOverride) return _pwoOverride;
  return _pwoCurrent.Get();
}

void wldSetCurrentWorld(CWorld *pwo) {
  InstallHooks();
  CWorld *pwoOld = wldGetCurrentWorld();
  if (pwoOld != nullptr) DeactivateStateManager();
  _pwoCurrent = pwo;
  _bOverride = false;
  _pwoOverride = nullptr;
  if (pwo == nullptr) return;
  ActivateStateManager(pwo->wo_psdScripting);
  if (_pwlListener.Get() != nullptr && pwo->rs_prf != nullptr && pwo->wo_henWorldInfo.Get() == nullptr) {
    _pwlListener->OnWorldWithoutInfo();
  }
}

void wldSetWorldListener(CWorldListener *pwl) { _pwlListener = pwl; }

CSoundSyncList *wldGetSoundSyncList() {
  CWorld *pwo = wldGetCurrentWorld();
  return pwo != nullptr ? pwo->wo_psslSoundList : nullptr;
}

CVibroSyncList *wldGetVibroSyncList() {
  CWorld *pwo = wldGetCurrentWorld();
  return pwo != nullptr ? pwo->wo_pvslVibroList : nullptr;
}

void wldAddEntity(CEntity *pen) {
  CWorld *pwo = wldGetCurrentWorld();
  if (pwo == nullptr || pen == nullptr) {
    dbgCodeGuard(__FILE__, __LINE__);
    return;
  }
  if (pwo->wo_cenEntities.GetIndex(pen) < 0) pwo->wo_cenEntities.Add(pen);
}

INDEX wldAddProperties(CEntityProperties *pep, BOOL bAssignID) {
  CWorld *pwo = wldGetCurrentWorld();
  if (pwo == nullptr || pep == nullptr) {
    dbgCodeGuard(__FILE__, __LINE__);
    return -1;
  }
  INDEX i = pwo->wo_cepProperties.GetIndex(pep);
  if (i >= 0) return i;
  i = pwo->wo_cepHidden.GetIndex(pep);
  if (i >= 0) return i;
  pwo->wo_cepProperties.Add(pep);
  if (bAssignID) pep->ep_ulEntityID = ++pwo->wo_ulEntityID;
  return pwo->wo_cepProperties.Count() - 1;
}

CWorld::CWorld() { CreateDomains(); }

CWorld::~CWorld() {
  {
    CUncountedWorldSwitch uws(this);
    // Deleting a record re-roots the children its own list names; a record whose parent does not list it
    // would keep a link to the freed parent.
    MendLinks();
    DeleteAllOf(wo_cepProperties, &entDeleteProperties);
    DeleteAllOf(wo_cepHidden, &entDeleteProperties);
    DeleteAllOf(wo_cenEntities, &entDeleteEntity);
    DeleteDomains();
    if (wo_pwsdSaveData != nullptr) memDelete(wo_pwsdSaveData);
    wo_pwsdSaveData = nullptr;
  }
  wo_cenEntities.Clear();
  wo_cepProperties.Clear();
  wo_cepHidden.Clear();
}

void CWorld::CreateDomains() {
  const CWorldDomainMakers &wdm = wldGetDomainMakers();
  wo_prdRendering = MakeDomain(wdm.wdm_Rendering);
  wo_ppdPhysics = MakeDomain(wdm.wdm_Physics);
  wo_pcdCollision = MakeDomain(wdm.wdm_Collision);
  wo_psdScripting = memNew<CScriptingDomain>();
  wo_pmdMacro = memNew<CMacroDomain>();
  wo_pptReferences = memNew<CPointerPairTable>();
  wo_psslSoundList = MakeDomain(wdm.wdm_SoundList);
  wo_pmslMovieList = MakeDomain(wdm.wdm_MovieList);
  wo_pvslVibroList = MakeDomain(wdm.wdm_VibroList);
  ApplyGridParameters();
}

void CWorld::ApplyGridParameters() {
  const CWorldDomainMakers &wdm = wldGetDomainMakers();
  ApplyGrid(wdm.wdm_Rendering, wo_prdRendering, wo_iGridSubdivision, wo_fGridWorldSize);
  ApplyGrid(wdm.wdm_Collision, wo_pcdCollision, wo_iGridSubdivision, wo_fGridWorldSize);
}

void CWorld::DeleteDomains() {
  const CWorldDomainMakers &wdm = wldGetDomainMakers();
  DeleteDomain(wdm.wdm_Rendering, wo_prdRendering);
  DeleteDomain(wdm.wdm_Physics, wo_ppdPhysics);
  DeleteDomain(wdm.wdm_Collision, wo_pcdCollision);
  if (wo_pmdMacro != nullptr) memDelete(wo_pmdMacro);
  wo_pmdMacro = nullptr;
  if (wo_psdScripting != nullptr) memDelete(wo_psdScripting);
  wo_psdScripting = nullptr;
  if (wo_pptReferences != nullptr) memDelete(wo_pptReferences);
  wo_pptReferences = nullptr;
  DeleteDomain(wdm.wdm_SoundList, wo_psslSoundList);
  DeleteDomain(wdm.wdm_MovieList, wo_pmslMovieList);
  DeleteDomain(wdm.wdm_VibroList, wo_pvslVibroList);
}

void CWorld::Finalize(EPlatform ePlatform, BOOL bFlag) {
  (void)bFlag;
  // The world in use stays current afterwards, also when finalisation throws.
  CUncountedWorldSwitch uws(this);
  FinalizeWorld(ULONG(ePlatform));
  if (rs_prf != nullptr) resExposeFileResources(rs_prf);
}

namespace {

void FreeUnusedResources(CWorld *pwo) {
  CResourceFile *prf = pwo->rs_prf;
  if (prf == nullptr) return;
  CStaticStackArray<CResource *> aprsUnused;
  for (INDEX i = 0; i < prf->rf_crsShared.Count(); i++) {
    CResource *prs = prf->rf_crsShared[i];
    if (prs != nullptr && prs != pwo && prs->so_slReferences == 0) aprsUnused.Push(prs);
  }
  SQUAD sqBytes = 0;
  for (INDEX i = 0; i < aprsUnused.Count(); i++) {
    CResource *prs = aprsUnused[i];
    try {
      sqBytes += objGetMemorySize(prs);
    } catch (const CException &ex) {
      conWarning("%1\n", ex.GetMessage());
    }
    prf->rf_crsShared.Remove(prs);
    prs->rs_prf = nullptr;
    prs->rs_iID = -1;
    memDeleteObject(prs);
  }
  if (aprsUnused.Count() > 0) {
    conWarning("Deleting %1 unused resources, worth %2 bytes of memory.\n", aprsUnused.Count(), sqBytes);
  }
}

} // namespace

void CWorld::FinalizeWorld(ULONG ulPlatformMask) {
  if (wo_cepProperties.Count() == 0) return;
  if (rs_prf != nullptr) rs_prf->rf_ulFlags &= ~RFF_OLDFORMATS;

  for (INDEX i = 0; i < wo_cepProperties.Count(); i++) {
    CEntityProperties *pep = wo_cepProperties[i];
    if (pep->ep_penEntity == nullptr) continue;
    CEntity *pen = pep->ep_penEntity;
    pep->ep_penEntity = nullptr;
    if (wo_cenEntities.GetIndex(pen) >= 0) wo_cenEntities.RemoveOrdered(pen);
    entDeleteEntity(pen);
  }
  DeleteAllOf(wo_cenEntities, &entDeleteEntity);

  if (ulPlatformMask != 0xFFFFFFFF) {
    if (wo_cepHidden.Count() > 0) {
      conWarning("%1 entities were hidden, unhiding them during finalization.\n", wo_cepHidden.Count());
      for (INDEX i = 0; i < wo_cepHidden.Count(); i++) wo_cepProperties.Add(wo_cepHidden[i]);
      wo_cepHidden.Clear();
    }
    CStaticStackArray<CEntityProperties *> apepOther;
    for (INDEX i = 0; i < wo_cepProperties.Count(); i++) {
      if ((ULONG(wo_cepProperties[i]->ep_ulPlatforms) & ulPlatformMask) == 0) apepOther.Push(wo_cepProperties[i]);
    }
    for (INDEX i = 0; i < apepOther.Count(); i++) {
      wo_cepProperties.RemoveOrdered(apepOther[i]);
      entDeleteProperties(apepOther[i]);
    }
    for (INDEX i = 0; i < wo_cepProperties.Count(); i++) wo_cepProperties[i]->FinalizeForPlatforms(ulPlatformMask);
  }

  CStaticStackArray<CEntityProperties *> apepAll;
  for (INDEX i = 0; i < wo_cepProperties.Count(); i++) apepAll.Push(wo_cepProperties[i]);
  for (INDEX i = 0; i < wo_cepHidden.Count(); i++) apepAll.Push(wo_cepHidden[i]);
  CStaticStackArray<CEntityProperties *> apepParents;
  for (INDEX i = 0; i < apepAll.Count(); i++) {
    CEntityProperties *pep = apepAll[i];
    apepParents.Push(pep->ep_pepParent);
    pep->ep_pepParent = nullptr;
    pep->ep_pepFirstChild = nullptr;
    pep->ep_pepNextSibling = nullptr;
    if (pep->ep_ulEntityID == 0xFFFFFFFF) pep->ep_ulEntityID = ++wo_ulEntityID;
  }
  for (INDEX i = 0; i < apepAll.Count(); i++) {
    CEntityProperties *pepParent = apepParents[i];
    if (pepParent == nullptr) continue;
    CEntityProperties *pep = apepAll[i];
    const QuatVect qvRelative = pep->ep_qvPlacement;
    pep->SetParent(pepParent);
    if (pep->ep_pepParent != pepParent) {
      // A loaded chain that runs back into itself: this link is dropped so that upward walks end.
      conWarning("Entity \"%1\" would be its own ancestor; it is made a root.\n", pep->ep_strName);
    }
    pep->ep_qvPlacement = qvRelative;
  }

  DeleteDomains();
  CreateDomains();
  ActivateStateManager(wo_psdScripting);

  for (INDEX i = 0; i < wo_cepProperties.Count(); i++) CreateEntityFromProperties(wo_cepProperties[i]);
  for (INDEX i = 0; i < wo_cepProperties.Count(); i++) {
    CEntityProperties *pep = wo_cepProperties[i];
    if (pep->ep_penEntity != nullptr) pep->ep_penEntity->ApplyProperties(pep);
  }

  FreeUnusedResources(this);
}

void CWorld::OnAfterRead() {
  const INDEX ctDropped = MendLinks();
  if (ctDropped > 0) conWarning("World file had %1 broken entity links; they were dropped.\n", ctDropped);
  // The grids follow the stored settings: a file that holds no domains (or domains made with other settings)
  // would otherwise keep the defaults of the domains the constructor made.
  ApplyGridParameters();
}

INDEX CWorld::MendLinks() {
  // A damaged file may list an object twice, share one entity between records, or give a record a parent,
  // first child and next sibling that disagree, loop, or lead to records the world does not hold; every
  // deletion and walk relies on none of that, so the lists are made free of repeats and the child lists are
  // made again from the parent links alone.
  std::unordered_set<const void *> setSeen;
  INDEX ctDropped = 0;
  auto Dedup = [&](auto &c) {
    for (INDEX i = 0; i < c.Count();) {
      if (c[i] == nullptr || !setSeen.insert(c[i]).second) {
        c.Delete(i);
        ctDropped++;
      } else {
        i++;
      }
    }
  };
  Dedup(wo_cepProperties);
  Dedup(wo_cepHidden);
  std::unordered_set<const CEntity *> setEntities;
  for (INDEX i = 0; i < wo_cenEntities.Count();) {
    if (wo_cenEntities[i] == nullptr || !setEntities.insert(wo_cenEntities[i]).second) {
      wo_cenEntities.Delete(i);
      ctDropped++;
    } else {
      i++;
    }
  }
  std::unordered_set<const CEntity *> setClaimed;
  CStaticStackArray<CEntityProperties *> apepAll;
  for (INDEX i = 0; i < wo_cepProperties.Count(); i++) apepAll.Push(wo_cepProperties[i]);
  for (INDEX i = 0; i < wo_cepHidden.Count(); i++) apepAll.Push(wo_cepHidden[i]);
  for (INDEX i = 0; i < apepAll.Count(); i++) {
    CEntityProperties *pep = apepAll[i];
    if (pep->ep_penEntity != nullptr &&
        (!setEntities.contains(pep->ep_penEntity) || !setClaimed.insert(pep->ep_penEntity).second)) {
      pep->ep_penEntity = nullptr;
      ctDropped++;
    }
    if (pep->ep_pepParent != nullptr && !setSeen.contains(pep->ep_pepParent)) {
      pep->ep_pepParent = nullptr;
      ctDropped++;
    }
    pep->ep_pepFirstChild = nullptr;
    pep->ep_pepNextSibling = nullptr;
  }
  // The child lists again from the parent links, a link that would close a loop dropped.
  for (INDEX i = 0; i < apepAll.Count(); i++) {
    CEntityProperties *pep = apepAll[i];
    CEntityProperties *pepParent = pep->ep_pepParent;
    if (pepParent == nullptr) continue;
    pep->ep_pepParent = nullptr;
    if (pepParent == pep || IsDescendantOf(pepParent, pep)) {
      ctDropped++;
      continue;
    }
    pep->ep_pepParent = pepParent;
    pep->ep_pepNextSibling = pepParent->ep_pepFirstChild;
    pepParent->ep_pepFirstChild = pep;
  }
  return ctDropped;
}

void wldRegisterWorldType() {
  InstallHooks();
  resRegisterResourceType("CWorld", "Worlds", "*.wld", "CWorld", "World");
}

void wldUnregisterWorldType() { resUnregisterResourceType("CWorld", "Worlds", "*.wld", "CWorld", "World"); }
