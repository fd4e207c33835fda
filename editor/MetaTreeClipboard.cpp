// The meta tree's clipboard commands: a deep copy of the focused row's value, a link to the resource a
// smart-pointer row refers to, and a paste over the focused row's value in every object the tree edits.

#include "editor/MetaTreeClipboard.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/meta/ObjectClipboard.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeNames.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"
#include "core/resources/ResourceFile.h"
#include "editor/MetaTreeControl.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CMetaTreeClipboardLink, void, 1, MDO_CREATABLE)
  MD_MEMBER(mtcl_prsOwnerFile, "1")
  MD_MEMBER(mtcl_prsResource, "2")
MD_END_CLASS();

namespace {

// The copier's clipboard mode for the life of the scope; the previous mode comes back on every way out.
class CClipboardMode {
public:
  CClipboardMode() : cm_bOld(md_bClipboard) { md_bClipboard = TRUE; }
  ~CClipboardMode() { md_bClipboard = cm_bOld; }
  CClipboardMode(const CClipboardMode &) = delete;
  CClipboardMode &operator=(const CClipboardMode &) = delete;

private:
  BOOL cm_bOld;
};

// A change of one object's value, announced before and ended after, also when the copy throws.
class CValueChange {
public:
  CValueChange(const CDataPath &dp, INDEX iObject) : vc_dp(dp), vc_iObject(iObject) {
    CDataPath::PreChange(vc_dp, vc_iObject);
  }
  ~CValueChange() { CDataPath::PostChange(vc_dp, vc_iObject); }
  CValueChange(const CValueChange &) = delete;
  CValueChange &operator=(const CValueChange &) = delete;

private:
  const CDataPath &vc_dp;
  INDEX vc_iObject;
};

CDataType *SmartPointerType(CDataType *pdt) {
  CDataType *pdtPlain = pdt != nullptr ? mdtStripTypedefs(pdt) : nullptr;
  return pdtPlain != nullptr && pdtPlain->dt_eKind == DTT_SMARTPOINTER ? pdtPlain : nullptr;
}

CDataType *ReferencedClass(CDataType *pdtSmartPointer) {
  return static_cast<CDataType_SmartPointer *>(pdtSmartPointer)->dsp_tpPointed.GetType();
}

// The object a smart-pointer value holds (a proxy resolved to its actual object) as its actual class; the
// object is null when it holds nothing, the type then being the declared one.
CMetaPointer HeldObject(CDataType *pdtSmartPointer, void *pValue) {
  CSmartObject *pso = static_cast<CSmartPointer *>(pValue)->GetObject();
  if (pso == nullptr) return CMetaPointer(ReferencedClass(pdtSmartPointer), nullptr);
  return CMetaPointer(pso->mdGetDataType(), pso);
}

// The default resource of the file that owns the value the path names in an object; null without one.
CResource *OwnerFileDefault(const CDataPath &dp, INDEX iObject) {
  CResourceFile *prf = dp.GetResourceFile(iObject);
  if (prf == nullptr) return nullptr;
  return prf->GetDefaultResource().Get();
}

// The path a command acts on: an auto-routed row's editor edits its single child's value.
CDataPath TargetPath(CMetaTreeControl *pmtc, CTreeGridNode *ptgn) {
  CMetaTreeNodeData *pmtnd = pmtc->GetRowData(ptgn);
  if (pmtnd == nullptr) return CDataPath();
  if ((pmtnd->mtnd_pdpPath->GetFlags(0, 0) & SMF_AUTOROUTED) && pmtnd->mtnd_pdpValuePath != nullptr) {
    return *pmtnd->mtnd_pdpValuePath;
  }
  return *pmtnd->mtnd_pdpPath;
}

void PasteIntoObject(const CDataPath &dp, INDEX iObject, const CMetaPointer &mpClip,
                     const CMetaTreeClipboardLink *pmtcl, const CMetaPointer &mpLinked) {
  const CMetaPointer mpTarget = dp.Resolve(iObject, 0);
  CDataType *pdtTarget = mpTarget.mp_pObject != nullptr ? mpTarget.mp_pdtDataType : nullptr;
  const CString strClipType = mdtGetTypeName(mpClip.mp_pdtDataType);
  const CString strTargetType = mdtGetTypeName(pdtTarget);

  if (pdtTarget != nullptr && strClipType.EqualsNoCase(strTargetType.ConstData())) {
    CValueChange vc(dp, iObject);
    CClipboardMode cm;
    CMetaPointer mpDest = mpTarget;
    objCloneObject(mpDest, mpClip.mp_pdtDataType, mpClip.mp_pObject);
    return;
  }

  CDataType *pdtClipPointer = SmartPointerType(mpClip.mp_pdtDataType);
  CDataType *pdtTargetPointer = pdtTarget != nullptr ? SmartPointerType(pdtTarget) : nullptr;
  if (pdtClipPointer != nullptr && pdtTargetPointer != nullptr) {
    const CMetaPointer mpSource = HeldObject(pdtClipPointer, mpClip.mp_pObject);
    CDataType *pdtS = mpSource.mp_pdtDataType;
    CDataType *pdtT = ReferencedClass(pdtTargetPointer);
    if (pdtS == nullptr || pdtT == nullptr || !mdtIsDerivedFrom(pdtS, pdtT)) {
      conError("Cannot paste pointer to %1 over pointer to %2.\n", mdtGetTypeName(pdtS), mdtGetTypeName(pdtT));
      return;
    }
    CValueChange vc(dp, iObject);
    CClipboardMode cm;
    CMetaPointer mpNew;
    const CMetaPointer mpCopy = objCloneObject(mpNew, mpSource.mp_pdtDataType, mpSource.mp_pObject);
    mdtSetPointerTarget(pdtTarget, mpTarget.mp_pObject, mpCopy.mp_pdtDataType, mpCopy.mp_pObject);
    return;
  }

  if (mpLinked.IsValid() && pdtTargetPointer != nullptr && ReferencedClass(pdtTargetPointer) != nullptr &&
      mdtIsDerivedFrom(mpLinked.mp_pdtDataType, ReferencedClass(pdtTargetPointer))) {
    CResource *prsDefault = OwnerFileDefault(dp, iObject);
    if (prsDefault == nullptr || prsDefault != pmtcl->mtcl_prsOwnerFile.Get()) {
      conError("You can only paste links within the same resource file.\n");
      return;
    }
    CValueChange vc(dp, iObject);
    CClipboardMode cm;
    mdtSetPointerTarget(pdtTarget, mpTarget.mp_pObject, mpLinked.mp_pdtDataType, mpLinked.mp_pObject);
    return;
  }

  conError("Cannot paste %1 over %2.\n", strClipType, strTargetType);
}

} // namespace

BOOL CMetaTreeControl::Copy() {
  if (tgc_ptgnFocused == nullptr || !bc_pdpDataPath->HasRoot()) return FALSE;
  const CDataPath dp = TargetPath(this, tgc_ptgnFocused);
  try {
    const CMetaPointer mp = dp.Resolve(0, 0);
    CMetaPointer mpCopy;
    {
      CClipboardMode cm;
      CMetaPointer mpNew;
      mpCopy = objCloneObject(mpNew, mp.mp_pdtDataType, mp.mp_pObject);
    }
    objSetClipboardObject(mpCopy.mp_pdtDataType, mpCopy.mp_pObject);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
  return TRUE;
}

BOOL CMetaTreeControl::CopyLink() {
  if (tgc_ptgnFocused == nullptr || !bc_pdpDataPath->HasRoot()) return FALSE;
  const CDataPath dp = TargetPath(this, tgc_ptgnFocused);
  try {
    const CMetaPointer mp = dp.Resolve(0, 0);
    CDataType *pdtPointer = mp.IsValid() ? SmartPointerType(mp.mp_pdtDataType) : nullptr;
    if (pdtPointer == nullptr) errThrowF("Links can only be copied for resource objects.");
    CDataType *pdtReferenced = ReferencedClass(pdtPointer);
    if (pdtReferenced == nullptr || !mdtIsDerivedFrom(pdtReferenced, CResource::mdGetStaticType())) {
      errThrowF("Links can only be copied for resource objects.");
    }
    CSmartObject *pso = static_cast<CSmartPointer *>(mp.mp_pObject)->GetObject();
    CResource *prs = dynamic_cast<CResource *>(pso);
    // A file made in the program and never saved has no path by which a link could find it again.
    CResourceFile *prf = dp.GetResourceFile(0);
    CResource *prsDefault = prf != nullptr && !prf->IsUnnamed() ? OwnerFileDefault(dp, 0) : nullptr;
    if (prsDefault == nullptr) errThrowF("Resource file needs to be saved before you can copy links to it.");
    CMetaTreeClipboardLink *pmtcl = memNew<CMetaTreeClipboardLink>();
    pmtcl->mtcl_prsResource = prs;
    pmtcl->mtcl_prsOwnerFile = prsDefault;
    CClipboardMode cm;
    objSetClipboardObject(CMetaTreeClipboardLink::mdGetStaticType(), pmtcl);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
  return TRUE;
}

BOOL CMetaTreeControl::Paste() {
  const CMetaPointer mpClip = objGetClipboardObject();
  if (!mpClip.IsValid() || tgc_ptgnFocused == nullptr || !bc_pdpDataPath->HasRoot()) return FALSE;
  const CDataPath dp = TargetPath(this, tgc_ptgnFocused);
  const CMetaTreeClipboardLink *pmtcl = nullptr;
  CMetaPointer mpLinked;
  if (mpClip.mp_pdtDataType == CMetaTreeClipboardLink::mdGetStaticType()) {
    pmtcl = static_cast<const CMetaTreeClipboardLink *>(mpClip.mp_pObject);
    CResource *prs = pmtcl->mtcl_prsResource.Get();
    if (prs != nullptr) mpLinked = CMetaPointer(prs->mdGetDataType(), prs);
  }
  // The count is read again after each object: a paste may change what the source stands for.
  for (INDEX iObject = 0; iObject < dp.GetObjectCount(); iObject++) {
    // One object failing does not keep the paste from the others.
    try {
      PasteIntoObject(dp, iObject, mpClip, pmtcl, mpLinked);
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
  }
  return TRUE;
}
