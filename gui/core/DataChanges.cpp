/*
 * Tells the holders of a value that it is about to change or has changed, walking a data path
 * outward from the value one level at a time. Each step pairs a member with the parent that holds
 * it, and the walk ends at the first level that does not resolve. A holder can cut the walk before
 * a change short; the walk after a change goes on to the outermost level and also books the
 * modification on a resource.
 */
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"
#include "gui/core/DataPath.h"
#include "gui/core/DataSource.h"
#include "gui/core/EngineGui.h"

INDEX CDataPath::NotifyPreChange(const CDataPath &dp, INDEX iObject) {
  CMetaPointer mpMember = dp.Resolve(iObject, 0);
  // Level 0 is the value itself, so the pairs are (level 1, level 0), then (level 2, level 1) and
  // so on. When level 1 does not resolve, nobody is told.
  for (INDEX iLevel = 0;; iLevel++) {
    const CMetaPointer mpParent = dp.Resolve(iObject, iLevel + 1);
    if (!mpParent.IsValid()) break;
    // Listeners run before the holder is asked, so they still hear of the change at the level
    // where the holder stops the walk.
    guiRunDataPreChangeListeners(mpParent.mp_pdtDataType, mpParent.mp_pObject, mpMember.mp_pdtDataType,
                                 mpMember.mp_pObject);
    // A holder that takes the change upon itself keeps it from the levels above.
    if (mdtCallPreChange(mpParent.mp_pdtDataType, mpParent.mp_pObject, mpMember.mp_pdtDataType,
                         mpMember.mp_pObject) != 0) {
      break;
    }
    mpMember = mpParent;
  }
  return 0;
}

INDEX CDataPath::NotifyPostChange(const CDataPath &dp, INDEX iObject) {
  CDataType *pdtResource = CResource::mdGetStaticType();
  SLONG slModifications = 1;
  CMetaPointer mpMember = dp.Resolve(iObject, 0);
  for (INDEX iLevel = 0;; iLevel++) {
    const CMetaPointer mpParent = dp.Resolve(iObject, iLevel + 1);
    if (!mpParent.IsValid()) break;
    mdtCallPostChange(mpParent.mp_pdtDataType, mpParent.mp_pObject, mpMember.mp_pdtDataType, mpMember.mp_pObject);
    // Only the nearest resource is modified: the ones above merely refer to it.
    if (slModifications > 0 && mdtIsDerivedFrom(mpParent.mp_pdtDataType, pdtResource)) {
      static_cast<CResource *>(mpParent.mp_pObject)->AddModification(slModifications);
      slModifications = 0;
    }
    guiRunDataPostChangeListeners(mpParent.mp_pdtDataType, mpParent.mp_pObject, mpMember.mp_pdtDataType,
                                  mpMember.mp_pObject);
    mpMember = mpParent;
  }
  // The count is still 1 here when no parent on the path was a resource; the resource that the
  // data source names for this object then takes the modification.
  if (slModifications > 0 && dp.dp_pdsSource != nullptr) {
    CResource *pres = dp.dp_pdsSource->GetResource(iObject);
    if (pres != nullptr) pres->AddModification(slModifications);
  }
  return 0;
}

INDEX CDataPath::PreChange(const CDataPath &dp, INDEX iObject) {
  NotifyPreChange(dp, iObject);
  return 0;
}

INDEX CDataPath::PostChange(const CDataPath &dp, INDEX iObject) {
  return NotifyPostChange(dp, iObject);
}
