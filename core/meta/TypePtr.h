#pragma once
// CTypePtr: a reference to a data type that may be made before the type is registered. It holds either the
// description itself, or the type's name, which the first use looks up in the type table and caches; once
// the pointer is set it is never looked up again.

#include "core/base/Ident.h"
#include "core/base/Types.h"

class CDataType;

class CTypePtr {
public:
  mutable CDataType *tp_pdtType; // null until resolved; the lazy lookup stores it (atomically)
  IDENT tp_idName;       // the name to resolve; empty for a reference made from a description

  CTypePtr() : tp_pdtType(nullptr) {}
  CTypePtr(CDataType *pdt) : tp_pdtType(pdt) {}
  // A null or empty text makes an empty reference.
  CTypePtr(const char *strName);
  CTypePtr(const CTypePtr &tp) = default;
  CTypePtr &operator=(const CTypePtr &tp) = default;

  // The description, looked up by name on first use; null while the name is not registered (a later call
  // tries again).
  CDataType *GetType() const;
  // The same, but an unresolvable or empty reference throws "Cannot resolve type '%1'".
  CDataType *Resolve() const;
  // The stored name when there is one, else the description's name, else the empty identifier.
  IDENT GetName() const;
  bool IsEmpty() const { return tp_pdtType == nullptr && tp_idName.IsEmpty(); }
};
