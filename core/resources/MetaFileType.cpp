#include "core/resources/MetaFileType.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/LoadStatistics.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"

#include <climits>
#include <cstring>
#include <vector>

MD_MODULE("Core");

MD_BEGIN_CLASS(CMetaFileType, CResourceFileType, 1, 0)
MD_END_CLASS();

namespace {

constexpr SLONG SIGNATURE_BYTES = 8;
constexpr const char *BINARY_SIGNATURE = "KRKVMETA";

bool IsResourceFileType(CDataType *pdt) {
  return pdt != nullptr && mdtIsDerivedFrom(pdt, CResourceFile::md_pdtClassType);
}

// The outermost read of a metadata file reports its figures when md_bReportReadStats is on; reads of the
// files it depends on nest inside it and are counted in its figures.
class CReadReport {
public:
  explicit CReadReport(CStream &strm) : rr_strm(strm) {
    if (md_bReportReadStats && mdGetLoadDepth() == 0) rr_pls = CLoadStatistics::Start();
  }
  ~CReadReport() { CLoadStatistics::Destroy(rr_pls); }
  CReadReport(const CReadReport &) = delete;
  CReadReport &operator=(const CReadReport &) = delete;

  void Done() {
    if (rr_pls == nullptr) return;
    mdLogReadStatistics(rr_strm.GetName(), rr_pls->GetElapsed(), rr_pls->GetShortReport());
  }

private:
  CStream &rr_strm;
  CLoadStatistics *rr_pls = nullptr;
};

// The settings of a finalising save, given back whichever way it ends.
class CFinalSaveSettings {
public:
  CFinalSaveSettings(EPlatform ePlatform, const CString &strTargetPath)
      : fs_bOldStrip(md_bStripEditData), fs_eOldPlatform(md_ePlatform) {
    const bool bKeepEdit = ePlatform == PLA_PC && strFileExt(strTargetPath.ConstData()).EqualsNoCase(".wld");
    md_bStripEditData = bKeepEdit ? FALSE : TRUE;
    md_ePlatform = ePlatform;
  }
  ~CFinalSaveSettings() {
    md_bStripEditData = fs_bOldStrip;
    md_ePlatform = fs_eOldPlatform;
  }
  CFinalSaveSettings(const CFinalSaveSettings &) = delete;
  CFinalSaveSettings &operator=(const CFinalSaveSettings &) = delete;

private:
  BOOL fs_bOldStrip;
  INDEX fs_eOldPlatform;
};

// A copy of the file made through the metadata: written into memory and read back.
CResourceFile *CopyThroughMetadata(CResourceFile *prf) {
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, prf->mdGetDataType(), prf);
  strm.SetPos(0);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (IsResourceFileType(mp.mp_pdtDataType)) return static_cast<CResourceFile *>(static_cast<CObject *>(mp.mp_pObject));
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  errThrowF("%1: the copy of the file is not a resource file.", prf->GetFileName());
}

// Every resource of the copy and every resource that their graphs own, each once, in collection order.
std::vector<CResource *> ReachableResources(CResourceFile *prf) {
  CStaticStackArray<CMetaPointer> ampRoots, ampInternal, ampExternal;
  for (CResource *prs : prf->rf_crsShared) ampRoots.Push(CMetaPointer(prs->mdGetDataType(), prs));
  std::vector<CResource *> aprs;
  if (ampRoots.Count() == 0) return aprs;
  objCollectGraph(ampRoots, ampInternal, ampExternal, FALSE);
  for (const CMetaPointer &mp : ampInternal) {
    if (!mdtIsDerivedFrom(mp.mp_pdtDataType, CResource::md_pdtClassType)) continue;
    aprs.push_back(static_cast<CResource *>(static_cast<CObject *>(mp.mp_pObject)));
  }
  return aprs;
}

void FinalizeResources(CResourceFile *prf, EPlatform ePlatform) {
  CResource *prsDefault = nullptr;
  {
    const Ptr<CResource> p = prf->GetDefaultResource();
    prsDefault = p.Get();
  }
  if (prsDefault != nullptr) prsDefault->Finalize(ePlatform, FALSE);
  // The default resource is among the reachable ones; it is finalised once, like every other.
  for (CResource *prs : ReachableResources(prf)) {
    if (prs != prsDefault) prs->Finalize(ePlatform, FALSE);
  }
}

} // namespace

INDEX CMetaFileType::GetLoadPriority() { return INT_MIN; }

INDEX CMetaFileType::GetSavePriority() { return INT_MIN; }

BOOL CMetaFileType::CanSave(CResourceFile *) { return TRUE; }

BOOL CMetaFileType::MatchesFileName(const CString &) { return TRUE; }

void CMetaFileType::Save(CResourceFile *prf) {
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  mdSaveObject(prf->GetFileName(), CMetaPointer(prf->mdGetDataType(), prf));
}

BOOL CMetaFileType::RecognizeStream(CStream &strm) {
  // A shorter stream is no metadata file; peeking past its end would only throw.
  if (strm.GetSize() - strm.GetPos() < SIGNATURE_BYTES) return FALSE;
  char achStart[SIGNATURE_BYTES];
  strm.Peek(achStart, SIGNATURE_BYTES);
  return std::memcmp(achStart, BINARY_SIGNATURE, SIGNATURE_BYTES) == 0 ||
         std::memcmp(achStart, MDF_TEXT_HEADER, SIGNATURE_BYTES) == 0;
}

CResourceFile *CMetaFileType::LoadFile(CStream &strm) {
  CReadReport rr(strm);
  const CMetaPointer mp = mdReadMetaStream(strm);
  rr.Done();
  if (IsResourceFileType(mp.mp_pdtDataType)) return static_cast<CResourceFile *>(static_cast<CObject *>(mp.mp_pObject));
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  throw CFileException("This is a metadata file, but it is not a resource file.", strm.GetName());
}

void CMetaFileType::ExportFile(CResourceFile *prf, EPlatform ePlatform, const CString &strTargetPath) {
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CResourceFile *prfCopy = CopyThroughMetadata(prf);
  try {
    FinalizeResources(prfCopy, ePlatform);
    CFinalSaveSettings fs(ePlatform, strTargetPath);
    prfCopy->SetFileName(strTargetPath);
    prfCopy->Save();
  } catch (...) {
    memDeleteObject(prfCopy);
    throw;
  }
  memDeleteObject(prfCopy);
}

void resRegisterResourceFileType() {
  // The handler enters the handler lists when it is made; it lives as long as the process.
  static CMetaFileType *s_pmft = memNew<CMetaFileType>();
  (void)s_pmft;
}
