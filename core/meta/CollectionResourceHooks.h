#pragma once
// What the object collection and cloning ask about resources, which live in the layer above the metadata
// (core/resources): that layer fills this table at start-up. Without it no object is a resource and no smart
// pointer is resolved; every entry may be null.
//
// An object is given by its most-derived class and address (where its CObject part starts, as every engine
// class derives from CObject first); a smart object by the pointer that a Ptr holds.

#include "core/base/Types.h"
#include "core/meta/DataType.h"

class CResourceFile;

struct CCollectionResourceHooks {
  // The class is CResource or derives from it.
  BOOL (*crh_pfIsResource)(CDataType *pdtClass);
  // The class is CResourceProxy or derives from it.
  BOOL (*crh_pfIsProxy)(CDataType *pdtClass);
  // CResource::IsInFile: the resource belongs to a resource file.
  BOOL (*crh_pfIsInFile)(const CMetaPointer &mpResource);
  // CResource::GetOwnerFile.
  CResourceFile *(*crh_pfGetOwnerFile)(const CMetaPointer &mpResource);
  // CResource::GetFile: the object's own resource file; null for an object that is not a resource.
  CResourceFile *(*crh_pfGetFile)(const CMetaPointer &mpObject);
  // The class that a proxy stands for.
  CDataType *(*crh_pfGetProxiedType)(const CMetaPointer &mpProxy);
  // The object that a smart pointer holding this smart object must hold instead (its resolve-before-use bit
  // is set: GetActualObject), or null when it is to stay.
  void *(*crh_pfResolveSmartObject)(void *psoObject);
};

// Installs the table (copied); null removes it.
void mdSetCollectionResourceHooks(const CCollectionResourceHooks *pcrh);
const CCollectionResourceHooks &mdGetCollectionResourceHooks();

// The questions, answered "no" (null) without the hook.
BOOL mdIsResourceClass(CDataType *pdtClass);
BOOL mdIsProxyClass(CDataType *pdtClass);
BOOL mdIsResourceInFile(const CMetaPointer &mpResource);
CResourceFile *mdGetResourceOwnerFile(const CMetaPointer &mpResource);
CResourceFile *mdGetResourceFile(const CMetaPointer &mpObject);
CDataType *mdGetProxiedType(const CMetaPointer &mpProxy);
void *mdResolveSmartObject(void *psoObject);
