#pragma once
// Entities and their property records. Every entity is made from its record, which names its class, its
// placement, its name, its parent record and the platforms it exists on; a world holds both. The concrete
// entity and record classes come from script and run-time modules: these are the abstract bases that the
// world relies on, the entity class resource that pairs the two data types, and the operations that make
// and delete entities and records in the current world.

#include "core/base/Quaternion.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"

class CAspect;
class CDataType;
class CEntityClass;
class CEntityProperties;

enum ENetBehavior : INDEX {
  NEB_INVALID = -1,
  NEB_NONE = 0,
  NEB_STATIC = 1,
  NEB_DYNAMIC = 2,
  NEB_PREDICTED = 3,
};
MD_DECLARE_ENUM(ENetBehavior);

enum EEntityFlags : ULONG {
  ENF_NONE = 0,
  ENF_BASELINE = 1,
  ENF_ALLOW_CLIENT_DELETE = 2,
};
MD_DECLARE_ENUM(EEntityFlags);

class CEntity : public CObject {
  MD_DECLARE_CLASS(CEntity)
public:
  ULONG en_ulEntityID = 0xFFFFFFFF;
  Ptr<CEntityClass> en_pecClass;
  ULONG en_ulTemplateID = 0;
  ULONG en_ulFlags = ENF_NONE;

  CEntity() = default;
  // Leaves the current world's entity list, so the world's deletion loops always end.
  ~CEntity() override;

  // Called once right after the entity is made from its record.
  virtual void OnCreate(CEntityProperties *pep) { (void)pep; }
  // Takes over the record's values; again whenever a record that this one refers to changes.
  virtual void ApplyProperties(CEntityProperties *pep) { (void)pep; }
  // Called first when the entity is deleted.
  virtual void OnDelete() {}
  virtual ENetBehavior GetNetBehavior() { return NEB_NONE; }
  virtual void OnEntityIDSet(ULONG ulEntityID) { (void)ulEntityID; }
  // The placement of the entity in the world; the record's absolute placement unless a class knows better.
  virtual QuatVect GetPlacement() { return QuatVect::Identity(); }
  // Whether the entity can be seen from the viewer's aspect; visible unless a class knows better.
  virtual BOOL IsVisible(CAspect *pasViewer) {
    (void)pasViewer;
    return TRUE;
  }
  // Whether the entity takes part in a network session.
  BOOL IsNetworkObject() { return GetNetBehavior() > NEB_NONE; }
};

class CEntityProperties : public CObject {
  MD_DECLARE_CLASS(CEntityProperties)
public:
  Ptr<CEntityClass> ep_pecClass;
  CEntity *ep_penEntity = nullptr;
  QuatVect ep_qvPlacement = QuatVect::Identity();
  CString ep_strName;
  CEntityProperties *ep_pepParent = nullptr;
  EPlatform ep_ulPlatforms = EPlatform(0xFFFFFFFF);
  CEntityProperties *ep_pepFirstChild = nullptr;
  CEntityProperties *ep_pepNextSibling = nullptr;
  ULONG ep_ulEntityID = 0xFFFFFFFF;

  CEntityProperties() = default;
  // Leaves the current world's record lists, so the world's deletion loops always end.
  ~CEntityProperties() override;

  // Called when the world is finalised for the platforms of the mask.
  virtual void FinalizeForPlatforms(ULONG ulPlatformMask) { (void)ulPlatformMask; }
  // The placement in the world: the parents' placements composed with this one's.
  virtual QuatVect GetAbsolutePlacement();

  // Re-parents the record (null: a root), keeping its absolute placement; a parent that would close a
  // cycle is refused and the record stays a root. A record with an entity has it made anew.
  void SetParent(CEntityProperties *pepNewParent);
};

// Pairs an entity data type with a property-record data type; both refer back to it.
class CEntityClass : public CResource {
  MD_DECLARE_CLASS(CEntityClass)
public:
  CDataType *ec_pdtEntity = nullptr;
  CDataType *ec_pdtProperties = nullptr;

  CEntityClass();
  ~CEntityClass() override;

  // The value of the record type's "thumbnail" hint, or "".
  CString GetThumbnail() override;
  // A new record of this class, holding a counted reference on it.
  virtual CEntityProperties *CreateProperties();
  CString GetDescription() const;
};

// Walks entities for the modules that run them; the base visits nothing.
struct CEntityIterator {
  MD_DECLARE_STRUCT(CEntityIterator)
public:
  virtual ~CEntityIterator() = default;
  virtual void Visit(CEntity *pen) { (void)pen; }
};

// The class that a data type refers back to, or null.
CEntityClass *entGetClassOfType(CDataType *pdt);
// Makes a data type refer back to its class (null: to none).
void entSetClassOfType(CDataType *pdt, CEntityClass *pec);
// The entity classes in memory.
INDEX entGetClassCount();
CEntityClass *entGetClass(INDEX i);

void entDeleteEntity(CEntity *pen);
// Makes the record's entity in the current world; a record whose class makes no entity gets none and a
// logged error.
void CreateEntityFromProperties(CEntityProperties *pep);
void entDeleteProperties(CEntityProperties *pep);
void NotifyReferencingRecords(CEntityProperties *pep);
// Whether the ancestor is found following ep_pepParent upwards from the record (the record excluded).
BOOL IsDescendantOf(const CEntityProperties *pep, const CEntityProperties *pepAncestor);

// What deleting an entity needs of the network layer, filled by it; empty entries mean no session.
struct CEntityNetworkHooks {
  BOOL (*enh_pfIsClientSide)() = nullptr;
  BOOL (*enh_pfIsServerSide)() = nullptr;
  // Tells the session that the entity's handle is gone.
  void (*enh_pfEntityDeleted)(CEntity *pen) = nullptr;
};
CEntityNetworkHooks &entGetNetworkHooks();

// Whether a client may delete dynamic entities; set by run-time modules, never by the world.
extern BOOL ent_bAllowClientDelete;
// Raised while an entity is being deleted, for run-time modules.
extern BOOL ent_bDeletingEntity;
