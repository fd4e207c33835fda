#include "gui/core/ResourceFileSaving.h"

#include "gui/core/EngineGui.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Timer.h"
#include "core/io/FileSystem.h"
#include "core/meta/DataType.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/GuiUtilities.h"

namespace {

struct CSavingHooks {
  FGuiBrowseFiles sh_pfBrowse = nullptr;
  const CGuiDocumentBackup *sh_pdbBackup = nullptr;
  FGuiDocumentTypeOfFile sh_pfDocumentType = nullptr;
};

CSavingHooks &Hooks() {
  static CSavingHooks s_sh;
  return s_sh;
}

// The size that every caller of the file dialog gives it.
constexpr FLOAT BROWSER_WIDTH = 465.0f;
constexpr FLOAT BROWSER_HEIGHT = 400.0f;

// Asks the file dialog for the name of a file that has none; FALSE when there is nothing to name it by or the
// user did not choose exactly one name.
BOOL ChooseName(CResourceFile *prf) {
  const Ptr<CResource> prsDefault = prf->GetDefaultResource();
  CResource *prs = prsDefault.Get();
  CDataType *pdt = prs != nullptr ? prs->mdGetDataType() : nullptr;
  if (pdt == nullptr) return FALSE;
  CString strCaption;
  strCaption.PrintF("Choose file name for %1", prf->GetFileName());
  const CStaticStackArray<ResourceMask> arm = guiGetResourceFileMasks(pdt);
  CStaticStackArray<VirtualResource> avr;
  if (!guiBrowseFiles(strCaption.ConstData(), IDENT(), RBP_SAVE_RESOURCE, CString(), arm, avr, FALSE, TRUE,
                      FALSE, BROWSER_WIDTH, BROWSER_HEIGHT)) {
    return FALSE;
  }
  if (avr.Count() != 1) return FALSE;
  prf->SetFileName(avr[0].vr_strFileName);
  return TRUE;
}

// A file that is no longer anywhere cannot have been overwritten by anybody: saving it loses nothing.
BOOL IsChangedOnDisk(CResourceFile *prf) {
  if (!filFileExists(prf->GetFileName())) return FALSE;
  return prf->IsModifiedOnDisk();
}

// Removes a stand-in that a failed save left; a failure is logged, the save's own error is what counts.
void RemoveStandIn(const CString &strStandIn) {
  if (!filFileExistsOnDisk(strStandIn)) return;
  try {
    filDeleteFile(strStandIn);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

// Ends the write redirect however the save ends.
struct CWriteRedirectGuard {
  CWriteRedirectGuard(const CString &strTarget, const CString &strStandIn) {
    filSetWriteRedirect(strTarget, strStandIn);
  }
  ~CWriteRedirectGuard() { filSetWriteRedirect(CString(), CString()); }
};

// Saves a file that exists on disk through a stand-in beside it, which takes the file's place in one step
// once it is whole: a save that fails or is cut short leaves the file as it was. A file type that replaces
// the file by itself writes no stand-in. A new file has nothing to keep and is written directly.
void SaveThroughStandIn(CResourceFile *prf) {
  const CString strFile = prf->GetFileName();
  if (!filFileExistsOnDisk(strFile)) {
    prf->Save();
    return;
  }
  const CString strStandIn = strFile + ".saving";
  // A stand-in that an earlier save left (its process ended in the middle) must not be taken for this save's:
  // a file type that replaces the file by itself writes none. Failing to remove it stops the save here.
  if (filFileExistsOnDisk(strStandIn)) filDeleteFile(strStandIn);
  try {
    {
      CWriteRedirectGuard wrg(strFile, strStandIn);
      prf->Save();
    }
    if (filFileExistsOnDisk(strStandIn)) {
      filReplaceFile(strStandIn, strFile);
      // The time the save recorded was the old file's.
      prf->RecordFileTime();
    }
  } catch (...) {
    RemoveStandIn(strStandIn);
    throw;
  }
}

// Saves with the backup around the save: a save that throws, whatever it throws, puts the backup back before
// its error goes on.
void SaveWithBackup(CResourceFile *prf) {
  const CGuiDocumentBackup *pdb = Hooks().sh_pdbBackup;
  CString strBackup;
  const BOOL bBackup =
      pdb != nullptr && pdb->db_pfBegin != nullptr && pdb->db_pfBegin(prf->GetFileName(), strBackup);
  try {
    SaveThroughStandIn(prf);
  } catch (...) {
    if (bBackup && pdb->db_pfRestore != nullptr) pdb->db_pfRestore(strBackup);
    throw;
  }
  if (bBackup && pdb->db_pfEnd != nullptr) pdb->db_pfEnd(strBackup);
}

} // namespace

FGuiBrowseFiles guiSetBrowseFilesFunction(FGuiBrowseFiles pfBrowse) {
  const FGuiBrowseFiles pfOld = Hooks().sh_pfBrowse;
  Hooks().sh_pfBrowse = pfBrowse;
  return pfOld;
}

BOOL guiBrowseFiles(const char *strCaption, IDENT idInstance, ULONG ulPurpose, const CString &strStartPath,
                    const CStaticStackArray<ResourceMask> &arm, CStaticStackArray<VirtualResource> &avrChosen,
                    BOOL bUseStartPath, BOOL bResourceList, BOOL bDirectoryMode, FLOAT fWidth,
                    FLOAT fHeight) {
  const FGuiBrowseFiles pfBrowse = Hooks().sh_pfBrowse;
  if (pfBrowse == nullptr) {
    // The program was built without the common dialogs.
    DBG_CODEGUARD_ONCE();
    guiReportMissingOnce("file dialog", "No %1 is installed: nothing can be chosen\n");
    return FALSE;
  }
  return pfBrowse(strCaption, idInstance, ulPurpose, strStartPath, arm, avrChosen, bUseStartPath,
                  bResourceList, bDirectoryMode, fWidth, fHeight);
}

const CGuiDocumentBackup *guiSetDocumentBackup(const CGuiDocumentBackup *pdb) {
  const CGuiDocumentBackup *pdbOld = Hooks().sh_pdbBackup;
  Hooks().sh_pdbBackup = pdb;
  return pdbOld;
}

FGuiDocumentTypeOfFile guiSetDocumentTypeReader(FGuiDocumentTypeOfFile pfReader) {
  const FGuiDocumentTypeOfFile pfOld = Hooks().sh_pfDocumentType;
  Hooks().sh_pfDocumentType = pfReader;
  return pfOld;
}

BOOL guiSaveResourceFile(CResourceFile *prf) {
  if (prf == nullptr) return FALSE;
  const BOOL bUnnamed = prf->IsUnnamed() || prf->GetFileName().IsEmpty();
  if (bUnnamed && !ChooseName(prf)) return FALSE;
  const CString strFile = prf->GetFileName();
  if (IsChangedOnDisk(prf)) {
    conError("File '%1' was modified externally after it was last loaded or saved.\n"
             "It should be reloaded before it may be saved.\n",
             strFile);
    return FALSE;
  }
  {
    CWaitCursorGuard wcg;
    const Time tmStart = timGetTime();
    SaveWithBackup(prf);
    const DOUBLE dSeconds = (timGetTime() - tmStart).GetSeconds();
    conLog("'%1' saved successfully in %2 seconds.\n", strFile, fmtSpec(FLOAT(dSeconds), ".2f"));
  }
  const FGuiDocumentTypeOfFile pfDocumentType = Hooks().sh_pfDocumentType;
  if (pfDocumentType != nullptr && pfDocumentType(strFile) != IDENT()) guiAddRecentFile(strFile);
  return TRUE;
}
