#pragma once
// Object cloning: a deep copy through the metadata. The graph that an object owns is collected
// (core/meta/ObjectCollection.h); each object that belongs to the copy gets a new object of its class, every
// member is copied, and every reference inside the copy points at the copy's own objects. Resources that
// live in resource files are shared by source and copy; references to any other object outside the graph
// become null (a handle keeps its source object while md_bCloneKeepHandles is on).
//
// Once everything is copied, each new object gets its post-clone hook (DTFN_POSTCLONE, the nearest one up its
// base chain, then those of the structures embedded in it), in collection order: the source first, then the
// objects in the order the walk reached them. The collection is ended once every object has its target, so
// a copy operation or a hook may clone a value of its own (a variant member, say).
//
// The objects made for the copy belong to whoever receives the result, through the references the copy set
// up. References from members that the collection does not follow (edit-only members while there is no
// editor data) have no object in the graph to map to: they become null in the copy, like every reference to
// an object outside it.

#include "core/base/Types.h"
#include "core/meta/DataType.h"

// A handle to an object without a clone keeps the source's handle instead of becoming null. Off; the
// variant and script value copies switch it on around their clones.
extern BOOL md_bCloneKeepHandles;

// Clones the source. When mpTarget holds an object, that object receives the copy instead of a new one. The
// result is also stored in mpTarget. A null source type or object gives an empty pair.
CMetaPointer objCloneObject(CMetaPointer &mpTarget, CDataType *pdtSource, void *pSource);
// Whether a clone is copying its objects now. A class's copy operation (DTFN_COPY) that owns objects through
// its members leaves them to the clone's mapping then (mdCopyData), since the clone has made their copies
// already; outside a clone (the array operations moving elements) it copies what it owns itself.
BOOL objIsCloneCopying();

// Copies one value by the destination type's kind, mapping references through the targets of the clone being
// copied (outside a clone: the object copies of the collection tables). A class replaces it for its own type
// with DTFN_COPY.
void mdCopyData(CDataType *pdtDest, void *pDest, CDataType *pdtSource, const void *pSource, ULONG ulMemberFlags);

// The copy of a (type, object) pair: an owned destination object is deleted first; the destination becomes
// the clone target of the source pair.
void mdCloneReference(CMetaPointer &mpDest, CDataType *pdtSource, void *pSource, ULONG ulMemberFlags);
