#include "core/resources/ResourceStock.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Mutex.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Timer.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/CallStub.h"
#include "core/meta/Globals.h"
#include "core/meta/MetaCollection.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/TypeNames.h"
#include "core/meta/TypeTable.h"
#include "core/platform/Threads.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceFileTeardown.h"
#include "core/resources/ResourceFileType.h"
#include "core/resources/ResourceLoader.h"
#include "core/resources/ResourceProxy.h"

#include <new>
#include <vector>

MD_MODULE("Core");

MD_FUNCTION(resFreeUnusedStock, MGF_COMPLETION);
MD_FUNCTION(resFreeUnusedStockTrivial, MGF_COMPLETION);

namespace {

constexpr INDEX NAME_TABLE_BUCKETS = 1000;

// Files by path: chains of files whose paths hash (without case) to the same bucket. A found file moves to
// the head of its chain; a newer file of the same path hides an older one.
class CFileNameTable {
public:
  void Add(CResourceFile *prf) {
    if (nt_aaprfBuckets.empty()) nt_aaprfBuckets.resize(NAME_TABLE_BUCKETS);
    std::vector<CResourceFile *> &aprf = Bucket(prf->GetFileName());
    aprf.insert(aprf.begin(), prf);
  }

  void Remove(CResourceFile *prf) {
    if (nt_aaprfBuckets.empty()) return;
    if (RemoveFrom(Bucket(prf->GetFileName()), prf)) return;
    // The path was changed behind the stock's back: the file is looked for everywhere.
    for (std::vector<CResourceFile *> &aprf : nt_aaprfBuckets) {
      if (RemoveFrom(aprf, prf)) return;
    }
  }

  CResourceFile *Find(const CString &strPath) {
    if (nt_aaprfBuckets.empty()) return nullptr;
    std::vector<CResourceFile *> &aprf = Bucket(strPath);
    for (size_t i = 0; i < aprf.size(); i++) {
      CResourceFile *prf = aprf[i];
      if (prf->GetFileName() != strPath) continue;
      aprf.erase(aprf.begin() + std::ptrdiff_t(i));
      aprf.insert(aprf.begin(), prf);
      return prf;
    }
    return nullptr;
  }

private:
  std::vector<CResourceFile *> &Bucket(const CString &strPath) {
    return nt_aaprfBuckets[strHash(strPath.ConstData()) % ULONG(NAME_TABLE_BUCKETS)];
  }

  static bool RemoveFrom(std::vector<CResourceFile *> &aprf, CResourceFile *prf) {
    for (size_t i = 0; i < aprf.size(); i++) {
      if (aprf[i] != prf) continue;
      aprf.erase(aprf.begin() + std::ptrdiff_t(i));
      return true;
    }
    return false;
  }

  std::vector<std::vector<CResourceFile *>> nt_aaprfBuckets;
};

struct CStockTables {
  CDynamicContainer<CResourceFile> st_crfFiles;
  CFileNameTable st_ntNames;
};

// Built on first use and never destroyed: files may still be freed while statics are destroyed.
CStockTables &Tables() {
  alignas(CStockTables) static unsigned char s_aubStorage[sizeof(CStockTables)];
  static CStockTables *s_pst = new (s_aubStorage) CStockTables();
  return *s_pst;
}

CResource *OfType(CDataType *pdtType, CResource *prs) {
  if (prs == nullptr) return nullptr;
  if (pdtType != nullptr && !mdtIsDerivedFrom(prs->mdGetDataType(), pdtType)) return nullptr;
  return prs;
}

CMetaPointer PairOf(CObject *pObject) {
  return CMetaPointer(pObject->mdGetDataType(), pObject);
}

CResource *ResourceOf(const CMetaPointer &mp) {
  if (mp.mp_pObject == nullptr || !mdtIsDerivedFrom(mp.mp_pdtDataType, CResource::md_pdtClassType))
    return nullptr;
  return static_cast<CResource *>(static_cast<CObject *>(mp.mp_pObject));
}

CResourceProxy *ProxyOf(const CMetaPointer &mp) {
  if (mp.mp_pObject == nullptr || !mdtIsDerivedFrom(mp.mp_pdtDataType, CResourceProxy::md_pdtClassType)) {
    return nullptr;
  }
  return static_cast<CResourceProxy *>(static_cast<CObject *>(mp.mp_pObject));
}

// The shared resources of a file as collection roots.
CStaticStackArray<CMetaPointer> SharedRoots(CResourceFile *prf) {
  CStaticStackArray<CMetaPointer> amp;
  for (CResource *prs : prf->rf_crsShared)
    amp.Push(PairOf(prs));
  return amp;
}

// The walk settings that a function changes for its collection, restored when it ends.
class CCollectSettings {
public:
  CCollectSettings()
      : cs_bOwnership(md_bCollectOwnership), cs_prfFile(md_prfCollectFile),
        cs_bFreeExternal(md_bFreeResourcesExternal), cs_bResolve(md_bResolveProxies),
        cs_bStripEdit(md_bStripEditData) {}
  ~CCollectSettings() {
    md_bCollectOwnership = cs_bOwnership;
    md_prfCollectFile = cs_prfFile;
    md_bFreeResourcesExternal = cs_bFreeExternal;
    md_bResolveProxies = cs_bResolve;
    md_bStripEditData = cs_bStripEdit;
  }
  CCollectSettings(const CCollectSettings &) = delete;
  CCollectSettings &operator=(const CCollectSettings &) = delete;

private:
  BOOL cs_bOwnership;
  CResourceFile *cs_prfFile;
  BOOL cs_bFreeExternal;
  BOOL cs_bResolve;
  BOOL cs_bStripEdit;
};

// The references to a file's shared and exposed resources.
SLONG CountReferences(const CResourceFile *prf) {
  SLONG sl = 0;
  for (const CResource *prs : prf->rf_crsShared)
    sl += prs->so_slReferences;
  for (const CResource *prs : prf->rf_crsExposed)
    sl += prs->so_slReferences;
  return sl;
}

// The file a resource belongs to: its file, or the file that exposes it; null for a free-standing one.
CResourceFile *FileOfResource(CResource *prs) {
  if (prs->IsInFile()) return prs->rs_prf;
  return prs->IsExposed() ? prs->rs_prfOwner : nullptr;
}

// Who holds the stock's files, as the graph walks of the files see it. A file is held from outside when its
// resources have more references than the objects of all files explain; every file that a held file's
// objects refer to is held through it. Files that nothing outside the stock holds, alone or in a group
// that refers only to itself, are free to go.
class CStockGraph {
public:
  explicit CStockGraph(const CDynamicContainer<CResourceFile> &crf) {
    for (CResourceFile *prf : crf) sg_aprfFiles.push_back(prf);
    const size_t ct = sg_aprfFiles.size();
    sg_aslInner.assign(ct, 0);
    sg_aaiRefersTo.assign(ct, {});
    sg_abHeld.assign(ct, false);
    sg_abWalkFailed.assign(ct, false);
    for (size_t i = 0; i < ct; i++) Walk(i);
    for (size_t i = 0; i < ct; i++) {
      if (sg_abWalkFailed[i] || CountReferences(sg_aprfFiles[i]) > sg_aslInner[i]) MarkHeld(i);
    }
  }

  bool IsHeld(CResourceFile *prf) const {
    const size_t i = IndexOf(prf);
    return i >= sg_aprfFiles.size() || sg_abHeld[i];
  }

private:
  size_t IndexOf(CResourceFile *prf) const {
    for (size_t i = 0; i < sg_aprfFiles.size(); i++) {
      if (sg_aprfFiles[i] == prf) return i;
    }
    return sg_aprfFiles.size();
  }

  size_t IndexOfPath(const CString &strPath) const {
    for (size_t i = 0; i < sg_aprfFiles.size(); i++) {
      if (sg_aprfFiles[i]->GetFileName() == strPath) return i;
    }
    return sg_aprfFiles.size();
  }

  // The references that the file's own objects hold to resources of the stock's files (and, through
  // proxies of a file's path, to that file), collected by a walk from the file; the walk stops at other
  // files' resources. A walk that fails leaves the file held, and everything it might refer to with it.
  void Walk(size_t iFile) {
    CResourceFile *prf = sg_aprfFiles[iFile];
    CCollectSettings cs;
    mdResetCollection();
    md_bCollectOwnership = FALSE;
    md_prfCollectFile = prf;
    md_bResolveProxies = FALSE;
    try {
      mdCollectObject(prf->mdGetDataType(), prf, 0);
      mdCollectPending();
      for (INDEX i = 0; i < mdGetCollectedObjectCount(); i++) {
        const INDEX ctRefs = mdGetObjectRefCount(i);
        if (ctRefs <= 0) continue;
        const CMetaPointer mpActual = mdtGetMostDerived(mdGetCollectedObject(i).mp_pdtDataType,
                                                        mdGetCollectedObject(i).mp_pObject);
        size_t iTarget = sg_aprfFiles.size();
        if (CResource *prs = ResourceOf(mpActual); prs != nullptr) {
          CResourceFile *prfTarget = FileOfResource(prs);
          if (prfTarget != nullptr) iTarget = IndexOf(prfTarget);
        } else if (CResourceProxy *prp = ProxyOf(mpActual); prp != nullptr) {
          iTarget = IndexOfPath(prp->rp_strFile);
        }
        if (iTarget >= sg_aprfFiles.size()) continue;
        sg_aslInner[iTarget] += ctRefs;
        if (iTarget != iFile) sg_aaiRefersTo[iFile].push_back(iTarget);
      }
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
      sg_abWalkFailed[iFile] = true;
      sg_aaiRefersTo[iFile].clear();
      for (size_t i = 0; i < sg_aprfFiles.size(); i++) sg_aaiRefersTo[iFile].push_back(i);
    }
    mdEndCollection();
  }

  void MarkHeld(size_t iFirst) {
    std::vector<size_t> aiWork{iFirst};
    while (!aiWork.empty()) {
      const size_t i = aiWork.back();
      aiWork.pop_back();
      if (sg_abHeld[i]) continue;
      sg_abHeld[i] = true;
      for (size_t iTarget : sg_aaiRefersTo[i]) {
        if (!sg_abHeld[iTarget]) aiWork.push_back(iTarget);
      }
    }
  }

  std::vector<CResourceFile *> sg_aprfFiles;
  std::vector<SLONG> sg_aslInner;
  std::vector<std::vector<size_t>> sg_aaiRefersTo;
  std::vector<bool> sg_abHeld;
  std::vector<bool> sg_abWalkFailed;
};

// Deletes a file; the time it takes is added up.
void FreeFile(CResourceFile *prf, Time &tmFreeing) {
  const Time tmStart = timGetTime();
  memDeleteObject(prf);
  tmFreeing += timGetTime() - tmStart;
}

// One pass from the last file to the first; a position beyond the count is skipped, since files go away
// during the pass (a file's destruction may free others). Files without references go at once; with the
// graph, so does every file that only files about to go refer to. Returns how many files it freed.
INDEX FreePass(bool bByGraph, Time &tmFreeing) {
  CDynamicContainer<CResourceFile> &crf = Tables().st_crfFiles;
  INDEX ctFreed = 0;
  for (INDEX i = crf.Count() - 1; i >= 0; i--) {
    if (i >= crf.Count()) continue;
    CResourceFile *prf = crf[i];
    if (CountReferences(prf) >= 1) continue;
    FreeFile(prf, tmFreeing);
    ctFreed++;
  }
  if (!bByGraph) return ctFreed;
  // Every file is weighed before any goes, so that a group referring only to itself goes whole.
  const CStockGraph sg(crf);
  CDynamicContainer<CResourceFile> crfUnheld;
  for (CResourceFile *prf : crf) {
    if (!sg.IsHeld(prf)) crfUnheld.Add(prf);
  }
  // Nothing else refers into the group: its references among its files go first, so that no file is deleted
  // while another one's objects still point into it.
  resReleaseReferencesAmongFiles(crfUnheld);
  for (INDEX i = crfUnheld.Count() - 1; i >= 0; i--) {
    // One file's destruction may have taken another with it.
    if (crf.GetIndex(crfUnheld[i]) < 0) continue;
    FreeFile(crfUnheld[i], tmFreeing);
    ctFreed++;
  }
  return ctFreed;
}

// Files whose dependencies were not loaded hand their on-demand references back to proxies.
void RevertMissingDependencies() {
  CStockLock sl;
  INDEX ctReverted = 0;
  for (CResourceFile *prf : resGetFiles()) {
    if ((prf->rf_ulFlags & RFF_MISSINGDEPENDENCIES) != 0) ctReverted += resRevertResourcesToProxies(prf);
  }
  conPrint(CMT_LOG, "'%1' resources were reverted to resource proxy objects.\n", ctReverted);
}

// The requested resource of a registered file, by name or by ID; null when the file is not registered.
CResource *FindLoaded(CDataType *pdtType, const CString &strPath, const char *strName, const INDEX *piID) {
  CString strMapped;
  CResourceFile *prf = resFindFile(strPath, strMapped);
  if (prf == nullptr) return nullptr;
  return piID != nullptr ? resGetResourceOfTypeByID(pdtType, prf, *piID)
                         : resGetResourceOfType(pdtType, prf, strName);
}

// What a proxy request of a registered mode returns: the resolved resource for RPM_WAIT, else the proxy.
Ptr<CResource> ProxyResult(const Ptr<CResourceProxy> &pproxy, INDEX iMode) {
  Ptr<CResource> prs;
  if (iMode == RPM_WAIT) {
    prs = static_cast<CResource *>(resProxyOf(pproxy)->GetActualObject());
  } else {
    prs.SetObject(pproxy.GetRawObject());
  }
  return prs;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The lock and registration.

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
  Tables().st_crfFiles.Add(prf);
  Tables().st_ntNames.Add(prf);
}

void resUnregisterFile(CResourceFile *prf) {
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStockLock sl;
  Tables().st_crfFiles.RemoveOrdered(prf);
  Tables().st_ntNames.Remove(prf);
  resForgetFileResources(prf);
}

// ---------------------------------------------------------------------------------------------------------
// Lookup and obtaining.

CResourceFile *resFindFile(const CString &strPath, CString &strMappedPath) {
  strMappedPath = filApplyReplaceHistory(strPath);
  CStockLock sl;
  return Tables().st_ntNames.Find(strMappedPath);
}

CResourceFile *resObtainFile(const CString &strPath) {
  if (strPath.IsEmpty()) throw CSimpleException("Can't obtain resource file without provided file name.");
  CString strMapped;
  CResourceFile *prfFound = resFindFile(strPath, strMapped);
  if (prfFound != nullptr) return prfFound;
  CStream strm;
  strm.Open(strMapped, "r");
  CResourceFileType *prft = resFindLoadHandler(strm);
  if (prft == nullptr) throw CFileException("Unrecognized file type.", strm.GetName());
  CResourceFile *prf = prft->LoadFile(strm);
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    throw CFileException("Error in loading", strm.GetName());
  }
  {
    CStockLock sl;
    // Two threads may have loaded the same file at once (a thread that loads by itself beside the loader):
    // the first registered copy is the one everybody shares.
    CResourceFile *prfRegistered = Tables().st_ntNames.Find(strMapped);
    if (prfRegistered != nullptr) {
      memDeleteObject(prf);
      return prfRegistered;
    }
    prf->SetFileName(strMapped);
    // Without the time of the file as loaded, a later change by another program could not be told from none.
    // A file with nothing behind it on disk or in an archive (a module linked into the program) has no time
    // to watch: asking would only warn at every start.
    if (filGetFileSize(strMapped) >= 0) {
      try {
        prf->RecordFileTime();
      } catch (const CException &ex) {
        conWarning("%1\n", ex.GetMessage());
      }
    }
  }
  strm.Close();
  return prf;
}

CResourceFile *resMakeReplacementFile(const CString &strPath) {
  CStockLock sl;
  CString strMapped;
  CResourceFile *prf = resFindFile(strPath, strMapped);
  if (prf != nullptr) return prf;
  prf = memNew<CResourceFile>();
  prf->rf_ulFlags |= RFF_REPLACEMENT;
  prf->SetFileName(strMapped);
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
    CResource *prs = FindLoaded(pdtType, strPath, strName, nullptr);
    if (prs != nullptr) return Ptr<CResource>(prs);
  }
  // The lock is let go before the wait: the loader takes it on its own thread.
  Ptr<CResourceProxy> pproxy;
  resLoadResourceProxy(pproxy, RPM_URGENT, FALSE, FALSE, pdtType, strPath, strName);
  Ptr<CResource> prs = static_cast<CResource *>(resProxyOf(pproxy)->GetActualObject());
  if (!resProxyOf(pproxy)->rp_strError.IsEmpty()) throw CSimpleException(resProxyOf(pproxy)->rp_strError);
  if (prs.Get() == nullptr) throw CSimpleException("Error in loading");
  return prs;
}

Ptr<CResource> resObtainNamedResourceRef(CDataType *pdtType, INDEX iMode, BOOL bReplace, BOOL bReport,
                                         const CString &strPath, const char *strName) {
  {
    CStockLock sl;
    CResource *prs = FindLoaded(pdtType, strPath, strName, nullptr);
    if (prs != nullptr) return Ptr<CResource>(prs);
  }
  Ptr<CResourceProxy> pproxy;
  resLoadResourceProxy(pproxy, iMode, bReplace, bReport, pdtType, strPath, strName);
  return ProxyResult(pproxy, iMode);
}

Ptr<CResource> resObtainResourceRef(CDataType *pdtType, INDEX iMode, BOOL bReplace, BOOL bReport,
                                    const CString &strPath, INDEX iID) {
  {
    CStockLock sl;
    CResource *prs = FindLoaded(pdtType, strPath, nullptr, &iID);
    if (prs != nullptr) return Ptr<CResource>(prs);
  }
  Ptr<CResourceProxy> pproxy;
  resLoadResourceProxyByID(pproxy, iMode, bReplace, bReport, pdtType, strPath, iID);
  return ProxyResult(pproxy, iMode);
}

CResourceFile *resObtainFileResource(const CString &strPath) {
  const Ptr<CResource> prs = resObtainResource(CResource::md_pdtClassType, strPath, "");
  if (prs.Get() == nullptr) throw CSimpleException("Error in loading");
  return prs->GetFile();
}

Ptr<CResource> resObtainResourceByName(CDataType *pdtType, const CString &strPath, const CString &strName) {
  CResourceFile *prf = resObtainFile(strPath);
  CStockLock sl;
  const Ptr<CResource> prs = strName.IsEmpty() ? prf->GetDefaultResource() : prf->GetResourceByName(strName);
  CResource *prsFound = prs.Get();
  if (prsFound == nullptr) {
    if (strName.IsEmpty()) errThrowF("No default resource in file %1.", strPath);
    errThrowF("No resource with name %1 in file %2.", strName, strPath);
  }
  if (pdtType != nullptr && !mdtIsDerivedFrom(prsFound->mdGetDataType(), pdtType)) {
    errThrowF("Resource %1 in file %2 is %3, expected %4.", strName, strPath,
              mdtGetTypeName(prsFound->mdGetDataType()), mdtGetTypeName(pdtType));
  }
  return prs;
}

// ---------------------------------------------------------------------------------------------------------
// Resource paths.

void resSplitResourcePath(const CString &strPath, CString &strFile, CString &strName) {
  const INDEX iBar = strFindNoCase(strPath, "|");
  if (iBar < 0) {
    strFile = strPath;
    strName = "";
    return;
  }
  strFile = strLeft(strPath, iBar);
  strName = strMid(strPath, iBar + 1, strPath.Length() - iBar - 1);
}

CString resMakeResourcePath(const CString &strFile, const CString &strName) {
  if (strName.IsEmpty()) return strFile;
  return strPrintF("%1|%2", strFile, strName);
}

CString resGetResourcePath(CResource *prs) {
  if (prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return CString();
  }
  return resMakeResourcePath(prs->GetFileName(), prs->GetName());
}

// ---------------------------------------------------------------------------------------------------------
// Exposure.

void resExposeFileResources(CResourceFile *prf) {
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStockLock sl;
  const Time tmStart = timGetTime();
  resUnexposeFileResources(prf);
  prf->rf_iNextExposeID = -1;
  prf->rf_crsExposed.Clear();

  CCollectSettings cs;
  md_prfCollectFile = prf;
  md_bFreeResourcesExternal = TRUE;
  md_bStripEditData = TRUE;
  // Proxies are not resolved: a resolution would wait for a load under the stock lock, which the load
  // needs, and a proxy never stands for a resource that this file could expose.
  CStaticStackArray<CMetaPointer> ampInternal, ampExternal;
  objCollectGraph(SharedRoots(prf), ampInternal, ampExternal, FALSE);
  INDEX ctExposed = 0;
  for (const CMetaPointer &mp : ampExternal) {
    CResource *prs = ResourceOf(mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject));
    // One that another file exposes stays that file's.
    if (prs == nullptr || prs->IsInFile() || prs->IsExposed()) continue;
    prf->ExposeResource(prs);
    ctExposed++;
  }
  const DOUBLE dSeconds = (timGetTime() - tmStart).GetSeconds();
  conInfo("%1 resources exposed from '%2' in %3 sec.\n", ctExposed, prf->GetFileName(),
          fmtSpec(FLOAT(dSeconds), ".2f"));
}

void resUnexposeResource(CResource *prs) {
  if (prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStockLock sl;
  if (!prs->IsExposed()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  prs->rs_prfOwner->UnexposeResource(prs);
}

void resUnexposeFileResources(CResourceFile *prf) {
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStockLock sl;
  for (INDEX i = prf->rf_crsExposed.Count() - 1; i >= 0; i--)
    prf->UnexposeResource(prf->rf_crsExposed[i]);
}

void resAddResourceToFile(CResourceFile *prf, CResource *prs) {
  if (prf == nullptr || prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStockLock sl;
  prf->AddResource(prs, -1);
}

void resExposeResourceInFile(CResourceFile *prf, CResource *prs) {
  if (prf == nullptr || prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStockLock sl;
  prf->ExposeResource(prs);
}

// ---------------------------------------------------------------------------------------------------------
// The owner search.

CResourceFile *resFindOwnerFile(CDataType *pdtType, CObject *pObject) {
  if (pObject == nullptr) return nullptr;
  CStockLock sl;
  conWarning("Using exhaustive search to find file owning object %1!\n",
             mdtGetObjectDescription(pdtType, pObject));
  CCollectSettings cs;
  for (CResourceFile *prf : resGetFiles()) {
    md_prfCollectFile = prf;
    CStaticStackArray<CMetaPointer> ampInternal, ampExternal;
    objCollectGraph(SharedRoots(prf), ampInternal, ampExternal, FALSE);
    for (const CMetaPointer &mp : ampInternal) {
      if (mp.mp_pObject == static_cast<void *>(pObject)) return prf;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Freeing.

void resFreeUnusedStock() {
  resFreeUnusedProxies();
  // No worker may be in a load while files are deleted; the moment is held until the end.
  thrWaitAllInactive();
  RevertMissingDependencies();
  {
    CStockLock sl;
    const Time tmStart = timGetTime();
    Time tmFreeing;
    INDEX ctReleased = 0;
    INDEX ctPasses = 0;
    INDEX ctFreed = 0;
    do {
      ctFreed = FreePass(true, tmFreeing);
      ctReleased += ctFreed;
      ctPasses++;
    } while (ctFreed > 0);
    const DOUBLE dSeconds = (timGetTime() - tmStart).GetSeconds();
    conPrint(CMT_LOG, "resFreeUnusedStock() released %1 files in %2 seconds (%3 freeing), after %4 passes\n",
             ctReleased, fmtSpec(FLOAT(dSeconds), ".2f"), fmtSpec(FLOAT(tmFreeing.GetSeconds()), ".3f"),
             ctPasses);
  }
  thrReleaseAllInactive();
}

void resFreeUnusedStockTrivial() {
  resFreeUnusedProxies();
  thrWaitAllInactive();
  {
    CStockLock sl;
    const Time tmStart = timGetTime();
    Time tmFreeing;
    const INDEX ctReleased = FreePass(false, tmFreeing);
    const DOUBLE dSeconds = (timGetTime() - tmStart).GetSeconds();
    conPrint(CMT_LOG, "resFreeUnusedStockTrivial() released %1 files in %2 seconds.\n", ctReleased,
             fmtSpec(FLOAT(dSeconds), ".2f"));
  }
  thrReleaseAllInactive();
}

// ---------------------------------------------------------------------------------------------------------
// Inspection.

CDynamicContainer<CResourceFile> resGetFiles() {
  CStockLock sl;
  return Tables().st_crfFiles;
}

CStaticStackArray<CDataType *> resGetResourceTypesInUse() {
  CStockLock sl;
  CStaticStackArray<CDataType *> apdt;
  const auto AddType = [&apdt](CResource *prs) {
    if (prs == nullptr) return;
    CDataType *pdt = prs->mdGetDataType();
    for (CDataType *pdtListed : apdt) {
      if (pdtListed == pdt) return;
    }
    apdt.Push(pdt);
  };
  for (CResourceFile *prf : Tables().st_crfFiles) {
    for (CResource *prs : prf->rf_crsShared) {
      if (!prs->rs_idName.IsEmpty()) AddType(prs);
    }
    const Ptr<CResource> prsDefault = prf->GetDefaultResource();
    AddType(prsDefault.Get());
  }
  return apdt;
}

CStaticStackArray<CResource *> resGetResourcesOfType(CDataType *pdtType) {
  CStockLock sl;
  CStaticStackArray<CResource *> aprs;
  for (CResourceFile *prf : Tables().st_crfFiles) {
    for (CResource *prs : prf->rf_crsShared) {
      if (!prs->rs_idName.IsEmpty() && prs->mdGetDataType() == pdtType) aprs.Push(prs);
    }
    const Ptr<CResource> prsDefault = prf->GetDefaultResource();
    CResource *prs = prsDefault.Get();
    if (prs != nullptr && prs->mdGetDataType() == pdtType) aprs.Push(prs);
  }
  return aprs;
}
