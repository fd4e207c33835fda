#pragma once
// Object collection: a walk of an object graph through the metadata. From one or more roots it follows
// every pointer, handle, smart pointer, container entry, embedded structure and array element, records each
// object it reaches once, in the order reached, and decides for each whether it belongs to the graph
// (internal) or is only referred to (external). It also records every type whose data it passes and adds up
// the memory the graph occupies. The metadata writer, cloning (core/meta/ObjectCloning.h), the resource stock
// and the memory statistics build on it.
//
// The collected objects, their flags (MDO_*), types and identifiers live in the collection tables
// (core/meta/MetaCollection.h): a collection is started there (mdResetCollection), filled by reaching roots,
// walked (mdCollectPending), read, and ended (mdEndCollection). Objects waiting to be walked sit on a work
// list, so a long chain of objects costs no stack. Tables and settings are process globals used by one
// thread at a time, one collection at a time.
//
// A class whose operations table has DTFN_COLLECT collects its own contents with the functions below
// instead of the generic walk; the walk calls it at every level where the type appears (object, base,
// member, element).

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"
#include "core/meta/MetaCollection.h"

class CObject;
class CResourceFile;

// The member flags of the frame in which a whole object is walked or copied.
inline constexpr ULONG MCM_OBJECTFRAME = 0x4000;

// Settings, set by the entry points (and by callers around them).
extern BOOL md_bCollectOwnership;        // internal objects by ownership; off: walk all but other files' resources
extern CResourceFile *md_prfCollectFile; // with ownership off, resources of this file are walked
extern BOOL md_bFreeResourcesExternal;   // a resource in no file is not made internal
extern BOOL md_bClipboard;               // members flagged SMF_NOCLIPBOARD are left out
extern BOOL md_bResolveProxies;          // smart pointers to proxies are resolved while collecting (on)
extern SLONG md_slCollectedBytes;        // the memory that the last walk added up

// Reaching objects. A null object is ignored.
// An object reached through a plain pointer, a handle or a container entry; its most-derived class is taken.
void mdCollectObject(CDataType *pdt, void *pObject, ULONG ulMemberFlags);
// An object reached through a smart pointer: counts one more smart reference to it.
void mdCollectSmartReference(CDataType *pdt, void *pObject, ULONG ulMemberFlags);
// The rule both apply: bMostDerived takes the object's actual class, bSmart marks a smart pointer.
void mdCollectReach(CDataType *pdt, void *pObject, ULONG ulMemberFlags, BOOL bMostDerived, BOOL bSmart);
// The contents of one value: mdCollectMember applies the member flags and the type's collect operation,
// mdCollectData is the generic walk by the kind of the type.
void mdCollectMember(CMetaFrame &mf);
void mdCollectData(CMetaFrame &mf);
// Walks the work list until it is empty: every object but those reached as edit data, then those.
void mdCollectPending();
// Add a type (named only until data of it is walked), or an identifier, to the tables once.
void mdCollectType(CDataType *pdt);
void mdCollectIdent(IDENT id);

// Entry points.
// The bytes used by the object and everything it owns, as the walk counts them; 0 for null.
SLONG objGetMemorySize(CObject *pObject);
// Collects from (type, object) roots in ownership mode; the internal and the external objects in
// collection order. An error during the walk is logged; the lists then hold what was collected before it.
void objCollectGraph(const CStaticStackArray<CMetaPointer> &ampRoots, CStaticStackArray<CMetaPointer> &ampInternal,
                     CStaticStackArray<CMetaPointer> &ampExternal, BOOL bResolveProxies);
// The resources an object refers to without owning them, each with its smart-reference count.
void objGetReferencedResources(CObject *pObject, CStaticStackArray<CObject *> &apResources,
                               CStaticStackArray<INDEX> &actReferences, BOOL bKeepProxies);
// The same repeated for every resource found, so that the lists end with the whole dependency tree, each
// resource once; the lists may come in filled.
void objGetResourceDependencies(CObject *pObject, CStaticStackArray<CObject *> &apResources,
                                CStaticStackArray<INDEX> &actReferences, BOOL bKeepProxies);
