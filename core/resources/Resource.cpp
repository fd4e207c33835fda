/*
 * Gives resources their lifetime, naming and file lookups, with plain defaults for the virtual
 * methods. Membership in a file decides much of it: a resource in a file outlives its last
 * reference and needs a unique name, while one outside deletes itself and takes any name. GetFile
 * reports membership alone; GetOwnerFile also searches for the file that a resource outside
 * belongs to and remembers it.
 */
#include "core/resources/Resource.h"

#include "core/base/Console.h"
#include "core/base/Mutex.h"
#include "core/meta/Registration.h"
#include "core/platform/Threads.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceLoader.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceStock.h"

MD_MODULE("Core");

MD_BEGIN_CLASS(CResourceCustomData, CObject, 1, 0)
MD_END_CLASS();

MD_BEGIN_CLASS(CResourceName, void, 1, MDO_CREATABLE)
  MD_MEMBER(rn_strName, "1")
  MD_MEMBER(rn_iID, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CResource, CSmartObject, 4, MDO_ABSTRACT)
  MD_MEMBER(rs_prf, "2").Flags(SMF_DONTCOPY)
  MD_MEMBER(rs_iID, "1").Flags(SMF_DONTCOPY)
  MD_MEMBER(rs_iExposeID, "5").Flags(SMF_DONTCOPY)
  MD_MEMBER(rs_idName, "3").Flags(SMF_DONTCOPY)
  MD_MEMBER(rs_prcdCustomData, "4").Flags(SMF_OWNED | SMF_EDIT)
MD_END_CLASS();

MD_BEGIN_CLASS(CDummyResource, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();

CResourceCustomData::~CResourceCustomData() {}

CResource::CResource()
    : rs_prf(nullptr), rs_iID(-1), rs_iExposeID(-1), rs_ulReserved(0), rs_sqModification(0),
      rs_prcdCustomData(nullptr), rs_prfOwner(nullptr) {}

// A copy starts outside any file, without ID, name or custom data, whatever the source had.
CResource::CResource(const CResource &rs)
    : CSmartObject(rs), rs_prf(nullptr), rs_iID(-1), rs_iExposeID(-1), rs_ulReserved(0), rs_sqModification(0),
      rs_prcdCustomData(nullptr), rs_prfOwner(nullptr) {}

// Only the base part is assigned; the target keeps its own file, IDs, name and custom data.
CResource &CResource::operator=(const CResource &rs) {
  CSmartObject::operator=(rs);
  return *this;
}

CResource::~CResource() {
  // Tasks queued for this resource have to be dropped before its memory goes.
  if ((so_ulFlags & SOF_RESOLVE) != 0) resDropPendingTasks(this);
  memDeleteObject(rs_prcdCustomData);
  rs_prcdCustomData = nullptr;
}

void CResource::OnZeroReferences() {
  if (IsInFile()) return;
  // An exposed resource is withdrawn from its owner file under the stock lock, which is released
  // again before the deletion.
  if (IsExposed()) {
    CStockLock sl;
    rs_prfOwner->UnexposeResource(this);
  }
  memDeleteObject(this);
}

CSmartObject *CResource::GetActualObject() {
  // Only the main thread runs the pending tasks, and it runs the whole queue, not just this
  // resource's part. Other threads get the object back at once with its flag untouched.
  if (thrGetCurrentThreadId() == thrGetMainThreadId()) {
    so_ulFlags &= ~SOF_RESOLVE;
    resRunPendingTasks();
  }
  return this;
}

void CResource::StartLoading() {}

BOOL CResource::IsLoaded() { return TRUE; }

CString CResource::Describe() { return ""; }

CResourceStatistics CResource::GetStatistics() {
  // The size of what the resource owns comes with the object collection; until then the object itself.
  const CDataType *pdt = mdGetDataType();
  // A type size of 512 bytes gives 0.5; without a type the size is 0.
  const FLOAT fKB = pdt != nullptr ? FLOAT(pdt->dt_slSize) / 1024.0f : 0.0f;
  CResourceStatistics rst;
  rst.rst_strHeader = "Size [KB]";
  rst.rst_strValues = strPrintF("%1", fmtSpec(fKB, ".1"));
  rst.rst_strFileName = "Unsorted.csv";
  return rst;
}

void CResource::GetSourceFiles(CStaticStackArray<CString> &astrFiles, BOOL) {
  if (IsInFile()) astrFiles.Push(rs_prf->GetFileName());
}

void CResource::Precache() {}

void CResource::OnAddedToFile() {}

void CResource::Finalize(EPlatform, BOOL) {}

BOOL CResource::CanBeReferenced() { return TRUE; }

CString CResource::GetThumbnail() { return ""; }

CResourceFile *CResource::GetFile() const { return IsInFile() ? rs_prf : nullptr; }

CString CResource::GetFileName() const {
  const CResourceFile *prf = GetFile();
  return prf != nullptr ? prf->GetFileName() : CString();
}

// Nothing is returned on a clash: the error is logged and the old name stays, so a caller that
// must know has to compare the name afterwards.
void CResource::SetName(const CString &strName) {
  if (!IsInFile()) {
    rs_idName = IDENT(strName.ConstData());
    return;
  }
  const IDENT idName(strName.ConstData());
  // Unnamed resources share the empty name without clashing, so a name can always be cleared.
  if (idName.IsEmpty()) {
    rs_idName = idName;
    return;
  }
  const CDynamicContainer<CResource> &crsShared = rs_prf->rf_crsShared;
  for (INDEX i = 0; i < crsShared.Count(); i++) {
    const CResource *prs = crsShared[i];
    // Skipping the resource itself lets it be given its present name again.
    if (prs == this || prs->rs_idName != idName) continue;
    conError("Resource named %1 already exists in file %2.\n", strName, rs_prf->GetFileName());
    return;
  }
  rs_idName = idName;
}

BOOL CResource::IsDefaultResource() {
  if (!IsInFile()) return FALSE;
  const Ptr<CResource> prsDefault = rs_prf->GetDefaultResource();
  return prsDefault.Get() == this;
}

BOOL CResource::IsReplacement() const { return (rs_ulReserved & RSF_REPLACEMENT) != 0; }

CResourceFile *CResource::GetOwnerFile() {
  if (IsInFile()) return rs_prf;
  if (rs_prfOwner != nullptr) return rs_prfOwner;
  // A file once found is returned from then on without a new search; a null result is not
  // remembered, so the next call searches again.
  rs_prfOwner = resFindOwnerFile(mdGetDataType(), this);
  return rs_prfOwner;
}

CString CResource::GetOwnerFileName() {
  const CResourceFile *prf = GetOwnerFile();
  return prf != nullptr ? prf->GetFileName() : CString();
}
