#include "editor/ResourceDocument.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/FormatArgs.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "editor/ObjectListSources.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ResourceFileSaving.h"
#include "gui/core/ResourceMasks.h"
#include "gui/panels/MDIPanel.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CResourceDocument, CDocumentPanel, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(IResourceDocument, IDocumentPanel, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CResourceOBIData, CCustomData, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CLoadedResource, void, 1, MDO_CREATABLE)
  MD_MEMBER(lr_bAborted, "1")
  MD_MEMBER(lr_bLoading, "2")
  MD_MEMBER(lr_prs, "3")
  MD_MEMBER(lr_strRootFN, "4")
  MD_MEMBER(lr_strCurrentFN, "5")
MD_END_CLASS();

namespace {

constexpr FLOAT BROWSER_WIDTH = 465.0f;
constexpr FLOAT BROWSER_HEIGHT = 400.0f;

// The default resource of a file, a proxy resolved to its object; null when the file has none.
CResource *DefaultResourceOf(CResourceFile *prf) {
  const Ptr<CResource> prs = prf->GetDefaultResource();
  return prs.Get();
}

// Whether another open document edits the file's default resource: that document answers for the file.
BOOL IsFileEditedElsewhere(CResourceDocument *prdSelf, CResourceFile *prf) {
  CResource *prsDefault = DefaultResourceOf(prf);
  IMDIPanel *pimdi = guiGetMDIPanel();
  if (prsDefault == nullptr || pimdi == nullptr) return FALSE;
  CStaticStackArray<IDocumentPanel *> apidp;
  pimdi->GetDocuments(apidp);
  for (IDocumentPanel *pidp : apidp) {
    CDocumentPanel *pdcp = pidp->GetDocument();
    if (pdcp == nullptr || pdcp == prdSelf) continue;
    if (pdcp->GetResource() == prsDefault) return TRUE;
  }
  return FALSE;
}

// The resources the resource depends on, directly or not, in the order the collection found them; proxies
// that were never loaded are left as they are (they have no changes to save).
void GatherDependencies(CResource *prs, CStaticStackArray<CResource *> &aprs) {
  CStaticStackArray<CObject *> apobj;
  CStaticStackArray<INDEX> actReferences;
  objGetResourceDependencies(prs, apobj, actReferences, TRUE);
  for (CObject *pobj : apobj) {
    if (pobj != nullptr && pobj != prs && mdtIsDerivedFrom(pobj->mdGetDataType(), CResource::md_pdtClassType)) {
      aprs.Push(static_cast<CResource *>(pobj));
    }
  }
}

// The name as the question shows it.
CString Quoted(const CString &strName) { return strPrintF("%1", fmtSpec(strName, "q")); }

BOOL AskToReplace(const char *strFormat, const CString &strName) {
  const CString strQuestion = strPrintF(strFormat, Quoted(strName));
  return guiRunMessageBox("Save as", strQuestion, MBF_YESNO | MBF_WARNING_IMG, MBF_NO) == MBF_YES;
}

// Whether a chosen name can take a file at all; the reason is logged when it can't.
BOOL IsUsableName(const CString &strName) {
  if (strName.Length() == 0) {
    conError("Can't save under an empty file name.\n");
    return FALSE;
  }
  if (filIsDirectory(strName)) {
    conError("Can't save file under '%1' filename since that is a folder.\n", strName);
    return FALSE;
  }
  const CString strFolder = filGetParentDir(strName);
  if (!filIsDirectory(strFolder)) {
    conError("Can't save file under '%1' filename since its folder doesn't exist.\n", strName);
    return FALSE;
  }
  if (filIsReadOnly(strFolder)) {
    conError("Can't save file under '%1' filename since its folder is read only.\n", strName);
    return FALSE;
  }
  return TRUE;
}

BOOL IsLoadedUnderOtherFile(CResourceFile *prfSelf, const CString &strName) {
  const CDynamicContainer<CResourceFile> aprf = resGetFiles();
  for (CResourceFile *prf : aprf) {
    if (prf != prfSelf && prf->GetFileName().EqualsNoCase(strName.ConstData())) return TRUE;
  }
  return FALSE;
}

// Saves one file under the candidate's name with a backup around the save (the one save of the editor and
// the toolkit). A failure is thrown after the file on disk and the file object got their old state back; a
// backup that was recorded stays recorded, so recovery is offered.
void SaveFileOfCandidate(CResourceFile *prf, const CString &strName) {
  guiSaveFileWithBackup(prf, strName);
  conInfo("'%1' saved successfully.\n", strName);
}

CGuiObject *CreateResourceDocument() { return memNew<CResourceDocument>(); }
IGuiObject *CreateResourceDocumentInterface() { return memNew<IResourceDocument>(); }
// The kind has no steps of its own; the registry wants a function for each.
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

void StartResourceDocument() { guiRegisterResourceDocumentKind(); }
void StopResourceDocument() {}

} // namespace

SVC_DECLARE_SERVICE(ResourceDocument, EngineGUI, 1, 100, SST_AUTOMATIC, StartResourceDocument,
                    StopResourceDocument);

void guiRegisterResourceDocumentKind() {
  if (guiFindObjectKind(IDENT("Document.Resource")) != nullptr) return;
  guiRegisterObjectKind(IDENT("Document.Resource"), IDENT("Document.Base"), &CreateResourceDocument,
                        &CreateResourceDocumentInterface, &InitializeNothing, nullptr, &ClassInitNothing);
}

// ---- The document ----

CCustomDataHolder *CResourceDocument::GetDocumentCustomData() {
  CResource *prs = GetResource();
  return prs != nullptr ? guiGetCustomDataHolder(prs, TRUE) : nullptr;
}

void CResourceDocument::GetFileName(CString &strFileName) {
  CResource *prs = GetResource();
  strFileName = prs != nullptr ? prs->GetFileName() : CString();
}

BOOL CResourceDocument::InitializeNew() {
  CResource *prs = GetResource();
  CResourceFile *prf = prs != nullptr ? prs->GetFile() : nullptr;
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  prf->MakeUnnamed();
  return TRUE;
}

CSavingCandidate *CResourceDocument::CreateSavingCandidate(CResourceFile *prf) {
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CSavingCandidate *psc = memNew<CSavingCandidate>();
  psc->sc_hrfFile = prf;
  if (prf->IsUnnamed()) {
    psc->sc_ulFlags |= SCF_UNNAMED;
    psc->sc_strFileName = prf->GetFileName();
    psc->sc_bSaveCandidate = TRUE;
    psc->sc_crmResolveMethod = CRM_SAVEAS;
  } else {
    psc->sc_strFileName = prf->GetFileName();
    BOOL bChangedOnDisk = FALSE;
    try {
      bChangedOnDisk = prf->IsModifiedOnDisk();
    } catch (const CException &ex) {
      // A file whose time can't be read (gone from the disk) has nothing another program wrote to keep.
      conWarning("%1\n", ex.GetMessage());
    }
    if (bChangedOnDisk) psc->sc_ulFlags |= SCF_EXTCHANGED;
    if (filIsReadOnly(psc->sc_strFileName)) psc->sc_ulFlags |= SCF_READONLY;
    if (prf->rf_ulFlags & RFF_REPLACEMENT) psc->sc_ulFlags |= SCF_REPLACEMENT;
    if (prf->rf_ulFlags & RFF_NOTLOADED) psc->sc_ulFlags |= SCF_INCOMPLETE;
    psc->sc_bSaveCandidate = !psc->IsFlagged();
  }
  UpdateReadOnly(psc);
  return psc;
}

void CResourceDocument::UpdateReadOnly(CSavingCandidate *psc) {
  if (psc == nullptr || psc->sc_hrfFile.Get() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (psc->sc_ulFlags & SCF_UNNAMED) return;
  if (filIsReadOnly(psc->sc_strFileName)) psc->sc_ulFlags |= SCF_READONLY;
  else psc->sc_ulFlags &= ~ULONG(SCF_READONLY);
}

void CResourceDocument::CollectSavingCandidates(DocumentCollectMethod dcm,
                                                CDynamicContainer<CSavingCandidate> &cscOut) {
  CResource *prs = GetResource();
  if (prs == nullptr) return;
  CResourceFile *prfOwn = prs->GetFile();
  if (prfOwn != nullptr && !prs->IsDefaultResource() && IsFileEditedElsewhere(this, prfOwn)) return;
  CStaticStackArray<CResource *> aprsDependencies;
  GatherDependencies(prs, aprsDependencies);

  CStaticStackArray<CResourceFile *> aprfSeen;
  if (prfOwn != nullptr) {
    aprfSeen.Push(prfOwn);
    if (prfOwn->IsModified() || dcm == DCM_SAVE || dcm == DCM_SAVEAS) {
      CSavingCandidate *psc = CreateSavingCandidate(prfOwn);
      if (dcm == DCM_SAVEAS) {
        psc->sc_ulFlags |= SCF_UNNAMED;
        psc->sc_bSaveCandidate = TRUE;
        psc->sc_crmResolveMethod = CRM_SAVEAS;
      }
      cscOut.Add(psc);
    }
  }
  if (dcm == DCM_SAVEAS) return;
  for (CResource *prsDependency : aprsDependencies) {
    CResourceFile *prf = prsDependency->GetFile();
    if (prf == nullptr) continue;
    BOOL bSeen = FALSE;
    for (CResourceFile *prfSeen : aprfSeen) bSeen = bSeen || prfSeen == prf;
    if (bSeen) continue;
    aprfSeen.Push(prf);
    if (prf->IsModified()) cscOut.Add(CreateSavingCandidate(prf));
  }
}

void CResourceDocument::ResolveCandidate(CSavingCandidate *psc) {
  if (psc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (psc->sc_ulFlags & SCF_REPLACEMENT) {
    conError("File '%1' can't be saved because it is replacement of original file.\n", psc->sc_strFileName);
    return;
  }
  if (psc->sc_ulFlags & SCF_INCOMPLETE) {
    conError("File '%1' can't be saved because it is incomplete.\n", psc->sc_strFileName);
    return;
  }
  if (psc->sc_crmResolveMethod == CRM_OPENFOREDIT) {
    conError("File '%1' can't be opened for edit because open for edit isn't supported for now\n",
             psc->sc_strFileName);
    return;
  }
  if (psc->sc_crmResolveMethod != CRM_SAVEAS) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CResourceFile *prf = psc->sc_hrfFile.Get();
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CResource *prsDefault = DefaultResourceOf(prf);
  if (prsDefault == nullptr) return;

  const CString strCurrent = prf->GetFileName();
  const BOOL bPlaceholder = prf->IsUnnamed();
  const CString strCaption = strPrintF("Choose file name for %1", strCurrent);
  const CStaticStackArray<ResourceMask> arm = guiGetResourceFileMasks(prsDefault->mdGetDataType());
  CStaticStackArray<VirtualResource> avr;
  if (!guiBrowseFiles(strCaption.ConstData(), IDENT(), RBP_SAVE_RESOURCE, bPlaceholder ? CString() : strCurrent,
                      arm, avr, !bPlaceholder, FALSE, FALSE, BROWSER_WIDTH, BROWSER_HEIGHT)) {
    return;
  }
  if (avr.Count() != 1) return;
  const CString strName = avr[0].vr_strFileName;
  if (!IsUsableName(strName)) return;
  if (IsLoadedUnderOtherFile(prf, strName)) {
    conError("Can't save file under '%1' filename since another one with that name is already loaded in memory\n",
             strName);
    return;
  }
  if (filFileExistsOnDisk(strName)) {
    if (!AskToReplace("File: %1 already exists.\nDo you want to replace it?", strName)) return;
    if (filIsReadOnly(strName) && !AskToReplace("File: %1 is read only.\nDo you want to replace it?", strName)) {
      return;
    }
  }
  psc->sc_strFileName = strName;
  // The user chose where the file goes and agreed to replace what is there: nothing is left to decide about
  // a file that changed on disk.
  psc->sc_ulFlags &= ~ULONG(SCF_UNNAMED | SCF_EXTCHANGED);
  UpdateReadOnly(psc);
}

INDEX CResourceDocument::SaveCandidateFiles(const CStaticStackArray<CSavingCandidate *> &apsc) {
  INDEX ctSaved = 0;
  for (CSavingCandidate *psc : apsc) {
    if (psc == nullptr) {
      DBG_CODEGUARD_ONCE();
      continue;
    }
    psc->sc_bSaved = FALSE;
    CResourceFile *prf = psc->sc_hrfFile.Get();
    if (prf == nullptr) {
      conError("'%1' is no longer loaded and can't be saved.\n", psc->sc_strFileName);
      continue;
    }
    // Writing a flagged file would decide for the user (overwrite a file changed on disk, write one with no
    // name); replacement and incomplete files are never written.
    if (psc->IsFlagged()) {
      conError("'%1' was not saved: it needs a decision first (%2).\n", psc->sc_strFileName,
               guiDescribeCandidateFlags(psc->sc_ulFlags));
      continue;
    }
    const CString strName = psc->sc_strFileName;
    try {
      SaveFileOfCandidate(prf, strName);
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
      continue;
    }
    guiAddRecentFile(strName);
    psc->sc_bSaved = TRUE;
    ctSaved++;
  }
  return ctSaved;
}

BOOL CResourceDocument::SaveCandidates(const CStaticStackArray<CSavingCandidate *> &apsc) {
  return SaveCandidateFiles(apsc) == apsc.Count();
}

// ---- Records ----

CResourceOBIData::CResourceOBIData() : robi_pdsResources(memNew<CResourceListDataSource>()) {}

CResourceOBIData::~CResourceOBIData() { memDelete(robi_pdsResources); }
