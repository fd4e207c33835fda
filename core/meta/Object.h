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
