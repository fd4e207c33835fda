#include "core/resources/ResourceClone.h"

#include "core/meta/ObjectCloning.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"

CResource *resCloneResource(CObject *pObject) {
  if (pObject == nullptr) return nullptr;
  CDataType *pdt = pObject->mdGetDataType();
  // Checked before the copy is made: a copy that would not be returned would have no owner.
  if (!mdtIsDerivedFrom(pdt, CResource::md_pdtClassType)) return nullptr;
  CMetaPointer mpCopy;
  objCloneObject(mpCopy, pdt, pObject);
  if (mpCopy.mp_pObject == nullptr) return nullptr;
  return static_cast<CResource *>(static_cast<CObject *>(mpCopy.mp_pObject));
}
