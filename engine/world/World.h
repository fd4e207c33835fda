#pragma once
// A world ("*.wld"): the entities of one level with the domains that simulate and present them. Exactly one
// world is current; entities and the subsystems reach the domains only through it.
//
// The rendering, physics and collision domains and the sound, movie and vibration lists belong to areas
// above this one: they fill the domain makers (wldGetDomainMakers) from static initialisers, and an empty
// entry leaves the world's member null.

#include "core/base/DynamicContainer.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"

class CEntity;
class CEntityProperties;
class CMacroDomain;
class CPointerPairTable;
struct CScriptingDomain;
class CRenderingDomain;
class CPhysicsDomain;
class CCollisionDomain;
class CSoundSyncList;
class CMovieSyncList;
class CVibroSyncList;

struct CWorldSaveData {
  MD_DECLARE_STRUCT(CWorldSaveData)
public:
  Time wsd_tmSimTime = {0};
  ULONG wsd_ulSaveCounter = 0;
  CString wsd_strWorldFN;
};

// How one kind of domain is made, deleted and fitted to the world's grid; any entry may be empty.
template <class T> struct CWorldDomainMaker {
  T *(*dm_pfCreate)() = nullptr;
  void (*dm_pfDelete)(T *p) = nullptr;
  // Sets the domain's grids to (subdivision, world size).
  void (*dm_pfApplyGrid)(T *p, INDEX iSubdivision, FLOAT fWorldSize) = nullptr;
};

struct CWorldDomainMakers {
  CWorldDomainMaker<CRenderingDomain> wdm_Rendering;
  CWorldDomainMaker<CPhysicsDomain> wdm_Physics;
  CWorldDomainMaker<CCollisionDomain> wdm_Collision;
  CWorldDomainMaker<CSoundSyncList> wdm_SoundList;
  CWorldDomainMaker<CMovieSyncList> wdm_MovieList;
  CWorldDomainMaker<CVibroSyncList> wdm_VibroList;
};
// The process-wide table, for the areas above to fill.
CWorldDomainMakers &wldGetDomainMakers();

class CWorld : public CResource {
  MD_DECLARE_CLASS(CWorld)
public:
  CWorldSaveData *wo_pwsdSaveData = nullptr; // owned
  CDynamicContainer<CEntity> wo_cenEntities;
  CDynamicContainer<CEntityProperties> wo_cepProperties; // owned
  CDynamicContainer<CEntityProperties> wo_cepHidden;     // owned; kept, given no entity
  Handle<CEntity> wo_henWorldInfo;
  CRenderingDomain *wo_prdRendering = nullptr;
  CPhysicsDomain *wo_ppdPhysics = nullptr;
  CCollisionDomain *wo_pcdCollision = nullptr;
  CScriptingDomain *wo_psdScripting = nullptr;
  CMacroDomain *wo_pmdMacro = nullptr;
  CSoundSyncList *wo_psslSoundList = nullptr;
  CMovieSyncList *wo_pmslMovieList = nullptr;
  CVibroSyncList *wo_pvslVibroList = nullptr;
  ULONG wo_ulSaveCounter = 1;
  ULONG wo_ulEntityID = 0xFFFFFFFF; // the last ID handed out; the first is 0
  Vector3f wo_vGravity{0.0f, -30.0f, 0.0f};
  FLOAT wo_vDampingCoeff = 0.5f;
  INDEX wo_iGridSubdivision = 12;
  FLOAT wo_fGridWorldSize = 4096.0f;
  // For every record, the records it refers to; made and deleted with the domains.
  CPointerPairTable *wo_pptReferences = nullptr;

  CWorld();
  ~CWorld() override;
  CWorld(const CWorld &) = delete;
  CWorld &operator=(const CWorld &) = delete;

  void CreateDomains();
  void DeleteDomains();
  virtual void ApplyGridParameters();
  // Re-creates the domains and every entity from the records for the platforms of the mask.
  void FinalizeWorld(ULONG ulPlatformMask);
  void Finalize(EPlatform ePlatform, BOOL bFlag) override;
  // Other files may not refer to a world.
  BOOL CanBeReferenced() override { return FALSE; }
  // Counts one more save; run before every write of the world.
  void OnBeforeWrite() { wo_ulSaveCounter++; }
  // Makes what a file brought consistent: no object listed twice, no entity shared, no broken or looping
  // parent links (a warning says how many were dropped).
  void OnAfterRead();
  // The same, quietly; answers how many objects and links were dropped. A world whose read failed never had
  // OnAfterRead, so its destruction mends first.
  INDEX MendLinks();
};

CWorld *wldGetCurrentWorld();
void wldSetCurrentWorld(CWorld *pwo);
CSoundSyncList *wldGetSoundSyncList();
CVibroSyncList *wldGetVibroSyncList();
void wldAddEntity(CEntity *pen);
// The record's index in the current world's records (or hidden records); appended when new, and given the
// next entity ID when bAssignID. -1 without a current world.
INDEX wldAddProperties(CEntityProperties *pep, BOOL bAssignID);

// The world's listener, called when a world without a world-information entity becomes current.
class CWorldListener : public CSmartObject {
public:
  virtual void OnWorldWithoutInfo() {}
};
void wldSetWorldListener(CWorldListener *pwl);

void wldRegisterWorldType();
void wldUnregisterWorldType();
