#pragma once
// CObject: the root of the engine's metadata objects. It has no data; its two virtual operations, in this
// order, are the deleting destructor and mdGetDataType, which every registered class overrides
// (MD_DECLARE_CLASS) to return its own description.
//
// An object is deleted with memDeleteObject: its size leaves the statistics of its actual class, then the
// virtual destructor runs and the memory goes back to the heap. Containers of objects
// (CDynamicContainer::DeleteAll) find it by argument-dependent lookup.

#include "core/meta/ClassDeclaration.h"

class CDataType;

class CObject {
public:
  CObject() = default;
  CObject(const CObject &) = default;
  CObject &operator=(const CObject &) = default;
  virtual ~CObject();
  virtual CDataType *mdGetDataType() const { return md_pdtClassType; }
  MD_DECLARE_CLASS_COMMON_(CObject)
};

// Deletes an object made on the engine heap under its class's statistics (memNew, DTFN_NEW); null does
// nothing.
void memDeleteObject(CObject *pObject);

// Asked by memDeleteObject before an object goes. A layer that makes objects of its own classes over engine
// classes (the script classes) keeps them on a list of its own: the hook takes the block off that list and
// answers the class the block was charged to, or null for a block the layer did not make.
using FDeletingObjectHook = CDataType *(*)(void *pBlock);
// Installs the hook (null for none); returns the previous one.
FDeletingObjectHook mdSetDeletingObjectHook(FDeletingObjectHook pfHook);
