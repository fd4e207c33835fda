#pragma once
// The collection tables: the objects, types and idents that a graph walk meets, numbered in the order of
// meeting. The metadata file writer numbers a file's objects and types with them (an object's or type's
// index in its table is its index in the file); the other graph walks (cloning, the clipboard, memory
// counts) keep their per-object state in them. The walk itself is core/meta/ObjectCollection.h.
//
// One set of tables for the process, unguarded: a collection runs on one thread, and no collection nests
// inside another. Every collection begins with mdResetCollection and ends with mdEndCollection.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"

// Object flags.
inline constexpr ULONG MDO_EXTERNAL = 0x1;
inline constexpr ULONG MDO_SHARED = 0x2; // met more than once (cloning)
inline constexpr ULONG MDO_EDIT = 0x4;
inline constexpr ULONG MDO_PROXYREF = 0x8;     // referenced as MDR_PROXY
inline constexpr ULONG MDO_ONDEMANDREF = 0x10; // referenced as MDR_ONDEMAND
inline constexpr ULONG MDO_PROCESSED = 0x20;

// Life of a collection. The reset also forgets the save indices that an unfinished collection left on its
// types; the end gives every collected type the save index -1 back, deletes collected types that a file
// described (DTF_FROMFILE) and empties every table.
void mdResetCollection();
void mdEndCollection();

// Objects, by their (type, address) pair; the address is the key, compared exactly. A new object enters
// external, with a reference count of 0.
INDEX mdAddCollectedObject(CDataType *pdt, void *pObject);
INDEX mdFindCollectedObject(CDataType *pdt, void *pObject);
// The pair; the empty pair for an index outside the table.
CMetaPointer mdGetCollectedObject(INDEX iObject);
void mdCountObjectReference(CDataType *pdt, void *pObject);
INDEX mdGetObjectRefCount(INDEX iObject);
// All flags of an object at once (0 for an index outside the table).
ULONG mdGetObjectFlags(INDEX iObject);

void mdClearObjectExternal(CDataType *pdt, void *pObject);
// The same for an object known by its index, without looking its address up.
void mdClearObjectExternal(INDEX iObject);
void mdSetObjectShared(CDataType *pdt, void *pObject);
void mdSetObjectProxyRef(CDataType *pdt, void *pObject);
void mdSetObjectOnDemandRef(CDataType *pdt, void *pObject);
void mdSetObjectEdit(INDEX iObject);
void mdClearObjectEdit(INDEX iObject);
void mdSetObjectProcessed(INDEX iObject);
BOOL mdIsObjectExternal(INDEX iObject);
BOOL mdIsObjectShared(INDEX iObject);
BOOL mdIsObjectEdit(INDEX iObject);
BOOL mdIsObjectProxyRef(INDEX iObject);
BOOL mdIsObjectOnDemandRef(INDEX iObject);
BOOL mdIsObjectProcessed(INDEX iObject);

// The copies of a cloning walk: one pair per collected object, empty after the reset.
void mdResetObjectCopies();
void mdSetObjectCopy(const CMetaPointer &mpCopy, INDEX iObject);
CMetaPointer mdGetObjectCopy(INDEX iObject);
// The copy of a collected object; the pair itself when its address is null or it was not collected.
CMetaPointer mdGetObjectCopyFor(CDataType *pdt, void *pObject);

// Types. A type's index is kept in the type itself (dt_iSaveIndex, -1 when not collected). A new type
// enters external (named only); marking it internal makes the file describe it.
INDEX mdAddCollectedType(CDataType *pdt);
void mdMarkTypeInternal(CDataType *pdt);
// The two at once, for a type whose data is walked now; returns its index.
INDEX mdAddWalkedType(CDataType *pdt);
CDataType *mdGetCollectedType(INDEX iType);
BOOL mdIsTypeExternal(INDEX iType);
INDEX mdGetTypeSaveIndex(CDataType *pdt);

// Idents that classes' own writers write by index (mdWriteIdent); each once.
void mdAddCollectedIdent(IDENT id);
INDEX mdFindCollectedIdent(IDENT id);
IDENT mdGetCollectedIdent(INDEX iIdent);

// Changes whenever a collection begins or ends: what a walk keeps about types for the collection under way
// (the answers of the resource hooks for a class) holds while the number stays the same.
ULONG mdGetCollectionSerial();

INDEX mdGetCollectedObjectCount();
INDEX mdGetCollectedTypeCount();
INDEX mdGetCollectedIdentCount();
