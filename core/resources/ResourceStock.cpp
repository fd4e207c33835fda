#include "core/resources/ResourceStock.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Mutex.h"
#include "core/base/Timer.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/TypeTable.h"
#include "core/platform/Threads.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceFileType.h"

#include <new>

namespace {

// Built on first use and never destroyed: files may still be freed while statics are destroyed.
CDynamicContainer<CResourceFile> &FileList() {
  alignas(CDynamicContainer<CResourceFile>) static unsigned char s_aubStorage[sizeof(CDynamicContainer<CResourceFile>)];
  static CDynamicContainer<CResourceFile> *s_pcrf = new (s_aubStorage) CDynamicContainer<CResourceFile>();
  return *s_pcrf;
}

CResource *OfType(CDataType *pdtType, CResource *prs) {
  if (prs == nullptr) return nullptr;
  if (pdtType != nullptr && !mdtIsDerivedFrom(prs->mdGetDataType(), pdtType)) return nullptr;
  return prs;
}

// Whether every shared and exposed resource of a file is unreferenced.
bool IsUnreferenced(const CResourceFile *prf) {
  for (const CResource *prs : prf->rf_crsShared) {
    if (prs->so_slReferences > 0) return false;
  }
  for (const CResource *prs : prf->rf_crsExposed) {
    if (prs->so_slReferences > 0) return false;
  }
  return true;
}

} // namespace

CMutex &resGetStockLock() {
  alignas(CMutex) static unsigned char s_aubStorage[sizeof(CMutex)];
  static CMutex *s_pmx = new (s_aubStorage) CMutex();
  return *s_pmx;
}

CStockLock::CStockLock() {
  soGetReferenceLock().Lock();
  resGetStockLock().Lock();
}

CStockLock::~CStockLock() {
  resGetStockLock().Unlock();
  soGetReferenceLock().Unlock();
}

void resRegisterFile(CResourceFile *prf) {
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStockLock sl;
  FileList().Add(prf);
}

void resUnregisterFile(CResourceFile *prf) {
  CStockLock sl;
  FileList().RemoveOrdered(prf);
}

CResourceFile *resFindFile(const CString &strPath, CString &strMappedPath) {
  strMappedPath = filApplyReplaceHistory(strPath);
  CStockLock sl;
  for (CResourceFile *prf : FileList()) {
    if (prf->GetFileName() == strMappedPath) return prf;
  }
  return nullptr;
}

CResourceFile *resObtainFile(const CString &strPath) {
  if (strPath.IsEmpty()) throw CSimpleException("Can't obtain resource file without provided file name.");
  CString strMapped;
  {
    CStockLock sl;
    CResourceFile *prf = resFindFile(strPath, strMapped);
    if (prf != nullptr) return prf;
  }
  CStream strm;
  strm.Open(strMapped, "r");
  CResourceFileType *prft = resFindLoadHandler(strm);
  if (prft == nullptr) throw CFileException("Unrecognized file type.", strm.GetName());
  CResourceFile *prf = prft->LoadFile(strm);
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    throw CFileException("Error in loading", strm.GetName());
  }
  prf->SetFileName(strMapped);
  strm.Close();
  return prf;
}

CResource *resGetResourceOfType(CDataType *pdtType, CResourceFile *prf, const char *strName) {
  if (prf == nullptr) return nullptr;
  CStockLock sl;
  const bool bDefault = strName == nullptr || strName[0] == 0;
  const Ptr<CResource> prs = bDefault ? prf->GetDefaultResource() : prf->GetResourceByName(strName);
  return OfType(pdtType, prs.Get());
}

CResource *resGetResourceOfTypeByID(CDataType *pdtType, CResourceFile *prf, INDEX iID) {
  if (prf == nullptr) return nullptr;
  CStockLock sl;
  const Ptr<CResource> prs = prf->GetResourceByID(iID);
  return OfType(pdtType, prs.Get());
}

Ptr<CResource> resObtainResource(CDataType *pdtType, const CString &strPath, const CString &strName) {
  {
    CStockLock sl;
    CString strMapped;
    CResource *prs = resGetResourceOfType(pdtType, resFindFile(strPath, strMapped), strName);
    if (prs != nullptr) return Ptr<CResource>(prs);
  }
  // The load runs here on the calling thread; its failure reaches the caller as the text a loaded proxy
  // would carry.
  CResourceFile *prf = nullptr;
  try {
    prf = resObtainFile(strPath);
  } catch (const CException &ex) {
    throw CSimpleException(ex.GetMessage());
  }
  CStockLock sl;
  CResource *prs = resGetResourceOfType(pdtType, prf, strName);
  if (prs == nullptr) {
    const char *strType = pdtType != nullptr ? pdtType->GetNameText() : "";
    throw CSimpleException(strPrintF("Can't find resource with name '%1' of data type '%2' in file '%3'.", strName,
                                     strType, prf->GetFileName()));
  }
  return Ptr<CResource>(prs);
}

CResourceFile *resFindOwnerFile(CDataType *pdtType, CObject *pObject) {
  if (pObject == nullptr) return nullptr;
  CStockLock sl;
  conWarning("Using exhaustive search to find file owning object %1!\n", mdtGetObjectDescription(pdtType, pObject));
  // The files' own resources; what those reach through their members is walked once the object collection
  // exists.
  for (CResourceFile *prf : FileList()) {
    for (CResource *prs : prf->rf_crsShared) {
      if (static_cast<CObject *>(prs) == pObject) return prf;
    }
  }
  return nullptr;
}

CDynamicContainer<CResourceFile> resGetFiles() {
  CStockLock sl;
  return FileList();
}

void resFreeUnusedStockTrivial() {
  thrWaitAllInactive();
  INDEX ctReleased = 0;
  {
    CStockLock sl;
    const Time tmStart = timGetTime();
    CDynamicContainer<CResourceFile> &crf = FileList();
    for (INDEX i = crf.Count() - 1; i >= 0; i--) {
      // Files go away during the pass.
      if (i >= crf.Count()) continue;
      CResourceFile *prf = crf[i];
      if (!IsUnreferenced(prf)) continue;
      memDeleteObject(prf);
      ctReleased++;
    }
    const DOUBLE dSeconds = (timGetTime() - tmStart).GetSeconds();
    conPrint(CMT_LOG, "resFreeUnusedStockTrivial() released %1 files in %2 seconds.\n", ctReleased,
             fmtSpec(dSeconds, ".2f"));
  }
  thrReleaseAllInactive();
}
