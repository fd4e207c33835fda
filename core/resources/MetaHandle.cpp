/*
 * Only the handle is registered with the metadata, so the load and clone hooks rebuild the type
 * from the object.
 */
#include "core/resources/MetaHandle.h"

#include "core/meta/Object.h"
#include "core/meta/Registration.h"

MD_MODULE("Core");

MD_BEGIN_CLASS(CMetaHandle, void, 1, MDO_CREATABLE)
  MD_MEMBER(mh_hObject, "1")
  MD_HOOK(DTFN_POSTLOAD, RefreshDataType)
  MD_HOOK(DTFN_POSTCLONE, RefreshDataType)
MD_END_CLASS();

CMetaHandle::CMetaHandle(CObject *pObject, CDataType *pdt) : mh_hObject(pObject), mh_pdtDataType(pdt) {}

// The pair is not checked here: the type may differ from the object's until RefreshDataType runs.
CMetaHandle CMetaHandle::FromHandle(ULONG ulHandle, CDataType *pdt) {
  CMetaHandle mh;
  mh.mh_hObject.SetHandle(ulHandle);
  mh.mh_pdtDataType = pdt;
  return mh;
}

void CMetaHandle::RefreshDataType() {
  CObject *pObject = GetObject();
  if (pObject == nullptr) return;
  mh_pdtDataType = pObject->mdGetDataType();
}
