// The hook tables of the metadata file code, filled by the resource layer.

#include "core/resources/MetaResourceHooks.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Mutex.h"
#include "core/io/FileSystem.h"
#include "core/meta/CollectionResourceHooks.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaReader.h"
#include "core/meta/MetaWriterHooks.h"
#include "core/meta/TypeNames.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceStock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<FMetaProxyMaker> g_pfProxyMaker{nullptr};
std::atomic<FMetaProxyReference> g_pfProxyReference{nullptr};
std::atomic<FMetaProxiedType> g_pfProxiedType{nullptr};

// An object is passed by the address where its CObject part starts: every engine class derives from it first.
CObject *AsObject(void *pObject) { return static_cast<CObject *>(pObject); }

bool IsResourceType(CDataType *pdt) {
  return pdt != nullptr && CResource::md_pdtClassType != nullptr && mdtIsDerivedFrom(pdt, CResource::md_pdtClassType);
}

CResource *AsResource(const CMetaPointer &mp) {
  if (mp.mp_pObject == nullptr || !IsResourceType(mp.mp_pdtDataType)) return nullptr;
  return static_cast<CResource *>(AsObject(mp.mp_pObject));
}

// ---- the object collection ------------------------------------------------------------------------------

BOOL IsResourceClass(CDataType *pdtClass) { return IsResourceType(pdtClass); }

BOOL IsProxyClass(CDataType *pdtClass) {
  // The proxy class is registered by the stock's proxy code; before that nothing is a proxy.
  CDataType *pdtProxy = mdtFindTypeByName("CResourceProxy");
  return pdtProxy != nullptr && mdtIsDerivedFrom(pdtClass, pdtProxy);
}

BOOL IsInFile(const CMetaPointer &mp) {
  const CResource *prs = AsResource(mp);
  return prs != nullptr && prs->IsInFile();
}

CResourceFile *GetOwnerFile(const CMetaPointer &mp) {
  CResource *prs = AsResource(mp);
  return prs != nullptr ? prs->GetOwnerFile() : nullptr;
}

CResourceFile *GetFile(const CMetaPointer &mp) {
  const CResource *prs = AsResource(mp);
  return prs != nullptr ? prs->GetFile() : nullptr;
}

CDataType *GetProxiedType(const CMetaPointer &mp) {
  const FMetaProxiedType pf = g_pfProxiedType.load();
  if (pf == nullptr || mp.mp_pObject == nullptr) return nullptr;
  return pf(static_cast<CSmartObject *>(AsObject(mp.mp_pObject)));
}

void *ResolveSmartObject(void *psoObject) {
  CSmartObject *pso = static_cast<CSmartObject *>(AsObject(psoObject));
  if ((pso->so_ulFlags & SOF_RESOLVE) == 0) return nullptr;
  return pso->GetActualObject();
}

// ---- the writer -----------------------------------------------------------------------------------------

void GetReference(const CMetaPointer &mp, CString &strFileName, CResourceFile *&prfFile, INDEX &iResourceID) {
  strFileName = "";
  prfFile = nullptr;
  iResourceID = -1;
  const FMetaProxyReference pfProxy = g_pfProxyReference.load();
  // A proxy is collected under the class it stands for; its own class tells it apart.
  if (pfProxy != nullptr && mp.mp_pObject != nullptr &&
      IsProxyClass(mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject).mp_pdtDataType)) {
    pfProxy(static_cast<CSmartObject *>(AsObject(mp.mp_pObject)), strFileName, iResourceID);
    return;
  }
  CResource *prs = AsResource(mp);
  if (prs == nullptr) return;
  CStockLock sl;
  prfFile = prs->GetOwnerFile();
  strFileName = resGetFileName(prfFile);
  if (prs->IsInFile()) {
    iResourceID = prs->rs_iID;
  } else if (prs->IsExposed()) {
    iResourceID = prs->rs_iExposeID;
  }
}

BOOL IsFileUnnamed(CResourceFile *prf) { return prf != nullptr && prf->IsUnnamed(); }

BOOL CanFileBeReferenced(CResourceFile *prf) { return prf == nullptr || prf->CanBeReferenced(); }

void MarkSaved(const CMetaPointer &mp) {
  CResource *prs = AsResource(mp);
  if (prs != nullptr) prs->rs_sqModification = 0;
}

// ---- the reader -----------------------------------------------------------------------------------------

void *ObtainFile(const CString &strFileName) { return resObtainFile(strFileName); }

void *MakeReplacementFile(const CString &strFileName) {
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName(strFileName);
  prf->rf_ulFlags |= RFF_REPLACEMENT;
  return prf;
}

// The registered class that a reference expects: a type the file describes stands for the one it is linked to.
CDataType *ExpectedClass(CDataType *pdtExpected) {
  if (pdtExpected == nullptr || (pdtExpected->dt_ulFlags & DTF_FROMFILE) == 0) return pdtExpected;
  return pdtExpected->dt_pdtCounterpart != pdtExpected ? pdtExpected->dt_pdtCounterpart : nullptr;
}

// The read holds the object it stores until the end of the read (ReleaseExternal).
CMetaPointer Held(CSmartObject *pso) {
  if (pso == nullptr) return CMetaPointer();
  CSmartObject::AddRef(pso);
  return CMetaPointer(pso->mdGetDataType(), pso);
}

CMetaPointer MakeProxy(CDataType *pdtClass, const CString &strFileName, INDEX iResID, INDEX iMode) {
  const FMetaProxyMaker pfMaker = g_pfProxyMaker.load();
  CSmartObject *pso = pfMaker(pdtClass, strFileName, iResID, iMode);
  if (pso == nullptr) mdReadErrorF("Resource %1:%2 (%3) not found.", strFileName, iResID, mdtGetTypeName(pdtClass));
  return Held(pso);
}

CMetaPointer ResourceOf(CResourceFile *prf, const CString &strFileName, INDEX iResID, CDataType *pdtClass);

// Without the stock's proxies a reference into a file that is not loaded takes the resource from the file,
// loaded now.
CMetaPointer ResourceOfUnloadedFile(const CString &strFileName, INDEX iResID, CDataType *pdtClass) {
  CResourceFile *prf = nullptr;
  try {
    prf = resObtainFile(strFileName);
  } catch (const CException &ex) {
    mdReadError(ex.GetMessage());
  }
  return ResourceOf(prf, strFileName, iResID, pdtClass);
}

// The resource that a renamed resource path names now: "<file>|<ID>".
bool FindRenamed(const CString &strFileName, INDEX iResID, CString &strNewFile, INDEX &iNewID) {
  const CString strPath = strPrintF("%1|%2", strFileName, iResID);
  const CString strMapped = filApplyReplaceHistory(strPath);
  if (strMapped.EqualsNoCase(strPath.ConstData())) return false;
  const char *strText = strMapped.ConstData();
  const char *pchBar = std::strrchr(strText, '|');
  if (pchBar == nullptr) return false;
  strNewFile = CString(std::string(strText, size_t(pchBar - strText)).c_str());
  iNewID = INDEX(std::strtol(pchBar + 1, nullptr, 10));
  return true;
}

CMetaPointer Replacement(CResourceFile *prf, const CString &strFileName, INDEX iResID, CDataType *pdtClass) {
  const CString strType = mdtGetTypeName(pdtClass);
  CResource *prs = resCreateReplacement(IDENT(pdtClass->GetNameText()));
  if (prs == nullptr) mdReadErrorF("Resource %1:%2 (%3) not found.", strFileName, iResID, strType);
  {
    CStockLock sl;
    if (!prs->IsInFile()) prf->AddResource(prs);
    // A file holding a stand-in must not be saved as if it held the real resource.
    prf->rf_ulFlags |= RFF_NOTLOADED;
  }
  conError("Resource %1:%2 (%3) not found.\n", strFileName, iResID, strType);
  return Held(prs);
}

CMetaPointer ResourceOf(CResourceFile *prf, const CString &strFileName, INDEX iResID, CDataType *pdtClass) {
  CResource *prs = nullptr;
  {
    CStockLock sl;
    // The lookup resolves a proxy among the file's resources to its actual object.
    const Ptr<CResource> p = prf->GetResourceByID(iResID);
    prs = p.Get();
    if (prs != nullptr) CSmartObject::AddRef(prs);
  }
  if (prs == nullptr) {
    CString strNewFile;
    INDEX iNewID = -1;
    if (FindRenamed(strFileName, iResID, strNewFile, iNewID)) {
      if (g_pfProxyMaker.load() != nullptr) return MakeProxy(pdtClass, strNewFile, iNewID, 3);
      return ResourceOfUnloadedFile(strNewFile, iNewID, pdtClass);
    }
    return Replacement(prf, strFileName, iResID, pdtClass);
  }
  if (!mdtIsDerivedFrom(prs->mdGetDataType(), pdtClass)) {
    const CString strMessage = strPrintF("Wrong type of external object. Resource %1:%2 (%3) should have been %4.",
                                         strFileName, iResID, mdtGetTypeName(prs->mdGetDataType()),
                                         mdtGetTypeName(pdtClass));
    CSmartObject::Release(prs);
    mdReadError(strMessage.ConstData());
  }
  // The reference taken above is the read's hold.
  return CMetaPointer(prs->mdGetDataType(), prs);
}

CMetaPointer ResolveExternal(void *pFile, const CString &strFileName, ULONG ulFileFlags, INDEX iResID,
                             CDataType *pdtExpected) {
  CDataType *pdtClass = ExpectedClass(pdtExpected);
  if (pFile == nullptr && (ulFileFlags & (MDR_PROXY | MDR_ONDEMAND)) == 0) {
    mdReadError("Internal error occured while loading resource files.");
  }
  if (pdtClass == nullptr) mdReadError("Invalid resource data type.");
  if (pFile != nullptr) return ResourceOf(static_cast<CResourceFile *>(pFile), strFileName, iResID, pdtClass);
  if (g_pfProxyMaker.load() != nullptr) {
    return MakeProxy(pdtClass, strFileName, iResID, (ulFileFlags & MDR_PROXY) != 0 ? 1 : 3);
  }
  return ResourceOfUnloadedFile(strFileName, iResID, pdtClass);
}

void *FinishRoot(CDataType *pdtRoot, void *pRoot, BOOL bConverted, BOOL bUnloadedDependencies) {
  if (pRoot == nullptr || CResourceFile::md_pdtClassType == nullptr) return nullptr;
  if (!mdtIsDerivedFrom(pdtRoot, CResourceFile::md_pdtClassType)) return nullptr;
  CResourceFile *prf = static_cast<CResourceFile *>(AsObject(pRoot));
  // A resource that the list holds but that does not know itself as the file's would be deleted by its
  // count while the list still has it.
  for (CResource *prs : prf->rf_crsShared) {
    if (prs == nullptr || prs->rs_prf != prf || prs->rs_iID == -1) {
      mdReadError("A resource in the file's list does not belong to the file.");
    }
  }
  if (bConverted) prf->rf_ulFlags |= RFF_OLDFORMATS;
  if (bUnloadedDependencies) prf->rf_ulFlags |= RFF_MISSINGDEPENDENCIES;
  return prf;
}

void SetOwnerFile(CDataType *pdt, void *pObject, void *pRootFile) {
  CResource *prs = AsResource(CMetaPointer(pdt, pObject));
  if (prs != nullptr) prs->rs_prfOwner = static_cast<CResourceFile *>(AsObject(pRootFile));
}

// The hold is given back without freeing: a resource stays with its file (or its referrers), whatever its
// count; any other smart object (a proxy that nothing took) goes as usual.
void ReleaseExternal(CDataType *pdt, void *pObject) {
  CSmartObject *pso = static_cast<CSmartObject *>(AsObject(pObject));
  if (!IsResourceType(pdt)) {
    CSmartObject::Release(pso);
    return;
  }
  CScopedLock sl(soGetReferenceLock());
  pso->so_slReferences--;
}

BOOL ListHoldsElements(CDataType *pdt, void *pObject, const void *pList) {
  if (CResourceFile::md_pdtClassType == nullptr || !mdtIsDerivedFrom(pdt, CResourceFile::md_pdtClassType)) {
    return FALSE;
  }
  const CResourceFile *prf = static_cast<CResourceFile *>(AsObject(pObject));
  return pList == &prf->rf_crsShared;
}

// A file of a failed read exposes nothing that the read made (those go with the read, in any order); its
// resources belong to the file whose list holds them, the others to none.
// A counted object that something took a count on during the read outlives it.
BOOL IsHeld(CDataType *pdt, void *pObject) {
  CDataType *pdtSmart = CSmartObject::md_pdtClassType;
  if (pObject == nullptr || pdt == nullptr || pdtSmart == nullptr || !mdtIsDerivedFrom(pdt, pdtSmart)) return FALSE;
  return static_cast<CSmartObject *>(AsObject(pObject))->so_slReferences > 0;
}

void Abandon(CDataType *pdt, void *pObject, BOOL bListed) {
  if (CResourceFile::md_pdtClassType != nullptr && mdtIsDerivedFrom(pdt, CResourceFile::md_pdtClassType)) {
    static_cast<CResourceFile *>(AsObject(pObject))->rf_crsExposed.Clear();
    return;
  }
  CResource *prs = AsResource(CMetaPointer(pdt, pObject));
  if (prs == nullptr) return;
  prs->rs_prfOwner = nullptr;
  prs->rs_iExposeID = -1;
  if (!bListed) prs->rs_prf = nullptr;
}

const bool g_bHooksInstalled = [] {
  CCollectionResourceHooks crh{};
  crh.crh_pfIsResource = &IsResourceClass;
  crh.crh_pfIsProxy = &IsProxyClass;
  crh.crh_pfIsInFile = &IsInFile;
  crh.crh_pfGetOwnerFile = &GetOwnerFile;
  crh.crh_pfGetFile = &GetFile;
  crh.crh_pfGetProxiedType = &GetProxiedType;
  crh.crh_pfResolveSmartObject = &ResolveSmartObject;
  mdSetCollectionResourceHooks(&crh);

  CMetaWriterHooks mwh{};
  mwh.mwh_pfGetReference = &GetReference;
  mwh.mwh_pfIsFileUnnamed = &IsFileUnnamed;
  mwh.mwh_pfCanFileBeReferenced = &CanFileBeReferenced;
  mwh.mwh_pfMarkSaved = &MarkSaved;
  mdSetWriterHooks(&mwh);

  CMetaResourceHooks mrh{};
  mrh.mrh_pfObtainFile = &ObtainFile;
  mrh.mrh_pfMakeReplacementFile = &MakeReplacementFile;
  mrh.mrh_pfResolveExternal = &ResolveExternal;
  mrh.mrh_pfFinishRoot = &FinishRoot;
  mrh.mrh_pfSetOwnerFile = &SetOwnerFile;
  mrh.mrh_pfReleaseExternal = &ReleaseExternal;
  mrh.mrh_pfListHoldsElements = &ListHoldsElements;
  mrh.mrh_pfAbandon = &Abandon;
  mrh.mrh_pfIsHeld = &IsHeld;
  mdSetResourceHooks(&mrh);
  return true;
}();

} // namespace

FMetaProxyMaker resSetMetaProxyMaker(FMetaProxyMaker pfMaker) { return g_pfProxyMaker.exchange(pfMaker); }

void resSetMetaProxyQueries(FMetaProxyReference pfReference, FMetaProxiedType pfProxiedType) {
  g_pfProxyReference.store(pfReference);
  g_pfProxiedType.store(pfProxiedType);
}
