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

#include <utility>
#include <vector>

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
BOOL ChooseName(CResourceFile *prf, CString &strName) {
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
  strName = avr[0].vr_strFileName;
  return TRUE;
}

// A file that is no longer anywhere cannot have been overwritten by anybody: saving it loses nothing.
BOOL IsChangedOnDisk(CResourceFile *prf) {
  if (!filFileExists(prf->GetFileName())) return FALSE;
  return prf->IsModifiedOnDisk();
}

// The file's time as the file object remembers it (CResourceFile::RecordFileTime); FALSE when it has none.
BOOL ReadFileTime(const CString &strFile, Time &tm) {
  if (!filFileExists(strFile)) return FALSE;
  try {
    tm = filGetFileTime_t(strFile);
  } catch (const CException &) {
    return FALSE;
  }
  return TRUE;
}

// What a failed save gives back to the file object: its name, the time it knew the disk by, and the changes of
// its resources (a writer may mark them saved before the bytes reach the disk).
class CFileState {
public:
  explicit CFileState(CResourceFile *prf) : fs_strName(prf->GetFileName()), fs_tmFileTime(prf->rf_tmFileTime) {
    Time tmDisk;
    fs_bInStep = fs_tmFileTime.value != 0 && ReadFileTime(fs_strName, tmDisk) && tmDisk == fs_tmFileTime;
    for (CResource *prs : prf->rf_crsShared) fs_aModifications.emplace_back(prs, prs->rs_sqModification);
    for (CResource *prs : prf->rf_crsExposed) fs_aModifications.emplace_back(prs, prs->rs_sqModification);
  }
  void Restore(CResourceFile *prf) const {
    if (prf->GetFileName() != fs_strName) prf->SetFileName(fs_strName);
    // A file that nobody else had changed is the old one again, byte for byte, though putting a backup back
    // may have given it a new time: it must not read as changed by somebody else at the next save. A file
    // that somebody else had changed still reads so.
    Time tmDisk;
    prf->rf_tmFileTime = fs_bInStep && ReadFileTime(fs_strName, tmDisk) ? tmDisk : fs_tmFileTime;
    for (const auto &pair : fs_aModifications) {
      if (prf->rf_crsShared.GetIndex(pair.first) >= 0 || prf->rf_crsExposed.GetIndex(pair.first) >= 0) {
        pair.first->rs_sqModification = pair.second;
      }
    }
  }

private:
  CString fs_strName;
  Time fs_tmFileTime;
  BOOL fs_bInStep = FALSE; // the remembered time was the disk's
  std::vector<std::pair<CResource *, SQUAD>> fs_aModifications;
};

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

// Where a save stands, for what its failure must undo.
enum ESaveStep {
  SS_WRITING,   // the old file is in place (unless its type replaced it); the backup, if any, is recorded
  SS_COMMITTED, // the record is gone: one rename is left, which puts the new file in place or changes nothing
};

// Writes the file through a stand-in beside it, flushed to the disk, which takes the file's place in one
// rename once whole: a save that fails or is cut short leaves the file as it was. A file type that replaces
// the file by itself writes no stand-in. The backup's End runs just before the rename, so that a record found
// after a crash always belongs to a save whose new file did not land.
void WriteThroughStandIn(CResourceFile *prf, const CGuiDocumentBackup *pdb, const CString &strBackup,
                         ESaveStep &eStep) {
  const CString strFile = prf->GetFileName();
  const CString strStandIn = strFile + ".saving";
  // A stand-in that an earlier save left (its process ended in the middle) must not be taken for this save's:
  // a file type that replaces the file by itself writes none. Failing to remove it stops the save here.
  if (filFileExistsOnDisk(strStandIn)) filDeleteFile(strStandIn);
  try {
    {
      CWriteRedirectGuard wrg(strFile, strStandIn);
      prf->Save();
    }
    const BOOL bStandIn = filFileExistsOnDisk(strStandIn);
    if (bStandIn) filSyncFile(strStandIn);
    if (pdb != nullptr && pdb->db_pfEnd != nullptr) pdb->db_pfEnd(strBackup);
    eStep = SS_COMMITTED;
    if (bStandIn) filReplaceFile(strStandIn, strFile);
  } catch (...) {
    RemoveStandIn(strStandIn);
    throw;
  }
}

} // namespace

void guiSaveFileWithBackup(CResourceFile *prf, const CString &strName) {
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CFileState fs(prf);
  const CGuiDocumentBackup *pdb = Hooks().sh_pdbBackup;
  CString strBackup;
  BOOL bBackup = FALSE;
  ESaveStep eStep = SS_WRITING;
  try {
    if (prf->GetFileName() != strName) prf->SetFileName(strName);
    bBackup = pdb != nullptr && pdb->db_pfBegin != nullptr && pdb->db_pfBegin(strName, strBackup);
    if (!bBackup) strBackup.Clear();
    WriteThroughStandIn(prf, pdb, strBackup, eStep);
  } catch (...) {
    // Until the record went, the file's type may have replaced the file: the backup goes back over it (and
    // stays recorded). After that only the rename was left, which failed and changed nothing: the backup of a
    // file that did not change is no backup of anything.
    if (bBackup && eStep == SS_WRITING && pdb->db_pfRestore != nullptr) pdb->db_pfRestore(strBackup);
    if (bBackup && eStep == SS_COMMITTED && pdb->db_pfDiscard != nullptr) pdb->db_pfDiscard(strBackup);
    fs.Restore(prf);
    throw;
  }
  // The time the save recorded was the old file's.
  prf->RecordFileTime();
}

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
  CString strFile = prf->GetFileName();
  if (bUnnamed && !ChooseName(prf, strFile)) return FALSE;
  // A new name has no time of its own remembered: nothing of it can have been loaded.
  if (!bUnnamed && IsChangedOnDisk(prf)) {
    conError("File '%1' was modified externally after it was last loaded or saved.\n"
             "It should be reloaded before it may be saved.\n",
             strFile);
    return FALSE;
  }
  {
    CWaitCursorGuard wcg;
    const Time tmStart = timGetTime();
    guiSaveFileWithBackup(prf, strFile);
    const DOUBLE dSeconds = (timGetTime() - tmStart).GetSeconds();
    conLog("'%1' saved successfully in %2 seconds.\n", strFile, fmtSpec(FLOAT(dSeconds), ".2f"));
  }
  const FGuiDocumentTypeOfFile pfDocumentType = Hooks().sh_pfDocumentType;
  if (pfDocumentType != nullptr && pfDocumentType(strFile) != IDENT()) guiAddRecentFile(strFile);
  return TRUE;
}
