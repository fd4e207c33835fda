#pragma once
// CMetaHandle: a weak reference to an object together with the data type of the object it names, in this
// order: the handle, then the type. It holds no reference to the object; once the object is freed the
// handle resolves to null while the recorded type stays.
//
// The metadata walks it through its handle member, so it is saved, loaded, collected and cloned as an
// object reference; after a load or a clone the recorded type is taken again from the object it names.

#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Handle.h"

class CDataType;
class CObject;

struct CMetaHandle {
  MD_DECLARE_STRUCT(CMetaHandle)
public:
  Handle<CObject> mh_hObject;
  CDataType *mh_pdtDataType;

  // The empty pair: the null handle and no type.
  CMetaHandle() : mh_pdtDataType(nullptr) {}
  // The object's handle (made on first request; 0 for null) and the given type.
  CMetaHandle(CObject *pObject, CDataType *pdt);

  // A pair of a handle value and a type as they stand.
  static CMetaHandle FromHandle(ULONG ulHandle, CDataType *pdt);

  ULONG GetHandle() const { return mh_hObject.GetHandle(); }
  // The object the handle resolves to; null for the null or a stale handle.
  CObject *GetObject() const { return mh_hObject.Get(); }
  CDataType *GetDataType() const { return mh_pdtDataType; }
  bool IsEmpty() const { return mh_hObject.IsNull() && mh_pdtDataType == nullptr; }

  // Takes the type again from the object the handle resolves to (its most-derived class); a handle that
  // resolves to nothing keeps the recorded type.
  void RefreshDataType();
};

// The same handle value and the same type.
inline bool operator==(const CMetaHandle &mh1, const CMetaHandle &mh2) {
  return mh1.GetHandle() == mh2.GetHandle() && mh1.mh_pdtDataType == mh2.mh_pdtDataType;
}
inline bool operator!=(const CMetaHandle &mh1, const CMetaHandle &mh2) {
  return !(mh1 == mh2);
}
